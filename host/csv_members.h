// The CSV members of the host's data sets (csv_members.cpp): a member's text read into
// typed columns.
//
// A member is RFC 4180 CSV in UTF-8 with a header row, read with the CSV library. A header
// cell names a variable ([A-Z_][A-Z0-9_]{0,31}, any case) and may name a display format
// after a colon ("BEGIN:DATE9."). A column is numeric when every cell is a number, empty,
// ".", a special missing value (".A" to ".Z", "._"), an ISO date ("2021-12-25", read as its
// day number) or an ISO datetime ("2021-12-25T10:00:00", read as seconds); otherwise it is
// character, as wide as its longest cell. A blank line among the rows of a member of more
// than one column is skipped; any other row must have as many cells as the header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace refhost {

struct CsvColumn {
    std::string name;
    bool numeric = true;
    int width = 1;                      // bytes of a character column
    std::string format;                 // display format name, upper case
    std::int16_t format_width = 0;
    std::int16_t format_decimals = 0;
    std::vector<double> numbers;        // numeric cells
    std::vector<std::string> texts;     // cells as read
};

// A member's parsed content, shared by every open of it until the member changes.
struct CsvMember {
    std::vector<CsvColumn> columns;
    std::int64_t rows = 0;
};

// Reads a member's CSV text into columns: 0, or DATASET_UNREADABLE when the text is not
// CSV, has no header or a row of another width, or a header cell is no variable name or
// names no format.
int read_csv_member(const std::string& text, CsvMember* member);

}  // namespace refhost
