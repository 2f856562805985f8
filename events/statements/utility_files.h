// Scratch files and the moves between them and host views. Some outputs are made column by
// column but written row by row: the columns go to a scratch file as records of doubles,
// the file is transposed into a second one in bounded blocks, and the second is read back
// one record per output row.
//
// A scratch file is the host's (host_utility_open ...): records of doubles written and read
// whole; position 0 rewinds it and -2 right after 0 empties it, so that what is written next
// is its whole content and a reader meets the end right after the last record. No routine
// here closes a file: the host releases its scratch files with the task.
#pragma once

#include <cstdint>

#include "frame/dataset_records.h"

// Answers of open_utility_files.
enum UtilityOpenStatus : int {
    UTILITY_FILES_OPEN = 0,
    UTILITY_FILES_NULL_ARGUMENT = 1,
    UTILITY_FILES_OPEN_FAILED = 2,
};

// Answers of transpose_utility_file.
enum TransposeStatus : int {
    TRANSPOSE_DONE = 0,
    TRANSPOSE_SOURCE_SHORT = 2,   // the source ended before its last record
    TRANSPOSE_NO_MEMORY = 3,
    TRANSPOSE_HOST_FAILED = 4,    // the host failed a position, read or write
    TRANSPOSE_BAD_ARGUMENTS = 5,
};

// Most bytes of target records one block of the transposition holds (a single target
// record larger than this makes a block of its own).
inline constexpr std::int64_t TRANSPOSE_BLOCK_BYTES = 2097152;

// Every buffer of the transposition is below this many bytes (2 GiB); a larger one is a
// failed allocation without asking the host.
inline constexpr std::int64_t TRANSPOSE_BUFFER_LIMIT = std::int64_t{1} << 31;

// Opens two scratch files into *first and *second, each with a UtilityFileSpec of its own.
// UTILITY_FILES_NULL_ARGUMENT for a null argument; UTILITY_FILES_OPEN_FAILED after the
// host's negative status went to host_put_status (a failed first open leaves the second
// unopened, a failed second open leaves the first open).
int open_utility_files(void** first, void** second);

// Rewinds a file and, when asked, empties it: the first nonzero status of the host, or 0.
int rewind_utility_file(void* file, bool empty);

// Transposes the source, `columns` records (E) of `rows` values (P) each, into the target:
// one record per row, value k of target record r being value r of source record k. The
// target is emptied first. The work goes in blocks of f = min(P, max(1, 2 MiB / (8E)))
// target records: for each block the source is rewound and read whole, each record
// scattered into the block with copy_strided, and the block written at once; a
// transposition whose target fits in 2 MiB reads the source once. At the end the target
// is rewound for reading and the source rewound and emptied for its next use.
// Buffers: one source record (8P bytes, flags ALLOC_INDEX_ARRAY) and one block from the
// host block's scratch allocator, freed on every path; a buffer the host cannot give is
// reported with host_report_out_of_memory and that size (no error is raised); so is a
// buffer of TRANSPOSE_BUFFER_LIMIT bytes or more, which is never asked for.
// TRANSPOSE_BAD_ARGUMENTS for E or P below 1 or a null file (nothing is touched); every host
// status that is not 0 goes to host_put_status and answers TRANSPOSE_SOURCE_SHORT (a read
// at the end of the source) or TRANSPOSE_HOST_FAILED.
int transpose_utility_file(void* source, void* target, std::int32_t columns, std::int32_t rows);

// target[k * step] = source[k] for k from 0 to count - 1 (indexes in 64 bits); nothing when
// count is 0 or less.
void copy_strided(double* target, std::int32_t step, const double* source, std::int32_t count);

// What the filters and callbacks answer for a row or record: take it, leave it out, or stop.
inline constexpr int ROW_TAKE = 0;
inline constexpr int ROW_SKIP = 1;   // also any negative answer
inline constexpr int ROW_STOP = 2;   // also any answer above 2

using ViewRowFilter = int (*)(std::int32_t index, std::int32_t count, double* buffer);
using ReaderRowFilter = int (*)(void* context, std::int32_t index, std::int32_t count, double* buffer);
using FileRecordCallback = int (*)(std::int32_t index, std::int32_t count, double* buffer, std::int32_t status);
using FileRowsCallback = int (*)(void* context, std::int32_t index, std::int32_t count, double* buffer);

// Writes the rows of a view to the file (emptied first), one record of `count` doubles from
// `buffer` per row. Each row is read with the row step (frame/dataset_rows.h) through a
// reader of its own whose view is `view`, its values moved by `cursor` into the buffers the
// caller bound (the buffer among them); the filter, when given, then sees index (the
// records written so far), count and buffer: ROW_TAKE writes the record, ROW_SKIP or a
// negative answer goes on, an answer of 2 or more stops. Returns the number of records
// written when the view is null or exhausted or the filter stops; -1 when positioning or a
// write fails (reported with host_put_status), when the reading fails (the host's status
// went to host_put_view_status), or for a null file or buffer or a count below 1.
int write_view_to_utility_file(DataSetView* view, DataSetCursor* cursor, void* file, std::int32_t count,
                               double* buffer, ViewRowFilter filter);
// The same through the caller's reader (its view may be null: nothing is written), with the
// filter given the caller's context first.
int write_view_columns_to_utility_file(ViewReader* reader, DataSetCursor* cursor, void* file, void* context,
                                       std::int32_t count, double* buffer, ReaderRowFilter filter);

// Reads the file from its start, one record of `count` doubles into `buffer` at a time,
// and appends a row for each through the layout, posting it to the view (append_view_row,
// with a writer whose view is `view` and that has no row image; a null layout leaves out
// the append, a null view the post). With a callback, index counts the records from 0 and
// the callback decides: ROW_TAKE appends, ROW_SKIP or a negative answer goes on, 2 or more
// stops (answer 0); the fourth argument is the read's status (0). Returns 0 at the end of
// the file or on a stop; 1 when rewinding or a read fails (reported with host_put_status),
// or for a null file or buffer or a count below 1.
int read_utility_file_to_view(DataSetView* view, OutputLayout* layout, void* file, std::int32_t count,
                              double* buffer, FileRecordCallback callback);
// The same with the callback given the caller's context first.
int read_utility_file_to_rows(DataSetView* view, OutputLayout* layout, void* file, void* context,
                              std::int32_t count, double* buffer, FileRowsCallback callback);
