// The calhost program run as people run it: calls on the command line, from a file and
// from standard input; its output lines, error lines and exit status.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modules/common/deliverables.h"
#include "tests/run_program.h"

namespace {

using e2e::RunSetting;
using Outcome = e2e::RunOutcome;

// Runs calhost with the arguments, as a child process without a shell in between.
Outcome calhost(const std::vector<std::string>& args, const RunSetting& setting = {}) {
    return e2e::run_program(CAL_CALHOST, args, setting);
}

Outcome calhost(const std::vector<std::string>& args, const std::string& input) {
    RunSetting setting;
    setting.input = input;
    return calhost(args, setting);
}

TEST(Calhost, EvaluatesCallsOneLineEach) {
    const Outcome run = calhost({"INTSHIFT(\"MONTH3.2\")", "intfmt('QTR', \"l\")", "IntTest('WEEKDAY17W')",
                             "INTTEST(\"NONE2\")", "INTFMT(\"WEEK\", 'Short')"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "MONTH\nYYQC6.\n1\n0\nWEEKDATX15.\n");
}

TEST(Calhost, QuotedTextsReachTheFunctionAsWritten) {
    // Inner blanks and doubled quotes are kept; INTSHIFT trims only the ends.
    const Outcome run = calhost({"INTSHIFT('  DTQTR  ')", "INTSHIFT(\"WEEK \"\"2\")", "INTSHIFT('it''s')",
                             "INTTEST( \"MONTH3.2\" )"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out,
              "DTMONTH\n"
              "ERROR 120836 CALL_ARG_INVALID flagged=1\n"
              "ERROR 120836 CALL_ARG_INVALID flagged=1\n"
              "1\n");
}

TEST(Calhost, ErrorLinesNameTheStatusAndTheFlaggedArguments) {
    const Outcome run = calhost({"INTFMT(\"MONTH\", ' L')", "INTFMT('XYZ', 'L')", "INTFMT('MONTH', 'X')"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // A size letter other than L or S leaves the result untouched: an empty line.
    EXPECT_EQ(run.out,
              "ERROR 120836 CALL_ARG_INVALID flagged=2\n"
              "ERROR 120836 CALL_ARG_INVALID flagged=1\n"
              "\n");
}

TEST(Calhost, RelationsPrintTheirMissingAnswersWithTheirLetters) {
    const Outcome run = calhost({"INTNEST('QTR', 'MONTH')", "intnest(\"month\", \"year\")", "INTNEST('XYZ', 'MONTH')",
                                 "INTNEST('MONTH', 'XYZ')", "INTNEST('WEEK', 'MONTH')", "INTNEST('DAY2', 'MONTH')",
                                 "INTNEST('YEAR.2', 'QTR')", "INTNEST('WEEKV', 'HOUR5')"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "3\n-12\n.O\n.T\n.B\n.\n.S\n.E\n");
}

TEST(Calhost, CallsThatCannotBeMadeAreUsageErrors) {
    const struct {
        const char* call;
        const char* expected_start;
    } cases[] = {
        {"NOSUCH(1)", "ERROR usage unknown function NOSUCH"},
        {"INTSHIFT()", "ERROR usage INTSHIFT takes 1 argument, 0 given"},
        {"INTFMT('MONTH')", "ERROR usage INTFMT takes 2 arguments, 1 given"},
        {"INTSHIFT(3)", "ERROR usage argument 1 of INTSHIFT must be a text"},
        {"INTSHIFT(.)", "ERROR usage argument 1 of INTSHIFT must be a text"},
        {"INTTEST(2021-12-25)", "ERROR usage argument 1 of INTTEST must be a text"},
        {"INTSHIFT(\"MONTH)", "ERROR usage "},
        {"INTSHIFT(MONTH)", "ERROR usage argument 1: bad literal MONTH"},
        {"INTSHIFT('MONTH') extra", "ERROR usage unexpected characters"},
        {"INTTEST(2021-02-30)", "ERROR usage argument 1: date"},
    };
    for (const auto& c : cases) {
        const Outcome run = calhost({c.call});
        EXPECT_EQ(run.exit_status, 1) << c.call;
        EXPECT_EQ(run.out.rfind(c.expected_start, 0), 0u) << c.call << " gave " << run.out;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << c.call;
    }
}

// A function whose module the folder of the modules lacks (not built yet, or left out of
// the folder CALHOST_MODULE_DIR names) is a usage error that names the module; the
// functions of the modules the folder holds answer as ever.
TEST(Calhost, FunctionsOfModulesNotBuiltAreUsageErrors) {
    const e2e::ScratchFolder modules("calhost_some_modules");
    const std::vector<std::string> left_out = {"shift_name", "calendar_events"};
    for (const char* deliverable : deliverables::kDeliverables) {
        if (std::find(left_out.begin(), left_out.end(), deliverable) != left_out.end()) continue;
        const std::string file = std::string(deliverable) + ".so";
        std::filesystem::create_symlink(std::string(CAL_MODULE_DIR) + "/" + file, modules.path() / file);
    }
    RunSetting setting;
    setting.environment = {"CALHOST_MODULE_DIR=" + modules.path().string()};
    int checked = 0;
    for (const auto& entry : deliverables::kFunctions) {
        const std::filesystem::path module = modules.path() / (std::string(entry.deliverable) + ".so");
        if (std::filesystem::exists(module)) continue;
        const std::string call = std::string(entry.function) + "()";
        const Outcome run = calhost({call}, setting);
        EXPECT_EQ(run.exit_status, 1) << call;
        EXPECT_EQ(run.out, "ERROR usage " + std::string(entry.function) + " is not yet built (module " +
                               entry.deliverable + ")\n");
        ++checked;
    }
    EXPECT_EQ(checked, 8);  // INTSHIFT and the seven holiday functions

    const Outcome run = calhost({"INTTEST('DAY')", "INTSHIFT('MONTH')", "INTFMT('QTR', 'l')"}, setting);
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_EQ(run.out, "1\nERROR usage INTSHIFT is not yet built (module shift_name)\nYYQC6.\n");
}

// Whole numbers up to 2^53 print as integers, in results and in the echo of --pretty;
// other numbers keep their shortest round-trip form.
TEST(Calhost, WholeNumbersPrintAsIntegers) {
    const struct {
        const char* call;
        const char* plain;   // the result line
        const char* pretty;  // the line of --pretty
    } cases[] = {
        {"NWKDOM(3, 4, 10, 2233)", "100000", "NWKDOM(3, 4, 10, 2233) = 100000 (2233-10-16)"},
        {"NWKDOM(4, 7, 11, 4697)", "1000000", "NWKDOM(4, 7, 11, 4697) = 1000000 (4697-11-28)"},
        {"HOLIDAYCOUNT(1e5)", "0", "HOLIDAYCOUNT(100000) = 0"},
        {"HOLIDAYCOUNT(1e15)", "0", "HOLIDAYCOUNT(1000000000000000) = 0"},
        {"HOLIDAYCOUNT(9007199254740992)", "0", "HOLIDAYCOUNT(9007199254740992) = 0"},
        {"HOLIDAYCOUNT(-9.007199254740992e15)", "0", "HOLIDAYCOUNT(-9007199254740992) = 0"},
        {"HOLIDAYCOUNT(1e16)", "0", "HOLIDAYCOUNT(1e+16) = 0"},
        {"HOLIDAYCOUNT(250000.5)", "0", "HOLIDAYCOUNT(250000.5) = 0"},
        {"HOLIDAYCOUNT(1.5e-7)", "0", "HOLIDAYCOUNT(1.5e-07) = 0"},
        {"HOLIDAYCOUNT(-0)", "1", "HOLIDAYCOUNT(-0) = 1"},
    };
    std::vector<std::string> calls;
    std::string plain, pretty;
    for (const auto& c : cases) {
        calls.push_back(c.call);
        plain += std::string(c.plain) + "\n";
        pretty += std::string(c.pretty) + "\n";
    }
    Outcome run = calhost(calls);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, plain);
    calls.insert(calls.begin(), "--pretty");
    run = calhost(calls);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, pretty);
}

// A byte-order mark at the start of a file of calls or of standard input is skipped, as
// before the header of a data set; anywhere else it is no part of a call.
TEST(Calhost, AByteOrderMarkBeforeTheCallsIsSkipped) {
    const std::string mark = "\xEF\xBB\xBF";
    const struct {
        std::string input;
        int exit_status;
        std::string out;
    } cases[] = {
        {mark + "INTTEST(\"MONTH\")\nINTTEST('DAY')\n", 0, "1\n1\n"},
        {mark + "INTTEST(\"MONTH\")\r\n", 0, "1\n"},
        {mark + "# calls\nINTSHIFT('QTR')\n", 0, "MONTH\n"},
        {mark + "\nINTSHIFT('QTR')\n", 0, "MONTH\n"},
        {mark, 0, ""},
        {"INTTEST('DAY')\n" + mark + "INTTEST('DAY')\n", 1,
         "1\nERROR usage expected a function name in '" + mark + "INTTEST('DAY')'\n"},
        {mark + mark + "INTTEST('DAY')\n", 1, "ERROR usage expected a function name in '" + mark + "INTTEST('DAY')'\n"},
    };
    const e2e::ScratchFolder folder("calhost_marked");
    const std::string file = (folder.path() / "calls.txt").string();
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary) << c.input;
        for (const std::vector<std::string>& args : {std::vector<std::string>{"-"}, std::vector<std::string>{"--file", file}}) {
            const Outcome run = calhost(args, c.input);
            EXPECT_EQ(run.exit_status, c.exit_status) << args[0] << ": " << c.input;
            EXPECT_EQ(run.out, c.out) << args[0] << ": " << c.input;
        }
    }
    // Each stream has its own start: standard input after a file skips its mark too.
    const Outcome run = calhost({"--file", file, "-"}, mark + "INTTEST('WEEK')\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "ERROR usage expected a function name in '" + mark + "INTTEST('DAY')'\n1\n");
}

TEST(Calhost, BatchFromFileAndStandardInputSkipsCommentsAndBlankLines) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("calhost_batch_" + std::to_string(::getpid()));
    std::ofstream(file) << "# interval names\n\nINTSHIFT('QTR')\n   # indented comment\n"
                           "INTTEST('WEEK.8')\r\n\t\nINTFMT('DAY', 'L')\n";
    Outcome run = calhost({"--file", file.string()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "MONTH\n0\nDATE9.\n");

    // Calls on the command line and standard input, in the order given.
    run = calhost({"INTTEST('DAY')", "-", "--file=" + file.string()}, "INTSHIFT('DTYEAR')\n# done\n");
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "1\nDTMONTH\nMONTH\n0\nDATE9.\n");
    std::filesystem::remove(file);
}

TEST(Calhost, PrettyEchoesTheCall) {
    const Outcome run = calhost({"--pretty", "intshift( 'MONTH3.2' )", "INTFMT('XYZ', 'L')"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out,
              "intshift(\"MONTH3.2\") = \"MONTH\"\n"
              "INTFMT(\"XYZ\", \"L\") = ERROR 120836 CALL_ARG_INVALID flagged=1\n");
}

// The holiday functions whose answers are dates are shown as dates too; counts are not.
TEST(Calhost, PrettyShowsHolidayDates) {
    const Outcome run = calhost({"--pretty", "HOLIDAY('EASTER', 2021)", "holidaynx('CHRISTMAS', 2021-12-24)",
                                 "HOLIDAYNY('EASTER', 2022)", "HOLIDAYCOUNT(2021-12-25)",
                                 "HOLIDAYNY('EASTER', 2022, 2)", "HOLIDAYNAME(22639)"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out,
              "HOLIDAY(\"EASTER\", 2021) = 22374 (2021-04-04)\n"
              "holidaynx(\"CHRISTMAS\", 22638) = 22639 (2021-12-25)\n"
              "HOLIDAYNY(\"EASTER\", 2022) = 22752 (2022-04-17)\n"
              "HOLIDAYCOUNT(22639) = 1\n"
              "HOLIDAYNY(\"EASTER\", 2022, 2) = .\n"
              "HOLIDAYNAME(22639) = \"CHRISTMAS\"\n");
}

// EVENTDS reaches the holiday functions as the user wrote it.
TEST(Calhost, EventDataSetOptionReachesTheHolidayFunctions) {
    const Outcome run = calhost({"--option", "EVENTDS=(NODEFAULTS)", "HOLIDAY('CHRISTMAS', 2021)",
                                 "HOLIDAYCOUNT(22639)"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "ERROR 120836 CALL_ARG_INVALID flagged=1\n.\n");
    EXPECT_NE(run.err.find("1023/352"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("744/350"), std::string::npos) << run.err;
}

TEST(Calhost, BadCommandLineOptionsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", "INTTEST('DAY')"},
        {"--option", "YEARCUTOFF", "INTTEST('DAY')"},
        {"--option", "YEARCUTOFF=abc", "INTTEST('DAY')"},
        {"--option"},
        {"--file", "/nonexistent/calls.txt"},
        {"--libname", "9BAD=/tmp", "INTTEST('DAY')"},
        {"--libname", "MYLIB=/nonexistent/folder", "INTTEST('DAY')"},
    };
    for (const auto& args : cases) {
        const Outcome run = calhost(args);
        EXPECT_EQ(run.exit_status, 2) << (args.empty() ? "(none)" : args[0]);
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find("usage: calhost"), std::string::npos);
    }
    const Outcome ok = calhost({"--option", "YEARCUTOFF=1950", "--option", "EVENTDS=(DEFAULTS)",
                                "--libname", "mylib=/tmp", "INTTEST('DAY')"});
    EXPECT_EQ(ok.exit_status, 0) << ok.err;
    EXPECT_EQ(ok.out, "1\n");
}

}  // namespace

namespace {

// A folder of stand-in modules under the names calhost looks for: shift_name.so and
// name_check.so, both the test module's INTSHIFT and INTTEST stand-ins.
class StandinModules {
public:
    StandinModules()
        : dir_(std::filesystem::temp_directory_path() / ("calhost_standin_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        const std::filesystem::path module = std::string(CAL_TEST_MODULE_DIR) + "/test_module_standin.so";
        for (const char* name : {"shift_name.so", "name_check.so"}) {
            std::filesystem::copy_file(module, dir_ / name, std::filesystem::copy_options::overwrite_existing);
        }
    }
    ~StandinModules() { std::filesystem::remove_all(dir_); }
    std::string environment() const { return "CALHOST_MODULE_DIR=" + dir_.string(); }

private:
    std::filesystem::path dir_;
};

std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

TEST(CalhostEdges, FilesThatCannotBeReadExitWithTwoAndSayWhy) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("calhost_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "locked") << "INTTEST('DAY')\n";
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::none);
    const bool can_lock = ::access((dir / "locked").c_str(), R_OK) != 0;  // not for root

    struct Case {
        std::string file;
        std::string reason;
    };
    std::vector<Case> cases = {{dir.string(), dir.string() + " is a folder"},
                               {(dir / "none").string(), (dir / "none").string() + " does not exist"}};
    if (can_lock) cases.push_back({(dir / "locked").string(), "cannot read " + (dir / "locked").string() + ": "});
    for (const Case& c : cases) {
        const Outcome run = calhost({"INTTEST('DAY')", "--file", c.file});
        EXPECT_EQ(run.exit_status, 2) << c.file;
        EXPECT_TRUE(run.out.empty()) << run.out;  // nothing is evaluated
        EXPECT_EQ(run.err.rfind("calhost: --file " + c.reason, 0), 0u) << run.err;
    }
    std::filesystem::remove_all(dir);
}

TEST(CalhostEdges, AFailedWriteOfTheResultsExitsNonzero) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"INTTEST('DAY')"}, std::vector<std::string>{"-"}}) {
        RunSetting setting;
        setting.output = "/dev/full";
        setting.input = std::string(20000, '\n') + "INTTEST('DAY')\nINTTEST('WEEK')\n";
        const Outcome run = calhost(args, setting);
        EXPECT_EQ(run.exit_status, 3) << args[0];
        EXPECT_NE(run.err.find("calhost: cannot write the results to standard output: No space left on device"),
                  std::string::npos) << run.err;
        EXPECT_EQ(count(run.err, "cannot write"), 1u);
    }
}

