// Custom intervals named in INTERVALDS, through the built modules: the task's catalogue
// shared by modules loaded side by side, and calhost with a fiscal-year data set.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "frame/missing.h"
#include "host/testing/alloc_sweep.h"
#include "host/testing/csv_folder.h"
#include "host/custom_interval_ext.h"
#include "host/datasets.h"
#include "host/loader.h"
#include "host/task_services.h"
#include "tests/module_harness.h"

namespace {

using refhost::Argument;

Argument text(std::string value) { return Argument::character(std::move(value)); }

// Fiscal years from 1 July to 30 June, 1990 to 2030, with the quarter of the calendar year
// in which each begins as SEASON (3 for every row).
std::string fiscal_csv() {
    std::string csv = "BEGIN:DATE9.,END,SEASON\n";
    for (int year = 1990; year <= 2030; ++year) {
        csv += std::to_string(year) + "-07-01," + std::to_string(year + 1) + "-06-30,3\n";
    }
    return csv;
}

// The fiscal-year member in a folder of the test's own.
struct Folder : refhost::CsvFolder {
    Folder() : CsvFolder("calcustom") { write("fiscal.csv", fiscal_csv()); }
};

TEST(CustomIntervalModules, TwoModulesShareTheTasksCatalogue) {
    Folder folder;
    refhost::Runtime runtime;
    refhost::Host& host = runtime.host();
    host.libraries()["REF"] = folder.path.string();
    host.options()["INTERVALDS"] = "(FISCAL=REF.FISCAL)";
    std::string error;
    ASSERT_NE(runtime.load(e2e::module_path("name_check"), &error), nullptr) << error;
    ASSERT_NE(runtime.load(e2e::module_path("format_advice"), &error), nullptr) << error;

    const struct {
        const char* function;
        std::vector<Argument> args;
        const char* text;
        double number;
    } calls[] = {
        {"INTTEST", {text("FISCAL")}, nullptr, 1},
        {"INTTEST", {text("fiscal2.2")}, nullptr, 1},
        {"INTTEST", {text("FISCALYEAR")}, nullptr, 0},
        {"INTFMT", {text("Fiscal"), text("l")}, "DATE9.", 0},
        {"INTFMT", {text("FISCAL"), text("s")}, "DATE9.", 0},
    };
    for (const auto& c : calls) {
        refhost::CallOutcome outcome;
        const refhost::SweepReport report = refhost::sweep_call(runtime, *runtime.find(c.function), c.args, {}, &outcome);
        EXPECT_TRUE(report.ok()) << report.summary();
        EXPECT_EQ(outcome.status, CALL_OK) << c.function;
        if (c.text != nullptr) {
            EXPECT_EQ(outcome.text, c.text) << c.function;
        } else {
            EXPECT_EQ(outcome.number, c.number) << c.function;
        }
        // Every call closes what it opened.
        EXPECT_EQ(host.data_sets().opened(), host.data_sets().closed()) << c.function;
        EXPECT_TRUE(host.leaks().empty());
    }
    // One catalogue for the task: the second module found it, and the periods were read
    // once and found again by every later call.
    EXPECT_EQ(host.custom_intervals().instances_created, 1);
    EXPECT_EQ(host.environment().counters.extension_loads["hxecintc"], 1);
    EXPECT_EQ(host.custom_intervals().tables_loaded, 1);
    EXPECT_EQ(host.custom_intervals().outstanding_holds(), 0);
    EXPECT_EQ(host.catalogue_allocator().live.size(), 1u);
    EXPECT_TRUE(host.faults().empty());

    // The task's end frees it through the destroy callback of the module that made it.
    runtime.shutdown();
    EXPECT_TRUE(host.catalogue_allocator().live.empty());
    EXPECT_EQ(host.custom_intervals().instances_released, 1);
    EXPECT_EQ(host.task_services().live_memory_objects(), 0);
    EXPECT_TRUE(host.faults().empty());
}

// INTNEST relates two custom intervals by their names as written: the same text is the
// same interval, whatever the multiplier or shift; any other text, and a built-in
// interval, has no answer.
TEST(CustomIntervalModules, NestingComparesTheNamesAsWritten) {
    Folder folder;
    refhost::HostSettings settings;
    e2e::ModuleHarness harness("nesting", {}, settings);
    harness.host().libraries()["REF"] = folder.path.string();
    harness.host().options()["INTERVALDS"] = "(FISCAL=REF.FISCAL)";
    const struct {
        const char* first;
        const char* second;
        double expected;
    } cases[] = {
        {"FISCAL", "FISCAL", 0.0},
        {"FISCAL2.2", "FISCAL2.2", 0.0},
        {"FISCAL", "FISCAL2", MISSING},
        {"fiscal", "FISCAL", MISSING},
        {"FISCAL", "MONTH", MISSING},
        {"YEAR", "FISCAL", MISSING},
        {"FISCALYEAR", "FISCAL", missing_for_code('O')},
        {"FISCAL", "FISCALYEAR", missing_for_code('T')},
    };
    for (const auto& c : cases) {
        const refhost::CallOutcome outcome = harness.call({text(c.first), text(c.second)});
        EXPECT_EQ(outcome.status, CALL_OK);
        EXPECT_TRUE(same_bits(outcome.number, c.expected)) << c.first << " / " << c.second << ": " << outcome.number;
        EXPECT_EQ(harness.host().data_sets().opened(), harness.host().data_sets().closed());
    }
    EXPECT_TRUE(harness.host().faults().empty());
}

TEST(CustomIntervalModules, BadDataSetsAreRejectedAndNothingStaysOpen) {
    Folder folder;
    refhost::Runtime runtime;
    refhost::Host& host = runtime.host();
    host.libraries()["REF"] = folder.path.string();
    host.options()["INTERVALDS"] = "GONE=REF.NOFILE ODD=REF.A-B";
    std::string error;
    ASSERT_NE(runtime.load(e2e::module_path("name_check"), &error), nullptr) << error;
    for (const char* name : {"GONE", "ODD"}) {
        const refhost::CallOutcome outcome = runtime.call("INTTEST", {text(name)});
        EXPECT_EQ(outcome.number, 0) << name;
        EXPECT_EQ(host.data_sets().open_count(), 0);
    }
    const auto statuses = host.entries(refhost::EntryKind::Status);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back().number, refhost::DATASET_BAD_NAME);
    EXPECT_EQ(host.data_sets().opened(), host.data_sets().closed());
}

