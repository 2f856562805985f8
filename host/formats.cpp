// The host's formats: names into the host encoding, finding a display format or informat
// by name, writing a value through a display format and reading a text through an
// informat. Dates are on the modules' calendar: Gregorian, except that years divisible by
// 4000 are common years; day 0 is Friday 1 January 1960.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frame/missing.h"
#include "host/host.h"
#include "host/host_calendar.h"

namespace refhost {

namespace {

// ---- Calendar --------------------------------------------------------------------------

using namespace host_calendar;

// Seconds per day, used to split a datetime value into its day and its time of day, and to test
// datetimes against the calendar's day range.
constexpr double kSecondsPerDay = 86400.0;

// A day number resolved to its calendar date; day_of_year drives the ISO week count.
struct Civil {
    std::int64_t year;
    int month;  // 1..12
    int day;    // 1..31
    int day_of_year;  // 1..366
};

// Both fields come from host_calendar, so the modules' leap rule applies here too.
Civil civil_of_day(std::int64_t day) {
    Civil c{};
    date_of_days(day, &c.year, &c.month, &c.day);
    c.day_of_year = day_of_year_of_day(day);
    return c;
}

// Indexed by month - 1; the upper-case abbreviations are also what month_of_abbrev compares
// upper-cased input against.
constexpr const char* kMonthAbbrev[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",
                                         "May",     "June",     "July",      "August",
                                         "September", "October", "November", "December"};
// Indexed directly by weekday_of_day; iso_week_of_day turns that same index 0 into 7 and 1 into 1.
constexpr const char* kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};

// ---- The host's formats ----------------------------------------------------------------

enum class Shape {
    Date,      // 25DEC2021
    Datetime,  // 25DEC2021:10:00:00
    Integer,   // rounded to a whole number
    Number,    // shortest text that reads back, shortened to fit
    MonYY,     // DEC2021
    WeekDatx,  // Saturday, 25 December 2021
    WeekV,     // 2021-W51-06
    YYQC,      // 2021:4
    Year,      // 2021
};

// One row per format name: DATE, DATETIME, D, F, INT and MONYY are both display formats and
// informats, and the rest are display only.
struct HostFormat {
    const char* name;
    Shape shape;
    bool of_datetime;   // the value is a datetime; its date part is shown
    bool display;       // known as a display format ('F')
    bool input;         // known as an informat ('I')
    // default_width is used when a caller asks for width 0, and svc_find_format returns it
    // together with short_width.
    std::int16_t default_width;
    std::int16_t short_width;
};

// Lookup is linear, so the order does not affect matching, but a row's index is part of its
// handle: inserting a row shifts the handles of the rows after it.
constexpr HostFormat kFormats[] = {
    {"BEST", Shape::Number, false, true, false, 12, 12},
    {"D", Shape::Number, false, true, true, 9, 7},
    {"DATE", Shape::Date, false, true, true, 9, 7},
    {"DATETIME", Shape::Datetime, true, true, true, 16, 16},
    {"DTDATE", Shape::Date, true, true, false, 9, 7},
    {"DTMONYY", Shape::MonYY, true, true, false, 7, 5},
    {"DTWEEKV", Shape::WeekV, true, true, false, 9, 7},
    {"DTWKDATX", Shape::WeekDatx, true, true, false, 17, 15},
    {"DTYEAR", Shape::Year, true, true, false, 4, 2},
    {"DTYYQC", Shape::YYQC, true, true, false, 6, 4},
    {"F", Shape::Number, false, true, true, 6, 4},
    {"INT", Shape::Integer, false, true, true, 12, 12},
    {"MONYY", Shape::MonYY, false, true, true, 7, 5},
    {"WEEKDATX", Shape::WeekDatx, false, true, false, 17, 15},
    {"WEEKV", Shape::WeekV, false, true, false, 9, 7},
    {"YEAR", Shape::Year, false, true, false, 4, 2},
    {"YYQC", Shape::YYQC, false, true, false, 6, 4},
};
constexpr int kFormatCount = static_cast<int>(sizeof kFormats / sizeof kFormats[0]);

// A handle carries the kind letter and the row: kind << 16 | (row + 1). 0 is never valid.
constexpr int make_handle(int kind, int row) { return kind << 16 | (row + 1); }

// Checks both the kind letter and the row range, so a display-format handle is refused where an
// informat is required, and 0 always fails. For example, 'I' << 16 | 3 gives kind 'I' and row 2,
// DATE.
const HostFormat* format_of_handle(int handle, int kind) {
    const int row = (handle & 0xFFFF) - 1;
    if ((handle >> 16) != kind || row < 0 || row >= kFormatCount) return nullptr;
    return &kFormats[row];
}

// Pads to two digits; longer values are written in full.
std::string two_digits(std::int64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(v));
    return text;
}

