// Speed of parsing interval names of every shape (and of the plain grammar beside it), of
// writing them back, and of looking up the category of a format name.
#include <benchmark/benchmark.h>

#include <cstring>

#include "host/testing/bound_host.h"
#include "interval/interval_names.h"
#include "interval/testing/reference_name_grammar.h"

namespace {

constexpr const char* kNames[] = {
    "MONTH", "dtmonth3.2", "QTR2.3", "WEEKDAY17W", "WEEKDAY1W2.2", "R445QTR",
    "SEMIYEAR.6", "TENDAY", "12", "DTWEEK.7", "YEARV.52", "THOUR",
};

// The mixed names through a parser: the engine's, and the plain grammar it was written
// from (a scan of the whole name for retail digits, every keyword compared in turn).
template <int (*Parse)(const char*, int, IntervalSpec*)>
void BM_ParseMixedNames(benchmark::State& state) {
    refhost::BoundHost bound;
    IntervalSpec interval;
    std::size_t i = 0;
    for (auto _ : state) {
        const char* name = kNames[i++ % std::size(kNames)];
        benchmark::DoNotOptimize(Parse(name, -1, &interval));
        benchmark::DoNotOptimize(interval);
    }
}
BENCHMARK(BM_ParseMixedNames<parse_interval_name>)->Name("BM_ParseIntervalName");
BENCHMARK(BM_ParseMixedNames<reference_parse_interval_name>)->Name("BM_ParseIntervalNamePlainGrammar");

// An unknown name goes through the whole grammar and the custom-interval test.
void BM_ParseUnknownName(benchmark::State& state) {
    refhost::BoundHost bound;
    IntervalSpec interval;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parse_interval_name("MY_CALENDAR2.1", -1, &interval));
    }
}
BENCHMARK(BM_ParseUnknownName);

void BM_FormatIntervalName(benchmark::State& state) {
    refhost::BoundHost bound;
    IntervalSpec specs[std::size(kNames)];
    for (std::size_t k = 0; k < std::size(kNames); ++k) parse_interval_name(kNames[k], -1, &specs[k]);
    char buffer[32];
    std::size_t i = 0;
    for (auto _ : state) {
        int length = sizeof buffer;
        benchmark::DoNotOptimize(format_interval_name(buffer, &length, &specs[i++ % std::size(specs)]));
    }
}
BENCHMARK(BM_FormatIntervalName);

// A known name is found by name; an unknown one is read back through the table's alphabet
// in the host encoding and searched (the row-by-row comparison is left for encodings that
// do not write that alphabet a byte per character).
void BM_FormatCategory(benchmark::State& state) {
    refhost::BoundHost bound;
    const char* name = state.range(0) != 0 ? "DTMONYY" : "NOSUCHFMT";
    const int length = static_cast<int>(std::strlen(name));
    for (auto _ : state) benchmark::DoNotOptimize(format_category_of(name, length));
}
BENCHMARK(BM_FormatCategory)->Arg(1)->Arg(0);

}  // namespace
