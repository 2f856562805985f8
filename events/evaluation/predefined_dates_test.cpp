// Occurrences of holidays, n-th weekdays and seasons in the window of an axis.
#include "events/evaluation/predefined_dates.h"

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "events/testing/evaluation_testing.h"
#include "frame/allocation.h"
#include "frame/calendar.h"
#include "frame/missing.h"
#include "host/datasets.h"
#include "host/testing/bound_host.h"
#include "interval/holidays.h"
#include "interval/interval_names.h"

namespace {

constexpr double kJan1_2019 = 21550;

using evaluation_testing::civil;
using evaluation_testing::point_event;

EvaluationRange day_axis(double start, std::int64_t points) { return evaluation_testing::axis_of("DAY", start, points); }

struct Dates {
    std::vector<double> values;
    std::int32_t status = -99;
    std::int32_t kind = -1;
};

Dates dates_of(std::int32_t code, const EventDefinition* e, const EvaluationRange& range,
               DatesDemand demand = DATES_EVERY) {
    MemoryPool* pool = create_event_pool();
    Dates out;
    std::int64_t count = 0;
    const double* d = predefined_event_dates(code, e, &range, &count, &out.kind, pool, &out.status, nullptr, demand);
    if (d != nullptr) out.values.assign(d, d + count);
    return out;
}


TEST(PredefinedEventDates, ChristmasAndTheWindowWidenedByDurations) {
    refhost::BoundHost bound;
    const EvaluationRange range = day_axis(kJan1_2019, 1096);
    EventDefinition e = point_event();
    Dates christmas = dates_of(HOLIDAY_CHRISTMAS, &e, range);
    ASSERT_EQ(christmas.status, 0);
    EXPECT_EQ(christmas.kind, TIMING_DATE);
    EXPECT_EQ(christmas.values, (std::vector<double>{21908, 22274, 22639}));
    e.resolved_dur_after = 11;  // ten days after: a Christmas up to ten days before counts
    christmas = dates_of(HOLIDAY_CHRISTMAS, &e, range);
    EXPECT_EQ(christmas.values, (std::vector<double>{civil(2018, 12, 25), 21908, 22274, 22639}));
}

TEST(PredefinedEventDates, NthWeekdaysAgainstTheCivilCalendar) {
    refhost::BoundHost bound;
    const EvaluationRange year2021 = day_axis(civil(2021, 1, 1), 365);
    EventDefinition e = point_event();
    EXPECT_EQ(dates_of(9373, &e, year2021).values, std::vector<double>{22609});
    for (std::int32_t code = 9000; code < 9420; ++code) {
        const int r = code - 9000;
        const unsigned month = static_cast<unsigned>(r / 35 + 1);
        const unsigned weekday = static_cast<unsigned>(r % 35 / 5);  // 0 Sunday
        const int n = r % 35 % 5 + 1;
        using namespace std::chrono;
        const year_month_day ymd =
            n == 5 ? year_month_day{year{2021} / std::chrono::month{month} / std::chrono::weekday{weekday}[last]}
                   : year_month_day{year{2021} / std::chrono::month{month} / std::chrono::weekday{weekday}[static_cast<unsigned>(n)]};
        const Dates got = dates_of(code, &e, year2021);
        ASSERT_EQ(got.values.size(), 1u) << code;
        EXPECT_EQ(got.values[0], static_cast<double>((sys_days{ymd} - sys_days{year{1960} / January / 1}).count())) << code;
    }
}

TEST(PredefinedEventDates, SeasonsOfDaysMonthsAndWeeks) {
    refhost::BoundHost bound;
    EventDefinition e = point_event();
    // Two weeks from Sunday 5 January 2020: the window realigned with weeks from Monday
    // begins on Monday 30 December 2019, then the two Mondays of the axis.
    EXPECT_EQ(dates_of(702, &e, day_axis(civil(2020, 1, 5), 14)).values,
              (std::vector<double>{civil(2019, 12, 30), civil(2020, 1, 6), civil(2020, 1, 13)}));
    const EvaluationRange years = day_axis(civil(2019, 1, 1), 730);
    for (std::int32_t k = 1; k <= 12; ++k)
        EXPECT_EQ(dates_of(1200 + k, &e, years).values,
                  (std::vector<double>{civil(2019, static_cast<unsigned>(k), 1), civil(2020, static_cast<unsigned>(k), 1)}))
            << k;
    for (std::int32_t k = 1; k <= 4; ++k)
        EXPECT_EQ(dates_of(400 + k, &e, years).values.size(), 2u) << k;
    // ISO weeks: week k begins on the Monday std::chrono finds, kept inside the window.
    for (std::int32_t k = 1; k <= 53; ++k) {
        std::vector<double> want;
        for (int y : {2019, 2020, 2021}) {
            using namespace std::chrono;
            const sys_days jan4{year{y} / January / 4};
            const sys_days monday = jan4 - (weekday{jan4} - Monday) + days{7 * (k - 1)};
            const double d = static_cast<double>((monday - sys_days{year{1960} / January / 1}).count());
            const bool long_year = year_month_day{sys_days{year{y + 1} / January / 4} -
                                                  (weekday{sys_days{year{y + 1} / January / 4}} - Monday)} !=
                                   year_month_day{monday};
            if (d >= years.start && d < years.start + 730 && (k < 53 || long_year)) want.push_back(d);
        }
        EXPECT_EQ(dates_of(5200 + k, &e, years).values, want) << k;
    }
}

// A season's starts over a daily axis, for an event of POINT durations but the one after.
struct SeasonCase {
    const char* what;
    std::int32_t code;
    double start;
    std::int64_t points;
    std::int32_t dur_after;  // 0 unbounded, 1 none
    const char* pulse;       // or null
    std::vector<double> dates;
};

template <std::size_t N>
void expect_season_starts(const SeasonCase (&cases)[N]) {
    for (const SeasonCase& c : cases) {
        SCOPED_TRACE(c.what);
        EventDefinition e = point_event();
        e.resolved_dur_after = c.dur_after;
        if (c.pulse != nullptr) {
            parse_interval_name(c.pulse, static_cast<int>(std::strlen(c.pulse)), &e.resolved_pulse);
        }
        const Dates got = dates_of(c.code, &e, day_axis(c.start, c.points));
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.values, c.dates);
    }
}

