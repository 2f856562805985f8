// Interval records back to text: base names, records from a kind, printing a record as an
// interval name, the shift interval of an interval, the display format recommended for an
// interval's values, and the category of a format name.
#include <cstring>
#include <string_view>

#include "frame/host_services.h"
#include "frame/text.h"
#include "interval/custom_intervals.h"
#include "interval/format_table.h"
#include "interval/interval_kinds.h"
#include "interval/interval_names.h"
#include "interval/name_grammar.h"

namespace {

// A small text being assembled; never written past its capacity (longer texts are cut,
// and callers check the length against their own limits).
struct NameText {
    static constexpr int kCapacity = 48;
    char text[kCapacity];
    int length = 0;

    void add(const char* s) {
        while (*s != '\0' && length < kCapacity) text[length++] = *s++;
    }
    void add(std::string_view s) {
        const std::size_t n = s.size() < static_cast<std::size_t>(kCapacity - length) ? s.size()
                                                                                      : static_cast<std::size_t>(kCapacity - length);
        std::memcpy(text + length, s.data(), n);
        length += static_cast<int>(n);
    }
    void add_char(char c) {
        if (length < kCapacity) text[length++] = c;
    }
    void add_number(std::int64_t value) {
        char digits[24];
        int n = 0;
        std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                            : static_cast<std::uint64_t>(value);
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) add_char('-');
        while (n > 0) add_char(digits[--n]);
    }
    bool equals(const char* s) const {
        return static_cast<std::size_t>(length) == std::strlen(s) &&
               std::memcmp(text, s, static_cast<std::size_t>(length)) == 0;
    }
};

bool default_weekend(const IntervalSpec& interval) {
    static constexpr std::uint8_t kDefault[7] = {1, 0, 0, 0, 0, 0, 1};
    for (int d = 0; d < 7; ++d) {
        if ((interval.weekend[d] != 0) != (kDefault[d] != 0)) return false;
    }
    return true;
}

// The digits of the flagged weekend days (1 Sunday to 7 Saturday) followed by W.
void add_weekend_list(NameText& name, const std::uint8_t* weekend) {
    for (int d = 0; d < 7; ++d) {
        if (weekend[d] != 0) name.add_char(static_cast<char>('1' + d));
    }
    name.add_char('W');
}

void set_format(const char* format, std::int16_t long_width, std::int16_t short_width,
                char* name, std::int16_t* name_length, std::int16_t* long_out,
                std::int16_t* short_out) {
    const auto n = static_cast<std::int16_t>(std::strlen(format));
    if (name != nullptr) std::memcpy(name, format, static_cast<std::size_t>(n));
    if (name_length != nullptr) *name_length = n;
    if (long_out != nullptr) *long_out = long_width;
    if (short_out != nullptr) *short_out = short_width;
}

}  // namespace

