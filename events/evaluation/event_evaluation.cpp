// Events evaluated by class, by name, as outliers and as lists, and the summary of a value
// vector.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "events/evaluation/evaluation_internal.h"
#include "events/evaluation/predefined_dates.h"
#include "events/evaluation/repeated_dates.h"
#include "events/sets/date_keys.h"
#include "events/sets/event_set.h"
#include "events/sets/predefined_events.h"
#include "frame/allocation.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/text.h"

namespace {

const EventSet* simple_lookup_set(const EventSet* set) { return set->parent; }

const EventSet* datekey_lookup_set(const EventSet* set) {
    return set->kind == EVENT_SET_EVENTDS ? set : set->parent;
}

// A member's name as a NUL-terminated name of at most 32 characters.
struct MemberName {
    char text[EVENT_NAME_MAX + 1];
    MemberName(const char* name, int length) {
        const int n = length < 0 ? 0 : length > EVENT_NAME_MAX ? EVENT_NAME_MAX : length;
        std::memcpy(text, name, static_cast<std::size_t>(n));
        text[n] = '\0';
    }
};

// The event of the name in the set, or the predefined event it stands for, made there.
EventDefinition* find_or_make(EventSet* set, const char* name, int* status) {
    EventDefinition* event = find_event(set, name, status);
    if (event != nullptr) return event;
    event = resolve_predefined_event(set, set->parent, name, name, status);
    if (event == nullptr && *status == EVENT_OK) *status = EVENT_NOT_FOUND;
    return event;
}

// One COMB event that an evaluation reaches through the members of COMB events.
struct ReachedComb {
    const EventDefinition* event;
    double* values;           // its vector, kept while more members that name it are to be folded
    std::int64_t first;       // where the events its members name begin in the walk's list
    std::int32_t references;  // members of the COMB events reached that name it
    std::int32_t folded;      // those folded so far
    std::int32_t height;      // levels of COMB members its evaluation went down; -1 until values hold it
};

// An array of one evaluation: its first `Inline` elements in the object (not set), more
// in a block of the pool, doubled whenever more room is asked for.
template <typename T, int Inline>
class EvaluationArray {
public:
    explicit EvaluationArray(MemoryPool* pool) : pool_(pool) {}
    ~EvaluationArray() { release(); }
    EvaluationArray(const EvaluationArray&) = delete;
    EvaluationArray& operator=(const EvaluationArray&) = delete;

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::int64_t capacity() const { return capacity_; }

    // Room for at least `count` elements, those held kept when `keep`, all zero otherwise;
    // false when the larger block cannot be had (the failure reported), the array as it was.
    bool reserve(std::int64_t count, bool keep) {
        if (count <= capacity_) return true;
        std::int64_t grown = capacity_ * 2;
        while (grown < count) grown *= 2;
        auto* larger = static_cast<T*>(take_pool_block(pool_, grown * std::int64_t{sizeof(T)}, 0));
        if (larger == nullptr) return false;
        if (keep) std::memcpy(larger, data_, static_cast<std::size_t>(capacity_) * sizeof(T));
        release();
        data_ = larger;
        capacity_ = grown;
        return true;
    }

private:
    void release() {
        if (data_ != inline_) free_to_pool(pool_, data_, -1, FREE_MODE_DEFAULT);
    }
    MemoryPool* pool_;
    T inline_[Inline];
    T* data_ = inline_;
    std::int64_t capacity_ = Inline;
};

// The COMB events that one evaluation reaches through the members of COMB events, so that
// one named by several members (reached by several paths) is evaluated once and its vector
// folded wherever it is named again. They are found by walking the members from the
// evaluated event when the first COMB member turns up, and the events the walk found for
// each one's members serve its evaluation in place of looking the names up again. An
// evaluation whose COMB events have no COMB member walks nothing; one that reaches few
// COMB events takes no memory for the walk.
//
// Reuse is exact. A member's evaluation that succeeded met no member in progress and none
// beyond the depth limit, since either ends the whole evaluation with a failure; its
// vector depends on the member alone, not on the path. A member in progress is refused
// before any reuse, and one already evaluated cannot lead back to an event in progress
// (that would make a loop through it, and no evaluation of an event on a loop succeeds).
// Only the depth limit can refuse on one path what another path accepted: the vector is
// reused where the member's own COMB levels still fit under the limit, and the member is
// evaluated again (and fails as before) where they do not.
class ReachedCombs {
public:
    ReachedCombs(EventSet* set, MemoryPool* pool, const EventDefinition* top)
        : set_(set), pool_(pool), top_(top), entries_(pool), slots_(pool), members_(pool) {}
    ~ReachedCombs() {
        for (std::int64_t i = 0; i < count_; ++i) free_to_pool(pool_, entries_.data()[i].values, -1, FREE_MODE_DEFAULT);
    }
    ReachedCombs(const ReachedCombs&) = delete;
    ReachedCombs& operator=(const ReachedCombs&) = delete;