TEST(CalhostEdges, DoubleDashEndsTheOptions) {
    const struct {
        std::vector<std::string> args;
        int exit_status;
        const char* out;
    } cases[] = {
        {{"--", "--pretty"}, 1, "ERROR usage expected a function name in '--pretty'\n"},
        {{"--pretty", "--", "INTTEST('DAY')"}, 0, "INTTEST(\"DAY\") = 1\n"},
        {{"--", "INTTEST('DAY')", "-", "--file"}, 1,
         "1\n0\nERROR usage expected a function name in '--file'\n"},
    };
    for (const auto& c : cases) {
        const Outcome run = calhost(c.args, "INTTEST('XYZ')\n");
        EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(CalhostEdges, UsageLinesQuoteAtMost80CharactersAndNoControlBytes) {
    using namespace std::string_literals;
    const std::string long_name(300, 'X');
    const std::string long_word(300, 'W');
    const struct {
        std::string call;
        std::string expected;
    } cases[] = {
        {"INTTEST(1e400)", "ERROR usage argument 1: number 1e400 is too large for a double (overflow)"},
        {"INTTEST(-1e999)", "ERROR usage argument 1: number -1e999 is too large for a double (overflow)"},
        {"INTTEST(1e-400)", "ERROR usage argument 1: number 1e-400 is too close to zero for a double (underflow)"},
        {"INTTEST(" + long_word + ")", "ERROR usage argument 1: bad literal " + long_word.substr(0, 80) + "..."},
        {long_name + "(1)", "ERROR usage unknown function " + long_name.substr(0, 80) + "..."},
        {"INTTEST(1) " + long_word, "ERROR usage unexpected characters after ')': " + long_word.substr(0, 80) + "..."},
        {std::string("INTTEST(A\x01\x1b\x7f)"), "ERROR usage argument 1: bad literal A\\x01\\x1B\\x7F"},
        {"INTTEST(\"a\0b\", 1)"s, "ERROR usage INTTEST takes 1 argument, 2 given"},
        {"INT\0TEST('a')"s, "ERROR usage expected '(' after INT"},
    };
    std::string input;
    std::string expected;
    for (const auto& c : cases) {
        // On the command line (where no NUL can be passed) and from standard input.
        if (c.call.find('\0') == std::string::npos) {
            const Outcome run = calhost({c.call});
            EXPECT_EQ(run.exit_status, 1);
            EXPECT_EQ(run.out, c.expected + "\n");
        }
        input += c.call + "\n";
        expected += c.expected + "\n";
    }
    const Outcome run = calhost({"-"}, input);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, expected);
}

// What a function answers reaches standard output with its control bytes escaped, in
// results, in error quotes and in the pretty echo alike.
TEST(CalhostEdges, ControlBytesNeverReachStandardOutputRaw) {
    const StandinModules standin;
    RunSetting setting;
    setting.environment = {standin.environment()};
    using namespace std::string_literals;
    setting.input = "INTSHIFT('a\0b\tc\x1b[31m\x7f' )\nINTSHIFT('plain \xc3\xa9')\n"s;
    Outcome run = calhost({"-"}, setting);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "a\\x00b\\x09c\\x1B[31m\\x7F\nplain \xc3\xa9\n");

    run = calhost({"--pretty", "-"}, setting);
    EXPECT_EQ(run.out,
              "INTSHIFT(\"a\\x00b\\x09c\\x1B[31m\\x7F\") = \"a\\x00b\\x09c\\x1B[31m\\x7F\"\n"
              "INTSHIFT(\"plain \xc3\xa9\") = \"plain \xc3\xa9\"\n");
}

