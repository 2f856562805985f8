// Random properties of advancing and counting, over the whole valid range, for every
// built-in kind with random multipliers and shifts (fixed seeds, so runs repeat):
//   zintnx2(s, zintnx2(s, a, n), 0) == zintnx2(s, a, n)   (results are interval begins)
//   zintck2(s, a, zintnx2(s, a, n)) == n                  (count inverts advance)
//   zintnx2(s, a, 0) <= a                                  (the begin is not after a)
//   day results lie in the valid range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "host/testing/bound_host.h"
#include "interval/testing/arith_test_util.h"
#include "interval/interval_arith.h"

namespace {

using namespace arith_test;

struct KindInfo {
    int kind;
    int shift_units;   // shift_index < multiplier x shift_units
    double unit_days;  // average length of one base unit in days, to choose counts
};

constexpr KindInfo kDayKinds[] = {
    {KIND_DAY, 1, 1},        {KIND_WEEKDAY, 1, 1.4},   {KIND_WEEK, 7, 7},
    {KIND_WEEKV, 7, 7},      {KIND_TENDAY, 1, 10},     {KIND_SEMIMONTH, 1, 15},
    {KIND_MONTH, 1, 30},     {KIND_R445MON, 1, 30},    {KIND_R454MON, 1, 30},
    {KIND_R544MON, 1, 30},   {KIND_QTR, 3, 91},        {KIND_R445QTR, 3, 91},
    {KIND_R454QTR, 3, 91},   {KIND_R544QTR, 3, 91},    {KIND_SEMIYEAR, 6, 182},
    {KIND_YEAR, 12, 365},    {KIND_R445YR, 12, 365},   {KIND_R454YR, 12, 365},
    {KIND_R544YR, 12, 365},  {KIND_YEARV, 52, 365},
};

constexpr KindInfo kTimeKinds[] = {
    {KIND_SECOND, 1, 1.0 / 86400}, {KIND_MINUTE, 1, 1.0 / 1440}, {KIND_HOUR, 1, 1.0 / 24},
};

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(engine_);
    }
    // Mostly small multipliers, sometimes large ones, now and then the largest.
    int multiplier() {
        const std::int64_t pick = between(0, 99);
        if (pick < 60) return static_cast<int>(between(1, 4));
        if (pick < 90) return static_cast<int>(between(5, 60));
        if (pick < 97) return static_cast<int>(between(61, 100000));
        return 2147483647 - static_cast<int>(between(0, 3));
    }
    IntervalSpec weekday_flags(IntervalSpec s) {
        int working = 0;
        do {
            working = 0;
            for (auto& flag : s.weekend) {
                flag = between(0, 2) == 0 ? 1 : 0;
                working += flag == 0;
            }
        } while (working == 0);
        s.workdays = static_cast<std::uint8_t>(working);
        return s;
    }

private:
    std::mt19937_64 engine_;
};

std::string describe(const IntervalSpec& s, double a, double n) {
    return "kind " + std::to_string(s.kind) + " domain " + s.domain + " m " +
           std::to_string(s.multiplier) + " shift_index " + std::to_string(s.shift_index) +
           " a " + std::to_string(a) + " n " + std::to_string(n);
}

// Checks the properties for one record and start; returns whether the advance answered.
bool check(const IntervalSpec& s, double a, double n, bool begins_not_after_start) {
    const double r = zintnx2(&s, a, n);
    if (is_missing(r)) {
        EXPECT_TRUE(is_missing_value(r)) << describe(s, a, n);
        return false;
    }
    const std::string what = describe(s, a, n);
    EXPECT_EQ(zintnx2(&s, r, 0), r) << what;
    EXPECT_EQ(zintck2(&s, a, r), n) << what;
    const double begin = zintnx2(&s, a, 0);
    if (begins_not_after_start && !is_missing(begin)) {
        EXPECT_LE(begin, a) << what;
    }
    if (s.kind >= KIND_DAY) {
        const double d = s.domain == 's' ? r / 86400 : r;
        EXPECT_GE(d, FIRST_VALID_DAY) << what;
        EXPECT_LE(d, LAST_VALID_DAY) << what;
    }
    return true;
}

