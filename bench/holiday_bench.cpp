// Speed of the holiday rules and of the holiday functions: the rules of every holiday in
// years across the calendar, and HOLIDAY, HOLIDAYCOUNT and HOLIDAYCK (over ten years)
// through the reference host as the runtime calls them, over the built-in holidays and
// over event data sets, small and large.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/member_file_reads.h"
#include "bench/timed_calls.h"
#include "events/testing/colliding_names.h"
#include "host/csv_members.h"
#include "host/datasets.h"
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

// 25 DATEKEY rows named and keyed like the built-in holidays: a user's own holiday table.
std::string holiday_rows() {
    static const char* const names[] = {
        "EASTER",   "THANKSGIVING", "BOXING",       "CANADA",         "CHRISTMAS", "FATHERS", "HALLOWEEN",
        "USINDEPENDENCE", "LABOR",  "MEMORIAL",     "MOTHERS",        "NEWYEAR",   "THANKSGIVINGCANADA",
        "VALENTINES", "VICTORIA",   "CANADAOBSERVED", "MLK",          "USPRESIDENTS", "VETERANS", "VETERANSUSG",
        "VETERANSUSPS", "COLUMBUS", "JUNETEENTH",   "JUNETEENTHUSG",  "JUNETEENTHUSPS"};
    std::string rows = "_NAME_,_KEYNAME_\n";
    for (const char* name : names) rows += std::string(name) + ',' + name + '\n';
    return rows;
}

struct TimedCall {
    const char* function;
    std::vector<refhost::Argument> args;
};

// Makes the calls through the host, in turn, each iteration; with `eventds`, that option
// names WORK.HOLS, the 25 rows above or the rows given.
void run_calls(benchmark::State& state, const std::vector<TimedCall>& calls, const char* eventds = nullptr,
               const std::string& rows = holiday_rows()) {
    refhost::Runtime runtime;
    std::string error;
    if (runtime.load(std::string(CAL_MODULE_DIR) + "/calendar_events.so", &error) == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (eventds != nullptr) {
        runtime.host().options()["EVENTDS"] = eventds;
        runtime.host().data_sets().put_work_member("HOLS", rows);
    }
    std::vector<const refhost::FunctionEntry*> entries;
    for (const TimedCall& call : calls) {
        entries.push_back(runtime.find(call.function));
        if (!bench::accepted(state, call.function, runtime.call(*entries.back(), call.args))) return;
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < calls.size(); ++i) {
            refhost::CallOutcome outcome = runtime.call(*entries[i], calls[i].args);
            benchmark::DoNotOptimize(outcome);
        }
    }
}

// Calls the function through the host, as run_calls does.
void run(benchmark::State& state, const char* function, std::vector<refhost::Argument> args,
         const char* eventds = nullptr, const std::string& rows = holiday_rows()) {
    run_calls(state, {{function, std::move(args)}}, eventds, rows);
}

refhost::Argument text(const char* value) { return refhost::Argument::character(value); }
refhost::Argument num(double value) { return refhost::Argument::numeric(value); }

void BM_Holiday(benchmark::State& state) { run(state, "HOLIDAY", {text("EASTER"), num(2021)}); }
void BM_HolidayCount(benchmark::State& state) { run(state, "HOLIDAYCOUNT", {num(22595)}); }
void BM_HolidayCk(benchmark::State& state) {
    run(state, "HOLIDAYCK", {text("THANKSGIVING"), num(18628), num(22280)});  // 2011 to 2020
}

// The same through a data set of 25 definitions: each call reads and resolves them.
void BM_HolidayDataSet(benchmark::State& state) {
    run(state, "HOLIDAY", {text("THANKSGIVING"), num(2021)}, "(WORK.HOLS)");
}
void BM_HolidayCkDataSet(benchmark::State& state) {
    run(state, "HOLIDAYCK", {text("THANKSGIVING"), num(18628), num(22280)}, "(WORK.HOLS)");
}

// HOLIDAYCK over the whole calendar (6.7 million days, about 18,000 Columbus days) for a
// holiday with a day before it and an unbounded run after it, and for its bounded twin,
// three days after: a run to the axis end costs what a short window does.
const std::string kColumbusRows =
    "_NAME_,_KEYNAME_,_DUR_BEFORE_,_DUR_AFTER_\n"
    "LONGWEEKEND,COLUMBUS,1,.\n"
    "BOUNDED,COLUMBUS,1,3\n";
void BM_HolidayCkUnboundedRun(benchmark::State& state) {
    run(state, "HOLIDAYCK", {text("LONGWEEKEND"), num(-138061), num(6589335)}, "(WORK.HOLS)", kColumbusRows);
}
void BM_HolidayCkBoundedTwin(benchmark::State& state) {
    run(state, "HOLIDAYCK", {text("BOUNDED"), num(-138061), num(6589335)}, "(WORK.HOLS)", kColumbusRows);
}

