// Reading a host data set row by row: open a member by libref and member, bind variables to
// the caller's buffers, read one row at a time through a DataSetReader, close.
//
// A reader keeps its buffers after the DataSetReader head (as a record of its own whose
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
int begin_row_binding(DataSetReader* reader, int capacity);

// Looks a variable of the view up by name: 0 with its number and information, or the host's
// negative status of the lookup or of the information (a variable the data set does not
// have answers the lookup's status).
int find_data_set_variable(DataSetView* view, const char* name, int length, int* number,
                           VariableDescriptor* info);

// Binds variable `number` to `buffer` of `width` bytes (8 for a numeric variable): each row
// read then moves the variable's value there. 0 or the host's negative status.
int bind_row_variable(DataSetReader* reader, int number, void* buffer, int width);

// Binds the variable `name` to `buffer` when the data set has it and it is of `type`
// (VARIABLE_NUMERIC or VARIABLE_CHARACTER). True when bound. A variable that is absent, whose
// information cannot be read, that is of the other type or that cannot be bound is left
// unbound: its buffer keeps what the caller put there, never a value of the wrong type.
bool bind_optional_row_variable(DataSetReader* reader, const char* name, int length, std::uint8_t type,
                                void* buffer, int width);

// Ends the binding: the host takes the bound buffers and the binding handle is released.
// The cursor stays in the reader for the rows.
void finish_row_binding(DataSetReader* reader);

// What reading a row found.
enum RowReadStatus : int {
    ROW_READ = 0,     // a row: its values are in the bound buffers
    ROW_END = 1,      // no more rows (or the host asked to stop without a failure)
    ROW_FAILED = -1,  // the host reported a failure; the reading ends
};

// Reads one row: request READ_NEXT, READ_LAST or READ_NUMBERED (the row at
// reader->row_number). The data set's read operation positions the view; the view's status
// and, on a failed read or when the view asks for it, host_put_view_status have their say;
// then the cursor moves the row's values into the bound buffers (through its own fetch when
// it has buffered rows). A reader without a cursor only positions the view. *ended_by, when
// given, receives the value that ended the reading: 0 with a row, the host's positive answer
// at the end, its negative status on a failure.
RowReadStatus read_data_set_row(DataSetReader* reader, int request, int* ended_by = nullptr);

// Frees the reader's cursor and closes its view, each when there is one, and clears both.
void close_data_set(DataSetReader* reader);
