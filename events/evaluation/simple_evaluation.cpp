// SIMPLE and DATEKEY events: their timing values and key names turned into occurrences,
// each placing the event's shape, combined by the event's rule.
#include <cmath>
#include <cstring>

#include "events/evaluation/axis_windows_internal.h"
#include "events/evaluation/collected_occurrences.h"
#include "events/evaluation/evaluation_internal.h"
#include "events/evaluation/occurrence_window_internal.h"
#include "events/evaluation/predefined_dates.h"
#include "events/evaluation/reached_events.h"
#include "events/evaluation/repeated_dates.h"
#include "events/sets/date_keys.h"
#include "events/sets/event_set.h"
#include "frame/allocation.h"
#include "frame/host_services.h"
#include "frame/missing.h"

namespace {

constexpr int ALLOC_UNFILLED = 0x2004;

bool known_type(std::int32_t type) { return type >= EVENT_TYPE_POINT && type <= EVENT_TYPE_LOG; }

// The timing kind of a stored kind (kind * 256).
std::int32_t timing_kind_of(double stored) { return double_to_int32(stored / 256); }

// The date routines answer these when a timing value cannot be repeated; the value is then
// an occurrence as it stands.
bool value_stands_alone(std::int32_t status) {
    return status == DATES_NO_AXIS_INTERVAL || status == EVAL_CANNOT_PLACE ||
           status == EVAL_NO_OCCURRENCE || status == DATES_NO_PERIOD;
}

// The occurrences of a key name other than another event's: dates of a predefined key,
// or begins of a custom interval's season, in the window of the event whose key it is and
// of the events on `outer`. 22 is no failure.
std::int32_t key_dates(std::int32_t code, const KeywordItem& item, const EventDefinition* attributes,
                       const WindowLink* outer, const EvaluationRange* range, MemoryPool* pool,
                       Occurrences* out, DatesDemand demand) {
    std::int32_t status = 0;
    std::int32_t kind = TIMING_DATE;
    out->dates = code <= DATEKEY_CUSTOM_BASE
                     ? predefined_event_dates(code, attributes, range, &out->count, &kind, pool, &status, outer,
                                              demand)
                     : season_event_dates(code, &item, attributes, range, &out->count, &kind, pool, &status, outer);
    out->kind = kind;
    if (out->dates == nullptr) out->count = 0;
    return status == EVAL_NO_OCCURRENCE ? 0 : status;
}

// The occurrences of one timing value: repeated by the PERIOD when one was given and the
// dates can be found (in the window of the event and of the events on `outer`), else the
// value alone. A failure other than the ones that leave the value standing is returned
// (with the value alone).
std::int32_t timing_dates(const EventDefinition* event, std::int32_t i, const WindowLink* outer,
                          const EvaluationRange* range, MemoryPool* pool, Occurrences* out, double* alone,
                          DatesDemand demand) {
    *alone = event->timing_values[i];
    out->dates = alone;
    out->count = 1;
    out->kinds = nullptr;
    out->kind = timing_kind_of(event->timing_kinds[i]);
    if (!event->given.period_given) return 0;
    std::int64_t count = 0;
    std::int32_t kind = out->kind;
    std::int32_t status = 0;
    const double* dates =
        simple_event_dates(*alone, range, &event->resolved_period, event, &count, &kind, pool, &status, outer,
                           demand);
    if (dates != nullptr && status == 0) {
        out->dates = dates;
        out->count = count;
        out->kind = kind;
        return 0;
    }
    return value_stands_alone(status) ? 0 : status;
}

void give_back(MemoryPool* pool, const void* block, const double* alone) {
    if (block != nullptr && block != alone) free_to_pool(pool, const_cast<void*>(block), -1, FREE_MODE_DEFAULT);
}

// ---- Collecting the occurrences of events reached through key names ----------------------

// The occurrences of one key name of an event, in the sub-pool, given back when this goes
// out of scope: those of the event of the set it names (then `member`), or the dates of a
// predefined key or a custom interval's season. The occurrences of an event the pass keeps
// are the pass's (`owned` false) and only read.
struct KeyOccurrences {
    MemoryPool* pool = nullptr;
    Occurrences occurrences;
    double* dates = nullptr;
    std::int32_t* kinds = nullptr;
    bool owned = true;
    const EventDefinition* member = nullptr;
    KeyOccurrences() = default;
    KeyOccurrences(const KeyOccurrences&) = delete;
    KeyOccurrences& operator=(const KeyOccurrences&) = delete;
    ~KeyOccurrences() {
        if (!owned) return;
        give_back(pool, dates, nullptr);
        give_back(pool, kinds, nullptr);
    }
};

std::int32_t collect_in_chain(const EventDefinition* event, KeyWalk& walk, Collected& out,
                              const EvaluationChain* chain, const WindowLink* outer, DatesDemand demand,
                              ReachSummary* summary);

// The occurrences of `found`, which the key `name` of the chain's innermost event names,
// collected in the sub-pool; `outer` leads from that event out to the event being
// evaluated. What the pass kept for a way of reaching `found` that gives the same
// occurrences serves instead; an event reached a second time is collected into the pass's
// pool and kept. `below` tells what the keys below `found` did.
std::int32_t reached_occurrences(const EventDefinition* found, const KeyName& name, KeyWalk& walk, MemoryPool* sub,
                                 const EvaluationChain* chain, const WindowLink* outer, DatesDemand demand,
                                 KeyOccurrences* out, ReachSummary* below) {
    out->pool = sub;
    std::int64_t count = 0;
    std::int32_t status = EVAL_NO_POOL;
    if (sub != nullptr) {
        ReachWay way;
        const ReachedOccurrences* kept = nullptr;
        status = walk.find(found, chain, outer, demand, &way, &kept);
        if (kept != nullptr) {
            out->dates = const_cast<double*>(kept->dates);
            out->kinds = const_cast<std::int32_t*>(kept->kinds);
            out->owned = false;
            count = kept->count;
            status = kept->status;
            KeyWalk::summarize(*kept, below);
        } else if (status == 0) {
            MemoryPool* into = way.again ? walk.pool() : sub;
            if (way.again) below->track(walk);
            out->owned = !way.again;
            const AxisPeriods periods(walk.range(), true);
            Collected collected{into, &out->dates, &out->kinds, &count, periods.thins(demand) ? &periods : nullptr};
            const EvaluationChain inner{found, chain, chain != nullptr ? chain->depth + 1 : 1};
            const KeyWalk::OnChain in_progress(walk, found);
            status = finish_collecting(collected, collect_in_chain(found, walk, collected, &inner, outer, demand, below));
            if (const std::int32_t kept_status = walk.keep(found, &way, status, out->dates, out->kinds, count, below);
                kept_status != 0)
                status = kept_status;
        }
    }
    if (status == EVAL_KEY_NOT_FOUND) note_key_unfollowed(found, name.text);
    out->occurrences.dates = out->dates;
    out->occurrences.kinds = out->kinds;
    out->occurrences.count = count;
    return status;
}

// Whether the calendar's first and last days cut no period of the axis: periods of one day,
// hour, minute or second.
bool axis_periods_whole(const EvaluationRange* range) {
    const IntervalSpec& axis = range->axis.interval_record;
    return axis.multiplier <= 1 && (axis.kind == KIND_DAY || axis.kind == KIND_HOUR || axis.kind == KIND_MINUTE ||
                                    axis.kind == KIND_SECOND);
}

// The demand on the occurrences of an event reached through a key name. The first in each
// axis period still serves when the event has no pulse, so that its window and shift count
// in axis periods, and its shift, if any, moves whole periods: then every occurrence of one
// axis period reaches the same cells. Otherwise two occurrences of one axis period may reach
// different cells (in a period the calendar's edge cuts, one may be moved out of the
// calendar and another not), and every one is collected.
DatesDemand demand_through(const EventDefinition* member, const EvaluationRange* range, DatesDemand demand) {
    const bool by_axis_periods =
        member->resolved_pulse.kind == KIND_NONE && (member->resolved_shift == 0 || axis_periods_whole(range));
    return by_axis_periods ? demand : DATES_EVERY;
}

// Finds the occurrences of key name j of the event, in the window of the event and of the
// events on `outer` that reach it through key names: the status a lookup, a collection or
// a date routine reported (13 for a key naming no event or not followed, after its note).
// `summary`, the event's, learns what the key did.
std::int32_t key_occurrences(const EventDefinition* event, std::int32_t j, KeyWalk& walk, MemoryPool* pool,
                             const EvaluationChain* chain, const WindowLink* outer, KeyOccurrences* out,
                             DatesDemand demand, ReachSummary* summary) {
    const KeywordItem& item = event->key_items[j];
    out->pool = pool;
    if (event->key_codes[j] != DATEKEY_EVENT) {
        const std::int32_t status =
            key_dates(event->key_codes[j], item, event, outer, walk.range(), pool, &out->occurrences, demand);
        out->dates = const_cast<double*>(out->occurrences.dates);
        return status;
    }
    const KeyName name(item);
    const EventDefinition* found = find_event(walk.set(), name.text, nullptr);
    if (found == nullptr || chain_refuses(chain, found)) {
        note_key_not_followed(chain, found, name.text, j);
        std::int32_t tracked = 0;
        if (found != nullptr && chain_holds(chain, found)) {
            tracked = summary->refused_as_loop(found, chain->event);
        } else if (found != nullptr) {
            tracked = summary->refused_for_depth(found, chain->event, walk);
        }
        return tracked != 0 ? tracked : EVAL_KEY_NOT_FOUND;
    }
    out->member = found;
    const WindowLink link{event, outer};
    ReachSummary below;
    if (summary->tracked()) below.track(walk);
    const std::int32_t status = reached_occurrences(found, name, walk, pool, chain, &link,
                                                    demand_through(found, walk.range(), demand), out, &below);
    const std::int32_t tracked = summary->followed(below, found, chain->event, walk);
    return tracked != 0 ? tracked : status;
}

// An event reached through a key name of an event that is itself referenced: its
// occurrences move by its own shift, as its evaluation places them, before they count as
// occurrences of the event naming it. One that cannot be moved is dropped, as a window that
// cannot be found places nothing. Occurrences the pass keeps are copied into the sub-pool
// first: 0, or EVAL_OUT_OF_MEMORY (reported) when the copy cannot be had.
std::int32_t carry_member_shift(const EventDefinition* member, const EvaluationRange* range, KeyOccurrences* key) {
    const std::int64_t n = key->occurrences.count;
    if (member == nullptr || member->resolved_shift == 0 || n <= 0 || key->dates == nullptr || key->kinds == nullptr)
        return 0;
    if (!key->owned) {
        double* dates = nullptr;
        std::int32_t* kinds = nullptr;
        if (!take_occurrence_arrays(key->pool, n, &dates, &kinds)) return EVAL_OUT_OF_MEMORY;
        std::memcpy(dates, key->dates, static_cast<std::size_t>(n) * sizeof(double));
        std::memcpy(kinds, key->kinds, static_cast<std::size_t>(n) * sizeof(std::int32_t));
        key->dates = dates;
        key->kinds = kinds;
        key->owned = true;
    }
    std::int64_t kept = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        double value = key->dates[i];
        std::int32_t kind = key->kinds[i];
        if (shifted_occurrence(member, &value, &kind, range) != EVAL_OK) continue;
        key->dates[kept] = value;
        key->kinds[kept] = kind;
        ++kept;
    }
    key->occurrences.dates = key->dates;
    key->occurrences.kinds = key->kinds;
    key->occurrences.count = kept;
    return 0;
}

