// Statistics of one series: missing values filled by a statistic, the median, summary
// records of groups of values and their combination into one total.
#pragma once

#include <cstddef>
#include <cstdint>

// How fill_missing_by_statistic replaces missing values. Any other code: by the given
// fill value.
enum FillMethod : int {
    FILL_MEAN = 2,
    FILL_FIRST = 3,      // first non-missing value
    FILL_LAST = 4,       // last non-missing value
    FILL_MINIMUM = 5,
    FILL_MAXIMUM = 6,
    FILL_MEDIAN = 7,
    FILL_PREVIOUS = 9,   // the previous non-missing value, carried forward
    FILL_NEXT = 10,      // the next non-missing value, carried backward
};

// The summary of one group of values. A statistic that could not be computed holds
// MISSING.
struct SummaryStatistics {
    std::int64_t total_count;       // values, missing ones included
    std::int64_t nonmissing_count;
    std::int64_t missing_count;
    // Non-missing values whose magnitude exceeds 1.3407807929942596e154 / total_count.
    std::int64_t large_count;
    double minimum;
    double maximum;
    double range;
    double sum;
    double mean;
    double uss;                     // uncorrected sum of squares
    double css;                     // corrected sum of squares
    double variance;
    double standard_deviation;
    double median;
    std::uint8_t sum_overflow;      // 1: the sum was given up
    std::uint8_t squares_overflow;  // 1: the sum of squares was given up
    std::uint8_t median_status;     // the selection's status; 255 when no value was left
};
static_assert(offsetof(SummaryStatistics, total_count) == 0);
static_assert(offsetof(SummaryStatistics, nonmissing_count) == 8);
static_assert(offsetof(SummaryStatistics, missing_count) == 16);
static_assert(offsetof(SummaryStatistics, large_count) == 24);
static_assert(offsetof(SummaryStatistics, minimum) == 32);
static_assert(offsetof(SummaryStatistics, maximum) == 40);
static_assert(offsetof(SummaryStatistics, range) == 48);
static_assert(offsetof(SummaryStatistics, sum) == 56);
static_assert(offsetof(SummaryStatistics, mean) == 64);
static_assert(offsetof(SummaryStatistics, uss) == 72);
static_assert(offsetof(SummaryStatistics, css) == 80);
static_assert(offsetof(SummaryStatistics, variance) == 88);
static_assert(offsetof(SummaryStatistics, standard_deviation) == 96);
static_assert(offsetof(SummaryStatistics, median) == 104);
static_assert(offsetof(SummaryStatistics, sum_overflow) == 112);
static_assert(offsetof(SummaryStatistics, squares_overflow) == 113);
static_assert(offsetof(SummaryStatistics, median_status) == 114);
static_assert(sizeof(SummaryStatistics) == 120);

// Writes the n values to out_values with every missing value replaced as `method` says.
// *statistic receives the statistic (for FILL_PREVIOUS and FILL_NEXT the last value
// carried; MISSING when the series has no non-missing value) and *replaced the number of
// missing input values; both are first set to MISSING and -1. Returns 0, 1 when no value
// is non-missing, -1 for a null pointer or n < 1, -2 when the median's scratch array
// cannot be had.
int fill_missing_by_statistic(const double* values, std::int64_t n, int method,
                              double fill_value, double* out_values, double* statistic,
                              std::int64_t* replaced);

// The median of the non-missing values among n. With scratch (room for n values) they are
// copied there; without it they are gathered at the front of `values`, which is reordered.
// Returns the selection's status (0), -99 for a null pointer or n < 1, -1 when no value
// is non-missing. *median is first set to MISSING.
int median_of_series(std::int64_t n, double* values, double* scratch, double* median);

// One record per group g = first_group .. first_group + groups - 1, written to records[g]:
// records is indexed by the group number itself, so it holds first_group + groups entries.
// With full_scan every entry whose id is g belongs to g; without it the ids are sorted
// ascending and g takes the run of entries with id g (ids below g before it are skipped).
// scratch holds 2·count doubles. Returns the number of incomplete groups (empty, no
// non-missing value, an overflow or no median), or -99 for a null pointer, count <= 0,
// first_group < 0 or groups <= 0.
std::int64_t summarize_groups_sorted(const double* values, const std::int64_t* ids,
                                     std::int64_t count, std::int64_t first_group,
                                     std::int64_t groups, int full_scan, double* scratch,
                                     SummaryStatistics* records);

// One record per group i = 0 .. groups - 1, written to records[i]: the values whose id lies
// in first_id .. first_id + id_span - 1 and whose group_of_id[id] is i. group_of_id is
// indexed by the id itself, so it holds first_id + id_span entries (those below first_id
// are never read); an entry outside 0 .. groups - 1 puts its id's values in no group.
// scratch holds 2·count doubles. Returns the number of incomplete groups, or -99 for a null pointer, count <= 0,
// first_id < 0, id_span <= 0 or groups <= 0.
std::int64_t summarize_groups_indexed(const double* values, const std::int64_t* ids,
                                      std::int64_t count, std::int64_t first_id,
                                      std::int64_t id_span, std::int64_t groups,
                                      const std::int32_t* group_of_id, double* scratch,
                                      SummaryStatistics* records);

// Merges `count` records into *total; the caller supplies the median. Returns 0; -1 when a
// sum or sum of squares grew too large (it becomes MISSING) or no record has a non-missing
// value; -2 when the total sum is too large for the corrected sum of squares; -99 for a
// null pointer or count < 0.
int combine_group_summaries(const SummaryStatistics* records, std::int64_t count,
                            double median_value, SummaryStatistics* total);
