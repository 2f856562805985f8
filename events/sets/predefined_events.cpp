// Predefined events and group keywords: the event a name stands for, the members a group
// stands for, and the replacement of PREDEFCOMP events by the groups they name.
#include "events/sets/predefined_events.h"

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "events/sets/date_keys.h"
#include "events/sets/event_set.h"
#include "events/sets/event_set_internal.h"
#include "frame/host_services.h"
#include "interval/holidays.h"
#include "interval/interval_kinds.h"
#include "interval/interval_names.h"
#include "interval/seasonal.h"

namespace {

// A name as the routines read it: its first name_length32 characters, upper-cased and
// NUL-terminated.
struct UpperName {
    // Holds up to 32 characters plus the NUL that upper_name_of always writes at text[length], so
    // text can be handed on as a C string.
    char text[EVENT_NAME_MAX + 1];
    int length;
};

// Copies the first name_length32 characters of the name and upper-cases them in place through
// host_upcase. An empty name gives length 0 and text "", which resolve_predefined_event reports as
// EVENT_NOT_FOUND.
UpperName upper_name_of(const char* name) {
    UpperName upper{};
    upper.length = name_length32(name);
    if (upper.length > 0) {
        std::memcpy(upper.text, name, static_cast<std::size_t>(upper.length));
        host_upcase(upper.text, upper.length);
    }
    upper.text[upper.length] = '\0';
    return upper;
}

// Compares the whole name, not a prefix: "LOGS" does not match "LOG" because the lengths differ.
// Callers pass upper-cased text, so the words given are upper-case.
bool is_word(const UpperName& upper, const char* word) {
    return upper.length == static_cast<int>(std::strlen(word)) &&
           std::memcmp(upper.text, word, static_cast<std::size_t>(upper.length)) == 0;
}

// A null or empty new name, or one starting with a blank or '.', counts as none given. The event
// then takes the name that was looked up, and WEASTER makes nothing.
bool new_name_given(const char* new_name) {
    return new_name != nullptr && new_name[0] != '\0' && new_name[0] != ' ' && new_name[0] != '.';
}

// The key item holding a name as it was given (the event stores it upper-cased).
KeywordItem key_item_of(const char* name) {
    // The item is blank-filled first, so the bytes after the name's name_length32 characters are
    // blanks. The name keeps its case here, unlike UpperName.
    KeywordItem item{};
    const int length = name_length32(name);
    std::memset(item.text, ' ', sizeof item.text);
    std::memcpy(item.text, name, static_cast<std::size_t>(length));
    item.length = static_cast<std::int16_t>(length);
    return item;
}

// One attribute code and its value, applied through set_attribute_of in the order the initializer
// list gives them.
struct Attribute {
    std::int32_t code;
    double value;
};

// Gives up an event appended after `before` whose making failed.
void remove_new_event(EventSet* set, EventDefinition* before) {
    // Used after a failed making, with the last event recorded before it. Whatever was appended
    // since is unlinked and freed, so a failure leaves the list as it was.
    if (EventDefinition* event = appended_after(set, before)) unlink_event(set, event, UNLINK_AND_FREE);
}

// Sets the attributes of a new event and applies its defaults.
EventDefinition* finish_event(EventSet* set, EventDefinition* event, std::initializer_list<Attribute> attributes) {
    // The attributes are set before resolve_defaults_of runs, so the defaults are resolved with
    // the given attributes already in place.
    for (const Attribute& attribute : attributes) set_attribute_of(event, attribute.code, attribute.value);
    resolve_defaults_of(set, event);
    return event;
}

// A SIMPLE event appended with the timing values and key item (either may be absent);
// null with the status when it cannot be made.
EventDefinition* new_simple(EventSet* set, const char* event_name, const double* values, std::int32_t count,
                            std::int32_t timing_kind, const KeywordItem* key, int* status) {
    // Recorded before appending so that a failure can remove a partly made event through
    // remove_new_event. On success the new event is set->last_event.
    EventDefinition* const before = set->last_event;
    *status = new_simple_event(set, nullptr, event_name, values, count, timing_kind, key);
    if (*status != EVENT_OK) {
        remove_new_event(set, before);
        return nullptr;
    }
    return set->last_event;
}

// The same with its attributes and defaults.
EventDefinition* simple_event(EventSet* set, const char* event_name, const double* values, std::int32_t count,
                              std::int32_t timing_kind, const KeywordItem* key,
                              std::initializer_list<Attribute> attributes, int* status) {
    // Null with *status from new_simple when the event cannot be made; otherwise the event with
    // its attributes set and defaults resolved.
    EventDefinition* event = new_simple(set, event_name, values, count, timing_kind, key, status);
    return event == nullptr ? nullptr : finish_event(set, event, attributes);
}

// Built-in holidays, season and interval_n names, n-th weekday names, in that order.
EventDefinition* calendar_event(EventSet* set, const char* event_name, const char* name, const UpperName& upper,
                                int* status, bool* matched) {
    *matched = true;
    // The first test that matches decides the event: holiday, then season or interval_n name, then
    // n-th weekday. *matched stays true even when making the event fails, so the caller returns
    // the null and its status instead of trying the next kind of name.
    const KeywordItem key = key_item_of(name);
    if (holiday_code_of_name(upper.text, upper.length) != 0) {
        return simple_event(set, event_name, nullptr, 0, TIMING_DATE, &key, {{ATTRIBUTE_PULSE, KIND_DAY}}, status);
    }
    std::int32_t kind = 0;
    // Built-in season kinds give a pulse of that kind. KIND_CUSTOM takes its pulse from the
    // interval named in the text.
    if (season_code_of_name(upper.text, upper.length, &kind) != 0) {
        if (kind != KIND_CUSTOM) {
            return simple_event(set, event_name, nullptr, 0, TIMING_DATE, &key,
                                {{ATTRIBUTE_PULSE, static_cast<double>(kind)}}, status);
        }
        // A custom interval's pulse is the interval itself, named before the '_'.
        EventDefinition* event = new_simple(set, event_name, nullptr, 0, TIMING_DATE, &key, status);
        if (event == nullptr) return nullptr;
        // For a name with an underscore, only the characters before it are parsed: "X_3" parses
        // "X". Without an underscore the whole name is parsed.
        const void* underscore = std::memchr(upper.text, '_', static_cast<std::size_t>(upper.length));
        const int interval_length =
            underscore == nullptr ? upper.length : static_cast<int>(static_cast<const char*>(underscore) - upper.text);
        // When the text before '_' names no interval, pulse_given stays unset and finish_event
        // leaves the pulse to the defaults.
        if (parse_interval_name(upper.text, interval_length, &event->given.pulse) == NAME_OK) {
            event->given.pulse_given = 1;
        }
        return finish_event(set, event, {});
    }
    // Null output pointers: only whether the name decodes as an n-th weekday is needed here.
    if (decode_nth_weekday_name(upper.text, upper.length, nullptr, nullptr, nullptr) != 0) {
        return simple_event(set, event_name, nullptr, 0, TIMING_DATE, &key, {{ATTRIBUTE_PULSE, KIND_DAY}}, status);
    }
    *matched = false;
    return nullptr;
}

// An outlier name: a SIMPLE event at the decoded time.
EventDefinition* outlier_event(EventSet* set, const char* event_name, const UpperName& upper, int* status,
                               bool* matched) {
    // A code of 0 from decode_outlier_name means the name is no outlier. The caller then goes on
    // to the trends.
    double time = 0;
    std::int32_t timing_kind = 0, extra = 0;
    int decoded = 0;
    const std::int32_t code =
        decode_outlier_name(upper.text, upper.length, true, &time, &timing_kind, &extra, &decoded);
    *matched = code != 0;
    if (code == 0) return nullptr;
    // Each outlier code picks the attributes of its SIMPLE event at the decoded time. Any code not
    // listed falls to the default branch as a plain LS event.
    switch (code) {
        case DATEKEY_AO:
            return simple_event(set, event_name, &time, 1, timing_kind, nullptr, {}, status);
        case DATEKEY_TC:
            return simple_event(set, event_name, &time, 1, timing_kind, nullptr, {{ATTRIBUTE_TYPE, EVENT_TYPE_TC}},
                                status);
        case DATEKEY_TLS:
            return simple_event(set, event_name, &time, 1, timing_kind, nullptr,
                                {{ATTRIBUTE_TYPE, EVENT_TYPE_LS}, {ATTRIBUTE_DUR_AFTER, static_cast<double>(extra)}},
                                status);
        // CBLS is an LS event with value, shift and duration before all -1 and duration after 0.
        case DATEKEY_CBLS:
            return simple_event(set, event_name, &time, 1, timing_kind, nullptr,
                                {{ATTRIBUTE_TYPE, EVENT_TYPE_LS},
                                 {ATTRIBUTE_VALUE, -1},
                                 {ATTRIBUTE_SHIFT, -1},
                                 {ATTRIBUTE_DUR_BEFORE, -1},
                                 {ATTRIBUTE_DUR_AFTER, 0}},
                                status);
        case DATEKEY_NLS:
            return simple_event(set, event_name, &time, 1, timing_kind, nullptr,
                                {{ATTRIBUTE_TYPE, EVENT_TYPE_LS}, {ATTRIBUTE_VALUE, -1}}, status);
        default:  // LS
            return simple_event(set, event_name, &time, 1, timing_kind, nullptr, {{ATTRIBUTE_TYPE, EVENT_TYPE_LS}},
                                status);
    }
}

// The trends: a SIMPLE event at observation 0 (polynomials) or 1 (INVERSE, LOG).
struct Trend {
    // Matched by is_word against the whole upper-cased name.
    const char* word;
    double origin;
    std::int32_t type;
};
// The origin is the single timing value of the trend event, counted in observations (TIMING_OBS).
constexpr Trend kTrends[] = {
    {"LINEAR", 0.0, EVENT_TYPE_LINEAR}, {"QUAD", 0.0, EVENT_TYPE_QUAD},   {"CUBIC", 0.0, EVENT_TYPE_CUBIC},
    {"INVERSE", 1.0, EVENT_TYPE_INVERSE}, {"LOG", 1.0, EVENT_TYPE_LOG},
};

// Days before given to the predefined event made for WEASTER with a new name.
constexpr std::int32_t WEASTER_DAYS_BEFORE = 21;

}  // namespace

