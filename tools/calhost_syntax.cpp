/*
 * Parses the command-line host's call syntax and formats what it prints. parse_call takes a name
 * and splits the text in parentheses at commas outside quotes, then hands each piece to
 * parse_literal. parse_literal tries, in order, a quoted text, a missing value, a date or
 * datetime, and a plain decimal number. Dates go through day_number, which counts days from 1
 * January 1960 in a Gregorian calendar whose years divisible by 4000 are common; civil_date and
 * the readable_* functions reverse it. Every failing parser fills *reason, quoting the input
 * through excerpt so control bytes stay printable.
 */
#include "tools/calhost_syntax.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "frame/missing.h"
#include "frame/records.h"

namespace calhost {

namespace {

// Both bounds are inclusive; civil_date derives its accepted day range from day_number at 1
// January of kFirstYear and 31 December of kLastYear.
constexpr int kFirstYear = 1582;
constexpr int kLastYear = 20000;
// 2^53: up to it every integer is a double.
constexpr double kLargestExactInteger = 9007199254740992.0;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// The 4000 test must come first, because 4000 also passes the 400-year test: 2000 is leap, 1900
// common, 4000 common.
bool leap_year(int year) {
    if (year % 4000 == 0) return false;
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// month must already be 1 to 12; day_number checks it before calling, so the table is never
// indexed out of range.
int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : kDays[month - 1];
}

// Days from 1 March of year 0 in the proleptic Gregorian calendar (no 4000-year rule).
std::int64_t gregorian_serial(std::int64_t year, int month, int day) {
    // January and February count as the last months of the previous year, so a leap day falls at
    // the end of a counted year.
    year -= month <= 2;
    const std::int64_t era = year / 400;  // year >= 0 here
    const std::int64_t year_of_era = year - era * 400;
    // Months are shifted so that March is 0, and (153*m+2)/5 gives the days before each month:
    // March 0, April 31, May 61. For 25 December, m is 9, giving 1379/5 = 275, plus 24 = 299.
    const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 146097 is the number of days in one 400-year era.
    return era * 146097 + day_of_era;
}

// Inverse of gregorian_serial. The serial must not be negative, because the divisions truncate
// toward zero; civil_date only passes serials from 1582 onward.
void gregorian_from_serial(std::int64_t serial, int* year, int* month, int* day) {
    const std::int64_t era = serial / 146097;
    const std::int64_t day_of_era = serial - era * 146097;
    // Subtracting and adding the days at the 4-, 100- and 400-year leap points (1460, 36524,
    // 146096) makes a division by 365 land on the right year of the era, from 0 to 399.
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // mp counts months from March (0 to 11); the next lines undo the day_of_year formula and move
    // January and February back into the following year.
    const std::int64_t mp = (5 * day_of_year + 2) / 153;
    *day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(year_of_era + era * 400 + (*month <= 2));
}

const std::int64_t kEpoch = gregorian_serial(1960, 1, 1);

// Leap days the 4000-year rule removed before the given date.
int removed_leap_days(int year, int month) { return (year - 1) / 4000 + (year % 4000 == 0 && month > 2); }

// Accepts only ASCII digits: no sign, no blanks, and not empty. On failure *value is left
// untouched. Callers pass at most five digits.
bool parse_fixed_digits(std::string_view text, int* value) {
    if (text.empty()) return false;
    int v = 0;
    for (char c : text) {
        if (!is_digit(c)) return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// "YYYY-MM-DD" (four or five year digits) into a day number.
std::optional<std::int64_t> parse_iso_date(std::string_view text, std::string* reason) {
    // The first dash at index 4 or 5 allows four or five year digits. Requiring a length of
    // exactly first+6 fixes the "-MM-DD" widths, so "2021-1-1" is refused here.
    const std::size_t first = text.find('-');
    if (first == std::string_view::npos || first < 4 || first > 5 || text.size() != first + 6 ||
        text[first + 3] != '-') {
        *reason = "bad date literal '" + excerpt(text) + "' (expected YYYY-MM-DD)";
        return std::nullopt;
    }
    int year = 0, month = 0, day = 0;
    if (!parse_fixed_digits(text.substr(0, first), &year) ||
        !parse_fixed_digits(text.substr(first + 1, 2), &month) ||
        !parse_fixed_digits(text.substr(first + 4, 2), &day)) {
        *reason = "bad date literal '" + excerpt(text) + "' (expected YYYY-MM-DD)";
        return std::nullopt;
    }
    // Checks that the date exists and lies in range: "2021-02-29" and "1581-12-31" fail here,
    // after the format checks have passed.
    std::optional<std::int64_t> n = day_number(year, month, day);
    if (!n) *reason = "date '" + excerpt(text) + "' does not exist or lies outside 1582 to 20000";
    return n;
}

// A decimal number; nothing when the text is not one. A number too large for a double,
// or too close to zero to be told from it, is refused with a reason in words.
std::optional<double> parse_plain_number(std::string_view text, bool* is_number, std::string* reason) {
    *is_number = false;
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    // Only decimal numbers: no "inf", "nan" or hexadecimal forms.
    if (digits.empty() || !(is_digit(digits.front()) || (digits.front() == '.' && digits.size() > 1 &&
                                                         is_digit(digits[1]))))
        return std::nullopt;
    // The filter checks only which characters appear, so "1..2" or "1e" get through; from_chars
    // then stops short of the end, and the check below refuses them.
    for (char c : digits) {
        if (!(is_digit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return std::nullopt;
    }
    // from_chars accepts a leading '-' but not a '+', so the '+' is stripped; written keeps it, so
    // the message quotes the input as typed, for example "+1e400".
    const std::string_view written = text;
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // *is_number stays false on this path, so parse_literal writes its own "bad literal" reason.
    if (end != text.data() + text.size()) return std::nullopt;
    *is_number = true;
    if (error == std::errc::result_out_of_range) {
        // Which way: strtod answers an infinity for a value too large, a value near zero
        // for one too small.
        const std::string copy(text);
        const bool too_large = std::isinf(std::strtod(copy.c_str(), nullptr));
        *reason = "number " + excerpt(written) +
                  (too_large ? " is too large for a double (overflow)"
                             : " is too close to zero for a double (underflow)");
        return std::nullopt;
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

}  // namespace

// The conditions are checked in this order so days_in_month only sees a valid month. For example,
// 2021-12-25 gives 22639 and 4000-02-29 gives nothing.
std::optional<std::int64_t> day_number(int year, int month, int day) {
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(year, month))
        return std::nullopt;
    return gregorian_serial(year, month, day) - kEpoch - removed_leap_days(year, month);
}

bool civil_date(std::int64_t n, int* year, int* month, int* day) {
    // The limits work out to -138061 (1582-01-01) and 6589335 (20000-12-31).
    if (n < *day_number(kFirstYear, 1, 1) || n > *day_number(kLastYear, 12, 31)) return false;
    // Put back the leap days that the 4000-year rule removed, then read the Gregorian date.
    std::int64_t serial = n + kEpoch;
    // Every multiple of 4000 whose 1 March is on or before n adds one day back. day_number(y, 3,
    // 1) is the first day after the dropped 29 February, so from 1 March 8000 onward, two days are
    // added.
    for (int y = 4000; y <= kLastYear; y += 4000) {
        if (n >= *day_number(y, 3, 1)) ++serial;
    }
    gregorian_from_serial(serial, year, month, day);
    return true;
}

std::optional<Literal> parse_literal(std::string_view raw, std::string* reason) {
    const std::string_view text = trim(raw);
    Literal literal;
    if (text.empty()) {
        *reason = "empty argument";
        return std::nullopt;
    }
    const char first = text.front();
    // Either quote may open a text. Two of the opening quote in a row stand for one, so 'it''s'
    // gives it's; the other kind of quote is ordinary text.
    if (first == '"' || first == '\'') {
        std::string value;
        std::size_t i = 1;
        for (;;) {
            if (i >= text.size()) {
                *reason = "unterminated text " + excerpt(text);
                return std::nullopt;
            }
            if (text[i] == first) {
                if (i + 1 < text.size() && text[i + 1] == first) {
                    value += first;
                    i += 2;
                    continue;
                }
                break;
            }
            value += text[i++];
        }
        // i sits on the closing quote, which must be the last character.
        if (i + 1 != text.size()) {
            *reason = "unexpected characters after text " + excerpt(text.substr(0, i + 1));
            return std::nullopt;
        }
        literal.kind = Literal::Kind::Text;
        literal.text = std::move(value);
        return literal;
    }
    // This branch takes only "." or "." followed by one non-digit. ".5" goes on to the number
    // parser, and ".AB" also falls through there and is refused.
    if (first == '.' && (text.size() == 1 || (text.size() == 2 && !is_digit(text[1])))) {
        if (text.size() == 1) {
            literal.number = MISSING;
            return literal;
        }
        const char code = text[1];
        if (is_letter(code) || code == '_') {
            literal.number = missing_for_code(static_cast<std::uint16_t>(code));
            return literal;
        }
        *reason = "bad missing value " + excerpt(text);
        return std::nullopt;
    }
    const std::size_t t = text.find_first_of("Tt");
    // A date needs at least 8 characters, a leading digit and a dash. Excluding e and E keeps
    // exponents such as "1.5e-300" as numbers. Negative values never look like dates, because they
    // do not start with a digit.
    const bool dateish = text.size() >= 8 && is_digit(first) && text.find('-') != std::string_view::npos &&
                         text.find_first_of("eE") == std::string_view::npos;
    if (dateish && t == std::string_view::npos) {
        std::optional<std::int64_t> day = parse_iso_date(text, reason);
        if (!day) return std::nullopt;
        literal.number = static_cast<double>(*day);
        return literal;
    }
    if (dateish) {
        std::optional<std::int64_t> day = parse_iso_date(text.substr(0, t), reason);
        if (!day) return std::nullopt;
        const std::string_view time = text.substr(t + 1);
        int hour = 0, minute = 0;
        // time.size() >= 8 makes indexes 2 and 5 and the two-digit second valid. Hours must be
        // below 24 and minutes below 60; T24:00:00 is refused.
        bool ok = time.size() >= 8 && time[2] == ':' && time[5] == ':' &&
                  parse_fixed_digits(time.substr(0, 2), &hour) &&
                  parse_fixed_digits(time.substr(3, 2), &minute) && hour < 24 && minute < 60;
        double second = 0.0;
        if (ok) {
            std::string_view seconds = time.substr(6);
            // The seconds are two digits, optionally followed by a dot and at least one more
            // character; from_chars must then consume everything, and the value must stay below
            // 60.
            ok = seconds.size() >= 2 && is_digit(seconds[0]) && is_digit(seconds[1]) &&
                 (seconds.size() == 2 || (seconds[2] == '.' && seconds.size() > 3));
            if (ok) {
                const auto [end, error] =
                    std::from_chars(seconds.data(), seconds.data() + seconds.size(), second);
                ok = error == std::errc() && end == seconds.data() + seconds.size() && second < 60.0;
            }
        }
        if (!ok) {
            *reason = "bad datetime literal '" + excerpt(text) + "' (expected YYYY-MM-DDTHH:MM:SS)";
            return std::nullopt;
        }
        // The result is seconds from midnight on 1 January 1960: 1959-12-31T23:59:59 gives -86400
        // + 86399 = -1.
        literal.number = static_cast<double>(*day) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
        return literal;
    }
    bool is_number = false;
    if (std::optional<double> number = parse_plain_number(text, &is_number, reason)) {
        literal.number = *number;
        return literal;
    }
    // A number that failed from_chars (out of range) already has its own reason.
    if (is_number) return std::nullopt;
    *reason = "bad literal " + excerpt(text);
    return std::nullopt;
}

std::optional<ParsedCall> parse_call(std::string_view raw, std::string* reason) {
    const std::string_view line = trim(raw);
    std::size_t i = 0;
    while (i < line.size() && (is_letter(line[i]) || line[i] == '_' || (i > 0 && is_digit(line[i])))) ++i;
    if (i == 0) {
        *reason = "expected a function name in '" + excerpt(line) + "'";
        return std::nullopt;
    }
    ParsedCall call;
    call.name = std::string(line.substr(0, i));
    std::string_view rest = trim(line.substr(i));
    if (rest.empty() || rest.front() != '(') {
        *reason = "expected '(' after " + excerpt(call.name);
        return std::nullopt;
    }
    rest.remove_prefix(1);
    // Split at commas outside quotes; a doubled quote closes and reopens, so it needs no care.
    std::vector<std::string_view> pieces;
    char quote = 0;
    std::size_t start = 0, close = std::string_view::npos;
    // Scanning ends at the first ')' outside quotes. A doubled quote simply closes and reopens, as
    // the comment above notes.
    for (std::size_t k = 0; k < rest.size(); ++k) {
        const char c = rest[k];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ',') {
            pieces.push_back(rest.substr(start, k - start));
            start = k + 1;
        } else if (c == ')') {
            close = k;
            break;
        }
    }
    if (close == std::string_view::npos) {
        *reason = quote != 0 ? std::string("unterminated text") : "missing ')' in call of " + excerpt(call.name);
        return std::nullopt;
    }
    // Only blanks may follow the closing parenthesis.
    if (!trim(rest.substr(close + 1)).empty()) {
        *reason = "unexpected characters after ')': " + excerpt(trim(rest.substr(close + 1)));
        return std::nullopt;
    }
    const std::string_view last = rest.substr(start, close - start);
    // With no commas and only blanks inside, the call has no arguments ("F()", "F( )"). "F(1,)"
    // gets an empty last piece, which parse_literal refuses as "empty argument".
    if (!pieces.empty() || !trim(last).empty()) pieces.push_back(last);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        std::string why;
        std::optional<Literal> literal = parse_literal(pieces[k], &why);
        if (!literal) {
            *reason = "argument " + std::to_string(k + 1) + ": " + why;
            return std::nullopt;
        }
        call.arguments.push_back(std::move(*literal));
    }
    return call;
}

std::string format_number(double value) {
    // Missing values are tested ahead of the NaN and infinity cases. Code 0 prints a bare dot.
    if (is_missing(value)) {
        const char code = missing_code_letter(value);
        return code == 0 ? std::string(".") : std::string(".") + code;
    }
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // Whole numbers up to 2^53 in magnitude, where every integer is a double, are written
    // in full: 100000, never 1e+05, so that a script reads them as the integers they are.
    // Every other number takes its shortest round-trip form.
    const bool whole = value == std::floor(value) && std::fabs(value) <= kLargestExactInteger;
    const auto [end, error] = whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                                    : std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;
    return std::string(buffer, end);
}

std::string readable_date(double value) {
    // Fractions and non-finite values give an empty string, as do day numbers civil_date refuses.
    if (!std::isfinite(value) || value != std::floor(value)) return {};
    int year = 0, month = 0, day = 0;
    if (!civil_date(static_cast<std::int64_t>(value), &year, &month, &day)) return {};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return buffer;
}

std::string readable_datetime(double value) {
    if (!std::isfinite(value)) return {};
    // floor sends negative values to the previous day: -1 becomes day -1 with 86399 seconds, or
    // 23:59:59. Fractions of a second are truncated.
    const double day = std::floor(value / 86400.0);
    const std::string date = readable_date(day);
    if (date.empty()) return {};
    const double seconds = value - day * 86400.0;
    const int whole = static_cast<int>(seconds);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%sT%02d:%02d:%02d", date.c_str(), whole / 3600, whole / 60 % 60,
                  whole % 60);
    return buffer;
}

std::string status_name(std::int32_t status) {
    switch (status) {
        case CALL_OK: return "OK";
        case CALL_ARG_MISSING: return "CALL_ARG_MISSING";
        case CALL_ARG_INVALID: return "CALL_ARG_INVALID";
        case CALL_RESULT_MISSING: return "CALL_RESULT_MISSING";
        default: return "UNKNOWN";
    }
}

std::string status_text(std::int32_t status) {
    // Negative statuses are printed as their 32-bit pattern in hex, so CALL_RESULT_MISSING shows
    // as 0x8001D802.
    if (status >= 0) return std::to_string(status);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(status));
    return buffer;
}

// Every text is written in double quotes, with inner double quotes doubled, in the form
// parse_literal reads back. Numbers go through format_number, so a date argument echoes as its day
// number.
std::string echo_call(const ParsedCall& call) {
    std::string out = call.name + "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        if (i > 0) out += ", ";
        const Literal& a = call.arguments[i];
        if (a.kind == Literal::Kind::Number) {
            out += format_number(a.number);
        } else {
            out += '"';
            for (char c : a.text) {
                if (c == '"') out += '"';
                out += c;
            }
            out += '"';
        }
    }
    out += ')';
    return escape_controls(out);
}

std::string escape_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x80 and above pass unchanged, so UTF-8 survives; backslashes are not escaped.
        if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out.append("\\x");
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string excerpt(std::string_view text) {
    // The cut happens at 80 bytes before escaping, so the result can be longer than 80 characters.
    if (text.size() <= kExcerptLength) return escape_controls(text);
    return escape_controls(text.substr(0, kExcerptLength)) + "...";
}

}  // namespace calhost
