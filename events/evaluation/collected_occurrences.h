// The occurrences of an event reached through key names, collected source by source (its
// timing values, each repeated by its PERIOD, then the occurrences of each key name) into
// arrays that grow by a factor: every occurrence, or with thinning the first in each axis
// period, kept in time order.
#pragma once

#include <cstdint>

#include "events/evaluation/predefined_dates.h"
#include "frame/host_block.h"
#include "frame/missing.h"

// Occurrences from one source, in the sub-pool: dates with one timing kind, or a kind each.
struct Occurrences {
    const double* dates = nullptr;
    const std::int32_t* kinds = nullptr;
    std::int64_t count = 0;
    std::int32_t kind = 0;
    std::int32_t kind_of(std::int64_t i) const { return kinds != nullptr ? kinds[i] : kind; }
};

// The thinning's state over occurrences in time order: the time last kept and the first
// time after its axis period.
struct FirstPerPeriod {
    double last = MISSING;
    double next = MISSING;
    // Whether an occurrence at time `t` is kept: one without a time, or one before the last
    // kept (out of order), is kept rather than judged.
    bool keeps(const AxisPeriods& periods, double t) {
        if (t >= last && t < next) return false;  // a missing value compares false
        if (!is_not_finite(t)) {
            last = t;
            next = periods.after(t);
        }
        return true;
    }
};

// An occurrence of a source taken in but not yet merged with the held ones: its time in
// seconds, value and kind, and its place among those taken in (with kSourceStarts set on
// the first of each source).
struct GatheredOccurrence {
    double seconds;
    double value;
    std::int32_t kind;
    std::uint32_t order;
};

struct Collected {
    MemoryPool* pool;
    double** dates;
    std::int32_t** kinds;
    std::int64_t* count;
    // With DATES_FIRST_PER_AXIS_PERIOD, the axis periods (of values in seconds) by which the
    // occurrences are thinned as they are appended; null when every occurrence is held.
    const AxisPeriods* thinned = nullptr;
    // The elements each array has room for: they grow by a factor, not by each source.
    std::int64_t dates_room = 0;
    std::int64_t kinds_room = 0;
    // When thinned: whether the held occurrences are already what the thinning keeps of
    // them (the first source is held as it came), the thinning's state after them, and
    // the latest time among them (MISSING when none has a time).
    bool held_thinned = false;
    FirstPerPeriod state;
    double latest = MISSING;
    // When thinned: whether every held occurrence has a time and they come in time order
    // (kept up as they are thinned; the first source is looked through when needed); and
    // the sources of that shape taken in since the held ones were last merged, which are
    // merged with them at once, sorted by time (see append).
    bool held_in_order = false;
    GatheredOccurrence* gathered = nullptr;
    std::int64_t gathered_count = 0;
    std::int64_t gathered_room = 0;
    // The most occurrences that may be held (at most DATES_CAPACITY_LIMIT): more are
    // refused as the date routines refuse them (reported, 1016).
    std::int64_t cap = DATES_CAPACITY_LIMIT;
};

// Appends the occurrences of one more source; 0, or EVAL_OUT_OF_MEMORY with the failure
// reported (the collection stops there). Unthinned, they are added after the held ones.
// Thinned, the first source is held as it came and each later one merged with the held
// occurrences in time order, keeping the first occurrence in each axis period (the held one
// on a tie): the list kept is what merging the sources one at a time in the order they come
// keeps, and so is the point at which more than `cap` would be held. A source that follows
// every held occurrence is thinned straight onto their end, and one with at least as many
// occurrences as are held is merged with them at once; a smaller one of timed occurrences
// in time order, while the held ones are so too, is taken in and merged later with the
// others taken in, in one sort. So sources of dates in any order cost about n log n in
// their occurrences. Call finish_collecting before the arrays are read.
std::int32_t append(Collected& out, const Occurrences& from);

// New arrays of `count` dates and kinds from the pool (zero-filled), for occurrences about
// to be written; false with the failure reported (the size, then ERR_OUT_OF_MEMORY with
// severity 0) and nothing taken.
bool take_occurrence_arrays(MemoryPool* pool, std::int64_t count, double** dates, std::int32_t** kinds);

// append without taking sources in: each source that does not follow the held occurrences
// is merged with them at once, into new arrays. It keeps the same list and reports the same
// failures, but its work may grow with the square of the number of sources; append takes
// this path for the sources it cannot take in.
std::int32_t append_in_turn(Collected& out, const Occurrences& from);

// Merges the sources taken in with the held occurrences and gives back the room they took:
// `status` (the collection's), or EVAL_OUT_OF_MEMORY with the failure reported.
std::int32_t merge_gathered_and_give_back(Collected& out, std::int32_t status);
inline std::int32_t finish_collecting(Collected& out, std::int32_t status) {
    return out.gathered == nullptr ? status : merge_gathered_and_give_back(out, status);
}