// Each journal entry of a call goes to standard error once, and the journal is emptied
// after every call, so a batch prints nothing twice.
TEST(CalhostEdges, JournalEntriesArePrintedOnceEach) {
    const StandinModules standin;
    RunSetting setting;
    setting.environment = {standin.environment()};
    setting.input = "INTTEST('first')\nINTTEST('second')\nINTTEST('third')\n";
    const Outcome run = calhost({"-"}, setting);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "5\n6\n5\n");
    EXPECT_EQ(run.err,
              "diagnostic: standin diagnostic first\n"
              "log: standin log first\n"
              "diagnostic: standin diagnostic second\n"
              "log: standin log second\n"
              "diagnostic: standin diagnostic third\n"
              "log: standin log third\n");
}

// A folder of modules that cannot serve is an error of the environment: the reason goes to
// standard error once and calhost exits with 2. A folder that is not there stops calhost
// before any call; a module that is there but cannot be loaded, or does not register its
// function, stops it at the first call that needs it.
TEST(CalhostEdges, ModulesThatCannotBeLoadedExitWithTwoAndSayWhy) {
    const e2e::ScratchFolder modules("calhost_bad_modules");
    const std::filesystem::path dir = modules.path();
    std::ofstream(dir / "plain_file") << "not a folder\n";
    std::ofstream(dir / "nesting.so") << "not a module\n";
    std::filesystem::copy_file(std::string(CAL_TEST_MODULE_DIR) + "/test_module_fault1.so", dir / "shift_name.so");
    // The stand-in registers INTSHIFT and INTTEST, not INTFMT.
    std::filesystem::copy_file(std::string(CAL_TEST_MODULE_DIR) + "/test_module_standin.so", dir / "format_advice.so");
    std::filesystem::create_symlink(std::string(CAL_MODULE_DIR) + "/name_check.so", dir / "name_check.so");
    const struct {
        std::string folder;
        std::vector<std::string> calls;
        std::string out;
        std::string err_start;  // the last line of standard error begins with it
    } cases[] = {
        {"/nonexistent/modules", {"INTSHIFT('MONTH')", "INTSHIFT('QTR')"}, "",
         "calhost: the folder of the modules /nonexistent/modules does not exist"},
        {(dir / "plain_file").string(), {"INTTEST('DAY')"}, "",
         "calhost: the folder of the modules " + (dir / "plain_file").string() + " is not a folder"},
        {dir.string(), {"INTTEST('DAY')", "INTNEST('DAY', 'DAY')", "INTTEST('WEEK')"}, "1\n",
         "calhost: cannot load " + (dir / "nesting.so").string() + ": "},
        {dir.string(), {"INTSHIFT('MONTH')", "INTTEST('WEEK')"}, "",
         "calhost: cannot load " + (dir / "shift_name.so").string() + ": "},
        {dir.string(), {"INTTEST('DAY')", "INTFMT('QTR', 'L')", "INTTEST('WEEK')"}, "1\n",
         "calhost: " + (dir / "format_advice.so").string() + " does not register INTFMT"},
    };
    for (const auto& c : cases) {
        RunSetting setting;
        setting.environment = {"CALHOST_MODULE_DIR=" + c.folder};
        setting.input = "INTTEST('DAY')\n";
        std::vector<std::string> args = c.calls;
        args.push_back("-");  // standard input is not read after the stop
        const Outcome run = calhost(args, setting);
        EXPECT_EQ(run.exit_status, 2) << c.err_start;
        EXPECT_EQ(run.out, c.out) << c.err_start;
        EXPECT_EQ(count(run.err, "calhost: "), 1u) << run.err;
        const std::size_t last_line = run.err.rfind('\n', run.err.size() - 2);
        const std::string last = run.err.substr(last_line == std::string::npos ? 0 : last_line + 1);
        EXPECT_EQ(last.rfind(c.err_start, 0), 0u) << run.err;
    }
}

}  // namespace

