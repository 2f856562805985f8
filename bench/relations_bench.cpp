// zintc alone, on parsed records: a plain pair and the pathological pairs INTNEST meets
// (multipliers and shifts near 2^31 in weekday relations).
#include <benchmark/benchmark.h>

#include "host/testing/bound_host.h"
#include "interval/interval_names.h"
#include "interval/relations.h"

namespace {

// Parses both names once, outside the loop, so only zintc on the two finished records is timed;
// the bound host stays alive through both the parsing and the timing.
void relate(benchmark::State& state, const char* first, const char* second) {
    refhost::BoundHost bound;
    IntervalSpec a{}, b{};
    // If either name fails to parse, the benchmark is skipped instead of timing zintc on a
    // zero-initialized record.
    if (parse_interval_name(first, -1, &a) != NAME_OK || parse_interval_name(second, -1, &b) != NAME_OK) {
        state.SkipWithError("unparsable name");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(zintc(&a, &b));
}

void BM_Zintc(benchmark::State& state) { relate(state, "QTR", "MONTH"); }
void BM_ZintcWeekdayDay(benchmark::State& state) { relate(state, "WEEKDAY2", "DAY2"); }
// 2147483647 is 2^31 − 1, the largest signed 32-bit value; these names supply the near-2^31
// multipliers and shifts that the pathological pairs are meant to exercise.
void BM_ZintcLongWeek(benchmark::State& state) { relate(state, "WEEKDAY5", "WEEK2147483647.999995"); }
void BM_ZintcWeekdaySearch(benchmark::State& state) { relate(state, "WEEKDAY156W2", "WEEKDAY167W2147483646"); }
void BM_ZintcTimeThroughDays(benchmark::State& state) { relate(state, "WEEKV", "SECOND2147483647"); }

BENCHMARK(BM_Zintc);
BENCHMARK(BM_ZintcWeekdayDay);
BENCHMARK(BM_ZintcLongWeek);
BENCHMARK(BM_ZintcWeekdaySearch);
BENCHMARK(BM_ZintcTimeThroughDays);

}  // namespace
