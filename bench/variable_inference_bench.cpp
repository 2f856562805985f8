// Inference over a data set's variable of 10^5 rows, beside the array routine on the same
// values and beside the floor of reading the variable's rows twice through the reference
// host (the two passes the routine makes). Series: 0 working days Monday to Friday (the
// day guess has gaps and the weekday intervals are checked alongside), 1 every day (no
// gaps, the weekday intervals checked alongside all the same), 2 month starts; each from
// 1 January 2000.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame/dataset_rows.h"
#include "frame/host_services.h"
#include "host/datasets.h"
#include "host/testing/bound_host.h"
#include "interval/inference.h"
#include "interval/inference_variables.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"

namespace {

constexpr int kRows = 100000;

std::vector<double> series(std::int64_t kind) {
    std::vector<double> values;
    values.reserve(kRows);
    IntervalSpec month{};
    parse_interval_name("MONTH", -1, &month);
    double value = 14610;  // 1 January 2000
    while (static_cast<int>(values.size()) < kRows) {
        if (kind == 2) {
            values.push_back(value);
            value = zintnx2(&month, value, 1);
            continue;
        }
        const int weekday = static_cast<int>((static_cast<std::int64_t>(value) % 7 + 7 + 5) % 7);  // 0 Sunday
        if (kind == 1 || (weekday != 0 && weekday != 6)) values.push_back(value);
        ++value;
    }
    return values;
}

void put_series(refhost::BoundHost& bound, const std::vector<double>& values) {
    std::string csv = "X\n";
    char cell[32];
    for (double value : values) {
        std::snprintf(cell, sizeof cell, "%.17g\n", value);
        csv += cell;
    }
    bound.host.data_sets().put_work_member("SERIES", csv);
    // The host parses a member at its first open and keeps it: that open is not measured.
    DataSetView* view = nullptr;
    if (open_data_set("WORK", 4, "SERIES", 6, OPEN_FLAGS_VARIABLE_SCAN, &view) == 0) host_dataset_close(view, 0);
}

void BM_GuessIntervalOfVariable(benchmark::State& state) {
    refhost::BoundHost bound;
    put_series(bound, series(state.range(0)));
    IntervalSpec interval{};
    IntervalAttributes attributes{};
    // Only an interval found is timed.
    if (guess_interval_of_variable("WORK.SERIES", 11, "X", 1, &interval, &attributes) > INFER_SERIES_GAPS) {
        state.SkipWithError("the series has no interval");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(guess_interval_of_variable("WORK.SERIES", 11, "X", 1, &interval, &attributes));
    }
}

void BM_GuessIntervalOfValues(benchmark::State& state) {
    refhost::BoundHost bound;
    const std::vector<double> values = series(state.range(0));
    IntervalSpec interval{};
    IntervalAttributes attributes{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(guess_interval_of_values(values.data(), kRows, &interval, &attributes));
    }
}

// The floor: opening the data set and reading every row's value twice, as the routine does.
void BM_ReadVariableTwice(benchmark::State& state) {
    refhost::BoundHost bound;
    put_series(bound, series(state.range(0)));
    double sum = 0;
    for (auto _ : state) {
        ViewReader reader{};
        open_data_set("WORK", 4, "SERIES", 6, OPEN_FLAGS_VARIABLE_SCAN, &reader.view);
        for (int pass = 0; pass < 2; ++pass) {
            host_dataset_set_mode(reader.view, DATASET_MODE_READ);
            while (read_data_set_row(&reader, READ_NEXT) == ROW_READ) {
                double value = 0;
                host_dataset_read_value(reader.view, 1, &value);
                sum += value;
            }
        }
        close_data_set(&reader);
    }
    benchmark::DoNotOptimize(sum);
}

BENCHMARK(BM_GuessIntervalOfVariable)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_GuessIntervalOfValues)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_ReadVariableTwice)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(0.2);

}  // namespace
