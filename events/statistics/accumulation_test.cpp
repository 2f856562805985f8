/*
 * Tests accumulate_by_period and accumulate_row. A seven-row, two-series example is checked
 * against hand-worked cells for every code in both layouts, and shifted by one period. Other tests
 * cover refused arguments and overflow guards, precision with very large values, failed
 * allocations, and random data compared with a long double reference. The last test drives
 * accumulate_row into caller-owned cells. Most tests hold a refhost::BoundHost, and several check
 * that it reports no leaks after the calls.
 */
#include "events/statistics/accumulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "events/statistics/statistics_common.h"
#include "events/testing/statistics_test_util.h"
#include "frame/missing.h"
#include "host/testing/bound_host.h"

namespace {

using statistics_test::near_or_same_missing;

constexpr double M = MISSING;

// Seven observations of two series over five periods; period 3 has none.
const std::vector<std::int64_t> kIds = {0, 0, 1, 2, 2, 2, 4};
// Rows are (series 0, series 1) pairs matching kIds, so period 0 gets {1,2} and {10,20}, period 2
// gets {4,5,6} and {M,50,60}, and period 4 gets {7} and {70}.
const std::vector<double> kRows = {1, 10, 2, 20, 3, 30, 4, M, 5, 50, 6, 60, 7, 70};

struct Expected {
    int code;
    std::vector<double> cells;   // period-major, (series 0, series 1) per period
};

// Worked by hand from the example. For code 8, period 0 series 0 has mean 1.5 and corrected sum
// 0.5 over n - 1 = 1, giving sqrt(0.5). Single-value periods get MISSING for the standard
// deviation but 0 for the corrected sum, because only STD needs n > 1.
const std::vector<Expected> kExpected = {
    {1, {3, 30, 3, 30, 15, 110, M, M, 7, 70}},
    {2, {1.5, 15, 3, 30, 5, 55, M, M, 7, 70}},
    {3, {1, 10, 3, 30, 4, 50, M, M, 7, 70}},
    {4, {2, 20, 3, 30, 6, 60, M, M, 7, 70}},
    {5, {1, 10, 3, 30, 4, 50, M, M, 7, 70}},
    {6, {2, 20, 3, 30, 6, 60, M, M, 7, 70}},
    {7, {1.5, 15, 3, 30, 5, 55, M, M, 7, 70}},
    {8, {std::sqrt(0.5), std::sqrt(50.0), M, M, 1, std::sqrt(50.0), M, M, M, M}},
    {9, {5, 500, 9, 900, 77, 6100, M, M, 49, 4900}},
    {10, {0.5, 50, 0, 0, 2, 50, M, M, 0, 0}},
    {11, {2, 2, 1, 1, 3, 3, 0, 0, 1, 1}},
    {12, {2, 2, 1, 1, 3, 2, 0, 0, 1, 1}},
    {13, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
    {99, {1, 10, 3, 30, 4, 50, M, M, 7, 70}},   // unknown codes keep the first value
};

// The five periods of two series of the example, read in either layout.
void expect_example_cells(const std::vector<double>& cells, int layout, const Expected& e) {
    for (int p = 0; p < 5; ++p) {
        for (int j = 0; j < 2; ++j) {
            // Series-major cells lie P = 5 apart, so period 2 series 1 is cell 2 + 1·5 = 7 instead
            // of 2·2 + 1 = 5.
            const double got = layout == LAYOUT_PERIOD_MAJOR ? cells[p * 2 + j] : cells[p + j * 5];
            EXPECT_TRUE(near_or_same_missing(got, e.cells[p * 2 + j], 1e-15))
                << "code " << e.code << " layout " << layout << " period " << p << " series " << j;
        }
    }
}

TEST(AccumulateByPeriod, EveryCodeInBothLayouts) {
    refhost::BoundHost bound;
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.code);
        for (const int layout : {LAYOUT_PERIOD_MAJOR, LAYOUT_SERIES_MAJOR}) {
            // Cells start at -1, not 0 or MISSING, so a cell the function never writes would show
            // up as a mismatch.
            std::vector<double> cells(10, -1);
            ASSERT_EQ(accumulate_by_period(kIds.data(), 7, kRows.data(), 2, 0, 5, layout, e.code,
                                           cells.data()),
                      0);
            expect_example_cells(cells, layout, e);
        }
        // The leak check runs after each code, so a working array left behind by any one statistic
        // is caught at that code.
        EXPECT_TRUE(bound.host.leaks().empty());
    }
}