    // The entry of a COMB member named by more than one member of the COMB events reached,
    // else null; the walk is made first when it has not been. False when the walk could not
    // have its memory (the failure reported).
    bool shared_entry(const EventDefinition* member, ReachedComb** entry) {
        *entry = nullptr;
        if (walk_ == Walk::not_made) walk_ = walk() ? Walk::made : Walk::failed;
        if (walk_ == Walk::failed) return false;
        ReachedComb* found = find(member);
        if (found != nullptr && found->references > 1) *entry = found;
        return true;
    }

    // The events that the members of a COMB event name, in member order, as the walk found
    // them (null for a name not in the set then); null before the walk.
    const EventDefinition* const* members_of(const EventDefinition* comb) const {
        const ReachedComb* found = walk_ == Walk::made ? find(comb) : nullptr;
        return found != nullptr ? members_.data() + found->first : nullptr;
    }

    // One more member naming the entry's event was folded; after the last its vector goes
    // back to the pool.
    void folded(ReachedComb* entry) {
        if (++entry->folded < entry->references) return;
        free_to_pool(pool_, entry->values, -1, FREE_MODE_DEFAULT);
        entry->values = nullptr;
        entry->height = -1;
    }

private:
    static constexpr int kInlineEntries = 64;

    // The slot of the event in the table (twice as many slots as there is room for
    // entries): the one holding it (the entry's index plus one), or the empty one (0)
    // where it goes.
    std::int32_t* slot_of(const EventDefinition* event) const {
        const std::uint64_t mask = static_cast<std::uint64_t>(slots_.capacity()) - 1;
        const int bits = std::countr_zero(static_cast<std::uint64_t>(slots_.capacity()));
        std::int32_t* slots = const_cast<std::int32_t*>(slots_.data());
        const ReachedComb* entries = entries_.data();
        for (std::uint64_t i = (reinterpret_cast<std::uintptr_t>(event) * 0x9E3779B97F4A7C15ull) >> (64 - bits);;
             i = (i + 1) & mask) {
            if (slots[i] == 0 || entries[slots[i] - 1].event == event) return &slots[i];
        }
    }

    ReachedComb* find(const EventDefinition* event) const {
        const std::int32_t at = *slot_of(event);
        return at == 0 ? nullptr : const_cast<ReachedComb*>(&entries_.data()[at - 1]);
    }

    // The entry of a COMB event, added (its members not yet walked) when it has none; null
    // when no room can be had. The table is filled again whenever the entries' room grows.
    ReachedComb* entry_of(const EventDefinition* event) {
        if (ReachedComb* found = find(event)) return found;
        if (count_ == entries_.capacity()) {
            if (!entries_.reserve(count_ + 1, true) || !slots_.reserve(2 * entries_.capacity(), false)) return nullptr;
            for (std::int64_t i = 0; i < count_; ++i)
                *slot_of(entries_.data()[i].event) = static_cast<std::int32_t>(i + 1);
        }
        entries_.data()[count_] = ReachedComb{event, nullptr, 0, 0, 0, -1};
        *slot_of(event) = static_cast<std::int32_t>(++count_);
        return &entries_.data()[count_ - 1];
    }

    // Every COMB event reached from the top through members, each walked once in the order
    // reached: the events its members name listed, and the members naming each COMB event
    // counted.
    bool walk() {
        std::fill_n(slots_.data(), slots_.capacity(), 0);
        if (entry_of(top_) == nullptr) return false;
        for (std::int64_t i = 0; i < count_; ++i) {
            entries_.data()[i].first = member_count_;
            for (const EventMember* m = entries_.data()[i].event->members; m != nullptr; m = m->next) {
                const MemberName name(m->name, m->name_length);
                // A name not in the set yet is made a predefined event when evaluation
                // reaches it, and no predefined event is a COMB event.
                const EventDefinition* member = find_event(set_, name.text, nullptr);
                if (!members_.reserve(member_count_ + 1, true)) return false;
                members_.data()[member_count_++] = member;
                if (member == nullptr || member->event_class != EVENT_CLASS_COMB) continue;
                ReachedComb* entry = entry_of(member);
                if (entry == nullptr) return false;
                ++entry->references;
            }
        }
        return true;
    }

