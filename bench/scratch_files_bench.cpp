// Speed of the scratch files: transposing 100 columns of 100000 values (39 blocks of at
// most 2 MiB through the reference host's in-memory files).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "events/statements/utility_files.h"
#include "frame/host_services.h"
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

}  // namespace
