/*
 * Tests the statement-chain readers and the date-list action routine against a bound reference
 * host. Each test builds statements through a StatementScript tied to that host, then checks what
 * the readers find or what the routine leaves in the statement's slots and in the parse state.
 * Raised errors are read back from the host's Error entries, while a status the routine only
 * leaves pending shows up in the parse state alone until a later call raises it. TearDown frees
 * the statements and then requires that no arrays stay live and that the host recorded no faults.
 * A last test fails each allocation of a date-list parse in turn.
 */
#include "events/statements/statement_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/statements/testing/statement_fixture.h"
#include "frame/host_services.h"
#include "host/testing/alloc_sweep.h"
#include "host/testing/bound_host.h"

namespace {

using refhost::EntryKind;
using statement_testing::DateItem;
using statement_testing::StatementScript;

// Copies a slot's numbers, taking value.count as their number; a null pointer gives an empty
// vector, so a slot never filled compares equal to {}.
std::vector<double> array_of(const OptionSlot& slot) {
    if (slot.pointer.numbers == nullptr) return {};
    return {slot.pointer.numbers, slot.pointer.numbers + slot.value.count};
}

// Numbers of the host's Error entries in the order recorded; a status that is only pending does
// not appear here.
std::vector<int> errors_raised(const refhost::Host& host) {
    std::vector<int> codes;
    for (const auto& entry : host.entries(EntryKind::Error)) codes.push_back(static_cast<int>(entry.number));
    return codes;
}

class StatementChainTest : public ::testing::Test {
protected:
    // The statements are freed before the live-array check, because the slots' arrays are still
    // counted as live until the statements are given back.
    void TearDown() override {
        script_.free_statements();
        EXPECT_EQ(bound_.host.statements().live_arrays(), 0);
        for (const auto& fault : bound_.host.faults()) ADD_FAILURE() << fault.text;
    }

    // The parse state kept by the host's statement registry; current_statement_state is expected
    // to reach this same object.
    StatementParseState& state() { return bound_.host.statements().state(); }

    refhost::BoundHost bound_;
    // Declared after bound_, so it is built with a host that already exists, since members are
    // constructed in declaration order.
    StatementScript script_{bound_.host};
};

TEST_F(StatementChainTest, CountedStringsAreFoundAcrossBlocks) {
    const std::vector<std::string> strings = {"A", "BB", "", "DDDD", "E", "FIFTH", "G"};
    // The second argument makes the seven strings span more than one block, which the assert on
    // next confirms, so the lookup has to cross a block boundary.
    const CountedStringBlock* chain = script_.chain(strings, 5);
    ASSERT_NE(chain->next, nullptr);
    for (int n = 0; n < static_cast<int>(strings.size()); ++n) {
        char* text = nullptr;
        std::int32_t length = -1;
        ASSERT_EQ(lookup_counted_string(chain, n, &text, &length), 0) << n;
        EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), strings[static_cast<std::size_t>(n)]) << n;
    }
    // Seven strings are numbers 0 to 6, so 7 is just past the end; -1 is negative. The marker and
    // the 99 show that a miss leaves both outputs as they were.
    for (int past : {7, 100, -1}) {
        char marker = 'x';
        char* text = &marker;
        std::int32_t length = 99;
        EXPECT_EQ(lookup_counted_string(chain, past, &text, &length), 1) << past;
        EXPECT_EQ(text, &marker);
        EXPECT_EQ(length, 99);
    }
    char* text = nullptr;
    std::int32_t length = 0;
    // A null chain counts as one holding no strings.
    EXPECT_EQ(lookup_counted_string(nullptr, 0, &text, &length), 1);
}

TEST_F(StatementChainTest, ChainNamesAreJustifiedAndCut) {
    ParsedStatement* statement = script_.add("EVENTK");
    // Leading blanks, an over-long name and mixed case check justification, cutting and the
    // absence of upper-casing.
    script_.names(statement, SLOT_NAMES, {"  XMAS", "A234567890123456789012345678901234567890", "Mixed Case"});
    StatementName name{};
    ASSERT_TRUE(chain_name(statement_slot(statement, SLOT_NAMES), 0, &name));
    // "  XMAS" loses its two leading blanks: length 4, then 28 blanks to fill the 32-character
    // field.
    EXPECT_EQ(std::string(name.text, 32), "XMAS" + std::string(28, ' '));
    EXPECT_EQ(name.length, 4);
    ASSERT_TRUE(chain_name(statement_slot(statement, SLOT_NAMES), 1, &name));
    EXPECT_EQ(name.length, 32);
    // The 40-character name is cut to 32, and the NUL after the field ends std::string at exactly
    // 32 characters.
    EXPECT_EQ(std::string(name.text), "A2345678901234567890123456789012");
    ASSERT_TRUE(chain_name(statement_slot(statement, SLOT_NAMES), 2, &name));
    EXPECT_EQ(name.length, 10);
    // Only three names exist, so name 3 fails and leaves an empty, all-blank name.
    EXPECT_FALSE(chain_name(statement_slot(statement, SLOT_NAMES), 3, &name));
    EXPECT_EQ(name.length, 0);
    EXPECT_EQ(std::string(name.text), std::string(32, ' '));
}

