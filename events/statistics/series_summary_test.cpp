/*
 * Tests the series-summary routines against worked tables and a plain reference: filling missing
 * values by each method, the median with and without scratch, per-group summaries in sorted-run,
 * full-scan and indexed modes, and the merge of records into a total. The shared table kIds,
 * kValues and kSummaries feeds both the group tests and the combine test, so changing one value
 * there changes the expectations of several tests. Outputs are compared with same_bits wherever a
 * missing value may appear, so a missing value made by missing_letter is not taken for MISSING.
 */
#include "events/statistics/series_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "events/testing/statistics_test_util.h"
#include "frame/missing.h"
#include "host/testing/bound_host.h"

namespace {

using statistics_test::near_or_same_missing;

// A short name for MISSING, so the expected series below stay readable as tables.
constexpr double M = MISSING;

TEST(FillMissing, EveryMethodOnOneSeries) {
    refhost::BoundHost bound;
    const std::vector<double> series = {M, 4, M, 1, 7, M, 2, M};
    struct Case {
        int method;
        double statistic;
        std::vector<double> filled;
    };
    // Worked on the non-missing values 4, 1, 7, 2: mean 14 / 4 = 3.5, median of 1 2 4 7 = (2 + 4)
    // / 2 = 3. FILL_PREVIOUS leaves the leading M alone because nothing precedes it, and FILL_NEXT
    // leaves the trailing one; their statistic is the last value carried: 2 forwards, 4 backwards.
    // Code 0 is no method, so the fill value -9 is used and reported.
    const std::vector<Case> cases = {
        {FILL_MEAN, 3.5, {3.5, 4, 3.5, 1, 7, 3.5, 2, 3.5}},
        {FILL_FIRST, 4, {4, 4, 4, 1, 7, 4, 2, 4}},
        {FILL_LAST, 2, {2, 4, 2, 1, 7, 2, 2, 2}},
        {FILL_MINIMUM, 1, {1, 4, 1, 1, 7, 1, 2, 1}},
        {FILL_MAXIMUM, 7, {7, 4, 7, 1, 7, 7, 2, 7}},
        {FILL_MEDIAN, 3, {3, 4, 3, 1, 7, 3, 2, 3}},
        {FILL_PREVIOUS, 2, {M, 4, 4, 1, 7, 7, 2, 2}},
        {FILL_NEXT, 4, {4, 4, 1, 1, 7, 2, 2, M}},
        {0, -9, {-9, 4, -9, 1, 7, -9, 2, -9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Prefilled with -1, so an entry the call fails to write shows up as a mismatch.
        std::vector<double> out(series.size(), -1);
        double statistic = 0;
        std::int64_t replaced = 0;
        EXPECT_EQ(fill_missing_by_statistic(series.data(), 8, c.method, -9, out.data(), &statistic,
                                            &replaced),
                  0);
        EXPECT_EQ(statistic, c.statistic);
        // All four M entries count, including those FILL_PREVIOUS and FILL_NEXT leave unfilled.
        EXPECT_EQ(replaced, 4);
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_TRUE(same_bits(out[i], c.filled[i])) << i;
        }
    }
    // The fill, including the median's scratch array, must leave no block behind on the bound
    // host.
    EXPECT_TRUE(bound.host.leaks().empty());
}

TEST(FillMissing, SeriesWithoutValuesAndRefusals) {
    refhost::BoundHost bound;
    // The middle entry is a different missing value, yet it counts as missing like M: replaced
    // must still be 3.
    const std::vector<double> series = {M, missing_letter('C'), M};
    for (const int method : {FILL_MEAN, FILL_MINIMUM, FILL_MAXIMUM, FILL_MEDIAN, FILL_PREVIOUS}) {
        std::vector<double> out(3, -1);
        double statistic = 0;
        std::int64_t replaced = 0;
        EXPECT_EQ(fill_missing_by_statistic(series.data(), 3, method, 0, out.data(), &statistic,
                                            &replaced),
                  1);
        EXPECT_TRUE(is_missing(statistic)) << method;
        EXPECT_EQ(replaced, 3);
        // No made-up minimum or maximum is written into the series.
        for (double x : out) EXPECT_TRUE(is_missing(x)) << method;
    }
    double statistic = 0;
    std::int64_t replaced = 0;
    double out[1];
    // A refused call must still have set *statistic to MISSING and *replaced to -1 before giving
    // up.
    EXPECT_EQ(fill_missing_by_statistic(nullptr, 3, 2, 0, out, &statistic, &replaced), -1);
    EXPECT_TRUE(is_missing(statistic));
    EXPECT_EQ(replaced, -1);
    // With n = 0 the call must return -1 before touching the null statistic and replaced pointers.
    EXPECT_EQ(fill_missing_by_statistic(series.data(), 0, 2, 0, out, nullptr, nullptr), -1);

}

// The minimum and maximum are values of the series: infinities fill as themselves.
TEST(FillMissing, ExtremesAreValuesOfTheSeries) {
    refhost::BoundHost bound;
    constexpr double inf = INFINITY;
    struct Case {
        std::vector<double> series;
        int method;
        double statistic;
    };
    // The last case checks the maximum of a single -1e308 is -1e308 itself, not some larger
    // starting value.
    const std::vector<Case> cases = {
        {{inf, M, inf}, FILL_MINIMUM, inf},
        {{inf, M, inf}, FILL_MAXIMUM, inf},
        {{M, -inf}, FILL_MAXIMUM, -inf},
        {{M, -inf}, FILL_MINIMUM, -inf},
        {{M, 3, -inf, inf}, FILL_MINIMUM, -inf},
        {{M, 3, -inf, inf}, FILL_MAXIMUM, inf},
        {{-1e308, M}, FILL_MAXIMUM, -1e308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " on " << c.series[0]);
        std::vector<double> out(c.series.size(), -1);
        double statistic = 0;
        EXPECT_EQ(fill_missing_by_statistic(c.series.data(), static_cast<std::int64_t>(c.series.size()),
                                            c.method, 0, out.data(), &statistic, nullptr),
                  0);
        EXPECT_EQ(statistic, c.statistic);
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Every missing entry receives the statistic; every other entry is copied unchanged.
            EXPECT_EQ(out[i], is_missing(c.series[i]) ? c.statistic : c.series[i]) << i;
        }
    }
}

TEST(FillMissing, MedianScratchFailedInTurn) {
    const std::vector<double> values = {M, 4, M, 1, 7};
    std::vector<double> filled(5);
    // The status -2 is the one the header gives when the median's scratch array cannot be had; the
    // sweep must find that answer for each failed allocation.
    const refhost::SweepReport report = statistics_test::sweep(-2, [&] {
        return fill_missing_by_statistic(values.data(), 5, FILL_MEDIAN, 0, filled.data(), nullptr,
                                         nullptr);
    });
    EXPECT_TRUE(report.ok()) << report.summary();
    // FILL_MEDIAN needs exactly one block, its scratch array.
    EXPECT_EQ(report.allocations, 1);
}

TEST(MedianOfSeries, WithAndWithoutScratch) {
    refhost::BoundHost bound;
    struct Case {
        std::vector<double> values;
        int status;
        double median;
    };
    // Worked: 1 2 4 7 gives (2 + 4) / 2 = 3; the third case keeps 9, 1, 5 and picks 5; the fourth
    // keeps 8 and 2, giving 5; the last has no value, so status -1 and a MISSING median.
    const std::vector<Case> cases = {
        {{3, 1, 2}, 0, 2},
        {{1, 2, 4, 7}, 0, 3},
        // Missing values never enter the selection, with or without scratch.
        {{M, 9, missing_letter('Z'), 1, 5, M}, 0, 5},
        {{M, 8, M, 2}, 0, 5},
        {{M, M}, -1, M},
    };
    for (const Case& c : cases) {
        for (const bool with_scratch : {true, false}) {
            // A fresh copy each pass, because the run without scratch reorders the values.
            std::vector<double> values = c.values;
            std::vector<double> scratch(values.size());
            double median = 0;
            EXPECT_EQ(median_of_series(static_cast<std::int64_t>(values.size()), values.data(),
                                       with_scratch ? scratch.data() : nullptr, &median),
                      c.status);
            EXPECT_TRUE(same_bits(median, c.median)) << median;
            // Only with scratch must the input stay as it was; without it the values are gathered
            // at the front.
            if (with_scratch) {
                for (std::size_t i = 0; i < values.size(); ++i) {
                    EXPECT_TRUE(same_bits(values[i], c.values[i])) << "the values stay as they are";
                }
            }
        }
    }
    double median = 0;
    EXPECT_EQ(median_of_series(0, nullptr, nullptr, &median), -99);
    EXPECT_TRUE(is_missing(median));
}

// Counts and the three status bytes must match exactly; the ten statistics may differ by a
// relative 1e-9, and missing ones must match bit for bit.
void expect_summary(const SummaryStatistics& r, const SummaryStatistics& e) {
    EXPECT_EQ(r.total_count, e.total_count);
    EXPECT_EQ(r.nonmissing_count, e.nonmissing_count);
    EXPECT_EQ(r.missing_count, e.missing_count);
    EXPECT_EQ(r.large_count, e.large_count);
    const double got[] = {r.minimum, r.maximum, r.range, r.sum, r.mean,
                          r.uss, r.css, r.variance, r.standard_deviation, r.median};
    const double want[] = {e.minimum, e.maximum, e.range, e.sum, e.mean,
                           e.uss, e.css, e.variance, e.standard_deviation, e.median};
    const char* names[] = {"minimum", "maximum", "range", "sum", "mean",
                           "uss", "css", "variance", "standard deviation", "median"};
    for (int k = 0; k < 10; ++k) EXPECT_TRUE(near_or_same_missing(got[k], want[k], 1e-9)) << names[k];
    EXPECT_EQ(r.sum_overflow, e.sum_overflow);
    EXPECT_EQ(r.squares_overflow, e.squares_overflow);
    EXPECT_EQ(r.median_status, e.median_status);
}

// Four groups: (1, 2, missing, 4), (10, 10), nothing, (5); then (1e154, 1e154, 3).
const std::vector<std::int64_t> kIds = {1, 1, 1, 1, 2, 2, 4, 5, 5, 5};
const std::vector<double> kValues = {1, 2, M, 4, 10, 10, 5, 1e154, 1e154, 3};
// Records for groups 1..5. Group 1: uss 1 + 4 + 16 = 21, css 21 - 7² / 3 = 14/3, variance 14/3 /
// 2. Group 3 holds no id, so everything is MISSING and median_status is 255. Group 4 has one
// value: css 0, variance MISSING. In group 5 the bound is 1.34e154 / 3 ≈ 4.47e153, so both 1e154
// count as large and the squares are given up.
const std::vector<SummaryStatistics> kSummaries = {
    {4, 3, 1, 0, 1, 4, 3, 7, 7.0 / 3, 21, 14.0 / 3, 7.0 / 3, std::sqrt(7.0 / 3), 2, 0, 0, 0},
    {2, 2, 0, 0, 10, 10, 0, 20, 10, 200, 0, 0, 0, 10, 0, 0, 0},
    {0, 0, 0, 0, M, M, M, M, M, M, M, M, M, M, 0, 0, 255},
    {1, 1, 0, 0, 5, 5, 0, 5, 5, 25, 0, M, M, 5, 0, 0, 0},
    {3, 3, 0, 2, 3, 1e154, 1e154 - 3, 2e154 + 3, (2e154 + 3) / 3, M, M, M, M, 1e154, 0, 1, 0},
};

TEST(SummarizeGroups, SortedFullScanAndIndexed) {
    std::vector<double> scratch(2 * kValues.size());
    const auto n = static_cast<std::int64_t>(kValues.size());
    // records[g] for g = 1..5: entry 0 stays untouched.
    for (const int full_scan : {0, 1}) {
        std::vector<SummaryStatistics> records(6);
        records[0].total_count = -7;
        // Expected 2 incomplete groups: group 3, which is empty, and group 5, which overflowed;
        // group 4's missing variance does not count.
        EXPECT_EQ(summarize_groups_sorted(kValues.data(), kIds.data(), n, 1, 5, full_scan,
                                          scratch.data(), records.data()),
                  2);
        // records is indexed by the group number, so with first_group 1 entry 0 must keep its
        // marker.
        EXPECT_EQ(records[0].total_count, -7);
        for (int g = 0; g < 5; ++g) {
            SCOPED_TRACE(testing::Message() << "full scan " << full_scan << " group " << g + 1);
            expect_summary(records[g + 1], kSummaries[g]);
        }
    }
    // Ids 1..5 mapped to groups 0..4 through group_of_id, indexed by the id itself; id 6
    // maps outside the groups and id 0 lies before first_id (its entry is never read).
    std::vector<std::int64_t> ids = kIds;
    ids.push_back(6);
    ids.push_back(0);
    std::vector<double> values = kValues;
    values.push_back(1000);
    values.push_back(2000);
    // Entries 0..6 match ids 0..6: ids 1..5 map to groups 0..4, id 6 maps to -1, and entry 0 lies
    // below first_id 1. The extra values 1000 and 2000 therefore join no group.
    const std::int32_t group_of_id[] = {0, 0, 1, 2, 3, 4, -1};
    std::vector<double> more_scratch(2 * values.size());
    std::vector<SummaryStatistics> records(5);
    // id_span 6 covers ids 1..6, so the call reads map entries 1 through 6.
    EXPECT_EQ(summarize_groups_indexed(values.data(), ids.data(), n + 2, 1, 6, 5, group_of_id,
                                       more_scratch.data(), records.data()),
              2);
    for (int g = 0; g < 5; ++g) {
        SCOPED_TRACE(testing::Message() << "indexed group " << g);
        expect_summary(records[g], kSummaries[g]);
    }
}

// The map is read at the id itself: with first_id 3, ids 3..6 find their groups at
// entries 3..6, whatever entries 0..2 hold.
TEST(SummarizeGroups, IndexedMapIsReadAtTheId) {
    const std::vector<std::int64_t> ids = {3, 4, 5, 6, 6, 2, 7};
    const std::vector<double> values = {1, 2, 4, 8, 16, 100, 200};
    const std::int32_t group_of_id[] = {1, 1, 1, 0, 1, 0, 1, 0};
    std::vector<double> scratch(2 * values.size());
    std::vector<SummaryStatistics> records(2);
    // Ids 3..6 read map entries 3..6, giving group 0 for ids 3 and 5 and group 1 for ids 4 and 6;
    // ids 2 and 7 are outside the span.
    EXPECT_EQ(summarize_groups_indexed(values.data(), ids.data(), 7, 3, 4, 2, group_of_id,
                                       scratch.data(), records.data()),
              0);
    EXPECT_EQ(records[0].total_count, 2);   // ids 3 and 5
    // Worked: group 0 holds values 1 + 4 = 5; group 1 holds 2 + 8 + 16 = 26.
    EXPECT_EQ(records[0].sum, 5);
    EXPECT_EQ(records[1].total_count, 3);   // id 4 and id 6 twice; ids 2 and 7 lie outside
    EXPECT_EQ(records[1].sum, 26);
}

// Infinities are their own extremes, in a group and in the total; a range between two
// equal infinities has no value.
TEST(SummarizeGroups, InfinitiesAreTheirOwnExtremes) {
    constexpr double inf = INFINITY;
    const std::vector<std::int64_t> ids = {0, 0, 1, 1, 2, 2};
    const std::vector<double> values = {inf, inf, -inf, M, 5, inf};
    std::vector<double> scratch(2 * values.size());
    std::vector<SummaryStatistics> records(3);
    // The return is not checked; only the extremes, ranges and medians are compared.
    summarize_groups_sorted(values.data(), ids.data(), 6, 0, 3, 0, scratch.data(), records.data());
    struct Row {
        double minimum, maximum, range, median;
    };
    // Group 1 keeps -inf alone beside its M, so its range has no value either; group 2's median is
    // (5 + inf) / 2 = inf.
    const Row groups[] = {{inf, inf, M, inf}, {-inf, -inf, M, -inf}, {5, inf, inf, inf}};
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(records[g].minimum, groups[g].minimum);
        EXPECT_EQ(records[g].maximum, groups[g].maximum);
        EXPECT_TRUE(same_bits(records[g].range, groups[g].range)) << records[g].range;
        EXPECT_EQ(records[g].median, groups[g].median);
    }
    struct Total {
        int first, count;
        double minimum, maximum, range;
    };
    // The merged extremes come from the records alone; the median argument 0 plays no part in
    // them.
    for (const Total& t : {Total{0, 1, inf, inf, M}, Total{1, 1, -inf, -inf, M}, Total{0, 3, -inf, inf, inf}}) {
        SCOPED_TRACE(testing::Message() << "records " << t.first << " +" << t.count);
        SummaryStatistics total{};
        combine_group_summaries(records.data() + t.first, t.count, 0, &total);
        EXPECT_EQ(total.minimum, t.minimum);
        EXPECT_EQ(total.maximum, t.maximum);
        EXPECT_TRUE(same_bits(total.range, t.range)) << total.range;
    }
}

