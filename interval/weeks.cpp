// Week numbers under three conventions, day counts and year fractions, ISO and Sunday-based
// week dates, and the retail (4-4-5, 4-5-4, 5-4-4) calendars.
//
// Leap years follow the modules' calendar throughout (Gregorian, but years divisible by
// 4000 are common years), so that week numbers agree with the host's dates in every year.
#include <cmath>
#include <cstdint>

#include "frame/calendar.h"
#include "frame/host_services.h"
#include "frame/int_math.h"
#include "frame/missing.h"
#include "interval/editions.h"
#include "interval/interval_arith.h"

constinit const RetailWeekStarts kRetailWeekStarts = {
    {0, 4, 8, 13, 17, 21, 26, 30, 34, 39, 43, 47},
    {0, 4, 9, 13, 17, 22, 26, 30, 35, 39, 43, 48},
    {0, 5, 9, 13, 18, 22, 26, 31, 35, 39, 44, 48},
};

namespace {

// Days in the years before `year` (proleptic, from year 1), by the modules' leap rule.
std::int64_t days_before_year(std::int64_t year) {
    const std::int64_t y = year - 1;
    return 365 * y + y / 4 - y / 100 + y / 400 - y / 4000;
}

// 0-based day of the year: 31 days per month before it, less the short February and the
// 30-day months from March on.
std::int64_t day_of_year(int month, int day, std::int64_t year) {
    std::int64_t doy = 31 * (month - 1) + day - 1;
    if (month > 2) doy -= static_cast<int>(0.4 * month + 2.3) - (is_leap_year(year) ? 1 : 0);
    return doy;
}

std::int64_t days_from_origin(int month, int day, std::int64_t year) {
    return days_before_year(year) + day_of_year(month, day, year);
}

// ISO weekday of a day number: 1 Monday to 7 Sunday (day 0, 1 January 1960, is a Friday).
int iso_weekday_of_day(std::int64_t day) { return static_cast<int>(floor_mod(day + 4, 7)) + 1; }

// Number of ISO weeks (52 or 53) of a year whose 1 January has ISO weekday jan1.
int iso_weeks_in_year(std::int64_t year, int jan1) {
    return (jan1 == 4 || (jan1 == 3 && is_leap_year(year))) ? 53 : 52;
}

}  // namespace

int days_and_year_fraction(int month1, int day1, int year1, int month2, int day2, int year2,
                           int* days, YearFraction* fraction) {
    const std::int64_t first = days_from_origin(month1, day1, year1);
    const std::int64_t second = days_from_origin(month2, day2, year2);
    // The dates are expected in order; reversed dates give the negated count and fraction.
    if (second < first) {
        const int count =
            days_and_year_fraction(month2, day2, year2, month1, day1, year1, days, fraction);
        if (days != nullptr) *days = -count;
        if (fraction != nullptr) fraction->fraction = -fraction->fraction;
        return -count;
    }
    const int count = static_cast<int>(second - first);
    if (days != nullptr) *days = count;
    if (fraction != nullptr) {
        const double length1 = is_leap_year(year1) ? 366.0 : 365.0;
        if (year1 == year2) {
            fraction->fraction = count / length1;
        } else {
            const double length2 = is_leap_year(year2) ? 366.0 : 365.0;
            const std::int64_t rest_of_first = days_before_year(year1 + 1) - first;
            const std::int64_t part_of_last = second - days_before_year(year2);
            fraction->fraction = static_cast<double>(rest_of_first) / length1 +
                                 static_cast<double>(year2 - year1 - 1) +
                                 static_cast<double>(part_of_last) / length2;
        }
    }
    return count;
}

template <class E>
int week_number_of_date_of(double date, const char* convention, int convention_length,
                           double* year, double* week, double* weekday) {
    int month = 0, mday = 0, y = 0;
    if (E::split_date(&month, &mday, &y, date) != 0) {
        // A date the host cannot split has no week.
        *year = MISSING;
        *week = MISSING;
        *weekday = MISSING;
        return 0;
    }
    const double weekday_number = E::weekday(date);
    const int wd = is_not_finite(weekday_number) ? 0 : static_cast<int>(weekday_number) - 1;  // 0 Sunday
    int yday = 0;
    days_and_year_fraction(1, 1, y, month, mday, y, &yday, nullptr);
    const char letter = (convention != nullptr && convention_length != 0) ? convention[0] : 0;

    *year = y;
    *week = -1;
    switch (letter) {
    case 'U':
        *week = (yday - wd + 7) / 7.0;
        *weekday = wd + 1;
        break;
    case 'W':
        *week = (yday - (wd + 6) % 7 + 7) / 7.0;
        *weekday = (wd + 6) % 7 + 1;
        break;
    case 'V': {
        const int iso_wd = (wd + 6) % 7 + 1;  // 1 Monday to 7 Sunday
        std::int64_t iso_year = y;
        int w = (yday + 1 - iso_wd + 10) / 7;
        const int jan1 = static_cast<int>(floor_mod(iso_wd - 1 - yday, 7)) + 1;
        if (w < 1) {
            iso_year = y - 1;
            const int prev_jan1 =
                static_cast<int>(floor_mod(jan1 - 1 - (is_leap_year(iso_year) ? 366 : 365), 7)) + 1;
            w = iso_weeks_in_year(iso_year, prev_jan1);
        } else if (w > iso_weeks_in_year(y, jan1)) {
            iso_year = y + 1;
            w = 1;
        }
        *year = static_cast<double>(iso_year);
        *week = w;
        *weekday = iso_wd;
        break;
    }
    default:
        *weekday = wd + 1;
        break;
    }
    return 0;
}