std::string number(std::int64_t v) { return std::to_string(v); }

// ISO-style week of a date (weeks from Monday; week 1 holds the year's first Thursday),
// counted with the modules' leap rule.
struct IsoWeek {
    std::int64_t year;
    int week;
    int weekday;  // 1 Monday .. 7 Sunday
};

// The Thursday of the same Monday-based week decides the week's year and number. Example: Saturday
// 25 Dec 2021 has ISO weekday 6, its Thursday is 23 Dec, day of year 357, so the week is (357 - 1)
// / 7 + 1 = 51.
IsoWeek iso_week_of_day(std::int64_t day) {
    const int iso_weekday = (weekday_of_day(day) + 6) % 7 + 1;
    const std::int64_t thursday = day - iso_weekday + 4;
    const Civil c = civil_of_day(thursday);
    return {c.year, (c.day_of_year - 1) / 7 + 1, iso_weekday};
}

// The candidate texts of a value, longest first; the writer takes the first that fits.
std::vector<std::string> date_texts(Shape shape, std::int64_t day) {
    // value_texts has already checked the day against kFirstDay..kLastDay.
    const Civil c = civil_of_day(day);
    const std::string yyyy = number(c.year);
    // Two-digit forms use year % 100, padded, so 2021 gives 21 and 2000 gives 00.
    const std::string yy = two_digits(c.year % 100);
    const std::string mon = kMonthAbbrev[c.month - 1];
    switch (shape) {
        case Shape::Date:
            // For 25 Dec 2021, the candidates are 25DEC2021, 25DEC21, then 25DEC, the last
            // dropping the year entirely.
            return {two_digits(c.day) + mon + yyyy, two_digits(c.day) + mon + yy,
                    two_digits(c.day) + mon};
        case Shape::MonYY: return {mon + yyyy, mon + yy};
        case Shape::YYQC: {
            // The quarter, 1..4, comes from the month: December gives (12 - 1) / 3 + 1 = 4.
            const std::string q = number((c.month - 1) / 3 + 1);
            return {yyyy + ":" + q, yy + ":" + q};
        }
        case Shape::Year: return {yyyy, yy};
        case Shape::WeekDatx: {
            const std::string weekday = kWeekdayNames[weekday_of_day(day)];
            const std::string month = kMonthNames[c.month - 1];
            const std::string d = number(c.day);
            // For 25 Dec 2021, the candidates are Saturday, 25 December 2021, then Sat, 25 Dec
            // 2021, Sat, 25 Dec 21 and 25 Dec 21; the day of month is not padded here.
            return {weekday + ", " + d + " " + month + " " + yyyy,
                    weekday.substr(0, 3) + ", " + d + " " + month.substr(0, 3) + " " + yyyy,
                    weekday.substr(0, 3) + ", " + d + " " + month.substr(0, 3) + " " + yy,
                    d + " " + month.substr(0, 3) + " " + yy};
        }
        case Shape::WeekV: {
            const IsoWeek w = iso_week_of_day(day);
            const std::string ww = two_digits(w.week);
            const std::string dd = two_digits(w.weekday);
            const std::string wy = number(w.year);
            const std::string wyy = two_digits(w.year % 100);
            // The week's year can differ from the calendar year around New Year. For 25 Dec 2021,
            // the candidates are 2021-W51-06, 2021W5106, 21W5106 and 21W51.
            return {wy + "-W" + ww + "-" + dd, wy + "W" + ww + dd, wyy + "W" + ww + dd,
                    wyy + "W" + ww};
        }
        // The remaining shapes yield no candidates here, which the writer would show as asterisks.
        default: return {};
    }
}

std::vector<std::string> datetime_texts(double value) {
    // floor rather than truncation keeps the time of day non-negative: -1 second gives day -1 and
    // 86399 seconds, 23:59:59 on the day before day 0.
    const double day_value = std::floor(value / kSecondsPerDay);
    const auto day = static_cast<std::int64_t>(day_value);
    const auto seconds = static_cast<std::int64_t>(std::floor(value - day_value * kSecondsPerDay));
    const Civil c = civil_of_day(day);
    const std::string date4 = two_digits(c.day) + kMonthAbbrev[c.month - 1] + number(c.year);
    const std::string date2 = two_digits(c.day) + kMonthAbbrev[c.month - 1] + two_digits(c.year % 100);
    const std::string hh = two_digits(seconds / 3600);
    const std::string mm = two_digits(seconds / 60 % 60);
    const std::string ss = two_digits(seconds % 60);
    // For 25 Dec 2021 at 10:00, the candidates are 25DEC2021:10:00:00, 25DEC21:10:00:00,
    // 25DEC21:10:00, 25DEC21:10 and 25DEC21.
    return {date4 + ":" + hh + ":" + mm + ":" + ss, date2 + ":" + hh + ":" + mm + ":" + ss,
            date2 + ":" + hh + ":" + mm, date2 + ":" + hh, date2};
}