// HOLIDAYCK over 41 years for an event keyed by an event of every day three times over,
// and for that event itself: down the key chain, too, only the first occurrence of each
// day is held.
const std::string kDenseRows =
    "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_KEYNAME_,_PERIOD_\n"
    "DAILY,2020-01-01,2020-01-03,DAY,,DAY\n"
    "E,,,,DAILY,\n";
void BM_HolidayCkKeyedByDense(benchmark::State& state) {
    run(state, "HOLIDAYCK", {text("E"), num(14610), num(29586)}, "(WORK.HOLS)", kDenseRows);
}
void BM_HolidayCkDense(benchmark::State& state) {
    run(state, "HOLIDAYCK", {text("DAILY"), num(14610), num(29586)}, "(WORK.HOLS)", kDenseRows);
}

// Large event data sets, each call reading them whole: events E0 ... E(n-1), one date each
// (a day of 2021), and GOODZ last; and one event ONE of n rows, a day each back from
// 31 December 2021. The cost of a call should grow with n, not with its square.
std::vector<std::string> ordinary_names(std::int64_t n) {
    std::vector<std::string> names;
    for (std::int64_t i = 0; i < n; ++i) names.push_back("E" + std::to_string(i));
    return names;
}
// The events of the names, then GOODZ; with `keyed`, last an event keyed by the first name,
// so that resolution looks a key up and indexes the names.
std::string events_named(const std::vector<std::string>& names, bool keyed) {
    std::string csv = keyed ? "_NAME_,_STARTDATE_,_KEYNAME_\n" : "_NAME_,_STARTDATE_\n";
    char date[16];
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::snprintf(date, sizeof date, ",2021-%02d-%02d", static_cast<int>(1 + i % 12), static_cast<int>(1 + i % 28));
        csv += names[i] + date + (keyed ? ",\n" : "\n");
    }
    csv += keyed ? "GOODZ,2021-07-04,\n" : "GOODZ,2021-07-04\n";
    return keyed ? csv + "KEYED,," + names.front() + "\n" : csv;
}
std::string many_events(std::int64_t n) { return events_named(ordinary_names(n), false); }
std::string one_event_rows(std::int64_t n) {
    std::string csv = "_NAME_,_STARTDATE_\n";
    char row[64];
    for (std::int64_t i = 0; i < n; ++i) {
        // Day numbers from 1 January 1960: 22645 is 31 December 2021.
        std::snprintf(row, sizeof row, "ONE,%lld\n", static_cast<long long>(22645 - i));
        csv += row;
    }
    return csv;
}
void BM_HolidayManyEvents(benchmark::State& state) {
    run(state, "HOLIDAY", {text("GOODZ"), num(2021)}, "(WORK.HOLS)", many_events(state.range(0)));
}
// The same with a keyed event, over ordinary names and over names crafted so that an
// unkeyed hash (FNV-1a) puts them all in one slot of the duplicate-name table and of the
// name index: the two should cost alike.
void BM_HolidayManyEventsNames(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const bool crafted = state.range(1) != 0;
    state.SetLabel(crafted ? "crafted" : "ordinary");
    const std::vector<std::string> names =
        crafted ? colliding_names::names_colliding_under_fnv1a(static_cast<std::size_t>(n), 20) : ordinary_names(n);
    run(state, "HOLIDAY", {text("GOODZ"), num(2021)}, "(WORK.HOLS)", events_named(names, true));
}
void BM_HolidayOneEventRows(benchmark::State& state) {
    run(state, "HOLIDAY", {text("ONE"), num(2021)}, "(WORK.HOLS)", one_event_rows(state.range(0)));
}

// The host reading the file of many_events alone, as it reads a member's file the first
// time a call opens it: the floor of BM_HolidayManyEvents of the same size.
void BM_ReadManyEventsFile(benchmark::State& state) {
    refhost::CsvMember member;
    time_member_file_reads(state, many_events(state.range(0)), &member);
}

