// The name index of an event set: the first event of each name, found without reading the
// list. A lookup through it gives exactly the event the scan of the list gives (the first
// whose upper-cased 32-character name field equals the key's), and the set's operations
// keep it so: appended events are added on the next lookup, an unlinked event is taken out
// (the next event of its name found by rebuilding the table in place when it was the first
// of several), and a sorted or renamed list is indexed again on the next lookup. The table
// is taken once, from the set's pool, by resolution (the one operation that looks up every
// key of a set and reports a failed allocation); small sets, and sets whose table could not
// be had or outgrew its room, are scanned as before.
#pragma once

#include "events/sets/event_records.h"

// Sets of fewer events are always scanned: a scan of them costs little, and their
// operations take no further memory.
inline constexpr std::int32_t NAME_INDEX_MIN_EVENTS = 64;

// The states of a set's index (EventNameIndex::state).
enum NameIndexState : std::int32_t {
    NAME_INDEX_NONE = 0,    // never taken: resolution may take one
    NAME_INDEX_READY = 1,   // holds the list up to indexed_last
    NAME_INDEX_REFILL = 2,  // the table is there, its contents stale: filled again on the next lookup
    NAME_INDEX_OFF = 3,     // no table could be had, or the names outgrew it: the list is scanned
};

// Takes and fills the index of a set that has none and holds NAME_INDEX_MIN_EVENTS events
// or more. False when the table cannot be had (the failure reported as take_pool_block
// reports it): the set is then scanned, and no later call asks for a table again.
bool index_event_names(const EventSet* set);

// The first event whose upper-cased name field is `key` (32 characters); true with *found
// (null when no event has the name) when the index could answer, false when the list is
// to be scanned.
bool indexed_first_event(const EventSet* set, const char* key, EventDefinition** found);

// What unlink_event tells the index before it takes the event out of the list, and after.
void forget_indexed_event(EventSet* set, EventDefinition* event);
void event_unlinked_from_index(EventSet* set);

// The order of the list or an event's name changed: the index is filled again on the next
// lookup.
void reindex_event_names(EventSet* set);
