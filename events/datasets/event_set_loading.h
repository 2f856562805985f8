// The sets that are born with their event data sets: an EVENTDS set with the data sets of
// the EVENTDS option opened into it, and a working set whose EVENTDS parent has those data
// sets read and resolved. The bare records come from the set's own operations
// (events/sets/event_set.h); the opening and reading are this stage's.
#pragma once

struct EventSet;
struct MemoryPool;

// A bare EVENTDS set (new_bare_eventds_set: kind still 0, note_limit 25) in `pool` (a null
// pool: a new pool, made here and destroyed again when the record cannot be had), with the
// data sets that the EVENTDS option names opened into it by open_eventds_data_sets: they
// are listed in the set's definition_inputs, neither bound nor read, and the caller closes
// them before it destroys the set's pools (destroy_event_set_pools). Null, after note
// 883/601 and the failure reported, when the set record cannot be had.
EventSet* create_eventds_set(MemoryPool* pool);

// A working set and its EVENTDS parent in one pool (a null pool: a new pool, made here):
// the parent gets the EVENTDS data sets opened as create_eventds_set does, their variables
// bound (bind_event_variables) and each read once, then it is marked EVENTDS and resolved
// (resolve_event_set, with its notes). Null when a set record cannot be had (notes 883/301
// for the working set, 883/601 for the parent; a pool made here destroyed). The caller
// closes the parent's data sets and destroys the pools as for create_eventds_set.
EventSet* new_event_set(MemoryPool* pool);
