// Resolution of an event set: duplicate names removed (the last definition stays), key
// names classified (an event whose key names no event is dropped) and every event's
// resolved attributes filled with their defaults.
#include <cstring>

#include "events/sets/date_keys.h"
#include "events/sets/date_keys_internal.h"
#include "events/sets/event_set.h"
#include "events/sets/event_set_internal.h"
#include "frame/allocation.h"
#include "frame/host_services.h"
#include "frame/text.h"

namespace {

constexpr int NOTE_NOTES_SUPPRESSED = 3;
constexpr int LABEL_DEFAULT = 441;
constexpr int NOTE_DUPLICATE_EVENT = 500;
constexpr int NOTE_KEY_NAMES_NO_EVENT = 602;
constexpr int NOTE_KEY_NAMES_NOTHING = 604;

constexpr double DEFAULT_VALUE = 1.0;
constexpr double DEFAULT_TCPARM = 0.5;

// A stored duration plus one, held to the 32-bit range.
std::int32_t periods_plus_one(std::int32_t periods) {
    const std::int64_t stored = static_cast<std::int64_t>(periods) + 1;
    return stored > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(stored);
}

}  // namespace

void resolve_defaults_of(const EventSet* set, EventDefinition* event) {
    resolve_attributes_of(set, event, EventLabels::resolved);
}

void resolve_attributes_of(const EventSet* set, EventDefinition* event, EventLabels labels) {
    const EventGivenAttributes& given = event->given;
    event->resolved_type = given.type_given ? given.type : EVENT_TYPE_POINT;
    event->resolved_value = given.value_given ? given.value : DEFAULT_VALUE;
    event->resolved_tcparm = given.tcparm_given ? given.tcparm : DEFAULT_TCPARM;

    if (given.duration_given) {
        event->resolved_dur_before = given.dur_before_given ? periods_plus_one(given.dur_before) : 1;
        event->resolved_dur_after = given.dur_after_given ? periods_plus_one(given.dur_after) : 1;
    } else if (event->resolved_type == EVENT_TYPE_POINT || given.pulse_given) {
        event->resolved_dur_before = 1;
        event->resolved_dur_after = 1;
    } else {
        const bool trend = event->resolved_type == EVENT_TYPE_LINEAR ||
                           event->resolved_type == EVENT_TYPE_QUAD ||
                           event->resolved_type == EVENT_TYPE_CUBIC;
        event->resolved_dur_before = trend ? 0 : 1;
        event->resolved_dur_after = 0;
    }

    const std::int32_t slope_after_default =
        event->resolved_type == EVENT_TYPE_TC ? SLOPE_DECAY : SLOPE_GROWTH;
    if (given.slope_given) {
        event->resolved_slope_before = given.slope_before_given ? given.slope_before : SLOPE_GROWTH;
        event->resolved_slope_after = given.slope_after_given ? given.slope_after : slope_after_default;
    } else {
        event->resolved_slope_before = SLOPE_GROWTH;
        event->resolved_slope_after = slope_after_default;
    }

    event->resolved_shift = given.shift_given ? given.shift : 0;
    event->resolved_rule = given.rule_given ? given.rule
                           : set->kind == EVENT_SET_EVENTDS ? RULE_OR
                                                            : RULE_ADD;
    if (given.pulse_given) event->resolved_pulse = given.pulse;
    if (given.period_given) event->resolved_period = given.period;

    if (labels == EventLabels::given_only && !given.label_given) return;
    event->label_set = 1;
    if (given.label_given) {
        event->label_length = given.label_length;
        event->label_text = given.label_text;
    } else {
        std::memset(event->label, ' ', EVENT_LABEL_MAX);
        event->label_length = host_format_message(current_task_context(), event->label, EVENT_LABEL_MAX,
                                                  MSGCAT_EVENTS, LABEL_DEFAULT,
                                                  static_cast<int>(event->name_length), event->name);
        event->label_text = event->label;
    }
}

