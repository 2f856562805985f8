/*
 * Tests the routines that turn a parsed EVENTDA or DATEKEYDA statement into data set nodes on an
 * event set's five statement lists. The fixture puts two WORK members, IN and OUT, into the host
 * and opens them as views that the statements' handle slots point to. A table of cases runs one
 * routine per case. Each case then checks the length of every list, the set's "given" flags and
 * the first node made. A second test fails each allocation in turn and checks the status and node
 * count that remain. TearDown checks that the host has every view, pool and option text back, and
 * it turns each recorded host fault into a failure.
 */
#include "events/statements/statement_data_sets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "events/datasets/event_data_sets.h"
#include "events/datasets/event_set_loading.h"
#include "events/sets/event_set.h"
#include "events/statements/testing/statement_fixture.h"
#include "frame/dataset_rows.h"
#include "frame/host_services.h"
#include "host/datasets.h"
#include "host/testing/alloc_sweep.h"
#include "host/testing/bound_host.h"

namespace {

using statement_testing::StatementScript;

// Picks which attach routine a case calls in the switch below. AppendInput has a branch there but
// no case in the table uses it.
enum class Routine { Inputs, DatekeyInputs, Outputs, Kind3, AppendInput, AppendOutput, AppendHandle, Labelled, Attach };

// Follows next links until null, so an empty list counts 0.
int length_of(const EventDataSetNode* list) {
    int n = 0;
    for (; list != nullptr; list = list->next) ++n;
    return n;
}

// What a node carries: its data set, label, kind and output options.
struct NodeView {
    DataSetView* view;
    std::string label;
    int node_kind;
    int omit, names_only, predefined;
    std::string summary;  // "-" when none is asked for
    // The defaulted equality compares every field, so one EXPECT_EQ checks the whole node;
    // operator<< below prints both sides when it fails.
    bool operator==(const NodeView&) const = default;
};
std::ostream& operator<<(std::ostream& out, const NodeView& n) {
    return out << "view " << n.view << " label '" << n.label << "' kind " << n.node_kind << " omit " << n.omit
               << " names " << n.names_only << " predefined " << n.predefined << " summary " << n.summary;
}
// The label is copied by its stored length rather than to a terminator. The summary is the output
// name cut to its length when output_name_given is set, and "-" otherwise, matching the `none`
// used in the cases.
NodeView view_of(const EventDataSetNode* node) {
    return {node->reader.view,
            std::string(node->label, static_cast<std::size_t>(node->label_length)),
            node->node_kind,
            node->omit_unused_columns,
            node->names_only,
            node->write_predefined_rows,
            node->output_name_given ? std::string(node->output_name.text, static_cast<std::size_t>(node->output_name.length))
                                    : "-"};
}

class StatementDataSetsTest : public ::testing::Test {
protected:
    // IN holds one column _NAME_ with one row A, and OUT holds column A with value 1. The lengths
    // 2 and 3 are the member names' lengths, and an empty library name is passed with length 0.
    void SetUp() override {
        bound_.host.data_sets().put_work_member("IN", "_NAME_\nA\n");
        bound_.host.data_sets().put_work_member("OUT", "A\n1\n");
        ASSERT_EQ(open_data_set("", 0, "IN", 2, OPEN_FLAGS_VARIABLE_SCAN, &in_), 0);
        ASSERT_EQ(open_data_set("", 0, "OUT", 3, OPEN_FLAGS_VARIABLE_SCAN, &out_), 0);
    }
    // The statements are freed before the views are closed. Freeing them poisons their blocks, so
    // a node still reading a statement's text after this shows up as garbage rather than passing
    // silently.
    void TearDown() override {
        script_.free_statements();
        host_dataset_close(in_, 0);
        host_dataset_close(out_, 0);
        EXPECT_EQ(bound_.host.data_sets().open_count(), 0);
        EXPECT_EQ(bound_.host.live_pools(), 0);
        EXPECT_EQ(bound_.host.outstanding_option_texts(), 0);
        for (const auto& fault : bound_.host.faults()) ADD_FAILURE() << fault.text;
    }

