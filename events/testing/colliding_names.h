// Event names crafted to collide under an unkeyed hash, FNV-1a. Its low bits depend only on
// the low bits of the state and of the input, and each step can be undone, so whoever
// writes a data set can pick names whose hashes share their low bits, and so their slot in
// any table of up to that many slots, as fast as they can be enumerated. Tests and
// benchmarks use them to show that the tables that find events by name do not cluster
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace colliding_names {

inline constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
inline constexpr std::uint64_t kFnvPrime = 1099511628211ull;
inline constexpr std::size_t kNameField = 32;

inline std::uint64_t fnv1a(std::string_view bytes, std::uint64_t h = kFnvOffset) {
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * kFnvPrime;
    return h;
}

// The two unkeyed hashes of a name the tables take: of its 32-character field,
// blank-padded, which the name index holds (the names here are already upper case), and
// of its bytes with the length folded in, the stored name the duplicate-name table groups.
inline std::uint64_t fnv1a_name_field(std::string_view name) {
    return fnv1a(std::string(kNameField - name.size(), ' '), fnv1a(name));
}
inline std::uint64_t fnv1a_stored_name(std::string_view name) { return fnv1a(name) ^ name.size(); }

// `count` distinct names of 8 capital letters and digits, a letter first, whose FNV-1a
// states agree in their low `bits` bits (at most 24), so that both hashes above agree there
// too. Found by meeting in the middle: the state each 4-character tail needs before it to
// end on a fixed target is worked back through the inverse of the prime, and every
// 4-character head whose state is one of those is completed with that tail.
inline std::vector<std::string> names_colliding_under_fnv1a(std::size_t count, int bits) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr std::uint32_t kLetters = 26, kSymbols = 36, kTails = kSymbols * kSymbols * kSymbols * kSymbols;
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    const std::uint64_t target = 0x5EEDull & mask;
    std::uint64_t inverse = kFnvPrime;  // Newton's steps: each doubles the bits it is right in
    for (int i = 0; i < 6; ++i) inverse *= 2 - kFnvPrime * inverse;

    const auto spell = [](std::uint32_t n, std::uint32_t first_symbols) {
        std::string text(4, ' ');
        text[0] = kAlphabet[n % first_symbols];
        n /= first_symbols;
        for (std::size_t i = 1; i < 4; ++i, n /= kSymbols) text[i] = kAlphabet[n % kSymbols];
        return text;
    };
    // The tails that need each state, chained through `next`.
    std::vector<std::int32_t> first_tail(static_cast<std::size_t>(mask) + 1, -1), next(kTails, -1);
    for (std::uint32_t t = 0; t < kTails; ++t) {
        const std::string tail = spell(t, kSymbols);
        std::uint64_t state = target;
        for (std::size_t i = tail.size(); i-- > 0;) {
            state = ((state * inverse) ^ static_cast<unsigned char>(tail[i])) & mask;
        }
        next[t] = first_tail[state];
        first_tail[state] = static_cast<std::int32_t>(t);
    }
    std::vector<std::string> names;
    for (std::uint32_t h = 0; names.size() < count && h < kLetters * kSymbols * kSymbols * kSymbols; ++h) {
        const std::string head = spell(h, kLetters);
        for (std::int32_t t = first_tail[fnv1a(head) & mask]; t >= 0 && names.size() < count; t = next[t]) {
            names.push_back(head + spell(static_cast<std::uint32_t>(t), kSymbols));
        }
    }
    return names;
}

}  // namespace colliding_names
