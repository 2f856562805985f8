/*
 * Checks the calendar functions against independent reckonings. These are a day-by-day walk of the
 * whole valid range with the 4000-year rule written out, fixed dates and limits, Julian values
 * that name no day, and missing values passed through bit for bit. They also cover two-digit years
 * under several host cutoffs and Easter against a separate Meeus-Jones-Butcher computus. Each test
 * binds a reference host; its year_cutoff() setting is the cutoff both reading paths see, and its
 * faults() must stay empty. Missing values are NaNs, so they are compared by their bits rather
 * than with ==.
 */
#include "frame/calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "frame/missing.h"
#include "host/testing/bound_host.h"

namespace {

// Compares bit patterns, so two identical NaN missing values match, while a different missing
// value or an ordinary number does not.
#define EXPECT_BITS(actual, expected) EXPECT_EQ(bits_of(actual), bits_of(expected))

// Walks every day from 1 January 1582 to 31 December 20000, counting days one by one with
// the 4000-year rule written out here, and checks every conversion against the walk.
TEST(Calendar, EveryDayRoundTrips) {
    refhost::BoundHost bound;
    const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Day -138061 is 1 January 1582; the date moves up by one for each day of the walk.
    std::int64_t date = -138061;
    int failures = 0;
    // The year loop ends once ten failing days have been logged.
    for (int year = 1582; year <= 20000 && failures < 10; ++year) {
        // The same rule as is_leap_year, spelled another way: 2000 is leap, while 1900 and 4000
        // are not.
        const bool leap = (year % 4 == 0 && year % 100 != 0) ||
                          (year % 400 == 0 && year % 4000 != 0);
        int day_of_year = 0;
        for (int month = 1; month <= 12; ++month) {
            const int days = lengths[month - 1] + (month == 2 && leap ? 1 : 0);
            for (int day = 1; day <= days; ++day, ++date) {
                ++day_of_year;
                const double d = static_cast<double>(date);
                const double julian = year * 1000.0 + day_of_year;
                // d + 0.75 checks that a fraction of a day is dropped, not rounded up.
                bool ok = julian_from_date(d) == julian && julian_from_date(d + 0.75) == julian &&
                          date_from_julian(julian) == d &&
                          julian_from_ymd(year, month, day) == julian &&
                          date_from_mdy(month, day, year) == d;
                double y = 0, m = 0, dd = 0;
                ymd_from_julian(&y, &m, &dd, julian);
                ok = ok && y == year && m == month && dd == day;
                // Days 1 and 28 exist in every month, so month_of_date is sampled twice a month.
                if (day == 1 || day == 28) ok = ok && month_of_date(d) == month;
                if (!ok) {
                    ADD_FAILURE() << year << "-" << month << "-" << day << " (day " << date << ")";
                    ++failures;
                }
            }
        }
    }
    // The walk ends one day past 31 December 20000 (day 6589335), so every day of the 18419 years
    // was counted exactly once.
    EXPECT_EQ(date, 6589336);
}

TEST(Calendar, FixedPointsAndLimits) {
    refhost::BoundHost bound;
    EXPECT_EQ(date_from_mdy(1, 1, 1960), 0.0);
    EXPECT_EQ(date_from_mdy(12, 31, 20000), 6589335.0);
    EXPECT_EQ(date_from_mdy(1, 1, 1582), -138061.0);
    // 31 December 3999 is the last day before the first dropped 4000-year leap day.
    EXPECT_EQ(date_from_mdy(12, 31, 3999), 745094.0);
    // 4000 is a common year in the modules' calendar, though it is leap under the plain Gregorian
    // rule.
    EXPECT_BITS(date_from_mdy(2, 29, 4000), MISSING);
    EXPECT_EQ(date_from_mdy(2, 29, 2000), 14669.0);
    // 1900 is common under both rules.
    EXPECT_BITS(date_from_mdy(2, 29, 1900), MISSING);
    EXPECT_BITS(date_from_mdy(4, 31, 2021), MISSING);
    EXPECT_BITS(date_from_mdy(12, 31, 1581), MISSING);
    EXPECT_BITS(date_from_mdy(1, 1, 20001), MISSING);
    EXPECT_BITS(date_from_mdy(13, 1, 2021), MISSING);
    EXPECT_BITS(date_from_mdy(0, 1, 2021), MISSING);
    EXPECT_BITS(date_from_mdy(1, 0, 2021), MISSING);
    EXPECT_BITS(date_from_mdy(1, 32, 2021), MISSING);
    EXPECT_BITS(date_from_mdy(1, 1, -1), MISSING);
    EXPECT_BITS(date_from_mdy(1, 1, std::nan("")), MISSING);
    // 3.9, 15.9 and 2021.5 truncate to 15 March 2021. 1 January 2021 is day 22281, and 15 March is
    // day 31 + 28 + 15 = 74 of the year, so the date is 22281 + 73 = 22354.
    EXPECT_EQ(date_from_mdy(3.9, 15.9, 2021.5), 22354.0);  // parts are truncated

    // 1 February is day 31 + 1 = 32 of the year.
    EXPECT_EQ(julian_from_ymd(2021, 2, 1), 2021032.0);
    EXPECT_BITS(julian_from_ymd(1581, 12, 31), MISSING);
    EXPECT_EQ(julian_from_date(-138061), 1582001.0);
    EXPECT_EQ(julian_from_date(6589335), 20000365.0);
    EXPECT_BITS(julian_from_date(6589336), MISSING);
    EXPECT_BITS(julian_from_date(-138062), MISSING);
    // Infinity fails the range test like any date past the last day.
    EXPECT_BITS(julian_from_date(INFINITY), MISSING);
    EXPECT_BITS(julian_from_date(std::nan("")), MISSING);
    EXPECT_EQ(month_of_date(22354), 3.0);  // 15 March 2021
}

TEST(Calendar, JulianValuesThatAreNotDates) {
    refhost::BoundHost bound;
    // 1000366 has year 1000, between 100 and 1581. 2021366 and 4000366 are day 366 of common
    // years. 20000366 and 20001001 pass the last Julian value 20000365, and 0, -1 and NaN fail the
    // positive test.
    const double bad[] = {0, -1, 1000366, 1581001, 2021366, 2021367, 4000366,
                          20000366, 20001001, std::nan("")};
    for (double julian : bad) {
        EXPECT_BITS(date_from_julian(julian), MISSING) << julian;
        double y = 1, m = 1, d = 1;
        ymd_from_julian(&y, &m, &d, julian);
        EXPECT_BITS(y, MISSING) << julian;
        EXPECT_BITS(m, MISSING);
        EXPECT_BITS(d, MISSING);
    }
    // 2020 is leap, so its day 366 is 31 December.
    EXPECT_EQ(date_from_julian(2020366), 22280.0);  // 31 December 2020
    // Day 0 of a year is the day before 1 January, in both conversions.
    EXPECT_EQ(date_from_julian(2021000), 22280.0);
    double y = 0, m = 0, d = 0;
    // ymd_from_julian steps back to the previous year's last day, the 366th of leap 2020.
    ymd_from_julian(&y, &m, &d, 2021000);
    EXPECT_EQ(y, 2020.0);
    EXPECT_EQ(m, 12.0);
    EXPECT_EQ(d, 31.0);
}

TEST(Calendar, MissingInputsComeBackBitForBit) {
    refhost::BoundHost bound;
    // A plain missing value, the underscore one and two lettered ones.
    const double specials[] = {MISSING, MISSING_UNDERSCORE, missing_letter('A'), missing_letter('Z')};
    for (double value : specials) {
        EXPECT_BITS(julian_from_date(value), value);
        EXPECT_BITS(month_of_date(value), value);
        double year = value;
        // In expand mode a missing year gives YEAR_MISSING and is not written back.
        EXPECT_EQ(expand_two_digit_year(&year, YEAR_MODE_EXPAND), YEAR_MISSING);
        EXPECT_BITS(year, value);
        EXPECT_EQ(check_year(&year, YEAR_MODE_EXPAND), YEAR_MISSING);
        EXPECT_BITS(year, value);
    }
}

// Two-digit years in each mode, with the host's cutoff unset (1926), 1926 and 1950,
// through both ways of reading the cutoff.
TEST(Calendar, TwoDigitYears) {
    struct Case {
        // nullopt leaves the host without a cutoff, so both readers fall back to 1926.
        std::optional<int> cutoff;
        double year;
        int mode;
        int status;
        double year_after;
    };
    // With cutoff 1926 (26 within the century), 25 < 26 gives 25 + 1900 + 100 = 2025 and 26 gives
    // 1926; with 1950, 49 gives 2049 and 50 gives 1950. 26.7 is truncated before expanding. Years
    // outside 0 to 99 are only range-checked, so 2021 passes even in reject mode and 20000.9
    // passes unchanged. Cutoff 19950 turns 40 into 40 + 19900 + 100 = 20040, which is written back
    // though invalid.
    const Case cases[] = {
        {std::nullopt, 99, YEAR_MODE_REJECT_SHORT, YEAR_INVALID, 99},
        {std::nullopt, 99, YEAR_MODE_EXPAND, YEAR_VALID, 1999},
        {std::nullopt, 99, YEAR_MODE_CHECK, YEAR_VALID, 99},
        {std::nullopt, 25, YEAR_MODE_EXPAND, YEAR_VALID, 2025},
        {std::nullopt, 26, YEAR_MODE_EXPAND, YEAR_VALID, 1926},
        {1926, 25, YEAR_MODE_EXPAND, YEAR_VALID, 2025},
        {1926, 0, YEAR_MODE_EXPAND, YEAR_VALID, 2000},
        {1950, 49, YEAR_MODE_EXPAND, YEAR_VALID, 2049},
        {1950, 50, YEAR_MODE_EXPAND, YEAR_VALID, 1950},
        {1950, 26, YEAR_MODE_EXPAND, YEAR_VALID, 2026},
        {1950, 26.7, YEAR_MODE_EXPAND, YEAR_VALID, 2026},
        {1950, 2021, YEAR_MODE_REJECT_SHORT, YEAR_VALID, 2021},
        {1950, 1581, YEAR_MODE_EXPAND, YEAR_INVALID, 1581},
        {1950, 20001, YEAR_MODE_EXPAND, YEAR_INVALID, 20001},
        {1950, 20000.9, YEAR_MODE_EXPAND, YEAR_VALID, 20000.9},
        {1950, -1, YEAR_MODE_EXPAND, YEAR_INVALID, -1},
        {1950, 100, YEAR_MODE_EXPAND, YEAR_INVALID, 100},
        {1950, INFINITY, YEAR_MODE_EXPAND, YEAR_INVALID, INFINITY},
        {19950, 40, YEAR_MODE_EXPAND, YEAR_INVALID, 20040},
        {19950, 60, YEAR_MODE_EXPAND, YEAR_VALID, 19960},
    };
    for (const Case& c : cases) {
        refhost::BoundHost bound;
        // Both expand_two_digit_year and check_year must give the same status and year under each
        // cutoff.
        bound.host.year_cutoff() = c.cutoff;
        double by_number = c.year;
        EXPECT_EQ(expand_two_digit_year(&by_number, c.mode), c.status)
            << c.year << " mode " << c.mode << " cutoff " << c.cutoff.value_or(0);
        EXPECT_EQ(by_number, c.year_after) << c.year << " mode " << c.mode;
        double by_name = c.year;
        EXPECT_EQ(check_year(&by_name, c.mode), c.status) << c.year << " mode " << c.mode;
        EXPECT_EQ(by_name, c.year_after) << c.year << " mode " << c.mode;
        EXPECT_TRUE(bound.host.faults().empty());
    }
}

TEST(Calendar, TwoDigitYearsInJulianValues) {
    // The UTF-16 edition's conversions read the cutoff by name; unset means 1926.
    struct Case {
        std::optional<int> cutoff;
        double julian_of_30_march_1;  // julian_from_ymd(30, 3, 1)
        double date_of_30_march_1;    // date_from_mdy(3, 1, 30)
        double date_of_day_366;       // date_from_julian(366): 31 December of year 00
    };
    // With cutoff 1926 or none, 30 is not below 26, so year 30 becomes 1930; 1 March is day 31 +
    // 28 + 1 = 60, giving 1930060, while cutoff 1950 gives 2030060. Year 00 becomes leap 2000
    // under 1926 and 1950, but under 1900 it becomes 1900 + 0 = 1900, which has no day 366.
    const Case cases[] = {
        {std::nullopt, 1930060, -10898, 14975},
        {1926, 1930060, -10898, 14975},
        {1950, 2030060, 25627, 14975},
        {1900, 1930060, -10898, MISSING},  // 1900 is a common year
    };
    for (const Case& c : cases) {
        refhost::BoundHost bound;
        bound.host.year_cutoff() = c.cutoff;
        EXPECT_EQ(julian_from_ymd(30, 3, 1), c.julian_of_30_march_1) << c.cutoff.value_or(0);
        EXPECT_EQ(date_from_mdy(3, 1, 30), c.date_of_30_march_1) << c.cutoff.value_or(0);
        EXPECT_BITS(date_from_julian(366), c.date_of_day_366);
        double y = 0, m = 0, d = 0;
        ymd_from_julian(&y, &m, &d, 30060);
        // Julian 30060 is 1 March of year 30. The packed year * 1000 + month * 100 + day must
        // therefore equal the expanded year's Julian value with day 60 replaced by 301.
        EXPECT_EQ(y * 1000 + m * 100 + d, c.julian_of_30_march_1 - 60 + 301);
        EXPECT_TRUE(bound.host.faults().empty());
    }
}

TEST(Easter, KnownYears) {
    refhost::BoundHost bound;
    struct Case {
        int year, month, day;
    };
    // The years span the whole range, including Easters on the earliest possible day, 22 March
    // (1818, 2285), and the latest, 25 April (1943).
    const Case cases[] = {
        {1583, 4, 10}, {1700, 4, 11}, {1818, 3, 22}, {1943, 4, 25}, {2000, 4, 23},
        {2021, 4, 4},  {2024, 3, 31}, {2285, 3, 22}, {3000, 4, 13}, {4000, 4, 3},
        {9999, 3, 30}, {20000, 4, 21},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(easter_date(c.year), date_from_mdy(c.month, c.day, c.year)) << c.year;
    }
    // 4 April 2021 is day 90 + 4 = 94 of the year, so 22281 + 93 = 22374.
    EXPECT_EQ(easter_date(2021), 22374.0);
    EXPECT_EQ(easter_date(2024), 23466.0);
    EXPECT_EQ(easter_date(1583), -137597.0);
    EXPECT_BITS(easter_date(1581), MISSING);
    EXPECT_BITS(easter_date(20001), MISSING);
    // A missing year is outside the valid years and gives MISSING.
    EXPECT_BITS(easter_date(MISSING), MISSING);
}

// The Gregorian computus of Meeus, Jones and Butcher, as an independent reference.
void gregorian_computus(int a, int* month, int* day) {
    const int b = a / 100;
    const int h = (19 * (a % 19) + b - b / 4 - (b - (b + 8) / 25 + 1) / 3 + 15) % 30;
    const int l = (32 + 2 * (b % 4) + 2 * ((a % 100) / 4) - h - (a % 100) % 4) % 7;
    const int m = ((a % 19) + 11 * h + 22 * l) / 451;
    const int n = h + l - 7 * m + 114;
    *month = n / 31;
    *day = n % 31 + 1;
}

// Easter falls between 22 March and 25 April and always on a Sunday; up to 3999 it is the
// Gregorian computus' date. From March 4000 on the modules' calendar has dropped a leap day
// per 4000 years, and Easter stays the Sunday after the paschal full moon.
TEST(Easter, EveryYearOnSundayInItsWindow) {
    refhost::BoundHost bound;
    for (int year = 1582; year <= 20000; ++year) {
        const double easter = easter_date(year);
        const double first = date_from_mdy(3, 22, year);
        const double last = date_from_mdy(4, 25, year);
        // Day 0, 1 January 1960, was a Friday, so 2 is Sunday; adding 7 before the second % keeps
        // the weekday of dates before 1960 non-negative.
        const auto weekday = ((static_cast<std::int64_t>(easter) % 7) + 7) % 7;  // 0 Friday
        ASSERT_TRUE(easter >= first && easter <= last) << year;
        ASSERT_EQ(weekday, 2) << year;
        // The reference is compared only below 4000, since the dropped leap day of 4000 shifts
        // every weekday after it.
        if (year < 4000) {
            int month = 0, day = 0;
            gregorian_computus(year, &month, &day);
            ASSERT_EQ(easter, date_from_mdy(month, day, year)) << year;
        }
    }
}

}  // namespace