    EventSet* set_;
    MemoryPool* pool_;
    const EventDefinition* top_;
    enum class Walk { not_made, made, failed } walk_ = Walk::not_made;
    EvaluationArray<ReachedComb, kInlineEntries> entries_;
    std::int64_t count_ = 0;
    EvaluationArray<std::int32_t, 2 * kInlineEntries> slots_;
    EvaluationArray<const EventDefinition*, 2 * kInlineEntries> members_;
    std::int64_t member_count_ = 0;
};

std::int32_t evaluate_in_chain(EventSet* set, const EventDefinition* definition, const EvaluationRange* range,
                               double** vector, MemoryPool* pool, const EvaluationChain* chain,
                               ReachedCombs* reached, std::int32_t* height);

// A COMB member (not in progress, within the depth limit) into *values: its vector when
// it was evaluated for another member naming it and its COMB levels fit under the limit
// here, else its evaluation, into member_values or, for the first of several members
// naming it, into a vector of its own kept for the others. *height is its levels; *entry
// its entry when several members name it.
std::int32_t comb_member(EventSet* set, const EventDefinition* member, const EvaluationRange* range,
                         double* member_values, MemoryPool* pool, const EvaluationChain* inner,
                         ReachedCombs* reached, const double** values, std::int32_t* height, ReachedComb** entry) {
    if (!reached->shared_entry(member, entry)) return EVAL_OUT_OF_MEMORY;
    ReachedComb* shared = *entry;
    if (shared != nullptr && shared->height >= 0 && inner->depth + 1 + shared->height <= EVALUATION_DEPTH_LIMIT) {
        *values = shared->values;
        *height = shared->height;
        return 0;
    }
    const bool kept = shared != nullptr && shared->values == nullptr;
    double* into = kept ? nullptr : member_values;
    const std::int32_t status = evaluate_in_chain(set, member, range, &into, pool, inner, reached, height);
    if (kept) {
        shared->values = into;
        if (status == 0) shared->height = *height;
    }
    *values = into;
    return status;
}

// A COMB event: its members' vectors folded into the vector by the event's rule. *height is
// the levels of COMB members its evaluation goes down: 0 without members, else 1 and the
// most of those of its COMB members.
std::int32_t evaluate_comb(EventSet* set, const EventDefinition* definition, const EvaluationRange* range,
                           double* vector, MemoryPool* pool, const EvaluationChain* chain, ReachedCombs* reached,
                           std::int32_t* height) {
    const std::int64_t n = range->points;
    const std::int32_t rule = definition->resolved_rule;
    if (rule == RULE_MULT || rule == RULE_AND) fill_values(vector, n, 1.0);
    double* member_values = take_value_vector(pool, n, ALLOC_ZEROED);
    if (member_values == nullptr) {
        fill_values(vector, n, 0);
        return EVAL_OUT_OF_MEMORY;
    }
    const EvaluationChain inner{definition, chain, chain != nullptr ? chain->depth + 1 : 1};
    *height = definition->members != nullptr ? 1 : 0;
    std::int32_t status = 0;
    const EventDefinition* const* known = nullptr;
    std::int64_t j = 0;
    for (const EventMember* m = definition->members; m != nullptr; m = m->next, ++j) {
        // Once the walk is made (at the first COMB member), its events serve.
        if (known == nullptr) known = reached->members_of(definition);
        int found = EVENT_OK;
        const EventDefinition* member = known != nullptr ? known[j] : nullptr;
        if (member == nullptr) {
            const MemberName name(m->name, m->name_length);
            member = find_or_make(set, name.text, &found);
        }
        // A member found nowhere, or one whose own members are being folded, is not found.
        if (member != nullptr && chain_refuses(&inner, member)) {
            member = nullptr;
            found = EVENT_NOT_FOUND;
        }
        std::int32_t evaluated = found;
        const double* values = member_values;
        ReachedComb* entry = nullptr;
        if (member != nullptr) {
            std::int32_t levels = 0;
            switch (member->event_class) {
            case EVENT_CLASS_SIMPLE:
                evaluated = evaluate_simple_event(member, simple_lookup_set(set), range, &member_values, pool);
                break;
            case EVENT_CLASS_COMB:
                evaluated = comb_member(set, member, range, member_values, pool, &inner, reached, &values, &levels,
                                        &entry);
                break;
            default: evaluated = evaluate_in_chain(set, member, range, &member_values, pool, &inner, reached, &levels);
            }
            *height = std::max(*height, 1 + levels);
        }
        if (evaluated != 0) {
            free_to_pool(pool, member_values, -1, FREE_MODE_DEFAULT);
            fill_values(vector, n, 0);
            return evaluated;
        }
        status = combine_arrays_by_rule(vector, values, vector, n, rule);
        if (entry != nullptr) reached->folded(entry);
    }
    // The members' vector goes back at once rather than living as long as the pool.
    free_to_pool(pool, member_values, -1, FREE_MODE_DEFAULT);
    clean_values(vector, n);
    return status;
}

std::int32_t evaluate_in_chain(EventSet* set, const EventDefinition* definition, const EvaluationRange* range,
                               double** vector, MemoryPool* pool, const EvaluationChain* chain,
                               ReachedCombs* reached, std::int32_t* height) {
    *height = 0;
    if (const std::int32_t ready = ready_vector(pool, range, vector); ready != 0) return ready;
    const std::int64_t n = range->points;
    double* values = *vector;
    switch (definition->event_class) {
    case EVENT_CLASS_SIMPLE:
    case EVENT_CLASS_DATEKEY: {
        const EventSet* lookup = definition->event_class == EVENT_CLASS_SIMPLE ? simple_lookup_set(set)
                                                                               : datekey_lookup_set(set);
        const std::int32_t status = evaluate_simple_event(definition, lookup, range, vector, pool);
        if (status != 0) fill_values(values, n, 0);
        return status;
    }
    case EVENT_CLASS_PREDEF: {
        const std::int32_t status = evaluate_predefined_event(definition, range, vector, pool);
        clean_values(values, n);
        return status;
    }
    case EVENT_CLASS_COMB: return evaluate_comb(set, definition, range, values, pool, chain, reached, height);
    default: return EVAL_OK;
    }
}

// The cells [first, last] clipped to the axis, each combined with x by the rule; the
// status of the last combination.
std::int32_t combine_cells(double* vector, std::int64_t n, std::int64_t first, std::int64_t last, double x,
                           std::int32_t rule) {
    std::int32_t status = 0;
    for (std::int64_t k = std::max<std::int64_t>(first, 0); k <= std::min<std::int64_t>(last, n - 1); ++k) {
        vector[k] = combine_by_rule(vector[k], x, rule, &status);
    }
    return status;
}

// The vector's summary, from its values.
void summarize(const double* values, std::int64_t count, std::uint32_t* all_zero, std::uint32_t* constant,
               double* largest, double* smallest_nonzero) {
    double low = values[0], high = values[0], smallest = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const double v = values[i];
        low = std::min(low, v);
        high = std::max(high, v);
        const double magnitude = std::fabs(v);
        if (v != 0 && (smallest == 0 || magnitude < smallest)) smallest = magnitude;
    }
    *all_zero = low == 0 && high == 0 ? 1 : 0;
    *constant = low == high ? 1 : 0;
    *largest = std::max(std::fabs(low), std::fabs(high));
    *smallest_nonzero = smallest;
}

}  // namespace

