#include "events/statements/output_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#include "events/testing/event_set_testing.h"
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

// Every interval aligns the input's time IDs before they meet the time points: a week's
// rows meet the Sunday it begins on. (Custom-interval time IDs in no period are passed
// over: the end-to-end output-table tests show that.)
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

// ---- Event-definition tables -----------------------------------------------------------------

// A row for each point at which an event is not zero: none for an event zero everywhere,
// three for one on three days, with the event's locale or ".".
TEST_F(OutputTablesTest, DefinitionRowsAtNonzeroPoints) {
    point("ZERO", {0});
    point("THREE", {JAN1_2022, JAN1_2022 + 4, JAN1_2022 + 9});
    EventDefinition* local = point("LOCAL", {JAN1_2022 + 1});
    resolve();
    local->given.locale_given = 1;
    std::memset(local->locale, ' ', sizeof local->locale);
    std::memcpy(local->locale, "fr_CA", 5);
    local->locale_length = 5;
    Procedure procedure(bound_.host, {.format = "DATE", .format_width = 9});
    procedure.add_definition_table(set_, "DEFINED");
    write_tables(procedure, procedure.range(days(JAN1_2022, 10)));
    EXPECT_EQ(procedure.member_text("DEFINED"),
              "_LOCALE_,DATE:DATE9.,_NAME_,_STARTDATE_:DATE9.\n"
              ".,2022-01-01,THREE,2022-01-01\n"
              ".,2022-01-05,THREE,2022-01-05\n"
              ".,2022-01-10,THREE,2022-01-10\n"
              "fr_CA,2022-01-02,LOCAL,2022-01-02\n");
    const auto labels = bound_.host.output_data_sets().labels("WORK.DEFINED").variables;
    EXPECT_EQ(labels.at("_LOCALE_"), "Event label");
    EXPECT_EQ(labels.at("_NAME_"), "Event name");
    EXPECT_EQ(labels.at("_STARTDATE_"), "Start date");
}

