// INTINDEX and INTCINDEX loaded from their shared libraries through the reference host
// (every call through the allocation-failure sweep): the season of every day of whole years
// for the kinds whose seasons a civil calendar gives directly (month of the year, quarter,
// weekday, hour of the day, ISO week, Sunday-week of the year), years of 53 weeks included,
// and their argument errors.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "frame/missing.h"
#include "frame/records.h"
#include "host/datasets.h"
#include "tests/module_harness.h"

namespace {

using e2e::ModuleHarness;
using refhost::Argument;
using namespace std::chrono;

Argument text(std::string value) { return Argument::character(std::move(value)); }
Argument number(double value) { return Argument::numeric(value); }

const sys_days kOrigin{year{1960} / January / 1};

double day_number(sys_days d) { return static_cast<double>((d - kOrigin).count()); }

// ISO week number (1 to 53) of a day.
int iso_week(sys_days d) {
    const weekday wd{d};
    const sys_days thursday = d + days{4 - static_cast<int>(wd.iso_encoding())};
    const year_month_day t{thursday};
    const sys_days jan1{t.year() / January / 1};
    return static_cast<int>((thursday - jan1).count()) / 7 + 1;
}

const sys_days kFirstDay{year{1582} / January / 1};

// Sunday-weeks of a year: week 1 is the one that holds 4 January; a 53rd week counts as
// season 1 (it repeats the next year's first-week index and takes the index 0 instead).
int sunday_week_of_year(sys_days d) {
    auto first_sunday_week = [](int y) {
        const sys_days jan4{year{y} / January / 4};
        return jan4 - (weekday{jan4} - Sunday);
    };
    int y = static_cast<int>(year_month_day{d}.year()) + 1;
    while (first_sunday_week(y) > d) --y;
    const int week = static_cast<int>((d - first_sunday_week(y)).count()) / 7 + 1;
    return week == 53 ? 1 : week;
}

// The failure answer: MISSING with status 0 whichever block cannot be had.
refhost::CallFailure kMissingOnFailure{CALL_OK, MISSING};

struct Kind {
    const char* name;
    bool datetime;
    int (*season)(sys_days d, int hour);
};

TEST(SeasonPosition, EveryDayOfWholeYears) {
    ModuleHarness intindex("season_position", kMissingOnFailure);
    const Kind kinds[] = {
        {"MONTH", false, [](sys_days d, int) { return static_cast<int>(static_cast<unsigned>(year_month_day{d}.month())); }},
        {"QTR", false, [](sys_days d, int) { return (static_cast<int>(static_cast<unsigned>(year_month_day{d}.month())) - 1) / 3 + 1; }},
        {"DAY", false, [](sys_days d, int) { return static_cast<int>(weekday{d}.c_encoding()) + 1; }},
        // A week that begins before 1 January 1582 has no season (-1: MISSING).
        {"WEEKV", false, [](sys_days d, int) { return d - (weekday{d} - Monday) < kFirstDay ? -1 : iso_week(d); }},
        {"WEEK", false, [](sys_days d, int) { return d - (weekday{d} - Sunday) < kFirstDay ? -1 : sunday_week_of_year(d); }},
        {"DTHOUR", true, [](sys_days, int hour) { return hour + 1; }},
        {"DTMONTH", true, [](sys_days d, int) { return static_cast<int>(static_cast<unsigned>(year_month_day{d}.month())); }},
    };
    // 2015 and 2020 have 53 ISO weeks; 2020 also 53 Sunday-weeks.
    for (const int y : {1582, 2015, 2020, 2021, 3999}) {
        for (const Kind& kind : kinds) {
            const sys_days first{year{y} / January / 1};
            const sys_days last{year{y} / December / 31};
            for (sys_days d = first; d <= last; d += days{1}) {
                const int hour = static_cast<int>((d - first).count() % 24);
                const double x = kind.datetime ? day_number(d) * 86400 + hour * 3600 + 59 : day_number(d);
                const auto outcome = intindex.call({text(kind.name), number(x)});
                ASSERT_EQ(outcome.status, CALL_OK);
                const int expected = kind.season(d, hour);
                ASSERT_TRUE(expected < 0 ? same_bits(outcome.number, MISSING) : outcome.number == expected)
                    << outcome.number << " for " << expected << ": "
                    << kind.name << " " << static_cast<int>(year_month_day{d}.year()) << "-"
                    << static_cast<unsigned>(year_month_day{d}.month()) << "-"
                    << static_cast<unsigned>(year_month_day{d}.day());
            }
        }
    }
}

TEST(SeasonPosition, RequestedCycles) {
    ModuleHarness intindex("season_position", kMissingOnFailure);
    const double march15 = day_number(sys_days{year{2021} / March / 15});
    const struct {
        const char* interval;
        Argument seasonality;
        double expected;
    } cases[] = {
        {"MONTH", text("QTR"), 3},           // March in its quarter
        {"MONTH", text("  SEMIYEAR.2 x"), 2}, // semiyears from February
        {"MONTH", number(4), 3},             // cycles of four months
        {"MONTH", number(3.9), 3},           // truncated to 3
        {"MONTH", text("YEAR"), 3},
        {"DAY", text("WEEK.2"), 1},          // a Monday in weeks from Monday
        {"WEEKDAY", number(5), 1},
        {"WEEKV", text("YEARV"), 11},
        {"WEEKV", number(52), 11},
        // Weeks in cycles of 4 or 13 weeks counted from day 0 (Sunday-weeks from 28 February
        // and 10 January 2021, ISO weeks from 1 March): the week's place in its cycle.
        {"WEEK", number(4), 3},
        {"WEEK", number(13), 10},
        {"WEEKV", number(4), 3},
        {"DTWEEK", number(4), 3},
        // Quarters do not begin on Sundays: no cycle, one season.
        {"WEEK", text("QTR"), 1},
    };
    for (const auto& c : cases) {
        const bool datetime = std::string(c.interval).starts_with("DT");
        const double x = datetime ? march15 * 86400 + 36000 : march15;
        const auto outcome = intindex.call({text(c.interval), number(x), c.seasonality});
        EXPECT_EQ(outcome.status, CALL_OK) << c.interval;
        EXPECT_EQ(outcome.number, c.expected) << c.interval;
    }
}

// Weeks of a multiple of 13 shifted to the 84th day: the week's index is its week of the
// year divided by 13, the year's weeks counted from the one holding 4 January. A 53rd week
// takes the first season (Sunday-weeks) or the last (ISO weeks).
TEST(SeasonPosition, WeeksOfQuarterYearsShiftedToTheLastWeek) {
    ModuleHarness intindex("season_position", kMissingOnFailure);
    const struct {
        const char* interval;
        sys_days day;
        double expected;
    } cases[] = {
        {"WEEK13.84", year{2021} / August / 15, 3},      // Sunday-week 33 of 2021
        {"WEEK13.84", year{2020} / December / 20, 4},    // week 52 of 2020
        {"WEEK13.84", year{2020} / December / 28, 1},    // week 53 of 2020
        {"WEEK13.84", year{2021} / January / 2, 1},      // the same week
        {"WEEK13.84", year{2021} / January / 3, 1},      // week 1 of 2021
        {"WEEKV13.84", year{2021} / August / 15, 3},     // ISO week 32 of 2021
        {"WEEKV13.84", year{2020} / December / 31, 4},   // ISO week 53 of 2020
        {"WEEKV13.84", year{2021} / January / 4, 1},
        {"DTWEEK13.84", year{2021} / August / 15, 3},
        {"DTWEEKV13.84", year{2020} / December / 31, 4},
    };
    for (const auto& c : cases) {
        const bool datetime = std::string(c.interval).starts_with("DT");
        const double x = datetime ? day_number(c.day) * 86400 + 43200 : day_number(c.day);
        const auto outcome = intindex.call({text(c.interval), number(x)});
        EXPECT_EQ(outcome.status, CALL_OK) << c.interval << " " << x;
        EXPECT_EQ(outcome.number, c.expected) << c.interval << " " << x;
    }
}

TEST(SeasonPosition, ArgumentErrors) {
    ModuleHarness intindex("season_position", kMissingOnFailure);
    const struct {
        const char* what;
        std::vector<Argument> args;
        int flagged;
    } cases[] = {
        {"unknown interval", {text("XYZZY"), number(100)}, 0},
        {"empty interval", {text(""), number(100)}, 0},
        {"missing value", {text("MONTH"), number(MISSING)}, 1},
        {"infinite value", {text("MONTH"), number(INFINITY)}, 1},
        {"seasonality 0", {text("MONTH"), number(100), number(0)}, 2},
        {"missing seasonality", {text("MONTH"), number(100), number(MISSING)}, 2},
        {"bad seasonality name", {text("MONTH"), number(100), text("WEEK.9")}, 2},
        {"blank seasonality name", {text("MONTH"), number(100), text("   ")}, 2},
    };
    for (const auto& c : cases) {
        const auto outcome = intindex.call(c.args);
        EXPECT_EQ(outcome.status, CALL_ARG_INVALID) << c.what;
        EXPECT_TRUE(same_bits(outcome.number, MISSING)) << c.what;
        std::vector<std::uint8_t> flags(c.args.size(), 0);
        flags[c.flagged] = FLAG_REJECTED;
        EXPECT_EQ(outcome.flags, flags) << c.what;
    }
    // A cycle that does not line up with the interval is no error: one season.
    const auto weeks_in_months = intindex.call({text("MONTH"), number(100), text("WEEK")});
    EXPECT_EQ(weeks_in_months.status, CALL_OK);
    EXPECT_EQ(weeks_in_months.number, 1);
}

TEST(CyclePosition, PositionOfTheCyclePeriod) {
    ModuleHarness intcindex("cycle_position", kMissingOnFailure);
    for (const int y : {1582, 2020, 2021}) {
        const sys_days first{year{y} / January / 1};
        const sys_days last{year{y} / December / 31};
        for (sys_days d = first; d <= last; d += days{1}) {
            const double x = day_number(d);
            // HOUR: its cycle is the day, whose own cycle is the week.
            const auto hour = intcindex.call({text("HOUR"), number(x * 86400 + 7 * 3600)});
            ASSERT_EQ(hour.number, weekday{d}.c_encoding() + 1);
            // DAY: its cycle is the week, whose own cycle is the year of Sunday-weeks (a week
            // that begins before 1582 has none).
            const auto day = intcindex.call({text("DAY"), number(x)});
            if (d - (weekday{d} - Sunday) < kFirstDay) {
                ASSERT_TRUE(same_bits(day.number, MISSING)) << x;
            } else {
                ASSERT_EQ(day.number, sunday_week_of_year(d)) << x;
            }
            // MONTH: its cycle is the year, which has no larger cycle.
            const auto month = intcindex.call({text("MONTH"), number(x)});
            ASSERT_EQ(month.number, 1);
        }
    }
    const struct {
        const char* what;
        std::vector<Argument> args;
        CallStatus status;
        int flagged;
    } errors[] = {
        {"unknown interval", {text("XYZZY"), number(100)}, CALL_ARG_INVALID, 0},
        {"missing value", {text("MONTH"), number(MISSING)}, CALL_ARG_MISSING, 1},
        {"NaN value", {text("MONTH"), number(NAN)}, CALL_ARG_MISSING, 1},
    };
    for (const auto& c : errors) {
        const auto outcome = intcindex.call(c.args);
        EXPECT_EQ(outcome.status, c.status) << c.what;
        EXPECT_TRUE(same_bits(outcome.number, MISSING)) << c.what;
        std::vector<std::uint8_t> flags(c.args.size(), 0);
        flags[c.flagged] = FLAG_REJECTED;
        EXPECT_EQ(outcome.flags, flags) << c.what;
    }
    // A value outside the calendar has no cycle period: MISSING, no error.
    const auto outside = intcindex.call({text("DAY"), number(7000000)});
    EXPECT_EQ(outside.status, CALL_OK);
    EXPECT_TRUE(same_bits(outside.number, MISSING));
}

// A custom interval listing the months of 1990 to 2030 with their month numbers as
// seasons: INTINDEX gives the month like MONTH does; INTCINDEX counts the years from the
// first period (for MONTH it is always 1).
TEST(CustomSeasons, MonthsListedInADataSet) {
    std::string csv = "BEGIN,END,SEASON\n";
    for (int y = 1990; y <= 2030; ++y) {
        for (unsigned m = 1; m <= 12; ++m) {
            const sys_days first{year{y} / month{m} / 1};
            const sys_days last{year{y} / month{m} / std::chrono::last};
            csv += std::to_string(static_cast<long long>(day_number(first))) + "," +
                   std::to_string(static_cast<long long>(day_number(last))) + "," + std::to_string(m) + "\n";
        }
    }
    ModuleHarness intindex("season_position", kMissingOnFailure);
    ModuleHarness intcindex("cycle_position", kMissingOnFailure);
    for (ModuleHarness* harness : {&intindex, &intcindex}) {
        harness->host().data_sets().put_work_member("CALMONTHS", csv);
        harness->host().options()["INTERVALDS"] = "CALMONTHS=CALMONTHS";
    }
    for (sys_days d = sys_days{year{1990} / January / 1}; d <= sys_days{year{2030} / December / 31}; d += days{5}) {
        const year_month_day ymd{d};
        const double x = day_number(d);
        const auto custom = intindex.call({text("CALMONTHS"), number(x)});
        const auto months = intindex.call({text("MONTH"), number(x)});
        ASSERT_EQ(custom.status, CALL_OK);
        ASSERT_EQ(custom.number, months.number) << x;
        ASSERT_EQ(custom.number, static_cast<unsigned>(ymd.month())) << x;
        const auto cycle = intcindex.call({text("CALMONTHS"), number(x)});
        ASSERT_EQ(cycle.status, CALL_OK);
        ASSERT_EQ(cycle.number, static_cast<int>(ymd.year()) - 1990 + 1) << x;
        ASSERT_EQ(intcindex.call({text("MONTH"), number(x)}).number, 1);
    }
    // Outside the listed months there is no period.
    EXPECT_TRUE(same_bits(intcindex.call({text("CALMONTHS"), number(day_number(sys_days{year{1989} / June / 1}))}).number,
                          MISSING));
}

}  // namespace