// Every occurrence is collected, or with DATES_FIRST_PER_AXIS_PERIOD the first in each axis
// period (demand_through tells when that serves). `summary`, the event's, learns what its
// keys did.
std::int32_t collect_in_chain(const EventDefinition* event, KeyWalk& walk, Collected& out,
                              const EvaluationChain* chain, const WindowLink* outer, DatesDemand demand,
                              ReachSummary* summary) {
    const EvaluationSubPool sub;
    std::int32_t status = 0;
    auto keep = [&](std::int32_t reported) {
        if (reported != 0) status = reported;
    };
    for (std::int32_t i = 0; i < event->timing_count; ++i) {
        Occurrences occurrences;
        double alone = 0;
        const std::int32_t found =
            timing_dates(event, i, outer, walk.range(), sub.get(), &occurrences, &alone, demand);
        keep(found);
        // A failure that leaves no value standing adds nothing.
        const std::int32_t appended = found == 0 ? append(out, occurrences) : 0;
        give_back(sub.get(), occurrences.dates, &alone);
        if (appended != 0) return appended;
    }
    for (std::int32_t j = 0; j < event->key_count; ++j) {
        KeyOccurrences key;
        keep(key_occurrences(event, j, walk, sub.get(), chain, outer, &key, demand, summary));
        if (const std::int32_t shifted = carry_member_shift(key.member, walk.range(), &key); shifted != 0)
            return shifted;
        if (const std::int32_t appended = append(out, key.occurrences); appended != 0) return appended;
    }
    return status;
}