TEST(SummarizeGroups, SortedRunsSkipIdsBelowTheGroup) {
    // An id below the first group (and a stray one between runs) does not empty the groups.
    const std::vector<std::int64_t> ids = {0, 2, 2, 3, 3, 4, 4};
    const std::vector<double> values = {99, 1, 3, 5, 6, 8, 9};
    std::vector<double> scratch(2 * values.size());
    std::vector<SummaryStatistics> records(5);
    EXPECT_EQ(summarize_groups_sorted(values.data(), ids.data(), 7, 2, 3, 0, scratch.data(),
                                      records.data()),
              0);
    // Worked: group 2 sums 1 + 3, group 3 sums 5 + 6, group 4's median is (8 + 9) / 2.
    EXPECT_EQ(records[2].sum, 4);
    EXPECT_EQ(records[3].sum, 11);
    EXPECT_EQ(records[4].median, 8.5);
}

TEST(SummarizeGroups, LargeValuesKeepTheirSpread) {
    // The square of the sum (2.56e308) overflows while the sum of squares does not: the
    // corrected sum of squares is still the true spread, not zero.
    const std::vector<double> values = {5e153, 5e153, 6e153};
    const std::vector<std::int64_t> ids = {0, 0, 0};
    std::vector<double> scratch(6);
    SummaryStatistics record{};
    // The sum of squares 25e306 + 25e306 + 36e306 = 8.6e307 stays finite, so squares_overflow must
    // stay 0.
    EXPECT_EQ(summarize_groups_sorted(values.data(), ids.data(), 3, 0, 1, 0, scratch.data(), &record),
              0);
    EXPECT_EQ(record.squares_overflow, 0);
    // Worked: the mean is 1.6e154 / 3, the deviations are -1/3, -1/3 and 2/3 of 1e153, so css = (1
    // + 1 + 4) / 9 · 1e306 = 2e306 / 3, and the variance is half of that.
    EXPECT_TRUE(near_or_same_missing(record.css, 2e306 / 3, 1e-9));
    EXPECT_TRUE(near_or_same_missing(record.variance, 1e306 / 3, 1e-9));
}

