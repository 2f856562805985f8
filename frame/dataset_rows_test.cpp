/*
 * Tests the row layer over data sets: opening a WORK member, binding variables to buffers, reading
 * rows step by step, appending and posting a row, and closing. The first three tests run against
 * the reference host through BoundHost, whose leak, fault and journal records are checked after
 * each run. The later tests build their own views, cursors and layouts whose operation tables
 * count calls and give scripted answers. A reader goes through open_data_set, begin_row_binding,
 * the binds, finish_row_binding, the reads and then close_data_set, in that order.
 */
#include "frame/dataset_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "host/datasets.h"

namespace {

using refhost::BoundHost;
using refhost::EntryKind;

// A reader with buffers of its own after the head, as the engine's readers keep them.
struct Rows {
    // The reader comes first, and the buffers it is bound to follow it in the same record.
    ViewReader reader;
    // Receives the numeric variable N once it is bound with size 8.
    double number;
    // Receives T. A shorter value is padded with blanks to all 8 bytes, as "ab      " in the
    // expected rows shows.
    char text[8];
};

// Opens WORK.member with a cursor for `capacity` variables.
void open_rows(Rows* rows, const char* member, int capacity) {
    // Names are passed with explicit lengths: 4 is the length of "WORK". An ASSERT in a void
    // helper only returns from the helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(open_data_set("WORK", 4, member, static_cast<int>(std::strlen(member)), OPEN_FLAGS_CUSTOM_INTERVALS,
                            &rows->reader.view),
              0);
    // capacity bounds how many variables this reader can bind.
    ASSERT_EQ(begin_row_binding(&rows->reader, capacity), 0);
}

