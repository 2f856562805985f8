// The grammar of interval names in its plain form, step by step as the rules read: the
// retail digits searched for in the whole name, the word found by comparing it with every
// word of the kind table. The parser uses a faster form of the same grammar
// (name_grammar.h); tests and the fuzz target hold the two to the same answers for every
// name, in both text editions.
//
// An edition supplies a reader with:
//   using Unit = char or char16_t;
//   void upper_copy(const Unit* text, int n, Unit* out);  // the text upper-cased
//   bool is_letter(Unit c); bool is_digit(Unit c);
//   int digit_value(Unit c);                               // 0 to 9, or -1
//   bool is_custom(const Unit* text, int length);          // asked for the name, then shorter ones
// The record must be cleared with the name and length stored and multiplier 1. For a
// custom interval the grammar returns NAME_OK with the kind, multiplier and shift set and
// the domain left for the edition to decide.
#pragma once

#include <cstdint>

#include "interval/interval_kinds.h"
#include "interval/name_readers.h"
#include "interval/interval_spec.h"

namespace reference_grammar {

inline constexpr std::int64_t kMaxCount = 2147483647;

template <class Unit>
bool same_units(const Unit* u, const char* ascii, int n) {
    for (int i = 0; i < n; ++i) {
        if (u[i] != static_cast<Unit>(ascii[i])) return false;
    }
    return true;
}

template <class Unit>
int find_units(const Unit* u, int n, const char* pattern, int length) {
    for (int i = 0; i + length <= n; ++i) {
        if (same_units(u + i, pattern, length)) return i;
    }
    return -1;
}

// Position of the digits of a retail name (R445YR, R454QTR, R544MON ...) or -1. The first
// of the three patterns found in the text decides.
template <class Unit>
int retail_position(const Unit* u, int n) {
    int p = find_units(u, n, "445", 3);
    if (p < 0) p = find_units(u, n, "454", 3);
    if (p < 0) p = find_units(u, n, "544", 3);
    if (p <= 0 || u[p - 1] != 'R') return -1;
    if (n >= p + 5 && u[p + 3] == 'Y' && u[p + 4] == 'R') return p;
    if (n >= p + 6 && (same_units(u + p + 3, "QTR", 3) || same_units(u + p + 3, "MON", 3))) {
        return p;
    }
    return -1;
}

// Reads the decimal digits u[from, to). Returns false when a unit is no digit. *value
// saturates just above the largest count; *any tells whether there were digits.
template <class Reader, class Unit>
bool read_count(Reader& reader, const Unit* u, int from, int to, std::int64_t* value, bool* any) {
    std::int64_t v = 0;
    for (int i = from; i < to; ++i) {
        const int digit = reader.digit_value(u[i]);
        if (digit < 0) return false;
        v = v * 10 + digit;
        if (v > kMaxCount) v = kMaxCount + 1;
    }
    *value = v;
    *any = to > from;
    return true;
}

// Kind code of the upper-case word u[0, count), or -1: every word of the kind table is
// compared in turn.
template <class Unit>
int keyword_kind(const Unit* u, int count) {
    for (const IntervalKindRow& row : kIntervalKinds) {
        std::size_t start = 0;
        while (start < row.words.size()) {
            std::size_t end = row.words.find(' ', start);
            if (end == std::string_view::npos) end = row.words.size();
            if (static_cast<int>(end - start) == count && same_units(u, row.words.data() + start, count)) {
                return row.kind;
            }
            start = end + 1;
        }
    }
    return -1;
}

template <class IntervalRecord, class Reader>
int parse(const typename Reader::Unit* text, int n, IntervalRecord* interval, Reader& reader) {
    using Unit = typename Reader::Unit;
    Unit u[INTERVAL_NAME_MAX + 1];
    reader.upper_copy(text, n, u);
    auto is_letter = [&reader](Unit c) { return reader.is_letter(c); };
    auto is_digit = [&reader](Unit c) { return reader.is_digit(c); };

    // The word run: letters, and the three digits of a retail name at their place.
    const int retail = retail_position(u, n);
    int run = 0;
    while (run < n) {
        if (run == retail) {
            run += 3;
        } else if (is_letter(u[run])) {
            ++run;
        } else {
            break;
        }
    }

    // The rest: digits, one '.', and a weekend marker 'W' before any dot. Anything else
    // makes the name irregular, which only a custom interval can be.
    int marker = -1;
    int dot = -1;
    bool irregular = false;
    for (int i = run; i < n && !irregular; ++i) {
        const Unit c = u[i];
        if (c == 'W' || c == 'w') {
            if (marker < 0 && dot < 0) {
                marker = i;
            } else {
                irregular = true;
            }
        } else if (c == '.') {
            if (dot >= 0) return NAME_BAD_CHARACTER;
            dot = i;
        } else if (!is_digit(c)) {
            irregular = true;
        }
    }

    // A name of digits only (or starting with a dot) is an observation interval.
    if (!irregular && run == 0) {
        if (marker >= 0) return NAME_BAD_CHARACTER;
        std::int64_t value = 0;
        bool any = false;
        if (!read_count(reader, u, 0, dot >= 0 ? dot : n, &value, &any)) {
            return NAME_BAD_CHARACTER;
        }
        if (any && (value > kMaxCount || value <= 0)) return NAME_BAD_MULTIPLIER;
        if (dot >= 0 && dot + 1 < n) return NAME_BAD_SHIFT;
        interval->domain = DOMAIN_OBS;
        interval->kind = KIND_OBS;
        interval->multiplier = any ? static_cast<std::int32_t>(value) : 1;
        return NAME_OK;
    }

    int kind = -1;
    int stem = run;       // end of the word (or of a custom interval's stem)
    int rest_dot = dot;   // the dot that separates multiplier and shift
    if (irregular) {
        // Stem up to the last dot (digits only after it), without its trailing digits.
        int last_dot = -1;
        for (int i = n - 1; i >= 0; --i) {
            if (u[i] == '.') {
                last_dot = i;
                break;
            }
        }
        int stem_end = n;
        if (last_dot >= 0) {
            for (int i = last_dot + 1; i < n; ++i) {
                if (!is_digit(u[i])) return NAME_BAD_CHARACTER;
            }
            stem_end = last_dot;
        }
        stem = stem_end;
        while (stem > 0 && is_digit(u[stem - 1])) --stem;
        if (stem == 0) stem = stem_end;
        rest_dot = last_dot;
        marker = -1;
    } else {
        // DT or T prefix (but TENDAY is a word of its own), then the word.
        int word = 0;
        if (u[0] == 'D' && run >= 2 && u[1] == 'T') {
            interval->domain = DOMAIN_SECONDS;
            word = 2;
        } else if (u[0] == 'T' && run >= 2 && u[1] != 'E') {
            interval->domain = DOMAIN_SECONDS;
            word = 1;
        }
        if (run - word >= 2) kind = keyword_kind(u + word, run - word);
    }

    // Weekend list, multiplier and shift after the first `from` units, for the kind `kind`.
    auto read_rest = [&](int from) -> int {
        int pos = from;
        // Weekend list of WEEKDAY: the days (1 Sunday to 7 Saturday) before the marker.
        if (kind == KIND_WEEKDAY) {
            if (marker < 0) {
                interval->weekend[0] = 1;
                interval->weekend[6] = 1;
            } else {
                const int count = marker - from;
                if (count < 1 || count > 6) return NAME_BAD_CHARACTER;
                for (int i = from; i < marker; ++i) {
                    if (u[i] < '1' || u[i] > '7') return NAME_BAD_CHARACTER;
                    interval->weekend[u[i] - '1'] = 1;
                }
                pos = marker + 1;
            }
            int workdays = 7;
            for (std::uint8_t flag : interval->weekend) workdays -= flag;
            interval->workdays = static_cast<std::uint8_t>(workdays);
        } else if (marker >= 0) {
            return NAME_BAD_CHARACTER;
        }

        // Multiplier, then the shift after the dot.
        if (pos < n) {
            if (kind == KIND_NONE) return NAME_UNKNOWN;
            const bool has_dot = rest_dot >= pos;
            std::int64_t value = 0;
            bool any = false;
            if (!read_count(reader, u, pos, has_dot ? rest_dot : n, &value, &any)) {
                return NAME_BAD_CHARACTER;
            }
            if (any) {
                if (value > kMaxCount || value <= 0) return NAME_BAD_MULTIPLIER;
                interval->multiplier = static_cast<std::int32_t>(value);
            }
            if (has_dot) {
                if (!read_count(reader, u, rest_dot + 1, n, &value, &any)) {
                    return NAME_BAD_CHARACTER;
                }
                if (any) {
                    // The bound is taken exactly: multiplier x units can pass 2^31.
                    const std::int64_t bound =
                        static_cast<std::int64_t>(interval->multiplier) * kind_shift_units(kind);
                    if (value > kMaxCount || value <= 0 || value > bound) return NAME_BAD_SHIFT;
                    interval->shift_index = static_cast<std::int32_t>(value - 1);
                }
            }
        }
        return NAME_OK;
    };

    if (kind < 0) {
        // Not a built-in word: ask the custom intervals for the whole text; a text they know
        // is that interval, multiplier 1, no shift.
        kind = KIND_CUSTOM;
        if (reader.is_custom(text, n)) {
            interval->kind = static_cast<std::uint8_t>(kind);
            return NAME_OK;
        }
        // Then for each shorter text that ends at the stem or among the digits between the
        // stem and the dot (no weekend marker), longest first: the first they know whose
        // rest reads as a multiplier and shift is the answer; else the status of the last
        // they know, or an unknown name.
        int status = NAME_UNKNOWN;
        for (int length = n - 1; length >= stem; --length) {
            bool candidate = length == stem;
            if (!candidate && marker < 0 && (rest_dot < 0 || length <= rest_dot)) {
                candidate = true;
                for (int i = stem; i < length; ++i) {
                    if (!is_digit(u[i])) candidate = false;
                }
            }
            if (!candidate || !reader.is_custom(text, length)) continue;
            interval->kind = static_cast<std::uint8_t>(kind);
            interval->multiplier = 1;
            interval->shift_index = 0;
            status = read_rest(length);
            if (status == NAME_OK) return NAME_OK;
        }
        return status;
    }
    interval->kind = static_cast<std::uint8_t>(kind);
    if (const int status = read_rest(stem); status != NAME_OK) return status;

    if (interval->domain == 0) {
        if (kind == KIND_NONE) {
            interval->domain = DOMAIN_NONE;
        } else if (kind == KIND_OBS) {
            interval->domain = DOMAIN_OBS;
        } else if (kind < KIND_DAY) {
            interval->domain = DOMAIN_SECONDS;
        } else {
            interval->domain = DOMAIN_DATE;
        }
    }
    return NAME_OK;
}

}  // namespace reference_grammar

// The two editions' parses with the plain grammar, before and after it the same steps as
// parse_interval_name and parse_interval_name_wide.
inline int reference_parse_interval_name(const char* text, int length, IntervalSpec* interval) {
    int n = 0;
    const int status = begin_narrow_parse(text, length, interval, &n);
    if (status != NAME_OK) return status;
    NarrowReader reader;
    return finish_narrow_parse(reference_grammar::parse(text, n, interval, reader), interval, reader);
}

inline int reference_parse_interval_name_wide(const char16_t* text, int length, WideIntervalSpec* interval) {
    WideParse parse;
    int n = 0;
    const int status = begin_wide_parse(text, length, interval, &parse, &n);
    if (status != NAME_OK) return status;
    return finish_wide_parse(reference_grammar::parse(text, n, interval, parse.reader), interval, parse);
}
