// cal_bench's entry: runs the benchmarks the command line selects, and fails (exit
// status 1) when one of them timed a rejected call.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/timed_calls.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (const int rejected = bench::rejected_calls(); rejected > 0) {
        std::fprintf(stderr, "cal_bench: %d benchmark%s timed a rejected call\n", rejected, rejected == 1 ? "" : "s");
        return 1;
    }
    return 0;
}
