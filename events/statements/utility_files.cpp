// Scratch files and the moves between them and host views (utility_files.h).
#include "events/statements/utility_files.h"

#include <algorithm>
#include <cstring>

#include "frame/dataset_rows.h"
#include "frame/host_services.h"

namespace {

// A block of the host block's scratch allocator; null when the host could not give it.
void* take_scratch(std::int64_t size) {
    // Both helpers use the allocator the host block holds at the moment of the call;
    // transpose_utility_file treats a null result from alloc as out of memory.
    HostAllocator* allocator = mcn_host_block->scratch_allocator;
    return allocator->alloc(allocator, size, ALLOC_INDEX_ARRAY);
}

void give_back_scratch(void* block) {
    // A null block is ignored, so a release needs no check of its own.
    if (block == nullptr) return;
    HostAllocator* allocator = mcn_host_block->scratch_allocator;
    allocator->free(allocator, block, 0, FREE_MODE_DEFAULT);
}

// The caller's filter or callback, whichever of the four forms it has, with its context.
struct RowDecision {
    // Each public wrapper sets exactly one of the four pointers, plus context for the two forms
    // that take it; decide answers with the first pointer that is set.
    ViewRowFilter view_filter = nullptr;
    ReaderRowFilter reader_filter = nullptr;
    FileRecordCallback record_callback = nullptr;
    FileRowsCallback rows_callback = nullptr;
    void* context = nullptr;

    // ROW_TAKE when there is none.
    int decide(std::int32_t index, std::int32_t count, double* buffer) const {
        if (view_filter != nullptr) return view_filter(index, count, buffer);
        if (reader_filter != nullptr) return reader_filter(context, index, count, buffer);
        // The read's status under the end-of-file mask: every record handed on was read whole.
        if (record_callback != nullptr) return record_callback(index, count, buffer, 0);
        if (rows_callback != nullptr) return rows_callback(context, index, count, buffer);
        return ROW_TAKE;
    }
    // read_rows asks this before numbering a record: when nothing is set, no index is kept and
    // every record is appended.
    bool present() const {
        return view_filter != nullptr || reader_filter != nullptr || record_callback != nullptr ||
               rows_callback != nullptr;
    }
};

bool bad_record_arguments(const void* file, std::int32_t count, const double* buffer) {
    // Both row movers check this before touching the file; write_rows then answers -1 and
    // read_rows answers 1.
    return file == nullptr || buffer == nullptr || count < 1;
}

// The rows of the reader's view into the file (write_view_to_utility_file).
int write_rows(ViewReader* reader, DataSetCursor* cursor, void* file, std::int32_t count, double* buffer,
               const RowDecision& filter) {
    if (bad_record_arguments(file, count, buffer)) return -1;
    // The file is emptied as well as rewound, so afterwards it holds only what this call writes,
    // even when that is nothing.
    if (const int status = rewind_utility_file(file, true); status != 0) {
        host_put_status(0, status);
        return -1;
    }
    const std::int64_t bytes = std::int64_t{count} * 8;
    // Counts records written, not rows read, and is both the filter's index and the result:
    // answers 0, 1, 0, 0 on four rows see indexes 0, 1, 1, 2 and return 3.
    std::int32_t index = 0;
    for (;;) {
        // Checked before every read, so a null view returns the count so far, which is 0 right
        // after the emptying.
        if (reader->view == nullptr) return index;
        const RowReadStatus read = read_data_set_row(reader, RowStep{READ_NEXT, cursor});
        if (read == ROW_FAILED) return -1;
        if (read == ROW_END) return index;
        const int answer = filter.decide(index, count, buffer);
        // An answer of 2 or more stops without writing the current row; 1 and any negative answer
        // skip the row on the next line.
        if (answer > ROW_SKIP) return index;
        if (answer != ROW_TAKE) continue;
        if (const int status = host_utility_write(file, buffer, bytes); status != 0) {
            host_put_status(0, status);
            return -1;
        }
        ++index;
    }
}

// The records of the file into rows of the view (read_utility_file_to_view).
int read_rows(DataSetView* view, OutputLayout* layout, void* file, std::int32_t count, double* buffer,
              const RowDecision& callback) {
    if (bad_record_arguments(file, count, buffer)) return 1;
    // Rewound but not emptied, because the records are the input.
    if (const int status = rewind_utility_file(file, false); status != 0) {
        host_put_status(0, status);
        return 1;
    }
    const std::int64_t bytes = std::int64_t{count} * 8;
    ViewWriter writer{};
    writer.view = view;
    // Raised before each callback so the first record is 0; unlike write_rows, it counts every
    // record read, skipped ones included.
    std::int32_t index = -1;
    for (;;) {
        const int status = host_utility_read(file, buffer, bytes);
        // The end test comes first because an end status is itself nonzero; any status the mask
        // counts as the end answers 0 and is not reported.
        if (utility_end_of_file(status)) return 0;
        if (status != 0) {
            host_put_status(0, status);
            return 1;
        }
        if (callback.present()) {
            ++index;
            const int answer = callback.decide(index, count, buffer);
            if (answer > ROW_SKIP) return 0;
            if (answer != ROW_TAKE) continue;
        }
        append_view_row(layout, &writer);
    }
}

}  // namespace

