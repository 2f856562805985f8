// Reading the host's parsed statements, and the parser's action routine.
#include "events/statements/statement_chain.h"

#include <cstring>
#include <functional>

#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/text.h"

// Reads the host's parsed statements through the current task's procedure step and parser state,
// looks up names in chains of counted-string blocks, and handles the parser's date-list actions.
// The action routine works in steps. A start action picks two option slots as the timing-kinds and
// group-sizes arrays. Each value token appends a pair: its kind and the filling slot's current
// count. A close action replaces that pair with one kind per value added since, and records the
// group's size. A failure is kept in pending_status and raised through host_set_error on the next
// call.
StatementParseState* current_statement_state() {
    const TaskRecord* task = mcn_host_block->current_task;
    if (task == nullptr || task->procedure_step == nullptr) return nullptr;
    const StatementParser* parser = task->procedure_step->parser;
    return parser == nullptr ? nullptr : parser->state;
}

// Null when there is no parser state or no head; otherwise the head's first statement.
ParsedStatement* first_statement() {
    const StatementParseState* state = current_statement_state();
    if (state == nullptr || state->head == nullptr) return nullptr;
    return state->head->first;
}

// Each block holds the strings from the previous block's last index plus one up to its own
// last_index, each stored as a length byte followed by its text; returns 0 with text and length,
// or 1 when n is negative or past the chain.
int lookup_counted_string(const CountedStringBlock* chain, std::int32_t n, char** text,
                          std::int32_t* length) {
    if (n < 0) return 1;
    std::int32_t first = 0;
    for (const CountedStringBlock* block = chain; block != nullptr; block = block->next) {
        if (n <= block->last_index) {
            const std::uint8_t* p = block->strings();
            // Steps over earlier strings: with "AB" then "C" in a block starting at 0, n = 1 skips
            // 1 + 2 bytes to the length byte of "C".
            for (std::int32_t skip = n - first; skip > 0; --skip) p += 1 + *p;
            *text = reinterpret_cast<char*>(const_cast<std::uint8_t*>(p + 1));
            *length = *p;
            return 0;
        }
        // A block whose last index does not move on would hold no string of its own.
        if (block->last_index < first - 1) return 1;
        // The next block's strings are numbered on from this one.
        first = block->last_index + 1;
    }
    return 1;
}

bool chain_name(const OptionSlot& slot, std::int32_t n, StatementName* name) {
    char* text = nullptr;
    std::int32_t length = 0;
    // The name is blanked first, so a failed lookup leaves a blank name of length 0.
    std::memset(name->text, ' ', EVENT_NAME_MAX);
    name->text[EVENT_NAME_MAX] = '\0';
    name->length = 0;
    if (lookup_counted_string(slot.pointer.strings, n, &text, &length) != 0) return false;
    copy_pad_blanks(text, length, name->text, EVENT_NAME_MAX);
    name->length = static_cast<std::int16_t>(left_justify_length(name->text, EVENT_NAME_MAX, 'l'));
    return true;
}

void text_name(const char* text, int length, bool upper, StatementName* name) {
    // A null text or negative length gives an empty name; longer text is cut to EVENT_NAME_MAX.
    if (length < 0 || text == nullptr) length = 0;
    if (length > EVENT_NAME_MAX) length = EVENT_NAME_MAX;
    copy_pad_blanks(text, length, name->text, EVENT_NAME_MAX);
    name->text[EVENT_NAME_MAX] = '\0';
    name->length = static_cast<std::int16_t>(length);
    if (upper && length > 0) host_upcase(name->text, length);
}

// Names of different length never match; equal lengths are compared over that length only.
bool same_statement_name(const StatementName& a, const StatementName& b) {
    return a.length == b.length && host_compare_text(a.text, b.text, a.length) == 0;
}

// ---- The parser's action routine ------------------------------------------------------------

