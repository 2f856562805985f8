// Combination rules, period mapping, occurrence windows and the shapes, cell by cell.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "events/evaluation/event_axis.h"
#include "events/evaluation/evaluation_internal.h"
#include "events/testing/evaluation_testing.h"
#include "frame/allocation.h"
#include "frame/calendar.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/datasets.h"
#include "host/testing/bound_host.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"

namespace {

// Day count of 1 January 2020 in the calendar these tests use. Cell k of a daily axis that starts
// here holds day kJan1_2020 + k. Multiplying by 86400 gives that day's midnight on seconds-domain
// axes such as DTHOUR.
constexpr double kJan1_2020 = 21915;

using evaluation_testing::interval_named;

// Builds a regular axis of `points` periods of the named interval, with `start` as its first
// point. A MISSING start gives an axis without an origin, which later cases use to reach
// AXIS_NO_ORIGIN and status 15.
EvaluationRange axis(const char* name, double start, std::int64_t points) {
    return evaluation_testing::axis_of(name, start, points);
}

// Value-initialises the definition, so every field not set here is zero: no shift and no pulse
// given. Durations are stored as periods plus one. A duration of 1 keeps that side to the
// occurrence's own period, and 0 leaves that side unbounded. The rule is ADD, and tcparm 0.5 makes
// the TC tables halve per period.
EventDefinition event(std::int32_t type, double value, std::int32_t before, std::int32_t after,
                      std::int32_t slope_before = SLOPE_GROWTH,
                      std::int32_t slope_after = SLOPE_GROWTH) {
    EventDefinition e{};
    e.resolved_type = type;
    e.resolved_value = value;
    e.resolved_dur_before = before;
    e.resolved_dur_after = after;
    e.resolved_rule = RULE_ADD;
    e.resolved_tcparm = 0.5;
    e.resolved_slope_before = slope_before;
    e.resolved_slope_after = slope_after;
    return e;
}

// A daily axis of n points from 1 January 2020 and an occurrence on cell `cell`.
struct DayAxis {
    // The axis and its cells are built together, so every shape written through DayAxis has
    // exactly range.points cells.
    EvaluationRange range;
    std::vector<double> cells;
    // Cells start MISSING, and a missing operand gives the other under every rule. So each cell a
    // shape writes shows the shape's own value, and each untouched cell stays MISSING and prints
    // as ".".
    explicit DayAxis(std::int64_t n) : range(axis("DAY", kJan1_2020, n)), cells(n, MISSING) {}
    // Cell numbers outside 0..n-1 give dates before or after the axis, which the tables use for
    // occurrences off the axis.
    double date_of(std::int64_t cell) const { return kJan1_2020 + static_cast<double>(cell); }
};

// Cells as text: "." for an untouched (missing) cell.
std::string show(const std::vector<double>& cells) {
    // Joins the cells with single spaces. "%.4g" keeps four significant digits, so 2/3 prints as
    // 0.6667 and 2 ln 2 as 1.386.
    std::string out;
    for (double c : cells) {
        if (!out.empty()) out += ' ';
        if (is_missing(c)) {
            out += '.';
        } else {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.4g", c);
            out += buf;
        }
    }
    return out;
}

// ---- Combination rules ----

TEST(CombineByRule, TableOfPresentValues) {
    // Binds the reference host for the test's scope; every test below does this before calling any
    // evaluation code.
    refhost::BoundHost bound;
    struct Case {
        double a, b;
        std::int32_t rule;
        double want;
    };
    // These cases use present operands only. ADD and MULT saturate instead of overflowing: 1e308 +
    // 1e308 gives LARGEST_DOUBLE, and 1e200 times -1e200 gives -LARGEST_DOUBLE. MINNZ ignores a
    // zero operand, so 0 and -3 give -3. MINMAG keeps the smaller magnitude; on the tie of -2
    // against 2 it gives 2. AND and OR reduce to 0 or 1: 3 AND -1 is 1, and 0 OR -2 is 1.
    const Case cases[] = {
        {1e308, 1e308, RULE_ADD, LARGEST_DOUBLE},   {-1e308, -1e308, RULE_ADD, -LARGEST_DOUBLE},
        {1e308, -1e308, RULE_ADD, 0},               {2, 3, RULE_ADD, 5},
        {1e200, -1e200, RULE_MULT, -LARGEST_DOUBLE}, {0.5, 1e308, RULE_MULT, 5e307},
        {2, 5, RULE_MAX, 5},                        {2, 5, RULE_MIN, 2},
        {0, -3, RULE_MINNZ, -3},                    {2, 5, RULE_MINNZ, 2},
        {-3, 0, RULE_MINNZ, -3},                    {-2, 2, RULE_MINMAG, 2},
        {1, -5, RULE_MINMAG, 1},                    {3, -1, RULE_AND, 1},
        {3, 0, RULE_AND, 0},                        {0, 0, RULE_OR, 0},
        {0, -2, RULE_OR, 1},
    };
    for (const Case& c : cases) {
        // Starting the status at -1 makes the later check prove that the call wrote 0 rather than
        // leaving the status as it was.
        std::int32_t status = -1;
        EXPECT_EQ(combine_by_rule(c.a, c.b, c.rule, &status), c.want)
            << c.a << " rule " << c.rule << " " << c.b;
        EXPECT_EQ(status, 0);
    }
}

TEST(CombineByRule, MissingOperandGivesTheOtherAndUnknownRuleIs14) {
    refhost::BoundHost bound;
    // Runs over all eight rules from ADD to OR. For each rule, a plain MISSING, a lettered missing
    // value and an infinity all count as missing, so the other operand comes back unchanged.
    for (std::int32_t rule = RULE_ADD; rule <= RULE_OR; ++rule) {
        std::int32_t status = -1;
        EXPECT_EQ(combine_by_rule(MISSING, 4, rule, &status), 4) << rule;
        EXPECT_EQ(combine_by_rule(4, missing_letter('A'), rule, &status), 4) << rule;
        EXPECT_EQ(combine_by_rule(INFINITY, -2, rule, &status), -2) << rule;
        EXPECT_EQ(status, 0);
    }
    std::int32_t status = 0;
    // Rule 9 lies past OR. The result is compared bit for bit against MISSING with same_bits, and
    // the status is 14, EVAL_UNKNOWN_RULE.
    EXPECT_TRUE(same_bits(combine_by_rule(1, 2, 9, &status), MISSING));
    EXPECT_EQ(status, 14);
}

TEST(CombineArraysByRule, MissingOperandsByRule) {
    refhost::BoundHost bound;
    // The four pairs cover a missing left operand, a missing right operand, both missing and both
    // zero.
    const double a[] = {MISSING, 2, MISSING, 0};
    const double b[] = {3, MISSING, MISSING, 0};
    double out[4];
    // Under ADD a single missing operand gives the other operand, and two missing operands stay
    // missing.
    ASSERT_EQ(combine_arrays_by_rule(a, b, out, 4, RULE_ADD), 0);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 2);
    EXPECT_TRUE(is_missing(out[2]));
    // Under MULT the array form writes MISSING wherever one operand is missing, while 0 times 0
    // stays 0.
    ASSERT_EQ(combine_arrays_by_rule(a, b, out, 4, RULE_MULT), 0);
    EXPECT_TRUE(same_bits(out[0], MISSING));
    EXPECT_TRUE(same_bits(out[1], MISSING));
    EXPECT_EQ(out[3], 0);
    // Under OR a missing operand counts as false. MISSING OR 3 and 2 OR MISSING both give 1, and
    // two missing operands give 0.
    ASSERT_EQ(combine_arrays_by_rule(a, b, out, 4, RULE_OR), 0);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 0);  // both missing
    EXPECT_EQ(out[3], 0);
    double in_place[] = {1, 2};
    const double other[] = {3, 4};
    // Here result aliases a, and in_place[1] becomes 2 × 4 = 8.
    ASSERT_EQ(combine_arrays_by_rule(in_place, other, in_place, 2, RULE_MULT), 0);
    EXPECT_EQ(in_place[1], 8);
    double untouched[] = {7, 7};
    // An unknown rule returns 14 and leaves the 7s in `untouched` in place.
    EXPECT_EQ(combine_arrays_by_rule(a, b, untouched, 2, 9), 14);
    EXPECT_EQ(untouched[0], 7);
}

TEST(RuleKeyword, KeywordsAndLengths) {
    refhost::BoundHost bound;
    const char* words[] = {"ADD", "MAX", "MIN", "MINNZ", "MINMAG", "MULT", "AND", "OR"};
    char buffer[32];
    // Rules 1 to 8 are ADD, MAX, MIN, MINNZ, MINMAG, MULT, AND and OR, in that order. The buffer
    // is compared as 32 raw characters padded with blanks, and the returned length counts only the
    // keyword.
    for (std::int32_t rule = 1; rule <= 8; ++rule) {
        const std::int32_t length = rule_keyword(rule, buffer);
        EXPECT_EQ(std::string(buffer, 32), (std::string(words[rule - 1]) + std::string(32, ' ')).substr(0, 32));
        EXPECT_EQ(length, static_cast<std::int32_t>(std::strlen(words[rule - 1])));
    }
    // Rule 0 is unknown: the buffer starts with "." and a blank, and the length is 1.
    EXPECT_EQ(rule_keyword(0, buffer), 1);
    EXPECT_EQ(std::string(buffer, 2), ". ");
}

// ---- Mapping values to periods ----