// Shortest text that reads back as the value, then fewer significant digits until it
// fits, but never fewer than the digits before the decimal point.
std::vector<std::string> number_texts(double value) {
    std::vector<std::string> texts;
    char text[40];
    int shortest = 17;
    // Tries 1 to 17 significant digits and keeps the first whose text strtod reads back as exactly
    // the value; 17, the fallback, is enough for any finite double.
    for (int p = 1; p <= 17; ++p) {
        std::snprintf(text, sizeof text, "%.*g", p, value);
        if (std::strtod(text, nullptr) == value) {
            shortest = p;
            break;
        }
    }
    const double magnitude = std::fabs(value);
    // Digits before the point: 1234.5678 has floor(log10) + 1 = 4, and magnitudes below 1 count as
    // one digit.
    const int integer_digits =
        magnitude >= 1 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 1;
    const int fewest = std::min(shortest, std::min(integer_digits, 17));
    // Example 1234.5678: shortest is 8 and fewest 4, giving 1234.5678, 1234.568, 1234.57, 1234.6
    // and 1235, so width 6 takes 1234.6. %g switches to an exponent when the digits cannot hold
    // the integer part, so 1e20 gives only 1e+20.
    for (int p = shortest; p >= fewest; --p) {
        std::snprintf(text, sizeof text, "%.*g", p, value);
        texts.emplace_back(text);
    }
    return texts;
}

std::vector<std::string> value_texts(const HostFormat& format, double value) {
    // NaN and infinities both become a missing-value text: '.' when missing_code_letter gives 0,
    // otherwise '.' followed by that letter.
    if (std::isnan(value) || std::isinf(value)) {
        const char code = missing_code_letter(value);
        return {code == 0 ? std::string(".") : std::string(".") + code};
    }
    switch (format.shape) {
        case Shape::Number: return number_texts(value);
        case Shape::Integer: {
            char text[40];
            // std::round rounds halves away from zero; -0.4 rounds to -0 and prints as -0, which
            // is replaced by 0.
            std::snprintf(text, sizeof text, "%.0f", std::round(value));
            return {std::strcmp(text, "-0") == 0 ? std::string("0") : std::string(text)};
        }
        case Shape::Datetime:
            // Values outside the calendar's day range yield no candidate, so the field fills with
            // asterisks.
            if (value < kFirstDay * kSecondsPerDay || value >= (kLastDay + 1) * kSecondsPerDay) return {};
            return datetime_texts(value);
        default: {
            const double day_value =
                std::floor(format.of_datetime ? value / kSecondsPerDay : value);
            if (day_value < kFirstDay || day_value > kLastDay) return {};
            return date_texts(format.shape, static_cast<std::int64_t>(day_value));
        }
    }
}

// ---- Informats -------------------------------------------------------------------------

int month_of_abbrev(std::string_view text) {
    // Compares the first three characters, upper-cased, with each abbreviation; callers always
    // pass at least three characters. Answers 1..12, or 0 for no match.
    for (int m = 0; m < 12; ++m) {
        bool same = true;
        for (int i = 0; i < 3; ++i) {
            if (std::toupper(static_cast<unsigned char>(text[i])) != kMonthAbbrev[m][i]) same = false;
        }
        if (same) return m + 1;
    }
    return 0;
}

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// 1926 is used when there is no current host or the host sets no cutoff.
int year_cutoff() {
    Host* host = Host::current();
    return host != nullptr && host->year_cutoff().has_value() ? *host->year_cutoff() : 1926;
}

