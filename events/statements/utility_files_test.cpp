/*
 * Runs the scratch-file routines against a bound reference host. Each test builds a BoundHost,
 * opens scratch files with open_utility_files and fills them with host_utility_write. It then
 * calls the routine under test and checks its answer along with the host's entries of statuses and
 * out-of-memory sizes, its leaks() and its faults(). Failures are set up with fail_nth,
 * fail_service, fail_read and fail_allocation just before the call they are aimed at. The filter
 * and callback tests share the globals g_answers, g_seen and g_callback_statuses, which every case
 * resets before its call.
 */
#include "events/statements/utility_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame/dataset_rows.h"
#include "frame/host_services.h"
#include "host/testing/alloc_sweep.h"
#include "host/datasets.h"
#include "host/testing/bound_host.h"
#include "host/utility_files.h"

namespace {

using refhost::BoundHost;
using refhost::EntryKind;
using refhost::UtilityFileStore;

// The two handles that open_files fills; they stay null until then.
struct Files {
    void* source = nullptr;
    void* target = nullptr;
};

Files open_files() {
    Files files;
    // EXPECT rather than ASSERT, so a failed open is recorded and the test goes on with whatever
    // handles were set.
    EXPECT_EQ(open_utility_files(&files.source, &files.target), UTILITY_FILES_OPEN);
    return files;
}

void write_records(void* file, const std::vector<std::vector<double>>& records) {
    for (const auto& record : records) {
        // One host write per record, of size * 8 bytes; an ASSERT here leaves only this helper,
        // not the test.
        ASSERT_EQ(host_utility_write(file, record.data(), static_cast<std::int64_t>(record.size() * 8)), 0);
    }
}

// Every record of `width` values from the file's position to its end.
std::vector<std::vector<double>> read_records(void* file, int width) {
    std::vector<std::vector<double>> records;
    std::vector<double> record(static_cast<std::size_t>(width));
    while (host_utility_read(file, record.data(), width * 8) == 0) records.push_back(record);
    return records;
}

// A source of E records of P values: value r of record k is k * P + r + 1.
std::vector<std::vector<double>> numbered_source(int E, int P) {
    std::vector<std::vector<double>> records(static_cast<std::size_t>(E), std::vector<double>(static_cast<std::size_t>(P)));
    for (int k = 0; k < E; ++k) {
        // Every value is distinct: E = 3, P = 2 gives {1, 2}, {3, 4}, {5, 6}, so any misplaced
        // value shows up.
        for (int r = 0; r < P; ++r) records[k][r] = static_cast<double>(k) * P + r + 1;
    }
    return records;
}

std::vector<std::vector<double>> transposed(const std::vector<std::vector<double>>& source) {
    // Builds P records of E values each; front() needs at least one source record.
    std::vector<std::vector<double>> out(source.front().size(), std::vector<double>(source.size()));
    for (std::size_t k = 0; k < source.size(); ++k) {
        for (std::size_t r = 0; r < source[k].size(); ++r) out[r][k] = source[k][r];
    }
    return out;
}

TEST(UtilityFiles, OpenHandsTheHostTheScratchDescriptor) {
    BoundHost bound;
    void* first = nullptr;
    void* second = nullptr;
    // Either null pointer is refused before anything is opened.
    EXPECT_EQ(open_utility_files(nullptr, &second), UTILITY_FILES_NULL_ARGUMENT);
    EXPECT_EQ(open_utility_files(&first, nullptr), UTILITY_FILES_NULL_ARGUMENT);
    ASSERT_EQ(open_utility_files(&first, &second), UTILITY_FILES_OPEN);
    EXPECT_NE(first, second);
    EXPECT_EQ(bound.host.utility_files().open_count(), 2);
    EXPECT_TRUE(bound.host.faults().empty());  // the host checks the descriptor byte by byte

    // A failed second open leaves the first open and reports the host's status.
    bound.host.utility_files().fail_nth("open", 2, -77);
    EXPECT_EQ(open_utility_files(&first, &second), UTILITY_FILES_OPEN_FAILED);
    EXPECT_EQ(bound.host.utility_files().open_count(), 3);
    const auto statuses = bound.host.entries(EntryKind::Status);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].number, -77);
    // A failed first open opens nothing.
    bound.host.fail_service("host_utility_open");
    EXPECT_EQ(open_utility_files(&first, &second), UTILITY_FILES_OPEN_FAILED);
    EXPECT_EQ(bound.host.utility_files().open_count(), 3);
    // Scratch files live with the task, not with a call.
    EXPECT_TRUE(bound.host.leaks().empty());
    bound.host.run_teardown();
    EXPECT_EQ(bound.host.utility_files().open_count(), 0);
}

