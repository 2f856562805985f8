// A custom interval whose data set lists exactly the periods of a built-in interval gives
// the built-in interval's answers.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "host/custom_interval_ext.h"
#include "host/datasets.h"
#include "interval/testing/arith_test_util.h"
#include "interval/custom_hooks.h"
#include "interval/custom_periods.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"

namespace {

using namespace arith_test;

// Every month of 1990 to 2030 as one row, with its month as SEASON; END when asked.
std::string months_csv(bool with_end) {
    // One row per month; the END column is written only when asked for.
    std::string csv = with_end ? "BEGIN,END,SEASON\n" : "BEGIN,SEASON\n";
    for (int year = 1990; year <= 2030; ++year) {
        for (unsigned month = 1; month <= 12; ++month) {
            const double begin = day(year, month, 1);
            // The next month's first day; December rolls into January of the next year.
            const double next = month == 12 ? day(year + 1, 1, 1) : day(year, month + 1, 1);
            csv += std::to_string(static_cast<long>(begin));
            if (with_end) {
                csv += ',';
                // END is the day before the next month begins, so consecutive rows leave no gap.
                csv += std::to_string(static_cast<long>(next - 1));
            }
            csv += ',';
            csv += std::to_string(month);
            csv += '\n';
        }
    }
    return csv;
}

// Equal bits also match two MISSING results, which == alone may not.
bool same(double a, double b) { return same_bits(a, b) || a == b; }

TEST(CustomCrossCheck, MonthsFromADataSetAnswerAsMonth) {
    refhost::BoundHost bound;
    bound.host.data_sets().put_work_member("MONTHS", months_csv(false));
    bound.host.data_sets().put_work_member("MONTHSE", months_csv(true));
    // MYMONTH names its member without a libref, MYMONTHE names WORK explicitly; the loop also
    // uses a lowercase name.
    bound.host.options()["INTERVALDS"] = "MYMONTH=MONTHS MYMONTHE=WORK.MONTHSE";
    const IntervalSpec month = interval(KIND_MONTH);
    // A fixed seed keeps every run's values the same.
    std::mt19937 random(20261214);
    // Values and targets stay inside the data (the last row of MONTHS is open).
    std::uniform_int_distribution<int> value(static_cast<int>(day(1990, 7, 1)), static_cast<int>(day(2030, 5, 31)));
    std::uniform_int_distribution<int> step(-6, 6);
    for (const char* name : {"MYMONTH", "mymonthe"}) {
        IntervalSpec custom{};
        ASSERT_EQ(parse_interval_name(name, -1, &custom), NAME_OK) << name;
        EXPECT_EQ(custom.kind, KIND_CUSTOM);
        EXPECT_EQ(custom.domain, DOMAIN_DATE);
        for (int i = 0; i < 400; ++i) {
            const double x = value(random), y = value(random);
            const double n = step(random);
            // Each shift from the custom interval must give what the built-in MONTH gives, missing
            // results included.
            EXPECT_TRUE(same(zintnx2(&custom, x, n), zintnx2(&month, x, n))) << name << " " << x << " " << n;
            for (const char* alignment : {"B", "E"}) {
                EXPECT_TRUE(same(advance_interval_aligned(&custom, x, n, alignment, nullptr),
                                 advance_interval_aligned(&month, x, n, alignment, nullptr)))
                    << name << " " << alignment << " " << x << " " << n;
            }
            // Same position: a custom interval answers its period's begin.
            EXPECT_TRUE(same(advance_interval_aligned(&custom, x, n, "S", nullptr), zintnx2(&month, x, n)));
            // Counting between two values must also agree with MONTH.
            EXPECT_TRUE(same(zintck2(&custom, x, y), zintck2(&month, x, y))) << name << " " << x << " " << y;
        }
        SeasonalIntervalSpec record = seasonal_of(custom);
        // SEASON runs from 1 to 12, and the count is its largest value.
        EXPECT_EQ(custom_season_count(&record, 0), 12);
        for (int i = 0; i < 50; ++i) {
            // The season of x's period is its month.
            const double x = value(random);
            // x counts days from the origin of day(); subtracting day(1970, 1, 1) turns it into
            // days since the std::chrono epoch.
            const auto date = std::chrono::year_month_day(std::chrono::sys_days(std::chrono::days(
                static_cast<int>(x) + static_cast<int>(day(1970, 1, 1) * -1))));
            EXPECT_EQ(advance_custom_season(&record, x, 0), static_cast<unsigned>(date.month())) << x;
        }
        release_seasonal_table(&record);
    }
    // One table per name, loaded once each; no hold and no data set remains open afterwards.
    EXPECT_EQ(bound.host.custom_intervals().tables_loaded, 2);
    EXPECT_EQ(bound.host.custom_intervals().outstanding_holds(), 0);
    EXPECT_EQ(bound.host.data_sets().open_count(), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

}  // namespace
