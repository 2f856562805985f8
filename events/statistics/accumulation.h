// Accumulation of time series into period cells: every observation carries a period id
// and m series values, and every (period, series) cell receives one statistic of the
// values that fall into it.
#pragma once

#include <cstdint>

// The statistic a cell receives. Any other code keeps the first value of each cell.
enum StatisticCode : int {
    STATISTIC_SUM = 1,
    STATISTIC_MEAN = 2,
    STATISTIC_FIRST = 3,
    STATISTIC_LAST = 4,
    STATISTIC_MINIMUM = 5,
    STATISTIC_MAXIMUM = 6,
    STATISTIC_MEDIAN = 7,
    STATISTIC_STD = 8,            // standard deviation, divisor n - 1
    STATISTIC_USS = 9,            // uncorrected sum of squares
    STATISTIC_CSS = 10,           // corrected sum of squares
    STATISTIC_COUNT_ALL = 11,     // values, missing ones included
    STATISTIC_COUNT = 12,         // non-missing values
    STATISTIC_COUNT_MISSING = 13, // missing values
};

// Results of accumulate_row.
enum RowAccumulationStatus : int {
    ROW_DONE = 0,
    // A missing value was met, or a value met a filled cell under a code that a row cannot
    // accumulate (the median and unknown codes: the cell keeps its first value).
    ROW_VALUE_SKIPPED = 1,
    ROW_OVERFLOW = -1,
    ROW_BAD_ARGUMENTS = -99,
};

// Cell layouts. Period-major: the cell of period p (counted from p0) and series j is
// p·m + j. Series-major (any non-zero layout): p + j·stride, where the stride is the
// number of periods P in accumulate_by_period and the distance N the caller gives to
// accumulate_row.
inline constexpr int LAYOUT_PERIOD_MAJOR = 0;
inline constexpr int LAYOUT_SERIES_MAJOR = 1;

// Accumulates N observations (ids[k], values[k·m .. k·m + m - 1]) into the m·P cells of
// periods p0 .. p0 + P - 1 by `code`, finishing means, standard deviations, corrected sums
// of squares and medians. Observations of other periods are ignored. Returns 0;
// STATISTICS_BAD_ARGUMENTS (-99) for a null pointer, N <= 0, m <= 0, p0 < 0 or P <= 0;
// STATISTICS_NO_MEMORY (-1) when a working array cannot be had (nothing is kept);
// STATISTICS_OVERFLOW (-2) when a sum would overflow (the cells are left part-accumulated).
int accumulate_by_period(const std::int64_t* ids, std::int64_t N, const double* values,
                         std::int32_t m, std::int64_t p0, std::int64_t P, int layout, int code,
                         double* cells);

// Adds the m values of one row with period id `id` to cells that the caller pre-filled
// (0 for the counting codes 11 to 13, MISSING otherwise) and finishes. sums_of_squares and
// counts, when given, are indexed like the cells. A row outside p0 .. p0 + P - 1 is
// ignored and gives ROW_DONE.
int accumulate_row(std::int64_t id, std::int64_t N, const double* row, std::int32_t m,
                   std::int64_t p0, std::int64_t P, int layout, int code, double* cells,
                   double* sums_of_squares, std::uint64_t* counts);
