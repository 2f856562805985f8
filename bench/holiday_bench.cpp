// Speed of the holiday rules and of the holiday functions: the rules of every holiday in
// years across the calendar, and HOLIDAY, HOLIDAYCOUNT and HOLIDAYCK (over ten years)
// through the reference host as the runtime calls them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/timed_calls.h"
#include "host/testing/bound_host.h"
#include "host/loader.h"
#include "interval/holidays.h"

namespace {

// One holiday rule per iteration, every code in turn, in years spread over the calendar.
template <double (*rule)(std::int32_t, double)>
void BM_HolidayRule(benchmark::State& state) {
    refhost::BoundHost bound;
    std::int64_t i = 0;
    for (auto _ : state) {
        const std::int32_t code = FIRST_HOLIDAY_CODE + static_cast<std::int32_t>(i % 25);
        const double year = 1582 + static_cast<double>((i * 7919) % 18419);
        benchmark::DoNotOptimize(rule(code, year));
        ++i;
    }
}

void run(benchmark::State& state, const char* function, std::vector<refhost::Argument> args) {
    refhost::Runtime runtime;
    std::string error;
    if (runtime.load(std::string(CAL_MODULE_DIR) + "/calendar_events.so", &error) == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    const refhost::FunctionEntry* entry = runtime.find(function);
    if (!bench::accepted(state, function, runtime.call(*entry, args))) return;
    for (auto _ : state) {
        refhost::CallOutcome outcome = runtime.call(*entry, args);
        benchmark::DoNotOptimize(outcome);
    }
}

refhost::Argument text(const char* value) { return refhost::Argument::character(value); }
refhost::Argument num(double value) { return refhost::Argument::numeric(value); }

void BM_Holiday(benchmark::State& state) { run(state, "HOLIDAY", {text("EASTER"), num(2021)}); }
void BM_HolidayCount(benchmark::State& state) { run(state, "HOLIDAYCOUNT", {num(22595)}); }
void BM_HolidayCk(benchmark::State& state) {
    run(state, "HOLIDAYCK", {text("THANKSGIVING"), num(18628), num(22280)});  // 2011 to 2020
}

BENCHMARK(BM_HolidayRule<&holiday_date_by_code_wide>)->Name("BM_HolidayRuleWide");
BENCHMARK(BM_HolidayRule<&holiday_date_by_code>)->Name("BM_HolidayRuleHost");
BENCHMARK(BM_Holiday);
BENCHMARK(BM_HolidayCount);
BENCHMARK(BM_HolidayCk);

}  // namespace
