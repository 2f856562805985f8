// The twelve deliverables and the functions each one registers. This is the one list the
// command-line host and the end-to-end tests use to find the module behind a function.
#pragma once

#include <cstddef>
#include <string_view>

namespace deliverables {

// What a numeric result stands for, so that people-facing output can show dates readably.
enum class ResultMeaning { Other, Date, Datetime };

struct FunctionEntry {
    const char* function;      // upper case, as registered
    const char* deliverable;   // the module file is <deliverable>.so
    ResultMeaning meaning;
};

inline constexpr FunctionEntry kFunctions[] = {
    {"HOLIDAY", "calendar_events", ResultMeaning::Date},
    {"HOLIDAYCOUNT", "calendar_events", ResultMeaning::Other},
    {"HOLIDAYNAME", "calendar_events", ResultMeaning::Other},
    {"HOLIDAYTEST", "calendar_events", ResultMeaning::Other},
    {"HOLIDAYNX", "calendar_events", ResultMeaning::Date},
    {"HOLIDAYCK", "calendar_events", ResultMeaning::Other},
    {"HOLIDAYNY", "calendar_events", ResultMeaning::Date},
    {"INTCINDEX", "cycle_position", ResultMeaning::Other},
    {"INTINDEX", "season_position", ResultMeaning::Other},
    {"INTSEAS", "season_total", ResultMeaning::Other},
    {"INTCYCLE", "cycle_label", ResultMeaning::Other},
    {"INTGET", "three_value_guess", ResultMeaning::Other},
    {"INTFIT", "two_value_fit", ResultMeaning::Other},
    {"INTNEST", "nesting", ResultMeaning::Other},
    {"INTSHIFT", "shift_name", ResultMeaning::Other},
    {"INTFMT", "format_advice", ResultMeaning::Other},
    {"NWKDOM", "weekday_in_month", ResultMeaning::Date},
    {"INTTEST", "name_check", ResultMeaning::Other},
};

inline constexpr const char* kDeliverables[] = {
    "calendar_events", "cycle_position", "season_position", "season_total",
    "cycle_label",     "three_value_guess", "two_value_fit", "nesting",
    "shift_name",      "format_advice",  "weekday_in_month", "name_check",
};

constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The entry of a function name in any letter case, or null.
constexpr const FunctionEntry* find_function(std::string_view name) {
    for (const FunctionEntry& entry : kFunctions) {
        const std::string_view function(entry.function);
        if (function.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) same = upper(name[i]) == function[i];
        if (same) return &entry;
    }
    return nullptr;
}

}  // namespace deliverables