std::int32_t evaluate_event(EventSet* set, const EventDefinition* definition, const EvaluationRange* range,
                            double** vector, MemoryPool* pool) {
    std::int32_t height = 0;
    if (definition->event_class != EVENT_CLASS_COMB)
        return evaluate_in_chain(set, definition, range, vector, pool, nullptr, nullptr, &height);
    ReachedCombs reached(set, pool, definition);
    return evaluate_in_chain(set, definition, range, vector, pool, nullptr, &reached, &height);
}

std::int32_t evaluate_predefined_event(const EventDefinition* definition, const EvaluationRange* range,
                                       double** vector, MemoryPool* pool) {
    if (definition->event_class != EVENT_CLASS_PREDEF) return EVAL_CLASS_NOT_EVALUABLE;
    if (pool == nullptr) return EVAL_NO_POOL;
    if (range->points < 1) return EVAL_NO_POINTS;
    const EvaluationSubPool sub;
    if (const std::int32_t ready = ready_vector(pool, range, vector); ready != 0) return ready;
    const std::int64_t n = range->points;
    double* values = *vector;
    const EventMember* member = definition->members;
    static constexpr char kWeaster[] = "WEASTER";
    if (member == nullptr || compare_blank_padded(member->name, EVENT_NAME_MAX, kWeaster, 7) != 0) {
        clean_values(values, n);
        return EVAL_NOT_FOUND;
    }
    KeywordItem key{};
    std::memset(key.text, ' ', sizeof key.text);
    std::memcpy(key.text, member->name + 1, 6);
    key.length = 6;
    const std::int32_t code = classify_datekey_name(&key, nullptr);
    std::int64_t count = 0;
    std::int32_t kind = TIMING_DATE;
    std::int32_t status = 0;
    const double* dates = code <= DATEKEY_CUSTOM_BASE
                              ? predefined_event_dates(code, definition, range, &count, &kind, sub.get(), &status)
                              : season_event_dates(code, &key, definition, range, &count, &kind, sub.get(), &status);
    if (status == EVAL_NO_OCCURRENCE) status = 0;
    for (std::int64_t i = 0; dates != nullptr && i < count; ++i) {
        const std::int32_t placed = apply_predefined_shape(&dates[i], kind, definition, range, values);
        if (placed == EVAL_CANNOT_PLACE) return EVAL_CANNOT_PLACE;
        if (placed != 0) status = placed;
    }
    clean_values(values, n);
    return status;
}

