// The sets that are born with their event data sets.
#include "events/datasets/event_set_loading.h"

#include "events/datasets/event_data_sets.h"
#include "events/sets/event_set.h"

EventSet* create_eventds_set(MemoryPool* pool) {
    EventSet* set = new_bare_eventds_set(pool);
    if (set == nullptr) return nullptr;
    int status = 0;
    return open_eventds_data_sets(set, set->owner_pool, &status);
}

EventSet* new_event_set(MemoryPool* pool) {
    EventSet* set = new_bare_working_set(pool);
    if (set == nullptr) return nullptr;
    EventSet* parent = set->parent;
    int status = 0;
    open_eventds_data_sets(parent, set->owner_pool, &status);
    // The parent is an EVENTDS set from the start: its rows' key names are looked up among
    // its own events as they are read, and its events default to the OR rule in its first
    // resolution as in every later one.
    parent->kind = EVENT_SET_EVENTDS;
    bind_event_variables(parent);
    for (EventDataSetNode* node = parent->statements.definition_inputs; node != nullptr;
         node = event_data_set_node_next(node)) {
        read_event_data_set_once(parent, node);
    }
    resolve_event_set(parent);
    return set;
}