TEST(UtilityFiles, CopyStrided) {
    const double source[] = {1, 2, 3};
    double target[7] = {0, 0, 0, 0, 0, 0, 0};
    // Step 3 puts the three values at places 0, 3 and 6 of the seven.
    copy_strided(target, 3, source, 3);
    EXPECT_EQ(std::vector<double>(target, target + 7), (std::vector<double>{1, 0, 0, 2, 0, 0, 3}));
    copy_strided(target, 1, source, 0);   // nothing
    copy_strided(target, 1, source, -4);  // nothing
    // The counts of 0 and -4 left the first value as the step-3 copy set it.
    EXPECT_EQ(target[0], 1);
    copy_strided(target, 1, source, 2);
    // Place 2 keeps the 0 it had after the first copy; only the first two places are overwritten.
    EXPECT_EQ(std::vector<double>(target, target + 3), (std::vector<double>{1, 2, 0}));
}

TEST(UtilityFiles, TransposeInBlocks) {
    // The blocks follow per_block = min(P, max(1, 2097152 / (8E))): E = 100 allows 2621 records
    // per block, so P = 2622 needs two blocks; E = 131072 makes each target record 1 MiB and both
    // fit; E = 262145 makes one record larger than 2 MiB, so each block holds one record.
    const struct {
        int E, P;
        std::int64_t blocks;  // times the source is read
    } cases[] = {
        {3, 2, 1},
        {1, 5, 1},
        {100, 2621, 1},       // 2 MiB less 800 bytes: one block
        {100, 2622, 2},       // one record more: two blocks
        {131072, 2, 1},       // two target records of 1 MiB: one block
        {262145, 2, 2},       // a target record above 2 MiB: blocks of one record
    };
    for (const auto& c : cases) {
        BoundHost bound;
        Files files = open_files();
        const auto source = numbered_source(c.E, c.P);
        write_records(files.source, source);
        // Only the transposition's reads are counted, starting from the host's tally before it.
        const auto reads_before = bound.host.utility_files().file(files.source)->reads;
        ASSERT_EQ(transpose_utility_file(files.source, files.target, c.E, c.P), TRANSPOSE_DONE) << c.E << "x" << c.P;
        const UtilityFileStore::File* src = bound.host.utility_files().file(files.source);
        const UtilityFileStore::File* tgt = bound.host.utility_files().file(files.target);
        // The source is reread whole for each block, which makes blocks * E reads.
        EXPECT_EQ(src->reads - reads_before, c.blocks * c.E) << c.E << "x" << c.P;
        EXPECT_TRUE(src->bytes.empty()) << "the source is emptied";
        EXPECT_EQ(tgt->position, 0u) << "the target is rewound";
        // One write per block on a freshly opened target.
        EXPECT_EQ(tgt->writes, c.blocks);
        // Up to 100 columns, the whole target is compared with the transposed source.
        if (c.E <= 100) {
            EXPECT_EQ(read_records(files.target, c.E), transposed(source)) << c.E << "x" << c.P;
        } else {
            // Wide records: check the two target records' ends.
            std::vector<double> record(static_cast<std::size_t>(c.E));
            for (int r = 0; r < c.P; ++r) {
                ASSERT_EQ(host_utility_read(files.target, record.data(), c.E * 8), 0);
                // The first value of target record r is value r of source record 0, which is r +
                // 1; the last is value r of record E - 1, which is (E - 1) * P + r + 1.
                EXPECT_EQ(record.front(), r + 1);
                EXPECT_EQ(record.back(), static_cast<double>(c.E - 1) * c.P + r + 1);
            }
        }
        EXPECT_TRUE(bound.host.leaks().empty());
        EXPECT_TRUE(bound.host.faults().empty());
    }
}