namespace {

// Text from a call reaches standard error escaped as on standard output: the unknown
// name of the holiday note is shown with \x1B, never as a raw escape byte.
TEST(CalhostEdges, ControlBytesNeverReachStandardErrorRaw) {
    const Outcome run = calhost({"-"}, "HOLIDAY(\"X\x1b[31m\r\", 2021)\n");
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "ERROR 120836 CALL_ARG_INVALID flagged=1\n");
    EXPECT_NE(run.err.find("X\\x1B[31m\\x0D"), std::string::npos) << run.err;
    for (const char c : run.err) {
        EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F))
            << "raw control byte " << static_cast<int>(c) << " in " << run.err;
    }
}

// A reader that went away (calhost ... | head -0) ends calhost with 3, as a full disk
// does, not by the signal.
TEST(CalhostEdges, AClosedPipeExitsWithThree) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);  // nobody will read
    RunSetting setting;
    setting.output_fd = ends[1];
    const Outcome run = calhost({"INTTEST('DAY')", "INTTEST('WEEK')"}, setting);
    ::close(ends[1]);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 3) << run.err;
    EXPECT_NE(run.err.find("calhost: cannot write the results to standard output"), std::string::npos) << run.err;
}

// The same note made several times by one call is printed once with its count; a second
// call prints it again, once.
TEST(CalhostEdges, RepeatedNotesOfOneCallArePrintedOnceWithTheirCount) {
    const e2e::ScratchFolder library("calhost_notes");
    std::ofstream(library.path() / "empty.csv") << "BEGIN\n";  // a header without rows
    const Outcome run = calhost({"--libname", "REF=" + library.path().string(), "--option",
                                 "INTERVALDS=EMPTY=REF.EMPTY", "INTTEST('EMPTY')", "INTTEST('EMPTY')"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "0\n0\n");
    std::vector<std::string> lines;
    std::istringstream in(run.err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    // Each call prints the same lines, none twice, and at least one of them with a count.
    ASSERT_EQ(lines.size() % 2, 0u) << run.err;
    const std::vector<std::string> first(lines.begin(), lines.begin() + lines.size() / 2);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + lines.size() / 2, lines.end()), first) << run.err;
    std::vector<std::string> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << run.err;
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](const std::string& line) {
        return line.find("0x8000080B") != std::string::npos && line.size() > 7 &&
               line.compare(line.size() - 7, 7, " times)") == 0;
    })) << run.err;
}

