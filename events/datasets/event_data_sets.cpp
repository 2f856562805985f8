#include "events/datasets/event_data_sets.h"

#include "events/datasets/event_set_loading.h"

// No event data sets are read yet: the EVENTDS option opens nothing, so a set holds the
// events its callers add and the built-in names.
EventSet* open_eventds_data_sets(EventSet* set, MemoryPool* pool, int* status) {
    if (status != nullptr) *status = 0;
    if (set == nullptr) return new_event_set(pool);
    return set;
}

EventDataSetNode* event_data_set_node_next(const EventDataSetNode*) { return nullptr; }

int bind_event_variables(EventSet*) { return 0; }

int read_event_data_set_once(EventSet*, EventDataSetNode*) { return 0; }