std::int32_t apply_predefined_shape(const double* occurrence, std::int32_t timing_kind,
                                    const EventDefinition* definition, const EvaluationRange* range,
                                    double* vector) {
    const bool obs_axis = range->axis.interval_record.kind == KIND_OBS;
    if (timing_kind != TIMING_OBS && obs_axis) return 0;
    const std::int64_t n = range->points;
    const double value = definition->resolved_value;
    const std::int32_t rule = definition->resolved_rule;
    if (pulse_in_effect(definition, range)) {
        std::int64_t first = 0, last = 0, raw_begin = 0, raw_end = 0;
        if (occurrence_window_indexes(definition, occurrence, timing_kind, range, &first, &last, &raw_begin,
                                      &raw_end, nullptr, nullptr) != 0)
            return 0;
        return combine_cells(vector, n, first, last, value, rule);
    }
    std::int64_t index = 0;
    const std::int64_t code = timing_to_index(occurrence, timing_kind, range, &index);
    if (code == AXIS_MAPPING_FAILED || code == AXIS_NO_ORIGIN) return EVAL_CANNOT_PLACE;
    const std::int64_t j = index + definition->resolved_shift;
    const std::int64_t before = definition->resolved_dur_before;
    const std::int64_t after = definition->resolved_dur_after;
    const std::int64_t first = before == 0 ? 0 : j - (before - 1);
    const std::int64_t last = after == 0 ? n - 1 : j + (after - 1);
    return combine_cells(vector, n, first, last, value, rule);
}

std::int32_t summarize_event_vector(EventVector* vector) {
    vector->all_zero = 1;
    vector->constant = 1;
    vector->largest_magnitude = 0;
    vector->smallest_nonzero_magnitude = 0;
    if (vector->count <= 0) return EVAL_NO_POINTS;
    summarize(vector->values, vector->count, &vector->all_zero, &vector->constant, &vector->largest_magnitude,
              &vector->smallest_nonzero_magnitude);
    return 0;
}

EventVector* evaluate_event_by_name(const char* name, EventSet* set, const EvaluationRange* range,
                                    MemoryPool** pool, std::int32_t* status) {
    if (set == nullptr) {
        *status = EVAL_NO_SET;
        return nullptr;
    }
    if ((*status = event_set_pool(pool, set)) != 0) return nullptr;
    int found = 0;
    const EventDefinition* event = find_or_make(set, name, &found);
    if (event == nullptr) {
        *status = found == EVENT_NO_SET ? EVAL_NO_SET : EVAL_NOT_FOUND;
        return nullptr;
    }
    switch (event->event_class) {
    case EVENT_CLASS_SIMPLE:
    case EVENT_CLASS_COMB:
    case EVENT_CLASS_PREDEF: break;
    case EVENT_CLASS_COMPLEX:
    case EVENT_CLASS_PREDEFCOMP: *status = EVAL_COMPLEX_REFUSED; return nullptr;
    default: *status = EVAL_CLASS_NOT_EVALUABLE; return nullptr;
    }
    double* values = nullptr;
    if ((*status = evaluate_event(set, event, range, &values, *pool)) != 0) return nullptr;
    auto* result = static_cast<EventVector*>(take_pool_block(*pool, sizeof(EventVector), 0));
    if (result == nullptr) {
        *status = EVAL_OUT_OF_MEMORY;
        return nullptr;
    }
    result->values = values;
    result->count = range->points;
    result->pool = *pool;
    summarize_event_vector(result);
    return result;
}

