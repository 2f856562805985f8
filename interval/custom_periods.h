// Periods of custom intervals: which period holds a value, the bounds and season of a
// period, counts, extents and classification (with the advance, season count and display
// format built on them). Rows are the data set's rows in order; with multiplier m and
// shift index s, period k >= 1 is rows m(k-1)+s+1 to mk+s, and period 0 the stretch
// before period 1.
//
// Every operation takes a seasonal record of a custom interval and caches its table in
// custom_table (the holder releases it). Without a table (the catalogue cannot load one)
// the operations read the interval's data set themselves, with the multiplier and shift
// that its INTERVALDS entry implies. Both forms run the same rules, except where rows lack
// BEGIN or END values and find_custom_period finds no row that holds the value: the
// data-set form takes a value as after the data by the END of the last row it reads
// (none when that END is missing) instead of the last end it knows, and numbers the stretch
// before the first known BEGIN period 0 without a season (the table form gives it the
// number and SEASON of the row before that BEGIN).
//
// Markers (special missing values) as requests: .F the first period, .L the period of the
// last row, .M period 0, .I the open period after the data; as answers: .M a begin before
// the data, .I an open end, and .B, .A, .H (before, after, in a gap) from classification.
#pragma once

#include <cstdint>
#include <limits>

#include "frame/missing.h"
#include "interval/seasonal.h"

// A row's SEASON as every rule reads it. Seasons are counted in signed 32-bit integers
// (a period's index is its SEASON - 1, truncated; the count of seasons is the largest
// SEASON): a SEASON that truncates to no integer from -2147483647 to 2147483647 reads as
// missing, as a row without a SEASON does, so that no rule converts it.
inline double usable_season(double season) {
    if (is_not_finite(season)) return season;
    return double_to_int32(season) == std::numeric_limits<std::int32_t>::min() ? MISSING : season;
}

// Which form answered an operation (for tests): the table, or the data set read directly.
enum class CustomPeriodForm { Table, DataSet };

int find_custom_period(SeasonalIntervalSpec* seasonal, double x, double* index, double* begin,
                       double* end, double* season);
int lookup_custom_period(SeasonalIntervalSpec* seasonal, double k, double* begin, double* end,
                         double* season);
double count_custom_periods(SeasonalIntervalSpec* seasonal, double a, double b);
int lookup_custom_period_in_data_set(SeasonalIntervalSpec* seasonal, double k, double* begin,
                                     double* end, double* season);
// Begin of the period holding x when that period is one of the data's own: MISSING before
// the data, in a gap, after the last END, in a combined period that the rows with END do
// not complete, and for a marker. The last period of rows without END, whose end is open,
// holds every later value when `open_end` is true; otherwise it too gives MISSING.
double custom_period_begin_in_data(SeasonalIntervalSpec* seasonal, double x, bool open_end);
// First (which <= 0) and last (which >= 0) known bounds with their rows and modes 'B'/'E'.
int custom_period_extent(SeasonalIntervalSpec* seasonal, int which, double* first_value,
                         std::int64_t* first_row, char* first_mode, double* last_value,
                         std::int64_t* last_row, char* last_mode);
int custom_extent_values(SeasonalIntervalSpec* seasonal, int which, double* first_value,
                         double* last_value);
// Begin, end and season of row r (or of the last row for .L), read from the data set.
int find_custom_period_in_view(SeasonalIntervalSpec* seasonal, double r, double* begin, double* end,
                               double* season);
// The row holding x, or .B, .A, .H; MISSING on failure or without a table.
double classify_against_custom_periods(SeasonalIntervalSpec* seasonal, double x, double* index,
                                       double* begin, double* end);

// Advance: the bound of the period n periods after the one that a names.
double advance_custom_begin(SeasonalIntervalSpec* seasonal, double a, double n);
double advance_custom_end(SeasonalIntervalSpec* seasonal, double a, double n);
double advance_custom_season(SeasonalIntervalSpec* seasonal, double a, double n);
void advance_custom_bounds(SeasonalIntervalSpec* seasonal, double a, double n, double* begin,
                           double* end, double* season);

// Display format of the interval's values (name not terminated, at most 32 characters).
int custom_interval_format(SeasonalIntervalSpec* seasonal, char* name, std::int16_t* name_length,
                           std::int16_t* width, std::int16_t* second_width);

// The display format of a custom interval from a table the task holds: BEGIN's format as
// the table kept it when it was loaded, else DATE or DATETIME by the first and last bounds
// of its rows. 0, or -1 (nothing set) when the bounds are missing.
int custom_interval_format_of_table(const CustomIntervalTable* table, char* name, std::int16_t* name_length,
                                    std::int16_t* width, std::int16_t* second_width);

// Same as find_custom_period, forcing one form (for the tests that compare the two).
int find_custom_period_in_form(SeasonalIntervalSpec* seasonal, CustomPeriodForm form, double x,
                               double* index, double* begin, double* end, double* season);
int lookup_custom_period_in_form(SeasonalIntervalSpec* seasonal, CustomPeriodForm form, double k,
                                 double* begin, double* end, double* season);
