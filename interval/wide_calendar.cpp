// Calendar helpers of the UTF-16 edition: dates from months, days and years and back, on the
// modules' own calendar (Gregorian, but years divisible by 4000 are common years) instead of
// the host's date services. Integer divisions truncate toward zero, as the valid years are
// positive.
#include <cmath>
#include <cstdint>

#include "frame/calendar.h"
#include "frame/missing.h"
#include "interval/wide_interval.h"

namespace {

constexpr std::int64_t kDaysTo1960 = 715875;
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Largest day magnitude split: its year still fits a 32-bit integer.
constexpr double kLargestDay = 549755813888.0;  // 2^39

std::int64_t expand_year(std::int64_t year) {
    return expand_with_cutoff(year, year_cutoff_by_name());
}

int month_length(std::int64_t year, int month) {
    return kMonthLengths[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0);
}

// Month and day of a day of the year, by subtracting month lengths. The month counter
// stops at December, so a day count beyond the year's end stays in December.
void month_and_day_of(std::int64_t year, std::int64_t day_of_year, int* month, int* day) {
    int m = 1;
    while (m < 12 && day_of_year > month_length(year, m)) {
        day_of_year -= month_length(year, m);
        ++m;
    }
    *month = m;
    *day = static_cast<int>(day_of_year);
}

}  // namespace

double date_from_mdy_wide(int month, int day, int year) {
    if (month < 1 || month > 12) return MISSING;
    const std::int64_t y = expand_year(year);
    const std::int64_t p = y - 1;
    const std::int64_t date = static_cast<std::int64_t>(day) + kDaysBeforeMonth[month - 1] +
                              (is_leap_year(y) && month > 2 ? 1 : 0) + p / 4 - p / 100 + p / 400 -
                              p / 4000 + 365 * y - kDaysTo1960;
    return static_cast<double>(date);
}

int mdy_from_date_wide(int* month, int* day, int* year, double date) {
    if (!(std::fabs(date) <= kLargestDay)) {
        *month = *day = *year = 0;
        return -1;
    }
    const std::int64_t d = static_cast<std::int64_t>(date);
    std::int64_t a = d + kDaysTo1960;
    a = a + a / 36525 - a / 1461 - a / 146100 + a / 1461000 - 1;
    const std::int64_t y = a / 365;
    const std::int64_t c = y - 1;
    const std::int64_t day_of_year = d + c / 100 + c / 4000 - 365 * y - c / 4 - c / 400 + kDaysTo1960;
    month_and_day_of(y, day_of_year, month, day);
    *year = static_cast<int>(y);
    return 0;
}

int mdy_from_julian_wide(int* year, int* month, int* day, double julian) {
    if (!(std::fabs(julian) <= kLargestDay)) {
        *month = *day = *year = 0;
        return -1;
    }
    const std::int64_t j = static_cast<std::int64_t>(julian);
    const std::int64_t y = expand_year(j / 1000);
    month_and_day_of(y, j % 1000, month, day);
    *year = static_cast<int>(y);
    return 0;
}
