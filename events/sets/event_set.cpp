// The event set: bare sets, pools, appending, finding, filling, copying, unlinking, freeing
// and sorting of events.
#include "events/sets/event_set.h"

#include <cstring>

#include "events/sets/date_keys.h"
#include "events/sets/date_keys_internal.h"
#include "events/sets/event_set_internal.h"
#include "events/sets/name_index.h"
#include "frame/allocation.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/text.h"
#include "interval/interval_names.h"

// ---- Helpers shared by the set's files ------------------------------------------------------

void store_name32(const char* name, std::int16_t* length, char* field) {
    // name_length32 stops at the first NUL or blank, so "NET SALES" is stored as "NET" with length
    // 3. The field is blank-padded to EVENT_NAME_MAX, and the stored length leaves the padding
    // out.
    const int n = name_length32(name);
    copy_pad_blanks(name, n, field, EVENT_NAME_MAX);
    *length = static_cast<std::int16_t>(n);
}

// The length is clamped to 0..EVENT_NAME_MAX before copying, so a negative or overlong length
// cannot read or write past the field.
int upper_name32(const char* text, int length, char* field) {
    if (length > EVENT_NAME_MAX) length = EVENT_NAME_MAX;
    if (length < 0) length = 0;
    copy_pad_blanks(text, length, field, EVENT_NAME_MAX);
    // Only the copied characters are upper-cased; the blank padding is left as it is.
    if (length > 0) host_upcase(field, length);
    // The result leaves out trailing blanks, so text "ab " with length 3 gives the field "AB" plus
    // blanks and returns 2. Callers use this as the key length.
    return static_cast<int>(length_without_trailing_blanks(field, EVENT_NAME_MAX));
}

namespace {

// False when the host's upper-casing cannot turn the name into the key. Upper-casing
// leaves an ASCII character other than a to z as it is and turns a to z into their ASCII
// capitals or into characters outside ASCII (as some national encodings do); characters
// outside ASCII may become anything. So an ASCII name character whose key character is
// ASCII, and neither the name's character nor its ASCII capital, rules the pair out.
// Everything else is left to the host's own upper-casing.
bool may_upper_case_to(const char* upper_key, const char* name, int length) {
    // The check goes character by character over the key's length only. The caller has already
    // made sure the name has no other non-blank characters past that length.
    for (int i = 0; i < length; ++i) {
        const auto k = static_cast<unsigned char>(upper_key[i]);
        const auto c = static_cast<unsigned char>(name[i]);
        // Non-ASCII bytes on either side are left to the host, and so are identical bytes.
        if (k >= 0x80 || c >= 0x80 || k == c) continue;
        // For example, name 'q' with key 'Q' passes. Name 'q' with key 'R', or name 'Q' with key
        // 'q', fails at the next line.
        if (c >= 'a' && c <= 'z' && k == c - ('a' - 'A')) continue;
        return false;
    }
    return true;
}

}  // namespace

// Gives true only when upper-casing the stored name (clamped to EVENT_NAME_MAX) yields `upper_key`
// and both have the same length without trailing blanks. `upper_key` must already be upper-cased
// and blank-padded to EVENT_NAME_MAX, as upper_name32 makes it.
bool same_name_ignoring_case(const char* upper_key, int key_length, const char* name, int length) {
    // Names of other lengths (trailing blanks aside) differ whatever their letters' case:
    // upper-casing changes letters only. Most names of a set are told apart here, without
    // asking the host to upper-case them.
    const int clamped = length < 0 ? 0 : length > EVENT_NAME_MAX ? EVENT_NAME_MAX : length;
    // Quick tests on the bytes around the key's length first, then the whole test.
    if (key_length > clamped || (key_length < clamped && name[key_length] != ' ') ||
        (key_length > 0 && name[key_length - 1] == ' ')) {
        // Example: key "AB" (length 2) against name "ABC" is ruled out because name[2] is 'C'.
        // Against "A " it is ruled out because name[1] is a blank.
        return false;
    }
    // This byte test needs no copy. Most names of a different spelling but the same length stop
    // here, before any host call.
    if (!may_upper_case_to(upper_key, name, key_length)) return false;
    // This catches a blank inside the name that is followed by more text. For example, key "A"
    // against name "A B" passes the byte tests, but this length is 3, not 1.
    if (static_cast<std::uint64_t>(key_length) != length_without_trailing_blanks(name, static_cast<std::uint64_t>(clamped)))
        return false;
    // Only a name that passed every cheaper test is copied and upper-cased by the host. The
    // compare then runs over both whole padded fields.
    char field[EVENT_NAME_MAX];
    upper_name32(name, length, field);
    return compare_blank_padded(upper_key, EVENT_NAME_MAX, field, EVENT_NAME_MAX) == 0;
}

// An eventds set resolves key names against its own events, and any other set resolves them
// against its parent. A set without a parent gives null.
const EventSet* lookup_set_of(const EventSet* set) {
    return set->kind == EVENT_SET_EVENTDS ? set : set->parent;
}

// `before` is the set's last event as read before an append, so the result is the event just
// appended. With null, the set was empty and the new event is first.
EventDefinition* appended_after(EventSet* set, EventDefinition* before) {
    return before != nullptr ? before->next : set->first_event;
}

// Season names are classified in fields of the event-name width, so both maxima must agree.
static_assert(SEASON_NAME_MAX_LENGTH == EVENT_NAME_MAX);