TEST(AccumulateByPeriod, PeriodsCountFromTheFirstPeriod) {
    // The same observations one period later, with p0 = 1: the same cells, and nothing
    // written past the m·P cells. An id of p0 + P is ignored.
    refhost::BoundHost bound;
    std::vector<std::int64_t> ids = kIds;
    for (auto& id : ids) ++id;
    // Id 6 is p0 + P = 1 + 5, one past the last period. Its 1e9 values would corrupt some
    // statistic if the row were not skipped.
    ids.push_back(6);
    std::vector<double> rows = kRows;
    rows.push_back(1e9);
    rows.push_back(1e9);
    for (const Expected& e : kExpected) {
        for (const int layout : {LAYOUT_PERIOD_MAJOR, LAYOUT_SERIES_MAJOR}) {
            std::vector<double> cells(14, -1);
            ASSERT_EQ(accumulate_by_period(ids.data(), 8, rows.data(), 2, 1, 5, layout, e.code,
                                           cells.data()),
                      0);
            expect_example_cells(cells, layout, e);
            // Cells 10 to 13 lie beyond the m·P = 10 cells and must keep the -1 sentinel.
            for (int c = 10; c < 14; ++c) EXPECT_EQ(cells[c], -1) << "cell " << c;
        }
    }
}

TEST(AccumulateByPeriod, Refusals) {
    refhost::BoundHost bound;
    std::vector<double> cells(10, -1);
    const std::int64_t* ids = kIds.data();
    const double* rows = kRows.data();
    struct Case {
        const std::int64_t* ids;
        std::int64_t n;
        const double* values;
        std::int32_t m;
        std::int64_t p0;
        std::int64_t periods;
        double* cells;
    };
    // Each case breaks one precondition: a null pointer, N = 0, m = 0, p0 = -1 or P = 0.
    for (const Case& c : {Case{nullptr, 7, rows, 2, 0, 5, cells.data()},
                          Case{ids, 7, nullptr, 2, 0, 5, cells.data()},
                          Case{ids, 7, rows, 2, 0, 5, nullptr}, Case{ids, 0, rows, 2, 0, 5, cells.data()},
                          Case{ids, 7, rows, 0, 0, 5, cells.data()},
                          Case{ids, 7, rows, 2, -1, 5, cells.data()},
                          Case{ids, 7, rows, 2, 0, 0, cells.data()}}) {
        EXPECT_EQ(accumulate_by_period(c.ids, c.n, c.values, c.m, c.p0, c.periods, 0, 1, c.cells), -99);
    }
    // Refusal happens before any cell is written, so the sentinels survive all seven calls.
    EXPECT_EQ(cells, std::vector<double>(10, -1));

    // A value whose square would overflow.
    const std::int64_t one[2] = {0, 0};
    // 1e200 squared would be 1e400, far past the largest double, so each sum-of-squares code must
    // report STATISTICS_OVERFLOW (-2).
    const double big[2] = {1e200, 1};
    for (const int code : {STATISTIC_USS, STATISTIC_CSS, STATISTIC_STD}) {
        EXPECT_EQ(accumulate_by_period(one, 2, big, 1, 0, 1, 0, code, cells.data()), -2) << code;
        EXPECT_TRUE(bound.host.leaks().empty());
    }
    // Each value is finite, but their sum of about 3.4e308 exceeds the largest double, about
    // 1.8e308.
    const double huge[2] = {1.7e308, 1.7e308};
    EXPECT_EQ(accumulate_by_period(one, 2, huge, 1, 0, 1, 0, STATISTIC_SUM, cells.data()), -2);
}

TEST(AccumulateByPeriod, LargeValuesKeepTheirSpread) {
    // The square of the sum overflows while the sum of squares does not.
    refhost::BoundHost bound;
    const std::int64_t ids[3] = {0, 0, 0};
    // The sum is 1.6e154 and the sum of squares 8.6e307. Squaring the sum would give 2.56e308,
    // which overflows. sum·(sum/3) is about 8.533e307, leaving 8.6e307 - 8.533e307 = 2e306/3, and
    // the STD is the square root of that over 2.
    const double values[3] = {5e153, 5e153, 6e153};
    double cell = 0;
    ASSERT_EQ(accumulate_by_period(ids, 3, values, 1, 0, 1, 0, STATISTIC_CSS, &cell), 0);
    EXPECT_TRUE(near_or_same_missing(cell, 2e306 / 3, 1e-9));
    ASSERT_EQ(accumulate_by_period(ids, 3, values, 1, 0, 1, 0, STATISTIC_STD, &cell), 0);
    EXPECT_TRUE(near_or_same_missing(cell, std::sqrt(1e306 / 3), 1e-9));
}

