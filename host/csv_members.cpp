// CSV members of the host's data sets (csv_members.h).
#include "host/csv_members.h"

#include <csv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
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

// An ISO date YYYY-MM-DD (four or five year digits) as its day number.
bool iso_date(std::string_view text, double* value) {
    const std::size_t dash = text.find('-');
    if (dash != 4 && dash != 5) return false;
    if (text.size() != dash + 6 || text[dash + 3] != '-') return false;
    const std::string_view year = text.substr(0, dash), month = text.substr(dash + 1, 2),
                           day = text.substr(dash + 4, 2);
    if (!all_digits(year) || !all_digits(month) || !all_digits(day)) return false;
    std::int64_t days = 0;
    if (!host_calendar::days_of_date(to_int(year), to_int(month), to_int(day), &days)) return false;
    *value = static_cast<double>(days);
    return true;
}

// An ISO datetime YYYY-MM-DDTHH:MM:SS as seconds.
bool iso_datetime(std::string_view text, double* value) {
    const std::size_t t = text.find('T');
    if (t == std::string_view::npos || text.size() != t + 9) return false;
    double day = 0;
    if (!iso_date(text.substr(0, t), &day)) return false;
    const std::string_view time = text.substr(t + 1);
    if (time[2] != ':' || time[5] != ':') return false;
    const std::string_view h = time.substr(0, 2), m = time.substr(3, 2), s = time.substr(6, 2);
    if (!all_digits(h) || !all_digits(m) || !all_digits(s)) return false;
    if (to_int(h) > 23 || to_int(m) > 59 || to_int(s) > 59) return false;
    *value = day * 86400.0 + to_int(h) * 3600.0 + to_int(m) * 60.0 + to_int(s);
    return true;
}

// The number a cell holds, or false when the cell is text.
bool numeric_cell(const std::string& cell, double* value) {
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
    if (iso_date(cell, value) || iso_datetime(cell, value)) return true;
    const char first = cell[0];
    if (!((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.')) return false;
    errno = 0;
    char* end = nullptr;
    const double number = std::strtod(cell.c_str(), &end);
    if (end != cell.c_str() + cell.size() || errno == ERANGE || !std::isfinite(number)) return false;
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

struct CsvRows {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
};

void csv_field(void* data, std::size_t length, void* out) {
    auto* rows = static_cast<CsvRows*>(out);
    rows->row.emplace_back(static_cast<const char*>(data), data != nullptr ? length : 0);
}

void csv_row(int, void* out) {
    auto* rows = static_cast<CsvRows*>(out);
    rows->rows.push_back(std::move(rows->row));
    rows->row.clear();
}

}  // namespace

int read_csv_member(const std::string& text, CsvMember* member) {
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) return DATASET_UNREADABLE;
    CsvRows rows;
    const std::size_t used = csv_parse(&parser, text.data(), text.size(), csv_field, csv_row, &rows);
    const bool parsed = used == text.size() && csv_fini(&parser, csv_field, csv_row, &rows) == 0;
    csv_free(&parser);
    if (!parsed || rows.rows.empty()) return DATASET_UNREADABLE;

    const std::vector<std::string>& header = rows.rows[0];
    for (const std::string& cell : header) {
        CsvColumn column;
        const std::size_t colon = cell.find(':');
        column.name = cell.substr(0, colon);
        if (!valid_variable_name(column.name)) return DATASET_UNREADABLE;
        if (colon != std::string::npos && !parse_format(std::string_view(cell).substr(colon + 1), &column)) {
            return DATASET_UNREADABLE;
        }
        member->columns.push_back(std::move(column));
    }
    const std::size_t width = header.size();
    for (std::size_t r = 1; r < rows.rows.size(); ++r) {
        std::vector<std::string>& row = rows.rows[r];
        if (row.size() == 1 && row[0].empty() && width > 1) continue;  // a blank line
        if (row.size() != width) return DATASET_UNREADABLE;
        for (std::size_t c = 0; c < width; ++c) member->columns[c].texts.push_back(std::move(row[c]));
    }
    member->rows = static_cast<std::int64_t>(member->columns.empty() ? 0 : member->columns[0].texts.size());
    for (CsvColumn& column : member->columns) {
        column.numbers.resize(column.texts.size());
        for (std::size_t i = 0; i < column.texts.size() && column.numeric; ++i) {
            column.numeric = numeric_cell(column.texts[i], &column.numbers[i]);
        }
        if (!column.numeric) {
            column.numbers.clear();
            for (const std::string& cell : column.texts) column.width = std::max<int>(column.width, static_cast<int>(cell.size()));
        }
    }
    return 0;
}

}  // namespace refhost
