// Speed of advancing and counting by MONTH, QTR, WEEK and WEEKDAY over dates spread across
// the whole valid range.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/testing/bound_host.h"
#include "interval/interval_arith.h"
#include "interval/wide_interval.h"

namespace {

// Builds a date-domain ('d') interval of the given kind with multiplier 1. Only WEEKDAY sets a
// five-day week with weekend slots 0 and 6 marked; other kinds keep the zeroed workdays and
// weekend from value-initialisation.
IntervalSpec make_spec(int kind) {
    IntervalSpec s{};
    s.domain = 'd';
    s.kind = static_cast<std::uint8_t>(kind);
    s.multiplier = 1;
    if (kind == KIND_WEEKDAY) {
        s.workdays = 5;
        s.weekend[0] = 1;
        s.weekend[6] = 1;
    }
    return s;
}

// Fills 4096 days from a 64-bit linear congruential generator with the fixed seed 12345, so every
// run times the same dates. Each day lies in FIRST_VALID_DAY plus 0 to 5,999,999.
std::vector<double> spread_dates() {
    std::vector<double> dates;
    std::uint64_t x = 12345;
    for (int i = 0; i < 4096; ++i) {
        // Unsigned arithmetic wraps modulo 2^64. The shift by 33 then keeps the generator's upper
        // 31 bits, which feed the modulo.
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        dates.push_back(static_cast<double>(FIRST_VALID_DAY + static_cast<std::int64_t>((x >> 33) % 6000000)));
    }
    return dates;
}

void BM_Advance(benchmark::State& state) {
    // Held for the whole benchmark, so it outlives every timed call below.
    refhost::BoundHost bound;
    const IntervalSpec interval = make_spec(static_cast<int>(state.range(0)));
    const std::vector<double> dates = spread_dates();
    std::size_t i = 0;
    for (auto _ : state) {
        // Masking with 4095 cycles through the 4096 dates because 4096 is a power of two; for
        // example, i = 4097 reads dates[1]. Each call advances its date by 7 intervals.
        benchmark::DoNotOptimize(zintnx2(&interval, dates[i++ & 4095], 7));
    }
}

void BM_Count(benchmark::State& state) {
    refhost::BoundHost bound;
    const IntervalSpec interval = make_spec(static_cast<int>(state.range(0)));
    const std::vector<double> dates = spread_dates();
    std::size_t i = 0;
    for (auto _ : state) {
        // The second index wraps the same way, so the pair after dates[4094], dates[4095] is
        // dates[4095], dates[0].
        benchmark::DoNotOptimize(zintck2(&interval, dates[i & 4095], dates[(i + 1) & 4095]));
        ++i;
    }
}

// The UTF-16 edition: the same arithmetic on the modules' own calendar.
WideIntervalSpec make_wide_spec(int kind) {
    // Copies kind, workdays and weekend from the narrow spec so both editions time the same
    // interval; only the domain field takes DOMAIN_DATE instead of 'd'.
    const IntervalSpec narrow = make_spec(kind);
    WideIntervalSpec s{};
    s.domain = DOMAIN_DATE;
    s.kind = narrow.kind;
    s.multiplier = 1;
    s.workdays = narrow.workdays;
    for (int i = 0; i < 7; ++i) s.weekend[i] = narrow.weekend[i];
    return s;
}

void BM_AdvanceWide(benchmark::State& state) {
    refhost::BoundHost bound;
    WideIntervalSpec interval = make_wide_spec(static_cast<int>(state.range(0)));
    const std::vector<double> dates = spread_dates();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zintnx2_wide(&interval, dates[i++ & 4095], 7));
    }
}

void BM_CountWide(benchmark::State& state) {
    refhost::BoundHost bound;
    WideIntervalSpec interval = make_wide_spec(static_cast<int>(state.range(0)));
    const std::vector<double> dates = spread_dates();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zintck2_wide(&interval, dates[i & 4095], dates[(i + 1) & 4095]));
        ++i;
    }
}

// Each benchmark runs once per kind, with the kind reaching make_spec through state.range(0).
BENCHMARK(BM_Advance)->Arg(KIND_MONTH)->Arg(KIND_QTR)->Arg(KIND_WEEK)->Arg(KIND_WEEKDAY);
BENCHMARK(BM_Count)->Arg(KIND_MONTH)->Arg(KIND_QTR)->Arg(KIND_WEEK)->Arg(KIND_WEEKDAY);
BENCHMARK(BM_AdvanceWide)->Arg(KIND_MONTH)->Arg(KIND_QTR)->Arg(KIND_WEEK)->Arg(KIND_WEEKDAY);
BENCHMARK(BM_CountWide)->Arg(KIND_MONTH)->Arg(KIND_QTR)->Arg(KIND_WEEK)->Arg(KIND_WEEKDAY);

}  // namespace