TEST(DataSetRows, OpenBindReadClose) {
    BoundHost bound;
    bound.host.data_sets().put_work_member("PAIRS", "N,T,X\n1,ab,5\n2,cde,6\n.,f,7\n");
    Rows rows{};
    ASSERT_NO_FATAL_FAILURE(open_rows(&rows, "PAIRS", 3));
    int number = 0;
    VariableDescriptor info;
    ASSERT_EQ(find_data_set_variable(rows.reader.view, "N", 1, &number, &info), 0);
    EXPECT_EQ(info.type, VARIABLE_NUMERIC);
    // Binds by the index that find_data_set_variable returned, with 8 bytes for a double.
    ASSERT_EQ(bind_row_variable(&rows.reader, number, &rows.number, 8), 0);
    // Binds by name with the expected type. sizeof rows.text is 8.
    EXPECT_TRUE(bind_optional_row_variable(&rows.reader, "T", 1, VARIABLE_CHARACTER, rows.text, sizeof rows.text));
    // Absent, or of the other type: not bound, the buffer keeps what it held.
    double untouched = 42;
    EXPECT_FALSE(bind_optional_row_variable(&rows.reader, "NONE", 4, VARIABLE_NUMERIC, &untouched, 8));
    EXPECT_FALSE(bind_optional_row_variable(&rows.reader, "T", 1, VARIABLE_NUMERIC, &untouched, 8));
    EXPECT_NE(find_data_set_variable(rows.reader.view, "NONE", 4, &number, &info), 0);
    // Binding is finished before the view is switched to read mode and the first row is read.
    finish_row_binding(&rows.reader);
    host_dataset_set_mode(rows.reader.view, DATASET_MODE_READ);

    std::vector<std::string> seen;
    int ended_by = -1;
    RowReadStatus status;
    // Each row leaves ended_by at 0. The read that finds no row answers ROW_END and stores the
    // host's end status.
    while ((status = read_data_set_row(&rows.reader, READ_NEXT, &ended_by)) == ROW_READ) {
        EXPECT_EQ(ended_by, 0);
        // The text is taken over its full 8 bytes, so the blank padding is part of the comparison.
        seen.push_back((is_missing(rows.number) ? std::string(".") : std::to_string(static_cast<int>(rows.number))) +
                       " " + std::string(rows.text, sizeof rows.text));
    }
    EXPECT_EQ(status, ROW_END);
    EXPECT_EQ(ended_by, refhost::DATASET_END_OF_ROWS);
    EXPECT_EQ(seen, (std::vector<std::string>{"1 ab      ", "2 cde     ", ". f       "}));
    EXPECT_EQ(untouched, 42);
    // Only rows taken are counted; the read that hits the end adds nothing, so the count is 3.
    EXPECT_EQ(rows.reader.view->rows_read, 3);

    // READ_NUMBERED reads the row named by reader.row_number. Row 2 has N = 2.
    rows.reader.row_number = 2;
    ASSERT_EQ(read_data_set_row(&rows.reader, READ_NUMBERED), ROW_READ);
    EXPECT_EQ(rows.number, 2);
    // The last row is the third, whose N is missing.
    ASSERT_EQ(read_data_set_row(&rows.reader, READ_LAST), ROW_READ);
    EXPECT_TRUE(is_missing(rows.number));

    close_data_set(&rows.reader);
    EXPECT_EQ(rows.reader.view, nullptr);
    EXPECT_EQ(rows.reader.cursor, nullptr);
    close_data_set(&rows.reader);  // nothing left to close
    EXPECT_TRUE(bound.host.leaks().empty());
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(DataSetRows, NamesTheRecordCannotCarryAreRefusedNotCut) {
    BoundHost bound;
    // A 32-character member exists. The cases show 32 characters accepted and 33 refused, a
    // 9-character libref refused where "WORK" is not, an empty member refused, and an empty libref
    // reaching this WORK member.
    bound.host.data_sets().put_work_member(std::string(32, 'M'), "A\n1\n");
    const struct {
        std::string libref, member;
        int answer;
    } cases[] = {
        {"", std::string(32, 'M'), 0},
        {"WORK", std::string(33, 'M'), DATASET_NAME_REFUSED},
        {"WORKWORKW", "M", DATASET_NAME_REFUSED},
        {"WORK", "", DATASET_NAME_REFUSED},
        {"WORK", "ABSENT", refhost::DATASET_NOT_FOUND},
    };
    for (const auto& c : cases) {
        DataSetView* view = reinterpret_cast<DataSetView*>(&bound);
        const int answer = open_data_set(c.libref.data(), static_cast<int>(c.libref.size()), c.member.data(),
                                         static_cast<int>(c.member.size()), OPEN_FLAGS_VARIABLE_SCAN, &view);
        EXPECT_EQ(answer, c.answer) << c.libref << "." << c.member;
        EXPECT_EQ(view != nullptr, answer == 0) << c.libref << "." << c.member;
        // Each successful open is closed directly, so the leak check below covers every case.
        if (view != nullptr) host_dataset_close(view, 0);
    }
    EXPECT_TRUE(bound.host.leaks().empty());
}

TEST(DataSetRows, AFailedReadEndsTheReadingWithTheHostStatus) {
    BoundHost bound;
    bound.host.data_sets().put_work_member("ROWS", "A\n1\n2\n3\n");
    Rows rows{};
    ASSERT_NO_FATAL_FAILURE(open_rows(&rows, "ROWS", 1));
    EXPECT_TRUE(bind_optional_row_variable(&rows.reader, "A", 1, VARIABLE_NUMERIC, &rows.number, 8));
    finish_row_binding(&rows.reader);
    // The host's second read answers -33. The first row is read and the second read fails.
    bound.host.data_sets().fail_read(2, -33);
    int ended_by = 0;
    EXPECT_EQ(read_data_set_row(&rows.reader, READ_NEXT, &ended_by), ROW_READ);
    EXPECT_EQ(read_data_set_row(&rows.reader, READ_NEXT, &ended_by), ROW_FAILED);
    EXPECT_EQ(ended_by, -33);
    // The failing status is also kept on the view, while rows_read counts only the one good row.
    EXPECT_EQ(rows.reader.view->read_status, -33);
    EXPECT_EQ(rows.reader.view->rows_read, 1);
    // The failure is written to the host's journal exactly once, as a Status entry carrying -33.
    const auto statuses = bound.host.entries(EntryKind::Status);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].number, -33);
    close_data_set(&rows.reader);
    EXPECT_TRUE(bound.host.leaks().empty());
}