TEST(AccumulateByPeriod, EachAllocationFailedInTurn) {
    std::vector<double> cells(10);
    // These are the codes that take working arrays: counts for the mean, counts and sums of
    // squares for STD and CSS, and three arrays for the median.
    for (const int code : {STATISTIC_MEAN, STATISTIC_MEDIAN, STATISTIC_STD, STATISTIC_CSS}) {
        const refhost::SweepReport report = statistics_test::sweep(-1, [&] {
            return accumulate_by_period(kIds.data(), 7, kRows.data(), 2, 0, 5, 0, code, cells.data());
        });
        EXPECT_TRUE(report.ok()) << "code " << code << ": " << report.summary();
        EXPECT_GE(report.allocations, 1) << "code " << code;
    }
}

// Plain reference: sorted medians, two-pass long double sums.
double reference(int code, std::vector<double> x, std::int64_t all) {
    const auto c = static_cast<std::int64_t>(x.size());
    switch (code) {
        case 11: return static_cast<double>(all);
        case 12: return static_cast<double>(c);
        case 13: return static_cast<double>(all - c);
        default: break;
    }
    if (c == 0) return MISSING;
    long double sum = 0;
    for (double v : x) sum += v;
    const long double mean = sum / c;
    long double css = 0, uss = 0;
    for (double v : x) {
        css += (v - mean) * (v - mean);
        uss += static_cast<long double>(v) * v;
    }
    std::vector<double> sorted = x;
    std::sort(sorted.begin(), sorted.end());
    switch (code) {
        case 1: return static_cast<double>(sum);
        case 2: return static_cast<double>(mean);
        case 3: return x.front();
        case 4: return x.back();
        case 5: return sorted.front();
        case 6: return sorted.back();
        // For an even count, the median is the mean of the two middle values of the sorted copy.
        case 7: return c % 2 ? sorted[c / 2] : (sorted[c / 2 - 1] + sorted[c / 2]) / 2;
        case 8: return c > 1 ? static_cast<double>(std::sqrt(css / (c - 1))) : MISSING;
        case 9: return static_cast<double>(uss);
        case 10: return static_cast<double>(css);
        // Unknown codes keep the first non-missing value, as add_to_cell does when a filled cell
        // meets such a code.
        default: return x.front();
    }
}

TEST(AccumulateByPeriod, AgreesWithAPlainReference) {
    refhost::BoundHost bound;
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> value(0.0, 10.0);
    for (int round = 0; round < 20; ++round) {
        const std::int64_t periods = 1 + static_cast<std::int64_t>(rng() % 40);
        // Ids run from 0 to periods + 3 while p0 is 0 to 2, so some rows fall before p0 or past
        // the last period and must be ignored.
        const std::int64_t p0 = static_cast<std::int64_t>(rng() % 3);
        const std::int32_t m = 1 + static_cast<std::int32_t>(rng() % 4);
        // Up to 3000 rows, up to 4 series and as few as one period means a period's rows can
        // exceed N/m. That exercises both the side-by-side gather and the per-series re-read in
        // accumulate_medians.
        const std::int64_t n = 1 + static_cast<std::int64_t>(rng() % 3000);
        std::vector<std::int64_t> ids(n);
        std::vector<double> rows(n * m);
        for (std::int64_t k = 0; k < n; ++k) {
            ids[k] = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(periods + 4));
            for (std::int32_t j = 0; j < m; ++j) {
                // About one value in ten is missing, split between plain MISSING and a lettered
                // missing value. Both must be skipped the same way.
                rows[k * m + j] = rng() % 10 == 0 ? (rng() % 2 ? MISSING : missing_letter('B'))
                                                  : value(rng);
            }
        }
        for (int code = 1; code <= 13; ++code) {
            for (const int layout : {0, 1}) {
                // Every round uses a fresh cell array sized exactly periods·m, filled with the -1
                // sentinel.
                std::vector<double> cells(periods * m, -1);
                ASSERT_EQ(accumulate_by_period(ids.data(), n, rows.data(), m, p0, periods, layout,
                                               code, cells.data()),
                          0);
                for (std::int64_t p = 0; p < periods; ++p) {
                    for (std::int32_t j = 0; j < m; ++j) {
                        std::vector<double> x;
                        std::int64_t all = 0;
                        for (std::int64_t k = 0; k < n; ++k) {
                            if (ids[k] != p0 + p) continue;
                            ++all;
                            if (!is_missing(rows[k * m + j])) x.push_back(rows[k * m + j]);
                        }
                        const double got = layout == 0 ? cells[p * m + j] : cells[p + j * periods];
                        // This uses the helper's default tolerance, while the example tests pass
                        // an explicit 1e-15.
                        ASSERT_TRUE(near_or_same_missing(got, reference(code, x, all)))
                            << "code " << code << " period " << p << " series " << j;
                    }
                }
            }
        }
    }
    EXPECT_TRUE(bound.host.leaks().empty());
}