// Seasons whose period holding the window's start begins before 1 January 1582: the
// occurrences start with the first period inside the calendar. The window may start there
// itself or be widened back to its first weeks by a duration or a pulse.
TEST(PredefinedEventDates, SeasonsNearTheStartOfTheCalendar) {
    refhost::BoundHost bound;
    using namespace std::chrono;
    const double first = civil(1582, 1, 1);
    ASSERT_EQ(first, -138061);
    const double hour = 3600;
    // The weekday season of 2 January 1582: its week began before 1582.
    const auto sunday_based = weekday{sys_days{year{1582} / January / 2}}.c_encoding();
    const std::int32_t second_day_season = 701 + static_cast<std::int32_t>(sunday_based);
    const SeasonCase cases[] = {
        {"February", 1202, first, 40, 1, nullptr, {civil(1582, 2, 1)}},
        {"second quarter", 402, first, 120, 1, nullptr, {civil(1582, 4, 1)}},
        {"second half-year", 202, first, 200, 1, nullptr, {civil(1582, 7, 1)}},
        {"second ten days", 1002, first, 30, 1, nullptr, {civil(1582, 1, 11)}},
        {"second half-month", 1502, first, 30, 1, nullptr, {civil(1582, 1, 16)}},
        {"weekday of 2 January", second_day_season, first, 14, 1, nullptr, {civil(1582, 1, 2), civil(1582, 1, 9)}},
        {"fifth hour", 2405, first, 2, 1, nullptr, {first * 86400 + 4 * hour, (first + 1) * 86400 + 4 * hour}},
        // The axis starts on 10 February; ten days after reach back to 31 January.
        {"February, widened by a duration", 1202, civil(1582, 2, 10), 10, 11, nullptr, {civil(1582, 2, 1)}},
        // One MONTH pulse after reaches back to 1 January.
        {"February, widened by a pulse", 1202, civil(1582, 2, 15), 5, 2, "MONTH", {civil(1582, 2, 1)}},
        {"January", 1201, first, 40, 1, nullptr, {first}},
    };
    expect_season_starts(cases);
}