// ddMONyyyy or ddMONyy (1 or 2 day digits); a two-digit year falls into the hundred
// years from the host's year cutoff.
bool read_date(std::string_view text, double* value) {
    std::size_t d = 0;
    while (d < text.size() && d < 2 && text[d] >= '0' && text[d] <= '9') ++d;
    if (d == 0 || text.size() < d + 3 + 2) return false;
    const int day = std::atoi(std::string(text.substr(0, d)).c_str());
    const int month = month_of_abbrev(text.substr(d, 3));
    const std::string_view year_text = text.substr(d + 3);
    // Years of 2, 4 or 5 digits are accepted; 1 or 3 digits, or any non-digit, are refused.
    if (month == 0 || !all_digits(year_text) || year_text.size() > 5 ||
        year_text.size() == 1 || year_text.size() == 3) {
        return false;
    }
    std::int64_t year = std::atoll(std::string(year_text).c_str());
    if (year_text.size() == 2) {
        const int cutoff = year_cutoff();
        // Example with cutoff 1926: 21 becomes 1921, which is below the cutoff, so 2021; 30
        // becomes 1930. The window is always cutoff..cutoff + 99.
        year += cutoff - cutoff % 100;
        if (year < cutoff) year += 100;
    }
    std::int64_t days = 0;
    // days_of_date decides whether the day exists in that month, and a date it refuses fails the
    // read.
    if (!days_of_date(year, month, day, &days)) return false;
    *value = static_cast<double>(days);
    return true;
}

// A date, then ':' and hh[:mm[:ss[.fraction]]].
bool read_datetime(std::string_view text, double* value) {
    // Splits at the first colon, so the date part itself contains none.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    double day = 0;
    if (!read_date(text.substr(0, colon), &day)) return false;
    std::string_view rest = text.substr(colon + 1);
    double parts[3] = {0, 0, 0};
    for (int i = 0; i < 3 && !rest.empty(); ++i) {
        const std::size_t next = rest.find(':');
        const std::string_view part = rest.substr(0, next);
        const std::string part_text(part);
        char* end = nullptr;
        const double v = std::strtod(part_text.c_str(), &end);
        if (part.empty() || end != part_text.c_str() + part_text.size() || v < 0 ||
            (i < 2 && !all_digits(part))) {
            return false;
        }
        parts[i] = v;
        if (next == std::string_view::npos) {
            rest = {};
        } else {
            rest = rest.substr(next + 1);
            // A colon after the seconds starts a fourth part and fails the read.
            if (i == 2) return false;
        }
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] >= 60) return false;
    *value = day * kSecondsPerDay + parts[0] * 3600 + parts[1] * 60 + parts[2];
    return true;
}

bool read_integer(std::string_view text, double* value) {
    std::size_t start = 0;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) start = 1;
    // One optional sign, then 1 to 17 digits; a lone sign fails because all_digits refuses an
    // empty text.
    if (!all_digits(text.substr(start)) || text.size() - start > 17) return false;
    *value = std::strtod(std::string(text).c_str(), nullptr);
    return true;
}

bool read_number(std::string_view text, double* value) {
    const std::string copy(text);
    char* end = nullptr;
    // The whole text must be consumed. strtod's own forms, such as exponents and hexadecimal, are
    // accepted, but nan and infinity are refused.
    const double v = std::strtod(copy.c_str(), &end);
    if (copy.empty() || end != copy.c_str() + copy.size() || std::isnan(v) || std::isinf(v)) {
        return false;
    }
    *value = v;
    return true;
}

std::string_view trimmed(const char* text, int length) {
    // Only space characters are trimmed, not tabs.
    std::string_view view(text, static_cast<std::size_t>(length));
    while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
    while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
    return view;
}

// ---- Services --------------------------------------------------------------------------

// The host encoding of our 8-bit texts is the texts themselves: the name is copied, at
// most as many bytes as the buffer holds.
int svc_transcode_name(const char* name, int length, char* buffer, int* length_in_out) {
    // A negative length means the name is NUL-terminated. The copy is cut to the capacity in
    // *length_in_out, which returns the count copied; no terminator is added.
    if (name == nullptr || buffer == nullptr || length_in_out == nullptr) return -1;
    if (length < 0) length = static_cast<int>(std::strlen(name));
    const int n = std::min(length, std::max(*length_in_out, 0));
    std::memcpy(buffer, name, static_cast<std::size_t>(n));
    *length_in_out = n;
    return 0;
}

// Finds a format ('F') or informat ('I') by its name (blank-padded, any case).
int svc_find_format(TaskContext*, const char* name, int length, int kind,
                    FormatInformation* information, int* handle) {
    if (name == nullptr || handle == nullptr || length <= 0 || (kind != 'F' && kind != 'I')) return 1;
    // Blanks around the name are dropped and letters upper-cased before comparing with the
    // upper-case table names, so 'date    ' finds DATE.
    const std::string_view text = trimmed(name, length);
    for (int row = 0; row < kFormatCount; ++row) {
        const HostFormat& format = kFormats[row];
        // kind selects the column that must be true: display for 'F', input for 'I'.
        if (!(kind == 'F' ? format.display : format.input)) continue;
        const std::size_t n = std::strlen(format.name);
        if (text.size() != n) continue;
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i) {
            same = std::toupper(static_cast<unsigned char>(text[i])) == format.name[i];
        }
        if (!same) continue;
        *handle = make_handle(kind, row);
        if (information != nullptr) {
            information->default_width = format.default_width;
            information->short_width = format.short_width;
        }
        return 0;
    }
    // A name not in the table, or one known only in the other role, such as BEST asked for as 'I',
    // answers 1.
    return 1;
}

