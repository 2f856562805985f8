// The name index of an event set: open addressing over a table of upper-cased names.
#include "events/sets/name_index.h"

#include <cstring>

#include "events/sets/event_set_internal.h"
#include "events/sets/name_hash.h"
#include "frame/allocation.h"

namespace {

// The hash of a 32-character key without its trailing words of blanks, so that a short name
// costs the hash of one word or two; equal keys leave out the same words.
std::uint64_t key_hash(const char* key) {
    static_assert(EVENT_NAME_MAX % 8 == 0);
    std::size_t length = EVENT_NAME_MAX;
    while (length > 0 && std::memcmp(key + length - 8, "        ", 8) == 0) length -= 8;
    return name_hash(key, length);
}

// The slot of the key: the taken one that holds it, or the free one where it goes.
EventNameSlot* slot_of(const EventNameIndex& index, const char* key) {
    const auto mask = static_cast<std::uint64_t>(index.size) - 1;
    for (std::uint64_t i = key_hash(key) & mask;; i = (i + 1) & mask) {
        EventNameSlot& slot = index.slots[i];
        if (slot.taken == 0 || std::memcmp(slot.key, key, EVENT_NAME_MAX) == 0) return &slot;
    }
}

// Adds the events after indexed_last, in the order of the list; false (the index then off)
// when their names would fill more than three quarters of the table.
bool catch_up(const EventSet* set) {
    EventNameIndex& index = set->name_index;
    EventDefinition* event = index.indexed_last != nullptr ? index.indexed_last->next : set->first_event;
    for (; event != nullptr; event = event->next) {
        char key[EVENT_NAME_MAX];
        upper_name32(event->name, event->name_length, key);
        EventNameSlot* slot = slot_of(index, key);
        if (slot->taken == 0) {
            if ((index.taken + 1) * 4 > index.size * 3) {
                index.state = NAME_INDEX_OFF;
                return false;
            }
            std::memcpy(slot->key, key, EVENT_NAME_MAX);
            slot->taken = 1;
            ++index.taken;
        }
        if (slot->first == nullptr) slot->first = event;
        ++slot->count;
        index.indexed_last = event;
    }
    return true;
}

// Brings a usable index up to date with the list; false when the list is to be scanned.
bool bring_up_to_date(const EventSet* set) {
    EventNameIndex& index = set->name_index;
    if (index.state == NAME_INDEX_REFILL) {
        std::memset(static_cast<void*>(index.slots), 0, sizeof(EventNameSlot) * static_cast<std::size_t>(index.size));
        index.taken = 0;
        index.indexed_last = nullptr;
        index.state = NAME_INDEX_READY;
    }
    return index.state == NAME_INDEX_READY && catch_up(set);
}

}  // namespace

bool index_event_names(const EventSet* set) {
    EventNameIndex& index = set->name_index;
    if (index.state != NAME_INDEX_NONE || set->event_count < NAME_INDEX_MIN_EVENTS) return true;
    MemoryPool* pool = set->current_pool != nullptr ? set->current_pool : set->owner_pool;
    if (pool == nullptr) return true;
    // Twice the events at least, so that the names fill half the table and the events a
    // set is given later (predefined ones made while it is evaluated) find room.
    std::int64_t size = 128;
    while (size < static_cast<std::int64_t>(set->event_count) * 2) size *= 2;
    void* slots = take_pool_block(pool, size * static_cast<std::int64_t>(sizeof(EventNameSlot)), 0);
    if (slots == nullptr) {
        index.state = NAME_INDEX_OFF;
        return false;
    }
    index.slots = static_cast<EventNameSlot*>(slots);
    index.size = size;
    index.taken = 0;
    index.indexed_last = nullptr;
    index.state = NAME_INDEX_READY;
    catch_up(set);
    return true;
}

bool indexed_first_event(const EventSet* set, const char* key, EventDefinition** found) {
    if (!bring_up_to_date(set)) return false;
    const EventNameSlot* slot = slot_of(set->name_index, key);
    *found = slot->taken != 0 ? slot->first : nullptr;
    return true;
}

void forget_indexed_event(EventSet* set, EventDefinition* event) {
    EventNameIndex& index = set->name_index;
    if (index.state != NAME_INDEX_READY || !catch_up(set)) return;
    char key[EVENT_NAME_MAX];
    upper_name32(event->name, event->name_length, key);
    EventNameSlot* slot = slot_of(index, key);
    if (slot->taken == 0 || slot->count <= 0) {
        index.state = NAME_INDEX_REFILL;  // not an event of the list as indexed: start again
        return;
    }
    --slot->count;
    if (slot->first != event) return;
    slot->first = nullptr;
    // The next event of the name lies somewhere after this one: the table is filled again
    // on the next lookup rather than the list read from here now.
    if (slot->count > 0) index.state = NAME_INDEX_REFILL;
}

void event_unlinked_from_index(EventSet* set) {
    EventNameIndex& index = set->name_index;
    if (index.state == NAME_INDEX_READY) index.indexed_last = set->last_event;
}

void reindex_event_names(EventSet* set) {
    if (set != nullptr && set->name_index.state == NAME_INDEX_READY) set->name_index.state = NAME_INDEX_REFILL;
}
