/*
 * Checks the week, day-count and retail-month functions against hand-traced values, against
 * std::chrono for every day of 1582 to 3999, and against the host's own dates around each year
 * divisible by 4000. Every test first creates a refhost::BoundHost and keeps it for the whole
 * test. Week numbers are read through week_of, and ISO week dates are checked by feeding the
 * answers back into date_of_iso_week.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "frame/host_services.h"
#include "host/testing/bound_host.h"
#include "interval/testing/arith_test_util.h"
#include "interval/interval_arith.h"

namespace {

using namespace arith_test;

struct Week {
    double year, week, weekday;
};

// Passes length 1, so only the convention's first letter is read. The status is expected to be 0
// even for dates that cannot be split, because those come back as MISSING fields instead.
Week week_of(double date, const char* convention) {
    Week w{};
    EXPECT_EQ(week_number_of_date(date, convention, 1, &w.year, &w.week, &w.weekday), 0);
    return w;
}

TEST(Weeks, FirstOfJanuary1960) {
    refhost::BoundHost bound;
    // Day 0 is Friday 1 January 1960, so yday 0 and wd 5. 'U' then gives (0 - 5 + 7) / 7 = 2/7,
    // since weeks are not floored. 'W' gives (0 - 4 + 7) / 7 = 3/7. For 'V', w = (0 + 1 - 5 + 10)
    // / 7 = 0, so the date falls in 1959, whose 1 January was a Thursday, giving 53 weeks.
    const Week u = week_of(0, "U");
    EXPECT_EQ(u.year, 1960);
    EXPECT_EQ(u.week, 2.0 / 7);
    EXPECT_EQ(u.weekday, 6);
    const Week w = week_of(0, "W");
    EXPECT_EQ(w.week, 3.0 / 7);
    EXPECT_EQ(w.weekday, 5);
    const Week v = week_of(0, "V");
    EXPECT_EQ(v.year, 1959);
    EXPECT_EQ(v.week, 53);
    EXPECT_EQ(v.weekday, 5);
    // An unknown letter takes the default branch: the week stays -1 and the year is the civil one.
    const Week other = week_of(0, "X");
    EXPECT_EQ(other.year, 1960);
    EXPECT_EQ(other.week, -1);
    // Only the first letter counts.
    EXPECT_EQ(week_of(0, "Vxx").week, 53);
}

TEST(Weeks, UnsplittableDateHasNoWeek) {
    refhost::BoundHost bound;
    // One day before 1 January 1582 and one day after 31 December 20000.
    for (double bad : {MISSING, -138062.0, 6589336.0}) {
        const Week v = week_of(bad, "V");
        EXPECT_TRUE(is_missing_value(v.year));
        EXPECT_TRUE(is_missing_value(v.week));
    }
}

// Every day of 1582 to 3999 against std::chrono: weeks beginning Sunday ('U') and Monday
// ('W'), and ISO weeks ('V', the week-numbering year being that of the week's Thursday).
// date_of_iso_week must invert 'V'.
TEST(Weeks, AgreeWithTheCivilCalendarFrom1582To3999) {
    refhost::BoundHost bound;
    using namespace std::chrono;
    const sys_days epoch = year{1960} / January / 1;
    const int first = static_cast<int>(arith_test::day(1582, 1, 1));
    // The range stops before 4000 because std::chrono's Gregorian leap rule makes 4000 a leap
    // year, while the modules' rule does not.
    const int last = static_cast<int>(arith_test::day(3999, 12, 31));
    for (int d = first; d <= last; ++d) {
        const sys_days date = epoch + days{d};
        const year_month_day ymd{date};
        const int wd = static_cast<int>(weekday{date}.c_encoding());  // 0 Sunday
        const int monday_based = (wd + 6) % 7;                         // 0 Monday
        const int yday = (date - sys_days{ymd.year() / January / 1}).count();

        const Week u = week_of(d, "U");
        ASSERT_EQ(u.year, static_cast<int>(ymd.year()));
        ASSERT_EQ(u.week, (yday - wd + 7) / 7.0) << d;
        ASSERT_EQ(u.weekday, wd + 1);
        const Week w = week_of(d, "W");
        ASSERT_EQ(w.week, (yday - monday_based + 7) / 7.0) << d;
        ASSERT_EQ(w.weekday, monday_based + 1);

        // The Thursday of the same Monday-based week decides the ISO year, and its day offset from
        // that year's 1 January, divided by 7, gives the week.
        const sys_days thursday = date + days{3 - monday_based};
        const year iso_year = year_month_day{thursday}.year();
        const int iso_week = (thursday - sys_days{iso_year / January / 1}).count() / 7 + 1;
        const Week v = week_of(d, "V");
        ASSERT_EQ(v.year, static_cast<int>(iso_year)) << d;
        ASSERT_EQ(v.week, iso_week) << d;
        ASSERT_EQ(v.weekday, monday_based + 1);
        // The first days of 1582 can lie in an ISO week of 1581, for which date_of_iso_week
        // answers MISSING, so the inversion is checked only after them.
        if (d > first + 7) {
            ASSERT_EQ(date_of_iso_week(v.year, v.week, v.weekday), d) << d;
        }
    }
}

// Around every year divisible by 4000 (a common year in the modules' calendar), ISO weeks
// follow the host's dates: the week-numbering year is that of the week's Thursday.
TEST(Weeks, IsoWeeksFollowTheModulesLeapRule) {
    refhost::BoundHost bound;
    for (int y = 4000; y <= 20000; y += 4000) {
        const int first = static_cast<int>(host_mdy_to_date(1, 1, y - 2));
        // In 20000 the range ends 3 days early so that the Thursday, at most d + 3, is still a
        // date the host can split.
        const int last = static_cast<int>(host_mdy_to_date(12, 31, y == 20000 ? y : y + 2)) - 3;
        for (int d = first; d <= last; ++d) {
            // host_weekday counts 1 for Sunday; adding 5 modulo 7 maps Monday to 0 and Sunday to
            // 6.
            const int monday_based = (static_cast<int>(host_weekday(d)) + 5) % 7;
            const int thursday = d + 3 - monday_based;
            int tm, td, ty;
            ASSERT_EQ(host_date_to_mdy(&tm, &td, &ty, thursday), 0);
            const int iso_week = (thursday - static_cast<int>(host_mdy_to_date(1, 1, ty))) / 7 + 1;
            const Week v = week_of(d, "V");
            ASSERT_EQ(v.year, ty) << d;
            ASSERT_EQ(v.week, iso_week) << d;
            ASSERT_EQ(date_of_iso_week(v.year, v.week, v.weekday), d);
            int m, dd, yy;
            ASSERT_EQ(host_date_to_mdy(&m, &dd, &yy, d), 0);
            const double jan1 = host_mdy_to_date(1, 1, yy);
            const Week u = week_of(d, "U");
            ASSERT_EQ(u.week, (d - jan1 - (u.weekday - 1) + 7) / 7.0) << d;
        }
    }
}

TEST(Weeks, DayCountsAndYearFractions) {
    refhost::BoundHost bound;
    const struct {
        int m1, d1, y1, m2, d2, y2;
        int days;
        double fraction;
    } cases[] = {
        {1, 1, 2000, 12, 31, 2000, 365, 365.0 / 366},
        {1, 1, 1999, 3, 1, 1999, 59, 59.0 / 365},
        {1, 1, 4000, 3, 1, 4000, 59, 59.0 / 365},  // 4000 is a common year
        {7, 1, 1999, 7, 1, 2001, 731, 184.0 / 365 + 1 + 181.0 / 365},
        {12, 31, 1959, 1, 1, 1960, 1, 1.0 / 365},
        {1, 1, 1582, 12, 31, 20000, 6589335 + 138061, 0},
    };
    for (const auto& c : cases) {
        int days = -1;
        YearFraction f{};
        EXPECT_EQ(days_and_year_fraction(c.m1, c.d1, c.y1, c.m2, c.d2, c.y2, &days, &f), c.days);
        EXPECT_EQ(days, c.days);
        // A fraction of 0 marks the whole-range case, whose fraction is not checked.
        if (c.fraction != 0) {
            EXPECT_DOUBLE_EQ(f.fraction, c.fraction);
        }
    }
    int days = 0;
    YearFraction f{};
    // Reversed dates recurse with the dates swapped and negate the result: 31 + 29 = 60 days in
    // the leap year 1960, giving -60/366.
    days_and_year_fraction(3, 1, 1960, 1, 1, 1960, &days, &f);
    EXPECT_EQ(days, -60);
    EXPECT_DOUBLE_EQ(f.fraction, -60.0 / 366);
}

TEST(Weeks, IsoAndSundayWeekDates) {
    refhost::BoundHost bound;
    // 4 January 1960 is a Monday, day 3, which is the first day of ISO week 1.
    EXPECT_EQ(date_of_iso_week(1960, 1, 1), 3);
    // 1 January 2004 is a Thursday, so 2004 has 53 ISO weeks, and that week's Sunday is 2 January
    // 2005.
    EXPECT_EQ(date_of_iso_week(2004, 53, 7), day(2005, 1, 2));
    EXPECT_TRUE(is_missing_value(date_of_iso_week(MISSING, 1, 1)));
    EXPECT_TRUE(is_missing_value(date_of_iso_week(1581, 52, 1)));
    // ISO week 1 of 20001 begins on Monday 30 December 20000; its later days are out of range.
    EXPECT_EQ(date_of_iso_week(20001, 1, 2), 6589335);
    EXPECT_TRUE(is_missing_value(date_of_iso_week(20001, 1, 3)));
    EXPECT_TRUE(is_missing_value(date_of_iso_week(20002, 1, 1)));
    // The Sunday on or before Monday 4 January 1960 is 3 January, day 2.
    EXPECT_EQ(weekv_date(1960, 1, 1), 2);
    EXPECT_EQ(weekv_date(1960, 52, 7), day(1960, 12, 31));
    EXPECT_EQ(weekv_date(1961, 1, 1), day(1961, 1, 1));
    // 4 January 1964 is a Saturday: week 1 of 1964 begins on 29 December 1963, and the year
    // has a 53rd week; 1966 has none.
    EXPECT_EQ(weekv_date(1964, 1, 1), day(1963, 12, 29));
    EXPECT_EQ(weekv_date(1964, 53, 1), day(1964, 12, 27));
    EXPECT_TRUE(is_missing_value(weekv_date(1966, 53, 1)));
    // In 1960, week 53 would start on day 366, which is Sunday 1 January 1961, the start of 1961's
    // week 1, so it is rejected.
    const double missing_cases[][3] = {{1960, 53, 1}, {1960, 0, 1}, {1960, 1, 8},
                                       {1960, 1, 0}, {1960, 54, 1}, {MISSING, 1, 1},
                                       {20000, 53, 1}, {20000, 53, 7}};
    for (const auto& c : missing_cases) {
        EXPECT_TRUE(is_missing_value(weekv_date(c[0], c[1], c[2]))) << c[0] << " " << c[1] << " " << c[2];
    }
}

TEST(Weeks, RetailMonths) {
    refhost::BoundHost bound;
    // 4-4-5: ISO weeks 1-4 month 1, 5-8 month 2, 9-13 month 3, ... 48-53 month 12.
    const double week1 = date_of_iso_week(2004, 1, 1);
    const struct {
        int code;
        int iso_week;
        int month;
    } cases[] = {{445, 1, 1},  {445, 4, 1},  {445, 5, 2},  {445, 8, 2},   {445, 9, 3},
                 {445, 13, 3}, {445, 14, 4}, {445, 48, 12}, {445, 53, 12}, {454, 9, 2},
                 {454, 10, 3}, {454, 49, 12}, {544, 5, 1}, {544, 6, 2},   {544, 45, 11}};
    for (const auto& c : cases) {
        int month = 0, mday = 0, year = 0;
        const double date = week1 + 7 * (c.iso_week - 1) + 2;  // the Wednesday
        ASSERT_EQ(retail_month_of_date(&month, &mday, &year, date, c.code), 0);
        EXPECT_EQ(month, c.month) << c.code << " week " << c.iso_week;
        EXPECT_EQ(year, 2004);
    }
    int month = 0, mday = 0, year = 0;
    // The Tuesday of ISO week 6 is day 9 of 4-4-5 month 2.
    ASSERT_EQ(retail_month_of_date(&month, &mday, &year, date_of_iso_week(1960, 6, 2), 445), 0);
    EXPECT_EQ(month, 2);
    EXPECT_EQ(mday, 9);
    // Code 0 is the civil calendar; unknown codes give -2; unsplittable dates fail.
    ASSERT_EQ(retail_month_of_date(&month, &mday, &year, day(1999, 7, 4), 0), 0);
    EXPECT_EQ(month, 7);
    EXPECT_EQ(mday, 4);
    // The calendar code is checked before the date, so date 0 still gives -2.
    EXPECT_EQ(retail_month_of_date(&month, &mday, &year, 0, 100), -2);
    EXPECT_NE(retail_month_of_date(&month, &mday, &year, MISSING, 445), 0);
    EXPECT_NE(retail_month_of_date(&month, &mday, &year, MISSING, 0), 0);
    // The last 4-5-4 month begins after week 48 and so holds weeks 49 to 52, or 53.
    EXPECT_EQ(kRetailWeekStarts.r454[11], 48);
}

}  // namespace