TEST(UtilityFiles, TransposeRandomShapesAcrossTheBlockSize) {
    // A fixed seed, so every run sees the same shapes.
    std::mt19937 random(2024);
    BoundHost bound;
    Files files = open_files();
    for (int round = 0; round < 12; ++round) {
        const int E = std::uniform_int_distribution<int>(1, 700)(random);
        // Around 2 MiB of target records, on either side.
        const int P = std::uniform_int_distribution<int>(1, 2 * 262144 / E + 3)(random);
        std::vector<std::vector<double>> source(static_cast<std::size_t>(E), std::vector<double>(static_cast<std::size_t>(P)));
        std::uniform_real_distribution<double> value(-1e6, 1e6);
        for (auto& record : source) {
            for (double& v : record) v = value(random);
        }
        // The same two files serve every round: the last transposition emptied the source, and the
        // next one empties the target.
        write_records(files.source, source);
        ASSERT_EQ(transpose_utility_file(files.source, files.target, E, P), TRANSPOSE_DONE) << E << "x" << P;
        // The target was rewound, so reading runs from its first record to its end.
        EXPECT_EQ(read_records(files.target, E), transposed(source)) << E << "x" << P;
        EXPECT_TRUE(bound.host.utility_files().file(files.source)->bytes.empty());
        // The source, emptied, takes the next round's records from its start.
    }
    EXPECT_TRUE(bound.host.leaks().empty());
}

TEST(UtilityFiles, TransposeFailures) {
    // With E = 3 and P = 2, the positionings run in this order: 1 rewinds and 2 empties the
    // target, 3 rewinds the source for the single block, then 4 rewinds the target and 5 and 6
    // rewind and empty the source; each position case's nth picks one of these steps. The short
    // source case asks for four records from a three-record source, so its fourth read meets the
    // end.
    const struct {
        const char* what;
        int E, P;
        bool null_source;
        const char* fail_operation;   // fail_nth on this operation ...
        std::int64_t nth;             // ... at this call of it (counted from the transposition)
        int status;
        int answer;
        std::size_t statuses;         // host_put_status calls
    } cases[] = {
        {"no columns", 0, 2, false, nullptr, 0, 0, TRANSPOSE_BAD_ARGUMENTS, 0},
        {"no rows", 3, -1, false, nullptr, 0, 0, TRANSPOSE_BAD_ARGUMENTS, 0},
        {"no source", 3, 2, true, nullptr, 0, 0, TRANSPOSE_BAD_ARGUMENTS, 0},
        {"short source", 4, 2, false, nullptr, 0, 0, TRANSPOSE_SOURCE_SHORT, 1},
        {"an end status under the mask", 3, 2, false, "read", 2, 0x7FC00801, TRANSPOSE_SOURCE_SHORT, 1},
        {"a failed read", 3, 2, false, "read", 3, -6, TRANSPOSE_HOST_FAILED, 1},
        {"the target cannot be emptied", 3, 2, false, "position", 2, -7, TRANSPOSE_HOST_FAILED, 1},
        {"the source cannot be rewound", 3, 2, false, "position", 3, -8, TRANSPOSE_HOST_FAILED, 1},
        {"the block cannot be written", 3, 2, false, "write", 1, -9, TRANSPOSE_HOST_FAILED, 1},
        {"the target cannot be rewound at the end", 3, 2, false, "position", 4, -10, TRANSPOSE_HOST_FAILED, 1},
        {"the source cannot be emptied at the end", 3, 2, false, "position", 6, -11, TRANSPOSE_HOST_FAILED, 1},
    };
    for (const auto& c : cases) {
        BoundHost bound;
        Files files = open_files();
        // Always three records of two values, whatever E and P the case passes.
        write_records(files.source, numbered_source(3, 2));  // three records of two values
        // Set up after the records are written, so write_records' writes are not counted.
        if (c.fail_operation != nullptr) bound.host.utility_files().fail_nth(c.fail_operation, c.nth, c.status);
        EXPECT_EQ(transpose_utility_file(c.null_source ? nullptr : files.source, files.target, c.E, c.P), c.answer)
            << c.what;
        const auto statuses = bound.host.entries(EntryKind::Status);
        EXPECT_EQ(statuses.size(), c.statuses) << c.what;
        // An injected status must be the one reported.
        if (!statuses.empty() && c.status != 0) {
            EXPECT_EQ(statuses[0].number, c.status) << c.what;
        }
        // A natural end of the source reports the reference host's own end status.
        if (c.answer == TRANSPOSE_SOURCE_SHORT && c.status == 0) {
            EXPECT_EQ(statuses[0].number, 0x801) << c.what;
        }
        // Every failing path frees both buffers.
        EXPECT_TRUE(bound.host.leaks().empty()) << c.what;
        EXPECT_TRUE(bound.host.faults().empty()) << c.what;
    }
}

