// Event data sets: the EVENTDS option's data sets opened into an event set, their
// variables bound to the set's row image, and their rows read into event definitions.
#pragma once

struct EventSet;
struct EventDataSetNode;
struct MemoryPool;

// Opens the data sets the EVENTDS option names into the set (a null set: a working set
// made in the pool) and returns the set; *status is the option read's status.
EventSet* open_eventds_data_sets(EventSet* set, MemoryPool* pool, int* status);

// The node after this one in its list (null at the end).
EventDataSetNode* event_data_set_node_next(const EventDataSetNode* node);

// Binds the variables of every data set of the set's definition inputs; a status.
int bind_event_variables(EventSet* set);

// Reads the rows of one data set into the set's events once; a status.
int read_event_data_set_once(EventSet* set, EventDataSetNode* node);
