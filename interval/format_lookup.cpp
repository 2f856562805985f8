// Finding a format name in the built-in format table. The table's names are compared in
// the host's encoding: a row matches when its name, transcoded by the host, equals the
// given name once blank-padded, and the first such row decides.
//
// Transcoding all 1030 rows for every lookup is what that rule reads as, and it is what
// this file falls back to. Two shortcuts give the same row for less:
//  - the name as given is searched in the (sorted) table and the row found is confirmed
//    by transcoding it alone, which is all a known name costs in an encoding that writes
//    the table's characters as themselves;
//  - otherwise the table's alphabet is transcoded once, in one call. When the encoding
//    writes each of those characters as one byte of its own (no blank, no NUL, no two the
//    same), the name is read back into the table's characters, searched in the table and
//    the row confirmed as above; a byte outside that alphabet, or a name longer than the
//    longest row, cannot match any row. An encoding that writes the alphabet any other
//    way gets the row-by-row comparison.
#include <cstring>

#include "frame/host_services.h"
#include "frame/text.h"
#include "interval/format_table.h"

namespace {

// Every character of the table's names (a test keeps this in step with the table).
constexpr char kAlphabet[] = "$0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
constexpr int kAlphabetLength = static_cast<int>(sizeof kAlphabet) - 1;
constexpr int kLongestName = static_cast<int>(sizeof FormatRow::name) - 1;

// Whether the row's name, transcoded by the host, equals the given name blank-padded.
bool row_matches(const FormatRow& row, const char* name, int length) {
    char encoded[32];
    int encoded_length = static_cast<int>(sizeof encoded);
    const int row_length = static_cast<int>(std::strlen(row.name));
    if (host_transcode_name(row.name, row_length, encoded, &encoded_length) != 0) return false;
    if (encoded_length < 0 || encoded_length > static_cast<int>(sizeof encoded)) return false;
    return compare_blank_padded(encoded, static_cast<std::uint64_t>(encoded_length), name,
                                static_cast<std::uint64_t>(length)) == 0;
}

// The first row whose own name is exactly `text` (of `length` bytes), or null.
const FormatRow* row_named(const char* text, std::size_t length) {
    int low = 0;
    int high = kFormatTableSize;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        const FormatRow& row = kFormatTable[mid];
        const std::size_t row_length = std::strlen(row.name);
        int c = std::memcmp(row.name, text, row_length < length ? row_length : length);
        if (c == 0) c = row_length < length ? -1 : row_length > length ? 1 : 0;
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    if (low < kFormatTableSize && std::strlen(kFormatTable[low].name) == length &&
        std::memcmp(kFormatTable[low].name, text, length) == 0) {
        return &kFormatTable[low];
    }
    return nullptr;
}

const FormatRow* row_by_row(const char* name, int length) {
    for (const FormatRow& row : kFormatTable) {
        if (row_matches(row, name, length)) return &row;
    }
    return nullptr;
}

}  // namespace

const FormatRow* find_format_row(const char* name, int length) {
    if (name == nullptr || length <= 0) return nullptr;
    const auto trimmed = static_cast<std::size_t>(
        length_without_trailing_blanks(name, static_cast<std::uint64_t>(length)));
    if (trimmed > 0 && trimmed <= static_cast<std::size_t>(kLongestName)) {
        if (const FormatRow* row = row_named(name, trimmed); row != nullptr && row_matches(*row, name, length)) {
            return row;
        }
    }

    // Room for more than the alphabet, so that an encoding that writes more bytes than
    // characters shows it.
    char encoded[4 * kAlphabetLength];
    int encoded_length = static_cast<int>(sizeof encoded);
    if (host_transcode_name(kAlphabet, kAlphabetLength, encoded, &encoded_length) == 0 &&
        encoded_length == kAlphabetLength) {
        // Each encoded byte back to the table's character; 0 for bytes of no character.
        unsigned char back[256] = {};
        bool one_byte_each = true;
        for (int i = 0; i < kAlphabetLength && one_byte_each; ++i) {
            const auto byte = static_cast<unsigned char>(encoded[i]);
            one_byte_each = byte != ' ' && byte != 0 && back[byte] == 0;
            back[byte] = static_cast<unsigned char>(kAlphabet[i]);
        }
        if (one_byte_each) {
            if (trimmed == 0 || trimmed > static_cast<std::size_t>(kLongestName)) return nullptr;
            char table_name[kLongestName];
            for (std::size_t i = 0; i < trimmed; ++i) {
                const unsigned char c = back[static_cast<unsigned char>(name[i])];
                if (c == 0) return nullptr;
                table_name[i] = static_cast<char>(c);
            }
            const FormatRow* row = row_named(table_name, trimmed);
            if (row == nullptr) return nullptr;
            if (row_matches(*row, name, length)) return row;
        }
    }
    return row_by_row(name, length);
}
