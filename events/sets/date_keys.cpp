// Predefined date keys, 8-bit edition: classification of key names, season names, n-th
// weekday names, outlier names and their time texts.
#include "events/sets/date_keys.h"

#include <cstring>

#include "events/sets/date_keys_internal.h"
#include "events/sets/event_set.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/text.h"
#include "interval/holidays.h"
#include "interval/interval_names.h"

// ---- Seasons ----------------------------------------------------------------------------

std::int32_t season_code_for_number(std::int32_t kind, std::int64_t n) {
    // Any kind outside the message-base table, or any n below 1, gives 0. So 0 always means "no
    // season code".
    if (kind < 0 || kind >= KIND_MESSAGE_BASE_COUNT || n < 1) return 0;
    const std::int32_t base = KIND_MESSAGE_BASE[kind];
    // A negative base marks a kind that has no numbered season messages.
    if (base < 0) return 0;
    std::int64_t count = 0;
    // The number of valid n comes from one of three places: the fixed OBS count, the room left
    // above DATEKEY_CUSTOM_BASE in int32 for custom intervals, or the SEASON_NAME_RANGES row whose
    // first equals the kind's base.
    if (kind == KIND_OBS) {
        count = OBS_SEASON_COUNT;
    } else if (kind == KIND_CUSTOM) {
        count = INT32_MAX - DATEKEY_CUSTOM_BASE;
    } else {
        // When no row matches, count stays 0 and every n is rejected. When several rows match, the
        // last one's count is used.
        for (const SeasonNameRange& row : SEASON_NAME_RANGES) {
            if (row.first == base) count = row.count;
        }
    }
    // For example, base 100 with a count of 12 maps n = 3 to 103, while n = 13 gives 0.
    return n <= count ? static_cast<std::int32_t>(base + n) : 0;
}

namespace {

// The interval_n form of a season name: OBS_n, a custom interval's name_n or a
// DT-prefixed date interval's name_n; 0 for any other name.
std::int32_t season_code_of_numbered_name(const char* name, int length, std::int32_t* kind) {
    // A name that has no underscore, or that starts with one, cannot be interval_n.
    const int underscore = find_char(name, length, '_');
    if (underscore <= 0) return 0;
    IntervalSpec interval{};
    // Only the text before the underscore is parsed as the interval.
    if (parse_interval_name(name, underscore, &interval) != NAME_OK) return 0;
    std::int64_t n = 0;
    int state = 0;
    // The text after the underscore must read as an integer. Any nonzero status from the host
    // rejects the name.
    if (host_text_to_int(name + underscore + 1, length - underscore - 1, 0, &state, &n) != 0) return 0;
    // Only OBS, custom intervals and DT-prefixed date intervals are named by number.
    const bool by_number = interval.kind == KIND_OBS || interval.kind == KIND_CUSTOM ||
                           (interval.kind > KIND_HOUR && interval.domain == DOMAIN_SECONDS);
    if (!by_number) return 0;
    const std::int32_t code = season_code_for_number(interval.kind, n);
    // kind is written only on success, so a caller's value survives a failed lookup.
    if (code != 0 && kind != nullptr) *kind = interval.kind;
    return code;
}

// A text's first and last four bytes (the whole text when shorter than eight) as one
// word: texts equal byte for byte have equal keys, and season names of one length mostly
// differ in them (WEEK_1 to WEEK_53, JANUARY and FEBRUARY).
std::uint64_t season_text_key(const char* text, int length) {
    // For example, FEBRUARY (8 bytes) packs FEBR and UARY. JANUARY (7 bytes) is copied whole into
    // the low bytes, and the unused high bytes stay zero.
    std::uint64_t key = 0;
    if (length >= 8) {
        std::uint32_t first = 0, last = 0;
        std::memcpy(&first, text, 4);
        std::memcpy(&last, text + length - 4, 4);
        key = first | static_cast<std::uint64_t>(last) << 32;
    } else if (length > 0) {
        std::memcpy(&key, text, static_cast<std::size_t>(length));
    }
    return key;
}

}  // namespace

