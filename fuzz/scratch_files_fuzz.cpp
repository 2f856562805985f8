// Scratch files: a random matrix transposed from one scratch file into another, then read
// back record by record into a view that counts the posted rows, with an optional injected
// failure of a host file operation or an allocation. A transposition that succeeds must
// equal the direct transpose and leave the source empty; any answer must be one of the
// routine's statuses; after each input the host holds no leak and caught no fault. Any
// violation aborts.
//
// Input layout (bytes past the end read as 0):
//   0 columns E (mod 40, + 1; 0xFF makes E large enough for one-record blocks)
//   1 rows P (mod 40, + 1)
//   2 failure: operation (mod 6: none, open, position, read, write, allocation)
//   3 the failing call (mod 8, + 1)
//   then one byte per value (the matrix is filled cyclically from the rest of the input)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "events/statements/utility_files.h"
#include "fuzz/byte_reader.h"
#include "frame/dataset_records.h"
#include "frame/host_services.h"
#include "host/testing/bound_host.h"
#include "host/utility_files.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "scratch_files_fuzz: %s\n", what.c_str());
    std::abort();
}

// A view that counts the rows posted to it and checks each against the expected record.
struct CountingView {
    DataSetView view{};
    const double* buffer = nullptr;
    const std::vector<double>* expected = nullptr;
    std::int32_t width = 0;
    std::int64_t posted = 0;
};

int count_post(ViewWriter* writer) {
    auto* counting = reinterpret_cast<CountingView*>(writer->view);
    const auto at = static_cast<std::size_t>(counting->posted * counting->width);
    for (std::int32_t k = 0; k < counting->width; ++k) {
        if (at + static_cast<std::size_t>(k) >= counting->expected->size() ||
            counting->buffer[k] != (*counting->expected)[at + static_cast<std::size_t>(k)]) {
            fail("a posted row differs from the transposed record");
        }
    }
    ++counting->posted;
    return 0;
}
constexpr DataSetOperations kCountingOperations{nullptr, nullptr, nullptr, &count_post};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in{data, size};
    const std::uint8_t columns_byte = in.next();
    // A large E makes each block a single target record.
    const std::int32_t columns = columns_byte == 0xFF ? 262145 : columns_byte % 40 + 1;
    const std::int32_t rows = in.next() % 40 + 1;
    const int failure = in.next() % 6;
    const int nth = in.next() % 8 + 1;
    if (columns > 40 && rows > 2) return 0;  // keep the large case small
    std::vector<double> matrix(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    const std::size_t rest = in.done() ? 0 : size - in.at_index;
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        const std::uint8_t b = rest == 0 ? 0 : data[in.at_index + i % rest];
        matrix[i] = static_cast<double>(b) - 64.0 + static_cast<double>(i % 7) * 0.25;
    }
    {
        refhost::BoundHost bound({.echo_journal = false});
        void* source = nullptr;
        void* target = nullptr;
        static const char* const kOperations[] = {"", "open", "position", "read", "write"};
        if (failure >= 1 && failure <= 4) bound.host.utility_files().fail_nth(kOperations[failure], nth, -7);
        if (failure == 5) bound.host.fail_allocation(nth);
        const int opened = open_utility_files(&source, &target);
        if (opened != UTILITY_FILES_OPEN) {
            if (opened != UTILITY_FILES_OPEN_FAILED) fail("open answered " + std::to_string(opened));
        } else {
            bool written = true;
            for (std::int32_t k = 0; k < columns && written; ++k) {
                written = host_utility_write(source, matrix.data() + static_cast<std::size_t>(k) * rows,
                                             std::int64_t{rows} * 8) == 0;
            }
            const int status = written ? transpose_utility_file(source, target, columns, rows) : -1;
            if (status == TRANSPOSE_DONE) {
                std::vector<double> expected(matrix.size());
                for (std::int32_t r = 0; r < rows; ++r) {
                    for (std::int32_t k = 0; k < columns; ++k) {
                        expected[static_cast<std::size_t>(r) * columns + k] =
                            matrix[static_cast<std::size_t>(k) * rows + r];
                    }
                }
                if (const auto* file = bound.host.utility_files().file(source); file != nullptr && !file->bytes.empty()) {
                    fail("the source was not emptied");
                }
                std::vector<double> buffer(static_cast<std::size_t>(columns));
                CountingView counting;
                counting.view.operations = &kCountingOperations;
                counting.buffer = buffer.data();
                counting.expected = &expected;
                counting.width = columns;
                const int read = read_utility_file_to_view(&counting.view, nullptr, target, columns, buffer.data(),
                                                           nullptr);
                if (read == 0 && counting.posted != rows) {
                    fail("rows posted " + std::to_string(counting.posted) + " of " + std::to_string(rows));
                }
                if (read != 0 && read != 1) fail("read back answered " + std::to_string(read));
            } else if (status != -1 && status != TRANSPOSE_SOURCE_SHORT && status != TRANSPOSE_NO_MEMORY &&
                       status != TRANSPOSE_HOST_FAILED) {
                fail("transpose answered " + std::to_string(status));
            } else if (status != -1 && failure == 0) {
                fail("transpose failed with nothing injected: " + std::to_string(status));
            }
        }
        bound.host.utility_files().release_all();
        if (!bound.host.leaks().empty()) fail("left behind: " + bound.host.leaks().front());
        if (!bound.host.faults().empty()) fail("host fault: " + bound.host.faults().front().text);
    }
    return 0;
}
