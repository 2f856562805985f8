// The hash of the tables that find events by name: the duplicate-name table of resolution
// and the name index of a large set. Names come from data sets that anyone may write, so
// the hash is keyed (SipHash-1-3) by a key drawn once per process from the system's random
// source: whoever chooses the names cannot know where they fall, and so cannot make them
// share slots. Nothing a caller sees depends on the key: the tables only find events,
// and answers and notes follow the order of the list.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The hash of the bytes of a name (or of its 32-character field) under the process's key.
std::uint64_t name_hash(const char* bytes, std::size_t length);

namespace sip_hash_detail {

// The 64-bit word of eight bytes, the first the lowest.
inline std::uint64_t word_at(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i, word >>= 8) swapped = swapped << 8 | (word & 0xFF);
        word = swapped;
    }
    return word;
}

// The word of the last bytes (fewer than eight), the first the lowest.
inline std::uint64_t partial_word_at(const char* bytes, std::size_t count) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i) {
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return word;
}

template <int rounds>
void mix(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    for (int i = 0; i < rounds; ++i) {
        v0 += v1; v1 = std::rotl(v1, 13); v1 ^= v0; v0 = std::rotl(v0, 32);
        v2 += v3; v3 = std::rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = std::rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = std::rotl(v1, 17); v1 ^= v2; v2 = std::rotl(v2, 32);
    }
}

}  // namespace sip_hash_detail

// SipHash of the bytes under the 128-bit key (k0, k1), with `per_word` rounds for each
// 8-byte word and `final` rounds at the end (SipHash-1-3 is <1, 3>), reading words
// little-endian.
template <int per_word, int final>
std::uint64_t sip_hash(std::uint64_t k0, std::uint64_t k1, const char* bytes, std::size_t length) {
    using namespace sip_hash_detail;
    std::uint64_t v0 = k0 ^ 0x736F6D6570736575ull, v1 = k1 ^ 0x646F72616E646F6Dull;
    std::uint64_t v2 = k0 ^ 0x6C7967656E657261ull, v3 = k1 ^ 0x7465646279746573ull;
    const std::size_t whole = length - length % 8;
    for (std::size_t i = 0; i <= whole; i += 8) {
        // The last word holds the bytes after the whole words and, in its top byte, the length.
        const std::uint64_t word = i < whole ? word_at(bytes + i)
                                             : partial_word_at(bytes + i, length % 8) | std::uint64_t{length} << 56;
        v3 ^= word;
        mix<per_word>(v0, v1, v2, v3);
        v0 ^= word;
    }
    v2 ^= 0xFF;
    mix<final>(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}
