// The allocation-failure sweep. An operation (one call, one load, or any piece of code
// that asks the host for memory) is run once to count the allocations it asks of the
// host, then once more for each of them with exactly that allocation failing. Every run
// is checked:
//   - the answer: the counting run's as the caller judges it, each failing run's against
//     the given failure answer;
//   - the journal: a failing run raises the out-of-memory error exactly once (and reports
//     the failed size at most once); no run journals a fault or a trap;
//   - what is left live: a failing run leaves nothing behind that was not live before it
//     (no block in any allocator, no open journal ...); the counting run may keep only what
//     lives as long as the task (registration records, the custom-interval catalogue).
// The report names the allocation that broke each check: "allocation 2 of 3 (scratch
// allocator, 64 bytes, flags 0x2006): left live: ...".
//
// One call of a loaded module; the clean outcome comes back for the test's own checks:
//
//     refhost::Runtime runtime;
//     ASSERT_NE(runtime.load(std::string(CAL_MODULE_DIR) + "/cycle_label.so", &error), nullptr);
//     refhost::CallOutcome outcome;
//     const refhost::SweepReport report = refhost::sweep_call(
//         runtime, *runtime.find("INTCYCLE"), {refhost::Argument::character("QTR")},
//         {.status = CALL_OK, .length = -1}, &outcome);
//     EXPECT_TRUE(report.ok()) << report.summary();
//     EXPECT_GT(report.allocations, 0);
//     EXPECT_EQ(outcome.text, "YEAR");
//
// One load:   EXPECT_TRUE(refhost::sweep_load(path).ok())
//
// Anything else, for example routines called in-process: the run watches the host around
// the part under test and answers "" when the answer is right, else what is wrong.
//
//     const refhost::SweepReport report = refhost::sweep_allocations(
//         [&](refhost::SweepAttempt& attempt) -> std::string {
//             refhost::BoundHost bound;
//             int status;
//             {
//                 const auto watch = attempt.watch(bound.host);
//                 status = build_something(...);
//             }
//             if (attempt.failing() == 0) return status == 0 ? "" : "status " + std::to_string(status);
//             return status == ERR_OUT_OF_MEMORY ? "" : "status " + std::to_string(status);
//         },
//         {.severity = 0});
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/host_services.h"
#include "frame/records.h"
#include "host/host.h"
#include "host/loader.h"

namespace refhost {

// What the journal of a failing run must hold when one site fails (see SweepRules).
struct SweepSite {
    int error = ERR_OUT_OF_MEMORY;
    std::optional<int> severity;
    bool silent = false;
    bool report_only = false;
};

// What the journal of a failing run must hold.
struct SweepRules {
    int error = ERR_OUT_OF_MEMORY;   // raised exactly once by every failing run
    std::optional<int> severity;     // the severity it is raised with; unset: any
    // The part answers a failed allocation by its status alone: a failing run raises no
    // error and reports no size.
    bool silent = false;
    // The part answers a failed allocation by its status and the failed size: a failing
    // run reports the size exactly once and raises no error.
    bool report_only = false;
    // For parts whose sites answer a failure each in its own way (a sub-pool the host cannot
    // make, a data set's binding ...): the rules of a failing run, chosen by the allocation
    // that failed, in place of the four above.
    std::function<SweepSite(const Host::InjectedFailure&)> per_site;
};

struct SweepProblem {
    std::int64_t allocation = 0;   // the allocation that failed (0: the counting run)
    std::string text;              // what went wrong, with the allocation described
};

struct SweepReport {
    std::int64_t allocations = 0;        // allocations the counting run asked of the host
    std::vector<SweepProblem> problems;

    bool ok() const { return problems.empty(); }
    // One line per problem, or "no problem in N allocations".
    std::string summary() const;
};

class SweepAttempt;

// Watches a host for one run: made by SweepAttempt::watch, it arms the fault countdown;
// when it goes out of scope it disarms it and checks the journal and the live resources.
// Keep it in a scope that ends before the host does.
class SweepWatch {
public:
    SweepWatch(SweepWatch&& other) noexcept;
    SweepWatch(const SweepWatch&) = delete;
    SweepWatch& operator=(const SweepWatch&) = delete;
    SweepWatch& operator=(SweepWatch&&) = delete;
    ~SweepWatch();

private:
    friend class SweepAttempt;
    SweepWatch(SweepAttempt* attempt, Host* host);

    SweepAttempt* attempt_;
    Host* host_;
    std::size_t journal_mark_;
    std::int64_t requests_mark_;
    std::vector<Host::LiveResource> live_before_;
};

// One run of the sweep.
class SweepAttempt {
public:
    // 0 for the counting run; k when the k-th allocation of the watched part fails.
    std::int64_t failing() const { return failing_; }
    // Starts watching the host for this run (once per run).
    [[nodiscard]] SweepWatch watch(Host& host);

private:
    friend class SweepWatch;
    friend SweepReport sweep_allocations(const std::function<std::string(SweepAttempt&)>&,
                                         const SweepRules&);
    SweepAttempt(std::int64_t failing, std::int64_t counted, const SweepRules& rules);
    void finish(SweepWatch& watch);
    void add(std::string text);
    std::string describe() const;

    std::int64_t failing_;
    std::int64_t counted_;   // allocations of the counting run (0 during it)
    const SweepRules& rules_;
    int watches_ = 0;
    std::int64_t requests_ = 0;
    std::optional<Host::InjectedFailure> failed_;
    std::vector<std::string> problems_;
};

// Runs `run` once to count and once per counted allocation with it failing. The run
// returns "" when its answer is right for attempt.failing(), else what is wrong.
SweepReport sweep_allocations(const std::function<std::string(SweepAttempt&)>& run,
                              const SweepRules& rules = {});

// The answer a call gives when one of its allocations fails; unset fields are not checked.
struct CallFailure {
    std::optional<CallStatus> status;
    std::optional<double> number;           // numeric result, compared by bit pattern
    std::optional<std::string> text;        // character result as written
    std::optional<std::int64_t> length;     // character result's stored length (-1: none)
    SweepRules journal{ERR_OUT_OF_MEMORY, 9};
};

// Sweeps one call in `runtime` (every run in the same task). The counting run's outcome
// goes to *clean; a call that cannot be made at all is a problem. Afterwards the host's
// journal, usage flags and failed-allocation size are as the counting run left them.
SweepReport sweep_call(Runtime& runtime, const FunctionEntry& function, const std::vector<Argument>& args,
                       const CallFailure& failure, CallOutcome* clean = nullptr,
                       std::int64_t capacity = 200);

// Sweeps the load of the module at `path`, each run in a fresh task: the counting load
// must succeed; a failing one must be refused with the registration error (1016, severity
// 0) journaled once and no registration record left.
SweepReport sweep_load(const std::string& path, HostSettings settings = {});

}  // namespace refhost
