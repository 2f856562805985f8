// Calendar arithmetic of the modules: Julian values, two-digit years and Easter.
#include "frame/calendar.h"

#include <cmath>

#include "frame/host_services.h"
#include "frame/int_math.h"
#include "frame/missing.h"

namespace {

// Day number of 1 January of year 1960 counted from the calendar's origin.
constexpr std::int64_t DAYS_TO_1960 = 715875;
constexpr double LAST_JULIAN = 20000365.0;

constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

int month_length(std::int64_t year, int month) { return days_in_month(year, month); }

bool in_valid_years(std::int64_t year) {
    return year >= FIRST_VALID_YEAR && year <= LAST_VALID_YEAR;
}

// The checks shared by date_from_julian and ymd_from_julian: on success the expanded
// year and the day of the year (0 to 366).
bool split_julian(double julian, std::int64_t* year, std::int64_t* day_of_year) {
    if (!(julian > 0.0) || julian > LAST_JULIAN) return false;  // also every NaN
    const std::int64_t j = static_cast<std::int64_t>(julian);
    std::int64_t y = j / 1000;
    const std::int64_t d = j % 1000;
    if (y >= 100 && y < FIRST_VALID_YEAR) return false;
    if (d > 366) return false;
    if (y <= 99) y = expand_with_cutoff(y, year_cutoff_by_name());
    if (d > 365 + (is_leap_year(y) ? 1 : 0)) return false;
    *year = y;
    *day_of_year = d;
    return true;
}

// Month (1 to 12) and day of the month of a day of the year (1 to 366).
void month_and_day(std::int64_t year, std::int64_t day_of_year, int* month, int* day) {
    int m = 1;
    std::int64_t d = day_of_year;
    while (m < 12 && d > month_length(year, m)) {
        d -= month_length(year, m);
        ++m;
    }
    *month = m;
    *day = static_cast<int>(d);
}

// Easter Sunday's month and day of a Gregorian year (the Meeus-Jones-Butcher computus).
// Month and day of the paschal full moon of year a (Gregorian epact): 21 March plus h days,
// except that h = 29 gives 18 April and h = 28 gives 17 April when the golden number is
// above 11.
void paschal_full_moon(std::int32_t a, int* month, int* day) {
    const std::int32_t b = a / 100;
    std::int32_t h = (19 * (a % 19) + b - b / 4 - (b - (b + 8) / 25 + 1) / 3 + 15) % 30;
    if (h == 29 || (h == 28 && a % 19 > 10)) --h;
    const std::int32_t n = 21 + h;  // days after the end of February
    *month = n > 31 ? 4 : 3;
    *day = n > 31 ? n - 31 : n;
}

// Easter Sunday is the first Sunday after the paschal full moon. Counting the days to that
// Sunday from the date itself keeps Easter on a Sunday in the years after a dropped 4000-year
// leap day too, where the plain Gregorian weekday arithmetic would be off; up to 3999 this
// gives exactly the Gregorian computus.
double first_sunday_after(double date) {
    if (is_missing(date)) return date;
    const std::int64_t weekday = floor_mod(static_cast<std::int64_t>(date), 7);  // 0 Friday
    return date + static_cast<double>(7 - floor_mod(weekday - 2, 7));
}

int check_and_expand(double* year, int mode, std::int32_t (*cutoff)()) {
    if (is_missing(*year)) return YEAR_MISSING;
    std::int64_t y = double_to_int32(*year);
    if (y >= 0 && y <= 99) {
        if (mode == YEAR_MODE_REJECT_SHORT) return YEAR_INVALID;
        y = expand_with_cutoff(y, cutoff());
        if (mode == YEAR_MODE_EXPAND) *year = static_cast<double>(y);
    }
    return in_valid_years(y) ? YEAR_VALID : YEAR_INVALID;
}

}  // namespace

std::int64_t day_number_of_january_first(std::int64_t year) {
    const std::int64_t p = year - 1;
    return 365 * year + floor_div(p, 4) - floor_div(p, 100) + floor_div(p, 400) -
           floor_div(p, 4000) - DAYS_TO_1960 + 1;
}

std::int64_t expand_with_cutoff(std::int64_t year, std::int64_t cutoff) {
    if (year < 0 || year > 99) return year;
    const std::int64_t within = cutoff % 100;
    return year + (cutoff - within) + (year < within ? 100 : 0);
}

std::int32_t year_cutoff_by_number() {
    int value = 0;
    int length = 0;
    if (host_get_option_number(OPTION_YEAR_CUTOFF, 0, &value, &length, current_task_context()) < 0)
        return DEFAULT_YEAR_CUTOFF;
    return value;
}

std::int32_t year_cutoff_by_name() {
    HostEnvironment* environment = mcn_host_environment;
    if (environment == nullptr || environment->get_option == nullptr) return DEFAULT_YEAR_CUTOFF;
    std::int64_t value = 1950;
    std::int64_t size = 8;
    if (environment->get_option(environment, u"HX_NAME_YEARCUTOFF", 18, OPTION_TYPE_INTEGER,
                                &value, &size) != 0)
        return DEFAULT_YEAR_CUTOFF;
    return static_cast<std::int32_t>(value);
}

