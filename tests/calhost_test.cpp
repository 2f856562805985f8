// The calhost program run as people run it: calls on the command line, from a file and
// from standard input; its output lines, error lines and exit status.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int exit_status = -1;
    std::string out;
    std::string err;
};

std::string quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs calhost with the arguments, standard input from `input`.
Outcome calhost(const std::vector<std::string>& args, const std::string& input = "") {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("calhost_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "in") << input;
    std::string command = quote(CAL_CALHOST);
    for (const std::string& arg : args) command += " " + quote(arg);
    command += " <" + quote((dir / "in").string()) + " >" + quote((dir / "out").string()) + " 2>" +
               quote((dir / "err").string());
    Outcome run;
    const int status = std::system(command.c_str());
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = slurp(dir / "out");
    run.err = slurp(dir / "err");
    std::filesystem::remove_all(dir);
    return run;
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
        {"INTCYCLE(\"MONTH\")", "ERROR usage INTCYCLE is not yet built"},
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
