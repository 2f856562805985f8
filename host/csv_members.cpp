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

// An ISO date YYYY-MM-DD (four or five year digits) as its day number.
bool iso_date(std::string_view text, double* value) {
    const std::size_t dash = text.size() == 10 ? 4 : text.size() == 11 ? 5 : 0;
    if (dash == 0 || text[dash] != '-' || text[dash + 3] != '-') return false;
    const int year = digits_at(text, 0, dash), month = digits_at(text, dash + 1, 2), day = digits_at(text, dash + 4, 2);
    std::int64_t days = 0;
    if (year < 0 || month < 0 || day < 0 || !host_calendar::days_of_date(year, month, day, &days)) return false;
    *value = static_cast<double>(days);
    return true;
}

// An ISO datetime YYYY-MM-DDTHH:MM:SS as seconds.
bool iso_datetime(std::string_view text, double* value) {
    if (text.size() < 19 || text[text.size() - 9] != 'T') return false;
    const std::string_view time = text.substr(text.size() - 8);
    double day = 0;
    if (time[2] != ':' || time[5] != ':' || !iso_date(text.substr(0, text.size() - 9), &day)) return false;
    const int h = digits_at(time, 0, 2), m = digits_at(time, 3, 2), s = digits_at(time, 6, 2);
    if (h < 0 || m < 0 || s < 0 || h > 23 || m > 59 || s > 59) return false;
    *value = day * 86400.0 + h * 3600.0 + m * 60.0 + s;
    return true;
}

