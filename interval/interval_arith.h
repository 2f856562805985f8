// Advancing and counting by intervals, alignment, weeks and retail calendars.
#pragma once

#include <cstdint>

#include "interval/interval_spec.h"

// The begin of the interval n intervals after the one holding start, or MISSING.
double zintnx2(const IntervalSpec* interval, double start, double n);

// zintnx2 with alignment 'B', 'M', 'E' or 'S' (first character, case-sensitive).
double advance_interval_aligned(const IntervalSpec* interval, double start, double n,
                                const char* alignment, IntervalSpec* shift_spec);

double step_weekdays(const IntervalSpec* interval, double day, double n, std::int32_t multiplier,
                     std::int32_t shift_index);
double advance_month_based(int kind, double day, double n, std::int32_t multiplier,
                           std::int32_t shift_index);

// Number of interval boundaries from a to b, or MISSING.
double zintck2(const IntervalSpec* interval, double a, double b);

// Week number, year and weekday of a date under convention 'U', 'W' or 'V'.
int week_number_of_date(double date, const char* convention, int convention_length,
                        double* year, double* week, double* weekday);

// The ACT/ACT year fraction record.
struct YearFraction {
    double fraction;
};

// Day count from the first date to the second and the ACT/ACT year fraction.
int days_and_year_fraction(int month1, int day1, int year1, int month2, int day2, int year2,
                           int* days, YearFraction* fraction);

double date_of_iso_week(double year, double week, double day);
double weekv_date(double year, double week, double day);

// Month, day and year in the civil calendar (code 0) or a retail calendar (445, 454, 544).
int retail_month_of_date(int* month, int* day, int* year, double date, int calendar_code);

// The 0-based ISO week in which each retail month begins.
struct RetailWeekStarts {
    std::int32_t r445[12];
    std::int32_t r454[12];
    std::int32_t r544[12];
};
extern const RetailWeekStarts kRetailWeekStarts;
