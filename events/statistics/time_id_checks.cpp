#include "events/statistics/time_id_checks.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "events/statistics/statistics_common.h"
#include "frame/missing.h"
#include "interval/inference.h"
#include "interval/interval_arith.h"
#include "interval/relations.h"

namespace {

// Keeps `found` unless a kept candidate is the same interval (a missing relation counts as
// different). Returns the new number of candidates.
int keep_distinct(const IntervalSpec& found, IntervalSpec* candidates, int kept, int room) {
    for (int c = 0; c < kept; ++c) {
        const double relation = zintc(&found, &candidates[c]);
        if (!is_missing(relation) && relation == 0) return kept;
    }
    if (kept >= room) return kept;
    candidates[kept] = found;
    return kept + 1;
}

// Consecutive pairs that do not lie in consecutive intervals of the candidate (or in the
// same one, when allowed).
std::int64_t misfits(const IntervalSpec& candidate, const double* x, std::int64_t n,
                     int allow_same) {
    std::int64_t count = 0;
    double a = zintnx2(&candidate, x[0], 0);
    for (std::int64_t k = 1; k < n; ++k) {
        const double b = zintnx2(&candidate, x[k], 0);
        const double c = std::trunc(zintck2(&candidate, a, b));
        if (!(c == 1 || (c == 0 && allow_same))) ++count;
        a = b;
    }
    return count;
}

int check_spacing(const double* x, std::int64_t n, int allow_same, int max_candidates,
                  IntervalSpec* candidates) {
    if (x == nullptr || candidates == nullptr || n < 3) return SPACING_TOO_FEW_OR_NO_MEMORY;
    const std::int64_t k = std::min<std::int64_t>(max_candidates, n - 2);
    if (k <= 0) return 0;

    // k triples: from 0 in steps of s, the last one always at n - 3.
    const std::int64_t step = k >= 3 ? (n - 3) / (k - 1) : 0;
    int kept = 0;
    for (std::int64_t t = 0; t < k; ++t) {
        const std::int64_t start = t == k - 1 && k >= 2 ? n - 3 : t * step;
        IntervalSpec found{};
        if (guess_interval(x[start], x[start + 1], x[start + 2], &found, nullptr) != INFER_FIT) {
            continue;
        }
        kept = keep_distinct(found, candidates, kept, max_candidates);
    }
    if (kept <= 1) return kept;

    // No report to the host: a missing block is the failure.
    TaskArray<std::int64_t> counts(kept);
    if (counts.failed()) return SPACING_TOO_FEW_OR_NO_MEMORY;
    std::int64_t* misfit = counts.get();
    for (int c = 0; c < kept; ++c) misfit[c] = misfits(candidates[c], x, n, allow_same);
    // Ranking: every later candidate with fewer misfits than the one at a position is
    // exchanged into it.
    for (int i = 0; i < kept; ++i) {
        for (int j = i + 1; j < kept; ++j) {
            if (misfit[j] < misfit[i]) {
                std::swap(misfit[i], misfit[j]);
                std::swap(candidates[i], candidates[j]);
            }
        }
    }
    return kept;
}

}  // namespace

int index_occupancy_map(const std::int64_t* indexes, std::int64_t m, std::int64_t n,
                        std::uint8_t* marks, std::int64_t* duplicates, std::int64_t* gaps) {
    if (duplicates != nullptr) *duplicates = 0;
    if (gaps != nullptr) *gaps = 0;
    if (marks == nullptr || n < 1 || m < 0 || (m > 0 && indexes == nullptr)) {
        return OCCUPANCY_OUT_OF_RANGE;
    }
    std::int64_t repeated = 0;
    std::int64_t smallest = 1;   // without any index: 0 lies before, the rest after
    std::int64_t largest = 0;
    for (std::int64_t i = 0; i < m; ++i) {
        const std::int64_t index = indexes[i];
        if (index < 0 || index >= n) return OCCUPANCY_OUT_OF_RANGE;
        if (marks[index] != OCCUPANCY_GAP) {
            marks[index] = OCCUPANCY_REPEATED;
            ++repeated;
        } else {
            marks[index] = OCCUPANCY_ONCE;
        }
        if (i == 0 || index < smallest) smallest = index;
        if (i == 0 || index > largest) largest = index;
    }
    std::int64_t holes = 0;
    for (std::int64_t i = 0; i < smallest && i < n; ++i) marks[i] = OCCUPANCY_BEFORE;
    for (std::int64_t i = smallest; i < n; ++i) {
        if (i > largest) {
            marks[i] = OCCUPANCY_AFTER;
        } else if (marks[i] == OCCUPANCY_GAP) {
            ++holes;
        }
    }
    if (duplicates != nullptr) *duplicates = repeated;
    if (gaps != nullptr) *gaps = holes;
    if (repeated > 0) return OCCUPANCY_HAS_DUPLICATES;
    return holes > 0 ? OCCUPANCY_HAS_GAPS : OCCUPANCY_COMPLETE;
}

int check_time_id_spacing(const double* values, std::int64_t n, int allow_same,
                          int max_candidates, IntervalSpec* candidates) {
    return check_spacing(values, n, allow_same, max_candidates, candidates);
}

int check_time_id_spacing_alt(const double* values, std::int64_t n, int allow_same,
                              int max_candidates, IntervalSpec* candidates) {
    if (values == nullptr || candidates == nullptr) return SPACING_TOO_FEW_OR_NO_MEMORY;
    // Only a date interval bounds the values to the valid days; datetimes and observation
    // numbers take any value.
    const bool dates = max_candidates >= 1 && candidates[0].domain == DOMAIN_DATE &&
                       candidates[0].kind >= KIND_DAY;
    bool ordered = true;
    for (std::int64_t i = 0; i < n; ++i) {
        const double x = values[i];
        if (is_missing(x)) return SPACING_MISSING_VALUE;
        if (dates && (x < FIRST_VALID_DAY || x > LAST_VALID_DAY)) return SPACING_OUTSIDE_DATES;
        if (i > 0 && x < values[i - 1]) ordered = false;
    }
    if (ordered) return check_spacing(values, n, allow_same, max_candidates, candidates);

    // Values out of order are checked in ascending order, in a working array.
    TaskArray<double> sorted(n);
    if (sorted.failed()) return SPACING_TOO_FEW_OR_NO_MEMORY;
    std::copy(values, values + n, sorted.get());
    std::sort(sorted.get(), sorted.get() + n);
    return check_spacing(sorted.get(), n, allow_same, max_candidates, candidates);
}
