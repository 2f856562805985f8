// Interval names: the grammar of built-in names (word, DT/T prefix, weekend list,
// multiplier, shift), names of digits only (observation intervals) and the hand-over to
// the custom-interval catalogue for any other name.
#include "interval/interval_names.h"

#include <cstring>

#include "frame/host_services.h"
#include "frame/text.h"
#include "interval/custom_intervals.h"
#include "interval/custom_periods.h"
#include "interval/custom_table_summary.h"
#include "interval/kind_words.h"
#include "interval/name_grammar.h"
#include "interval/name_readers.h"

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

// Copies a name of 0 to 24 bytes with moves of fixed size (overlapping at the end), which
// compile to plain loads and stores instead of a call.
void copy_short(char* out, const char* text, int n) {
    if (n >= 8) {
        std::memcpy(out, text, 8);
        if (n > 16) std::memcpy(out + 8, text + 8, 8);
        std::memcpy(out + n - 8, text + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(out, text, 4);
        std::memcpy(out + n - 4, text + n - 4, 4);
    } else {
        for (int i = 0; i < n; ++i) out[i] = text[i];
    }
}

}  // namespace

void narrow_upper_copy(const char* text, int n, char* out) {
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

const std::uint8_t* narrow_class_table() {
    const HostBlock* block = mcn_host_block;
    return block != nullptr && block->class_table != nullptr ? block->class_table
                                                             : kAscii.classes;
}

bool NarrowReader::is_custom(const char* text, int length) {
    return is_custom_interval_name(text, length, &catalogue, &units) == KIND_CUSTOM;
}

int custom_stem_length(const IntervalSpec* interval) {
    // One reader for every name asked: the task's catalogue is looked up once.
    NarrowReader reader;
    return custom_stem_length_with(*interval, reader);
}

int match_interval_keyword(const char* letters, int count) {
    if (letters == nullptr) return -1;
    return kind_words::find(letters, count);
}

int begin_narrow_parse(const char* text, int length, IntervalSpec* interval, int* n_out) {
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
    copy_short(interval->name, text, n);
    interval->multiplier = 1;
    *n_out = n;
    return NAME_OK;
}

int finish_narrow_parse(int status, IntervalSpec* interval, const NarrowReader& reader) {
    if (status != NAME_OK || interval->kind != KIND_CUSTOM) return status;

    // The values of a custom interval are what its display format shows.
    char format[32];
    std::int16_t format_length = 0;
    std::int16_t long_width = 0;
    std::int16_t short_width = 0;
    const auto set_domain = [&] {
        const char category = format_length > 0 ? format_category_of(format, format_length) : 0;
        interval->domain = category != 0 ? category : DOMAIN_DATE;
    };

    // A table the task already holds gives the format (the one default_interval_format
    // reads from it for a name of the dates or datetimes), and is the table the load below
    // would find. The domain it gives is kept with the table's summary after the first
    // parse: the table and its format hold for as long as the catalogue does.
    CustomIntervalTable* held = nullptr;
    if (interval->domain != DOMAIN_OBS && interval->domain != DOMAIN_NONE) {
        CustomIntervalCatalog* catalogue =
            reader.catalogue != nullptr ? reader.catalogue : find_custom_interval_catalog();
        if (catalogue != nullptr && find_loaded_custom_interval(interval, &held, catalogue, &reader.units) == 0 &&
            held != nullptr) {
            CustomTableSummary* kept = kept_custom_table_summary(catalogue, held);
            if (kept != nullptr && kept->domain != 0) {
                release_custom_interval(held);
                interval->domain = static_cast<char>(kept->domain);
                return NAME_OK;
            }
            const int format_status =
                custom_interval_format_of_table(held, format, &format_length, &long_width, &short_width);
            release_custom_interval(held);
            if (format_status == 0) {
                set_domain();
                if (kept != nullptr) kept->domain = interval->domain;
                return NAME_OK;
            }
        }
    }

    default_interval_format(interval, format, &format_length, &long_width, &short_width);
    set_domain();

    CustomIntervalTable* table = nullptr;
    const int load_status = load_custom_interval(interval, &table);
    if (load_status < 0) {
        host_put_status(0, load_status);
        return NAME_CUSTOM_LOAD_FAILED;
    }
    if (table != nullptr) release_custom_interval(table);
    return NAME_OK;
}

int parse_interval_name(const char* text, int length, IntervalSpec* interval) {
    int n = 0;
    const int status = begin_narrow_parse(text, length, interval, &n);
    if (status != NAME_OK) return status;
    NarrowReader reader;
    return finish_narrow_parse(name_grammar::parse(text, n, interval, reader), interval, reader);
}