// This is a linear scan of every message in every range, in table order. The first text equal in
// length and by host comparison wins. The numbered interval_n forms are tried only after that.
std::int32_t season_code_of_name(const char* name, int length, std::int32_t* kind) {
    if (name == nullptr || length <= 0) return 0;
    for (const SeasonNameRange& row : SEASON_NAME_RANGES) {
        for (std::int32_t j = row.first + 1; j <= row.first + row.count; ++j) {
            const char* text = nullptr;
            int text_length = 0;
            // Messages the host cannot supply are skipped rather than ending the search.
            if (host_message_pointer(MSGCAT_EVENTS, j, &text, &text_length) != 0 || text == nullptr) continue;
            if (text_length == length && host_compare_text(text, name, length) == 0) {
                if (kind != nullptr) *kind = row.kind;
                return j;
            }
        }
    }
    return season_code_of_numbered_name(name, length, kind);
}

namespace {

int season_bucket(std::uint64_t key, int length) {
    // The length is mixed in so that short texts with the same bytes but different lengths fall
    // into different buckets. The multiplier spreads the key's bits into the high end of the
    // product.
    const std::uint64_t mixed = (key ^ static_cast<std::uint64_t>(length)) * 0x9E3779B97F4A7C15ull;
    return static_cast<int>(mixed >> 54);  // the top 10 bits: 1024 buckets
}
// The shift of 54 (64 − 10) only selects every bucket if the table has exactly 1024 of them.
static_assert(SEASON_NAME_BUCKETS == 1 << 10);

}  // namespace

// The index must be filled by this call before season_code_in_index or classify_datekey_name_in
// uses it.
void read_season_names(SeasonNameIndex* index) {
    // One pass in the order of search, each text appended to the chain of its bucket.
    std::int16_t last_of_bucket[SEASON_NAME_BUCKETS];
    // Filling with 0xFF bytes makes every int16 equal to -1, the empty-chain mark.
    std::memset(index->first_of_bucket, 0xFF, sizeof index->first_of_bucket);  // all -1
    std::int16_t count = 0;
    for (const SeasonNameRange& row : SEASON_NAME_RANGES) {
        for (std::int32_t j = row.first + 1; j <= row.first + row.count; ++j) {
            const char* text = nullptr;
            int length = 0;
            // Texts that are empty or longer than EVENT_NAME_MAX are left out of the index.
            // season_code_of_name does not have this limit.
            if (host_message_pointer(MSGCAT_EVENTS, j, &text, &length) != 0 || text == nullptr || length <= 0 ||
                length > EVENT_NAME_MAX) {
                continue;
            }
            const std::uint64_t key = season_text_key(text, length);
            const int bucket = season_bucket(key, length);
            // next = -1 ends the chain at this new tail.
            index->entries[count] = {text, key, j, static_cast<std::int8_t>(row.kind), static_cast<std::int8_t>(length),
                                     -1};
            // Appending at the tail keeps each chain in table order. As a result, the first match
            // in a chain is the same one the linear search would find.
            if (index->first_of_bucket[bucket] < 0) {
                index->first_of_bucket[bucket] = count;
            } else {
                index->entries[last_of_bucket[bucket]].next = count;
            }
            last_of_bucket[bucket] = count++;
        }
    }
}

std::int32_t season_code_in_index(const SeasonNameIndex& index, const char* name, int length,
                                  std::int32_t* kind) {
    // Names longer than EVENT_NAME_MAX give 0 here, including the numbered forms.
    if (name == nullptr || length <= 0 || length > EVENT_NAME_MAX) return 0;
    const std::uint64_t key = season_text_key(name, length);
    // Only the chain of the name's own bucket is walked. A chain ends at next = -1.
    for (int i = index.first_of_bucket[season_bucket(key, length)]; i >= 0; i = index.entries[i].next) {
        const SeasonNameEntry& entry = index.entries[i];
        // The host's comparison has the last word; the key only skips texts whose bytes
        // differ, which that comparison never finds equal.
        if (entry.length == length && entry.key == key && host_compare_text(entry.text, name, length) == 0) {
            if (kind != nullptr) *kind = entry.kind;
            return entry.number;
        }
    }
    return season_code_of_numbered_name(name, length, kind);
}

// ---- n-th weekday names -----------------------------------------------------------------

namespace {

// Each entry holds three letters plus the terminating NUL.
constexpr char kMonthAbbreviations[12][4] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

}  // namespace