TEST(AccumulateRow, AddsOneRowToCallerCells) {
    refhost::BoundHost bound;
    // Series-major cells of 2 series, 3 periods apart; sums of squares and counts beside.
    std::vector<double> cells(6, MISSING), squares(6, 0);
    std::vector<std::uint64_t> counts(6, 0);
    const double row1[2] = {3, 4};
    const double row2[2] = {5, MISSING};
    // With id 1, p0 0 and stride N = 3, series 0 lands in cell 1 and series 1 in cell 1 + 3 = 4.
    EXPECT_EQ(accumulate_row(1, 3, row1, 2, 0, 3, 1, STATISTIC_CSS, cells.data(), squares.data(),
                             counts.data()),
              0);
    // The missing series-1 value makes the row return ROW_VALUE_SKIPPED (1), and the sums stay at
    // 3 + 5 = 8 and 9 + 25 = 34.
    EXPECT_EQ(accumulate_row(1, 3, row2, 2, 0, 3, 1, STATISTIC_CSS, cells.data(), squares.data(),
                             counts.data()),
              1);
    EXPECT_EQ(cells[1], 8);
    EXPECT_EQ(squares[1], 34);
    EXPECT_EQ(counts[1], 2u);
    EXPECT_EQ(cells[4], 4);
    // Cell 4's count stays at 1 because the missing value adds neither to the sum nor to the
    // count.
    EXPECT_EQ(counts[4], 1u);
    // Outside the periods: ignored.
    EXPECT_EQ(accumulate_row(3, 3, row1, 2, 0, 3, 1, STATISTIC_CSS, cells.data(), nullptr, nullptr), 0);
    EXPECT_EQ(accumulate_row(-1, 3, row1, 2, 0, 3, 1, STATISTIC_CSS, cells.data(), nullptr, nullptr), 0);
    // A square that would overflow.
    const double big[2] = {1e200, 1};
    // Cell 0 is still MISSING, so the first-value square guard fires, and accumulate_row passes on
    // ROW_OVERFLOW as -1.
    EXPECT_EQ(accumulate_row(0, 3, big, 2, 0, 3, 1, STATISTIC_USS, cells.data(), nullptr, nullptr), -1);

    // The median cannot be accumulated by rows: a filled cell keeps its first value.
    std::vector<double> medians(2, MISSING);
    const double first[1] = {7};
    const double second[1] = {9};
    // With p0 = 5, id 5 is period 0. The first value fills the empty cell and returns ROW_DONE.
    EXPECT_EQ(accumulate_row(5, 2, first, 1, 5, 2, 0, STATISTIC_MEDIAN, medians.data(), nullptr, nullptr), 0);
    EXPECT_EQ(accumulate_row(5, 2, second, 1, 5, 2, 0, STATISTIC_MEDIAN, medians.data(), nullptr, nullptr), 1);
    EXPECT_EQ(medians[0], 7);
    EXPECT_TRUE(is_missing(medians[1]));

    // Counting codes start from the caller's zeros and count missing values as asked.
    std::vector<double> tallies(1, 0);
    const double one_missing[1] = {MISSING};
    // The cell is counted to 1, but the call still returns 1 because accumulate_row reports any
    // missing input value as skipped.
    EXPECT_EQ(accumulate_row(0, 1, one_missing, 1, 0, 1, 0, STATISTIC_COUNT_MISSING, tallies.data(), nullptr, nullptr), 1);
    EXPECT_EQ(tallies[0], 1);
}

}  // namespace
