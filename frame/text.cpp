// Blank-padded 8-bit text helpers.
#include "frame/text.h"

#include <bit>
#include <cstring>

#include "frame/host_services.h"

namespace {

// Eight blanks as one 64-bit word, so runs of padding are tested eight bytes at a time; equality
// with it does not depend on byte order.
constexpr std::uint64_t BLANK_WORD = 0x2020202020202020ull;

// memcpy reads eight bytes at any alignment; the caller must make sure eight bytes are readable
// from p.
inline std::uint64_t load_word(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Sign and 1-based position of a difference at 0-based index i.
inline std::int64_t difference_at(std::uint64_t i, bool a_first) {
    // For example, a = "AB" and b = "AC" differ at index 1 with a first, which gives -2.
    const auto position = static_cast<std::int64_t>(i + 1);
    return a_first ? -position : position;
}

// Compares the bytes of `rest` from `start` to `length` with blanks; `map` (may be null)
// maps each byte first. A byte below the blank sorts before it.
std::int64_t compare_tail_with_blanks(const unsigned char* rest, std::uint64_t start,
                                      std::uint64_t length, const std::uint8_t* map,
                                      bool rest_is_a) {
    std::uint64_t i = start;
    if (map == nullptr) {
        // The word shortcut compares raw bytes, so it is taken only when there is no map.
        while (i + 8 <= length && load_word(reinterpret_cast<const char*>(rest) + i) == BLANK_WORD)
            i += 8;
    }
    for (; i < length; ++i) {
        const unsigned c = map != nullptr ? map[rest[i]] : rest[i];
        if (c != 0x20) {
            // The rest sorts before the padding when its byte is below the blank.
            const bool rest_first = c < 0x20;
            // For example, a = "AB" against b = "AB\t": the tab at index 2 is below the blank, so
            // b sorts first and the result is +3.
            return difference_at(i, rest_is_a ? rest_first : !rest_first);
        }
    }
    return 0;
}

std::int64_t compare_mapped(const char* a, std::uint64_t a_length, const char* b,
                            std::uint64_t b_length, const std::uint8_t* map) {
    // A null side counts as empty, so it equals any all-blank text: null against "   " gives 0.
    if (a == nullptr) a_length = 0;
    if (b == nullptr) b_length = 0;
    const auto* ua = reinterpret_cast<const unsigned char*>(a);
    const auto* ub = reinterpret_cast<const unsigned char*>(b);
    const std::uint64_t common = a_length < b_length ? a_length : b_length;
    std::uint64_t i = 0;
    if (map == nullptr) {
        // Skip equal words; the first differing word is resolved bytewise below.
        while (i + 8 <= common && load_word(a + i) == load_word(b + i)) i += 8;
    }
    // With a map, both bytes pass through it before they are compared, so the map sets the order;
    // compare_ignore_case passes the host's upcase table.
    for (; i < common; ++i) {
        const unsigned ca = map != nullptr ? map[ua[i]] : ua[i];
        const unsigned cb = map != nullptr ? map[ub[i]] : ub[i];
        if (ca != cb) return difference_at(i, ca < cb);
    }
    // The shorter text acts as if padded with blanks, so "AB" and "AB  " compare equal.
    if (a_length > common) return compare_tail_with_blanks(ua, common, a_length, map, true);
    if (b_length > common) return compare_tail_with_blanks(ub, common, b_length, map, false);
    return 0;
}

}  // namespace

// A nonnegative size means a fixed field of size bytes, blank-filled after the copied characters;
// a negative size selects the terminated form below. Returns the number of characters copied.
int copy_blank_padded(const char* source, int source_length, char* target, int size) {
    if (size >= 0) {
        if (source == nullptr) {
            std::memset(target, ' ', static_cast<std::size_t>(size));
            return 0;
        }
        // A negative source_length copies nothing, and a longer source is cut: 10 characters into
        // size 4 copy 4 with no padding.
        const int n = source_length < 0 ? 0 : (source_length < size ? source_length : size);
        // memmove lets source and target overlap.
        std::memmove(target, source, static_cast<std::size_t>(n));
        std::memset(target + n, ' ', static_cast<std::size_t>(size - n));
        return n;
    }
    // A NUL-terminated buffer of -size bytes: room for -size - 1 characters.
    const std::int64_t room = -static_cast<std::int64_t>(size) - 1;
    if (source == nullptr) {
        target[0] = '\0';
        return 0;
    }
    // For example, size -5 leaves room for 4 characters, with the NUL at target[4].
    const std::int64_t n = source_length < 0 ? 0 : (source_length < room ? source_length : room);
    std::memmove(target, source, static_cast<std::size_t>(n));
    target[n] = '\0';
    return static_cast<int>(n);
}

// A target_length of zero or below writes nothing.
void copy_pad_blanks(const char* source, int source_length, char* target, int target_length) {
    if (target_length <= 0) return;
    int n = source_length < target_length ? source_length : target_length;
    if (n < 0 || source == nullptr) n = 0;
    // With a null source n is 0, and target stands in as the source so memmove still gets a valid
    // pointer.
    std::memmove(target, source == nullptr ? target : source, static_cast<std::size_t>(n));
    std::memset(target + n, ' ', static_cast<std::size_t>(target_length - n));
}

void justify_field(char* field, int length, int code, int* content_length, int* offset) {
    int first = 0;
    while (first + 8 <= length && load_word(field + first) == BLANK_WORD) first += 8;
    while (first < length && field[first] == ' ') ++first;
    // An empty or all-blank field reports zero length and offset and is left as it is.
    if (first >= length) {
        if (content_length != nullptr) *content_length = 0;
        if (offset != nullptr) *offset = 0;
        return;
    }
    // The trailing blanks are skipped a word at a time: fields are mostly blank.
    const int last = static_cast<int>(length_without_trailing_blanks(field, static_cast<std::uint64_t>(length))) - 1;
    // c runs from the first to the last non-blank byte, so inner blanks count.
    const int c = last - first + 1;

    int target;
    switch (code) {
        case 'L': case 'l': target = 0; break;
        case 'R': case 'r': target = length - c; break;
        case 'C': case 'c':
            // The extra blank of an odd slack goes to the right: length 10 and c 3 give (14 / 2) =
            // 7 and target 3, so there are 3 blanks before and 4 after.
            target = length - static_cast<int>((static_cast<std::int64_t>(length) + c + 1) / 2);
            break;
        // Any other code leaves the content in place and only reports it.
        default: target = first; break;
    }
    if (target != first) {
        std::memmove(field + target, field + first, static_cast<std::size_t>(c));
        // Everything outside the content was blank before, so blanking it all clears
        // exactly the bytes the move vacated.
        std::memset(field, ' ', static_cast<std::size_t>(target));
        std::memset(field + target + c, ' ', static_cast<std::size_t>(length - target - c));
    }
    if (content_length != nullptr) *content_length = c;
    if (offset != nullptr) *offset = target;
}

// Justifies by code and returns only the content length, dropping the offset.
int left_justify_length(char* field, int length, int code) {
    int content_length = 0;
    justify_field(field, length, code, &content_length, nullptr);
    return content_length;
}

// Returns the 0-based index of the first match or -1. A zero-length pattern, or a null one with
// negative length, matches at 0. A negative pattern_length means the pattern is NUL-terminated.
int find_substring(const char* text, int text_length, const char* pattern, int pattern_length) {
    if (pattern_length == 0 || (pattern == nullptr && pattern_length < 0)) return 0;
    if (pattern == nullptr) return -1;
    std::size_t m = pattern_length < 0 ? std::strlen(pattern) : static_cast<std::size_t>(pattern_length);
    if (m == 0) return 0;
    if (text == nullptr || text_length <= 0) return -1;
    const auto n = static_cast<std::size_t>(text_length);
    if (m > n) return -1;
    const char first = pattern[0];
    for (std::size_t i = 0; i + m <= n; ++i) {
        // memchr looks for the first pattern byte only where a whole match still fits (n - m - i +
        // 1 starting places). memcmp then checks the candidate, and the loop's ++i resumes just
        // after a failed one.
        const void* hit = std::memchr(text + i, first, n - m - i + 1);
        if (hit == nullptr) return -1;
        i = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
        if (std::memcmp(text + i, pattern, m) == 0) return static_cast<int>(i);
    }
    return -1;
}

// Compares as unsigned char and returns the 0-based index of the first hit, or -1.
int find_char(const char* text, int length, int character) {
    if (text == nullptr || length <= 0) return -1;
    const void* hit = std::memchr(text, static_cast<unsigned char>(character), static_cast<std::size_t>(length));
    return hit == nullptr ? -1 : static_cast<int>(static_cast<const char*>(hit) - text);
}

// Writes no terminator; returns the characters written, at most 11 (a sign and 10 digits).
int int_to_text(std::int32_t value, char* buffer) {
    // Work on the magnitude in 64 bits so the most negative value prints correctly.
    std::int64_t magnitude = value;
    int n = 0;
    if (magnitude < 0) {
        buffer[n++] = '-';
        magnitude = -magnitude;
    }
    char digits[10];
    int count = 0;
    do {
        // Digits come out least significant first and are reversed below; the do/while writes "0"
        // for zero.
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) buffer[n++] = digits[--count];
    return n;
}

std::int64_t compare_blank_padded(const char* a, std::uint64_t a_length, const char* b,
                                  std::uint64_t b_length) {
    return compare_mapped(a, a_length, b, b_length, nullptr);
}

std::int64_t compare_ignore_case(const char* a, std::uint64_t a_length, const char* b,
                                 std::uint64_t b_length, void* reserved) {
    // When the host's encoding asks for comparison in the host, the host compares; otherwise bytes
    // are mapped through the upcase table of the bound host block.
    const EncodingState* state = mcn_host_block->encoding_state;
    if (state != nullptr && state->encoding != nullptr && state->encoding->compare_in_host != 0)
        return host_compare_ignore_case(a, a_length, b, b_length, reserved);
    return compare_mapped(a, a_length, b, b_length, mcn_host_block->upcase_table);
}

// Returns the length up to the last non-blank byte; a null text counts as length 0.
std::uint64_t length_without_trailing_blanks(const char* text, std::uint64_t length) {
    if (text == nullptr) return 0;
    while (length >= 8) {
        // The XOR leaves zero bytes exactly where the text is blank.
        const std::uint64_t differs = load_word(text + length - 8) ^ BLANK_WORD;
        if (differs != 0) {
            // The last non-blank byte of the word; its later bytes are the word's high
            // bytes on a little-endian machine.
            if constexpr (std::endian::native == std::endian::little) {
                // For example, a word of "AB" and six blanks has nonzero XOR only in its two low
                // bytes, so countl_zero is between 48 and 55, and dividing by 8 drops 6 from the
                // length.
                return length - static_cast<std::uint64_t>(std::countl_zero(differs) / 8);
            }
            // On other byte orders the bytewise loop below finds the end.
            break;
        }
        length -= 8;
    }
    while (length > 0 && text[length - 1] == ' ') --length;
    return length;
}
