// The README's examples are checked against what the program prints, so that they cannot
// drift from it:
//   - every example session (a fenced block of "$ command" lines, each followed by the
//     lines it prints) runs through bash in a scratch folder that stands for the top of the
//     repository: ./calhost.sh runs the built calhost and examples/ is the repository's own
//     folder of example files, so "$ cat examples/..." must show a file as it is, and
//     every file of that folder must be named by some example command;
//   - every row of the function reference (a table with the columns "Example" and
//     "Prints") is one call whose only output line must be the one shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modules/common/deliverables.h"
#include "tests/run_program.h"

namespace {

std::vector<std::string> readme_lines() {
    std::ifstream in(std::string(CAL_SOURCE_DIR) + "/README.md");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Example {
    std::string command;   // as bash reads it, continuation lines joined
    std::string expected;  // the lines shown after it, each ending with a line break
    std::size_t line = 0;  // where the command stands in the README (1-based)
};

// The "$ command" lines of the README's fenced blocks, each with the lines it shows.
std::vector<Example> sessions(const std::vector<std::string>& lines) {
    std::vector<Example> examples;
    bool fenced = false;
    bool in_session = false;  // a command of this block was seen: what follows is its output
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
            in_session = false;
            continue;
        }
        if (!fenced) continue;
        if (line.rfind("$ ", 0) == 0) {
            Example example{line.substr(2), {}, i + 1};
            // A command continued on the next line ends with a backslash; bash joins them.
            while (!example.command.empty() && example.command.back() == '\\' && i + 1 < lines.size()) {
                example.command += "\n" + lines[++i];
            }
            examples.push_back(example);
            in_session = true;
        } else if (in_session) {
            examples.back().expected += line + "\n";
        }
    }
    return examples;
}

// The text between the first pair of backticks of a table cell, or empty.
std::string code_of(const std::string& cell) {
    const std::size_t open = cell.find('`');
    const std::size_t close = open == std::string::npos ? open : cell.find('`', open + 1);
    return close == std::string::npos ? std::string() : cell.substr(open + 1, close - open - 1);
}

std::vector<std::string> cells_of(const std::string& row) {
    std::vector<std::string> cells;
    std::stringstream in(row);
    std::string cell;
    std::getline(in, cell, '|');  // before the first bar
    while (std::getline(in, cell, '|')) cells.push_back(cell);
    return cells;
}

struct ReferenceRow {
    std::string call;
    std::string prints;
    std::size_t line = 0;
};

// The rows of the tables whose header names the columns Example and Prints.
std::vector<ReferenceRow> reference_rows(const std::vector<std::string>& lines) {
    std::vector<ReferenceRow> rows;
    int example = -1, prints = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("|", 0) != 0) {
            example = prints = -1;
            continue;
        }
        const std::vector<std::string> cells = cells_of(lines[i]);
        if (example < 0) {
            for (std::size_t c = 0; c < cells.size(); ++c) {
                if (cells[c].find("Example") != std::string::npos) example = static_cast<int>(c);
                if (cells[c].find("Prints") != std::string::npos) prints = static_cast<int>(c);
            }
            if (example < 0 || prints < 0) example = prints = -1;
            continue;
        }
        if (lines[i].rfind("|---", 0) == 0 || static_cast<int>(cells.size()) <= std::max(example, prints)) continue;
        rows.push_back({code_of(cells[example]), code_of(cells[prints]), i + 1});
    }
    return rows;
}

TEST(Readme, ExampleSessionsPrintWhatTheReadmeShows) {
    const std::vector<Example> examples = sessions(readme_lines());
    ASSERT_GE(examples.size(), 10u) << "the README's example sessions were not found";
    const e2e::ScratchFolder scratch("readme_examples");
    const std::filesystem::path script = scratch.path() / "calhost.sh";
    std::ofstream(script) << "#!/bin/sh\nexec '" << CAL_CALHOST << "' \"$@\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::filesystem::path files = std::filesystem::path(CAL_SOURCE_DIR) / "examples";
    std::filesystem::create_directory_symlink(files, scratch.path() / "examples");

    for (const Example& example : examples) {
        e2e::RunSetting setting;
        setting.directory = scratch.path().string();
        const e2e::RunOutcome run = e2e::run_program("/bin/bash", {"-c", example.command}, setting);
        EXPECT_EQ(run.exit_status, 0) << "README line " << example.line << ": " << example.command << "\n" << run.err;
        EXPECT_EQ(run.out, example.expected) << "README line " << example.line << ": " << example.command;
    }
    // A file that no example names is one whose contents the README does not show.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(files)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = "examples/" + entry.path().lexically_relative(files).generic_string();
        const bool named = std::any_of(examples.begin(), examples.end(), [&](const Example& example) {
            return example.command.find(name) != std::string::npos;
        });
        EXPECT_TRUE(named) << name << " is named by no example command of the README";
    }
}

// One row per function, each run on its own.
TEST(Readme, FunctionReferenceExamplesPrintWhatTheReadmeShows) {
    const std::vector<ReferenceRow> rows = reference_rows(readme_lines());
    std::vector<std::string> covered;
    for (const ReferenceRow& row : rows) {
        ASSERT_FALSE(row.call.empty()) << "README line " << row.line << " has no example call";
        const e2e::RunOutcome run = e2e::run_program(CAL_CALHOST, {row.call});
        EXPECT_EQ(run.exit_status, 0) << "README line " << row.line << ": " << row.call << "\n" << run.err;
        EXPECT_EQ(run.out, row.prints + "\n") << "README line " << row.line << ": " << row.call;
        covered.push_back(row.call.substr(0, row.call.find('(')));
    }
    for (const deliverables::FunctionEntry& entry : deliverables::kFunctions) {
        EXPECT_NE(std::find(covered.begin(), covered.end(), entry.function), covered.end())
            << entry.function << " has no example in the README's function reference";
    }
}

}  // namespace