// The expected layout is: any first character, then the n-th (1–5), then W, then the weekday digit
// (1–7), then a three-letter month, then YR.
std::int32_t decode_nth_weekday_name(const char* name, int length, std::int32_t* n,
                                     std::int32_t* weekday, std::int32_t* month) {
    if (name == nullptr || length <= 0) return 0;
    char field[EVENT_NAME_MAX + 1];
    // The name is truncated to EVENT_NAME_MAX and blank-padded. Short names therefore fail the
    // position checks on blanks instead of reading past their end.
    copy_pad_blanks(name, length < EVENT_NAME_MAX ? length : EVENT_NAME_MAX, field, EVENT_NAME_MAX);
    field[EVENT_NAME_MAX] = '\0';
    // The whole field is upcased, so lower-case w, y, r and month letters match.
    host_upcase(field, EVENT_NAME_MAX);
    if (field[1] < '1' || field[1] > '5' || field[2] != 'W' || field[3] < '1' || field[3] > '7' ||
        field[7] != 'Y' || field[8] != 'R') {
        return 0;
    }
    std::int32_t m = 0;
    for (int i = 0; i < 12 && m == 0; ++i) {
        if (std::memcmp(field + 4, kMonthAbbreviations[i], 3) == 0) m = i + 1;
    }
    if (m == 0) return 0;
    const std::int32_t nth = field[1] - '0';
    const std::int32_t day = field[3] - '0';
    if (n != nullptr) *n = nth;
    if (weekday != nullptr) *weekday = day;
    if (month != nullptr) *month = m;
    // Each month takes 35 codes (7 weekdays × 5 n-th). For example, n = 2, weekday 3, MAR gives
    // DATEKEY_NTH_WEEKDAY_FIRST + 70 + 10 + 1 = FIRST + 81. The highest code is FIRST + 419.
    return DATEKEY_NTH_WEEKDAY_FIRST + 35 * (m - 1) + 5 * (day - 1) + (nth - 1);
}

// ---- Time texts -------------------------------------------------------------------------

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Where the date part of a DATE or DATETIME text ends: day digits, month letters and year
// digits. The separators of the time of day follow at this position and 3 and 6 after it.
int date_part_end(const char* text, int length) {
    // For example, in 01JAN2020H12M30S45 the scan stops at 9, the H after the year.
    int i = 0;
    while (i < length && is_digit(text[i])) ++i;
    while (i < length && is_letter(text[i])) ++i;
    while (i < length && is_digit(text[i])) ++i;
    return i;
}

void replace_time_letters(char* text, int length) {
    const int end = date_part_end(text, length);
    // Continuing the example, positions 9, 12 and 15 hold H, M and S. They become colons, giving
    // 01JAN2020:12:30:45 for the DATETIME informat. Letters at any other place are left alone.
    for (int position : {end, end + 3, end + 6}) {
        // A shorter text stops the loop at its end, so a datetime without minutes or seconds is
        // still handled.
        if (position >= length) break;
        const char c = text[position];
        if (c == 'H' || c == 'M' || c == 'S' || c == 'h' || c == 'm' || c == 's') text[position] = ':';
    }
}

// The parts of a time text: its timing kind, the length of the value before the suffix
// and where the text after the suffix begins.
struct TimeTextParts {
    // TIMING_DATE, TIMING_DATETIME or TIMING_OBS, depending on the suffix found.
    std::int32_t timing_kind;
    int value_length;
    // This equals the text length when nothing follows the suffix.
    int after_suffix;
};

// Splits a time text (the datetime's h, m and s made colons in place); false when it has
// no recognisable form.
bool split_time_text(char* text, int length, TimeTextParts* parts) {
    // OBS is searched for before DT, and DT before the trailing D. A text that contains OBS
    // anywhere is therefore an OBS text.
    if (const int obs = find_substring(text, length, "OBS", 3); obs >= 0) {
        *parts = {TIMING_OBS, obs, obs + 3};
        return true;
    }
    if (const int dt = find_substring(text, length, "DT", 2); dt >= 0) {
        // Only the part before DT is rewritten. This is in-place, so callers work on a copy.
        replace_time_letters(text, dt);
        *parts = {TIMING_DATETIME, dt, dt + 2};
        return true;
    }
    int i = length;
    while (i > 0 && is_digit(text[i - 1])) --i;
    // Trailing digits are skipped, and the character before them must be D. For example,
    // 01JAN2020D5 gives a value length of 9 and the integer 5. A text made only of digits has no
    // form.
    if (i == 0 || (text[i - 1] != 'D' && text[i - 1] != 'd')) return false;
    *parts = {TIMING_DATE, i - 1, i};
    return true;
}

