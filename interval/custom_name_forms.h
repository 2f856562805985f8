// How a custom interval's name is written: the name of its INTERVALDS entry, then the
// digits of its multiplier, then "." and the digits of its shift (shift index + 1). Each
// part after the entry's name is optional and read as the number it writes, so FQ01, FQ1.
// and FQ.1 all write FQ with multiplier 1 and no shift, and FQ2.02 writes FQ2.2.
//
// Written once for 8-bit and UTF-16 text: the modules match INTERVALDS entries with it,
// the reference host's catalogue instance resolves names to its entries with it.
#pragma once

#include <cstdint>

namespace custom_name_forms {

// Whether `rest`, the text after an entry's name, writes multiplier m and shift index s:
// optional digits giving the multiplier (none: 1), then optionally a "." and optional
// digits giving the shift (none: shift index 0), and nothing else.
template <class Unit>
bool rest_writes(const Unit* rest, int length, std::int64_t m, std::int64_t s) {
    constexpr std::int64_t kBeyond = std::int64_t{1} << 40;  // above every multiplier and shift
    int i = 0;
    auto number = [&](std::int64_t* value) {
        std::int64_t v = 0;
        const int from = i;
        for (; i < length && rest[i] >= Unit{'0'} && rest[i] <= Unit{'9'}; ++i) {
            v = v * 10 + (rest[i] - Unit{'0'});
            if (v > kBeyond) v = kBeyond;
        }
        *value = v;
        return i > from;
    };
    std::int64_t multiplier = 0, shift = 0;
    if (!number(&multiplier)) multiplier = 1;
    if (i < length && rest[i] == Unit{'.'}) {
        ++i;
        if (!number(&shift)) shift = 1;
    } else {
        shift = 1;
    }
    return i == length && multiplier == m && shift - 1 == s;
}

// The length of a custom interval's name without the multiplier and shift written after
// it: the name less its trailing digits, "." and digits when they write exactly the
// record's multiplier m and shift index s (and leave a name before them); otherwise the
// whole name, which is then itself the entry's (a name such as FQ2 registered as it is).
template <class Unit>
int stem_length(const Unit* name, int length, std::int64_t m, std::int64_t s) {
    auto is_digit = [](Unit c) { return c >= Unit{'0'} && c <= Unit{'9'}; };
    int stem = length;
    while (stem > 0 && is_digit(name[stem - 1])) --stem;
    if (stem > 0 && name[stem - 1] == Unit{'.'}) {
        --stem;
        while (stem > 0 && is_digit(name[stem - 1])) --stem;
    }
    if (stem == 0 || stem == length || !rest_writes(name + stem, length - stem, m, s)) return length;
    return stem;
}

// The length of the name that a custom interval's name is written after: the whole name
// when the catalogue knows it (`known`, asked only for a record without multiplier and
// shift), else the longest shorter name that it knows and after which the rest writes
// exactly the record's multiplier m and shift index s (FY22 with multiplier 2 is written
// after FY2 when FY2 is known), else stem_length's answer. The catalogue is asked nothing
// when no shorter name leaves such a rest.
template <class Unit, class Known>
int known_stem_length(const Unit* name, int length, std::int64_t m, std::int64_t s, Known known) {
    bool asked_whole = false;
    for (int stem = length - 1; stem > 0; --stem) {
        if (!rest_writes(name + stem, length - stem, m, s)) continue;
        if (!asked_whole) {
            asked_whole = true;
            if (m == 1 && s == 0 && known(name, length)) return length;
        }
        if (known(name, stem)) return stem;
    }
    return stem_length(name, length, m, s);
}

}  // namespace custom_name_forms