// Resolves a name in a fixed order: events of the parent set, calendar names, outliers, trends,
// then SEASONAL and WEASTER. The first kind that matches returns. Any event made is appended to
// `set`, and *status tells why the result is null.
EventDefinition* resolve_predefined_event(EventSet* set, EventSet* parent, const char* new_name,
                                          const char* name, int* status) {
    int local = 0;
    // A null status pointer is replaced by a local, so every later write through status is
    // allowed.
    if (status == nullptr) status = &local;
    if (set == nullptr) {
        *status = EVENT_NO_SET;
        return nullptr;
    }
    const UpperName upper = upper_name_of(name);
    if (upper.length == 0) {
        *status = EVENT_NOT_FOUND;
        return nullptr;
    }
    const char* event_name = new_name_given(new_name) ? new_name : name;

    // The parent is searched by the upper-cased name. A match resolves that event's defaults in
    // the parent, then makes a SIMPLE event keyed by the name as given in `set`.
    if (parent != nullptr && find_event(parent, upper.text, nullptr) != nullptr) {
        resolve_event_defaults(parent, upper.text);
        const KeywordItem key = key_item_of(name);
        EventDefinition* event = simple_event(set, event_name, nullptr, 0, TIMING_DATE, &key, {}, status);
        // The key is marked as an event key, so it is not read as a date key.
        if (event != nullptr && event->key_count > 0) event->key_codes[0] = DATEKEY_EVENT;
        return event;
    }

    bool matched = false;
    EventDefinition* event = calendar_event(set, event_name, name, upper, status, &matched);
    if (matched) return event;
    event = outlier_event(set, event_name, upper, status, &matched);
    if (matched) return event;

    for (const Trend& trend : kTrends) {
        if (is_word(upper, trend.word)) {
            return simple_event(set, event_name, &trend.origin, 1, TIMING_OBS, nullptr,
                                {{ATTRIBUTE_TYPE, static_cast<double>(trend.type)}}, status);
        }
    }
    // SEASONAL gives EVENT_OK with no event: nothing is appended for it here.
    if (is_word(upper, "SEASONAL")) {
        *status = EVENT_OK;
        return nullptr;
    }
    // WEASTER makes an event only under a new name. Without one it also returns EVENT_OK and null.
    if (is_word(upper, "WEASTER")) {
        *status = EVENT_OK;
        if (!new_name_given(new_name)) return nullptr;
        EventDefinition* const before = set->last_event;
        const KeywordItem member = key_item_of("WEASTER");
        *status = new_predef_event(set, nullptr, new_name, &member);
        EventDefinition* predef = appended_after(set, before);
        // A missing event or member list with an OK status is reported as EVENT_OUT_OF_MEMORY.
        // Anything appended is then removed.
        if (*status != EVENT_OK || predef == nullptr || predef->members == nullptr) {
            // The member could not be had: memory failed.
            if (*status == EVENT_OK) *status = EVENT_OUT_OF_MEMORY;
            remove_new_event(set, before);
            return nullptr;
        }
        // The predefined event gets 21 days before and a day pulse.
        return finish_event(set, predef, {{ATTRIBUTE_DUR_BEFORE, WEASTER_DAYS_BEFORE}, {ATTRIBUTE_PULSE, KIND_DAY}});
    }
    *status = EVENT_NOT_FOUND;
    return nullptr;
}