int rewind_utility_file(void* file, bool empty) {
    int status = host_utility_position(file, UTILITY_REWIND);
    // The emptying is tried only after a successful rewind, so the status returned is the first
    // one that failed.
    if (status == 0 && empty) status = host_utility_position(file, UTILITY_EMPTY);
    return status;
}

int open_utility_files(void** first, void** second) {
    if (first == nullptr || second == nullptr) return UTILITY_FILES_NULL_ARGUMENT;
    // Each file gets a freshly filled spec; only a negative status counts as a failure, and a
    // failure stops the loop.
    for (void** file : {first, second}) {
        UtilityFileSpec record;
        fill_utility_file_spec(&record);
        const int status = host_utility_open(file, &record);
        if (status < 0) {
            host_put_status(0, status);
            return UTILITY_FILES_OPEN_FAILED;
        }
    }
    return UTILITY_FILES_OPEN;
}

void copy_strided(double* target, std::int32_t step, const double* source, std::int32_t count) {
    // Widened before the multiply so k * stride cannot overflow int32 on wide records.
    const std::int64_t stride = step;
    for (std::int64_t k = 0; k < count; ++k) target[k * stride] = source[k];
}

int transpose_utility_file(void* source, void* target, std::int32_t columns, std::int32_t rows) {
    if (columns < 1 || rows < 1 || source == nullptr || target == nullptr) return TRANSPOSE_BAD_ARGUMENTS;
    const std::int64_t E = columns;
    const std::int64_t P = rows;
    // Emptied before any buffer is taken, so even an out-of-memory answer leaves the target empty.
    if (const int status = rewind_utility_file(target, true); status != 0) {
        host_put_status(0, status);
        return TRANSPOSE_HOST_FAILED;
    }
    const std::int64_t record_bytes = P * 8;
    // Target records per block: as many as 2 MiB hold, at least one, at most all of them.
    const std::int64_t per_block = std::min(P, std::max<std::int64_t>(1, TRANSPOSE_BLOCK_BYTES / (E * 8)));
    const std::int64_t block_bytes = per_block * E * 8;
    // Both sizes are checked before either allocation: E = 1, P = 2^28 fails on the 2^31-byte
    // record; E = 2^28, P = 1 fails on a one-record block of 2^31 bytes.
    for (const std::int64_t bytes : {record_bytes, block_bytes}) {
        if (bytes >= TRANSPOSE_BUFFER_LIMIT) {
            host_report_out_of_memory(bytes);
            return TRANSPOSE_NO_MEMORY;
        }
    }
    auto* record = static_cast<double*>(take_scratch(record_bytes));
    if (record == nullptr) {
        host_report_out_of_memory(record_bytes);
        return TRANSPOSE_NO_MEMORY;
    }
    auto* block = static_cast<double*>(take_scratch(block_bytes));
    if (block == nullptr) {
        host_report_out_of_memory(block_bytes);
        give_back_scratch(record);
        return TRANSPOSE_NO_MEMORY;
    }
    // Once both buffers exist, every failure ends here: the status is reported and both buffers
    // are freed.
    const auto fail = [&](int status, int answer) {
        host_put_status(0, status);
        give_back_scratch(block);
        give_back_scratch(record);
        return answer;
    };
    for (std::int64_t first = 0; first < P; first += per_block) {
        // The last block may be short: P = 2622 at 2621 per block gives taken = 1 on the second
        // pass.
        const std::int64_t taken = std::min(P, first + per_block) - first;
        // The source is rewound for each block and read whole, so b blocks cost b * E reads.
        if (const int status = host_utility_position(source, UTILITY_REWIND); status != 0) {
            return fail(status, TRANSPOSE_HOST_FAILED);
        }
        for (std::int64_t k = 0; k < E; ++k) {
            if (const int status = host_utility_read(source, record, record_bytes); status != 0) {
                // Meeting the end before record E means the source holds fewer than E records.
                return fail(status, utility_end_of_file(status) ? TRANSPOSE_SOURCE_SHORT : TRANSPOSE_HOST_FAILED);
            }
            // The slice first .. first + taken of source record k becomes value k of each block
            // record, and the records sit E values apart: with E = 3 and P = 2, record 1 = {3, 4}
            // puts 3 at block[1] and 4 at block[4].
            copy_strided(block + k, columns, record + first, static_cast<std::int32_t>(taken));
        }
        if (const int status = host_utility_write(target, block, taken * E * 8); status != 0) {
            return fail(status, TRANSPOSE_HOST_FAILED);
        }
    }
    give_back_scratch(block);
    give_back_scratch(record);
    // The target is only rewound, which keeps its records for reading; the source is handled only
    // if that rewind worked.
    int status = rewind_utility_file(target, false);
    if (status == 0) status = rewind_utility_file(source, true);
    if (status != 0) {
        host_put_status(0, status);
        return TRANSPOSE_HOST_FAILED;
    }
    return TRANSPOSE_DONE;
}

