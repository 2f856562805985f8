// Helpers of the series-statistics tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "frame/missing.h"
#include "host/bound_host.h"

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

// Runs `call` once to count the blocks it takes from the task allocator, then once with
// each of those allocations failing in turn: every such run must answer `failure` and leave
// no block behind. Returns the number of allocations.
inline std::int64_t fail_each_allocation(refhost::Host& host, int failure,
                                         const std::function<int()>& call) {
    const std::int64_t before = host.task_allocator().total_allocations;
    EXPECT_NE(call(), failure);
    const std::int64_t allocations = host.task_allocator().total_allocations - before;
    EXPECT_TRUE(host.leaks().empty());
    for (std::int64_t nth = 1; nth <= allocations; ++nth) {
        host.fail_allocation(nth);
        EXPECT_EQ(call(), failure) << "allocation " << nth << " failed";
        host.fail_allocation(0);
        EXPECT_TRUE(host.leaks().empty()) << "allocation " << nth << " failed";
    }
    return allocations;
}

}  // namespace statistics_test