// Buffers of 2 GiB or more are refused without asking the host: a record of 2^28 values,
// and one value per source record past 2^28 records (a block of one target record).
TEST(UtilityFiles, TransposeBuffersAreCapped) {
    // E = 1, P = 2^28 gives a record of 2^31 bytes; E = 2^28, P = 1 gives per_block 1 and a block
    // of 2^31 bytes; E = 2147483647, P = 2 gives a 16-byte record that passes, but the one-record
    // block is 8 * 2147483647 bytes.
    const struct {
        std::int32_t E, P;
        std::int64_t reported;
    } cases[] = {
        {1, 1 << 28, std::int64_t{1} << 31},
        {1 << 28, 1, std::int64_t{1} << 31},
        {2147483647, 2, std::int64_t{2147483647} * 8},
    };
    for (const auto& c : cases) {
        BoundHost bound;
        // No source records are written: the cap is checked before any read.
        Files files = open_files();
        const std::int64_t live = bound.host.live_bytes();
        bound.host.reset_peak_live_bytes();
        EXPECT_EQ(transpose_utility_file(files.source, files.target, c.E, c.P), TRANSPOSE_NO_MEMORY) << c.E;
        const auto sizes = bound.host.entries(EntryKind::OutOfMemory);
        ASSERT_EQ(sizes.size(), 1u) << c.E;
        EXPECT_EQ(sizes[0].number, c.reported) << c.E;
        // A peak equal to the bytes live before shows that neither buffer was allocated.
        EXPECT_EQ(bound.host.peak_live_bytes(), live) << c.E;  // nothing was taken
        EXPECT_TRUE(bound.host.leaks().empty()) << c.E;
    }
}

TEST(UtilityFiles, TransposeAllocationFailuresReportTheSize) {
    for (const std::int64_t failing : {1, 2}) {
        BoundHost bound;
        Files files = open_files();
        write_records(files.source, numbered_source(3, 5));
        // Allocation 1 is the record, P * 8 = 40 bytes; allocation 2 is the block, min(5, 2097152
        // / 24) = 5 records of 3 values, 120 bytes.
        bound.host.fail_allocation(failing);
        EXPECT_EQ(transpose_utility_file(files.source, files.target, 3, 5), TRANSPOSE_NO_MEMORY);
        const auto sizes = bound.host.entries(EntryKind::OutOfMemory);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0].number, failing == 1 ? 5 * 8 : 5 * 3 * 8);
        // Running out of memory is reported, not raised as an error.
        EXPECT_TRUE(bound.host.entries(EntryKind::Error).empty());
        // When the block fails, the record taken before it is given back.
        EXPECT_TRUE(bound.host.leaks().empty());
    }
    const refhost::SweepReport report = refhost::sweep_allocations(
        [](refhost::SweepAttempt& attempt) -> std::string {
            BoundHost bound;
            Files files = open_files();
            // 8 * 40 = 320 bytes per target record and 2097152 / 320 = 6553 records per block, so
            // 9000 rows take two blocks.
            write_records(files.source, numbered_source(40, 9000));  // two blocks
            int status;
            {
                const auto watch = attempt.watch(bound.host);
                status = transpose_utility_file(files.source, files.target, 40, 9000);
            }
            // With no failing allocation the transposition must finish; with either one failing it
            // must answer TRANSPOSE_NO_MEMORY.
            const int expected = attempt.failing() == 0 ? TRANSPOSE_DONE : TRANSPOSE_NO_MEMORY;
            return status == expected ? "" : "status " + std::to_string(status);
        },
        {.report_only = true});
    EXPECT_TRUE(report.ok()) << report.summary();
    // Only two allocations even with two blocks, because the buffers are taken once and reused.
    EXPECT_EQ(report.allocations, 2);
}

// ---- Views to files and files to views -------------------------------------------------

// The filter's answer for each row index, as the test scripts it.
std::vector<int> g_answers;
// What the filter saw in buffer[0], one entry per call; its size is also the position in the
// script.
std::vector<double> g_seen;

