// CSV members of the host's data sets (csv_members.h).
#include "host/csv_members.h"

#include <csv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "frame/missing.h"
#include "host/datasets.h"
#include "host/host_calendar.h"
#include "host/service_support.h"

namespace refhost {

namespace {

// ---- Cells ---------------------------------------------------------------------------

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int to_int(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

// The number written by the `count` digits at `at`, or -1 when one of them is no digit.
int digits_at(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
        if (digit > 9) return -1;
        value = value * 10 + static_cast<int>(digit);
    }
    return value;
}

// The fields of a cell written as an ISO date YYYY-MM-DD (four or five year digits) or an
// ISO datetime YYYY-MM-DDTHH:MM:SS, not yet checked against the calendar; false when the
// cell is not written so.
struct IsoFields {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    bool has_time = false;
};

bool iso_fields(std::string_view text, IsoFields* fields) {
    if (text.size() >= 19 && text[text.size() - 9] == 'T') {
        const std::string_view time = text.substr(text.size() - 8);
        if (time[2] != ':' || time[5] != ':') return false;
        fields->hour = digits_at(time, 0, 2);
        fields->minute = digits_at(time, 3, 2);
        fields->second = digits_at(time, 6, 2);
        if (fields->hour < 0 || fields->minute < 0 || fields->second < 0) return false;
        fields->has_time = true;
        text = text.substr(0, text.size() - 9);
    }
    const std::size_t dash = text.size() == 10 ? 4 : text.size() == 11 ? 5 : 0;
    if (dash == 0 || text[dash] != '-' || text[dash + 3] != '-') return false;
    fields->year = digits_at(text, 0, dash);
    fields->month = digits_at(text, dash + 1, 2);
    fields->day = digits_at(text, dash + 4, 2);
    return fields->year >= 0 && fields->month >= 0 && fields->day >= 0;
}

// The value of an ISO date (its day number) or datetime (its seconds), or false when the
// calendar has no such date or time.
bool iso_value(const IsoFields& fields, double* value) {
    std::int64_t days = 0;
    if (!host_calendar::days_of_date(fields.year, fields.month, fields.day, &days)) return false;
    if (!fields.has_time) {
        *value = static_cast<double>(days);
        return true;
    }
    if (fields.hour > 23 || fields.minute > 59 || fields.second > 59) return false;
    *value = static_cast<double>(days) * 86400.0 + fields.hour * 3600.0 + fields.minute * 60.0 + fields.second;
    return true;
}

// A cell as a note quotes it: at most 60 bytes, cut before a UTF-8 character that would
// not fit, with "..." after a cut.
std::string quoted_cell(std::string_view cell) {
    constexpr std::size_t kMost = 60;
    if (cell.size() <= kMost) return std::string(cell);
    std::size_t cut = kMost;
    while (cut > 0 && (static_cast<unsigned char>(cell[cut]) & 0xC0) == 0x80) --cut;
    return std::string(cell.substr(0, cut)) + "...";
}

// Whether a cell holds a blank between other characters: "NEW YEAR", not " NEW" or "NEW ".
// Most cells hold no blank at all, which the first search tells.
bool blank_inside(std::string_view cell) {
    const char* text = cell.data();
    const void* hit = cell.empty() ? nullptr : std::memchr(text, ' ', cell.size());
    if (hit == nullptr) return false;
    std::size_t end = cell.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    const auto first = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
    // A first blank after other characters is inside when any other character follows it.
    if (first > 0) return first < end;
    std::size_t i = 0;
    while (i < end && text[i] == ' ') ++i;
    for (; i < end; ++i) {
        if (text[i] == ' ') return true;
    }
    return false;
}

// What a cell is: a number (*value, also a missing value, a date or a datetime), a cell
// written as an ISO date or datetime that the calendar does not have, or text.
enum class CellKind { Number, NoCalendarDate, Text };

// Plain decimal numbers take the fast path of from_chars; whatever it refuses
// (hexadecimal, a value out of range or subnormal ...) is judged by strtod, so that the
// answer is strtod's in every case. A cell too small for a normal double is still a number
// (strtod's subnormal or zero); one too large for any double is text.
CellKind cell_kind(std::string_view cell, double* value) {
    if (cell.empty() || cell == ".") {
        *value = MISSING;
        return CellKind::Number;
    }
    if (cell.size() == 2 && cell[0] == '.') {
        const char c = cell[1];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
            *value = missing_for_code(static_cast<std::uint16_t>(c));
            return CellKind::Number;
        }
    }
    // A date has its first dash after four or five year digits.
    if (IsoFields fields; cell.size() >= 10 && (cell[4] == '-' || cell[5] == '-') && iso_fields(cell, &fields)) {
        return iso_value(fields, value) ? CellKind::Number : CellKind::NoCalendarDate;
    }
    const char first = cell[0];
    if (!((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.')) return CellKind::Text;
    const char* begin = cell.data() + (first == '+' ? 1 : 0);  // from_chars takes no plus sign
    const char* end = cell.data() + cell.size();
    if (begin < end && *begin != '+' && (first == '-' || *begin != '-')) {
        double number = 0;
        const auto [stop, error] = std::from_chars(begin, end, number);
        if (error == std::errc() && stop == end && std::isfinite(number) &&
            (number == 0 || std::fabs(number) >= std::numeric_limits<double>::min())) {
            *value = number;
            return CellKind::Number;
        }
    }
    const std::string text(cell);
    errno = 0;
    char* stop = nullptr;
    const double number = std::strtod(text.c_str(), &stop);
    if (stop != text.c_str() + text.size() || !std::isfinite(number)) return CellKind::Text;
    *value = number;
    return CellKind::Number;
}

// "DATE9." -> DATE, 9, 0; "F10.2" -> F, 10, 2; "DATETIME" -> DATETIME, 0, 0.
bool parse_format(std::string_view text, CsvColumn* column) {
    std::size_t i = 0;
    while (i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z') ||
                               text[i] == '_' || text[i] == '$')) {
        ++i;
    }
    if (i == 0 || i > 32) return false;
    column->format = upper(text.substr(0, i));
    std::size_t j = i;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j - i > 4) return false;
    column->format_width = static_cast<std::int16_t>(to_int(text.substr(i, j - i)));
    if (j == text.size()) return true;
    if (text[j] != '.') return false;
    const std::string_view decimals = text.substr(j + 1);
    if (decimals.size() > 2 || (!decimals.empty() && !all_digits(decimals))) return false;
    column->format_decimals = static_cast<std::int16_t>(to_int(decimals));
    return true;
}

// ---- CSV -----------------------------------------------------------------------------

// A member is built cell by cell as the CSV library hands the cells over, straight into
// its columns: a numeric cell as its double, a text cell appended to its column's bytes.
// No row is kept, so the member takes little more than its values. A column that turns
// out to be text after numeric rows has lost those rows' texts: the text is then read a
// second time, with the text columns known from the start. The text is handed to the
// library line by line, each line ended as the library ends a row (LF, CR or CR LF), so
// that each cell knows its line for the host's notes.
class MemberBuilder {
public:
    MemberBuilder(CsvMember* member, const std::vector<bool>* text_columns)
        : member_(member), text_columns_(text_columns) {}