// Writes the value through the format into a field of |width| bytes: left-aligned for a
// negative width, right-aligned for a positive one, the format's default width for 0. A
// value that no form of the format fits is shown as asterisks. No terminator is written.
int svc_format_value(double value, int negative_width, int handle, char* buffer) {
    const HostFormat* format = format_of_handle(handle, 'F');
    // INT32_MIN is refused because its absolute value does not fit an int.
    if (format == nullptr || buffer == nullptr || negative_width == INT32_MIN) return -1;
    const bool left = negative_width < 0;
    // Example: DATE at width 7 for 25 Dec 2021 skips 25DEC2021 and writes 25DEC21; width 0 would
    // use 9 and write 25DEC2021.
    const int width = negative_width == 0 ? format->default_width : std::abs(negative_width);
    // Starts as asterisks, so a value with no fitting candidate, or with none at all, fills the
    // field with them.
    std::string text(static_cast<std::size_t>(width), '*');
    for (const std::string& candidate : value_texts(*format, value)) {
        if (candidate.size() <= static_cast<std::size_t>(width)) {
            text = candidate;
            break;
        }
    }
    // text never exceeds width here, so pad cannot wrap; the buffer must hold width bytes.
    const std::size_t pad = static_cast<std::size_t>(width) - text.size();
    if (left) {
        text.append(pad, ' ');
    } else {
        text.insert(0, pad, ' ');
    }
    std::memcpy(buffer, text.data(), text.size());
    return 0;
}

// Reads a text (blanks around it ignored) through an informat: 0 with the value, nonzero
// when the text is not of the informat's form. An empty text or "." reads as missing.
int svc_informat_value(const char* text, int length, int, int handle, double* value) {
    const HostFormat* format = format_of_handle(handle, 'I');
    // A null text is allowed only with a non-positive length, which reads as empty.
    if (format == nullptr || value == nullptr || (text == nullptr && length > 0)) return -1;
    const std::string_view view = length > 0 ? trimmed(text, length) : std::string_view{};
    // An empty or blank-only text and a lone '.' both read as the plain missing value before the
    // informat is consulted.
    if (view.empty() || view == ".") {
        *value = MISSING;
        return 0;
    }
    // '.' followed by a letter or underscore gives the special missing value for that code,
    // whichever informat is used.
    if (view.size() == 2 && view[0] == '.') {
        const char code = view[1];
        if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || code == '_') {
            *value = missing_for_code(static_cast<std::uint16_t>(code));
            return 0;
        }
    }
    double result = 0;
    bool ok = false;
    switch (format->shape) {
        case Shape::Date: ok = read_date(view, &result); break;
        case Shape::Datetime: ok = read_datetime(view, &result); break;
        case Shape::Integer: ok = read_integer(view, &result); break;
        case Shape::Number: ok = read_number(view, &result); break;
        case Shape::MonYY:
            // MONYY has no day, so 01 is put in front: DEC2021 reads as 1 December 2021.
            ok = read_date(std::string("01") + std::string(view), &result);
            break;
        // Shapes without a reader leave ok false and answer 1.
        default: break;
    }
    if (!ok) return 1;
    *value = result;
    return 0;
}

}  // namespace

// informat must be a NUL-terminated name. Answers -1 when no informat has that name, otherwise the
// status of svc_informat_value, which is 1 for a text not in the informat's form.
int read_with_informat(const char* informat, const char* text, int length, double* value) {
    int handle = 0;
    if (svc_find_format(nullptr, informat, static_cast<int>(std::strlen(informat)), 'I', nullptr,
                        &handle) != 0) {
        return -1;
    }
    return svc_informat_value(text, length, 0, handle, value);
}

// Registers the four services above in the host's service table under their host_ names.
void install_format_services(ServiceTable& table) {
    HOST_INSTALL(table, host_transcode_name, svc_transcode_name);
    HOST_INSTALL(table, host_find_format, svc_find_format);
    HOST_INSTALL(table, host_format_value, svc_format_value);
    HOST_INSTALL(table, host_informat_value, svc_informat_value);
}

}  // namespace refhost
