/*
 * Tests the date services by calling the host_ functions after creating a refhost::BoundHost. One
 * test walks every valid day against a day-by-day counter built from this file's own leap and
 * month-length rules. Another compares the calendar arithmetic with a signed previous
 * implementation kept below. The rest check agreement with std::chrono's proleptic Gregorian
 * calendar before year 4000, fixed dates, refusals of bad input, and the floor modulo of the time
 * part.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/int_math.h"
#include "host/testing/bound_host.h"
#include "host/host_calendar.h"

namespace {

// The range ends are written out as numbers here rather than taken from the calendar header, so
// FixedPoints can check them against real dates.
constexpr int kFirstDay = -138061;
constexpr int kLastDay = 6589335;

// For example, 2000 is a leap year (divisible by 400 but not by 4000), while 1900 and 4000 are
// common years.
bool leap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) && y % 4000 != 0; }

// The month m must be 1 to 12, because it indexes the table directly.
int month_length(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Walks every day of the range: each day is the day after the previous one, with month
// lengths and weekdays checked independently, and every service agrees with the split.
TEST(HostDates, EveryDayOfTheRangeRoundTrips) {
    refhost::BoundHost bound;
    // The counter starts at 1 January 1582, the first valid day, and advances by exactly one day
    // on each pass.
    int y = 1582, m = 1, d = 1;
    // This holds the service's answer for the previous day, so each weekday is checked only
    // against the one before it.
    int weekday = 0;
    for (int day = kFirstDay; day <= kLastDay; ++day) {
        int month = 0, mday = 0, year = 0;
        ASSERT_EQ(host_date_to_mdy(&month, &mday, &year, day), 0) << day;
        ASSERT_TRUE(month == m && mday == d && year == y)
            << day << ": " << year << "-" << month << "-" << mday << " expected " << y << "-"
            << m << "-" << d;
        ASSERT_EQ(host_mdy_to_date(m, d, y), day);
        // The double-argument services are sampled on days divisible by 97 and at both ends; the
        // 0.75 fraction checks that a date's fraction is floored to the same day.
        if (day % 97 == 0 || day == kFirstDay || day == kLastDay) {
            ASSERT_EQ(host_mdy(m, d, y), day);
            ASSERT_EQ(host_month(day + 0.75), m);
            ASSERT_EQ(host_year(day), y);
        }
        const int w = static_cast<int>(host_weekday(day));
        if (day != kFirstDay) {
            // The weekday advances cyclically: the previous 7 (Saturday) gives 1 (Sunday), and 3
            // gives 4.
            ASSERT_EQ(w, weekday % 7 + 1) << day;
        }
        weekday = w;
        if (++d > month_length(y, m)) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
    // After 31 December 20000 the counter rolls over to 1 January 20001, which proves the walk and
    // the services covered the same number of days.
    EXPECT_EQ(y, 20001);
    EXPECT_TRUE(bound.host.faults().empty());
}

// The calendar's previous arithmetic (signed, rounding toward minus infinity, the skipped
// leap days counted in a loop), kept here to check the unsigned one against it.
namespace previous {

// Months are counted from March, so January and February belong to the previous year and a leap
// day falls at the end. Tracing 1 January 1960: y=1959, era=4, yoe=359, mp=10, doy=306,
// doe=131427; then 584388+131427-719468+3653 gives 0.
std::int64_t gregorian_days(std::int64_t year, int month, int day) {
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    // This gives the cumulative days of the months before mp, counted from March; for example,
    // mp=10 (January) gives (1530+2)/5 = 306.
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 3653;
}

void gregorian_date(std::int64_t days, std::int64_t* year, int* month, int* day) {
    const std::int64_t z = days - 3653 + 719468;
    const std::int64_t era = floor_div(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Subtracting the era's leap days before dividing by 365 gives a year of era in the range 0 to
    // 399, including on the last day of a leap year.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

// This counts the leap days of years divisible by 4000 that the Gregorian count holds but this
// calendar drops. In 4000 before March the count is 1-1=0; from March 4000 it is 1; from March
// 8000 it is 2.
std::int64_t skipped_before_date(std::int64_t year, int month) {
    std::int64_t count = year / 4000;
    if (year % 4000 == 0 && month <= 2) --count;
    return count < 0 ? 0 : count;
}

// This counts each entry of kSkipped.march_first that is not after the day, by a plain loop.
std::int64_t skipped_before_day(std::int64_t day) {
    std::int64_t count = 0;
    for (std::int64_t first : refhost::host_calendar::kSkipped.march_first) count += day >= first ? 1 : 0;
    return count;
}

// The month length uses this file's leap rule, so 29 February 4000 is refused.
bool days_of_date(std::int64_t year, int month, int day, std::int64_t* days) {
    if (year < 1582 || year > 20000 || month < 1 || month > 12 || day < 1 ||
        day > month_length(static_cast<int>(year), month))
        return false;
    *days = gregorian_days(year, month, day) - skipped_before_date(year, month);
    return true;
}

void date_of_days(std::int64_t days, std::int64_t* year, int* month, int* day) {
    gregorian_date(days + skipped_before_day(days), year, month, day);
}

}  // namespace previous

// Every day of the range (and a margin beyond it, which the formats' week arithmetic can
// reach) splits as before, and every month, day and year, valid or not, gives the same day
// or the same refusal.
TEST(HostDates, CalendarArithmeticAgreesWithThePreviousOne) {
    namespace cal = refhost::host_calendar;
    // The margin of 400 days past each end compares splits even where days_of_date refuses the
    // round trip.
    for (std::int64_t day = kFirstDay - 400; day <= kLastDay + 400; ++day) {
        std::int64_t y0 = 0, y1 = 0;
        int m0 = 0, d0 = 0, m1 = 0, d1 = 0;
        previous::date_of_days(day, &y0, &m0, &d0);
        cal::date_of_days(day, &y1, &m1, &d1);
        ASSERT_TRUE(y0 == y1 && m0 == m1 && d0 == d1) << day;
        if (day >= kFirstDay && day <= kLastDay) {
            std::int64_t back = 0;
            ASSERT_TRUE(cal::days_of_date(y1, m1, d1, &back)) << day;
            ASSERT_EQ(back, day);
        }
    }
    // The years sit on the range ends, on centuries and on multiples of 4000, and include values
    // far outside the range.
    const std::int64_t years[] = {-5, 0, 1, 1581, 1582, 1583, 1600, 1900, 2000, 3999, 4000, 4001,
                                  7999, 8000, 12000, 16000, 19999, 20000, 20001, 1000000};
    for (std::int64_t y : years) {
        for (int m = -1; m <= 14; ++m) {
            for (int d = -1; d <= 33; ++d) {
                // Both outputs start at -1, so on a refusal the equality below also checks that
                // neither function wrote its output.
                std::int64_t before = -1, now = -1;
                const bool ok_before = previous::days_of_date(y, m, d, &before);
                ASSERT_EQ(cal::days_of_date(y, m, d, &now), ok_before) << y << "-" << m << "-" << d;
                ASSERT_EQ(now, before) << y << "-" << m << "-" << d;
            }
        }
    }
    // Years below 1582 are included, checking the helpers beneath the range check.
    for (int y = 1; y <= 20000; ++y) {
        ASSERT_EQ(cal::gregorian_days(y, 1, 1), previous::gregorian_days(y, 1, 1)) << y;
        ASSERT_EQ(cal::skipped_before_date(y, 2), previous::skipped_before_date(y, 2)) << y;
        ASSERT_EQ(cal::skipped_before_date(y, 3), previous::skipped_before_date(y, 3)) << y;
    }
}

TEST(HostDates, AgreesWithTheGregorianCalendarBeforeYear4000) {
    refhost::BoundHost bound;
    using namespace std::chrono;
    const sys_days epoch = year{1960} / January / 1;
    // The loop stops below day 745000, in year 3999, before the first dropped leap day. A step of
    // 13 is coprime to 7, so it still reaches every weekday.
    for (int day = kFirstDay; day < 745000; day += 13) {
        const year_month_day ymd{epoch + days{day}};
        int month = 0, mday = 0, yr = 0;
        ASSERT_EQ(host_date_to_mdy(&month, &mday, &yr, day), 0);
        ASSERT_EQ(yr, static_cast<int>(ymd.year()));
        ASSERT_EQ(month, static_cast<int>(static_cast<unsigned>(ymd.month())));
        ASSERT_EQ(mday, static_cast<int>(static_cast<unsigned>(ymd.day())));
        // c_encoding gives 0 for Sunday through 6 for Saturday, so adding 1 matches the service's
        // 1 to 7.
        ASSERT_EQ(host_weekday(day), weekday{ymd}.c_encoding() + 1);
    }
}

TEST(HostDates, FixedPoints) {
    refhost::BoundHost bound;
    EXPECT_EQ(host_mdy_to_date(1, 1, 1960), 0);
    EXPECT_EQ(host_weekday(0), 6);  // Friday
    EXPECT_EQ(host_weekday(2), 1);  // Sunday 3 January 1960
    EXPECT_EQ(host_mdy_to_date(1, 1, 1582), kFirstDay);
    EXPECT_EQ(host_mdy_to_date(12, 31, 20000), kLastDay);
    // Years divisible by 4000 are common years.
    EXPECT_TRUE(same_bits(host_mdy_to_date(2, 29, 4000), MISSING));
    EXPECT_EQ(host_mdy_to_date(3, 1, 4000) - host_mdy_to_date(2, 28, 4000), 1);
    EXPECT_EQ(host_mdy_to_date(3, 1, 2000) - host_mdy_to_date(2, 28, 2000), 2);
    // Each field is truncated toward zero: 2.9 becomes 2, 28.5 becomes 28 and 2021.2 becomes 2021.
    EXPECT_EQ(host_mdy(2.9, 28.5, 2021.2), host_mdy_to_date(2, 28, 2021));
}

TEST(HostDates, MissingAndOutOfRangeInputs) {
    refhost::BoundHost bound;
    // The value kFirstDay - 0.25 floors to the day before the range, so a fraction cannot sneak a
    // date in.
    const double bad_dates[] = {MISSING, missing_letter('A'), MISSING_UNDERSCORE,
                                std::nan(""), INFINITY, -INFINITY, kFirstDay - 1.0,
                                kFirstDay - 0.25, kLastDay + 1.0, 1e300, -1e300};
    for (double v : bad_dates) {
        EXPECT_TRUE(same_bits(host_year(v), MISSING)) << v;
        EXPECT_TRUE(same_bits(host_month(v), MISSING)) << v;
        EXPECT_TRUE(same_bits(host_weekday(v), MISSING)) << v;
        EXPECT_TRUE(same_bits(host_timepart(v * 86400.0), MISSING)) << v;
        // The -7 sentinels show that a failed split leaves its outputs untouched.
        int m = -7, d = -7, y = -7;
        EXPECT_NE(host_date_to_mdy(&m, &d, &y, v), 0) << v;
        EXPECT_EQ(m, -7);
    }
    struct {
        int m, d, y;
    } const bad_mdy[] = {{0, 1, 2000}, {13, 1, 2000}, {2, 30, 2000}, {4, 31, 2000},
                         {1, 0, 2000}, {12, 31, 1581}, {1, 1, 20001}, {2, 29, 1900}};
    for (auto c : bad_mdy) {
        EXPECT_TRUE(same_bits(host_mdy_to_date(c.m, c.d, c.y), MISSING)) << c.m << c.d << c.y;
        EXPECT_TRUE(same_bits(host_mdy(c.m, c.d, c.y), MISSING));
    }
    EXPECT_TRUE(same_bits(host_mdy(MISSING, 1, 2000), MISSING));
    // A date's fraction is dropped toward the earlier day, at both ends of the range.
    EXPECT_EQ(host_year(kLastDay + 0.999), 20000);
    EXPECT_EQ(host_year(kFirstDay + 0.5), 1582);
    EXPECT_EQ(host_weekday(-0.5), host_weekday(-1));
    EXPECT_TRUE(same_bits(host_mdy(1, 1, INFINITY), MISSING));
}

TEST(HostDates, TimePartIsAFloorModulo) {
    refhost::BoundHost bound;
    EXPECT_EQ(host_timepart(0), 0);
    EXPECT_EQ(host_timepart(3661.5), 3661.5);
    // Here floor(-1/86400) is -1, so the result is -1 + 86400 = 86399, the last second of the
    // previous day.
    EXPECT_EQ(host_timepart(-1), 86399);
    EXPECT_EQ(host_timepart(-86400), 0);
    // Here the day is floor(-1000.04...) = -1001, so the result is -86403600 + 86486400 = 82800.
    EXPECT_EQ(host_timepart(-86400.0 * 1000 - 3600), 82800);
    EXPECT_EQ(host_timepart(kLastDay * 86400.0 + 86399), 86399);
}

}  // namespace