EventVector* evaluate_outlier_event(std::int32_t outlier_kind, double time, std::int32_t timing_kind, char* name,
                                    EventSet* set, const EvaluationRange* range, MemoryPool** pool,
                                    std::int32_t* status) {
    const char* prefix = outlier_kind == 1 ? "AO" : outlier_kind == 2 ? "LS" : nullptr;
    // The time text has its own field; the name keeps at most 32 characters of it.
    char text[EVENT_TIME_TEXT_MAX + 4];
    const int length = prefix != nullptr ? format_event_time_name(time, timing_kind, text) : -1;
    if (length < 0) {
        *status = EVAL_UNKNOWN_KIND;
        return nullptr;
    }
    std::memcpy(name, prefix, 2);
    const int kept = std::min(length, EVENT_NAME_MAX - 2);
    std::memcpy(name + 2, text, static_cast<std::size_t>(kept));
    name[2 + kept] = '\0';
    return evaluate_event_by_name(name, set, range, pool, status);
}

EventMatrix* evaluate_event_matrix(const EventMember* names, EventSet* set, const EvaluationRange* range,
                                   MemoryPool** pool, std::int32_t* status) {
    if (range->points < 1) {
        *status = EVAL_NO_POINTS;
        return nullptr;
    }
    if (set == nullptr) {
        *status = EVAL_NO_SET;
        return nullptr;
    }
    if ((*status = event_set_pool(pool, set)) != 0) return nullptr;
    const std::int64_t n = range->points;
    double* scratch = take_value_vector(*pool, n, ALLOC_ZEROED);
    if (scratch == nullptr) {
        *status = EVAL_OUT_OF_MEMORY;
        return nullptr;
    }
    std::int64_t rows = 0;
    for (const EventMember* m = names; m != nullptr; m = m->next) ++rows;
    EventMatrix* matrix = nullptr;
    for (const EventMember* m = names; m != nullptr; m = m->next) {
        const MemberName name(m->name, m->name_length);
        int found = 0;
        const EventDefinition* event = find_event(set, name.text, &found);
        if (event == nullptr) {
            *status = found;
            return matrix;
        }
        const std::int32_t cls = event->event_class;
        if (cls == EVENT_CLASS_SIMPLE || cls == EVENT_CLASS_COMB || cls == EVENT_CLASS_PREDEF) {
            if ((*status = evaluate_event(set, event, range, &scratch, *pool)) != 0) return matrix;
        } else {
            fill_values(scratch, n, 0);  // an event of another class has no values here
        }
        if (matrix == nullptr) {
            // Rows of n values for every name: at most AXIS_POINTS_LIMIT values in all.
            const bool too_many = rows > AXIS_POINTS_LIMIT / n;
            matrix = static_cast<EventMatrix*>(take_pool_block(*pool, sizeof(EventMatrix), 0));
            double* values = matrix == nullptr ? nullptr
                                               : take_value_vector(*pool, too_many ? AXIS_POINTS_LIMIT : rows * n,
                                                                   ALLOC_ZEROED);
            auto* flags = values == nullptr ? nullptr
                                            : static_cast<std::int32_t*>(take_pool_block(*pool, rows * 8, 0));
            if (flags == nullptr) {
                *status = EVAL_OUT_OF_MEMORY;
                return nullptr;
            }
            matrix->values = values;
            matrix->all_zero = flags;
            matrix->constant = flags + rows;
            matrix->points = n;
            matrix->rows = 0;
            matrix->pool = *pool;
        }
        const std::int64_t row = matrix->rows;
        std::memcpy(matrix->values + row * n, scratch, static_cast<std::size_t>(n) * sizeof(double));
        std::uint32_t all_zero = 0, constant = 0;
        double largest = 0, smallest = 0;
        summarize(scratch, n, &all_zero, &constant, &largest, &smallest);
        matrix->all_zero[row] = static_cast<std::int32_t>(all_zero);
        matrix->constant[row] = static_cast<std::int32_t>(constant);
        ++matrix->rows;
    }
    *status = 0;
    return matrix;
}