namespace {

constexpr std::int16_t STATUS_NO_MEMORY = ERR_OUT_OF_MEMORY;

bool valid_slot(std::int32_t slot) { return slot >= 0 && slot < STATEMENT_SLOT_COUNT; }

// Whether an array is one of the statement's own slots: arrays named for an earlier
// statement are not written once another statement is being parsed.
bool slot_of(const ParsedStatement* statement, const HostArray* array) {
    const OptionSlot* first = statement->options->slots;
    const std::less<const OptionSlot*> before;
    // std::less gives a total order even for pointers into unrelated arrays, so the test is
    // defined for any array.
    return array != nullptr && !before(array, first) && before(array, first + STATEMENT_SLOT_COUNT);
}

bool value_token(std::int16_t kind) {
    return kind == TOKEN_OBSERVATION || kind == TOKEN_DATE || kind == TOKEN_NUMBER || kind == TOKEN_DATETIME;
}

// Appends to a host array; false, with the pending status set, when the host refuses.
bool append(StatementParseState* state, HostArray* array, double value) {
    // A negative index is a refusal: HOST_ARRAY_NO_MEMORY maps to the out-of-memory status, any
    // other to a parse error.
    const std::int64_t index = host_array_append(array, 8, value);
    if (index >= 0) return true;
    state->pending_status = index == HOST_ARRAY_NO_MEMORY ? STATUS_NO_MEMORY : STATEMENT_PARSE_ERROR;
    return false;
}

void mark_arrays(StatementParseState* state) {
    state->timing_kinds->given = HOST_ARRAY_TYPE;
    state->timing_kinds->array_flag = HOST_ARRAY_FLAG;
    state->group_sizes->given = HOST_ARRAY_TYPE;
    state->group_sizes->array_flag = HOST_ARRAY_FLAG;
}

void start_lists(StatementParseState* state, const ParserAction* action) {
    if (!valid_slot(action->first_slot) || !valid_slot(action->second_slot)) {
        state->pending_status = STATEMENT_PARSE_ERROR;
        return;
    }
    StatementOptions* options = state->parsing->options;
    state->timing_kinds = &options->slots[action->first_slot];
    state->group_sizes = &options->slots[action->second_slot];
}

void begin_item(StatementParseState* state, const ParserToken* token, std::int32_t filled) {
    if (!value_token(token->kind)) {
        state->pending_status = STATEMENT_PARSE_ERROR;
        return;
    }
    mark_arrays(state);
    // The sub-kind keeps to the low byte, so that kind / 256 reads the token's kind back.
    const double kind = token->kind * 256.0 + (token->sub_kind & 0xFF);
    if (!append(state, state->timing_kinds, kind)) return;
    // The filling slot's count is the mark close_item measures the group from.
    append(state, state->timing_kinds, static_cast<double>(filled));
}

void close_item(StatementParseState* state, std::int32_t filled) {
    HostArray* kinds = state->timing_kinds;
    const std::int32_t count = kinds->value.count;
    if (count < 2 || kinds->pointer.numbers == nullptr) {
        state->pending_status = STATEMENT_PARSE_ERROR;
        return;
    }
    const double kind = kinds->pointer.numbers[count - 2];
    const double mark = kinds->pointer.numbers[count - 1];
    // With mark 3 and filled 7 the group holds 4 values: the pair is dropped, four copies of the
    // kind appended, and 4 goes to the group sizes.
    const std::int64_t size = std::int64_t{filled} - double_to_int64(mark);
    // The negated test also rejects a NaN mark.
    if (!(mark >= 0.0) || size < 0 || size > filled) {
        state->pending_status = STATEMENT_PARSE_ERROR;
        return;
    }
    if (!append(state, state->group_sizes, static_cast<double>(size))) return;
    kinds->value.count = count - 2;
    for (std::int64_t i = 0; i < size; ++i) {
        if (!append(state, kinds, kind)) return;
    }
}

}  // namespace

// Returns 0 on every path; errors travel only through pending_status.
int statement_list_parse_callback(void*, const ParserToken* token, const ParserAction* action, void*) {
    StatementParseState* state = current_statement_state();
    if (state == nullptr || action == nullptr) return 0;
    if (state->pending_status != 0) {
        host_set_error(state->pending_status, 0);
        return 0;
    }
    if (action->code != PARSER_ACTION_DATE_LIST) return 0;
    if (state->parsing == nullptr || state->parsing->options == nullptr) {
        state->pending_status = STATEMENT_PARSE_ERROR;
        return 0;
    }
    if (action->step == PARSER_STEP_START) {
        start_lists(state, action);
        return 0;
    }
    if (action->step != PARSER_STEP_VALUE && action->step != PARSER_STEP_CLOSE) return 0;
    // Value and close steps need arrays that belong to the statement now being parsed and a valid
    // filling slot.
    if (!slot_of(state->parsing, state->timing_kinds) || !slot_of(state->parsing, state->group_sizes) ||
        !valid_slot(state->filling_slot)) {
        state->pending_status = STATEMENT_PARSE_ERROR;
        return 0;
    }
    const std::int32_t filled = statement_slot(state->parsing, state->filling_slot).value.count;
    if (filled < 0) {
        state->pending_status = STATEMENT_PARSE_ERROR;
        return 0;
    }
    if (action->step == PARSER_STEP_VALUE) {
        if (token == nullptr) {
            state->pending_status = STATEMENT_PARSE_ERROR;
            return 0;
        }
        begin_item(state, token, filled);
    } else {
        close_item(state, filled);
    }
    return 0;
}
