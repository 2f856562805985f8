// Helpers shared by the files of the event set.
#pragma once

#include <cstdint>

#include "events/sets/event_set.h"

// Stores name_length32(name) characters of the name blank-padded into a 32-byte field.
void store_name32(const char* name, std::int16_t* length, char* field);

// Copies `length` characters (at most 32) into a 32-byte blank-padded field and upper-cases
// them through the host; the field's length without trailing blanks.
int upper_name32(const char* text, int length, char* field);

// Whether a name of `length` characters equals an upper-cased 32-byte key of `key_length`
// characters (trailing blanks aside), ignoring case.
bool same_name_ignoring_case(const char* upper_key, int key_length, const char* name, int length);

// The set that key names are looked up in: the set itself when it is an EVENTDS set, else
// its parent.
const EventSet* lookup_set_of(const EventSet* set);

// The event appended after `before`, the set's last event before an append (the set's
// first when `before` is null). Making an event may append others after it (a member that
// is a predefined name becomes an event of the set), so the event an operation made is
// this one, not the set's last.
EventDefinition* appended_after(EventSet* set, EventDefinition* before);

// set_event_attribute and the defaults of resolution for an event in hand: the setters
// and resolve_event_defaults find the event by name first.
void set_attribute_of(EventDefinition* event, std::int32_t attribute, double value);
void resolve_defaults_of(const EventSet* set, EventDefinition* event);
void resolve_attributes_of(const EventSet* set, EventDefinition* event, EventLabels labels);

// The last event of the name, the one find_event_nth gives with n 0. When `hint` (an event
// linked into the set, or null) has that name, only the events from it on are compared;
// otherwise the whole set is. A reader that adds row after row to one event hands that
// event over, so that a row costs no scan of the set.
EventDefinition* last_event_named(const EventSet* set, const char* name, EventDefinition* hint, int* status);

// add_timing_values and add_keyword_item_unclassified with the hint of last_event_named
// for mode EVENT_MODE_LAST (the hint is not used in other modes).
int add_timing_values_after(EventSet* set, MemoryPool* pool, const char* name, const double* values,
                            std::int32_t count, std::int32_t timing_kind, int mode, EventDefinition* hint);
int add_keyword_item_unclassified_after(EventSet* set, const char* name, const KeywordItem* item, int mode,
                                        EventDefinition* hint);

// The set's season names, read from the host's catalogue on first use.
const SeasonNameIndex& season_names_of(EventSet* set);