// Reads the value of a split time text: the informat status, 11 for no value.
int read_time_value(const TimeTextReader& reader, const char* text, const TimeTextParts& parts,
                    double* value) {
    *value = MISSING;
    // This covers texts such as OBS5, which have nothing before the suffix.
    if (parts.value_length <= 0) return TIME_TEXT_NO_FORM;
    return reader.read(reader.context, parts.timing_kind, text, parts.value_length, value);
}

// Reads the integer after the suffix (at least one character) through the INT reader.
int read_integer_after(const TimeTextReader& reader, const char* text, int length,
                       const TimeTextParts& parts, double* value) {
    *value = MISSING;
    // A suffix at the very end leaves no integer to read.
    if (parts.after_suffix >= length) return TIME_TEXT_NO_FORM;
    // TIMING_OBS makes the host reader use the INT informat.
    return reader.read(reader.context, TIMING_OBS, text + parts.after_suffix,
                       length - parts.after_suffix, value);
}

// The context is unused. The informat is looked up by name on every call, and a failed lookup
// gives TIME_TEXT_NO_FORM. Otherwise the host informat's own status is returned.
int read_with_host_informat(const void*, std::int32_t timing_kind, const char* text, int length,
                            double* value) {
    const char* name = timing_kind == TIMING_DATE ? "DATE" : timing_kind == TIMING_DATETIME ? "DATETIME" : "INT";
    int handle = 0;
    if (host_find_format(current_task_context(), name, static_cast<int>(std::strlen(name)), 'I',
                         nullptr, &handle) != 0) {
        return TIME_TEXT_NO_FORM;
    }
    return host_informat_value(text, length, 0, handle, value);
}

// A time text in a work field of EVENT_TIME_TEXT_MAX characters (at most that many used).
int copy_to_field(const char* text, int length, char* field) {
    // The length is clamped to 0..EVENT_TIME_TEXT_MAX, so longer texts are cut rather than
    // overflowing the field.
    if (length > EVENT_TIME_TEXT_MAX) length = EVENT_TIME_TEXT_MAX;
    if (length < 0) length = 0;
    std::memcpy(field, text, static_cast<std::size_t>(length));
    return length;
}

}  // namespace

TimeTextReader host_informat_reader() { return {&read_with_host_informat, nullptr}; }

// The text is copied because split_time_text rewrites DATETIME letters in place. timing_kind is
// set only when a suffix form is found, and value stays MISSING on failure.
int parse_event_time_text(const char* text, int length, double* value, std::int32_t* timing_kind) {
    *value = MISSING;
    if (text == nullptr || length <= 0) return TIME_TEXT_NO_FORM;
    char field[EVENT_TIME_TEXT_MAX];
    length = copy_to_field(text, length, field);
    TimeTextParts parts{};
    if (!split_time_text(field, length, &parts)) return TIME_TEXT_NO_FORM;
    *timing_kind = parts.timing_kind;
    return read_time_value(host_informat_reader(), field, parts, value);
}

int read_time_with_informat(const char* text, int length, std::int32_t timing_kind, double* value) {
    *value = MISSING;
    if (text == nullptr || length <= 0) return TIME_TEXT_NO_FORM;
    char field[EVENT_TIME_TEXT_MAX];
    length = copy_to_field(text, length, field);
    TimeTextParts parts{};
    // The suffix must be of the requested timing kind. Only the integer after the suffix is read,
    // not the time before it.
    if (!split_time_text(field, length, &parts) || parts.timing_kind != timing_kind) return TIME_TEXT_NO_FORM;
    return read_integer_after(host_informat_reader(), field, length, parts, value);
}

