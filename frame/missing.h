// Missing values, the two missing tests and the checked double-to-integer conversion.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

inline constexpr std::uint64_t MISSING_BITS = 0xFFFFD10000000000ull;
inline constexpr std::uint64_t MISSING_UNDERSCORE_BITS = 0xFFFFD20000000000ull;
inline constexpr std::uint64_t MISSING_A_BITS = 0xFFFFBE0000000000ull;

constexpr double missing_from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

inline constexpr double MISSING = missing_from_bits(MISSING_BITS);
inline constexpr double MISSING_UNDERSCORE = missing_from_bits(MISSING_UNDERSCORE_BITS);

// .A to .Z: one less per letter, from 0xFFFFBE for .A down to 0xFFFFA5 for .Z.
constexpr double missing_letter(char upper_letter) {
    return missing_from_bits(MISSING_A_BITS -
                             (static_cast<std::uint64_t>(upper_letter - 'A') << 40));
}

constexpr std::uint64_t bits_of(double value) { return std::bit_cast<std::uint64_t>(value); }

// Missing test: the top 16 bits are all ones (holiday callbacks, NWKDOM, calendar arithmetic).
constexpr bool is_missing(double value) { return (bits_of(value) >> 48) == 0xFFFF; }

// Finiteness test: all 11 exponent bits set (every NaN and both infinities).
constexpr bool is_not_finite(double value) {
    return ((bits_of(value) >> 52) & 0x7FF) == 0x7FF;
}

// Same bit pattern (missing values are compared this way, never with ==).
constexpr bool same_bits(double a, double b) { return bits_of(a) == bits_of(b); }

// The code letter of a special missing value: 'A'..'Z', '_' for ._, 0 for MISSING or a
// value that is not a special missing value.
constexpr char missing_code_letter(double value) {
    const std::uint64_t bits = bits_of(value);
    if ((bits >> 48) != 0xFFFF || (bits & 0xFFFFFFFFFFull) != 0) return 0;
    const unsigned code = static_cast<unsigned>((bits >> 40) & 0xFF);
    if (code == 0xD2) return '_';
    if (code <= 0xBE && code >= 0xA5) return static_cast<char>('A' + (0xBE - code));
    return 0;
}

// missing_for_code: '.' MISSING, letters (either case) .A to .Z, '_' and '-' ._,
// anything else MISSING.
constexpr double missing_for_code(std::uint16_t code) {
    if (code >= 'a' && code <= 'z') code = static_cast<std::uint16_t>(code - 'a' + 'A');
    if (code >= 'A' && code <= 'Z') return missing_letter(static_cast<char>(code));
    if (code == '_' || code == '-') return MISSING_UNDERSCORE;
    return MISSING;
}

// Converts a double to a signed 32-bit integer by truncation. NaN, infinities and values
// outside the range give the most negative integer, as the processor's conversion does.
constexpr std::int32_t double_to_int32(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// The same, except that a value beyond the range is held at its nearer end (3e9 gives
// 2147483647, not the most negative integer); NaN still gives the most negative integer.
constexpr std::int32_t double_to_int32_saturated(double value) {
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return double_to_int32(value);
}

// The same for 64 bits.
constexpr std::int64_t double_to_int64(double value) {
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}