// ---- Placing the occurrences ------------------------------------------------------------

// Places one occurrence with the shape of `type`: 0, 15 (the evaluation ends) or another
// status of the kernel. A point or level shift at an occurrence of a referenced event goes
// to the kernel of member windows, which hands it back when the member has no window.
std::int32_t place(std::int32_t type, const double* value, std::int32_t kind, const EventDefinition* definition,
                   const EventDefinition* member, const EvaluationRange* range, double* vector) {
    switch (type) {
    case EVENT_TYPE_POINT:
    case EVENT_TYPE_LS:
        return member != nullptr ? place_point_shape_pulsed(value, kind, definition, member, range, vector)
                                 : place_point_shape(value, kind, definition, member, range, vector);
    case EVENT_TYPE_RAMP:
    case EVENT_TYPE_TR: return place_ramp_shape(value, kind, definition, member, range, vector);
    case EVENT_TYPE_TC: return place_tc_shape(value, kind, definition, member, range, vector);
    case EVENT_TYPE_LINEAR:
    case EVENT_TYPE_QUAD:
    case EVENT_TYPE_CUBIC:
        return place_trend_shape(value, kind, definition, member, type - EVENT_TYPE_LINEAR + 1, range, vector);
    default: return place_inverse_log_shape(value, kind, definition, member, range, vector);
    }
}

