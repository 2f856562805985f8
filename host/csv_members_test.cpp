// CSV members read into columns: which cells are numbers, a column that turns text late,
// the byte-order mark, blank lines, and the memory a large member takes.
#include "host/csv_members.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "frame/missing.h"
#include "host/datasets.h"

namespace {

using refhost::CsvMember;

// A cell alone in a one-column member: a number, or text (nothing).
std::optional<double> number_of(const std::string& cell) {
    CsvMember member;
    EXPECT_EQ(refhost::read_csv_member("A\n" + cell + "\n", &member), 0) << cell;
    if (member.columns.size() != 1 || member.rows != 1 || !member.columns[0].numeric) return std::nullopt;
    return member.columns[0].numbers.at(0);
}

// Reads a member from its text, or from a file that holds the text: the status.
int read_member(const std::string& text, bool from_file, CsvMember* member, refhost::CsvProblem* problem = nullptr) {
    if (!from_file) return refhost::read_csv_member(text, member, problem);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("csv_members_" + std::to_string(::getpid()) + ".csv");
    std::ofstream(path, std::ios::binary) << text;
    const int fd = ::open(path.c_str(), O_RDONLY);
    const int status = refhost::read_csv_member_file(fd, member, problem);
    ::close(fd);
    std::filesystem::remove(path);
    return status;
}

// Plain decimal numbers take a fast path; every cell answers as strtod reads it.
TEST(CsvMembers, CellsAreNumbersAsStrtodReadsThem) {
    const struct {
        const char* cell;
        std::optional<double> number;
    } cases[] = {
        {"22639", 22639},         {"-1.5", -1.5},           {"1e3", 1000},          {"+5", 5},
        {".5", 0.5},              {"5.", 5},                {"0x1A", 26},           {"2021-12-25", 22639},
        {"12021-01-01", 3674703}, {"2021-12-25T10:00:00", 22639 * 86400.0 + 36000},
        {"+-5", std::nullopt},    {"--5", std::nullopt},    {"-", std::nullopt},    {"1e400", std::nullopt},
        {"1e-310", 1e-310},       {"-1e-400", -0.0},        {"inf", std::nullopt},    {"-nan", std::nullopt},
        {"1.5x", std::nullopt}, {"x", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> got = number_of(c.cell);
        ASSERT_EQ(got.has_value(), c.number.has_value()) << c.cell;
        if (got) {
            EXPECT_EQ(*got, *c.number) << c.cell;
        }
    }
    // Missing values keep their letters; -0 keeps its sign.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*number_of(".")), std::bit_cast<std::uint64_t>(MISSING));
    EXPECT_EQ(missing_code_letter(*number_of(".Q")), 'Q');
    EXPECT_TRUE(std::signbit(*number_of("-0")));
}

// A cell written as an ISO date or datetime reads as its value when the calendar has that
// date and time, else as a missing value that keeps the column numeric; any other form is
// text.
TEST(CsvMembers, CellsWrittenAsIsoDatesOutsideTheCalendarAreMissingValues) {
    enum Reads { Value, BadDate, Text };
    const struct {
        const char* cell;
        Reads reads;
        double value;
    } cases[] = {
        {"2021-12-25", Value, 22639},
        {"1582-01-01", Value, -138061},
        {"20000-12-31", Value, 6589335},
        {"2021-12-25T10:00:00", Value, 22639 * 86400.0 + 36000},
        {"1582-01-01T00:00:00", Value, -138061 * 86400.0},
        {"1581-12-31", BadDate, 0},
        {"1500-06-01", BadDate, 0},
        {"0999-01-01", BadDate, 0},
        {"2021-02-30", BadDate, 0},
        {"2021-02-29", BadDate, 0},
        {"2021-13-01", BadDate, 0},
        {"2021-00-10", BadDate, 0},
        {"20001-01-01", BadDate, 0},
        {"99999-12-31", BadDate, 0},
        {"2021-12-25T24:00:00", BadDate, 0},
        {"2021-12-25T10:60:00", BadDate, 0},
        {"1500-06-01T10:00:00", BadDate, 0},
        {"12/25/2021", Text, 0},
        {"25.12.2021", Text, 0},
        {"2021/12/25", Text, 0},
        {"2021-6-1", Text, 0},
        {"21-06-01", Text, 0},
        {"123456-01-01", Text, 0},
        {"-2021-01-01", Text, 0},
        {"2021-12-25T10:00", Text, 0},
        {"2021-12-25 10:00:00", Text, 0},
        {"2021-12-2x", Text, 0},
    };
    for (const auto& c : cases) {
        CsvMember member;
        ASSERT_EQ(refhost::read_csv_member(std::string("D\n2021-06-01\n") + c.cell + "\n", &member), 0) << c.cell;
        const refhost::CsvColumn& column = member.columns.at(0);
        ASSERT_EQ(column.numeric, c.reads != Text) << c.cell;
        if (c.reads == Text) {
            EXPECT_EQ(column.text(1), c.cell);
            EXPECT_EQ(column.first_text.line, 3) << c.cell;
            EXPECT_EQ(column.first_text.text, c.cell);
            continue;
        }
        const double value = column.numbers.at(1);
        EXPECT_EQ(column.bad_dates, c.reads == BadDate ? 1 : 0) << c.cell;
        if (c.reads == BadDate) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(MISSING)) << c.cell;
            EXPECT_EQ(column.first_bad_date.line, 3) << c.cell;
            EXPECT_EQ(column.first_bad_date.text, c.cell);
        } else {
            EXPECT_EQ(value, c.value) << c.cell;
        }
    }
}

