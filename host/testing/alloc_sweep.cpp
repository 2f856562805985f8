/*
 * Tests a task against allocation failure. A counting run first finds how many allocations it
 * makes; then one run per allocation makes exactly that one fail. Each run opens one SweepWatch on
 * the host. The watch marks the journal, the request count and the live resources, arms the
 * failure, and at the end of its scope calls SweepAttempt::finish. finish judges the journal
 * entries since the mark by the rules of the site that failed, and lists what the run left live.
 * sweep_call and sweep_load build such runs for a module call and for a load.
 */
#include "host/testing/alloc_sweep.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <iterator>
#include <utility>

#include "frame/missing.h"

namespace refhost {

namespace {

// Prints the value together with its raw bits, which show differences that %.17g may hide, such as
// the sign of zero.
std::string number_text(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (bits 0x%016llx)", value,
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
    return text;
}

}  // namespace

std::string SweepReport::summary() const {
    // With no problems, the summary gives the allocation count of the counting run.
    if (problems.empty()) return "no problem in " + std::to_string(allocations) + " allocations";
    std::string out;
    for (const SweepProblem& problem : problems) out += problem.text + "\n";
    return out;
}

// ---- Watching one run ----------------------------------------------------------------

SweepWatch::SweepWatch(SweepAttempt* attempt, Host* host)
    : attempt_(attempt),
      host_(host),
      journal_mark_(host->journal().size()),
      requests_mark_(host->allocation_requests()),
      live_before_(host->live_resources()) {
    // A positive index arms the failure of that allocation of the run. 0 is the counting run,
    // which disarms instead.
    if (attempt->failing() > 0) {
        host->fail_allocation(attempt->failing());
    } else {
        host->fail_allocation(0);  // disarms, and forgets an earlier injected failure
    }
}

// Takes attempt_ from the source, so only the watch moved into reports to finish.
SweepWatch::SweepWatch(SweepWatch&& other) noexcept
    : attempt_(std::exchange(other.attempt_, nullptr)),
      host_(other.host_),
      journal_mark_(other.journal_mark_),
      requests_mark_(other.requests_mark_),
      live_before_(std::move(other.live_before_)) {}

SweepWatch::~SweepWatch() {
    // Finishing at the end of the scope counts only the allocations and journal entries inside it.
    if (attempt_ != nullptr) attempt_->finish(*this);
}

SweepAttempt::SweepAttempt(std::int64_t failing, std::int64_t counted, const SweepRules& rules)
    : failing_(failing), counted_(counted), rules_(rules) {}

SweepWatch SweepAttempt::watch(Host& host) {
    // sweep_allocations requires exactly one watch per run.
    ++watches_;
    return SweepWatch(this, &host);
}

std::string SweepAttempt::describe() const {
    if (failing_ == 0) return "counting run";
    // Example: "allocation 3 of 10", followed by the failed site's allocator, size and flags when
    // one was caught.
    std::string out = "allocation " + std::to_string(failing_) + " of " + std::to_string(counted_);
    if (failed_) {
        char flags[16];
        std::snprintf(flags, sizeof flags, "0x%x", failed_->flags);
        out += " (" + failed_->allocator + ", " + std::to_string(failed_->size) + " bytes, flags " + flags + ")";
    }
    return out;
}

void SweepAttempt::add(std::string text) { problems_.push_back(std::move(text)); }

void SweepAttempt::finish(SweepWatch& watch) {
    Host& host = *watch.host_;
    // Disarms first so that judging the run triggers no injected failure of its own.
    host.disarm_allocation_failure();
    requests_ = host.allocation_requests() - watch.requests_mark_;
    failed_ = host.injected_failure();
    // An armed failure that never fired means the run made fewer allocations than the counting
    // run, so nothing else about it can be judged.
    if (failing_ > 0 && !failed_) {
        add("the run asked for " + std::to_string(requests_) +
            " allocations, fewer than the counting run: it does not repeat");
        return;
    }

    // The journal of this run, judged by the rules of the site that failed.
    SweepSite rules{rules_.error, rules_.severity, rules_.silent, rules_.report_only};
    // For a failing run, per_site may choose other rules for the site that failed.
    if (failing_ > 0 && rules_.per_site) rules = rules_.per_site(*failed_);
    const auto& journal = host.journal();
    // Clamped in case the journal is shorter now than at the mark.
    const std::size_t from = std::min(watch.journal_mark_, journal.size());
    int errors = 0;
    int out_of_memory = 0;
    for (std::size_t i = from; i < journal.size(); ++i) {
        const JournalEntry& entry = journal[i];
        if (entry.kind == EntryKind::Fault || entry.kind == EntryKind::Trap) {
            add("host fault: " + entry.text);
        } else if (entry.kind == EntryKind::Error &&
                   (entry.number == rules.error || rules.silent || rules.report_only)) {
            ++errors;
            if (failing_ > 0 && rules.severity && entry.catalogue != *rules.severity) {
                add("error " + std::to_string(entry.number) + " raised with severity " +
                    std::to_string(entry.catalogue) + ", not " + std::to_string(*rules.severity));
            }
        } else if (entry.kind == EntryKind::OutOfMemory) {
            ++out_of_memory;
        }
    }
    // Silent sites may journal neither errors nor failed sizes.
    if (failing_ > 0 && rules.silent && errors + out_of_memory > 0) {
        add("a silent part journaled " + std::to_string(errors) + " errors and " +
            std::to_string(out_of_memory) + " failed sizes");
    }
    // A reporting site must journal exactly one failed size and no error.
    if (failing_ > 0 && rules.report_only && (errors > 0 || out_of_memory != 1)) {
        add("a reporting part journaled " + std::to_string(errors) + " errors and " +
            std::to_string(out_of_memory) + " failed sizes, not the size alone");
    }
    // Otherwise the expected error must appear exactly once.
    if (failing_ > 0 && !rules.silent && !rules.report_only && errors != 1) {
        add("error " + std::to_string(rules.error) + " journaled " + std::to_string(errors) +
            " times, not once");
    }
    if (failing_ > 0 && out_of_memory > 1) {
        add("the failed size reported " + std::to_string(out_of_memory) + " times");
    }

    // What the run left live.
    const std::vector<Host::LiveResource> after = host.live_resources();
    std::vector<Host::LiveResource> added;
    // set_difference requires both lists in the same sorted order. It keeps what is live now but
    // was not before the watch.
    std::set_difference(after.begin(), after.end(), watch.live_before_.begin(), watch.live_before_.end(),
                        std::back_inserter(added));
    for (const Host::LiveResource& resource : added) {
        // The counting run may keep task-lifetime resources. In a failing run, every new resource
        // is reported.
        if (failing_ == 0 && resource.task_lifetime) continue;
        add("left live: " + resource.owner + ": " + resource.what);
    }
}

// ---- The sweep -----------------------------------------------------------------------

SweepReport sweep_allocations(const std::function<std::string(SweepAttempt&)>& run, const SweepRules& rules) {
    SweepReport report;
    auto attempt_once = [&](std::int64_t failing) {
        // The counting run passes 0 as the count, since report.allocations is not yet known.
        SweepAttempt attempt(failing, report.allocations, rules);
        const std::string answer = run(attempt);
        if (attempt.watches_ != 1) {
            attempt.add("the run watched the host " + std::to_string(attempt.watches_) + " times, not once");
        }
        if (!answer.empty()) attempt.add(answer);
        for (std::string& text : attempt.problems_) {
            report.problems.push_back({failing, attempt.describe() + ": " + std::move(text)});
        }
        return attempt.requests_;
    };
    report.allocations = attempt_once(0);
    // Example: a counting run with 3 allocations is followed by runs in which the 1st, 2nd and 3rd
    // allocation fail.
    for (std::int64_t k = 1; k <= report.allocations; ++k) attempt_once(k);
    return report;
}

SweepReport sweep_call(Runtime& runtime, const FunctionEntry& function, const std::vector<Argument>& args,
                       const CallFailure& failure, CallOutcome* clean, std::int64_t capacity) {
    // The host's trace after the counting run, restored at the end so the host stays as after a
    // clean call.
    std::optional<Host::Trace> after_clean;
    SweepReport report = sweep_allocations(
        [&](SweepAttempt& attempt) -> std::string {
            CallOutcome outcome;
            {
                // The watch ends at the brace, right after the call, so the checks below count no
                // allocation.
                const SweepWatch watch = attempt.watch(runtime.host());
                outcome = runtime.call(function, args, capacity);
            }
            if (attempt.failing() == 0) after_clean = runtime.host().trace();
            if (!outcome.error.empty()) return "the call could not be made: " + outcome.error;
            if (attempt.failing() == 0) {
                if (clean != nullptr) *clean = outcome;
                return {};
            }
            std::string wrong;
            // Only the parts that `failure` gives are compared. A number is compared by its bits.
            if (failure.status && outcome.status != *failure.status) {
                wrong += "status " + std::to_string(outcome.status) + ", not " + std::to_string(*failure.status) + "; ";
            }
            if (!outcome.character && failure.number && !same_bits(outcome.number, *failure.number)) {
                wrong += "result " + number_text(outcome.number) + ", not " + number_text(*failure.number) + "; ";
            }
            if (outcome.character && failure.length && outcome.length != *failure.length) {
                wrong += "result length " + std::to_string(outcome.length) + ", not " +
                         std::to_string(*failure.length) + "; ";
            }
            if (outcome.character && failure.text && outcome.text != *failure.text) {
                wrong += "result \"" + outcome.text + "\", not \"" + *failure.text + "\"; ";
            }
            // Drops the trailing "; ".
            if (!wrong.empty()) wrong.resize(wrong.size() - 2);
            return wrong;
        },
        failure.journal);
    if (after_clean) runtime.host().restore(*after_clean);
    return report;
}

SweepReport sweep_load(const std::string& path, HostSettings settings) {
    return sweep_allocations(
        [&](SweepAttempt& attempt) -> std::string {
            // A fresh runtime each run, so an earlier run's modules or allocations cannot change
            // this one.
            Runtime runtime(settings);
            std::string error;
            LoadedModule* module = nullptr;
            {
                const SweepWatch watch = attempt.watch(runtime.host());
                module = runtime.load(path, &error);
            }
            if (attempt.failing() == 0) return module != nullptr ? std::string() : "the load failed: " + error;
            // A failing run must fail the load completely: no module answered and none registered.
            if (module != nullptr || !runtime.modules().empty()) return "the load succeeded";
            return {};
        },
        SweepRules{ERR_OUT_OF_MEMORY, 0});
}

}  // namespace refhost