// ---- The row step over a view and a cursor of the test's own -------------------------
//
// The reference host's cursors never buffer rows and its views never ask for every read to
// be reported; these records do, so that each branch of the step is reached.

struct ScriptedView {
    DataSetView view{};
    // The answer scripted_read returns.
    int read_answer = 0;
    // The row that scripted_read points reader->row at.
    double row_image = 0;
};

// A read operation that always places a row and returns the scripted answer, including a failure.
int scripted_read(ViewReader* reader) {
    auto* scripted = reinterpret_cast<ScriptedView*>(reader->view);
    reader->row = &scripted->row_image;
    return scripted->read_answer;
}

// A read that succeeds without a row. The step treats this as the end of the view.
int null_row_read(ViewReader* reader) {
    reader->row = nullptr;
    return 0;
}

struct ScriptedCursor {
    DataSetCursor cursor{};
    CursorRowSource source{};
    int fetch_answer = 0;
    int fetches = 0;
    // Snapshots of the cursor's buffered_28 and buffered_30 taken at fetch time. -1 means no fetch
    // has run.
    std::int64_t fetched_28 = -1, fetched_30 = -1;
};

// Counts fetches and records what the step left in the two buffered fields before fetching.
int scripted_fetch(DataSetCursor* cursor) {
    auto* scripted = reinterpret_cast<ScriptedCursor*>(cursor);
    ++scripted->fetches;
    scripted->fetched_28 = cursor->buffered_28;
    scripted->fetched_30 = cursor->buffered_30;
    return scripted->fetch_answer;
}

constexpr DataSetOperations kScriptedOperations{&scripted_read, nullptr, nullptr, nullptr};
constexpr DataSetOperations kNullRowOperations{&null_row_read, nullptr, nullptr, nullptr};
constexpr DataSetCursorOperations kScriptedCursorOperations{&scripted_fetch};

