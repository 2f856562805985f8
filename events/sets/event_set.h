// The operations of an event set: making bare sets and the set's pools, appending, finding,
// filling, copying, unlinking, freeing and sorting events, the member lists of events, and
// the resolution that removes duplicate names, classifies key names and fills every
// event's resolved attributes. The records are in event_records.h; the sets that are born
// with their event data sets read (create_eventds_set, new_event_set) are made by the
// data-set stage (events/datasets/event_set_loading.h).
//
// Memory: everything an operation takes comes from a host pool (the pool argument when one
// is given, else the set's current pool, made and listed by event_set_pool when there is
// none) and dies with that pool; single blocks are given back only where an operation says
// so. An allocation that fails is reported to the host (its size, then ERR_OUT_OF_MEMORY)
// and answered with EVENT_OUT_OF_MEMORY or null, the missing block untouched.
//
// Names are taken as NUL-terminated texts and cut at the first blank or NUL, at most 32
// characters (name_length32). Lookups ignore case: both sides are upper-cased through the
// host into 32-character fields; the duplicate rule of resolve_event_set alone compares
// stored names exactly.
#pragma once

#include <cstdint>

#include "events/sets/event_records.h"

// Statuses of the set operations (other values are date-key statuses passed on).
enum EventSetStatus : std::int32_t {
    EVENT_OK = 0,
    EVENT_NOT_FREED = 1,       // unlinked, but the event has no pool to be freed to
    EVENT_NO_SET = 2,
    EVENT_NOT_FOUND = 3,
    EVENT_MEMBER_PRESENT = 4,  // its options updated where the operation says so
    EVENT_LIST_EMPTY = 5,
    EVENT_NO_EVENT = 6,
    EVENT_KEY_UNKNOWN = 13,
    EVENT_OUT_OF_MEMORY = 1016,
};

// Modes of add_event_member (the default is any other value, 0 by convention), of the
// attribute setters (which event of a name) and of unlink_event.
inline constexpr int MEMBER_MODE_DEFAULT = 0;
inline constexpr int MEMBER_MODE_PREDEF = 11;
inline constexpr int MEMBER_MODE_KEEP_GOING_14 = 14;
inline constexpr int MEMBER_MODE_KEEP_GOING_20 = 20;
inline constexpr int MEMBER_MODE_COMB = 25;
inline constexpr int EVENT_MODE_FIRST = 1;
inline constexpr int EVENT_MODE_LAST = 2;
inline constexpr int UNLINK_AND_FREE = 7;
inline constexpr int UNLINK_ONLY = 8;

// ---- Names --------------------------------------------------------------------------------

// The characters of `name` before its first blank or NUL, at most 32; 0 for null.
int name_length32(const char* name);

// ---- Sets ---------------------------------------------------------------------------------

// A bare set record, kind EVENT_SET_WORKING (0), taken zero-filled from `pool` (a null pool:
// a new pool (0, 1024, 6), made here) and set up as every new set is: the pool is its owner
// pool, its current pool and the first of its list (pool_count 1), note_limit 25. Nothing is
// opened or read; create_eventds_set is this record with the EVENTDS data sets opened into
// it. Null when the record cannot be had: note 883/601 first, then the failure reported and
// a pool made here destroyed. The set dies with its pools (destroy_event_set_pools).
EventSet* new_bare_eventds_set(MemoryPool* pool);

// A bare working set and its EVENTDS parent (as new_bare_eventds_set, kind still 0), both in
// one pool (a null pool: a new pool, made here). Nothing is opened, read or resolved;
// new_event_set fills the parent from the EVENTDS data sets. Null when a record cannot be
// had: note 883/301 for the working set's record, 883/601 for the parent's, each followed by
// the failure reported; a pool made here is destroyed (in a given pool a working set record
// already taken stays there until the pool dies).
EventSet* new_bare_working_set(MemoryPool* pool);

// The pool a set's operation takes from: *pool when it is already set (EVENT_OK, the set is
// not looked at); else the set's current pool; when that is null, a new pool (0, 1024, 6)
// that becomes the current pool and is appended to the set's list. EVENT_NO_SET without a
// set; EVENT_OUT_OF_MEMORY when the pool cannot be made or the list already holds 20 pools
// (ERR_OUT_OF_MEMORY raised): a further pool could not be destroyed with the set.
int event_set_pool(MemoryPool** pool, EventSet* set);

// Destroys every pool of the set's list, the last listed first and the owner pool last;
// the set record, its events and everything taken from those pools die with them, and the
// set must not be used again. Pools given to single operations and not listed are the
// caller's. Nothing for a null set.
void destroy_event_set_pools(EventSet* set);

