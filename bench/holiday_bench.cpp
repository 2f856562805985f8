// Speed of the holiday rules and of the holiday functions: the rules of every holiday in
// years across the calendar, and HOLIDAY, HOLIDAYCOUNT and HOLIDAYCK (over ten years)
// through the reference host as the runtime calls them, over the built-in holidays and
// over event data sets, small and large.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/timed_calls.h"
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

// Calls the function through the host; with `eventds`, that option names WORK.HOLS, the
// 25 rows above or the rows given.
void run(benchmark::State& state, const char* function, std::vector<refhost::Argument> args,
         const char* eventds = nullptr, const std::string& rows = holiday_rows()) {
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
std::string many_events(std::int64_t n) {
    std::string csv = "_NAME_,_STARTDATE_\n";
    char row[64];
    for (std::int64_t i = 0; i < n; ++i) {
        std::snprintf(row, sizeof row, "E%lld,2021-%02d-%02d\n", static_cast<long long>(i),
                      static_cast<int>(1 + i % 12), static_cast<int>(1 + i % 28));
        csv += row;
    }
    return csv + "GOODZ,2021-07-04\n";
}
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
void BM_HolidayOneEventRows(benchmark::State& state) {
    run(state, "HOLIDAY", {text("ONE"), num(2021)}, "(WORK.HOLS)", one_event_rows(state.range(0)));
}

// The host reading the file of many_events alone, as it reads a member's file the first
// time a call opens it: the floor of BM_HolidayManyEvents of the same size.
void BM_ReadManyEventsFile(benchmark::State& state) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cal_bench_events_" + std::to_string(::getpid()) + ".csv");
    std::ofstream(path, std::ios::binary) << many_events(state.range(0));
    for (auto _ : state) {
        refhost::CsvMember member;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const int status = refhost::read_csv_member_file(fd, &member);
        ::close(fd);
        if (status != 0) {
            std::filesystem::remove(path);
            return state.SkipWithError(("status " + std::to_string(status)).c_str());
        }
    }
    std::filesystem::remove(path);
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
BENCHMARK(BM_HolidayOneEventRows)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadManyEventsFile)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
