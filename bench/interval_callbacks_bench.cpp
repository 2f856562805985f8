// Time per call of the interval callbacks, called through the reference host as the
// runtime calls them (argument marshalling and result checks of the host included).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/timed_calls.h"
#include "host/loader.h"

namespace {

// Loads the named module from CAL_MODULE_DIR anew for each benchmark and times its first function.
// A module that fails to load skips the benchmark with the loader's error text.
void run(benchmark::State& state, const char* deliverable, std::vector<refhost::Argument> args) {
    refhost::Runtime runtime;
    std::string error;
    refhost::LoadedModule* module =
        runtime.load(std::string(CAL_MODULE_DIR) + "/" + deliverable + ".so", &error);
    if (module == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Only the first listed function is timed. at(0) throws std::out_of_range when the module
    // lists none.
    const refhost::FunctionEntry& function = module->functions.at(0);
    // One untimed call runs first. If bench::accepted rejects its outcome, the function returns
    // before the loop, so a failing call is never timed as if it had worked.
    if (!bench::accepted(state, function.name, runtime.call(function, args))) return;
    // Each iteration is a whole host call, so argument marshalling and the host's result checks
    // are counted along with the callback.
    for (auto _ : state) {
        refhost::CallOutcome outcome = runtime.call(function, args);
        // Passing the outcome to DoNotOptimize keeps the call from being dropped as unused.
        benchmark::DoNotOptimize(outcome);
    }
}

void BM_IntShift(benchmark::State& state) {
    run(state, "shift_name", {refhost::Argument::character("MONTH3.2")});
}
void BM_IntTest(benchmark::State& state) {
    run(state, "name_check", {refhost::Argument::character("WEEKDAY17W")});
}
void BM_IntFmt(benchmark::State& state) {
    run(state, "format_advice", {refhost::Argument::character("QTR"), refhost::Argument::character("l")});
}
void BM_Nwkdom(benchmark::State& state) {
    run(state, "weekday_in_month",
        {refhost::Argument::numeric(5), refhost::Argument::numeric(2), refhost::Argument::numeric(5),
         refhost::Argument::numeric(2021)});
}
void BM_IntIndex(benchmark::State& state) {
    run(state, "season_position", {refhost::Argument::character("MONTH"), refhost::Argument::numeric(22354)});
}
void BM_IntCIndex(benchmark::State& state) {
    run(state, "cycle_position", {refhost::Argument::character("HOUR"), refhost::Argument::numeric(1931400000)});
}

void BM_IntNest(benchmark::State& state) {
    run(state, "nesting", {refhost::Argument::character("QTR"), refhost::Argument::character("MONTH")});
}
// Pathological calls: a working-day count over about 1.5e10 days, and two searches over
// about 2^31 shift indexes, each answered without walking them.
void BM_IntNestLongWeek(benchmark::State& state) {
    run(state, "nesting",
        {refhost::Argument::character("WEEKDAY5"), refhost::Argument::character("WEEK2147483647.999995")});
}
void BM_IntNestWeekdaySearch(benchmark::State& state) {
    run(state, "nesting",
        {refhost::Argument::character("WEEKDAY156W2"), refhost::Argument::character("WEEKDAY167W2147483646")});
}

BENCHMARK(BM_IntShift);
BENCHMARK(BM_IntTest);
BENCHMARK(BM_IntFmt);
BENCHMARK(BM_Nwkdom);
BENCHMARK(BM_IntIndex);
BENCHMARK(BM_IntCIndex);
BENCHMARK(BM_IntNest);
BENCHMARK(BM_IntNestLongWeek);
BENCHMARK(BM_IntNestWeekdaySearch);

// Seasonal cycles and inference. Dates: 15 January, 15 April and 15 July 2021; datetimes:
// 10:00 and 12:00 of 1 January 2021.
void BM_IntSeas(benchmark::State& state) {
    run(state, "season_total", {refhost::Argument::character("MONTH"), refhost::Argument::character("QTR")});
}
void BM_IntCycle(benchmark::State& state) {
    run(state, "cycle_label", {refhost::Argument::character("MONTH"), refhost::Argument::numeric(3)});
}
void BM_IntGet(benchmark::State& state) {
    // The three dates are 90 and then 91 days apart (22295, 22385, 22476). That is 15 January, 15
    // April and 15 July 2021, spacings that differ by a day.
    run(state, "three_value_guess",
        {refhost::Argument::numeric(22295), refhost::Argument::numeric(22385), refhost::Argument::numeric(22476)});
}
void BM_IntFit(benchmark::State& state) {
    // Datetimes are day numbers times 86400 plus seconds into the day. 22281 is 1 January 2021,
    // and 36000 s and 43200 s are 10:00 and 12:00, two hours apart, with "dt" passed as the third
    // argument.
    run(state, "two_value_fit",
        {refhost::Argument::numeric(22281.0 * 86400 + 36000), refhost::Argument::numeric(22281.0 * 86400 + 43200),
         refhost::Argument::character("dt")});
}

BENCHMARK(BM_IntSeas);
BENCHMARK(BM_IntCycle);
BENCHMARK(BM_IntGet);
BENCHMARK(BM_IntFit);

}  // namespace

