// Interval records back to text: base names, records from a kind, printing a record as an
// interval name, the shift interval of an interval, the display format recommended for an
// interval's values, and the category of a format name.
#include <cstring>

#include "frame/host_services.h"
#include "frame/text.h"
#include "interval/custom_intervals.h"
#include "interval/format_table.h"
#include "interval/interval_names.h"

namespace {

// Base name of each kind code; null for codes that are no kind (and for the custom kind).
constexpr const char* base_name(int kind) {
    switch (kind) {
        case KIND_NONE: return "NONE";
        case KIND_OBS: return "OBS";
        case KIND_SECOND: return "SECOND";
        case KIND_MINUTE: return "MINUTE";
        case KIND_HOUR: return "HOUR";
        case KIND_DAY: return "DAY";
        case KIND_WEEKDAY: return "WEEKDAY";
        case KIND_WEEK: return "WEEK";
        case KIND_WEEKV: return "WEEKV";
        case KIND_TENDAY: return "TENDAY";
        case KIND_SEMIMONTH: return "SEMIMONTH";
        case KIND_MONTH: return "MONTH";
        case KIND_R445MON: return "R445MON";
        case KIND_R454MON: return "R454MON";
        case KIND_R544MON: return "R544MON";
        case KIND_QTR: return "QTR";
        case KIND_R445QTR: return "R445QTR";
        case KIND_R454QTR: return "R454QTR";
        case KIND_R544QTR: return "R544QTR";
        case KIND_SEMIYEAR: return "SEMIYEAR";
        case KIND_YEAR: return "YEAR";
        case KIND_R445YR: return "R445YR";
        case KIND_R454YR: return "R454YR";
        case KIND_R544YR: return "R544YR";
        case KIND_YEARV: return "YEARV";
        default: return nullptr;
    }
}

// A small text being assembled; never written past its capacity (longer texts are cut,
// and callers check the length against their own limits).
struct NameText {
    static constexpr int kCapacity = 48;
    char text[kCapacity];
    int length = 0;