TEST(SummarizeGroups, Refusals) {
    std::vector<double> scratch(2);
    SummaryStatistics record{};
    const double v = 1;
    const std::int64_t id = 0;
    const std::int32_t group = 0;
    // Each call breaks exactly one precondition: null values, count 0, first_group -1, groups 0;
    // then, for the indexed call, a null map, id_span 0 and first_id -1.
    EXPECT_EQ(summarize_groups_sorted(nullptr, &id, 1, 0, 1, 0, scratch.data(), &record), -99);
    EXPECT_EQ(summarize_groups_sorted(&v, &id, 0, 0, 1, 0, scratch.data(), &record), -99);
    EXPECT_EQ(summarize_groups_sorted(&v, &id, 1, -1, 1, 0, scratch.data(), &record), -99);
    EXPECT_EQ(summarize_groups_sorted(&v, &id, 1, 0, 0, 0, scratch.data(), &record), -99);
    EXPECT_EQ(summarize_groups_indexed(&v, &id, 1, 0, 1, 1, nullptr, scratch.data(), &record), -99);
    EXPECT_EQ(summarize_groups_indexed(&v, &id, 1, 0, 0, 1, &group, scratch.data(), &record), -99);
    EXPECT_EQ(summarize_groups_indexed(&v, &id, 1, -1, 1, 1, &group, scratch.data(), &record), -99);
}

