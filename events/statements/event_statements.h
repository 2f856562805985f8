// The statement drivers: turn the host's parsed EVENT and DATEKEY statements (the chain of
// the current task, statement_chain.h) into changes of an event set.
//
// EVENT statements (keyword "EVENT" and two letters) build a working set: DA data sets,
// DE definitions, DU dummy tables, K keys, S selections, C combinations, G groups.
// DATEKEY statements (keyword "DATEKEY" and two letters) build the EVENTDS set itself:
// DS the locale filter, DA data sets, DE definitions and K keys of DATEKEY events, CA and
// LI dummy tables, P event-definition tables, S selections, CO combinations, G groups.
// One routine serves each kind of statement in both drivers; the DATEKEY forms differ in
// the class of the events they make (DATEKEY), in a locale check before a key or a
// definition, and in some messages.
//
// Names are taken from the statements' string chains (chain_name: justified, at most 32
// characters). A chain with fewer strings than a statement asks for ends that statement
// (a missing event name), or skips that name or key item. Problems are catalogue
// messages, and the drivers carry on with the next statement: 883/302 to 308 and 608 as
// each routine says, 208/176 for a label over 256 or a locale over 32 characters (cut to
// that length). An allocation that fails is reported where it fails (ERR_OUT_OF_MEMORY,
// severity 9 for the arrays of a definition, else 0) and ends what needed the block; a
// status of ERR_OUT_OF_MEMORY handed up from a set operation is not raised again.
//
// The drivers resolve nothing (resolve_event_set does), and labels are copied into the
// events, so the statements may go once the drivers return.
#pragma once

#include <cstdint>

#include "events/sets/event_records.h"
#include "frame/statement_records.h"

// Statuses the comb and group routines answer besides the set's statuses.
inline constexpr int STATEMENT_NAMES_ITSELF = 9;

// Results of copy_locale_option.
enum LocaleOptionResult : int {
    LOCALE_NOT_GIVEN = 0,
    LOCALE_UNLOCALISED = 1,  // the locale is "."
    LOCALE_MISMATCH = 2,     // the set's filter is another locale
    LOCALE_ACCEPTED = 3,     // no filter, a filter of ".", or the filter's own locale
};

// ---- Drivers ----------------------------------------------------------------------------

// Applies every EVENT statement to the set, or to a new working set (new_event_set, in
// `pool` or a pool of its own) when the set is null; null when that set cannot be had.
// The passes: DA statements; the data sets of the definition inputs bound and loaded
// (load_event_rows); DE, DU, K and S statements in chain order; C; G.
EventSet* build_events_from_statements(EventSet* set, MemoryPool* pool);

// Applies every DATEKEY statement to the set, or to a new EVENTDS set (create_eventds_set)
// when the set is null; null when that set cannot be had. A given set that has neither
// events nor definition inputs yet first gets the EVENTDS option's data sets opened into it.
// The set becomes an EVENTDS set (kind 2). The passes: DS; DA; the definition inputs bound
// and read once; CA, LI, DE, K, P and S in chain order; CO; G.
EventSet* run_datekey_statements(EventSet* set, MemoryPool* pool);

// ---- Statements -------------------------------------------------------------------------

// A key statement: the event named by SLOT_NAMES takes the definition of its source (the
// first of SLOT_SECOND's names, else the name itself in upper case): an event of the set
// that is neither COMPLEX nor COMB, copied into a new event when the name differs, else
// the predefined event the source stands for (883/302 when it stands for nothing). The
// event options follow. define_datekey_key_statement: the same after the locale check
// (a mismatch passes the statement over), the event made or copied of class DATEKEY, and
// 883/602 (the source) for a source that stands for nothing. Returns 0 or the status that
// ended the statement.
int define_key_event_statement(ParsedStatement* statement, EventSet* set, MemoryPool* pool);
int define_datekey_key_statement(ParsedStatement* statement, EventSet* set, MemoryPool* pool);

// A definition statement: a new SIMPLE (DATEKEY) event with the statement's timing values
// in their groups (a three-or-more-value group whose values fit no interval but whose
// values after the first do loses its first value, with its kind), and its key names (a
// catalogue 883 text per code, or for code 19 the next of SLOT_KEY_NAMES's names, which an
// n-th weekday or outlier name turns into that code). Without timing values and key names
// the event is dropped: 883/308 (883/608). The event options follow. Returns 0 or the
// status that ended the statement.
int define_event_statement(ParsedStatement* statement, EventSet* set, MemoryPool* pool);
int define_datekey_event(ParsedStatement* statement, EventSet* set, MemoryPool* pool);

// A selection: the names of SLOT_NAMES (with flag 0x40 every event of the set that is none
// of COMB, COMPLEX and PREDEFCOMP) added to the call's list, required = SLOT_PERIOD's value
// and option_int = SLOT_LABEL's value (both truncated). 883/304 for a name that is no
// event, 883/305 for a name listed already; another member status stops the adding and
// is returned (else 0). The _alt form gives each member three more values from the arrays
// of SLOT_LOCALE (8 bytes kept in option_text), SLOT_KEY_CODES (option_value) and
// SLOT_TIMING_KINDS (option_int2, truncated): element i for name i, element 0 for every
// member with flag 0x40, MISSING (0 for the integer) past an array's end.
int select_events_statement(ParsedStatement* statement, EventSet* set, EventMember** list);
int select_events_statement_alt(ParsedStatement* statement, EventSet* set, EventMember** list);

// Writes the list to the host log: "%n Current List:", then one line per member with its
// name and required value.
void print_current_list(const EventMember* list);

// A combination: a new COMB event named by SLOT_NAMES with the members of SLOT_SECOND
// (883/304 for a member that is neither an event nor a predefined name, which is left
// out), RULE, the label and the locale. A member that names the event itself removes it: 883/306 and
// STATEMENT_NAMES_ITSELF. Otherwise the status of the last member added (0 without
// members). The list is not read.
int define_comb_event_statement(ParsedStatement* statement, EventSet* set, EventMember** list, MemoryPool* pool);

// A group: a new COMPLEX event named by SLOT_NAMES, with flag 0x40 the members of
// SLOT_SECOND (883/302 for a member that stands for nothing; 883/307 and
// STATEMENT_NAMES_ITSELF when one names the event itself, which is removed), else the
// members of a group keyword (SLOT_SECOND's first name with flag 0x20, else the event's
// name in upper case; 883/303 when it is no group keyword; the event becomes PREDEFCOMP
// when the expansion is left to evaluation). The label and the locale follow. Returns the
// last status met. The list is not read.
int define_group_event_statement(ParsedStatement* statement, EventSet* set, EventMember** list, MemoryPool* pool);

// The locale option of a DATEKEY key or definition: its text blank-padded to 32 in
// *output with its length (cut to 32 with 208/176). See LocaleOptionResult.
int copy_locale_option(const OptionSlot* locale, NamedText32* output, const EventSet* set);
