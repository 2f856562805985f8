// DATEKEY events written by the event data set writer to a library folder, then read by the
// holiday functions of the built module through the EVENTDS option: through the loader and
// through calhost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/datasets/event_data_sets.h"
#include "events/datasets/event_writer.h"
#include "events/sets/event_set.h"
#include "events/statements/event_statements.h"
#include "events/statements/testing/statement_fixture.h"
#include "events/testing/event_set_testing.h"
#include "frame/host_services.h"
#include "host/loader.h"
#include "host/output_datasets.h"
#include "host/testing/bound_host.h"
#include "host/testing/csv_folder.h"
#include "tests/run_program.h"

namespace {

constexpr double D2020_03_17 = 21991;
constexpr double D2021_03_17 = 22356;
constexpr double D2022_03_17 = 22721;
constexpr double D2021_01_15 = 22295;
constexpr double D2021_02_12 = 22323;
constexpr double D2021_03_31 = 22370;
constexpr double D2021_11_25 = 22609;
constexpr double D2021_11_26 = 22610;
constexpr double D2021_12_24 = 22638;
constexpr double D2021_01_01 = 22281;
constexpr double D2021_12_31 = 22645;
constexpr double D2022_12_31 = 23010;

// Writes the set that `build` makes in a working set, resolved, to OUT.member as a
// statement's output, leaving out the columns no event uses or not.
template <typename Build>
void write_set(const std::string& folder, const std::string& member, bool omit, Build build) {
    refhost::BoundHost bound;
    bound.host.libraries()["OUT"] = folder;
    EventSet* set = new_bare_working_set(nullptr);
    ASSERT_NE(set, nullptr);
    build(set);
    resolve_event_set(set);
    EventDataSetNode node{};
    DataSetView* view = nullptr;
    ASSERT_EQ(bound.host.output_data_sets().open_output("OUT", member.c_str(), &view), 0);
    node.reader.view = view;
    node.node_kind = EVENT_NODE_STATEMENT;
    node.omit_unused_columns = omit ? 1 : 0;
    EXPECT_EQ(define_event_output_variables(set, &node), 0);
    write_event_rows(set, &node);
    EXPECT_EQ(host_dataset_close(view, 0), 0);
    destroy_event_set_pools(set);
    EXPECT_TRUE(bound.host.leaks().empty());
    EXPECT_TRUE(bound.host.faults().empty());
}

// Writes two DATEKEY events to OUT.DAYS, as a statement's output leaving out the columns no
// event uses: MYDAY on 17 March of 2020, 2021 and 2022 (one row, stepped by years that begin
// in March) and PAYDAY on three days no interval steps through (a row each). A DATEKEY event
// keeps _RULE_ in a statement's output unless its rule is OR.
void write_days(const std::string& folder) {
    write_set(folder, "DAYS", true, [](EventSet* set) {
        const double myday[] = {D2020_03_17, D2021_03_17, D2022_03_17};
        ASSERT_EQ(new_simple_event(set, nullptr, "MYDAY", myday, 3, TIMING_DATE, nullptr), EVENT_OK);
        set->last_event->event_class = EVENT_CLASS_DATEKEY;
        const double payday[] = {D2021_01_15, D2021_02_12, D2021_03_31};
        ASSERT_EQ(new_simple_event(set, nullptr, "PAYDAY", payday, 3, TIMING_DATE, nullptr), EVENT_OK);
        set->last_event->event_class = EVENT_CLASS_DATEKEY;
    });
}

// A call of a holiday function and the number it must answer.
struct HolidayCall {
    const char* function;
    std::vector<refhost::Argument> args;
    double result;
};

// Loads the built holiday module with EVENTDS=(OUT.member) over the folder and makes each
// call: each answers its number with status 0 and leaves nothing behind.
void expect_answers(const std::string& folder, const std::vector<HolidayCall>& calls,
                    const std::string& member = "DAYS") {
    refhost::Runtime runtime;
    runtime.host().libraries()["OUT"] = folder;
    runtime.host().options()["EVENTDS"] = "(OUT." + member + ")";
    std::string error;
    ASSERT_NE(runtime.load(std::string(CAL_MODULE_DIR) + "/calendar_events.so", &error), nullptr) << error;
    for (const HolidayCall& c : calls) {
        const refhost::CallOutcome outcome = runtime.call(c.function, c.args);
        EXPECT_TRUE(outcome.error.empty()) << outcome.error;
        EXPECT_EQ(outcome.status, 0) << c.function << " " << member;
        EXPECT_EQ(outcome.number, c.result) << c.function << " " << member;
        EXPECT_TRUE(runtime.host().leaks().empty()) << c.function;
        EXPECT_TRUE(runtime.host().faults().empty()) << c.function;
    }
}

TEST(WrittenEventDataSets, TheHolidayFunctionsAnswerTheWrittenDates) {
    refhost::CsvFolder folder("calwritten");
    ASSERT_NO_FATAL_FAILURE(write_days(folder.path.string()));
    EXPECT_EQ(e2e::slurp(folder.path / "days.csv"),
              "_NAME_,_CLASS_,_STARTDATE_:DATE9.,_ENDDATE_:DATE9.,_DATEINTRVL_,_RULE_\n"
              "MYDAY,DATEKEY,2020-03-17,2022-03-17,YEAR.3,ADD\n"
              "PAYDAY,DATEKEY,2021-01-15,.,.,ADD\n"
              "PAYDAY,DATEKEY,2021-02-12,.,.,ADD\n"
              "PAYDAY,DATEKEY,2021-03-31,.,.,ADD\n");

    using refhost::Argument;
    expect_answers(folder.path.string(),
                   {
                       {"HOLIDAY", {Argument::character("MYDAY"), Argument::numeric(2021)}, D2021_03_17},
                       {"HOLIDAY", {Argument::character("payday"), Argument::numeric(2021)}, D2021_01_15},
                       {"HOLIDAYCOUNT", {Argument::numeric(D2022_03_17)}, 1},
                       {"HOLIDAYCOUNT", {Argument::numeric(D2021_02_12)}, 1},
                       {"HOLIDAYNX", {Argument::character("MYDAY"), Argument::numeric(D2020_03_17)}, D2021_03_17},
                       {"HOLIDAYNX", {Argument::character("PAYDAY"), Argument::numeric(D2021_02_12)}, D2021_03_31},
                   });

    const e2e::RunOutcome run = e2e::run_program(
        CAL_CALHOST, {"--libname", "OUT=" + folder.path.string(), "--option", "EVENTDS=(OUT.DAYS)",
                      "HOLIDAY('MYDAY', 2021)", "HOLIDAYCOUNT(2021-02-12)", "HOLIDAYNX('PAYDAY', 2021-02-12)"},
        {});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "22356\n1\n22370\n");
}

