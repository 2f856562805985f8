// The season names of the host's catalogue (catalogue 883, SEASON_NAME_RANGES) held for
// classifying many key names in one call; an event set keeps one, read the first time one
// of its operations classifies a key name.
#pragma once

#include <cstdint>

#include "events/sets/date_keys.h"

// The longest key name, and so the longest season name that can match one.
inline constexpr int SEASON_NAME_MAX_LENGTH = 32;

// Every season name of SEASON_NAME_RANGES.
inline constexpr int SEASON_NAME_TOTAL = [] {
    int total = 0;
    for (const SeasonNameRange& row : SEASON_NAME_RANGES) total += row.count;
    return total;
}();

struct SeasonNameEntry {
    const char* text;    // the catalogue's text (the host's storage)
    std::uint64_t key;   // season_text_key of its bytes
    std::int32_t number; // catalogue 883 message number = its season code
    std::int8_t kind;    // IntervalKind of its row
    std::int8_t length;  // of its text
    std::int16_t next;   // the next entry of its bucket in the order of search, -1 none
};
static_assert(SEASON_NAME_TOTAL <= INT16_MAX && KIND_MESSAGE_BASE_COUNT <= INT8_MAX);

// Buckets of the index, a power of two well above the number of season names.
inline constexpr int SEASON_NAME_BUCKETS = 1024;

// The catalogue's season names chained in buckets by length and key, each chain in the
// order of search, so the first match within a chain is the first match of the whole
// search. Texts longer than a key name (or empty, or missing) can never match one and are
// left out. It holds pointers into the host's catalogue: valid for the call that read it.
struct SeasonNameIndex {
    SeasonNameEntry entries[SEASON_NAME_TOTAL];
    // The first entry of each bucket, -1 none.
    std::int16_t first_of_bucket[SEASON_NAME_BUCKETS];
};