// ---- Appending events ---------------------------------------------------------------------
//
// Each of these takes a zero-filled EventDefinition from `pool` when one is given (the
// caller keeps that pool alive as long as the set) or else from the set's pool
// (event_set_pool), stores the name blank-padded with its length and name_view, the pool
// and the class, and appends the event after last_event: event_count grows by one, and
// evaluable_count too unless the class is COMPLEX or PREDEFCOMP. With a null set a bare
// working set (new_bare_working_set) is made first in the pool and the event goes there;
// no caller can reach that set afterwards, so its events die unseen with the pool. The
// event is freed with free_event after unlink_event, or dies with its pool.

// An empty event of any class (the statements use unset, COMPLEX and DATEKEY). Null with
// *status (which may be null) EVENT_OUT_OF_MEMORY, or the status of event_set_pool, when it
// cannot be appended; *status EVENT_OK otherwise.
EventDefinition* new_event_of_class(EventSet* set, MemoryPool* pool, const char* name,
                                    std::int32_t event_class, int* status);

// A SIMPLE event. With count > 0 it gets one timing group: copies of the `count` values,
// each with timing_kind * 256 as its kind, in three arrays from the same pool (timing_pool);
// the caller keeps its values array. A key item whose text does not begin with a blank or
// "." is copied, cut to 32 characters, upper-cased and classified (classify_datekey_name)
// against the set itself when it is an EVENTDS set, else against its parent; the item and
// its code are two one-element arrays (key_pool). EVENT_OK; EVENT_OUT_OF_MEMORY (severity 9
// for the arrays) when something cannot be taken, the event then staying appended with
// what it got; or the status of event_set_pool.
int new_simple_event(EventSet* set, MemoryPool* pool, const char* name, const double* values,
                     std::int32_t count, std::int32_t timing_kind, const KeywordItem* key_item);

// A PREDEF event; a key item whose text does not begin with a blank or "." becomes its one
// member through add_predef_member (which may make a predefined event of that name in the
// set). EVENT_OK whatever the member's status but EVENT_OUT_OF_MEMORY; an appending
// failure as new_event_of_class.
int new_predef_event(EventSet* set, MemoryPool* pool, const char* name, const KeywordItem* key_item);

// A COMPLEX event (only event_count grows); any non-null key item's text becomes its
// member through add_member_name. Statuses as new_predef_event.
int new_complex_event(EventSet* set, MemoryPool* pool, const char* name, const KeywordItem* key_item);

// A COMB event; any non-null key item's text becomes its member through add_comb_member
// (a name that stands for nothing is added all the same). Statuses as new_predef_event.
int new_comb_event(EventSet* set, MemoryPool* pool, const char* name, const KeywordItem* key_item);

// ---- Finding --------------------------------------------------------------------------------

// The first event of the name, ignoring case; *status (which may be null) EVENT_OK, or null
// with EVENT_NOT_FOUND, or EVENT_NO_SET without a set. Allocates nothing; a set indexed by
// resolution is looked up through its name index, with the same answer.
EventDefinition* find_event(const EventSet* set, const char* name, int* status);

// The *n-th event of the name (1-based), or the last one for *n <= 0; *n becomes the
// number of events of the name. With none: null, *n 0, *status EVENT_NOT_FOUND; an *n
// beyond the count gives null with EVENT_OK. Without a set: null, EVENT_NO_SET, *n as it
// was. *status may be null. Allocates nothing.
EventDefinition* find_event_nth(const EventSet* set, const char* name, std::int32_t* n, int* status);

// ---- Filling events ---------------------------------------------------------------------

// Appends one timing group of `count` values (copied, each with timing_kind * 256 as its
// kind) to the last event of the name in mode EVENT_MODE_LAST, the first in any other
// mode. Nothing for count <= 0 (EVENT_OK). The event's timing_pool, when unset, becomes
// `pool` or the set's pool (event_set_pool); the three arrays grow there in place
// (host_pool_realloc, contents kept), to twice their room or more when they are full. EVENT_NO_SET or EVENT_NOT_FOUND without the event;
// the status of event_set_pool; EVENT_OUT_OF_MEMORY when an array cannot grow (the arrays are then as they were) or the
// values or groups would pass 2^31 - 1 (ERR_OUT_OF_MEMORY raised, nothing taken).
int add_timing_values(EventSet* set, MemoryPool* pool, const char* name, const double* values,
                      std::int32_t count, std::int32_t timing_kind, int mode);

