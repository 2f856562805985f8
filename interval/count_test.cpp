/*
 * Tests zintck2, the count of interval boundaries between two values, against fixed expectations
 * and against a reference for the working-day numbering. Each case passes a first and a second
 * value; a positive count means the second value lies later, and a negative count means it lies
 * earlier. One test shows that OBS counts ignore the shift while zintnx2 honours it. Another shows
 * that unknown kinds leave exactly one diagnostic line. Each test binds a reference host first so
 * that diagnostics and faults land in its journal.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "host/testing/bound_host.h"
#include "interval/arith_common.h"
#include "interval/testing/arith_test_util.h"
#include "interval/interval_arith.h"

namespace {

using namespace arith_test;
using refhost::EntryKind;

// One row of expectations: a label printed on failure, the interval, the two values in call order
// and the count that zintck2 must return.
struct CountCase {
    const char* what;
    IntervalSpec interval;
    double a;
    double b;
    double expected;
};

// Worked rows, with day 0 a Friday: WEEK from day 1 to day 2 shifts by -5, so o is 12 and the
// count is floor(14/7) - floor(13/7) = 1. WEEKV shifts by -4, so o is 11 and the count is
// floor(13/7) - floor(12/7) = 0. DTDAY from -1 to 86400 seconds counts day -1 to day 1, which is
// 2.
TEST(Count, BoundariesBetweenTwoValues) {
    refhost::BoundHost bound;
    const CountCase cases[] = {
        {"MONTH across a boundary", interval(KIND_MONTH), day(1960, 1, 31), day(1960, 2, 1), 1},
        {"MONTH backwards", interval(KIND_MONTH), day(1960, 2, 1), day(1960, 1, 31), -1},
        {"MONTH within", interval(KIND_MONTH), day(1960, 2, 1), day(1960, 2, 29), 0},
        {"MONTH over years", interval(KIND_MONTH), day(1582, 1, 1), day(2000, 1, 1), 418 * 12},
        {"QTR.2 boundary in November", interval(KIND_QTR, 1, 1), day(1959, 10, 31),
         day(1959, 11, 1), 1},
        {"QTR.2 no boundary in October", interval(KIND_QTR, 1, 1), day(1959, 8, 1),
         day(1959, 10, 31), 0},
        {"YEAR2", interval(KIND_YEAR, 2), day(1961, 12, 31), day(1962, 1, 1), 1},
        {"SEMIYEAR", interval(KIND_SEMIYEAR), day(1960, 6, 30), day(1960, 7, 1), 1},
        {"TENDAY", interval(KIND_TENDAY), day(1960, 1, 10), day(1960, 1, 11), 1},
        {"TENDAY 31st", interval(KIND_TENDAY), day(1960, 1, 21), day(1960, 1, 31), 0},
        {"SEMIMONTH", interval(KIND_SEMIMONTH), day(1960, 1, 15), day(1960, 1, 16), 1},
        {"WEEK Saturday to Sunday", interval(KIND_WEEK), 1, 2, 1},
        {"WEEKV Saturday to Sunday", interval(KIND_WEEKV), 1, 2, 0},
        {"WEEKV Sunday to Monday", interval(KIND_WEEKV), 2, 3, 1},
        {"WEEK.2 (Mondays)", interval(KIND_WEEK, 1, 1), 2, 3, 1},
        {"WEEKDAY Friday to Monday", interval(KIND_WEEKDAY), 0, 3, 1},
        {"WEEKDAY Saturday to Sunday", interval(KIND_WEEKDAY), 1, 2, 0},
        {"WEEKDAY a week", interval(KIND_WEEKDAY), 3, 10, 5},
        {"WEEKDAY17W backwards", interval(KIND_WEEKDAY), 10, -4, -10},
        {"WEEKDAY1W Friday to Monday", weekday_spec("1"), 0, 3, 2},
        {"WEEKDAY2", interval(KIND_WEEKDAY, 2), 0, 4, 1},
        {"YEARV week 53 to week 1", interval(KIND_YEARV), day(2004, 12, 28), day(2005, 1, 4), 1},
        {"YEARV week 52 to week 53", interval(KIND_YEARV), day(2004, 12, 21), day(2004, 12, 28), 0},
        {"R445MON weeks 4 and 5", interval(KIND_R445MON), day(1960, 1, 31), day(1960, 2, 1), 1},
        {"R445MON weeks 9 and 13", interval(KIND_R445MON), day(1960, 2, 29), day(1960, 4, 3), 0},
        {"R454QTR", interval(KIND_R454QTR), day(1960, 1, 4), day(1961, 1, 2), 4},
        {"R544YR across the ISO year", interval(KIND_R544YR), day(1960, 1, 3), day(1960, 1, 4), 1},
        {"DAY of fractions", interval(KIND_DAY), 2.5, 3.9, 1},
        {"DAY3.2", interval(KIND_DAY, 3, 1), 3, 4, 1},
        {"HOUR between dates one day apart", interval(KIND_HOUR), 0, 1, 24},
        {"DTHOUR.2", interval(KIND_HOUR, 2, 1, 's'), 3599, 3600, 1},
        {"DTMINUTE no range check", interval(KIND_MINUTE, 1, 0, 's'), -1e12, -1e12 + 60, 1},
        {"DTSECOND", interval(KIND_SECOND, 1, 0, 's'), 0.5, 10.2, 10},
        {"DTDAY", interval(KIND_DAY, 1, 0, 's'), -1, 86400, 2},
        {"DTMONTH", interval(KIND_MONTH, 1, 0, 's'), 0, 86400.0 * 31, 1},
        {"OBS3", interval(KIND_OBS, 3, 0, 'o'), 5, 6, 1},
        {"NONE", interval(KIND_NONE, 1, 0, 'u'), 2.5, 10, 8},
        {"last days of the range", interval(KIND_DAY), 6589334, 6589335, 1},
    };
    for (const auto& c : cases) {
        // The label makes a failing row identifiable, since the loop itself gives no row number.
        EXPECT_EQ(zintck2(&c.interval, c.a, c.b), c.expected) << c.what;
    }
    // None of these valid rows may record a fault on the host.
    EXPECT_TRUE(bound.host.faults().empty());
}

// The count ignores the shift of OBS intervals, while zintnx2 applies it: OBS3.2 intervals
// begin at 1, 4, 7 ... but are counted as if they began at 0, 3, 6 ...
TEST(Count, ObsCountIgnoresTheShift) {
    refhost::BoundHost bound;
    const IntervalSpec obs = interval(KIND_OBS, 3, 1, 'o');
    // The OBS3.2 boundaries are 1, 4, 7, so the boundary that zintnx2 gives after 6 is 7.
    EXPECT_EQ(zintnx2(&obs, 6, 0), 7);
    // Without the shift, 6 and 7 both fall in the period 6..8: floor(7/3) - floor(6/3) = 0,
    // although zintnx2 places a boundary at 7.
    EXPECT_EQ(zintck2(&obs, 6, 7), 0);
    // floor(6/3) - floor(5/3) = 2 - 1 = 1, a boundary at 6 that only the unshifted count sees.
    EXPECT_EQ(zintck2(&obs, 5, 6), 1);
}

// Each row must return some missing value; is_missing_value accepts any missing code, so rows do
// not say which one.
TEST(Count, MissingAnswers) {
    refhost::BoundHost bound;
    const CountCase cases[] = {
        {"a before 1582", interval(KIND_MONTH), -138062, 0, MISSING},
        {"b after 20000", interval(KIND_DAY), 0, 6589336, MISSING},
        {"DTDAY after 20000", interval(KIND_DAY, 1, 0, 's'), 0, 6589336.0 * 86400, MISSING},
        {"missing a", interval(KIND_DAY), MISSING, 0, MISSING},
        {"special missing b", interval(KIND_DAY), 0, missing_letter('M'), MISSING},
        {"._ for custom", interval(KIND_CUSTOM), MISSING_UNDERSCORE, 0, MISSING},
        {"custom (placeholder)", interval(KIND_CUSTOM), 0, 10, MISSING},
        {"huge value", interval(KIND_NONE, 1, 0, 'u'), 0, 1.4e152, MISSING},
        {"infinite value", interval(KIND_SECOND, 1, 0, 's'), -INFINITY, 0, MISSING},
        {"OBS on dates", interval(KIND_OBS), 0, 1, MISSING},
        {"DAY on observations", interval(KIND_DAY, 1, 0, 'o'), 0, 1, MISSING},
        {"HOUR on observations", interval(KIND_HOUR, 1, 0, 'o'), 0, 1, MISSING},
        {"all-weekend WEEKDAY", weekday_spec("1234567"), 0, 10, MISSING},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(is_missing_value(zintck2(&c.interval, c.a, c.b))) << c.what;
    }
    const IntervalSpec none = interval(KIND_NONE, 1, 0, 'u');
    // 1.3e152 is just below the largest countable magnitude of about 1.34e152, so it passes where
    // the 1.4e152 row fails, and NONE returns b - a unchanged.
    EXPECT_EQ(zintck2(&none, 0, 1.3e152), 1.3e152);
    EXPECT_TRUE(bound.host.faults().empty());
}

// Kind 12 on seconds reaches the time-kind branch, whose unit is zero, hence "bad intcode". Kinds
// 26 and 41 on dates fall past the day switch to a zero month count, hence "invalid intcode".
TEST(Count, UnknownKindsReachTheDiagnosticWriter) {
    refhost::BoundHost bound;
    const struct {
        IntervalSpec interval;
        const char* text;
    } cases[] = {
        {interval(12, 1, 0, 's'), "zintck2: bad intcode=12"},
        {interval(26), "zintck2: invalid intcode=26"},
        {interval(41), "zintck2: invalid intcode=41"},
    };
    for (const auto& c : cases) {
        // Clearing the journal makes each case see only the diagnostic its own call writes.
        bound.host.journal().clear();
        EXPECT_TRUE(is_missing_value(zintck2(&c.interval, 100, 200)));
        const auto lines = bound.host.entries(EntryKind::Diagnostic);
        // ASSERT stops this case before lines[0] is read when no line was written.
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_EQ(lines[0].text, c.text);
    }
}

}  // namespace

namespace {

// The working-day number as it was first computed: walk back to a working day, then count
// whole weeks and the working days after that week's Friday. Kept here as the reference.
std::int64_t walked_working_day_number(const IntervalSpec& interval, int workdays, std::int64_t day) {
    while (!is_working_day(&interval, day)) --day;
    // rest is the number of days since the Friday on or before this day, because day 0 is a
    // Friday; it is 0 on a Friday itself.
    const std::int64_t rest = floor_mod(day, 7);
    // Each whole week before that Friday contributes every working day of the week.
    std::int64_t u = workdays * floor_div(day, 7);
    // (5 + j) % 7 is the weekend-table index of the day j days after the Friday. For example, with
    // no weekend and day 8, rest is 1, so u = 7 * 1 + 1 = 8.
    for (std::int64_t j = 1; j <= rest; ++j) u += interval.weekend[(5 + j) % 7] == 0 ? 1 : 0;
    return u;
}

}  // namespace

// working_day_number must equal the walk for every day near each centre. Centres far outside the
// calendar check that floor division and large weeks keep agreeing.
TEST(WorkingDayNumber, CountedDirectlyAgreesWithTheWalkForEveryWeekend) {
    // Every weekend that leaves at least one working day, over days around day 0, both
    // calendar ends and far beyond them.
    const std::int64_t centres[] = {0, FIRST_VALID_DAY, LAST_VALID_DAY, -4000000000LL, 9007199254740000LL};
    // Mask 127 is left out because it makes all seven days weekend: workdays would be 0 and the
    // walk back would never stop.
    for (int mask = 0; mask < 127; ++mask) {
        IntervalSpec interval{};
        // Bit i of the mask marks weekend[i], so the 127 masks cover every weekend that leaves at
        // least one working day.
        for (int i = 0; i < 7; ++i) interval.weekend[i] = static_cast<std::uint8_t>((mask >> i) & 1);
        const int workdays = working_days_per_week(&interval);
        ASSERT_GT(workdays, 0);
        for (const std::int64_t centre : centres) {
            for (std::int64_t day = centre - 30; day <= centre + 30; ++day) {
                // ASSERT stops at the first disagreement; otherwise thousands of lines would
                // repeat the same failure.
                ASSERT_EQ(working_day_number(&interval, workdays, day),
                          walked_working_day_number(interval, workdays, day))
                    << "weekend mask " << mask << ", day " << day;
            }
        }
    }
}
