// The two editions' parses of an interval name as three steps: the checks and the fresh
// record before the grammar, the grammar itself on the edition's text reader, and what
// follows it for a custom interval (its domain, its table). parse_interval_name and
// parse_interval_name_wide run these steps with the grammar of name_grammar.h; the tests
// and the fuzz target run them with the plain grammar of testing/reference_name_grammar.h and
// compare.
#pragma once

#include <cstdint>

#include "frame/host_block.h"
#include "interval/custom_intervals.h"
#include "interval/custom_name_forms.h"
#include "interval/interval_spec.h"
#include "interval/wide_interval.h"

struct CustomIntervalCatalog;

// ---- 8-bit edition ------------------------------------------------------------------------

// The text upper-cased into `out`: by the host when its encoding state names an encoding
// object, else through the host's upper-case table (an ASCII table without a host).
void narrow_upper_copy(const char* text, int n, char* out);

// The host's character-class table (an ASCII table without a host).
const std::uint8_t* narrow_class_table();

// The 8-bit text reader of the grammar: the host's upper-casing and character classes, and
// the task's custom-interval catalogue.
struct NarrowReader {
    using Unit = char;
    const std::uint8_t* classes = narrow_class_table();
    void upper_copy(const char* text, int n, char* out) const { narrow_upper_copy(text, n, out); }
    bool is_letter(char c) const {
        return (classes[static_cast<unsigned char>(c)] & (CLASS_UPPER | CLASS_LOWER)) != 0;
    }
    bool is_digit(char c) const { return (classes[static_cast<unsigned char>(c)] & CLASS_DIGIT) != 0; }
    int digit_value(char c) const {
        const unsigned char b = static_cast<unsigned char>(c);
        if ((classes[b] & CLASS_DIGIT) == 0 || b < '0' || b > '9') return -1;
        return b - '0';
    }
    bool is_custom(const char* text, int length);
    // The task's catalogue once a custom name was asked of it, so that the rest of the
    // parse needs no second look-up of the task's slot.
    CustomIntervalCatalog* catalogue = nullptr;
    // The last text asked of the catalogue, in UTF-16.
    CustomNameUnits units;
};

// Checks the text and the record and prepares the record for the grammar; NAME_OK with
// the name's length in *n, or the status to return.
int begin_narrow_parse(const char* text, int length, IntervalSpec* interval, int* n);

// The parse's answer after the grammar returned `status`; the reader's catalogue and last
// name in UTF-16 are used where they serve.
int finish_narrow_parse(int status, IntervalSpec* interval, const NarrowReader& reader);

// ---- UTF-16 edition -----------------------------------------------------------------------

// The UTF-16 reader of the grammar. Custom names are asked of the table's owner first,
// then of the record's instance; which one said yes is remembered.
struct WideReader {
    using Unit = char16_t;
    CustomIntervalCatalogInstance* table_owner = nullptr;
    CustomIntervalCatalogInstance* instance = nullptr;
    bool owner_answered = false;

    void upper_copy(const char16_t* text, int n, char16_t* out) const;
    bool is_letter(char16_t c) const;
    bool is_digit(char16_t c) const;
    int digit_value(char16_t c) const { return digit_value_wide(&c); }
    bool is_custom(const char16_t* text, int length);
};

// What a UTF-16 parse carries from before the grammar to after it.
struct WideParse {
    WideReader reader;
    CustomIntervalTable* kept_table = nullptr;
};

int begin_wide_parse(const char16_t* text, int length, WideIntervalSpec* interval, WideParse* parse,
                     int* n);
int finish_wide_parse(int status, WideIntervalSpec* interval, WideParse& parse);

// ---- Both editions ------------------------------------------------------------------------

// The length of the name that a custom interval's name writes its multiplier and shift
// after (custom_name_forms::known_stem_length), the names asked of the edition's reader.
template <class Record, class Reader>
int custom_stem_length_with(const Record& interval, Reader& reader) {
    return custom_name_forms::known_stem_length(
        interval.name, interval.name_size(), interval.multiplier, interval.shift_index,
        [&reader](const typename Reader::Unit* text, int length) { return reader.is_custom(text, length); });
}