// Custom intervals as cycles and as intervals in cycles, with data that does not hold
// 1 January 1960 (where a cycle is measured) or has a gap, seasons missing in some
// periods, names whose multiplier and shift are spelt in other ways, and a table of one
// row.
std::string iso(std::chrono::year_month_day date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// Periods of `months` months from `first` up to `end`, with END, and with SEASON 1 to
// `seasons` in turn when seasons > 0 (left empty for the period that begins at `blank`).
std::string periods_csv(std::chrono::year_month first, std::chrono::year_month end, int months, int seasons,
                        std::chrono::year_month blank = {}) {
    using namespace std::chrono;
    std::string csv = seasons > 0 ? "BEGIN:DATE9.,END,SEASON\n" : "BEGIN:DATE9.,END\n";
    int season = 1;
    for (year_month begin = first; begin < end; begin += std::chrono::months{months}) {
        const year_month next = begin + std::chrono::months{months};
        csv += iso(begin / 1) + "," + iso(year_month_day{sys_days{next / 1} - days{1}});
        if (seasons > 0) csv += begin == blank ? "," : "," + std::to_string(season);
        csv += "\n";
        season = season % (seasons > 0 ? seasons : 1) + 1;
    }
    return csv;
}

refhost::Argument date(int y, unsigned m, unsigned d) {
    using namespace std::chrono;
    const sys_days day{year{y} / month{m} / d};
    return refhost::Argument::numeric(static_cast<double>((day - sys_days{year{1960} / January / 1}).count()));
}

// One call with its expected answer: a number (MISSING for none) or, for INTCYCLE, INTSHIFT
// and INTFMT, a text.
struct ExpectedCall {
    const char* function;
    std::vector<Argument> args;
    double number;
    const char* text;
};

// Loads the modules of the season, cycle, test and shift functions.
void load_season_modules(refhost::Runtime& runtime) {
    std::string error;
    for (const char* deliverable :
         {"season_total", "season_position", "cycle_position", "cycle_label", "name_check", "shift_name"}) {
        ASSERT_NE(runtime.load(e2e::module_path(deliverable), &error), nullptr) << error;
    }
}

// Makes each call through the allocation-failure sweep and checks its answer; then that the
// calls left nothing open, held or live.
void expect_calls(refhost::Runtime& runtime, std::span<const ExpectedCall> calls) {
    refhost::Host& host = runtime.host();
    for (const auto& c : calls) {
        std::string what = std::string(c.function) + "(";
        for (const Argument& arg : c.args) {
            if (&arg != &c.args[0]) what += ", ";
            char number[32];
            std::snprintf(number, sizeof number, "%g", arg.number);
            what += arg.type == Argument::Type::Character ? arg.text : number;
        }
        what += ")";
        refhost::CallOutcome outcome;
        const refhost::SweepReport report = refhost::sweep_call(runtime, *runtime.find(c.function), c.args, {}, &outcome);
        EXPECT_TRUE(report.ok()) << what << ": " << report.summary();
        EXPECT_EQ(outcome.status, CALL_OK) << what;
        if (c.text != nullptr) {
            EXPECT_EQ(outcome.text, c.text) << what;
        } else {
            EXPECT_TRUE(same_bits(outcome.number, c.number) || outcome.number == c.number)
                << what << " gave " << outcome.number << ", not " << c.number;
        }
    }
    EXPECT_EQ(host.data_sets().opened(), host.data_sets().closed());
    EXPECT_EQ(host.custom_intervals().outstanding_holds(), 0);
    EXPECT_TRUE(host.leaks().empty());
    EXPECT_TRUE(host.faults().empty());
}

TEST(CustomIntervalModules, CustomIntervalsAsCycles) {
    using namespace std::chrono;
    refhost::Runtime runtime;
    refhost::Host& host = runtime.host();
    auto& store = host.data_sets();
    store.put_work_member("FISCAL", periods_csv(2020y / July, 2022y / July, 12, 0));  // fiscal years, no SEASON
    store.put_work_member("FQ", periods_csv(2015y / April, 2031y / April, 3, 4));     // fiscal quarters
    store.put_work_member("FM", periods_csv(2012y / January, 2026y / January, 1, 12));
    store.put_work_member("PRE", periods_csv(1940y / January, 1955y / January, 3, 4));
    store.put_work_member("OLD", periods_csv(1955y / January, 1966y / January, 3, 4));  // holds 1960
    store.put_work_member("FB", periods_csv(2015y / April, 2018y / April, 3, 4, 2016y / April));
    store.put_work_member("NOEND", "BEGIN:DATE9.,SEASON\n2017-04-01,1\n2017-07-01,2\n2017-10-01,3\n2018-01-01,4\n");
    store.put_work_member("ONE", "BEGIN:DATE9.,SEASON\n2020-01-01,1\n");
    store.put_work_member("OBSQ", "BEGIN:F8.,SEASON\n1,1\n11,2\n21,3\n31,1\n");  // observations
    store.put_work_member("GAP", "BEGIN:DATE9.,END,SEASON\n2020-01-01,2020-06-30,1\n2020-10-01,2020-12-31,2\n");
    host.options()["INTERVALDS"] =
        "FISCAL=FISCAL FQ=FQ FM=FM PRE=PRE OLD=OLD FB=FB NOEND=NOEND ONE=WORK.ONE OBSQ=OBSQ GAP=GAP";
    load_season_modules(runtime);
    if (HasFatalFailure()) return;

    const double X = MISSING;
    const ExpectedCall calls[] = {
        // A custom cycle is measured at 1960 when its data holds it, else at its first period.
        {"INTSEAS", {text("MONTH"), text("FISCAL")}, 12, nullptr},
        {"INTSEAS", {text("DAY"), text("FISCAL")}, 365, nullptr},
        {"INTSEAS", {text("MONTH"), text("FQ")}, 3, nullptr},
        {"INTSEAS", {text("MONTH"), text("PRE")}, 3, nullptr},  // data ending before 1960
        {"INTSEAS", {text("MONTH"), text("OLD")}, 3, nullptr},
        // A custom interval in a built-in cycle: the first whole cycle period in its data.
        {"INTSEAS", {text("FM"), text("YEAR")}, 12, nullptr},
        {"INTSEAS", {text("FQ"), text("YEAR")}, 4, nullptr},
        {"INTSEAS", {text("OLD"), text("YEAR")}, 4, nullptr},
        // A built-in interval's index in a custom cycle: none before the data or after it.
        {"INTINDEX", {text("MONTH"), date(2019, 10, 15), text("FISCAL")}, X, nullptr},
        {"INTINDEX", {text("MONTH"), date(2020, 10, 15), text("FISCAL")}, 4, nullptr},
        {"INTINDEX", {text("MONTH"), date(2039, 6, 15), text("FQ")}, X, nullptr},
        {"INTINDEX", {text("MONTH"), date(2031, 3, 15), text("FQ")}, 3, nullptr},
        // Nor in a gap between rows, nor in an incomplete last period of combined rows
        // (FQ3: the 64th quarter stands alone).
        {"INTINDEX", {text("MONTH"), date(2020, 8, 15), text("GAP")}, X, nullptr},
        {"INTINDEX", {text("MONTH"), date(2020, 11, 15), text("GAP")}, 2, nullptr},
        {"INTINDEX", {text("MONTH"), date(2031, 2, 15), text("FQ3")}, X, nullptr},
        {"INTINDEX", {text("MONTH"), date(2030, 12, 15), text("FQ3")}, 9, nullptr},
        // The last row of a table without END holds every later value.
        {"INTINDEX", {text("MONTH"), date(2018, 2, 15), text("NOEND")}, 2, nullptr},
        // A period without a SEASON has no index and no cycle where the interval has seasons.
        {"INTCINDEX", {text("FQ"), date(2031, 3, 31)}, 16, nullptr},
        {"INTCINDEX", {text("FQ"), date(2031, 4, 1)}, X, nullptr},
        {"INTINDEX", {text("FQ"), date(2031, 3, 31)}, 4, nullptr},
        {"INTINDEX", {text("FQ"), date(2031, 4, 1)}, X, nullptr},
        {"INTCINDEX", {text("FQ"), date(2015, 3, 31)}, X, nullptr},  // before the data
        {"INTINDEX", {text("FQ"), date(2015, 3, 31)}, X, nullptr},
        {"INTINDEX", {text("GAP"), date(2020, 8, 15)}, X, nullptr},  // in a gap between rows
        {"INTINDEX", {text("GAP"), date(2020, 11, 15)}, 2, nullptr},
        {"INTCINDEX", {text("FB"), date(2016, 3, 31)}, 1, nullptr},
        {"INTCINDEX", {text("FB"), date(2016, 5, 1)}, X, nullptr},
        {"INTINDEX", {text("FB"), date(2016, 5, 1)}, X, nullptr},
        {"INTCINDEX", {text("FB"), date(2016, 8, 1)}, 2, nullptr},  // the blank period is passed over
        {"INTINDEX", {text("FB"), date(2016, 8, 1)}, 2, nullptr},
        {"INTCINDEX", {text("FB"), date(2017, 5, 1)}, 3, nullptr},
        {"INTCINDEX", {text("FISCAL"), date(2023, 1, 1)}, 1, nullptr},  // no SEASON: every index 0
        {"INTINDEX", {text("FISCAL"), date(2023, 1, 1)}, 1, nullptr},
        // Observation intervals have no cycle in the season engine: with seasons, no index.
        {"INTINDEX", {text("OBSQ"), Argument::numeric(15)}, X, nullptr},
        {"INTCINDEX", {text("OBSQ"), Argument::numeric(35)}, X, nullptr},
        // Each spelling of a multiplier and shift answers as its plain form.
        {"INTTEST", {text("FQ01")}, 1, nullptr},
        {"INTTEST", {text("FQ2.")}, 1, nullptr},
        {"INTTEST", {text("FQ2.02")}, 1, nullptr},
        {"INTSEAS", {text("FQ01")}, 4, nullptr},
        {"INTSEAS", {text("FQ2.02")}, 1, nullptr},
        {"INTSEAS", {text("FQ2.2")}, 1, nullptr},
        {"INTINDEX", {text("FQ01"), date(2020, 8, 15)}, 2, nullptr},
        {"INTCINDEX", {text("fq01"), date(2031, 3, 31)}, 16, nullptr},
        {"INTCYCLE", {text("FQ01")}, 0, "FQ4"},
        {"INTCYCLE", {text("FQ2.")}, 0, "FQ2"},
        {"INTCYCLE", {text("FQ2.02")}, 0, "FQ2"},
        {"INTSHIFT", {text("FQ01")}, 0, "FQ"},
        {"INTSHIFT", {text("FQ2.02")}, 0, "FQ"},
        {"INTSHIFT", {text("fq")}, 0, "fq"},  // a name without a shorter one: itself, as written
        // One row without END holds every value from its BEGIN on.
        {"INTCINDEX", {text("ONE"), date(2019, 12, 31)}, X, nullptr},
        {"INTCINDEX", {text("ONE"), date(2020, 1, 1)}, 1, nullptr},
        {"INTCINDEX", {text("ONE"), date(2030, 1, 1)}, 1, nullptr},
    };
    expect_calls(runtime, calls);
}

// Half years of a fiscal year, SEASON 1 and 2: the issue's fiscal calendar.
constexpr char kHalfYears[] = "BEGIN:DATE9.,END,SEASON\n2020-07-01,2020-12-31,1\n2021-01-01,2021-06-30,2\n";

// The months from February 1949 to October 1952 with their month as SEASON; data that ends
// before 1960. Without END its last row is open and holds every later value, 1 January 1960
// among them.
std::string months_1949_csv(bool with_end) {
    using namespace std::chrono;
    std::string csv = with_end ? "BEGIN:DATE9.,END,SEASON\n" : "BEGIN:DATE9.,SEASON\n";
    for (year_month m = 1949y / February; m <= 1952y / October; m += months{1}) {
        csv += iso(m / 1);
        if (with_end) csv += "," + iso(year_month_day{m / last});
        csv += "," + std::to_string(static_cast<unsigned>(m.month())) + "\n";
    }
    return csv;
}

// A custom interval whose name ends in digits is its entry's interval: FY2, F445 and Q4CAL
// answer as FYB does, although FY is also an entry; a name no entry has is read as the
// longest entry's name it continues with a multiplier (FY22 is FY2 times 2, the cycle that
// INTCYCLE names), or as a shorter one's (FY3 is FY times 3).
// A table without END whose open last row holds 1 January 1960 measures its cycles where a
// table with END does (XE): at its first period. Values in the open last row keep their
// period.
TEST(CustomIntervalModules, NamesEndingInDigitsAndAnOpenLastRow) {
    refhost::Runtime runtime;
    refhost::Host& host = runtime.host();
    auto& store = host.data_sets();
    using namespace std::chrono;
    store.put_work_member("H", kHalfYears);
    store.put_work_member("Q", periods_csv(2020y / July, 2021y / July, 3, 4));
    store.put_work_member("XF", months_1949_csv(false));
    store.put_work_member("XE", months_1949_csv(true));
    host.options()["INTERVALDS"] = "FY2=H FYB=H F445=H Q4CAL=H FY=Q XF=XF XE=XE";
    load_season_modules(runtime);
    if (HasFatalFailure()) return;

    const double X = MISSING;
    const ExpectedCall calls[] = {
        {"INTSEAS", {text("FY2")}, 2, nullptr},
        {"INTSEAS", {text("FYB")}, 2, nullptr},
        {"INTSEAS", {text("F445")}, 2, nullptr},
        {"INTSEAS", {text("q4cal")}, 2, nullptr},
        {"INTINDEX", {text("FY2"), date(2021, 3, 1)}, 2, nullptr},
        {"INTINDEX", {text("FYB"), date(2021, 3, 1)}, 2, nullptr},
        {"INTINDEX", {text("F445"), date(2021, 3, 1)}, 2, nullptr},
        {"INTCINDEX", {text("FY2"), date(2021, 3, 1)}, 1, nullptr},
        {"INTCYCLE", {text("FY2")}, 0, "FY22"},
        {"INTCYCLE", {text("FYB")}, 0, "FYB2"},
        {"INTCYCLE", {text("F445")}, 0, "F4452"},
        {"INTCYCLE", {text("Q4CAL")}, 0, "Q4CAL2"},
        {"INTSHIFT", {text("FY2")}, 0, "FY2"},
        {"INTSHIFT", {text("F445")}, 0, "F445"},
        {"INTTEST", {text("FY22")}, 1, nullptr},
        {"INTSEAS", {text("MONTH"), text("FY22")}, 12, nullptr},
        {"INTSEAS", {text("MONTH"), text("FYB2")}, 12, nullptr},
        {"INTSHIFT", {text("FY22")}, 0, "FY2"},
        {"INTSEAS", {text("MONTH"), text("FY3")}, 9, nullptr},
        {"INTSHIFT", {text("FY3")}, 0, "FY"},
        {"INTSEAS", {text("FY")}, 4, nullptr},
        // Measured at the first period, with or without END.
        {"INTSEAS", {text("DAY"), text("XF")}, 28, nullptr},
        {"INTSEAS", {text("DAY"), text("XE")}, 28, nullptr},
        {"INTINDEX", {text("DAY"), date(1949, 5, 31), text("XF")}, 31, nullptr},
        {"INTINDEX", {text("DAY"), date(1949, 5, 31), text("XE")}, 31, nullptr},
        {"INTSEAS", {text("XF"), text("YEAR")}, 12, nullptr},
        {"INTSEAS", {text("XE"), text("YEAR")}, 12, nullptr},
        {"INTSEAS", {text("MONTH"), text("XF")}, 1, nullptr},
        {"INTSEAS", {text("MONTH"), text("XE")}, 1, nullptr},
        // The open last row (October 1952 on) holds every later value; with END the data
        // ends with October 1952.
        {"INTINDEX", {text("DAY"), date(1952, 10, 15), text("XF")}, 15, nullptr},
        {"INTINDEX", {text("DAY"), date(1960, 1, 15), text("XF")}, 2663, nullptr},
        {"INTINDEX", {text("DAY"), date(1960, 1, 15), text("XE")}, X, nullptr},
        {"INTINDEX", {text("MONTH"), date(1960, 1, 15), text("XF")}, 1, nullptr},
        {"INTINDEX", {text("XF"), date(1960, 1, 15)}, 10, nullptr},
        {"INTINDEX", {text("XE"), date(1960, 1, 15)}, X, nullptr},
    };
    expect_calls(runtime, calls);
}

// SEASON values that no 32-bit season index holds, each in a table of half years beside
// SEASON 2 and 1; such a SEASON reads as missing, so its period has no season: no index and
// no cycle, passed over by the cycles after it, and left out of the count of seasons. The
// good table is the last entry of the same option. EDGE holds the largest and smallest
// SEASON kept (2147483647 and -2147483647) between the nearest ones that are not.
TEST(CustomIntervalModules, SeasonsNoIndexHoldsHaveNoSeason) {
    refhost::Runtime runtime;
    refhost::Host& host = runtime.host();
    auto& store = host.data_sets();
    auto halves = [](const char* first, const char* second = "2", const char* third = "1",
                     const char* fourth = "2") {
        return std::string("BEGIN:DATE9.,END,SEASON\n2021-01-01,2021-06-30,") + first + "\n2021-07-01,2021-12-31," +
               second + "\n2022-01-01,2022-06-30," + third + "\n2022-07-01,2022-12-31," + fourth + "\n";
    };
    const struct {
        const char* name;
        const char* season;
    } huge[] = {{"P19", "1e19"}, {"M19", "-1e19"}, {"P300", "1e300"}, {"M300", "-1e300"}, {"M93", "-9.3e18"}};
    std::string entries;
    for (const auto& t : huge) {
        store.put_work_member(t.name, halves(t.season));
        entries += std::string(t.name) + "=" + t.name + " ";
    }
    store.put_work_member("EDGE", halves("2147483648", "-2147483647", "2147483647", "-2147483648"));
    store.put_work_member("GOOD", halves("1"));
    host.options()["INTERVALDS"] = "(" + entries + "EDGE=EDGE GOOD=GOOD)";
    load_season_modules(runtime);
    if (HasFatalFailure()) return;

    const double X = MISSING;
    std::vector<std::string> cycles;  // INTCYCLE's answers, kept alive for the table
    for (const auto& t : huge) cycles.push_back(std::string(t.name) + "2");
    std::vector<ExpectedCall> calls;
    for (std::size_t i = 0; i < std::size(huge); ++i) {
        const char* name = huge[i].name;
        const ExpectedCall rows[] = {
            {"INTCINDEX", {text(name), date(2021, 2, 15)}, X, nullptr},
            {"INTCINDEX", {text(name), date(2021, 8, 15)}, 1, nullptr},
            {"INTCINDEX", {text(name), date(2022, 3, 1)}, 2, nullptr},
            {"INTINDEX", {text(name), date(2021, 2, 15)}, X, nullptr},
            {"INTINDEX", {text(name), date(2021, 8, 15)}, 2, nullptr},
            {"INTINDEX", {text(name), date(2022, 3, 1)}, 1, nullptr},
            {"INTSEAS", {text(name)}, 2, nullptr},
            {"INTCYCLE", {text(name)}, 0, cycles[i].c_str()},
        };
        calls.insert(calls.end(), std::begin(rows), std::end(rows));
    }
    const ExpectedCall rest[] = {
        {"INTINDEX", {text("EDGE"), date(2021, 2, 15)}, X, nullptr},
        {"INTINDEX", {text("EDGE"), date(2021, 8, 15)}, -2147483647, nullptr},
        {"INTINDEX", {text("EDGE"), date(2022, 3, 1)}, 2147483647, nullptr},
        {"INTINDEX", {text("EDGE"), date(2022, 8, 15)}, X, nullptr},
        {"INTCINDEX", {text("EDGE"), date(2022, 3, 1)}, 1, nullptr},
        {"INTSEAS", {text("EDGE")}, 2147483647, nullptr},
        {"INTCINDEX", {text("GOOD"), date(2021, 2, 15)}, 1, nullptr},
        {"INTCINDEX", {text("GOOD"), date(2022, 3, 1)}, 2, nullptr},
        {"INTINDEX", {text("GOOD"), date(2021, 2, 15)}, 1, nullptr},
        {"INTINDEX", {text("GOOD"), date(2022, 8, 15)}, 2, nullptr},
        {"INTSEAS", {text("GOOD")}, 2, nullptr},
        {"INTCYCLE", {text("GOOD")}, 0, "GOOD2"},
    };
    calls.insert(calls.end(), std::begin(rest), std::end(rest));
    expect_calls(runtime, calls);
}

// The weekdays of 2021 (261 of them), BEGIN only, with their number in the year as SEASON.
std::string trading_days_2021() {
    using namespace std::chrono;
    std::string csv = "BEGIN:DATE9.,SEASON\n";
    int season = 0;
    for (sys_days day{2021y / January / 1}; day < sys_days{2022y / January / 1}; day += days{1}) {
        const unsigned weekday = year_month_weekday{day}.weekday().c_encoding();
        if (weekday != 0 && weekday != 6) csv += iso(year_month_day{day}) + "," + std::to_string(++season) + "\n";
    }
    return csv;
}

// A custom interval's seasons and cycles do not depend on the length of its name: where the
// name and the digits of a cycle's multiplier pass the 21 characters of an interval name,
// the long name answers as the short one over the same table, and INTCYCLE writes the
// cycle's long name whole. The quarters of 2021 under FQ and a name of 21 characters; the
// 261 weekdays of 2021 under TD and a name of 19 characters (22 with the digits of 261).
TEST(CustomIntervalModules, LongNamesKeepTheirSeasons) {
    using namespace std::chrono;
    refhost::Runtime runtime;
    refhost::Host& host = runtime.host();
    host.data_sets().put_work_member("QUARTERS", periods_csv(2021y / January, 2022y / January, 3, 4));
    host.data_sets().put_work_member("DAYS", trading_days_2021());
    host.options()["INTERVALDS"] = "(FQ=QUARTERS FISCALYEARSOFTHEGROUP=QUARTERS TD=DAYS TradingDaysOfTheYea=DAYS)";
    load_season_modules(runtime);
    if (HasFatalFailure()) return;

    // Each call is made with the name first; `cycle` is what INTCYCLE writes after the
    // upper-cased name.
    struct NamedCall {
        const char* function;
        std::vector<Argument> rest;
        double number;
        const char* cycle;
    };
    const double X = MISSING;
    const NamedCall quarter_calls[] = {
        {"INTSEAS", {}, 4, nullptr},
        {"INTSEAS", {Argument::numeric(2)}, 2, nullptr},
        {"INTSEAS", {text("YEAR")}, 4, nullptr},
        {"INTINDEX", {date(2021, 8, 15)}, 3, nullptr},
        {"INTINDEX", {date(2021, 8, 15), Argument::numeric(2)}, 3, nullptr},
        {"INTINDEX", {date(2022, 1, 15)}, X, nullptr},
        {"INTCINDEX", {date(2021, 12, 31)}, 1, nullptr},
        {"INTCYCLE", {}, 0, "4"},
        {"INTCYCLE", {Argument::numeric(2)}, 0, "2"},
        {"INTCYCLE", {Argument::numeric(1)}, 0, ""},
    };
    const NamedCall day_calls[] = {
        {"INTSEAS", {}, 261, nullptr},
        {"INTSEAS", {Argument::numeric(3)}, 3, nullptr},
        {"INTINDEX", {date(2021, 8, 16)}, 162, nullptr},
        {"INTINDEX", {date(2021, 12, 31)}, 261, nullptr},
        {"INTCINDEX", {date(2021, 12, 31)}, 1, nullptr},
        {"INTCYCLE", {}, 0, "261"},
        {"INTCYCLE", {Argument::numeric(100)}, 0, "100"},
    };
    std::deque<std::string> cycles;  // INTCYCLE's answers, kept alive for the table
    std::vector<ExpectedCall> calls;
    auto add = [&](std::span<const NamedCall> table, std::string name) {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const NamedCall& c : table) {
            std::vector<Argument> args{text(name)};
            args.insert(args.end(), c.rest.begin(), c.rest.end());
            const char* cycle = c.cycle != nullptr ? cycles.emplace_back(upper + c.cycle).c_str() : nullptr;
            calls.push_back({c.function, std::move(args), c.number, cycle});
        }
    };
    add(quarter_calls, "FQ");
    add(quarter_calls, "FISCALYEARSOFTHEGROUP");
    add(day_calls, "TD");
    add(day_calls, "TradingDaysOfTheYea");
    expect_calls(runtime, calls);

    // A result too short for the whole long name is left as it is, with a note that names
    // the cycle; a short name is cut to the result as ever.
    struct Capacity {
        const char* name;
        std::int64_t capacity;
        std::int64_t length;  // -1: untouched
        const char* text;
    } capacities[] = {
        {"FISCALYEARSOFTHEGROUP", 22, 22, "FISCALYEARSOFTHEGROUP4"},
        {"FISCALYEARSOFTHEGROUP", 21, -1, ""},
        {"FQ", 2, 2, "FQ"},
    };
    for (const Capacity& c : capacities) {
        const std::size_t mark = host.entries(refhost::EntryKind::CallMessage).size();
        refhost::CallOutcome outcome;
        const refhost::SweepReport report =
            refhost::sweep_call(runtime, *runtime.find("INTCYCLE"), {text(c.name)}, {}, &outcome, c.capacity);
        EXPECT_TRUE(report.ok()) << report.summary();
        EXPECT_EQ(outcome.status, CALL_OK);
        EXPECT_EQ(outcome.length, c.length) << c.name << " in " << c.capacity;
        EXPECT_EQ(outcome.text, c.text) << c.name << " in " << c.capacity;
        const auto messages = host.entries(refhost::EntryKind::CallMessage);
        if (c.length >= 0) {
            EXPECT_EQ(messages.size(), mark) << c.name << " in " << c.capacity;
            continue;
        }
        ASSERT_EQ(messages.size(), mark + 1);
        EXPECT_EQ(messages.back().catalogue, MSGCAT_FUNCTION_NOTES);
        EXPECT_EQ(messages.back().number, 15);
        EXPECT_EQ(messages.back().inserts,
                  (std::vector<std::string>{"FISCALYEARSOFTHEGROUP", "FISCALYEARSOFTHEGROUP4", "21"}));
    }
}