// Key chains and events keyed by an event of many dates, at two sizes 4x apart: the cost
// of a call should grow with the size, not with its square.
// E0 on 4 July 2021 and E1 ... E(n-1), each keyed by the one before: HOLIDAYCOUNT evaluates
// each on that day, down its chain (at most 256 events deep).
std::string key_chain(std::int64_t n) {
    std::string csv = "_NAME_,_STARTDATE_,_KEYNAME_\nE0,2021-07-04,\n";
    for (std::int64_t i = 1; i < n; ++i) csv += "E" + std::to_string(i) + ",,E" + std::to_string(i - 1) + "\n";
    return csv;
}
// A, a date for every day of `years` years from 1 January of `first`, and B keyed by A.
std::string keyed_by_day_range(int first, int years) {
    return "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_KEYNAME_\nA," + std::to_string(first) + "-01-01," +
           std::to_string(first + years - 1) + "-12-31,DAY,\nB,,,,A\n";
}
void BM_HolidayCountKeyChain(benchmark::State& state) {
    run(state, "HOLIDAYCOUNT", {num(22465)}, "(WORK.HOLS)", key_chain(state.range(0)));
}
// Key names that branch and meet again: C0 on 1 June 2021 and C1 ... C(n), each keyed by
// the one before and the one before that, so that the paths down to C0 are as many as the
// Fibonacci number of n. HOLIDAY of C(n), and HOLIDAYCOUNT on that day, which evaluates
// every event: the cost should grow with the events and key rows, not with the paths.
std::string keys_meeting_again(int levels) {
    std::string csv = "_NAME_,_STARTDATE_,_KEYNAME_\nC0,2021-06-01,\n";
    for (int k = 1; k <= levels; ++k) {
        csv += "C" + std::to_string(k) + ",,C" + std::to_string(k - 1) + "\n";
        csv += "C" + std::to_string(k) + ",,C" + std::to_string(k > 1 ? k - 2 : 0) + "\n";
    }
    return csv;
}
void BM_HolidayKeysMeetingAgain(benchmark::State& state) {
    const int levels = static_cast<int>(state.range(0));
    run_calls(state,
              {{"HOLIDAY", {text(("C" + std::to_string(levels)).c_str()), num(2021)}}, {"HOLIDAYCOUNT", {num(22432)}}},
              "(WORK.HOLS)", keys_meeting_again(levels));
}
// HOLIDAYCK over A's years, HOLIDAYTEST, HOLIDAY and HOLIDAYCOUNT on B, A from 2015.
void BM_HolidayCallsKeyedByDayRange(benchmark::State& state) {
    const int years = static_cast<int>(state.range(0));
    const double start = 20089;                                      // 1 January 2015
    const double end = start + std::floor(365.25 * years + 0.5) - 1;  // 31 December of A's last year
    run_calls(state,
              {{"HOLIDAYCK", {text("B"), num(start), num(end)}},
               {"HOLIDAYTEST", {text("B"), num(22465)}},
               {"HOLIDAY", {text("B"), num(2021)}},
               {"HOLIDAYCOUNT", {num(22465)}}},
              "(WORK.HOLS)", keyed_by_day_range(2015, years));
}
// One HOLIDAYTEST of B, A from 1990.
void BM_HolidayTestKeyedByDayRange(benchmark::State& state) {
    run(state, "HOLIDAYTEST", {text("B"), num(22465)}, "(WORK.HOLS)",
        keyed_by_day_range(1990, static_cast<int>(state.range(0))));
}

// A, a row for each day of `years` years from 1 January 2000 (day 14610), in date order
// (order 0), latest first (1) or shuffled (2), and B keyed by A. Each row is a source of
// its own that the key's occurrences take in.
std::string keyed_by_day_rows(int years, std::int64_t order) {
    const std::int64_t days = static_cast<std::int64_t>(std::floor(365.25 * years + 0.5));
    std::vector<std::int64_t> rows(static_cast<std::size_t>(days));
    for (std::int64_t i = 0; i < days; ++i) rows[static_cast<std::size_t>(i)] = 14610 + i;
    if (order == 1) std::reverse(rows.begin(), rows.end());
    if (order == 2) std::shuffle(rows.begin(), rows.end(), std::mt19937_64(45));
    std::string csv = "_NAME_,_STARTDATE_,_KEYNAME_\n";
    for (std::int64_t day : rows) csv += "A," + std::to_string(day) + ",\n";
    return csv + "B,,A\n";
}
// HOLIDAYCK of B over A's days.
void BM_HolidayCkKeyedByDayRows(benchmark::State& state) {
    const int years = static_cast<int>(state.range(0));
    const double end = 14610 + std::floor(365.25 * years + 0.5) - 1;
    run(state, "HOLIDAYCK", {text("B"), num(14610), num(end)}, "(WORK.HOLS)",
        keyed_by_day_rows(years, state.range(1)));
}

BENCHMARK(BM_HolidayRule<&holiday_date_by_code_wide>)->Name("BM_HolidayRuleWide");
BENCHMARK(BM_HolidayRule<&holiday_date_by_code>)->Name("BM_HolidayRuleHost");
BENCHMARK(BM_Holiday);
BENCHMARK(BM_HolidayCount);
BENCHMARK(BM_HolidayCk);
BENCHMARK(BM_HolidayDataSet);
BENCHMARK(BM_HolidayCkDataSet);
BENCHMARK(BM_HolidayCkUnboundedRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HolidayCkBoundedTwin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HolidayCkKeyedByDense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HolidayCkDense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HolidayManyEvents)->Arg(5000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HolidayManyEventsNames)
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HolidayOneEventRows)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadManyEventsFile)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HolidayCountKeyChain)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HolidayKeysMeetingAgain)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HolidayCallsKeyedByDayRange)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HolidayTestKeyedByDayRange)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HolidayCkKeyedByDayRows)
    ->ArgNames({"years", "order"})
    ->ArgsProduct({{10, 40}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