// What the host's notes about a member's cells are made of: the lines (of the text, with
// blank lines and cells that span lines), how many cells a column reads as missing, and the
// first cell that keeps a column text; read the second time alike when a column turns text
// late. A "$" format makes a column text whatever its cells.
TEST(CsvMembers, ColumnsKeepTheirFirstBadDateAndTheirFirstTextCellByLine) {
    const std::string text =
        "_NAME_,START,WHEN,NOTE,LATE,CODE:$8.\n"
        "\n"
        "OLD,1500-06-01,12/25/2021,\"two\nlines\",1,0042\n"    // lines 3 and 4
        "OK,2021-06-01,2021-06-01,.,2,2021-06-01\n"            // line 5
        "\"\"\n"                                                 // a lone empty cell: a blank line
        "NEW,2021-02-30,x,,2021-06-01,.\n"                       // line 7
        "LAST,20001-01-01,,n,US 12/25,x\n";                     // line 8
    CsvMember member;
    ASSERT_EQ(refhost::read_csv_member(text, &member), 0);
    ASSERT_EQ(member.rows, 4);
    const auto& name = member.columns[0];
    EXPECT_FALSE(name.numeric);
    EXPECT_EQ(name.first_text.line, 3);
    const auto& start = member.columns[1];
    ASSERT_TRUE(start.numeric);
    EXPECT_EQ(start.bad_dates, 3);
    EXPECT_EQ(start.first_bad_date.line, 3);  // a cell's line is where it ends
    EXPECT_EQ(start.first_bad_date.text, "1500-06-01");
    EXPECT_EQ(start.numbers.at(1), 22432);
    const auto& when = member.columns[2];  // a US-style date before an ISO date
    EXPECT_FALSE(when.numeric);
    EXPECT_EQ(when.first_text.line, 3);
    EXPECT_EQ(when.first_text.text, "12/25/2021");
    const auto& note = member.columns[3];  // text, missing values and no number
    EXPECT_FALSE(note.numeric);
    EXPECT_EQ(note.first_text.line, 4);
    EXPECT_EQ(note.first_text.text, "two\nlines");
    const auto& late = member.columns[4];  // numbers, then text: read a second time
    EXPECT_FALSE(late.numeric);
    EXPECT_EQ(late.first_text.line, 8);
    EXPECT_EQ(late.first_text.text, "US 12/25");
    EXPECT_EQ(late.bad_dates, 0);
    const auto& code = member.columns[5];  // text by its format, its cells as written
    EXPECT_FALSE(code.numeric);
    EXPECT_TRUE(code.text_by_format);
    EXPECT_EQ(code.first_text.line, 0);
    EXPECT_EQ(code.text(0), "0042");
    EXPECT_EQ(code.text(1), "2021-06-01");
    EXPECT_EQ(code.text(2), ".");
    EXPECT_EQ(code.width, 10);
    EXPECT_EQ(code.format, "$");
    EXPECT_EQ(code.format_width, 8);

    // A column with a bad date that turns text keeps no bad date; a long cell is cut.
    member = CsvMember{};
    const std::string long_cell = "x" + std::string(100, 'y');
    ASSERT_EQ(refhost::read_csv_member("A\n1500-06-01\n" + long_cell + "\n", &member), 0);
    EXPECT_EQ(member.columns[0].bad_dates, 0);
    EXPECT_EQ(member.columns[0].first_text.text, long_cell.substr(0, 60) + "...");
    EXPECT_EQ(member.columns[0].text(1), long_cell);
}

