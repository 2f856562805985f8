// Benchmarks time accepted calls only. Each benchmark of a function call makes the call
// once before it times it; a call that cannot be made or that the function rejects (a
// nonzero status) fails the benchmark with that status in its message, and the run of
// cal_bench then ends with exit status 1 (bench_main.cpp), so that no table is built from
// the time of a rejected call.
#pragma once

#include <benchmark/benchmark.h>

#include <string_view>

#include "frame/records.h"
#include "host/loader.h"

namespace bench {

// True when the call was made and returned 0; otherwise fails the benchmark
// ("INTFIT(22000,22100,D): status 120836 CALL_ARG_INVALID flagged=3").
bool accepted(benchmark::State& state, std::string_view call, const refhost::CallOutcome& outcome);

// The same for a callback called directly: its status alone.
bool accepted(benchmark::State& state, std::string_view call, CallStatus status);

// How many benchmarks failed so far because the call they time was rejected.
int rejected_calls();

}  // namespace bench