int scripted_filter(std::int32_t index, std::int32_t count, double* buffer) {
    EXPECT_EQ(count, 1);
    g_seen.push_back(buffer[0]);
    // The script is indexed by call order, not by index: write_rows passes the count of records
    // written, which stays put on a skipped row (answers 0, 1, 0 see indexes 0, 1, 1).
    const auto row = g_seen.size() - 1;
    (void)index;
    // Past the end of the script, every row is taken.
    return row < g_answers.size() ? g_answers[row] : ROW_TAKE;
}

int context_filter(void* context, std::int32_t index, std::int32_t count, double* buffer) {
    // Counts its calls in the int that the caller passed as context.
    ++*static_cast<int*>(context);
    return scripted_filter(index, count, buffer);
}

struct ViewRows {
    ViewReader reader{};
    // X is bound here, so this is the one-double buffer of each record.
    double value = 0;
};

void open_view(ViewRows* rows) {
    // ASSERTs here end only this helper; callers wrap it in ASSERT_NO_FATAL_FAILURE so the test
    // stops too.
    ASSERT_EQ(open_data_set("WORK", 4, "SERIES", 6, OPEN_FLAGS_VARIABLE_SCAN, &rows->reader.view), 0);
    ASSERT_EQ(begin_row_binding(&rows->reader, 1), 0);
    ASSERT_TRUE(bind_optional_row_variable(&rows->reader, "X", 1, VARIABLE_NUMERIC, &rows->value, 8));
    finish_row_binding(&rows->reader);
}

TEST(UtilityFiles, ViewToFileFilters) {
    // The series is 10, 20, 30, 40; answers -1, 0, -5, 0 skip the first and third rows and leave
    // 20 and 40; an answer of 9 stops just as 2 does.
    const struct {
        const char* what;
        std::vector<int> answers;
        int written;
        std::vector<double> records;
    } cases[] = {
        {"every row", {0, 0, 0, 0}, 4, {10, 20, 30, 40}},
        {"skipped by 1", {0, 1, 0, 0}, 3, {10, 30, 40}},
        {"skipped by a negative answer", {-1, 0, -5, 0}, 2, {20, 40}},
        {"stopped at once", {2}, 0, {}},
        {"stopped by a larger answer after two", {0, 0, 9}, 2, {10, 20}},
    };
    for (const auto& c : cases) {
        // Each case runs through both entries: the one that builds its own reader from the view
        // and cursor, and the one that takes the caller's reader with a null cursor and a counting
        // context.
        for (const bool own_reader : {true, false}) {
            BoundHost bound;
            bound.host.data_sets().put_work_member("SERIES", "X\n10\n20\n30\n40\n");
            Files files = open_files();
            // A leftover record, which must be gone because the file is emptied first.
            write_records(files.source, {{99}});  // emptied first
            ViewRows rows;
            ASSERT_NO_FATAL_FAILURE(open_view(&rows));
            g_answers = c.answers;
            g_seen.clear();
            int calls = 0;
            const int written =
                own_reader ? write_view_to_utility_file(rows.reader.view, rows.reader.cursor, files.source, 1,
                                                        &rows.value, &scripted_filter)
                           : write_view_columns_to_utility_file(&rows.reader, nullptr, files.source, &calls, 1,
                                                                &rows.value, &context_filter);
            EXPECT_EQ(written, c.written) << c.what;
            if (!own_reader) {
                // The context counter saw one call per filter call.
                EXPECT_EQ(calls, static_cast<int>(g_seen.size())) << c.what;
            }
            // Writing leaves the position at the end, so the file is rewound before it is read
            // back.
            ASSERT_EQ(host_utility_position(files.source, UTILITY_REWIND), 0);
            std::vector<double> records;
            for (const auto& record : read_records(files.source, 1)) records.push_back(record[0]);
            EXPECT_EQ(records, c.records) << c.what;
            close_data_set(&rows.reader);
            EXPECT_TRUE(bound.host.leaks().empty());
            EXPECT_TRUE(bound.host.faults().empty()) << c.what;
        }
    }
}