TEST_F(StatementChainTest, TheChainIsReachedFromTheTaskRecord) {
    EXPECT_EQ(first_statement(), nullptr);
    ParsedStatement* first = script_.add("EVENTDE");
    ParsedStatement* second = script_.add("DATEKEYK");
    EXPECT_EQ(first_statement(), first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(current_statement_state(), &state());

    // Any null link on the way leaves no statements.
    TaskRecord* task = bound_.host.block()->current_task;
    // Each link is restored before the next one is broken, so each check isolates a single null
    // link.
    ProcedureStep* step = task->procedure_step;
    task->procedure_step = nullptr;
    EXPECT_EQ(first_statement(), nullptr);
    task->procedure_step = step;
    StatementParser* parser = step->parser;
    step->parser = nullptr;
    EXPECT_EQ(first_statement(), nullptr);
    step->parser = parser;
    state().head = nullptr;
    EXPECT_EQ(first_statement(), nullptr);
    state().head = &bound_.host.statements().head();
    EXPECT_EQ(first_statement(), first);
}

TEST_F(StatementChainTest, DateListsGiveOneKindPerValueAndTheGroupSizes) {
    ParsedStatement* three = script_.add("EVENTDE");
    // One item of three date values with sub-kind 1 gives one kind per value, 8 * 256 + 1 = 2049,
    // and a single group size of 3.
    script_.parse_dates(three, {{TOKEN_DATE, 1, {22000, 22001, 22002}}});
    EXPECT_EQ(array_of(statement_slot(three, SLOT_SECOND)), (std::vector<double>{22000, 22001, 22002}));
    EXPECT_EQ(array_of(statement_slot(three, SLOT_GROUP_SIZES)), (std::vector<double>{3}));
    EXPECT_EQ(array_of(statement_slot(three, SLOT_TIMING_KINDS)), (std::vector<double>(3, 8 * 256 + 1)));
    EXPECT_EQ(statement_slot(three, SLOT_TIMING_KINDS).given, HOST_ARRAY_TYPE);
    EXPECT_EQ(statement_slot(three, SLOT_TIMING_KINDS).array_flag, HOST_ARRAY_FLAG);
    EXPECT_EQ(statement_slot(three, SLOT_GROUP_SIZES).given, HOST_ARRAY_TYPE);

    // Mixed kinds, a number token and an item without values.
    ParsedStatement* mixed = script_.add("EVENTDE");
    // Kinds are 4 * 256 + 0 = 1024 for each observation, 10 * 256 + 3 = 2563 for the datetime and
    // 8 * 256 + 2 = 2050 for sub-kind 0x102, whose high byte is dropped. The number item has no
    // values, so it adds the group size 0 and no kind.
    script_.parse_dates(mixed, {{TOKEN_OBSERVATION, 0, {1, 2}},
                                {TOKEN_DATETIME, 3, {1.5e9}},
                                {TOKEN_NUMBER, 0, {}},
                                {TOKEN_DATE, 0x102, {7}}});
    EXPECT_EQ(array_of(statement_slot(mixed, SLOT_GROUP_SIZES)), (std::vector<double>{2, 1, 0, 1}));
    // The sub-kind keeps to the low byte.
    EXPECT_EQ(array_of(statement_slot(mixed, SLOT_TIMING_KINDS)),
              (std::vector<double>{1024, 1024, 2563, 2050}));
    EXPECT_EQ(state().pending_status, 0);
    EXPECT_TRUE(errors_raised(bound_.host).empty());
}

TEST_F(StatementChainTest, APendingStatusIsRaisedByEveryLaterCall) {
    ParsedStatement* statement = script_.add("EVENTDE");
    state().parsing = statement;
    state().filling_slot = SLOT_SECOND;
    ParserToken date{};
    date.kind = TOKEN_DATE;
    ParserToken seven{};
    seven.kind = 7;
    // Step 1 points the kinds and group-sizes arrays at the two slots; then one date item gets one
    // value, giving kinds {2048} and sizes {1}.
    StatementScript::act(PARSER_STEP_START, nullptr, SLOT_TIMING_KINDS, SLOT_GROUP_SIZES);
    StatementScript::act(PARSER_STEP_VALUE, &date);
    script_.numbers(statement, SLOT_SECOND, {1});
    StatementScript::act(PARSER_STEP_CLOSE, &date);
    // Token kind 7 is not one of 4, 8, 9 or 10, so the status is left pending but not yet raised.
    StatementScript::act(PARSER_STEP_VALUE, &seven);
    EXPECT_EQ(state().pending_status, STATEMENT_PARSE_ERROR);
    EXPECT_TRUE(errors_raised(bound_.host).empty());
    // Every later call raises it and does nothing more, whatever its code or step.
    StatementScript::act(PARSER_STEP_CLOSE, &seven);
    StatementScript::act(PARSER_STEP_VALUE, &date);
    // The last argument gives an action code of 40, which would otherwise be ignored, yet it still
    // raises the pending status.
    StatementScript::act(PARSER_STEP_CLOSE, nullptr, 0, 0, 40);
    EXPECT_EQ(errors_raised(bound_.host), (std::vector<int>(3, STATEMENT_PARSE_ERROR)));
    EXPECT_EQ(state().pending_status, STATEMENT_PARSE_ERROR);
    // The arrays still hold only the first item, so none of the later calls appended anything.
    EXPECT_EQ(array_of(statement_slot(statement, SLOT_GROUP_SIZES)), (std::vector<double>{1}));
    EXPECT_EQ(array_of(statement_slot(statement, SLOT_TIMING_KINDS)), (std::vector<double>{2048}));
}

TEST_F(StatementChainTest, AFailedAppendLeavesItsStatusPending) {
    struct Case {
        int switched;
        std::int16_t pending;
    };
    // Each case's value is given to fail_service for the host's append service; -1 is expected to
    // leave out-of-memory pending, and -5 and -7 the parse error.
    for (const Case& c : {Case{-1, ERR_OUT_OF_MEMORY}, Case{-5, STATEMENT_PARSE_ERROR}, Case{-7, STATEMENT_PARSE_ERROR}}) {
        // The parse state is shared by all iterations, so the status is cleared before each case.
        state().pending_status = 0;
        ParsedStatement* statement = script_.add("EVENTDE");
        bound_.host.fail_service("host_array_append", c.switched);
        script_.parse_dates(statement, {{TOKEN_DATE, 0, {}}});
        bound_.host.clear_service_failures();
        EXPECT_EQ(state().pending_status, c.pending) << c.switched;
        // parse_dates' later actions raise the pending status, so it must be the last error
        // recorded.
        EXPECT_EQ(errors_raised(bound_.host).back(), c.pending);
    }
}

// Actions that do not fit the parse state: each leaves 3000 pending and changes nothing.
TEST_F(StatementChainTest, MalformedActionsChangeNothing) {
    struct Case {
        const char* what;
        void (*prepare)(StatementParseState& state, ParsedStatement* statement);
        std::int16_t step;
        std::int16_t first_slot, second_slot;
    };
    const Case cases[] = {
        {"value with no start", [](StatementParseState& s, ParsedStatement*) { s.timing_kinds = nullptr; },
         PARSER_STEP_VALUE, 0, 0},
        {"close with no group sizes", [](StatementParseState& s, ParsedStatement*) { s.group_sizes = nullptr; },
         PARSER_STEP_CLOSE, 0, 0},
        {"no statement being parsed", [](StatementParseState& s, ParsedStatement*) { s.parsing = nullptr; },
         PARSER_STEP_VALUE, 0, 0},
        {"close under two kinds", [](StatementParseState&, ParsedStatement*) {}, PARSER_STEP_CLOSE, 0, 0},
        {"negative count of the filling slot",
         [](StatementParseState&, ParsedStatement* statement) {
             // A negative count of the slot being filled cannot serve as the start mark of a value
             // item.
             statement->options->slots[SLOT_SECOND].value.count = -2;
         },
         PARSER_STEP_VALUE, 0, 0},
        {"first slot past the slots", [](StatementParseState&, ParsedStatement*) {}, PARSER_STEP_START, 22, 21},
        {"second slot below the slots", [](StatementParseState&, ParsedStatement*) {}, PARSER_STEP_START, 20, -1},
        {"arrays of another statement",
         [](StatementParseState& s, ParsedStatement*) {
             // Static, so the pointer stays valid after the lambda returns; these options belong
             // to no statement being parsed.
             static StatementOptions other{};
             s.timing_kinds = &other.slots[SLOT_TIMING_KINDS];
         },
         PARSER_STEP_CLOSE, 0, 0},
        {"filling slot past the slots", [](StatementParseState& s, ParsedStatement*) { s.filling_slot = 22; },
         PARSER_STEP_VALUE, 0, 0},
    };
    for (const Case& c : cases) {
        ParsedStatement* statement = script_.add("EVENTDE");
        state().parsing = statement;
        state().filling_slot = SLOT_SECOND;
        // Cleared before the start action, or that call would raise the previous case's 3000 and
        // the error list would not stay empty.
        state().pending_status = 0;
        StatementScript::act(PARSER_STEP_START, nullptr, SLOT_TIMING_KINDS, SLOT_GROUP_SIZES);
        c.prepare(state(), statement);
        // The snapshot is taken after prepare, so the comparison covers only the malformed action.
        const StatementParseState before = state();
        const StatementOptions options_before = *statement->options;
        ParserToken token{};
        token.kind = TOKEN_DATE;
        StatementScript::act(c.step, &token, c.first_slot, c.second_slot);
        EXPECT_EQ(state().pending_status, STATEMENT_PARSE_ERROR) << c.what;
        EXPECT_EQ(state().timing_kinds, before.timing_kinds) << c.what;
        EXPECT_EQ(state().group_sizes, before.group_sizes) << c.what;
        EXPECT_EQ(std::memcmp(&options_before, statement->options, sizeof options_before), 0) << c.what;
    }
    EXPECT_TRUE(errors_raised(bound_.host).empty());
}

TEST_F(StatementChainTest, AnItemWhoseSlotShrankIsRefused) {
    ParsedStatement* statement = script_.add("EVENTDE");
    state().parsing = statement;
    state().filling_slot = SLOT_SECOND;
    StatementScript::act(PARSER_STEP_START, nullptr, SLOT_TIMING_KINDS, SLOT_GROUP_SIZES);
    // Two values are present before the item begins, so its mark is 2 and the kinds array holds
    // {2048, 2}.
    script_.numbers(statement, SLOT_SECOND, {1, 2});
    ParserToken token{};
    token.kind = TOKEN_DATE;
    StatementScript::act(PARSER_STEP_VALUE, &token);
    // With the count shrunk to 1, the item's size would be 1 - 2 = -1, so the close is refused and
    // both arrays stay as they were.
    statement->options->slots[SLOT_SECOND].value.count = 1;  // the item would have -1 values
    StatementScript::act(PARSER_STEP_CLOSE, &token);
    EXPECT_EQ(state().pending_status, STATEMENT_PARSE_ERROR);
    EXPECT_EQ(array_of(statement_slot(statement, SLOT_TIMING_KINDS)), (std::vector<double>{2048, 2}));
    EXPECT_EQ(statement_slot(statement, SLOT_GROUP_SIZES).value.count, 0);
    // Puts back the count of the two values the slot actually holds before TearDown frees the
    // statement.
    statement->options->slots[SLOT_SECOND].value.count = 2;
}

// Each allocation of parsing a date list failed in turn: the failure is left pending and
// raised by the parser's next action; the host keeps the arrays, which the procedure gives
// back.
TEST(StatementParseSweep, EveryFailedAppendIsRaisedOnce) {
    // The lambda runs once for each allocation made to fail; an empty string means that attempt
    // passed, and any other text is reported.
    const refhost::SweepReport report = refhost::sweep_allocations(
        [](refhost::SweepAttempt& attempt) -> std::string {
            refhost::BoundHost bound;
            StatementScript script(bound.host);
            ParsedStatement* statement = script.add("EVENTDE");
            bool complete = true;
            {
                // Failures are injected only while the watch is alive, which covers parsing and
                // freeing but not setup.
                const auto watch = attempt.watch(bound.host);
                complete = script.parse_dates(statement, {{TOKEN_DATE, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
                                                          {TOKEN_OBSERVATION, 0, {1}}});
                script.free_statements();
            }
            // A failure is the parser's own (it raised it) or the routine's (left pending).
            const int pending = bound.host.statements().state().pending_status;
            // With no failing allocation, or when the parse itself did not complete (the parser
            // raised the failure), nothing may be pending; otherwise the failure hit the routine's
            // append, which must leave 1016 pending.
            const int expected = attempt.failing() == 0 || !complete ? 0 : ERR_OUT_OF_MEMORY;
            return pending == expected ? "" : "pending " + std::to_string(pending);
        },
        {.severity = 0, .silent = false});
    EXPECT_TRUE(report.ok()) << report.summary();
    // More than two allocations ensures that the sweep covered more than setup.
    EXPECT_GT(report.allocations, 2);
}

}  // namespace
