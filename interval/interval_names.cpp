// Interval names: the grammar of built-in names (word, DT/T prefix, weekend list,
// multiplier, shift), names of digits only (observation intervals) and the hand-over to
// the custom-interval catalogue for any other name.
#include "interval/interval_names.h"

#include <cstring>
#include <iterator>

#include "frame/host_services.h"
#include "frame/text.h"
#include "interval/custom_intervals.h"

namespace {

constexpr std::int64_t kMaxCount = 2147483647;

// Units of the shift of each kind: the shift s is accepted when 1 <= s <= multiplier x
// units, and counts in that unit (days of the week, months, weeks ...).
constexpr int shift_units(int kind) {
    switch (kind) {
        case KIND_WEEK:
        case KIND_WEEKV: return 7;
        case KIND_QTR:
        case KIND_R445QTR:
        case KIND_R454QTR:
        case KIND_R544QTR: return 3;
        case KIND_SEMIYEAR: return 6;
        case KIND_YEAR:
        case KIND_R445YR:
        case KIND_R454YR:
        case KIND_R544YR: return 12;
        case KIND_YEARV: return 52;
        default: return 1;
    }
}

// Tables used when no host is bound (ASCII): upper case and letter/digit classes.
struct AsciiTables {
    std::uint8_t upcase[256];
    std::uint8_t classes[256];
};

constexpr AsciiTables make_ascii_tables() {
    AsciiTables t{};
    for (int c = 0; c < 256; ++c) {
        t.upcase[c] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
        std::uint8_t k = 0;
        if (c >= 'A' && c <= 'Z') k = CLASS_UPPER;
        if (c >= 'a' && c <= 'z') k = CLASS_LOWER;
        if (c >= '0' && c <= '9') k = CLASS_DIGIT;
        t.classes[c] = k;
    }
    return t;
}

constexpr AsciiTables kAscii = make_ascii_tables();

// The caller's text upper-cased into `out`: by the host when its encoding state names an
// encoding object, else through the host's upper-case table.
void upper_copy(const char* text, int n, char* out) {
    const HostBlock* block = mcn_host_block;
    if (block != nullptr && block->encoding_state != nullptr &&
        block->encoding_state->encoding != nullptr) {
        std::memcpy(out, text, static_cast<std::size_t>(n));
        host_upcase(out, n);
        return;
    }
    const std::uint8_t* table =
        block != nullptr && block->upcase_table != nullptr ? block->upcase_table : kAscii.upcase;
    for (int i = 0; i < n; ++i) {
        out[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
    }
}

const std::uint8_t* class_table_of_host() {
    const HostBlock* block = mcn_host_block;
    return block != nullptr && block->class_table != nullptr ? block->class_table
                                                             : kAscii.classes;
}

// Position of the digits of a retail name (R445YR, R454QTR, R544MON ...) or -1. The first
// of the three patterns found in the text decides.
int retail_position(const char* u, int n) {
    int p = find_substring(u, n, "445", 3);
    if (p < 0) p = find_substring(u, n, "454", 3);
    if (p < 0) p = find_substring(u, n, "544", 3);
    if (p <= 0 || u[p - 1] != 'R') return -1;
    if (n >= p + 5 && u[p + 3] == 'Y' && u[p + 4] == 'R') return p;
    if (n >= p + 6 && (std::memcmp(u + p + 3, "QTR", 3) == 0 ||
                       std::memcmp(u + p + 3, "MON", 3) == 0)) {
        return p;
    }
    return -1;
}

// Reads the decimal digits u[from, to). Returns false when a character is no digit.
// *value saturates just above the largest count; *any tells whether there were digits.
bool read_count(const char* u, int from, int to, const std::uint8_t* classes,
                std::int64_t* value, bool* any) {
    std::int64_t v = 0;
    for (int i = from; i < to; ++i) {
        const unsigned char c = static_cast<unsigned char>(u[i]);
        if ((classes[c] & CLASS_DIGIT) == 0 || c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > kMaxCount) v = kMaxCount + 1;
    }
    *value = v;
    *any = to > from;
    return true;
}

struct Keyword {
    const char* word;
    std::uint8_t length;
    std::uint8_t kind;
};

#define KW(text, kind) Keyword{text, sizeof(text) - 1, kind}

// Base words and aliases, grouped by first letter.
constexpr Keyword kWordsA[] = {KW("ANNUAL", 60), KW("ANNUALLY", 60), KW("ANNUALS", 60)};
constexpr Keyword kWordsD[] = {KW("DAY", 25), KW("DAILY", 25), KW("DAYS", 25)};
constexpr Keyword kWordsH[] = {KW("HOUR", 20), KW("HOURLY", 20), KW("HOURS", 20), KW("HR", 20)};
constexpr Keyword kWordsM[] = {KW("MINUTE", 15), KW("MINUTES", 15), KW("MIN", 15),
                               KW("MONTH", 45),  KW("MONTHLY", 45), KW("MONTHS", 45),
                               KW("MON", 45)};
constexpr Keyword kWordsN[] = {KW("NONE", 0)};
constexpr Keyword kWordsO[] = {KW("OBS", 1)};
constexpr Keyword kWordsQ[] = {KW("QTR", 50),      KW("QUARTER", 50), KW("QUARTERLY", 50),
                               KW("QUARTERS", 50), KW("QTRLY", 50),   KW("QTRS", 50)};
constexpr Keyword kWordsR[] = {KW("R445MON", 46), KW("R454MON", 47), KW("R544MON", 48),
                               KW("R445QTR", 51), KW("R454QTR", 52), KW("R544QTR", 53),
                               KW("R445YR", 61),  KW("R454YR", 62),  KW("R544YR", 63)};
constexpr Keyword kWordsS[] = {KW("SECOND", 10),     KW("SECONDS", 10),    KW("SEC", 10),
                               KW("SEMIMONTH", 40),  KW("SEMIMONTHLY", 40), KW("SEMIMONTHS", 40),
                               KW("SEMIMON", 40),    KW("SEMIYEAR", 55),   KW("SEMIYEARLY", 55),
                               KW("SEMIYEARS", 55),  KW("SEMIYR", 55),     KW("SEMIANNUAL", 55),
                               KW("SEMIANN", 55)};
constexpr Keyword kWordsT[] = {KW("TENDAY", 35)};
constexpr Keyword kWordsW[] = {KW("WEEKDAY", 27), KW("WEEKDAYS", 27), KW("WEEK", 30),
                               KW("WEEKLY", 30),  KW("WEEKS", 30),    KW("WEEKV", 31)};
constexpr Keyword kWordsY[] = {KW("YEAR", 60), KW("YEARS", 60), KW("YEARLY", 60), KW("YR", 60),
                               KW("YEARV", 64)};
#undef KW

static_assert(std::size(kWordsA) + std::size(kWordsD) + std::size(kWordsH) +
                  std::size(kWordsM) + std::size(kWordsN) + std::size(kWordsO) +
                  std::size(kWordsQ) + std::size(kWordsR) + std::size(kWordsS) +
                  std::size(kWordsT) + std::size(kWordsW) + std::size(kWordsY) ==
              59);

template <std::size_t N>
int match_in(const Keyword (&words)[N], const char* letters, int count) {
    for (const Keyword& k : words) {
        if (k.length == count && std::memcmp(k.word + 1, letters + 1, count - 1) == 0) {
            return k.kind;
        }
    }
    return -1;
}

}  // namespace

int match_interval_keyword(const char* letters, int count) {
    if (letters == nullptr || count < 2) return -1;
    switch (letters[0]) {
        case 'A': return match_in(kWordsA, letters, count);
        case 'D': return match_in(kWordsD, letters, count);
        case 'H': return match_in(kWordsH, letters, count);
        case 'M': return match_in(kWordsM, letters, count);
        case 'N': return match_in(kWordsN, letters, count);
        case 'O': return match_in(kWordsO, letters, count);
        case 'Q': return match_in(kWordsQ, letters, count);
        case 'R': return match_in(kWordsR, letters, count);
        case 'S': return match_in(kWordsS, letters, count);
        case 'T': return match_in(kWordsT, letters, count);
        case 'W': return match_in(kWordsW, letters, count);
        case 'Y': return match_in(kWordsY, letters, count);
        default: return -1;
    }
}

int parse_interval_name(const char* text, int length, IntervalSpec* interval) {
    if (text == nullptr || interval == nullptr) return NAME_NULL;
    int n = length;
    if (length < 0) {
        // Count no further than one past the longest name.
        n = 0;
        while (n <= INTERVAL_NAME_MAX && text[n] != '\0') ++n;
    }
    if (n < 1 || n > INTERVAL_NAME_MAX) return NAME_BAD_LENGTH;

    std::memset(interval, 0, sizeof *interval);
    interval->name_length = static_cast<std::int16_t>(n);
    std::memcpy(interval->name, text, static_cast<std::size_t>(n));
    interval->multiplier = 1;

    char u[INTERVAL_NAME_MAX + 1];
    upper_copy(text, n, u);
    const std::uint8_t* classes = class_table_of_host();
    auto is_letter = [classes](char c) {
        return (classes[static_cast<unsigned char>(c)] & (CLASS_UPPER | CLASS_LOWER)) != 0;
    };
    auto is_digit = [classes](char c) {
        return (classes[static_cast<unsigned char>(c)] & CLASS_DIGIT) != 0;
    };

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
        const char c = u[i];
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
        if (!read_count(u, 0, dot >= 0 ? dot : n, classes, &value, &any)) {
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
        if (run - word >= 2) kind = match_interval_keyword(u + word, run - word);
    }

    bool whole_name_custom = false;
    if (kind < 0) {
        // Not a built-in word: ask the custom-interval catalogue, first for the stem and
        // then for the whole text.
        if (is_custom_interval_name(text, stem) == KIND_CUSTOM) {
            kind = KIND_CUSTOM;
        } else if (is_custom_interval_name(text, n) == KIND_CUSTOM) {
            kind = KIND_CUSTOM;
            whole_name_custom = true;
        } else {
            return NAME_UNKNOWN;
        }
    }
    interval->kind = static_cast<std::uint8_t>(kind);

    if (!whole_name_custom) {
        int pos = stem;
        // Weekend list of WEEKDAY: the days (1 Sunday to 7 Saturday) before the marker.
        if (kind == KIND_WEEKDAY) {
            if (marker < 0) {
                interval->weekend[0] = 1;
                interval->weekend[6] = 1;
            } else {
                const int count = marker - stem;
                if (count < 1 || count > 6) return NAME_BAD_CHARACTER;
                for (int i = stem; i < marker; ++i) {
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
            if (!read_count(u, pos, has_dot ? rest_dot : n, classes, &value, &any)) {
                return NAME_BAD_CHARACTER;
            }
            if (any) {
                if (value > kMaxCount || value <= 0) return NAME_BAD_MULTIPLIER;
                interval->multiplier = static_cast<std::int32_t>(value);
            }
            if (has_dot) {
                if (!read_count(u, rest_dot + 1, n, classes, &value, &any)) {
                    return NAME_BAD_CHARACTER;
                }
                if (any) {
                    // The bound is taken exactly: multiplier x units can pass 2^31.
                    const std::int64_t bound =
                        static_cast<std::int64_t>(interval->multiplier) * shift_units(kind);
                    if (value > kMaxCount || value <= 0 || value > bound) return NAME_BAD_SHIFT;
                    interval->shift_index = static_cast<std::int32_t>(value - 1);
                }
            }
        }
    }

    if (kind == KIND_CUSTOM) {
        // The values of a custom interval are what its display format shows.
        char format[32];
        std::int16_t format_length = 0;
        std::int16_t long_width = 0;
        std::int16_t short_width = 0;
        default_interval_format(interval, format, &format_length, &long_width, &short_width);
        const char category =
            format_length > 0 ? format_category_of(format, format_length) : 0;
        interval->domain = category != 0 ? category : DOMAIN_DATE;

        CustomIntervalTable* table = nullptr;
        const int status = load_custom_interval(interval, &table);
        if (status < 0) {
            host_put_status(0, status);
            return NAME_CUSTOM_LOAD_FAILED;
        }
        if (table != nullptr) release_custom_interval(table);
        return NAME_OK;
    }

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