    static void on_field(void* data, std::size_t length, void* self) {
        static_cast<MemberBuilder*>(self)->field(static_cast<const char*>(data), data != nullptr ? length : 0);
    }
    static void on_row(int, void* self) { static_cast<MemberBuilder*>(self)->row(); }

    // Hands a piece of the text to the parser, line by line: false (with the problem kept)
    // when the text is no CSV there or a cell spoils the member.
    bool feed(csv_parser* parser, const char* text, std::size_t size) {
        const char* piece = text;
        const char* const end = text + size;
        const bool quotes = std::memchr(text, '"', size) != nullptr;
        const bool carriage_returns = std::memchr(text, '\r', size) != nullptr;
        while (piece < end && !failed_) {
            // The LF of a CR LF whose CR ended the previous piece of the text ends no line.
            const bool second_half = after_cr_ && *piece == '\n';
            const char* stop = second_half ? piece + 1 : line_end(piece, end, carriage_returns);
            const bool ends_line = !second_half && (stop[-1] == '\n' || stop[-1] == '\r');
            after_cr_ = stop[-1] == '\r';
            const auto length = static_cast<std::size_t>(stop - piece);
            // A quote count that turns odd opens a quoted cell on this line (in CSV that the
            // library accepts, quotes inside a quoted cell come in pairs).
            if (quotes) {
                const bool was_open = quotes_odd_;
                quotes_odd_ = quotes_odd_ != (std::count(piece, stop, '"') % 2 == 1);
                if (quotes_odd_ && !was_open) quote_line_ = line_;
            }
            const std::size_t parsed = csv_parse(parser, piece, length, on_field, on_row, this);
            if (parsed != length && !failed_) {
                if (csv_error(parser) != CSV_EPARSE) {
                    fail(0, "there is not enough memory to read a cell");
                } else if (piece[parsed] == '"') {
                    fail(line_, "a quote stands inside a cell that does not begin with one");
                } else {
                    fail(line_, "text follows the quote that closes a quoted cell (a quote inside one is written twice)");
                }
            }
            if (ends_line) ++line_;
            piece = stop;
        }
        return !failed_;
    }

