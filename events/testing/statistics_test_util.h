// Helpers of the series-statistics tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "frame/missing.h"
#include "host/testing/alloc_sweep.h"
#include "host/testing/bound_host.h"

namespace statistics_test {

// Equal as the tests mean it: the same missing value bit for bit, or numbers within a
// relative tolerance.
inline ::testing::AssertionResult near_or_same_missing(double actual, double expected,
                                                       double relative = 1e-12) {
    if (is_missing(expected) || is_missing(actual)) {
        if (same_bits(actual, expected)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "got " << actual << ", expected " << expected;
    }
    const double scale = std::fabs(expected) > 1 ? std::fabs(expected) : 1.0;
    if (std::fabs(actual - expected) <= relative * scale) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual << ", expected " << expected;
}

// Sweeps the allocations of `call`, each run under a host of its own: the counting run
// must not answer `failure`; each run with one allocation failing must answer it, leave
// nothing behind and journal what `rules` say.
inline refhost::SweepReport sweep(int failure, const std::function<int()>& call,
                                  const refhost::SweepRules& rules = {.severity = 0}) {
    return refhost::sweep_allocations(
        [&](refhost::SweepAttempt& attempt) -> std::string {
            refhost::BoundHost bound;
            int status;
            {
                const auto watch = attempt.watch(bound.host);
                status = call();
            }
            const bool right = attempt.failing() == 0 ? status != failure : status == failure;
            return right ? std::string() : "status " + std::to_string(status);
        },
        rules);
}

}  // namespace statistics_test
