/*
 * UTF-16 versions of the blank-padded field helpers, together with case mapping, character-class
 * tests, host converter and message hooks, and small buffer routines. Case mapping and class tests
 * ask the host's national-language object, reached through mcn_host_environment, when it exists,
 * and fall back to the tables in u16tables otherwise. The character database behind class tests is
 * loaded into that object the first time it is needed and kept there. Lengths are signed 64-bit
 * counts, and null pointers or negative lengths are mostly treated as empty rather than rejected.
 * The comparisons here answer a sign (with ±2 for real differences when case is ignored) rather
 * than a position.
 */
#include "frame/text_u16.h"

#include <cstdarg>
#include <cstring>

#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/text_u16_tables.h"

using namespace u16tables;

namespace {

constexpr char16_t BLANK = u' ';

// The host's national-language object, or null when the host has none.
NlsObject* host_nls() {
    // Read on every call, so a host object installed or removed between calls takes effect at
    // once.
    return mcn_host_environment != nullptr ? mcn_host_environment->nls : nullptr;
}

// Walks a pair list that ends at the first pair whose source is 0; a unit that appears in no pair
// maps to itself.
char16_t map_through_pairs(const CasePair* pairs, char16_t c) {
    char16_t target = c;
    // The last pair with a matching source wins.
    for (const CasePair* pair = pairs; pair->source != 0; ++pair) {
        if (pair->source == c) target = pair->target;
    }
    return target;
}

char16_t map_unit(const std::int8_t* deltas, const CasePair* pairs, char16_t c) {
    // The page index is shared by the upper and lower delta tables, and a negative entry means the
    // whole 128-unit block has no mapping.
    const std::int16_t page = kCasePageIndex[c >> 7];
    if (page < 0) return c;
    const std::int8_t delta = deltas[page + (c & 0x7F)];
    // The TO_PAIR_LIST delta marks a unit whose mapping is too far for an int8 delta, so it is
    // looked up in the pair list.
    if (delta == TO_PAIR_LIST) return map_through_pairs(pairs, c);
    return static_cast<char16_t>(c + delta);
}

// Same page scheme with 32-bit deltas and no pair lists, so every mapping is a direct offset.
char16_t map_unit32(const std::int32_t* index, const std::int32_t* deltas, char16_t c) {
    const std::int32_t page = index[c >> 7];
    if (page < 0) return c;
    return static_cast<char16_t>(c + deltas[page + (c & 0x7F)]);
}

// Maps units above 127 through the host operation, the others through the tables. A host
// answer beyond one unit leaves the unit as it is.
void map_inplace(char16_t* text, std::int64_t n, bool upper) {
    if (text == nullptr) return;
    NlsObject* nls = host_nls();
    for (std::int64_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        // Units up to 127 never reach the host and always use the built-in tables, even when a
        // host object exists.
        if (nls != nullptr && c > 127) {
            const std::uint32_t mapped =
                upper ? nls->upcase(nls, c, 1) : nls->lowcase(nls, c, 1);
            // A host answer above 0xFFFF cannot fit in one unit, so the original unit is kept.
            if (mapped <= 0xFFFF) text[i] = static_cast<char16_t>(mapped);
        } else {
            text[i] = upper ? upcase_unit_u16(c) : lowcase_unit_u16(c);
        }
    }
}

// Binary search that needs the ranges sorted ascending and not overlapping; an empty table always
// answers false.
bool in_ranges(const RangeTable& table, std::uint32_t c) {
    std::size_t low = 0;
    std::size_t high = table.count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const CodeRange& range = table.ranges[middle];
        if (c < range.first) {
            high = middle;
        } else if (c > range.last) {
            low = middle + 1;
        } else {
            return true;
        }
    }
    return false;
}

// The national-language object's answer for a code point of 128 or more. The character
// database is loaded once and its handle kept in the object. Returns -1 when the database
// cannot be loaded, so that the caller answers from the built-in tables.
int nls_classify(NlsObject* nls, std::uint32_t c, std::uint32_t mask) {
    // The handle stays null after a failed load, so each later call tries to load again.
    if (nls->character_database == nullptr) {
        HostEnvironment* environment = nls->environment;
        if (environment == nullptr || environment->load_extension == nullptr) return -1;
        nls->character_database = environment->load_extension(
            environment, CHARACTER_DATABASE_NAME, CHARACTER_DATABASE_NAME_LENGTH, nullptr);
        if (nls->character_database == nullptr) return -1;
    }
    // Any nonzero host answer becomes 1.
    return nls->classify(nls, c, mask) != 0 ? 1 : 0;
}

