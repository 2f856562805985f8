// The reference host's own calendar: Gregorian, except that years divisible by 4000 are
// common years, valid from 1 January 1582 (day -138061) to 31 December 20000 (day 6589335);
// day 0 is 1 January 1960, a Friday. The host's date services and its formats share it; it
// is written independently of the modules' calendar code, so that each checks the other.
#pragma once

#include <cstdint>

#include "frame/int_math.h"

namespace refhost::host_calendar {

inline constexpr std::int64_t kFirstDay = -138061;
inline constexpr std::int64_t kLastDay = 6589335;
inline constexpr int kFirstYear = 1582;
inline constexpr int kLastYear = 20000;

constexpr bool is_leap(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) && year % 4000 != 0;
}

constexpr int days_in_month(std::int64_t year, int month) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// Days from 1 March of year 0 (proleptic Gregorian) to 1 January 1960. Counting from a
// March-based year puts the leap day at the end of the year, and from year 0 keeps every
// count of the valid range positive, so the arithmetic below is plain unsigned division
// by constants (multiplications) with no rounding toward minus infinity to correct.
inline constexpr std::uint32_t kMarchZeroTo1960 = 719468 - 3653;

// Days from 1 January 1960 in the plain Gregorian calendar (proleptic, every year
// divisible by 400 a leap year), for years 1 to 20000 at least.
constexpr std::int64_t gregorian_days(std::int64_t year, int month, int day) {
    const auto y = static_cast<std::uint32_t>(month <= 2 ? year - 1 : year);
    const std::uint32_t era = y / 400;
    const std::uint32_t yoe = y - era * 400;                                      // 0..399
    const auto mp = static_cast<std::uint32_t>(month <= 2 ? month + 9 : month - 3);  // March = 0
    const std::uint32_t doy = (153 * mp + 2) / 5 + static_cast<std::uint32_t>(day) - 1;  // 0..365
    const std::uint32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;              // 0..146096
    return static_cast<std::int64_t>(era * 146097 + doe) - kMarchZeroTo1960;
}

// The inverse of gregorian_days, for day numbers from 1 March of year 0 on. Each step is a
// multiplication and a shift: the 400-year cycle and the day in it from 4n + 3 divided by
// 146097, the year in the cycle and the day in the year from one 64-bit product (the
// product's high half is the year, its low half the fraction of the year passed), and month
// and day from 2141 d + 197913 (high 16 bits the month counted from March, low bits the
// day times 2141).
constexpr void gregorian_date(std::int64_t days, std::int64_t* year, int* month, int* day) {
    const auto n = static_cast<std::uint32_t>(days + kMarchZeroTo1960);
    const std::uint32_t n1 = 4 * n + 3;
    const std::uint32_t century = n1 / 146097;
    const std::uint32_t n2 = (n1 % 146097) | 3;  // 4 * (day of the century) + 3
    const std::uint64_t p2 = std::uint64_t{2939745} * n2;
    const auto year_of_century = static_cast<std::uint32_t>(p2 >> 32);
    const std::uint32_t day_of_year = static_cast<std::uint32_t>(p2) / 2939745 / 4;  // from 1 March
    const std::uint32_t n3 = 2141 * day_of_year + 197913;
    const std::uint32_t march_month = n3 >> 16;                                     // 3..14
    const bool next_year = day_of_year >= 306;                                       // January, February
    *day = static_cast<int>((n3 & 0xFFFF) / 2141) + 1;
    *month = static_cast<int>(next_year ? march_month - 12 : march_month);
    *year = static_cast<std::int64_t>(100 * century + year_of_century) + (next_year ? 1 : 0);
}

// Day numbers, on the modules' calendar, of 1 March of the years divisible by 4000 in
// the valid range: the Gregorian calendar has one day more than ours from each of them on.
struct SkippedLeapDays {
    std::int64_t march_first[5];
};

constexpr SkippedLeapDays make_skipped_leap_days() {
    SkippedLeapDays s{};
    for (int i = 0; i < 5; ++i) s.march_first[i] = gregorian_days(4000LL * (i + 1), 3, 1) - i - 1;
    return s;
}

inline constexpr SkippedLeapDays kSkipped = make_skipped_leap_days();

// Gregorian days of 1 March of year 4000k counted so far (leap days the modules skip).
constexpr std::int64_t skipped_before_date(std::int64_t year, int month) {
    // Years are positive here: the valid range starts in 1582.
    const std::int64_t march_year = month <= 2 ? year - 1 : year;
    return march_year < 0 ? 0 : march_year / 4000;
}

constexpr std::int64_t skipped_before_day(std::int64_t day) {
    const auto& f = kSkipped.march_first;
    return (day >= f[0]) + (day >= f[1]) + (day >= f[2]) + (day >= f[3]) + (day >= f[4]);
}

// Day number of a valid month, day and year, or false when they name no valid date.
constexpr bool days_of_date(std::int64_t year, int month, int day, std::int64_t* days) {
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(year, month))
        return false;
    *days = gregorian_days(year, month, day) - skipped_before_date(year, month);
    return true;
}

// Month, day and year of a day number in the valid range.
constexpr void date_of_days(std::int64_t days, std::int64_t* year, int* month, int* day) {
    gregorian_date(days + skipped_before_day(days), year, month, day);
}

static_assert(gregorian_days(1960, 1, 1) == 0);
static_assert(gregorian_days(1582, 1, 1) == kFirstDay);
static_assert(gregorian_days(20000, 12, 31) - 5 == kLastDay);

// Weekday index of a day number: 0 Sunday to 6 Saturday.
constexpr int weekday_of_day(std::int64_t day) { return static_cast<int>(floor_mod(day + 5, 7)); }

// Day of the year (1 to 366) of a day number.
constexpr int day_of_year_of_day(std::int64_t day) {
    std::int64_t year = 0;
    int month = 0, mday = 0;
    date_of_days(day, &year, &month, &mday);
    return static_cast<int>(day - (gregorian_days(year, 1, 1) - skipped_before_date(year, 1))) + 1;
}

}  // namespace refhost::host_calendar