// WORK is the host's in-memory library: a folder for it is refused as a bad libref is,
// before the folder is looked at.
TEST(CalhostNotes, WorkCannotBeMappedToAFolder) {
    for (const std::string mapping : {"WORK=/tmp", "work=/nonexistent/folder"}) {
        const Outcome run = calhost({"--libname", mapping, "--option", "EVENTDS=(HOLS)", "HOLIDAY('HOLS', 2021)"});
        EXPECT_EQ(run.exit_status, 2) << mapping;
        EXPECT_TRUE(run.out.empty()) << mapping;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
                  "calhost: --libname WORK: WORK is the host's in-memory library and cannot be mapped to a folder");
        EXPECT_NE(run.err.find("usage: calhost"), std::string::npos);
    }
}

// Lines of standard error: each line with its line break, all of them `calls` times (once
// per call).
std::string joined(const std::vector<std::string>& lines, int calls = 1) {
    std::string text;
    for (int call = 0; call < calls; ++call) {
        for (const std::string& line : lines) text += line + "\n";
    }
    return text;
}

// Event data sets that cannot be found or read are skipped as before, each with a host note
// naming it and the file looked for or the line that could not be read, once per call.
TEST(CalhostNotes, DataSetsThatCannotBeFoundOrReadAreNamed) {
    const e2e::ScratchFolder library("calhost_unread");
    const std::string dir = library.path().string();
    std::ofstream(library.path() / "hols.csv") << "_NAME_,_STARTDATE_\nOK,2021-06-01\n";
    std::ofstream(library.path() / "bad.csv") << "_NAME_,_STARTDATE_\n\"BAD,2021-01-01\n";
    std::ofstream(library.path() / "noname.csv") << "NAME,_STARTDATE_\nX,2021-01-01\n";
    const Outcome run =
        calhost({"--libname", "REF=" + dir, "--option",
                 "EVENTDS=(REF.HOLZ REF2.HOLS HOLS REF.BAD REF.NONAME REF.HOLZ REF.HOLS)", "HOLIDAY('OK', 2021)",
                 "HOLIDAY('BAD', 2021)"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "22432\nERROR 120836 CALL_ARG_INVALID flagged=1\n");
    const std::vector<std::string> notes = {
        "host note: the data set REF.HOLZ cannot be opened: there is no file " + dir + "/holz.csv",
        "host note: the data set REF2.HOLS cannot be opened: no library is assigned to the libref REF2",
        "host note: the data set WORK.HOLS cannot be opened: the in-memory library WORK holds no member HOLS",
        "host note: the data set REF.BAD cannot be read: " + dir +
            "/bad.csv, line 2: a quoted cell begins on this line and is never closed",
        "host note: the data set REF.NONAME is closed without a row read: it has no variable _NAME_, which a module "
        "looked for",
    };
    std::vector<std::string> second = notes;
    second.push_back("note 1023/352: NOTE: HOLIDAY: the holiday or event BAD is not defined.");
    EXPECT_EQ(run.err, joined(notes) + joined(second));

    // A custom interval's data set that is not there.
    const Outcome interval = calhost({"--libname", "REF=" + dir, "--option", "INTERVALDS=FY=REF.FYZ",
                                      "INTTEST('FY')", "INTTEST('FY')"});
    EXPECT_EQ(interval.exit_status, 0) << interval.err;
    EXPECT_EQ(interval.out, "0\n0\n");
    EXPECT_EQ(interval.err, joined({"host note: the data set REF.FYZ cannot be opened: there is no file " + dir +
                                             "/fyz.csv",
                                         "status 0x80008103 (data set not found)"},
                                        2));
}

// A date the calendar does not have is a missing value with a note, and the column stays
// numeric; a US-style date keeps the column text, which the module leaves unread, with a
// note naming the cell.
TEST(CalhostNotes, ADateOutsideTheCalendarSpoilsOnlyItsCell) {
    const e2e::ScratchFolder library("calhost_dates");
    std::ofstream(library.path() / "old.csv") << "_NAME_,_STARTDATE_,_DUR_AFTER_\nOLD,1500-06-01,0\nOK,2021-06-01,0\n";
    std::ofstream(library.path() / "us.csv") << "_NAME_,_STARTDATE_,_DUR_AFTER_\nUS,12/25/2021,0\nOK,2021-06-01,0\n";
    const Outcome old = calhost({"--libname", "REF=" + library.path().string(), "--option", "EVENTDS=(REF.OLD)",
                                 "HOLIDAY('OK', 2021)", "HOLIDAY('OLD', 2021)"});
    EXPECT_EQ(old.exit_status, 0) << old.err;
    EXPECT_EQ(old.out, "22432\n.\n");
    const std::string note =
        "host note: the data set REF.OLD: line 2, column _STARTDATE_: 1500-06-01 is no valid date or datetime (the "
        "calendar runs from 1582-01-01 to 20000-12-31); it is read as a missing value";
    EXPECT_EQ(old.err, joined({note}) + joined({note, "note 1023/354: NOTE: HOLIDAY: the event OLD cannot be evaluated."}));
    const Outcome us = calhost({"--libname", "REF=" + library.path().string(), "--option", "EVENTDS=(REF.US)",
                                "HOLIDAY('OK', 2021)", "HOLIDAY('OK', 2021)"});
    EXPECT_EQ(us.exit_status, 0) << us.err;
    EXPECT_EQ(us.out, ".\n.\n");
    EXPECT_EQ(us.err, joined({"host note: the data set REF.US: the column _STARTDATE_ is read as text, which the "
                              "module that looked it up does not read, so it reads nothing from it: its cell "
                              "12/25/2021 on line 2 is neither a number nor an ISO date (such as 2021-12-25)",
                              "note 1023/354: NOTE: HOLIDAY: the event OK cannot be evaluated."},
                             2));
}

// A column that the holiday functions look up and leave unread because it has the other
// type is named with the type it is read as; a "$" header format keeps a column of names
// that look like numbers text. A column the module reads as it is (names and numbers) is
// not noted, nor one of only empty cells and ".".
TEST(CalhostNotes, AColumnOfTheOtherTypeIsNamed) {
    const e2e::ScratchFolder library("calhost_types");
    const std::string dir = library.path().string();
    std::ofstream(library.path() / "years.csv") << "_NAME_,_STARTDATE_\n2021,2021-06-01\n1999,2021-03-01\n";
    std::ofstream(library.path() / "kept.csv") << "_NAME_:$32.,_STARTDATE_\n2021,2021-06-01\n1999,2021-03-01\n";
    std::ofstream(library.path() / "mixed.csv")
        << "_NAME_,_STARTDATE_,_KEYNAME_\nGOOD,2021-06-01,\n1999,2021-03-01,.\n";  // no key: nothing to note
    std::ofstream(library.path() / "locs.csv") << "_NAME_,_LOCALE_,_STARTDATE_\nX,1,2021-06-01\nX,2,2021-03-01\n";
    std::ofstream(library.path() / "locs2.csv")
        << "_NAME_,_LOCALE_:$,_STARTDATE_\nX,1,2021-06-01\nX,2,2021-03-01\n";
    std::ofstream(library.path() / "keys.csv") << "_NAME_,_KEYNAME_\nK,1\n";
    const struct {
        const char* eventds;
        const char* call;
        std::string out;
        std::vector<std::string> err;
    } cases[] = {
        {"REF.YEARS", "HOLIDAY('2021', 2021)", "ERROR 120836 CALL_ARG_INVALID flagged=1\n",
         {"host note: the data set REF.YEARS: the column _NAME_ is read as numeric, which the module that looked it up "
          "does not read, so it reads nothing from it; the header cell _NAME_:$ makes the column text",
          "note 1023/352: NOTE: HOLIDAY: the holiday or event 2021 is not defined."}},
        {"REF.KEPT", "HOLIDAY('2021', 2021)", "22432\n", {}},
        {"REF.MIXED", "HOLIDAY('1999', 2021)", "22340\n", {}},
        {"REF.LOCS", "HOLIDAY('X', 2021, '1')", "22340\n",
         {"host note: the data set REF.LOCS: the column _LOCALE_ is read as numeric, which the module that looked it "
          "up does not read, so it reads nothing from it; the header cell _LOCALE_:$ makes the column text"}},
        {"REF.LOCS2", "HOLIDAY('X', 2021, '1')", "22432\n", {}},
        {"REF.KEYS", "HOLIDAY('K', 2021)", ".\n",
         {"host note: the data set REF.KEYS: the column _KEYNAME_ is read as numeric, which the module that looked it "
          "up does not read, so it reads nothing from it; the header cell _KEYNAME_:$ makes the column text",
          "note 1023/354: NOTE: HOLIDAY: the event K cannot be evaluated."}},
    };
    for (const auto& c : cases) {
        const Outcome run = calhost({"--libname", "REF=" + dir, "--option", std::string("EVENTDS=(") + c.eventds + ")",
                                     c.call, c.call});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.out, c.out + c.out) << c.eventds;
        EXPECT_EQ(run.err, joined(c.err, 2)) << c.eventds;
    }

    // A custom interval's SEASON of text is left unread: one season a year. The interval is
    // loaded once, by the first call.
    std::ofstream(library.path() / "fy.csv") << "BEGIN,END,SEASON\n2020-07-01,2021-06-30,H1\n"
                                                "2021-07-01,2022-06-30,H2\n";
    const Outcome interval =
        calhost({"--libname", "REF=" + dir, "--option", "INTERVALDS=FY=REF.FY", "INTTEST('FY')", "INTSEAS('FY')"});
    EXPECT_EQ(interval.exit_status, 0) << interval.err;
    EXPECT_EQ(interval.out, "1\n1\n");
    EXPECT_EQ(interval.err, joined({"host note: the data set REF.FY: the column SEASON is read as text, which the "
                                    "module that looked it up does not read, so it reads nothing from it: its cell H1 "
                                    "on line 2 is neither a number nor an ISO date (such as 2021-12-25)"}));
}