// buffer needs width + 1 bytes here. format_event_time_name appends its suffix, so it needs 12, 22
// or 25 bytes for DATE, DATETIME or OBS.
int format_event_time_text(double value, std::int32_t timing_kind, char* buffer) {
    const char* name = nullptr;
    int width = 0;
    switch (timing_kind) {
        case TIMING_DATE: name = "DATE"; width = 10; break;
        case TIMING_DATETIME: name = "DATETIME"; width = 19; break;
        case TIMING_OBS: name = "INT"; width = 21; break;
        default: return -1;
    }
    int handle = 0;
    // The format is looked up on each call, and a failed lookup or formatting step gives -1.
    if (host_find_format(current_task_context(), name, static_cast<int>(std::strlen(name)), 'F',
                         nullptr, &handle) != 0) {
        return -1;
    }
    // The buffer is pre-blanked to the width, so trimming trailing blanks finds the formatted
    // text's end.
    std::memset(buffer, ' ', static_cast<std::size_t>(width));
    if (host_format_value(value, -width, handle, buffer) != 0) return -1;
    // The trimmed length never exceeds the width, so the NUL stays inside the formatted area.
    const auto length = static_cast<int>(length_without_trailing_blanks(buffer, static_cast<std::uint64_t>(width)));
    buffer[length] = '\0';
    return length;
}

int format_event_time_name(double value, std::int32_t timing_kind, char* buffer) {
    int length = format_event_time_text(value, timing_kind, buffer);
    if (length < 0) return -1;
    const char* suffix = timing_kind == TIMING_DATE ? "D" : timing_kind == TIMING_DATETIME ? "DT" : "OBS";
    // This reverses replace_time_letters. For example, 01JAN2020:12:30:45 becomes
    // 01JAN2020h12m30s45DT, which split_time_text can read back.
    if (timing_kind == TIMING_DATETIME) {
        const int end = date_part_end(buffer, length);
        const char letters[3] = {'h', 'm', 's'};
        for (int i = 0; i < 3 && end + 3 * i < length; ++i) {
            // Only colons are replaced. A position holding anything else is left as it is.
            if (buffer[end + 3 * i] == ':') buffer[end + 3 * i] = letters[i];
        }
    }
    const auto suffix_length = static_cast<int>(std::strlen(suffix));
    // The copy includes the suffix's NUL.
    std::memcpy(buffer + length, suffix, static_cast<std::size_t>(suffix_length) + 1);
    return length + suffix_length;
}

// ---- Outlier names ----------------------------------------------------------------------

std::int32_t decode_outlier_field(char* field, int length, const TimeTextReader& reader,
                                  double* value, std::int32_t* timing_kind, std::int32_t* extra,
                                  int* status) {
    *value = MISSING;
    *timing_kind = 0;
    *extra = 0;
    *status = 0;
    // Any name shorter than four characters is never an outlier. All outputs have already been
    // reset, so callers see MISSING and 0.
    if (length < 4) return 0;
    const OutlierKind* outlier = nullptr;
    // Prefixes are tried in table order, and the first match wins. The field must be at least as
    // long as any prefix, which the callers' EVENT_NAME_MAX padding provides.
    for (const OutlierKind& candidate : OUTLIER_KINDS) {
        if (std::memcmp(field, candidate.prefix, static_cast<std::size_t>(candidate.length)) == 0) {
            outlier = &candidate;
            break;
        }
    }
    if (outlier == nullptr) return 0;
    char* rest = field + outlier->length;
    const int rest_length = length - outlier->length;
    TimeTextParts parts{};
    double time = MISSING;
    // The text after the prefix is split and read in place, which is why the field is not const.
    const int read = split_time_text(rest, rest_length, &parts)
                         ? read_time_value(reader, rest, parts, &time)
                         : TIME_TEXT_NO_FORM;
    // A recognised prefix with an unreadable or missing time reports OUTLIER_NOT_DECODED. An
    // unknown prefix keeps status 0.
    if (read == TIME_TEXT_NO_FORM || is_missing(time)) {
        *status = OUTLIER_NOT_DECODED;
        return 0;
    }
    // DATEKEY_TLS also needs an integer after the suffix. For example, with a D suffix,
    // 01JAN2020D5 gives extra = 5.
    if (outlier->code == DATEKEY_TLS) {
        double integer = MISSING;
        const int integer_status = read_integer_after(reader, rest, rest_length, parts, &integer);
        if (integer_status != 0 || is_missing(integer)) {
            *status = OUTLIER_NOT_DECODED;
            return 0;
        }
        *extra = double_to_int32(integer);
    }
    *status = read;
    *value = time;
    *timing_kind = parts.timing_kind;
    return outlier->code;
}