    void add(const char* s) {
        while (*s != '\0' && length < kCapacity) text[length++] = *s++;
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
void add_weekend_list(NameText& name, const IntervalSpec& interval) {
    for (int d = 0; d < 7; ++d) {
        if (interval.weekend[d] != 0) name.add_char(static_cast<char>('1' + d));
    }
    name.add_char('W');
}

// Length of a name without its trailing characters that are digits or dots (keep_digits:
// only '1' and '.' are removed).
int without_trailing_count(const char* name, int length, bool only_ones) {
    while (length > 0) {
        const char c = name[length - 1];
        const bool strip = only_ones ? (c == '1' || c == '.') : (c == '.' || (c >= '0' && c <= '9'));
        if (!strip) break;
        --length;
    }
    return length;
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

int interval_spec_of_kind(int kind, IntervalSpec* interval) {
    const char* name = base_name(kind);
    if (name == nullptr) return 1;
    return parse_interval_name(name, -1, interval);
}

int build_interval_spec(int kind, int multiplier, int shift, IntervalSpec* interval) {
    if (multiplier < 0) return NAME_BAD_MULTIPLIER;
    if (shift < 0) return NAME_BAD_SHIFT;
    const char* base = base_name(kind);
    if (base == nullptr) return NAME_UNKNOWN;
    NameText name;
    name.add(base);
    if (multiplier != 0) name.add_number(multiplier);
    if (shift != 0) {
        name.add_char('.');
        name.add_number(shift);
    }
    return parse_interval_name(name.text, name.length, interval);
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

    const char* base = base_name(interval->kind);
    NameText name;
    if (interval->kind > KIND_HOUR && interval->domain == DOMAIN_SECONDS) name.add("DT");
    name.add(base != nullptr ? base : "NONE");
    if (interval->kind == KIND_WEEKDAY && !default_weekend(*interval)) add_weekend_list(name, *interval);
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

// The kind in whose units each kind's shift counts; -1 for kinds that have no shift
// interval.
int shift_kind_of(int kind) {
    switch (kind) {
        case KIND_NONE:
        case KIND_OBS:
        case KIND_SECOND:
        case KIND_MINUTE:
        case KIND_HOUR:
        case KIND_WEEKDAY:
        case KIND_TENDAY:
        case KIND_SEMIMONTH: return kind;
        case KIND_DAY:
        case KIND_WEEK:
        case KIND_WEEKV: return KIND_DAY;
        case KIND_MONTH:
        case KIND_QTR:
        case KIND_SEMIYEAR:
        case KIND_YEAR: return KIND_MONTH;
        case KIND_R445MON:
        case KIND_R445QTR:
        case KIND_R445YR: return KIND_R445MON;
        case KIND_R454MON:
        case KIND_R454QTR:
        case KIND_R454YR: return KIND_R454MON;
        case KIND_R544MON:
        case KIND_R544QTR:
        case KIND_R544YR: return KIND_R544MON;
        case KIND_YEARV: return KIND_WEEKV;
        default: return -1;
    }
}

}  // namespace

int shift_interval_by_name(const IntervalSpec* interval, IntervalSpec* out) {
    if (interval == nullptr || out == nullptr) return NAME_NULL;
    if (interval->kind == KIND_CUSTOM) {
        // The custom interval itself, without its multiplier and shift when the shorter
        // name is one the catalogue knows.
        const int n = interval->name_size();
        const bool plain = interval->multiplier == 1 && interval->shift_index == 0;
        const int shorter = without_trailing_count(interval->name, n, plain);
        if (shorter > 0 && shorter < n && parse_interval_name(interval->name, shorter, out) == NAME_OK) {
            return NAME_OK;
        }
        return parse_interval_name(interval->name, n, out);
    }

    const int shift_kind = shift_kind_of(interval->kind);
    const char* base = shift_kind >= 0 ? base_name(shift_kind) : nullptr;
    if (base == nullptr) {
        std::memset(out, 0, sizeof *out);
        return NAME_BAD_SHIFT;
    }
    NameText name;
    if (interval->domain == DOMAIN_SECONDS) name.add("DT");
    name.add(base);
    if (interval->kind == KIND_WEEKDAY && !default_weekend(*interval)) add_weekend_list(name, *interval);
    return parse_interval_name(name.text, name.length, out);
}

int shift_interval_of(const IntervalSpec* interval, IntervalSpec* out) {
    if (interval == nullptr || out == nullptr) return NAME_NULL;
    const int shift_kind = shift_kind_of(interval->kind);
    const bool dt = interval->domain == DOMAIN_SECONDS;
    int weekend_days = 0;
    for (std::uint8_t flag : interval->weekend) weekend_days += flag != 0 ? 1 : 0;
    // The record is built here from the kind's base name and the weekend list; a custom
    // interval, a DT form of NONE or OBS and a WEEKDAY whose weekend list no name can
    // hold take the way through the name, whose answers these are.
    if (interval->kind == KIND_CUSTOM || shift_kind < KIND_SECOND ||
        (interval->kind == KIND_WEEKDAY && (weekend_days < 1 || weekend_days > 6))) {
        return shift_interval_by_name(interval, out);
    }
    NameText name;
    if (dt) name.add("DT");
    name.add(base_name(shift_kind));
    const bool own_weekend = interval->kind == KIND_WEEKDAY && !default_weekend(*interval);
    if (own_weekend) add_weekend_list(name, *interval);

    std::memset(out, 0, sizeof *out);
    out->kind = static_cast<std::uint8_t>(shift_kind);
    out->multiplier = 1;
    out->domain = dt || shift_kind < KIND_DAY ? DOMAIN_SECONDS : DOMAIN_DATE;
    if (shift_kind == KIND_WEEKDAY) {
        for (int d = 0; d < 7; ++d) {
            out->weekend[d] = own_weekend ? (interval->weekend[d] != 0 ? 1 : 0) : (d == 0 || d == 6 ? 1 : 0);
        }
        out->workdays = static_cast<std::uint8_t>(own_weekend ? 7 - weekend_days : 5);
    }
    std::memcpy(out->name, name.text, static_cast<std::size_t>(name.length));
    out->name_length = static_cast<std::int16_t>(name.length);
    return NAME_OK;
}

void default_interval_format(const IntervalSpec* interval, char* name, std::int16_t* name_length,
                             std::int16_t* long_width, std::int16_t* short_width) {
    auto set = [&](const char* format, int long_w, int short_w) {
        set_format(format, static_cast<std::int16_t>(long_w), static_cast<std::int16_t>(short_w),
                   name, name_length, long_width, short_width);
    };
    if (interval == nullptr || interval->kind == KIND_NONE) return set("D", 9, 7);
    if (interval->domain == DOMAIN_OBS || interval->domain == DOMAIN_NONE) return set("F", 6, 4);
    const bool dt = interval->domain != DOMAIN_DATE;
    const bool shifted = interval->shift_index != 0;
    switch (interval->kind) {
        case KIND_SECOND: return set("DATETIME", 16, 16);
        case KIND_MINUTE: return shifted ? set("DATETIME", 16, 16) : set("DATETIME", 13, 13);
        case KIND_HOUR: return shifted ? set("DATETIME", 13, 13) : set("DATETIME", 10, 10);
        case KIND_DAY:
        case KIND_WEEKDAY:
        case KIND_TENDAY:
        case KIND_SEMIMONTH: return set(dt ? "DTDATE" : "DATE", 9, 7);
        case KIND_WEEK: return set(dt ? "DTWKDATX" : "WEEKDATX", 17, 15);
        case KIND_WEEKV:
        case KIND_R445MON:
        case KIND_R454MON:
        case KIND_R544MON:
        case KIND_R445QTR:
        case KIND_R454QTR:
        case KIND_R544QTR:
        case KIND_R445YR:
        case KIND_R454YR:
        case KIND_R544YR:
        case KIND_YEARV: return set(dt ? "DTWEEKV" : "WEEKV", 9, 7);
        case KIND_MONTH:
        case KIND_SEMIYEAR: return set(dt ? "DTMONYY" : "MONYY", 7, 5);
        case KIND_QTR:
            return shifted ? set(dt ? "DTMONYY" : "MONYY", 7, 5) : set(dt ? "DTYYQC" : "YYQC", 6, 4);
        case KIND_YEAR:
            return shifted ? set(dt ? "DTMONYY" : "MONYY", 7, 5) : set(dt ? "DTYEAR" : "YEAR", 4, 2);
        case KIND_CUSTOM: {
            if (custom_interval_format_of_spec(interval, name, name_length, long_width, short_width) == 0) {
                return;
            }
            // Again without the multiplier and shift written after the name.
            IntervalSpec shorter = *interval;
            int n = shorter.name_length;
            if (n < 0) n = 0;
            if (n > INTERVAL_NAME_MAX) n = INTERVAL_NAME_MAX;
            shorter.name_length = static_cast<std::int16_t>(without_trailing_count(shorter.name, n, false));
            custom_interval_format_of_spec(&shorter, name, name_length, long_width, short_width);
            return;
        }
        default: return interval->domain == DOMAIN_DATE ? set("DATE", 9, 7) : set("DATETIME", 16, 16);
    }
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