// A column named twice is read from its first occurrence, with a note; a note's line is
// counted as the CSV library ends rows, here with a lone CR.
TEST(CalhostNotes, ColumnsNamedTwiceAndLinesEndedByCr) {
    const e2e::ScratchFolder library("calhost_twice");
    std::ofstream(library.path() / "twice.csv") << "_NAME_,_STARTDATE_,_STARTDATE_\nD,2021-06-01,2021-03-01\n";
    std::ofstream(library.path() / "mac.csv") << "_NAME_,_STARTDATE_\rOK,2021-06-01\r\nOLD,1500-06-01\r";
    const Outcome run = calhost({"--libname", "REF=" + library.path().string(), "--option",
                                 "EVENTDS=(REF.TWICE REF.MAC)", "HOLIDAY('D', 2021)", "HOLIDAY('OK', 2021)"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "22432\n22432\n");
    EXPECT_EQ(run.err, joined({"host note: the data set REF.MAC: line 3, column _STARTDATE_: 1500-06-01 is no valid "
                               "date or datetime (the calendar runs from 1582-01-01 to 20000-12-31); it is read as a "
                               "missing value",
                               "host note: the data set REF.TWICE has 2 columns named _STARTDATE_ (columns 2 and 3 of "
                               "its header): the first, column 2, is read"},
                              2));
}

// Lines of standard error, without their line breaks.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Whether the line holds every one of the texts.
bool holds_all(const std::string& line, const std::vector<std::string>& texts) {
    return std::all_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return line.find(text) != std::string::npos; });
}

