// COMB events whose members meet again: every level reaches the one below it by two paths,
// so that an evaluation that follows each path anew does twice the work per level.
#pragma once

#include <initializer_list>
#include <string>

#include "events/sets/event_set.h"

namespace comb_fixtures {

// The shapes: in the ladder, Ck combines Ak and Bk, each a COMB of C(k-1) alone (2^k paths
// from Ck down to C0); in the diamond, Ck combines C(k-1) and C(k-2) (Fibonacci); in the
// chain, Ck is a COMB of C(k-1) alone (one path, nothing met twice).
enum class CombShape { Ladder, Diamond, Chain };

// The name of level k's event of the kind (C, or A and B of the ladder), after the prefix.
inline std::string level_name(const std::string& prefix, char kind, int k) { return prefix + kind + std::to_string(k); }

// A COMB event of the name with the members named, in order; the status of the first
// operation that failed, else 0.
inline int add_comb(EventSet* set, const std::string& name, std::initializer_list<std::string> members) {
    if (const int made = new_comb_event(set, nullptr, name.c_str(), nullptr); made != 0) return made;
    EventDefinition* comb = find_event(set, name.c_str(), nullptr);
    if (comb == nullptr) return EVENT_NOT_FOUND;
    for (const std::string& member : members) {
        if (const int added = add_comb_member(set, &comb->members, member.c_str()); added != 0) return added;
    }
    return 0;
}

// C0 (a DATEKEY event of the one date) and the COMB events C1 to C`levels` of the shape,
// each name after the prefix, added to the set; the status of the first operation that
// failed, else 0. The caller resolves the set; the event to evaluate is C`levels`.
inline int add_comb_levels(EventSet* set, CombShape shape, int levels, double date, const std::string& prefix = "") {
    int status = 0;
    const std::string c0 = level_name(prefix, 'C', 0);
    if (new_event_of_class(set, nullptr, c0.c_str(), EVENT_CLASS_DATEKEY, &status) == nullptr) return status;
    if ((status = add_timing_values(set, nullptr, c0.c_str(), &date, 1, TIMING_DATE, EVENT_MODE_LAST)) != 0)
        return status;
    for (int k = 1; k <= levels && status == 0; ++k) {
        const std::string c = level_name(prefix, 'C', k);
        const std::string below = level_name(prefix, 'C', k - 1);
        if (shape == CombShape::Ladder) {
            const std::string a = level_name(prefix, 'A', k);
            const std::string b = level_name(prefix, 'B', k);
            status = add_comb(set, a, {below});
            if (status == 0) status = add_comb(set, b, {below});
            if (status == 0) status = add_comb(set, c, {a, b});
        } else {
            const bool two = shape == CombShape::Diamond && k > 1;
            status = two ? add_comb(set, c, {below, level_name(prefix, 'C', k - 2)}) : add_comb(set, c, {below});
        }
    }
    return status;
}

}  // namespace comb_fixtures
