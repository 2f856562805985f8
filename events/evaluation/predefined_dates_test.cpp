// Occurrences of holidays, n-th weekdays and seasons in the window of an axis.
#include "events/evaluation/predefined_dates.h"

#include <chrono>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "events/sets/event_set_internal.h"
#include "frame/missing.h"
#include "host/bound_host.h"
#include "interval/holidays.h"
#include "interval/interval_names.h"

namespace {

constexpr double kJan1_2019 = 21550;

EvaluationRange day_axis(double start, std::int64_t points) {
    EvaluationRange range{};
    parse_interval_name("DAY", 3, &range.axis.interval_record);
    range.start = start;
    range.points = points;
    return range;
}

EventDefinition point_event() {
    EventDefinition e{};
    e.resolved_dur_before = 1;
    e.resolved_dur_after = 1;
    return e;
}

struct Dates {
    std::vector<double> values;
    std::int32_t status = -99;
    std::int32_t kind = -1;
};

Dates dates_of(std::int32_t code, const EventDefinition* e, const EvaluationRange& range) {
    MemoryPool* pool = create_event_pool();
    Dates out;
    std::int64_t count = 0;
    const double* d = predefined_event_dates(code, e, &range, &count, &out.kind, pool, &out.status);
    if (d != nullptr) out.values.assign(d, d + count);
    return out;
}

// Days since 1 January 1960 from the standard library's civil calendar.
double civil(int y, unsigned m, unsigned d) {
    using namespace std::chrono;
    return static_cast<double>((sys_days{year{y} / month{m} / day{d}} - sys_days{year{1960} / January / 1}).count());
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
    // Two weeks from Sunday 5 January 2020: the two Mondays.
    EXPECT_EQ(dates_of(702, &e, day_axis(civil(2020, 1, 5), 14)).values,
              (std::vector<double>{civil(2020, 1, 6), civil(2020, 1, 13)}));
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