// A class test: with a national-language object the records below 128 and the host's
// classification above; without one (or without its database) the range table.
int class_test(std::uint32_t c, std::uint32_t mask, const RangeTable& table) {
    if (NlsObject* nls = host_nls()) {
        // Below 128 the class bits of the built-in record answer, without the database.
        if (c < 128) return (kCharacterRecords[c].class_bits & mask) != 0 ? 1 : 0;
        const int answer = nls_classify(nls, c, mask);
        if (answer >= 0) return answer;
    }
    // Reached when there is no host object, or when the database could not be loaded for a code
    // point of 128 or more.
    return in_ranges(table, c) ? 1 : 0;
}

bool all_blank(const char16_t* text, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) {
        if (text[i] != BLANK) return false;
    }
    return true;
}

// Clamps negative lengths to 0 so that they act as empty texts.
std::int64_t non_negative(std::int64_t n) { return n > 0 ? n : 0; }

}  // namespace

// ---- Blank-padded fields ---------------------------------------------------------------

std::int64_t copy_blank_padded_u16(const char16_t* source, std::int64_t source_length,
                                   char16_t* target, std::int64_t size) {
    // A null target returns 0 and writes nothing.
    if (target == nullptr) return 0;
    const std::int64_t available = non_negative(source_length);
    if (size >= 0) {
        // A null source copies nothing but still blank-fills the field. The copy uses memmove, so
        // source and target may overlap.
        const std::int64_t copied = source != nullptr ? (available < size ? available : size) : 0;
        if (copied > 0) std::memmove(target, source, static_cast<std::size_t>(copied) * 2);
        for (std::int64_t i = copied; i < size; ++i) target[i] = BLANK;
        return copied;
    }
    // Terminated form: -size units of room, one of them for the 0 unit.
    const std::int64_t room = -(size + 1);
    const std::int64_t copied = source != nullptr ? (available < room ? available : room) : 0;
    if (copied > 0) std::memmove(target, source, static_cast<std::size_t>(copied) * 2);
    target[copied] = 0;
    return copied;
}

void justify_field_u16(char16_t* field, std::int64_t length, int code,
                       std::int64_t* content_length, std::int64_t* offset) {
    std::int64_t first = 0;
    if (field != nullptr) {
        while (first < length && field[first] == BLANK) ++first;
    }
    // An empty, null or all-blank field is left unchanged and reports 0 for both the content
    // length and the offset.
    if (field == nullptr || length <= 0 || first >= length) {
        if (content_length != nullptr) *content_length = 0;
        if (offset != nullptr) *offset = 0;
        return;
    }
    std::int64_t last = length - 1;
    while (field[last] == BLANK) --last;
    const std::int64_t content = last - first + 1;
    std::int64_t target = first;
    switch (code) {
        case 'L': case 'l': target = 0; break;
        case 'R': case 'r': target = length - content; break;
        // Places the extra blank on the right when the blanks split unevenly. Example: length 10
        // with 3 content units gives 10 - 14/2 = 3, so 3 blanks before and 4 after.
        case 'C': case 'c': target = length - (length + content + 1) / 2; break;
        // Any other code only reports, leaving the content at first.
        default: break;
    }
    if (target != first) {
        std::memmove(field + target, field + first, static_cast<std::size_t>(content) * 2);
        // Blank what the content left: the part of its old place it no longer covers.
        for (std::int64_t i = first; i < first + content; ++i) {
            if (i < target || i >= target + content) field[i] = BLANK;
        }
    }
    if (content_length != nullptr) *content_length = content;
    if (offset != nullptr) *offset = target;
}

std::int64_t find_substring_u16(const char16_t* text, std::int64_t length,
                                const char16_t* pattern, std::int64_t pattern_length) {
    // An empty pattern, or a null pattern with a negative length, matches at 0 before text is
    // looked at.
    if (pattern_length == 0 || (pattern_length < 0 && pattern == nullptr)) return 0;
    // A negative length means the pattern is 0-terminated, and it may measure as empty.
    if (pattern_length < 0) pattern_length = length_u16(pattern);
    if (pattern_length == 0) return 0;
    if (text == nullptr || pattern == nullptr || length <= 0 || pattern_length > length) return -1;
    for (std::int64_t i = 0; i + pattern_length <= length; ++i) {
        // Checks the first unit before calling memcmp, which is used only for equality, never for
        // order.
        if (text[i] == pattern[0] &&
            std::memcmp(text + i, pattern, static_cast<std::size_t>(pattern_length) * 2) == 0) {
            return i;
        }
    }
    return -1;
}

