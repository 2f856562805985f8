// Reading a host data set row by row: open a member by libref and member, bind variables to
// the caller's buffers, read one row at a time through a ViewReader, close; and writing one:
// append the row of an output layout's bound buffers and post it to the view.
//
// A reader keeps its buffers after the ViewReader head (as a record of its own whose
// first field is the head); the host's read operation gets the head and never looks past
// it. Typical use:
//
//     open_data_set(libref, n, member, m, OPEN_FLAGS_..., &state.reader.view);
//     begin_row_binding(&state.reader, variables);
//     bind_row_variable(...) / bind_optional_row_variable(...) for each buffer;
//     finish_row_binding(&state.reader);
//     host_dataset_set_mode(state.reader.view, DATASET_MODE_READ);
//     while (read_data_set_row(&state.reader, READ_NEXT) == ROW_READ) { ...the buffers... }
//     close_data_set(&state.reader);
#pragma once

#include <cstdint>

#include "frame/dataset_records.h"

// Answer of open_data_set for a name the open record cannot carry (a libref over 8
// characters, an empty member or one over 32). Negative like the host's failures and none
// of them: the name is refused, never cut to another one.
inline constexpr int DATASET_NAME_REFUSED = -1;

// Opens libref.member (libref_length 0: no libref, the host's default library) with the
// given open flags (OPEN_FLAGS_CUSTOM_INTERVALS, OPEN_FLAGS_VARIABLE_SCAN). 0 with *view
// set; otherwise *view is null and the answer is DATASET_NAME_REFUSED or the host's
// negative status.
int open_data_set(const char* libref, int libref_length, const char* member, int member_length,
                  std::uint32_t open_flags, DataSetView** view);

// Starts binding variables of the reader's view: a cursor for at most `capacity` variables,
// kept in reader->cursor until close_data_set. 0 or the host's negative status.
int begin_row_binding(ViewReader* reader, int capacity);

// Looks a variable of the view up by name: 0 with its number and information, or the host's
// negative status of the lookup or of the information (a variable the data set does not
// have answers the lookup's status).
int find_data_set_variable(DataSetView* view, const char* name, int length, int* number,
                           VariableDescriptor* info);

// Binds variable `number` to `buffer` of `width` bytes (8 for a numeric variable): each row
// read then moves the variable's value there. 0 or the host's negative status.
int bind_row_variable(ViewReader* reader, int number, void* buffer, int width);

// Binds the variable `name` to `buffer` when the data set has it and it is of `type`
// (VARIABLE_NUMERIC or VARIABLE_CHARACTER). True when bound. A variable that is absent, whose
// information cannot be read, that is of the other type or that cannot be bound is left
// unbound: its buffer keeps what the caller put there, never a value of the wrong type.
bool bind_optional_row_variable(ViewReader* reader, const char* name, int length, std::uint8_t type,
                                void* buffer, int width);

// Ends the binding: the host takes the bound buffers and the binding handle is released.
// The cursor stays in the reader for the rows.
void finish_row_binding(ViewReader* reader);

// What reading a row found.
enum RowReadStatus : int {
    ROW_READ = 0,     // a row: its values are in the bound buffers
    ROW_END = 1,      // no more rows (or the host asked to stop without a failure)
    ROW_FAILED = -1,  // the host reported a failure; the reading ends
};

// How one row is read, beyond the request: the cursor that moves the row's values into
// the bound buffers (null: the reader's own), and a hook that runs once the view has a row
// and before the cursor moves (custom intervals start each row's buffers MISSING there).
struct RowStep {
    int request = READ_NEXT;
    DataSetCursor* cursor = nullptr;
    void (*before_move)(void* context) = nullptr;
    void* context = nullptr;
};

// Reads one row: request READ_NEXT, READ_LAST or READ_NUMBERED (the row at
// reader->row_number).
//  1. The view gives the row. A view whose rows are fetched (VIEW_FLAG_FETCHED) gives it
//     through host_dataset_fetch(reader): a nonzero answer ends the reading; the row is the
//     view's fetched_row. Any other view gets the request and READER_FLAG_READING, its
//     read operation runs and its status goes into the view's read_status; a nonzero
//     status, or the view's report flag, goes to host_put_view_status(reader, status, 1),
//     whose nonzero answer ends the reading; otherwise the view counts the row and takes
//     the reader's row as its current row. A null row ends the reading (ROW_END, with
//     *ended_by 0): the view is exhausted.
//  2. The hook runs.
//  3. The cursor moves the row's values into the bound buffers: through its own fetch
//     (entry 0 of its operation table, called with the cursor) when it has buffered rows,
//     else host_dataset_next(cursor, 0); a nonzero answer ends the reading. A step without
//     a cursor only positions the view.
// *ended_by, when given, receives the value that ended the reading: 0 with a row, the
// host's positive answer at the end, its negative status on a failure.
RowReadStatus read_data_set_row(ViewReader* reader, const RowStep& step, int* ended_by = nullptr);
inline RowReadStatus read_data_set_row(ViewReader* reader, int request, int* ended_by = nullptr) {
    return read_data_set_row(reader, RowStep{request}, ended_by);
}

// Appends the row held in the bound buffers of an output layout and posts it to a view.
//  1. Append (nothing for a null layout): a layout with LAYOUT_FLAG_BUFFERED whose target
//     has buffered data clears its 0x28, takes the target's buffered count at 0x30 and the
//     second's (0 without one) at 0x38, and appends through its own operation (entry 0 of
//     its table, called with the layout); any other layout through
//     host_dataset_append(layout, 0).
//  2. Post, whatever the append answered (nothing for a null writer or one without a
//     view): when the writer has a row
//     image and the view a current row, the image (the view's row_image_size bytes) is
//     copied into the row; the view's write operation runs with the writer and its status
//     goes into the view's read_status; a nonzero status, or the view's report flag, goes
//     to host_put_view_status(writer, status, 4).
// Returns the append's nonzero answer, else the post's status (host_put_view_status's
// answer when it was asked), else 0.
int append_view_row(OutputLayout* layout, ViewWriter* writer);

// Frees the reader's cursor and closes its view, each when there is one, and clears both.
void close_data_set(ViewReader* reader);