// The catalogue's season names are read on the first request and kept in the set. Later calls
// return the same index without reading again.
const SeasonNameIndex& season_names_of(EventSet* set) {
    if (set->season_names_read == 0) {
        read_season_names(&set->season_names);
        // The flag is set only after the read, so a set whose names were never requested never
        // reads them.
        set->season_names_read = 1;
    }
    return set->season_names;
}

// ---- Names ----------------------------------------------------------------------------------

int name_length32(const char* name) {
    // A null name counts as empty. The length stops at the first NUL or blank, and at
    // EVENT_NAME_MAX at most.
    if (name == nullptr) return 0;
    int n = 0;
    while (n < EVENT_NAME_MAX && name[n] != '\0' && name[n] != ' ') ++n;
    return n;
}

// ---- Sets -----------------------------------------------------------------------------------

namespace {

// A set record in the pool, set up as every new set is. Null when it cannot be had: the
// failure is reported after the caller's note.
EventSet* new_set_record(MemoryPool* pool, int note) {
    // The block is zeroed, so every count, link and pointer of a new set starts at zero or null.
    void* block = alloc_pool_block(pool, sizeof(EventSet), ALLOC_ZEROED);
    // A non-null block is still treated as a failure when the host reports a failed allocation
    // size. That block is then given back to the pool.
    if (block == nullptr || host_failed_alloc_size() != 0) {
        host_put_message(current_task_context(), MSGCAT_EVENTS, note);
        // The out-of-memory error is set only when event_allocation_failed() reports false.
        if (!event_allocation_failed()) host_set_error(ERR_OUT_OF_MEMORY, 0);
        free_to_pool(pool, block, -1, FREE_MODE_DEFAULT);
        return nullptr;
    }
    auto* set = static_cast<EventSet*>(block);
    // A new record is a working set with the given pool as its owner, as its current pool and as
    // the only entry of its pool list. It may note up to 25 times.
    set->kind = EVENT_SET_WORKING;
    set->owner_pool = pool;
    set->current_pool = pool;
    set->pools[0] = pool;
    set->pool_count = 1;
    set->note_limit = 25;
    return set;
}

constexpr int NOTE_EVENTDS_SET_MEMORY = 601;
constexpr int NOTE_WORKING_SET_MEMORY = 301;

}  // namespace

// With a null pool the set gets a pool of its own. That pool is destroyed again when the record
// cannot be had, so a failure leaves nothing behind; a caller's pool is never destroyed here.
EventSet* new_bare_eventds_set(MemoryPool* pool) {
    const bool own_pool = pool == nullptr;
    if (own_pool && (pool = create_event_pool()) == nullptr) return nullptr;
    EventSet* set = new_set_record(pool, NOTE_EVENTDS_SET_MEMORY);
    if (set == nullptr && own_pool) host_pool_destroy(pool);
    return set;
}

// A working set always comes with an eventds parent made in the same pool. When either record
// cannot be had, the result is null.
EventSet* new_bare_working_set(MemoryPool* pool) {
    const bool own_pool = pool == nullptr;
    if (own_pool && (pool = create_event_pool()) == nullptr) return nullptr;
    EventSet* set = new_set_record(pool, NOTE_WORKING_SET_MEMORY);
    // The parent is attempted only when the working set's record was made. A null parent therefore
    // stands for either failure in the test below.
    EventSet* parent = set == nullptr ? nullptr : new_bare_eventds_set(pool);
    if (parent == nullptr) {
        if (own_pool) host_pool_destroy(pool);
        return nullptr;
    }
    set->parent = parent;
    return set;
}

// The pool is chosen in this order: a non-null `*pool` wins, then the set's current pool, then a
// newly created pool. A new pool is recorded as current and added to the list, so
// destroy_event_set_pools destroys it with the set.
int event_set_pool(MemoryPool** pool, EventSet* set) {
    if (*pool != nullptr) return EVENT_OK;
    if (set == nullptr) return EVENT_NO_SET;
    *pool = set->current_pool;
    // Once a pool has been created here, later calls return it through current_pool instead of
    // creating another.
    if (*pool != nullptr) return EVENT_OK;
    if (set->pool_count >= EVENT_SET_POOL_MAX) {
        // The list is full: a further pool could be neither listed nor destroyed with the set.
        host_set_error(ERR_OUT_OF_MEMORY, 0);
        return EVENT_OUT_OF_MEMORY;
    }
    MemoryPool* made = create_event_pool();
    if (made == nullptr) return EVENT_OUT_OF_MEMORY;
    set->current_pool = made;
    set->pools[set->pool_count++] = made;
    *pool = made;
    return EVENT_OK;
}

// The set record lives in its first pool, and destroying that pool frees the record itself. So the
// list and count are copied out before the first destroy.
void destroy_event_set_pools(EventSet* set) {
    if (set == nullptr) return;
    MemoryPool* pools[EVENT_SET_POOL_MAX];
    const int count = set->pool_count < EVENT_SET_POOL_MAX ? set->pool_count : EVENT_SET_POOL_MAX;
    std::memcpy(pools, set->pools, sizeof(MemoryPool*) * static_cast<std::size_t>(count));
    // The pools are destroyed newest first, and the owner pool holding the record comes last.
    for (int i = count - 1; i >= 0; --i) {
        if (pools[i] != nullptr) host_pool_destroy(pools[i]);
    }
}

// ---- Appending events ---------------------------------------------------------------------