TEST(CombineSummaries, MergesGroupsIntoATotal) {
    SummaryStatistics total{};
    // Worked over the first four records: counts 7, 6 and 1, sum 7 + 20 + 5 = 32, with the empty
    // record adding nothing, and uss 21 + 200 + 25 = 246. So css = 246 - 32² / 6 ≈ 75.333 and
    // variance = css / 5 ≈ 15.067; the median is the 4.5 passed in.
    EXPECT_EQ(combine_group_summaries(kSummaries.data(), 4, 4.5, &total), 0);
    const SummaryStatistics expected = {7, 6, 1, 0, 1, 10, 9, 32, 32.0 / 6, 246, 246 - 32.0 * 32 / 6,
                                        (246 - 32.0 * 32 / 6) / 5,
                                        std::sqrt((246 - 32.0 * 32 / 6) / 5), 4.5, 0, 0, 0};
    expect_summary(total, expected);
    EXPECT_NEAR(total.css, 75.3333, 1e-4);
    EXPECT_NEAR(total.variance, 15.0667, 1e-4);

    // A missing USS makes the total's missing; an empty set has no statistics but its sum.
    EXPECT_EQ(combine_group_summaries(kSummaries.data(), 5, 0, &total), 0);
    EXPECT_TRUE(is_missing(total.uss));
    EXPECT_TRUE(is_missing(total.css));
    EXPECT_EQ(total.sum, 32 + 2e154 + 3);
    // Only the empty record: status -1 and a MISSING median despite the 0 passed in, because no
    // value exists to summarize.
    EXPECT_EQ(combine_group_summaries(kSummaries.data() + 2, 1, 0, &total), -1);
    EXPECT_EQ(total.sum, 0);
    EXPECT_TRUE(is_missing(total.minimum));
    EXPECT_TRUE(is_missing(total.median));

    // Sums past the guard.
    std::vector<SummaryStatistics> big(3, kSummaries[1]);
    for (auto& r : big) r.sum = 8e307;
    // Three sums of 8e307 add up past the largest double (about 1.8e308), so the total sum is
    // given up.
    EXPECT_EQ(combine_group_summaries(big.data(), 3, 0, &total), -1);
    EXPECT_TRUE(is_missing(total.sum));
    std::vector<SummaryStatistics> large(2, kSummaries[1]);
    large[0].sum = 1e155;
    // A sum near 1e155 fits, but its square (about 1e310) would overflow in the corrected sum of
    // squares, hence -2.
    EXPECT_EQ(combine_group_summaries(large.data(), 2, 0, &total), -2);
    EXPECT_TRUE(is_missing(total.css));
    EXPECT_EQ(combine_group_summaries(nullptr, 1, 0, &total), -99);
    EXPECT_EQ(combine_group_summaries(kSummaries.data(), -1, 0, &total), -99);
}