// A DATEKEY event whose second key names an event written after it (HOLS: Christmas and
// PAYDAY) reads back with both keys; PAYDAY's row comes after HOLS's key rows.
TEST(WrittenEventDataSets, AKeyNamingALaterEventReadsBack) {
    refhost::CsvFolder folder("callater");
    for (const bool omit : {false, true}) {
        const std::string member = omit ? "LATER1" : "LATER0";
        ASSERT_NO_FATAL_FAILURE(write_set(folder.path.string(), member, omit, [](EventSet* set) {
            const KeywordItem christmas = event_set_testing::item_of("CHRISTMAS");
            const KeywordItem payday = event_set_testing::item_of("PAYDAY");
            ASSERT_EQ(new_simple_event(set, nullptr, "HOLS", nullptr, 0, TIMING_DATE, &christmas), EVENT_OK);
            ASSERT_EQ(add_keyword_item_unclassified(set, "HOLS", &payday, EVENT_MODE_LAST), EVENT_OK);
            set->last_event->event_class = EVENT_CLASS_DATEKEY;
            ASSERT_EQ(new_simple_event(set, nullptr, "PAYDAY", &D2021_03_31, 1, TIMING_DATE, nullptr), EVENT_OK);
            set->last_event->event_class = EVENT_CLASS_DATEKEY;
        }));
        const std::string written = e2e::slurp(folder.path / (omit ? "later1.csv" : "later0.csv"));
        EXPECT_NE(written.find("HOLS,DATEKEY,PAYDAY"), std::string::npos) << written;
        using refhost::Argument;
        expect_answers(folder.path.string(),
                       {
                           {"HOLIDAYCK",
                            {Argument::character("HOLS"), Argument::numeric(D2021_01_01), Argument::numeric(D2021_12_31)},
                            2},
                           {"HOLIDAYCK",
                            {Argument::character("HOLS"), Argument::numeric(D2021_01_01), Argument::numeric(D2022_12_31)},
                            3},
                           {"HOLIDAYNX", {Argument::character("HOLS"), Argument::numeric(D2021_01_01)}, D2021_03_31},
                       },
                       member);
    }
}

