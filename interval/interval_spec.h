// The parsed interval name of the 8-bit edition and the engine's code sets.
#pragma once

#include <cstdint>

#include "frame/calendar.h"  // the valid day range

// IntervalKind codes.
enum IntervalKind : std::uint8_t {
    KIND_NONE = 0,
    KIND_OBS = 1,
    KIND_SECOND = 10,
    KIND_MINUTE = 15,
    KIND_HOUR = 20,
    KIND_DAY = 25,
    KIND_WEEKDAY = 27,
    KIND_WEEK = 30,
    KIND_WEEKV = 31,
    KIND_TENDAY = 35,
    KIND_SEMIMONTH = 40,
    KIND_MONTH = 45,
    KIND_R445MON = 46,
    KIND_R454MON = 47,
    KIND_R544MON = 48,
    KIND_QTR = 50,
    KIND_R445QTR = 51,
    KIND_R454QTR = 52,
    KIND_R544QTR = 53,
    KIND_SEMIYEAR = 55,
    KIND_YEAR = 60,
    KIND_R445YR = 61,
    KIND_R454YR = 62,
    KIND_R544YR = 63,
    KIND_YEARV = 64,
    KIND_CUSTOM = 65,
};

// IntervalDomain characters.
inline constexpr char DOMAIN_DATE = 'd';
inline constexpr char DOMAIN_SECONDS = 's';
inline constexpr char DOMAIN_OBS = 'o';
inline constexpr char DOMAIN_NONE = 'u';

// IntervalNameStatus values.
inline constexpr int NAME_OK = 0;
inline constexpr int NAME_BAD_MULTIPLIER = 1;
inline constexpr int NAME_BAD_SHIFT = 2;
inline constexpr int NAME_BAD_LENGTH = 101;
inline constexpr int NAME_BAD_CHARACTER = 102;
inline constexpr int NAME_UNKNOWN = 103;
inline constexpr int NAME_NULL = 1001;
inline constexpr int NAME_CUSTOM_LOAD_FAILED = -1;

inline constexpr int INTERVAL_NAME_MAX = 21;

struct IntervalSpec {
    char domain;                 // IntervalDomain
    std::uint8_t kind;           // IntervalKind
    std::int32_t multiplier;     // 1 to 2147483647
    std::int32_t shift_index;    // shift minus 1
    std::uint8_t workdays;       // WEEKDAY only
    std::uint8_t weekend[7];     // WEEKDAY only, Sunday first; 1 = weekend day
    char name[22];               // as the caller gave it, at most 21 characters
    std::int16_t name_length;

    // The length of `name` that can be read: name_length held to 0 to INTERVAL_NAME_MAX,
    // whatever a caller stored there.
    int name_size() const {
        return name_length < 0 ? 0 : name_length > INTERVAL_NAME_MAX ? INTERVAL_NAME_MAX : name_length;
    }
};