// ---- Outlier members ------------------------------------------------------------------------

int format_outlier_name(std::int32_t outlier_type, double time, std::int32_t timing_kind, char* buffer) {
    // Only AO and LS have a prefix. Any other type leaves an empty buffer and returns -1.
    const char* prefix = outlier_type == OUTLIER_TYPE_AO ? "AO" : outlier_type == OUTLIER_TYPE_LS ? "LS" : nullptr;
    buffer[0] = '\0';
    if (prefix == nullptr) return -1;
    // The time name is written two bytes in, and the prefix is copied in front of it afterwards.
    // The result is "AO" or "LS" followed by the time name, of length 2 plus the time name's
    // length.
    const int length = format_event_time_name(time, timing_kind, buffer + 2);
    if (length < 0) {
        buffer[0] = '\0';
        return -1;
    }
    std::memcpy(buffer, prefix, 2);
    return 2 + length;
}

int add_outlier_member(std::int32_t outlier_type, double time, std::int32_t timing_kind, char* name_buffer,
                       EventSet* set, EventMember** list) {
    // The checks run in this order: an unknown type gives OUTLIER_TYPE_UNKNOWN before anything is
    // written. The name is formatted before the set is checked, so name_buffer holds it even when
    // EVENT_NO_SET is returned.
    if (outlier_type != OUTLIER_TYPE_AO && outlier_type != OUTLIER_TYPE_LS) return OUTLIER_TYPE_UNKNOWN;
    const int length = format_outlier_name(outlier_type, time, timing_kind, name_buffer);
    if (set == nullptr) return EVENT_NO_SET;
    if (length < 0) return EVENT_NOT_FOUND;
    return add_member_name(set, list, name_buffer);
}

