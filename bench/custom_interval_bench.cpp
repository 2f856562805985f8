// Custom intervals: INTTEST of a custom name through the host, advancing by a custom
// interval whose periods the catalogue holds (the table cached in the record, or found
// again by each call), and the period engine's search on the trading-day tables of every
// size, near the first and near the last row.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/timed_calls.h"
#include "bench/trading_days.h"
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

// One host for the search benchmarks, holding the trading-day tables, made once: the
// tables are read by the first benchmark that needs them and stay for the whole run.
// Each benchmark binds the engine to it for its own duration.
class SearchHost {
public:
    static SearchHost& get() {
        static SearchHost* shared = new SearchHost;
        return *shared;
    }
    refhost::Host host;

private:
    SearchHost() {
        for (const int rows : trading_days::kRows) {
            host.data_sets().put_work_member(trading_days::name(rows), trading_days::csv(rows));
        }
        host.options()["INTERVALDS"] = trading_days::entries();
    }
};

// find_custom_period on a record that holds its table (the catalogue loads it on the first
// search), for a value near the first row (range 1) or near the last (range 0).
void BM_CustomSearch(benchmark::State& state, int rows, bool near_first) {
    refhost::Host& host = SearchHost::get().host;
    frame_bind_host(host.block(), &host);
    {
        refhost::CurrentHost current(&host);
        IntervalSpec interval_record{};
        if (parse_interval_name(trading_days::name(rows).c_str(), -1, &interval_record) != NAME_OK) {
            state.SkipWithError("the trading-day interval does not parse");
        } else {
            SeasonalIntervalSpec record = seasonal_of(interval_record);
            const double value = trading_days::day_of_row(near_first ? 1 : rows - 2);
            double index, begin, end, season;
            for (auto _ : state) {
                benchmark::DoNotOptimize(find_custom_period(&record, value, &index, &begin, &end, &season));
                benchmark::DoNotOptimize(index);
            }
            release_seasonal_table(&record);
        }
    }
    frame_bind_host(nullptr, nullptr);
}

[[maybe_unused]] const bool searches_registered = [] {
    for (const int rows : trading_days::kRows) {
        for (const bool near_first : {true, false}) {
            const std::string label = "BM_CustomSearch/" + trading_days::name(rows) + (near_first ? "/first" : "/last");
            benchmark::RegisterBenchmark(label.c_str(), BM_CustomSearch, rows, near_first);
        }
    }
    return true;
}();

BENCHMARK(BM_IntTestCustom);
BENCHMARK(BM_CustomAdvanceCached);
BENCHMARK(BM_CustomZintnx2);

}  // namespace
