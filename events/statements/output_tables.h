// The output tables of an event set built from statements: dummy tables (one row per time
// point: the time ID, input variables copied from the procedure's input view, a column per
// event holding its value at the point, and optionally _SUMMARY_, their sum) and
// event-definition tables (a row for every event and time point at which it is nonzero).
// A host procedure that owns the input view, the time ID and the output data sets calls,
// in this order, a layout builder (create_event_output_tables, create_event_dummy_tables,
// or create_event_dummy_table per table), then compute_event_regressors and
// write_event_definition_rows, and release_event_output_buffers last. The records it
// hands over are in output_table_records.h.
//
// Events are evaluated one at a time over the whole axis, but a table is written one time
// point at a time: each event's vector goes to the set's first scratch file, which is
// transposed into the second, and the second is read back one record per row straight
// into the row buffer the event columns are bound to. Memory holds one event vector and
// the summary, whatever the number of events.
//
// The columns of a dummy table are the events of the set in set order that are neither
// COMPLEX nor PREDEFCOMP, counted when its layout is made and kept with its node: the
// table is filled with exactly those, even when events are appended to the set later (a
// COMB's members made while it is evaluated, or events added after the layout).
//
// Row buffers. The first layout takes them for the set from the host block's scratch
// allocator (flags 0x2004): one cell per counted event plus one for the summary, and one
// per copied variable; every later table of the set binds to the same cells. A table that
// needs more cells than they hold is refused: no layout, error 1020 with severity 0. A
// buffer the host cannot give is reported (its size, then ERR_OUT_OF_MEMORY with severity
// 9) and the table is not laid out. The procedure gives the buffers back with
// release_event_output_buffers once every table is written.
#pragma once

#include <cstdint>

#include "events/statements/output_table_records.h"

struct EventSet;
struct EventDataSetNode;
struct EvaluationRange;

// Error raised when the scratch files cannot be opened or a dummy table cannot be laid
// out with the set's row buffers (severity 0).
inline constexpr int ERR_OUTPUT_TABLE = 1020;

// What the row callback of a dummy table reads: the time ID (its value is the input's
// current time ID), the time values of the axis, the procedure's input view (a copy: the
// callback reads rows through its reader), the copied-variable buffer and the set's
// time-ID cell.
struct RegressorRowContext {
    TimeIdVariable* time_id;
    const double* times;
    std::int64_t points;
    InputViewContext input;
    double* copied;
    std::int32_t copied_count;
    double* time_cell;
};

// ---- Layouts -----------------------------------------------------------------------------

// Lays out every output table of the set: the event data sets to write that have a data
// set (define_event_output_variables), the event-definition tables when the set asks for
// them (create_event_definition_table), and the dummy tables (create_event_dummy_tables).
void create_event_output_tables(EventSet* set, TimeIdVariable* time_id, InputViewContext* input,
                                CopiedVariableList* copied);

// When the set asks for dummy tables: opens the set's two scratch files (a failure raises
// ERR_OUTPUT_TABLE with severity 0 and the layouts are made all the same, though no rows
// will be written) and lays out every dummy table of the set in list order.
void create_event_dummy_tables(EventSet* set, TimeIdVariable* time_id, InputViewContext* input,
                               CopiedVariableList* copied);

// Lays out the node's dummy table (the layout is kept in the node's layout slot, the
// number of event columns with it): the input variables the input view names for every
// layout, the time ID (its own name, label and format, or _TIMEID_ labelled with 883/440),
// the copied variables as host_variable_info describes them, a column per counted event
// (its label, or 883/441 with its name) and, when the node asks for it, the summary (the
// node's summary name or _SUMMARY_, labelled with 883/443). Names are cut to 32
// characters and labels to 256. Opens no scratch file. Returns what host_layout_finish
// answers; without a layout: the host's status when it could not make one,
// ERR_OUT_OF_MEMORY when a row buffer could not be had, ERR_OUTPUT_TABLE when the table
// needs more cells than the buffers hold or the node has no data set.
int create_event_dummy_table(EventSet* set, EventDataSetNode* node, TimeIdVariable* time_id,
                             InputViewContext* input, CopiedVariableList* copied);

// When the set asks for event-definition tables, lays out each: the input variables the
// input view names for every layout, _LOCALE_ (character 32, label 883/431), the time ID
// as in a dummy table, _NAME_ (character 32, label 883/410) and the start column of the
// time ID's domain: _STARTDATE_ (883/411, DATE9.), _STARTDT_ (883/414, DATETIME.) or
// _STARTOBS_ (883/417); bound to the set's output row and time-ID cell. A node without a
// data set, or whose layout the host cannot make, gets no layout.
void create_event_definition_table(EventSet* set, TimeIdVariable* time_id, InputViewContext* input,
                                   CopiedVariableList* copied);

// ---- Rows -------------------------------------------------------------------------------

// Writes the rows of every dummy table that has a layout, one per time point of the range
// (which must carry the time values, 1 to 2^28 - 1 points). For each table the first
// scratch file is emptied, the table's events are evaluated in set order (evaluate_event,
// one vector reused) and written to it, with the summary (a zero-filled block of the set's
// pool; when it cannot be had the summary column holds MISSING); the file is transposed
// into the second, and the second read back through supply_dummy_table_row. Notes while
// the set's notes issued are at most its limit: 883/472 (not counted) for an event whose
// timing cannot be placed (status 15); 883/462 for an event zero everywhere, else 883/463
// for a constant one, each counted, the one at the limit being 883/3. A table whose
// evaluation leaves no vector (the failure already reported) gets no rows. Nothing is
// written when the scratch files are not open or the time ID is missing.
void compute_event_regressors(EventSet* set, EvaluationRange* range, TimeIdVariable* time_id,
                              InputViewContext* input);

// Writes the rows of every event-definition table that has a layout: for each event of the
// set in set order that is neither COMPLEX nor PREDEFCOMP (events a COMB appends while it
// is evaluated included), one row per time point at which its value is not 0: _LOCALE_
// (its locale, or "."), _NAME_, the time ID cell (the time value) and the start column
// (the begin of the time ID's interval that holds the time value); the other timing
// columns of the output row are reset. An event that cannot be evaluated, or is zero
// everywhere, has no rows.
void write_event_definition_rows(EventSet* set, EvaluationRange* range, TimeIdVariable* time_id);

// The row callback of a dummy table, called for record `index` (0-based) of the second
// scratch file once the record is in the row buffer: supplies the time ID cell and the
// copied values. Answers ROW_TAKE (write the row), ROW_SKIP (leave this time point out:
// fill mode FILL_LEAVE_OUT and no input row for it) or ROW_STOP (index past the points).
//   - After the input's last time ID (aligned), the copied values are MISSING.
//   - Without matching by time ID, each time point takes the input's next row (or, once
//     the input has ended, its last values again), filled.
//   - Matching: input rows are read until one aligns at or after the time point; rows
//     whose time ID is missing, or (custom intervals) aligns to .M, are passed over; a
//     row aligned exactly on the time point gives its values, filled; otherwise the fill
//     mode decides (FILL_LEAVE_OUT, FILL_WITH_VALUE, else MISSING). An input that ends,
//     or fails, ends the matching.
// Filling replaces copied values that are missing (top 16 bits all ones) by the fill
// value under FILL_WITH_VALUE.
int supply_dummy_table_row(RegressorRowContext* context, std::int32_t index);

// Gives the set's two row buffers back to the host block's scratch allocator (size -1,
// mode 4) and clears them; the tables' layouts must not be written to afterwards.
void release_event_output_buffers(EventSet* set);