TEST(UtilityFiles, ViewToFileEndsAndFailures) {
    BoundHost bound;
    bound.host.data_sets().put_work_member("SERIES", "X\n10\n20\n30\n");
    Files files = open_files();
    ViewRows rows;
    ASSERT_NO_FATAL_FAILURE(open_view(&rows));
    // Without a filter every row is written; a null view writes nothing but empties the file.
    EXPECT_EQ(write_view_to_utility_file(rows.reader.view, rows.reader.cursor, files.source, 1, &rows.value, nullptr), 3);
    // A null view still empties the file, so the three records just written are gone.
    EXPECT_EQ(write_view_to_utility_file(nullptr, nullptr, files.source, 1, &rows.value, nullptr), 0);
    EXPECT_TRUE(bound.host.utility_files().file(files.source)->bytes.empty());
    // A null reader acts like a reader with no view.
    EXPECT_EQ(write_view_columns_to_utility_file(nullptr, nullptr, files.source, nullptr, 1, &rows.value, nullptr), 0);

    // A failed read ends with -1 after the host heard of it, and nothing of a later row.
    host_dataset_set_mode(rows.reader.view, DATASET_MODE_READ);
    // The second row read fails with -21; the first row's record, 8 bytes, was already written.
    bound.host.data_sets().fail_read(2, -21);
    EXPECT_EQ(write_view_to_utility_file(rows.reader.view, rows.reader.cursor, files.source, 1, &rows.value, nullptr), -1);
    EXPECT_EQ(bound.host.utility_files().file(files.source)->bytes.size(), 8u);
    // A failed positioning or write: -1 with the status reported.
    bound.host.journal().clear();
    host_dataset_set_mode(rows.reader.view, DATASET_MODE_READ);
    // This call fails inside rewind_utility_file, before any row is read.
    bound.host.utility_files().fail_nth("position", 2, -22);
    EXPECT_EQ(write_view_to_utility_file(rows.reader.view, rows.reader.cursor, files.source, 1, &rows.value, nullptr), -1);
    // A failing write with -23 also answers -1 and reports its status.
    bound.host.utility_files().fail_nth("write", 2, -23);
    EXPECT_EQ(write_view_to_utility_file(rows.reader.view, rows.reader.cursor, files.source, 1, &rows.value, nullptr), -1);
    const auto statuses = bound.host.entries(EntryKind::Status);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].number, -22);
    EXPECT_EQ(statuses[1].number, -23);
    // Arguments no record can be made of.
    EXPECT_EQ(write_view_to_utility_file(rows.reader.view, nullptr, nullptr, 1, &rows.value, nullptr), -1);
    EXPECT_EQ(write_view_to_utility_file(rows.reader.view, nullptr, files.source, 0, &rows.value, nullptr), -1);
    EXPECT_EQ(write_view_to_utility_file(rows.reader.view, nullptr, files.source, 1, nullptr, nullptr), -1);
    close_data_set(&rows.reader);
    EXPECT_TRUE(bound.host.leaks().empty());
    EXPECT_TRUE(bound.host.faults().empty());
}

// A view that counts what is posted to it, with the buffer's values at each post.
struct PostedView {
    // First member, so the DataSetView pointer the writer holds can be cast back to the
    // PostedView.
    DataSetView view{};
    // The reading buffer, so each post can copy the values it holds at that moment.
    const double* buffer = nullptr;
    std::vector<std::vector<double>> posted;
};

int record_post(ViewWriter* writer) {
    // This cast works because view is PostedView's first member and the tests pass &posted.view.
    auto* posted = reinterpret_cast<PostedView*>(writer->view);
    // read_rows builds its writer with no row image.
    EXPECT_EQ(writer->image, nullptr);
    posted->posted.push_back({posted->buffer[0], posted->buffer[1]});
    return 0;
}
// Only the fourth operation is set; these tests expect each appended row to reach record_post.
constexpr DataSetOperations kPostedOperations{nullptr, nullptr, nullptr, &record_post};

std::vector<std::int32_t> g_callback_statuses;

int record_callback(std::int32_t index, std::int32_t count, double* buffer, std::int32_t status) {
    EXPECT_EQ(count, 2);
    g_callback_statuses.push_back(status);
    // scripted_filter checks for a count of 1, so 1 is passed on; the real count of 2 is checked
    // above.
    return scripted_filter(index, 1, buffer);
}

int rows_callback(void* context, std::int32_t index, std::int32_t count, double* buffer) {
    // Counts calls through its context, then goes the same way as record_callback with status 0.
    ++*static_cast<int*>(context);
    return record_callback(index, count, buffer, 0);
}

