#include "events/statistics/accumulation.h"

#include <cmath>
#include <limits>

#include "events/statistics/order_statistics.h"
#include "events/statistics/statistics_common.h"
#include "frame/missing.h"

namespace {

// What each statistic needs: per-cell counts and sums of squares while accumulating, and
// whether its cells start at 0 (the counting codes) rather than MISSING.
struct StatisticNeeds {
    bool counts;
    bool squares;
    bool counting;
};

constexpr StatisticNeeds needs_of(int code) {
    switch (code) {
        case STATISTIC_MEAN: return {true, false, false};
        case STATISTIC_STD:
        case STATISTIC_CSS: return {true, true, false};
        case STATISTIC_COUNT_ALL:
        case STATISTIC_COUNT:
        case STATISTIC_COUNT_MISSING: return {false, false, true};
        default: return {false, false, false};
    }
}

bool enters_sum_of_squares(int code) {
    return code == STATISTIC_STD || code == STATISTIC_USS || code == STATISTIC_CSS;
}

// Adds one value to a cell. `squares` and `count` may be null. Returns ROW_DONE (added or
// skipped as missing), ROW_VALUE_SKIPPED (the cell keeps its first value under a code
// that cannot accumulate) or ROW_OVERFLOW (a guard fired; nothing was changed).
int add_to_cell(int code, double x, double& cell, double* squares, std::uint64_t* count) {
    const bool missing = is_missing(x);
    if (needs_of(code).counting) {
        // A cell that was not pre-filled counts from 0.
        if (is_missing(cell)) cell = 0;
        if (count != nullptr) ++*count;
        if (code == STATISTIC_COUNT_ALL || (code == STATISTIC_COUNT && !missing) ||
            (code == STATISTIC_COUNT_MISSING && missing)) {
            cell += 1;
        }
        return ROW_DONE;
    }
    if (missing) return ROW_DONE;
    const double magnitude = std::fabs(x);
    if (is_missing(cell)) {
        if (enters_sum_of_squares(code) && magnitude > SQUARE_GUARD) return ROW_OVERFLOW;
        cell = code == STATISTIC_USS ? x * x : x;
        if (count != nullptr) *count = 1;
        if (squares != nullptr) *squares = x * x;
        return ROW_DONE;
    }
    switch (code) {
        case STATISTIC_SUM:
        case STATISTIC_MEAN:
            if (std::fabs(cell) > SUM_GUARD || magnitude > SUM_GUARD) return ROW_OVERFLOW;
            cell += x;
            break;
        case STATISTIC_FIRST: break;
        case STATISTIC_LAST: cell = x; break;
        case STATISTIC_MINIMUM:
            if (x < cell) cell = x;
            break;
        case STATISTIC_MAXIMUM:
            if (x > cell) cell = x;
            break;
        case STATISTIC_STD:
        case STATISTIC_CSS:
            if (std::fabs(cell) > SUM_GUARD || magnitude > SQUARE_GUARD || x * x > SUM_GUARD ||
                (squares != nullptr && std::fabs(*squares) > SUM_GUARD)) {
                return ROW_OVERFLOW;
            }
            cell += x;
            if (squares != nullptr) *squares += x * x;
            break;
        case STATISTIC_USS:
            if (std::fabs(cell) > SUM_GUARD || magnitude > SQUARE_GUARD || x * x > SUM_GUARD) {
                return ROW_OVERFLOW;
            }
            cell += x * x;
            break;
        default:
            // The median and unknown codes: a row cannot accumulate them.
            if (count != nullptr) ++*count;
            return ROW_VALUE_SKIPPED;
    }
    if (count != nullptr) ++*count;
    return ROW_DONE;
}

// Index of the cell of period offset p (id - p0) and series j.
struct CellIndex {
    std::int64_t period_step;
    std::int64_t series_step;
    std::int64_t operator()(std::int64_t p, std::int64_t j) const {
        return p * period_step + j * series_step;
    }
};

CellIndex cell_index(int layout, std::int32_t m, std::int64_t stride) {
    if (layout == LAYOUT_PERIOD_MAJOR) return {m, 1};
    return {1, stride};
}

// The corrected sum of squares from a sum, a sum of squares and a count. sum·(sum/count)
// stays finite whenever the sum of squares is (sum² alone may not).
double corrected_squares(double squares, double sum, double count) {
    return squares - sum * (sum / count);
}

int accumulate_medians(const std::int64_t* ids, std::int64_t N, const double* values,
                       std::int32_t m, std::int64_t p0, std::int64_t P, CellIndex index,
                       double* cells) {
    // The rows grouped by period in one pass over the ids (a counting sort), then one
    // gather per cell.
    TaskArray<std::int64_t> starts;
    TaskArray<std::int64_t> order;
    TaskArray<double> gathered;
    if (event_block_missing(starts.take(P + 1)) ||
        event_block_missing(order.take(N)) ||
        event_block_missing(gathered.take(N))) {
        return STATISTICS_NO_MEMORY;
    }
    std::int64_t* start = starts.get();
    for (std::int64_t k = 0; k < N; ++k) {
        const std::int64_t p = ids[k] - p0;
        if (p >= 0 && p < P) ++start[p + 1];
    }
    for (std::int64_t p = 0; p < P; ++p) start[p + 1] += start[p];
    // Placing the rows advances start[p] to the end of period p's rows.
    for (std::int64_t k = 0; k < N; ++k) {
        const std::int64_t p = ids[k] - p0;
        if (p >= 0 && p < P) order.get()[start[p]++] = k;
    }
    // Period p's rows begin where period p - 1's end. When the period's m series fit in
    // the gather array side by side, its rows are read once for all series.
    double* gather = gathered.get();
    const std::int64_t* rows = order.get();
    for (std::int64_t p = 0; p < P; ++p) {
        const std::int64_t first = p == 0 ? 0 : start[p - 1];
        const std::int64_t rows_in_period = start[p] - first;
        const bool side_by_side = rows_in_period <= N / m;
        if (side_by_side) {
            for (std::int64_t i = 0; i < rows_in_period; ++i) {
                const double* row = values + rows[first + i] * m;
                for (std::int32_t j = 0; j < m; ++j) gather[j * rows_in_period + i] = row[j];
            }
        }
        for (std::int32_t j = 0; j < m; ++j) {
            double& cell = cells[index(p, j)];
            cell = MISSING;
            double* series = gather;
            std::int64_t c = 0;
            if (side_by_side) {
                series = gather + j * rows_in_period;
                for (std::int64_t i = 0; i < rows_in_period; ++i) {
                    if (!is_missing(series[i])) series[c++] = series[i];
                }
            } else {
                for (std::int64_t i = 0; i < rows_in_period; ++i) {
                    const double x = values[rows[first + i] * m + j];
                    if (!is_missing(x)) series[c++] = x;
                }
            }
            if (c > 0) {
                double median = MISSING;
                if (select_median(c, series, &median) == ORDER_DONE) cell = median;
            }
        }
    }
    return STATISTICS_DONE;
}

}  // namespace

