/*
 * Checks the three powers and the exponent scaling against tables of exact answers, against
 * std::pow and std::exp within tolerances, and against the exception codes they deliver. The
 * strong raise_math_exception below replaces the weak default and appends each code to g_raised.
 * Each test therefore clears the list before the calls it inspects. Results that may be MISSING
 * are compared by bit pattern, because MISSING is a NaN and never equals itself.
 */
#include "frame/math_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "frame/missing.h"

// Records the exception codes in place of the platform's delivery.
std::vector<std::uint32_t> g_raised;
void raise_math_exception(std::uint32_t code) { g_raised.push_back(code); }

namespace {

constexpr double LARGEST = std::numeric_limits<double>::max();
const double NaN = std::nan("");

TEST(PowerChecked, StatusesAndResults) {
    struct Case {
        double x, y;
        int status;
        double result;  // compared exactly; MISSING by bit pattern
    };
    // Traced cases: -1 to 2147483648.0 is a domain error although the exponent is even, because no
    // integer test is made past INT_LIMIT. 0.5 to -1e300 overflows, since a base below 1 grows
    // under a negative exponent. INFINITY to 2 overflows through l. NaN is tested before the zero
    // base, so 0 to NaN is a domain error.
    const Case cases[] = {
        {0, 2, POWER_OK, 0},
        {0, 0, POWER_ZERO_BASE, MISSING},
        {0, -1, POWER_ZERO_BASE, MISSING},
        {5, 0, POWER_OK, 1},
        {5, 1, POWER_OK, 5},
        {-8, 1.0 / 3, POWER_DOMAIN, MISSING},
        {-2, 3, POWER_OK, -8},
        {-2, -3, POWER_OK, -0.125},
        {-2, 4, POWER_OK, 16},
        {-1, 3, POWER_OK, -1},
        {-1, 4, POWER_OK, 1},
        {-1, 2147483648.0, POWER_DOMAIN, MISSING},
        {1, 1e300, POWER_OK, 1},
        {10, 400, POWER_OVERFLOW, MISSING},
        {10, -400, POWER_OK, 0},
        {10, 309, POWER_OVERFLOW, MISSING},
        {2, 1e300, POWER_OVERFLOW, MISSING},
        {0.5, 1e300, POWER_OK, 0},
        {2, -1e300, POWER_OK, 0},
        {0.5, -1e300, POWER_OVERFLOW, MISSING},
        {2, 100, POWER_OK, 1267650600228229401496703205376.0},   // by squaring, exact
        {2, 110, POWER_OK, 1298074214633706907132624082305024.0},  // beyond 72: the unchecked power
        {-2, 101, POWER_OK, -2535301200456458802993406410752.0},
        {NaN, 2, POWER_DOMAIN, MISSING},
        {2, NaN, POWER_DOMAIN, MISSING},
        {0, NaN, POWER_DOMAIN, MISSING},
        {MISSING, 1, POWER_DOMAIN, MISSING},
        {INFINITY, 2, POWER_OVERFLOW, MISSING},
        {INFINITY, -2, POWER_OK, 0},
    };
    g_raised.clear();
    for (const Case& c : cases) {
        int status = -1;
        const double result = power_checked(c.x, c.y, &status);
        EXPECT_EQ(status, c.status) << c.x << " ^ " << c.y;
        EXPECT_EQ(bits_of(result), bits_of(c.result)) << c.x << " ^ " << c.y << " = " << result;
    }
    // Even the cases passed on to power_with_exceptions raise nothing, because power_checked has
    // already answered the overflow and domain cases itself.
    EXPECT_TRUE(g_raised.empty());
}

TEST(PowerChecked, NonIntegerAndLargeExponentsAgreeWithTheLibrary) {
    struct Case {
        double x, y;
    };
    // 1.00000001 to 1e10 passes INT_LIMIT and reaches the exponential path. 10 to 308 has l near
    // 709.2, just under the overflow line, and goes by squaring. 7 to -300.5 goes to std::pow.
    const Case cases[] = {{2, 0.5}, {1.5, 2.5}, {0.3, -7.25}, {10, 308}, {3, 40},
                          {-3, 41}, {1.00000001, 1e10}, {0.999999999, 3e9}, {7, -300.5}};
    g_raised.clear();
    for (const Case& c : cases) {
        int status = -1;
        const double result = power_checked(c.x, c.y, &status);
        const double expected = std::pow(c.x, c.y);
        EXPECT_EQ(status, POWER_OK) << c.x << " ^ " << c.y;
        EXPECT_NEAR(result, expected, std::fabs(expected) * 1e-12) << c.x << " ^ " << c.y;
    }
    EXPECT_TRUE(g_raised.empty());
}

TEST(PowerWithExceptions, ResultsAndExceptions) {
    struct Case {
        double x, y;
        double result;
        std::vector<std::uint32_t> raised;
    };
    // -2 to 3e9 is a domain error because exponents beyond INT_LIMIT are never tested as integers.
    // 2 to 3e9 overflows to LARGEST, not infinity. 0.5 to 3e9 and 2 to -3e9 fall below
    // LOG_UNDERFLOW and give 0 without a code.
    const Case cases[] = {
        {0, -1, 0, {}},
        {0, 0, 1, {}},
        {0, 3.5, 0, {}},
        {-2, 3, -8, {}},
        {2, -2, 0.25, {}},
        {-2, 0.5, LARGEST, {EXCEPTION_MATH_DOMAIN}},
        {-2, 3e9, LARGEST, {EXCEPTION_MATH_DOMAIN}},
        {2, 3e9, LARGEST, {EXCEPTION_FLT_OVERFLOW}},
        {0.5, 3e9, 0, {}},
        {2, -3e9, 0, {}},
    };
    for (const Case& c : cases) {
        g_raised.clear();
        EXPECT_EQ(power_with_exceptions(c.x, c.y), c.result) << c.x << " ^ " << c.y;
        EXPECT_EQ(g_raised, c.raised) << c.x << " ^ " << c.y;
    }
    g_raised.clear();
    EXPECT_NEAR(power_with_exceptions(2, 0.5), std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(power_with_exceptions(1.0000000001, 3e9), std::pow(1.0000000001, 3e9), 1e-11);
    EXPECT_EQ(bits_of(power_with_exceptions(NaN, 2)), bits_of(MISSING));
    EXPECT_TRUE(g_raised.empty());
}

TEST(ExpWithExceptions, LimitsAndExceptions) {
    g_raised.clear();
    // 710 passes EXP_OVERFLOW, giving one overflow code and infinity. -709 and minus infinity fall
    // below LOG_UNDERFLOW, and both signs of 1e-21 are under the tiny-argument cutoff and return
    // exactly 1.
    EXPECT_EQ(exp_with_exceptions(710), INFINITY);
    EXPECT_EQ(g_raised, std::vector<std::uint32_t>{EXCEPTION_FLT_OVERFLOW});
    g_raised.clear();
    EXPECT_EQ(exp_with_exceptions(-709), 0.0);
    EXPECT_EQ(exp_with_exceptions(-INFINITY), 0.0);
    EXPECT_EQ(exp_with_exceptions(1e-21), 1.0);
    EXPECT_EQ(exp_with_exceptions(-1e-21), 1.0);
    EXPECT_EQ(exp_with_exceptions(0), 1.0);
    const double near_top = exp_with_exceptions(709.78);
    EXPECT_TRUE(std::isfinite(near_top));
    EXPECT_EQ(bits_of(exp_with_exceptions(NaN)), bits_of(MISSING));
    EXPECT_TRUE(g_raised.empty());
}

// The rational approximation against the library over the whole range.
TEST(ExpWithExceptions, AgreesWithTheLibrary) {
    double worst = 0;
    // The sweep steps by 0.0137 from just above the underflow cutoff to just below the overflow
    // one; a few chosen points are added after it.
    for (double x = -708.0; x <= 709.5; x += 0.0137) {
        const double expected = std::exp(x);
        worst = std::max(worst, std::fabs(exp_with_exceptions(x) - expected) / expected);
    }
    for (double x : {1.0, -1.0, 0.5, 1e-10, -1e-10, 0.34657359027997264, 100.0}) {
        const double expected = std::exp(x);
        worst = std::max(worst, std::fabs(exp_with_exceptions(x) - expected) / expected);
    }
    EXPECT_LT(worst, 1e-13);
}

TEST(ScalePowerOfTwo, ReplacesTheExponent) {
    EXPECT_EQ(scale_power_of_two(1.5, 3), 12.0);
    EXPECT_EQ(scale_power_of_two(1.5, -3), 0.1875);
    EXPECT_EQ(scale_power_of_two(-3, 2), -12.0);
    EXPECT_EQ(scale_power_of_two(0, 5), 0.0);
    // Field 1023 + 1023 = 2046 is the largest finite exponent. 1024 reaches 2047 and gives
    // infinity, -1024 drives the field to -1 and gives 0, and -1022 lands on field 1, the smallest
    // normal number.
    EXPECT_EQ(scale_power_of_two(1, 1023), 0x1p1023);
    EXPECT_EQ(scale_power_of_two(1, 1024), INFINITY);
    EXPECT_EQ(scale_power_of_two(1, -1024), 0.0);
    EXPECT_EQ(scale_power_of_two(1, -1022), 0x1p-1022);
}

}  // namespace