namespace {

// Events of the complex and predefcomp classes are left out of evaluable_count. Every other class
// counts.
bool is_evaluable_class(std::int32_t event_class) {
    return event_class != EVENT_CLASS_COMPLEX && event_class != EVENT_CLASS_PREDEFCOMP;
}

// Takes a zeroed event from the pool (the set's when null) and appends it; with a null
// set a bare working set is made first.
EventDefinition* append_event(EventSet*& set, MemoryPool*& pool, const char* name,
                              std::int32_t event_class, int* status) {
    // `set` and `pool` are references, so the set made here and the pool chosen by event_set_pool
    // are passed back to the calling function's own variables.
    if (set == nullptr) {
        // The set is made here only to hold the event; nothing is read into its parent, for
        // no caller can reach the set or anything that would be read.
        if ((set = new_bare_working_set(pool)) == nullptr) {
            *status = EVENT_OUT_OF_MEMORY;
            return nullptr;
        }
        set->parent->kind = EVENT_SET_EVENTDS;
    }
    // A null `pool` is filled with the set's pool. The caller's later arrays for this event then
    // come from the pool the event itself is in.
    if ((*status = event_set_pool(&pool, set)) != EVENT_OK) return nullptr;
    auto* event = static_cast<EventDefinition*>(take_pool_block(pool, sizeof(EventDefinition), 0));
    if (event == nullptr) {
        *status = EVENT_OUT_OF_MEMORY;
        return nullptr;
    }
    // The name is stored blank-padded. name_view describes the fixed field with the stored length
    // and the field's bytes.
    store_name32(name, &event->name_length, event->name);
    event->name_view = {EVENT_NAME_MAX, event->name_length, event->name};
    event->pool = pool;
    event->event_class = event_class;
    // The event is linked at the tail, so the list keeps the order of definition. Duplicate
    // removal and the "last of the name" lookups depend on that order.
    event->prev = set->last_event;
    if (set->last_event != nullptr) {
        set->last_event->next = event;
    } else {
        set->first_event = event;
    }
    set->last_event = event;
    ++set->event_count;
    // evaluable_count has to move with every link change, as set_event_class and unlink_event also
    // keep it.
    if (is_evaluable_class(event_class)) ++set->evaluable_count;
    *status = EVENT_OK;
    return event;
}

// A null item counts as not given, and so does an item whose text begins with a blank or a '.'.
bool key_item_given(const KeywordItem* item) {
    return item != nullptr && item->text[0] != ' ' && item->text[0] != '.';
}

// The item's text as a NUL-terminated name of at most 32 characters.
void item_name(const KeywordItem* item, char* name) {
    // `name` must have room for EVENT_NAME_MAX characters plus the NUL. The length is clamped, and
    // the text is copied as it is, blanks included.
    int length = item->length;
    if (length < 0) length = 0;
    if (length > EVENT_NAME_MAX) length = EVENT_NAME_MAX;
    std::memcpy(name, item->text, static_cast<std::size_t>(length));
    name[length] = '\0';
}

}  // namespace

EventDefinition* new_event_of_class(EventSet* set, MemoryPool* pool, const char* name,
                                    std::int32_t event_class, int* status) {
    // A null `status` is allowed and is redirected to a local variable.
    int local = 0;
    if (status == nullptr) status = &local;
    return append_event(set, pool, name, event_class, status);
}

int new_simple_event(EventSet* set, MemoryPool* pool, const char* name, const double* values,
                     std::int32_t count, std::int32_t timing_kind, const KeywordItem* key_item) {
    int status = 0;
    EventDefinition* event = append_event(set, pool, name, EVENT_CLASS_SIMPLE, &status);
    if (event == nullptr) return status;
    // A count of zero or less leaves the event with no timing arrays.
    if (count > 0) {
        const auto n = static_cast<std::int64_t>(count);
        event->timing_pool = pool;
        // The values and the kinds each get `count` doubles. The group sizes get one int32,
        // because all the values form a single group.
        event->timing_values = static_cast<double*>(take_pool_block(pool, n * 8, 9));
        // On a failure here the event stays appended to the set, and only the arrays taken so far
        // are set.
        if (event->timing_values == nullptr) return EVENT_OUT_OF_MEMORY;
        event->timing_kinds = static_cast<double*>(take_pool_block(pool, n * 8, 9));
        if (event->timing_kinds == nullptr) return EVENT_OUT_OF_MEMORY;
        event->timing_group_sizes = static_cast<std::int32_t*>(take_pool_block(pool, 4, 9));
        if (event->timing_group_sizes == nullptr) return EVENT_OUT_OF_MEMORY;
        for (std::int64_t i = 0; i < n; ++i) {
            event->timing_values[i] = values[i];
            // Each kind is stored multiplied by 256, so timing kind 2 is stored as 512.0.
            // add_timing_values_to stores kinds the same way.
            event->timing_kinds[i] = timing_kind * 256.0;
        }
        event->timing_group_sizes[0] = count;
        event->timing_group_count = 1;
        event->timing_count = count;
    }
    if (key_item_given(key_item)) {
        event->key_pool = pool;
        event->key_items = static_cast<KeywordItem*>(take_pool_block(pool, sizeof(KeywordItem), 9));
        if (event->key_items == nullptr) return EVENT_OUT_OF_MEMORY;
        event->key_codes = static_cast<std::int32_t*>(take_pool_block(pool, 4, 9));
        if (event->key_codes == nullptr) return EVENT_OUT_OF_MEMORY;
        event->key_items[0] = *key_item;
        // The stored copy is clamped and upper-cased, and it is classified as stored, so the key
        // reads the same in any letter case.
        if (event->key_items[0].length > EVENT_NAME_MAX) event->key_items[0].length = EVENT_NAME_MAX;
        if (event->key_items[0].length > 0) host_upcase(event->key_items[0].text, event->key_items[0].length);
        // The key is classified at once against the set's season names and lookup set. Resolution
        // later classifies it again against the events present then.
        event->key_codes[0] = classify_datekey_name_in(season_names_of(set), &event->key_items[0], lookup_set_of(set));
        // The key and timing capacities stay 0. room_of then takes the counts as the room, because
        // these arrays were made exactly full.
        event->key_count = 1;
    }
    return EVENT_OK;
}

