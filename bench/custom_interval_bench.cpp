// Custom intervals: INTTEST of a custom name through the host, and advancing by a custom
// interval whose periods the catalogue holds (the table cached in the record, or found
// again by each call).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/timed_calls.h"
#include "host/testing/bound_host.h"
#include "host/datasets.h"
#include "host/loader.h"
#include "interval/custom_periods.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"

namespace {

// Fiscal years from 1 July, 1990 to 2030.
std::string fiscal_csv() {
    std::string csv = "BEGIN:DATE9.,END,SEASON\n";
    for (int year = 1990; year <= 2030; ++year) {
        csv += std::to_string(year) + "-07-01," + std::to_string(year + 1) + "-06-30,1\n";
    }
    return csv;
}

void set_up(refhost::Host& host) {
    host.data_sets().put_work_member("FISCAL", fiscal_csv());
    host.options()["INTERVALDS"] = "FISCAL=WORK.FISCAL";
}

void BM_IntTestCustom(benchmark::State& state) {
    refhost::Runtime runtime;
    set_up(runtime.host());
    std::string error;
    refhost::LoadedModule* module = runtime.load(std::string(CAL_MODULE_DIR) + "/name_check.so", &error);
    if (module == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::vector<refhost::Argument> args{refhost::Argument::character("FISCAL")};
    if (!bench::accepted(state, "INTTEST(FISCAL)", runtime.call(module->functions.at(0), args))) return;
    for (auto _ : state) {
        refhost::CallOutcome outcome = runtime.call(module->functions.at(0), args);
        benchmark::DoNotOptimize(outcome);
    }
}

// Days spread over the data, 1991 to 2029.
double value_of(std::int64_t i) { return 11323 + static_cast<double>((i * 7919) % 13880); }

void BM_CustomAdvanceCached(benchmark::State& state) {
    refhost::BoundHost bound;
    set_up(bound.host);
    IntervalSpec interval_record{};
    if (parse_interval_name("FISCAL", -1, &interval_record) != NAME_OK) {
        state.SkipWithError("FISCAL does not parse");
        return;
    }
    SeasonalIntervalSpec record = seasonal_of(interval_record);
    std::int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(advance_custom_begin(&record, value_of(i++), 1));
    release_seasonal_table(&record);
}

void BM_CustomZintnx2(benchmark::State& state) {
    refhost::BoundHost bound;
    set_up(bound.host);
    IntervalSpec interval_record{};
    if (parse_interval_name("FISCAL", -1, &interval_record) != NAME_OK) {
        state.SkipWithError("FISCAL does not parse");
        return;
    }
    std::int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(zintnx2(&interval_record, value_of(i++), 1));
}

BENCHMARK(BM_IntTestCustom);
BENCHMARK(BM_CustomAdvanceCached);
BENCHMARK(BM_CustomZintnx2);

}  // namespace