// The start column follows the time ID's domain and holds the begin of the interval that
// holds the time point.
TEST_F(OutputTablesTest, DefinitionTableStartColumnByDomain) {
    struct Case {
        const char* interval;
        double time;
        double step;  // to the time points before and after it
        std::int32_t timing_kind;
        const char* expected;
    };
    const Case cases[] = {
        {"MONTH", 21929, 31, TIMING_DATE, "_LOCALE_,DATE,_NAME_,_STARTDATE_:DATE9.\n.,21929,EVENT,2020-01-01\n"},
        {"DTDAY", 1893492000, 86400, TIMING_DATETIME,
         "_LOCALE_,DATE,_NAME_,_STARTDT_:DATETIME.\n.,1893492000,EVENT,2020-01-01T00:00:00\n"},
        {"OBS", 2, 1, TIMING_OBS, "_LOCALE_,DATE,_NAME_,_STARTOBS_\n.,2,EVENT,2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        EventSet* set = new_bare_working_set(nullptr);
        ASSERT_EQ(new_simple_event(set, nullptr, "EVENT", &c.time, 1, c.timing_kind, nullptr), 0);
        ASSERT_EQ(resolve_event_set(set), 0);
        Procedure procedure(bound_.host, {.interval = c.interval});
        procedure.add_definition_table(set, "DEFINED");
        EvaluationRange range = procedure.range({c.time - c.step, c.time, c.time + c.step});
        create_event_output_tables(set, &procedure.time_id, &procedure.input, &procedure.copied);
        write_event_definition_rows(set, &range, &procedure.time_id);
        procedure.close_outputs();
        EXPECT_EQ(procedure.member_text("DEFINED"), c.expected);
        destroy_event_set_pools(set);
    }
}

// ---- Cross-checks --------------------------------------------------------------------------

// Every event column holds evaluate_event's vector, _SUMMARY_ their sum in set order, and
// the definition table one row per nonzero point with its interval's begin.
TEST_F(OutputTablesTest, ColumnsAreTheEventVectors) {
    point("NEWYEAR", {JAN1_2022});
    point("PAIR", {JAN1_2022 + 3, JAN1_2022 + 20});
    point("RAMPED", {JAN1_2022 + 10});
    set_event_attribute(set_, "RAMPED", ATTRIBUTE_TYPE, EVENT_TYPE_RAMP);
    set_event_attribute(set_, "RAMPED", ATTRIBUTE_DUR_AFTER, 4);
    point("SHIFTED", {JAN1_2022 + 5});
    set_event_attribute(set_, "SHIFTED", ATTRIBUTE_TYPE, EVENT_TYPE_LS);
    set_event_attribute(set_, "SHIFTED", ATTRIBUTE_VALUE, -2.5);
    KeywordItem item = event_set_testing::item_of("NEWYEAR");
    ASSERT_EQ(new_comb_event(set_, nullptr, "BOTH", &item), 0);
    ASSERT_EQ(add_comb_member(set_, &set_->last_event->members, "PAIR"), 0);
    item = event_set_testing::item_of("CHRISTMAS");
    ASSERT_EQ(new_predef_event(set_, nullptr, "XMAS", &item), 0);
    item = event_set_testing::item_of("NEWYEAR");
    ASSERT_EQ(new_complex_event(set_, nullptr, "GROUP", &item), 0);
    resolve();
    Procedure procedure(bound_.host, {});
    procedure.add_dummy_table(set_, "DUMMY", true);
    procedure.add_definition_table(set_, "DEFINED");
    const std::vector<double> times = days(JAN1_2022 - 10, 40);
    write_tables(procedure, procedure.range(times));

    // The expected vectors, from a pool of their own.
    EvaluationRange range = procedure.range(times);
    MemoryPool* pool = host_pool_create(0, 1024, 6);
    std::vector<std::string> names;
    std::vector<std::vector<double>> vectors;
    std::vector<double> summary(times.size(), 0.0);
    for (const EventDefinition* event = set_->first_event; event != nullptr; event = event->next) {
        if (event->event_class == EVENT_CLASS_COMPLEX) continue;
        double* vector = nullptr;
        evaluate_event(set_, event, &range, &vector, pool);
        ASSERT_NE(vector, nullptr);
        names.emplace_back(event->name, static_cast<std::size_t>(event->name_length));
        vectors.emplace_back(vector, vector + times.size());
        for (std::size_t k = 0; k < times.size(); ++k) summary[k] += vector[k];
    }
    host_pool_destroy(pool);
    // XMAS made its member CHRISTMAS an event of the set; GROUP has no column.
    ASSERT_EQ(names, (std::vector<std::string>{"NEWYEAR", "PAIR", "RAMPED", "SHIFTED", "BOTH", "XMAS", "CHRISTMAS"}));

    const auto rows = csv_rows(procedure.member_text("DUMMY"));
    ASSERT_EQ(rows.size(), times.size() + 1);
    std::vector<std::string> header = {"DATE"};
    header.insert(header.end(), names.begin(), names.end());
    header.push_back("_SUMMARY_");
    EXPECT_EQ(rows[0], header);
    std::vector<std::string> definition_rows = {"_LOCALE_,DATE,_NAME_,_STARTDATE_:DATE9."};
    for (std::size_t k = 0; k < times.size(); ++k) {
        ASSERT_EQ(rows[k + 1].size(), names.size() + 2);
        EXPECT_EQ(std::stod(rows[k + 1][0]), times[k]);
        for (std::size_t e = 0; e < names.size(); ++e) {
            EXPECT_EQ(std::stod(rows[k + 1][e + 1]), vectors[e][k]) << names[e] << " " << k;
        }
        EXPECT_EQ(std::stod(rows[k + 1].back()), summary[k]) << k;
    }
    for (std::size_t e = 0; e < names.size(); ++e) {
        for (std::size_t k = 0; k < times.size(); ++k) {
            if (vectors[e][k] == 0) continue;
            definition_rows.push_back(".," + refhost::output_cell(times[k], "") + "," + names[e] + "," +
                                      refhost::output_cell(zintnx2(&procedure.time_id.interval, times[k], 0), "DATE"));
        }
    }
    std::string expected;
    for (const std::string& line : definition_rows) expected += line + "\n";
    EXPECT_EQ(procedure.member_text("DEFINED"), expected);
}

// Only COMPLEX and PREDEFCOMP events: the table has the time ID, the copied variables and
// a summary of zeros; without the summary its rows come from the row callback alone.
TEST_F(OutputTablesTest, NoEventColumns) {
    KeywordItem item = event_set_testing::item_of("CHRISTMAS");
    ASSERT_EQ(new_complex_event(set_, nullptr, "GROUP", &item), 0);
    set_event_class(set_, set_->last_event, EVENT_CLASS_PREDEFCOMP);
    ASSERT_EQ(new_complex_event(set_, nullptr, "OTHER", &item), 0);
    resolve();
    Procedure procedure(bound_.host, {.csv = "DATE,X\n22646,1\n22648,3\n", .copied = {"X"},
                                      .fill_mode = FILL_LEAVE_OUT});
    procedure.add_dummy_table(set_, "SUMMED", true);
    procedure.add_dummy_table(set_, "BARE");
    write_tables(procedure, procedure.range(days(JAN1_2022, 3)));
    EXPECT_EQ(procedure.member_text("SUMMED"), "DATE,X,_SUMMARY_\n22646,1,0\n22648,3,0\n");
    EXPECT_EQ(procedure.member_text("BARE"), "DATE,X\n22646,1\n22648,3\n");
}

// ---- Tables that share the set's row buffers -----------------------------------------------

// The first layout sizes the row buffers for the set. Copied lists one a prefix of the
// other: the longer first, both tables are right; the shorter first, the longer is refused
// (error 1020, no layout, nothing written).
TEST_F(OutputTablesTest, TablesShareTheRowBuffers) {
    point("NEWYEAR", {JAN1_2022});
    point("SECOND", {JAN1_2022 + 1});
    resolve();
    Procedure procedure(bound_.host, {.csv = "DATE,X,Y\n22646,1,10\n22647,2,20\n", .copied = {"X", "Y"}});
    CopiedVariableList shorter = procedure.copied;
    shorter.count = 1;
    void** files = set_->statements.dummy_scratch_files;
    ASSERT_EQ(open_utility_files(&files[0], &files[1]), UTILITY_FILES_OPEN);
    EvaluationRange range = procedure.range(days(JAN1_2022, 2));

    EventDataSetNode* longer = procedure.add_dummy_table(set_, "LONGER", true);
    EventDataSetNode* prefix = procedure.add_dummy_table(set_, "PREFIX");
    EXPECT_EQ(create_event_dummy_table(set_, longer, &procedure.time_id, &procedure.input, &procedure.copied), 0);
    EXPECT_EQ(create_event_dummy_table(set_, prefix, &procedure.time_id, &procedure.input, &shorter), 0);
    compute_event_regressors(set_, &range, &procedure.time_id, &procedure.input);
    procedure.close_outputs();
    EXPECT_EQ(procedure.member_text("LONGER"), "DATE,X,Y,NEWYEAR,SECOND,_SUMMARY_\n22646,1,10,1,0,1\n22647,2,20,0,1,1\n");
    EXPECT_EQ(procedure.member_text("PREFIX"), "DATE,X,NEWYEAR,SECOND\n22646,1,1,0\n22647,2,0,1\n");
    EXPECT_TRUE(errors().empty());

    release_event_output_buffers(set_);
    set_->statements.dummy_tables = nullptr;
    EventDataSetNode* first = procedure.add_dummy_table(set_, "SHORTER");
    EventDataSetNode* refused = procedure.add_dummy_table(set_, "REFUSED");
    EXPECT_EQ(create_event_dummy_table(set_, first, &procedure.time_id, &procedure.input, &shorter), 0);
    EXPECT_EQ(create_event_dummy_table(set_, refused, &procedure.time_id, &procedure.input, &procedure.copied),
              ERR_OUTPUT_TABLE);
    EXPECT_EQ(errors(), std::vector<std::int64_t>{ERR_OUTPUT_TABLE});
    compute_event_regressors(set_, &range, &procedure.time_id, &procedure.input);
    procedure.close_outputs();
    EXPECT_EQ(procedure.member_text("SHORTER"), "DATE,X,NEWYEAR,SECOND\n22646,1,1,0\n22647,2,0,1\n");
    EXPECT_EQ(procedure.member_text("REFUSED"), "<none>");
}

// Events appended to the set after a table's layout (by hand, or a COMB's member made while
// the COMB is evaluated) have no column in it: the table keeps the columns it was laid out
// with. The definition table takes every event the walk meets.
TEST_F(OutputTablesTest, EventsAppendedAfterTheLayout) {
    point("EVE", {JAN1_2022 - 7});
    KeywordItem item = event_set_testing::item_of("CHRISTMAS");
    ASSERT_EQ(new_comb_event(set_, nullptr, "BOTH", &item), 0);
    resolve();
    // The member's event goes again: evaluating BOTH makes it anew at the set's end.
    EventDefinition* christmas = find_event(set_, "CHRISTMAS", nullptr);
    ASSERT_NE(christmas, nullptr);
    ASSERT_EQ(unlink_event(set_, christmas, UNLINK_AND_FREE), 0);
    Procedure procedure(bound_.host, {});
    procedure.add_dummy_table(set_, "DUMMY", true);
    procedure.add_definition_table(set_, "DEFINED");
    EvaluationRange range = procedure.range(days(JAN1_2022 - 8, 3));  // 24 to 26 December 2021
    create_event_output_tables(set_, &procedure.time_id, &procedure.input, &procedure.copied);
    point("LATE", {JAN1_2022 - 8});
    resolve_event_defaults(set_, "LATE");
    compute_event_regressors(set_, &range, &procedure.time_id, &procedure.input);
    ASSERT_NE(find_event(set_, "CHRISTMAS", nullptr), nullptr);
    EXPECT_EQ(set_->evaluable_count, 4);
    compute_event_regressors(set_, &range, &procedure.time_id, &procedure.input);
    write_event_definition_rows(set_, &range, &procedure.time_id);
    procedure.close_outputs();
    const std::string rows = "22638,0,0,0\n22639,1,1,2\n22640,0,0,0\n";
    EXPECT_EQ(procedure.member_text("DUMMY"), "DATE,EVE,BOTH,_SUMMARY_\n" + rows + rows);
    EXPECT_EQ(procedure.member_text("DEFINED"),
              "_LOCALE_,DATE,_NAME_,_STARTDATE_:DATE9.\n"
              ".,22639,EVE,2021-12-25\n"
              ".,22639,BOTH,2021-12-25\n"
              ".,22638,LATE,2021-12-24\n"
              ".,22639,CHRISTMAS,2021-12-25\n");
}

// A transposition that fails leaves its source full; the next table starts from empty
// scratch files all the same (its summary would otherwise be read from the first table's
// records).
TEST_F(OutputTablesTest, ATableAfterAFailedTransposition) {
    point("NEWYEAR", {JAN1_2022});
    point("SECOND", {JAN1_2022 + 1});
    resolve();
    Procedure procedure(bound_.host, {});
    procedure.add_dummy_table(set_, "FIRST");
    procedure.add_dummy_table(set_, "AFTER", true);
    EvaluationRange range = procedure.range(days(JAN1_2022, 2));
    create_event_output_tables(set_, &procedure.time_id, &procedure.input, &procedure.copied);
    // The first table writes its two events, then its transposition fails writing the
    // block, its source read to the end.
    bound_.host.utility_files().fail_nth("write", 3, refhost::UTILITY_IO_FAILED);
    compute_event_regressors(set_, &range, &procedure.time_id, &procedure.input);
    procedure.close_outputs();
    EXPECT_EQ(procedure.member_text("FIRST"), "DATE,NEWYEAR,SECOND\n");
    EXPECT_EQ(procedure.member_text("AFTER"), "DATE,NEWYEAR,SECOND,_SUMMARY_\n22646,1,0,1\n22647,0,1,1\n");
    const auto statuses = bound_.host.entries(EntryKind::Status);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].number, refhost::UTILITY_IO_FAILED);
}