namespace {

// The event is appended first. A member is then added from the key item's name only when an item
// is given and, where `needs_item` holds, it is neither blank nor starts with '.'.
int new_event_with_member(EventSet* set, MemoryPool* pool, const char* name, const KeywordItem* key_item,
                          std::int32_t event_class,
                          int (*add_member)(EventSet*, EventMember**, const char*), bool needs_item) {
    int status = 0;
    EventDefinition* event = append_event(set, pool, name, event_class, &status);
    if (event == nullptr) return status;
    if (key_item == nullptr || (needs_item && !key_item_given(key_item))) return EVENT_OK;
    char member[EVENT_NAME_MAX + 1];
    item_name(key_item, member);
    const int added = add_member(set, &event->members, member);
    // Only out-of-memory from the member adder is passed on. Any other status becomes EVENT_OK,
    // and the event stays appended in every case.
    return added == EVENT_OUT_OF_MEMORY ? added : EVENT_OK;
}

}  // namespace

int new_predef_event(EventSet* set, MemoryPool* pool, const char* name, const KeywordItem* key_item) {
    // A predef event adds a member only for a given item, so a blank or '.' item leaves it with no
    // member.
    return new_event_with_member(set, pool, name, key_item, EVENT_CLASS_PREDEF, &add_predef_member, true);
}

int new_complex_event(EventSet* set, MemoryPool* pool, const char* name, const KeywordItem* key_item) {
    // Unlike the predef case, any non-null item adds a member, even a blank one.
    return new_event_with_member(set, pool, name, key_item, EVENT_CLASS_COMPLEX, &add_member_name, false);
}

int new_comb_event(EventSet* set, MemoryPool* pool, const char* name, const KeywordItem* key_item) {
    return new_event_with_member(set, pool, name, key_item, EVENT_CLASS_COMB, &add_comb_member, false);
}

// ---- Finding --------------------------------------------------------------------------------

EventDefinition* find_event(const EventSet* set, const char* name, int* status) {
    int local = 0;
    if (status == nullptr) status = &local;
    if (set == nullptr) {
        *status = EVENT_NO_SET;
        return nullptr;
    }
    char key[EVENT_NAME_MAX];
    // The key is the name up to its first blank or NUL, upper-cased and blank-padded. Matching
    // therefore ignores letter case and trailing blanks.
    const int key_length = upper_name32(name, name_length32(name), key);
    EventDefinition* first = nullptr;
    // The index gives the first event whose upper-cased name is the key; the scan compares
    // the same fields, so that event is its answer too, unless the scan's own test, which
    // looks at the stored name's blanks first, turns it down (a host that upper-cases a
    // character into a blank): then the list is scanned.
    if (indexed_first_event(set, key, &first) &&
        (first == nullptr || same_name_ignoring_case(key, key_length, first->name, first->name_length))) {
        *status = first != nullptr ? EVENT_OK : EVENT_NOT_FOUND;
        // The index path returns here without scanning the list.
        return first;
    }
    // Without an index, or when the indexed event was turned down, the first event of the list
    // that matches is the answer.
    for (EventDefinition* event = set->first_event; event != nullptr; event = event->next) {
        if (same_name_ignoring_case(key, key_length, event->name, event->name_length)) {
            *status = EVENT_OK;
            return event;
        }
    }
    *status = EVENT_NOT_FOUND;
    return nullptr;
}

EventDefinition* find_event_nth(const EventSet* set, const char* name, std::int32_t* n, int* status) {
    int local = 0;
    if (status == nullptr) status = &local;
    if (set == nullptr) {
        *status = EVENT_NO_SET;
        return nullptr;
    }
    // With `*n` of zero or less the last match is chosen. Otherwise the `*n`-th match is chosen,
    // counting from 1.
    const std::int32_t wanted = *n;
    char key[EVENT_NAME_MAX];
    const int key_length = upper_name32(name, name_length32(name), key);
    EventDefinition* chosen = nullptr;
    std::int32_t count = 0;
    for (EventDefinition* event = set->first_event; event != nullptr; event = event->next) {
        if (!same_name_ignoring_case(key, key_length, event->name, event->name_length)) continue;
        ++count;
        // Every match is counted, so `*n` always comes back as the total number of events with the
        // name.
        if (wanted <= 0 || count == wanted) chosen = event;
    }
    *n = count;
    *status = count == 0 ? EVENT_NOT_FOUND : EVENT_OK;
    // When `*n` asks for more matches than there are (say 5 of 3), the result is null with
    // EVENT_OK. Callers such as resolve_event_defaults_nth turn that into not-found.
    return chosen;
}

