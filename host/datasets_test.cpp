/*
 * Tests of the host's data-set services, driven the way a module drives them. Each test makes a
 * BoundHost, puts CSV members in a temporary folder assigned to a libref or in WORK memory, and
 * opens them through host_dataset_open with the open spec that spec_of builds. It then checks
 * attributes, variable lookup, cursors and bindings, row reads, accounting, injected failures and
 * host notes. The full read path runs in this order: open, find, info, binding create, bind,
 * binding finish, set mode, read, next, close. Host notes are read from the journal with
 * notes_since. begin_call starts a fresh call, so a note that is given once per call can appear
 * again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/dataset_records.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "host/datasets.h"
#include "host/testing/csv_folder.h"

namespace {

using refhost::BoundHost;

using Folder = refhost::CsvFolder;

// Builds the open spec for a custom-interval data set. The libref field is blanked first, so a
// libref shorter than 8 reads as blank-padded. member_length keeps the member's full length even
// when only its first 32 bytes fit the field, which leaves the judging of the length to the open.
DataSetOpenSpec spec_of(const std::string& libref, const std::string& member) {
    DataSetOpenSpec interval_record{};
    std::memset(interval_record.libref, ' ', sizeof interval_record.libref);
    std::memcpy(interval_record.libref, libref.data(), std::min<std::size_t>(libref.size(), 8));
    interval_record.member_length = static_cast<std::int16_t>(member.size());
    std::memcpy(interval_record.member, member.data(), std::min<std::size_t>(member.size(), 32));
    interval_record.open_flags = OPEN_FLAGS_CUSTOM_INTERVALS;
    interval_record.minus_one = -1;
    interval_record.one = 1;
    return interval_record;
}

// Opens LIBREF.MEMBER through the same record a module passes. The tests expect *data_set to be
// null after every failed open.
int open(const std::string& libref, const std::string& member, void** data_set) {
    DataSetOpenSpec interval_record = spec_of(libref, member);
    return host_dataset_open(data_set, &interval_record);
}

// Fills the ViewReader as a module would and calls the read operation in slot 0 of the view's
// operations. The reading flag is OR-ed in, so flags set earlier stay set. The reader is reused
// across reads, and its row field shows the outcome of the last one.
int read(void* data_set, ViewReader* reader, int request, std::int64_t number = 0) {
    reader->view = static_cast<DataSetView*>(data_set);
    reader->request = request;
    reader->row_number = number;
    reader->flags |= READER_FLAG_READING;
    return reader->view->operations->read(reader);
}

// The header cell BEGIN:DATE9. gives BEGIN the format DATE of width 9. Lines end in CR LF, and the
// quoted NOTE cell holds a comma. Row 3 has a plain number for a date, the special missing .A and
// empty cells. The longest NOTE cell, "first, with a comma", has 19 characters, which becomes
// NOTE's length.
constexpr char kPeriods[] =
    "BEGIN:DATE9.,END,SEASON,NOTE\r\n"
    "2020-07-01,2021-06-30,1,\"first, with a comma\"\r\n"
    "2021-07-01,.,2,x\r\n"
    "22827,.A,,\r\n";

TEST(DataSets, OpenDescribeBindAndReadRows) {
    BoundHost bound;
    Folder folder;
    folder.write("periods.csv", kPeriods);
    bound.host.libraries()["REF"] = folder.path.string();

    void* data_set = nullptr;
    ASSERT_EQ(open("ref", "Periods", &data_set), 0);
    std::int64_t count = 0;
    ASSERT_EQ(host_dataset_attribute(data_set, DATASET_ATTRIBUTE_OBSERVATIONS, &count), 0);
    EXPECT_EQ(count, 3);
    std::int64_t variables = 0, row_length = 0, encoding = 0;
    ASSERT_EQ(host_dataset_attribute(data_set, DATASET_ATTRIBUTE_VARIABLES, &variables), 0);
    EXPECT_EQ(variables, 4);
    ASSERT_EQ(host_dataset_attribute(data_set, DATASET_ATTRIBUTE_ROW_LENGTH, &row_length), 0);
    // Four variables at 8 each make 32, even though NOTE's own length is 19.
    EXPECT_EQ(row_length, 4 * 8);
    ASSERT_EQ(host_dataset_attribute(data_set, DATASET_ATTRIBUTE_ENCODING, &encoding), 0);
    EXPECT_EQ(encoding, DATASET_ENCODING_UTF8);
    // A CSV member has no label: length 0, every one of the 256 characters written blank.
    DataSetLabel label;
    // Filling the label with 'x' first proves that the call wrote every one of its bytes.
    std::memset(&label, 'x', sizeof label);
    ASSERT_EQ(host_dataset_attribute(data_set, DATASET_ATTRIBUTE_LABEL, &label), 0);
    EXPECT_EQ(label.length, 0);
    EXPECT_EQ(std::string(label.text, sizeof label.text), std::string(256, ' '));
    // An attribute number the host does not know is refused with DATASET_BAD_ARGUMENT, not
    // ignored.
    EXPECT_EQ(host_dataset_attribute(data_set, 99, &count), refhost::DATASET_BAD_ARGUMENT);

    int begin = 0, end = 0, season = 0, note = 0, none = 0;
    // Lookup ignores letter case ("begin" finds BEGIN). Numbers count from 1 in header order, so
    // BEGIN is 1 and NOTE is 4.
    ASSERT_EQ(host_dataset_find_variable(data_set, "begin", 5, &begin, 0), 0);
    ASSERT_EQ(host_dataset_find_variable(data_set, "END", 3, &end, 0), 0);
    ASSERT_EQ(host_dataset_find_variable(data_set, "SEASON", 6, &season, 0), 0);
    ASSERT_EQ(host_dataset_find_variable(data_set, "NOTE", 4, &note, 0), 0);
    // LABEL is no column of the member, so the lookup answers a negative status.
    EXPECT_LT(host_dataset_find_variable(data_set, "LABEL", 5, &none, 0), 0);
    EXPECT_EQ(begin, 1);
    EXPECT_EQ(note, 4);

    VariableDescriptor info{};
    ASSERT_EQ(host_variable_info(data_set, begin, &info), 0);
    EXPECT_EQ(info.type, VARIABLE_NUMERIC);
    EXPECT_EQ(info.length, 8);
    EXPECT_EQ(std::string(info.format_name, info.format_name_length), "DATE");
    EXPECT_EQ(info.format_width, 9);
    EXPECT_EQ(std::string(info.name, info.name_length), "BEGIN");
    ASSERT_EQ(host_variable_info(data_set, note, &info), 0);
    EXPECT_EQ(info.type, VARIABLE_CHARACTER);
    EXPECT_EQ(info.length, 19);
    EXPECT_EQ(info.format_name_length, 0);

    void* binding = nullptr;
    double b = 0, e = 0, s = 0, wrong = 1.5;
    char text[8];
    // A cursor must exist before any bind. Its bindings are collected until
    // host_dataset_binding_finish.
    ASSERT_EQ(host_binding_create(data_set, 5, &binding), 0);
    ASSERT_EQ(host_binding_bind(binding, begin, 0, &b, 8, 8, 0, 0), 0);
    ASSERT_EQ(host_binding_bind(binding, end, 0, &e, 8, 8, 0, 0), 0);
    ASSERT_EQ(host_binding_bind(binding, season, 0, &s, 8, 8, 0, 0), 0);
    ASSERT_EQ(host_binding_bind(binding, note, 0, text, 8, 8, 0, 0), 0);
    // SEASON is bound a second time, to a buffer of 4 bytes. A numeric value fills only 8-byte
    // buffers, so this binding is skipped on every row.
    ASSERT_EQ(host_binding_bind(binding, season, 0, &wrong, 4, 8, 0, 0), 0);  // no double fits
    ASSERT_EQ(host_dataset_binding_finish(data_set), 0);
    ASSERT_EQ(host_binding_release(binding), 0);
    // Set mode comes after the bindings are finished and before the first read. It also puts the
    // data set before its first row.
    ASSERT_EQ(host_dataset_set_mode(data_set, DATASET_MODE_READ), 0);

    ViewReader reader{};
    ASSERT_EQ(read(data_set, &reader, READ_NEXT), 0);
    ASSERT_EQ(host_dataset_next(binding, 0), 0);
    // Row 1 was read with READ_NEXT. host_dataset_next copies each of its bound values into its
    // buffer.
    EXPECT_EQ(b, 22097);  // 2020-07-01
    // END's cell 2021-06-30 lies 364 days after 2020-07-01, so its value is 22097 + 364 = 22461.
    EXPECT_EQ(e, 22461);
    EXPECT_EQ(s, 1);
    // The 19-character cell is cut to the 8-byte buffer, with no terminator added.
    EXPECT_EQ(std::string(text, 8), "first, w");
    EXPECT_EQ(wrong, 1.5);  // a numeric value never lands in a buffer of another size

    ASSERT_EQ(read(data_set, &reader, READ_NEXT), 0);
    ASSERT_EQ(host_dataset_next(binding, 0), 0);
    // A cell holding only "." is read as the ordinary missing value.
    EXPECT_TRUE(same_bits(e, MISSING));
    // The short cell "x" fills the 8-byte buffer with 7 trailing blanks.
    EXPECT_EQ(std::string(text, 8), "x       ");

    // READ_LAST goes to row 3 whatever row is in hand.
    ASSERT_EQ(read(data_set, &reader, READ_LAST), 0);
    ASSERT_EQ(host_dataset_next(binding, 0), 0);
    // In the date column, a plain number is taken as it stands.
    EXPECT_EQ(b, 22827);
    // ".A" is a special missing value that keeps its letter. An empty SEASON cell is an ordinary
    // missing value.
    EXPECT_EQ(missing_code_letter(e), 'A');
    EXPECT_TRUE(same_bits(s, MISSING));
    // Past the last row, READ_NEXT answers DATASET_END_OF_ROWS, which is not a failure. The
    // reader's row becomes null, and host_dataset_next then fails because no row is in hand.
    EXPECT_EQ(read(data_set, &reader, READ_NEXT), refhost::DATASET_END_OF_ROWS);
    EXPECT_EQ(reader.row, nullptr);
    EXPECT_NE(host_dataset_next(binding, 0), 0);

    // READ_NUMBERED counts from 1, so 2 is the second row.
    ASSERT_EQ(read(data_set, &reader, READ_NUMBERED, 2), 0);
    double value = 0;
    // host_dataset_read_value reads one value of the row in hand without a cursor.
    ASSERT_EQ(host_dataset_read_value(data_set, begin, &value), 0);
    // 2021-07-01 is one day after 2021-06-30 (22461), so its value is 22462.
    EXPECT_EQ(value, 22462);  // 2021-07-01
    // The member has 3 rows, so row 4 answers the end of the rows.
    EXPECT_EQ(read(data_set, &reader, READ_NUMBERED, 4), refhost::DATASET_END_OF_ROWS);

    // Set mode rewinds: the next read is the first row again.
    ASSERT_EQ(host_dataset_set_mode(data_set, DATASET_MODE_READ), 0);
    ASSERT_EQ(read(data_set, &reader, READ_NEXT), 0);
    ASSERT_EQ(host_dataset_next(binding, 0), 0);
    EXPECT_EQ(b, 22097);

    // With the cursor freed but the data set still open, the store counts one open. Host::leaks
    // names the data set by its upper-case LIBREF.MEMBER.
    host_cursor_free(binding);
    EXPECT_EQ(bound.host.data_sets().open_count(), 1);
    EXPECT_EQ(bound.host.leaks(), std::vector<std::string>{"data set REF.PERIODS left open"});
    // The close balances the open: opened and closed are both 1, and no leak or fault remains.
    ASSERT_EQ(host_dataset_close(data_set, 0), 0);
    EXPECT_EQ(bound.host.data_sets().opened(), 1);
    EXPECT_EQ(bound.host.data_sets().closed(), 1);
    EXPECT_TRUE(bound.host.leaks().empty());
    EXPECT_TRUE(bound.host.faults().empty());
}

// Member and libref names are checked against the name rules before any path is built, so "..", a
// dot, a slash or a leading digit is refused as a bad name.
TEST(DataSets, NamesAreNeverPaths) {
    BoundHost bound;
    Folder folder;
    folder.write("periods.csv", kPeriods);
    std::filesystem::create_directories(folder.path / "inner");
    // The library points at the inner folder while periods.csv lies in its parent, so "../periods"
    // would reach the file if a name became a path.
    bound.host.libraries()["REF"] = (folder.path / "inner").string();
    // data_set starts non-null, so the check below proves that each failed open writes null.
    void* data_set = reinterpret_cast<void*>(1);
    const struct {
        const char* libref;
        const char* member;
        int status;
    } cases[] = {
        {"REF", "../periods", refhost::DATASET_BAD_NAME},
        {"REF", "PERIODS.CSV", refhost::DATASET_BAD_NAME},
        {"REF", "1PERIODS", refhost::DATASET_BAD_NAME},
        {"R/F", "PERIODS", refhost::DATASET_BAD_NAME},
        {"REF", "", refhost::DATASET_BAD_NAME},
        {"REF", "PERIODS", refhost::DATASET_NOT_FOUND},  // not in the inner folder
        {"OTHER", "PERIODS", refhost::DATASET_NO_LIBRARY},
        {"", "PERIODS", refhost::DATASET_NOT_FOUND},       // WORK holds nothing yet
    };
    for (const auto& c : cases) {
        // The libref and member are streamed with each failure, so the failing case is named.
        EXPECT_EQ(open(c.libref, c.member, &data_set), c.status) << c.libref << "." << c.member;
        EXPECT_EQ(data_set, nullptr);
    }
    // A member length beyond the 32-character field is refused, never cut.
    DataSetOpenSpec interval_record = spec_of("REF", "PERIODS");
    // A length of 33 exceeds the 32-byte member field. The open refuses it rather than reading
    // only the first 32 bytes.
    interval_record.member_length = 33;
    EXPECT_EQ(host_dataset_open(&data_set, &interval_record), refhost::DATASET_BAD_NAME);
    EXPECT_TRUE(refhost::valid_member_name(std::string(32, 'M')));
    EXPECT_FALSE(refhost::valid_member_name(std::string(33, 'M')));
    // LONGLIBRF has 9 characters, one more than a libref may have.
    EXPECT_FALSE(refhost::valid_libref_name("LONGLIBRF"));
    EXPECT_EQ(bound.host.data_sets().opened(), 0);
}

// The column types come from the cells. Column A holds "1" and "x", and one non-numeric cell makes
// it text. Column B holds an ISO datetime. Column C holds ".z" and an empty cell.
TEST(DataSets, WorkMembersTypesAndUnreadableMembers) {
    BoundHost bound;
    auto& store = bound.host.data_sets();
    // put_work_member takes any case. The member is opened below as MIXED under WORK.
    store.put_work_member("mixed", "A,B,C\n1,2021-12-25T10:00:00,.z\nx,._,\n");
    void* data_set = nullptr;
    ASSERT_EQ(open("WORK", "MIXED", &data_set), 0);
    VariableDescriptor info{};
    int number = 0;
    ASSERT_EQ(host_dataset_find_variable(data_set, "A", 1, &number, 0), 0);
    ASSERT_EQ(host_variable_info(data_set, number, &info), 0);
    EXPECT_EQ(info.type, VARIABLE_CHARACTER);  // "x" makes the column text
    ASSERT_EQ(host_dataset_find_variable(data_set, "B", 1, &number, 0), 0);
    ASSERT_EQ(host_variable_info(data_set, number, &info), 0);
    EXPECT_EQ(info.type, VARIABLE_NUMERIC);
    ViewReader reader{};
    ASSERT_EQ(read(data_set, &reader, READ_NEXT), 0);
    double value = 0;
    ASSERT_EQ(host_dataset_read_value(data_set, number, &value), 0);
    // 2021-12-25 is day 22639, and 10:00 is 36000 seconds. A datetime is counted in seconds, so
    // its value is 22639 * 86400 + 36000.
    EXPECT_EQ(value, 22639 * 86400.0 + 36000);
    ASSERT_EQ(host_dataset_find_variable(data_set, "C", 1, &number, 0), 0);
    ASSERT_EQ(host_dataset_read_value(data_set, number, &value), 0);
    // A lower-case special missing is read with its upper-case letter.
    EXPECT_EQ(missing_code_letter(value), 'Z');
    ASSERT_EQ(host_dataset_close(data_set, 0), 0);

    // RAGGED's second data row has 1 cell against a header of 2, and BADQUOTE's quote is never
    // closed. Both are DATASET_UNREADABLE, and neither leaves a data set open.
    store.put_work_member("ragged", "A,B\n1,2\n3\n");
    store.put_work_member("badquote", "A\n\"open\n");
    EXPECT_EQ(open("", "RAGGED", &data_set), refhost::DATASET_UNREADABLE);
    EXPECT_EQ(open("", "BADQUOTE", &data_set), refhost::DATASET_UNREADABLE);
    EXPECT_EQ(store.open_count(), 0);
}

// Set counts, injected row failures, status journalling and closing twice.
TEST(DataSets, InjectedReadFailuresCountsAndMisuse) {
    BoundHost bound;
    auto& store = bound.host.data_sets();
    store.put_work_member("rows", "BEGIN\n1\n2\n3\n");
    // 2 to the power 32 is beyond any 32-bit count. The member holds 3 rows, but the set count
    // wins.
    store.set_observation_count("WORK", "ROWS", std::int64_t{1} << 32);
    void* data_set = nullptr;
    ASSERT_EQ(open("", "ROWS", &data_set), 0);
    std::int64_t count = 0;
    ASSERT_EQ(host_dataset_attribute(data_set, DATASET_ATTRIBUTE_LOGICAL_COUNT, &count), 0);
    EXPECT_EQ(count, std::int64_t{1} << 32);

    ViewReader reader{};
    // The countdown starts at 2: the first read succeeds and the second answers -77.
    store.fail_read(2, -77);
    EXPECT_EQ(read(data_set, &reader, READ_NEXT), 0);
    EXPECT_EQ(read(data_set, &reader, READ_NEXT), -77);
    // host_put_view_status gives back the status it is given. Only the negative -77 goes into the
    // journal; DATASET_END_OF_ROWS does not, so one Status entry results.
    EXPECT_EQ(host_put_view_status(&reader, -77, 1), -77);
    EXPECT_EQ(host_put_view_status(&reader, refhost::DATASET_END_OF_ROWS, 1), refhost::DATASET_END_OF_ROWS);
    EXPECT_EQ(bound.host.entries(refhost::EntryKind::Status).size(), 1u);
    EXPECT_EQ(read(data_set, &reader, READ_NEXT), 0);  // the failure did not move the row

    ASSERT_EQ(host_dataset_close(data_set, 0), 0);
    EXPECT_TRUE(bound.host.faults().empty());
    // A second close of the same data set answers DATASET_NOT_OPEN and is counted as a fault. The
    // first close left none.
    EXPECT_EQ(host_dataset_close(data_set, 0), refhost::DATASET_NOT_OPEN);
    EXPECT_EQ(bound.host.faults().size(), 1u);
}

}  // namespace

namespace {

// The parsed content is kept with a stamp of what it was parsed from, so a rewritten file or a
// replaced WORK member is parsed again.
TEST(DataSets, AChangedMemberIsReadAgain) {
    BoundHost bound;
    Folder folder;
    bound.host.libraries()["REF"] = folder.path.string();
    // rows_of gives -1 when the open fails, and otherwise the observation count of a fresh open,
    // closed again at once.
    auto rows_of = [&](const char* libref, const char* member) {
        void* data_set = nullptr;
        std::int64_t count = -1;
        if (open(libref, member, &data_set) != 0) return count;
        host_dataset_attribute(data_set, DATASET_ATTRIBUTE_OBSERVATIONS, &count);
        host_dataset_close(data_set, 0);
        return count;
    };
    folder.write("m.csv", "BEGIN\n1\n");
    EXPECT_EQ(rows_of("REF", "M"), 1);
    folder.write("m.csv", "BEGIN\n1\n2\n3\n");
    EXPECT_EQ(rows_of("REF", "M"), 3);
    // Once the file is gone the open fails, so the old parse is not served.
    std::filesystem::remove(folder.path / "m.csv");
    EXPECT_EQ(rows_of("REF", "M"), -1);
    bound.host.data_sets().put_work_member("W", "A\n1\n");
    EXPECT_EQ(rows_of("WORK", "W"), 1);
    // Replacing a WORK member drops its parse: 2 rows now, not 1.
    bound.host.data_sets().put_work_member("W", "A\n1\n2\n");
    EXPECT_EQ(rows_of("WORK", "W"), 2);
}

}  // namespace

namespace {

// A member that exists but cannot be read has a status of its own, distinct from one that
// is not there; a byte-order mark before the header is no part of the first name.
TEST(DataSets, MembersThatCannotBeReadAndByteOrderMarks) {
    BoundHost bound;
    Folder folder;
    bound.host.libraries()["REF"] = folder.path.string();
    // The byte-order mark comes before the header. The lookup of BEGIN below shows that the mark
    // is not part of the first name.
    folder.write("marked.csv", "\xEF\xBB\xBF" "BEGIN\n22639\n");
    folder.write("locked.csv", "BEGIN\n1\n");
    // With every permission removed, a process that can still read the file, such as one run as
    // root, makes can_lock false. LOCKED is then expected to open.
    std::filesystem::permissions(folder.path / "locked.csv", std::filesystem::perms::none);
    const bool can_lock = ::access((folder.path / "locked.csv").c_str(), R_OK) != 0;  // not for root
    // A folder and a FIFO named as members are not regular files, so they fail with
    // DATASET_CANNOT_READ rather than DATASET_NOT_FOUND.
    std::filesystem::create_directories(folder.path / "folder.csv");
    ASSERT_EQ(::mkfifo((folder.path / "pipe.csv").c_str(), 0600), 0);

    const struct {
        const char* member;
        int status;
    } cases[] = {
        {"MARKED", 0},
        {"LOCKED", can_lock ? refhost::DATASET_CANNOT_READ : 0},
        {"FOLDER", refhost::DATASET_CANNOT_READ},
        {"PIPE", refhost::DATASET_CANNOT_READ},  // never opened: nothing waits for a writer
        {"ABSENT", refhost::DATASET_NOT_FOUND},
    };
    for (const auto& c : cases) {
        void* data_set = nullptr;
        EXPECT_EQ(open("REF", c.member, &data_set), c.status) << c.member;
        // Each member that opens must expose BEGIN as its column and be closed, so nothing stays
        // open.
        if (data_set != nullptr) {
            int number = 0;
            EXPECT_EQ(host_dataset_find_variable(data_set, "BEGIN", 5, &number, 0), 0) << c.member;
            host_dataset_close(data_set, 0);
        }
    }
    EXPECT_STREQ(refhost::host_status_text(refhost::DATASET_CANNOT_READ), "the data set cannot be read");
    EXPECT_EQ(bound.host.data_sets().open_count(), 0);
}

// The host notes of the journal since `from`: (code, inserts, text) each.
std::vector<refhost::JournalEntry> notes_since(refhost::Host& host, std::size_t from) {
    // Keeps only the HostNote entries from index `from` on, so notes made before the step under
    // test are left out.
    std::vector<refhost::JournalEntry> notes;
    for (std::size_t i = from; i < host.journal().size(); ++i) {
        if (host.journal()[i].kind == refhost::EntryKind::HostNote) notes.push_back(host.journal()[i]);
    }
    return notes;
}

// A data set that cannot be opened or read gets one host note per call naming it and the
// file looked for, or what in the member could not be read.
TEST(DataSets, DataSetsThatCannotBeOpenedOrReadAreNotedOncePerCall) {
    // Each case opens twice in one call and expects exactly one note. The note's inserts are the
    // upper-case LIBREF.MEMBER and the reason in words.
    BoundHost bound;
    Folder folder;
    bound.host.libraries()["REF"] = folder.path.string();
    folder.write("bad.csv", "_NAME_,_STARTDATE_\n\"BAD,2021-01-01\n");
    std::filesystem::create_directories(folder.path / "folder.csv");
    bound.host.data_sets().put_work_member("RAGGED", "A,B\n1\n");
    const std::string dir = folder.path.string();
    const struct {
        const char* libref;
        const char* member;
        int status;
        std::string name, why;
    } cases[] = {
        {"REF", "holz", refhost::DATASET_NOT_FOUND, "REF.HOLZ", "there is no file " + dir + "/holz.csv"},
        {"", "hols", refhost::DATASET_NOT_FOUND, "WORK.HOLS", "the in-memory library WORK holds no member HOLS"},
        {"work", "HOLS", refhost::DATASET_NOT_FOUND, "WORK.HOLS", "the in-memory library WORK holds no member HOLS"},
        {"REF2", "HOLS", refhost::DATASET_NO_LIBRARY, "REF2.HOLS", "no library is assigned to the libref REF2"},
        {"REF", "HO-LZ", refhost::DATASET_BAD_NAME, "REF.HO-LZ", "HO-LZ is not a valid member name"},
        {"R/F", "HOLS", refhost::DATASET_BAD_NAME, "R/F.HOLS", "R/F is not a valid libref"},
        {"REF", "FOLDER", refhost::DATASET_CANNOT_READ, "REF.FOLDER", dir + "/folder.csv is a folder"},
        {"REF", "BAD", refhost::DATASET_UNREADABLE, "REF.BAD",
         dir + "/bad.csv, line 2: a quoted cell begins on this line and is never closed"},
        {"", "RAGGED", refhost::DATASET_UNREADABLE, "WORK.RAGGED", "line 2: the row has 1 cell where the header has 2"},
    };
    for (const auto& c : cases) {
        // A new call for each case, so a note given for an earlier case does not hold back this
        // one.
        bound.host.begin_call();
        const std::size_t from = bound.host.journal().size();
        void* data_set = nullptr;
        EXPECT_EQ(open(c.libref, c.member, &data_set), c.status) << c.name;
        EXPECT_EQ(open(c.libref, c.member, &data_set), c.status) << c.name;  // noted once
        const auto notes = notes_since(bound.host, from);
        ASSERT_EQ(notes.size(), 1u) << c.name;
        EXPECT_EQ(notes[0].number, refhost::NOTE_DATA_SET_NOT_OPENED);
        EXPECT_EQ(notes[0].inserts, (std::vector<std::string>{c.name, c.why}));
        // A member that was found but could not be read reads "cannot be read". A missing library,
        // member or a bad name reads "cannot be opened".
        const bool found = c.status == refhost::DATASET_CANNOT_READ || c.status == refhost::DATASET_UNREADABLE;
        EXPECT_EQ(notes[0].text, "the data set " + c.name + (found ? " cannot be read: " : " cannot be opened: ") + c.why);
    }
    EXPECT_EQ(bound.host.data_sets().open_count(), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

// A member's cells written as ISO dates that the calendar does not have are noted when it
// is opened, one note per column; a data set closed unused after a variable was looked for
// in vain.
TEST(DataSets, BadDatesAndDataSetsClosedUnreadAreNoted) {
    // Cells in ISO date form that the calendar lacks, and data sets closed unused.
    BoundHost bound;
    auto& store = bound.host.data_sets();
    store.put_work_member("OLD",
                          "_NAME_,_STARTDATE_,WHEN,_ENDDATE_\n"
                          "OLD,1500-06-01,12/25/2021,2021-13-01\n"
                          "OK,2021-06-01,2021-06-01,\n"
                          "NEW,2021-02-30,,\n");
    std::size_t from = bound.host.journal().size();
    void* data_set = nullptr;
    ASSERT_EQ(open("", "OLD", &data_set), 0);
    auto notes = notes_since(bound.host, from);
    // One note per column with a bad cell. Its inserts are the data set, the column, the line of
    // the first bad cell, that cell and the count of bad cells: 2 for _STARTDATE_, 1 for
    // _ENDDATE_.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].number, refhost::NOTE_CELLS_NOT_DATES);
    EXPECT_EQ(notes[0].inserts, (std::vector<std::string>{"WORK.OLD", "_STARTDATE_", "2", "1500-06-01", "2"}));
    EXPECT_EQ(notes[0].text,
              "the data set WORK.OLD: line 2, column _STARTDATE_: 1500-06-01 is no valid date or datetime (the "
              "calendar runs from 1582-01-01 to 20000-12-31); it and 1 more cell of the column are read as missing "
              "values");
    EXPECT_EQ(notes[1].inserts, (std::vector<std::string>{"WORK.OLD", "_ENDDATE_", "2", "2021-13-01", "1"}));
    EXPECT_EQ(notes[1].text,
              "the data set WORK.OLD: line 2, column _ENDDATE_: 2021-13-01 is no valid date or datetime (the calendar "
              "runs from 1582-01-01 to 20000-12-31); it is read as a missing value");

    ASSERT_EQ(host_dataset_close(data_set, 0), 0);

    // Closed unused after a variable was looked for in vain; a row read or a variable bound
    // silences it.
    store.put_work_member("NONAME", "NAME\nX\n");
    // use 0 leaves the data set unused. use 1 reads a row, and use 2 binds a variable; either of
    // these silences the note.
    for (const int use : {0, 1, 2}) {
        bound.host.begin_call();
        from = bound.host.journal().size();
        ASSERT_EQ(open("", "NONAME", &data_set), 0);
        int number = 0;
        // _NAME_ is looked for twice in vain, in two letter cases. The note still names it once.
        EXPECT_EQ(host_dataset_find_variable(data_set, "_NAME_", 6, &number, 0), refhost::DATASET_NO_VARIABLE);
        EXPECT_EQ(host_dataset_find_variable(data_set, "_name_", 6, &number, 0), refhost::DATASET_NO_VARIABLE);
        // Finding another variable does not count as a use.
        EXPECT_EQ(host_dataset_find_variable(data_set, "NAME", 4, &number, 0), 0);
        ViewReader reader{};
        void* binding = nullptr;
        char name[8];
        if (use == 1) {
            ASSERT_EQ(read(data_set, &reader, READ_NEXT), 0);
        } else if (use == 2) {
            ASSERT_EQ(host_binding_create(data_set, 1, &binding), 0);
            ASSERT_EQ(host_binding_bind(binding, number, 0, name, sizeof name, 8, 0, 0), 0);
        }
        ASSERT_EQ(host_dataset_close(data_set, 0), 0);
        notes = notes_since(bound.host, from);
        if (use != 0) {
            EXPECT_TRUE(notes.empty());
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].number, refhost::NOTE_DATA_SET_CLOSED_UNREAD);
        EXPECT_EQ(notes[0].inserts, (std::vector<std::string>{"WORK.NONAME", "_NAME_"}));
        EXPECT_EQ(notes[0].text,
                  "the data set WORK.NONAME is closed without a row read: it has no variable _NAME_, which a module "
                  "looked for");
    }
    EXPECT_TRUE(bound.host.faults().empty());
}

// A column is noted when a module found it by name and asked what it is, but left it
// unbound although it made a cursor to bind columns with (it reads only the other type
// there): once per open, when the binding is finished or, before that, at the close. The
// note names the type the column is read as, and for text the cell or the format that
// makes it so. A column bound, one never asked about, one asked about by number only, one
// of only empty cells and "." (nothing as numbers and as text), and those of a data set
// read without a cursor (value by value) are not noted.
TEST(DataSets, ColumnsAModuleLeavesUnboundAreNoted) {
    BoundHost bound;
    bound.host.data_sets().put_work_member("MIXED",
                                           "_NAME_,WHEN,CODE:$8.,NOTE,NONE,SOME\n"
                                           "2021,2021-06-01,0042,x,,\n"
                                           "1999,12/25/2021,17,y,.,.A\n");
    // Bit flags choose which steps a case takes, so each case shows which steps are needed before
    // the note is given.
    enum Step { Cursor = 1, Find = 2, Info = 4, Bind = 8, Finish = 16 };
    const struct {
        const char* column;
        int steps;
        std::vector<std::string> inserts;  // of the note; none when empty
    } cases[] = {
        {"_NAME_", Cursor | Find | Info | Finish, {"WORK.MIXED", "_NAME_", "numeric"}},
        {"_name_", Cursor | Find | Info, {"WORK.MIXED", "_NAME_", "numeric"}},  // at the close
        {"WHEN", Cursor | Find | Info | Finish, {"WORK.MIXED", "WHEN", "text", "3", "12/25/2021"}},
        {"CODE", Cursor | Find | Info, {"WORK.MIXED", "CODE", "text", "$8."}},
        {"_NAME_", Cursor | Find | Info | Bind | Finish, {}},
        {"NOTE", Cursor | Find | Info | Bind, {}},
        {"NONE", Cursor | Find | Info | Finish, {}},
        {"SOME", Cursor | Find | Info | Finish, {"WORK.MIXED", "SOME", "numeric"}},
        {"_NAME_", Cursor | Find | Finish, {}},
        {"_NAME_", Cursor | Info | Finish, {}},
        {"_NAME_", Find | Info | Finish, {}},
    };
    const std::string texts[] = {
        "the data set WORK.MIXED: the column _NAME_ is read as numeric, which the module that looked it up does "
        "not read, so it reads nothing from it; the header cell _NAME_:$ makes the column text",
        "the data set WORK.MIXED: the column WHEN is read as text, which the module that looked it up does not "
        "read, so it reads nothing from it: its cell 12/25/2021 on line 3 is neither a number nor an ISO date (such "
        "as 2021-12-25)",
        "the data set WORK.MIXED: the column CODE is read as text, which the module that looked it up does not read, "
        "so it reads nothing from it: its header names the format $8.",
    };
    for (const auto& c : cases) {
        bound.host.begin_call();
        const std::size_t from = bound.host.journal().size();
        void* data_set = nullptr;
        ASSERT_EQ(open("", "MIXED", &data_set), 0);
        void* binding = nullptr;
        if ((c.steps & Cursor) != 0) {
            ASSERT_EQ(host_binding_create(data_set, 2, &binding), 0);
        }
        int number = 0;
        const std::string name = c.column;
        if ((c.steps & Find) != 0) {
            ASSERT_EQ(host_dataset_find_variable(data_set, name.data(), static_cast<int>(name.size()), &number, 0), 0);
        } else {
            // Without a lookup by name, _NAME_ is asked about by its number, 1. Only _NAME_ cases
            // omit Find.
            number = name == "_NAME_" ? 1 : 0;
        }
        VariableDescriptor info{};
        if ((c.steps & Info) != 0) {
            ASSERT_EQ(host_variable_info(data_set, number, &info), 0);
        }
        char buffer[32];
        if ((c.steps & Bind) != 0) {
            ASSERT_EQ(host_binding_bind(binding, number, 0, buffer, 8, 8, 0, 0), 0);
        }
        if ((c.steps & Finish) != 0) {
            ASSERT_EQ(host_dataset_binding_finish(data_set), 0);
        }
        // When the binding is finished, a due note is already in the journal before the close.
        if ((c.steps & Finish) != 0 && !c.inserts.empty()) {
            EXPECT_EQ(notes_since(bound.host, from).size(), 1u) << c.column << ": noted when the binding is finished";
        }
        ASSERT_EQ(host_dataset_close(data_set, 0), 0);
        const auto notes = notes_since(bound.host, from);
        if (c.inserts.empty()) {
            EXPECT_TRUE(notes.empty()) << c.column << " " << c.steps;
            continue;
        }
        ASSERT_EQ(notes.size(), 1u) << c.column << " " << c.steps;
        EXPECT_EQ(notes[0].number, refhost::NOTE_COLUMN_LEFT_UNREAD);
        EXPECT_EQ(notes[0].inserts, c.inserts);
        // For SOME only the inserts are checked.
        if (c.inserts[1] == "SOME") continue;
        const std::string& text = c.inserts[1] == "_NAME_" ? texts[0] : c.inserts[1] == "WHEN" ? texts[1] : texts[2];
        EXPECT_EQ(notes[0].text, text);
    }
    EXPECT_TRUE(bound.host.faults().empty());
    EXPECT_TRUE(bound.host.leaks().empty());
}

// A variable looked up by a name that several columns have (in any letter case) is the
// first of them, with a note that names the column and every such column's number.
TEST(DataSets, AColumnNamedTwiceIsNotedAtItsLookUp) {
    // The three start-date columns differ only in letter case, so a lookup in any case reaches
    // column 2. _NAME_ is unique and gives no note.
    BoundHost bound;
    bound.host.data_sets().put_work_member("TWICE",
                                           "_NAME_,_STARTDATE_,_startdate_,_StartDate_\n"
                                           "A,2021-06-01,2021-03-01,2021-01-01\n");
    void* data_set = nullptr;
    ASSERT_EQ(open("", "TWICE", &data_set), 0);
    const std::size_t from = bound.host.journal().size();
    int number = 0;
    ASSERT_EQ(host_dataset_find_variable(data_set, "_NAME_", 6, &number, 0), 0);
    EXPECT_EQ(number, 1);
    ASSERT_EQ(host_dataset_find_variable(data_set, "_STARTDATE_", 11, &number, 0), 0);
    EXPECT_EQ(number, 2);
    // A second lookup in the same call adds no note, so one note is expected in all.
    ASSERT_EQ(host_dataset_find_variable(data_set, "_startdate_", 11, &number, 0), 0);  // once per call
    EXPECT_EQ(number, 2);
    const auto notes = notes_since(bound.host, from);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].number, refhost::NOTE_DUPLICATE_COLUMN);
    EXPECT_EQ(notes[0].inserts, (std::vector<std::string>{"WORK.TWICE", "_STARTDATE_", "2", "3", "4"}));
    EXPECT_EQ(notes[0].text,
              "the data set WORK.TWICE has 3 columns named _STARTDATE_ (columns 2, 3 and 4 of its header): the "
              "first, column 2, is read");
    ASSERT_EQ(host_dataset_close(data_set, 0), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

// An event data set's _NAME_ or _KEYNAME_ column whose cells hold a blank between other
// characters is noted when a module binds it, since the modules read a name only up to its
// first blank: the first such cell with its line (where the cell ends) and the name read
// from the bytes bound, and how many such cells there are. Blanks only around a name, a tab,
// another column and a column not bound are not noted; a cell whose blank lies beyond the
// bytes bound is read cut by its length. Once per data set and call.
TEST(DataSets, NamesWithABlankBetweenOtherCharactersAreNotedWhenBound) {
    // longer is 34 L's, a blank and X. Its blank lies beyond the 32 bytes bound, so it is read as
    // 32 L's.
    BoundHost bound;
    const std::string longer = std::string(34, 'L') + " X";
    const struct {
        const char* member;
        std::string csv;
        const char* column;
        std::vector<std::string> inserts;  // of the note; none when empty
    } cases[] = {
        {"CUT", "_NAME_,_STARTDATE_\nNEW YEAR,2021-01-04\nNEW,2021-02-01\nNEW YORK,2021-03-01\n", "_NAME_",
         {"WORK.CUT", "_NAME_", "2", "NEW YEAR", "NEW", "2"}},
        {"LEAD", "_LABEL_,_NAME_\n\"two\nlines\",\"  LEFT  OVER  \"\n", "_NAME_",
         {"WORK.LEAD", "_NAME_", "3", "  LEFT  OVER  ", "LEFT", "1"}},
        {"KEY", "_NAME_,_keyname_\nK,\nK,christmas eve\n", "_KEYNAME_",
         {"WORK.KEY", "_keyname_", "3", "christmas eve", "christmas", "1"}},
        {"LONG", "_NAME_\n" + longer + "\n", "_NAME_", {"WORK.LONG", "_NAME_", "2", longer, std::string(32, 'L'), "1"}},
        {"FOUND", "_NAME_,_STARTDATE_\nNEW YEAR,2021-01-04\n", "_STARTDATE_", {}},  // _NAME_ found, not bound
        {"AROUND", "_NAME_\n\"NEW   \"\n\"   NEW\"\n\"  NEW  \"\nNEW\n", "_NAME_", {}},
        {"TAB", "_NAME_\n\"NEW\tYEAR\"\n", "_NAME_", {}},
        {"LABEL", "_NAME_,_LABEL_\nNEWYEAR,New Year's Day\n", "_LABEL_", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        bound.host.data_sets().put_work_member(c.member, c.csv);
        bound.host.begin_call();
        const std::size_t from = bound.host.journal().size();
        // Twice in one call, as EVENTDS may name a data set twice: one note.
        for (int open_count = 0; open_count < 2; ++open_count) {
            void* data_set = nullptr;
            ASSERT_EQ(open("", c.member, &data_set), 0);
            void* binding = nullptr;
            ASSERT_EQ(host_binding_create(data_set, 2, &binding), 0);
            int name = 0, number = 0;
            ASSERT_EQ(host_dataset_find_variable(data_set, "_NAME_", 6, &name, 0), 0);
            const int length = static_cast<int>(std::strlen(c.column));
            ASSERT_EQ(host_dataset_find_variable(data_set, c.column, length, &number, 0), 0);
            char buffer[32];
            // The bound column gets a 32-byte buffer, so a name is read up to its first blank or
            // 32 bytes.
            ASSERT_EQ(host_binding_bind(binding, number, 0, buffer, 32, 8, 0, 0), 0);
            ASSERT_EQ(host_dataset_binding_finish(data_set), 0);
            ASSERT_EQ(host_dataset_close(data_set, 0), 0);
        }
        const auto notes = notes_since(bound.host, from);
        if (c.inserts.empty()) {
            EXPECT_TRUE(notes.empty());
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].number, refhost::NOTE_NAME_CUT_AT_BLANK);
        EXPECT_EQ(notes[0].inserts, c.inserts);
        if (c.inserts[0] == "WORK.CUT") {
            EXPECT_EQ(notes[0].text,
                      "the data set WORK.CUT: line 2, column _NAME_: \"NEW YEAR\" is read as the name NEW, since a "
                      "name ends at its first blank; 1 more cell of the column holds a blank between other characters");
        }
        if (c.inserts[0] == "WORK.LONG") {
            EXPECT_EQ(notes[0].text, "the data set WORK.LONG: line 2, column _NAME_: \"" + longer +
                                         "\" is read as the name " + std::string(32, 'L') +
                                         ", since a name ends at its first blank or after 32 characters");
        }
    }
    // The next call notes it again.
    bound.host.begin_call();
    const std::size_t from = bound.host.journal().size();
    void* data_set = nullptr;
    ASSERT_EQ(open("", "CUT", &data_set), 0);
    void* binding = nullptr;
    ASSERT_EQ(host_binding_create(data_set, 1, &binding), 0);
    char buffer[32];
    ASSERT_EQ(host_binding_bind(binding, 1, 0, buffer, 32, 8, 0, 0), 0);
    ASSERT_EQ(host_dataset_close(data_set, 0), 0);
    EXPECT_EQ(notes_since(bound.host, from).size(), 1u);
    EXPECT_TRUE(bound.host.faults().empty());
    EXPECT_TRUE(bound.host.leaks().empty());
}

// The split only divides at dots and trims blanks. Whether a part is a valid name is not checked
// here, so TOOLONGREF passes.
TEST(DataSets, SplitNameIntoLibrefAndMember) {
    BoundHost bound;
    const struct {
        std::string name;
        int kind, capacity;
        int count;  // parts split off; -1: the split fails
        std::string first, second;
    } cases[] = {
        {"WORK.DATES", NAME_KIND_DATA_SET, 2, 2, "WORK", "DATES"},
        {"dates", NAME_KIND_DATA_SET, 2, 1, "dates", ""},
        {"  REF . PERIODS  ", NAME_KIND_DATA_SET, 2, 2, "REF", "PERIODS"},
        {"TOOLONGREF.M", NAME_KIND_DATA_SET, 2, 2, "TOOLONGREF", "M"},  // names are the open's to judge
        {"WORK." + std::string(32, 'M'), NAME_KIND_DATA_SET, 2, 2, "WORK", std::string(32, 'M')},
        {"WORK." + std::string(33, 'M'), NAME_KIND_DATA_SET, 2, -1, "", ""},
        {"A.B.C", NAME_KIND_DATA_SET, 2, -1, "", ""},
        {"A.B", NAME_KIND_DATA_SET, 1, -1, "", ""},
        {".DATES", NAME_KIND_DATA_SET, 2, -1, "", ""},
        {"WORK.", NAME_KIND_DATA_SET, 2, -1, "", ""},
        {"   ", NAME_KIND_DATA_SET, 2, -1, "", ""},
        {"", NAME_KIND_DATA_SET, 2, -1, "", ""},
        {"WORK.DATES", 3, 2, -1, "", ""},
    };
    for (const auto& c : cases) {
        NamePart parts[2];
        // The parts are pre-filled with a fill byte so that a part written by mistake shows. count
        // starts at 99, so a failure must set it to 0.
        std::memset(parts, 0x5A, sizeof parts);
        int count = 99;
        char work[16];
        // work is scratch space given to the split.
        const int status = host_split_name(c.kind, c.name.data(), static_cast<int>(c.name.size()), &count,
                                           c.capacity, parts, work);
        if (c.count < 0) {
            EXPECT_NE(status, 0) << c.name;
            EXPECT_EQ(count, 0) << c.name;
            continue;
        }
        ASSERT_EQ(status, 0) << c.name;
        ASSERT_EQ(count, c.count) << c.name;
        EXPECT_EQ(std::string(parts[0].text, static_cast<std::size_t>(parts[0].length)), c.first) << c.name;
        if (c.count == 2) {
            EXPECT_EQ(std::string(parts[1].text, static_cast<std::size_t>(parts[1].length)), c.second) << c.name;
        } else {
            // For a one-part name, the second NamePart must keep the fill byte.
            EXPECT_EQ(static_cast<unsigned char>(parts[1].text[0]), 0x5A) << c.name << ": a second part was written";
        }
    }
    EXPECT_TRUE(bound.host.faults().empty());
}

// The value-read countdown works like the row countdown. It fails only the second
// host_dataset_read_value, and the next read succeeds again.
TEST(DataSets, InjectedValueReadFailure) {
    BoundHost bound;
    bound.host.data_sets().put_work_member("ROWS", "A\n1\n2\n");
    void* data_set = nullptr;
    ASSERT_EQ(open("", "ROWS", &data_set), 0);
    ViewReader reader{};
    double value = 0;
    // Set before the first value read, so the count starts with the read below.
    bound.host.data_sets().fail_value_read(2, -41);
    ASSERT_EQ(read(data_set, &reader, READ_NEXT), 0);
    EXPECT_EQ(host_dataset_read_value(data_set, 1, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(host_dataset_read_value(data_set, 1, &value), -41);
    EXPECT_EQ(host_dataset_read_value(data_set, 1, &value), 0);  // once only
    ASSERT_EQ(host_dataset_close(data_set, 0), 0);
    EXPECT_TRUE(bound.host.leaks().empty());
}

}  // namespace