    refhost::BoundHost bound_;
    // Declared after bound_, so it is built after the host it takes a reference to.
    StatementScript script_{bound_.host};
    DataSetView* in_ = nullptr;
    DataSetView* out_ = nullptr;
};

TEST_F(StatementDataSetsTest, OptionsMakeNodesOnTheirLists) {
    const std::string none = "-";
    // This is 40 characters long; the "EVENTDS CA" case expects the stored summary to be cut to
    // its first 32.
    const std::string long_summary(40, 'S');
    struct Case {
        const char* what;
        Routine routine;
        std::int32_t set_kind;
        std::uint8_t flags;
        const char* summary;       // null: SLOT_VALUE not given
        const char* eventds;       // the EVENTDS option, null when unset
        std::vector<int> lengths;  // written, dummy tables, definition tables, inputs, outputs
        int state_flags[6];        // da_input, da_output, du_input, dummy_output, definition_table, -
        NodeView first;            // the first node made (on the first list that has one)
        // Cases that don't set this use STATEMENT_DUMMY_TABLE; only the Labelled and Attach
        // routines read it.
        std::int32_t attach_kind = STATEMENT_DUMMY_TABLE;  // the list kind of Attach and Labelled
    };
    const Case cases[] = {
        {"working DA both", Routine::Inputs, EVENT_SET_WORKING, 0x20 | 0x40 | 0x10 | 0x08, nullptr, nullptr,
         {1, 0, 0, 1, 0}, {1, 1, 0, 0, 0, 0}, {out_, "Event definitions", 0, 1, 0, 0, none}},
        {"EVENTDS DA both", Routine::Inputs, EVENT_SET_EVENTDS, 0x20 | 0x40, nullptr, nullptr,
         {1, 0, 0, 1, 0}, {1, 1, 0, 0, 0, 0}, {out_, "Date key definitions", 2, 0, 0, 0, none}},
        {"EVENTDS DA names and predefined", Routine::Inputs, EVENT_SET_EVENTDS, 0x20 | 0x10 | 0x08, nullptr, "(X)",
         {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {out_, "Date key definitions", 2, 1, 1, 1, none}},
        {"EVENTDS DA without the option", Routine::Inputs, EVENT_SET_EVENTDS, 0x20 | 0x08, nullptr, nullptr,
         {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {out_, "Date key definitions", 2, 0, 1, 0, none}},
        {"EVENTDS DA names only", Routine::Inputs, EVENT_SET_EVENTDS, 0x20 | 0x08 | 0x04, nullptr, nullptr,
         {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {out_, "Date key definitions", 2, 0, 1, 0, none}},
        {"EVENTDS DA under NODEFAULTS", Routine::Inputs, EVENT_SET_EVENTDS, 0x20 | 0x08, nullptr, "(X NODEFAULTS)",
         {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {out_, "Date key definitions", 2, 0, 1, 0, none}},
        {"DATEKEY DA in a working set", Routine::DatekeyInputs, EVENT_SET_WORKING, 0x20 | 0x08, nullptr, "(DEFAULTS)",
         {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {out_, "Date key definitions", 2, 0, 1, 1, none}},
        {"DA input only", Routine::Inputs, EVENT_SET_WORKING, 0x40, nullptr, nullptr,
         {0, 0, 0, 1, 0}, {1, 0, 0, 0, 0, 0}, {in_, "", 0, 0, 0, 0, none}},
        {"working DU with summary", Routine::Outputs, EVENT_SET_WORKING, 0x20 | 0x40, "_SUM_", nullptr,
         {0, 1, 0, 0, 0}, {0, 0, 1, 1, 0, 0}, {out_, "Event dummy variables", 0, 0, 0, 0, "_SUM_"}},
        {"working DU without summary", Routine::Outputs, EVENT_SET_WORKING, 0x20 | 0x10 | 0x08, nullptr, nullptr,
         {0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, {out_, "Event dummy variables", 0, 0, 0, 0, none}},
        {"EVENTDS CA", Routine::Outputs, EVENT_SET_EVENTDS, 0x20, long_summary.c_str(), nullptr,
         {0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, {out_, "Date key dummy variables", 2, 0, 0, 0, std::string(32, 'S')}},
        {"P statement", Routine::Kind3, EVENT_SET_EVENTDS, 0x20 | 0x08, nullptr, nullptr,
         {0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}, {out_, "Event definition table", 2, 0, 0, 0, none}},
        {"P statement without 0x20", Routine::Kind3, EVENT_SET_EVENTDS, 0x40, nullptr, nullptr,
         {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {}},
        {"definition output", Routine::AppendOutput, EVENT_SET_WORKING, 0, nullptr, nullptr,
         {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0}, {in_, "", 0, 0, 0, 0, none}},
        {"definition input by handle", Routine::AppendHandle, EVENT_SET_WORKING, 0, nullptr, nullptr,
         {0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0}, {out_, "", 0, 0, 0, 0, none}},
        {"labelled kind 2", Routine::Labelled, EVENT_SET_EVENTDS, 0x10, "S", nullptr,
         {0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {out_, "Event dummy variables", 0, 0, 0, 0, "S"}},
        {"labelled kind 3", Routine::Labelled, EVENT_SET_WORKING, 0x20, nullptr, nullptr,
         {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {}, STATEMENT_DEFINITION_TABLE},
        // The EVENTDS set's form of each output list, whatever the set's kind; the flags
        // (no request flag of its own) and the summary name go with their list kinds only.
        {"attached kind 1", Routine::Attach, EVENT_SET_WORKING, 0x10 | 0x08, "S", "(X)",
         {1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {out_, "Date key definitions", 2, 1, 1, 1, none}, STATEMENT_WRITE_EVENTS},
        {"attached kind 2", Routine::Attach, EVENT_SET_EVENTDS, 0x10 | 0x08, "S", nullptr,
         {0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {out_, "Date key dummy variables", 2, 0, 0, 0, "S"}, STATEMENT_DUMMY_TABLE},
        {"attached kind 3", Routine::Attach, EVENT_SET_EVENTDS, 0x10 | 0x08, "S", nullptr,
         {0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0}, {out_, "Event definition table", 2, 0, 0, 0, none},
         STATEMENT_DEFINITION_TABLE},
        {"attached kind 4", Routine::Attach, EVENT_SET_EVENTDS, 0x20, nullptr, nullptr,
         {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {}, 4},
    };
    // Every case adds a new statement to the same script, so earlier statements stay linked on the
    // chain until TearDown frees them.
    for (const Case& c : cases) {
        // The option is set or erased on every pass so that one case's EVENTDS text cannot reach
        // the next case.
        if (c.eventds != nullptr) {
            bound_.host.options()["EVENTDS"] = c.eventds;
        } else {
            bound_.host.options().erase("EVENTDS");
        }
        EventSet* set = new_bare_eventds_set(nullptr);
        ASSERT_NE(set, nullptr);
        // The bare set's kind is overwritten here, which is how one constructor serves both
        // working and EVENTDS cases.
        set->kind = c.set_kind;
        ParsedStatement* statement = script_.add("EVENTDA", c.flags);
        // The names slot carries in_ and the second slot out_. The expected nodes show written and
        // dummy lists bound to out_ and definition inputs bound to in_.
        script_.handle(statement, SLOT_NAMES, in_);
        script_.handle(statement, SLOT_SECOND, out_);
        if (c.summary != nullptr) script_.text(statement, SLOT_VALUE, c.summary);
        // Nodes are taken from the set's own pool, so destroying the set's pools at the end of the
        // pass frees them too.
        MemoryPool* pool = set->owner_pool;
        int status = -1;
        switch (c.routine) {
            case Routine::Inputs: status = attach_statement_input_data_sets(statement, set, pool); break;
            case Routine::DatekeyInputs: status = attach_input_event_data_sets(statement, set, pool); break;
            case Routine::Outputs: status = attach_statement_output_data_sets(statement, set, pool); break;
            case Routine::Kind3: status = attach_kind3_event_data_set(statement, set, pool); break;
            case Routine::AppendInput:
                status = append_definition_data_set(set, statement->options, STATEMENT_DEFINITION_INPUT, pool);
                break;
            case Routine::AppendOutput:
                status = append_definition_data_set(set, statement->options, STATEMENT_DEFINITION_OUTPUT, pool);
                break;
            case Routine::AppendHandle:
                status = append_definition_data_set_handle(set, out_, STATEMENT_DEFINITION_INPUT, pool);
                break;
            case Routine::Labelled:
                // The statement's flags are passed by address together with the list kind under
                // test.
                status = attach_event_data_set_labelled(set, statement->options, &statement->flags, c.attach_kind,
                                                        pool);
                break;
            case Routine::Attach:
                status = attach_event_data_set(set, statement->options, &statement->flags, c.attach_kind, pool);
                break;
        }
        // A bad status does not end the pass; the lists are still compared so the failure message
        // shows both.
        EXPECT_EQ(status, EVENT_OK) << c.what;
        const EventStatementState& st = set->statements;
        // Same order as the `lengths` field of Case: written, dummy tables, definition tables,
        // inputs, outputs.
        const EventDataSetNode* lists[] = {st.written_event_data_sets, st.dummy_tables, st.definition_tables,
                                           st.definition_inputs, st.definition_outputs};
        std::vector<int> lengths;
        const EventDataSetNode* first = nullptr;
        for (const EventDataSetNode* list : lists) {
            lengths.push_back(length_of(list));
            // Keeps the head of the first non-empty list. For "working DA both" that is the
            // written node on out_, not the input node on in_.
            if (first == nullptr) first = list;
        }
        EXPECT_EQ(lengths, c.lengths) << c.what;
        // Only five flags are compared; the sixth entry of state_flags is never read.
        EXPECT_EQ((std::vector<int>{st.da_input_given, st.da_output_given, st.du_input_given, st.dummy_output_given,
                                    st.definition_table_given}),
                  (std::vector<int>(c.state_flags, c.state_flags + 5)))
            << c.what;
        // Cases that make no node leave first null, so their empty expected NodeView is never
        // compared.
        if (first != nullptr) {
            EXPECT_EQ(view_of(first), c.first) << c.what;
        }
        // The input node of a data statement is bound to the input handle.
        if (st.definition_inputs != nullptr && c.routine != Routine::AppendHandle) {
            EXPECT_EQ(st.definition_inputs->reader.view, in_) << c.what;
        }
        // Frees the set and its nodes before the next case creates a new set.
        destroy_event_set_pools(set);
    }
    // Nothing asked of the EVENTDS option stays with the task.
    EXPECT_EQ(bound_.host.outstanding_option_texts(), 0);
}

// A node that cannot be had leaves its list as it was: each allocation failed in turn.
TEST(StatementDataSetsSweep, AFailedNodeLeavesTheListsAsTheyWere) {
    // The lambda is rerun with allocations failed one at a time; a non-empty returned string marks
    // that attempt as a problem.
    const refhost::SweepReport report = refhost::sweep_allocations(
        [](refhost::SweepAttempt& attempt) -> std::string {
            // Each attempt builds its own host, view and script, so nothing from a failed attempt
            // carries into the next one.
            refhost::BoundHost bound;
            bound.host.data_sets().put_work_member("OUT", "A\n1\n");
            DataSetView* out = nullptr;
            // One OUT view is bound to both handle slots.
            open_data_set("", 0, "OUT", 3, OPEN_FLAGS_VARIABLE_SCAN, &out);
            StatementScript script(bound.host);
            ParsedStatement* statement = script.add("DATEKEYDA", 0x20 | 0x40 | 0x08);
            script.handle(statement, SLOT_NAMES, out);
            script.handle(statement, SLOT_SECOND, out);
            std::string problem;
            {
                // The watch lives only for this block, so the script's setup before it and the
                // view's close after it fall outside.
                const auto watch = attempt.watch(bound.host);
                EventSet* set = new_bare_eventds_set(nullptr);
                // When the set itself cannot be made, nothing is checked for this attempt.
                if (set != nullptr) {
                    set->kind = EVENT_SET_EVENTDS;
                    const int status = attach_statement_input_data_sets(statement, set, set->owner_pool);
                    const int nodes = length_of(set->statements.written_event_data_sets) +
                                      length_of(set->statements.definition_inputs);
                    // The attempt with no failure injected must succeed with two nodes, one
                    // written node and one definition input.
                    if (attempt.failing() == 0 && (status != EVENT_OK || nodes != 2)) problem = "nodes " + std::to_string(nodes);
                    // Every attempt with a failed allocation must report out of memory and still
                    // hold exactly one node across the two lists.
                    if (attempt.failing() != 0 && (status != EVENT_OUT_OF_MEMORY || nodes != 1)) {
                        problem = "status " + std::to_string(status) + ", nodes " + std::to_string(nodes);
                    }
                }
                destroy_event_set_pools(set);
            }
            host_dataset_close(out, 0);
            return problem;
        },
        {.severity = 0});
    // The summary of failing attempts is printed only when the report is not ok.
    EXPECT_TRUE(report.ok()) << report.summary();
}

}  // namespace
