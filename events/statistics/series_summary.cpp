/*
 * Computes summary statistics (counts, extremes, range, sum, mean, uncorrected and corrected sums
 * of squares, variance, standard deviation and median) over series of doubles in which MISSING
 * marks absent values, and fills missing values from a statistic or a carried value. The shared
 * `summarize` routine does the per-group work for both group entry points: each one first copies a
 * group's values to the front of the caller's scratch array and hands over the space after `count`
 * as room for the median's copies. Sums and squares are checked against SUM_GUARD and
 * SQUARE_GUARD, and an overflow flag is set instead of a value. `combine_group_summaries` merges
 * the per-group records into one total, taking the median from its caller.
 */
#include "events/statistics/series_summary.h"

#include <cmath>
#include <limits>

#include "events/statistics/order_statistics.h"
#include "events/statistics/statistics_common.h"
#include "frame/missing.h"

namespace {

// A corrected sum of squares this small against the uncorrected one is rounding noise.
constexpr double CSS_NOISE = 1.110223024625157e-16;
// Median status of a group without a value for the median.
constexpr std::uint8_t NO_MEDIAN = 255;

// Copies the non-missing values among n to `to` (which may be `from` itself: they are
// gathered at its front) and returns how many there are.
std::int64_t gather_nonmissing(const double* from, std::int64_t n, double* to) {
    std::int64_t c = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        // c never passes i, so when `to` is `from` each write lands on a slot already read.
        if (!is_missing(from[i])) to[c++] = from[i];
    }
    return c;
}

// The smallest and largest of the values fed to it, starting from the first one: a start
// at the largest finite double would answer that double for a series of infinities.
struct Extremes {
    double minimum = MISSING;
    double maximum = MISSING;
    bool empty = true;
    void add(double x) {
        // Until the first add, minimum and maximum stay MISSING, which callers rely on for empty
        // input.
        if (empty) {
            minimum = maximum = x;
            empty = false;
            return;
        }
        if (x < minimum) minimum = x;
        if (x > maximum) maximum = x;
    }
};

// Maximum - minimum, MISSING where that has no value (both extremes the same infinity).
double range_of(double minimum, double maximum) {
    const double range = maximum - minimum;
    // For both extremes at +inf, inf - inf is NaN and becomes MISSING; for -inf and +inf the range
    // is +inf.
    return std::isnan(range) ? MISSING : range;
}

// The corrected sum of squares as uss - sum·(sum/count): the product stays finite
// whenever uss is, where sum² alone may overflow.
double corrected(double uss, double sum, double count) { return uss - sum * (sum / count); }

// Every summary starts here: counts and flags become zero and every statistic MISSING, so a field
// left unset reads as MISSING.
void reset(SummaryStatistics& r) {
    r.total_count = 0;
    r.nonmissing_count = 0;
    r.missing_count = 0;
    r.large_count = 0;
    r.minimum = r.maximum = r.range = r.sum = r.mean = MISSING;
    r.uss = r.css = r.variance = r.standard_deviation = r.median = MISSING;
    r.sum_overflow = 0;
    r.squares_overflow = 0;
    r.median_status = 0;
}