// ISO week 1 may start in the last days of December: at the end of a window it is the
// first week of the next year.
TEST(PredefinedEventDates, IsoWeekOneStartingInDecember) {
    refhost::BoundHost bound;
    EventDefinition e = point_event();
    struct Case {
        double start;
        std::int64_t points;
        std::vector<double> dates;
    };
    const Case cases[] = {
        {civil(2013, 12, 1), 31, {civil(2013, 12, 30)}},
        {civil(2019, 12, 1), 31, {civil(2019, 12, 30)}},
        {civil(2014, 12, 29), 1, {civil(2014, 12, 29)}},
        {civil(2013, 1, 1), 730, {civil(2013, 12, 30), civil(2014, 12, 29)}},
        // Week 1 of 2021 starts on 4 January.
        {civil(2020, 12, 1), 31, {}},
    };
    for (const Case& c : cases) {
        const Dates got = dates_of(5201, &e, day_axis(c.start, c.points));
        EXPECT_EQ(got.status, 0) << c.start;
        EXPECT_EQ(got.values, c.dates) << c.start;
    }
}

// Period starts over 2019 and 2020 from the civil calendar: the first day of each month
// given by `month_of(k)` and `day_of(k)` in both years.
template <class Month, class Day>
std::vector<double> starts_in_two_years(Month month_of, Day day_of, std::int32_t k) {
    return {civil(2019, month_of(k), day_of(k)), civil(2020, month_of(k), day_of(k))};
}

TEST(PredefinedEventDates, QuarterHalfYearTenDayAndSemimonthSeasons) {
    refhost::BoundHost bound;
    EventDefinition e = point_event();
    const EvaluationRange years = day_axis(civil(2019, 1, 1), 731);
    auto first_day = [](std::int32_t) { return 1u; };
    struct Row {
        std::int32_t first, count;
        unsigned (*month)(std::int32_t);
        unsigned (*day)(std::int32_t);
    };
    const Row rows[] = {
        {400, 4, [](std::int32_t k) { return static_cast<unsigned>(3 * k - 2); }, nullptr},
        {200, 2, [](std::int32_t k) { return static_cast<unsigned>(6 * k - 5); }, nullptr},
        {1000, 36, [](std::int32_t k) { return static_cast<unsigned>((k - 1) / 3 + 1); },
         [](std::int32_t k) { return static_cast<unsigned>(1 + 10 * ((k - 1) % 3)); }},
        {1500, 24, [](std::int32_t k) { return static_cast<unsigned>((k - 1) / 2 + 1); },
         [](std::int32_t k) { return (k - 1) % 2 == 0 ? 1u : 16u; }},
    };
    for (const Row& row : rows) {
        for (std::int32_t k = 1; k <= row.count; ++k) {
            const Dates got = dates_of(row.first + k, &e, years);
            ASSERT_EQ(got.status, 0) << row.first + k;
            EXPECT_EQ(got.kind, TIMING_DATE);
            const std::vector<double> want =
                row.day != nullptr ? starts_in_two_years(row.month, row.day, k)
                                   : starts_in_two_years(row.month, first_day, k);
            EXPECT_EQ(got.values, want) << row.first + k;
        }
    }
}