EventDefinition* last_event_named(const EventSet* set, const char* name, EventDefinition* hint, int* status) {
    int local = 0;
    if (status == nullptr) status = &local;
    // The hint is used only when it carries the name itself. Otherwise the whole list is scanned.
    if (set != nullptr && hint != nullptr) {
        char key[EVENT_NAME_MAX];
        const int key_length = upper_name32(name, name_length32(name), key);
        if (same_name_ignoring_case(key, key_length, hint->name, hint->name_length)) {
            // No event before the hint can be the last of the name: only those after it
            // are looked at.
            EventDefinition* last = hint;
            for (EventDefinition* event = hint->next; event != nullptr; event = event->next) {
                if (same_name_ignoring_case(key, key_length, event->name, event->name_length)) last = event;
            }
            *status = EVENT_OK;
            return last;
        }
    }
    std::int32_t n = 0;
    // With n = 0, find_event_nth returns the last event of the name.
    return find_event_nth(set, name, &n, status);
}

namespace {

// The event an attribute setter acts on: the last of the name in mode 2 (found from
// `hint` on when it has the name), else the first.
EventDefinition* event_for_mode(const EventSet* set, const char* name, int mode, int* status,
                                EventDefinition* hint = nullptr) {
    // Only EVENT_MODE_LAST selects the last event of the name. Every other mode takes the first.
    if (mode == EVENT_MODE_LAST) return last_event_named(set, name, hint, status);
    return find_event(set, name, status);
}

// Grows an array of a pool to `new_size` bytes, keeping its contents.
template <typename T>
bool grow_array(MemoryPool* pool, T*& array, std::int64_t old_size, std::int64_t new_size) {
    // On failure `array` is left untouched and still points at the old block, so the caller's
    // contents survive.
    void* grown = host_pool_realloc(pool, array, old_size, new_size, FREE_MODE_DEFAULT);
    if (grown == nullptr || host_failed_alloc_size() != 0) {
        if (!event_allocation_failed()) host_set_error(ERR_OUT_OF_MEMORY, 0);
        return false;
    }
    array = static_cast<T*>(grown);
    return true;
}

// Gives back what an array grew when a later array of the same step could not grow.
template <typename T>
void shrink_array(MemoryPool* pool, T*& array, std::int64_t grown_size, std::int64_t old_size) {
    if (array == nullptr) return;
    // An old size of 0 means the array was first made by the grow being undone, so it is freed and
    // its pointer nulled.
    if (old_size == 0) {
        free_to_pool(pool, array, -1, FREE_MODE_DEFAULT);
        array = nullptr;
        return;
    }
    // If shrinking fails, the grown block is kept as it is. It still holds the old contents in
    // front.
    if (void* shrunk = host_pool_realloc(pool, array, grown_size, old_size, FREE_MODE_DEFAULT)) {
        array = static_cast<T*>(shrunk);
    }
}

// This is INT32_MAX, because counts and capacities are stored as int32.
constexpr std::int64_t MAX_ARRAY_COUNT = 0x7FFFFFFF;

// The elements an event's arrays have room for: their capacity when they were grown ahead
// of their count, else the count (arrays made whole hold exactly their count).
std::int64_t room_of(std::int32_t capacity, std::int32_t count) {
    // For example, after a grow to 8 with 5 used the room is 8. An array made whole with 3
    // elements and capacity 0 has room 3.
    return capacity > count ? capacity : count;
}

// Room for `needed` elements where `room` are: the arrays double (at least), so that an
// event that grows by one row at a time is copied a number of times that grows with the
// logarithm of its rows, not with the rows.
std::int64_t grown_room(std::int64_t room, std::int64_t needed) {
    // Examples: room 4 needing 5 gives 8; room 2 needing 5 gives 5; room 8 needing 6 stays 8.
    if (needed <= room) return room;
    const std::int64_t doubled = room * 2;
    const std::int64_t wanted = doubled > needed ? doubled : needed;
    return wanted < MAX_ARRAY_COUNT ? wanted : MAX_ARRAY_COUNT;
}

int add_timing_values_to(EventSet* set, MemoryPool* pool, EventDefinition* event, const double* values,
                         std::int32_t count, std::int32_t timing_kind) {
    int status = 0;
    // The timing pool is fixed at the first addition, and every later grow of the three arrays
    // uses it.
    if (event->timing_pool == nullptr) {
        MemoryPool* timing_pool = pool;
        if ((status = event_set_pool(&timing_pool, set)) != EVENT_OK) return status;
        event->timing_pool = timing_pool;
    }
    const std::int64_t old_count = event->timing_count;
    const std::int64_t new_count = old_count + count;
    const std::int64_t old_groups = event->timing_group_count;
    // The limits are checked in 64 bits before any array changes, so an overflowing add leaves the
    // event as it was.
    if (new_count > MAX_ARRAY_COUNT || old_groups + 1 > MAX_ARRAY_COUNT) {
        host_set_error(ERR_OUT_OF_MEMORY, 0);
        return EVENT_OUT_OF_MEMORY;
    }
    MemoryPool* p = event->timing_pool;
    const std::int64_t old_room = room_of(event->timing_capacity, event->timing_count);
    const std::int64_t new_room = grown_room(old_room, new_count);
    const std::int64_t old_group_room = room_of(event->timing_group_capacity, event->timing_group_count);
    const std::int64_t new_group_room = grown_room(old_group_room, old_groups + 1);
    // The values and the kinds always share one room, so they grow together. The second is undone
    // back to the first's old room if it cannot grow.
    if (new_room != old_room) {
        if (!grow_array(p, event->timing_values, old_room * 8, new_room * 8)) return EVENT_OUT_OF_MEMORY;
        if (!grow_array(p, event->timing_kinds, old_room * 8, new_room * 8)) {
            shrink_array(p, event->timing_values, new_room * 8, old_room * 8);
            return EVENT_OUT_OF_MEMORY;
        }
    }
    // The group sizes have a room of their own. If they cannot grow, both timing arrays are shrunk
    // back, so the event is left unchanged.
    if (new_group_room != old_group_room &&
        !grow_array(p, event->timing_group_sizes, old_group_room * 4, new_group_room * 4)) {
        if (new_room != old_room) {
            shrink_array(p, event->timing_values, new_room * 8, old_room * 8);
            shrink_array(p, event->timing_kinds, new_room * 8, old_room * 8);
        }
        return EVENT_OUT_OF_MEMORY;
    }
    // Example: 2 values in 1 group with capacity 0, adding 3, gives value room 5 and group room 2.
    // The values are written at positions 2 to 4 and the group size 3 at position 1.
    event->timing_capacity = static_cast<std::int32_t>(new_room);
    event->timing_group_capacity = static_cast<std::int32_t>(new_group_room);
    for (std::int64_t i = 0; i < count; ++i) {
        event->timing_values[old_count + i] = values[i];
        event->timing_kinds[old_count + i] = timing_kind * 256.0;
    }
    // Each call adds exactly one group, which holds that call's values.
    event->timing_group_sizes[old_groups] = count;
    event->timing_group_count = static_cast<std::int32_t>(old_groups + 1);
    event->timing_count = static_cast<std::int32_t>(new_count);
    return EVENT_OK;
}

}  // namespace

