// The calendar's first and last periods: bounds held at its edges, the begin of a period
// that begins before 1582, and the same position in periods the calendar cuts.
#include "events/evaluation/calendar_edges.h"

#include <gtest/gtest.h>

#include "events/testing/evaluation_testing.h"
#include "frame/calendar.h"
#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "interval/interval_arith.h"

namespace {

using evaluation_testing::civil;
using evaluation_testing::interval_named;

constexpr double kFirst = FIRST_VALID_DATE;  // Friday 1 January 1582
constexpr double kLast = LAST_VALID_DATE;    // Tuesday 31 December 20000
constexpr double kDt = 86400.0;

// A begin or end that the calendar's edge cuts is held at it, on the side the period lies,
// and so is a time outside the calendar that a unit shorter than a day steps to; one inside
// the calendar, and a unit without such periods, keep the engine's answer.
TEST(CalendarEdges, BoundsHeldAtTheEdges) {
    refhost::BoundHost bound;
    struct Case {
        const char* unit;
        double value, n;
        const char* alignment;
        double bound;
        CalendarSide side;
    } cases[] = {
        {"WEEK", kFirst, 0, "Begin", kFirst, CalendarSide::Before},           // was missing
        {"WEEK", kFirst + 8, -1, "Begin", kFirst, CalendarSide::Before},      // was missing
        {"DAY", kFirst + 1, -3, "Begin", kFirst, CalendarSide::Before},       // wholly before
        {"DAY", kFirst + 1, -3, "End", kFirst, CalendarSide::Before},
        {"DAY", kLast, 0, "End", kLast, CalendarSide::After},                 // was missing
        {"MONTH", kLast - 22, 0, "End", kLast, CalendarSide::After},          // was missing
        {"DAY", kLast, 5, "Begin", kLast, CalendarSide::After},
        {"DTWEEK", kFirst * kDt + 5, 0, "Begin", kFirst * kDt, CalendarSide::Before},
        {"DTMONTH", kLast * kDt, 0, "End", (kLast + 1) * kDt - 1, CalendarSide::After},
        // Units shorter than a day step past the edges: the second reached is held.
        {"HOUR", kFirst * kDt, -1, "Begin", kFirst * kDt, CalendarSide::Before},          // was an hour before
        {"HOUR2", kFirst * kDt + 60, -3, "End", kFirst * kDt, CalendarSide::Before},
        {"MINUTE", (kLast + 1) * kDt - 30, 1, "End", (kLast + 1) * kDt - 1, CalendarSide::After},
        {"HOUR", kLast * kDt + 7200, 30, "Begin", (kLast + 1) * kDt - 1, CalendarSide::After},
        {"HOUR", kFirst * kDt + 7200, -1, "Begin", kFirst * kDt + 3600, CalendarSide::Inside},
        {"WEEK", civil(2021, 1, 6), 0, "Begin", civil(2021, 1, 3), CalendarSide::Inside},
        {"WEEK", kLast - 3, 0, "End", kLast - 3, CalendarSide::Inside},  // 28 December, a Saturday
        {"OBS", 5, -10, "Begin", -5, CalendarSide::Inside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.alignment + " from " + std::to_string(c.value));
        const IntervalSpec unit = interval_named(c.unit);
        IntervalSpec copy = unit;
        const double engine = advance_interval_aligned(&copy, c.value, c.n, c.alignment, nullptr);
        CalendarSide side = CalendarSide::Inside;
        EXPECT_EQ(held_at_calendar_edge(unit, c.value, c.n, c.alignment[0], engine, &side), c.bound);
        EXPECT_EQ(side, c.side);
        EXPECT_EQ(advance_held_at_edges(unit, c.value, c.n, c.alignment), c.bound);
    }
    // A missing value is not held.
    CalendarSide side = CalendarSide::Inside;
    EXPECT_TRUE(is_missing(held_at_calendar_edge(interval_named("DAY"), MISSING, 0, 'B', MISSING, &side)));
    EXPECT_EQ(side, CalendarSide::Inside);
    // Nor is the time an hour reaches from a value before the calendar.
    const double before = kFirst * kDt - 7200;
    EXPECT_EQ(held_at_calendar_edge(interval_named("HOUR"), before, 1, 'B', before + 3600, &side), before + 3600);
    EXPECT_EQ(side, CalendarSide::Inside);
}

// The begin of the period holding a day of the calendar's first period is the day before
// 1582 on which the period would begin; inside the calendar, the engine's begin.
TEST(CalendarEdges, ThePeriodBeginsBeforeTheCalendar) {
    refhost::BoundHost bound;
    struct Case {
        const char* unit;
        double value;
        double begin;
    } cases[] = {
        {"WEEK", kFirst + 1, civil(1581, 12, 27)},
        {"WEEKV", kFirst, civil(1581, 12, 28)},
        {"QTR.2", civil(1582, 1, 10), civil(1581, 11, 1)},
        {"YEAR.4", civil(1582, 3, 31), civil(1581, 4, 1)},
        {"YEARV", kFirst + 2, civil(1580, 12, 29)},  // ISO year 1581
        {"WEEKDAY67W", kFirst, civil(1581, 12, 31)},  // Thursday: Friday and Saturday are the weekend
        {"DTWEEK", kFirst * kDt + 7200, civil(1581, 12, 27) * kDt},
        {"WEEK", civil(2021, 1, 6), civil(2021, 1, 3)},
        {"MONTH", kFirst + 3, kFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(period_begin(interval_named(c.unit), c.value), c.begin);
    }
    // Periods of a fixed length whose run repeats after one, two or three cycles of 400
    // years: each period the calendar cuts begins its length before the next.
    struct Fixed {
        const char* unit;
        double days;
    } fixed[] = {{"DAY2", 2}, {"DAY9", 9}, {"WEEK2", 14}, {"WEEK3.4", 21}, {"WEEKV2", 14}, {"DTWEEK2", 14}};
    for (const Fixed& f : fixed) {
        SCOPED_TRACE(f.unit);
        IntervalSpec unit = interval_named(f.unit);
        const double scale = unit.domain == DOMAIN_SECONDS ? kDt : 1.0;
        for (double d = kFirst; d < kFirst + 30; ++d) {
            const double engine = zintnx2(&unit, d * scale, 0);
            const double next = zintnx2(&unit, d * scale, 1);
            EXPECT_EQ(period_begin(unit, d * scale), is_not_finite(engine) ? next - f.days * scale : engine) << d;
        }
    }
    // Periods that repeat only after more cycles have no begin before the calendar.
    EXPECT_TRUE(is_missing(period_begin(interval_named("DAY5"), kFirst)));
}

// The same position in a period the calendar cuts at its start is found as in the whole
// period; one that lies outside the calendar is no position.
TEST(CalendarEdges, TheSamePositionInTheCalendarsFirstPeriod) {
    refhost::BoundHost bound;
    const double sat = kFirst + 1;  // Saturday 2 January 1582
    const double weeks_to_2021 = (civil(2021, 1, 2) - sat) / 7;
    struct Case {
        const char* unit;
        double value, n;
        double position;
    } cases[] = {
        {"WEEK", sat, 0, sat},                                  // was missing
        {"WEEK", sat, 1, sat + 7},                              // was missing
        {"WEEK", sat, weeks_to_2021, civil(2021, 1, 2)},        // was missing
        {"WEEK", civil(2021, 1, 2), -weeks_to_2021, sat},       // was missing
        {"WEEK", kFirst, 0, kFirst},                            // was missing
        {"QTR.2", civil(1582, 1, 10), 1, civil(1582, 4, 10)},   // was missing
        {"YEAR.4", civil(1583, 3, 31), -1, civil(1582, 3, 31)},  // was missing
        {"DTWEEK", sat * kDt + 36000, 1, (sat + 7) * kDt + 36000},  // was missing
        {"WEEK2", sat, 1, sat + 14},                            // was missing
        {"MONTH", civil(1582, 1, 31), 1, civil(1582, 2, 28)},
        {"WEEK", civil(1582, 1, 9), -1, sat},                   // was missing
        {"WEEK", civil(1582, 1, 9), -2, MISSING},               // 26 December 1581
        {"WEEK", kLast - 3, 1, MISSING},                        // 4 January 20001
        {"DAY5", kFirst, 1, MISSING},                           // repeats after five cycles only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " from " + std::to_string(c.value) + " by " + std::to_string(c.n));
        const double got = same_position(interval_named(c.unit), c.value, c.n);
        if (is_missing(c.position))
            EXPECT_TRUE(is_missing(got)) << got;
        else
            EXPECT_EQ(got, c.position);
    }
}

}  // namespace