// Weekday seasons (701 Sunday to 707 Saturday) and weeks that begin on Sunday, week 1
// being the one that holds the year's first Sunday.
TEST(PredefinedEventDates, WeekdayAndSundayWeekSeasons) {
    refhost::BoundHost bound;
    EventDefinition e = point_event();
    // From a Sunday: the window realigned with the weeks that begin on weekday k starts on
    // the weekday k before the axis (Sunday: the axis start itself).
    const EvaluationRange fortnight = day_axis(civil(2020, 1, 5), 14);
    for (std::int32_t k = 1; k <= 7; ++k) {
        const double first = civil(2020, 1, 4 + static_cast<unsigned>(k));
        std::vector<double> want{first, first + 7};
        if (k > 1) want.insert(want.begin(), first - 7);
        EXPECT_EQ(dates_of(700 + k, &e, fortnight).values, want) << 700 + k;
    }
    const EvaluationRange years = day_axis(civil(2019, 1, 1), 731);
    using namespace std::chrono;
    for (std::int32_t k = 1; k <= 53; ++k) {
        std::vector<double> want;
        for (int y : {2019, 2020}) {
            const sys_days first_sunday{year{y} / January / Sunday[1]};
            const sys_days d = first_sunday + days{7 * (k - 1)};
            if (year_month_day{d}.year() == year{y})
                want.push_back(static_cast<double>((d - sys_days{year{1960} / January / 1}).count()));
        }
        EXPECT_EQ(dates_of(5300 + k, &e, years).values, want) << 5300 + k;
    }
}

// Week 53 of the calendar's last year would begin in 20001: the week check cannot place it,
// and it is dropped like a candidate of another week, the weeks 53 before it kept.
TEST(PredefinedEventDates, AWeek53BeyondTheCalendarIsDropped) {
    refhost::BoundHost bound;
    EventDefinition e = point_event();
    // 1 January 19990 and 20000 (years divisible by 4000 are common years here, so these are
    // not the days std::chrono counts).
    constexpr double kJan1_19990 = 6585319, kJan1_20000 = 6588971;
    const auto to_the_end = static_cast<std::int64_t>(LAST_VALID_DATE - kJan1_19990 + 1);
    const Dates weeks = dates_of(5353, &e, day_axis(kJan1_19990, to_the_end));  // was status 15, no dates
    EXPECT_EQ(weeks.status, 0);
    EXPECT_EQ(weeks.values, dates_of(5353, &e, day_axis(kJan1_19990, kJan1_20000 - kJan1_19990)).values);
    ASSERT_EQ(weeks.values.size(), 2U);
    EXPECT_EQ(weeks.values.back(), 6588605);  // 31 December 19998
}

TEST(PredefinedEventDates, HourMinuteAndSecondSeasonsAreDatetimes) {
    refhost::BoundHost bound;
    EventDefinition e = point_event();
    const double midnight = civil(2020, 3, 1) * 86400.0;
    struct Row {
        const char* axis;
        std::int64_t points;
        std::int32_t first, count;
        double period, cycle;  // seconds of one season and of the cycle
    };
    const Row rows[] = {
        {"DAY", 3, 2400, 24, 3600, 86400},       // 1 to 3 March: three days of hours
        {"DTHOUR", 3, 6000, 60, 60, 3600},       // three hours of minutes
        {"DTMINUTE", 3, 3600, 60, 1, 60},        // three minutes of seconds
    };
    for (const Row& row : rows) {
        EvaluationRange range{};
        parse_interval_name(row.axis, static_cast<int>(std::strlen(row.axis)), &range.axis.interval_record);
        range.start = range.axis.interval_record.domain == DOMAIN_SECONDS ? midnight : civil(2020, 3, 1);
        range.points = row.points;
        for (std::int32_t k = 1; k <= row.count; ++k) {
            const Dates got = dates_of(row.first + k, &e, range);
            ASSERT_EQ(got.status, 0) << row.axis << " " << row.first + k;
            EXPECT_EQ(got.kind, TIMING_DATETIME);
            std::vector<double> want;
            for (int c = 0; c < 3; ++c) want.push_back(midnight + c * row.cycle + (k - 1) * row.period);
            EXPECT_EQ(got.values, want) << row.axis << " " << row.first + k;
        }
    }
}

