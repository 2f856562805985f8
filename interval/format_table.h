// The host's built-in format table: the name of every display and input format the host
// offers, with the category of its values. Only the name and the category are kept.
#pragma once

#include <cstdint>

enum class FormatCategory : std::uint8_t {
    Date,
    Datetime,
    Time,
    Number,
    Character,
    Binary,
    Currency,
    Statistic,
    SystemRecord,
};

struct FormatRow {
    char name[10];   // NUL-padded, at most 9 characters
    char kind;       // 'F' display format, 'I' input format
    FormatCategory category;
};

inline constexpr int kFormatTableSize = 1030;

// Sorted by name in byte order; a name with both kinds has two adjacent rows.
extern const FormatRow kFormatTable[kFormatTableSize];

// The first row whose name, written in the host's encoding, equals `name` once
// blank-padded; null when none does (or for a null or empty name).
const FormatRow* find_format_row(const char* name, int length);
