/*
 * Checks the seasonal-cycle routines with table-driven gtest cases: default cycles and their
 * season counts, cycles asked for by count, by name or both, week-year folding when advancing and
 * counting, scaling of intervals, and copying of seasonal records. Each test keeps a
 * refhost::BoundHost alive for its whole body. Records come from parse_interval_name through
 * parsed, and names are compared as the raw stored bytes through the local name_of, so an expected
 * "" means a cleared name.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/testing/bound_host.h"
#include "interval/testing/arith_test_util.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "interval/seasonal.h"

namespace {

using arith_test::day;

// A parse failure is recorded as a non-fatal failure naming the input, and the test goes on with
// whatever the parser left in the zero-initialized record.
IntervalSpec parsed(const char* name) {
    IntervalSpec interval{};
    EXPECT_EQ(parse_interval_name(name, -1, &interval), NAME_OK) << name;
    return interval;
}

// Uses the record's stored name bytes, not the printed form, so stored names such as "YEAR2." must
// match exactly; a negative length counts as an empty name.
std::string name_of(const IntervalSpec& interval) {
    return std::string(interval.name, interval.name_length < 0 ? 0 : interval.name_length);
}

// status follows CycleStatus (0 found, 1 none, 2 bad arguments); cycle is "" and seasons 0 when no
// cycle is expected.
struct CycleCase {
    const char* interval;
    int status;
    const char* cycle;
    int seasons;
};

// The counts follow from how evenly the period divides its cycle: MONTH4 gives 12/4 = 3 seasons in
// YEAR, HOUR8 gives 24/8 = 3 in DTDAY, SECOND15 gives 60/15 = 4. MONTH5 and MINUTE7 do not divide
// evenly, so they get status 1, a cleared cycle and 0 seasons.
TEST(DefaultSeasonCycle, TableAndMeasuredCounts) {
    refhost::BoundHost bound;
    const CycleCase cases[] = {
        {"MONTH", 0, "YEAR", 12},      {"MONTH4", 0, "YEAR", 3},     {"MONTH5", 1, "", 0},
        {"MONTH12", 0, "YEAR", 1},     {"DTMONTH", 0, "DTYEAR", 12}, {"DTHOUR", 0, "DTDAY", 24},
        {"HOUR", 0, "DTDAY", 24},      {"HOUR5", 1, "", 0},          {"HOUR8", 0, "DTDAY", 3},
        {"SECOND15", 0, "DTMINUTE", 4}, {"MINUTE7", 1, "", 0},       {"DAY", 0, "WEEK", 7},
        {"WEEKDAY17W", 0, "WEEK", 5},  {"WEEKDAY1W", 0, "WEEK", 6},  {"WEEKDAY3", 0, "WEEK", 5},
        {"WEEK", 0, "YEAR", 52},       {"WEEK26", 0, "YEAR", 2},     {"WEEKV", 0, "YEARV", 52},
        {"TENDAY", 0, "YEAR", 36},     {"SEMIMONTH", 0, "YEAR", 24}, {"QTR", 0, "YEAR", 4},
        {"QTR2", 0, "YEAR", 2},        {"SEMIYEAR", 0, "YEAR", 2},   {"YEAR", 0, "YEAR", 1},
        {"R445MON", 0, "R445YR", 12},  {"R544QTR", 0, "R544YR", 4},  {"YEARV", 0, "YEARV", 1},
        {"DTR454MON", 0, "DTR454YR", 12}, {"OBS", 1, "", 0},         {"NONE", 2, "", 0},
    };
    for (const CycleCase& c : cases) {
        const IntervalSpec interval = parsed(c.interval);
        IntervalSpec cycle{};
        // Starts from -7 so that each case shows the routine writes the count on every status,
        // including the 0 on CYCLE_NONE.
        std::int32_t seasons = -7;
        EXPECT_EQ(default_season_cycle(&interval, 0, &cycle, &seasons), c.status) << c.interval;
        EXPECT_EQ(name_of(cycle), c.cycle) << c.interval;
        EXPECT_EQ(seasons, c.seasons) << c.interval;
    }
}

// A null cycle pointer still zeroes a non-null count, which is why seasons goes from 5 to 0 here.
TEST(DefaultSeasonCycle, NullArguments) {
    refhost::BoundHost bound;
    const IntervalSpec month = parsed("MONTH");
    IntervalSpec cycle{};
    std::int32_t seasons = 5;
    EXPECT_EQ(default_season_cycle(&month, 0, nullptr, &seasons), 2);
    EXPECT_EQ(seasons, 0);
    EXPECT_EQ(default_season_cycle(&month, 0, &cycle, nullptr), 2);
    EXPECT_EQ(default_season_cycle(nullptr, 0, &cycle, &seasons), 2);
}

// count_in is an input. WEEK with 53 asks for the 53-week year. WEEKV defaults to 53 and 52
// selects the 52-week form. MONTH ignores the 7 and keeps 12. A bare OBS gets the cycle named
// OBS1.
TEST(DefaultCycleOfInterval, WeeksAndObservations) {
    refhost::BoundHost bound;
    struct Case {
        const char* interval;
        std::int32_t count_in;
        const char* cycle;
        int seasons;
    };
    const Case cases[] = {
        {"WEEK", 0, "YEAR", 52},   {"WEEK", 53, "YEAR", 53},  {"WEEKV", 0, "YEARV", 53},
        {"WEEKV", 52, "YEARV", 52}, {"OBS5", 0, "OBS5", 1},   {"OBS", 0, "OBS1", 1},
        {"MONTH", 7, "YEAR", 12},
    };
    for (const Case& c : cases) {
        SeasonalIntervalSpec record = seasonal_of(parsed(c.interval));
        IntervalSpec cycle{};
        std::int32_t seasons = c.count_in;
        EXPECT_EQ(default_cycle_of_interval(&record, 0, &cycle, &seasons), 0) << c.interval;
        EXPECT_EQ(name_of(cycle), c.cycle) << c.interval;
        EXPECT_EQ(seasons, c.seasons) << c.interval;
    }
}

// seasons is checked on status 0 and 1; a status-2 row gives the count only for information.
struct ResolveCase {
    const char* interval;
    std::int32_t requested;
    const char* season;  // requested cycle name, or null
    int status;
    const char* cycle;   // name of the cycle record on status 0
    int seasons;         // season count of the record afterwards
};

// A count alone picks the named cycle of that many periods (MONTH 3 is QTR, WEEK 104 is YEAR2.). A
// name alone takes that cycle's count. A count and a name must agree: 3 months fit QTR, but 4 do
// not and give status 2. OBS12 for MONTH resolves to YEAR. WEEK is not a cycle of MONTH, so it
// gives status 1.
TEST(ResolveSeasonality, CountsNamesAndBoth) {
    refhost::BoundHost bound;
    const ResolveCase cases[] = {
        {"MONTH", 0, nullptr, 0, "YEAR", 12},
        {"MONTH", 3, nullptr, 0, "QTR", 3},
        {"MONTH", 12, nullptr, 0, "YEAR", 12},
        {"MONTH", 1, nullptr, 0, "MONTH", 1},
        {"WEEK", 52, nullptr, 0, "YEAR", 52},
        {"R445MON", 3, nullptr, 0, "R445QTR", 3},
        {"R445MON", 12, nullptr, 0, "R445YR", 12},
        {"DTMONTH", 3, nullptr, 0, "DTQTR", 3},
        {"WEEK", 104, nullptr, 0, "YEAR2.", 104},
        {"MONTH", 0, "QTR", 0, "QTR", 3},
        {"MONTH", 0, "qtr", 0, "QTR", 3},
        {"MONTH", 0, "WEEK", 1, nullptr, 0},
        {"MONTH", 4, "QTR", 2, nullptr, 3},
        {"MONTH", 3, "QTR", 0, "QTR", 3},
        {"MONTH", 0, "OBS12", 0, "YEAR", 12},
        {"MONTH", 5, "OBS12", 2, nullptr, 0},
        {"DTHOUR", 0, "DTDAY", 0, "DTDAY", 24},
        {"WEEKDAY", 0, "WEEK", 0, "WEEK", 5},
        {"WEEKDAY17W", 0, "WEEK", 0, "WEEK", 5},
        {"WEEK", 0, "YEAR", 0, "YEAR", 52},
        {"WEEKV", 0, "YEARV", 0, "YEARV", 53},
        {"NONE", 0, nullptr, 0, "NONE", 0},
        {"MONTH5", 0, nullptr, 1, nullptr, 0},
    };
    for (const ResolveCase& c : cases) {
        SeasonalIntervalSpec cycle{};
        SeasonalIntervalSpec record = seasonal_of(parsed(c.interval));
        // Pointing record.cycle at the local record puts the resolved cycle there instead of in a
        // scratch record. With no season name, the zero-filled record stands as the request.
        record.cycle = &cycle;
        if (c.season != nullptr) cycle.interval_record = parsed(c.season);
        const std::int32_t requested = c.requested;
        const std::string what = std::string(c.interval) + " " + std::to_string(c.requested) + " " +
                                 (c.season != nullptr ? c.season : "-");
        // The requested cycle is handed over in the cycle record itself, as INTSEAS does.
        EXPECT_EQ(resolve_seasonality(&record, 0, &cycle.interval_record, &requested), c.status) << what;
        // The cycle name is defined only on success; on failure the cycle record may hold the
        // unresolved request.
        if (c.status == 0) {
            EXPECT_EQ(name_of(cycle.interval_record), c.cycle) << what;
        }
        if (c.status != 2) {
            EXPECT_EQ(record.season_count, c.seasons) << what;
        }
    }
}

// With no cycle record and no request, QTR still gets its default count of 4 in
// record.season_count; a null record is CYCLE_BAD_ARGS.
TEST(ResolveSeasonality, WithoutCycleRecordOrRecord) {
    refhost::BoundHost bound;
    SeasonalIntervalSpec record = seasonal_of(parsed("QTR"));
    EXPECT_EQ(resolve_seasonality(&record, 0, nullptr, nullptr), 0);
    EXPECT_EQ(record.season_count, 4);
    EXPECT_EQ(resolve_seasonality(nullptr, 0, nullptr, nullptr), 2);
}

// Week year 2020 has 53 Sunday-weeks (29 December 2019 to 2 January 2021); 2019 has 52.
TEST(WeeksInYears, FiftyThreeWeekYears) {
    refhost::BoundHost bound;
    SeasonalIntervalSpec year{};
    year.interval_record = parsed("YEAR");
    SeasonalIntervalSpec week = seasonal_of(parsed("WEEK"));
    // year is the cycle of week, and week is passed as the base when year is advanced, so year
    // boundaries fall on week starts.
    week.cycle = &year;

    // Cycle-year starts: the year after a 53-week year begins 7 days early.
    EXPECT_EQ(advance_in_cycle(&year, day(2020, 6, 1), 0, &week), day(2019, 12, 29));
    // Sunday 29 December 2019 plus 52 weeks (364 days, with leap 2020) is 27 December 2020, so the
    // folded cycle year ends after 52 seasons.
    EXPECT_EQ(advance_in_cycle(&year, day(2020, 6, 1), 1, &week), day(2020, 12, 27));
    EXPECT_EQ(advance_in_cycle(&year, day(2020, 12, 28), 0, &week), day(2020, 12, 27));
    EXPECT_EQ(advance_in_cycle(&year, day(2021, 6, 1), -1, &week), day(2019, 12, 29));

    // The 53rd week starts the next cycle year; the 52nd stays the year's last season.
    EXPECT_EQ(advance_in_cycle(&week, day(2020, 12, 28), 0, nullptr), day(2020, 12, 27));
    EXPECT_EQ(advance_in_cycle(&week, day(2020, 12, 21), 0, nullptr), day(2020, 12, 20));
    EXPECT_EQ(advance_in_cycle(&week, day(2020, 12, 20), 1, nullptr), day(2020, 12, 27));
    // Both days are in the cycle year that begins on 27 December 2020, and the week boundary
    // between them is not counted.
    EXPECT_EQ(count_in_cycle(&week, day(2020, 12, 28), day(2021, 1, 4), nullptr), 0);
    EXPECT_EQ(count_in_cycle(&week, day(2020, 12, 20), day(2020, 12, 28), nullptr), 1);
    // The span is 735 days, 105 calendar weeks, yet only 104 = 2 x 52 boundaries are counted: the
    // 53rd week of 2020 adds none of its own.
    EXPECT_EQ(count_in_cycle(&week, day(2019, 12, 29), day(2022, 1, 2), nullptr), 104);
    EXPECT_EQ(count_in_cycle(&year, day(2020, 12, 28), day(2021, 12, 1), &week), 0);
    EXPECT_EQ(count_in_cycle(&year, day(2020, 12, 20), day(2020, 12, 28), &week), 1);

    // With 53 seasons nothing folds.
    week.season_count = 53;
    EXPECT_EQ(advance_in_cycle(&year, day(2020, 12, 28), 0, &week), day(2019, 12, 29));

    // The cycle of weeks named YEAR counts 52 seasons in both kinds of year.
    for (double value : {day(2020, 6, 1), day(2021, 6, 1), day(2020, 12, 30)}) {
        SeasonalIntervalSpec cycle{};
        cycle.interval_record = parsed("YEAR");
        SeasonalIntervalSpec weeks = seasonal_of(parsed("WEEK"));
        weeks.cycle = &cycle;
        EXPECT_EQ(resolve_seasonality(&weeks, value, &cycle.interval_record, nullptr), 0) << value;
        EXPECT_EQ(weeks.season_count, 52) << value;
    }
}

// With 52 seasons the ISO 53-week year keeps week 53 inside season 52. From 1 January 2020 to 6
// January 2021 there are 53 Mondays (6 January 2020 to 4 January 2021), and they are counted as
// 52.
TEST(WeeksInYears, WeekvWithFiftyTwoSeasons) {
    refhost::BoundHost bound;
    SeasonalIntervalSpec yearv{};
    yearv.interval_record = parsed("YEARV");
    SeasonalIntervalSpec weekv = seasonal_of(parsed("WEEKV"));
    weekv.cycle = &yearv;
    weekv.season_count = 52;
    // ISO 2020 has 53 weeks; its week 53 (28 December 2020) is kept in season 52.
    EXPECT_EQ(advance_in_cycle(&weekv, day(2020, 12, 30), 0, nullptr), day(2020, 12, 21));
    EXPECT_EQ(advance_in_cycle(&weekv, day(2020, 12, 30), 1, nullptr), day(2021, 1, 4));
    EXPECT_EQ(count_in_cycle(&weekv, day(2020, 1, 1), day(2021, 1, 6), nullptr), 52);
}

TEST(WeeksInYears, WeekdayBase) {
    refhost::BoundHost bound;
    SeasonalIntervalSpec week{};
    week.interval_record = parsed("WEEK");
    SeasonalIntervalSpec weekdays = seasonal_of(parsed("WEEKDAY"));
    // Weeks that begin on Monday, the first working day.
    EXPECT_EQ(advance_in_cycle(&week, day(2021, 1, 10), 0, &weekdays), day(2021, 1, 4));
    SeasonalIntervalSpec year{};
    year.interval_record = parsed("YEAR");
    // 1 January 2022 is a Saturday: the year of working days begins on Monday 3 January.
    EXPECT_EQ(advance_in_cycle(&year, day(2021, 6, 1), 1, &weekdays), day(2022, 1, 3));
}

// When no named interval is a whole multiple, the name keeps the multiplier (MONTH5) and its
// default cycle is unresolved, giving 0 seasons. DTHOUR x 24 becomes DTDAY, whose default cycle
// has 7 seasons.
TEST(ScaleInterval, LargestWholeNamedInterval) {
    refhost::BoundHost bound;
    struct Case {
        const char* interval;
        std::int32_t factor;
        const char* scaled;
        int seasons;  // of the scaled interval's default cycle
    };
    const Case cases[] = {
        {"MONTH", 3, "QTR", 4},     {"MONTH", 12, "YEAR", 1},  {"MONTH", 5, "MONTH5", 0},
        {"WEEK", 52, "YEAR", 1},    {"WEEKV", 53, "YEARV", 1}, {"R454MON", 3, "R454QTR", 4},
        {"R454QTR", 4, "R454YR", 1}, {"DTHOUR", 24, "DTDAY", 7}, {"QTR", 2, "SEMIYEAR", 2},
    };
    for (const Case& c : cases) {
        SeasonalIntervalSpec source = seasonal_of(parsed(c.interval));
        SeasonalIntervalSpec cycle{};
        SeasonalIntervalSpec out{};
        out.cycle = &cycle;
        EXPECT_EQ(scale_interval(&source, c.factor, &out, SCALE_CYCLE_DEFAULT), 0) << c.interval;
        EXPECT_EQ(name_of(out.interval_record), c.scaled) << c.interval << " x " << c.factor;
        // SCALE_CYCLE_DEFAULT fills the cycle record that out already points to; it does not
        // replace the pointer.
        EXPECT_EQ(out.cycle, &cycle);
        EXPECT_EQ(out.season_count, c.seasons) << c.interval << " x " << c.factor;
    }
    SeasonalIntervalSpec month = seasonal_of(parsed("MONTH"));
    SeasonalIntervalSpec out{};
    EXPECT_EQ(scale_interval(nullptr, 2, &out, 1), 2);
    EXPECT_EQ(scale_interval(&month, 2, nullptr, 1), 2);
    // A multiplier that no 32-bit integer holds is refused.
    SeasonalIntervalSpec quarter_months = seasonal_of(parsed("MONTH3"));
    // MONTH3 x 1000000000 asks for 3000000000 months, which is more than the 2147483647 that a
    // 32-bit signed integer holds.
    EXPECT_EQ(scale_interval(&quarter_months, 1000000000, &out, 1), 2);
}

TEST(SeasonalRecord, CopyKeepsTheDestinationsCycle) {
    refhost::BoundHost bound;
    SeasonalIntervalSpec own_cycle{};
    SeasonalIntervalSpec other_cycle{};
    SeasonalIntervalSpec from = seasonal_of(parsed("QTR"));
    from.season_count = 4;
    from.cycle = &other_cycle;
    SeasonalIntervalSpec to{};
    to.cycle = &own_cycle;
    // from's cycle points elsewhere and from holds no table; after the copy, to has from's name
    // and count but its own cycle pointer and a null custom_table.
    copy_seasonal_interval(&to, &from);
    EXPECT_EQ(to.cycle, &own_cycle);
    EXPECT_EQ(to.season_count, 4);
    EXPECT_EQ(name_of(to.interval_record), "QTR");
    EXPECT_EQ(to.custom_table, nullptr);
}

}  // namespace
