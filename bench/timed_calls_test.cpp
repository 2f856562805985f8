// A benchmark that times a rejected call fails, naming the status and the flagged
// arguments, and counts towards cal_bench's failing exit; an accepted call is timed.
#include "bench/timed_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using refhost::Argument;

// Keeps what the benchmarks reported.
class Collector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override { runs_.insert(runs_.end(), runs.begin(), runs.end()); }
    const std::vector<Run>& runs() const { return runs_; }

private:
    std::vector<Run> runs_;
};

struct TimedCall {
    const char* label;
    std::vector<Argument> args;
};

void time_intfit(benchmark::State& state, const TimedCall* call) {
    refhost::Runtime runtime;
    std::string error;
    refhost::LoadedModule* module = runtime.load(std::string(CAL_MODULE_DIR) + "/two_value_fit.so", &error);
    if (module == nullptr) return state.SkipWithError(error.c_str());
    const refhost::FunctionEntry& function = module->functions.at(0);
    if (!bench::accepted(state, call->label, runtime.call(function, call->args))) return;
    for (auto _ : state) benchmark::DoNotOptimize(runtime.call(function, call->args));
}

TEST(TimedCalls, ARejectedCallFailsItsBenchmarkWithTheStatus) {
    // The type letter of INTFIT is lower case: "D" is rejected, "d" accepted.
    static const TimedCall rejected{"INTFIT(22000,22100,D)", {Argument::numeric(22000), Argument::numeric(22100), Argument::character("D")}};
    static const TimedCall accepted{"INTFIT(22000,22100,d)", {Argument::numeric(22000), Argument::numeric(22100), Argument::character("d")}};
    benchmark::RegisterBenchmark("TimedCalls/rejected", time_intfit, &rejected)->Iterations(10);
    benchmark::RegisterBenchmark("TimedCalls/accepted", time_intfit, &accepted)->Iterations(10);
    const int before = bench::rejected_calls();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector, "^TimedCalls/");

    ASSERT_EQ(collector.runs().size(), 2u);
    for (const benchmark::BenchmarkReporter::Run& run : collector.runs()) {
        if (run.benchmark_name().rfind("TimedCalls/rejected", 0) == 0) {  // "/iterations:10" follows
            EXPECT_TRUE(run.error_occurred);
            EXPECT_EQ(run.error_message, "INTFIT(22000,22100,D): status 120836 CALL_ARG_INVALID flagged=3");
        } else {
            EXPECT_FALSE(run.error_occurred) << run.error_message;
            EXPECT_EQ(run.iterations, 10);
        }
    }
    EXPECT_EQ(bench::rejected_calls(), before + 1);
}

}  // namespace
