// Predefined events: names that are no event of a set but stand for one (built-in
// holidays, season names, n-th weekday and outlier names, trends, events of the parent).
#pragma once

struct EventSet;
struct EventDefinition;

// The event the name stands for, made in the set and named by new_name (or by the name
// when new_name is null); null with *status 3 when the name stands for nothing, 2 without
// a set.
EventDefinition* resolve_predefined_event(EventSet* set, EventSet* parent, const char* new_name,
                                          const char* name, int* status);