std::int32_t decode_outlier_name(const char* name, int length, bool already_upper, double* value,
                                 std::int32_t* timing_kind, std::int32_t* extra, int* status) {
    double local_value = 0;
    std::int32_t local_kind = 0, local_extra = 0;
    int local_status = 0;
    // Null outputs are pointed at locals so that decode_outlier_field can write all of them
    // without checks.
    if (value == nullptr) value = &local_value;
    if (timing_kind == nullptr) timing_kind = &local_kind;
    if (extra == nullptr) extra = &local_extra;
    if (status == nullptr) status = &local_status;
    char field[EVENT_NAME_MAX];
    // A null or negative-length name becomes length 0, which decode_outlier_field rejects at its
    // length check.
    if (name == nullptr || length < 0) length = 0;
    if (length > EVENT_NAME_MAX) length = EVENT_NAME_MAX;
    copy_pad_blanks(name, length, field, EVENT_NAME_MAX);
    // The whole padded field is upcased, not just the first length bytes.
    if (!already_upper) host_upcase(field, EVENT_NAME_MAX);
    return decode_outlier_field(field, length, host_informat_reader(), value, timing_kind, extra, status);
}

// ---- Classification ---------------------------------------------------------------------

namespace {

// Steps after the season names: built-in holidays, n-th weekdays, outliers, other events.
std::int32_t classify_other_key(const char* text, int length, const EventSet* lookup_set) {
    // Built-in holidays are matched on the text as given, before any upcasing.
    if (const std::int32_t code = holiday_code_of_name(text, length); code != 0) return code;
    // The caller's key length never exceeds EVENT_NAME_MAX, so the copy and its NUL fit.
    char upper[EVENT_NAME_MAX + 1];
    std::memcpy(upper, text, static_cast<std::size_t>(length));
    upper[length] = '\0';
    host_upcase(upper, length);
    if (const std::int32_t code = decode_nth_weekday_name(upper, length, nullptr, nullptr, nullptr); code != 0) {
        return code;
    }
    // This repeats decode_outlier_field's minimum length to skip the copy and padding for short
    // names.
    if (length >= 4) {
        double value = 0;
        std::int32_t timing_kind = 0, extra = 0;
        int status = 0;
        const std::int32_t code = decode_outlier_name(upper, length, true, &value, &timing_kind, &extra, &status);
        if (code != 0) return code;
    }
    // Another event's name counts only when a lookup set is given. It is matched in upper case.
    if (lookup_set != nullptr && find_event(lookup_set, upper, nullptr) != nullptr) return DATEKEY_EVENT;
    return 0;
}

int key_length(const KeywordItem* item) {
    // Key texts are blank-padded fields, so trailing blanks do not count toward the length.
    return static_cast<int>(length_without_trailing_blanks(item->text, EVENT_NAME_MAX));
}

}  // namespace

// The order fixes priority: season names, then holidays, n-th weekdays, outliers and set events. A
// name is classed by the first step that matches, and 0 means it is unknown.
std::int32_t classify_datekey_name(const KeywordItem* item, const EventSet* lookup_set) {
    if (item == nullptr) return 0;
    const int length = key_length(item);
    if (length == 0) return 0;
    std::int32_t kind = 0;
    if (const std::int32_t code = season_code_of_name(item->text, length, &kind); code != 0) return code;
    return classify_other_key(item->text, length, lookup_set);
}

// This is the same as classify_datekey_name, but the season step uses a filled index instead of
// scanning the messages.
std::int32_t classify_datekey_name_in(const SeasonNameIndex& index, const KeywordItem* item,
                                      const EventSet* lookup_set) {
    if (item == nullptr) return 0;
    const int length = key_length(item);
    if (length == 0) return 0;
    std::int32_t kind = 0;
    if (const std::int32_t code = season_code_in_index(index, item->text, length, &kind); code != 0) return code;
    return classify_other_key(item->text, length, lookup_set);
}
