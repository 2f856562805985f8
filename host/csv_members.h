// The CSV members of the host's data sets (csv_members.cpp): a member's text read into
// typed columns.
//
// A member is RFC 4180 CSV in UTF-8 with a header row, read with the CSV library. A header
// cell names a variable ([A-Z_][A-Z0-9_]{0,31}, any case) and may name a display format
// after a colon ("BEGIN:DATE9."). A column is numeric when every cell is a number, empty,
// ".", a special missing value (".A" to ".Z", "._"), an ISO date ("2021-12-25", read as its
// day number) or an ISO datetime ("2021-12-25T10:00:00", read as seconds); otherwise it is
// character, as wide as its longest cell. A format that begins with "$" ("_NAME_:$32.")
// makes the column character whatever its cells, so that texts that look like numbers
// (names such as 2021) stay texts. A cell written as an ISO date or datetime that is
// no date or time of the calendar (1500-06-01, 2021-02-30, 20001-01-01, 2021-06-01T25:00:00)
// is a missing value of a numeric column, not a reason to make the column text; the column
// keeps how many such cells it has and the first of them, for the host's note. A character
// column named _NAME_ or _KEYNAME_ likewise counts its cells that hold a blank between
// other characters (the names of an event data set, which are read up to the first blank).
// A blank line
// among the rows of a member of more than one column is skipped; any other row must have as
// many cells as the header.
//
// Lines are counted as the CSV library ends rows: a line ends with LF, CR or CR LF, inside
// a quoted cell too.
//
// A member is read in one pass, each cell going straight into its column as the CSV
// library hands it over; only a column that turns out to be text after numeric rows makes
// the text be read a second time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/large_blocks.h"

namespace refhost {

// A cell of a member's text: its line (1-based, where the cell ends) and its text.
struct CsvCell {
    std::int64_t line = 0;   // 0: no such cell
    std::string text;
};

// A column keeps its values in one block per kind, never a string per cell: a numeric
// column its doubles, a character column its cells' bytes one after another with where
// each ends. A member thus takes about as much memory as its text or less.
struct CsvColumn {
    std::string name;
    bool numeric = true;
    int width = 1;                      // bytes of a character column
    std::string format;                 // display format name, upper case
    std::int16_t format_width = 0;
    std::int16_t format_decimals = 0;
    std::vector<double, LargeBlockAllocator<double>> numbers;  // numeric: one per row
    std::basic_string<char, std::char_traits<char>, LargeBlockAllocator<char>> text_bytes;
    std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>> text_ends;
    // A numeric column: its cells written as an ISO date or datetime that is no date of the
    // calendar, read as missing values; how many, and the first of them.
    std::int64_t bad_dates = 0;
    CsvCell first_bad_date;
    // A numeric column: whether a cell holds more than nothing (empty or "."); a column of
    // only such cells reads alike as numbers and as texts.
    bool holds_values = false;
    // A character column: its first cell that is neither a number, a missing value nor
    // written as an ISO date or datetime (none when its format made it character).
    CsvCell first_text;
    bool text_by_format = false;        // its format begins with "$"
    // A character column that names events (_NAME_ or _KEYNAME_, in any case): how many of
    // its cells hold a blank between other characters ("NEW YEAR"; blanks only before or
    // after the rest do not count), and the first of them with its row (0-based), for the
    // host's note on names read up to their first blank. Other columns count none.
    bool names_events = false;
    std::int64_t blank_inside_cells = 0;
    CsvCell first_blank_inside;
    std::int64_t first_blank_inside_row = 0;

    // The cell of a character column in a row (0-based).
    std::string_view text(std::size_t row) const {
        const std::size_t begin = row == 0 ? 0 : text_ends[row - 1];
        return std::string_view(text_bytes.data() + begin, text_ends[row] - begin);
    }
};

// A display format as a header cell names it after the colon: "DATE9.", "F10.2", "$32.",
// "DATETIME." for a format without a width.
std::string format_text(std::string_view name, int width, int decimals);

// A member's parsed content, shared by every open of it until the member changes.
struct CsvMember {
    std::vector<CsvColumn> columns;
    std::int64_t rows = 0;

    // The bytes its columns hold (room taken included).
    std::size_t bytes() const;
};

// What kept a member from being read: the line of its text to blame (1-based; 0 when no
// line is) and why, in words ("a quoted cell begins on this line and is never closed").
struct CsvProblem {
    std::int64_t line = 0;
    std::string reason;
};

// Reads a member's CSV text into columns: 0, or DATASET_UNREADABLE when the text is not
// CSV, has no header or a row of another width, or a header cell is no variable name or
// names no format. A UTF-8 byte-order mark before the header is skipped. On failure
// *problem (when given) says what in the text could not be read.
int read_csv_member(std::string_view text, CsvMember* member, CsvProblem* problem = nullptr);

// The same from an open file, read piece by piece from its start; DATASET_CANNOT_READ
// when reading it fails.
int read_csv_member_file(int fd, CsvMember* member, CsvProblem* problem = nullptr);

}  // namespace refhost