template <class E>
double date_of_iso_week_of(double year, double week, double day) {
    if (is_not_finite(year) || is_not_finite(week) || is_not_finite(day)) return MISSING;
    const std::int32_t y = double_to_int32(year);
    double jan4 = E::make_date(1, 4, y);
    // ISO week 1 of the year after the last valid one begins in the last days of December
    // 20000. The host has no dates in that year, so its 4 January is counted from the
    // 4 January before it, and only the week's days up to 31 December 20000 are answered.
    const bool after_last_year = y == LAST_VALID_YEAR + 1;
    if (after_last_year) {
        const double before = E::make_date(1, 4, LAST_VALID_YEAR);
        if (!is_not_finite(before)) jan4 = before + (is_leap_year(LAST_VALID_YEAR) ? 366 : 365);
    }
    if (is_not_finite(jan4)) return MISSING;
    const int k = iso_weekday_of_day(static_cast<std::int64_t>(jan4));
    const double result = jan4 + (1 - k) + 7 * (std::floor(week) - 1) + (std::floor(day) - 1);
    if (after_last_year && !(result <= LAST_VALID_DATE)) return MISSING;
    return result;
}

double weekv_date(double year, double week, double day) {
    if (!(day >= 1 && day < 8) || !(week >= 1 && week < 54) || is_not_finite(year)) return MISSING;
    const int w = static_cast<int>(week);
    const int d = static_cast<int>(day);
    const int y = double_to_int32(year);
    const double jan4 = host_mdy_to_date(1, 4, y);
    if (is_not_finite(jan4)) return MISSING;
    // The Sunday on or before 4 January.
    const std::int64_t j = static_cast<std::int64_t>(jan4);
    const std::int64_t start = j - floor_mod(j + 5, 7);
    const std::int64_t result = start + 7 * (w - 1) + (d - 1);
    if (w == 53) {
        // 4 January of the next year, counted from this one's, so that the week is checked
        // in the last valid year too.
        const std::int64_t nj = j + (is_leap_year(y) ? 366 : 365);
        if (result >= nj - floor_mod(nj + 5, 7)) return MISSING;
    }
    return static_cast<double>(result);
}

template <class E>
int retail_month_of_date_of(int* month, int* day, int* year, double date, int calendar_code) {
    const std::int32_t* starts;
    switch (calendar_code) {
    case 0: return E::split_date(month, day, year, date);
    case 445: starts = kRetailWeekStarts.r445; break;
    case 454: starts = kRetailWeekStarts.r454; break;
    case 544: starts = kRetailWeekStarts.r544; break;
    default: return -2;
    }
    double iso_year, iso_week, iso_wd;
    week_number_of_date_of<E>(date, "V", 1, &iso_year, &iso_week, &iso_wd);
    if (is_not_finite(iso_year)) {
        // The date could not be split; pass the status on.
        int m, d, y;
        const int status = E::split_date(&m, &d, &y, date);
        return status != 0 ? status : -1;
    }
    const int w = static_cast<int>(iso_week);
    int k = 1;
    while (k < 12 && starts[k] < w) ++k;
    *month = k;
    *year = static_cast<int>(iso_year);
    *day = static_cast<int>(iso_wd) + 7 * (w - 1 - starts[k - 1]);
    return 0;
}

template int week_number_of_date_of<NarrowEdition>(double, const char*, int, double*, double*, double*);
template int week_number_of_date_of<WideEdition>(double, const char*, int, double*, double*, double*);
template double date_of_iso_week_of<NarrowEdition>(double, double, double);
template double date_of_iso_week_of<WideEdition>(double, double, double);
template int retail_month_of_date_of<NarrowEdition>(int*, int*, int*, double, int);
template int retail_month_of_date_of<WideEdition>(int*, int*, int*, double, int);

int week_number_of_date(double date, const char* convention, int convention_length, double* year,
                        double* week, double* weekday) {
    return week_number_of_date_of<NarrowEdition>(date, convention, convention_length, year, week,
                                                 weekday);
}

double date_of_iso_week(double year, double week, double day) {
    return date_of_iso_week_of<NarrowEdition>(year, week, day);
}

int retail_month_of_date(int* month, int* day, int* year, double date, int calendar_code) {
    return retail_month_of_date_of<NarrowEdition>(month, day, year, date, calendar_code);
}
