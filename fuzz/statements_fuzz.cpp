// Builds a chain of EVENT and DATEKEY statements from the input, as a host procedure's
// parser would (names, date lists read through the parser's action routine, key codes and
// names, option values, labels, locales, intervals, data sets to read and write), adds
// raw actions of the action routine, and runs the drivers over the chain, with an
// allocation failing when the input asks for it. The sets made must stay whole (links
// both ways, counts as the classes say, timing groups covering the values), the host must
// record no fault, and once the sets' data sets are closed and pools destroyed nothing may
// be left. Any violation aborts.
//
// Input layout (bytes past the end read as 0):
//   0 drivers (bit 0 EVENT, bit 1 DATEKEY, bit 2 the DATEKEY driver on the EVENT
//     driver's set)   1 the allocation of the drivers that fails (0 none)
//   2.. statements until the input ends: a kind byte (kStatements, or raw actions), the
//     flags, the second flags, then the statement's own bytes (see add_statement).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "events/datasets/event_data_sets.h"
#include "events/sets/event_set.h"
#include "events/statements/event_statements.h"
#include "events/statements/testing/statement_fixture.h"
#include "events/testing/event_set_testing.h"
#include "frame/dataset_rows.h"
#include "fuzz/byte_reader.h"
#include "host/datasets.h"
#include "host/statements.h"
#include "host/testing/bound_host.h"

namespace {

using statement_testing::DateItem;
using statement_testing::StatementScript;

const char* const kStatements[] = {"EVENTDA", "EVENTDE", "EVENTDU", "EVENTK", "EVENTS", "EVENTC", "EVENTG",
                                   "DATEKEYDS", "DATEKEYDA", "DATEKEYDE", "DATEKEYK", "DATEKEYCA", "DATEKEYP",
                                   "DATEKEYS", "DATEKEYCO", "DATEKEYG", "DATEKEYLI", "EVENTX"};
constexpr std::size_t kStatementCount = sizeof kStatements / sizeof kStatements[0];

const char* const kWords[] = {"A", "B", "XMAS", "xmas", "CHRISTMAS", "EASTER", "SEASONAL", "CUBICTREND", "MONTHS",
                              "WEEKDAYS", "MARCH", "QTR_2", "X2W6NOVYR", "AO12OBS", "TLS01JAN2020D3", "LINEAR",
                              "NOTHING", "  PADDED", ".", ""};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

// Key codes the host's catalogue has texts for, and 19 (a named key).
const int kKeyCodes[] = {19, 20, 24, 44, 100, 401, 701, 707, 1201, 1212, 5301};
const char* const kLocales[] = {"en_US", ".", "fr_FR", "", "en_US_with_a_locale_name_of_forty_chars"};
const char* const kIntervals[] = {"DAY", "WEEK", "MONTH", "QTR.2", "DTHOUR", "OBS"};
const std::int16_t kTokenKinds[] = {TOKEN_DATE, TOKEN_DATE, TOKEN_OBSERVATION, TOKEN_DATETIME, TOKEN_NUMBER, 7};

using Bytes = ByteReader;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "statements: %s\n", what);
    std::abort();
}

refhost::BoundHost& bound_host() {
    static refhost::BoundHost* bound = [] {
        auto* made = new refhost::BoundHost(refhost::HostSettings{.echo_journal = false});
        made->host.data_sets().put_work_member("OUT", "A\n1\n");
        return made;
    }();
    return *bound;
}

std::string read_name(Bytes& in) {
    const std::uint8_t pick = in.next();
    if (pick < 200) return kWords[pick % kWordCount];
    std::string raw;
    const int length = (pick - 200) * 5;  // up to 275, cut to 255 by the chain
    for (int i = 0; i < length; ++i) raw.push_back(static_cast<char>('A' + in.next() % 26));
    return raw;
}

std::vector<std::string> read_names(Bytes& in) {
    std::vector<std::string> names;
    for (int n = in.next() % 5; n > 0; --n) names.push_back(read_name(in));
    return names;
}

// The procedure's data sets: each input a member of its own (read, then closed by the
// set), one output shared by the statements that write.
struct DataSets {
    std::vector<DataSetView*> inputs;
    DataSetView* output = nullptr;
    int made = 0;