TEST(DataSetRows, RowStepBranches) {
    BoundHost bound;
    const struct {
        const char* what;
        int read_answer;
        std::uint32_t view_flags;
        int fetch_answer;
        RowReadStatus status;
        int ended_by;
        bool row_taken;       // counted and made the view's current row
        bool fetched;         // the cursor's own fetch ran
        std::size_t reports;  // host_put_view_status journalled a failure
    } cases[] = {
        {"a row, fetched from the cursor's buffer", 0, 0, 0, ROW_READ, 0, true, true, 0},
        {"a row under the report flag", 0, VIEW_FLAG_REPORT, 0, ROW_READ, 0, true, true, 0},
        {"the end of the rows", refhost::DATASET_END_OF_ROWS, 0, 0, ROW_END, refhost::DATASET_END_OF_ROWS, false,
         false, 0},
        {"a failed read", -5, 0, 0, ROW_FAILED, -5, false, false, 1},
        {"the fetch fails", 0, 0, -9, ROW_FAILED, -9, true, true, 0},
        {"the fetch ends the rows", 0, 0, 3, ROW_END, 3, true, true, 0},
    };
    for (const auto& c : cases) {
        // The journal is cleared so each case counts only its own Status entries.
        bound.host.journal().clear();
        ScriptedView scripted;
        scripted.view.operations = &kScriptedOperations;
        scripted.view.flags = c.view_flags;
        scripted.view.current_row = nullptr;
        scripted.read_answer = c.read_answer;
        ScriptedCursor cursor;
        cursor.cursor.flags = CURSOR_FLAG_BUFFERED;
        cursor.cursor.source = &cursor.source;
        cursor.cursor.operations = &kScriptedCursorOperations;
        cursor.cursor.buffered_30 = 77;
        cursor.source.buffered = 12;
        cursor.fetch_answer = c.fetch_answer;
        ViewReader reader{};
        reader.view = &scripted.view;
        reader.cursor = &cursor.cursor;

        // The sentinel 1234 shows ended_by is written on every path, even to 0 for a row.
        int ended_by = 1234;
        EXPECT_EQ(read_data_set_row(&reader, READ_NEXT, &ended_by), c.status) << c.what;
        EXPECT_EQ(ended_by, c.ended_by) << c.what;
        EXPECT_EQ(reader.request, READ_NEXT) << c.what;
        // Every case, including a failed read, sets the reading flag.
        EXPECT_NE(reader.flags & READER_FLAG_READING, 0u) << c.what;
        // The view keeps the read's answer whether the read succeeded, ended or failed.
        EXPECT_EQ(scripted.view.read_status, c.read_answer) << c.what;
        EXPECT_EQ(scripted.view.rows_read, c.row_taken ? 1 : 0) << c.what;
        EXPECT_EQ(scripted.view.current_row, c.row_taken ? &scripted.row_image : nullptr) << c.what;
        EXPECT_EQ(cursor.fetches, c.fetched ? 1 : 0) << c.what;
        if (c.fetched) {
            EXPECT_EQ(cursor.fetched_28, 12) << c.what;
            EXPECT_EQ(cursor.fetched_30, 0) << c.what;
        }
        EXPECT_EQ(bound.host.entries(EntryKind::Status).size(), c.reports) << c.what;
    }

    // Without a cursor the step only positions the view.
    ScriptedView scripted;
    scripted.view.operations = &kScriptedOperations;
    ViewReader reader{};
    reader.view = &scripted.view;
    // Without a cursor, the step is called with no ended_by.
    EXPECT_EQ(read_data_set_row(&reader, READ_LAST), ROW_READ);
    EXPECT_EQ(reader.request, READ_LAST);
    EXPECT_EQ(scripted.view.current_row, &scripted.row_image);
    EXPECT_TRUE(bound.host.faults().empty());
}