TEST(MapValuesToPeriods, CasesOnDays) {
    refhost::BoundHost bound;
    const IntervalSpec day = interval_named("DAY");
    std::int64_t idx[3] = {};
    std::int64_t largest = -1;
    double low = 0, high = 0;
    // 21924 counted from origin 21915 is nine daily periods on, so the index and the largest index
    // are both 9. The low bound is the day itself. Without an origin, the single value counts from
    // its own period and gets index 0.
    const double one[] = {21924};
    EXPECT_EQ(map_values_to_periods(&day, "B", one, 1, kJan1_2020, 0, idx, &largest, &low, &high), 1);
    EXPECT_EQ(idx[0], 9);
    EXPECT_EQ(largest, 9);
    EXPECT_EQ(low, 21924);
    EXPECT_EQ(map_values_to_periods(&day, "B", one, 1, MISSING, 0, idx, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(idx[0], 0);
    // With origin 10 the values 10, 10 and 12 map to 0, 0 and 2. The repeated index makes the
    // result 2, ties, rather than 1.
    const double ties[] = {10, 10, 12};
    EXPECT_EQ(map_values_to_periods(&day, "B", ties, 3, 10, 0, idx, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[1], 0);
    EXPECT_EQ(idx[2], 2);
    // A non-zero no_check replaces the order code, so 7 comes back as given.
    EXPECT_EQ(map_values_to_periods(&day, "B", ties, 3, 10, 7, idx, nullptr, nullptr, nullptr), 7);
    // 12 followed by 10 is descending, so the result is 3.
    const double down[] = {12, 10};
    EXPECT_EQ(map_values_to_periods(&day, "B", down, 2, 10, 0, idx, nullptr, nullptr, nullptr), 3);
    // last_day is mapped with status 1 from origin 0, and one day more gives -2, outside the
    // calendar.
    const double last_day[] = {6589335};
    EXPECT_EQ(map_values_to_periods(&day, "B", last_day, 1, 0, 0, idx, nullptr, nullptr, nullptr), 1);
    const double beyond[] = {6589336};
    EXPECT_EQ(map_values_to_periods(&day, "B", beyond, 1, 0, 0, idx, nullptr, nullptr, nullptr), -2);
    // A single missing value anywhere in the input makes the whole call return -1.
    const double with_missing[] = {10, MISSING, 12};
    EXPECT_EQ(map_values_to_periods(&day, "B", with_missing, 3, 0, 0, idx, nullptr, nullptr, nullptr), -1);
    // The seconds-domain interval has its own lower edge: first_second maps, and one second
    // earlier gives -2.
    const IntervalSpec dt = interval_named("DTDAY");
    const double first_second[] = {-11928470400.0};
    EXPECT_EQ(map_values_to_periods(&dt, "B", first_second, 1, MISSING, 0, idx, nullptr, nullptr, nullptr), 1);
    const double before_first[] = {-11928470401.0};
    EXPECT_EQ(map_values_to_periods(&dt, "B", before_first, 1, MISSING, 0, idx, nullptr, nullptr, nullptr), -2);
}

// A value in the calendar's first period, which begins before 1582, is counted from itself.
TEST(MapValuesToPeriods, TheCalendarsFirstPeriod) {
    refhost::BoundHost bound;
    const IntervalSpec week = interval_named("WEEK");
    const double first = FIRST_VALID_DATE;
    std::int64_t idx[2] = {-9, -9};
    const double new_year[] = {first, first + 2};  // Friday 1 and Sunday 3 January 1582
    // The calendar's first week begins before 1582 and holds Friday 1 January; Sunday 3 January
    // begins the next week. So, counting from the origin's period, the indexes are 0 and 1 and the
    // order code is 1.
    EXPECT_EQ(map_values_to_periods(&week, "B", new_year, 2, first, 0, idx, nullptr, nullptr, nullptr), 1);  // was -2
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[1], 1);
}

// For every interval named here, 200 random origin and value pairs are drawn with a fixed seed, so
// a failure repeats. Each pair must map with status 1, and its index must equal what zintck2
// returns for the origin and the beginning of the value's period.
TEST(MapValuesToPeriods, AgreesWithTheCountForEveryBuiltInKind) {
    refhost::BoundHost bound;
    const char* names[] = {"DAY", "WEEKDAY", "WEEK", "WEEKV", "TENDAY", "SEMIMONTH", "MONTH",
                           "R445MON", "QTR", "R454QTR", "SEMIYEAR", "YEAR", "R544YR", "YEARV",
                           "DTHOUR", "DTMINUTE", "DTSECOND", "DTDAY", "MONTH2.2", "WEEK.3"};
    std::mt19937_64 rng(16);
    std::uniform_real_distribution<double> days(-138061, 6589335);
    for (const char* name : names) {
        const IntervalSpec interval_record = interval_named(name);
        // Seconds-domain intervals draw whole days scaled by 86400, so every value is a midnight
        // inside the same range of days as the other intervals.
        const double scale = interval_record.domain == DOMAIN_SECONDS ? 86400.0 : 1.0;
        for (int i = 0; i < 200; ++i) {
            const double origin = std::floor(days(rng)) * scale;
            const double v = std::floor(days(rng)) * scale;
            std::int64_t idx = 0;
            ASSERT_EQ(map_values_to_periods(&interval_record, "B", &v, 1, origin, 0, &idx, nullptr, nullptr, nullptr), 1)
                << name << " " << v;
            // advance_interval_aligned takes a non-const IntervalSpec, so it gets a copy. With an
            // increment of 0 and alignment "B", it gives the beginning of the period that holds v.
            IntervalSpec copy = interval_record;
            const double a = advance_interval_aligned(&copy, v, 0, "B", nullptr);
            EXPECT_EQ(static_cast<double>(idx), zintck2(&copy, origin, a)) << name << " " << v;
        }
    }
}

// A custom interval maps values through its table of periods: TEN has periods beginning
// on days 1, 11 and 21 (and 31 without an end: open), PARTS leaves a gap from 6 to 10.
TEST(MapValuesToPeriods, CustomIntervalPeriods) {
    refhost::BoundHost bound;
    // TEN and PARTS are stored as work members, and INTERVALDS names them as the data sets of the
    // custom intervals with the same names.
    bound.host.data_sets().put_work_member("TEN", "BEGIN\n1\n11\n21\n31\n");
    bound.host.data_sets().put_work_member("PARTS", "BEGIN,END\n1,5\n11,15\n");
    bound.host.options()["INTERVALDS"] = "TEN=TEN PARTS=PARTS";
    const IntervalSpec ten = interval_named("TEN");
    ASSERT_EQ(ten.kind, KIND_CUSTOM);
    std::int64_t idx[4] = {};
    std::int64_t largest = -1;
    double low = 0, high = 0;
    const double values[] = {14, 25, 29};
    // Counted from the origin's period (day 3: the first); 25 and 29 share a period.
    EXPECT_EQ(map_values_to_periods(&ten, "B", values, 3, 3, 0, idx, &largest, &low, &high), 2);
    // Trace: origin 3 lies in the period from 1, which is index 0. 14 lies in the period from 11,
    // index 1. 25 and 29 both lie in the period from 21, index 2. So the result is 2, the largest
    // index is 2, and the bounds are 11 and 21, the beginnings of the lowest and highest periods
    // the values reach.
    EXPECT_EQ(idx[0], 1);
    EXPECT_EQ(idx[1], 2);
    EXPECT_EQ(idx[2], 2);
    EXPECT_EQ(largest, 2);
    EXPECT_EQ(low, 11);
    EXPECT_EQ(high, 21);
    EXPECT_EQ(values[0], 14);  // the caller's values are not rewritten
    // With only 14 and 25 the indexes are distinct and ascending, so the result is 1.
    EXPECT_EQ(map_values_to_periods(&ten, "B", values, 2, 3, 0, idx, nullptr, nullptr, nullptr), 1);
    const double down[] = {25, 14};
    // Without an origin, the first value's period is index 0. So 14, one period earlier, gets -1,
    // and the order is descending, 3.
    EXPECT_EQ(map_values_to_periods(&ten, "B", down, 2, MISSING, 0, idx, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(idx[0], 0);  // the first value's period without an origin
    EXPECT_EQ(idx[1], -1);
    // A no_check of 5 replaces the order code here too.
    EXPECT_EQ(map_values_to_periods(&ten, "B", down, 2, MISSING, 5, idx, nullptr, nullptr, nullptr), 5);
    const double with_missing[] = {14, MISSING};
    // The missing second value makes the call -1, even though the first value maps.
    EXPECT_EQ(map_values_to_periods(&ten, "B", with_missing, 2, 1, 0, idx, nullptr, nullptr, nullptr), -1);
    const IntervalSpec parts = interval_named("PARTS");
    // Day 8 falls in the gap between the PARTS periods 1–5 and 11–15, which gives -5.
    const double in_gap[] = {8};
    EXPECT_EQ(map_values_to_periods(&parts, "B", in_gap, 1, 1, 0, idx, nullptr, nullptr, nullptr), -5);

    // An axis of the custom interval places occurrences by its periods.
    EvaluationRange range = axis("TEN", 1, 3);
    // The axis of three TEN periods from day 1 has cells for the periods starting at 1, 11 and 21.
    // Occurrence 17 falls in the second period, and a 1/1 point writes 4 there only.
    std::vector<double> cells(3, MISSING);
    EventDefinition point = event(EVENT_TYPE_POINT, 4, 1, 1);
    const double occurrence = 17;
    EXPECT_EQ(place_point_shape(&occurrence, TIMING_DATE, &point, nullptr, &range, cells.data()), 0);
    EXPECT_EQ(show(cells), ". 4 .");
    // The custom interval lookups and placement leave no fault recorded on the host.
    EXPECT_TRUE(bound.host.faults().empty());
}

// ---- Windows ----

TEST(ClampAxisIndex, StatusAndValue) {
    refhost::BoundHost bound;
    std::int64_t status = 0;
    // 5 + 2.7 gives 7, with the fraction dropped, and a status equal to the index. 1 - 3 = -2 is
    // AXIS_BEFORE. 8 + 2 = 10 equals n, so it is AXIS_AFTER. In both out-of-range cases the return
    // is the index itself, not an edge.
    EXPECT_EQ(clamp_axis_index(5, 2.7, 10, &status), 7);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(clamp_axis_index(1, -3, 10, &status), -2);
    EXPECT_EQ(status, -2);
    EXPECT_EQ(clamp_axis_index(8, 2, 10, &status), 10);
    EXPECT_EQ(status, -3);
}

TEST(TimingToIndex, KindsAndUnits) {
    refhost::BoundHost bound;
    const EvaluationRange days = axis("DAY", kJan1_2020, 10);
    std::int64_t raw = -9;
    double v = 21924;
    // The last day of a ten-day axis is index 9. The next day is AXIS_AFTER, while raw keeps its
    // position 10 from the start.
    EXPECT_EQ(timing_to_index(&v, TIMING_DATE, &days, &raw), 9);
    v = 21925;
    EXPECT_EQ(timing_to_index(&v, TIMING_DATE, &days, &raw), AXIS_AFTER);
    EXPECT_EQ(raw, 10);
    v = 21915 * 86400.0 + 3 * 86400.0 + 4000;  // a datetime on a daily axis
    // A datetime on a daily axis falls in its own day: three days and 4000 seconds after the start
    // is cell 3.
    EXPECT_EQ(timing_to_index(&v, TIMING_DATETIME, &days, &raw), 3);
    const EvaluationRange hours = axis("DTHOUR", kJan1_2020 * 86400.0, 48);
    v = 21916;  // a date on a datetime axis: its midnight
    // Midnight of 2 January on an hourly axis that starts at midnight of 1 January is 24 hours on.
    EXPECT_EQ(timing_to_index(&v, TIMING_DATE, &hours, &raw), 24);
    // On an OBS axis starting at observation 1, value 1 is index 0. Value 6 lies past the five
    // points, and 0 lies before the first.
    const EvaluationRange obs = axis("OBS", 1, 5);
    v = 1;
    EXPECT_EQ(timing_to_index(&v, TIMING_OBS, &obs, &raw), 0);
    v = 6;
    EXPECT_EQ(timing_to_index(&v, TIMING_OBS, &obs, &raw), AXIS_AFTER);
    v = 0;
    EXPECT_EQ(timing_to_index(&v, TIMING_OBS, &obs, &raw), AXIS_BEFORE);
    EvaluationRange no_origin = axis("DAY", MISSING, 10);
    v = 21924;
    // With a MISSING start the value has nothing to count from, so the result is AXIS_NO_ORIGIN.
    EXPECT_EQ(timing_to_index(&v, TIMING_DATE, &no_origin, &raw), AXIS_NO_ORIGIN);
    const double times[] = {21920};
    no_origin.explicit_times = times;
    // The explicit times give the origin instead: counted from time 21920, 21924 is index 4.
    EXPECT_EQ(timing_to_index(&v, TIMING_DATE, &no_origin, &raw), 4);
}

// Each case gives an occurrence cell, the before and after durations (periods plus one, 0 for
// unbounded) and a shift. It also gives the expected first and last after cutting to the axis. A
// first past last means the window misses the axis.
struct WindowCase {
    std::int64_t cell;  // occurrence cell on a daily axis of 10
    std::int32_t before, after, shift;
    std::int64_t first, last;
};

TEST(OccurrenceWindowIndexes, WindowsOnADailyAxis) {
    refhost::BoundHost bound;
    // Traces: cell 5 with 3/2 and shift -1 moves to cell 4, and one period before and one after…
    // more precisely two periods before and one after, give 2..5. Cell 12 with 5/1 spans 8..12,
    // and last is cut to 9. Cell -6 with 2/2 spans -7..-5: first is raised to 0 and last stays -5.
    // Cell 14 with 2/2 gives 13 and 9. Unbounded sides run to 0 or 9.
    const WindowCase cases[] = {
        {5, 1, 1, 0, 5, 5},    {5, 0, 1, 0, 0, 5},   {5, 0, 0, 0, 0, 9},   {-4, 0, 0, 0, 0, 9},
        {12, 5, 1, 0, 8, 9},   {14, 2, 2, 0, 13, 9}, {-6, 2, 2, 0, 0, -5}, {5, 1, 1, 2, 7, 7},
        {5, 3, 2, -1, 2, 5},
    };
    DayAxis day(10);
    for (const WindowCase& c : cases) {
        EventDefinition e = event(EVENT_TYPE_POINT, 1, c.before, c.after);
        e.resolved_shift = c.shift;
        std::int64_t first = 0, last = 0, rb = 0, re = 0;
        const double v = day.date_of(c.cell);
        ASSERT_EQ(occurrence_window_indexes(&e, &v, TIMING_DATE, &day.range, &first, &last, &rb,
                                            &re, nullptr, nullptr),
                  0);
        EXPECT_EQ(first, c.first) << c.cell << " " << c.before << "/" << c.after;
        EXPECT_EQ(last, c.last) << c.cell << " " << c.before << "/" << c.after;
    }
}

TEST(OccurrenceWindowIndexes, PulsesAndMissingOrigin) {
    refhost::BoundHost bound;
    // An OBS pulse of 3 on a monthly axis counts in quarters.
    EvaluationRange months = axis("MONTH", kJan1_2020, 12);
    EventDefinition e = event(EVENT_TYPE_POINT, 1, 1, 1);
    e.given.pulse_given = 1;
    e.resolved_pulse = interval_named("OBS3");
    e.given.pulse = e.resolved_pulse;
    // The shift counts in pulse periods. So 1 moves the window from the quarter holding February,
    // cells 0..2, to the next quarter.
    e.resolved_shift = 1;
    std::int64_t first = 0, last = 0, rb = 0, re = 0;
    double v = 21915 + 40;  // February 2020
    ASSERT_EQ(occurrence_window_indexes(&e, &v, TIMING_DATE, &months, &first, &last, &rb, &re,
                                        nullptr, nullptr),
              0);
    EXPECT_EQ(first, 3);  // the next quarter: April to June
    EXPECT_EQ(last, 5);
    // A WEEK pulse on days: the seven days of the week holding the occurrence.
    DayAxis day(20);
    // With a pulse and 1/1 durations, the window is exactly the pulse period that holds the
    // occurrence.
    EventDefinition w = event(EVENT_TYPE_POINT, 1, 1, 1);
    w.given.pulse_given = 1;
    w.resolved_pulse = interval_named("WEEK");
    v = day.date_of(8);  // Thursday 9 January 2020; its week is 5..11 January
    ASSERT_EQ(occurrence_window_indexes(&w, &v, TIMING_DATE, &day.range, &first, &last, &rb, &re,
                                        nullptr, nullptr),
              0);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 10);
    // No origin: nothing is placed.
    EvaluationRange none = axis("DAY", MISSING, 10);
    // Status 15 is EVAL_CANNOT_PLACE: the MISSING start gives the axis no origin.
    EXPECT_EQ(occurrence_window_indexes(&w, &v, TIMING_DATE, &none, &first, &last, &rb, &re,
                                        nullptr, nullptr),
              15);
}

// The window of an occurrence in the calendar's first or last pulse period runs from or to
// the calendar's edge.
TEST(OccurrenceWindowIndexes, PulsePeriodsCutByTheCalendarsEdges) {
    refhost::BoundHost bound;
    EventDefinition week = event(EVENT_TYPE_POINT, 1, 1, 1);
    week.given.pulse_given = 1;
    week.resolved_pulse = interval_named("WEEK");
    EventDefinition month = week;
    month.resolved_pulse = interval_named("MONTH");
    const double first = FIRST_VALID_DATE, last = LAST_VALID_DATE;
    struct Case {
        const char* what;
        const EventDefinition* event;
        EvaluationRange range;
        double value;
        std::int64_t first, last;
        double begin, end;
    } cases[] = {
        // Was 15: the week of Friday 1 January 1582 begins in 1581.
        {"the first week", &week, axis("DAY", first, 10), first, 0, 1, first, first + 1},
        // Was 15: the month of 9 December 20000 has no end in the calendar.
        {"the last month", &month, axis("DAY", last - 30, 31), last - 22, 0, 30, last - 30, last},
        {"the last week", &week, axis("DAY", last - 30, 31), last, 28, 30, last - 2, last},
    };
    // begin_value and end_value must be the window's first and last days as cut by the calendar.
    // For the last week, those are the two days before LAST_VALID_DATE through LAST_VALID_DATE
    // itself, which are cells 28..30 of an axis starting 30 days before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int64_t f = -9, l = -9, rb = 0, re = 0;
        double begin = 0, end = 0;
        ASSERT_EQ(occurrence_window_indexes(c.event, &c.value, TIMING_DATE, &c.range, &f, &l, &rb, &re, &begin, &end), 0);
        EXPECT_EQ(f, c.first);
        EXPECT_EQ(l, c.last);
        EXPECT_EQ(begin, c.begin);
        EXPECT_EQ(end, c.end);
    }
}

// An occurrence that its shift moves out of the calendar keeps the part of its window that
// the calendar holds, in every pulse, as an event without a pulse keeps its days; a window
// moved wholly out of the calendar has nothing to place (15), unless an unbounded side
// reaches the axis.
TEST(OccurrenceWindowIndexes, ShiftsPastTheCalendarsEdges) {
    refhost::BoundHost bound;
    const double first = FIRST_VALID_DATE, last = LAST_VALID_DATE, dt = 86400.0;
    // These are ten-day axes at the calendar's two ends: low starts on FIRST_VALID_DATE and high
    // ends on LAST_VALID_DATE.
    const EvaluationRange low = axis("DAY", first, 10), high = axis("DAY", last - 9, 10);
    struct Case {
        const char* what;
        const char* pulse;  // "" for none: the window counts in axis days
        const EvaluationRange* range;
        double value;
        std::int32_t kind;
        std::int32_t shift, before, after;  // durations stored as periods plus one
        std::int32_t status;
        std::int64_t first, last;
    } cases[] = {
        // All were 15.
        {"a day back, two days after", "DAY", &low, first, TIMING_DATE, -1, 1, 3, 0, 0, 1},
        {"no pulse", "", &low, first, TIMING_DATE, -1, 1, 3, 0, 0, 1},
        {"an hour back, 25 after", "HOUR", &low, first, TIMING_DATE, -1, 1, 26, 0, 0, 1},
        {"two hours back, 13 periods after", "HOUR2", &low, first, TIMING_DATE, -1, 1, 14, 0, 0, 1},
        {"a minute back, 1441 after", "MINUTE", &low, first, TIMING_DATE, -1, 1, 1442, 0, 0, 1},
        {"from 00:30, an hour back, one after", "HOUR", &low, first * dt + 1800, TIMING_DATETIME, -1, 1, 2, 0, 0, 0},
        {"December 1581, a month after", "MONTH", &low, first, TIMING_DATE, -1, 1, 2, 0, 0, 9},
        // Tuesday 5 January back a week: the calendar's first week, which begins in 1581.
        {"the first week", "WEEK", &low, first + 4, TIMING_DATE, -1, 1, 1, 0, 0, 1},
        {"a day on, a day before", "DAY", &high, last, TIMING_DATE, 1, 2, 1, 0, 9, 9},
        {"January 20001, a month before", "MONTH", &high, last, TIMING_DATE, 1, 2, 1, 0, 0, 9},
        {"24 hours on, 24 before", "HOUR", &high, last, TIMING_DATE, 24, 25, 1, 0, 9, 9},
        // Wholly out of the calendar, as before.
        {"three days back, two after", "DAY", &low, first, TIMING_DATE, -3, 1, 3, 15, 0, 0},
        {"three days on, two before", "DAY", &high, last, TIMING_DATE, 3, 3, 1, 15, 0, 0},
        {"a day back, no duration", "DAY", &low, first, TIMING_DATE, -1, 1, 1, 15, 0, 0},
        // An unbounded side reaches the axis from there.
        {"three days back, unbounded after", "DAY", &low, first, TIMING_DATE, -3, 1, 0, 0, 0, 9},
        {"three days on, unbounded before", "DAY", &high, last, TIMING_DATE, 3, 0, 1, 0, 0, 9},
    };
    // Trace of the first case: shift -1 moves the occurrence to the day before the calendar, and
    // after 3 adds two days, so the window ends on the calendar's second day, cells 0..1. With
    // MINUTE, the minute before midnight plus 1441 minutes reaches the start of the second day,
    // which is again cell 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventDefinition e = event(EVENT_TYPE_POINT, 1, c.before, c.after);
        if (c.pulse[0] != '\0') {
            e.given.pulse_given = 1;
            e.resolved_pulse = interval_named(c.pulse);
            e.given.pulse = e.resolved_pulse;
        }
        e.resolved_shift = c.shift;
        std::int64_t f = -9, l = -9, rb = 0, re = 0;
        ASSERT_EQ(occurrence_window_indexes(&e, &c.value, c.kind, c.range, &f, &l, &rb, &re, nullptr, nullptr),
                  c.status);
        // When a non-zero status is expected, first and last hold no window and are not checked.
        if (c.status != 0) continue;
        EXPECT_EQ(f, c.first);
        EXPECT_EQ(l, c.last);
    }
}

// Points place such a window, of their own or of the event their key names; a ramp, TC or
// trend, which counts its profile from the moved occurrence, places nothing for it and the
// evaluation goes on.
TEST(WindowedShapes, ShiftedPastTheCalendarsFirstDay) {
    refhost::BoundHost bound;
    EvaluationRange low = axis("DAY", FIRST_VALID_DATE, 6);
    const double v = FIRST_VALID_DATE;
    EventDefinition pulsed = event(EVENT_TYPE_POINT, 1, 1, 3);
    pulsed.given.pulse_given = 1;
    pulsed.resolved_pulse = interval_named("DAY");
    pulsed.given.pulse = pulsed.resolved_pulse;
    // The DAY pulse with shift -1 moves the occurrence to the day before the calendar. The after
    // duration of 3 adds two days, so cells 0 and 1 receive the value.
    pulsed.resolved_shift = -1;
    std::vector<double> cells(6, MISSING);
    EXPECT_EQ(place_point_shape(&v, TIMING_DATE, &pulsed, nullptr, &low, cells.data()), 0);
    EXPECT_EQ(show(cells), "1 1 . . . .");  // was all "."
    const EventDefinition plain = event(EVENT_TYPE_POINT, 1, 1, 1);
    std::vector<double> keyed(6, MISSING);
    // Here the pulsed event is the member and gives the window, while the plain definition gives
    // the value and the rule. The cells come out as they do with the definition's own pulse.
    EXPECT_EQ(place_point_shape_pulsed(&v, TIMING_DATE, &plain, &pulsed, &low, keyed.data()), 0);
    EXPECT_EQ(show(keyed), "1 1 . . . .");  // was all "."
    // A ramp, a TC and a linear trend shifted the same way, whether by their own pulse or through
    // the member, return 0 and leave every cell MISSING.
    for (const std::int32_t type : {EVENT_TYPE_RAMP, EVENT_TYPE_TC, EVENT_TYPE_LINEAR}) {
        SCOPED_TRACE(type);
        EventDefinition shape = pulsed;
        shape.resolved_type = type;
        std::vector<double> own(6, MISSING), through_key(6, MISSING);
        const EventDefinition keyed_shape = event(type, 1, 1, 1);
        if (type == EVENT_TYPE_RAMP) {
            EXPECT_EQ(place_ramp_shape(&v, TIMING_DATE, &shape, nullptr, &low, own.data()), 0);
            EXPECT_EQ(place_ramp_shape(&v, TIMING_DATE, &keyed_shape, &pulsed, &low, through_key.data()), 0);
        } else if (type == EVENT_TYPE_TC) {
            EXPECT_EQ(place_tc_shape(&v, TIMING_DATE, &shape, nullptr, &low, own.data()), 0);
            EXPECT_EQ(place_tc_shape(&v, TIMING_DATE, &keyed_shape, &pulsed, &low, through_key.data()), 0);
        } else {
            EXPECT_EQ(place_trend_shape(&v, TIMING_DATE, &shape, nullptr, 1, &low, own.data()), 0);
            EXPECT_EQ(place_trend_shape(&v, TIMING_DATE, &keyed_shape, &pulsed, 1, &low, through_key.data()), 0);
        }
        EXPECT_EQ(show(own), ". . . . . .");
        EXPECT_EQ(show(through_key), ". . . . . .");
    }
}

TEST(PulseWindowIndexes, ShiftWithoutAPulseMovesByAxisPeriods) {
    refhost::BoundHost bound;
    DayAxis day(10);
    EventDefinition e = event(EVENT_TYPE_RAMP, 1, 1, 1);
    e.resolved_shift = 2;
    std::int64_t code = 0;
    double shifted = 0;
    const double v = day.date_of(4);
    // Without a pulse the shift counts in axis periods: cell 4 shifted by 2 is cell 6. That cell
    // is both returned and reported as the status, and the shifted value is its date.
    EXPECT_EQ(pulse_window_indexes(&e, nullptr, &v, TIMING_DATE, &day.range, &code, &shifted), 6);
    EXPECT_EQ(code, 6);
    EXPECT_EQ(shifted, day.date_of(6));
    std::int64_t first = 0, last = 0, r1 = 0, r2 = 0;
    // A shift of 7 from cell 4 gives cell 11, past a ten-cell axis. raw and first are 11, last is
    // cut to 9, and the status stays 0 with an empty window.
    e.resolved_shift = 7;
    ASSERT_EQ(shift_window_indexes(&e, &v, TIMING_DATE, &day.range, &first, &last, &r1, &r2), 0);
    EXPECT_EQ(r1, 11);
    EXPECT_EQ(first, 11);
    EXPECT_EQ(last, 9);
}

// ---- Shapes ----

struct ShapeCase {
    std::int32_t type;
    std::int32_t slope_before, slope_after;
    std::int32_t before, after;
    std::int64_t cell;
    const char* want;
};

constexpr std::int32_t G = SLOPE_GROWTH;
constexpr std::int32_t D = SLOPE_DECAY;

// Places one event of c's type, with value `value`, on a fresh n-day axis and returns the cells as
// text. LINEAR, QUAD and CUBIC become degrees 1 to 3 by their offset from LINEAR. Every type not
// listed, which is INVERSE in these tables, goes to the inverse-log shape. Every call must return
// 0.
std::string run_shape(const ShapeCase& c, double value, std::int64_t n, std::int32_t shift = 0) {
    DayAxis day(n);
    EventDefinition e = event(c.type, value, c.before, c.after, c.slope_before, c.slope_after);
    e.resolved_shift = shift;
    const double v = day.date_of(c.cell);
    std::int32_t status = -1;
    switch (c.type) {
    case EVENT_TYPE_POINT:
    case EVENT_TYPE_LS:
        status = place_point_shape(&v, TIMING_DATE, &e, nullptr, &day.range, day.cells.data());
        break;
    case EVENT_TYPE_RAMP:
    case EVENT_TYPE_TR:
        status = place_ramp_shape(&v, TIMING_DATE, &e, nullptr, &day.range, day.cells.data());
        break;
    case EVENT_TYPE_TC:
        status = place_tc_shape(&v, TIMING_DATE, &e, nullptr, &day.range, day.cells.data());
        break;
    case EVENT_TYPE_LINEAR:
    case EVENT_TYPE_QUAD:
    case EVENT_TYPE_CUBIC:
        status = place_trend_shape(&v, TIMING_DATE, &e, nullptr, c.type - EVENT_TYPE_LINEAR + 1,
                                   &day.range, day.cells.data());
        break;
    default:
        status = place_inverse_log_shape(&v, TIMING_DATE, &e, nullptr, &day.range,
                                         day.cells.data());
    }
    EXPECT_EQ(status, 0);
    return show(day.cells);
}

TEST(PointShape, WindowsOfPointsAndLevelShifts) {
    refhost::BoundHost bound;
    // Traces: a level shift with after 0 runs from cell 5 to the axis end; from cell -2 it fills
    // the axis, and from cell 12 it reaches no cell. A point with both sides unbounded fills the
    // axis wherever it is. A point with 3/2 at cell 1 spans -1..2, which is cut to 0..2.
    const ShapeCase cases[] = {
        {EVENT_TYPE_POINT, G, G, 1, 1, 5, ". . . . . 3 . . . ."},
        {EVENT_TYPE_LS, G, G, 1, 0, 5, ". . . . . 3 3 3 3 3"},
        {EVENT_TYPE_LS, G, G, 1, 0, -2, "3 3 3 3 3 3 3 3 3 3"},
        {EVENT_TYPE_LS, G, G, 1, 0, 12, ". . . . . . . . . ."},
        {EVENT_TYPE_POINT, G, G, 0, 0, 40, "3 3 3 3 3 3 3 3 3 3"},
        {EVENT_TYPE_POINT, G, G, 3, 2, 1, "3 3 3 . . . . . . ."},
    };
    for (const ShapeCase& c : cases) EXPECT_EQ(run_shape(c, 3, 10), c.want) << c.before << "/" << c.after;
    // Shift -2 moves the 1/1 point from cell 5 to cell 3. From cell 1 it moves to -1, so nothing
    // is written and the status is still 0.
    const ShapeCase shifted{EVENT_TYPE_POINT, G, G, 1, 1, 5, ". . . 3 . . . . . ."};
    EXPECT_EQ(run_shape(shifted, 3, 10, -2), shifted.want);
    const ShapeCase gone{EVENT_TYPE_POINT, G, G, 1, 1, 1, ". . . . . . . . . ."};
    EXPECT_EQ(run_shape(gone, 3, 10, -2), gone.want);
}

TEST(PointShape, MemberWindowAndObservationAxis) {
    refhost::BoundHost bound;
    DayAxis day(20);
    EventDefinition member = event(EVENT_TYPE_POINT, 1, 1, 1);
    member.given.pulse_given = 1;
    member.resolved_pulse = interval_named("WEEK");
    member.given.pulse = member.resolved_pulse;
    EventDefinition def = event(EVENT_TYPE_POINT, 1, 2, 1);
    const double v = day.date_of(8);  // week: cells 4..10
    // The definition's durations extend the member's window. The member's week covers cells 4..10,
    // and the definition's before of 2 adds one period, cell 3.
    ASSERT_EQ(place_point_shape(&v, TIMING_DATE, &def, &member, &day.range, day.cells.data()), 0);
    EXPECT_EQ(show(day.cells), ". . . 1 1 1 1 1 1 1 1 . . . . . . . . .");

    // A member window ending just before the axis reaches into it by the duration after.
    DayAxis late(10);
    EventDefinition monthly = member;
    monthly.resolved_pulse = interval_named("MONTH");
    monthly.given.pulse = monthly.resolved_pulse;
    EventDefinition reach = event(EVENT_TYPE_POINT, 1, 1, 3);
    const double before_axis = kJan1_2020 - 17;  // 15 December 2019; its month ends the day before
    // After 3 adds two periods past the end of December, which are cells 0 and 1.
    ASSERT_EQ(place_point_shape(&before_axis, TIMING_DATE, &reach, &monthly, &late.range, late.cells.data()), 0);
    EXPECT_EQ(show(late.cells), "1 1 . . . . . . . .");
    // With after 1 the window ends before the axis and nothing is written. The cells keep the 1s
    // from the previous call, where a second write under ADD would have given 2.
    reach.resolved_dur_after = 1;
    ASSERT_EQ(place_point_shape(&before_axis, TIMING_DATE, &reach, &monthly, &late.range, late.cells.data()), 0);
    EXPECT_EQ(show(late.cells), "1 1 . . . . . . . .");

    EvaluationRange obs = axis("OBS", 1, 5);
    std::vector<double> cells(5, MISSING);
    const double date = 21915;
    // A date timing on an OBS axis places nothing and still returns 0. OBS timing 3 is cell 2.
    EXPECT_EQ(place_point_shape(&date, TIMING_DATE, &def, nullptr, &obs, cells.data()), 0);
    EXPECT_EQ(show(cells), ". . . . .");
    const double third = 3;
    EventDefinition point = event(EVENT_TYPE_POINT, 1, 1, 1);
    EXPECT_EQ(place_point_shape(&third, TIMING_OBS, &point, nullptr, &obs, cells.data()), 0);
    EXPECT_EQ(show(cells), ". . 1 . .");
    // Rule 9 is unknown, so the placement reports 14.
    point.resolved_rule = 9;
    EXPECT_EQ(place_point_shape(&third, TIMING_OBS, &point, nullptr, &obs, cells.data()), 14);
}

TEST(RampShape, TableOfCells) {
    refhost::BoundHost bound;
    // Ramp traces with value 12 on twelve cells. 4/1 at cell 5 rises over three periods from 0 at
    // cell 2 to 12 at cell 5, then holds 12, while TR stops after cell 5. With decay slopes it
    // holds 12 before the window and falls to 0 at the occurrence. 0/0 is a line of 12 per period
    // through 0 at cell 5, and 1/1 writes only that cell's 0. At cell -6 the window lies wholly
    // before the axis, and only the held 12 remains.
    const ShapeCase cases[] = {
        {EVENT_TYPE_RAMP, G, G, 4, 1, 5, ". . 0 4 8 12 12 12 12 12 12 12"},
        {EVENT_TYPE_TR, G, G, 4, 1, 5, ". . 0 4 8 12 . . . . . ."},
        {EVENT_TYPE_RAMP, G, G, 4, 4, 5, ". . 0 2 4 6 8 10 12 12 12 12"},
        {EVENT_TYPE_RAMP, G, G, 0, 4, 5, "-20 -16 -12 -8 -4 0 4 8 12 12 12 12"},
        {EVENT_TYPE_RAMP, D, D, 4, 1, 5, "12 12 12 8 4 0 . . . . . ."},
        {EVENT_TYPE_RAMP, G, D, 3, 5, 5, ". . . 0 6 12 9 6 3 0 . ."},
        {EVENT_TYPE_RAMP, D, G, 4, 4, 5, "12 12 12 8 4 0 4 8 12 12 12 12"},
        {EVENT_TYPE_RAMP, G, G, 0, 0, 5, "-60 -48 -36 -24 -12 0 12 24 36 48 60 72"},
        {EVENT_TYPE_RAMP, D, G, 0, 0, 5, "60 48 36 24 12 0 12 24 36 48 60 72"},
        {EVENT_TYPE_RAMP, G, G, 1, 1, 5, ". . . . . 0 . . . . . ."},
        {EVENT_TYPE_RAMP, G, D, 0, 4, 5, "-8 -4 0 4 8 12 8 4 0 0 . ."},
        {EVENT_TYPE_RAMP, G, G, 4, 1, -6, "12 12 12 12 12 12 12 12 12 12 12 12"},
    };
    for (const ShapeCase& c : cases)
        EXPECT_EQ(run_shape(c, 12, 12), c.want)
            << c.type << " " << c.slope_before << c.slope_after << " " << c.before << "/" << c.after;
    // An occurrence at cell 3 shifted by 2 gives the same cells as the unshifted 4/4 ramp at cell
    // 5.
    const ShapeCase shifted{EVENT_TYPE_RAMP, G, G, 4, 4, 3, ". . 0 2 4 6 8 10 12 12 12 12"};
    EXPECT_EQ(run_shape(shifted, 12, 12, 2), shifted.want);
}

TEST(TcShape, TableOfCells) {
    refhost::BoundHost bound;
    // TC traces with value 8 and tcparm 0.5. G/D 3/4 at cell 5 rises 2, 4, 8 up to the occurrence,
    // then halves to 1 three periods after. D/D starts at 8 on the window's first cell and halves
    // to its last. G/G doubles up to 8 on the last cell. With D/G the longer side reaches 8 and
    // the occurrence holds 8 × 0.5^3 = 1. At cell -3 only cell 0, three periods after, is on the
    // axis: 8 × 0.5^3 = 1.
    const ShapeCase cases[] = {
        {EVENT_TYPE_TC, G, D, 1, 0, 5, ". . . . . 8 4 2 1 0.5 0.25 0.125"},
        {EVENT_TYPE_TC, G, D, 3, 4, 5, ". . . 2 4 8 4 2 1 . . ."},
        {EVENT_TYPE_TC, D, D, 3, 4, 5, ". . . 8 4 2 1 0.5 0.25 . . ."},
        {EVENT_TYPE_TC, G, G, 3, 4, 5, ". . . 0.25 0.5 1 2 4 8 . . ."},
        {EVENT_TYPE_TC, D, G, 2, 4, 5, ". . . . 2 1 2 4 8 . . ."},
        {EVENT_TYPE_TC, D, G, 4, 2, 5, ". . 8 4 2 1 2 . . . . ."},
        {EVENT_TYPE_TC, D, D, 0, 1, 5, "256 128 64 32 16 8 . . . . . ."},
        {EVENT_TYPE_TC, G, D, 3, 4, -3, "1 . . . . . . . . . . ."},
    };
    for (const ShapeCase& c : cases)
        EXPECT_EQ(run_shape(c, 8, 12), c.want)
            << c.slope_before << c.slope_after << " " << c.before << "/" << c.after << " @" << c.cell;
}

TEST(TcShape, BaseZeroAndTwo) {
    refhost::BoundHost bound;
    DayAxis day(6);
    EventDefinition e = event(EVENT_TYPE_TC, 8, 3, 3, G, D);
    // tcparm 0 writes zeros over the whole G/D 3/3 window around cell 2, cells 0..4. tcparm 2
    // turns halving into doubling: 8 at the occurrence, then 16 and 32 outward on both sides.
    e.resolved_tcparm = 0;
    const double v = day.date_of(2);
    ASSERT_EQ(place_tc_shape(&v, TIMING_DATE, &e, nullptr, &day.range, day.cells.data()), 0);
    EXPECT_EQ(show(day.cells), "0 0 0 0 0 .");
    DayAxis two(6);
    e.resolved_tcparm = 2;
    ASSERT_EQ(place_tc_shape(&v, TIMING_DATE, &e, nullptr, &two.range, two.cells.data()), 0);
    EXPECT_EQ(show(two.cells), "32 16 8 16 32 .");
}

TEST(FillGrowthRun, BoundsAndSaturation) {
    refhost::BoundHost bound;
    std::vector<double> cells(4, MISSING);
    std::int64_t first = -2, counter = 0;
    // Trace: the run from -2 to 1 with x 1, base 2 and counter 0 counts cells -2 and -1 but does
    // not write them. It then writes 2^2 = 4 at cell 0 and 8 at cell 1, leaving first at 2 and
    // counter at 4.
    EXPECT_EQ(fill_growth_run(cells.data(), 4, &first, 1, &counter, 1, 2, 1, RULE_ADD), 0);
    EXPECT_EQ(show(cells), "4 8 . .");
    EXPECT_EQ(first, 2);
    EXPECT_EQ(counter, 4);
    // A run that starts past n, or one that ends below 0, touches no cell and returns 10.
    first = 5;
    EXPECT_EQ(fill_growth_run(cells.data(), 4, &first, 9, &counter, 1, 2, 1, RULE_ADD), 10);
    first = -3;
    EXPECT_EQ(fill_growth_run(cells.data(), 4, &first, -1, &counter, 1, 2, 1, RULE_ADD), 10);
    // A counter of 2000 makes the power of 2 overflow. Times x = -3, the cell saturates to
    // -LARGEST_DOUBLE.
    std::vector<double> big(1, MISSING);
    first = 0;
    counter = 2000;
    EXPECT_EQ(fill_growth_run(big.data(), 1, &first, 0, &counter, -3, 2, 1, RULE_ADD), 0);
    EXPECT_EQ(big[0], -LARGEST_DOUBLE);
}

TEST(TrendShapes, TableOfCells) {
    refhost::BoundHost bound;
    // With value 2 at cell 5, t is the distance from the occurrence. QUAD writes 2t^2, which is 50
    // at t = -5, and CUBIC writes 2t^3, which is -250 there. LINEAR 3/3 writes 2t over cells 3..7
    // only. INVERSE 1/0 writes 2/(t+1) from the occurrence on: 2, 1, 0.6667.
    const ShapeCase cases[] = {
        {EVENT_TYPE_QUAD, G, G, 0, 0, 5, "50 32 18 8 2 0 2 8 18 32"},
        {EVENT_TYPE_CUBIC, G, G, 0, 0, 5, "-250 -128 -54 -16 -2 0 2 16 54 128"},
        {EVENT_TYPE_LINEAR, G, G, 3, 3, 5, ". . . -4 -2 0 2 4 . ."},
        {EVENT_TYPE_INVERSE, G, G, 1, 0, 5, ". . . . . 2 1 0.6667 0.5 0.4"},
    };
    for (const ShapeCase& c : cases) EXPECT_EQ(run_shape(c, 2, 10), c.want) << c.type;
    // Shift 2 moves the linear window's centre to cell 7, so the window spans 5..9.
    const ShapeCase shifted{EVENT_TYPE_LINEAR, G, G, 3, 3, 5, ". . . . . -4 -2 0 2 4"};
    EXPECT_EQ(run_shape(shifted, 2, 10, 2), shifted.want);
}

TEST(TrendShapes, ObservationTimingCoversTheAxis) {
    refhost::BoundHost bound;
    EvaluationRange obs = axis("OBS", 1, 10);
    std::vector<double> cells(10, MISSING);
    EventDefinition linear = event(EVENT_TYPE_LINEAR, 2, 0, 0);
    const double zero = 0;
    // Occurrence 0 on an OBS axis from observation 1 puts t = 1 at cell 0, so LINEAR gives 2, 4
    // and so on up to 20. INVERSE from observation 1 gives 2/(t+1). LOG gives 2 ln(t+1): 0, then 2
    // ln 2 = 1.386.
    ASSERT_EQ(place_trend_shape(&zero, TIMING_OBS, &linear, nullptr, 1, &obs, cells.data()), 0);
    EXPECT_EQ(show(cells), "2 4 6 8 10 12 14 16 18 20");
    std::vector<double> inv(10, MISSING), log_cells(4, MISSING);
    EventDefinition inverse = event(EVENT_TYPE_INVERSE, 2, 0, 0);
    const double one = 1;
    ASSERT_EQ(place_inverse_log_shape(&one, TIMING_OBS, &inverse, nullptr, &obs, inv.data()), 0);
    EXPECT_EQ(show(inv), "2 1 0.6667 0.5 0.4 0.3333 0.2857 0.25 0.2222 0.2");
    EventDefinition log_event = event(EVENT_TYPE_LOG, 2, 0, 0);
    // Lowering points after building the range shortens the axis to match the four cells of
    // log_cells.
    obs.points = 4;
    ASSERT_EQ(place_inverse_log_shape(&one, TIMING_OBS, &log_event, nullptr, &obs, log_cells.data()), 0);
    EXPECT_EQ(show(log_cells), "0 1.386 2.197 2.773");
}

TEST(TrendShapes, DistantOccurrencesStayExact) {
    refhost::BoundHost bound;
    // A cubic trend three million periods from its occurrence: t^3 needs more than 32 bits.
    EvaluationRange obs = axis("OBS", 1, 3);
    std::vector<double> cells(3, MISSING);
    EventDefinition e = event(EVENT_TYPE_CUBIC, 1, 0, 0);
    // Observation -2999999 lies 3,000,000 periods before the first point. With value 1 the first
    // cell must hold exactly t^3 = 2.7e19.
    const double early = -2999999;
    ASSERT_EQ(place_trend_shape(&early, TIMING_OBS, &e, nullptr, 3, &obs, cells.data()), 0);
    EXPECT_EQ(cells[0], 27e18);
}

// ---- Shapes in the window rules: a member's window or the definition's pulse ----

// One shape placed for an occurrence, with the definition's pulse and the member given.
std::string run_windowed(const EventDefinition& def, const EventDefinition* member, double occurrence,
                         std::int64_t n) {
    // Works like run_shape, but takes the definition and member ready-made. Any type not listed,
    // which is POINT in these tables, goes to the point shape, and trend degrees are the type's
    // offset from LINEAR plus one.
    DayAxis day(n);
    std::int32_t status = -1;
    switch (def.resolved_type) {
    case EVENT_TYPE_RAMP:
    case EVENT_TYPE_TR:
        status = place_ramp_shape(&occurrence, TIMING_DATE, &def, member, &day.range, day.cells.data());
        break;
    case EVENT_TYPE_TC:
        status = place_tc_shape(&occurrence, TIMING_DATE, &def, member, &day.range, day.cells.data());
        break;
    case EVENT_TYPE_LINEAR:
    case EVENT_TYPE_QUAD:
        status = place_trend_shape(&occurrence, TIMING_DATE, &def, member, def.resolved_type - EVENT_TYPE_LINEAR + 1,
                                   &day.range, day.cells.data());
        break;
    case EVENT_TYPE_INVERSE:
    case EVENT_TYPE_LOG:
        status = place_inverse_log_shape(&occurrence, TIMING_DATE, &def, member, &day.range, day.cells.data());
        break;
    default:
        status = place_point_shape(&occurrence, TIMING_DATE, &def, member, &day.range, day.cells.data());
    }
    EXPECT_EQ(status, 0);
    return show(day.cells);
}

// Marks the pulse as given and sets both the given pulse and the resolved pulse to the same named
// interval.
void give_pulse(EventDefinition& e, const char* pulse) {
    e.given.pulse_given = 1;
    e.resolved_pulse = interval_named(pulse);
    e.given.pulse = e.resolved_pulse;
}

struct WindowedCase {
    std::int32_t type;
    std::int32_t slope_before, slope_after;
    double value;
    const char* want;
};

// The occurrence is Thursday 9 January 2020 (cell 8 of 20 days from 1 January); its week
// runs from Sunday (cell 4) to Saturday (cell 10), so the window is rb = 4, c = 8, re = 10:
// four periods before the centre and two after it.
TEST(WindowedShapes, MemberWeekWindow) {
    refhost::BoundHost bound;
    // Traces: a G/G ramp rises from 0 at cell 4 by 12/6 = 2 per cell to 12 at cell 10, and TR
    // stops there. G/D peaks at the centre, four steps of 3 up and two steps of 6 down. TC G/D is
    // 8 at the centre, 8 × 0.5^4 = 0.5 at cell 4 and 2 at cell 10. LINEAR is 2t from -8 to 4.
    // INVERSE and LOG count t from the window's first cell.
    const WindowedCase cases[] = {
        {EVENT_TYPE_RAMP, G, G, 12, ". . . . 0 2 4 6 8 10 12 12 12 12 12 12 12 12 12 12"},
        {EVENT_TYPE_TR, G, G, 12, ". . . . 0 2 4 6 8 10 12 . . . . . . . . ."},
        {EVENT_TYPE_RAMP, D, D, 12, "12 12 12 12 12 10 8 6 4 2 0 . . . . . . . . ."},
        {EVENT_TYPE_RAMP, G, D, 12, ". . . . 0 3 6 9 12 6 0 . . . . . . . . ."},
        {EVENT_TYPE_RAMP, D, G, 12, "12 12 12 12 12 9 6 3 0 6 12 12 12 12 12 12 12 12 12 12"},
        {EVENT_TYPE_TC, G, D, 8, ". . . . 0.5 1 2 4 8 4 2 . . . . . . . . ."},
        {EVENT_TYPE_TC, D, D, 8, ". . . . 8 4 2 1 0.5 0.25 0.125 . . . . . . . . ."},
        {EVENT_TYPE_TC, G, G, 8, ". . . . 0.125 0.25 0.5 1 2 4 8 . . . . . . . . ."},
        {EVENT_TYPE_TC, D, G, 8, ". . . . 8 4 2 1 0.5 1 2 . . . . . . . . ."},
        {EVENT_TYPE_LINEAR, G, G, 2, ". . . . -8 -6 -4 -2 0 2 4 . . . . . . . . ."},
        {EVENT_TYPE_QUAD, G, G, 2, ". . . . 32 18 8 2 0 2 8 . . . . . . . . ."},
        {EVENT_TYPE_INVERSE, G, G, 2, ". . . . 2 1 0.6667 0.5 0.4 0.3333 0.2857 . . . . . . . . ."},
        {EVENT_TYPE_LOG, G, G, 2, ". . . . 0 1.386 2.197 2.773 3.219 3.584 3.892 . . . . . . . . ."},
        {EVENT_TYPE_POINT, G, G, 3, ". . . . 3 3 3 3 3 3 3 . . . . . . . . ."},
    };
    // The member carries the WEEK pulse and gives the window. Each definition keeps 1/1 durations,
    // which add nothing to that window.
    EventDefinition member = event(EVENT_TYPE_POINT, 1, 1, 1);
    give_pulse(member, "WEEK");
    for (const WindowedCase& c : cases) {
        const EventDefinition def = event(c.type, c.value, 1, 1, c.slope_before, c.slope_after);
        EXPECT_EQ(run_windowed(def, &member, kJan1_2020 + 8, 20), c.want)
            << c.type << " " << c.slope_before << c.slope_after;
    }
}

// A member without a pulse whose durations are not 1/1 still makes a window: its durations
// count in axis periods (two days before the occurrence on cell 8: cells 6 to 8).
TEST(WindowedShapes, MemberDurationsCountInAxisPeriods) {
    refhost::BoundHost bound;
    const EventDefinition member = event(EVENT_TYPE_POINT, 1, 3, 1);
    // The member's before of 3 is two periods, so the window is cells 6..8 around the occurrence
    // at cell 8. The ramp rises 0, 6, 12 and then holds 12, and TC D/D halves 8, 4, 2.
    const WindowedCase cases[] = {
        {EVENT_TYPE_POINT, G, G, 3, ". . . . . . 3 3 3 . . ."},
        {EVENT_TYPE_RAMP, G, G, 12, ". . . . . . 0 6 12 12 12 12"},
        {EVENT_TYPE_TC, D, D, 8, ". . . . . . 8 4 2 . . ."},
    };
    for (const WindowedCase& c : cases) {
        const EventDefinition def = event(c.type, c.value, 1, 1, c.slope_before, c.slope_after);
        EXPECT_EQ(run_windowed(def, &member, kJan1_2020 + 8, 12), c.want) << c.type;
    }
}

// The definition's own WEEK pulse: one week after the occurrence's week (stored 1/2), and
// the same week moved by a shift of one week (centre on cell 15, window 11..17).
TEST(WindowedShapes, DefinitionPulse) {
    refhost::BoundHost bound;
    EventDefinition ramp = event(EVENT_TYPE_RAMP, 13, 1, 2);
    give_pulse(ramp, "WEEK");
    // The ramp's own WEEK pulse with after 2 spans the occurrence's week, cells 4..10, and the
    // next week, cells 11..17. That gives 13 steps of 1 from 0 at cell 4 to 13 at cell 17, held
    // after that.
    EXPECT_EQ(run_windowed(ramp, nullptr, kJan1_2020 + 8, 20),
              ". . . . 0 1 2 3 4 5 6 7 8 9 10 11 12 13 13 13");
    const WindowedCase shifted[] = {
        {EVENT_TYPE_TC, G, D, 8, ". . . . . . . . . . . 0.5 1 2 4 8 4 2 . ."},
        {EVENT_TYPE_RAMP, G, D, 12, ". . . . . . . . . . . 0 3 6 9 12 6 0 . ."},
        {EVENT_TYPE_LINEAR, G, G, 2, ". . . . . . . . . . . -8 -6 -4 -2 0 2 4 . ."},
        {EVENT_TYPE_POINT, G, G, 3, ". . . . . . . . . . . 3 3 3 3 3 3 3 . ."},
    };
    for (const WindowedCase& c : shifted) {
        EventDefinition def = event(c.type, c.value, 1, 1, c.slope_before, c.slope_after);
        give_pulse(def, "WEEK");
        // Shift 1 moves the window by one pulse period, a week, so each 1/1 window becomes the
        // next week, cells 11..17.
        def.resolved_shift = 1;
        EXPECT_EQ(run_windowed(def, nullptr, kJan1_2020 + 8, 20), c.want) << c.type;
    }
}

// A ramp open on both sides is a line through the occurrence's cell whatever the member
// and the pulse, even where they give no window or centre: here a datetime occurrence
// (6 January 2020 10:00, cell 5 of a daily axis) that a WEEK pulse with a shift cannot
// move.
TEST(WindowedShapes, RampsOpenOnBothSidesNeedNoWindow) {
    refhost::BoundHost bound;
    const double occurrence = (kJan1_2020 + 5) * 86400.0 + 10 * 3600.0;
    EventDefinition shifted_week = event(EVENT_TYPE_POINT, 1, 1, 1);
    give_pulse(shifted_week, "WEEK");
    shifted_week.resolved_shift = 1;
    struct Case {
        const char* what;
        std::int32_t type;
        std::int32_t slope_before;
        bool definition_pulse;   // else the member carries the pulse and the shift
        const char* want;
    };
    const Case cases[] = {
        {"RAMP, definition pulse", EVENT_TYPE_RAMP, G, true, "-60 -48 -36 -24 -12 0 12 24 36 48 60 72"},
        {"TR, definition pulse", EVENT_TYPE_TR, G, true, "-60 -48 -36 -24 -12 0 12 24 36 48 60 72"},
        {"RAMP trough, definition pulse", EVENT_TYPE_RAMP, D, true, "60 48 36 24 12 0 12 24 36 48 60 72"},
        {"RAMP, member pulse", EVENT_TYPE_RAMP, G, false, "-60 -48 -36 -24 -12 0 12 24 36 48 60 72"},
        {"TR trough, member pulse", EVENT_TYPE_TR, D, false, "60 48 36 24 12 0 12 24 36 48 60 72"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DayAxis day(12);
        // With both durations 0 the ramp is a line of 12 per period through 0 at cell 5. A decay
        // before-slope makes the before side positive.
        EventDefinition def = event(c.type, 12, 0, 0, c.slope_before, G);
        const EventDefinition* member = nullptr;
        if (c.definition_pulse) {
            give_pulse(def, "WEEK");
            def.resolved_shift = 1;
        } else {
            member = &shifted_week;
        }
        EXPECT_EQ(place_ramp_shape(&occurrence, TIMING_DATETIME, &def, member, &day.range,
                                   day.cells.data()),
                  0);
        EXPECT_EQ(show(day.cells), c.want);
    }
}

// An OBS pulse of k on a time axis counts in the axis interval taken k times, named as the
// largest whole interval it makes: a shift of one moves the window by k axis periods.
TEST(OccurrenceWindowIndexes, ObservationPulseScalesTheAxis) {
    refhost::BoundHost bound;
    struct Case {
        const char* axis;
        double start;
        std::int64_t points;
        const char* pulse;
        std::int32_t shift;
        std::int32_t kind;
        double occurrence;
        std::int64_t first, last;
    };
    const double jan1_s = kJan1_2020 * 86400.0;
    const Case cases[] = {
        {"MONTH", kJan1_2020, 12, "OBS3", 1, TIMING_DATE, kJan1_2020 + 40, 3, 5},        // QTR
        {"MONTH", kJan1_2020, 12, "OBS3", 0, TIMING_DATE, kJan1_2020 + 40, 0, 2},
        {"DTHOUR", jan1_s, 48, "OBS24", 1, TIMING_DATETIME, jan1_s + 5 * 3600.0, 24, 47},  // DTDAY
        {"DAY", kJan1_2020, 20, "OBS7", 0, TIMING_DATE, kJan1_2020 + 8, 2, 8},  // seven days from a Friday
        // 52 weeks make a year: the weeks holding 1 January and 31 December 2020.
        {"WEEK", kJan1_2020 - 3, 60, "OBS52", 0, TIMING_DATE, kJan1_2020 + 60, 0, 52},
        // Quarters from February: two of them are the half years from February and August,
        // so the next one after mid-March is August to January (cells 2 and 3).
        {"MONTH3.2", kJan1_2020 + 31, 4, "OBS2", 1, TIMING_DATE, kJan1_2020 + 74, 2, 3},
        // Weeks from Tuesday: pairs of them from a Tuesday, the pair after 2 January 2020
        // being 7 to 20 January (cells 1 and 2), never three cells.
        {"WEEK.3", kJan1_2020 - 1, 6, "OBS2", 1, TIMING_DATE, kJan1_2020 + 1, 1, 2},
    };
    for (const Case& c : cases) {
        const EvaluationRange range = axis(c.axis, c.start, c.points);
        EventDefinition e = event(EVENT_TYPE_POINT, 1, 1, 1);
        give_pulse(e, c.pulse);
        // Each case places a 1/1 point with the OBS pulse and the shift. With shift 0 the window
        // is the scaled period that holds the occurrence; for February on months, that is the
        // first quarter, cells 0..2.
        e.resolved_shift = c.shift;
        std::int64_t first = 0, last = 0, rb = 0, re = 0;
        ASSERT_EQ(occurrence_window_indexes(&e, &c.occurrence, c.kind, &range, &first, &last, &rb, &re, nullptr,
                                            nullptr),
                  0)
            << c.axis << " " << c.pulse;
        EXPECT_EQ(first, c.first) << c.axis << " " << c.pulse << " shift " << c.shift;
        EXPECT_EQ(last, c.last) << c.axis << " " << c.pulse << " shift " << c.shift;
    }
}

// ---- Property: guards, untouched cells and the combination of each written cell ----

// For the random shapes: an axis of one of `names` with 1 to `most` points from 1 January
// 2020 (its first observation, its midnight in seconds), drawn in that order.
template <std::size_t N>
EvaluationRange random_axis(std::mt19937_64& rng, const char* const (&names)[N], std::uint64_t most) {
    // Draws the name first and then a point count from 1 to most, so the random sequence used
    // depends on call order. The start is observation 1 on OBS axes, midnight of 1 January 2020 in
    // seconds on seconds-domain axes, and the day count otherwise.
    const char* axis_name = names[rng() % N];
    EvaluationRange range{};
    range.points = 1 + static_cast<std::int64_t>(rng() % most);
    range.axis.interval_record = interval_named(axis_name);
    const bool obs_axis = range.axis.interval_record.kind == KIND_OBS;
    const bool dt = range.axis.interval_record.domain == DOMAIN_SECONDS;
    range.start = obs_axis ? 1 : (dt ? kJan1_2020 * 86400.0 : kJan1_2020);
    return range;
}

// A random shift (-3 to 3), rule and pulse (one of `pulses`, "" for none), in that order.
template <std::size_t N>
void random_shift_rule_pulse(std::mt19937_64& rng, const char* const (&pulses)[N], EventDefinition& e) {
    // The shift comes from rng() % 7 - 3, so it lies in -3..3. The rule lies in 1..8, so every
    // known rule is drawn. An empty pulse name leaves the event without a pulse.
    e.resolved_shift = static_cast<std::int32_t>(rng() % 7) - 3;
    e.resolved_rule = 1 + static_cast<std::int32_t>(rng() % 8);
    const char* pulse = pulses[rng() % N];
    if (pulse[0] != '\0') {
        e.given.pulse_given = 1;
        e.resolved_pulse = interval_named(pulse);
        e.given.pulse = e.resolved_pulse;
    }
}

// An occurrence `offset` axis periods (about) from the start of the axis, of the kind.
double occurrence_at(const EvaluationRange& range, std::int32_t kind, double offset) {
    // OBS timing counts observations from 1. Otherwise the offset becomes days: about 30 per
    // period on monthly axes and 1/24 per period where the domain is seconds, so the result is a
    // fractional day count, not seconds.
    if (kind == TIMING_OBS) return 1 + offset;
    const bool dt = range.axis.interval_record.domain == DOMAIN_SECONDS;
    return kJan1_2020 + offset * (range.axis.interval_record.kind == KIND_MONTH ? 30 : 1) / (dt ? 24 : 1);
}

TEST(ShapeProperty, WritesStayInsideTheAxisAndCombine) {
    refhost::BoundHost bound;
    std::mt19937_64 rng(1616);
    const char* axes[] = {"DAY", "MONTH", "OBS", "DTHOUR"};
    const char* pulses[] = {"", "WEEK", "OBS2", "MONTH", "DAY3"};
    // Eight guard cells on each side of the axis's n cells must keep their bits, which catches any
    // write before cell 0 or past n-1.
    constexpr int kGuard = 8;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const EvaluationRange range = random_axis(rng, axes, 64);
        const std::int64_t n = range.points;
        const bool obs_axis = range.axis.interval_record.kind == KIND_OBS;
        auto random_event = [&](EventDefinition& e) {
            // Draws a type in 1..10, a value in 1..5, durations in 0..5 (so unbounded sides occur)
            // and slopes in 1..2.
            e = event(1 + static_cast<std::int32_t>(rng() % 10), 1 + static_cast<double>(rng() % 5),
                      static_cast<std::int32_t>(rng() % 6), static_cast<std::int32_t>(rng() % 6),
                      1 + static_cast<std::int32_t>(rng() % 2), 1 + static_cast<std::int32_t>(rng() % 2));
            random_shift_rule_pulse(rng, pulses, e);
        };
        EventDefinition def{}, mem{};
        random_event(def);
        random_event(mem);
        // A third of the draws add the member. OBS axes always use OBS timing without drawing, and
        // other axes use it a quarter of the time.
        const bool with_member = rng() % 3 == 0;
        const std::int32_t kind = obs_axis || rng() % 4 == 0 ? TIMING_OBS : TIMING_DATE;
        // Offsets from -40 to 99 put occurrences before, on and after axes of up to 64 points.
        const double offset = static_cast<double>(static_cast<std::int64_t>(rng() % 140) - 40);
        const double value = occurrence_at(range, kind, offset);
        // First on an all-missing vector: the values the shape writes; then on random
        // contents, where every cell must be the combination of its old value with them.
        std::vector<double> shape(n, MISSING);
        std::vector<double> cells(n + 2 * kGuard);
        // About a third of the cells start MISSING and the rest hold integers from -3 to 3, so the
        // combinations meet missing and zero operands.
        for (auto& c : cells) c = (rng() % 3 == 0) ? MISSING : static_cast<double>(rng() % 7) - 3;
        const std::vector<double> before = cells;
        double* axis_cells = cells.data() + kGuard;
        const EventDefinition* member = with_member ? &mem : nullptr;
        // Dispatches by numeric type code: 1–2 to the point shape, 3–4 to the ramp, 5 to the TC,
        // 6–8 to trends of degree type − 5, and the rest to inverse or log.
        auto place = [&](double* target) {
            switch (def.resolved_type) {
            case 1: case 2: return place_point_shape(&value, kind, &def, member, &range, target);
            case 3: case 4: return place_ramp_shape(&value, kind, &def, member, &range, target);
            case 5: return place_tc_shape(&value, kind, &def, member, &range, target);
            case 6: case 7: case 8:
                return place_trend_shape(&value, kind, &def, member, def.resolved_type - 5, &range, target);
            default: return place_inverse_log_shape(&value, kind, &def, member, &range, target);
            }
        };
        // The first placement goes onto all-MISSING cells and records the shape itself, since a
        // missing operand gives the other under every rule.
        const std::int32_t first_status = place(shape.data());
        const std::int32_t status = place(axis_cells);
        EXPECT_EQ(status, first_status);
        // Only 0 or 15, EVAL_CANNOT_PLACE, may come back, and both placements must agree.
        EXPECT_TRUE(status == 0 || status == 15) << status;
        for (std::int64_t k = 0; k < n && status == 0; ++k) {
            std::int32_t ignored = 0;
            // Each cell must equal its old value combined with the shape's value by the event's
            // rule, so a cell the shape left MISSING keeps its old bits. Any NaN matches any NaN.
            const double want = combine_by_rule(before[kGuard + k], shape[k], def.resolved_rule, &ignored);
            ASSERT_TRUE(same_bits(axis_cells[k], want) || (std::isnan(want) && std::isnan(axis_cells[k])))
                << "cell " << k << " iteration " << iteration << " type " << def.resolved_type;
        }
        for (int g = 0; g < kGuard; ++g) {
            ASSERT_TRUE(same_bits(cells[g], before[g])) << "guard before, iteration " << iteration;
            ASSERT_TRUE(same_bits(cells[kGuard + n + g], before[kGuard + n + g]))
                << "guard after, iteration " << iteration;
        }
    }
}

// Point and level-shift windows counted and written once give every cell the bits that
// placing the windows one by one gives, under each rule: windows of any length, unbounded
// ones to either edge among them, with member windows, pulses and shifts, and values whose
// repeated combination saturates, underflows or alternates in sign.
TEST(ShapeProperty, CountedPointWindowsWriteWhatPlacingEachWould) {
    refhost::BoundHost bound;
    // The pool is used by write_point_counts and destroyed after the loop.
    MemoryPool* pool = create_event_pool();
    ASSERT_NE(pool, nullptr);
    std::mt19937_64 rng(3232);
    const char* axes[] = {"DAY", "MONTH", "OBS", "DTHOUR"};
    const char* pulses[] = {"", "WEEK", "MONTH"};
    // The values are chosen so that repeated combination saturates (1e300), shrinks toward zero
    // (0.5, -0.1), alternates in sign (-2) or stays 0.
    const double values[] = {1, 3, -2, 0.5, 0, 1e300, -0.1};
    for (int iteration = 0; iteration < 1500; ++iteration) {
        const EvaluationRange range = random_axis(rng, axes, 50);
        const std::int64_t n = range.points;
        const bool obs_axis = range.axis.interval_record.kind == KIND_OBS;
        auto random_event = [&](EventDefinition& e) {
            e = event(rng() % 2 == 0 ? EVENT_TYPE_POINT : EVENT_TYPE_LS, values[rng() % 7],
                      static_cast<std::int32_t>(rng() % 5), static_cast<std::int32_t>(rng() % 5));
            random_shift_rule_pulse(rng, pulses, e);
        };
        EventDefinition def{}, mem{};
        random_event(def);
        random_event(mem);
        const EventDefinition* member = rng() % 3 == 0 ? &mem : nullptr;
        const std::int32_t kind = obs_axis || rng() % 4 == 0 ? TIMING_OBS : TIMING_DATE;
        // Up to 60 occurrences, often on the same cells, so that counts pass 16.
        std::vector<double> occurrences(1 + rng() % 60);
        // Offsets from -20 to 59 over at most 50 points make many occurrences share cells or fall
        // off the axis.
        for (double& value : occurrences)
            value = occurrence_at(range, kind, static_cast<double>(static_cast<std::int64_t>(rng() % 80) - 20));
        std::vector<double> placed(n, MISSING);
        // placed combines each occurrence's shape in turn. counted starts at 0 and gathers
        // per-cell counts, which write_point_counts turns into values in place.
        std::vector<double> counted(n, 0.0);
        std::int32_t placed_status = 0, counted_status = 0;
        for (const double& value : occurrences) {
            const std::int32_t one = place_point_shape(&value, kind, &def, member, &range, placed.data());
            // For each occurrence, counting must return the same status as placing. placed_status
            // keeps the last non-zero status.
            const std::int32_t other = count_point_shape(&value, kind, &def, member, &range, counted.data());
            ASSERT_EQ(one, other) << "iteration " << iteration;
            if (one != 0) placed_status = one;
        }
        // An iteration where some occurrence cannot be placed is skipped before the counts are
        // written.
        if (placed_status == EVAL_CANNOT_PLACE) continue;
        counted_status = write_point_counts(&def, n, counted.data(), pool);
        // The written counts must give the same status as placing and, cell by cell, the same
        // bits.
        EXPECT_EQ(counted_status, placed_status) << "iteration " << iteration;
        for (std::int64_t k = 0; k < n; ++k) {
            ASSERT_TRUE(same_bits(counted[static_cast<std::size_t>(k)], placed[static_cast<std::size_t>(k)]))
                << "cell " << k << " iteration " << iteration << " rule " << def.resolved_rule << " value "
                << def.resolved_value << ": " << counted[static_cast<std::size_t>(k)] << " against "
                << placed[static_cast<std::size_t>(k)];
        }
    }
    host_pool_destroy(pool);
}

}  // namespace
