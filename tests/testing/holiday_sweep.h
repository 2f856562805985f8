// Holiday calls over event data sets through the allocation-failure sweep: each
// allocation a call asks of the host failing in turn, with no crash, nothing
// left behind and each site's report (1016; 9999 with severity 9 for a sub-pool
// the host cannot make), and the clean run's answer checked.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "frame/host_services.h"
#include "host/loader.h"
#include "host/testing/alloc_sweep.h"

namespace holiday_sweep {

struct Call {
  const char *function;
  std::vector<refhost::Argument> args;
  double answer; // of the run in which nothing fails
};

inline void expect_swept(refhost::Runtime &runtime,
                         const std::vector<Call> &calls) {
  const refhost::CallFailure failure{
      .journal = {.per_site = [](const refhost::Host::InjectedFailure &failed) {
        if (failed.allocator == "sub-pool" && failed.flags == 0)
          return refhost::SweepSite{.error = ERR_HOST_CALL_FAILED,
                                    .severity = 9};
        return refhost::SweepSite{.error = ERR_OUT_OF_MEMORY};
      }}};
  for (const Call &c : calls) {
    SCOPED_TRACE(c.function);
    refhost::CallOutcome clean;
    const refhost::SweepReport report = refhost::sweep_call(
        runtime, *runtime.find(c.function), c.args, failure, &clean);
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_GT(report.allocations, 3);
    EXPECT_EQ(clean.number, c.answer);
  }
}

} // namespace holiday_sweep