// Retail months begin on the Monday of an ISO week, after whole runs of weeks from the
// start of the ISO week-numbering year: 4-4-5, 4-5-4 or 5-4-4 weeks in each quarter.
TEST(PredefinedEventDates, RetailMonthAndQuarterSeasons) {
    refhost::BoundHost bound;
    EventDefinition e = point_event();
    const EvaluationRange years = day_axis(civil(2019, 1, 1), 731);
    using namespace std::chrono;
    auto iso_year_start = [](int y) {
        const sys_days jan4{year{y} / January / 4};
        return jan4 - (weekday{jan4} - Monday);
    };
    struct Calendar {
        int runs[3];
        std::int32_t month_first, quarter_first;
    };
    const Calendar calendars[] = {{{4, 4, 5}, 1300, 370}, {{4, 5, 4}, 1350, 380}, {{5, 4, 4}, 1400, 390}};
    for (const Calendar& cal : calendars) {
        int weeks_before[12];
        for (int m = 0, sum = 0; m < 12; sum += cal.runs[m % 3], ++m) weeks_before[m] = sum;
        auto expected = [&](int month) {  // 1-based retail month
            std::vector<double> want;
            for (int y : {2019, 2020, 2021}) {
                const sys_days d = iso_year_start(y) + days{7 * weeks_before[month - 1]};
                const double date = static_cast<double>((d - sys_days{year{1960} / January / 1}).count());
                if (date >= years.start && date < years.start + 731) want.push_back(date);
            }
            return want;
        };
        for (std::int32_t k = 1; k <= 12; ++k)
            EXPECT_EQ(dates_of(cal.month_first + k, &e, years).values, expected(k)) << cal.month_first + k;
        for (std::int32_t k = 1; k <= 4; ++k)
            EXPECT_EQ(dates_of(cal.quarter_first + k, &e, years).values, expected(3 * k - 2))
                << cal.quarter_first + k;
    }
}

// Fiscal years from 1 July as a custom interval: one row per year from `first` to `last`.
std::string fiscal_years(int first, int last) {
    std::string rows = "BEGIN,END\n";
    for (int y = first; y <= last; ++y) {
        rows += std::to_string(static_cast<long long>(civil(y - 1, 7, 1)));
        rows += ',';
        rows += std::to_string(static_cast<long long>(civil(y, 6, 30)));
        rows += '\n';
    }
    return rows;
}

