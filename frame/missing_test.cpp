/*
 * Table-driven checks of the missing-value helpers. Each case names a raw bit pattern, so results
 * are compared by bits, never with ==. The tests cover the code-to-missing mapping, how the
 * missing test differs from the finiteness test, both int32 conversions on out-of-range and
 * non-finite input, and the round trip from letter to missing value and back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frame/missing.h"

namespace {

TEST(Missing, ForCode) {
    struct Case {
        std::uint16_t code;
        std::uint64_t bits;
    };
    // 'X' is 23 letters after 'A', so 0xBE - 0x17 = 0xA7. '@' and '[' sit just outside the
    // letters. 0x0141 has 'A' in its low byte yet maps to MISSING, because the whole 16-bit code
    // is compared.
    for (const Case c : {Case{'.', 0xFFFFD10000000000}, Case{'x', 0xFFFFA70000000000},
                         Case{'X', 0xFFFFA70000000000}, Case{'A', 0xFFFFBE0000000000},
                         Case{'a', 0xFFFFBE0000000000}, Case{'Z', 0xFFFFA50000000000},
                         Case{'z', 0xFFFFA50000000000}, Case{'_', 0xFFFFD20000000000},
                         Case{'-', 0xFFFFD20000000000}, Case{'1', 0xFFFFD10000000000},
                         Case{' ', 0xFFFFD10000000000}, Case{'@', 0xFFFFD10000000000},
                         Case{'[', 0xFFFFD10000000000}, Case{0x0141, 0xFFFFD10000000000},
                         Case{0x0041 + 0x100, 0xFFFFD10000000000}}) {
        EXPECT_EQ(bits_of(missing_for_code(c.code)), c.bits) << "code " << c.code;
    }
}

TEST(Missing, TheTwoTestsDiffer) {
    struct Case {
        std::uint64_t bits;
        bool missing;
        bool not_finite;
    };
    // Only patterns whose top 16 bits are all ones count as missing. The negative quiet NaN starts
    // 0xFFF8 and fails that test, yet every NaN and infinity is not finite.
    for (const Case c : {Case{0x7FF8000000000000, false, true},   // quiet NaN
                         Case{0xFFFFD10000000000, true, true},    // MISSING
                         Case{0xFFFFA50000000000, true, true},    // .Z
                         Case{0x7FF0000000000000, false, true},   // +infinity
                         Case{0xFFF0000000000000, false, true},   // -infinity
                         Case{0xFFF8000000000000, false, true},   // negative quiet NaN
                         Case{0x3FF0000000000000, false, false},  // 1.0
                         Case{0x8000000000000000, false, false},  // -0.0
                         Case{0x7FEFFFFFFFFFFFFF, false, false}}) {
        const double value = std::bit_cast<double>(c.bits);
        EXPECT_EQ(is_missing(value), c.missing) << std::hex << c.bits;
        EXPECT_EQ(is_not_finite(value), c.not_finite) << std::hex << c.bits;
    }
}

TEST(Missing, DoubleToInt32HasADefinedAnswerEverywhere) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        double value;
        std::int32_t expected;
    };
    // 2147483647.9 truncates to the maximum, and 2147483648.0 is out of range. -2147483648.9 is
    // still above -2147483649 and truncates to the minimum, which the out-of-range answer also
    // equals.
    for (const Case c : {Case{2.9, 2}, Case{-2.9, -2}, Case{2147483647.0, 2147483647},
                         Case{2147483647.9, 2147483647}, Case{2147483648.0, kMin},
                         Case{-2147483648.0, kMin}, Case{-2147483648.9, kMin},
                         Case{-2147483649.0, kMin}, Case{MISSING, kMin},
                         Case{std::numeric_limits<double>::infinity(), kMin},
                         Case{-std::numeric_limits<double>::infinity(), kMin},
                         Case{std::numeric_limits<double>::quiet_NaN(), kMin}}) {
        EXPECT_EQ(double_to_int32(c.value), c.expected) << c.value;
    }
}

TEST(Missing, DoubleToInt32SaturatedHoldsTheEnds) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        double value;
        std::int32_t expected;
    };
    // NaN fails both end comparisons and reaches double_to_int32, which returns the minimum, while
    // infinity is held at the maximum.
    for (const Case c : {Case{-2.9, -2}, Case{2147483647.9, kMax}, Case{3e9, kMax}, Case{1e300, kMax},
                         Case{std::numeric_limits<double>::infinity(), kMax}, Case{-2147483648.9, kMin},
                         Case{-3e9, kMin}, Case{std::numeric_limits<double>::quiet_NaN(), kMin}}) {
        EXPECT_EQ(double_to_int32_saturated(c.value), c.expected) << c.value;
    }
}

TEST(Missing, CodeLetterRoundTrips) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        EXPECT_EQ(missing_code_letter(missing_for_code(static_cast<std::uint16_t>(letter))), letter);
    }
    EXPECT_EQ(missing_code_letter(MISSING_UNDERSCORE), '_');
    // MISSING carries code 0xD1, which is neither a letter nor '_', and 1.0 lacks the all-ones top
    // bits, so both give 0.
    EXPECT_EQ(missing_code_letter(MISSING), 0);
    EXPECT_EQ(missing_code_letter(1.0), 0);
}

}  // namespace