TEST(UtilityFiles, FileToViewCallbacks) {
    // The records are {1, 2}, {3, 4}, {5, 6}; answers 1 and -1 skip the first two and leave one
    // post of 5; answers 0 then 2 post 1 and stop, still answering 0.
    const struct {
        const char* what;
        std::vector<int> answers;
        std::vector<double> posted_firsts;
    } cases[] = {
        {"every record", {0, 0, 0}, {1, 3, 5}},
        {"skips", {1, -1, 0}, {5}},
        {"a stop", {0, 2}, {1}},
    };
    for (const auto& c : cases) {
        for (const bool with_context : {false, true}) {
            BoundHost bound;
            Files files = open_files();
            write_records(files.target, {{1, 2}, {3, 4}, {5, 6}});
            // Two doubles, one record's worth; PostedView copies from here at each post.
            double buffer[2];
            PostedView posted;
            posted.view.operations = &kPostedOperations;
            posted.buffer = buffer;
            g_answers = c.answers;
            g_seen.clear();
            g_callback_statuses.clear();
            int calls = 0;
            const int answer = with_context ? read_utility_file_to_rows(&posted.view, nullptr, files.target, &calls, 2,
                                                                        buffer, &rows_callback)
                                            : read_utility_file_to_view(&posted.view, nullptr, files.target, 2, buffer,
                                                                        &record_callback);
            EXPECT_EQ(answer, 0) << c.what;
            std::vector<double> firsts;
            for (const auto& row : posted.posted) firsts.push_back(row[0]);
            EXPECT_EQ(firsts, c.posted_firsts) << c.what;
            // One status per callback call, and every one is 0.
            EXPECT_EQ(g_callback_statuses, std::vector<std::int32_t>(g_seen.size(), 0)) << c.what;
            if (with_context) {
                EXPECT_EQ(calls, static_cast<int>(g_seen.size())) << c.what;
            }
            EXPECT_TRUE(bound.host.faults().empty()) << c.what;
        }
    }
}

TEST(UtilityFiles, FileToViewEndsAndFailures) {
    BoundHost bound;
    Files files = open_files();
    write_records(files.target, {{1, 2}, {3, 4}});
    double buffer[3];  // room for the three-value records read below
    PostedView posted;
    posted.view.operations = &kPostedOperations;
    posted.buffer = buffer;
    // Without a callback every record is posted; a null view posts nothing.
    EXPECT_EQ(read_utility_file_to_view(&posted.view, nullptr, files.target, 2, buffer, nullptr), 0);
    EXPECT_EQ(posted.posted.size(), 2u);
    // A null view answers 0, as at any end.
    EXPECT_EQ(read_utility_file_to_view(nullptr, nullptr, files.target, 2, buffer, nullptr), 0);
    // A record longer than what is left is a failure, not the end.
    EXPECT_EQ(read_utility_file_to_view(&posted.view, nullptr, files.target, 3, buffer, nullptr), 1);
    // The rewind fails with -31 before any read.
    bound.host.utility_files().fail_nth("position", 1, -31);
    EXPECT_EQ(read_utility_file_to_rows(&posted.view, nullptr, files.target, nullptr, 2, buffer, nullptr), 1);
    // The second read fails with -32 after the first record was handled.
    bound.host.utility_files().fail_nth("read", 2, -32);
    EXPECT_EQ(read_utility_file_to_rows(&posted.view, nullptr, files.target, nullptr, 2, buffer, nullptr), 1);
    // The end of the file under the mask is the end, whatever its other bits.
    bound.host.utility_files().fail_nth("read", 2, 0x7FC00801);
    posted.posted.clear();
    // One post, from the first record; the end status is not reported.
    EXPECT_EQ(read_utility_file_to_rows(&posted.view, nullptr, files.target, nullptr, 2, buffer, nullptr), 0);
    EXPECT_EQ(posted.posted.size(), 1u);
    const auto statuses = bound.host.entries(EntryKind::Status);
    // Three statuses: the short record, then -31 and -32.
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0].number, refhost::UTILITY_SHORT_RECORD);
    EXPECT_EQ(statuses[1].number, -31);
    EXPECT_EQ(statuses[2].number, -32);
    // A null file, and then a null buffer, answer 1 without reading.
    EXPECT_EQ(read_utility_file_to_view(&posted.view, nullptr, nullptr, 2, buffer, nullptr), 1);
    EXPECT_EQ(read_utility_file_to_view(&posted.view, nullptr, files.target, 2, nullptr, nullptr), 1);
    EXPECT_TRUE(bound.host.faults().empty());
}

}  // namespace