namespace {

// Of each group of events with the same stored name only the last stays.
void remove_duplicates(EventSet* set) {
    EventDefinition* event = set->first_event;
    while (event != nullptr) {
        EventDefinition* next = event->next;
        for (const EventDefinition* later = next; later != nullptr; later = later->next) {
            const int length = event->name_length > later->name_length ? event->name_length
                                                                       : later->name_length;
            if (host_compare_text(event->name, later->name, length) != 0) continue;
            if (set->notes_issued <= set->note_limit) {
                const auto shown = static_cast<int>(length_without_trailing_blanks(
                    event->name, static_cast<std::uint64_t>(event->name_length)));
                host_put_message(current_task_context(), MSGCAT_EVENTS, NOTE_DUPLICATE_EVENT, shown,
                                 event->name);
                ++set->notes_issued;
                if (set->notes_issued > set->note_limit) {
                    host_put_message(current_task_context(), MSGCAT_EVENTS, NOTE_NOTES_SUPPRESSED);
                }
            }
            unlink_event(set, event, UNLINK_ONLY);
            free_event(event);
            break;
        }
        event = next;
    }
}

// The catalogue's season names of the set being resolved (a set and its parent share the
// set's), read when the first key of the resolution is classified.
struct SeasonNames {
    EventSet* holder;
    const SeasonNameIndex& get() { return season_names_of(holder); }
};

// Classifies the event's key names; false when one of them names no event of the lookup
// set (the event is then to be dropped). A key that is neither an event nor a date key
// keeps code 0, with which the event cannot be evaluated: note 883/604 names it and the
// event. The set is resolved once in the call that made it, so each such key is noted
// once per call however often the event is evaluated.
bool resolve_key_names(const EventSet* lookup, EventDefinition* event, SeasonNames* season_names) {
    bool keep = true;
    for (std::int32_t i = 0; i < event->key_count; ++i) {
        KeywordItem& item = event->key_items[i];
        char text[EVENT_NAME_MAX + 1];
        int length = 0;
        while (length < EVENT_NAME_MAX && length < item.length && item.text[length] != ' ') {
            text[length] = item.text[length];
            ++length;
        }
        text[length] = '\0';
        if (length > 0) host_upcase(text, length);
        std::int32_t& code = event->key_codes[i];
        if (code != DATEKEY_EVENT) {
            code = classify_datekey_name_in(season_names->get(), &item, lookup);
            if (code != DATEKEY_EVENT) {
                const EventDefinition* named = find_event(lookup, text, nullptr);
                if (named != nullptr && named != event) code = DATEKEY_EVENT;
            }
        }
        if (code == DATEKEY_EVENT && find_event(lookup, text, nullptr) == nullptr) {
            host_put_message(current_task_context(), MSGCAT_EVENTS, NOTE_KEY_NAMES_NO_EVENT, text);
            keep = false;
        } else if (code == DATEKEY_NONE) {
            const auto event_length = static_cast<int>(length_without_trailing_blanks(
                event->name, static_cast<std::uint64_t>(event->name_length)));
            host_put_message(current_task_context(), MSGCAT_EVENTS, NOTE_KEY_NAMES_NOTHING, text, event_length,
                             event->name);
        }
    }
    return keep;
}

int resolve_event_set_with(EventSet* set, SeasonNames* season_names, EventLabels labels) {
    MemoryPool* pool = nullptr;
    if (const int status = event_set_pool(&pool, set); status != EVENT_OK) return status;
    if (EventSet* parent = set->parent) {
        parent->note_limit = set->note_limit;
        parent->notes_issued = set->notes_issued;
        resolve_event_set_with(parent, season_names, labels);
        parent->kind = EVENT_SET_EVENTDS;
        set->notes_issued = parent->notes_issued;
    }
    remove_duplicates(set);
    const EventSet* lookup = lookup_set_of(set);
    EventDefinition* event = set->first_event;
    while (event != nullptr) {
        EventDefinition* next = event->next;
        if (resolve_key_names(lookup, event, season_names)) {
            resolve_attributes_of(set, event, labels);
        } else {
            unlink_event(set, event, UNLINK_ONLY);
            free_event(event);
        }
        event = next;
    }
    return EVENT_OK;
}

}  // namespace

int resolve_event_set(EventSet* set) { return resolve_event_set_labelled(set, EventLabels::resolved); }

int resolve_event_set_labelled(EventSet* set, EventLabels labels) {
    if (set == nullptr) return resolve_event_set_with(set, nullptr, labels);
    SeasonNames season_names{set};
    return resolve_event_set_with(set, &season_names, labels);
}

int resolve_event_defaults(EventSet* set, const char* name) {
    int status = 0;
    EventDefinition* event = find_event(set, name, &status);
    if (event == nullptr) return status;
    resolve_defaults_of(set, event);
    return EVENT_OK;
}

int resolve_event_defaults_nth(EventSet* set, const char* name, std::int32_t* n) {
    int status = 0;
    EventDefinition* event = find_event_nth(set, name, n, &status);
    if (event == nullptr) return status == EVENT_OK ? EVENT_NOT_FOUND : status;
    resolve_defaults_of(set, event);
    return EVENT_OK;
}