namespace {

// Custom intervals of fewer than two seasons (no SEASON, one season, or periods combined by
// a multiplier, which have none): every period lies in the first cycle, whatever the
// number of periods from the first; before the data there is none.
TEST(CustomSeasons, FewerThanTwoSeasonsAreOneCycle) {
    ModuleHarness intcindex("cycle_position", kMissingOnFailure);
    std::string plain = "BEGIN\n", one_season = "BEGIN,SEASON\n", four = "BEGIN,SEASON\n";
    for (int k = 0; k < 3000; ++k) {
        plain += std::to_string(100 + 7 * k) + "\n";
        one_season += std::to_string(100 + 7 * k) + ",1\n";
        four += std::to_string(100 + 7 * k) + "," + std::to_string(k % 4 + 1) + "\n";
    }
    intcindex.host().data_sets().put_work_member("PLAIN", plain);
    intcindex.host().data_sets().put_work_member("ONE", one_season);
    intcindex.host().data_sets().put_work_member("FOUR", four);
    intcindex.host().options()["INTERVALDS"] = "PLAIN=PLAIN ONE=ONE FOUR=FOUR";
    const struct {
        const char* name;
        double x;
        double cycle;
    } kCases[] = {
        {"PLAIN", 100, 1},   {"PLAIN", 20000, 1}, {"PLAIN", 21092, 1}, {"ONE", 15000, 1},
        {"FOUR2", 15000, 1},  // periods of two rows have no season
        {"FOUR", 100, 1},    {"FOUR", 128, 2},    {"FOUR", 15000, 533},
    };
    for (const auto& c : kCases) {
        const auto outcome = intcindex.call({text(c.name), number(c.x)});
        ASSERT_EQ(outcome.status, CALL_OK) << c.name;
        EXPECT_EQ(outcome.number, c.cycle) << c.name << " " << c.x;
    }
    EXPECT_TRUE(same_bits(intcindex.call({text("PLAIN"), number(50)}).number, MISSING));
}

}  // namespace
