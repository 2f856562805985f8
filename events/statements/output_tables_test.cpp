#include "events/statements/output_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "events/datasets/event_data_sets.h"
#include "events/evaluation/evaluation.h"
#include "events/sets/event_set.h"
#include "events/statements/testing/procedure_fixture.h"
#include "events/statements/utility_files.h"
#include "events/testing/evaluation_testing.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/testing/alloc_sweep.h"
#include "host/testing/bound_host.h"
#include "host/utility_files.h"
#include "interval/interval_arith.h"

namespace {

using procedure_testing::Procedure;
using procedure_testing::ProcedureSetup;
using refhost::EntryKind;

constexpr double JAN1_2022 = 22646;

// The rows of a CSV text, each split at its commas (no quoted cells in these tables).
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream parts(line);
        while (std::getline(parts, cell, ',')) cells.push_back(cell);
        if (!line.empty() && line.back() == ',') cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

// A message as (number, inserts) of catalogue 883.
struct Note {
    std::int64_t number;
    std::vector<std::string> inserts;
    bool operator==(const Note&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Note& n) {
    out << n.number;
    for (const auto& insert : n.inserts) out << " [" << insert << "]";
    return out;
}

// A bound host with a working set the tests fill, resolved before use; the set's row
// buffers are given back and its pools destroyed at the end, and the host must then hold
// nothing but the task's scratch files.
class OutputTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_ = new_bare_working_set(nullptr);
        ASSERT_NE(set_, nullptr);
    }
    void TearDown() override {
        release_event_output_buffers(set_);
        destroy_event_set_pools(set_);
        EXPECT_TRUE(bound_.host.leaks().empty()) << bound_.host.leaks()[0];
        EXPECT_TRUE(bound_.host.faults().empty()) << bound_.host.faults()[0].text;
    }

    // A SIMPLE POINT event on these dates.
    EventDefinition* point(const char* name, std::vector<double> dates) {
        EXPECT_EQ(new_simple_event(set_, nullptr, name, dates.data(), static_cast<std::int32_t>(dates.size()),
                                   TIMING_DATE, nullptr),
                  0);
        return set_->last_event;
    }

    void resolve() { ASSERT_EQ(resolve_event_set(set_), 0); }

    std::vector<Note> notes() const {
        std::vector<Note> out;
        for (const auto& entry : bound_.host.entries(EntryKind::Message)) {
            if (entry.catalogue == MSGCAT_EVENTS) out.push_back({entry.number, entry.inserts});
        }
        return out;
    }

    std::vector<std::int64_t> errors() const {
        std::vector<std::int64_t> out;
        for (const auto& entry : bound_.host.entries(EntryKind::Error)) out.push_back(entry.number);
        return out;
    }

    // Lays out, computes and writes every table of the set, then closes the outputs.
    void write_tables(Procedure& procedure, EvaluationRange range) {
        create_event_output_tables(set_, &procedure.time_id, &procedure.input, &procedure.copied);
        compute_event_regressors(set_, &range, &procedure.time_id, &procedure.input);
        write_event_definition_rows(set_, &range, &procedure.time_id);
        procedure.close_outputs();
    }

    refhost::BoundHost bound_{{.echo_journal = false}};
    EventSet* set_ = nullptr;
};

std::vector<double> days(double first, int count) {
    std::vector<double> out;
    for (int k = 0; k < count; ++k) out.push_back(first + k);
    return out;
}

// ---- Layouts -----------------------------------------------------------------------------

