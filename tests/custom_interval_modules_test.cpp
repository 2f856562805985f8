// Custom intervals named in INTERVALDS, through the built modules: the task's catalogue
// shared by modules loaded side by side, and calhost with a fiscal-year data set.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

}  // namespace