// A text that is no member says why and on which line, from text and from a file alike.
TEST(CsvMembers, ATextThatIsNoMemberSaysWhyAndWhere) {
    const struct {
        std::string text;
        std::int64_t line;
        std::string reason;
    } cases[] = {
        {"_NAME_,_STARTDATE_\n\"BAD,2021-01-01\n", 2, "a quoted cell begins on this line and is never closed"},
        {"A,B\n\"x\ny\",1\n\"open,\n3,4\n", 4, "a quoted cell begins on this line and is never closed"},
        {"A,B\n1,2\n3\n", 3, "the row has 1 cell where the header has 2"},
        {"A,B\r\n1,2\r3\n", 3, "the row has 1 cell where the header has 2"},
        {"A,B\r1,2\r\"open,\r3,4\r", 3, "a quoted cell begins on this line and is never closed"},
        {"A,B\n1,2\n\n\n3,4,5\n", 5, "the row has more cells than the header's 2"},
        {"A,B\nx\"y,1\n", 2, "a quote stands inside a cell that does not begin with one"},
        {"A,B\n\"x\ny\"z,1\n", 3,
         "text follows the quote that closes a quoted cell (a quote inside one is written twice)"},
        {"A B,C\n1,2\n", 1, "the header cell 'A B' is no variable name"},
        {"BEGIN:DATE9.X\n1\n", 1, "the header cell 'BEGIN:DATE9.X' names no display format"},
        {"", 0, "there is no header row"},
        {"\xEF\xBB\xBF", 0, "there is no header row"},
    };
    for (const auto& c : cases) {
        for (const bool from_file : {false, true}) {
            CsvMember member;
            refhost::CsvProblem problem;
            EXPECT_EQ(read_member(c.text, from_file, &member, &problem), refhost::DATASET_UNREADABLE) << c.text;
            EXPECT_EQ(problem.line, c.line) << c.text;
            EXPECT_EQ(problem.reason, c.reason) << c.text;
        }
    }
}

TEST(CsvMembers, ByteOrderMarkBlankLinesAndRaggedRows) {
    CsvMember member;
    ASSERT_EQ(refhost::read_csv_member("\xEF\xBB\xBF" "BEGIN,NOTE\n1,a\n\n\"\"\n2,b\n", &member), 0);
    ASSERT_EQ(member.columns.size(), 2u);
    EXPECT_EQ(member.columns[0].name, "BEGIN");
    EXPECT_EQ(member.rows, 2);  // the blank line and the lone empty cell are skipped
    EXPECT_EQ(member.columns[1].text(1), "b");

    // A mark anywhere but at the start is text; a ragged row spoils the member.
    member = CsvMember{};
    EXPECT_EQ(refhost::read_csv_member("A\n\xEF\xBB\xBF" "1\n", &member), 0);
    EXPECT_FALSE(member.columns[0].numeric);
    member = CsvMember{};
    EXPECT_EQ(refhost::read_csv_member("A,B\n1,2\n3\n", &member), refhost::DATASET_UNREADABLE);
    member = CsvMember{};
    EXPECT_EQ(refhost::read_csv_member("\xEF\xBB\xBF", &member), refhost::DATASET_UNREADABLE);
}