TEST_F(OutputTablesTest, ColumnsNamesAndLabels) {
    point("NEWYEAR", {JAN1_2022});
    EventDefinition* open = point("OPEN", {JAN1_2022 + 1});
    EventDefinition* plain = point("PLAIN", {JAN1_2022 + 2});
    resolve();
    // A label of negative length is NUL-terminated; an event without a label takes 883/441.
    std::strcpy(open->label, "Opening day");
    open->label_text = open->label;
    open->label_length = -1;
    plain->label_set = 0;
    const std::string csv = "DATE,X\n2022-01-01,1\n";
    Procedure unnamed(bound_.host, {.csv = csv, .time_id = "", .format = "DATE", .format_width = 9, .copied = {"X"}});
    Procedure named(bound_.host, {.csv = csv, .member = "INPUT2", .time_id = "DATE", .copied = {"X"}});
    // Names are cut to 32 characters and labels to 256, whatever length a record says.
    const std::string long_name(32, 'T');
    std::memcpy(named.time_id.name, long_name.data(), 32);
    named.time_id.name_length = 40;
    std::memset(named.time_id.label, 'L', sizeof named.time_id.label);
    named.time_id.label_length = 300;
    EventDataSetNode* first = unnamed.add_dummy_table(set_, "UNNAMED", true);
    EventDataSetNode* second = named.add_dummy_table(set_, "NAMED", true, std::string(32, 'S'));
    second->output_name.length = 40;
    EXPECT_EQ(create_event_dummy_table(set_, first, &unnamed.time_id, &unnamed.input, &unnamed.copied), 0);
    EXPECT_EQ(create_event_dummy_table(set_, second, &named.time_id, &named.input, &named.copied), 0);
    unnamed.close_outputs();
    named.close_outputs();

    EXPECT_EQ(csv_rows(unnamed.member_text("UNNAMED"))[0],
              (std::vector<std::string>{"_TIMEID_:DATE9.", "X", "NEWYEAR", "OPEN", "PLAIN", "_SUMMARY_"}));
    const auto labels = bound_.host.output_data_sets().labels("WORK.UNNAMED").variables;
    EXPECT_EQ(labels.at("_TIMEID_"), "Time ID");
    EXPECT_EQ(labels.at("NEWYEAR"), "Event NEWYEAR");
    EXPECT_EQ(labels.at("OPEN"), "Opening day");
    EXPECT_EQ(labels.at("PLAIN"), "Event PLAIN");
    EXPECT_EQ(labels.at("_SUMMARY_"), "Sum of the event variables");
    EXPECT_EQ(csv_rows(named.member_text("NAMED"))[0],
              (std::vector<std::string>{long_name, "X", "NEWYEAR", "OPEN", "PLAIN", std::string(32, 'S')}));
    EXPECT_EQ(bound_.host.output_data_sets().labels("WORK.NAMED").variables.at(long_name), std::string(256, 'L'));
    EXPECT_TRUE(errors().empty());
}

// ---- Rows of a dummy table -------------------------------------------------------------------