int add_timing_values(EventSet* set, MemoryPool* pool, const char* name, const double* values,
                      std::int32_t count, std::int32_t timing_kind, int mode) {
    return add_timing_values_after(set, pool, name, values, count, timing_kind, mode, nullptr);
}

int add_timing_values_after(EventSet* set, MemoryPool* pool, const char* name, const double* values,
                            std::int32_t count, std::int32_t timing_kind, int mode, EventDefinition* hint) {
    // A count of zero or less returns at once without looking the event up, so even an unknown
    // name gives EVENT_OK.
    if (count <= 0) return EVENT_OK;
    int status = 0;
    EventDefinition* event = event_for_mode(set, name, mode, &status, hint);
    if (event == nullptr) return status;
    return add_timing_values_to(set, pool, event, values, count, timing_kind);
}

namespace {

// Appends the key item to the event of the name chosen by `mode`; a name that is no date
// key gives EVENT_KEY_UNKNOWN unless `keep_unknown`, which stores it with code 0.
int append_keyword_item(EventSet* set, const char* name, const KeywordItem* item, int mode, bool keep_unknown,
                        EventDefinition* hint) {
    if (set == nullptr) return EVENT_NO_SET;
    // The item is classified as it will be stored, upper-cased, so that a key name reads
    // the same in any letter case.
    KeywordItem upper = *item;
    // Only the copy is clamped and upper-cased; the caller's item is not touched.
    if (upper.length > EVENT_NAME_MAX) upper.length = EVENT_NAME_MAX;
    if (upper.length > 0) host_upcase(upper.text, upper.length);
    const std::int32_t code = classify_datekey_name_in(season_names_of(set), &upper, lookup_set_of(set));
    // Code 0 means the name matched no date key or event. Such a key is refused unless
    // `keep_unknown` is set, and then it is stored with code 0 for resolution to classify again.
    if (code == 0 && !keep_unknown) return EVENT_KEY_UNKNOWN;
    int status = 0;
    EventDefinition* event = event_for_mode(set, name, mode, &status, hint);
    if (event == nullptr) return status;
    if (event->key_pool == nullptr) {
        MemoryPool* key_pool = nullptr;
        if ((status = event_set_pool(&key_pool, set)) != EVENT_OK) return status;
        event->key_pool = key_pool;
    }
    const std::int64_t old_count = event->key_count;
    const std::int64_t new_count = old_count + 1;
    const auto item_size = static_cast<std::int64_t>(sizeof(KeywordItem));
    MemoryPool* p = event->key_pool;
    const std::int64_t old_room = room_of(event->key_capacity, event->key_count);
    const std::int64_t new_room = grown_room(old_room, new_count);
    // The codes grow first. If the items cannot follow, the codes are shrunk back so both keep the
    // same room.
    if (new_room != old_room) {
        if (!grow_array(p, event->key_codes, old_room * 4, new_room * 4)) return EVENT_OUT_OF_MEMORY;
        if (!grow_array(p, event->key_items, old_room * item_size, new_room * item_size)) {
            shrink_array(p, event->key_codes, new_room * 4, old_room * 4);
            return EVENT_OUT_OF_MEMORY;
        }
        event->key_capacity = static_cast<std::int32_t>(new_room);
    }
    // Nothing is written until both arrays have room, so a failure leaves key_count and the stored
    // keys as they were.
    event->key_items[old_count] = upper;
    event->key_codes[old_count] = code;
    event->key_count = static_cast<std::int32_t>(new_count);
    return EVENT_OK;
}

}  // namespace

int add_keyword_item(EventSet* set, const char* name, const KeywordItem* item, int mode) {
    return append_keyword_item(set, name, item, mode, false, nullptr);
}