// Whether a cell that a value was combined into stays non-zero however often the value is
// combined into it again: under every known rule but a product of magnitudes below 1, which
// can underflow to 0.
bool marks_survive_repeats(const EventDefinition* definition) {
    const std::int32_t rule = definition->resolved_rule;
    if (!known_rule(rule)) return false;
    const double magnitude = std::fabs(definition->resolved_value);
    return rule != RULE_MULT || !(magnitude > 0 && magnitude < 1);
}

// Whether a window of the event can run to an edge of the axis: a duration of its own is
// unbounded, or an event it names has windows of its own.
bool windows_may_run_long(const EventDefinition* definition) {
    if (definition->resolved_dur_before == 0 || definition->resolved_dur_after == 0) return true;
    for (std::int32_t j = 0; j < definition->key_count; ++j)
        if (definition->key_codes[j] == DATEKEY_EVENT) return true;
    return false;
}

// Steps shared by both entry points: every group of occurrences of `definition` (which may
// be a copy standing for `identity`, the event in the set) placed into the vector,
// which the caller has filled with MISSING; under AND each group alone, folded into an
// accumulator that becomes the vector. The status: 16 without timing values and key names,
// 15 when an occurrence cannot be placed, else the last failure reported.
//
// With `fresh_vector` (the vector holds nothing but MISSING) POINT and LS windows under a
// known rule that may run to an axis edge are counted and each group's cells written once
// (count_point_shape), so long and unbounded windows cost no more than short ones. With
// `marks_only` (only whether a cell is 0 matters afterwards, as for a DATEKEY event), POINT
// and LS windows of an event without a pulse in effect take only the first occurrence of a
// key or PERIOD in each axis period, down a chain of key names too (demand_through): the
// others would cover the same cells again, which under marks_survive_repeats changes no cell
// from non-zero to 0 or back.
std::int32_t place_occurrences(const EventDefinition* definition, const EventDefinition* identity,
                               std::int32_t type, const EventSet* set, const EvaluationRange* range,
                               double* vector, bool fresh_vector, bool marks_only) {
    const EvaluationSubPool sub;
    MemoryPool* pool = sub.get();
    if (definition->timing_count <= 0 && definition->key_count <= 0) return EVAL_NO_TIMING;
    const std::int64_t n = range->points;
    const bool under_and = definition->resolved_rule == RULE_AND;
    const bool point_windows =
        (type == EVENT_TYPE_POINT || type == EVENT_TYPE_LS) && known_rule(definition->resolved_rule);
    const bool counting = fresh_vector && point_windows && windows_may_run_long(definition);
    const DatesDemand demand =
        marks_only && point_windows && !pulse_in_effect(definition, range) && marks_survive_repeats(definition)
            ? DATES_FIRST_PER_AXIS_PERIOD
            : DATES_EVERY;
    double* accumulator = nullptr;
    std::int32_t folded = 0;
    if (under_and) {
        if (pool == nullptr) return EVAL_NO_POOL;
        accumulator = take_value_vector(pool, n, ALLOC_UNFILLED);
        if (accumulator == nullptr) return EVAL_OUT_OF_MEMORY;
        fill_values(accumulator, n, 1.0);
    }
    const double empty_cell = counting ? 0.0 : MISSING;
    if (counting) fill_values(vector, n, empty_cell);
    // The counted windows of the group written into the vector: 0, or 1016 with the vector 0.
    auto write_counts = [&] { return counting ? write_point_counts(definition, n, vector, pool) : 0; };
    auto fold = [&] {
        if (const std::int32_t written = write_counts(); written != 0) return written;
        clean_values(vector, n);
        ++folded;
        combine_arrays_by_rule(vector, accumulator, accumulator, n, RULE_AND);
        fill_values(vector, n, empty_cell);
        return 0;
    };
    std::int32_t status = 0;
    auto keep = [&](std::int32_t reported) {
        if (reported != 0) status = reported;
    };
    // Places every occurrence; false when one cannot be placed (the evaluation ends).
    auto place_all = [&](const Occurrences& occurrences, const EventDefinition* member) {
        for (std::int64_t k = 0; k < occurrences.count; ++k) {
            const double* date = &occurrences.dates[k];
            const std::int32_t placed =
                counting ? count_point_shape(date, occurrences.kind_of(k), definition, member, range, vector)
                         : place(type, date, occurrences.kind_of(k), definition, member, range, vector);
            if (placed == EVAL_CANNOT_PLACE) return false;
            keep(placed);
        }
        return true;
    };

    for (std::int32_t i = 0; i < definition->timing_count; ++i) {
        Occurrences occurrences;
        double alone = 0;
        keep(timing_dates(definition, i, nullptr, range, pool, &occurrences, &alone, demand));
        const bool placed = place_all(occurrences, nullptr);
        give_back(pool, occurrences.dates, &alone);
        if (!placed) return EVAL_CANNOT_PLACE;
    }
    if (under_and && definition->timing_count > 0) {
        if (const std::int32_t folding = fold(); folding != 0) return folding;
    }

    const EvaluationChain chain{identity, nullptr, 1};
    KeyWalk walk(set, range, pool);
    const KeyWalk::OnChain in_progress(walk, identity);
    ReachSummary keys;
    for (std::int32_t j = 0; j < definition->key_count; ++j) {
        KeyOccurrences key;
        keep(key_occurrences(definition, j, walk, pool, &chain, nullptr, &key, demand, &keys));
        if (!place_all(key.occurrences, key.member)) return EVAL_CANNOT_PLACE;
        if (under_and) {
            if (const std::int32_t folding = fold(); folding != 0) return folding;
        }
    }
    if (!under_and) {
        if (const std::int32_t written = write_counts(); written != 0) return written;
    } else {
        if (folded > 0) {
            std::memcpy(vector, accumulator, static_cast<std::size_t>(n) * sizeof(double));
        } else {
            fill_values(vector, n, MISSING);
        }
    }
    return status;
}

}  // namespace

