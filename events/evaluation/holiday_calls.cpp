// The EVENTDS option, the per-call event set and the resolution of holiday names.
#include "events/evaluation/holiday_calls.h"

#include <cstring>

#include "events/datasets/event_data_sets.h"
#include "events/datasets/event_set_loading.h"
#include "events/sets/event_set.h"
#include "frame/call_args.h"
#include "frame/host_services.h"
#include "frame/text.h"
#include "interval/holidays.h"

namespace {

constexpr char kDefaultsOnly[] = "(DEFAULTS)";

// The name as the messages carry it: trimmed, at most 32 characters, NUL-terminated.
struct EventNameInsert {
    char text[HOLIDAY_EVENT_NAME_MAX + 1];
    explicit EventNameInsert(TrimmedText name) {
        const std::int32_t n = name.length < HOLIDAY_EVENT_NAME_MAX ? name.length : HOLIDAY_EVENT_NAME_MAX;
        if (n > 0) std::memcpy(text, name.text, static_cast<std::size_t>(n));
        text[n > 0 ? n : 0] = '\0';
    }
};

void report_unknown_name(const char* function_name, TrimmedText name, const FunctionCall* call,
                         int locale_index) {
    if (function_name == nullptr) return;
    const EventNameInsert event(name);
    if (locale_index >= 0) {
        const TrimmedText locale = trimmed_argument(call, locale_index);
        host_put_call_message(MSGCAT_HOLIDAY, 353, function_name, event.text, locale.length,
                              locale.text);
    } else {
        host_put_call_message(MSGCAT_HOLIDAY, 352, function_name, event.text);
    }
}

// The first definition of that name in the call's set, the name cut to 32 characters;
// letter case and trailing blanks do not matter.
EventDefinition* find_holiday_definition(EventSet* set, TrimmedText name) {
    const EventNameInsert cut(name);
    return find_event(set, cut.text, nullptr);
}

}  // namespace

TrimmedText trimmed_argument(const FunctionCall* call, int index) {
    if (index < 0) return {"", 0};
    const ArgumentText argument = text_argument(call, index);
    int content_length = 0;
    int offset = 0;
    // Code 'n' only reports where the content lies; the text is not written.
    justify_field(const_cast<char*>(argument.text), argument.length, 'n', &content_length, &offset);
    return {argument.text + offset, content_length};
}

HolidaySource read_holiday_source() {
    char* value = nullptr;
    int length = 0;
    if (read_eventds_option(&value, &length) < 0) return HOLIDAY_SOURCE_BUILTIN;
    HolidaySource source = HOLIDAY_SOURCE_DATA_SETS_THEN_BUILTIN;
    if (value == nullptr || length <= 0) {
        source = HOLIDAY_SOURCE_BUILTIN;
    } else if (length == 10 && compare_blank_padded(value, 10, kDefaultsOnly, 10) == 0) {
        source = HOLIDAY_SOURCE_BUILTIN;
    } else if (eventds_text_has_nodefaults(value, length)) {
        source = HOLIDAY_SOURCE_DATA_SETS;
    }
    // The task holds the text until it is given back, an empty one too.
    release_eventds_option(value);
    return source;
}

EventSet* load_holiday_event_set(HolidaySource source, const char* locale, std::int32_t locale_length) {
    if (source == HOLIDAY_SOURCE_BUILTIN) return nullptr;
    EventSet* set = create_eventds_set(nullptr);
    if (set == nullptr) return nullptr;
    set->kind = EVENT_SET_EVENTDS;
    set->note_limit = -1;
    if (locale_length > 0) {
        // The set's locale field holds 256 characters; a longer locale is cut to them.
        const std::int32_t kept = locale_length < EVENT_LABEL_MAX ? locale_length : EVENT_LABEL_MAX;
        set->locale_filter_on = 1;
        set->locale_length = static_cast<std::int16_t>(kept);
        copy_pad_blanks(locale, kept, set->locale, EVENT_LABEL_MAX);
    }
    if (set->statements.definition_inputs == nullptr) {
        destroy_event_set_pools(set);
        return nullptr;
    }
    bind_event_variables(set);
    for (EventDataSetNode* node = set->statements.definition_inputs; node != nullptr;
         node = event_data_set_node_next(node)) {
        read_event_data_set_once(set, node);
    }
    // A holiday call reads no event's label, so none is formatted.
    resolve_event_set_labelled(set, EventLabels::given_only);
    if (set->event_count <= 0) {
        release_holiday_event_set(set);
        return nullptr;
    }
    // The call only evaluates the set's DATEKEY events from now on, which changes none of
    // them: the occurrences its evaluations keep serve each other.
    set->key_walks_shared = 1;
    return set;
}

void release_holiday_event_set(EventSet* set) {
    if (set == nullptr) return;
    close_event_data_sets(set);
    destroy_event_set_pools(set);
}

std::int32_t resolve_holiday_name(FunctionCall* call, int name_index, int locale_index,
                                  EventSet** set, EventDefinition** definition,
                                  std::int32_t* code, const char* function_name) {
    const TrimmedText name = trimmed_argument(call, name_index);
    const HolidaySource source = read_holiday_source();
    if (source != HOLIDAY_SOURCE_BUILTIN) {
        if (set == nullptr || definition == nullptr) {
            flag_argument(call, name_index);
            if (code != nullptr) *code = 0;
            return HOLIDAY_NAME_NO_PLACE;
        }
        const TrimmedText locale = trimmed_argument(call, locale_index);
        *set = load_holiday_event_set(source, locale.text, locale.length);
        if (*set != nullptr) {
            *definition = find_holiday_definition(*set, name);
            if (*definition != nullptr) {
                if (code != nullptr) *code = 0;
                return HOLIDAY_NAME_DEFINITION;
            }
        }
        if (source == HOLIDAY_SOURCE_DATA_SETS) {
            flag_argument(call, name_index);
            if (code != nullptr) *code = 0;
            report_unknown_name(function_name, name, call, locale_index);
            return HOLIDAY_NAME_UNKNOWN_IN_DATA_SETS;
        }
    }
    const std::int32_t found = holiday_code_of_name(name.text, name.length);
    if (code != nullptr) *code = found;
    if (found != 0) return HOLIDAY_NAME_BUILTIN;
    flag_argument(call, name_index);
    report_unknown_name(function_name, name, call, locale_index);
    return HOLIDAY_NAME_UNKNOWN;
}
