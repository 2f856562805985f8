// Predefined date keys, UTF-16 edition: season names from the host's journal of localized
// names, and outlier names read with the host's format extension.
#include <cstring>

#include "events/sets/date_keys.h"
#include "events/sets/date_keys_internal.h"
#include "events/sets/event_set.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/text_u16.h"
#include "interval/holidays.h"
#include "interval/wide_interval.h"

namespace {

constexpr std::int64_t JOURNAL_TEXT_UNITS = 32;

// The journal's text of a catalogue 883 number, left-justified; its length, or -1 when it
// cannot be read.
std::int64_t journal_text(MessageJournal* journal, std::int32_t number, char16_t* text) {
    const std::uint32_t id = HOLIDAY_JOURNAL_ID_BASE + static_cast<std::uint32_t>(number);
    if (journal_message_text(journal, id, text, JOURNAL_TEXT_UNITS, nullptr) != 0) return -1;
    std::int64_t content = 0;
    justify_field_u16(text, JOURNAL_TEXT_UNITS, 'l', &content, nullptr);
    return content;
}

// The decimal number of the units (at least one digit, nothing else); -1 when they are
// not one or it is above the 32-bit range.
std::int64_t decimal_number(const char16_t* units, std::int64_t length) {
    if (length <= 0) return -1;
    std::int64_t n = 0;
    for (std::int64_t i = 0; i < length; ++i) {
        const int digit = digit_value_wide(&units[i]);
        if (digit < 0) return -1;
        n = n * 10 + digit;
        if (n > INT32_MAX) return -1;
    }
    return n;
}

// A row's season named as its base word, '_' and a season number.
std::int32_t season_by_base_word(MessageJournal* journal, const SeasonNameRange& row,
                                 const char16_t* name, std::int64_t length) {
    char16_t word[JOURNAL_TEXT_UNITS];
    const std::int64_t word_length = journal_text(journal, row.first, word);
    if (word_length <= 0 || length <= word_length + 1 || name[word_length] != u'_') return 0;
    if (equal_ignore_case_u16(word, word_length, name, word_length) == 0) return 0;
    const std::int64_t k = decimal_number(name + word_length + 1, length - word_length - 1);
    return k >= 1 && k <= row.count ? row.first + static_cast<std::int32_t>(k) : 0;
}

std::int32_t season_by_name(MessageJournal* journal, const SeasonNameRange& row, const char16_t* name,
                            std::int64_t length) {
    for (std::int32_t j = row.first + 1; j <= row.first + row.count; ++j) {
        char16_t text[JOURNAL_TEXT_UNITS];
        const std::int64_t text_length = journal_text(journal, j, text);
        if (text_length == length && equal_ignore_case_u16(text, text_length, name, length) != 0) return j;
    }
    return 0;
}

// An interval name, '_' and a season number, as the UTF-16 edition reads interval names:
// OBS and every kind above HOUR, DT-prefixed or not.
std::int32_t season_by_interval_number(const char16_t* name, std::int64_t length, std::int32_t* kind) {
    std::int64_t underscore = 0;
    while (underscore < length && name[underscore] != u'_') ++underscore;
    if (underscore == 0 || underscore >= length || underscore > INT32_MAX) return 0;
    WideIntervalSpec interval{};
    if (parse_interval_name_wide(name, static_cast<int>(underscore), &interval) != NAME_OK) return 0;
    if (interval.kind != KIND_OBS && interval.kind <= KIND_HOUR) return 0;
    const std::int64_t n = decimal_number(name + underscore + 1, length - underscore - 1);
    const std::int32_t code = season_code_for_number(interval.kind, n);
    if (code != 0) *kind = interval.kind;
    return code;
}

// The format extension's reader for en_US for dates and datetimes; the host's INT informat
// for integers.
int read_with_format_extension(const void* context, std::int32_t timing_kind, const char* text,
                               int length, double* value) {
    if (timing_kind == TIMING_OBS) return host_informat_reader().read(nullptr, timing_kind, text, length, value);
    auto* extension = const_cast<FormatExtension*>(static_cast<const FormatExtension*>(context));
    char16_t units[EVENT_TIME_TEXT_MAX];
    if (length < 0 || length > EVENT_TIME_TEXT_MAX) return TIME_TEXT_NO_FORM;
    for (int i = 0; i < length; ++i) units[i] = static_cast<unsigned char>(text[i]);
    const int reader = timing_kind == TIMING_DATE ? FORMAT_READER_DATE : FORMAT_READER_DATETIME;
    return extension->read_value(extension, "en_US", reader, units, length, value) == 0 ? 0 : TIME_TEXT_NO_FORM;
}

}  // namespace

std::int32_t seasonal_keyword_code(const char16_t* name, std::int64_t length, std::int32_t* kind) {
    std::int32_t local_kind = 0;
    if (kind == nullptr) kind = &local_kind;
    if (name == nullptr || length <= 0) return 0;
    MessageJournal* journal = open_holiday_journal();
    if (journal == nullptr) return 0;
    std::int32_t code = 0;
    for (const SeasonNameRange& row : SEASON_NAME_RANGES) {
        code = season_by_base_word(journal, row, name, length);
        if (code == 0) code = season_by_name(journal, row, name, length);
        if (code != 0) {
            *kind = row.kind;
            break;
        }
    }
    journal->close(journal);
    if (code != 0) return code;
    return season_by_interval_number(name, length, kind);
}

std::int32_t parse_outlier_keyword(const char16_t* name, std::int64_t length, double* value,
                                   std::int32_t* timing_kind, std::int32_t* extra, int* status) {
    *value = MISSING;
    *timing_kind = 0;
    *extra = 0;
    *status = OUTLIER_NOT_DECODED;
    if (name == nullptr || length < 4) return 0;
    if (length > EVENT_NAME_MAX) length = EVENT_NAME_MAX;
    // Every outlier name is ASCII: a name with another unit is none.
    char field[EVENT_NAME_MAX];
    std::memset(field, ' ', sizeof field);
    for (std::int64_t i = 0; i < length; ++i) {
        if (name[i] > 127) return 0;
        field[i] = static_cast<char>(upcase_unit_u16(name[i]));
    }
    HostEnvironment* environment = mcn_host_environment;
    if (environment == nullptr || environment->load_extension == nullptr) return 0;
    auto* extension = static_cast<FormatExtension*>(environment->load_extension(
        environment, FORMAT_EXTENSION_NAME, FORMAT_EXTENSION_NAME_LENGTH, nullptr));
    if (extension == nullptr || extension->read_value == nullptr) return 0;
    const TimeTextReader reader{&read_with_format_extension, extension};
    return decode_outlier_field(field, static_cast<int>(length), reader, value, timing_kind, extra, status);
}
