// Speed of the series statistics: the median of a million doubles by the order-statistic
// selection beside std::nth_element on the same data, weighted ranks, accumulation into
// period cells, group summaries and the time-ID spacing check.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "events/statistics/accumulation.h"
#include "events/statistics/order_statistics.h"
#include "events/statistics/series_summary.h"
#include "events/statistics/time_id_checks.h"
#include "host/testing/bound_host.h"
#include "interval/interval_spec.h"

namespace {

constexpr std::int64_t MILLION = 1000000;

// Data sets of the median benchmarks: 0 random, 1 many ties, 2 sorted, 3 all equal.
std::vector<double> median_data(int kind) {
    std::vector<double> v(MILLION);
    std::mt19937_64 rng(42);
    for (std::int64_t i = 0; i < MILLION; ++i) {
        switch (kind) {
            case 0: v[i] = std::uniform_real_distribution<double>(-1e6, 1e6)(rng); break;
            case 1: v[i] = static_cast<double>(rng() % 100); break;
            case 2: v[i] = static_cast<double>(i); break;
            default: v[i] = 3.5; break;
        }
    }
    return v;
}

const char* median_label(int kind) {
    static const char* labels[] = {"random", "ties", "sorted", "equal"};
    return labels[kind];
}

// Runs `median` on a fresh copy of one of the data sets in every iteration; the copying
// is not timed.
template <typename Median>
void run_median(benchmark::State& state, Median median) {
    const int kind = static_cast<int>(state.range(0));
    const std::vector<double> data = median_data(kind);
    std::vector<double> work(data.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(data.begin(), data.end(), work.begin());
        state.ResumeTiming();
        benchmark::DoNotOptimize(median(work));
    }
    state.SetLabel(median_label(kind));
}

void BM_MedianSelect(benchmark::State& state) {
    run_median(state, [](std::vector<double>& work) {
        double median = 0;
        select_median(MILLION, work.data(), &median);
        return median;
    });
}

void BM_MedianNthElement(benchmark::State& state) {
    run_median(state, [](std::vector<double>& work) {
        // The same median: rank n/2 - 1 and the smallest value above it.
        auto middle = work.begin() + MILLION / 2 - 1;
        std::nth_element(work.begin(), middle, work.end());
        const double next = *std::min_element(middle + 1, work.end());
        return (*middle + next) / 2;
    });
}

// Weighted ranks of a million values: the two ends with the quartiles and the median
// between them, which the ends' scan hands to the selection over the whole array.
void BM_WeightedSelect(benchmark::State& state) {
    const std::vector<double> data = median_data(0);
    std::vector<double> weights(MILLION);
    std::mt19937_64 rng(5);
    for (double& w : weights) w = static_cast<double>(1 + rng() % 8) / 4;
    const double ranks[] = {0, MILLION / 4.0, MILLION / 2.0, 3 * MILLION / 4.0, MILLION - 1.0};
    std::vector<double> work(MILLION), work_weights(MILLION);
    double out[5], next[5];
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(data.begin(), data.end(), work.begin());
        std::copy(weights.begin(), weights.end(), work_weights.begin());
        state.ResumeTiming();
        benchmark::DoNotOptimize(select_order_statistics(MILLION, work.data(), work_weights.data(),
                                                         5, ranks, out, next, nullptr, 0, nullptr));
    }
}

void BM_AccumulateByPeriod(benchmark::State& state) {
    refhost::BoundHost bound;
    constexpr std::int32_t series = 4;
    constexpr std::int64_t periods = 10000;
    std::mt19937_64 rng(7);
    std::vector<std::int64_t> ids(MILLION);
    std::vector<double> rows(MILLION * series);
    for (std::int64_t k = 0; k < MILLION; ++k) {
        ids[k] = static_cast<std::int64_t>(rng() % periods);
        for (std::int32_t j = 0; j < series; ++j) rows[k * series + j] = static_cast<double>(rng() % 1000) / 8;
    }
    std::vector<double> cells(periods * series);
    const int code = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(accumulate_by_period(ids.data(), MILLION, rows.data(), series, 0,
                                                      periods, 0, code, cells.data()));
    }
}

void BM_SummarizeGroupsSorted(benchmark::State& state) {
    constexpr std::int64_t groups = 1000;
    std::mt19937_64 rng(11);
    std::vector<std::int64_t> ids(MILLION);
    std::vector<double> values(MILLION);
    for (std::int64_t i = 0; i < MILLION; ++i) {
        ids[i] = i * groups / MILLION;
        values[i] = rng() % 50 == 0 ? -0.0 : static_cast<double>(rng() % 100000) / 16;
    }
    std::vector<double> scratch(2 * MILLION);
    std::vector<SummaryStatistics> records(groups);
    for (auto _ : state) {
        benchmark::DoNotOptimize(summarize_groups_sorted(values.data(), ids.data(), MILLION, 0,
                                                         groups, 0, scratch.data(), records.data()));
    }
}

void BM_CheckTimeIdSpacing(benchmark::State& state) {
    refhost::BoundHost bound;
    // 100000 days from 2000 on, every seventh one left out: DAY fits with gaps, weekday
    // intervals compete.
    std::vector<double> dates;
    for (std::int64_t d = 14610; static_cast<std::int64_t>(dates.size()) < 100000; ++d) {
        if (d % 7 != 3) dates.push_back(static_cast<double>(d));
    }
    std::vector<IntervalSpec> candidates(8);
    for (auto _ : state) {
        benchmark::DoNotOptimize(check_time_id_spacing(dates.data(), 100000, 0, 8, candidates.data()));
    }
}

BENCHMARK(BM_MedianSelect)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_MedianNthElement)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_WeightedSelect)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_AccumulateByPeriod)
    ->Arg(STATISTIC_SUM)
    ->Arg(STATISTIC_STD)
    ->Arg(STATISTIC_MEDIAN)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);
BENCHMARK(BM_SummarizeGroupsSorted)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_CheckTimeIdSpacing)->Unit(benchmark::kMillisecond)->MinTime(0.2);

}  // namespace
