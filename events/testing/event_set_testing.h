// Test helpers for event sets: names of events and members as strings, key items from text,
// the check that a set's list is whole.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "events/sets/event_set.h"
#include "host/testing/alloc_sweep.h"
#include "host/testing/bound_host.h"

namespace event_set_testing {

inline std::string name_of(const EventDefinition* event) {
    return std::string(event->name, static_cast<std::size_t>(event->name_length));
}

// The names of the set's events, first to last.
inline std::vector<std::string> names_in(const EventSet* set) {
    std::vector<std::string> names;
    for (const EventDefinition* e = set->first_event; e != nullptr; e = e->next) names.push_back(name_of(e));
    return names;
}

// What is wrong with the set's list, or "": its links both ways and its last event, names
// within their field, timing groups that cover the values, key codes with the keys, and
// the counts as the list and its classes say.
inline std::string set_list_problem(const EventSet* set) {
    std::int32_t count = 0, evaluable = 0;
    const EventDefinition* prev = nullptr;
    for (const EventDefinition* e = set->first_event; e != nullptr; e = e->next) {
        if (e->prev != prev) return "a broken back link";
        if (e->name_length < 0 || e->name_length > EVENT_NAME_MAX) return "a name length out of range";
        if (e->timing_count < 0 || (e->timing_count > 0 && e->timing_values == nullptr)) return "timing without values";
        std::int64_t covered = 0;
        for (int g = 0; g < e->timing_group_count; ++g) {
            if (e->timing_group_sizes[g] < 0) return "a negative timing group";
            covered += e->timing_group_sizes[g];
        }
        if (covered != e->timing_count) return "timing groups that do not cover the values";
        if (e->key_count < 0 || (e->key_count > 0 && e->key_codes == nullptr)) return "keys without codes";
        ++count;
        if (e->event_class != EVENT_CLASS_COMPLEX && e->event_class != EVENT_CLASS_PREDEFCOMP) ++evaluable;
        prev = e;
    }
    if (prev != set->last_event) return "the last event is not the list's end";
    if (count != set->event_count || evaluable != set->evaluable_count) {
        return "counts " + std::to_string(set->event_count) + "/" + std::to_string(set->evaluable_count) + ", list " +
               std::to_string(count) + "/" + std::to_string(evaluable);
    }
    return "";
}

inline std::vector<std::string> member_names(const EventMember* list) {
    std::vector<std::string> names;
    for (; list != nullptr; list = list->next) {
        names.emplace_back(list->name, static_cast<std::size_t>(list->name_length));
    }
    return names;
}

// A key item holding the text (at most 32 characters), blank-padded.
inline KeywordItem item_of(std::string_view text) {
    KeywordItem item{};
    std::memset(item.text, ' ', sizeof item.text);
    const std::size_t n = std::min<std::size_t>(text.size(), EVENT_NAME_MAX);
    std::memcpy(item.text, text.data(), n);
    item.length = static_cast<std::int16_t>(n);
    return item;
}

// Sweeps the allocations of building a set: `build` makes it into *made and answers 0 or
// its first failing status. Each run destroys the set's pools. The counting run must
// answer 0, every failing run ERR_OUT_OF_MEMORY, and none may leave anything behind.
inline refhost::SweepReport sweep_set_building(int (*build)(EventSet** made)) {
    return refhost::sweep_allocations(
        [build](refhost::SweepAttempt& attempt) -> std::string {
            refhost::BoundHost bound;
            EventSet* set = nullptr;
            int status = 0;
            {
                const auto watch = attempt.watch(bound.host);
                status = build(&set);
                destroy_event_set_pools(set);
            }
            const int expected = attempt.failing() == 0 ? 0 : ERR_OUT_OF_MEMORY;
            return status == expected ? "" : "status " + std::to_string(status);
        },
        {.severity = std::nullopt});
}

}  // namespace event_set_testing