// Summarizes the `total` values gathered at the front of scratch (scratch + count is room
// for their non-missing copies). Returns true when the summary is incomplete.
bool summarize(double* gathered, std::int64_t total, double* spare, SummaryStatistics& r) {
    reset(r);
    r.total_count = total;
    // A value above this is counted in large_count. With total 4 the bound is SQUARE_GUARD / 4; an
    // empty group uses SQUARE_GUARD itself.
    const double large = total > 0 ? SQUARE_GUARD / static_cast<double>(total) : SQUARE_GUARD;
    Extremes extremes;
    double sum = 0;
    std::int64_t c = 0;
    for (std::int64_t i = 0; i < total; ++i) {
        const double x = gathered[i];
        if (is_missing(x)) {
            ++r.missing_count;
            continue;
        }
        ++c;
        const double magnitude = std::fabs(x);
        if (magnitude > large) ++r.large_count;
        extremes.add(x);
        // The check comes before the add, so neither a running sum nor a value beyond SUM_GUARD is
        // ever added. Once the flag is set, later values still count toward extremes and
        // large_count but not toward the sum.
        if (!r.sum_overflow) {
            if (std::fabs(sum) > SUM_GUARD || magnitude > SUM_GUARD) {
                r.sum_overflow = 1;
            } else {
                sum += x;
            }
        }
    }
    r.nonmissing_count = c;
    if (c == 0) {
        // With no non-missing value every statistic stays MISSING and the group counts as
        // incomplete.
        r.median_status = NO_MEDIAN;
        return true;
    }
    double squares = 0;
    for (std::int64_t i = 0; i < total; ++i) {
        const double x = gathered[i];
        if (is_missing(x)) continue;
        // The magnitude test short-circuits before x * x, so the square is formed only for values
        // within SQUARE_GUARD. The first failing value stops the whole pass.
        if (std::fabs(x) > SQUARE_GUARD || squares > SUM_GUARD || x * x > SUM_GUARD) {
            r.squares_overflow = 1;
            break;
        }
        squares += x * x;
    }

    const auto n = static_cast<double>(c);
    r.minimum = extremes.minimum;
    r.maximum = extremes.maximum;
    r.range = range_of(extremes.minimum, extremes.maximum);
    if (!r.sum_overflow) {
        r.sum = sum;
        r.mean = sum / n;
    }
    if (!r.squares_overflow) r.uss = squares > 0 ? squares : 0.0;
    if (!r.sum_overflow && !r.squares_overflow) {
        double css = corrected(r.uss, sum, n);
        // Rounding can leave a tiny or negative corrected sum for equal values: anything below
        // CSS_NOISE times uss is taken as exactly 0. With one value the corrected sum is 0.
        if (!(r.uss > 0) || c < 2 || css < CSS_NOISE * r.uss) css = 0;
        r.css = css;
        // With a single value, variance and standard deviation stay MISSING.
        if (c >= 2) {
            r.variance = css > 0 ? css / (n - 1) : 0.0;
            r.standard_deviation = r.variance > 0 ? std::sqrt(r.variance) : 0.0;
        }
    }

    double* for_median = gathered;
    // Missing values are kept out of the selection: their non-missing copies go to spare, which
    // needs room for c values. The callers pass scratch + count, so their scratch must hold 2 *
    // count doubles.
    if (r.missing_count > 0) {
        gather_nonmissing(gathered, total, spare);
        for_median = spare;
    }
    double median = MISSING;
    const int status = select_median(c, for_median, &median);
    r.median_status = static_cast<std::uint8_t>(status);
    if (status == ORDER_DONE) r.median = median;
    // Either overflow flag or any nonzero median status marks the group incomplete.
    return r.sum_overflow || r.squares_overflow || r.median_status != 0;
}

}  // namespace