    DataSetView* input(refhost::Host& host, Bytes& in) {
        const std::string member = "IN" + std::to_string(made++);
        static const char* const kRows[] = {
            "_NAME_,_CLASS_,_STARTDATE_\nA,SIMPLE,2021-12-24\nB,,2021-01-01\n",
            "_NAME_,_CLASS_,_KEYNAME_\nC,COMB,A\nD,COMPLEX,B\nE,PREDEFCOMP,SEASONAL\n",
            "_NAME_,_CLASS_,_STARTOBS_,_ENDOBS_,_OBSINTRVL_\nF,DATEKEY,1,9,2\nG,SIMPLE,4,1,1\n",
        };
        host.data_sets().put_work_member(member, kRows[in.next() % 3]);
        DataSetView* view = nullptr;
        open_data_set("", 0, member.c_str(), static_cast<int>(member.size()), OPEN_FLAGS_VARIABLE_SCAN, &view);
        if (view != nullptr) inputs.push_back(view);
        return view;
    }
};

bool data_statement(const char* keyword) {
    for (const char* data : {"EVENTDA", "EVENTDU", "DATEKEYDA", "DATEKEYCA", "DATEKEYLI", "DATEKEYP"}) {
        if (std::strcmp(keyword, data) == 0) return true;
    }
    return false;
}

void add_statement(StatementScript& script, refhost::Host& host, DataSets& data_sets, Bytes& in) {
    const std::uint8_t kind = in.next();
    const std::uint8_t flags = in.next();
    const std::uint8_t second = in.next();
    if (kind % (kStatementCount + 1) == kStatementCount) {
        // Raw actions of the action routine on a statement being parsed.
        ParsedStatement* statement = script.add("EVENTDE", flags, second);
        StatementParseState& state = host.statements().state();
        state.parsing = (flags & 1) ? nullptr : statement;
        state.filling_slot = static_cast<std::int16_t>(static_cast<std::int8_t>(in.next()) % 24);
        for (int n = in.next() % 8; n > 0; --n) {
            ParserToken token{};
            token.kind = kTokenKinds[in.next() % 6];
            token.sub_kind = static_cast<std::int16_t>(in.next());
            const auto step = static_cast<std::int16_t>(in.next() % 5);
            const auto first = static_cast<std::int16_t>(static_cast<std::int8_t>(in.next()) % 24);
            const auto second_slot = static_cast<std::int16_t>(static_cast<std::int8_t>(in.next()) % 24);
            const std::int16_t code = (in.next() & 1) ? PARSER_ACTION_DATE_LIST : 40;
            StatementScript::act(step, (step & 4) ? nullptr : &token, first, second_slot, code);
            if (in.next() & 1) script.numbers(statement, SLOT_SECOND, {22000.0 + in.next()});
        }
        state.parsing = nullptr;
        state.pending_status = 0;
        return;
    }
    const char* keyword = kStatements[kind % (kStatementCount + 1)];
    ParsedStatement* statement = script.add(keyword, flags, second);
    if (data_statement(keyword)) {
        // A data statement names its data sets by handle.
        if (flags & STATEMENT_SECOND_OPTION) script.handle(statement, SLOT_NAMES, data_sets.input(host, in));
        if (flags & STATEMENT_FIRST_OPTION) script.handle(statement, SLOT_SECOND, data_sets.output);
        if (in.next() & 1) script.text(statement, SLOT_VALUE, read_name(in));
        if (in.next() & 1) script.text(statement, SLOT_LABEL, kLocales[in.next() % 5]);
        return;
    }
    script.names(statement, SLOT_NAMES, read_names(in), 1 + in.next() % 5);
    const std::uint8_t parts = in.next();
    // Definitions have date lists and key names where the other statements have a second
    // list of names, as the host's parser gives them.
    const bool definition = std::strcmp(keyword + std::strlen(keyword) - 2, "DE") == 0;
    if (!definition && (parts & 1)) script.names(statement, SLOT_SECOND, read_names(in), 1 + in.next() % 5);
    if (definition && (parts & 2)) {
        std::vector<DateItem> items;
        for (int n = in.next() % 4; n > 0; --n) {
            DateItem item{kTokenKinds[in.next() % 5], static_cast<std::int16_t>(in.next() % 4), {}};
            for (int v = in.next() % 6; v > 0; --v) item.values.push_back(21900.0 + 7 * in.next());
            items.push_back(item);
        }
        script.parse_dates(statement, items);
        host.statements().state().pending_status = 0;
    }
    if (definition && (parts & 4)) {
        std::vector<double> codes;
        for (int n = in.next() % 4; n > 0; --n) codes.push_back(kKeyCodes[in.next() % 11]);
        script.numbers(statement, SLOT_KEY_CODES, codes);
        script.names(statement, SLOT_KEY_NAMES, read_names(in));
    }
    if (parts & 8) {
        const std::uint8_t given = in.next();
        for (int slot : {SLOT_VALUE, SLOT_TCPARM, SLOT_DUR_BEFORE, SLOT_DUR_AFTER, SLOT_TYPE, SLOT_SLOPE_BEFORE,
                         SLOT_SLOPE_AFTER, SLOT_SHIFT}) {
            if (given & (1 << (slot % 8))) script.number(statement, slot, static_cast<std::int8_t>(in.next()) / 3.0);
        }
        script.number(statement, SLOT_RULE, in.next() % 9);
    }
    // A selection has its required value and second member option where the others have
    // their period and label.
    const bool selection = keyword[std::strlen(keyword) - 1] == 'S' && keyword[std::strlen(keyword) - 2] != 'D';
    if (selection) {
        script.number(statement, SLOT_PERIOD, in.next() % 4);
        script.number(statement, SLOT_LABEL, in.next() % 3);
        return;
    }
    if (parts & 16) script.text(statement, SLOT_LABEL, std::string(in.next() + in.next(), 'L'));
    if (parts & 32) script.text(statement, SLOT_LOCALE, kLocales[in.next() % 5]);
    if (parts & 64) {
        script.interval(statement, SLOT_PULSE, kIntervals[in.next() % 6]);
        if (in.next() & 1) script.interval(statement, SLOT_PERIOD, kIntervals[in.next() % 6]);
    }
}