    // Where the line that begins at `piece` ends: just after its LF, its CR LF or a CR that
    // no LF follows, as the CSV library ends a row; `end` when the text in hand ends first.
    // Only a text with a CR in it is searched for one.
    static const char* line_end(const char* piece, const char* end, bool carriage_returns) {
        const auto* newline = static_cast<const char*>(std::memchr(piece, '\n', static_cast<std::size_t>(end - piece)));
        const char* stop = newline != nullptr ? newline + 1 : end;
        if (carriage_returns) {
            const auto* cr = static_cast<const char*>(std::memchr(piece, '\r', static_cast<std::size_t>(stop - piece)));
            if (cr != nullptr && cr + 1 != newline) return cr + 1;
        }
        return stop;
    }

    // Ends the text: false (with the problem kept) when a quoted cell is never closed.
    bool end(csv_parser* parser) {
        if (failed_) return false;
        if (csv_fini(parser, on_field, on_row, this) != 0 && !failed_) {
            fail(quote_line_, "a quoted cell begins on this line and is never closed");
        }
        return !failed_;
    }

    // 0, or DATASET_UNREADABLE for a text that is no member. The room the columns took
    // beyond their values is kept: in a large block it was never touched, so it holds no
    // memory, and giving it back would copy the values once more.
    int finish() {
        if (!failed_ && in_header_) fail(0, "there is no header row");
        if (failed_) return DATASET_UNREADABLE;
        member_->rows = rows_;
        return 0;
    }

    // Why the text is no member (after a failure).
    const CsvProblem& problem() const { return problem_; }
    void fail(std::int64_t line, std::string reason) {
        if (failed_) return;
        failed_ = true;
        problem_ = {line, std::move(reason)};
    }

    std::int64_t rows() const { return rows_; }

    // Room for about this many rows in every column, so that the columns of a large member
    // do not grow (and copy) step by step.
    void reserve(std::int64_t rows) {
        for (CsvColumn& column : member_->columns) {
            if (column.numeric) {
                column.numbers.reserve(static_cast<std::size_t>(rows));
            } else {
                column.text_ends.reserve(static_cast<std::size_t>(rows));
            }
        }
    }

    // Whether a column turned to text after numeric rows, so that the text must be read
    // again; the text columns are then in *text_columns.
    bool needs_second_pass(std::vector<bool>* text_columns) const {
        if (!turned_late_) return false;
        text_columns->clear();
        for (const CsvColumn& column : member_->columns) text_columns->push_back(!column.numeric);
        return true;
    }

private:
    void field(const char* data, std::size_t length) {
        if (failed_) return;
        if (in_header_) {
            header_.emplace_back(data, length);
            return;
        }
        const std::size_t width = member_->columns.size();
        if (next_ >= width) {
            fail(line_, "the row has more cells than the header's " + std::to_string(width));
            return;
        }
        // A lone empty cell is a blank line when the member has several columns: it is
        // stored only once a second cell of the row shows that it is not.
        if (next_ == 0 && length == 0 && width > 1) {
            first_empty_ = true;
            next_ = 1;
            return;
        }
        if (first_empty_) {
            store(member_->columns[0], std::string_view());
            first_empty_ = false;
        }
        store(member_->columns[next_++], std::string_view(data, length));
    }

    void row() {
        if (failed_) return;
        if (in_header_) {
            in_header_ = false;
            make_columns();
            return;
        }
        const bool blank_line = first_empty_ && next_ == 1;
        first_empty_ = false;
        if (!blank_line) {
            if (next_ != member_->columns.size()) {
                fail(line_, "the row has " + std::to_string(next_) + (next_ == 1 ? " cell" : " cells") +
                                " where the header has " + std::to_string(member_->columns.size()));
            }
            ++rows_;
        }
        next_ = 0;
    }

