// The season index engine on its own: runs of indices, the cycle's own count written back,
// weeks that repeat their neighbour's index in years of 53 weeks, observation intervals
// without a cycle, the unwrapped run, and the seasonal dummy row.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "host/testing/bound_host.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "modules/common/season_indices.h"

namespace {

double day(int y, unsigned m, unsigned d) {
    using namespace std::chrono;
    return static_cast<double>((sys_days{year{y} / month{m} / d} - sys_days{year{1960} / January / 1}).count());
}

IntervalSpec parsed(const char* name) {
    IntervalSpec interval_record{};
    EXPECT_EQ(parse_interval_name(name, -1, &interval_record), NAME_OK) << name;
    return interval_record;
}

TEST(SeasonIndices, MonthRunWrapsAtTheYear) {
    refhost::BoundHost bound;
    const IntervalSpec month = parsed("MONTH");
    std::int32_t seasonality = -1;
    std::int32_t index = -7;
    EXPECT_EQ(season_indices(&month, day(2021, 3, 15), 0, 1, &index, &seasonality), SEASON_INDICES_WRITTEN);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(seasonality, 12);  // the cycle's own count, written back

    std::vector<std::int32_t> run(14, -7);
    seasonality = -1;
    EXPECT_EQ(season_indices(&month, day(2021, 11, 3), 0, 14, run.data(), &seasonality), SEASON_INDICES_WRITTEN);
    EXPECT_EQ(run, (std::vector<std::int32_t>{10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    // A requested count replaces the cycle's: months in cycles of 4 from January.
    seasonality = 4;
    EXPECT_EQ(season_indices(&month, day(2021, 7, 1), 0, 3, run.data(), &seasonality), SEASON_INDICES_WRITTEN);
    EXPECT_EQ(std::vector<std::int32_t>(run.begin(), run.begin() + 3), (std::vector<std::int32_t>{2, 3, 0}));
    EXPECT_EQ(seasonality, 4);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(SeasonIndices, TheFiftyThirdWeekTakesTheCallersIndex) {
    refhost::BoundHost bound;
    const IntervalSpec week = parsed("WEEK");
    // 2020 has 53 Sunday-weeks counted from the week that holds 4 January: the last one
    // begins on 27 December 2020 and would repeat index 0 of the next year's first week.
    for (const std::int32_t a : {0, 5}) {
        std::int32_t seasonality = 52;
        std::int32_t index = -7;
        EXPECT_EQ(season_indices(&week, day(2020, 12, 28), a, 1, &index, &seasonality), SEASON_INDICES_WRITTEN);
        EXPECT_EQ(index, a);
    }
    // In a run the earlier of the two takes it, the next year's first week keeps 0.
    std::vector<std::int32_t> run(3, -7);
    std::int32_t seasonality = 52;
    EXPECT_EQ(season_indices(&week, day(2020, 12, 20), 7, 3, run.data(), &seasonality), SEASON_INDICES_WRITTEN);
    EXPECT_EQ(run, (std::vector<std::int32_t>{51, 7, 0}));
    // A year of 52 weeks has no repeat: its last week is season 52.
    std::int32_t index = -7;
    seasonality = 52;
    season_indices(&week, day(2015, 12, 31), 0, 1, &index, &seasonality);
    EXPECT_EQ(index, 51);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(SeasonIndices, ObservationsHaveNoCycle) {
    refhost::BoundHost bound;
    const IntervalSpec obs = parsed("OBS");
    std::vector<std::int32_t> run(5, -7);
    std::int32_t seasonality = 1;
    EXPECT_EQ(season_indices(&obs, 17, 0, 5, run.data(), &seasonality), SEASON_INDICES_DEGENERATE);
    EXPECT_EQ(run, std::vector<std::int32_t>(5, 0));
    seasonality = 4;
    EXPECT_EQ(season_indices(&obs, 17, 0, 5, run.data(), &seasonality), SEASON_INDICES_WRITTEN);
    EXPECT_EQ(run, (std::vector<std::int32_t>{0, 1, 2, 3, 0}));
    // An interval whose periods never meet a cycle's boundaries, without a request.
    const IntervalSpec month5 = parsed("MONTH5");
    seasonality = -1;
    run.assign(5, -7);
    EXPECT_EQ(season_indices(&month5, day(2021, 3, 1), 0, 5, run.data(), &seasonality), SEASON_INDICES_DEGENERATE);
    EXPECT_EQ(run, std::vector<std::int32_t>(5, 0));
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(SeasonIndices, RequestsBelowTwoSeasonsWithACycleGiveOneSeason) {
    refhost::BoundHost bound;
    const IntervalSpec month = parsed("MONTH");
    for (const std::int32_t request : {0, 1}) {
        std::vector<std::int32_t> run(3, -7);
        std::int32_t seasonality = request;
        EXPECT_EQ(season_indices(&month, day(2021, 3, 1), 0, 3, run.data(), &seasonality), SEASON_INDICES_WRITTEN);
        EXPECT_EQ(run, std::vector<std::int32_t>(3, 0)) << request;
    }
}

TEST(SeasonIndices, CachedRecordAndUnwrappedRun) {
    refhost::BoundHost bound;
    SeasonalIntervalSpec cycle{};
    SeasonalIntervalSpec record = seasonal_of(parsed("MONTH"));
    record.cycle = &cycle;
    ASSERT_EQ(resolve_seasonality(&record, 0.0, nullptr, nullptr), 0);
    ASSERT_EQ(record.season_count, 12);
    std::vector<std::int32_t> run(4, -7);
    std::int32_t seasonality = 12;
    EXPECT_EQ(season_indices_cached(&record, day(2021, 11, 2), SEASON_MODE_UNWRAPPED, 4, run.data(), &seasonality),
              SEASON_INDICES_WRITTEN);
    EXPECT_EQ(run, (std::vector<std::int32_t>{10, 11, 12, 13}));
    // Without a cycle record the cycle is settled for the call.
    SeasonalIntervalSpec bare = seasonal_of(parsed("QTR"));
    seasonality = -1;
    EXPECT_EQ(season_indices_cached(&bare, day(2021, 8, 2), 0, 2, run.data(), &seasonality), SEASON_INDICES_WRITTEN);
    EXPECT_EQ(std::vector<std::int32_t>(run.begin(), run.begin() + 2), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(bare.cycle, nullptr);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(SeasonalDummyRow, OneColumnPerSeasonAndTheFiftyThirdWeekSplit) {
    refhost::BoundHost bound;
    const IntervalSpec month = parsed("MONTH");
    std::vector<double> row(12, 9.0);
    double fraction = NAN;
    seasonal_dummy_row(&month, 2, 0, 12, 0, row.data(), &fraction);
    std::vector<double> expected(11, 0.0);
    expected[2] = 1.0;
    EXPECT_EQ(std::vector<double>(row.begin(), row.begin() + 11), expected);
    EXPECT_EQ(row[11], 9.0);  // nothing written past seasons + extra - 1
    // The reference season is all zero without extra, in the last column with it.
    seasonal_dummy_row(&month, 11, 0, 12, 0, row.data(), &fraction);
    EXPECT_EQ(std::vector<double>(row.begin(), row.begin() + 11), std::vector<double>(11, 0.0));
    seasonal_dummy_row(&month, 11, 0, 12, 1, row.data(), &fraction);
    EXPECT_EQ(row[11], 1.0);

    // Week 53 of 2020 (27 December 2020 to 2 January 2021): 2 of its days lie in 2021.
    const IntervalSpec week = parsed("WEEK");
    std::vector<double> weeks(52, 9.0);
    seasonal_dummy_row(&week, 52, day(2020, 12, 27), 52, 1, weeks.data(), &fraction);
    const double share = (day(2021, 1, 3) - day(2021, 1, 1)) / 7;
    EXPECT_DOUBLE_EQ(fraction, share);
    EXPECT_DOUBLE_EQ(weeks[0], share);
    EXPECT_DOUBLE_EQ(weeks[51], 1 - share);
    // The cached share is used as it is.
    fraction = 0.25;
    seasonal_dummy_row(&week, 52, day(2020, 12, 27), 52, 1, weeks.data(), &fraction);
    EXPECT_EQ(weeks[0], 0.25);
    EXPECT_EQ(weeks[51], 0.75);
    // A negative index writes nothing.
    seasonal_dummy_row(&month, -1, 0, 12, 0, row.data(), &fraction);
    EXPECT_EQ(std::vector<double>(row.begin(), row.begin() + 11), std::vector<double>(11, 0.0));
}

}  // namespace

// The month count taken from one split of the value agrees with stepping to the cycle's
// start and the interval's first start in it and counting there with the engine, for the
// civil month kinds with multipliers and shifts, against cycles of those kinds, in dates
// and datetimes, on every day of a few years and on values just below a whole day.
TEST(SeasonIndices, CivilMonthCountAgreesWithSteppingAndCounting) {
    refhost::BoundHost bound;
    const char* intervals[] = {"MONTH", "MONTH2", "MONTH3.2", "QTR", "QTR.3", "QTR2.4", "SEMIYEAR", "SEMIYEAR.5",
                               "YEAR",  "YEAR.7", "YEAR2",    "MONTH5.4", "DTMONTH", "DTQTR.2", "DTYEAR"};
    const char* cycles[] = {"YEAR", "YEAR.4", "SEMIYEAR", "QTR.2", "YEAR2", "MONTH", "DTYEAR", "DTQTR"};
    const auto reference = [](const IntervalSpec& interval, const IntervalSpec& cycle, double x, std::int64_t* n) {
        double c0 = zintnx2(&cycle, x, 0);
        if (std::isnan(c0)) c0 = zintnx2(&cycle, x, 1);
        double s0 = zintnx2(&interval, c0, 0);
        if (std::isnan(c0) || std::isnan(s0)) return false;
        if (c0 > s0) s0 = zintnx2(&interval, c0, 1);
        const double counted = zintck2(&interval, s0, x);
        if (std::isnan(counted)) return false;
        *n = static_cast<std::int64_t>(counted);
        return true;
    };
    int taken = 0;
    for (const char* interval_name : intervals) {
        IntervalSpec interval{};
        ASSERT_EQ(parse_interval_name(interval_name, -1, &interval), NAME_OK) << interval_name;
        for (const char* cycle_name : cycles) {
            IntervalSpec cycle{};
            ASSERT_EQ(parse_interval_name(cycle_name, -1, &cycle), NAME_OK) << cycle_name;
            const double unit = interval.domain == DOMAIN_SECONDS ? 86400.0 : 1.0;
            std::vector<double> values;
            for (const double first : {-1000.0, 21900.0, 2204000.0, 6587000.0, -137000.0}) {
                for (double day = first; day < first + 800; day += 1) {
                    values.push_back(day * unit);
                    values.push_back(day * unit + unit / 2);
                    values.push_back(day * unit - 1e-13 * unit);
                }
            }
            for (const double x : values) {
                std::int64_t got = 0;
                if (!civil_month_cycle_count(&interval, &cycle, x, &got)) continue;
                ++taken;
                std::int64_t want = 0;
                ASSERT_TRUE(reference(interval, cycle, x, &want)) << interval_name << " " << cycle_name << " " << x;
                ASSERT_EQ(got, want) << interval_name << " " << cycle_name << " " << x;
            }
        }
    }
    EXPECT_GT(taken, 100000);
    // What it leaves to the engine: other kinds, mixed domains, values that are no day.
    IntervalSpec month{}, dtyear{}, week{}, year{};
    ASSERT_EQ(parse_interval_name("MONTH", -1, &month), NAME_OK);
    ASSERT_EQ(parse_interval_name("DTYEAR", -1, &dtyear), NAME_OK);
    ASSERT_EQ(parse_interval_name("WEEK", -1, &week), NAME_OK);
    ASSERT_EQ(parse_interval_name("YEAR", -1, &year), NAME_OK);
    std::int64_t n = 0;
    EXPECT_FALSE(civil_month_cycle_count(&month, &dtyear, 22000, &n));
    EXPECT_FALSE(civil_month_cycle_count(&week, &year, 22000, &n));
    EXPECT_FALSE(civil_month_cycle_count(&month, &year, NAN, &n));
    EXPECT_FALSE(civil_month_cycle_count(&month, &year, LAST_VALID_DAY, &n));
    EXPECT_TRUE(civil_month_cycle_count(&month, &year, 22000, &n));
    EXPECT_EQ(n, 2);  // 26 March 2020 is in the third month of its year
}
