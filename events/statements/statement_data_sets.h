// The data-set options of the EVENT and DATEKEY statements: each option names a host data
// set (a handle in an option slot) that the event set reads definitions from or writes an
// output to. Each routine appends an EventDataSetNode to one of the set's five lists,
// binds it to its data set (bind_data_set_node, which reads the data set's label), gives
// an unlabelled data set the list's default label (a catalogue 883 text, also set on the
// data set as attribute 22), and carries the statement's flags into the node:
//
//   list (EventStatementState)   slot          label: EVENT / EVENTDS set   read by
//   written_event_data_sets      SLOT_SECOND   300 / 313                    the writer
//   dummy_tables                 SLOT_SECOND   310 / 312                    the dummy tables
//   definition_tables            SLOT_SECOND   311                          the table writer
//   definition_inputs            SLOT_NAMES    none                         the readers
//   definition_outputs           SLOT_NAMES    none                         nothing
//
// Node options from the statement flags (nodes to write): 0x10 leaves out the columns no
// event uses; 0x08 writes names only, and without 0x04 also the predefined DATEKEY rows,
// unless the EVENTDS option holds NODEFAULTS or cannot be read (nodes of EVENTDS sets
// only). A dummy table's summary name comes from SLOT_VALUE (its length cut to 0..32).
//
// Nodes are taken zero-filled from `pool`; a node that cannot be had is reported (its
// size, ERR_OUT_OF_MEMORY with severity 0) and the routine answers EVENT_OUT_OF_MEMORY
// with the list as it was. A null handle leaves its node without a data set. The data
// sets stay the statement owner's to close. Every routine answers EVENT_OK otherwise
// (EVENT_NO_SET without a set).
#pragma once

#include <cstdint>

#include "events/sets/event_records.h"
#include "frame/statement_records.h"

struct DataSetView;

// Output list kinds of attach_event_data_set and attach_event_data_set_labelled.
inline constexpr std::int32_t STATEMENT_WRITE_EVENTS = 1;
inline constexpr std::int32_t STATEMENT_DUMMY_TABLE = 2;
inline constexpr std::int32_t STATEMENT_DEFINITION_TABLE = 3;
// List kinds of append_definition_data_set.
inline constexpr std::int32_t STATEMENT_DEFINITION_INPUT = 1;
inline constexpr std::int32_t STATEMENT_DEFINITION_OUTPUT = 2;

// The node to write (kind 1), the dummy table (2) or the event-definition table (3) of an
// EVENTDS set's statement, bound to SLOT_SECOND's handle, node kind 2, labels 313, 312 and
// 311, with the flags of the statement (*flags) for kind 1 and the summary name for kind
// 2. Another kind does nothing.
int attach_event_data_set(EventSet* set, StatementOptions* options, const std::uint8_t* flags,
                          std::int32_t kind, MemoryPool* pool);

// The same for a working set's statement: kind 1 (label 300, only the 0x10 flag) and
// kind 2 (label 310, the summary name); the node kind is left 0.
int attach_event_data_set_labelled(EventSet* set, StatementOptions* options, const std::uint8_t* flags,
                                   std::int32_t kind, MemoryPool* pool);

// A data statement: with 0x20 the write request and a node to write (as an EVENTDS set's
// or a working set's, by the set's kind); with 0x40 the input request and a definition
// input bound to SLOT_NAMES's handle.
int attach_statement_input_data_sets(ParsedStatement* statement, EventSet* set, MemoryPool* pool);

// The DATEKEY data statement: as attach_statement_input_data_sets for an EVENTDS set,
// whatever the set's kind.
int attach_input_event_data_sets(ParsedStatement* statement, EventSet* set, MemoryPool* pool);

// A dummy statement: with 0x20 the dummy-output request and a dummy table (as an EVENTDS
// set's or a working set's); with 0x40 the second dummy flag.
int attach_statement_output_data_sets(ParsedStatement* statement, EventSet* set, MemoryPool* pool);

// A 'P' statement: with 0x20 the event-definition-table request and its table node.
int attach_kind3_event_data_set(ParsedStatement* statement, EventSet* set, MemoryPool* pool);

// A definition input (kind 1) or output (kind 2) bound to SLOT_NAMES's handle, or to the
// given handle; no label, no flags. Another kind does nothing.
int append_definition_data_set(EventSet* set, StatementOptions* options, std::int32_t kind, MemoryPool* pool);
int append_definition_data_set_handle(EventSet* set, DataSetView* handle, std::int32_t kind, MemoryPool* pool);