int add_keyword_item_unclassified(EventSet* set, const char* name, const KeywordItem* item, int mode) {
    return append_keyword_item(set, name, item, mode, true, nullptr);
}

int add_keyword_item_unclassified_after(EventSet* set, const char* name, const KeywordItem* item, int mode,
                                        EventDefinition* hint) {
    return append_keyword_item(set, name, item, mode, true, hint);
}

int set_event_attribute(EventSet* set, const char* name, std::int32_t attribute, double value) {
    int status = 0;
    // An attribute always goes to the last event of the name, the same one that survives duplicate
    // removal.
    EventDefinition* event = event_for_mode(set, name, EVENT_MODE_LAST, &status);
    if (event == nullptr) return status;
    set_attribute_of(event, attribute, value);
    return EVENT_OK;
}

void set_attribute_of(EventDefinition* event, std::int32_t attribute, double value) {
    EventGivenAttributes& given = event->given;
    // The value is converted to int32 once. The integer attributes use that converted value, while
    // value and tcparm keep the double.
    const std::int32_t integer = double_to_int32(value);
    switch (attribute) {
        case ATTRIBUTE_VALUE: given.value_given = 1; given.value = value; break;
        case ATTRIBUTE_TCPARM: given.tcparm_given = 1; given.tcparm = value; break;
        case ATTRIBUTE_PULSE:
            given.pulse_given = 1;
            interval_spec_of_kind(integer, &given.pulse);
            break;
        case ATTRIBUTE_DUR_BEFORE:
            // Either duration sets duration_given. Resolution then defaults the duration that was
            // not given to 1.
            given.duration_given = 1;
            given.dur_before_given = 1;
            given.dur_before = integer;
            break;
        case ATTRIBUTE_DUR_AFTER:
            given.duration_given = 1;
            given.dur_after_given = 1;
            given.dur_after = integer;
            break;
        case ATTRIBUTE_TYPE: given.type_given = 1; given.type = integer; break;
        case ATTRIBUTE_SLOPE_BEFORE:
            given.slope_given = 1;
            given.slope_before_given = 1;
            given.slope_before = integer;
            break;
        case ATTRIBUTE_SLOPE_AFTER:
            given.slope_given = 1;
            given.slope_after_given = 1;
            given.slope_after = integer;
            break;
        // This only flags that a label was given. The label text and length are set elsewhere.
        case ATTRIBUTE_LABEL_GIVEN: given.label_given = 1; break;
        case ATTRIBUTE_PERIOD:
            given.period_given = 1;
            interval_spec_of_kind(integer, &given.period);
            break;
        case ATTRIBUTE_RULE: given.rule_given = 1; given.rule = integer; break;
        case ATTRIBUTE_SHIFT: given.shift_given = 1; given.shift = integer; break;
        // An unknown attribute number is ignored and returns no status.
        default: break;
    }
}

// ---- Copying, unlinking, freeing ------------------------------------------------------------

namespace {

// A copy of `count` elements of an array in the pool; false when it cannot be had.
template <typename T>
bool copy_array(MemoryPool* pool, const T* source, std::int64_t count, T*& out) {
    // The copy is taken from `pool` and the bytes are copied as they are. Nested pointers, if any,
    // are shared with the source.
    out = static_cast<T*>(take_pool_block(pool, count * static_cast<std::int64_t>(sizeof(T)), 0));
    if (out == nullptr) return false;
    std::memcpy(out, source, static_cast<std::size_t>(count) * sizeof(T));
    return true;
}

void free_timing_arrays(EventDefinition* event) {
    // The arrays go back to the pool they grew in. The pool pointer itself is kept for later
    // additions.
    free_to_pool(event->timing_pool, event->timing_values, -1, FREE_MODE_DEFAULT);
    free_to_pool(event->timing_pool, event->timing_kinds, -1, FREE_MODE_DEFAULT);
    free_to_pool(event->timing_pool, event->timing_group_sizes, -1, FREE_MODE_DEFAULT);
    event->timing_values = nullptr;
    event->timing_kinds = nullptr;
    event->timing_group_sizes = nullptr;
    // Counts and capacities are reset together. A later add then sees an empty event and grows
    // from room 0.
    event->timing_count = 0;
    event->timing_group_count = 0;
    event->timing_capacity = 0;
    event->timing_group_capacity = 0;
}

void free_key_arrays(EventDefinition* event) {
    free_to_pool(event->key_pool, event->key_codes, -1, FREE_MODE_DEFAULT);
    free_to_pool(event->key_pool, event->key_items, -1, FREE_MODE_DEFAULT);
    event->key_codes = nullptr;
    event->key_items = nullptr;
    event->key_count = 0;
    event->key_capacity = 0;
}

}  // namespace

void set_event_class(EventSet* set, EventDefinition* event, std::int32_t event_class) {
    if (set == nullptr || event == nullptr) return;
    // The count changes by the difference of the two classes' membership. For example, going from
    // complex to simple adds 1, and going from simple to comb leaves the count as it is.
    set->evaluable_count += (is_evaluable_class(event_class) ? 1 : 0) - (is_evaluable_class(event->event_class) ? 1 : 0);
    event->event_class = event_class;
}

