/*
 * Unit tests, written with GoogleTest, for the 8-bit blank-padded text helpers in frame/text.h.
 * Most buffers are first filled with a sentinel such as 'x', and expected strings are built with
 * explicit lengths, so each test checks both the bytes a function writes and the bytes it must
 * leave alone. The comparison tests share one case table and run each case in both argument
 * orders. The case-insensitive ones run inside a refhost::BoundHost, and one of them installs a
 * recording host comparison through HOST_INSTALL to check when the work is handed over.
 */
#include "frame/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "host/testing/bound_host.h"

namespace {

// Builds the string from an exact byte count, so embedded NULs and sentinel bytes past the content
// take part in the equality checks.
std::string field(const char* bytes, std::size_t length) { return std::string(bytes, length); }

TEST(CopyBlankPadded, PadsOrTerminates) {
    char target[8];
    // The 'x' sentinel marks the first byte the call must not touch: with size 5 the sixth byte
    // has to survive.
    std::memset(target, 'x', sizeof target);
    EXPECT_EQ(copy_blank_padded("AB", 2, target, 5), 2);
    EXPECT_EQ(field(target, 6), "AB   x");

    std::memset(target, 'x', sizeof target);
    // A size of -5 gives five bytes of room, so "AB" fits with its NUL at index 2 and index 3
    // keeps the sentinel.
    EXPECT_EQ(copy_blank_padded("AB", 2, target, -5), 2);
    EXPECT_EQ(field(target, 4), std::string("AB\0x", 4));

    std::memset(target, 'x', sizeof target);
    // A size of -2 leaves room for one character plus the NUL, so only 'A' is copied and the count
    // returned is 1.
    EXPECT_EQ(copy_blank_padded("AB", 2, target, -2), 1);
    EXPECT_EQ(field(target, 3), std::string("A\0x", 3));

    std::memset(target, 'x', sizeof target);
    // A positive size truncates to exactly 3 bytes and writes no terminator.
    EXPECT_EQ(copy_blank_padded("ABCDEFGH", 8, target, 3), 3);
    EXPECT_EQ(field(target, 4), "ABCx");

    std::memset(target, 'x', sizeof target);
    // A null source copies nothing but still blank-fills a padded field, or writes just the NUL in
    // the terminated form.
    EXPECT_EQ(copy_blank_padded(nullptr, 4, target, 4), 0);
    EXPECT_EQ(field(target, 5), "    x");
    EXPECT_EQ(copy_blank_padded(nullptr, 4, target, -4), 0);
    EXPECT_EQ(target[0], '\0');
}

TEST(CopyBlankPadded, OverlappingCopyKeepsTheSource) {
    char buffer[] = "ABCDEFGH";
    // The target starts two bytes inside the source. The result is as if "ABCD" were read before
    // writing, giving "ABABCD", and the two remaining bytes of the 6-byte field are blanked.
    EXPECT_EQ(copy_blank_padded(buffer, 4, buffer + 2, 6), 4);
    EXPECT_EQ(field(buffer, 8), "ABABCD  ");
}

TEST(CopyPadBlanks, CopiesAndFills) {
    char target[6];
    copy_pad_blanks("XYZ", 3, target, 5);
    EXPECT_EQ(field(target, 5), "XYZ  ");
    copy_pad_blanks("LONGER", 6, target, 4);
    EXPECT_EQ(field(target, 4), "LONG");
    // A zero source length blank-fills the whole target.
    copy_pad_blanks("XYZ", 0, target, 5);
    EXPECT_EQ(field(target, 5), "     ");
}

TEST(JustifyField, CodesMoveTheContent) {
    struct Case {
        const char* before;
        int code;
        const char* after;
        int content_length;
        int offset;
    };
    // Each offset is where the content starts after the call. For 'C' on "abc       ", a 10-byte
    // field with 3 content bytes, it lands at 3, leaving 3 blanks before it and 4 after. "  ab   "
    // is already centred, so 'C' leaves it as it is.
    const Case cases[] = {
        {"  ab   ", 'C', "  ab   ", 2, 2},
        {"  ab   ", 'L', "ab     ", 2, 0},
        {"  ab   ", 'l', "ab     ", 2, 0},
        {"  ab   ", 'R', "     ab", 2, 5},
        {"  ab   ", 'r', "     ab", 2, 5},
        {"  ab   ", 'n', "  ab   ", 2, 2},
        {"abc       ", 'C', "   abc    ", 3, 3},
        {"  a b    ", 'L', "a b      ", 3, 0},
        {"       ", 'R', "       ", 0, 0},
        {"x", 'C', "x", 1, 0},
        // Content past whole words of blanks, and after them.
        {"            abc ", 'L', "abc             ", 3, 0},
        {"          a      b        ", 'L', "a      b                  ", 8, 0},
    };
    for (const Case& c : cases) {
        std::string text = c.before;
        int content_length = -1;
        int offset = -1;
        // The out values start at -1 so that a case where the function fails to write them is
        // caught.
        justify_field(text.data(), static_cast<int>(text.size()), c.code, &content_length, &offset);
        EXPECT_EQ(text, c.after) << c.before << " code " << static_cast<char>(c.code);
        EXPECT_EQ(content_length, c.content_length) << c.before;
        EXPECT_EQ(offset, c.offset) << c.before << " code " << static_cast<char>(c.code);
    }
}

TEST(JustifyField, NullResultsAndEmptyFields) {
    char text[] = " q ";
    // Null out pointers are allowed; the field is still moved.
    justify_field(text, 3, 'R', nullptr, nullptr);
    EXPECT_EQ(field(text, 3), "  q");
    int content_length = -1, offset = -1;
    // A zero-length field reports 0 for both the content length and the offset.
    justify_field(text, 0, 'L', &content_length, &offset);
    EXPECT_EQ(content_length, 0);
    EXPECT_EQ(offset, 0);
    char other[] = "  MONTH ";
    // left_justify_length moves the content like 'L' and returns the 5 content bytes of "MONTH".
    EXPECT_EQ(left_justify_length(other, 8, 'l'), 5);
    EXPECT_EQ(field(other, 8), "MONTH   ");
}

TEST(FindSubstring, Positions) {
    EXPECT_EQ(find_substring("MONTH", 5, "TH", 2), 3);
    // An empty pattern matches at 0, as does a null pattern with a negative length.
    EXPECT_EQ(find_substring("MONTH", 5, "", 0), 0);
    EXPECT_EQ(find_substring("", 0, "A", 1), -1);
    EXPECT_EQ(find_substring("MONTH", 5, "MONTHS", 6), -1);
    EXPECT_EQ(find_substring("MONTH", 5, "TH", -1), 3);  // NUL-terminated pattern
    EXPECT_EQ(find_substring("MONTH", 5, nullptr, -1), 0);
    // "AAB" is found at 1 after a partial match at 0, so the search restarts at the next position
    // instead of skipping past the partial match.
    EXPECT_EQ(find_substring("AAAB", 4, "AAB", 3), 1);
    EXPECT_EQ(find_substring("MONTH", 5, "MONTH", 5), 0);
    EXPECT_EQ(find_substring("MONTHX", 5, "X", 1), -1);  // beyond the length does not count
    EXPECT_EQ(find_substring("A\0B", 3, "B", 1), 2);     // NUL is an ordinary character
}

TEST(FindChar, Positions) {
    EXPECT_EQ(find_char("A.B.", 4, '.'), 1);
    EXPECT_EQ(find_char("AB", 2, '.'), -1);
    EXPECT_EQ(find_char(nullptr, 2, '.'), -1);
    // The character is passed as the int 0xE9 and still matches the byte, so bytes are taken as
    // unsigned.
    EXPECT_EQ(find_char("\xE9x", 2, 0xE9), 0);
}

TEST(MaxMinInt, LargerAndSmallerOfSigned32BitValues) {
    struct Case {
        int a, b, larger, smaller;
    };
    // The extremes check that the larger and smaller values come from a plain comparison; a
    // subtraction could overflow here.
    const Case cases[] = {
        {3, 7, 7, 3},          {7, 3, 7, 3},          {-5, 2, 2, -5},
        {-5, -9, -5, -9},      {4, 4, 4, 4},          {INT_MIN, INT_MAX, INT_MAX, INT_MIN},
        {INT_MAX, -1, INT_MAX, -1}, {0, INT_MIN, 0, INT_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(max_int(c.a, c.b), c.larger) << c.a << ", " << c.b;
        EXPECT_EQ(min_int(c.a, c.b), c.smaller) << c.a << ", " << c.b;
    }
}

TEST(IntToText, ExtremesAndSigns) {
    struct Case {
        std::int32_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"}, {7, "7"}, {-7, "-7"}, {1000, "1000"}, {INT_MAX, "2147483647"},
        {INT_MIN, "-2147483648"},
    };
    for (const Case& c : cases) {
        char buffer[12];
        std::memset(buffer, 'x', sizeof buffer);
        const int n = int_to_text(c.value, buffer);
        EXPECT_EQ(field(buffer, static_cast<std::size_t>(n)), c.text);
        // The byte just after the n returned characters must still be the sentinel.
        EXPECT_EQ(buffer[n], 'x') << "no terminator, no padding";
    }
}

// One comparison case: each text with its length, and the expected result, whose sign gives the
// order and whose magnitude is the 1-based position of the first difference.
struct CompareCase {
    const char* a;
    std::uint64_t a_length;
    const char* b;
    std::uint64_t b_length;
    std::int64_t expected;
};

// Traced example: "AB" against "ABC" pads a blank at position 3, and a blank sorts below 'C',
// hence -3. Likewise 0x01 sorts below the blank in "AB\x01" against "AB ".
const CompareCase kCompareCases[] = {
    {"ABC", 3, "ABC  ", 5, 0},
    {"AB", 2, "ABC", 3, -3},
    {"ABD", 3, "ABC", 3, 3},
    {"AB", 2, "AB\t", 3, 3},      // a tab sorts before the padding blank
    {"AB\t", 3, "AB", 2, -3},
    {"AB\x01", 3, "AB ", 3, -3},
    {"", 0, "", 0, 0},
    {"A\xE9", 2, "A\x41", 2, 2},  // bytes compare unsigned
    // Beyond a word: the position counts within the word that differs.
    {"ABCDEFGHIJKLMNOP", 16, "ABCDEFGHIJKLMNOQ", 16, -16},
    {"ABCDEFGHIJ", 10, "ABCDEFGHIJ          X", 21, -21},
    {"ABCDEFGHIJ                ", 26, "ABCDEFGHIJ", 10, 0},
    {"ABCDEFGHIJ      \x1f  ", 19, "ABCDEFGHIJ", 10, -17},
};

TEST(CompareBlankPadded, TrailingBlanksAndPositions) {
    for (const CompareCase& c : kCompareCases) {
        EXPECT_EQ(compare_blank_padded(c.a, c.a_length, c.b, c.b_length), c.expected)
            << "'" << field(c.a, c.a_length) << "' vs '" << field(c.b, c.b_length) << "'";
        // Swapping the arguments must negate the result, which keeps the comparison antisymmetric.
        EXPECT_EQ(compare_blank_padded(c.b, c.b_length, c.a, c.a_length), -c.expected);
    }
    // A null text counts as empty: against "   " it is equal, and against "A" the padding blank
    // sorts below 'A' at position 1.
    EXPECT_EQ(compare_blank_padded(nullptr, 5, "   ", 3), 0);
    EXPECT_EQ(compare_blank_padded(nullptr, 5, "A", 1), -1);
}

TEST(CompareIgnoreCase, MapsThroughTheUpcaseTable) {
    refhost::BoundHost bound;
    EXPECT_EQ(compare_ignore_case("abc", 3, "ABC", 3, nullptr), 0);
    EXPECT_EQ(compare_ignore_case("month", 5, "MONTH   ", 8, nullptr), 0);
    EXPECT_EQ(compare_ignore_case("abd", 3, "ABC", 3, nullptr), 3);
    EXPECT_EQ(compare_ignore_case("ab", 2, "AB\t", 3, nullptr), 3);
    // Not letters are compared as they are: '[' (0x5B) sorts before 'a' but after 'A'.
    EXPECT_EQ(compare_ignore_case("[", 1, "a", 1, nullptr), 1);
    // Every plain case must give the same result when case is ignored, because none of them differ
    // only in letter case.
    for (const CompareCase& c : kCompareCases) {
        EXPECT_EQ(compare_ignore_case(c.a, c.a_length, c.b, c.b_length, nullptr), c.expected);
    }
    // The bound host must have recorded no faults during these comparisons.
    EXPECT_TRUE(bound.host.faults().empty());
}

// The host's comparison: records its arguments and answers a marker.
const char* g_seen_a = nullptr;
// Last b_length received by host_comparison.
std::uint64_t g_seen_b_length = 0;
std::int64_t host_comparison(const char* a, std::uint64_t, const char*, std::uint64_t b_length,
                             void*) {
    g_seen_a = a;
    g_seen_b_length = b_length;
    return 42;
}

TEST(CompareIgnoreCase, HandsOverToTheHostWhenTheEncodingAsks) {
    refhost::BoundHost bound;
    // Installs host_comparison as the host's case-insensitive comparison, so a call that reaches
    // the host answers 42.
    HOST_INSTALL(bound.host.services(), host_compare_ignore_case, host_comparison);
    const char* a = "abc";
    // An encoding object that does not ask: the table is used.
    bound.host.block()->encoding_state->encoding = &bound.host.encoding();
    bound.host.encoding().compare_in_host = 0;
    EXPECT_EQ(compare_ignore_case(a, 3, "ABC", 3, nullptr), 0);
    // With compare_in_host at 0 the table path is used, and usage flag 4 stays clear.
    EXPECT_EQ(bound.host.usage_flags()[4], 0);

    bound.host.encoding().compare_in_host = 1;
    // Once compare_in_host is 1, the arguments reach the host unchanged, including the b length 7
    // the table path would otherwise pad, and the marker 42 comes back.
    EXPECT_EQ(compare_ignore_case(a, 3, "ABC", 7, nullptr), 42);
    EXPECT_EQ(g_seen_a, a);
    EXPECT_EQ(g_seen_b_length, 7u);
    EXPECT_EQ(bound.host.usage_flags()[4], 1);
    // Clears the pointer to bound's encoding object before bound is destroyed.
    bound.host.block()->encoding_state->encoding = nullptr;
}

TEST(LengthWithoutTrailingBlanks, Lengths) {
    EXPECT_EQ(length_without_trailing_blanks("                    ", 20), 0u);
    EXPECT_EQ(length_without_trailing_blanks("1234  ", 6), 4u);
    EXPECT_EQ(length_without_trailing_blanks("1234 6789           ", 20), 9u);
    // A NUL is not a blank, so it counts toward the length.
    EXPECT_EQ(length_without_trailing_blanks("A\0  ", 4), 2u);  // NUL is not a blank
    EXPECT_EQ(length_without_trailing_blanks(nullptr, 9), 0u);
    // A zero length gives 0 even for a non-empty text.
    EXPECT_EQ(length_without_trailing_blanks("abc", 0), 0u);
}

TEST(LengthWithoutTrailingBlanks, LastNonBlankAtEveryPlace) {
    // One non-blank byte (a NUL, a letter, a byte above 0x7F) at each place of fields of
    // several lengths, behind whole words of blanks and within the last word.
    for (const char mark : {'\0', 'x', '\xA0'}) {
        for (std::uint64_t length = 1; length <= 27; ++length) {
            for (std::uint64_t at = 0; at < length; ++at) {
                std::string text(length, ' ');
                text[at] = mark;
                // Every byte after the mark is a blank, so the expected length is the mark's index
                // plus one.
                EXPECT_EQ(length_without_trailing_blanks(text.data(), length), at + 1)
                    << "length " << length << " at " << at;
            }
        }
    }
}

}  // namespace
