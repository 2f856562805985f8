// Holiday calls through calhost over a folder of CSV members: the folder mapped to the
// libref MYLIB, EVENTDS as given, the calls one a line on standard input.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/testing/csv_folder.h"
#include "tests/run_program.h"

namespace calhost_rows {

// One calhost run of `calls` (one a line), with `options` (more calhost options) before them.
inline e2e::RunOutcome run_calls(const refhost::CsvFolder& folder, const std::string& eventds,
                                 const std::string& calls, const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {"--libname", "MYLIB=" + folder.path.string(), "--option", "EVENTDS=" + eventds};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("-");
    return e2e::run_program(CAL_CALHOST, args, {.input = calls});
}

struct Row {
    const char* call;
    const char* answer;  // calhost's output line
};

// The rows' calls in one run: exit status 0, each row's answer on its line and nothing more.
// `err`, when given, receives standard error.
inline void expect_rows(const refhost::CsvFolder& folder, const std::string& eventds, const std::vector<Row>& rows,
                        std::string* err = nullptr) {
    std::string calls;
    for (const Row& row : rows) calls += std::string(row.call) + '\n';
    const e2e::RunOutcome run = run_calls(folder, eventds, calls);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    for (const Row& row : rows) {
        if (!std::getline(lines, line)) line = "(no answer)";
        EXPECT_EQ(line, row.answer) << row.call;
    }
    EXPECT_FALSE(std::getline(lines, line)) << "more lines than calls: " << line;
    if (err != nullptr) *err = run.err;
}

// The same over a folder of its own holding `fixture` as member H (EVENTDS=(MYLIB.H)).
inline void expect_rows(const char* fixture, const std::vector<Row>& rows, std::string* err = nullptr) {
    refhost::CsvFolder folder("rows");
    folder.write("h.csv", fixture);
    expect_rows(folder, "(MYLIB.H)", rows, err);
}

}  // namespace calhost_rows