std::int32_t evaluate_simple_event(const EventDefinition* definition, const EventSet* set,
                                   const EvaluationRange* range, double** vector, MemoryPool* pool) {
    const bool datekey = definition->event_class == EVENT_CLASS_DATEKEY;
    if (!datekey && definition->event_class != EVENT_CLASS_SIMPLE) return EVAL_CLASS_NOT_EVALUABLE;
    if (const std::int32_t ready = ready_vector(pool, range, vector); ready != 0) return ready;
    const std::int64_t n = range->points;
    double* values = *vector;
    // A DATEKEY event marks its days: it is placed as a POINT whatever its type, with the
    // durations a POINT has unless some were given (the stored ones are the defaults of
    // its own type). The definition itself is not changed.
    EventDefinition as_point;
    const EventDefinition* placed = definition;
    if (datekey) {
        std::memcpy(static_cast<void*>(&as_point), definition, sizeof as_point);
        as_point.resolved_type = EVENT_TYPE_POINT;
        if (!definition->given.duration_given) as_point.resolved_dur_before = as_point.resolved_dur_after = 1;
        placed = &as_point;
    }
    const std::int32_t type = placed->resolved_type;
    const std::int32_t status =
        known_type(type) ? place_occurrences(placed, definition, type, set, range, values, true, datekey) : 0;
    if (status == EVAL_CANNOT_PLACE || status == EVAL_NO_TIMING) {
        fill_values(values, n, 0);
        return status;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        if (is_not_finite(values[i])) {
            values[i] = 0;
        } else if (datekey && values[i] != 0) {
            values[i] = 1.0;
        }
    }
    return status;
}