// check_year's reading of the cutoff: the value is preset to 1926 and whatever the
// lookup leaves in it is used, whatever its status.
static std::int32_t year_cutoff_preset() {
    std::int64_t value = DEFAULT_YEAR_CUTOFF;
    std::int64_t size = 8;
    HostEnvironment* environment = mcn_host_environment;
    if (environment != nullptr && environment->get_option != nullptr)
        environment->get_option(environment, u"HX_NAME_YEARCUTOFF", 18, OPTION_TYPE_INTEGER,
                                &value, &size);
    return static_cast<std::int32_t>(value);
}

int expand_two_digit_year(double* year, int mode) {
    return check_and_expand(year, mode, &year_cutoff_by_number);
}

int check_year(double* year, int mode) {
    return check_and_expand(year, mode, &year_cutoff_preset);
}

double julian_from_ymd(double year, double month, double day) {
    if (std::isnan(year) || std::isnan(month) || std::isnan(day)) return MISSING;
    if (month < 1.0 || month > 12.0 || day < 1.0 || day > 31.0 || year < 0.0) return MISSING;
    if (year > 99.0 && (year < FIRST_VALID_YEAR || year > LAST_VALID_YEAR)) return MISSING;
    std::int64_t y = static_cast<std::int64_t>(year);
    if (y <= 99) y = expand_with_cutoff(y, year_cutoff_by_name());
    const int m = static_cast<int>(month);
    const int d = static_cast<int>(day);
    if (d > month_length(y, m)) return MISSING;
    const int day_of_year = kDaysBeforeMonth[m - 1] + (m > 2 && is_leap_year(y) ? 1 : 0) + d;
    return static_cast<double>(y * 1000 + day_of_year);
}

double date_from_julian(double julian) {
    std::int64_t year = 0;
    std::int64_t day_of_year = 0;
    if (!split_julian(julian, &year, &day_of_year)) return MISSING;
    return static_cast<double>(day_number_of_january_first(year) + day_of_year - 1);
}

void ymd_from_julian(double* year, double* month, double* day, double julian) {
    std::int64_t y = 0;
    std::int64_t day_of_year = 0;
    if (!split_julian(julian, &y, &day_of_year)) {
        *year = *month = *day = MISSING;
        return;
    }
    if (day_of_year == 0) {
        // Day 0 is the day before 1 January, as date_from_julian counts it.
        --y;
        day_of_year = 365 + (is_leap_year(y) ? 1 : 0);
    }
    int m = 0;
    int d = 0;
    month_and_day(y, day_of_year, &m, &d);
    *year = static_cast<double>(y);
    *month = m;
    *day = d;
}

double julian_from_date(double date) {
    if (is_missing(date)) return date;
    if (!(date >= FIRST_VALID_DATE && date < LAST_VALID_DATE + 1.0)) return MISSING;
    const auto d = static_cast<std::int64_t>(std::floor(date));
    const std::int64_t a = d + DAYS_TO_1960;
    const std::int64_t y = (a - (a / 1461 - a / 36525 + a / 146100 - a / 1461000 + 1)) / 365;
    const std::int64_t day_of_year = d - (day_number_of_january_first(y) - 1);
    return static_cast<double>(y * 1000 + day_of_year);
}

double month_of_date(double date) {
    const double julian = julian_from_date(date);
    if (is_missing(julian)) return julian;
    double year = 0.0;
    double month = 0.0;
    double day = 0.0;
    ymd_from_julian(&year, &month, &day, julian);
    return month;
}

double date_from_mdy(double month, double day, double year) {
    // A year of the calendar given in full: the day is counted from 1 January directly, as
    // the Julian value would give it, without making that value and taking it apart again.
    if (year >= FIRST_VALID_YEAR && year <= LAST_VALID_YEAR && month >= 1.0 && month <= 12.0 && day >= 1.0 &&
        day <= 31.0) {
        const auto y = static_cast<std::int64_t>(year);
        const int m = static_cast<int>(month);
        const int d = static_cast<int>(day);
        if (d > month_length(y, m)) return MISSING;
        const int day_of_year = kDaysBeforeMonth[m - 1] + (m > 2 && is_leap_year(y) ? 1 : 0) + d;
        return static_cast<double>(day_number_of_january_first(y) + day_of_year - 1);
    }
    const double julian = julian_from_ymd(year, month, day);
    if (is_missing(julian)) return julian;
    return date_from_julian(julian);
}

double easter_date(double year) {
    const std::int32_t a = double_to_int32(year);
    if (!in_valid_years(a)) return MISSING;
    int month = 0;
    int day = 0;
    paschal_full_moon(a, &month, &day);
    return first_sunday_after(date_from_mdy(month, day, year));
}

double easter_date_host(double year) {
    const std::int32_t a = double_to_int32(year);
    if (!in_valid_years(a)) return MISSING;
    int month = 0;
    int day = 0;
    paschal_full_moon(a, &month, &day);
    return first_sunday_after(host_mdy(month, day, year));
}