// A view whose rows come through host_dataset_fetch, a hook that sees the step's order, and
// a cursor given apart from the reader's.
TEST(DataSetRows, FetchedRowsHookAndSeparateCursor) {
    BoundHost bound;
    // Collects the hook's calls, so a test can see whether the hook ran.
    struct Order {
        std::vector<std::string> seen;
    };
    const struct {
        const char* what;
        std::uint32_t view_flags;
        int read_answer;
        bool null_row;
        RowReadStatus status;
        int ended_by;
        bool hooked;
    } cases[] = {
        {"a read row moves through the given cursor after the hook", 0, 0, false, ROW_READ, 0, true},
        {"a null row is the end of the view: no hook, no move", 0, 0, true, ROW_END, 0, false},
        {"a failed read runs no hook", 0, -4, false, ROW_FAILED, -4, false},
        // A view whose rows are fetched is not read: the fetch answers (read_answer here).
        {"a fetched row", VIEW_FLAG_FETCHED, 0, false, ROW_READ, 0, true},
        {"a fetch that ends the rows", VIEW_FLAG_FETCHED, 3, false, ROW_END, 3, false},
        {"a fetch that gives no row", VIEW_FLAG_FETCHED, 0, true, ROW_END, 0, false},
    };
    // The test's own fetch, in place of the host's: the view's fetched row, or none.
    static int fetch_answer;
    static bool fetch_null;
    static int fetches;
    // Replaces the host's fetch service with the test's own for the rest of this test.
    bound.host.services().set(refhost::service_id::host_dataset_fetch,
                              reinterpret_cast<void*>(+[](void* reader) -> int {
                                  ++fetches;
                                  auto* scripted = reinterpret_cast<ScriptedView*>(static_cast<ViewReader*>(reader)->view);
                                  scripted->view.fetched_row = fetch_null ? nullptr : &scripted->row_image;
                                  return fetch_answer;
                              }));
    for (const auto& c : cases) {
        ScriptedView scripted;
        scripted.view.operations = &kScriptedOperations;
        scripted.view.flags = c.view_flags;
        scripted.read_answer = c.read_answer;
        ScriptedCursor own, given;
        for (ScriptedCursor* cursor : {&own, &given}) {
            cursor->cursor.flags = CURSOR_FLAG_BUFFERED;
            cursor->cursor.source = &cursor->source;
            cursor->cursor.operations = &kScriptedCursorOperations;
            cursor->source.buffered = 1;
        }
        ViewReader reader{};
        reader.view = &scripted.view;
        reader.cursor = &own.cursor;
        // The null-row cases replace the read after setup, so the view reads no row.
        if (c.null_row) scripted.view.operations = &kNullRowOperations;
        const bool fetched = (c.view_flags & VIEW_FLAG_FETCHED) != 0;
        fetch_answer = c.read_answer;
        fetch_null = c.null_row;
        fetches = 0;
        Order order;
        // The step carries the request, a cursor to move through instead of the reader's own, and
        // a hook with its context.
        RowStep step{READ_NEXT, &given.cursor,
                     [](void* context) { static_cast<Order*>(context)->seen.push_back("hook"); }, &order};
        int ended_by = 1234;
        EXPECT_EQ(read_data_set_row(&reader, step, &ended_by), c.status) << c.what;
        EXPECT_EQ(ended_by, c.ended_by) << c.what;
        EXPECT_EQ(order.seen.size(), c.hooked ? 1u : 0u) << c.what;
        EXPECT_EQ(given.fetches, c.hooked ? 1 : 0) << c.what;
        EXPECT_EQ(own.fetches, 0) << c.what;
        EXPECT_EQ(fetches, fetched ? 1 : 0) << c.what;
        // A fetched view leaves reader.request at 0 and adds nothing to rows_read.
        if (fetched) {
            EXPECT_EQ(reader.request, 0) << c.what;
            EXPECT_EQ(scripted.view.rows_read, 0) << c.what;
        }
    }
    EXPECT_TRUE(bound.host.faults().empty());
}

// ---- Appending and posting a row -----------------------------------------------------

struct ScriptedLayout {
    // The counts in target and second are copied into buffered_30 and buffered_38 when a row is
    // appended.
    OutputLayout layout{};
    CursorRowSource target{}, second{};
    int append_answer = 0;
    int appends = 0;
};

// An append operation that counts its calls and returns the scripted answer.
int scripted_append(OutputLayout* layout) {
    auto* scripted = reinterpret_cast<ScriptedLayout*>(layout);
    ++scripted->appends;
    return scripted->append_answer;
}

struct PostingView {
    DataSetView view{};
    // The view's current row. With a writer image set, the 16 bytes of row_image_size are copied
    // into it, so current[1] becomes 6.5.
    double current[2] = {0, 0};
    int write_answer = 0;
    int writes = 0;
    ViewWriter* written_by = nullptr;
};

// Records which writer posted and returns the scripted write answer.
int posting_write(ViewWriter* writer) {
    auto* posting = reinterpret_cast<PostingView*>(writer->view);
    ++posting->writes;
    posting->written_by = writer;
    return posting->write_answer;
}

constexpr OutputLayoutOperations kScriptedLayoutOperations{&scripted_append};
constexpr DataSetOperations kPostingOperations{nullptr, nullptr, nullptr, &posting_write};