int fill_missing_by_statistic(const double* values, std::int64_t n, int method,
                              double fill_value, double* out_values, double* statistic,
                              std::int64_t* replaced) {
    // Returns -1 for bad arguments, -2 when the median's scratch block is missing, 1 when every
    // value is missing and 0 otherwise. `statistic` receives the fill value and `replaced` the
    // number of missing entries.
    if (statistic != nullptr) *statistic = MISSING;
    if (replaced != nullptr) *replaced = -1;
    if (values == nullptr || out_values == nullptr || n < 1) return -1;

    std::int64_t c = 0;
    double sum = 0;
    double first = MISSING;
    double last = MISSING;
    Extremes extremes;
    // One pass gathers first, last, sum and extremes over the non-missing values for every method.
    for (std::int64_t i = 0; i < n; ++i) {
        const double x = values[i];
        if (is_missing(x)) continue;
        if (c == 0) first = x;
        last = x;
        ++c;
        sum += x;
        extremes.add(x);
    }

    double value = fill_value;
    switch (method) {
        case FILL_MEAN: value = c > 0 ? sum / static_cast<double>(c) : MISSING; break;
        case FILL_FIRST: value = first; break;
        case FILL_LAST: value = last; break;
        // Without a non-missing value there is no minimum or maximum.
        case FILL_MINIMUM: value = extremes.minimum; break;
        case FILL_MAXIMUM: value = extremes.maximum; break;
        case FILL_MEDIAN: {
            value = MISSING;
            if (c > 0) {
                // On the -2 return out_values is left unwritten, and statistic and replaced keep
                // MISSING and -1.
                TaskArray<double> scratch(n);
                if (event_block_missing(scratch.get())) return -2;
                double median = MISSING;
                if (select_median(gather_nonmissing(values, n, scratch.get()), scratch.get(),
                                  &median) == ORDER_DONE) {
                    value = median;
                }
            }
            break;
        }
        case FILL_PREVIOUS: value = last; break;    // the value carried to the end
        case FILL_NEXT: value = first; break;       // the value carried back to the start
        // Any other method keeps the caller's fill_value.
        default: break;
    }

    std::int64_t missing = 0;
    // A backward pass carries each value to the missing entries before it. For [M, 2, M, 5, M] it
    // gives [2, 2, 5, 5, M], because the trailing entry has nothing after it.
    if (method == FILL_NEXT) {
        double carried = MISSING;
        for (std::int64_t i = n - 1; i >= 0; --i) {
            const double x = values[i];
            if (is_missing(x)) {
                ++missing;
                out_values[i] = is_missing(carried) ? x : carried;
            } else {
                carried = x;
                out_values[i] = x;
            }
        }
    } else {
        double carried = MISSING;
        for (std::int64_t i = 0; i < n; ++i) {
            const double x = values[i];
            if (!is_missing(x)) {
                carried = x;
                out_values[i] = x;
                continue;
            }
            ++missing;
            // A missing entry takes the latest value before it; leading missing entries stay
            // missing. For [M, 2, M, 5, M] the result is [M, 2, 2, 5, 5].
            if (method == FILL_PREVIOUS) {
                out_values[i] = is_missing(carried) ? x : carried;
            } else {
                out_values[i] = value;
            }
        }
    }
    if (statistic != nullptr) *statistic = value;
    if (replaced != nullptr) *replaced = missing;
    return c == 0 ? 1 : 0;
}

int median_of_series(std::int64_t n, double* values, double* scratch, double* median) {
    // Returns STATISTICS_BAD_ARGUMENTS, -1 when every value is missing, or select_median's status.
    if (median != nullptr) *median = MISSING;
    if (values == nullptr || median == nullptr || n < 1) return STATISTICS_BAD_ARGUMENTS;
    // Missing values never enter the selection: the others are copied to the scratch
    // array, or gathered at the front of the values.
    double* target = scratch != nullptr ? scratch : values;
    const std::int64_t c = gather_nonmissing(values, n, target);
    if (c == 0) return -1;
    return select_median(c, target, median);
}

std::int64_t summarize_groups_sorted(const double* values, const std::int64_t* ids,
                                     std::int64_t count, std::int64_t first_group,
                                     std::int64_t groups, int full_scan, double* scratch,
                                     SummaryStatistics* records) {
    // The last check keeps first_group + groups from overflowing.
    if (values == nullptr || ids == nullptr || scratch == nullptr || records == nullptr ||
        count <= 0 || first_group < 0 || groups <= 0 ||
        groups > std::numeric_limits<std::int64_t>::max() - first_group) {
        return STATISTICS_BAD_ARGUMENTS;
    }
    std::int64_t incomplete = 0;
    std::int64_t position = 0;
    // Records are indexed by the group id itself, so `records` needs first_group + groups entries.
    // A group with no values is summarized as empty and counted as incomplete.
    for (std::int64_t g = first_group; g < first_group + groups; ++g) {
        std::int64_t k = 0;
        if (full_scan) {
            for (std::int64_t i = 0; i < count; ++i) {
                if (ids[i] == g) scratch[k++] = values[i];
            }
        } else {
            while (position < count && ids[position] < g) ++position;
            while (position < count && ids[position] == g) scratch[k++] = values[position++];
        }
        if (summarize(scratch, k, scratch + count, records[g])) ++incomplete;
    }
    return incomplete;
}