// On an axis of a custom interval, a first period before the table's data or a last period
// open after it still gives the occurrences of the window the table can place: the axis
// start stands for an unknown begin, the open period's begin for an unknown end.
TEST(PredefinedEventDates, ChristmasOnCustomIntervalAxes) {
    refhost::BoundHost bound;
    bound.host.data_sets().put_work_member("ENDS", fiscal_years(2019, 2020));    // ends inside
    bound.host.data_sets().put_work_member("STARTS", fiscal_years(2020, 2021));  // starts inside
    bound.host.data_sets().put_work_member("COVERS", fiscal_years(2017, 2023));
    bound.host.options()["INTERVALDS"] = "ENDS=ENDS STARTS=STARTS COVERS=COVERS";
    const auto christmas = [](std::initializer_list<int> years) {
        std::vector<double> out;
        for (int y : years) out.push_back(civil(y, 12, 25));
        return out;
    };
    struct Case {
        const char* interval;
        double start;
        std::int64_t points;
        std::int32_t dur_after;  // 0: no event attributes
        std::int32_t status;
        std::vector<double> dates;
    };
    const Case cases[] = {
        // Inside the table: aligned to whole fiscal years, widened by one year back.
        {"COVERS", civil(2019, 10, 1), 3, 1, 0, christmas({2019, 2020, 2021})},
        {"COVERS", civil(2019, 10, 1), 3, 2, 0, christmas({2018, 2019, 2020, 2021})},
        {"COVERS", civil(2019, 10, 1), 3, 0, 0, christmas({2019, 2020, 2021})},
        // The last period is the open one after the data: the window ends at its begin.
        {"ENDS", civil(2018, 7, 1), 3, 1, 0, christmas({2018, 2019})},
        {"ENDS", civil(2018, 7, 1), 3, 0, 0, christmas({2018, 2019})},
        {"ENDS", civil(2020, 9, 1), 1, 1, 0, {}},
        // A period beyond the open one has no bound at all.
        {"ENDS", civil(2018, 7, 1), 4, 1, -4, {}},
        // The first period lies before the data: the axis start stands.
        {"STARTS", civil(2018, 12, 1), 3, 1, 0, christmas({2018, 2019, 2020})},
        {"STARTS", civil(2018, 12, 26), 3, 1, 0, christmas({2019, 2020})},
        {"STARTS", civil(2018, 12, 26), 3, 0, 0, christmas({2019, 2020})},
        // Widening back into the stretch before the data keeps the bound it started from.
        {"STARTS", civil(2019, 7, 1), 2, 2, 0, christmas({2019, 2020})},
    };
    for (const Case& c : cases) {
        EvaluationRange range{};
        parse_interval_name(c.interval, static_cast<int>(std::strlen(c.interval)), &range.axis.interval_record);
        ASSERT_EQ(range.axis.interval_record.kind, KIND_CUSTOM);
        range.start = c.start;
        range.points = c.points;
        EventDefinition e = point_event();
        e.resolved_dur_after = c.dur_after;
        const Dates got = dates_of(HOLIDAY_CHRISTMAS, c.dur_after != 0 ? &e : nullptr, range);
        std::string where = c.interval;
        where += " from ";
        where += std::to_string(c.start);
        where += " over ";
        where += std::to_string(c.points);
        where += " after ";
        where += std::to_string(c.dur_after);
        EXPECT_EQ(got.status, c.status) << where;
        EXPECT_EQ(got.values, c.dates) << where;
        if (c.status == 0) {
            EXPECT_EQ(got.kind, TIMING_DATE) << where;
        }
    }
    // A custom pulse on a daily axis widens the window by whole fiscal years.
    EventDefinition by_year = point_event();
    parse_interval_name("COVERS", 6, &by_year.resolved_pulse);
    by_year.resolved_dur_after = 2;
    EXPECT_EQ(dates_of(HOLIDAY_CHRISTMAS, &by_year, day_axis(civil(2019, 10, 1), 30)).values,
              christmas({2018, 2019}));
    EXPECT_TRUE(bound.host.faults().empty());
}

// Seasons of months, quarters, half-years, half-months, ten-day periods and weekdays are
// looked for in the window realigned with their interval: the season holding the axis start
// is found, whether the duration after it is unbounded or not.
TEST(PredefinedEventDates, SeasonStartsInTheRealignedWindow) {
    refhost::BoundHost bound;
    const SeasonCase cases[] = {
        {"first half-year over 602 days from 10 January 1586", 201, civil(1586, 1, 10), 602, 1, nullptr,
         {civil(1586, 1, 1), civil(1587, 1, 1)}},
        {"May, seen on 15 May", 1205, civil(2021, 5, 15), 1, 0, nullptr, {civil(2021, 5, 1)}},
        {"May, seen on 15 June", 1205, civil(2021, 6, 15), 1, 0, nullptr, {}},
        {"Friday, seen on Monday 27 December", 706, civil(2021, 12, 27), 1, 0, nullptr, {civil(2021, 12, 24)}},
        {"second quarter, seen on 15 April", 402, civil(2021, 4, 15), 1, 1, nullptr, {civil(2021, 4, 1)}},
        // Quarters from February: the one holding 15 April began on 1 February.
        {"first quarter of QTR.2, seen on 15 April", 401, civil(2021, 4, 15), 1, 1, "QTR.2", {civil(2021, 2, 1)}},
        {"second half-month, seen on 20 January", 1502, civil(2021, 1, 20), 1, 0, nullptr, {civil(2021, 1, 16)}},
        {"second ten days, seen on 15 January", 1002, civil(2021, 1, 15), 1, 0, nullptr, {civil(2021, 1, 11)}},
        {"third ten days, seen on 15 January", 1003, civil(2021, 1, 15), 1, 0, nullptr, {}},
    };
    expect_season_starts(cases);
}