// Units compare as unsigned 16-bit values; the result is -1, 0 or 1, not a position.
int compare_u16_units(const char16_t* a, const char16_t* b, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

int compare_blank_padded_u16(const char16_t* a, std::int64_t a_length, const char16_t* b,
                             std::int64_t b_length) {
    a_length = a != nullptr ? non_negative(a_length) : 0;
    b_length = b != nullptr ? non_negative(b_length) : 0;
    const std::int64_t common = a_length < b_length ? a_length : b_length;
    if (const int order = compare_u16_units(a, b, common)) return order;
    if (a_length == b_length) return 0;
    // Any non-blank unit in the longer tail makes that side sort after, even a unit below the
    // blank. Example: "AB" against "AB x" gives -1, and against "AB  " gives 0.
    if (a_length > b_length) return all_blank(a + common, a_length - common) ? 0 : 1;
    return all_blank(b + common, b_length - common) ? 0 : -1;
}

int equal_ignore_case_u16(const char16_t* a, std::int64_t a_length, const char16_t* b,
                          std::int64_t b_length) {
    // No blank padding here: texts of different lengths are never equal, and two lengths of 0 or
    // less are always equal, even with null texts.
    if (a_length != b_length) return 0;
    if (a_length <= 0) return 1;
    if (a == nullptr || b == nullptr) return 0;
    for (std::int64_t i = 0; i < a_length; ++i) {
        // Equal units skip the lowercase mapping; others match when their lowercase forms agree.
        if (a[i] != b[i] && lowcase_unit_u16(a[i]) != lowcase_unit_u16(b[i])) return 0;
    }
    return 1;
}

int compare_ignore_case_u16(const char16_t* a, std::int64_t a_length, const char16_t* b,
                            std::int64_t b_length) {
    a_length = a != nullptr ? non_negative(a_length) : 0;
    b_length = b != nullptr ? non_negative(b_length) : 0;
    const std::int64_t common = a_length < b_length ? a_length : b_length;
    // Records the order of the first unit that differs only in case, so texts that differ only in
    // case still answer ±1 and sort consistently.
    int sign = 0;
    for (std::int64_t i = 0; i < common; ++i) {
        if (a[i] == b[i]) continue;
        if (sign == 0) sign = a[i] < b[i] ? -1 : 1;
        const char16_t la = lowcase_unit_u16(a[i]);
        const char16_t lb = lowcase_unit_u16(b[i]);
        // A difference that remains after lowercasing answers ±2 at once, overriding any earlier
        // case-only sign.
        if (la != lb) return la < lb ? -2 : 2;
    }
    // A non-blank tail answers ±2 whatever the case-only sign; an all-blank tail keeps that sign,
    // or 0.
    if (a_length > b_length) return all_blank(a + common, a_length - common) ? sign : 2;
    if (b_length > a_length) return all_blank(b + common, b_length - common) ? sign : -2;
    return sign;
}

// ---- Case mapping ----------------------------------------------------------------------

char16_t upcase_unit_u16(char16_t c) { return map_unit(kUpperDelta, kUpperPairs, c); }
char16_t lowcase_unit_u16(char16_t c) { return map_unit(kLowerDelta, kLowerPairs, c); }

void upcase_u16_inplace(char16_t* text, std::int64_t n) { map_inplace(text, n, true); }
void lowcase_u16_inplace(char16_t* text, std::int64_t n) { map_inplace(text, n, false); }

// Uses the 32-bit delta tables only, never the host object or the pair lists.
void upcase_u16_table32(char16_t* text, std::int64_t n) {
    if (text == nullptr) return;
    for (std::int64_t i = 0; i < n; ++i) text[i] = map_unit32(kUpper32PageIndex, kUpper32Delta, text[i]);
}

void lowcase_u16_table32(char16_t* text, std::int64_t n) {
    if (text == nullptr) return;
    for (std::int64_t i = 0; i < n; ++i) text[i] = map_unit32(kLower32PageIndex, kLower32Delta, text[i]);
}

void upcase_ascii_inplace(char* buffer, std::int64_t n) {
    if (buffer == nullptr) return;
    for (std::int64_t i = 0; i < n; ++i) {
        // Only 'a' to 'z' change; every other byte, including those above 127, is left as it is.
        if (buffer[i] >= 'a' && buffer[i] <= 'z') buffer[i] = static_cast<char>(buffer[i] - 32);
    }
}

void lowcase_ascii_inplace(char* buffer, std::int64_t n) {
    if (buffer == nullptr) return;
    for (std::int64_t i = 0; i < n; ++i) {
        if (buffer[i] >= 'A' && buffer[i] <= 'Z') buffer[i] = static_cast<char>(buffer[i] + 32);
    }
}

// ---- Character classes -----------------------------------------------------------------

int is_digit_u16(std::uint32_t c) { return class_test(c, MASK_DIGIT, kDigitTable); }
int is_lower_u16(std::uint32_t c) { return class_test(c, MASK_LOWER, kLowerTable); }
int is_upper_u16(std::uint32_t c) { return class_test(c, MASK_UPPER, kUpperTable); }
int is_alpha_u16(std::uint32_t c) { return class_test(c, MASK_ALPHA, kAlphaTable); }
int is_print_u16(std::uint32_t c) { return class_test(c, MASK_PRINT, kPrintTable); }
int is_punct_u16(std::uint32_t c) { return class_test(c, MASK_PUNCT, kPunctTable); }
int is_graph_u16(std::uint32_t c) { return class_test(c, MASK_GRAPH, kGraphTable); }
int is_cntrl_u16(std::uint32_t c) { return class_test(c, MASK_CNTRL, kCntrlTable); }

int is_alnum_u16(std::uint32_t c) {
    if (NlsObject* nls = host_nls()) {
        if (c < 128) return (kCharacterRecords[c].class_bits & MASK_ALNUM) != 0 ? 1 : 0;
        const int answer = nls_classify(nls, c, MASK_ALNUM);
        if (answer >= 0) return answer;
    }
    return in_ranges(kAlphaTable, c) || in_ranges(kDigitTable, c) ? 1 : 0;
}

int is_hex_digit_u16(std::uint32_t c) {
    // Accepts ASCII A–F and a–f and their fullwidth forms directly. With a host object, other
    // units below 128 are then tested through the digit bit.
    if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || (c >= 0xFF21 && c <= 0xFF26) ||
        (c >= 0xFF41 && c <= 0xFF46)) {
        return 1;
    }
    return class_test(c, MASK_DIGIT, kHexDigitTable);
}

