// Every function next to the floor of date arithmetic, in one run:
//   BM_Floor               std::chrono days to a civil date, the cheapest date work there is;
//   BM_Host/<call>         the call through the reference host (argument set-up, the call,
//                          the host's result checks), one outcome reused as a runtime would;
//   BM_Callback/<call>     the callback alone on a call block prepared once.
// bench/ratios.sh runs them and prints each time as a ratio to the floor of the same run.
//
// Custom intervals: the trading-day tables of trading_days.h, named in INTERVALDS. Their
// calls share one task, as a runtime's calls would, so each table is read once (before
// timing); indexes are taken near the first and near the last row. The same calls on
// WEEKDAY are their built-in twins. Beside them: a month's index in a custom cycle (fiscal
// years from 1 July, 1990 to 2030), and a custom name whose multiplier and shift are spelt
// with extra digits.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/timed_calls.h"
#include "bench/trading_days.h"
#include "host/datasets.h"
#include "host/loader.h"
#include "modules/common/deliverables.h"

namespace {

using refhost::Argument;

Argument text(const std::string& value) { return Argument::character(value); }
Argument num(double value) { return Argument::numeric(value); }

struct BenchCall {
    std::string label;
    const char* function;
    std::vector<Argument> args;
    bool custom = false;  // made in the task that holds the custom intervals
};

// The name test, the shift interval, the season and cycle index near the first and the
// last row, and the relation to itself, of an interval whose values run from `first` to
// `last`.
void add_interval_calls(std::vector<BenchCall>* table, const std::string& interval, bool custom, double first,
                        double last) {
    table->push_back({"INTTEST(" + interval + ")", "INTTEST", {text(interval)}, custom});
    table->push_back({"INTSHIFT(" + interval + ")", "INTSHIFT", {text(interval)}, custom});
    for (const char* function : {"INTINDEX", "INTCINDEX"}) {
        const std::string head = std::string(function) + "(" + interval;
        table->push_back({head + ",first)", function, {text(interval), num(first)}, custom});
        table->push_back({head + ",last)", function, {text(interval), num(last)}, custom});
    }
    table->push_back({"INTNEST(" + interval + "," + interval + ")", "INTNEST", {text(interval), text(interval)}, custom});
}

// One representative call per function built, each one the function accepts (a rejected
// call fails its benchmark); a function whose module is not built is reported as skipped.
const std::vector<BenchCall>& calls() {
    static const std::vector<BenchCall> table = {
        {"INTCINDEX(MONTH,22000)", "INTCINDEX", {text("MONTH"), num(22000)}},
        {"INTINDEX(MONTH,22000)", "INTINDEX", {text("MONTH"), num(22000)}},
        {"INTSEAS(MONTH)", "INTSEAS", {text("MONTH")}},
        {"INTCYCLE(MONTH)", "INTCYCLE", {text("MONTH")}},
        {"INTGET(22000,22031,22059)", "INTGET", {num(22000), num(22031), num(22059)}},
        {"INTFIT(22000,22100,d)", "INTFIT", {num(22000), num(22100), text("d")}},
        {"INTNEST(QTR,MONTH)", "INTNEST", {text("QTR"), text("MONTH")}},
        {"INTSHIFT(MONTH3.2)", "INTSHIFT", {text("MONTH3.2")}},
        {"INTFMT(QTR,l)", "INTFMT", {text("QTR"), text("l")}},
        {"NWKDOM(5,2,2,2024)", "NWKDOM", {num(5), num(2), num(2), num(2024)}},
        {"INTTEST(WEEKDAY17W)", "INTTEST", {text("WEEKDAY17W")}},
        {"HOLIDAY(EASTER,2021)", "HOLIDAY", {text("EASTER"), num(2021)}},
        {"HOLIDAYCOUNT(22595)", "HOLIDAYCOUNT", {num(22595)}},
        {"HOLIDAYNAME(22595)", "HOLIDAYNAME", {num(22595)}},
        {"HOLIDAYTEST(CHRISTMAS,22639)", "HOLIDAYTEST", {text("CHRISTMAS"), num(22639)}},
        {"HOLIDAYNX(EASTER,22595)", "HOLIDAYNX", {text("EASTER"), num(22595)}},
        {"HOLIDAYCK(THANKSGIVING,18628,22280)", "HOLIDAYCK",
         {text("THANKSGIVING"), num(18628), num(22280)}},
        {"HOLIDAYNY(EASTER,2021,1)", "HOLIDAYNY", {text("EASTER"), num(2021), num(1)}},
    };
    return table;
}

const std::vector<BenchCall>& custom_calls() {
    static const std::vector<BenchCall> table = [] {
        std::vector<BenchCall> calls;
        add_interval_calls(&calls, "WEEKDAY", false, trading_days::day_of_row(1), trading_days::day_of_row(38));
        for (const int rows : trading_days::kRows) {
            add_interval_calls(&calls, trading_days::name(rows), true, trading_days::day_of_row(1),
                               trading_days::day_of_row(rows - 2));
        }
        calls.push_back({"INTINDEX(MONTH,last,FY)", "INTINDEX", {text("MONTH"), num(25641), text("FY")}, true});
        const std::string spelt = trading_days::name(10000) + "2.02";
        calls.push_back(
            {"INTCINDEX(" + spelt + ",last)", "INTCINDEX", {text(spelt), num(trading_days::day_of_row(9998))}, true});
        return calls;
    }();
    return table;
}


void BM_Floor(benchmark::State& state) {
    using namespace std::chrono;
    int day = 0;
    for (auto _ : state) {
        const year_month_day date{sys_days{days{day}}};
        benchmark::DoNotOptimize(date);
        day = (day + 7919) % 6'600'000 - 3'000'000;
    }
}
BENCHMARK(BM_Floor);

// The module file of a function, or null when no deliverable registers it.
const char* deliverable_of(const char* function) {
    for (const deliverables::FunctionEntry& entry : deliverables::kFunctions) {
        if (std::strcmp(entry.function, function) == 0) return entry.deliverable;
    }
    return nullptr;
}

// The task of the custom-interval calls, with the tables in its work library and every
// module its calls need, made once and kept for the whole run.
refhost::Runtime& custom_task() {
    static refhost::Runtime* runtime = [] {
        auto* made = new refhost::Runtime;
        for (const int rows : trading_days::kRows) {
            made->host().data_sets().put_work_member(trading_days::name(rows), trading_days::csv(rows));
        }
        std::string fiscal_years = "BEGIN:DATE9.\n";
        for (int year = 1990; year <= 2030; ++year) fiscal_years += std::to_string(year) + "-07-01\n";
        made->host().data_sets().put_work_member("FY", fiscal_years);
        made->host().options()["INTERVALDS"] = trading_days::entries() + "FY=WORK.FY";
        // Each table is read by the first call that names it; that is done here, once.
        std::string error;
        if (made->load(std::string(CAL_MODULE_DIR) + "/" + deliverable_of("INTTEST") + ".so", &error) != nullptr) {
            for (const int rows : trading_days::kRows) made->call(*made->find("INTTEST"), {text(trading_days::name(rows))});
            made->call(*made->find("INTTEST"), {text("FY")});
        }
        return made;
    }();
    return *runtime;
}

const refhost::FunctionEntry* load(refhost::Runtime& runtime, const BenchCall& call,
                                   benchmark::State& state) {
    if (call.custom) {
        // The shared task loads each module once.
        if (const refhost::FunctionEntry* entry = runtime.find(call.function)) return entry;
    }
    const char* deliverable = deliverable_of(call.function);
    std::string error = "no deliverable registers " + std::string(call.function);
    if (deliverable != nullptr &&
        runtime.load(std::string(CAL_MODULE_DIR) + "/" + deliverable + ".so", &error) != nullptr) {
        if (const refhost::FunctionEntry* entry = runtime.find(call.function)) return entry;
    }
    state.SkipWithError(error.c_str());
    return nullptr;
}

// A runtime of the benchmark's own, or the shared task for custom-interval calls.
struct BenchRuntime {
    explicit BenchRuntime(const BenchCall& call) {
        if (!call.custom) own = std::make_unique<refhost::Runtime>();
    }
    refhost::Runtime& get() { return own ? *own : custom_task(); }
    std::unique_ptr<refhost::Runtime> own;
};

void through_host(benchmark::State& state, const BenchCall* call) {
    BenchRuntime held(*call);
    refhost::Runtime& runtime = held.get();
    const refhost::FunctionEntry* function = load(runtime, *call, state);
    if (function == nullptr) return;
    refhost::CallOutcome outcome;
    runtime.call_into(*function, call->args, &outcome);
    if (!bench::accepted(state, call->label, outcome)) return;
    for (auto _ : state) {
        runtime.call_into(*function, call->args, &outcome);
        benchmark::DoNotOptimize(outcome);
    }
}

void callback_alone(benchmark::State& state, const BenchCall* call) {
    BenchRuntime held(*call);
    refhost::Runtime& runtime = held.get();
    const refhost::FunctionEntry* function = load(runtime, *call, state);
    if (function == nullptr) return;
    const std::size_t n = call->args.size();
    std::vector<std::uint64_t> block((offsetof(FunctionCall, args) + sizeof(ArgumentSlot) * n + 7) / 8, 0);
    auto* prepared = reinterpret_cast<FunctionCall*>(block.data());
    prepared->arg_count = static_cast<std::int32_t>(n);
    std::vector<double> numbers(n);
    std::vector<TextArgument> texts(n, TextArgument{});
    for (std::size_t i = 0; i < n; ++i) {
        const Argument& argument = call->args[i];
        if (argument.type == Argument::Type::Numeric) {
            numbers[i] = argument.number;
            prepared->args[i].type = SLOT_NUMERIC;
            prepared->args[i].value = &numbers[i];
        } else {
            texts[i].length = static_cast<std::int64_t>(argument.text.size());
            texts[i].text = argument.text.data();
            prepared->args[i].type = SLOT_CHARACTER;
            prepared->args[i].value = &texts[i];
        }
    }
    char buffer[200];
    TextResult text_result{sizeof buffer, -1, buffer};
    double number = 0.0;
    void* result = function->descriptor.result_type == RESULT_CHARACTER ? static_cast<void*>(&text_result)
                                                                      : static_cast<void*>(&number);
    refhost::CurrentHost current(&runtime.host());
    if (!bench::accepted(state, call->label, function->callback(prepared, result))) {
        runtime.host().release_option_copies();
        return;
    }
    for (auto _ : state) {
        text_result.capacity = sizeof buffer;
        benchmark::DoNotOptimize(function->callback(prepared, result));
        benchmark::DoNotOptimize(number);
        benchmark::DoNotOptimize(buffer);
    }
    runtime.host().release_option_copies();
}

[[maybe_unused]] const bool registered = [] {
    for (const auto* table : {&calls(), &custom_calls()}) {
        for (const BenchCall& call : *table) {
            benchmark::RegisterBenchmark(("BM_Host/" + call.label).c_str(), through_host, &call);
            benchmark::RegisterBenchmark(("BM_Callback/" + call.label).c_str(), callback_alone, &call);
        }
    }
    return true;
}();

}  // namespace