// ---- Group keywords -------------------------------------------------------------------------

int group_keyword_index(const char* word, int length) {
    // A linear search over GROUP_KEYWORDS comparing length and bytes exactly, so the match is
    // case-sensitive. The index of the first match is returned, or GROUP_NONE.
    for (int i = 0; i < static_cast<int>(std::size(GROUP_KEYWORDS)); ++i) {
        const GroupKeyword& keyword = GROUP_KEYWORDS[i];
        if (keyword.length == length && std::memcmp(keyword.text, word, static_cast<std::size_t>(length)) == 0) {
            return i;
        }
    }
    return GROUP_NONE;
}

namespace {

// Message numbers in the events catalogue, put by put_group_note with the member name as insert.
constexpr int NOTE_NOT_A_GROUP = 303;
constexpr int NOTE_NO_SEASONS = 465;
constexpr int NOTE_GROUP_NOT_EXPANDED = 466;

// The group statuses of a failed resolution of seasonality.
int seasonality_failure(int status) { return status == CYCLE_BAD_ARGS ? GROUP_NO_TIME_ID : GROUP_NO_SEASONS; }

// The time ID's seasonality, resolved on copies of its records: the caller's stay as they
// are.
struct TimeIdSeasons {
    int status;
    std::int32_t count;
    IntervalSpec cycle;
};

// Works on local copies of the time ID and of its cycle, so the caller's records are not changed.
// Both tables are released once the count and cycle interval have been read out.
TimeIdSeasons time_id_seasons(const SeasonalIntervalSpec* time_id) {
    SeasonalIntervalSpec cycle{};
    SeasonalIntervalSpec record{};
    record.cycle = &cycle;
    copy_seasonal_interval(&record, time_id);
    // The cycle is copied only when the time ID has one other than itself. Otherwise the local
    // cycle stays zeroed.
    if (time_id->cycle != nullptr && time_id->cycle != time_id) copy_seasonal_interval(&cycle, time_id->cycle);
    TimeIdSeasons seasons{};
    seasons.status = resolve_seasonality(&record, 0, nullptr, nullptr);
    seasons.count = record.season_count;
    seasons.cycle = cycle.interval_record;
    release_seasonal_table(&record);
    release_seasonal_table(&cycle);
    return seasons;
}

// The interval named by a word ending in S without its S; false when it names none.
bool interval_before_s(const UpperName& upper, IntervalSpec* interval) {
    // At least two characters are needed, so that an interval name comes before the S. "S" alone
    // names no group.
    return upper.length >= 2 && upper.text[upper.length - 1] == 'S' &&
           parse_interval_name(upper.text, upper.length - 1, interval) == NAME_OK;
}

// A canonical group name: blank-filled to 32 characters and NUL-terminated.
void store_group_name(const char* text, int length, char* name) {
    // `name` must hold 33 bytes. Text longer than 32 characters is cut to 32, and shorter text is
    // blank-filled to 32.
    std::memset(name, ' ', EVENT_NAME_MAX);
    std::memcpy(name, text, static_cast<std::size_t>(length < EVENT_NAME_MAX ? length : EVENT_NAME_MAX));
    name[EVENT_NAME_MAX] = '\0';
}

// The word of the seasons of an interval: DT and the kind's base word for a built-in
// interval of multiplier 1, else its written name; its length, or -1.
int season_word_of(const IntervalSpec& interval, char* word, int room) {
    // A built-in kind with multiplier 1 gives its base word, with "DT" in front for kinds after
    // KIND_HOUR in the seconds domain. Kinds outside 1..KIND_YEARV use the base word of KIND_NONE.
    // Other intervals use their formatted name, whose length is returned through capacity.
    if (interval.multiplier == 1 && interval.kind != KIND_CUSTOM) {
        const bool dt = interval.kind > KIND_HOUR && interval.domain == DOMAIN_SECONDS;
        std::string_view base = interval.kind >= 1 && interval.kind <= KIND_YEARV ? kind_base_name(interval.kind)
                                                                                  : std::string_view{};
        if (base.empty()) base = kind_base_name(KIND_NONE);
        const int length = (dt ? 2 : 0) + static_cast<int>(base.size());
        // The word and its NUL must fit in `room`. With room 32 the word has at most 31
        // characters, leaving space for the 'S' that check_group_keyword appends.
        if (length >= room) return -1;
        if (dt) std::memcpy(word, "DT", 2);
        std::memcpy(word + (dt ? 2 : 0), base.data(), base.size());
        word[length] = '\0';
        return length;
    }
    int capacity = room;
    return format_interval_name(word, &capacity, &interval) == NAME_OK ? capacity : -1;
}

// A member of a group: added as add_member_name adds it; a member already in the list
// counts as added.
int add_group_member(EventSet* set, EventMember** members, const char* name) {
    // A member already in the list is not an error, so a group that names a member twice still
    // expands.
    const int status = add_member_name(set, members, name);
    return status == EVENT_MEMBER_PRESENT ? EVENT_OK : status;
}

// The group itself as its only member: its expansion is left to evaluation. The name is
// no predefined event, so it is added in a mode that keeps such a name.
int add_group_itself(EventSet* set, EventMember** members, const UpperName& upper) {
    // Both a fresh add and an existing member give GROUP_LEFT_TO_EVALUATION. Any other status of
    // add_event_member is passed back unchanged.
    const int status = add_event_member(set, members, upper.text, MEMBER_MODE_KEEP_GOING_14);
    return status == EVENT_OK || status == EVENT_MEMBER_PRESENT ? GROUP_LEFT_TO_EVALUATION : status;
}

// The catalogue 883 text of a season name, NUL-terminated; false when the host has none
// that can be a name.
bool season_name(int number, char* name) {
    // The host's message text becomes the name only when the lookup succeeds with 1 to 32
    // characters. `name` must hold 33 bytes.
    const char* text = nullptr;
    int length = 0;
    if (host_message_pointer(MSGCAT_EVENTS, number, &text, &length) != 0 || text == nullptr || length <= 0 ||
        length > EVENT_NAME_MAX) {
        return false;
    }
    std::memcpy(name, text, static_cast<std::size_t>(length));
    name[length] = '\0';
    return true;
}

// Compares kind and multiplier only. A pulse that differs only in shift still fits and then takes
// the interval's shift.
bool pulse_fits(const EventDefinition* event, const IntervalSpec& interval) {
    return event->resolved_pulse.kind == interval.kind && event->resolved_pulse.multiplier == interval.multiplier;
}

// The event's resolved pulse takes the interval's shift (its name written anew).
void take_shift(EventDefinition* event, const IntervalSpec& interval) {
    // Nothing changes when the shifts already agree.
    IntervalSpec& pulse = event->resolved_pulse;
    if (pulse.shift_index == interval.shift_index) return;
    pulse.shift_index = interval.shift_index;
    char text[INTERVAL_NAME_MAX + 1];
    int capacity = static_cast<int>(sizeof text);
    IntervalSpec rewritten{};
    // The pulse is written out and parsed again so that its stored name carries the new shift. It
    // is replaced only when the round trip keeps kind, multiplier and shift. Otherwise only
    // shift_index has changed.
    if (format_interval_name(text, &capacity, &pulse) == NAME_OK &&
        parse_interval_name(text, capacity, &rewritten) == NAME_OK && rewritten.kind == pulse.kind &&
        rewritten.multiplier == pulse.multiplier && rewritten.shift_index == pulse.shift_index) {
        pulse = rewritten;
    }
}

// The members whose pulse follows the time ID interval take its shift: each one tested by
// itself, or all when the first fits.
class ShiftFromTimeId {
public:
    // With decided_by_first, the first member found in the set decides for every later member.
    // Otherwise each member is tested by itself.
    ShiftFromTimeId(const SeasonalIntervalSpec* time_id, bool decided_by_first)
        : time_id_(time_id), by_first_(decided_by_first) {}

