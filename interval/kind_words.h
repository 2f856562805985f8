// The words of the interval kinds found without a scan: a hash of a word's length and of
// five of its letters (first, second, middle, last but one, last) picks one slot of a
// table built from the kind table when the program is compiled, and the one word in that
// slot is compared whole. The hash's multiplier is searched for at compile time too, so a new
// word only needs its row; the build fails if no multiplier separates the words.
#pragma once

#include <cstdint>

#include "interval/interval_kinds.h"

namespace kind_words {

inline constexpr int kSlotBits = 9;
inline constexpr int kSlotCount = 1 << kSlotBits;

// A word with what the grammar needs of its kind right away, so that a parse reads one
// entry: the kind, the domain of a name without prefix and the shift units.
struct WordEntry {
    char letters[16];     // the word, zero-filled
    std::uint8_t length;
    std::uint8_t kind;
    char domain;
    std::uint8_t shift_units;
};

// The letters that decide the slot of a word of `count` (>= 2) units.
template <class Unit>
constexpr std::uint64_t word_key(const Unit* u, int count) {
    auto unit = [](Unit c) { return static_cast<std::uint64_t>(static_cast<std::uint16_t>(c)); };
    return unit(u[0]) | unit(u[1]) << 8 | unit(u[count / 2]) << 16 | unit(u[count - 2]) << 24 |
           unit(u[count - 1]) << 32 | static_cast<std::uint64_t>(count) << 48;
}

constexpr int slot_of(std::uint64_t key, std::uint64_t multiplier) {
    return static_cast<int>((key * multiplier) >> (64 - kSlotBits));
}

struct WordTable {
    std::uint64_t multiplier = 0;
    WordEntry words[kKindWordCount] = {};
    std::uint8_t slots[kSlotCount] = {};  // 1 + the index of the slot's word, 0 when empty
};

constexpr WordTable make_word_table() {
    WordTable table;
    std::uint64_t keys[kKindWordCount] = {};
    int count = 0;
    for (const IntervalKindRow& row : kIntervalKinds) {
        int length = 0;
        for (std::size_t i = 0; i <= row.words.size(); ++i) {
            if (i < row.words.size() && row.words[i] != ' ') {
                table.words[count].letters[length++] = row.words[i];
                continue;
            }
            if (length == 0) continue;
            WordEntry& entry = table.words[count];
            entry.length = static_cast<std::uint8_t>(length);
            entry.kind = row.kind;
            entry.domain = row.domain;
            entry.shift_units = row.shift_units;
            keys[count++] = word_key(entry.letters, length);
            length = 0;
        }
    }
    // Candidate multipliers from a fixed sequence of odd 64-bit values; the first that
    // puts every word in a slot of its own is taken.
    std::uint64_t state = 0;
    for (int attempt = 0; attempt < 2000; ++attempt) {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        const std::uint64_t multiplier = (z ^ (z >> 31)) | 1;
        std::uint64_t taken[kSlotCount / 64] = {};
        bool separate = true;
        for (int w = 0; w < count && separate; ++w) {
            const int slot = slot_of(keys[w], multiplier);
            const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
            separate = (taken[slot / 64] & bit) == 0;
            taken[slot / 64] |= bit;
        }
        if (!separate) continue;
        table.multiplier = multiplier;
        for (int w = 0; w < count; ++w) table.slots[slot_of(keys[w], multiplier)] = static_cast<std::uint8_t>(w + 1);
        return table;
    }
    return table;
}

inline constexpr WordTable kWordTable = make_word_table();
static_assert(kWordTable.multiplier != 0, "no hash multiplier separates the kind words");

// The entry of the upper-case word u[0, count), or null. Units beyond ASCII are in no word.
template <class Unit>
constexpr const WordEntry* find_entry(const Unit* u, int count) {
    if (count < 2 || count > kLongestKindWord) return nullptr;
    const int index = kWordTable.slots[slot_of(word_key(u, count), kWordTable.multiplier)];
    if (index == 0) return nullptr;
    const WordEntry& entry = kWordTable.words[index - 1];
    if (entry.length != count) return nullptr;
    for (int i = 0; i < count; ++i) {
        if (u[i] != static_cast<Unit>(entry.letters[i])) return nullptr;
    }
    return &entry;
}

// Kind code of the upper-case word u[0, count), or -1.
template <class Unit>
constexpr int find(const Unit* u, int count) {
    const WordEntry* entry = find_entry(u, count);
    return entry != nullptr ? entry->kind : -1;
}

}  // namespace kind_words
