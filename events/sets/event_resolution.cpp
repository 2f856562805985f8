// Resolution of an event set: duplicate names removed (the last definition stays), key
// names classified (an event whose key names no event is dropped) and every event's
// resolved attributes filled with their defaults.
#include <cstring>

#include "events/sets/date_keys.h"
#include "events/sets/date_keys_internal.h"
#include "events/sets/event_set.h"
#include "events/sets/event_set_internal.h"
#include "events/sets/name_hash.h"
#include "events/sets/name_index.h"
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

// Events by their stored names, exactly as given (not upper-cased): open addressing over
// a table of at least twice as many slots as events, from the set's pool, each slot the
// last event of one name. Two names are the same when the host compares them equal over
// the longer length; as that comparison is exact, equal names have equal lengths and
// bytes, and so equal hashes.
class LastOfName {
public:
    // Null slots when the table cannot be had (reported; the caller gives up).
    LastOfName(MemoryPool* pool, std::int64_t events) : pool_(pool) {
        while (size_ < events * 2) size_ *= 2;
        slots_ = static_cast<EventDefinition**>(take_pool_block(pool, size_ * 8, 0));
    }
    ~LastOfName() { free_to_pool(pool_, slots_, -1, FREE_MODE_DEFAULT); }
    LastOfName(const LastOfName&) = delete;
    LastOfName& operator=(const LastOfName&) = delete;

    bool ready() const { return slots_ != nullptr; }
    // The event becomes the last of its name.
    void add(EventDefinition* event) { *slot_of(event) = event; }
    // The last event of the event's name (added before).
    const EventDefinition* last_of(const EventDefinition* event) { return *slot_of(event); }

private:
    static std::uint64_t hash(const EventDefinition* event) {
        return name_hash(event->name, static_cast<std::size_t>(event->name_length));
    }
    static bool same_name(const EventDefinition* a, const EventDefinition* b) {
        const int length = a->name_length > b->name_length ? a->name_length : b->name_length;
        return host_compare_text(a->name, b->name, length) == 0;
    }
    EventDefinition** slot_of(const EventDefinition* event) {
        const std::uint64_t mask = static_cast<std::uint64_t>(size_) - 1;
        for (std::uint64_t i = hash(event) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == nullptr || same_name(slots_[i], event)) return &slots_[i];
        }
    }

    MemoryPool* pool_;
    std::int64_t size_ = 4;
    EventDefinition** slots_ = nullptr;
};

// Of each group of events with the same stored name only the last stays; each event
// dropped is noted, in the order of the list. Names are grouped through a table, so that
// the set is read twice rather than each event compared with every later one.
// EVENT_OUT_OF_MEMORY, with nothing dropped, when the table cannot be had.
int remove_duplicates(EventSet* set, MemoryPool* pool) {
    std::int64_t events = 0;
    for (const EventDefinition* event = set->first_event; event != nullptr; event = event->next) ++events;
    if (events < 2) return EVENT_OK;
    LastOfName last(pool, events);
    if (!last.ready()) return EVENT_OUT_OF_MEMORY;
    for (EventDefinition* event = set->first_event; event != nullptr; event = event->next) last.add(event);
    EventDefinition* event = set->first_event;
    while (event != nullptr) {
        EventDefinition* next = event->next;
        if (last.last_of(event) != event) {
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
        }
        event = next;
    }
    return EVENT_OK;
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
    int parent_status = EVENT_OK;
    if (EventSet* parent = set->parent) {
        parent->note_limit = set->note_limit;
        parent->notes_issued = set->notes_issued;
        parent_status = resolve_event_set_with(parent, season_names, labels);
        parent->kind = EVENT_SET_EVENTDS;
        set->notes_issued = parent->notes_issued;
    }
    // Without the table of names the duplicates stay; the rest of the resolution goes on,
    // so that every event is resolved, and the status tells of the failure.
    int status = remove_duplicates(set, pool);
    if (status == EVENT_OK) status = parent_status;
    const EventSet* lookup = lookup_set_of(set);
    bool lookup_indexed = false;
    EventDefinition* event = set->first_event;
    while (event != nullptr) {
        EventDefinition* next = event->next;
        // Every key is looked up by name in the lookup set: a large one is indexed by name
        // before the first. Without the table the names are scanned as before, and the
        // status tells of the failure.
        if (!lookup_indexed && event->key_count > 0 && lookup != nullptr) {
            lookup_indexed = true;
            if (!index_event_names(lookup) && status == EVENT_OK) status = EVENT_OUT_OF_MEMORY;
        }
        if (resolve_key_names(lookup, event, season_names)) {
            resolve_attributes_of(set, event, labels);
        } else {
            unlink_event(set, event, UNLINK_ONLY);
            free_event(event);
        }
        event = next;
    }
    return status;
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