namespace {

// The two forms of the computus agree when the host's date service shares the calendar.
TEST(Easter, HostFormAgreesOnEveryYear) {
    refhost::BoundHost bound;
    for (int year = 1582; year <= 20000; ++year) {
        // Every year from 1582 to 20000 must give identical bits from both forms.
        ASSERT_EQ(bits_of(easter_date_host(year)), bits_of(easter_date(year))) << year;
    }
    EXPECT_EQ(bits_of(easter_date_host(1581)), bits_of(MISSING));
    // The host's usage-flag entry 164 is expected to read 1 after these calls.
    EXPECT_EQ(bound.host.usage_flags()[164], 1);
    EXPECT_TRUE(bound.host.faults().empty());
}

}  // namespace

namespace {

// date_from_mdy counts a full year's days directly; everywhere it must answer as the Julian
// value made and taken apart again does: fractions of months, days and years, days past a
// month's end, years at and past the calendar's ends, two-digit years and NaNs.
TEST(Calendar, DateFromMdyIsTheJulianRoundTrip) {
    refhost::BoundHost bound;
    // Years include the calendar's ends, fractions, two-digit years read through the cutoff, 100,
    // -1 and NaN; months and days include 0, fractions, values past the end and NaN.
    const double years[] = {1581, 1581.5, 1582, 1582.9, 1600, 1900, 2000, 2021, 2024, 3999, 4000, 19999, 20000,
                            20000.5, 20001, 0, 21, 99, 99.5, 100, -1, std::nan("")};
    const double months[] = {0, 0.5, 1, 1.5, 2, 2.99, 3, 4, 11, 12, 12.5, 13, std::nan("")};
    const double days[] = {0, 0.5, 1, 1.5, 15, 28, 29, 29.5, 30, 31, 31.5, 32, std::nan("")};
    for (const double year : years) {
        for (const double month : months) {
            for (const double day : days) {
                // The reference goes the long way, through the Julian value, while date_from_mdy
                // takes its direct path for full years and must agree with it.
                const double want = date_from_julian(julian_from_ymd(year, month, day));
                const double got = date_from_mdy(month, day, year);
                // Any two missing results count as agreeing, whatever their bits.
                ASSERT_TRUE(same_bits(got, want) || (is_missing(got) && is_missing(want)))
                    << year << " " << month << " " << day << ": " << got << " " << want;
            }
        }
    }
}

}  // namespace