std::int32_t collect_event_timing(const EventDefinition* event, const EventSet* set,
                                  const EvaluationRange* range, MemoryPool* pool, double** dates,
                                  std::int64_t* count, std::int32_t** kinds) {
    *dates = nullptr;
    *kinds = nullptr;
    *count = 0;
    if (pool == nullptr) return EVAL_NO_POOL;
    Collected out{pool, dates, kinds, count};
    const EvaluationChain chain{event, nullptr, 1};
    const EvaluationSubPool kept;
    KeyWalk walk(set, range, kept.get());
    const KeyWalk::OnChain in_progress(walk, event);
    ReachSummary keys;
    return collect_in_chain(event, walk, out, &chain, nullptr, DATES_EVERY, &keys);
}

std::int32_t evaluate_simple_event_alt(const EventDefinition* definition, const EventSet* set,
                                       const EvaluationRange* range, double* vector) {
    const std::int32_t type = definition->resolved_type;
    if (!known_type(type)) return EVAL_UNKNOWN_KIND;
    if (definition->event_class != EVENT_CLASS_SIMPLE && definition->event_class != EVENT_CLASS_DATEKEY)
        return EVAL_CLASS_NOT_EVALUABLE;
    const std::int32_t status = place_occurrences(definition, definition, type, set, range, vector, false, false);
    if (status == EVAL_NO_TIMING) fill_values(vector, range->points, MISSING);
    return status;
}
