// Checks of time IDs before series are accumulated into periods: which period indexes
// occur (once, more than once, in gaps), and which intervals the time-ID values follow.
#pragma once

#include <cstdint>

#include "interval/interval_spec.h"

// Occupancy mark of one period index.
enum OccupancyMark : std::uint8_t {
    OCCUPANCY_GAP = 0,        // between the smallest and the largest index, not occurring
    OCCUPANCY_ONCE = 1,
    OCCUPANCY_REPEATED = 2,
    OCCUPANCY_BEFORE = 3,     // before the smallest index that occurs
    OCCUPANCY_AFTER = 4,      // after the largest
};

// Results of index_occupancy_map.
enum OccupancyResult : int {
    OCCUPANCY_COMPLETE = 0,
    OCCUPANCY_HAS_GAPS = 1,
    OCCUPANCY_HAS_DUPLICATES = -1,
    OCCUPANCY_OUT_OF_RANGE = -99,   // marks written so far stay
};

// Marks the n period indexes 0 .. n - 1 (marks is zero on entry) by the m indexes given.
// *duplicates receives the repeated occurrences (an index met three times counts 2),
// *gaps the gap indexes. Without any index, index 0 is marked before and the others after.
int index_occupancy_map(const std::int64_t* indexes, std::int64_t m, std::int64_t n,
                        std::uint8_t* marks, std::int64_t* duplicates, std::int64_t* gaps);

// Results of the spacing checks beside the number of candidates.
enum SpacingResult : int {
    SPACING_TOO_FEW_OR_NO_MEMORY = -1,   // fewer than 3 values, or no room for the counts
    SPACING_MISSING_VALUE = -2,          // _alt: a value is missing
    SPACING_OUTSIDE_DATES = -3,          // _alt: a date outside 1582 to 20000
};

// Infers intervals from up to max_candidates triples of consecutive values sampled along
// the series, keeps the distinct ones (at most max_candidates) in candidates and ranks
// them by how many consecutive pairs they fail to explain (one interval apart; also the
// same interval with allow_same), fewest first. Returns the number of candidates, or -1.
int check_time_id_spacing(const double* values, std::int64_t n, int allow_same,
                          int max_candidates, IntervalSpec* candidates);

// The same after checking the values: -2 when one is missing; -3 when candidates[0], set by
// the caller, is a date interval and a value lies outside the valid days. Values out of
// order are checked in ascending order.
int check_time_id_spacing_alt(const double* values, std::int64_t n, int allow_same,
                              int max_candidates, IntervalSpec* candidates);