int copy_event(EventSet* set, const EventDefinition* source, EventDefinition* destination) {
    if (source == nullptr || destination == nullptr) return EVENT_NO_EVENT;
    MemoryPool* pool = nullptr;
    if (const int status = event_set_pool(&pool, set); status != EVENT_OK) return status;
    // The class is set before any array is copied, so a failure further on leaves the destination
    // with the source's class.
    set_event_class(set, destination, source->event_class);
    // The copy gets arrays of its own, so that nothing of it dies with its source.
    if (source->timing_count > 0) {
        free_timing_arrays(destination);
        destination->timing_pool = pool;
        const std::int64_t n = source->timing_count;
        const std::int64_t groups = source->timing_group_count;
        if (!copy_array(pool, source->timing_values, n, destination->timing_values) ||
            !copy_array(pool, source->timing_kinds, n, destination->timing_kinds) ||
            !copy_array(pool, source->timing_group_sizes, groups, destination->timing_group_sizes)) {
            free_timing_arrays(destination);
            return EVENT_OUT_OF_MEMORY;
        }
        destination->timing_count = source->timing_count;
        destination->timing_group_count = source->timing_group_count;
    }
    if (source->key_count > 0) {
        free_key_arrays(destination);
        destination->key_pool = pool;
        const std::int64_t n = source->key_count;
        if (!copy_array(pool, source->key_codes, n, destination->key_codes) ||
            !copy_array(pool, source->key_items, n, destination->key_items)) {
            free_key_arrays(destination);
            return EVENT_OUT_OF_MEMORY;
        }
        destination->key_count = source->key_count;
    }
    // The destination keeps its own label pointer across the struct copy, so that it never points
    // into the source's label storage.
    char* own_label = destination->given.label_text;
    destination->given = source->given;
    destination->given.label_text = own_label;
    if (source->given.label_given) {
        std::int32_t length = source->given.label_length;
        if (length < 0) length = 0;
        if (length > EVENT_LABEL_MAX) length = EVENT_LABEL_MAX;
        // The copy is skipped when the text already is the destination's label. memmove is used
        // because the source text may lie in that same buffer.
        if (source->given.label_text != nullptr && source->given.label_text != destination->label) {
            std::memmove(destination->label, source->given.label_text, static_cast<std::size_t>(length));
        }
        destination->given.label_length = length;
        destination->given.label_text = destination->label;
    }
    // The locale is copied only when the source gave one. Only given attributes are copied; the
    // resolved ones are left for resolution to fill.
    if (source->given.locale_given) {
        destination->locale_length = source->locale_length;
        std::memcpy(destination->locale, source->locale, EVENT_NAME_MAX);
    }
    return EVENT_OK;
}

int unlink_event(EventSet* set, EventDefinition* event, int mode) {
    if (set == nullptr) return EVENT_NO_SET;
    if (event == nullptr) return EVENT_NO_EVENT;
    // The event must leave the name index while its links are still intact.
    forget_indexed_event(set, event);
    if (event->prev != nullptr) {
        event->prev->next = event->next;
    } else {
        set->first_event = event->next;
    }
    if (event->next != nullptr) {
        event->next->prev = event->prev;
    } else {
        set->last_event = event->prev;
    }
    event->prev = nullptr;
    event->next = nullptr;
    event_unlinked_from_index(set);
    --set->event_count;
    if (is_evaluable_class(event->event_class)) --set->evaluable_count;
    // With UNLINK_AND_FREE, an event with no pool is unlinked but not freed, and EVENT_NOT_FREED
    // is returned.
    if (mode == UNLINK_AND_FREE) {
        if (event->pool == nullptr) return EVENT_NOT_FREED;
        free_event(event);
    }
    return EVENT_OK;
}

int free_pool_block(MemoryPool* pool, void* block) {
    // The status is always EVENT_OK.
    free_to_pool(pool, block, -1, FREE_MODE_DEFAULT);
    return EVENT_OK;
}

// The event is not unlinked here. Callers unlink it first, as resolution does, or the set would
// keep a freed event.
int free_event(EventDefinition* event) {
    if (event == nullptr) return EVENT_OK;
    free_timing_arrays(event);
    free_key_arrays(event);
    free_member_list(&event->members);
    // The event record goes back to the pool it was taken from, and it goes last, because the
    // frees before it read its fields.
    free_to_pool(event->pool, event, -1, FREE_MODE_DEFAULT);
    return EVENT_OK;
}

int sort_events_by_name(EventSet* set) {
    if (set == nullptr) return EVENT_NO_SET;
    EventDefinition* sorted = nullptr;  // head of the sorted list, linked by next
    EventDefinition* event = set->first_event;
    while (event != nullptr) {
        EventDefinition* next = event->next;
        // This is an insertion sort into a singly linked list. The comparison ignores letter case.
        EventDefinition** place = &sorted;
        while (*place != nullptr && compare_ignore_case((*place)->name, static_cast<std::uint64_t>((*place)->name_length),
                                                        event->name, static_cast<std::uint64_t>(event->name_length),
                                                        nullptr) <= 0) {
            place = &(*place)->next;
        }
        event->next = *place;
        *place = event;
        event = next;
    }
    EventDefinition* prev = nullptr;
    // Only the next links were kept while sorting, so the prev links and the last event are
    // rebuilt here.
    for (EventDefinition* e = sorted; e != nullptr; e = e->next) {
        e->prev = prev;
        prev = e;
    }
    set->first_event = sorted;
    set->last_event = prev;
    // The order of the list has changed, so the name index is rebuilt to match it.
    reindex_event_names(set);
    return EVENT_OK;
}