// Asked for the first occurrence in each axis period, a season of seconds or minutes gives
// one a day on a daily axis, one an hour on an hourly one; a weekly season on a daily axis
// is unchanged. Asked for every occurrence where they are more than can be held (a minute's
// 7th second over 41 years: 21,565,442 slots of 8 bytes), the size asked for is reported
// with 1016, severity 9.
TEST(PredefinedEventDates, FirstOccurrencePerAxisPeriodAndTheCap) {
    refhost::BoundHost bound;
    EventDefinition e = point_event();
    const double first = civil(2000, 1, 1);
    const EvaluationRange years = day_axis(first, 14976);  // 2000 to 2040
    const Dates daily = dates_of(3607, &e, years, DATES_FIRST_PER_AXIS_PERIOD);
    ASSERT_EQ(daily.status, 0);
    EXPECT_EQ(daily.kind, TIMING_DATETIME);
    ASSERT_EQ(daily.values.size(), 14976u);
    for (std::size_t i = 0; i < daily.values.size(); ++i)
        ASSERT_EQ(daily.values[i], (first + static_cast<double>(i)) * 86400 + 6) << i;

    const double midnight = civil(2020, 3, 1) * 86400;
    EvaluationRange hours = evaluation_testing::axis_of("DTHOUR", midnight, 3);
    EXPECT_EQ(dates_of(3607, &e, hours, DATES_FIRST_PER_AXIS_PERIOD).values,
              (std::vector<double>{midnight + 6, midnight + 3606, midnight + 7206}));
    EXPECT_EQ(dates_of(3607, &e, hours).values.size(), 180u);
    EXPECT_EQ(dates_of(702, &e, day_axis(civil(2020, 1, 6), 14), DATES_FIRST_PER_AXIS_PERIOD).values,
              (std::vector<double>{civil(2020, 1, 6), civil(2020, 1, 13)}));

    ASSERT_TRUE(bound.host.journal().empty());
    const Dates every = dates_of(3607, &e, years);
    EXPECT_EQ(every.status, EVAL_OUT_OF_MEMORY);
    EXPECT_TRUE(every.values.empty());
    evaluation_testing::expect_size_refused(bound.host, 172523536);
}

TEST(PredefinedEventDates, FailuresAndObservationAxes) {
    refhost::BoundHost bound;
    EventDefinition e = point_event();
    EXPECT_EQ(dates_of(4, &e, day_axis(kJan1_2019, 10)).status, 13);
    EvaluationRange obs{};
    parse_interval_name("OBS", 3, &obs.axis.interval_record);
    obs.start = 1;
    obs.points = 24;
    EXPECT_EQ(dates_of(HOLIDAY_CHRISTMAS, &e, obs).status, 22);
    obs.axis.season_count = 12;
    const Dates season = dates_of(103, &e, obs);
    EXPECT_EQ(season.status, 0);
    EXPECT_EQ(season.kind, TIMING_OBS);
    EXPECT_FALSE(season.values.empty());
    obs.axis.season_count = 0;  // no cycle: never a division by zero
    EXPECT_EQ(dates_of(103, &e, obs).status, 13);
    EXPECT_EQ(dates_of(HOLIDAY_CHRISTMAS, &e, day_axis(MISSING, 10)).status, -4);
    std::int64_t count = 0;
    std::int32_t kind = 0, status = 0;
    const EvaluationRange range = day_axis(kJan1_2019, 10);
    EXPECT_EQ(predefined_event_dates(HOLIDAY_CHRISTMAS, &e, &range, &count, &kind, nullptr, &status), nullptr);
    EXPECT_EQ(status, 1);
}

}  // namespace
