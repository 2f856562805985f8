// The command-line host's call syntax and output forms: literals, calls, and how results
// are printed. Kept apart from the program so that it can be tested on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calhost {

// One literal of a call: a number (also a missing value, a date or a datetime, all
// numbers to the functions) or a text.
struct Literal {
    enum class Kind { Number, Text };
    Kind kind = Kind::Number;
    double number = 0.0;
    std::string text;
};

struct ParsedCall {
    std::string name;                 // as written
    std::vector<Literal> arguments;
};

// Parses `NAME(arg, ...)`. On failure returns nothing and sets *reason.
std::optional<ParsedCall> parse_call(std::string_view line, std::string* reason);

// Parses one literal (surrounding blanks allowed). On failure sets *reason.
std::optional<Literal> parse_literal(std::string_view text, std::string* reason);

// Day number of a date (days from 1 January 1960) in the modules' calendar: Gregorian,
// but years divisible by 4000 are common. Nothing for a date that does not exist or lies
// outside 1582 to 20000.
std::optional<std::int64_t> day_number(int year, int month, int day);

// Year, month and day of a day number in the same calendar; false outside 1582 to 20000.
bool civil_date(std::int64_t day_number, int* year, int* month, int* day);

// A numeric result as calhost prints it: whole numbers up to 2^53 in magnitude as
// integers (100000), other numbers in shortest round-trip form (0.5, 1e+20), missing
// values as ".", ".A" ... ".Z", "._".
std::string format_number(double value);

// A date or datetime shown for people: 2021-12-25, 2021-12-25T10:00:00 (empty when the
// value is not a whole date or lies outside the calendar's range).
std::string readable_date(double value);
std::string readable_datetime(double value);

// Name of a call status (CALL_ARG_MISSING ...), "UNKNOWN" for others; and the status as
// printed: decimal, or 0x%08X when the top bit is set.
std::string status_name(std::int32_t status);
std::string status_text(std::int32_t status);

// A call shown back to people: NAME("TEXT", 2021, .A).
std::string echo_call(const ParsedCall& call);

// Text for an output line: every control byte (NUL, tab, line breaks, DEL ...) as \xNN,
// everything else as it is.
std::string escape_controls(std::string_view text);

// Offending text quoted in an error: at most its first 80 bytes (then "..."), control
// bytes escaped.
inline constexpr std::size_t kExcerptLength = 80;
std::string excerpt(std::string_view text);

}  // namespace calhost