// Without scratch files no table is filled; the layouts are made all the same.
TEST_F(OutputTablesTest, ScratchFilesThatDoNotOpen) {
    point("NEWYEAR", {JAN1_2022});
    resolve();
    Procedure procedure(bound_.host, {});
    procedure.add_dummy_table(set_, "DUMMY");
    bound_.host.fail_service("host_utility_open");
    write_tables(procedure, procedure.range(days(JAN1_2022, 2)));
    EXPECT_EQ(errors(), std::vector<std::int64_t>{ERR_OUTPUT_TABLE});
    EXPECT_EQ(procedure.member_text("DUMMY"), "DATE,NEWYEAR\n");
}

// ---- Memory -------------------------------------------------------------------------------

// Memory does not grow with events x points: filling a table of 400 events over 20,000
// points holds at most one event vector, the summary, a source record and a block of the
// transposition (2 MiB) at once.
TEST_F(OutputTablesTest, MemoryHoldsOneVectorAtATime) {
    constexpr int EVENTS = 400;
    constexpr int POINTS = 20000;
    for (int k = 0; k < EVENTS; ++k) point(("E" + std::to_string(k)).c_str(), {JAN1_2022 + 50 * k});
    resolve();
    Procedure procedure(bound_.host, {});
    procedure.add_dummy_table(set_, "DUMMY", true);
    EvaluationRange range = procedure.range(days(JAN1_2022, POINTS));
    create_event_output_tables(set_, &procedure.time_id, &procedure.input, &procedure.copied);
    refhost::Host& host = bound_.host;
    const std::int64_t before = host.live_bytes();
    host.reset_peak_live_bytes();
    compute_event_regressors(set_, &range, &procedure.time_id, &procedure.input);
    const std::int64_t rise = host.peak_live_bytes() - before;
    EXPECT_LT(rise, 4 * std::int64_t{POINTS} * 8 + TRANSPOSE_BLOCK_BYTES);
    EXPECT_GT(rise, 2 * std::int64_t{POINTS} * 8);
    EXPECT_EQ(host.live_bytes(), before);
    procedure.close_outputs();
    const std::string table = procedure.member_text("DUMMY");
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), POINTS + 1);
    // Each event is 1 on its own day: row 50k + 1 has a 1 in column k + 1 and the summary 1.
    const auto row = [&](int number) {
        std::size_t at = 0;
        for (int r = 0; r < number; ++r) at = table.find('\n', at) + 1;
        return csv_rows(table.substr(at, table.find('\n', at) - at))[0];
    };
    EXPECT_EQ(row(1)[1], "1");
    EXPECT_EQ(row(50 * 123 + 1)[124], "1");
    EXPECT_EQ(row(50 * 123 + 1).back(), "1");
    EXPECT_EQ(row(50 * 123 + 2).back(), "0");
}

