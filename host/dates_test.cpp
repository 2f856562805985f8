#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/bound_host.h"

namespace {

constexpr int kFirstDay = -138061;
constexpr int kLastDay = 6589335;

bool leap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) && y % 4000 != 0; }

int month_length(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Walks every day of the range: each day is the day after the previous one, with month
// lengths and weekdays checked independently, and every service agrees with the split.
TEST(HostDates, EveryDayOfTheRangeRoundTrips) {
    refhost::BoundHost bound;
    int y = 1582, m = 1, d = 1;
    int weekday = 0;
    for (int day = kFirstDay; day <= kLastDay; ++day) {
        int month = 0, mday = 0, year = 0;
        ASSERT_EQ(host_date_to_mdy(&month, &mday, &year, day), 0) << day;
        ASSERT_TRUE(month == m && mday == d && year == y)
            << day << ": " << year << "-" << month << "-" << mday << " expected " << y << "-"
            << m << "-" << d;
        ASSERT_EQ(host_mdy_to_date(m, d, y), day);
        if (day % 97 == 0 || day == kFirstDay || day == kLastDay) {
            ASSERT_EQ(host_mdy(m, d, y), day);
            ASSERT_EQ(host_month(day + 0.75), m);
            ASSERT_EQ(host_year(day), y);
        }
        const int w = static_cast<int>(host_weekday(day));
        if (day != kFirstDay) {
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
    EXPECT_EQ(y, 20001);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(HostDates, AgreesWithTheGregorianCalendarBeforeYear4000) {
    refhost::BoundHost bound;
    using namespace std::chrono;
    const sys_days epoch = year{1960} / January / 1;
    for (int day = kFirstDay; day < 745000; day += 13) {
        const year_month_day ymd{epoch + days{day}};
        int month = 0, mday = 0, yr = 0;
        ASSERT_EQ(host_date_to_mdy(&month, &mday, &yr, day), 0);
        ASSERT_EQ(yr, static_cast<int>(ymd.year()));
        ASSERT_EQ(month, static_cast<int>(static_cast<unsigned>(ymd.month())));
        ASSERT_EQ(mday, static_cast<int>(static_cast<unsigned>(ymd.day())));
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
    EXPECT_EQ(host_mdy(2.9, 28.5, 2021.2), host_mdy_to_date(2, 28, 2021));
}

TEST(HostDates, MissingAndOutOfRangeInputs) {
    refhost::BoundHost bound;
    const double bad_dates[] = {MISSING, missing_letter('A'), MISSING_UNDERSCORE,
                                std::nan(""), INFINITY, -INFINITY, kFirstDay - 1.0,
                                kLastDay + 1.0, 1e300};
    for (double v : bad_dates) {
        EXPECT_TRUE(same_bits(host_year(v), MISSING)) << v;
        EXPECT_TRUE(same_bits(host_month(v), MISSING)) << v;
        EXPECT_TRUE(same_bits(host_weekday(v), MISSING)) << v;
        EXPECT_TRUE(same_bits(host_timepart(v * 86400.0), MISSING)) << v;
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
    EXPECT_TRUE(same_bits(host_mdy(1, 1, INFINITY), MISSING));
}

TEST(HostDates, TimePartIsAFloorModulo) {
    refhost::BoundHost bound;
    EXPECT_EQ(host_timepart(0), 0);
    EXPECT_EQ(host_timepart(3661.5), 3661.5);
    EXPECT_EQ(host_timepart(-1), 86399);
    EXPECT_EQ(host_timepart(-86400), 0);
    EXPECT_EQ(host_timepart(-86400.0 * 1000 - 3600), 82800);
    EXPECT_EQ(host_timepart(kLastDay * 86400.0 + 86399), 86399);
}

}  // namespace