namespace {

// Number of decimal digits of a count from 1 to 2^31 - 1.
int decimal_digits(std::int64_t value) {
    int n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

// Writes the digits of a count from 1 to 2^31 - 1; returns the position after them.
char* write_digits(char* out, std::int64_t value) {
    const int n = decimal_digits(value);
    for (int i = n - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + n;
}

}  // namespace

int build_interval_record(int kind, bool datetime, const std::uint8_t* weekend, std::int64_t multiplier,
                          std::int64_t shift, IntervalSpec* interval) {
    if (interval == nullptr) return NAME_NULL;
    const IntervalKindRow* row = interval_kind_row(kind);
    if (row == nullptr) return NAME_UNKNOWN;
    int weekend_days = 0;
    if (weekend != nullptr) {
        for (int d = 0; d < 7; ++d) weekend_days += weekend[d] != 0 ? 1 : 0;
    }
    // A weekend list on another kind, an empty list (its W would join the word), a negative
    // or too large number, or a name too long: the text is written and parsed, as it reads.
    const bool unusual = (weekend != nullptr && (kind != KIND_WEEKDAY || weekend_days == 0)) ||
                         multiplier < 0 || multiplier > name_grammar::kMaxCount || shift < 0 ||
                         shift > name_grammar::kMaxCount;
    const std::string_view base = kind_base_name(kind);
    const int length = (datetime ? 2 : 0) + static_cast<int>(base.size()) +
                       (weekend != nullptr ? weekend_days + 1 : 0) +
                       (multiplier > 0 ? decimal_digits(multiplier) : 0) + (shift > 0 ? 1 + decimal_digits(shift) : 0);
    if (unusual || length > INTERVAL_NAME_MAX) {
        NameText name;
        if (datetime) name.add("DT");
        name.add(base);
        if (weekend != nullptr) add_weekend_list(name, weekend);
        if (multiplier != 0) name.add_number(multiplier);
        if (shift != 0) {
            name.add_char('.');
            name.add_number(shift);
        }
        return parse_interval_name(name.text, name.length, interval);
    }

    // What the parse of that text gives, step by step in its order. The name is written in
    // place, its base name copied as one block of the padded copy the table keeps.
    std::memset(interval, 0, sizeof *interval);
    char* out = interval->name;
    if (datetime) {
        *out++ = 'D';
        *out++ = 'T';
    }
    std::memcpy(out, kind_padded_base_name(kind), sizeof(PaddedBaseName::text));
    out += base.size();
    if (weekend != nullptr) {
        for (int d = 0; d < 7; ++d) {
            if (weekend[d] != 0) *out++ = static_cast<char>('1' + d);
        }
        *out++ = 'W';
    }
    if (multiplier != 0) out = write_digits(out, multiplier);
    if (shift != 0) {
        *out++ = '.';
        out = write_digits(out, shift);
    }
    interval->name_length = static_cast<std::int16_t>(length);
    interval->multiplier = 1;
    if (datetime) interval->domain = DOMAIN_SECONDS;
    interval->kind = row->kind;
    if (kind == KIND_WEEKDAY) {
        if (weekend == nullptr) {
            interval->weekend[0] = 1;
            interval->weekend[6] = 1;
            weekend_days = 2;
        } else if (weekend_days > 6) {
            return NAME_BAD_CHARACTER;
        } else {
            for (int d = 0; d < 7; ++d) interval->weekend[d] = weekend[d] != 0 ? 1 : 0;
        }
        interval->workdays = static_cast<std::uint8_t>(7 - weekend_days);
    }
    if (multiplier != 0 || shift != 0) {
        if (kind == KIND_NONE) return NAME_UNKNOWN;
        if (multiplier != 0) interval->multiplier = static_cast<std::int32_t>(multiplier);
        if (shift != 0) {
            if (shift > static_cast<std::int64_t>(interval->multiplier) * row->shift_units) return NAME_BAD_SHIFT;
            interval->shift_index = static_cast<std::int32_t>(shift - 1);
        }
    }
    if (interval->domain == 0) interval->domain = row->domain;
    return NAME_OK;
}

int interval_spec_of_kind(int kind, IntervalSpec* interval) {
    if (interval_kind_row(kind) == nullptr) return 1;
    return build_interval_record(kind, false, nullptr, 0, 0, interval);
}

int build_interval_spec(int kind, int multiplier, int shift, IntervalSpec* interval) {
    if (multiplier < 0) return NAME_BAD_MULTIPLIER;
    if (shift < 0) return NAME_BAD_SHIFT;
    if (interval_kind_row(kind) == nullptr) return NAME_UNKNOWN;
    return build_interval_record(kind, false, nullptr, multiplier, shift, interval);
}

int format_interval_name(char* buffer, int* capacity, const IntervalSpec* interval) {
    if (buffer == nullptr || interval == nullptr || capacity == nullptr) return NAME_NULL;
    const int room = *capacity;
    if (interval->kind == KIND_CUSTOM) {
        const int n = interval->name_size();
        if (n >= room) return NAME_BAD_LENGTH;
        std::memcpy(buffer, interval->name, static_cast<std::size_t>(n));
        std::memset(buffer + n, ' ', static_cast<std::size_t>(room - n));
        buffer[n] = '\0';
        *capacity = n;
        return NAME_OK;
    }

    NameText name;
    if (interval->kind > KIND_HOUR && interval->domain == DOMAIN_SECONDS) name.add("DT");
    // Codes that are no kind are written as NONE.
    name.add(interval_kind_row(interval->kind) != nullptr ? kind_base_name(interval->kind)
                                                          : kind_base_name(KIND_NONE));
    if (interval->kind == KIND_WEEKDAY && !default_weekend(*interval)) add_weekend_list(name, interval->weekend);
    // A plain WEEK is written WEEK1. so that it does not read as the start of a longer word.
    const bool plain_week = name.equals("WEEK");
    if (plain_week || interval->multiplier != 1) name.add_number(interval->multiplier);
    if (plain_week || interval->multiplier != 1 || interval->shift_index != 0) name.add_char('.');
    if (interval->shift_index != 0) name.add_number(static_cast<std::int64_t>(interval->shift_index) + 1);

    if (name.length >= room) return NAME_BAD_LENGTH;
    std::memcpy(buffer, name.text, static_cast<std::size_t>(name.length));
    buffer[name.length] = '\0';
    *capacity = name.length;
    return NAME_OK;
}

namespace {

// The shift interval of a custom interval: itself, without its multiplier and shift when
// the shorter name is one the catalogue knows. `parsed`: *interval is what parsing its own
// name gives, so it stands for that parse.
int custom_shift_interval(const IntervalSpec* interval, IntervalSpec* out, bool parsed) {
    const int n = interval->name_size();
    const int shorter = custom_stem_length(interval);
    if (shorter > 0 && shorter < n && parse_interval_name(interval->name, shorter, out) == NAME_OK) {
        return NAME_OK;
    }
    if (parsed) {
        *out = *interval;
        return NAME_OK;
    }
    return parse_interval_name(interval->name, n, out);
}

}  // namespace

int shift_interval_by_name(const IntervalSpec* interval, IntervalSpec* out) {
    if (interval == nullptr || out == nullptr) return NAME_NULL;
    if (interval->kind == KIND_CUSTOM) return custom_shift_interval(interval, out, false);

    const IntervalKindRow* row = interval_kind_row(interval->kind);
    if (row == nullptr) {
        std::memset(out, 0, sizeof *out);
        return NAME_BAD_SHIFT;
    }
    NameText name;
    if (interval->domain == DOMAIN_SECONDS) name.add("DT");
    name.add(kind_base_name(row->shift_kind));
    if (interval->kind == KIND_WEEKDAY && !default_weekend(*interval)) add_weekend_list(name, interval->weekend);
    return parse_interval_name(name.text, name.length, out);
}

int shift_interval_of_parsed(const IntervalSpec* interval, IntervalSpec* out) {
    if (interval != nullptr && out != nullptr && interval->kind == KIND_CUSTOM) {
        return custom_shift_interval(interval, out, true);
    }
    return shift_interval_of(interval, out);
}

int shift_interval_of(const IntervalSpec* interval, IntervalSpec* out) {
    if (interval == nullptr || out == nullptr) return NAME_NULL;
    // A custom interval's shift interval depends on what its catalogue knows.
    if (interval->kind == KIND_CUSTOM) return shift_interval_by_name(interval, out);
    const IntervalKindRow* row = interval_kind_row(interval->kind);
    if (row == nullptr) {
        std::memset(out, 0, sizeof *out);
        return NAME_BAD_SHIFT;
    }
    const bool own_weekend = interval->kind == KIND_WEEKDAY && !default_weekend(*interval);
    return build_interval_record(row->shift_kind, interval->domain == DOMAIN_SECONDS,
                                 own_weekend ? interval->weekend : nullptr, 0, 0, out);
}

void default_interval_format(const IntervalSpec* interval, char* name, std::int16_t* name_length,
                             std::int16_t* long_width, std::int16_t* short_width) {
    auto set = [&](const char* format, int long_w, int short_w) {
        set_format(format, static_cast<std::int16_t>(long_w), static_cast<std::int16_t>(short_w),
                   name, name_length, long_width, short_width);
    };
    const IntervalKindRow* none = interval_kind_row(KIND_NONE);
    if (interval == nullptr || interval->kind == KIND_NONE) {
        return set(none->format.date_name, none->format.long_width, none->format.short_width);
    }
    if (interval->domain == DOMAIN_OBS || interval->domain == DOMAIN_NONE) return set("F", 6, 4);
    const IntervalKindRow* row = interval_kind_row(interval->kind);
    if (row != nullptr) {
        const KindFormat& format = interval->shift_index != 0 ? row->shifted_format : row->format;
        if (format.date_name != nullptr) {
            const bool dt = interval->domain != DOMAIN_DATE;
            return set(dt ? format.datetime_name : format.date_name, format.long_width, format.short_width);
        }
    }
    if (interval->kind == KIND_CUSTOM) {
        if (custom_interval_format_of_spec(interval, name, name_length, long_width, short_width) == 0) {
            return;
        }
        // Again without the multiplier and shift written after the name.
        IntervalSpec shorter = *interval;
        shorter.name_length = static_cast<std::int16_t>(custom_stem_length(interval));
        custom_interval_format_of_spec(&shorter, name, name_length, long_width, short_width);
        return;
    }
    // OBS in the seconds domain and codes that are no kind.
    return interval->domain == DOMAIN_DATE ? set("DATE", 9, 7) : set("DATETIME", 16, 16);
}

char format_category_of(const char* name, int length) {
    const FormatRow* row = find_format_row(name, length);
    if (row == nullptr) return 0;
    switch (row->category) {
        case FormatCategory::Number: return DOMAIN_OBS;
        case FormatCategory::Date: return DOMAIN_DATE;
        case FormatCategory::Time:
        case FormatCategory::Datetime: return DOMAIN_SECONDS;
        default: return 0;
    }
}

int format_value_type_of(const char* name, int length) {
    const FormatRow* row = find_format_row(name, length);
    if (row == nullptr) return -1;
    switch (row->category) {
        case FormatCategory::Number: return 4;
        case FormatCategory::Date: return 8;
        case FormatCategory::Time: return 9;
        case FormatCategory::Datetime: return 10;
        default: return 0;
    }
}