int is_space_u16(std::uint32_t c) {
    // A fixed list that never asks the host object, unlike the other class tests.
    static constexpr CodeRange kSpaceRanges[11] = {
        {0x09, 0x0D},     {0x20, 0x20},     {0x85, 0x85},     {0xA0, 0xA0},
        {0x1680, 0x1680}, {0x2000, 0x200A}, {0x2028, 0x2028}, {0x2029, 0x2029},
        {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
    };
    for (const CodeRange& range : kSpaceRanges) {
        if (c >= range.first && c <= range.last) return 1;
    }
    return 0;
}

const CharacterRecord* character_record(std::uint32_t c) {
    // Records exist only below 128; any other code point gives null.
    return c < 128 ? &kCharacterRecords[c] : nullptr;
}

// ---- Host journals and converters ------------------------------------------------------

namespace {

std::int32_t transcode(const void* text, std::int64_t length, int flag, void* fourth,
                       void* fifth, bool alternative) {
    NlsObject* nls = host_nls();
    // NLS_NOT_AVAILABLE is returned when the host object, its converter factory, the converter or
    // the chosen operation is missing.
    if (nls == nullptr || nls->get_converter == nullptr) return NLS_NOT_AVAILABLE;
    NlsConverter* converter = nls->get_converter(nls, length, flag, fourth);
    if (converter == nullptr) return NLS_NOT_AVAILABLE;
    // The alternative flag and whether flag is zero together pick one of the converter's four
    // operations.
    auto operation = alternative ? (flag != 0 ? converter->convert_alt_set : converter->convert_alt_clear)
                                 : (flag != 0 ? converter->convert_set : converter->convert_clear);
    if (operation == nullptr) return NLS_NOT_AVAILABLE;
    return operation(converter, text, length, 0, fifth, fourth);
}

}  // namespace

std::int32_t nls_transcode(const void* text, std::int64_t length, int flag, void* fourth,
                           void* fifth) {
    return transcode(text, length, flag, fourth, fifth, false);
}

std::int32_t nls_transcode_alt(const void* text, std::int64_t length, int flag, void* fourth,
                               void* fifth) {
    return transcode(text, length, flag, fourth, fifth, true);
}

int journal_message_text(MessageJournal* journal, std::uint32_t id, char16_t* buffer,
                         std::int64_t capacity, void* fifth, ...) {
    // Returns -1 when there is no journal or it has no message operation. Otherwise the variadic
    // insertions are passed as a va_list pointer and ended after the call returns.
    if (journal == nullptr || journal->message_text == nullptr) return -1;
    va_list insertions;
    va_start(insertions, fifth);
    const int status = journal->message_text(journal, id, buffer, capacity, fifth, &insertions);
    va_end(insertions);
    return status;
}

// ---- General routines ------------------------------------------------------------------

std::int64_t length_u16(const char16_t* text) {
    // A null text measures 0.
    if (text == nullptr) return 0;
    std::int64_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

std::int64_t length_text(const char* text) {
    return text != nullptr ? static_cast<std::int64_t>(std::strlen(text)) : 0;
}

void fill_u16(char16_t* target, char16_t unit, std::int64_t n) {
    if (target == nullptr) return;
    for (std::int64_t i = 0; i < n; ++i) target[i] = unit;
}

void fill_bytes(void* buffer, int value, std::int64_t n) {
    if (buffer != nullptr && n > 0) std::memset(buffer, value, static_cast<std::size_t>(n));
}

void copy_text(const char* source, char* target) {
    if (target == nullptr) return;
    // A null source writes an empty string instead of failing.
    if (source == nullptr) {
        *target = 0;
        return;
    }
    copy_text_unchecked(source, target);
}

void copy_text_unchecked(const char* source, char* target) {
    // Copies up to and including the terminator with no length limit, so the target must have room
    // for the whole source.
    while ((*target++ = *source++) != 0) {
    }
}

void copy_u16(const char16_t* source, char16_t* target) {
    if (target == nullptr) return;
    if (source == nullptr) {
        *target = 0;
        return;
    }
    copy_u16_unchecked(source, target);
}

void copy_u16_unchecked(const char16_t* source, char16_t* target) {
    while ((*target++ = *source++) != 0) {
    }
}

int all_bytes_equal(int value, const void* buffer, std::int64_t n) {
    // A count of 0 or less answers 1 before the buffer is checked, so it holds even for a null
    // buffer.
    if (n <= 0) return 1;
    if (buffer == nullptr) return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    const auto byte = static_cast<std::uint8_t>(value);
    for (std::int64_t i = 0; i < n; ++i) {
        if (bytes[i] != byte) return 0;
    }
    return 1;
}

int all_units_equal_u16(char16_t value, const char16_t* buffer, std::int64_t n) {
    if (n <= 0) return 1;
    if (buffer == nullptr) return 0;
    // Equal exactly when no unit differs from value.
    return find_unit_not_u16(buffer, n, value) < 0 ? 1 : 0;
}

int compare_bytes(const void* a, const void* b, std::int64_t n) {
    // Normalizes memcmp's answer to -1, 0 or 1; a count of 0 or less compares equal without
    // touching the pointers.
    if (n <= 0) return 0;
    const int order = std::memcmp(a, b, static_cast<std::size_t>(n));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

void copy_bytes(const void* source, void* target, std::int64_t n) {
    const auto* from = static_cast<const std::uint8_t*>(source);
    auto* to = static_cast<std::uint8_t*>(target);
    // Byte by byte and forward, so an overlapping target above the source repeats it.
    for (std::int64_t i = 0; i < n; ++i) to[i] = from[i];
}

void move_bytes(const void* source, void* target, std::int64_t n) {
    // Overlap-safe, unlike copy_bytes, which repeats the source when the target lies above it.
    if (n > 0) std::memmove(target, source, static_cast<std::size_t>(n));
}

std::int64_t find_byte(const void* buffer, std::int64_t n, int value) {
    if (buffer == nullptr || n <= 0) return -1;
    // memchr compares value converted to unsigned char, so a negative int matches its low byte.
    const void* found = std::memchr(buffer, value, static_cast<std::size_t>(n));
    return found != nullptr ? static_cast<const std::uint8_t*>(found) - static_cast<const std::uint8_t*>(buffer)
                            : -1;
}

// Returns the index of the first byte that differs from value, or -1 for a null or empty buffer or
// when all bytes match.
std::int64_t find_byte_not(const void* buffer, std::int64_t n, int value) {
    if (buffer == nullptr || n <= 0) return -1;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    const auto byte = static_cast<std::uint8_t>(value);
    for (std::int64_t i = 0; i < n; ++i) {
        if (bytes[i] != byte) return i;
    }
    return -1;
}

std::int64_t find_unit_not_u16(const char16_t* buffer, std::int64_t n, char16_t value) {
    if (buffer == nullptr || n <= 0) return -1;
    for (std::int64_t i = 0; i < n; ++i) {
        if (buffer[i] != value) return i;
    }
    return -1;
}

int any_missing(const double* values, std::int64_t n) {
    // Returns 1 at the first value is_missing accepts; a null array answers 0.
    if (values == nullptr) return 0;
    for (std::int64_t i = 0; i < n; ++i) {
        if (is_missing(values[i])) return 1;
    }
    return 0;
}
