// Interval names: the grammar of built-in names (word, DT/T prefix, weekend list,
// multiplier, shift), names of digits only (observation intervals) and the hand-over to
// the custom-interval catalogue for any other name.
#include "interval/interval_names.h"

#include <cstring>
#include <iterator>

#include "frame/host_services.h"
#include "frame/text.h"
#include "interval/custom_intervals.h"
#include "interval/name_grammar.h"

namespace {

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

namespace {

// The 8-bit text reader of the grammar: the host's upper-casing and character classes, and
// the task's custom-interval catalogue.
struct NarrowReader {
    using Unit = char;
    const std::uint8_t* classes = class_table_of_host();
    void upper_copy(const char* text, int n, char* out) const { ::upper_copy(text, n, out); }
    bool is_letter(char c) const {
        return (classes[static_cast<unsigned char>(c)] & (CLASS_UPPER | CLASS_LOWER)) != 0;
    }
    bool is_digit(char c) const { return (classes[static_cast<unsigned char>(c)] & CLASS_DIGIT) != 0; }
    int digit_value(char c) const {
        const unsigned char b = static_cast<unsigned char>(c);
        if ((classes[b] & CLASS_DIGIT) == 0 || b < '0' || b > '9') return -1;
        return b - '0';
    }
    bool is_custom(const char* text, int length) const {
        return is_custom_interval_name(text, length) == KIND_CUSTOM;
    }
};

}  // namespace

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

    NarrowReader reader;
    const int status = name_grammar::parse(text, n, interval, reader);
    if (status != NAME_OK || interval->kind != KIND_CUSTOM) return status;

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
    const int load_status = load_custom_interval(interval, &table);
    if (load_status < 0) {
        host_put_status(0, load_status);
        return NAME_CUSTOM_LOAD_FAILED;
    }
    if (table != nullptr) release_custom_interval(table);
    return NAME_OK;
}