// The set's list must be whole, and its key items and labels within their fields.
void check_set(const EventSet* set) {
    const std::string problem = event_set_testing::set_list_problem(set);
    if (!problem.empty()) fail(problem.c_str());
    for (const EventDefinition* e = set->first_event; e != nullptr; e = e->next) {
        for (int k = 0; k < e->key_count; ++k) {
            if (e->key_items[k].length < 0 || e->key_items[k].length > EVENT_NAME_MAX) fail("a key past its field");
        }
        if (e->given.label_given && (e->given.label_length < 0 || e->given.label_length > EVENT_LABEL_MAX)) {
            fail("a label past its field");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    refhost::BoundHost& bound = bound_host();
    refhost::Host& host = bound.host;
    Bytes in{data, size};
    const std::uint8_t drivers = in.next();
    const std::uint8_t failing = in.next();
    DataSets data_sets;
    open_data_set("", 0, "OUT", 3, OPEN_FLAGS_VARIABLE_SCAN, &data_sets.output);
    {
        StatementScript script(host);
        for (int n = 0; n < 40 && !in.done(); ++n) add_statement(script, host, data_sets, in);

        if (failing != 0) host.fail_allocation(failing);
        EventSet* working = (drivers & 1) ? build_events_from_statements(nullptr, nullptr) : nullptr;
        EventSet* eventds = nullptr;
        if (drivers & 2) eventds = run_datekey_statements((drivers & 4) ? working : nullptr, nullptr);
        host.disarm_allocation_failure();
        // Statements freed before the sets are read: nothing of them may be needed.
        script.free_statements();
        for (EventSet* set : {working, eventds}) {
            if (set == nullptr) continue;
            check_set(set);
            resolve_event_set(set);
            check_set(set);
        }
        for (EventSet* set : {working, eventds}) {
            if (set != nullptr) close_event_data_sets(set);
        }
        destroy_event_set_pools(working);
        if (eventds != working) destroy_event_set_pools(eventds);
    }
    // Inputs that no node took are the procedure's to close.
    const std::vector<std::string> open = host.data_sets().open_names();
    for (std::size_t i = 0; i < data_sets.inputs.size(); ++i) {
        const std::string name = "WORK.IN" + std::to_string(i);
        for (const std::string& still : open) {
            if (still == name) host_dataset_close(data_sets.inputs[i], 0);
        }
    }
    host_dataset_close(data_sets.output, 0);
    if (host.live_pools() != 0) fail("a pool is left");
    if (host.data_sets().open_count() != 0) fail("a data set is left open");
    if (host.statements().live_arrays() != 0) fail("a host array is left");
    if (host.outstanding_option_texts() != 0) fail("an option text is left");
    if (!host.faults().empty()) {
        for (const auto& fault : host.faults()) std::fprintf(stderr, "%s\n", fault.text.c_str());
        fail("the host recorded a fault");
    }
    host.journal().clear();
    return 0;
}
