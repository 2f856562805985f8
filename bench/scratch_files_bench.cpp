// Speed of the scratch files: transposing 100 columns of 100000 values (39 blocks of at
// most 2 MiB through the reference host's in-memory files); the rows of a view written to a
// scratch file, and a scratch file's records posted as rows of a view.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "events/statements/utility_files.h"
#include "frame/dataset_rows.h"
#include "frame/host_services.h"
#include "host/datasets.h"
#include "host/testing/bound_host.h"

namespace {

void BM_TransposeUtilityFile(benchmark::State& state) {
    const auto columns = static_cast<std::int32_t>(state.range(0));
    const auto rows = static_cast<std::int32_t>(state.range(1));
    refhost::BoundHost bound;
    void* source = nullptr;
    void* target = nullptr;
    if (open_utility_files(&source, &target) != UTILITY_FILES_OPEN) {
        state.SkipWithError("the scratch files did not open");
        return;
    }
    std::vector<double> record(static_cast<std::size_t>(rows));
    for (auto _ : state) {
        state.PauseTiming();
        for (std::int32_t k = 0; k < columns; ++k) {
            for (std::int32_t r = 0; r < rows; ++r) record[static_cast<std::size_t>(r)] = k * 0.5 + r;
            host_utility_write(source, record.data(), std::int64_t{rows} * 8);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(transpose_utility_file(source, target, columns, rows));
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{columns} * rows * 8);
}
BENCHMARK(BM_TransposeUtilityFile)->Args({100, 100000})->Unit(benchmark::kMillisecond);

// A WORK member of `rows` rows of one numeric column X, each written as a record.
void BM_ViewToUtilityFile(benchmark::State& state) {
    const auto rows = static_cast<std::int32_t>(state.range(0));
    refhost::BoundHost bound({.echo_journal = false});
    std::string csv = "X\n";
    for (std::int32_t r = 0; r < rows; ++r) csv += std::to_string(r) + "\n";
    bound.host.data_sets().put_work_member("SERIES", csv);
    void* file = nullptr;
    void* unused = nullptr;
    if (open_utility_files(&file, &unused) != UTILITY_FILES_OPEN) {
        state.SkipWithError("the scratch files did not open");
        return;
    }
    ViewReader reader{};
    double value = 0;
    // The member is opened afresh for each pass, outside the timing.
    const auto open_series = [&]() {
        reader = ViewReader{};
        if (open_data_set("WORK", 4, "SERIES", 6, OPEN_FLAGS_VARIABLE_SCAN, &reader.view) != 0 ||
            begin_row_binding(&reader, 1) != 0 ||
            !bind_optional_row_variable(&reader, "X", 1, VARIABLE_NUMERIC, &value, 8)) {
            return false;
        }
        finish_row_binding(&reader);
        return true;
    };
    for (auto _ : state) {
        state.PauseTiming();
        if (!open_series()) {
            state.SkipWithError("the member did not open");
            break;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(write_view_to_utility_file(reader.view, reader.cursor, file, 1, &value, nullptr));
        state.PauseTiming();
        close_data_set(&reader);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ViewToUtilityFile)->Arg(100000)->Unit(benchmark::kMillisecond);

// A view whose write posts nothing: the file's records as rows.
int discard_post(ViewWriter*) { return 0; }
constexpr DataSetOperations kDiscardingOperations{nullptr, nullptr, nullptr, &discard_post};

void BM_UtilityFileToView(benchmark::State& state) {
    const auto records = static_cast<std::int32_t>(state.range(0));
    const auto width = static_cast<std::int32_t>(state.range(1));
    refhost::BoundHost bound({.echo_journal = false});
    void* file = nullptr;
    void* unused = nullptr;
    if (open_utility_files(&file, &unused) != UTILITY_FILES_OPEN) {
        state.SkipWithError("the scratch files did not open");
        return;
    }
    std::vector<double> record(static_cast<std::size_t>(width), 1.5);
    for (std::int32_t r = 0; r < records; ++r) host_utility_write(file, record.data(), std::int64_t{width} * 8);
    DataSetView view{};
    view.operations = &kDiscardingOperations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_utility_file_to_view(&view, nullptr, file, width, record.data(), nullptr));
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_UtilityFileToView)->Args({100000, 4})->Unit(benchmark::kMillisecond);

}  // namespace