// Lines end as the CSV library ends rows, with LF, CR or CR LF, mixed, blank or inside a
// quoted cell; a CR LF split between two pieces of the text that are read one after the
// other ends one line. From text and from a file alike.
TEST(CsvMembers, LinesEndWithLfCrOrCrLf) {
    // A CR that ends the first piece read (64 KiB), its LF beginning the second.
    std::string split = "A,B\r\n";
    while (split.size() + 5 <= 65535 - 5) split += "1,x\r\n";
    split += "1," + std::string(65535 - split.size() - 2, 'x') + "\r\n";
    ASSERT_EQ(split[65535], '\r');
    const std::int64_t split_line = static_cast<std::int64_t>(std::count(split.begin(), split.end(), '\n')) + 1;
    split += "1500-06-01,y\r\n";
    const struct {
        std::string text;
        std::int64_t line;  // of the cell 1500-06-01
        std::int64_t rows;
    } cases[] = {
        {"A,B\n1,x\n1500-06-01,y\n", 3, 2},
        {"A,B\r1,x\r1500-06-01,y\r", 3, 2},
        {"A,B\r\n1,x\r\n1500-06-01,y\r\n", 3, 2},
        {"A,B\r\n1,x\r1500-06-01,y\n", 3, 2},
        {"A,B\n1,x\r\n1500-06-01,y", 3, 2},
        {"A,B\r\r\n1,x\n\r1500-06-01,y\n", 5, 2},        // blank lines, of CR LF and of CR
        {"A,B\r1,\"x\ry\r\nz\"\n1500-06-01,y\n", 5, 2},  // a quoted cell over three lines
        {split, split_line, split_line - 1},
    };
    for (const auto& c : cases) {
        for (const bool from_file : {false, true}) {
            CsvMember member;
            ASSERT_EQ(read_member(c.text, from_file, &member), 0) << c.line;
            EXPECT_EQ(member.rows, c.rows) << c.line;
            EXPECT_EQ(member.columns[0].first_bad_date.line, c.line) << c.text.substr(0, 40);
        }
    }
}

// A column whose first rows look like numbers but that holds text further down keeps the
// texts of every row, as read the second time; from text and from a file alike.
TEST(CsvMembers, AColumnThatTurnsTextLateKeepsEveryCell) {
    std::string text = "CODE,N\n";
    for (int i = 0; i < 30000; ++i) text += std::to_string(i) + "," + std::to_string(i * 2) + "\n";
    text += "X12,1\n";
    for (const bool from_file : {false, true}) {
        CsvMember member;
        ASSERT_EQ(read_member(text, from_file, &member), 0);
        ASSERT_EQ(member.rows, 30001);
        const refhost::CsvColumn& code = member.columns[0];
        EXPECT_FALSE(code.numeric);
        EXPECT_EQ(code.text(0), "0");
        EXPECT_EQ(code.text(29999), "29999");
        EXPECT_EQ(code.text(30000), "X12");
        EXPECT_EQ(code.width, 5);
        EXPECT_TRUE(member.columns[1].numeric);
        EXPECT_EQ(member.columns[1].numbers.at(29999), 59998);
    }
}