    void make_columns() {
        for (std::size_t c = 0; c < header_.size(); ++c) {
            const std::string& cell = header_[c];
            CsvColumn column;
            const std::size_t colon = cell.find(':');
            column.name = cell.substr(0, colon);
            if (!valid_variable_name(column.name)) {
                return fail(line_, "the header cell '" + quoted_cell(cell) + "' is no variable name");
            }
            if (colon != std::string::npos && !parse_format(std::string_view(cell).substr(colon + 1), &column)) {
                return fail(line_, "the header cell '" + quoted_cell(cell) + "' names no display format");
            }
            column.names_events = upper(column.name) == "_NAME_" || upper(column.name) == "_KEYNAME_";
            // A "$" format makes the column text from its first cell on.
            column.text_by_format = !column.format.empty() && column.format[0] == '$';
            if (column.text_by_format ||
                (text_columns_ != nullptr && c < text_columns_->size() && (*text_columns_)[c])) {
                column.numeric = false;
            }
            member_->columns.push_back(std::move(column));
        }
        header_.clear();
    }

    void store(CsvColumn& column, std::string_view cell) {
        // Each cell is judged once; a character column stops judging its cells once it has
        // the cell that keeps it text, and one made text by its format judges none.
        if (column.numeric || (column.first_text.line == 0 && !column.text_by_format)) {
            double value = 0;
            const CellKind kind = cell_kind(cell, &value);
            if (column.numeric && kind == CellKind::Number) {
                column.numbers.push_back(value);
                column.holds_values = column.holds_values || cell.size() > 1 || (cell.size() == 1 && cell[0] != '.');
                return;
            }
            // Written as a date that the calendar does not have: a missing value, noted.
            if (column.numeric && kind == CellKind::NoCalendarDate) {
                if (column.bad_dates++ == 0) column.first_bad_date = {line_, quoted_cell(cell)};
                column.numbers.push_back(MISSING);
                column.holds_values = true;
                return;
            }
            if (column.numeric) {
                turned_late_ = turned_late_ || !column.numbers.empty();
                column.numeric = false;
                column.numbers = {};
                column.bad_dates = 0;
                column.first_bad_date = {};
            }
            // The first cell that is neither a number nor written as an ISO date keeps the
            // column text.
            if (kind == CellKind::Text) column.first_text = {line_, quoted_cell(cell)};
        }
        // Offsets are 32-bit: a column of more than 4 GiB of text is no member here.
        if (column.text_bytes.size() + cell.size() > std::numeric_limits<std::uint32_t>::max()) {
            fail(line_, "the column " + column.name + " holds more than 4 GiB of text");
            return;
        }
        if (column.names_events && blank_inside(cell) && column.blank_inside_cells++ == 0) {
            column.first_blank_inside = {line_, quoted_cell(cell)};
            column.first_blank_inside_row = rows_;
        }
        column.text_bytes.append(cell);
        column.text_ends.push_back(static_cast<std::uint32_t>(column.text_bytes.size()));
        column.width = std::max<int>(column.width, static_cast<int>(std::min<std::size_t>(cell.size(), INT_MAX)));
    }