// A SEASON counts by its whole part everywhere: 2147483647.9 answers as 2147483647 (the
// largest SEASON kept), where 2147483648 reads as missing; a last quarter of SEASON 4.9
// makes four seasons, and a second one of 2.5 is season 2.
TEST(CustomIntervalModules, ASeasonCountsByItsWholePart) {
    refhost::Runtime runtime;
    refhost::Host& host = runtime.host();
    auto halves = [](const char* first) {
        return std::string("BEGIN:DATE9.,END,SEASON\n2021-01-01,2021-06-30,") + first + "\n2021-07-01,2021-12-31,2\n";
    };
    host.data_sets().put_work_member("FRACTION", halves("2147483647.9"));
    host.data_sets().put_work_member("WHOLE", halves("2147483647"));
    host.data_sets().put_work_member("BEYOND", halves("2147483648"));
    host.data_sets().put_work_member("FQ", "BEGIN:DATE9.,END,SEASON\n2021-01-01,2021-03-31,1\n2021-04-01,2021-06-30,2.5\n"
                                           "2021-07-01,2021-09-30,3\n2021-10-01,2021-12-31,4.9\n");
    host.options()["INTERVALDS"] = "FRACTION=FRACTION WHOLE=WHOLE BEYOND=BEYOND FQ=FQ";
    load_season_modules(runtime);
    if (HasFatalFailure()) return;

    const double X = MISSING;
    const ExpectedCall calls[] = {
        {"INTINDEX", {text("FRACTION"), date(2021, 3, 1)}, 2147483647, nullptr},
        {"INTINDEX", {text("FRACTION"), date(2021, 8, 1)}, 2, nullptr},
        {"INTSEAS", {text("FRACTION")}, 2147483647, nullptr},
        {"INTCYCLE", {text("FRACTION")}, 0, "FRACTION2147483647"},
        {"INTCINDEX", {text("FRACTION"), date(2021, 8, 1)}, 2, nullptr},
        {"INTINDEX", {text("WHOLE"), date(2021, 3, 1)}, 2147483647, nullptr},
        {"INTINDEX", {text("WHOLE"), date(2021, 8, 1)}, 2, nullptr},
        {"INTSEAS", {text("WHOLE")}, 2147483647, nullptr},
        {"INTCYCLE", {text("WHOLE")}, 0, "WHOLE2147483647"},
        {"INTCINDEX", {text("WHOLE"), date(2021, 8, 1)}, 2, nullptr},
        {"INTINDEX", {text("BEYOND"), date(2021, 3, 1)}, X, nullptr},
        {"INTINDEX", {text("BEYOND"), date(2021, 8, 1)}, 2, nullptr},
        {"INTSEAS", {text("BEYOND")}, 2, nullptr},
        {"INTCYCLE", {text("BEYOND")}, 0, "BEYOND2"},
        {"INTCINDEX", {text("BEYOND"), date(2021, 8, 1)}, 1, nullptr},
        {"INTSEAS", {text("FQ")}, 4, nullptr},
        {"INTCYCLE", {text("FQ")}, 0, "FQ4"},
        {"INTINDEX", {text("FQ"), date(2021, 5, 1)}, 2, nullptr},
        {"INTINDEX", {text("FQ"), date(2021, 11, 1)}, 4, nullptr},
    };
    expect_calls(runtime, calls);
}

