// What the EVENT and DATEKEY drivers share: the statement forms, the letters that select a
// statement, the event options, and the key and definition routines of both forms.
#pragma once

#include <cstdint>

#include "events/statements/event_statements.h"
#include "events/statements/statement_chain.h"

enum class StatementForm { Event, Datekey };

// Whether the keyword begins with the driver's word ("EVENT" or "DATEKEY", compared byte
// by byte) followed by the letters given (0 for any letter).
bool statement_is(const ParsedStatement* statement, StatementForm form, char first, char second);

// Calls handle(statement) for each statement of the current chain, in order, that has
// options and whose keyword is the form's word and the letters given.
template <typename Handle>
void for_each_statement(StatementForm form, char first, char second, Handle&& handle) {
    for (ParsedStatement* s = first_statement(); s != nullptr; s = s->next) {
        if (s->options != nullptr && statement_is(s, form, first, second)) handle(s);
    }
}

// Which rows of the event options a statement applies.
enum class EventOptionRows { All, LabelAndLocale, RuleLabelAndLocale };

// Sets the given attributes of the event from the statement's options.
void apply_event_options(const ParsedStatement* statement, EventDefinition* event, EventOptionRows rows);

// The key statement takes its events from the set's pool.
// The text of a locale option blank-padded to 32 characters with its length, cut to 32
// with note 208/176 (a negative length is 0).
void copy_option_locale(const OptionSlot& slot, NamedText32* locale);

int key_statement(ParsedStatement* statement, EventSet* set, StatementForm form);
int definition_statement(ParsedStatement* statement, EventSet* set, MemoryPool* pool, StatementForm form);
