// Holiday calls over event data sets through the allocation-failure sweep: each allocation
// a call asks of the host failing in turn, with no crash, nothing left behind and each
// site's report (1016; 9999 with severity 9 for a sub-pool the host cannot make), and the
// clean run's answer checked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frame/host_services.h"
#include "host/datasets.h"
#include "host/loader.h"
#include "host/testing/alloc_sweep.h"

namespace holiday_sweep {

inline refhost::Argument text(const char* value) { return refhost::Argument::character(value); }
inline refhost::Argument num(double value) { return refhost::Argument::numeric(value); }

struct Call {
    const char* function;
    std::vector<refhost::Argument> args;
    double answer;  // of the run in which nothing fails
};

inline void expect_swept(refhost::Runtime& runtime, const std::vector<Call>& calls) {
    const refhost::CallFailure failure{
        .journal = {.per_site = [](const refhost::Host::InjectedFailure& failed) {
            if (failed.allocator == "sub-pool" && failed.flags == 0)
                return refhost::SweepSite{.error = ERR_HOST_CALL_FAILED, .severity = 9};
            return refhost::SweepSite{.error = ERR_OUT_OF_MEMORY};
        }}};
    for (const Call& c : calls) {
        SCOPED_TRACE(c.function);
        refhost::CallOutcome clean;
        const refhost::SweepReport report =
            refhost::sweep_call(runtime, *runtime.find(c.function), c.args, failure, &clean);
        EXPECT_TRUE(report.ok()) << report.summary();
        EXPECT_GT(report.allocations, 3);
        EXPECT_EQ(clean.number, c.answer);
    }
}

// Members of WORK: each its name and its CSV text.
using Members = std::vector<std::pair<const char*, std::string>>;

// The holiday module loaded into `runtime`, EVENTDS as given and each member in WORK. A
// module that does not load is a fatal failure (ASSERT_NO_FATAL_FAILURE stops the caller).
inline void load_holidays(refhost::Runtime& runtime, const std::string& eventds, const Members& members) {
    std::string error;
    ASSERT_NE(runtime.load(std::string(CAL_MODULE_DIR) + "/calendar_events.so", &error), nullptr) << error;
    runtime.host().options()["EVENTDS"] = eventds;
    for (const auto& [name, csv] : members) runtime.host().data_sets().put_work_member(name, csv);
}

// The same over a runtime of its own (load_holidays).
inline void expect_swept(const std::string& eventds, const Members& members, const std::vector<Call>& calls) {
    refhost::Runtime runtime;
    ASSERT_NO_FATAL_FAILURE(load_holidays(runtime, eventds, members));
    expect_swept(runtime, calls);
}

}  // namespace holiday_sweep