int write_view_to_utility_file(DataSetView* view, DataSetCursor* cursor, void* file, std::int32_t count,
                               double* buffer, ViewRowFilter filter) {
    ViewReader reader{};
    reader.view = view;
    RowDecision decision;
    decision.view_filter = filter;
    return write_rows(&reader, cursor, file, count, buffer, decision);
}

int write_view_columns_to_utility_file(ViewReader* reader, DataSetCursor* cursor, void* file, void* context,
                                       std::int32_t count, double* buffer, ReaderRowFilter filter) {
    ViewReader none{};
    RowDecision decision;
    decision.reader_filter = filter;
    decision.context = context;
    // A null reader becomes one with a null view, so the file is emptied and 0 is returned.
    return write_rows(reader != nullptr ? reader : &none, cursor, file, count, buffer, decision);
}

int read_utility_file_to_view(DataSetView* view, OutputLayout* layout, void* file, std::int32_t count,
                              double* buffer, FileRecordCallback callback) {
    RowDecision decision;
    decision.record_callback = callback;
    return read_rows(view, layout, file, count, buffer, decision);
}

int read_utility_file_to_rows(DataSetView* view, OutputLayout* layout, void* file, void* context,
                              std::int32_t count, double* buffer, FileRowsCallback callback) {
    RowDecision decision;
    decision.rows_callback = callback;
    decision.context = context;
    return read_rows(view, layout, file, count, buffer, decision);
}