int accumulate_by_period(const std::int64_t* ids, std::int64_t N, const double* values,
                         std::int32_t m, std::int64_t p0, std::int64_t P, int layout, int code,
                         double* cells) {
    if (ids == nullptr || values == nullptr || cells == nullptr || N <= 0 || m <= 0 || p0 < 0 ||
        P <= 0 || P > std::numeric_limits<std::int64_t>::max() / m) {
        return STATISTICS_BAD_ARGUMENTS;
    }
    const std::int64_t cell_count = P * m;
    // Cells are addressed by id - p0; series-major cells lie P apart.
    const CellIndex index = cell_index(layout, m, P);
    if (code == STATISTIC_MEDIAN) return accumulate_medians(ids, N, values, m, p0, P, index, cells);

    const StatisticNeeds needs = needs_of(code);
    TaskArray<std::uint64_t> counts;
    TaskArray<double> squares;
    if ((needs.counts && event_block_missing(counts.take(cell_count))) ||
        (needs.squares && event_block_missing(squares.take(cell_count)))) {
        return STATISTICS_NO_MEMORY;
    }

    const double start = needs.counting ? 0.0 : MISSING;
    for (std::int64_t c = 0; c < cell_count; ++c) cells[c] = start;
    for (std::int64_t k = 0; k < N; ++k) {
        const std::int64_t p = ids[k] - p0;
        if (p < 0 || p >= P) continue;
        for (std::int32_t j = 0; j < m; ++j) {
            const std::int64_t c = index(p, j);
            const int added = add_to_cell(code, values[k * m + j], cells[c],
                                          squares.failed() ? nullptr : squares.get() + c,
                                          counts.failed() ? nullptr : counts.get() + c);
            if (added == ROW_OVERFLOW) return STATISTICS_OVERFLOW;
        }
    }

    if (code == STATISTIC_MEAN || code == STATISTIC_STD || code == STATISTIC_CSS) {
        for (std::int64_t c = 0; c < cell_count; ++c) {
            const auto n = static_cast<double>(counts.get()[c]);
            double& cell = cells[c];
            if (code == STATISTIC_MEAN) {
                if (n > 1) cell /= n;
            } else if (code == STATISTIC_STD) {
                if (n > 1) {
                    const double variance = corrected_squares(squares.get()[c], cell, n) / (n - 1);
                    cell = variance > 0 ? std::sqrt(variance) : 0.0;
                } else {
                    cell = MISSING;
                }
            } else {
                cell = n > 0 ? corrected_squares(squares.get()[c], cell, n) : MISSING;
            }
        }
    }
    return STATISTICS_DONE;
}

int accumulate_row(std::int64_t id, std::int64_t N, const double* row, std::int32_t m,
                   std::int64_t p0, std::int64_t P, int layout, int code, double* cells,
                   double* sums_of_squares, std::uint64_t* counts) {
    if (row == nullptr || cells == nullptr || m <= 0) return ROW_BAD_ARGUMENTS;
    const std::int64_t p = id - p0;
    if (id < p0 || p >= P) return ROW_DONE;
    const CellIndex index = cell_index(layout, m, N);
    int status = ROW_DONE;
    for (std::int32_t j = 0; j < m; ++j) {
        const std::int64_t c = index(p, j);
        const double x = row[j];
        const int added = add_to_cell(code, x, cells[c],
                                      sums_of_squares == nullptr ? nullptr : sums_of_squares + c,
                                      counts == nullptr ? nullptr : counts + c);
        if (added == ROW_OVERFLOW) return ROW_OVERFLOW;
        if (added == ROW_VALUE_SKIPPED || is_missing(x)) status = ROW_VALUE_SKIPPED;
    }
    return status;
}