// The number a cell holds, or false when the cell is text. Plain decimal numbers take the
// fast path of from_chars; whatever it refuses (hexadecimal, a value out of range or
// subnormal ...) is judged by strtod, so that the answer is strtod's in every case. A cell
// too small for a normal double is still a number (strtod's subnormal or zero); one too
// large for any double is text.
bool numeric_cell(std::string_view cell, double* value) {
    if (cell.empty() || cell == ".") {
        *value = MISSING;
        return true;
    }
    if (cell.size() == 2 && cell[0] == '.') {
        const char c = cell[1];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
            *value = missing_for_code(static_cast<std::uint16_t>(c));
            return true;
        }
    }
    // A date has its first dash after four or five year digits.
    if (cell.size() >= 10 && (cell[4] == '-' || cell[5] == '-') && (iso_date(cell, value) || iso_datetime(cell, value))) {
        return true;
    }
    const char first = cell[0];
    if (!((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.')) return false;
    const char* begin = cell.data() + (first == '+' ? 1 : 0);  // from_chars takes no plus sign
    const char* end = cell.data() + cell.size();
    if (begin < end && *begin != '+' && (first == '-' || *begin != '-')) {
        double number = 0;
        const auto [stop, error] = std::from_chars(begin, end, number);
        if (error == std::errc() && stop == end && std::isfinite(number) &&
            (number == 0 || std::fabs(number) >= std::numeric_limits<double>::min())) {
            *value = number;
            return true;
        }
    }
    const std::string text(cell);
    errno = 0;
    char* stop = nullptr;
    const double number = std::strtod(text.c_str(), &stop);
    if (stop != text.c_str() + text.size() || !std::isfinite(number)) return false;
    *value = number;
    return true;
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
// second time, with the text columns known from the start.
class MemberBuilder {
public:
    MemberBuilder(CsvMember* member, const std::vector<bool>* text_columns)
        : member_(member), text_columns_(text_columns) {}

    static void on_field(void* data, std::size_t length, void* self) {
        static_cast<MemberBuilder*>(self)->field(static_cast<const char*>(data), data != nullptr ? length : 0);
    }
    static void on_row(int, void* self) { static_cast<MemberBuilder*>(self)->row(); }

    // 0, or DATASET_UNREADABLE for a text that is no member. The room the columns took
    // beyond their values is kept: in a large block it was never touched, so it holds no
    // memory, and giving it back would copy the values once more.
    int finish() {
        if (failed_ || in_header_) return DATASET_UNREADABLE;
        member_->rows = rows_;
        return 0;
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
            failed_ = true;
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
            failed_ = !make_columns();
            return;
        }
        const bool blank_line = first_empty_ && next_ == 1;
        first_empty_ = false;
        if (!blank_line) {
            if (next_ != member_->columns.size()) failed_ = true;
            ++rows_;
        }
        next_ = 0;
    }

    bool make_columns() {
        for (std::size_t c = 0; c < header_.size(); ++c) {
            const std::string& cell = header_[c];
            CsvColumn column;
            const std::size_t colon = cell.find(':');
            column.name = cell.substr(0, colon);
            if (!valid_variable_name(column.name)) return false;
            if (colon != std::string::npos && !parse_format(std::string_view(cell).substr(colon + 1), &column)) {
                return false;
            }
            if (text_columns_ != nullptr && c < text_columns_->size() && (*text_columns_)[c]) column.numeric = false;
            member_->columns.push_back(std::move(column));
        }
        header_.clear();
        return true;
    }

    void store(CsvColumn& column, std::string_view cell) {
        if (column.numeric) {
            double value = 0;
            if (numeric_cell(cell, &value)) {
                column.numbers.push_back(value);
                return;
            }
            turned_late_ = turned_late_ || !column.numbers.empty();
            column.numeric = false;
            column.numbers = {};
        }
        // Offsets are 32-bit: a column of more than 4 GiB of text is no member here.
        if (column.text_bytes.size() + cell.size() > std::numeric_limits<std::uint32_t>::max()) {
            failed_ = true;
            return;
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
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Parses a member from pieces of its text: read(buffer, capacity) gives the next piece
// (0 at the end, negative on a read error). The byte-order mark that spreadsheet programs
// put before UTF-8 text is skipped. 0, DATASET_UNREADABLE or DATASET_CANNOT_READ; *again
// tells whether a column turned to text after numeric rows (its text columns are then in
// *text_columns for a second pass).
template <typename Read>
int parse_member(Read& read, CsvMember* member, const std::vector<bool>* known_text,
                 std::vector<bool>* text_columns, bool* again) {
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) return DATASET_UNREADABLE;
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
            if (got < 0) status = DATASET_CANNOT_READ;
            if (got <= 0) break;
            filled += static_cast<std::size_t>(got);
        } while (first && filled < kByteOrderMark.size());
        if (status != 0 || filled == 0) break;
        std::size_t skip = 0;
        if (first && std::string_view(buffer.data(), filled).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
            skip = kByteOrderMark.size();
        }
        first = false;
        const std::size_t size = filled - skip;
        if (csv_parse(&parser, buffer.data() + skip, size, MemberBuilder::on_field, MemberBuilder::on_row, &builder) !=
            size) {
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
    if (status == 0 && csv_fini(&parser, MemberBuilder::on_field, MemberBuilder::on_row, &builder) != 0) {
        status = DATASET_UNREADABLE;
    }
    csv_free(&parser);
    if (status == 0) status = builder.finish();
    *again = status == 0 && text_columns != nullptr && builder.needs_second_pass(text_columns);
    return status;
}

// A member from a source of its text that can start again: source(buffer, capacity) reads
// on, source.rewind() starts again (false when it cannot).
template <typename Source>
int read_member(Source& source, CsvMember* member) {
    std::vector<bool> text_columns;
    bool again = false;
    int status = parse_member(source, member, nullptr, &text_columns, &again);
    if (again) {
        *member = CsvMember{};
        if (!source.rewind()) return DATASET_CANNOT_READ;
        status = parse_member(source, member, &text_columns, nullptr, &again);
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

int read_csv_member(std::string_view text, CsvMember* member) {
    TextSource source(text);
    return read_member(source, member);
}

int read_csv_member_file(int fd, CsvMember* member) {
    FileSource source(fd);
    return read_member(source, member);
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