struct CalhostRun {
    int exit_status = -1;
    std::string out;
};

CalhostRun calhost(const std::vector<std::string>& args) {
    auto quote = [](const std::string& arg) {
        std::string q = "'";
        for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                      ("calcustom_out_" + std::to_string(::getpid()));
    std::string command = quote(CAL_CALHOST);
    for (const std::string& arg : args) command += " " + quote(arg);
    command += " >" + quote(out.string()) + " 2>/dev/null";
    CalhostRun run;
    const int status = std::system(command.c_str());
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out);
    run.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(out);
    return run;
}

TEST(CustomIntervalModules, CalhostWithAFiscalYear) {
    Folder folder;
    std::vector<std::string> args = {"--libname", "REF=" + folder.path.string(), "--option",
                                     "INTERVALDS=FISCAL=REF.FISCAL GONE=REF.NOFILE"};
    std::string expected;
    auto expect = [&](const std::string& call, const std::string& line) {
        args.push_back(call);
        expected += line + "\n";
    };
    expect("INTTEST('FISCAL')", "1");
    expect("INTTEST('FISCAL4.3')", "1");
    expect("INTTEST('GONE')", "0");
    expect("INTFMT('FISCAL', 'l')", "DATE9.");
    expect("INTSHIFT('FISCAL')", "FISCAL");
    expect("INTSHIFT('FISCAL2.2')", "FISCAL");
    expect("INTFMT('GONE', 'l')", "ERROR 120836 CALL_ARG_INVALID flagged=1");
    const std::string nesting = e2e::module_path("nesting");
    if (std::filesystem::exists(nesting)) {
        expect("INTNEST('FISCAL', 'FISCAL')", "0");
        expect("INTNEST('FISCAL', 'MONTH')", ".");
    }
    if (std::filesystem::exists(e2e::module_path("season_total"))) expect("INTSEAS('FISCAL')", "3");
    const CalhostRun run = calhost(args);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, expected);
}