// A plain reference summary: sorted median, long double sums.
SummaryStatistics reference(const std::vector<double>& group) {
    // Zero-initialized, so large_count and both overflow bytes stay 0; the random values used with
    // it never come near the guards.
    SummaryStatistics r{};
    r.total_count = static_cast<std::int64_t>(group.size());
    std::vector<double> x;
    for (double v : group) {
        if (is_missing(v)) {
            ++r.missing_count;
        } else {
            x.push_back(v);
        }
    }
    r.nonmissing_count = static_cast<std::int64_t>(x.size());
    r.minimum = r.maximum = r.range = r.sum = r.mean = r.uss = r.css = r.variance =
        r.standard_deviation = r.median = MISSING;
    if (x.empty()) {
        r.median_status = 255;
        return r;
    }
    std::sort(x.begin(), x.end());
    const auto c = static_cast<std::int64_t>(x.size());
    long double sum = 0, uss = 0, css = 0;
    for (double v : x) sum += v;
    const long double mean = sum / c;
    for (double v : x) {
        uss += static_cast<long double>(v) * v;
        css += (v - mean) * (v - mean);
    }
    r.minimum = x.front();
    r.maximum = x.back();
    r.range = x.back() - x.front();
    r.sum = static_cast<double>(sum);
    r.mean = static_cast<double>(mean);
    r.uss = static_cast<double>(uss);
    // One value has css 0 but no variance, as in kSummaries group 4.
    r.css = c > 1 ? static_cast<double>(css) : 0.0;
    if (c > 1) {
        r.variance = static_cast<double>(css / (c - 1));
        r.standard_deviation = std::sqrt(r.variance);
    }
    r.median = c % 2 ? x[c / 2] : (x[c / 2 - 1] + x[c / 2]) / 2;
    return r;
}