// INTERVALDS with more entries than the 20 looked up by name: every entry answers from its
// own table, and only a name written from one beyond them is wrong (C21 of four seasons
// gives the cycle C24, C2's name times 4). One note per call names those entries.
TEST(CalhostNotes, IntervaldsEntriesBeyondTheTwentiethAreNamed) {
    const e2e::ScratchFolder library("calhost_entries");
    std::string value = "INTERVALDS=";
    for (int i = 1; i <= 21; ++i) {
        std::ofstream(library.path() / ("c" + std::to_string(i) + ".csv"))
            << (i < 21 ? "BEGIN:DATE9.,END,SEASON\n2021-01-01,2021-06-30,1\n2021-07-01,2021-12-31,2\n"
                       : "BEGIN:DATE9.,END,SEASON\n2021-01-01,2021-03-31,1\n2021-04-01,2021-06-30,2\n"
                         "2021-07-01,2021-09-30,3\n2021-10-01,2021-12-31,4\n");
        value += "C" + std::to_string(i) + "=REF.C" + std::to_string(i) + " ";
    }
    const Outcome run = calhost({"--libname", "REF=" + library.path().string(), "--option", value,
                                 "INTSEAS('C20')", "INTTEST('C21')", "INTSEAS('C21')", "INTCYCLE('C21')"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "2\n1\n4\nC24\n");
    const std::vector<std::string> lines = lines_of(run.err);
    ASSERT_EQ(lines.size(), 4u) << run.err;
    for (const std::string& line : lines) {
        EXPECT_EQ(line, lines[0]);
        EXPECT_TRUE(line.starts_with("host note: ") && holds_all(line, {"INTERVALDS", "21", "20", "C21=REF.C21"}))
            << line;
    }
}

// Data-set names that no data set can have (a libref over 8 characters, a member over 32
// or none), which the modules refuse before the host sees them: each is named once per
// call when the option is handed out. The other data sets are read as before.
TEST(CalhostNotes, NamesNoDataSetCanHaveAreNamed) {
    const e2e::ScratchFolder library("calhost_refused");
    std::ofstream(library.path() / "fest.csv") << "_NAME_,_STARTDATE_\nFEST,2021-06-01\n";
    std::ofstream(library.path() / "fy.csv") << "BEGIN:DATE9.,END,SEASON\n2021-01-01,2021-12-31,1\n";
    const std::string member33(33, 'M');
    const Outcome events =
        calhost({"--libname", "REF=" + library.path().string(), "--option",
                 "EVENTDS=(TooLongRef.fest REF. REF." + member33 + " REFERENC.FEST2 REF.FEST NODEFAULTS)",
                 "HOLIDAY('FEST', 2021)", "HOLIDAY('CHRISTMAS', 2021)"});
    EXPECT_EQ(events.exit_status, 0) << events.err;
    EXPECT_EQ(events.out, "22432\nERROR 120836 CALL_ARG_INVALID flagged=1\n");
    const std::vector<std::vector<std::string>> named = {
        {"EVENTDS", "TOOLONGREF.FEST", "libref", "8"}, {"EVENTDS", "REF."}, {"EVENTDS", "REF." + member33, "32"}};
    std::vector<std::string> lines = lines_of(events.err);
    // Each call: the three notes, then the host's open noting REFERENC.FEST2 (a libref of 8
    // characters reaches the host, and no folder is mapped to it); the second call also
    // HOLIDAY's own note on CHRISTMAS.
    ASSERT_EQ(lines.size(), 9u) << events.err;
    for (int call = 0; call < 2; ++call) {
        for (std::size_t i = 0; i < named.size(); ++i) {
            const std::string& line = lines[4 * call + i];
            EXPECT_TRUE(line.starts_with("host note: ") && holds_all(line, named[i])) << line;
        }
        const std::string& opened = lines[4 * call + 3];
        EXPECT_TRUE(holds_all(opened, {"REFERENC.FEST2"}) && !holds_all(opened, {"EVENTDS"})) << opened;
    }
    EXPECT_TRUE(lines[8].starts_with("note 1023/352: ")) << lines[8];

    const Outcome intervals = calhost({"--libname", "REF=" + library.path().string(), "--option",
                                       "INTERVALDS=(fq=ref. FY=TOOLONGREF.FY FZ=REF.FY)", "INTTEST('FY')",
                                       "INTTEST('FQ')", "INTTEST('FZ')"});
    EXPECT_EQ(intervals.exit_status, 0) << intervals.err;
    EXPECT_EQ(intervals.out, "0\n0\n1\n");
    lines = lines_of(intervals.err);
    // The first call registers the entries; a later call that reads the option again (to
    // look a name up among the entries) notes them again.
    ASSERT_GE(lines.size(), 3u) << intervals.err;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i] == lines[0] || lines[i] == lines[1]) << lines[i];
    }
    EXPECT_TRUE(lines[0].starts_with("host note: ") && holds_all(lines[0], {"INTERVALDS", "FQ=REF."})) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("host note: ") && holds_all(lines[1], {"INTERVALDS", "FY=TOOLONGREF.FY", "8"}))
        << lines[1];
    // The module's own report of the entries it did not register, once with its count.
    EXPECT_TRUE(lines[2].starts_with("status 0x8001C80B ")) << lines[2];
}

