// The modules' own calendar arithmetic: dates (days from 1 January 1960), Julian values
// (year * 1000 + day of the year), two-digit years and Easter.
//
// The calendar is Gregorian except that years divisible by 4000 are common years. Valid
// dates run from 1 January 1582 (day -138061) to 31 December 20000 (day 6589335).
#pragma once

#include <cstdint>

inline constexpr std::int32_t FIRST_VALID_YEAR = 1582;
inline constexpr std::int32_t LAST_VALID_YEAR = 20000;
// The valid day range: 1 January 1582 to 31 December 20000, as day numbers and as dates.
inline constexpr std::int32_t FIRST_VALID_DAY = -138061;
inline constexpr std::int32_t LAST_VALID_DAY = 6589335;
inline constexpr double FIRST_VALID_DATE = FIRST_VALID_DAY;
inline constexpr double LAST_VALID_DATE = LAST_VALID_DAY;

// Cutoff used when the host has no two-digit-year cutoff.
inline constexpr std::int32_t DEFAULT_YEAR_CUTOFF = 1926;

// Statuses of expand_two_digit_year and check_year.
inline constexpr int YEAR_VALID = 0;
inline constexpr int YEAR_INVALID = 1;
inline constexpr int YEAR_MISSING = 2;

// Modes of expand_two_digit_year and check_year: 0 rejects two-digit years, 1 expands and
// writes the year back, 2 expands only to check it.
inline constexpr int YEAR_MODE_REJECT_SHORT = 0;
inline constexpr int YEAR_MODE_EXPAND = 1;
inline constexpr int YEAR_MODE_CHECK = 2;

// Leap rule of the modules' calendar.
constexpr bool is_leap_year(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) && year % 4000 != 0;
}

// Days in a month (1 to 12) of a year of the modules' calendar.
constexpr int days_in_month(std::int64_t year, int month) {
    constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kLengths[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0);
}

// Day number (days from 1 January 1960) of 1 January of a year.
std::int64_t day_number_of_january_first(std::int64_t year);

// A year of 0 to 99 expanded with a cutoff: y + (c - c mod 100), plus 100 when
// y < c mod 100. Other years are returned as they are.
std::int64_t expand_with_cutoff(std::int64_t year, std::int64_t cutoff);

// The cutoff as the 8-bit callers read it (option 4443 by number) and as the UTF-16
// edition reads it (HX_NAME_YEARCUTOFF from the host environment); both fall back to 1926.
std::int32_t year_cutoff_by_number();
std::int32_t year_cutoff_by_name();

// Checks a year and expands a two-digit year (cutoff by option number). Returns
// YEAR_VALID, YEAR_INVALID or YEAR_MISSING; in mode 1 the expanded year is written back.
int expand_two_digit_year(double* year, int mode);

// The same contract for the UTF-16 edition, with the cutoff read by name.
int check_year(double* year, int mode);

// Julian value of a year, month and day, or MISSING.
double julian_from_ymd(double year, double month, double day);

// Date of a Julian value, or MISSING. A day of the year of 0 is the day before 1 January.
double date_from_julian(double julian);

// Year, month and day of a Julian value; all three MISSING when the value is not valid.
void ymd_from_julian(double* year, double* month, double* day, double julian);

// Julian value of a date. A missing date comes back unchanged; a date out of range or
// any other NaN gives MISSING.
double julian_from_date(double date);

// Month (1 to 12) of a date; the missing value of julian_from_date when there is none.
double month_of_date(double date);

// Date of a month, day and year, or MISSING.
double date_from_mdy(double month, double day, double year);

// Date of Easter Sunday of a year, or MISSING for a year outside 1582 to 20000; the date
// made by this calendar or by the host's month-day-year service.
double easter_date(double year);
double easter_date_host(double year);