// Appends a key name to the event of the name chosen by `mode` as add_timing_values does.
// The item is copied, cut to 32 characters and upper-cased, and classified against the set
// (an EVENTDS set) or its parent first: a name that is no date key gives EVENT_KEY_UNKNOWN
// and stores nothing. The event's key_pool, when unset, becomes the set's pool; the key
// codes and items grow there as the timing arrays do. EVENT_OK; EVENT_NO_SET, EVENT_NOT_FOUND,
// EVENT_OUT_OF_MEMORY (the arrays then as they were), or the status of event_set_pool.
int add_keyword_item(EventSet* set, const char* name, const KeywordItem* item, int mode);

// As add_keyword_item, but a name that is no date key now is stored all the same, with
// code 0, as new_simple_event stores an event's first key: it may name an event that is
// not in the set yet, and resolve_event_set classifies every key again.
int add_keyword_item_unclassified(EventSet* set, const char* name, const KeywordItem* item, int mode);

// Sets one given attribute, with its flag, on the last event of the name: the AttributeCode
// selects it; integers are the value truncated (double_to_int32: a missing or huge value
// gives the most negative integer); a pulse or period value is an IntervalKind made into
// an IntervalSpec; durations and slopes also set the flag that some duration or slope was
// given; ATTRIBUTE_LABEL_GIVEN sets only the label flag; any other code changes nothing.
// EVENT_OK; EVENT_NO_SET or EVENT_NOT_FOUND without the event. Allocates nothing.
int set_event_attribute(EventSet* set, const char* name, std::int32_t attribute, double value);

// Gives the event a class, keeping the set's evaluable_count (the events whose class is
// neither COMPLEX nor PREDEFCOMP) right for the event's old and new class. The event must
// be in this set's list. Nothing for a null set or event.
void set_event_class(EventSet* set, EventDefinition* event, std::int32_t event_class);

// ---- Copying, unlinking, freeing ------------------------------------------------------------

// Copies into `destination` the class (set_event_class), the timing groups and key names
// (when the source has any: the destination's own arrays of that kind are given back
// first and new copies are taken from the set's pool, so nothing of the copy dies with the
// source's pools), the whole block of given attributes, the label text into the destination's own label buffer
// (when the source's label was given) and the locale (when given). The name, the members,
// the links and the resolved attributes stay the destination's. EVENT_OK; EVENT_NO_EVENT
// for a null source or destination; the status of event_set_pool; EVENT_OUT_OF_MEMORY when
// a copy cannot be taken, the destination then left without timing (or key names).
int copy_event(EventSet* set, const EventDefinition* source, EventDefinition* destination);

// Takes the event out of the set's list: event_count goes down by one, and evaluable_count
// too unless its class is COMPLEX or PREDEFCOMP. With UNLINK_AND_FREE the event is then
// freed (free_event), or EVENT_NOT_FREED when it has no pool to go back to; any other mode
// (UNLINK_ONLY) leaves the event to the caller. EVENT_OK; EVENT_NO_SET without a set;
// EVENT_NO_EVENT without an event. The event must be in this set's list.
int unlink_event(EventSet* set, EventDefinition* event, int mode);

// Gives one block back to its pool (size -1, the default mode); nothing for a null pool or
// block. EVENT_OK.
int free_pool_block(MemoryPool* pool, void* block);

// Gives back an unlinked event: its timing arrays to timing_pool, its key arrays to
// key_pool, its members (free_member_list) and the record to its pool. Nothing for null.
// EVENT_OK. The event must no longer be in a set's list.
int free_event(EventDefinition* event);

// Sorts the set's list into ascending name order, ignoring case (compare_ignore_case over
// the stored names); events of equal names keep their order, and the counts do not change.
// EVENT_OK; EVENT_NO_SET without a set. Allocates nothing.
int sort_events_by_name(EventSet* set);

// ---- Members --------------------------------------------------------------------------------
//
// A member list is a singly linked list of EventMember records, each a block of
// EVENT_MEMBER_BLOCK bytes from the set's pool (event_set_pool), holding the name as it was
// given and freed to its own pool by remove_event_member or free_member_list (or dying with
// the pool). Members are matched ignoring case; a list holds a name once.

