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

// The same over a runtime of its own: the holiday module loaded, EVENTDS as given and each
// member (name, CSV text) in WORK.
inline void expect_swept(const std::string& eventds, const std::vector<std::pair<const char*, std::string>>& members,
                         const std::vector<Call>& calls) {
    refhost::Runtime runtime;
    std::string error;
    ASSERT_NE(runtime.load(std::string(CAL_MODULE_DIR) + "/calendar_events.so", &error), nullptr) << error;
    runtime.host().options()["EVENTDS"] = eventds;
    for (const auto& [name, csv] : members) runtime.host().data_sets().put_work_member(name, csv);
    expect_swept(runtime, calls);
}

}  // namespace holiday_sweep