TEST(ArithProperties, DayKinds) {
    refhost::BoundHost bound;
    for (const KindInfo& info : kDayKinds) {
        Random rnd(0x5eed0000u + info.kind);
        int answered = 0;
        const int cases = 3000;
        for (int i = 0; i < cases; ++i) {
            const int m = rnd.multiplier();
            const std::int64_t shift_limit = static_cast<std::int64_t>(m) * info.shift_units;
            const int shift_index = rnd.between(0, 2) == 0
                                        ? 0
                                        : static_cast<int>(rnd.between(0, shift_limit - 1));
            const char domain = rnd.between(0, 4) == 0 ? 's' : 'd';
            IntervalSpec s = interval(info.kind, m, shift_index, domain);
            if (info.kind == KIND_WEEKDAY && rnd.between(0, 1) == 0) s = rnd.weekday_flags(s);
            const double a_day = static_cast<double>(rnd.between(FIRST_VALID_DAY, LAST_VALID_DAY));
            const double a = domain == 's' ? a_day * 86400 + rnd.between(0, 86399) : a_day;
            // Counts that keep most results in range, and now and then any count at all.
            const double reach = 6727396.0 / (m * info.unit_days * info.shift_units) + 1;
            const std::int64_t span = static_cast<std::int64_t>(std::min(reach, 2147483647.0));
            const double n = rnd.between(0, 9) == 0
                                 ? static_cast<double>(rnd.between(-2147483647, 2147483647))
                                 : static_cast<double>(rnd.between(-span, span));
            answered += check(s, a, n, true) ? 1 : 0;
        }
        // The generator must exercise the arithmetic, not just the range checks.
        EXPECT_GT(answered, cases / 3) << "kind " << info.kind;
    }
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(ArithProperties, TimeAndObservationKinds) {
    refhost::BoundHost bound;
    for (const KindInfo& info : kTimeKinds) {
        Random rnd(0x71e0000u + info.kind);
        for (int i = 0; i < 3000; ++i) {
            const int m = rnd.multiplier();
            const int shift_index = rnd.between(0, 1) == 0 ? 0 : static_cast<int>(rnd.between(0, m - 1));
            const IntervalSpec s = interval(info.kind, m, shift_index, 's');
            const double a = static_cast<double>(rnd.between(-138061LL * 86400, 6589335LL * 86400));
            // Time kinds have no range check; counts stay where results are datetimes of the
            // valid range (far beyond it doubles no longer hold whole seconds).
            const double g = (info.kind == KIND_HOUR ? 3600.0 : info.kind == KIND_MINUTE ? 60.0 : 1.0) * m;
            const std::int64_t span =
                static_cast<std::int64_t>(std::min(6727396.0 * 86400 / g + 1, 2147483647.0));
            const double n = static_cast<double>(rnd.between(-span, span));
            EXPECT_TRUE(check(s, a, n, true));
        }
    }
    // OBS: intervals with a shift begin at or after the start (floor(a/m) m + shift), so
    // the begin may lie after the start; the other properties hold.
    Random rnd(0x0b5);
    for (int i = 0; i < 3000; ++i) {
        const int m = rnd.multiplier();
        const int shift_index = rnd.between(0, 1) == 0 ? 0 : static_cast<int>(rnd.between(0, m - 1));
        const IntervalSpec s = interval(KIND_OBS, m, shift_index, 'o');
        const double a = static_cast<double>(rnd.between(-1000000000, 1000000000));
        const double n = static_cast<double>(rnd.between(-100000, 100000));
        EXPECT_TRUE(check(s, a, n, shift_index == 0));
    }
}

}  // namespace
