#include "events/sets/predefined_events.h"

#include "events/sets/event_set.h"

// No name stands for a predefined event yet.
EventDefinition* resolve_predefined_event(EventSet* set, EventSet*, const char*, const char*,
                                          int* status) {
    if (status != nullptr) *status = set == nullptr ? EVENT_NO_SET : EVENT_NOT_FOUND;
    return nullptr;
}