// A large member holds its values, not a string per cell: its columns take less than
// three times its text (here about four fifths).
TEST(CsvMembers, ALargeMemberTakesLessThanThreeTimesItsText) {
    std::string text = "DAY:DATE9.,STAMP,COUNT,AMOUNT,NOTE\n";
    char row[128];
    for (int i = 0; i < 200000; ++i) {
        const int year = 1990 + i % 40, month = 1 + i % 12, day = 1 + i % 28;
        std::snprintf(row, sizeof row, "%d-%02d-%02d,%d-%02d-%02dT10:00:00,%d,%d.25,n%d\n", year, month, day, year,
                      month, day, i, i % 1000, i % 1000);
        text += row;
    }
    CsvMember member;
    ASSERT_EQ(refhost::read_csv_member(text, &member), 0);
    EXPECT_EQ(member.rows, 200000);
    EXPECT_LT(member.bytes(), 3 * text.size()) << member.bytes() << " bytes for " << text.size();
    EXPECT_EQ(member.columns[2].numbers.at(123456), 123456);
    EXPECT_EQ(member.columns[4].text(123456), "n456");
}

// A header cell names its display format after a colon: a name, a width and up to two
// decimals. Anything else after the name is no format, and the member is unreadable.
TEST(CsvMembers, HeaderFormatsWithWidthsAndDecimals) {
    CsvMember member;
    ASSERT_EQ(refhost::read_csv_member("AMOUNT:f10.2,DAY:DATE9.,RATE:BEST12.,STAMP:DATETIME,NAME:$32.,CODE:$char8.\n1,2,3,4,5,6\n",
                                      &member), 0);
    const struct {
        const char* format;
        int width;
        int decimals;
    } want[] = {{"F", 10, 2}, {"DATE", 9, 0}, {"BEST", 12, 0}, {"DATETIME", 0, 0}, {"$", 32, 0}, {"$CHAR", 8, 0}};
    ASSERT_EQ(member.columns.size(), 6u);
    for (std::size_t c = 0; c < 6; ++c) {
        EXPECT_EQ(member.columns[c].format, want[c].format) << c;
        EXPECT_EQ(member.columns[c].format_width, want[c].width) << c;
        EXPECT_EQ(member.columns[c].format_decimals, want[c].decimals) << c;
    }
    for (const char* header : {"A:F10.2x", "A:F10.123", "A:F10.-2", "A:10.2"}) {
        member = CsvMember{};
        EXPECT_EQ(refhost::read_csv_member(std::string(header) + "\n1\n", &member), refhost::DATASET_UNREADABLE)
            << header;
    }
}

// A column of 2 MiB or more (here 300000 numbers, and as many texts of eight bytes) lives
// in a block of its own, aligned to 2 MiB, and holds every value; the blocks are given back
// when the member goes, so a second member of the same size reads alike.
TEST(CsvMembers, ColumnsOf2MiBOrMoreLiveInBlocksOfTheirOwn) {
    constexpr int kRows = 300000;
    std::string text = "N,CODE\n";
    char row[64];
    for (int i = 0; i < kRows; ++i) {
        std::snprintf(row, sizeof row, "%d.5,C%07d\n", i, i);
        text += row;
    }
    for (int round = 0; round < 2; ++round) {
        CsvMember member;
        ASSERT_EQ(refhost::read_csv_member(text, &member), 0);
        ASSERT_EQ(member.rows, kRows);
        const refhost::CsvColumn& numbers = member.columns[0];
        const refhost::CsvColumn& codes = member.columns[1];
        ASSERT_TRUE(numbers.numeric);
        ASSERT_FALSE(codes.numeric);
        EXPECT_GE(numbers.numbers.capacity() * sizeof(double), refhost::kHugePage);
        EXPECT_GE(codes.text_bytes.capacity(), refhost::kHugePage);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(numbers.numbers.data()) % refhost::kHugePage, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(codes.text_bytes.data()) % refhost::kHugePage, 0u);
        EXPECT_EQ(numbers.numbers.at(0), 0.5);
        EXPECT_EQ(numbers.numbers.at(kRows - 1), kRows - 0.5);
        EXPECT_EQ(codes.text(0), "C0000000");
        EXPECT_EQ(codes.text(kRows - 1), "C0299999");
        EXPECT_EQ(codes.width, 8);
    }
}

}  // namespace