// An EVENTDS value longer than the 256 bytes the modules read is not read at all: no
// event data set of it, and the built-in holidays stay on although it holds NODEFAULTS.
// The note gives its length.
TEST(CalhostNotes, AnEventdsValueTooLongForTheModulesIsNamedWithItsLength) {
    const e2e::ScratchFolder library("calhost_long");
    std::ofstream(library.path() / "fest.csv") << "_NAME_,_STARTDATE_\nFEST,2021-06-01\n";
    std::string value = "(NODEFAULTS";
    while (value.size() < 250) value += " REF.FEST";
    for (const std::size_t length : {256u, 257u}) {
        std::string option = value;
        option.resize(length - 1, ' ');
        option += ')';
        const Outcome run = calhost({"--libname", "REF=" + library.path().string(), "--option", "EVENTDS=" + option,
                                     "HOLIDAY('FEST', 2021)", "HOLIDAY('CHRISTMAS', 2021)"});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        if (length == 256) {
            EXPECT_EQ(run.out, "22432\nERROR 120836 CALL_ARG_INVALID flagged=1\n");
            EXPECT_EQ(run.err.find("host note"), std::string::npos) << run.err;
            continue;
        }
        EXPECT_EQ(run.out, "ERROR 120836 CALL_ARG_INVALID flagged=1\n22639\n");
        const std::vector<std::string> lines = lines_of(run.err);
        ASSERT_EQ(lines.size(), 3u) << run.err;
        EXPECT_TRUE(lines[0].starts_with("host note: ") && holds_all(lines[0], {"EVENTDS", "257", "256"})) << lines[0];
        EXPECT_TRUE(lines[1].starts_with("note 1023/352: ")) << lines[1];
        EXPECT_EQ(lines[2], lines[0]);
    }
}

// cmake --install puts calhost in bin/ and the twelve modules in lib/; the installed
// calhost answers from the installed modules.
TEST(CalhostInstall, AnInstalledTreeAnswersThroughItsOwnCalhost) {
    const e2e::ScratchFolder prefix("calhost_install");
    const Outcome install =
        e2e::run_program(CAL_CMAKE_COMMAND, {"--install", CAL_BINARY_DIR, "--prefix", prefix.path().string()});
    ASSERT_EQ(install.exit_status, 0) << install.out << install.err;
    std::vector<std::string> modules;
    for (const auto& file : std::filesystem::directory_iterator(prefix.path() / "lib")) {
        modules.push_back(file.path().filename().string());
    }
    std::sort(modules.begin(), modules.end());
    std::vector<std::string> expected;
    for (const char* deliverable : deliverables::kDeliverables) expected.push_back(std::string(deliverable) + ".so");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(modules, expected);

    RunSetting setting;
    setting.environment = {"CALHOST_MODULE_DIR=" + (prefix.path() / "lib").string()};
    const Outcome run = e2e::run_program((prefix.path() / "bin" / "calhost").string(),
                                         {"INTSHIFT('MONTH3.2')", "HOLIDAY('EASTER', 2021)"}, setting);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "MONTH\n22374\n");

    // Without the variable the installed calhost loads the lib/ beside its bin/.
    const Outcome plain = e2e::run_program((prefix.path() / "bin" / "calhost").string(), {"INTTEST('NONE2')"});
    EXPECT_EQ(plain.exit_status, 0) << plain.err;
    EXPECT_EQ(plain.out, "0\n");
}

// calhost.sh on a tree whose build is up to date runs calhost at once: nothing on
// standard error, no build. A bad CAL_JOBS is refused in one line before anything else.
TEST(CalhostScript, AnUpToDateTreeRunsWithoutBuilding) {
    const std::string script = std::string(CAL_SOURCE_DIR) + "/calhost.sh";
    RunSetting setting;
    setting.environment = {std::string("CALHOST_BUILD_DIR=") + CAL_BINARY_DIR, "CAL_JOBS=2"};
    // The first run may build (the build folder has no mark of a build through the script
    // yet); it builds nothing that the test's own build did not.
    Outcome run = e2e::run_program(script, {"INTTEST('DAY')"}, setting);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    run = e2e::run_program(script, {"INTTEST('DAY')", "INTSHIFT('QTR')"}, setting);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "1\nMONTH\n");
    EXPECT_EQ(run.err, "");

    for (const char* jobs : {"abc", "0", "257", "99999", "-1"}) {
        setting.environment = {std::string("CALHOST_BUILD_DIR=") + CAL_BINARY_DIR, std::string("CAL_JOBS=") + jobs};
        run = e2e::run_program(script, {"INTTEST('DAY')"}, setting);
        EXPECT_EQ(run.exit_status, 2) << jobs;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("calhost.sh: CAL_JOBS must be a whole number from 1 to 256, not '") + jobs + "'\n");
    }
}

}  // namespace

namespace {

// A member that cannot be used says why on standard error, each kind with its own status;
// a member with a byte-order mark is read as any other.
TEST(CalhostEdges, MembersThatCannotBeReadSayWhy) {
    const e2e::ScratchFolder library("calhost_members");
    std::ofstream(library.path() / "marked.csv") << "\xEF\xBB\xBF" "BEGIN\n2021-01-01\n2022-01-01\n";
    std::filesystem::create_directories(library.path() / "folder.csv");
    ASSERT_EQ(::mkfifo((library.path() / "pipe.csv").c_str(), 0600), 0);
    const struct {
        const char* member;
        const char* out;
        const char* status;  // on standard error, or null for none
    } cases[] = {
        {"MARKED", "1\n", nullptr},
        {"FOLDER", "0\n", "status 0x80008109 (the data set cannot be read)"},
        {"PIPE", "0\n", "status 0x80008109 (the data set cannot be read)"},
        {"ABSENT", "0\n", "status 0x80008103 (data set not found)"},
    };
    for (const auto& c : cases) {
        const Outcome run = calhost({"--libname", "REF=" + library.path().string(), "--option",
                                     std::string("INTERVALDS=FY=REF.") + c.member, "INTTEST('FY')"});
        EXPECT_EQ(run.exit_status, 0) << c.member << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.member;
        if (c.status == nullptr) {
            EXPECT_EQ(run.err, "") << c.member;
        } else {
            EXPECT_NE(run.err.find(c.status), std::string::npos) << c.member << ": " << run.err;
        }
    }
}

}  // namespace