// The same through calhost: the fiscal half years under three names, and the months
// without END.
TEST(CustomIntervalModules, CalhostNamesEndingInDigitsAndAnOpenLastRow) {
    refhost::CsvFolder folder("calcustom");
    folder.write("h.csv", kHalfYears);
    folder.write("xf.csv", months_1949_csv(false));
    std::vector<std::string> args = {"--libname", "R=" + folder.path.string(), "--option",
                                     "INTERVALDS=FY2=R.H FYB=R.H F445=R.H XF=R.XF"};
    std::string expected;
    auto expect = [&](const std::string& call, const std::string& line) {
        args.push_back(call);
        expected += line + "\n";
    };
    expect(R"(INTSEAS("FY2"))", "2");
    expect(R"(INTINDEX("FY2", 2021-03-01))", "2");
    expect(R"(INTCYCLE("FY2"))", "FY22");
    expect(R"(INTSEAS("FYB"))", "2");
    expect(R"(INTSEAS("F445"))", "2");
    expect(R"(INTSEAS("FY22"))", "1");
    expect(R"(INTSEAS("DAY", "XF"))", "28");
    expect(R"(INTINDEX("DAY", 1949-05-31, "XF"))", "31");
    expect(R"(INTSEAS("XF", "YEAR"))", "12");
    expect(R"(INTSEAS("MONTH", "XF"))", "1");
    const CalhostRun run = calhost(args);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, expected);
}

}  // namespace
