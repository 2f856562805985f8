// A host procedure end to end: EVENT statements build a working set with a dummy table
// (with the summary) and an event data set to write; the procedure adds an event-definition
// table, lays every output out over a daily input with gaps and two copied variables,
// fills the tables and writes the events. The three members written equal hand-checked CSV,
// and every allocation of laying out and writing them, failed in turn, is reported and
// leaves nothing behind.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "events/datasets/event_data_sets.h"
#include "events/datasets/event_writer.h"
#include "events/sets/event_set.h"
#include "events/statements/event_statements.h"
#include "events/statements/output_tables.h"
#include "events/statements/testing/procedure_fixture.h"
#include "events/statements/testing/statement_fixture.h"
#include "events/statements/utility_files.h"
#include "frame/host_services.h"
#include "host/testing/alloc_sweep.h"
#include "host/testing/bound_host.h"

namespace {

using statement_testing::DateItem;

constexpr double D2021_12_20 = 22634;  // 1 January 2022 is day 22646

// Sales by day, with no rows on 22, 25, 26, 29 and 30 December, and a missing price.
constexpr char kSales[] =
    "DATE:DATE9.,SALES,PRICE\n"
    "2021-12-20,100,2.5\n"
    "2021-12-21,110,2.5\n"
    "2021-12-23,90,.\n"
    "2021-12-24,150,2.75\n"
    "2021-12-27,60,2.75\n"
    "2021-12-28,80,3\n"
    "2021-12-31,200,3\n";

// The dummy table over 20 December to 2 January, filled with 0. Gaps and the missing price
// take the fill value; after the last sale (31 December) nothing is known, in any mode.
// XMASEVE is 1 on the 24th, NEWYEAREVE on the 31st, PROMO on the 27th and 28th, XMAS
// (Christmas, a day's pulse) on the 25th; HOLIDAYS combines XMASEVE and NEWYEAREVE, and
// the summary adds the five columns.
constexpr char kDummy[] =
    "DATE:DATE9.,SALES,PRICE,XMASEVE,NEWYEAREVE,PROMO,XMAS,HOLIDAYS,_SUMMARY_\n"
    "2021-12-20,100,2.5,0,0,0,0,0,0\n"
    "2021-12-21,110,2.5,0,0,0,0,0,0\n"
    "2021-12-22,0,0,0,0,0,0,0,0\n"
    "2021-12-23,90,0,0,0,0,0,0,0\n"
    "2021-12-24,150,2.75,1,0,0,0,1,2\n"
    "2021-12-25,0,0,0,0,0,1,0,1\n"
    "2021-12-26,0,0,0,0,0,0,0,0\n"
    "2021-12-27,60,2.75,0,0,1,0,0,1\n"
    "2021-12-28,80,3,0,0,1,0,0,1\n"
    "2021-12-29,0,0,0,0,0,0,0,0\n"
    "2021-12-30,0,0,0,0,0,0,0,0\n"
    "2021-12-31,200,3,0,1,0,0,1,2\n"
    "2022-01-01,.,.,0,0,0,0,0,0\n"
    "2022-01-02,.,.,0,0,0,0,0,0\n";

// A row for every event and day on which it is nonzero, in set order; a day begins on itself.
constexpr char kDefined[] =
    "_LOCALE_,DATE:DATE9.,_NAME_,_STARTDATE_:DATE9.\n"
    ".,2021-12-24,XMASEVE,2021-12-24\n"
    ".,2021-12-31,NEWYEAREVE,2021-12-31\n"
    ".,2021-12-27,PROMO,2021-12-27\n"
    ".,2021-12-28,PROMO,2021-12-28\n"
    ".,2021-12-25,XMAS,2021-12-25\n"
    ".,2021-12-24,HOLIDAYS,2021-12-24\n"
    ".,2021-12-31,HOLIDAYS,2021-12-31\n";

// The events written back, leaving out the columns no event uses: a row per date, the key
// event's key with its pulse, a row per member of the combination.
constexpr char kEvents[] =
    "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_:DATE9.,_PULSE_,_LABEL_\n"
    "XMASEVE,SIMPLE,.,2021-12-24,.,.\n"
    "NEWYEAREVE,SIMPLE,.,2021-12-31,.,New Year's Eve\n"
    "PROMO,SIMPLE,.,2021-12-27,.,.\n"
    "PROMO,SIMPLE,.,2021-12-28,.,.\n"
    "XMAS,SIMPLE,CHRISTMAS,.,DAY,.\n"
    "HOLIDAYS,COMB,XMASEVE,.,.,.\n"
    "HOLIDAYS,COMB,NEWYEAREVE,.,.,.\n";

struct Written {
    std::string dummy;
    std::string defined;
    std::string events;
    std::string new_year_label;   // NEWYEAREVE's label in the dummy table
    std::string dummy_label;      // the dummy table's own label
};

// The procedure: statements, then the outputs laid out, filled, written and the row buffers
// given back; with an attempt, the host is watched from the layouts to the release.
Written run_procedure(refhost::SweepAttempt* attempt) {
    refhost::BoundHost bound({.echo_journal = false});
    Written written;
    procedure_testing::Procedure procedure(
        bound.host, {.csv = kSales, .format = "DATE", .format_width = 9, .copied = {"SALES", "PRICE"},
                     .fill_mode = FILL_WITH_VALUE, .fill_value = 0});
    statement_testing::StatementScript script(bound.host);
    const auto definition = [&](const char* name, std::vector<double> dates) {
        ParsedStatement* statement = script.add("EVENTDE");
        script.names(statement, SLOT_NAMES, {name});
        std::vector<DateItem> items;
        for (double date : dates) items.push_back({TOKEN_DATE, 0, {date}});
        script.parse_dates(statement, items);
        return statement;
    };
    definition("XMASEVE", {D2021_12_20 + 4});
    ParsedStatement* new_year = definition("NEWYEAREVE", {D2021_12_20 + 11});
    script.text(new_year, SLOT_LABEL, "New Year's Eve");
    definition("PROMO", {D2021_12_20 + 7, D2021_12_20 + 8});
    ParsedStatement* key = script.add("EVENTK");
    script.names(key, SLOT_NAMES, {"XMAS"});
    script.names(key, SLOT_SECOND, {"CHRISTMAS"});
    ParsedStatement* comb = script.add("EVENTC");
    script.names(comb, SLOT_NAMES, {"HOLIDAYS"});
    script.names(comb, SLOT_SECOND, {"XMASEVE", "NEWYEAREVE"});
    ParsedStatement* dummy = script.add("EVENTDU", STATEMENT_FIRST_OPTION);
    script.handle(dummy, SLOT_SECOND, procedure.output("DUMMY"));
    script.text(dummy, SLOT_VALUE, "");  // the summary, under its default name
    ParsedStatement* events = script.add("EVENTDA", STATEMENT_FIRST_OPTION | STATEMENT_OPTION_FLAG_10);
    script.handle(events, SLOT_SECOND, procedure.output("EVENTS"));

    EventSet* set = build_events_from_statements(nullptr, nullptr);
    EXPECT_NE(set, nullptr);
    if (set == nullptr) return written;
    script.free_statements();
    EXPECT_EQ(resolve_event_set(set), 0);
    procedure.add_definition_table(set, "DEFINED");
    std::vector<double> days;
    for (int k = 0; k < 14; ++k) days.push_back(D2021_12_20 + k);
    EvaluationRange range = procedure.range(days);

    // The task keeps its scratch files once they are open, and only the counting run of a
    // sweep may keep what lives as long as the task: a swept run opens them before it is
    // watched and lays the tables out as create_event_output_tables does after its open.
    void** files = set->statements.dummy_scratch_files;
    if (attempt != nullptr) {
        EXPECT_EQ(open_utility_files(&files[0], &files[1]), UTILITY_FILES_OPEN);
    }
    {
        std::optional<refhost::SweepWatch> watch;
        if (attempt != nullptr) {
            watch.emplace(attempt->watch(bound.host));
            define_all_event_output_variables(set);
            create_event_definition_table(set, &procedure.time_id, &procedure.input, &procedure.copied);
            create_event_dummy_table(set, set->statements.dummy_tables, &procedure.time_id, &procedure.input,
                                     &procedure.copied);
        } else {
            create_event_output_tables(set, &procedure.time_id, &procedure.input, &procedure.copied);
        }
        compute_event_regressors(set, &range, &procedure.time_id, &procedure.input);
        write_event_definition_rows(set, &range, &procedure.time_id);
        write_event_rows(set, set->statements.written_event_data_sets);
        release_event_output_buffers(set);
        // The task keeps its scratch files; what they hold is no leak.
        for (void* file : {files[0], files[1]}) {
            if (file == nullptr) continue;
            host_utility_position(file, UTILITY_REWIND);
            host_utility_position(file, UTILITY_EMPTY);
        }
    }
    procedure.close_outputs();
    written.dummy = procedure.member_text("DUMMY");
    written.defined = procedure.member_text("DEFINED");
    written.events = procedure.member_text("EVENTS");
    const auto labels = bound.host.output_data_sets().labels("WORK.DUMMY");
    written.dummy_label = labels.data_set;
    if (const auto found = labels.variables.find("NEWYEAREVE"); found != labels.variables.end()) {
        written.new_year_label = found->second;
    }
    destroy_event_set_pools(set);
    EXPECT_TRUE(bound.host.faults().empty());
    return written;
}

TEST(EventOutputTables, StatementsToDummyDefinitionAndEventTables) {
    const Written written = run_procedure(nullptr);
    EXPECT_EQ(written.dummy, kDummy);
    EXPECT_EQ(written.defined, kDefined);
    EXPECT_EQ(written.events, kEvents);
    EXPECT_EQ(written.dummy_label, "Event dummy variables");
    EXPECT_EQ(written.new_year_label, "New Year's Eve");
}

// A custom time-ID interval PARTS of three periods, 22646-22650, 22653-22657 and
// 22660-22664, over input rows matched by time ID, one event on 22654. An input row whose
// time ID lies in no period (22640, before the data, aligns to .M; 22651, in a gap, to
// MISSING) meets no time point and is passed over; the rows after it still meet theirs.
TEST(EventOutputTables, CustomIntervalRowsInNoPeriodArePassedOver) {
    const struct {
        const char* what;
        const char* input;
        std::int32_t fill_mode;
        const char* dummy;
    } cases[] = {
        {"before the data and in a gap", "DATE,X\n22640,0\n22646,1\n22651,2\n22654,3\n22660,4\n", 0,
         "DATE,X,SALE\n22646,1,0\n22653,3,1\n22660,4,0\n"},
        {"a gap before a period without a row", "DATE,X\n22646,1\n22651,2\n22660,4\n", 0,
         "DATE,X,SALE\n22646,1,0\n22653,.,1\n22660,4,0\n"},
        {"the same, left out", "DATE,X\n22646,1\n22651,2\n22660,4\n", FILL_LEAVE_OUT,
         "DATE,X,SALE\n22646,1,0\n22660,4,0\n"},
        {"in a gap at the end", "DATE,X\n22646,1\n22654,3\n22658,5\n", 0,
         "DATE,X,SALE\n22646,1,0\n22653,3,1\n22660,.,0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        refhost::BoundHost bound({.echo_journal = false});
        bound.host.data_sets().put_work_member("PARTS", "BEGIN,END\n22646,22650\n22653,22657\n22660,22664\n");
        bound.host.options()["INTERVALDS"] = "PARTS=PARTS";
        EventSet* set = new_bare_working_set(nullptr);
        ASSERT_NE(set, nullptr);
        const double sale = 22654;
        ASSERT_EQ(new_simple_event(set, nullptr, "SALE", &sale, 1, TIMING_DATE, nullptr), EVENT_OK);
        ASSERT_EQ(resolve_event_set(set), 0);
        {
            procedure_testing::Procedure procedure(
                bound.host, {.csv = c.input, .interval = "PARTS", .copied = {"X"}, .fill_mode = c.fill_mode});
            procedure.add_dummy_table(set, "DUMMY");
            EvaluationRange range = procedure.range({22646, 22653, 22660});
            create_event_output_tables(set, &procedure.time_id, &procedure.input, &procedure.copied);
            compute_event_regressors(set, &range, &procedure.time_id, &procedure.input);
            procedure.close_outputs();
            EXPECT_EQ(procedure.member_text("DUMMY"), c.dummy);
        }
        release_event_output_buffers(set);
        destroy_event_set_pools(set);
        EXPECT_TRUE(bound.host.faults().empty());
    }
}

// Every allocation from the layouts to the release failed in turn: each site reports as it
// should (the row buffers with severity 9, the transposition's buffers by their size alone,
// a sub-pool the host cannot make as a failed host call, every other block as 1016 once)
// and nothing is left live.
TEST(EventOutputTables, EveryAllocationFailedInTurn) {
    constexpr std::int64_t EVENT_ROW_BYTES = (5 + 1) * 8;  // five events and the summary
    constexpr std::int64_t COPIED_BYTES = 2 * 8;           // SALES and PRICE
    const refhost::SweepReport report = refhost::sweep_allocations(
        [](refhost::SweepAttempt& attempt) -> std::string {
            const Written written = run_procedure(&attempt);
            if (attempt.failing() != 0) return "";
            if (written.dummy != kDummy) return "dummy table " + written.dummy;
            if (written.defined != kDefined) return "definition table " + written.defined;
            if (written.events != kEvents) return "event data set " + written.events;
            return "";
        },
        {.per_site = [](const refhost::Host::InjectedFailure& failed) {
             // The evaluation reports a block of its own (the key event's dates) with
             // severity 9, the layouts and the writer theirs with 0: 1016 once, either way.
             return procedure_testing::output_tables_sweep_site(failed, EVENT_ROW_BYTES, COPIED_BYTES,
                                                                refhost::SweepSite{});
         }});
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_GT(report.allocations, 8);
}

}  // namespace