TEST(SummarizeGroups, AgreeWithAPlainReference) {
    // A fixed seed keeps every round reproducible.
    std::mt19937_64 rng(121);
    std::uniform_real_distribution<double> value(-5.0, 20.0);
    for (int round = 0; round < 30; ++round) {
        const std::int64_t groups = 1 + static_cast<std::int64_t>(rng() % 30);
        const std::int64_t n = 1 + static_cast<std::int64_t>(rng() % 2000);
        std::vector<std::int64_t> ids(n);
        std::vector<double> values(n);
        for (std::int64_t i = 0; i < n; ++i) {
            // Ids run over 0..groups + 1, so ids 0 and groups + 1 fall outside the summarized
            // groups 1..groups and test that they are skipped.
            ids[i] = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(groups + 2));
            values[i] = rng() % 10 == 0 ? MISSING : value(rng);
        }
        std::vector<std::vector<double>> members(groups + 2);
        for (std::int64_t i = 0; i < n; ++i) members[ids[i]].push_back(values[i]);
        std::vector<double> scratch(2 * n);

        // The two sorted-mode outputs are indexed by group number, so they need groups + 1
        // entries, with entry 0 unused; the indexed output starts at 0.
        std::vector<SummaryStatistics> scanned(groups + 1), sorted_runs(groups + 1), indexed(groups);
        // ASSERT_GE 0 rather than 0: a random round may leave a group empty, which counts as
        // incomplete.
        ASSERT_GE(summarize_groups_sorted(values.data(), ids.data(), n, 1, groups, 1, scratch.data(),
                                          scanned.data()),
                  0);
        // The same entries sorted by id (stable), for the run mode.
        std::vector<std::int64_t> order(n);
        for (std::int64_t i = 0; i < n; ++i) order[i] = i;
        // A stable sort keeps each group's values in input order, so every mode adds them in the
        // same order.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::int64_t a, std::int64_t b) { return ids[a] < ids[b]; });
        std::vector<std::int64_t> sorted_ids(n);
        std::vector<double> sorted_values(n);
        for (std::int64_t i = 0; i < n; ++i) {
            sorted_ids[i] = ids[order[i]];
            sorted_values[i] = values[order[i]];
        }
        ASSERT_GE(summarize_groups_sorted(sorted_values.data(), sorted_ids.data(), n, 1, groups, 0,
                                          scratch.data(), sorted_runs.data()),
                  0);
        // Indexed: id g + 1 is group g (ids 1..groups); first_id 1, the map indexed by id.
        std::vector<std::int32_t> group_of_id(groups + 1);
        // Entry 0 maps to -1 but is never read, because first_id is 1.
        for (std::int64_t id = 0; id <= groups; ++id) group_of_id[id] = static_cast<std::int32_t>(id - 1);
        ASSERT_GE(summarize_groups_indexed(values.data(), ids.data(), n, 1, groups, groups,
                                           group_of_id.data(), scratch.data(), indexed.data()),
                  0);
        for (std::int64_t g = 0; g < groups; ++g) {
            SCOPED_TRACE(testing::Message() << "round " << round << " group " << g + 1);
            const SummaryStatistics expected = reference(members[g + 1]);
            expect_summary(scanned[g + 1], expected);
            expect_summary(sorted_runs[g + 1], expected);
            expect_summary(indexed[g], expected);
        }
    }
}

}  // namespace
