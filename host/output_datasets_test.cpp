/*
 * Exercises the host's output data sets end to end. A test opens a member for output, builds a
 * layout bound to its own buffers, appends and posts rows through a ViewWriter, and closes the
 * view. It then checks the CSV text, the labels the host keeps, and the values read back through
 * the input data sets. Further tests cover layout refusals, input variables copied into a layout,
 * service and allocation failures, the fetched-row read path, the CSV text of single numeric
 * cells, and the locale services. Each test builds its own BoundHost and ends by checking the
 * host's leaks, faults or both.
 */
#include "host/output_datasets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/dataset_rows.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/datasets.h"
#include "host/testing/bound_host.h"

namespace {

using refhost::BoundHost;
using refhost::EntryKind;

// A layout's variable as a test describes it.
struct Column {
    // format and label default to empty strings, so a plain column passes zero lengths; width is
    // the display format's width, which gives the 9 in the header cell "WHEN:DATE9." while width 0
    // gives "AT:DATETIME.".
    const char* name;
    std::uint8_t type;
    int length;
    const char* format = "";
    std::int16_t width = 0;
    const char* label = "";
};

// The descriptor is reset with host_variable_descriptor_init first, so every field not set here
// keeps its reset value; lengths come from strlen, so each text must be NUL-terminated, and the
// buffer length passed equals the variable length; the answer is host_layout_add_variable's
// status, negative on a refusal.
int add_column(void* layout, const Column& column, void* buffer) {
    VariableDescriptor descriptor;
    host_variable_descriptor_init(&descriptor);
    descriptor.name = column.name;
    descriptor.name_length = static_cast<std::int16_t>(std::strlen(column.name));
    descriptor.label = column.label;
    descriptor.label_length = static_cast<std::int16_t>(std::strlen(column.label));
    descriptor.format_name = column.format;
    descriptor.format_name_length = static_cast<std::int16_t>(std::strlen(column.format));
    descriptor.format_width = column.width;
    descriptor.type = column.type;
    descriptor.length = column.length;
    return host_layout_add_variable(layout, &descriptor, 0, buffer, column.length, 0, 0);
}

// Binary mode keeps the line ends exactly as the close wrote them, so the comparison sees the raw
// CSV bytes.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The directory name carries the process id so separate test processes do not share one library;
// the destructor removes it with everything written into it.
struct TempLibrary {
    TempLibrary() : path(std::filesystem::temp_directory_path() / ("calout_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~TempLibrary() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// The buffers bound to the layout: each append takes whatever they hold at that moment, and text
// is 8 bytes to match the character variable's length of 8.
struct Row {
    double date;
    double stamp;
    double number;
    char text[8];
};

TEST(OutputDataSets, RowsAppendedPostedAndWrittenAsCsv) {
    BoundHost bound;
    TempLibrary library;
    // open_output below is given "out" and "Days", yet the member is OUT.DAYS in the leak message
    // and labels(), and the file is days.csv, so names are folded.
    bound.host.libraries()["OUT"] = library.path.string();
    DataSetView* view = nullptr;
    ASSERT_EQ(bound.host.output_data_sets().open_output("out", "Days", &view), 0);
    void* layout = nullptr;
    // Four variables announced, matching the four add_column calls; a fifth would be refused.
    ASSERT_EQ(host_layout_create(view, 4, 32, &layout), 0);
    Row row{};
    ASSERT_EQ(add_column(layout, {"WHEN", VARIABLE_NUMERIC, 8, "DATE", 9, "Start date"}, &row.date), 0);
    ASSERT_EQ(add_column(layout, {"AT", VARIABLE_NUMERIC, 8, "DATETIME"}, &row.stamp), 0);
    ASSERT_EQ(add_column(layout, {"X", VARIABLE_NUMERIC, 8}, &row.number), 0);
    ASSERT_EQ(add_column(layout, {"T", VARIABLE_CHARACTER, 8}, row.text), 0);
    ASSERT_EQ(host_layout_finish(layout), 0);
    // The label buffer is blank-padded with length 8, exactly "Days off", which labels() later
    // returns without padding.
    DataSetLabel label;
    std::memset(label.text, ' ', sizeof label.text);
    std::memcpy(label.text, "Days off", 8);
    label.length = 8;
    ASSERT_EQ(host_dataset_attribute(view, DATASET_ATTRIBUTE_SET_LABEL, &label), 0);

    const struct {
        double date, stamp, number;
        const char* text;
    } rows[] = {
        {21915, 21915.0 * 86400 + 3661, 0.1, "plain   "},
        {21915.5, -1.5, -12, "a,b     "},
        {MISSING, missing_letter('A'), 1e300, " lead   "},
        {-138062, MISSING_UNDERSCORE, 22639, "q\"t\0xxxx"},
    };
    // Worked cells: 21915 under DATE is 2020-01-01, and 21915*86400+3661 is that day plus 1h 1m
    // 1s; 21915.5 and -1.5 are not whole days or seconds so they stay numbers; -138062 is one day
    // before the calendar's first day (-138061, 1582-01-01); the text "q\"t" is cut at its NUL and
    // its quote doubled, trailing blanks dropped, " lead" quoted for its leading blank and "a,b"
    // for its comma.
    ViewWriter writer{};
    writer.view = view;
    for (const auto& r : rows) {
        row.date = r.date;
        row.stamp = r.stamp;
        row.number = r.number;
        std::memcpy(row.text, r.text, 8);
        // Each call appends the buffers through the layout and posts the row in hand;
        // AppendAndPostFailures shows the two steps failing separately.
        EXPECT_EQ(append_view_row(static_cast<OutputLayout*>(layout), &writer), 0);
    }
    // A post without a row in hand is refused and reported.
    EXPECT_EQ(append_view_row(nullptr, &writer), refhost::DATASET_ROW_REFUSED);
    EXPECT_EQ(bound.host.entries(EntryKind::Status).size(), 1u);
    // Until close the view stays live and is reported as a leak under its folded member name.
    EXPECT_EQ(bound.host.output_data_sets().open_count(), 1);
    EXPECT_EQ(bound.host.leaks(), std::vector<std::string>{"output data set OUT.DAYS left open"});
    ASSERT_EQ(host_dataset_close(view, 0), 0);

    EXPECT_EQ(file_text(library.path / "days.csv"),
              "WHEN:DATE9.,AT:DATETIME.,X,T\n"
              "2020-01-01,2020-01-01T01:01:01,0.1,plain\n"
              "21915.5,-1.5,-12,\"a,b\"\n"
              ".,.A,1e+300,\" lead\"\n"
              "-138062,._,22639,\"q\"\"t\"\n");
    const auto labels = bound.host.output_data_sets().labels("OUT.DAYS");
    EXPECT_EQ(labels.data_set, "Days off");
    EXPECT_EQ(labels.variables.at("WHEN"), "Start date");

    // Read back through the data sets: the same values.
    ViewReader reader{};
    // Reading back checks bit patterns with same_bits, so MISSING, .A and ._ must come back as the
    // same special values and 0.1 must survive its shortest round-trip text.
    ASSERT_EQ(open_data_set("OUT", 3, "DAYS", 4, OPEN_FLAGS_VARIABLE_SCAN, &reader.view), 0);
    ASSERT_EQ(begin_row_binding(&reader, 4), 0);
    Row back{};
    ASSERT_TRUE(bind_optional_row_variable(&reader, "WHEN", 4, VARIABLE_NUMERIC, &back.date, 8));
    ASSERT_TRUE(bind_optional_row_variable(&reader, "AT", 2, VARIABLE_NUMERIC, &back.stamp, 8));
    ASSERT_TRUE(bind_optional_row_variable(&reader, "X", 1, VARIABLE_NUMERIC, &back.number, 8));
    ASSERT_TRUE(bind_optional_row_variable(&reader, "T", 1, VARIABLE_CHARACTER, back.text, 8));
    finish_row_binding(&reader);
    for (const auto& r : rows) {
        ASSERT_EQ(read_data_set_row(&reader, READ_NEXT), ROW_READ);
        EXPECT_TRUE(same_bits(back.date, r.date)) << back.date;
        EXPECT_TRUE(same_bits(back.stamp, r.stamp)) << back.stamp;
        EXPECT_TRUE(same_bits(back.number, r.number)) << back.number;
    }
    EXPECT_EQ(read_data_set_row(&reader, READ_NEXT), ROW_END);
    close_data_set(&reader);

    // Written again, the member reads anew (its cached parse is gone).
    ASSERT_EQ(bound.host.output_data_sets().open_output("OUT", "DAYS", &view), 0);
    ASSERT_EQ(host_layout_create(view, 1, 32, &layout), 0);
    ASSERT_EQ(add_column(layout, {"ONLY", VARIABLE_NUMERIC, 8}, &row.number), 0);
    ASSERT_EQ(host_layout_finish(layout), 0);
    ASSERT_EQ(host_dataset_close(view, 0), 0);
    ASSERT_EQ(open_data_set("OUT", 3, "DAYS", 4, OPEN_FLAGS_VARIABLE_SCAN, &reader.view), 0);
    int number = 0;
    VariableDescriptor info;
    EXPECT_EQ(find_data_set_variable(reader.view, "ONLY", 4, &number, &info), 0);
    close_data_set(&reader);
    // Every view opened above was closed, so nothing is left live.
    EXPECT_TRUE(bound.host.leaks().empty());
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(OutputDataSets, LayoutRefusals) {
    BoundHost bound;
    double number = 0;
    char text[300] = {};
    const struct {
        const char* what;
        Column column;
        bool finish_first;
    } cases[] = {
        {"a name of no data-set variable", {"1X", VARIABLE_NUMERIC, 8}, false},
        {"a name already in the layout", {"first", VARIABLE_NUMERIC, 8}, false},
        {"a numeric variable of 4 bytes", {"N", VARIABLE_NUMERIC, 4}, false},
        {"an empty text", {"T", VARIABLE_CHARACTER, 0}, false},
        {"a text above 256 bytes", {"T", VARIABLE_CHARACTER, 257}, false},
        {"an unknown type", {"T", 3, 8}, false},
        {"a finished layout", {"N", VARIABLE_NUMERIC, 8}, true},
        {"more variables than announced", {"N", VARIABLE_NUMERIC, 8}, false},
    };
    for (const auto& c : cases) {
        DataSetView* view = nullptr;
        // An empty libref opens WORK; each case gets a fresh WORK.REFUSED, so one case's layout
        // cannot affect the next.
        ASSERT_EQ(bound.host.output_data_sets().open_output("", "REFUSED", &view), 0);
        void* layout = nullptr;
        // Only this case announces one variable, so the second add_column overflows the layout;
        // the others announce two.
        const bool full = std::strcmp(c.what, "more variables than announced") == 0;
        ASSERT_EQ(host_layout_create(view, full ? 1 : 2, 32, &layout), 0);
        // The "first" case fails because it repeats FIRST, so names in a layout compare without
        // regard to case.
        ASSERT_EQ(add_column(layout, {"FIRST", VARIABLE_NUMERIC, 8}, &number), 0);
        if (c.finish_first) {
            ASSERT_EQ(host_layout_finish(layout), 0);
        }
        // The buffer is picked by type; the 300-byte text is large enough for the 257-byte case,
        // so only the length rule refuses it.
        EXPECT_LT(add_column(layout, c.column, c.column.type == VARIABLE_NUMERIC ? static_cast<void*>(&number) : text),
                  0)
            << c.what;
        // One layout per data set.
        void* second = nullptr;
        // A second layout is refused even though the first one saw a refused variable.
        EXPECT_LT(host_layout_create(view, 1, 32, &second), 0) << c.what;
        // Close still answers 0; most layouts here were never finished, so per the header no CSV
        // is written for them.
        EXPECT_EQ(host_dataset_close(view, 0), 0);
    }
    // A pointer that is not a layout is answered with DATASET_NOT_OPEN.
    EXPECT_EQ(add_column(text, {"N", VARIABLE_NUMERIC, 8}, &number), refhost::DATASET_NOT_OPEN);
    // Across all the cases above exactly one fault is recorded.
    EXPECT_EQ(bound.host.faults().size(), 1u);
    EXPECT_TRUE(bound.host.leaks().empty());
}

// Input variables copied into a layout ahead of its own: each takes the input column's
// name, format and type (a text as wide as its longest cell), and its value in a row
// appended is the input's in its row in hand: none before the first read and after the
// last. A list naming no column, a name the layout has, more variables than announced, or
// a finished layout is refused and adds nothing.
TEST(OutputDataSets, CopiedInputVariables) {
    BoundHost bound({.echo_journal = false});
    // Input variables are numbered 1 DAY, 2 CITY, 3 N; the copy follows the list order, so the
    // output header starts CITY,DAY.
    bound.host.data_sets().put_work_member("IN", "DAY:DATE9.,CITY,N\n2022-01-01,Oslo,1.5\n2022-01-02,Rome,.\n");
    ViewReader input{};
    ASSERT_EQ(open_data_set("WORK", 4, "IN", 2, OPEN_FLAGS_VARIABLE_SCAN, &input.view), 0);
    ASSERT_EQ(begin_row_binding(&input, 1), 0);
    double n = 0;
    ASSERT_TRUE(bind_optional_row_variable(&input, "N", 1, VARIABLE_NUMERIC, &n, 8));
    finish_row_binding(&input);
    // The input view is put in read mode before rows are read from it.
    host_dataset_set_mode(input.view, DATASET_MODE_READ);

    DataSetView* view = nullptr;
    ASSERT_EQ(bound.host.output_data_sets().open_output("", "OUT", &view), 0);
    void* layout = nullptr;
    ASSERT_EQ(host_layout_create(view, 4, 32, &layout), 0);
    std::int32_t numbers[] = {2, 1, 3};
    // Only the first two numbers are used (count 2); numbers+2, naming N, is tried only after the
    // layout is finished.
    ASSERT_EQ(host_layout_copy_attributes(layout, input.view, numbers, 2, 0), 0);
    double own = 7;
    ASSERT_EQ(add_column(layout, {"OWN", VARIABLE_NUMERIC, 8}, &own), 0);

    struct {
        const char* what;
        std::int32_t numbers[2];
        int count;
        int status;
    } refused[] = {
        {"a variable the input does not have", {4, 0}, 1, refhost::DATASET_NO_VARIABLE},
        {"a name the layout has", {3, 1}, 2, refhost::DATASET_BAD_ARGUMENT},
        {"more variables than announced", {3, 3}, 2, refhost::DATASET_BAD_ARGUMENT},
        {"a negative count", {3, 0}, -1, refhost::DATASET_BAD_ARGUMENT},
    };
    // Each refused call adds nothing: {3,1} fails because DAY is already copied, and {3,3} fails
    // because three of four slots are taken and two more do not fit; the header keeps only three
    // columns.
    for (auto& c : refused) {
        EXPECT_EQ(host_layout_copy_attributes(layout, input.view, c.numbers, c.count, 0),
                  c.status)
            << c.what;
    }
    ASSERT_EQ(host_layout_finish(layout), 0);
    EXPECT_EQ(host_layout_copy_attributes(layout, input.view, numbers + 2, 1, 0),
              refhost::DATASET_BAD_ARGUMENT);

    ViewWriter writer{};
    writer.view = view;
    // No input row has been read yet, so CITY is empty and DAY is "." in the first written row,
    // while OWN gives 7 in every row.
    EXPECT_EQ(append_view_row(static_cast<OutputLayout*>(layout), &writer), 0);  // nothing read yet
    while (read_data_set_row(&input, READ_NEXT) == ROW_READ) {
        EXPECT_EQ(append_view_row(static_cast<OutputLayout*>(layout), &writer), 0);
    }
    // After the input reached its end the copied values are again none, giving the last ",.,7"
    // row.
    EXPECT_EQ(append_view_row(static_cast<OutputLayout*>(layout), &writer), 0);  // after the last row
    ASSERT_EQ(host_dataset_close(view, 0), 0);
    close_data_set(&input);
    EXPECT_EQ(*bound.host.data_sets().work_member("OUT"),
              "CITY,DAY:DATE9.,OWN\n"
              ",.,7\n"
              "Oslo,2022-01-01,7\n"
              "Rome,2022-01-02,7\n"
              ",.,7\n");
    EXPECT_TRUE(bound.host.leaks().empty());
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(OutputDataSets, AppendAndPostFailures) {
    BoundHost bound;
    DataSetView* view = nullptr;
    ASSERT_EQ(bound.host.output_data_sets().open_output("WORK", "ROWS", &view), 0);
    void* layout = nullptr;
    double number = 4;
    ASSERT_EQ(host_layout_create(view, 1, 32, &layout), 0);
    ASSERT_EQ(add_column(layout, {"N", VARIABLE_NUMERIC, 8}, &number), 0);
    ViewWriter writer{};
    writer.view = view;
    // Before the layout is finished no row is taken.
    EXPECT_EQ(host_dataset_append(layout, 0), refhost::DATASET_ROW_REFUSED);
    ASSERT_EQ(host_layout_finish(layout), 0);
    // The forced append failure surfaces unchanged through append_view_row.
    bound.host.fail_service("host_dataset_append", -45);
    EXPECT_EQ(append_view_row(static_cast<OutputLayout*>(layout), &writer), -45);
    bound.host.clear_service_failures();
    // Here the append succeeds but the post fails, so the row stays in hand for the next post.
    bound.host.fail_service("output_write", -44);
    EXPECT_EQ(append_view_row(static_cast<OutputLayout*>(layout), &writer), -44);
    bound.host.clear_service_failures();
    // This post sends the row kept from the refused post, so the member ends with exactly one row.
    EXPECT_EQ(append_view_row(static_cast<OutputLayout*>(layout), &writer), 0);  // the row in hand
    // Two Status entries are logged, and the second carries the post's forced -44.
    const auto statuses = bound.host.entries(EntryKind::Status);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].catalogue, 4);  // posted with mode 4
    EXPECT_EQ(statuses[1].number, -44);
    ASSERT_EQ(host_dataset_close(view, 0), 0);
    // One row: the refused post left its row in hand for the next.
    ViewReader reader{};
    ASSERT_EQ(open_data_set("WORK", 4, "ROWS", 4, OPEN_FLAGS_VARIABLE_SCAN, &reader.view), 0);
    std::int64_t rows = 0;
    ASSERT_EQ(host_dataset_attribute(reader.view, DATASET_ATTRIBUTE_OBSERVATIONS, &rows), 0);
    EXPECT_EQ(rows, 1);
    close_data_set(&reader);
    // A layout on a data set opened for input is a misuse the host catches.
    ASSERT_EQ(open_data_set("WORK", 4, "ROWS", 4, OPEN_FLAGS_VARIABLE_SCAN, &reader.view), 0);
    // Asking for a layout on a view opened for input is refused and counted as the single fault
    // checked below.
    EXPECT_LT(host_layout_create(reader.view, 1, 32, &layout), 0);
    close_data_set(&reader);
    EXPECT_EQ(bound.host.faults().size(), 1u);
    // The layout counts as an allocation.
    ASSERT_EQ(bound.host.output_data_sets().open_output("WORK", "ROWS", &view), 0);
    // The next allocation fails, which is the layout's own, and the failed size is set as with the
    // host's allocators.
    bound.host.fail_allocation(1);
    EXPECT_LT(host_layout_create(view, 1, 32, &layout), 0);
    EXPECT_GT(host_failed_alloc_size(), 0);
    // Closing a view whose layout was never created still answers 0.
    ASSERT_EQ(host_dataset_close(view, 0), 0);
    EXPECT_TRUE(bound.host.leaks().empty());
}

TEST(OutputDataSets, FetchedViewsReadThroughTheRowStep) {
    BoundHost bound;
    bound.host.data_sets().put_work_member("F", "A\n1\n2\n");
    ViewReader reader{};
    double value = 0;
    ASSERT_EQ(open_data_set("", 0, "F", 1, OPEN_FLAGS_VARIABLE_SCAN, &reader.view), 0);
    ASSERT_EQ(begin_row_binding(&reader, 1), 0);
    ASSERT_TRUE(bind_optional_row_variable(&reader, "A", 1, VARIABLE_NUMERIC, &value, 8));
    finish_row_binding(&reader);
    // Setting VIEW_FLAG_FETCHED sends reads through the fetched-row step, so each row arrives as
    // the view's fetched row.
    reader.view->flags |= VIEW_FLAG_FETCHED;
    std::vector<double> seen;
    int ended_by = 0;
    while (read_data_set_row(&reader, READ_NEXT, &ended_by) == ROW_READ) seen.push_back(value);
    EXPECT_EQ(seen, (std::vector<double>{1, 2}));
    // The end is reported as DATASET_END_OF_ROWS; afterwards no fetched row remains and rows_read
    // stays 0 for this path.
    EXPECT_EQ(ended_by, refhost::DATASET_END_OF_ROWS);
    EXPECT_EQ(reader.view->fetched_row, nullptr);
    EXPECT_EQ(reader.view->rows_read, 0);
    close_data_set(&reader);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(OutputDataSets, OutputCells) {
    const struct {
        double value;
        const char* format;
        const char* cell;
    } cases[] = {
        {21915, "DATE", "2020-01-01"},
        {-138061, "DATE", "1582-01-01"},
        {6589335, "DATE", "20000-12-31"},
        {6589336, "DATE", "6589336"},
        {0.25, "DATE", "0.25"},
        {-1, "DATETIME", "1959-12-31T23:59:59"},
        {0.5, "DATETIME", "0.5"},
        {21915, "", "21915"},
        {1.0 / 3, "", "0.3333333333333333"},
        {MISSING, "DATE", "."},
        {missing_letter('Z'), "", ".Z"},
    };
    // Under DATETIME -1 is one second before 1960-01-01, while 1/3 with no format needs its 16
    // digits to read back to the same value.
    for (const auto& c : cases) EXPECT_EQ(refhost::output_cell(c.value, c.format), c.cell) << c.value;
}

TEST(LocaleServices, CurrentLocaleAndItsName) {
    const struct {
        const char* locale;
        const char* fail;
        const char* name;   // null: no name
    } cases[] = {
        {"en_US", nullptr, "en_US"},
        {"fr_CA", nullptr, "fr_CA"},
        {"xx_XX", nullptr, nullptr},
        {"en_US", "host_current_locale", nullptr},
        {"en_US", "host_locale_name", nullptr},
    };
    for (const auto& c : cases) {
        refhost::HostSettings settings;
        settings.locale = c.locale;
        // Each case builds its own host with the case's locale; an unknown locale or a failed
        // service leaves the locale without a name.
        BoundHost bound(settings);
        if (c.fail != nullptr) bound.host.fail_service(c.fail);
        LocaleRecord record{};
        char buffer[32];
        int length = sizeof buffer;
        const int status = host_current_locale(current_task_context(), &record);
        const bool named = status >= 0 && host_locale_name(record.code, 0, buffer, &length) == 0;
        EXPECT_EQ(named, c.name != nullptr) << c.locale;
        if (named) {
            EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), c.name);
        }
    }
    BoundHost bound;
    LocaleRecord record{};
    ASSERT_EQ(host_current_locale(current_task_context(), &record), 0);
    char small[3];
    int length = sizeof small;
    // A 3-byte buffer is too small for the default host's locale name, so host_locale_name answers
    // negative.
    EXPECT_LT(host_locale_name(record.code, 0, small, &length), 0);
}

}  // namespace
