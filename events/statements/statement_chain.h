// Reading the host's parsed statements (frame/statement_records.h): the chain the current
// task's procedure step leads to, the strings of a counted-string chain, the names taken
// from them, and the action routine with which the host's parser fills the date lists of
// a definition statement.
#pragma once

#include <cstdint>

#include "events/sets/event_records.h"
#include "frame/statement_records.h"

// The parse state of the current task, or null when a link from the task record to it is
// null (no procedure step, no parser, no state).
StatementParseState* current_statement_state();

// The first parsed statement of the current task, or null (no state, no head, no
// statement). Statements follow one another through `next`.
ParsedStatement* first_statement();

// The options of a statement and one of its slots (the statement must have options).
inline OptionSlot& statement_slot(const ParsedStatement* statement, int slot) {
    return statement->options->slots[slot];
}

// Finds string n (from 0) of a counted-string chain: 0 with *text at its first character
// and *length its length byte; 1, the outputs untouched, when the chain holds fewer
// strings (or n is negative).
int lookup_counted_string(const CountedStringBlock* chain, std::int32_t n, char** text,
                          std::int32_t* length);

// A name taken from a statement: at most 32 characters, left-justified and blank-padded,
// with a NUL after the field so that it serves as a NUL-terminated event name too.
struct StatementName {
    std::int16_t length;                 // of the justified text
    char text[EVENT_NAME_MAX + 1];
};

// String n of the slot's chain as a name: its text copied into the field (cut to 32
// characters) and justified left. False when the chain holds fewer strings; the name is
// then empty (length 0, all blanks).
bool chain_name(const OptionSlot& slot, std::int32_t n, StatementName* name);

// A name given as a length and a text: cut to 32 characters (a negative length is 0),
// blank-padded, and upper-cased through the host when `upper` is set. No justification.
void text_name(const char* text, int length, bool upper, StatementName* name);

// Whether two names are the same: equal lengths and host_compare_text over them.
bool same_statement_name(const StatementName& a, const StatementName& b);

// The action routine of the host's statement parser (arguments 1 and 4 are not read).
// It acts on actions of code 41 (the date lists of a definition statement) for the
// statement being parsed (the parse state's `parsing`), whose values the parser appends
// to the slot being filled (`filling_slot`):
//   step 1: the parse state's timing-kinds array becomes the slot numbered by the
//           action's first slot number, and its group-sizes array the second's;
//   step 2: a value item begins: its timing kind (the token's kind * 256 + sub-kind) and
//           the filling slot's present count are appended to the kinds array;
//   step 3: the item ends: its size (the filling slot's count less the mark) is appended
//           to the group sizes, and the kinds array's two entries give way to one kind
//           per value of the item.
// Every call first raises a pending status (host_set_error(status, 0)) and then does
// nothing more; the status stays. An action of another code is ignored. A token kind
// other than 4, 8, 9 or 10, a step without a statement being parsed, a slot number
// outside the 22 slots, a step 2 or 3 before step 1 (arrays that are no slots of the
// statement being parsed), a step 3 whose kinds array holds fewer than two entries or
// whose size would be negative: status 3000 pending, nothing changed. An append that
// fails leaves 1016 (out of memory) or 3000 pending, and the step ends there. Returns 0.
int statement_list_parse_callback(void* unused, const ParserToken* token, const ParserAction* action,
                                  void* unused_too);