// A daily axis over 1 to 10 January 2022 and an input of 1, 2, 4 and 5 January with a row
// of missing time ID between (its X is 99) and a missing X on 5 January: each fill mode,
// with and without matching. A cell after the input's last time ID is always missing.
TEST_F(OutputTablesTest, InputRowsMeetTimePointsByFillMode) {
    point("NEWYEAR", {JAN1_2022});
    resolve();
    const std::string input = "DATE,X\n2022-01-01,10\n2022-01-02,20\n,99\n2022-01-04,40\n2022-01-05,.\n";
    struct Case {
        const char* what;
        bool match;
        std::int32_t mode;
        std::vector<std::string> rows;  // DATE,X of each row written
    };
    const std::vector<std::string> after = {"2022-01-06,.", "2022-01-07,.", "2022-01-08,.", "2022-01-09,.",
                                            "2022-01-10,."};
    auto with_after = [&](std::vector<std::string> rows) {
        rows.insert(rows.end(), after.begin(), after.end());
        return rows;
    };
    const Case cases[] = {
        {"leave out", true, FILL_LEAVE_OUT,
         with_after({"2022-01-01,10", "2022-01-02,20", "2022-01-04,40", "2022-01-05,."})},
        {"fill value", true, FILL_WITH_VALUE,
         with_after({"2022-01-01,10", "2022-01-02,20", "2022-01-03,7", "2022-01-04,40", "2022-01-05,7"})},
        {"missing", true, 0,
         with_after({"2022-01-01,10", "2022-01-02,20", "2022-01-03,.", "2022-01-04,40", "2022-01-05,."})},
        {"in order", false, 0,
         with_after({"2022-01-01,10", "2022-01-02,20", "2022-01-03,99", "2022-01-04,40", "2022-01-05,."})},
        {"in order, filled", false, FILL_WITH_VALUE,
         with_after({"2022-01-01,10", "2022-01-02,20", "2022-01-03,99", "2022-01-04,40", "2022-01-05,7"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        release_event_output_buffers(set_);
        set_->statements.dummy_tables = nullptr;
        Procedure procedure(bound_.host, {.csv = input, .format = "DATE", .format_width = 9, .match = c.match,
                                          .copied = {"X"}, .fill_mode = c.mode, .fill_value = 7});
        procedure.add_dummy_table(set_, "DUMMY");
        write_tables(procedure, procedure.range(days(JAN1_2022, 10)));
        const auto rows = csv_rows(procedure.member_text("DUMMY"));
        ASSERT_EQ(rows.size(), c.rows.size() + 1);
        EXPECT_EQ(rows[0], (std::vector<std::string>{"DATE:DATE9.", "X", "NEWYEAR"}));
        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            EXPECT_EQ(rows[r + 1][0] + "," + rows[r + 1][1], c.rows[r]) << r;
            EXPECT_EQ(rows[r + 1][2], rows[r + 1][0] == "2022-01-01" ? "1" : "0") << r;
        }
    }
}

// Input rows whose time ID is missing, up to the input's end: the matching ends there (the
// input's last time ID is missing, so every later point is matched, and reading finds
// nothing more).
TEST_F(OutputTablesTest, InputEndingInMissingTimeIdsEndsTheMatching) {
    point("NEWYEAR", {JAN1_2022});
    resolve();
    for (const std::int32_t mode : {0, FILL_LEAVE_OUT, FILL_WITH_VALUE}) {
        SCOPED_TRACE(mode);
        release_event_output_buffers(set_);
        set_->statements.dummy_tables = nullptr;
        Procedure procedure(bound_.host, {.csv = "DATE,X\n2022-01-01,10\n2022-01-02,20\n,30\n,40\n",
                                          .copied = {"X"}, .fill_mode = mode, .fill_value = 7});
        ASSERT_TRUE(is_missing(procedure.input.last_time_id));
        procedure.add_dummy_table(set_, "DUMMY");
        write_tables(procedure, procedure.range(days(JAN1_2022, 5)));
        const auto rows = csv_rows(procedure.member_text("DUMMY"));
        const std::string missing_x = mode == FILL_WITH_VALUE ? "7" : ".";
        std::vector<std::string> expected = {"22646,10", "22647,20"};
        if (mode != FILL_LEAVE_OUT) {
            for (const char* day : {"22648", "22649", "22650"}) expected.push_back(std::string(day) + "," + missing_x);
        }
        ASSERT_EQ(rows.size(), expected.size() + 1);
        for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(rows[r + 1][0] + "," + rows[r + 1][1], expected[r]);
    }
}

// Custom intervals pass over input rows whose time ID aligns to .M; every interval aligns
// the input's time IDs before they meet the time points (a week's rows meet its Monday).
TEST_F(OutputTablesTest, InputTimeIdsAreAlignedToTheInterval) {
    point("WEEK2", {JAN1_2022 + 9});
    resolve();
    // Weeks begin on Sunday: 2 January 2022 (22647), 9 January (22654), 16 January (22661).
    Procedure procedure(bound_.host, {.csv = "DATE,X\n2022-01-04,1\n2022-01-12,2\n2022-01-20,3\n",
                                      .interval = "WEEK", .copied = {"X"}});
    procedure.add_dummy_table(set_, "DUMMY");
    write_tables(procedure, procedure.range({22647, 22654, 22661}));
    EXPECT_EQ(procedure.member_text("DUMMY"), "DATE,X,WEEK2\n22647,1,0\n22654,2,1\n22661,3,0\n");
}

// ---- Notes --------------------------------------------------------------------------------

// Notes about events zero everywhere stop at the set's limit, counted across tables: with
// 25, thirty such events give 25 notes 883/462, then 883/3, and nothing more; with -1 none.
// An event constant over the axis gives 883/463; one whose timing cannot be placed, 883/472
// (not counted).
TEST_F(OutputTablesTest, NotesStopAtTheSetsLimit) {
    std::vector<std::string> names;
    for (int k = 1; k <= 30; ++k) {
        names.push_back("ZERO" + std::to_string(k));
        point(names.back().c_str(), {0});  // 1 January 1960, off the axis
    }
    resolve();
    for (const int limit : {25, -1}) {
        SCOPED_TRACE(limit);
        release_event_output_buffers(set_);
        set_->statements.dummy_tables = nullptr;
        set_->note_limit = limit;
        set_->notes_issued = 0;
        bound_.host.journal().clear();
        Procedure procedure(bound_.host, {});
        procedure.add_dummy_table(set_, "FIRST");
        procedure.add_dummy_table(set_, "SECOND");
        write_tables(procedure, procedure.range(days(JAN1_2022, 3)));
        std::vector<Note> expected;
        if (limit == 25) {
            for (int k = 0; k < 25; ++k) expected.push_back({462, {names[static_cast<std::size_t>(k)]}});
            expected.push_back({3, {}});
        }
        EXPECT_EQ(notes(), expected);
    }
}

TEST_F(OutputTablesTest, ConstantAndUnplaceableEvents) {
    EventDefinition* always = point("ALWAYS", {JAN1_2022});
    point("FAR", {1e12});  // no day of the calendar
    point("ONCE", {JAN1_2022 + 1});
    resolve();
    always->resolved_dur_before = 0;  // open to both edges of the axis
    always->resolved_dur_after = 0;
    Procedure procedure(bound_.host, {});
    procedure.add_dummy_table(set_, "DUMMY");
    write_tables(procedure, procedure.range(days(JAN1_2022, 3)));
    EXPECT_EQ(notes(), (std::vector<Note>{{463, {"ALWAYS"}}, {472, {"FAR"}}, {462, {"FAR"}}}));
    EXPECT_EQ(set_->notes_issued, 2);
    EXPECT_EQ(procedure.member_text("DUMMY"), "DATE,ALWAYS,FAR,ONCE\n22646,1,0,0\n22647,1,0,1\n22648,1,0,0\n");
}

}  // namespace