// With the buffered flag set, the layout's own append runs once and the write always runs once. An
// append failure (7) is still returned after the post, and a write failure (-3) is returned and
// journalled once.
TEST(DataSetRows, AppendAndPostBranches) {
    BoundHost bound;
    const struct {
        const char* what;
        std::uint32_t layout_flags;
        std::int64_t target_rows;
        bool second;
        int append_answer;
        std::uint32_t view_flags;
        int write_answer;
        bool image;
        int answer;
        int own_appends;
        int host_appends;   // traps of host_dataset_append (the host has no such layout)
        std::size_t reports;
    } cases[] = {
        {"own append with both sources", LAYOUT_FLAG_BUFFERED, 5, true, 0, 0, 0, true, 0, 1, 0, 0},
        {"own append without a second source", LAYOUT_FLAG_BUFFERED, 5, false, 0, 0, 0, false, 0, 1, 0, 0},
        {"own append failing still posts", LAYOUT_FLAG_BUFFERED, 5, false, 7, 0, 0, false, 7, 1, 0, 0},
        {"a failed write is reported", LAYOUT_FLAG_BUFFERED, 5, false, 0, 0, -3, false, -3, 1, 0, 1},
        {"the report flag reports a good write", LAYOUT_FLAG_BUFFERED, 5, false, 0, VIEW_FLAG_REPORT, 0, false, 0, 1, 0,
         0},
    };
    for (const auto& c : cases) {
        bound.host.journal().clear();
        ScriptedLayout layout;
        layout.layout.flags = c.layout_flags;
        layout.layout.target = &layout.target;
        layout.layout.second = c.second ? &layout.second : nullptr;
        layout.layout.operations = &kScriptedLayoutOperations;
        // Starting at 99 shows that buffered_28 is zeroed on every append.
        layout.layout.buffered_28 = 99;
        layout.target.buffered = c.target_rows;
        layout.second.buffered = 8;
        layout.append_answer = c.append_answer;
        PostingView posting;
        posting.view.operations = &kPostingOperations;
        posting.view.flags = c.view_flags;
        posting.view.current_row = posting.current;
        posting.view.row_image_size = 2 * sizeof(double);
        posting.write_answer = c.write_answer;
        double image[2] = {4.5, 6.5};
        ViewWriter writer{};
        writer.view = &posting.view;
        // A null image leaves the current row as it was, so current[1] stays 0.
        writer.image = c.image ? image : nullptr;

        EXPECT_EQ(append_view_row(&layout.layout, &writer), c.answer) << c.what;
        EXPECT_EQ(layout.appends, c.own_appends) << c.what;
        EXPECT_EQ(layout.layout.buffered_28, 0) << c.what;
        EXPECT_EQ(layout.layout.buffered_30, c.target_rows) << c.what;
        EXPECT_EQ(layout.layout.buffered_38, c.second ? 8 : 0) << c.what;
        EXPECT_EQ(posting.writes, 1) << c.what;
        EXPECT_EQ(posting.written_by, &writer) << c.what;
        EXPECT_EQ(posting.view.read_status, c.write_answer) << c.what;
        EXPECT_EQ(posting.current[1], c.image ? 6.5 : 0.0) << c.what;
        EXPECT_EQ(bound.host.entries(EntryKind::Status).size(), c.reports) << c.what;
    }

    // A null layout only posts; a null writer only appends; a layout without buffered rows
    // appends through the host, which knows no such layout and fails the call.
    PostingView posting;
    posting.view.operations = &kPostingOperations;
    ViewWriter writer{};
    writer.view = &posting.view;
    // With no layout, only the write runs and 0 comes back.
    EXPECT_EQ(append_view_row(nullptr, &writer), 0);
    EXPECT_EQ(posting.writes, 1);
    ScriptedLayout layout;
    layout.layout.flags = LAYOUT_FLAG_BUFFERED;
    layout.layout.target = &layout.target;
    layout.layout.operations = &kScriptedLayoutOperations;
    layout.target.buffered = 2;
    // With no writer, only the layout's own append runs.
    EXPECT_EQ(append_view_row(&layout.layout, nullptr), 0);
    EXPECT_EQ(layout.appends, 1);
    // A target with no buffered rows sends the append to the host, which rejects the layout. The
    // call returns nonzero and the own append count stays at 1.
    layout.target.buffered = 0;
    EXPECT_NE(append_view_row(&layout.layout, nullptr), 0);
    EXPECT_EQ(layout.appends, 1);
    EXPECT_FALSE(bound.host.faults().empty());  // the host caught the unknown layout
}

}  // namespace