    CsvMember* member_;
    const std::vector<bool>* text_columns_;
    std::vector<std::string> header_;
    bool in_header_ = true;
    bool failed_ = false;
    bool first_empty_ = false;
    bool turned_late_ = false;
    std::size_t next_ = 0;  // the cell of the row that comes next
    std::int64_t rows_ = 0;
    std::int64_t line_ = 1;        // the line of the text being parsed
    bool after_cr_ = false;        // the text handed over so far ends with a CR
    bool quotes_odd_ = false;      // a quoted cell is open
    std::int64_t quote_line_ = 0;  // the line where it began
    CsvProblem problem_;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Parses a member from pieces of its text: read(buffer, capacity) gives the next piece
// (0 at the end, negative on a read error). The byte-order mark that spreadsheet programs
// put before UTF-8 text is skipped. 0, DATASET_UNREADABLE or DATASET_CANNOT_READ, with
// *problem saying why on failure; *again tells whether a column turned to text after
// numeric rows (its text columns are then in *text_columns for a second pass).
template <typename Read>
int parse_member(Read& read, CsvMember* member, const std::vector<bool>* known_text,
                 std::vector<bool>* text_columns, bool* again, CsvProblem* problem) {
    *again = false;
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        *problem = {0, "there is not enough memory to read it"};
        return DATASET_UNREADABLE;
    }
    MemberBuilder builder(member, known_text);
    int status = 0;
    bool first = true;
    bool reserved = false;
    std::uint64_t consumed = 0;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        std::size_t filled = 0;
        // The first piece holds at least the mark's three bytes, when the text has them.
        do {
            const long got = read(buffer.data() + filled, buffer.size() - filled);
            if (got < 0) {
                status = DATASET_CANNOT_READ;
                *problem = {0, std::string("reading it failed: ") + std::strerror(errno)};
            }
            if (got <= 0) break;
            filled += static_cast<std::size_t>(got);
        } while (first && filled < kByteOrderMark.size());
        if (status != 0 || filled == 0) break;
        std::size_t skip = 0;
        if (first && std::string_view(buffer.data(), filled).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
            skip = kByteOrderMark.size();
        }
        first = false;
        if (!builder.feed(&parser, buffer.data() + skip, filled - skip)) {
            status = DATASET_UNREADABLE;
            break;
        }
        // After the first piece, room for the rows the whole text will hold at that rate.
        consumed += filled;
        if (!reserved && builder.rows() > 0) {
            reserved = true;
            const std::uint64_t total = read.size();
            if (total > consumed) {
                const auto rows = static_cast<std::uint64_t>(builder.rows());
                builder.reserve(static_cast<std::int64_t>(std::min(rows * total / consumed + rows / 16, total / 2)));
            }
        }
    }
    if (status == 0 && !builder.end(&parser)) status = DATASET_UNREADABLE;
    csv_free(&parser);
    if (status == 0) status = builder.finish();
    if (status == DATASET_UNREADABLE) *problem = builder.problem();
    *again = status == 0 && text_columns != nullptr && builder.needs_second_pass(text_columns);
    return status;
}

// A member from a source of its text that can start again: source(buffer, capacity) reads
// on, source.rewind() starts again (false when it cannot).
template <typename Source>
int read_member(Source& source, CsvMember* member, CsvProblem* problem) {
    CsvProblem ignored;
    if (problem == nullptr) problem = &ignored;
    std::vector<bool> text_columns;
    bool again = false;
    int status = parse_member(source, member, nullptr, &text_columns, &again, problem);
    if (again) {
        *member = CsvMember{};
        if (!source.rewind()) {
            *problem = {0, std::string("it cannot be read a second time: ") + std::strerror(errno)};
            return DATASET_CANNOT_READ;
        }
        status = parse_member(source, member, &text_columns, nullptr, &again, problem);
    }
    return status;
}

// The text of a WORK member, in memory.
class TextSource {
public:
    explicit TextSource(std::string_view text) : text_(text) {}
    long operator()(char* buffer, std::size_t capacity) {
        const std::size_t n = std::min(capacity, text_.size() - at_);
        std::memcpy(buffer, text_.data() + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }
    bool rewind() {
        at_ = 0;
        return true;
    }
    std::uint64_t size() const { return text_.size(); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// An open member file.
class FileSource {
public:
    explicit FileSource(int fd) : fd_(fd) {}
    long operator()(char* buffer, std::size_t capacity) {
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, capacity);
            if (got >= 0 || errno != EINTR) return static_cast<long>(got);
        }
    }
    bool rewind() { return ::lseek(fd_, 0, SEEK_SET) == 0; }
    std::uint64_t size() const {
        struct stat status {};
        return ::fstat(fd_, &status) == 0 && status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    }

private:
    int fd_;
};

}  // namespace

int read_csv_member(std::string_view text, CsvMember* member, CsvProblem* problem) {
    TextSource source(text);
    return read_member(source, member, problem);
}

int read_csv_member_file(int fd, CsvMember* member, CsvProblem* problem) {
    FileSource source(fd);
    return read_member(source, member, problem);
}

std::string format_text(std::string_view name, int width, int decimals) {
    std::string text(name);
    if (width > 0) text += std::to_string(width);
    text += '.';
    if (decimals > 0) text += std::to_string(decimals);
    return text;
}

std::size_t CsvMember::bytes() const {
    std::size_t total = 0;
    for (const CsvColumn& column : columns) {
        total += column.numbers.capacity() * sizeof(double) + column.text_bytes.capacity() +
                 column.text_ends.capacity() * sizeof(std::uint32_t);
    }
    return total;
}

}  // namespace refhost