std::int64_t summarize_groups_indexed(const double* values, const std::int64_t* ids,
                                      std::int64_t count, std::int64_t first_id,
                                      std::int64_t id_span, std::int64_t groups,
                                      const std::int32_t* group_of_id, double* scratch,
                                      SummaryStatistics* records) {
    if (values == nullptr || ids == nullptr || group_of_id == nullptr || scratch == nullptr ||
        records == nullptr || count <= 0 || first_id < 0 || id_span <= 0 || groups <= 0) {
        return STATISTICS_BAD_ARGUMENTS;
    }
    std::int64_t incomplete = 0;
    for (std::int64_t group = 0; group < groups; ++group) {
        std::int64_t k = 0;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t id = ids[i];
            // Ids outside [first_id, first_id + id_span) are skipped. group_of_id is indexed by
            // the raw id, so it needs first_id + id_span entries.
            if (id < first_id || id - first_id >= id_span) continue;
            // Every group rescans all values, so the work is groups times count.
            if (group_of_id[id] == group) scratch[k++] = values[i];
        }
        if (summarize(scratch, k, scratch + count, records[group])) ++incomplete;
    }
    return incomplete;
}

int combine_group_summaries(const SummaryStatistics* records, std::int64_t count,
                            double median_value, SummaryStatistics* total) {
    if (records == nullptr || total == nullptr || count < 0) return STATISTICS_BAD_ARGUMENTS;
    SummaryStatistics& t = *total;
    reset(t);
    // These fields start at 0 so merge can add to them; reset's MISSING would stop all
    // accumulation.
    t.range = t.sum = t.mean = t.uss = t.css = t.variance = t.standard_deviation = t.median = 0;
    int result = 0;
    // Adds a record's sum (or USS) to the total's: a missing one makes the total's missing,
    // and a total already beyond the guard is given up.
    const auto merge = [&result](double& into, double add) {
        if (is_missing(into)) return;
        if (is_missing(add)) {
            into = MISSING;
        } else if (std::fabs(into) > SUM_GUARD) {
            into = MISSING;
            result = -1;
        } else {
            into += add;
        }
    };
    // Separate trackers take the lowest minimum and the highest maximum.
    Extremes lowest, highest;   // over the records' minima and maxima
    for (std::int64_t k = 0; k < count; ++k) {
        const SummaryStatistics& r = records[k];
        // Only records with values are merged; records with only missing values add just their
        // counts.
        if (r.total_count <= 0) continue;
        t.total_count += r.total_count;
        t.nonmissing_count += r.nonmissing_count;
        t.missing_count += r.missing_count;
        if (r.nonmissing_count <= 0) continue;
        if (!is_missing(r.minimum)) lowest.add(r.minimum);
        if (!is_missing(r.maximum)) highest.add(r.maximum);
        merge(t.sum, r.sum);
        merge(t.uss, r.uss);
    }

    const std::int64_t c = t.nonmissing_count;
    // With no non-missing value everything but the accumulated sum becomes MISSING.
    if (c <= 0) {
        const double sum = t.sum;
        t.minimum = t.maximum = t.range = t.mean = t.uss = t.css = MISSING;
        t.variance = t.standard_deviation = t.median = MISSING;
        t.sum = sum;
        return -1;
    }
    const auto n = static_cast<double>(c);
    t.minimum = lowest.minimum;
    t.maximum = highest.maximum;
    t.range = range_of(t.minimum, t.maximum);
    t.mean = is_missing(t.sum) ? MISSING : t.sum / n;
    if (is_missing(t.sum) || is_missing(t.uss)) {
        t.css = MISSING;
    } else if (std::fabs(t.sum) > SQUARE_GUARD) {
        t.css = MISSING;
        result = -2;
    } else {
        // Unlike summarize, the corrected sum is not clamped. A negative result from rounding
        // gives a negative variance and a standard deviation of 0.
        t.css = t.uss - t.mean * t.sum;
    }
    if (c > 1 && !is_missing(t.css)) {
        t.variance = t.css / (n - 1);
        t.standard_deviation = t.variance > 0 ? std::sqrt(t.variance) : 0.0;
    } else {
        t.variance = t.standard_deviation = MISSING;
    }
    // Medians cannot be merged from group records, so the caller supplies the overall median.
    t.median = median_value;
    return result;
}
