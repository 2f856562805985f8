// Helpers of the advance, count and week tests: interval records built by hand and day
// numbers from an independent civil calendar.
#pragma once

#include <chrono>
#include <cstring>
#include <string>

#include "frame/missing.h"
#include "interval/interval_names.h"
#include "interval/interval_spec.h"

namespace arith_test {

inline IntervalSpec interval(int kind, int multiplier = 1, int shift_index = 0, char domain = 'd') {
    IntervalSpec s{};
    s.domain = domain;
    s.kind = static_cast<std::uint8_t>(kind);
    s.multiplier = multiplier;
    s.shift_index = shift_index;
    if (kind == KIND_WEEKDAY) {
        s.workdays = 5;
        s.weekend[0] = 1;
        s.weekend[6] = 1;
    }
    return s;
}

// A WEEKDAY record whose weekend days are the given digits ('1' Sunday to '7' Saturday).
inline IntervalSpec weekday_spec(const char* weekend_digits, int multiplier = 1,
                                 int shift_index = 0, char domain = 'd') {
    IntervalSpec s = interval(KIND_WEEKDAY, multiplier, shift_index, domain);
    std::memset(s.weekend, 0, sizeof s.weekend);
    for (const char* p = weekend_digits; *p != 0; ++p) s.weekend[*p - '1'] = 1;
    s.workdays = 0;
    for (auto flag : s.weekend) s.workdays = static_cast<std::uint8_t>(s.workdays + (flag == 0));
    return s;
}

// Day number of a civil date (proleptic Gregorian; valid for the modules before 4000).
inline double day(int y, unsigned m, unsigned d) {
    using namespace std::chrono;
    return static_cast<double>(
        (sys_days{year{y} / month{m} / d} - sys_days{year{1960} / January / 1}).count());
}

inline bool is_missing_value(double v) { return same_bits(v, MISSING); }

// A relation answer as text: the whole number, or "." and ".M", ".S" ... for missing values.
inline std::string relation_text(double value) {
    if (same_bits(value, MISSING)) return ".";
    const char letter = missing_code_letter(value);
    if (letter != 0) return std::string(".") + letter;
    return std::to_string(static_cast<long long>(value));
}

// The interval name of a record, as the engine prints it ("?" when it cannot).
inline std::string name_of(const IntervalSpec& interval_record) {
    char text[64];
    int capacity = sizeof text;
    if (format_interval_name(text, &capacity, &interval_record) != NAME_OK) return "?";
    return std::string(text, static_cast<std::size_t>(capacity));
}

}  // namespace arith_test