// Adds a member of the name to *list. The name is first looked up among the set's events;
// when it is none, resolve_predefined_event is asked to make the event it stands for in
// the set (with the name as its new name, or none in modes MEMBER_MODE_PREDEF and
// MEMBER_MODE_COMB); a failure of that returns its status at once unless the mode is
// MEMBER_MODE_KEEP_GOING_14, _20 or MEMBER_MODE_COMB, which add the member all the same. A member of that name already
// in the list gives EVENT_MEMBER_PRESENT and adds nothing; else the member is appended at
// the end: EVENT_OK. EVENT_NO_SET without a set; the status of event_set_pool;
// EVENT_OUT_OF_MEMORY when the member cannot be taken.
int add_event_member(EventSet* set, EventMember** list, const char* name, int mode);

// add_event_member in MEMBER_MODE_DEFAULT, MEMBER_MODE_PREDEF and MEMBER_MODE_COMB.
int add_member_name(EventSet* set, EventMember** list, const char* name);
int add_predef_member(EventSet* set, EventMember** list, const char* name);
int add_comb_member(EventSet* set, EventMember** list, const char* name);

// As add_event_member, but a failed lookup returns its status in every mode; the member,
// new or already present (EVENT_MEMBER_PRESENT), gets `required` = value.
int add_event_member_value(EventSet* set, EventMember** list, const char* name, std::int32_t value,
                           int mode);

// As add_event_member_value; a new member gets all five options, a member already present
// gets all but option_int2 (EVENT_MEMBER_PRESENT). option_text is kept as a pointer: the
// caller keeps the text alive as long as the member.
int add_event_member_options(EventSet* set, EventMember** list, const char* name,
                             std::int32_t required, std::int32_t option_int, char* option_text,
                             double option_value, std::int32_t option_int2, int mode);

// Unlinks and frees the member of the name. EVENT_OK; EVENT_LIST_EMPTY for an empty list;
// EVENT_NOT_FOUND when no member has the name.
int remove_event_member(EventMember** list, const char* name);

// Replaces *destination by copies of the members of *source, in order, each with its five
// options: the destination's members are freed first, then each source name is added as
// add_event_member_options does in the default mode. The first status other than EVENT_OK
// (a failed lookup, EVENT_MEMBER_PRESENT for a name the source holds twice, or
// EVENT_OUT_OF_MEMORY) ends the merge with what was copied so far. A list merged into
// itself (or into a head of the same list) is left as it is (EVENT_OK). EVENT_NO_SET without a set. The source is untouched.
int merge_member_lists(EventSet* set, EventMember** source, EventMember** destination);

// Frees every member of the list and clears its head. EVENT_OK.
int free_member_list(EventMember** list);

// ---- Resolution -----------------------------------------------------------------------------

// Readies a set for evaluation and writing. A working set's parent is resolved first (with
// the set's note limit and count, which come back) and marked EVENTDS. Then, of each group
// of events with the same stored name (compared exactly), only the last stays: note 883/500
// for each one dropped while notes_issued <= note_limit, and 883/3 once the limit is
// passed. Every key name is classified against the set (an EVENTDS set) or its parent; an
// event with a key that stands for another event (DATEKEY_EVENT) which that set does not
// hold is dropped, with note 883/602 for each such key; a key that classifies as nothing
// (code 0) stays, with note 883/604 (the key, the event). Every event that stays gets its resolved attributes from the given ones or
// their defaults (durations as periods plus one; the rule OR in an EVENTDS set, ADD in a
// working set), and a label: the given one, or message 883/441 formatted with its name.
// Dropped events are freed to their pools. EVENT_OK; the status of event_set_pool
// (EVENT_NO_SET without a set); EVENT_OUT_OF_MEMORY (reported) when the table that groups
// the names cannot be had: the duplicates then stay and the rest is done all the same; the
// same when the lookup set of a large set with key names cannot have its name index
// (events/sets/name_index.h): its names are then scanned.
int resolve_event_set(EventSet* set);

// Whether resolution gives every event a label, or only those whose label was given.
enum class EventLabels {
    resolved,    // the given label, or message 883/441 formatted with the name
    given_only,  // the given label; the others are left without one (label_set 0)
};

// resolve_event_set with the choice of labels: a caller that never reads the labels of
// events without a given one (the holiday functions evaluate one event and write nothing)
// is spared formatting a message for each of them.
int resolve_event_set_labelled(EventSet* set, EventLabels labels);

// The resolved attributes and label, as resolve_event_set gives them, for the first event
// of the name: EVENT_OK, or the status of find_event.
int resolve_event_defaults(EventSet* set, const char* name);

// The same for the event find_event_nth chooses (*n as there): EVENT_OK; EVENT_NOT_FOUND
// also when *n is beyond the count; EVENT_NO_SET without a set.
int resolve_event_defaults_nth(EventSet* set, const char* name, std::int32_t* n);
