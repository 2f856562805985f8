/*
 * Table-driven tests of zintnx2 and advance_interval_aligned. Each case moves a start value by a
 * count of intervals and compares the result exactly with a known begin, alignment point or
 * missing value. Cases cover calendar, retail, weekday, time and observation kinds, the bounds of
 * the valid day range and multipliers near 2^31. The tests also check which diagnostics the bound
 * host records. Each test first constructs a refhost::BoundHost, and the final checks in the tests
 * expect the host to record no faults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/testing/bound_host.h"
#include "interval/testing/arith_test_util.h"
#include "interval/interval_arith.h"

namespace {

using namespace arith_test;
using refhost::EntryKind;

// One advance case: a label printed on failure, the interval record, the start value, the count n
// and the expected result, compared with EXPECT_EQ and so exact.
struct AdvanceCase {
    const char* what;
    IntervalSpec interval;
    double start;
    double n;
    double expected;
};

// Each expected value is the begin of the interval n steps from the one holding the start. For
// example, MONTH from 15 March 1960 with n=-3 steps back from 1 March to 1 December 1959. A count
// just below 1 still reaches 1 April, so the count is not truncated toward zero. For DTHOUR2.2,
// hours come in pairs beginning at odd hours, so 7300 seconds lies in the pair that begins at
// 3600. For WEEKDAY2 from day 4 (Tuesday, working day 2), the group begins at day 4 and one step
// reaches working day 4, Thursday day 6.
TEST(Advance, BeginsOfIntervals) {
    refhost::BoundHost bound;
    const AdvanceCase cases[] = {
        {"MONTH n=0", interval(KIND_MONTH), day(1960, 3, 15), 0, day(1960, 3, 1)},
        {"MONTH n=1", interval(KIND_MONTH), day(1960, 3, 15), 1, day(1960, 4, 1)},
        {"MONTH n=-3", interval(KIND_MONTH), day(1960, 3, 15), -3, day(1959, 12, 1)},
        {"MONTH n=0.9999999999999", interval(KIND_MONTH), day(1960, 3, 15), 0.9999999999999,
         day(1960, 4, 1)},
        {"QTR.2", interval(KIND_QTR, 1, 1), day(1960, 1, 15), 0, day(1959, 11, 1)},
        {"YEAR.4 1 Jan", interval(KIND_YEAR, 1, 3), day(1960, 1, 1), 0, day(1959, 4, 1)},
        {"YEAR.4 31 Jan", interval(KIND_YEAR, 1, 3), day(1960, 1, 31), 0, day(1959, 4, 1)},
        {"SEMIYEAR2.3", interval(KIND_SEMIYEAR, 2, 2), day(1961, 2, 1), 1, day(1961, 3, 1)},
        {"TENDAY 21st", interval(KIND_TENDAY), day(1999, 2, 28), 1, day(1999, 3, 1)},
        {"TENDAY 11th", interval(KIND_TENDAY), day(1999, 2, 15), -2, day(1999, 1, 21)},
        {"SEMIMONTH", interval(KIND_SEMIMONTH), day(2000, 12, 20), 1, day(2001, 1, 1)},
        {"SEMIMONTH2", interval(KIND_SEMIMONTH, 2), day(2000, 12, 20), 0, day(2000, 12, 1)},
        {"WEEK from Saturday", interval(KIND_WEEK), 1, 0, -5},
        {"WEEKV from Saturday", interval(KIND_WEEKV), 1, 0, -4},
        {"WEEK.2 begins Monday", interval(KIND_WEEK, 1, 1), 1, 0, -4},
        {"WEEK.7 begins Saturday", interval(KIND_WEEK, 1, 6), 1, 0, 1},
        {"WEEKV.7 begins Sunday", interval(KIND_WEEKV, 1, 6), 1, 0, -5},
        {"WEEK2", interval(KIND_WEEK, 2), 10, 1, 23},
        {"DAY3.2", interval(KIND_DAY, 3, 1), 5, 1, 7},
        {"DAY fraction", interval(KIND_DAY), 2.5, 1, 3},
        {"WEEKDAY Sat n=0", interval(KIND_WEEKDAY), 1, 0, 0},
        {"WEEKDAY Sat n=1", interval(KIND_WEEKDAY), 1, 1, 3},
        {"WEEKDAY Fri n=-5", interval(KIND_WEEKDAY), 0, -5, -7},
        {"WEEKDAY17W Mon n=6", interval(KIND_WEEKDAY), 3, 6, 11},
        {"WEEKDAY1W Sat n=1 (Saturday works)", weekday_spec("1"), 1, 1, 3},
        {"WEEKDAY67W Fri n=0 (Friday off)", weekday_spec("67"), 0, 0, -1},
        {"WEEKDAY2 groups", interval(KIND_WEEKDAY, 2), 3, 0, 0},
        {"WEEKDAY2 first of group", interval(KIND_WEEKDAY, 2), 4, 1, 6},
        {"WEEKDAY2.2", interval(KIND_WEEKDAY, 2, 1), 4, 0, 3},
        {"YEARV from 1 Jan 1960 (ISO 1959 week 53)", interval(KIND_YEARV), 0, 0, day(1958, 12, 29)},
        {"YEARV n=1", interval(KIND_YEARV), 10, 1, day(1961, 1, 2)},
        {"YEARV.3 week 3", interval(KIND_YEARV, 1, 2), day(1960, 1, 20), 0, day(1960, 1, 18)},
        {"YEARV2", interval(KIND_YEARV, 2), day(1961, 6, 1), 0, day(1960, 1, 4)},
        {"R445MON month 3", interval(KIND_R445MON), day(1960, 3, 30), 0, day(1960, 2, 29)},
        {"R445QTR n=1", interval(KIND_R445QTR), day(1960, 2, 1), 1, day(1960, 4, 4)},
        {"R544YR", interval(KIND_R544YR), day(1960, 12, 31), 1, day(1961, 1, 2)},
        {"R454MON month 2", interval(KIND_R454MON), day(1960, 2, 10), 1, day(1960, 3, 7)},
        {"OBS", interval(KIND_OBS, 1, 0, 'o'), 7.5, 2, 9},
        {"OBS3", interval(KIND_OBS, 3, 0, 'o'), 7, 0, 6},
        {"OBS3.2 (begins at or after the start)", interval(KIND_OBS, 3, 1, 'o'), 7, 0, 7},
        {"OBS3.2 from 6", interval(KIND_OBS, 3, 1, 'o'), 6, 0, 7},
        {"NONE", interval(KIND_NONE, 1, 0, 'u'), 7.2, 3, 10},
        {"DTHOUR", interval(KIND_HOUR, 1, 0, 's'), 7300, 1, 10800},
        {"DTHOUR2.2", interval(KIND_HOUR, 2, 1, 's'), 7300, 0, 3600},
        {"DTMINUTE negative", interval(KIND_MINUTE, 1, 0, 's'), -1, 0, -60},
        {"DTSECOND15", interval(KIND_SECOND, 15, 0, 's'), 44, 1, 45},
        {"DTDAY midnight", interval(KIND_DAY, 1, 0, 's'), 86400.0 * 3 + 5000, 0, 86400.0 * 3},
        {"DTMONTH", interval(KIND_MONTH, 1, 0, 's'), 86400.0 * 40, 1, 86400.0 * 60},
        {"DTWEEK before 1960", interval(KIND_WEEK, 1, 0, 's'), -1, 0, -86400.0 * 5},
        {"last month in range", interval(KIND_MONTH), 6589335, 0, 6589335 - 30},
        {"first day in range", interval(KIND_DAY), -138061, 0, -138061},
        // Tuesday 31 December 20000 lies in ISO week 1 of 20001, which begins on Monday 30th.
        {"YEARV on the last day", interval(KIND_YEARV), 6589335, 0, 6589334},
        {"R445MON on the last day", interval(KIND_R445MON), 6589335, 0, 6589334},
        {"R544YR on the last day", interval(KIND_R544YR), 6589335, 0, 6589334},
        {"YEARV to the last week", interval(KIND_YEARV), day(2000, 6, 1), 18001, 6589334},
    };
    // Every row runs even after a failure, and the label names the failing row.
    for (const auto& c : cases) {
        const double r = zintnx2(&c.interval, c.start, c.n);
        EXPECT_EQ(r, c.expected) << c.what;
    }
    // Out-of-range and odd inputs above return values; none may raise a host fault.
    EXPECT_TRUE(bound.host.faults().empty());
}

// Each row must come back missing: starts or results outside the days -138061 to 6589335, counts
// of magnitude 2^31 or not finite, special missing starts, kinds used on the wrong domain, a
// WEEKDAY with no working day, and the custom kind.
TEST(Advance, MissingAnswers) {
    refhost::BoundHost bound;
    const AdvanceCase cases[] = {
        {"start before 1582", interval(KIND_MONTH), -138062, 0, MISSING},
        {"result before 1582", interval(KIND_MONTH), -138061, -1, MISSING},
        {"WEEK begin before 1582", interval(KIND_WEEK), -138061, 0, MISSING},
        {"result after 20000", interval(KIND_DAY), 6589335, 1, MISSING},
        {"YEAR after 20000", interval(KIND_YEAR), 6589335, 1, MISSING},
        {"n = 2^31", interval(KIND_DAY), 0, 2147483648.0, MISSING},
        {"n = -2^31", interval(KIND_DAY), 0, -2147483648.0, MISSING},
        {"n infinite", interval(KIND_MONTH), 0, INFINITY, MISSING},
        {"n missing", interval(KIND_MONTH), 0, MISSING, MISSING},
        {"start .A", interval(KIND_MONTH), missing_letter('A'), 0, MISSING},
        {"start ._", interval(KIND_MONTH), MISSING_UNDERSCORE, 0, MISSING},
        {"start infinite", interval(KIND_NONE, 1, 0, 'u'), INFINITY, 0, MISSING},
        {"HOUR on dates", interval(KIND_HOUR), 0, 0, MISSING},
        {"MONTH on observations", interval(KIND_MONTH, 1, 0, 'o'), 0, 0, MISSING},
        {"OBS on dates", interval(KIND_OBS), 0, 0, MISSING},
        {"DTDAY after 20000", interval(KIND_DAY, 1, 0, 's'), 6589336.0 * 86400, 0, MISSING},
        {"all-weekend WEEKDAY", weekday_spec("1234567"), 10, 1, MISSING},
        {"custom (placeholder)", interval(KIND_CUSTOM), 10, 1, MISSING},
        {"custom .M passes to the custom routine", interval(KIND_CUSTOM), missing_letter('M'), 1,
         MISSING},
    };
    // Only that the result is some missing value is checked, not which one.
    for (const auto& c : cases) {
        EXPECT_TRUE(is_missing_value(zintnx2(&c.interval, c.start, c.n))) << c.what;
    }
    EXPECT_TRUE(bound.host.faults().empty());
}

// Multipliers, shifts and counts near 2^31: the arithmetic must not wrap.
TEST(Advance, LargeMultipliersDoNotOverflow) {
    refhost::BoundHost bound;
    // Largest int multiplier, so any product of multiplier and count or shift must use wider
    // arithmetic.
    const int big = 2147483647;
    // Intervals of 2^31 - 1 months begin at January 1960: every later date is in the first.
    const IntervalSpec month_big = interval(KIND_MONTH, big);
    EXPECT_EQ(zintnx2(&month_big, day(2000, 6, 15), 0), 0);
    // 1950 lies before the first of these huge intervals, whose predecessor would begin far before
    // 1582, so no begin exists.
    EXPECT_TRUE(is_missing_value(zintnx2(&month_big, day(1950, 6, 15), 0)));
    // One step forward lands billions of months on, past the last valid day.
    EXPECT_TRUE(is_missing_value(zintnx2(&month_big, day(2000, 6, 15), 1)));
    const IntervalSpec qtr_big = interval(KIND_QTR, big);
    EXPECT_EQ(zintnx2(&qtr_big, day(3000, 6, 15), 0), 0);
    const IntervalSpec year_big_shift = interval(KIND_YEAR, big, big - 1);  // shift 2^31 - 1 months
    const double r = zintnx2(&year_big_shift, day(2000, 6, 15), 0);
    // Either answer is accepted; the test only rules out a begin after the start, which wrapped
    // arithmetic could produce.
    EXPECT_TRUE(is_missing_value(r) || r <= day(2000, 6, 15));
    // Weeks of 2^31 - 1 weeks begin on Sunday 27 December 1959.
    const IntervalSpec week_big = interval(KIND_WEEK, big);
    EXPECT_EQ(zintnx2(&week_big, 1000000, 0), -5);
    // From that begin to the last valid day no interval boundary is crossed, so the count is 0.
    EXPECT_EQ(zintck2(&week_big, -5, 6589335), 0);
    // Day -6 lies in the interval before, so crossing into day -5 counts one.
    EXPECT_EQ(zintck2(&week_big, -6, -5), 1);
    const IntervalSpec yearv_big = interval(KIND_YEARV, big);
    EXPECT_EQ(zintnx2(&yearv_big, day(2500, 1, 1), 0), 3);
    const IntervalSpec day_big = interval(KIND_DAY, big, big - 1);
    // With shift big-1, intervals begin at day -1, and day 100 falls in the one that begins there.
    EXPECT_EQ(zintnx2(&day_big, 100, 0), -1);
    EXPECT_EQ(zintck2(&day_big, -2, -1), 1);
    EXPECT_EQ(zintck2(&day_big, -1, 6589335), 0);
    const IntervalSpec weekday_big = interval(KIND_WEEKDAY, big);
    EXPECT_EQ(zintnx2(&weekday_big, 100, 0), 0);  // working day number 0: Friday 1 January
    const IntervalSpec hour_big = interval(KIND_HOUR, big, 0, 's');
    // The result, 3600 times big seconds, is past what a 32-bit integer holds, so it must come out
    // exact in double.
    EXPECT_EQ(zintnx2(&hour_big, 1e9, 1), 3600.0 * big);
    // A count whose steps would leave the range is refused, not wrapped.
    const IntervalSpec week = interval(KIND_WEEK);
    // Counts in range for int but whose weeks run past either end of the day range.
    EXPECT_TRUE(is_missing_value(zintnx2(&week, 0, 2147483647)));
    EXPECT_TRUE(is_missing_value(zintnx2(&week, 0, -400000000)));
}

// Each undefined kind code must yield missing and write exactly one diagnostic line with the text
// given.
TEST(Advance, UnknownKindsReachTheDiagnosticWriter) {
    refhost::BoundHost bound;
    const struct {
        IntervalSpec interval;
        const char* text;
    } cases[] = {
        {interval(12, 1, 0, 's'), "zintnx2: bad intcode=12"},
        {interval(26), "zintnx2: bad intcode=26"},
        {interval(41), "zintnx2: yearbase: bad intcode=41"},
        {interval(59), "zintnx2: yearbase: bad intcode=59"},
    };
    for (const auto& c : cases) {
        // Cleared per case so the count of diagnostic lines belongs to this call alone.
        bound.host.journal().clear();
        EXPECT_TRUE(is_missing_value(zintnx2(&c.interval, 100, 1)));
        const auto lines = bound.host.entries(EntryKind::Diagnostic);
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_EQ(lines[0].text, c.text);
    }
}

// The helpers, called with the multiplier and shift of the record, must give what zintnx2 gives.
// QTR from 5 May 1999 begins 1 April, and two steps reach 1 October.
TEST(Advance, HelpersAgreeWithZintnx2) {
    refhost::BoundHost bound;
    const IntervalSpec wd = interval(KIND_WEEKDAY, 3, 1);
    EXPECT_EQ(step_weekdays(&wd, 100, 4, 3, 1), zintnx2(&wd, 100, 4));
    EXPECT_EQ(advance_month_based(KIND_QTR, day(1999, 5, 5), 2, 1, 0), day(1999, 10, 1));
    EXPECT_EQ(advance_month_based(KIND_R445MON, day(1960, 2, 1), 0, 1, 0), day(1960, 2, 1));
    // Called directly, the helpers refuse counts and days that no integer holds.
    const IntervalSpec one = interval(KIND_WEEKDAY);
    // NaN, infinities, values far out of range and 2^31 itself as counts.
    for (double bad : {double{NAN}, double{INFINITY}, 1e300, -1e19, 2147483648.0}) {
        EXPECT_TRUE(is_missing_value(step_weekdays(&one, 100, bad, 1, 0))) << bad;
        EXPECT_TRUE(is_missing_value(advance_month_based(KIND_MONTH, 100, bad, 1, 0))) << bad;
    }
    // Start days far outside the valid range, including 1e17, are refused by step_weekdays.
    for (double bad : {1e300, -1e19, 1e17}) {
        EXPECT_TRUE(is_missing_value(step_weekdays(&one, bad, 1, 1, 0))) << bad;
    }
}

// An advance case with an alignment string; a null string is allowed.
struct AlignCase {
    const char* what;
    IntervalSpec interval;
    double start;
    double n;
    const char* alignment;
    double expected;
};

// Only the first letter counts, and only upper case E, M and S. Any other letter, lower case or
// null means begin. E gives the last day, or the last second for datetimes, e.g. 86400*60-1. M
// gives the midpoint of the first and last day rounded down: April 1 to 30 gives the 15th, March 1
// to 31 gives the 16th. S keeps the offset into the interval, capped at the target interval's end:
// 31 January plus one month gives 29 February.
TEST(Advance, Alignment) {
    refhost::BoundHost bound;
    const AlignCase cases[] = {
        {"E MONTH", interval(KIND_MONTH), day(1960, 2, 10), 0, "End", day(1960, 2, 29)},
        {"E DTMONTH", interval(KIND_MONTH, 1, 0, 's'), 86400.0 * 40, 0, "E", 86400.0 * 60 - 1},
        {"M 30-day month", interval(KIND_MONTH), day(1960, 4, 3), 0, "Middle", day(1960, 4, 15)},
        {"M 31-day month", interval(KIND_MONTH), day(1960, 3, 3), 0, "M", day(1960, 3, 16)},
        {"B", interval(KIND_MONTH), day(1960, 3, 3), 1, "Begin", day(1960, 4, 1)},
        {"lower case e is begin", interval(KIND_MONTH), day(1960, 3, 3), 0, "end", day(1960, 3, 1)},
        {"other letter is begin", interval(KIND_MONTH), day(1960, 3, 3), 0, "X", day(1960, 3, 1)},
        {"null alignment is begin", interval(KIND_MONTH), day(1960, 3, 3), 0, nullptr,
         day(1960, 3, 1)},
        {"S capped at month end", interval(KIND_MONTH), day(1960, 1, 31), 1, "Same", day(1960, 2, 29)},
        {"S MONTH", interval(KIND_MONTH), day(1960, 1, 15), 2, "S", day(1960, 3, 15)},
        {"S QTR keeps month and day", interval(KIND_QTR), day(1960, 2, 20), 1, "S", day(1960, 5, 20)},
        {"S QTR cap", interval(KIND_QTR), day(1960, 3, 31), 1, "S", day(1960, 6, 30)},
        {"S YEAR leap day", interval(KIND_YEAR), day(1960, 2, 29), 1, "S", day(1961, 2, 28)},
        {"S WEEK", interval(KIND_WEEK), 1, 2, "S", 15},
        {"S WEEKV", interval(KIND_WEEKV), 1, -1, "S", -6},
        {"S DTMONTH keeps the time", interval(KIND_MONTH, 1, 0, 's'), 86400.0 * 30 + 3600, 1, "S",
         86400.0 * 59 + 3600},
        {"E of the last interval before 1582 begins in range", interval(KIND_WEEK),
         day(1582, 1, 2), 0, "E", day(1582, 1, 2)},
        {"E after 20000", interval(KIND_MONTH), 6589335, 1, "E", MISSING},
        {"E of an interval ending in 1581", interval(KIND_MONTH), day(1582, 1, 1), -1, "E", MISSING},
        {"E of an interval ending in 1581, datetimes", interval(KIND_MONTH, 1, 0, 's'),
         86400.0 * day(1582, 1, 1), -1, "E", MISSING},
        {"M when the next begin is out of range", interval(KIND_MONTH), 6589335, 0, "M", MISSING},
    };
    // The shift record is null here, so each call chooses its own shift interval.
    for (const auto& c : cases) {
        const double r = advance_interval_aligned(&c.interval, c.start, c.n, c.alignment, nullptr);
        // Missing expectations are checked by kind rather than with EXPECT_EQ.
        if (is_missing_value(c.expected)) {
            EXPECT_TRUE(is_missing_value(r)) << c.what << ": " << r;
        } else {
            EXPECT_EQ(r, c.expected) << c.what;
        }
    }
    const IntervalSpec month = interval(KIND_MONTH);
    // A count that is not finite stays missing even with begin alignment.
    EXPECT_TRUE(is_missing_value(advance_interval_aligned(&month, 0, INFINITY, "B", nullptr)));
    EXPECT_TRUE(bound.host.faults().empty());
}

// With S, an empty shift record passed by pointer is filled with the shift interval, MONTH for
// QTR, and used.
TEST(Advance, SameAlignmentFillsAndReusesTheShiftRecord) {
    refhost::BoundHost bound;
    const IntervalSpec qtr = interval(KIND_QTR);
    IntervalSpec shift{};
    EXPECT_EQ(advance_interval_aligned(&qtr, day(1960, 2, 20), 1, "S", &shift), day(1960, 5, 20));
    EXPECT_EQ(shift.kind, KIND_MONTH);
    // A record the caller filled is used as it is: here days instead of months.
    IntervalSpec days = interval(KIND_DAY);
    EXPECT_EQ(advance_interval_aligned(&qtr, day(1960, 2, 20), 1, "S", &days),
              day(1960, 4, 1) + 50);
}

// With WEEKDAY5, the offset is counted in working days and a result on a weekend would be moved
// back to a working day. Day 13, the fifth working day of its group, maps to day 20.
TEST(Advance, SameAlignmentStepsBackToAWorkingDay) {
    refhost::BoundHost bound;
    // WEEKDAY5: groups of five working days from each Friday; the shift interval is
    // WEEKDAY. Thursday 14 January is the fifth working day of its group, and so is
    // Thursday 21 January of the next.
    const IntervalSpec wd5 = interval(KIND_WEEKDAY, 5);
    EXPECT_EQ(advance_interval_aligned(&wd5, 13, 1, "S", nullptr), 20);
    // Capped: a SEMIMONTH from the 31st lands on the last day of the next half month.
    const IntervalSpec semi = interval(KIND_SEMIMONTH);
    // From 31 January, the offset into the half month starting on the 16th would overrun the half
    // month two steps on, so it is capped at that half month's last day, 29 February.
    EXPECT_EQ(advance_interval_aligned(&semi, day(1960, 1, 31), 2, "S", nullptr),
              day(1960, 2, 29));
}

}  // namespace