// A set of SIMPLE events keeps _CLASS_ when the columns no event uses are left out: the
// holiday functions read rows without it as DATEKEY events, and these are none.
TEST(WrittenEventDataSets, SimpleEventsKeepTheirClass) {
    refhost::CsvFolder folder("calsimple");
    for (const bool omit : {false, true}) {
        const std::string member = omit ? "SIMPLE1" : "SIMPLE0";
        ASSERT_NO_FATAL_FAILURE(write_set(folder.path.string(), member, omit, [](EventSet* set) {
            ASSERT_EQ(new_simple_event(set, nullptr, "PROMO", &D2021_02_12, 1, TIMING_DATE, nullptr), EVENT_OK);
        }));
        const std::string written = e2e::slurp(folder.path / (omit ? "simple1.csv" : "simple0.csv"));
        EXPECT_NE(written.find("PROMO,SIMPLE"), std::string::npos) << written;
        using refhost::Argument;
        expect_answers(folder.path.string(), {{"HOLIDAYCOUNT", {Argument::numeric(D2021_02_12)}, 0}}, member);
    }
}

// DATEKEY statements as a procedure hands them over: a key BLACKFRIDAY, the day after
// THANKSGIVING, and a definition MYDAY on 24 December 2021, with a data statement naming
// OUT.DAYS for the events it writes. The procedure runs the DATEKEY driver, lays the data
// set out and writes the rows.
void write_statement_days(const std::string& folder) {
    refhost::BoundHost bound;
    bound.host.libraries()["OUT"] = folder;
    DataSetView* view = nullptr;
    ASSERT_EQ(bound.host.output_data_sets().open_output("OUT", "DAYS", &view), 0);
    EventSet* set = nullptr;
    {
        statement_testing::StatementScript script(bound.host);
        ParsedStatement* key = script.add("DATEKEYK");
        script.names(key, SLOT_NAMES, {"BLACKFRIDAY"});
        script.names(key, SLOT_SECOND, {"THANKSGIVING"});
        script.number(key, SLOT_SHIFT, 1);
        ParsedStatement* myday = script.add("DATEKEYDE");
        script.names(myday, SLOT_NAMES, {"MYDAY"});
        script.parse_dates(myday, {{TOKEN_DATE, 1, {D2021_12_24}}});
        ParsedStatement* data = script.add("DATEKEYDA", STATEMENT_FIRST_OPTION);
        script.handle(data, SLOT_SECOND, view);
        set = run_datekey_statements(nullptr, nullptr);
        ASSERT_NE(set, nullptr);
        // What the set keeps must not point into the statements, which the procedure frees.
        script.free_statements();
    }
    resolve_event_set(set);
    EventDataSetNode* node = set->statements.written_event_data_sets;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->reader.view, view);
    EXPECT_EQ(define_event_output_variables(set, node), 0);
    EXPECT_EQ(write_event_rows(set, node), 0);
    EXPECT_EQ(host_dataset_close(view, 0), 0);
    close_event_data_sets(set);
    destroy_event_set_pools(set);
    EXPECT_TRUE(bound.host.leaks().empty());
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(WrittenEventDataSets, DatekeyStatementsWrittenAndReadByTheHolidayFunctions) {
    refhost::CsvFolder folder("calstatements");
    ASSERT_NO_FATAL_FAILURE(write_statement_days(folder.path.string()));
    const std::string written = e2e::slurp(folder.path / "days.csv");
    // All 25 columns (no leave-out option); the key row names its source and its shift.
    EXPECT_EQ(written.substr(written.find('\n') + 1),
              ".,BLACKFRIDAY,DATEKEY,THANKSGIVING,.,.,.,.,.,.,.,.,.,POINT,1,DAY,0,0,GROWTH,GROWTH,1,0.5,OR,.,.\n"
              ".,MYDAY,DATEKEY,.,2021-12-24,.,.,.,.,.,.,.,.,POINT,1,.,0,0,GROWTH,GROWTH,0,0.5,OR,.,.\n");
    using refhost::Argument;
    expect_answers(folder.path.string(),
                   {
                       {"HOLIDAY", {Argument::character("BLACKFRIDAY"), Argument::numeric(2021)}, D2021_11_26},
                       {"HOLIDAY", {Argument::character("MYDAY"), Argument::numeric(2021)}, D2021_12_24},
                       {"HOLIDAY", {Argument::character("THANKSGIVING"), Argument::numeric(2021)}, D2021_11_25},
                   });
}

}  // namespace