    // A null time ID or a member with no event does nothing. In first-decides mode such a member
    // does not decide either, so the decision falls to the next member that is found.
    void member_added(const EventSet* set, const char* name) {
        if (time_id_ == nullptr) return;
        EventDefinition* event = find_event(set, name, nullptr);
        if (event == nullptr) return;
        const IntervalSpec& interval = time_id_->interval_record;
        if (!by_first_) {
            if (pulse_fits(event, interval)) take_shift(event, interval);
            return;
        }
        if (!decided_) {
            decided_ = true;
            all_ = pulse_fits(event, interval);
        }
        if (all_) take_shift(event, interval);
    }

private:
    const SeasonalIntervalSpec* time_id_;
    bool by_first_;
    bool decided_ = false;
    bool all_ = false;
};

// The row of the season names of an interval kind that has them.
constexpr const SeasonNameRange& season_row(std::int32_t kind) {
    // Evaluated at compile time for FIRST_WEEKDAY_NAME. A kind with no row falls back to the first
    // row.
    for (const SeasonNameRange& row : SEASON_NAME_RANGES) {
        if (row.kind == kind) return row;
    }
    return SEASON_NAME_RANGES[0];
}

// The season names of the row, from catalogue 883 (DAYS, MONTHS).
int add_season_names(EventSet* set, const SeasonalIntervalSpec* time_id, EventMember** members,
                     const SeasonNameRange& row) {
    // The first season name decides, so either every name takes the time ID's shift or none does.
    ShiftFromTimeId shift(time_id, true);
    // Catalogue numbers row.first+1 to row.first+row.count, one member each. It stops at the first
    // name or member that fails, and the members already added stay in the list.
    for (int number = row.first + 1; number <= row.first + row.count; ++number) {
        char name[EVENT_NAME_MAX + 1];
        if (!season_name(number, name)) return GROUP_MEMBER_NOT_ADDED;
        if (const int status = add_group_member(set, members, name); status != EVENT_OK) return status;
        shift.member_added(set, name);
    }
    return GROUP_EXPANDED;
}

// The day event of the name gets the duration after and its defaults again.
void set_days_after(EventSet* set, const char* name, int days) {
    // Defaults are resolved again only when the attribute was set, so the duration after is taken
    // into the event's defaults.
    if (set_event_attribute(set, name, ATTRIBUTE_DUR_AFTER, days) != EVENT_OK) return;
    std::int32_t n = 0;
    resolve_event_defaults_nth(set, name, &n);
}

// SUNDAY is FIRST_WEEKDAY_NAME + 0, so day d of a weekend mask (0 to 6) names FIRST_WEEKDAY_NAME +
// d.
constexpr int FIRST_WEEKDAY_NAME = season_row(KIND_DAY).first + 1;  // SUNDAY; MONDAY to FRIDAY follow
constexpr int WEEKDAYS_OF_A_PLAIN_WEEK = 5;

// Without a time ID the group is left to evaluation. A time ID of another kind gives MONDAY to
// FRIDAY. A KIND_WEEKDAY interval gives each day outside its weekend mask.
int expand_weekdays(EventSet* set, const SeasonalIntervalSpec* time_id, EventMember** members,
                    const UpperName& upper) {
    // The expansion depends on the time ID's interval, so without one the group stays whole.
    if (time_id == nullptr) return add_group_itself(set, members, upper);
    const IntervalSpec& interval = time_id->interval_record;
    char name[EVENT_NAME_MAX + 1];
    if (interval.kind != KIND_WEEKDAY) {
        // day 1 to 5 names MONDAY to FRIDAY. When the loop ends, name still holds FRIDAY for
        // set_days_after.
        for (int day = 1; day <= WEEKDAYS_OF_A_PLAIN_WEEK; ++day) {
            if (!season_name(FIRST_WEEKDAY_NAME + day, name)) return GROUP_MEMBER_NOT_ADDED;
            if (const int status = add_group_member(set, members, name); status != EVENT_OK) return status;
        }
        set_days_after(set, name, 2);  // the weekend after FRIDAY
        return GROUP_EXPANDED;
    }
    // Each working day gets the number of weekend days that follow it as its duration after.
    // Example: with Saturday (6) and Sunday (0) as the weekend, Friday (5) sees 6 and 0 taken and
    // 1 free, so it gets 2. The count stops at 6 and wraps modulo 7.
    for (int day = 0; day < 7; ++day) {
        if (interval.weekend[day] != 0) continue;
        if (!season_name(FIRST_WEEKDAY_NAME + day, name)) return GROUP_MEMBER_NOT_ADDED;
        if (const int status = add_group_member(set, members, name); status != EVENT_OK) return status;
        // Counted from the day after, with the index taken modulo 7 so that Saturday's successors
        // wrap round to Sunday.
        int weekend_days = 0;
        while (weekend_days < 6 && interval.weekend[(day + 1 + weekend_days) % 7] != 0) ++weekend_days;
        if (weekend_days > 0) set_days_after(set, name, weekend_days);
    }
    return GROUP_EXPANDED;
}

// An interval name with a final S: the interval's seasons in the time ID's cycle.
int expand_seasons(EventSet* set, const SeasonalIntervalSpec* time_id, EventMember** members,
                   const UpperName& upper, const IntervalSpec& interval) {
    IntervalSpec cycle{};
    const IntervalSpec* named_cycle = nullptr;
    // The time ID's cycle is used only when its seasonality is found and the cycle has a name.
    // Otherwise seasonality is resolved without a given cycle.
    if (time_id != nullptr) {
        const TimeIdSeasons seasons = time_id_seasons(time_id);
        if (seasons.status == CYCLE_FOUND && seasons.cycle.name_length > 0) {
            cycle = seasons.cycle;
            named_cycle = &cycle;
        }
    }
    SeasonalIntervalSpec record = seasonal_of(interval);
    const int status = resolve_seasonality(&record, 0, named_cycle, nullptr);
    std::int64_t w = record.season_count;
    release_seasonal_table(&record);
    if (status != CYCLE_FOUND) return seasonality_failure(status);
    // A KIND_WEEKV count of 52 is raised to 53 before the limit check.
    if (interval.kind == KIND_WEEKV && w == 52) w = 53;
    if (w > GROUP_SEASONS_MAX) return GROUP_MEMBER_NOT_ADDED;
    // With no time ID and fewer than two seasons, the group itself is left to evaluation. With a
    // time ID the loop adds the w members, which is none when w is 0.
    if (time_id == nullptr && w < 2) return add_group_itself(set, members, upper);

    // interval_1 to interval_w: the group with its S replaced by '_' and the season number.
    char name[EVENT_NAME_MAX + 16];
    // Example: "MONTHS" with 12 seasons gives MONTH_1 to MONTH_12. The S at prefix-1 becomes '_',
    // and the digits start at prefix.
    const int prefix = upper.length;
    std::memcpy(name, upper.text, static_cast<std::size_t>(prefix - 1));
    name[prefix - 1] = '_';
    // Each season member is tested by itself, unlike the first-decides rule of add_season_names.
    ShiftFromTimeId shift(time_id, false);
    for (std::int64_t k = 1; k <= w; ++k) {
        char digits[16];
        int n = 0;
        // Digits are collected least significant first and written back reversed. Example: k=12
        // gives "21", written as "12".
        for (std::int64_t v = k; v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
        if (prefix + n > EVENT_NAME_MAX) return GROUP_MEMBER_NOT_ADDED;  // no name of 32 characters
        for (int i = 0; i < n; ++i) name[prefix + i] = digits[n - 1 - i];
        name[prefix + n] = '\0';
        // Any failure of a member is reported as GROUP_MEMBER_NOT_ADDED rather than the add's own
        // status. Members added before it stay in the list.
        if (add_group_member(set, members, name) != EVENT_OK) return GROUP_MEMBER_NOT_ADDED;
        shift.member_added(set, name);
    }
    return GROUP_EXPANDED;
}

}  // namespace

// Checks a keyword against the time ID and writes its canonical 32-character name. SEASONAL is
// renamed after the time ID's season word plus S. WEEKDAYS and interval-plus-S words keep their
// upper-cased text. A null time ID fails at once.
int check_group_keyword(const char* keyword, char* name, const SeasonalIntervalSpec* time_id) {
    if (time_id == nullptr) return GROUP_NO_TIME_ID;
    const UpperName upper = upper_name_of(keyword);
    if (group_keyword_index(upper.text, upper.length) == GROUP_SEASONAL) {
        const TimeIdSeasons seasons = time_id_seasons(time_id);
        if (seasons.status != CYCLE_FOUND) return seasonality_failure(seasons.status);
        // SEASONAL needs at least two seasons in the time ID's cycle.
        if (seasons.count < 2) return GROUP_NO_SEASONS;
        char word[EVENT_NAME_MAX + 1];
        const int length = season_word_of(time_id->interval_record, word, EVENT_NAME_MAX);
        if (length < 0) return GROUP_NO_SEASONS;
        // Overwrites the NUL written by season_word_of; store_group_name is given the length
        // including the S.
        word[length] = 'S';
        store_group_name(word, length + 1, name);
        return GROUP_EXPANDED;
    }
    IntervalSpec interval{};
    if (group_keyword_index(upper.text, upper.length) == GROUP_WEEKDAYS || interval_before_s(upper, &interval)) {
        store_group_name(upper.text, upper.length, name);
        return GROUP_EXPANDED;
    }
    return GROUP_NOT_A_GROUP;
}

int expand_group_keyword(EventSet* set, const SeasonalIntervalSpec* time_id, const char* group,
                         EventMember** members) {
    // Trend groups and SEASONAL need no time ID. WEEKDAYS, DAYS, MONTHS and interval-plus-S words
    // pass it on to their expanders.
    if (set == nullptr) return GROUP_NO_SET;
    const UpperName upper = upper_name_of(group);
    const int keyword = group_keyword_index(upper.text, upper.length);
    switch (keyword) {
        case GROUP_CUBICTREND:
        case GROUP_QUADTREND: {
            static constexpr const char* kTrendMembers[] = {"LINEAR", "QUAD", "CUBIC"};
            // CUBICTREND takes all three trend members, QUADTREND only LINEAR and QUAD.
            const int count = keyword == GROUP_CUBICTREND ? 3 : 2;
            for (int i = 0; i < count; ++i) {
                if (const int status = add_group_member(set, members, kTrendMembers[i]); status != EVENT_OK) {
                    return status;
                }
            }
            return GROUP_EXPANDED;
        }
        case GROUP_SEASONAL: return add_group_itself(set, members, upper);
        case GROUP_WEEKDAYS: return expand_weekdays(set, time_id, members, upper);
        default: break;
    }
    if (is_word(upper, "DAYS")) return add_season_names(set, time_id, members, season_row(KIND_DAY));
    if (is_word(upper, "MONTHS")) return add_season_names(set, time_id, members, season_row(KIND_MONTH));
    // A word starting with DAY that names no interval before its S gives GROUP_MEMBER_NOT_ADDED
    // instead of GROUP_NOT_A_GROUP.
    const int status = upper.length >= 3 && std::memcmp(upper.text, "DAY", 3) == 0 ? GROUP_MEMBER_NOT_ADDED
                                                                                   : GROUP_NOT_A_GROUP;
    IntervalSpec interval{};
    if (!interval_before_s(upper, &interval)) return status;
    return expand_seasons(set, time_id, members, upper, interval);
}

namespace {

// The member name goes in as the note's insert, with its length.
void put_group_note(int number, const char* member, int length) {
    host_put_message(current_task_context(), MSGCAT_EVENTS, number, length, member);
}

// Replaces one PREDEFCOMP event; false when the pass is to stop.
bool expand_predefcomp_event(EventSet* set, const SeasonalIntervalSpec* time_id, MemoryPool* pool,
                             EventDefinition* event) {
    // The member name is copied out, clamped to 0..32 characters, before the event can be unlinked
    // and freed below. The notes use the copy.
    const EventMember* first = event->members;
    char member[EVENT_NAME_MAX + 1];
    const int member_length = first->name_length < 0 ? 0 : first->name_length > EVENT_NAME_MAX ? EVENT_NAME_MAX
                                                                                              : first->name_length;
    std::memcpy(member, first->name, static_cast<std::size_t>(member_length));
    member[member_length] = '\0';

    char canonical[GROUP_NAME_SIZE];
    const int checked = check_group_keyword(member, canonical, time_id);
    // A keyword that does not check out is noted and ends the whole pass: 465 for no seasons, 466
    // for any other failure.
    if (checked != GROUP_EXPANDED) {
        put_group_note(checked == GROUP_NO_SEASONS ? NOTE_NO_SEASONS : NOTE_GROUP_NOT_EXPANDED, member, member_length);
        return false;
    }
    // When another event already has the canonical name, this event is kept as it is and the pass
    // goes on.
    EventDefinition* existing = find_event(set, canonical, nullptr);
    if (existing != nullptr && existing != event) return true;
    int status = 0;
    EventDefinition* complex = new_event_of_class(set, pool, canonical, EVENT_CLASS_COMPLEX, &status);
    // When the complex event cannot be made, the PREDEFCOMP event stays and the pass continues.
    if (complex == nullptr) return true;
    // The PREDEFCOMP event is removed only when it already bears the canonical name. A failed
    // expansion below then leaves neither event.
    if (existing == event) unlink_event(set, event, UNLINK_AND_FREE);

    // Members go straight into the new complex event. A group left to evaluation turns it into
    // PREDEFCOMP, and the other outcomes unlink it, with notes only for not-a-group and
    // no-seasons.
    switch (expand_group_keyword(set, time_id, canonical, &complex->members)) {
        case GROUP_EXPANDED: return true;
        case GROUP_LEFT_TO_EVALUATION:
            set_event_class(set, complex, EVENT_CLASS_PREDEFCOMP);
            return true;
        case GROUP_NOT_A_GROUP: put_group_note(NOTE_NOT_A_GROUP, member, member_length); break;
        case GROUP_NO_SEASONS: put_group_note(NOTE_NO_SEASONS, member, member_length); break;
        default: break;
    }
    unlink_event(set, complex, UNLINK_AND_FREE);
    return true;
}

}  // namespace

// Walks the list once, replacing each PREDEFCOMP event that has members. It stops at the first
// keyword that fails its check, and returns 0 in every case.
int expand_predefcomp_events(EventSet* set, const SeasonalIntervalSpec* time_id, MemoryPool* pool) {
    if (set == nullptr) return 0;
    // The events the pass makes come after the last one present now and are not visited.
    EventDefinition* const last = set->last_event;
    EventDefinition* event = set->first_event;
    bool done = event == nullptr;
    while (!done) {
        // Taken before the event is handled, since expand_predefcomp_event may unlink and free it.
        EventDefinition* const next = event->next;
        done = event == last;
        // An event without members names no group: its key was "." or no predefined name.
        if (event->event_class == EVENT_CLASS_PREDEFCOMP && event->members != nullptr &&
            !expand_predefcomp_event(set, time_id, pool, event)) {
            break;
        }
        event = next;
    }
    return 0;
}
