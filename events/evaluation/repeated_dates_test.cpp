// Timing values repeated every PERIOD, seasons of custom intervals, and window bounds moved
// toward a custom interval's periods.
#include "events/evaluation/repeated_dates.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "events/evaluation/occurrence_window_internal.h"
#include "events/evaluation/predefined_dates.h"
#include "events/sets/date_keys.h"
#include "events/testing/evaluation_testing.h"
#include "frame/allocation.h"
#include "frame/missing.h"
#include "host/datasets.h"
#include "host/testing/alloc_sweep.h"
#include "host/testing/bound_host.h"
#include "interval/interval_names.h"

namespace {

using evaluation_testing::axis_of;
using evaluation_testing::civil;
using evaluation_testing::interval_named;
using evaluation_testing::point_event;

struct Dates {
    std::vector<double> values;
    std::int32_t status = -99;
    std::int32_t kind = -1;
};

Dates repeated(double value, std::int32_t kind, const char* period, const EventDefinition& e,
               const EvaluationRange& range, DatesDemand demand = DATES_EVERY) {
    MemoryPool* pool = create_event_pool();
    Dates out;
    out.kind = kind;
    std::int64_t count = 0;
    const IntervalSpec p = period[0] != '\0' ? interval_named(period) : IntervalSpec{};
    const double* d = simple_event_dates(value, &range, &p, &e, &count, &out.kind, pool, &out.status, nullptr, demand);
    if (d != nullptr) out.values.assign(d, d + count);
    host_pool_destroy(pool);
    return out;
}

constexpr double kJuly4_2019 = 21734;

TEST(SimpleEventDates, ADateRepeatedEveryYearAndMonth) {
    refhost::BoundHost bound;
    const EventDefinition point = point_event();
    const EvaluationRange five_years = axis_of("DAY", 21185, 1826);  // 2018 to 2022
    const Dates yearly = repeated(kJuly4_2019, TIMING_DATE, "YEAR", point, five_years);
    ASSERT_EQ(yearly.status, 0);
    EXPECT_EQ(yearly.kind, TIMING_DATE);
    EXPECT_EQ(yearly.values, (std::vector<double>{21369, 21734, 22100, 22465, 22830}));
    // Up to 2 July 2022 the fifth lies after the axis, unless three days before it reach
    // back into the axis.
    const EvaluationRange to_july_2 = axis_of("DAY", 21185, 1644);
    EXPECT_EQ(repeated(kJuly4_2019, TIMING_DATE, "YEAR", point, to_july_2).values,
              (std::vector<double>{21369, 21734, 22100, 22465}));
    EventDefinition before = point;
    before.resolved_dur_before = 4;
    EXPECT_EQ(repeated(kJuly4_2019, TIMING_DATE, "YEAR", before, to_july_2).values,
              (std::vector<double>{21369, 21734, 22100, 22465, 22830}));
    // Every month: the fourth of each of the 60 months.
    const Dates monthly = repeated(kJuly4_2019, TIMING_DATE, "MONTH", point, five_years);
    ASSERT_EQ(monthly.values.size(), 60u);
    for (std::size_t i = 0; i < 60; ++i) {
        EXPECT_EQ(monthly.values[i], civil(2018 + static_cast<int>(i / 12), static_cast<unsigned>(i % 12 + 1), 4)) << i;
    }
    // A datetime PERIOD brings the date to its midnight in seconds.
    const Dates in_seconds = repeated(kJuly4_2019, TIMING_DATE, "DTYEAR", point, five_years);
    EXPECT_EQ(in_seconds.kind, TIMING_DATETIME);
    EXPECT_EQ(in_seconds.values.size(), 5u);
    EXPECT_EQ(in_seconds.values[1], kJuly4_2019 * 86400);
    // An observation number on a daily axis stands for its day.
    EXPECT_EQ(repeated(3, TIMING_OBS, "YEAR", point, axis_of("DAY", 21185, 800)).values,
              (std::vector<double>{21187, 21552, 21917}));
}

TEST(SimpleEventDates, ObservationAxesAndFailures) {
    refhost::BoundHost bound;
    const EventDefinition point = point_event();
    const EvaluationRange obs = axis_of("OBS", 1, 10);
    // Every third observation from 2, within observations 1 to 10.
    const Dates thirds = repeated(2, TIMING_OBS, "OBS3", point, obs);
    EXPECT_EQ(thirds.status, 0);
    EXPECT_EQ(thirds.kind, TIMING_OBS);
    EXPECT_EQ(thirds.values, (std::vector<double>{2, 5, 8}));
    EventDefinition shifted = point;
    shifted.resolved_shift = 2;  // occurrences up to two observations before the axis count
    EXPECT_EQ(repeated(2, TIMING_OBS, "OBS3", shifted, obs).values, (std::vector<double>{-1, 2, 5, 8}));
    struct Case {
        const char* what;
        double value;
        std::int32_t kind;
        const char* period;
        EvaluationRange range;
        std::int32_t status;
    };
    const Case cases[] = {
        {"a date on an OBS axis", kJuly4_2019, TIMING_DATE, "OBS", obs, EVAL_CANNOT_PLACE},
        {"DAY on an OBS axis", 2, TIMING_OBS, "DAY", obs, EVAL_NO_OCCURRENCE},
        {"an axis of kind NONE", kJuly4_2019, TIMING_DATE, "YEAR", EvaluationRange{.start = 0, .axis = {}, .explicit_times = nullptr, .points = 10}, DATES_NO_AXIS_INTERVAL},
        {"no PERIOD", kJuly4_2019, TIMING_DATE, "", axis_of("DAY", 21185, 10), DATES_NO_PERIOD},
        {"a missing value", MISSING, TIMING_DATE, "YEAR", axis_of("DAY", 21185, 10), EVAL_CANNOT_PLACE},
        {"an axis without a start", kJuly4_2019, TIMING_DATE, "YEAR", axis_of("DAY", MISSING, 10), DATES_NO_WINDOW},
    };
    for (const Case& c : cases) {
        const Dates got = repeated(c.value, c.kind, c.period, point, c.range);
        EXPECT_EQ(got.status, c.status) << c.what;
        EXPECT_TRUE(got.values.empty()) << c.what;
    }
    std::int64_t count = 0;
    std::int32_t kind = TIMING_DATE, status = 0;
    const EvaluationRange days = axis_of("DAY", 21185, 10);
    const IntervalSpec year = interval_named("YEAR");
    EXPECT_EQ(simple_event_dates(kJuly4_2019, &days, &year, &point, &count, &kind, nullptr, &status), nullptr);
    EXPECT_EQ(status, EVAL_NO_POOL);
}

// A date repeated every second, asked for the first repeat in each axis period: its
// midnight on each day of a daily axis, each hour's first second on an hourly one. The
// repeats reach 2^31 - 1 seconds from the date either way and no further: over the whole
// calendar they begin on 13 December 1952 and end on 19 January 2089. Asked for every
// repeat over a year (31,536,000 slots of 8 bytes), the size asked for is reported with
// 1016, severity 9.
TEST(SimpleEventDates, FirstRepeatPerAxisPeriodAndTheCap) {
    refhost::BoundHost bound;
    const EventDefinition point = point_event();
    const double jan1 = civil(2021, 1, 1);
    const EvaluationRange year = axis_of("DAY", jan1, 365);
    const Dates daily = repeated(jan1, TIMING_DATE, "SECOND", point, year, DATES_FIRST_PER_AXIS_PERIOD);
    ASSERT_EQ(daily.status, 0);
    EXPECT_EQ(daily.kind, TIMING_DATETIME);
    ASSERT_EQ(daily.values.size(), 365u);
    for (std::size_t i = 0; i < daily.values.size(); ++i)
        ASSERT_EQ(daily.values[i], (jan1 + static_cast<double>(i)) * 86400) << i;
    const EvaluationRange hours = axis_of("DTHOUR", jan1 * 86400 + 1800, 3);
    EXPECT_EQ(repeated(jan1, TIMING_DATE, "SECOND", point, hours, DATES_FIRST_PER_AXIS_PERIOD).values,
              (std::vector<double>{jan1 * 86400, jan1 * 86400 + 3600, jan1 * 86400 + 7200}));

    const Dates calendar =
        repeated(jan1, TIMING_DATE, "SECOND", point, axis_of("DAY", FIRST_VALID_DATE, 6727397), DATES_FIRST_PER_AXIS_PERIOD);
    ASSERT_EQ(calendar.status, 0);
    ASSERT_EQ(calendar.values.size(), 49712u);
    const double reach = 2147483647;
    EXPECT_EQ(calendar.values.front(), jan1 * 86400 - reach);
    EXPECT_EQ(calendar.values[1], civil(1952, 12, 14) * 86400);
    EXPECT_EQ(calendar.values.back(), civil(2089, 1, 19) * 86400);

    ASSERT_TRUE(bound.host.journal().empty());
    const Dates every = repeated(jan1, TIMING_DATE, "SECOND", point, year);
    EXPECT_EQ(every.status, EVAL_OUT_OF_MEMORY);
    evaluation_testing::expect_size_refused(bound.host, 252288000);
}

// A window widened or shifted past 1 January 1582 or 31 December 20000 ends at the edge of
// the calendar rather than failing: a holiday keyed a day back still occurs in 1582.
TEST(SimpleEventDates, WindowsHeldAtTheEdgesOfTheCalendar) {
    refhost::BoundHost bound;
    EventDefinition shifted = point_event();
    shifted.resolved_shift = 1;
    const EvaluationRange year1582 = axis_of("DAY", FIRST_VALID_DATE, 365);
    const Dates yearly = repeated(civil(1583, 3, 1), TIMING_DATE, "YEAR", shifted, year1582);
    EXPECT_EQ(yearly.status, 0);
    EXPECT_EQ(yearly.values, std::vector<double>{civil(1582, 3, 1)});
    std::int64_t count = 0;
    std::int32_t kind = 0, status = 0;
    MemoryPool* pool = create_event_pool();
    const double* thanksgiving = predefined_event_dates(HOLIDAY_THANKSGIVING, &shifted, &year1582, &count, &kind, pool, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(thanksgiving[0], -137733);
    EventDefinition after = point_event();
    after.resolved_dur_before = 5;  // reaches four days past 31 December 20000
    after.resolved_shift = -3;
    const EvaluationRange year20000 = axis_of("DAY", civil(20000, 1, 1), 365);
    predefined_event_dates(HOLIDAY_CHRISTMAS, &after, &year20000, &count, &kind, pool, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 1);
    host_pool_destroy(pool);
}

// A date repeated every PERIOD from the calendar's first PERIOD, which begins before 1582,
// or into it: the same position in each, also over the thinned path of the first repeat per
// axis period.
TEST(SimpleEventDates, RepeatsFromAndIntoTheCalendarsFirstPeriod) {
    refhost::BoundHost bound;
    const EventDefinition point = point_event();
    const EvaluationRange january1582 = axis_of("DAY", FIRST_VALID_DATE, 31);
    const std::vector<double> saturdays = {civil(1582, 1, 2), civil(1582, 1, 9), civil(1582, 1, 16),
                                           civil(1582, 1, 23), civil(1582, 1, 30)};
    for (const DatesDemand demand : {DATES_EVERY, DATES_FIRST_PER_AXIS_PERIOD}) {
        SCOPED_TRACE(demand);
        // Was nothing: the week of 2 January 1582 begins on 27 December 1581.
        EXPECT_EQ(repeated(civil(1582, 1, 2), TIMING_DATE, "WEEK", point, january1582, demand).values, saturdays);
        // Was nothing on 2 January.
        EXPECT_EQ(repeated(civil(2021, 1, 2), TIMING_DATE, "WEEK", point, january1582, demand).values, saturdays);
        // Was nothing: the quarter of 10 January 1582 begins in November 1581.
        EXPECT_EQ(repeated(civil(1582, 1, 10), TIMING_DATE, "QTR.2", point, axis_of("DAY", FIRST_VALID_DATE, 365), demand)
                      .values,
                  (std::vector<double>{civil(1582, 1, 10), civil(1582, 4, 10), civil(1582, 7, 10), civil(1582, 10, 10)}));
    }
}

// The durations and the shift move a bound at once, and the calendar's edge applies to where
// the sum puts it: a run from two days before New Year to the day after it (three days
// after, shifted two back) reaches 1 and 2 January 1582 from New Year 1582 itself; the
// window's start, three days before 1 January 1582 and two days on, is 31 December 1581,
// and that holds within the calendar at 1 January. The same holds when the duration and the
// shift belong to two events of a chain of key names. A window that lies wholly beyond the
// calendar holds no occurrence.
TEST(SimpleEventDates, TheCalendarsEdgeAppliesOnceTheWindowHasMoved) {
    refhost::BoundHost bound;
    EventDefinition run = point_event();
    run.resolved_dur_after = 4;
    run.resolved_shift = -2;
    const EvaluationRange january1582 = axis_of("DAY", FIRST_VALID_DATE, 2);
    MemoryPool* pool = create_event_pool();
    std::int64_t count = 0;
    std::int32_t kind = 0, status = 0;
    const double* new_year = predefined_event_dates(HOLIDAY_NEWYEAR, &run, &january1582, &count, &kind, pool, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(count, 1);  // was none: the start held at 1 January, then moved to 3 January
    EXPECT_EQ(new_year[0], FIRST_VALID_DATE);
    // A timing value every year: 2 January 1583 three days back, with two days after.
    EventDefinition y1583 = point_event();
    y1583.resolved_dur_after = 3;
    y1583.resolved_shift = -3;
    EXPECT_EQ(repeated(civil(1583, 1, 2), TIMING_DATE, "YEAR", y1583, january1582).values,
              std::vector<double>{civil(1582, 1, 2)});
    // The duration of the event being evaluated, the shift of the event it names.
    EventDefinition outer_run = point_event();
    outer_run.resolved_dur_after = 4;
    EventDefinition shifted = point_event();
    shifted.resolved_shift = -2;
    const WindowLink chain{&outer_run, nullptr};
    predefined_event_dates(HOLIDAY_NEWYEAR, &shifted, &january1582, &count, &kind, pool, &status, &chain);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 1);
    // Boxing Day 20000 six days on, with two days before, reaches 31 December 20000.
    EventDefinition late = point_event();
    late.resolved_dur_before = 3;
    late.resolved_shift = 6;
    const EvaluationRange last_day = axis_of("DAY", LAST_VALID_DATE, 1);
    const double* boxing = predefined_event_dates(HOLIDAY_BOXING, &late, &last_day, &count, &kind, pool, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(boxing[0], LAST_VALID_DATE - 5);  // 26 December 20000
    // Shifted back past the calendar's end: nothing (the window was held at 31 December).
    EventDefinition beyond = point_event();
    beyond.resolved_shift = -10;
    EXPECT_EQ(predefined_event_dates(HOLIDAY_NEWYEAR, &beyond, &last_day, &count, &kind, pool, &status), nullptr);
    EXPECT_EQ(status, EVAL_NO_OCCURRENCE);
    EXPECT_EQ(count, 0);
    host_pool_destroy(pool);
}

// The window of an event reached through key names is widened by its own durations and
// shift and by those of every event naming it on the way out to the event being evaluated,
// in any unit: days, observations, and a pulse of one of the events.
TEST(SimpleEventDates, WindowsOfEventsReachedThroughKeyNames) {
    refhost::BoundHost bound;
    MemoryPool* pool = create_event_pool();
    std::int64_t count = 0;
    std::int32_t kind = 0, status = 0;
    const EvaluationRange black_friday = axis_of("DAY", 22610, 1);  // THANKSGIVING 2021 is 22609
    const EventDefinition key = point_event();
    EventDefinition next_day = point_event();
    next_day.resolved_shift = 1;
    predefined_event_dates(HOLIDAY_THANKSGIVING, &key, &black_friday, &count, &kind, pool, &status);
    EXPECT_EQ(count, 0);
    const WindowLink shifted_outside{&next_day, nullptr};
    const double* found =
        predefined_event_dates(HOLIDAY_THANKSGIVING, &key, &black_friday, &count, &kind, pool, &status, &shifted_outside);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(found[0], 22609);
    // Two events out: the outermost one's duration after reaches two days further back.
    EventDefinition two_after = point_event();
    two_after.resolved_dur_after = 3;
    const WindowLink outermost{&two_after, nullptr};
    const WindowLink middle{&next_day, &outermost};
    const EvaluationRange three_on = axis_of("DAY", 22612, 1);
    found = predefined_event_dates(HOLIDAY_THANKSGIVING, &key, &three_on, &count, &kind, pool, &status, &middle);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(found[0], 22609);
    // An outer event with a WEEK pulse and a week's shift: the window moves back a week.
    EventDefinition weekly = point_event();
    weekly.resolved_pulse = interval_named("WEEK");
    weekly.resolved_shift = 1;
    const WindowLink a_week_on{&weekly, nullptr};
    found = predefined_event_dates(HOLIDAY_THANKSGIVING, &key, &black_friday, &count, &kind, pool, &status, &a_week_on);
    EXPECT_EQ(count, 0);  // the week before the one holding 22610 is 22598 to 22604
    const EvaluationRange week_after = axis_of("DAY", 22616, 1);
    found = predefined_event_dates(HOLIDAY_THANKSGIVING, &key, &week_after, &count, &kind, pool, &status, &a_week_on);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(found[0], 22609);
    host_pool_destroy(pool);
    // Repeated timing values, on an observation and on a daily axis.
    std::int32_t obs_kind = TIMING_OBS;
    std::int64_t obs_count = 0;
    MemoryPool* obs_pool = create_event_pool();
    const IntervalSpec every3 = interval_named("OBS3");
    const EvaluationRange obs = axis_of("OBS", 1, 10);
    EventDefinition two_back = point_event();
    two_back.resolved_shift = 2;
    const WindowLink obs_outer{&two_back, nullptr};
    const double* thirds = simple_event_dates(2, &obs, &every3, &key, &obs_count, &obs_kind, obs_pool, &status, &obs_outer);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::vector<double>(thirds, thirds + obs_count), (std::vector<double>{-1, 2, 5, 8}));
    host_pool_destroy(obs_pool);
    std::int32_t date_kind = TIMING_DATE;
    std::int64_t date_count = 0;
    MemoryPool* date_pool = create_event_pool();
    EventDefinition three_on_shift = point_event();
    three_on_shift.resolved_shift = 3;
    const WindowLink date_outer{&three_on_shift, nullptr};
    const IntervalSpec year = interval_named("YEAR");
    const EvaluationRange june18 = axis_of("DAY", civil(2021, 6, 18), 1);
    EXPECT_TRUE(repeated(civil(2000, 6, 15), TIMING_DATE, "YEAR", key, june18).values.empty());
    const double* annual = simple_event_dates(civil(2000, 6, 15), &june18, &year, &key, &date_count, &date_kind,
                                              date_pool, &status, &date_outer);
    ASSERT_EQ(date_count, 1);
    EXPECT_EQ(annual[0], civil(2021, 6, 15));
    host_pool_destroy(date_pool);
}

// Fiscal quarters from 1 July, SEASON 1 to 4, over three fiscal years, with a gap of a
// month (June 2020) between the second and the third year.
std::string fiscal_quarters() {
    std::string rows = "BEGIN,END,SEASON\n";
    for (int fy = 2019; fy <= 2021; ++fy) {
        const unsigned months[] = {7, 10, 1, 4};
        for (int q = 0; q < 4; ++q) {
            const int y = q < 2 ? fy - 1 : fy;
            const double begin = civil(y, months[q], 1);
            double end = q == 3 ? civil(fy, 6, 30) : civil(q == 1 ? fy : y, months[q + 1], 1) - 1;
            if (fy == 2020 && q == 3) end = civil(2020, 5, 31);
            rows += std::to_string(static_cast<long long>(begin)) + ',' + std::to_string(static_cast<long long>(end)) +
                    ',' + std::to_string(q + 1) + '\n';
        }
    }
    return rows;
}

KeywordItem key(const char* text) {
    KeywordItem item{};
    item.length = static_cast<std::int16_t>(std::strlen(text));
    std::memset(item.text, ' ', sizeof item.text);
    std::memcpy(item.text, text, std::strlen(text));
    return item;
}

TEST(SeasonEventDates, TheBeginsOfACustomSeason) {
    refhost::BoundHost bound;
    bound.host.data_sets().put_work_member("FISCALQ", fiscal_quarters());
    bound.host.options()["INTERVALDS"] = "FISCALQ=FISCALQ";
    const EventDefinition point = point_event();
    MemoryPool* pool = create_event_pool();
    std::int64_t count = 0;
    std::int32_t kind = 0, status = 0;
    const EvaluationRange days = axis_of("DAY", civil(2018, 7, 1), 1096);
    KeywordItem second = key("FISCALQ_2");
    const double* begins = season_event_dates(DATEKEY_CUSTOM_BASE + 2, &second, &point, &days, &count, &kind, pool, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(kind, TIMING_DATE);
    ASSERT_NE(begins, nullptr);
    EXPECT_EQ(std::vector<double>(begins, begins + count),
              (std::vector<double>{civil(2018, 10, 1), civil(2019, 10, 1), civil(2020, 10, 1)}));
    KeywordItem bare = key("FISCALQ");
    EXPECT_EQ(season_event_dates(DATEKEY_CUSTOM_BASE + 2, &bare, &point, &days, &count, &kind, pool, &status), nullptr);
    EXPECT_EQ(status, DATES_NOT_CUSTOM_SEASON);
    KeywordItem built_in = key("MONTH_2");
    EXPECT_EQ(season_event_dates(DATEKEY_CUSTOM_BASE + 2, &built_in, &point, &days, &count, &kind, pool, &status), nullptr);
    EXPECT_EQ(status, DATES_NOT_CUSTOM_SEASON);
    KeywordItem fifth = key("FISCALQ_5");  // no period has it
    EXPECT_EQ(season_event_dates(DATEKEY_CUSTOM_BASE + 5, &fifth, &point, &days, &count, &kind, pool, &status), nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 0);
    // A repeated date every fiscal quarter: the same position in each quarter, none in the gap.
    const IntervalSpec quarter = interval_named("FISCALQ");
    kind = TIMING_DATE;
    const double* repeats = simple_event_dates(civil(2019, 7, 15), &days, &quarter, &point, &count, &kind, pool, &status);
    EXPECT_EQ(status, 0);
    ASSERT_NE(repeats, nullptr);
    EXPECT_EQ(count, 12);
    kind = TIMING_DATE;
    EXPECT_EQ(simple_event_dates(civil(2020, 6, 15), &days, &quarter, &point, &count, &kind, pool, &status), nullptr);
    EXPECT_EQ(status, EVAL_CANNOT_PLACE);  // the value lies in the gap
    host_pool_destroy(pool);
    EXPECT_TRUE(bound.host.leaks().empty()) << bound.host.leaks().front();
}

// A period's SEASON counts by its whole part, as the season indices take it: the key _2
// finds the quarters of SEASON 2.5 and 2.9 and not the one of 3; a name of 21 characters
// finds what a short one finds.
TEST(SeasonEventDates, ASeasonIsMatchedByItsWholePart) {
    refhost::BoundHost bound;
    std::string rows = "BEGIN,END,SEASON\n";
    const double seasons[] = {1, 2.5, 3, 2.9, 2};
    for (int q = 0; q < 5; ++q) {
        const double begin = civil(2019 + q / 4, 1 + 3 * (q % 4), 1);
        const double next = civil(2019 + (q + 1) / 4, 1 + 3 * ((q + 1) % 4), 1);
        char row[64];
        std::snprintf(row, sizeof row, "%.0f,%.0f,%g\n", begin, next - 1, seasons[q]);
        rows += row;
    }
    bound.host.data_sets().put_work_member("Q", rows);
    bound.host.options()["INTERVALDS"] = "FQ=Q FISCALYEARSOFTHEGROUP=Q";
    const EventDefinition point = point_event();
    const EvaluationRange days = axis_of("DAY", civil(2019, 1, 1), 455);
    MemoryPool* pool = create_event_pool();
    for (const char* name : {"FQ_2", "FISCALYEARSOFTHEGROUP_2"}) {
        std::int64_t count = 0;
        std::int32_t kind = 0, status = 0;
        KeywordItem second = key(name);
        const double* begins =
            season_event_dates(DATEKEY_CUSTOM_BASE + 2, &second, &point, &days, &count, &kind, pool, &status);
        EXPECT_EQ(status, 0) << name;
        ASSERT_NE(begins, nullptr) << name;
        EXPECT_EQ(std::vector<double>(begins, begins + count),
                  (std::vector<double>{civil(2019, 4, 1), civil(2019, 10, 1), civil(2020, 1, 1)}))
            << name;
    }
    host_pool_destroy(pool);
    EXPECT_TRUE(bound.host.leaks().empty()) << bound.host.leaks().front();
}

TEST(AlignWindowBounds, BoundsMovedTowardTheCustomPeriods) {
    refhost::BoundHost bound;
    bound.host.data_sets().put_work_member("FISCALQ", fiscal_quarters());
    // Two periods, 10-20 January and 10-20 February 2021.
    bound.host.data_sets().put_work_member(
        "TWOPER", "BEGIN,END\n" + std::to_string(static_cast<long long>(civil(2021, 1, 10))) + ',' +
                      std::to_string(static_cast<long long>(civil(2021, 1, 20))) + '\n' +
                      std::to_string(static_cast<long long>(civil(2021, 2, 10))) + ',' +
                      std::to_string(static_cast<long long>(civil(2021, 2, 20))) + '\n');
    bound.host.options()["INTERVALDS"] = "FISCALQ=FISCALQ TWOPER=TWOPER";
    const IntervalSpec quarter = interval_named("FISCALQ");
    const IntervalSpec two = interval_named("TWOPER");
    const double in_gap = civil(2020, 6, 10);
    const double jan22 = civil(2021, 1, 22), feb7 = civil(2021, 2, 7);
    struct Case {
        const IntervalSpec* interval;
        const char* letters;
        char direction;
        double bound;
        double steps;
        std::int32_t status;
        double moved;
    };
    const Case cases[] = {
        {&quarter, "B", 'P', in_gap, 0, 0, civil(2020, 7, 1)},     // the begin of the period after
        {&quarter, "E", 'N', in_gap, 0, 0, civil(2020, 5, 31)},    // the end of the period before
        {&quarter, "B", 'L', in_gap, 0, 0, civil(2020, 4, 1)},     // the begin of the period before
        {&quarter, "E", 'R', in_gap, 0, 0, civil(2020, 9, 30)},    // the end of the period after
        {&quarter, "B", 'C', in_gap, 0, 0, civil(2020, 7, 1)},     // 1 July is nearer than 1 April
        {&quarter, "E", 'C', in_gap, 0, 0, civil(2020, 5, 31)},    // 31 May is nearer than 30 September
        // 'C': the candidate nearer the bound, wherever the bound lies in the gap.
        {&two, "B", 'C', jan22, 0, 0, civil(2021, 1, 10)},  // 12 days back, not 19 on
        {&two, "B", 'C', feb7, 0, 0, civil(2021, 2, 10)},
        {&two, "E", 'C', feb7, 0, 0, civil(2021, 2, 20)},   // 13 days on, not 18 back
        {&two, "E", 'C', jan22, 0, 0, civil(2021, 1, 20)},
        {&two, "M", 'C', jan22, 0, 0, civil(2021, 1, 15)},  // the midpoints 15 January and 15 February
        {&two, "M", 'C', feb7, 0, 0, civil(2021, 2, 15)},
        {&quarter, "B", 'P', civil(2019, 8, 20), 1, 0, civil(2019, 10, 1)},
        // Before the data: one period further on; after it: one period back.
        {&quarter, "B", 'P', civil(2017, 1, 1), 0, 0, civil(2018, 7, 1)},
        {&quarter, "E", 'N', civil(2030, 1, 1), 0, 0, civil(2021, 6, 30)},
    };
    for (const Case& c : cases) {
        double b = c.bound, steps = c.steps;
        EXPECT_EQ(align_window_bounds(c.interval, c.letters, c.direction, &b, &steps), c.status)
            << c.letters << c.direction << c.bound;
        EXPECT_EQ(b, c.moved) << c.letters << c.direction << c.bound;
    }
    // Built-in intervals: a bound beyond the calendar is not found.
    const IntervalSpec year = interval_named("YEAR");
    double b = civil(2020, 6, 10), steps = 0;
    EXPECT_EQ(align_window_bounds(&year, "B", 'P', &b, &steps), 0);
    EXPECT_EQ(b, civil(2020, 1, 1));
    b = FIRST_VALID_DATE;
    steps = -1;
    EXPECT_EQ(align_window_bounds(&year, "B", 'P', &b, &steps), DATES_NO_WINDOW);
    EXPECT_TRUE(same_bits(steps, MISSING));
    EXPECT_TRUE(bound.host.faults().empty());
}

// Every allocation of the repeated dates failing in turn: reported with severity 9, nothing
// left behind, no array returned. (Custom intervals read INTERVALDS afresh on many paths,
// and the host keeps each copy for the task, which a sweep cannot tell from a leak.)
TEST(RepeatedDatesSweep, AllocationFailures) {
    const refhost::SweepReport report = refhost::sweep_allocations(
        [](refhost::SweepAttempt& attempt) -> std::string {
            refhost::BoundHost bound;
            const EventDefinition point = point_event();
            const EvaluationRange days = axis_of("DAY", 21185, 1826);
            const IntervalSpec year = interval_named("YEAR");
            const IntervalSpec month = interval_named("MONTH");
            std::int64_t yearly = 0, monthly = 0;
            std::int32_t kind = TIMING_DATE, status1 = 0, status2 = 0;
            MemoryPool* pool = create_event_pool();  // the caller's, made before the watch
            {
                const auto watch = attempt.watch(bound.host);
                simple_event_dates(kJuly4_2019, &days, &year, &point, &yearly, &kind, pool, &status1);
                kind = TIMING_DATE;
                if (status1 == 0) simple_event_dates(kJuly4_2019, &days, &month, &point, &monthly, &kind, pool, &status2);
                host_pool_destroy(pool);
            }
            if (attempt.failing() == 0) return status1 == 0 && status2 == 0 && yearly == 5 && monthly == 60 ? "" : "clean run";
            return status1 == EVAL_OUT_OF_MEMORY || status2 == EVAL_OUT_OF_MEMORY ? "" : "no failure";
        },
        {.severity = 9});
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_GT(report.allocations, 0);
}

}  // namespace
