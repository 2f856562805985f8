// Member lists of events: names with statement options, one member per name.
#include <cstring>

#include "events/sets/event_set.h"
#include "events/sets/event_set_internal.h"
#include "frame/allocation.h"
#include "events/sets/predefined_events.h"

namespace {

// Modes in which add_member_core keeps going after a predefined event could not be made, unless
// its caller asked for every failure to be returned.
bool mode_goes_on(int mode) {
    return mode == MEMBER_MODE_KEEP_GOING_14 || mode == MEMBER_MODE_KEEP_GOING_20 ||
           mode == MEMBER_MODE_COMB;
}

// Upper-cases the name once into a key and compares it with each member's stored field ignoring
// case, so the first member whose name differs only in case is the one found; null on an empty
// list or no match.
EventMember* find_member(EventMember* list, const char* name) {
    char key[EVENT_NAME_MAX];
    const int key_length = upper_name32(name, name_length32(name), key);
    for (EventMember* member = list; member != nullptr; member = member->next) {
        if (same_name_ignoring_case(key, key_length, member->name, member->name_length)) return member;
    }
    return nullptr;
}

// Each member records the pool it came from, so members of one list can go back to different
// pools.
void free_member(EventMember* member) {
    free_to_pool(member->pool, member, EVENT_MEMBER_BLOCK, 0);
}

// Looks the name up among the set's events, making a predefined event of it when it is
// none; then finds the member of that name in the list or appends one. *out is the member
// (null when neither). EVENT_MEMBER_PRESENT when it was there already.
int add_member_core(EventSet* set, EventMember** list, const char* name, int mode,
                    bool failure_always_returned, EventMember** out) {
    *out = nullptr;
    if (set == nullptr) return EVENT_NO_SET;
    int status = 0;
    if (find_event(set, name, &status) == nullptr) {
        const bool unnamed = mode == MEMBER_MODE_PREDEF || mode == MEMBER_MODE_COMB;
        // PREDEF and COMB modes pass no event name, only the name to resolve by.
        resolve_predefined_event(set, set->parent, unnamed ? nullptr : name, name, &status);
        // Failure stops here unless the mode goes on and the caller allowed it; in that case the
        // member is still added although no event was found or made.
        if (status != EVENT_OK && (failure_always_returned || !mode_goes_on(mode))) return status;
    }
    // A duplicate name adds nothing: the existing member is handed back with EVENT_MEMBER_PRESENT,
    // so callers that write fields into *out overwrite its earlier values.
    if (EventMember* present = find_member(*list, name)) {
        *out = present;
        return EVENT_MEMBER_PRESENT;
    }
    MemoryPool* pool = nullptr;
    if ((status = event_set_pool(&pool, set)) != EVENT_OK) return status;
    auto* member = static_cast<EventMember*>(take_pool_block(pool, EVENT_MEMBER_BLOCK, 0));
    if (member == nullptr) return EVENT_OUT_OF_MEMORY;
    store_name32(name, &member->name_length, member->name);
    member->pool = pool;
    // Walking to the tail keeps members in the order they were added.
    EventMember** tail = list;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = member;
    *out = member;
    return EVENT_OK;
}

}  // namespace

int add_event_member(EventSet* set, EventMember** list, const char* name, int mode) {
    EventMember* member = nullptr;
    // Failures in a going-on mode are swallowed here, because failure_always_returned is false.
    return add_member_core(set, list, name, mode, false, &member);
}

int add_member_name(EventSet* set, EventMember** list, const char* name) {
    return add_event_member(set, list, name, MEMBER_MODE_DEFAULT);
}

int add_predef_member(EventSet* set, EventMember** list, const char* name) {
    return add_event_member(set, list, name, MEMBER_MODE_PREDEF);
}

int add_comb_member(EventSet* set, EventMember** list, const char* name) {
    return add_event_member(set, list, name, MEMBER_MODE_COMB);
}

int add_event_member_value(EventSet* set, EventMember** list, const char* name, std::int32_t value,
                           int mode) {
    EventMember* member = nullptr;
    const int status = add_member_core(set, list, name, mode, true, &member);
    // Runs for a new member and for one already present.
    if (member != nullptr) member->required = value;
    return status;
}

int add_event_member_options(EventSet* set, EventMember** list, const char* name,
                             std::int32_t required, std::int32_t option_int, char* option_text,
                             double option_value, std::int32_t option_int2, int mode) {
    EventMember* member = nullptr;
    const int status = add_member_core(set, list, name, mode, true, &member);
    if (member == nullptr) return status;
    member->required = required;
    member->option_int = option_int;
    member->option_text = option_text;
    member->option_value = option_value;
    // A member already present keeps its earlier option_int2, while its other options are
    // replaced.
    if (status == EVENT_OK) member->option_int2 = option_int2;
    return status;
}

int remove_event_member(EventMember** list, const char* name) {
    // An empty list reports EVENT_LIST_EMPTY, not EVENT_NOT_FOUND.
    if (*list == nullptr) return EVENT_LIST_EMPTY;
    char key[EVENT_NAME_MAX];
    const int key_length = upper_name32(name, name_length32(name), key);
    // Walking the link fields means unlinking the head also updates *list; only the first match is
    // removed.
    for (EventMember** place = list; *place != nullptr; place = &(*place)->next) {
        EventMember* member = *place;
        if (!same_name_ignoring_case(key, key_length, member->name, member->name_length)) continue;
        *place = member->next;
        free_member(member);
        return EVENT_OK;
    }
    return EVENT_NOT_FOUND;
}

int merge_member_lists(EventSet* set, EventMember** source, EventMember** destination) {
    if (set == nullptr) return EVENT_NO_SET;
    // A list merged into itself is already what the merge would make of it; freeing the
    // destination first would free the members still to be read.
    if (source == destination || *source == *destination) return EVENT_OK;
    // A failure further on leaves the destination holding only the members copied so far.
    free_member_list(destination);
    for (const EventMember* member = *source; member != nullptr; member = member->next) {
        char name[EVENT_NAME_MAX + 1];
        std::memcpy(name, member->name, EVENT_NAME_MAX);
        // The stored name is blank-padded and has no terminator, so the stored length cuts it
        // (clamped to 32): a length of 5 puts the terminator at index 5.
        name[member->name_length < EVENT_NAME_MAX ? member->name_length : EVENT_NAME_MAX] = '\0';
        const int status = add_event_member_options(set, destination, name, member->required,
                                                    member->option_int, member->option_text,
                                                    member->option_value, member->option_int2,
                                                    MEMBER_MODE_DEFAULT);
        // Any status but EVENT_OK ends the merge, including EVENT_MEMBER_PRESENT from a name
        // repeated in the source.
        if (status != EVENT_OK) return status;
    }
    return EVENT_OK;
}

int free_member_list(EventMember** list) {
    EventMember* member = *list;
    while (member != nullptr) {
        // The next link is read before the block is freed.
        EventMember* next = member->next;
        free_member(member);
        member = next;
    }
    *list = nullptr;
    return EVENT_OK;
}