// ---- Allocation failures ------------------------------------------------------------------

// Every allocation of laying out and filling a dummy table and a definition table, failed
// in turn: each site reports as it should (the row buffers with severity 9, the
// transposition's buffers by their size alone, the rest in the event engine's form), and
// once the buffers are given back nothing is left but what was there before.
TEST(OutputTablesSweep, EveryAllocationFailedInTurn) {
    // Sizes of the row buffers (two events and the summary; one copied variable), which
    // differ from the transposition's (a record of four points, a block of four rows).
    constexpr std::int64_t EVENT_ROW_BYTES = 3 * 8;
    constexpr std::int64_t COPIED_BYTES = 1 * 8;
    const refhost::SweepReport report = refhost::sweep_allocations(
        [](refhost::SweepAttempt& attempt) -> std::string {
            refhost::BoundHost bound({.echo_journal = false});
            EventSet* set = new_bare_working_set(nullptr);
            const double dates[] = {JAN1_2022, JAN1_2022 + 2};
            new_simple_event(set, nullptr, "FIRST", dates, 1, TIMING_DATE, nullptr);
            new_simple_event(set, nullptr, "SECOND", dates + 1, 1, TIMING_DATE, nullptr);
            resolve_event_set(set);
            std::string table;
            {
                Procedure procedure(bound.host, {.csv = "DATE,X,Y\n22646,1,5\n22647,2,6\n", .copied = {"X"},
                                                 .attributes = {"Y"}});
                EventDataSetNode* dummy = procedure.add_dummy_table(set, "DUMMY", true);
                procedure.add_definition_table(set, "DEFINED");
                void** files = set->statements.dummy_scratch_files;
                open_utility_files(&files[0], &files[1]);
                EvaluationRange range = procedure.range(days(JAN1_2022, 4));
                {
                    const auto watch = attempt.watch(bound.host);
                    create_event_definition_table(set, &procedure.time_id, &procedure.input, &procedure.copied);
                    create_event_dummy_table(set, dummy, &procedure.time_id, &procedure.input, &procedure.copied);
                    compute_event_regressors(set, &range, &procedure.time_id, &procedure.input);
                    write_event_definition_rows(set, &range, &procedure.time_id);
                    release_event_output_buffers(set);
                    // The task's scratch files stay; what they hold is no leak.
                    for (void* file : {files[0], files[1]}) {
                        host_utility_position(file, UTILITY_REWIND);
                        host_utility_position(file, UTILITY_EMPTY);
                    }
                }
                procedure.close_outputs();
                table = procedure.member_text("DUMMY");
            }
            destroy_event_set_pools(set);
            if (attempt.failing() == 0 && table != "Y,DATE,X,FIRST,SECOND,_SUMMARY_\n5,22646,1,1,0,1\n"
                                                   "6,22647,2,0,0,0\n6,22648,.,0,1,1\n6,22649,.,0,0,0\n") {
                return "table " + table;
            }
            return "";
        },
        {.per_site = [](const refhost::Host::InjectedFailure& failed) {
             return procedure_testing::output_tables_sweep_site(failed, EVENT_ROW_BYTES, COPIED_BYTES,
                                                                refhost::SweepSite{.severity = 0});
         }});
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_GT(report.allocations, 8);
}

}  // namespace
