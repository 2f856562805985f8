// Interval names in the UTF-16 edition: the grammar of the 8-bit edition on UTF-16 text,
// letters, digits and case told by the UTF-16 text library; custom intervals are asked
// only of the catalogue instances that the record already refers to.
#include <cstring>

#include "frame/text_u16.h"
#include "interval/interval_names.h"
#include "interval/name_grammar.h"
#include "interval/name_readers.h"
#include "interval/wide_interval.h"

namespace {

constexpr char16_t kDigits[] = u"0123456789";

bool starts_with(const char16_t* name, int length, const char16_t* prefix, int prefix_length) {
    return length >= prefix_length && compare_u16_units(name, prefix, prefix_length) == 0;
}

// The length of the name that a custom interval's name writes its multiplier and shift
// after, as the instances that know the interval know names (the 8-bit custom_stem_length).
int wide_custom_stem_length(const WideIntervalSpec* interval) {
    WideReader reader;
    reader.table_owner = custom_table_owner_wide(interval->custom_table);
    reader.instance = interval->catalog_instance;
    return custom_stem_length_with(*interval, reader);
}

}  // namespace

int digit_value_wide(const char16_t* unit) {
    if (unit == nullptr || is_digit_u16(*unit) == 0) return -1;
    for (int i = 0; i < 10; ++i) {
        if (compare_u16_units(unit, kDigits + i, 1) == 0) return i;
    }
    return -1;
}

void WideReader::upper_copy(const char16_t* text, int n, char16_t* out) const {
    std::memcpy(out, text, static_cast<std::size_t>(n) * sizeof(char16_t));
    upcase_u16_inplace(out, n);
}

bool WideReader::is_letter(char16_t c) const { return is_alpha_u16(c) != 0; }

bool WideReader::is_digit(char16_t c) const { return is_digit_u16(c) != 0; }

bool WideReader::is_custom(const char16_t* text, int length) {
    if (is_custom_interval_name_wide(table_owner, text, length) == KIND_CUSTOM) {
        owner_answered = true;
        return true;
    }
    if (is_custom_interval_name_wide(instance, text, length) == KIND_CUSTOM) {
        owner_answered = false;
        return true;
    }
    return false;
}

int begin_wide_parse(const char16_t* text, int length, WideIntervalSpec* interval, WideParse* parse,
                     int* n_out) {
    if (text == nullptr || interval == nullptr) return NAME_NULL;
    int n = length;
    if (length < 0) {
        // Count no further than one past the longest name.
        n = 0;
        while (n <= INTERVAL_NAME_MAX && text[n] != 0) ++n;
    }
    if (n < 1 || n > INTERVAL_NAME_MAX) return NAME_BAD_LENGTH;

    // A record that held a custom interval keeps the instances that know it.
    if (interval->kind == KIND_CUSTOM) {
        parse->kept_table = interval->custom_table;
        parse->reader.table_owner = custom_table_owner_wide(parse->kept_table);
        parse->reader.instance = interval->catalog_instance;
    }

    std::memset(interval, 0, sizeof *interval);
    interval->name_length = static_cast<std::int16_t>(n);
    std::memcpy(interval->name, text, static_cast<std::size_t>(n) * sizeof(char16_t));
    interval->multiplier = 1;
    *n_out = n;
    return NAME_OK;
}

int finish_wide_parse(int status, WideIntervalSpec* interval, WideParse& parse) {
    if (status != NAME_OK || interval->kind != KIND_CUSTOM) return status;

    if (parse.reader.owner_answered) {
        interval->custom_table = parse.kept_table;
        interval->catalog_instance = parse.reader.table_owner;
    } else {
        interval->catalog_instance = parse.reader.instance;
    }

    // The domain of a custom interval follows its display format.
    char16_t format[32];
    std::int16_t format_length = 0;
    std::int16_t long_width = 0;
    std::int16_t short_width = 0;
    default_interval_format_wide(interval, format, &format_length, &long_width, &short_width);
    if (starts_with(format, format_length, u"DATETIME", 8)) {
        interval->domain = DOMAIN_SECONDS;
    } else if (starts_with(format, format_length, u"DATE", 4)) {
        interval->domain = DOMAIN_DATE;
    } else {
        interval->domain = DOMAIN_OBS;
    }

    CustomIntervalTable* table = nullptr;
    if (load_custom_interval_wide(interval, &table) != 0 || table == nullptr) return NAME_UNKNOWN;
    interval->custom_table = table;
    interval->catalog_instance = custom_table_owner_wide(table);
    custom_table_format_wide(table, interval);
    return NAME_OK;
}

int parse_interval_name_wide(const char16_t* text, int length, WideIntervalSpec* interval) {
    WideParse parse;
    int n = 0;
    const int status = begin_wide_parse(text, length, interval, &parse, &n);
    if (status != NAME_OK) return status;
    return finish_wide_parse(name_grammar::parse(text, n, interval, parse.reader), interval, parse);
}

void default_interval_format_wide(const WideIntervalSpec* interval, char16_t* name,
                                  std::int16_t* name_length, std::int16_t* long_width,
                                  std::int16_t* short_width) {
    if (interval != nullptr && interval->kind == KIND_CUSTOM) {
        WideIntervalSpec copy = *interval;
        if (custom_interval_format_wide(&copy, name, name_length, long_width, short_width) == 0) {
            return;
        }
        // Again without the multiplier and shift written after the name.
        WideIntervalSpec shorter = *interval;
        shorter.name_length = static_cast<std::int16_t>(wide_custom_stem_length(interval));
        shorter.multiplier = 1;
        shorter.shift_index = 0;
        custom_interval_format_wide(&shorter, name, name_length, long_width, short_width);
        return;
    }
    // Built-in kinds: the 8-bit edition's table, widened.
    IntervalSpec narrow{};
    const IntervalSpec* view = nullptr;
    if (interval != nullptr) {
        narrow.domain = static_cast<char>(interval->domain);
        narrow.kind = interval->kind;
        narrow.multiplier = interval->multiplier;
        narrow.shift_index = interval->shift_index;
        view = &narrow;
    }
    char format[32];
    std::int16_t length = 0;
    default_interval_format(view, format, &length, long_width, short_width);
    for (int i = 0; i < length; ++i) name[i] = static_cast<unsigned char>(format[i]);
    *name_length = length;
}
