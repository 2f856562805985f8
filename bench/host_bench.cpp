// The reference host's own cost per call: a test-module call through the loader, which
// builds the call block, runs the callback with the host current and checks what the
// callback left.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/timed_calls.h"
#include "host/loader.h"

namespace {

void BM_HostCallNumeric(benchmark::State& state) {
    refhost::Runtime runtime;
    std::string error;
    if (runtime.load(CAL_TEST_MODULE, &error) == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    const refhost::FunctionEntry& function = *runtime.find("TSTNUM");
    const std::vector<refhost::Argument> args{refhost::Argument::numeric(21)};
    if (!bench::accepted(state, "TSTNUM(21)", runtime.call(function, args))) return;
    for (auto _ : state) {
        refhost::CallOutcome outcome = runtime.call(function, args);
        benchmark::DoNotOptimize(outcome.number);
    }
}
BENCHMARK(BM_HostCallNumeric);

void BM_HostCallCharacter(benchmark::State& state) {
    refhost::Runtime runtime;
    std::string error;
    if (runtime.load(CAL_TEST_MODULE, &error) == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    const refhost::FunctionEntry& function = *runtime.find("TSTCHR");
    const std::vector<refhost::Argument> args{refhost::Argument::character("month3.2")};
    if (!bench::accepted(state, "TSTCHR(month3.2)", runtime.call(function, args))) return;
    for (auto _ : state) {
        refhost::CallOutcome outcome = runtime.call(function, args);
        benchmark::DoNotOptimize(outcome.text.data());
    }
}
BENCHMARK(BM_HostCallCharacter);

}  // namespace
