// Collecting occurrences source by source: the held arrays, their growth, and the merge
// that thins them to the first occurrence in each axis period.
#include "events/evaluation/collected_occurrences.h"

#include <algorithm>
#include <cmath>

#include "frame/allocation.h"
#include "frame/host_services.h"

namespace {

// Marks the first occurrence of each source among those taken in; the places below it hold
// up to the cap.
constexpr std::uint32_t kSourceStarts = std::uint32_t{1} << 31;
static_assert(DATES_CAPACITY_LIMIT < kSourceStarts);
// Sources taken in are merged with the held occurrences once they have at least as many
// occurrences as are held, and at least this many: each merge then costs about as much as
// sorting what was taken in.
constexpr std::int64_t kSmallestBatch = 256;

// More occurrences than `cap` are refused as the host would refuse their arrays: reported
// alike (the size, 1016 with severity 0).
bool beyond_cap(std::int64_t count, std::int64_t cap) {
    if (count <= cap) return false;
    host_report_out_of_memory(count * 8);
    host_set_error(ERR_OUT_OF_MEMORY, 0);
    return true;
}

// `block` (old_count elements of `element` bytes, or null) grown to new_count elements in
// the pool; null with the failure reported.
void* grown_block(MemoryPool* pool, void* block, std::int64_t old_count, std::int64_t new_count,
                  std::int64_t element) {
    void* grown = block == nullptr ? alloc_pool_block(pool, new_count * element, ALLOC_ZEROED)
                                   : host_pool_realloc(pool, block, old_count * element, new_count * element,
                                                       FREE_MODE_DEFAULT);
    if (grown == nullptr || host_failed_alloc_size() != 0) {
        if (grown != nullptr && grown != block) free_to_pool(pool, grown, -1, FREE_MODE_DEFAULT);
        if (!event_allocation_failed(EVAL_OUT_OF_MEMORY, 0)) host_set_error(ERR_OUT_OF_MEMORY, 0);
        return nullptr;
    }
    return grown;
}

void give_back(MemoryPool* pool, void* block) {
    if (block != nullptr) free_to_pool(pool, block, -1, FREE_MODE_DEFAULT);
}

// Room for `needed` elements of `array`: when it lacks it, it grows to twice its room
// (within the cap), or to `needed` when that is more. False with the failure reported.
template <typename T>
bool room_for(MemoryPool* pool, T** array, std::int64_t* room, std::int64_t needed) {
    if (needed <= *room) return true;
    std::int64_t wanted = *room > DATES_CAPACITY_LIMIT / 2 ? DATES_CAPACITY_LIMIT : *room * 2;
    if (wanted < needed) wanted = needed;
    void* grown = grown_block(pool, *array, *room, wanted, static_cast<std::int64_t>(sizeof(T)));
    if (grown == nullptr) return false;
    *array = static_cast<T*>(grown);
    *room = wanted;
    return true;
}

// Room for `needed` occurrences in both collected arrays; false with the failure reported
// (the dates may have grown, the count stays).
bool reserve(Collected& out, std::int64_t needed) {
    return room_for(out.pool, out.dates, &out.dates_room, needed) &&
           room_for(out.pool, out.kinds, &out.kinds_room, needed);
}

// An occurrence's time in seconds, by which the thinned ones are ordered; MISSING for an
// observation number, which is never thinned away.
double seconds_of(double value, std::int32_t kind) {
    if (kind == TIMING_DATETIME) return value;
    if (kind == TIMING_DATE || kind == 0) return value * 86400.0;
    return MISSING;
}

// The later of a latest time and `t`; a missing one counts as none.
double later_of(double latest, double t) { return is_not_finite(t) || t <= latest ? latest : t; }

// Whether an occurrence at `t` kept after others, the latest at `latest`, leaves the kept
// ones timed and in time order.
bool keeps_time_order(double t, double latest) { return !is_not_finite(t) && !(t < latest); }

// A source as the merge reads it: its count, and each occurrence's value, kind and time.
struct SourceOf {
    const Occurrences& from;
    std::int64_t count() const { return from.count; }
    double value(std::int64_t j) const { return from.dates[j]; }
    std::int32_t kind(std::int64_t j) const { return from.kind_of(j); }
    double seconds(std::int64_t j) const { return seconds_of(from.dates[j], from.kind_of(j)); }
};

// A run of occurrences taken in, read as a source.
struct GatheredRun {
    const GatheredOccurrence* items;
    std::int64_t length;
    std::int64_t count() const { return length; }
    double value(std::int64_t j) const { return items[j].value; }
    std::int32_t kind(std::int64_t j) const { return items[j].kind; }
    double seconds(std::int64_t j) const { return items[j].seconds; }
};

// The held occurrences and those of one more source merged in time order: visit(value,
// kind, time) for each, the held one first on a tie. Both lists come in time order (the
// date routines and this merge give them so); where one does not, or an occurrence has no
// time (which compares false), the held one is visited first.
template <class Source, class Visit>
void merge_in_time_order(const double* dates, const std::int32_t* kinds, std::int64_t count, const Source& from,
                         Visit visit) {
    std::int64_t i = 0, j = 0;
    const std::int64_t from_count = from.count();
    while (i < count || j < from_count) {
        const double held_t = i < count ? seconds_of(dates[i], kinds[i]) : MISSING;
        const double from_t = j < from_count ? from.seconds(j) : MISSING;
        if (j == from_count || (i < count && !(from_t < held_t))) {
            visit(dates[i], kinds[i], held_t);
            ++i;
        } else {
            visit(from.value(j), from.kind(j), from_t);
            ++j;
        }
    }
}

// The latest time among the held occurrences (MISSING when none has a time).
double latest_held(const Collected& out) {
    double latest = MISSING;
    for (std::int64_t i = 0; i < *out.count; ++i)
        latest = later_of(latest, seconds_of((*out.dates)[i], (*out.kinds)[i]));
    return latest;
}

// Whether the merge would take every held occurrence before a source's first, at time
// `first`: that one has no time, or none held is later (the held first source is looked
// through once).
inline bool source_follows_held(Collected& out, double first) {
    if (!out.held_thinned) out.latest = latest_held(out);
    return !(first < out.latest);
}

// The merge of a source that follows every held occurrence, in place: the held ones
// thinned (when still as they came) and the source's kept ones added after them, through
// the thinning's state, which is what the merge keeps in that order. Inlined into append,
// which takes this path once for each row of an event whose rows come in time order.
template <class Source>
[[gnu::always_inline]] inline std::int32_t append_following(Collected& out, const Source& from) {
    if (!reserve(out, *out.count + from.count())) return EVAL_OUT_OF_MEMORY;
    double* dates = *out.dates;
    std::int32_t* kinds = *out.kinds;
    std::int64_t n = 0;
    auto add = [&](double value, std::int32_t kind) {
        const double t = seconds_of(value, kind);
        if (!out.state.keeps(*out.thinned, t)) return;
        dates[n] = value;
        kinds[n++] = kind;
        out.held_in_order = out.held_in_order && keeps_time_order(t, out.latest);
        out.latest = later_of(out.latest, t);
    };
    if (!out.held_thinned) {
        out.state = FirstPerPeriod{};
        out.latest = MISSING;
        out.held_in_order = true;
        const std::int64_t held = *out.count;
        for (std::int64_t i = 0; i < held; ++i) add(dates[i], kinds[i]);
        out.held_thinned = true;
    } else {
        n = *out.count;
    }
    for (std::int64_t j = 0; j < from.count(); ++j) add(from.value(j), from.kind(j));
    *out.count = n;
    return 0;
}

// The merged arrays (count occurrences kept, room for `room`) replace the held ones, which
// go back to the pool; the thinning's state, the latest time and the time order are those
// after the merge.
void replace_held(Collected& out, double* dates, std::int32_t* kinds, std::int64_t count, std::int64_t room,
                  bool in_order, const FirstPerPeriod& state, double latest) {
    give_back(out.pool, *out.dates);
    give_back(out.pool, *out.kinds);
    *out.dates = dates;
    *out.kinds = kinds;
    *out.count = count;
    out.dates_room = out.kinds_room = room;
    out.held_thinned = true;
    out.held_in_order = in_order;
    out.state = state;
    out.latest = latest;
}

// A source merged with the held occurrences (some held, thinned): in place when it follows
// them all, else into new arrays, which replace them. More than the cap before thinning is
// judged after it, by the merge's count.
template <class Source>
std::int32_t merge_source(Collected& out, const Source& from) {
    const std::int64_t old_count = *out.count;
    if (old_count + from.count() <= out.cap && source_follows_held(out, from.seconds(0)))
        return append_following(out, from);
    const AxisPeriods& periods = *out.thinned;
    FirstPerPeriod state;
    std::int64_t kept = 0;
    merge_in_time_order(*out.dates, *out.kinds, old_count, from, [&](double, std::int32_t, double t) {
        if (state.keeps(periods, t)) ++kept;
    });
    if (beyond_cap(kept, out.cap)) return EVAL_OUT_OF_MEMORY;
    double* dates = nullptr;
    std::int32_t* kinds = nullptr;
    if (!take_occurrence_arrays(out.pool, kept, &dates, &kinds)) return EVAL_OUT_OF_MEMORY;
    std::int64_t n = 0;
    double latest = MISSING;
    bool in_order = true;
    state = FirstPerPeriod{};
    merge_in_time_order(*out.dates, *out.kinds, old_count, from, [&](double value, std::int32_t kind, double t) {
        if (!state.keeps(periods, t)) return;
        dates[n] = value;
        kinds[n++] = kind;
        in_order = in_order && keeps_time_order(t, latest);
        latest = later_of(latest, t);
    });
    replace_held(out, dates, kinds, kept, kept, in_order, state, latest);
    return 0;
}

// A source added after the held occurrences as it came: every occurrence of an unthinned
// collection, or the first source of a thinned one.
std::int32_t append_as_it_came(Collected& out, const Occurrences& from) {
    const std::int64_t old_count = *out.count;
    const std::int64_t new_count = old_count + from.count;
    if (beyond_cap(new_count, out.cap)) return EVAL_OUT_OF_MEMORY;
    if (!reserve(out, new_count)) return EVAL_OUT_OF_MEMORY;
    double* dates = *out.dates;
    std::int32_t* kinds = *out.kinds;
    for (std::int64_t i = 0; i < from.count; ++i) {
        dates[old_count + i] = from.dates[i];
        kinds[old_count + i] = from.kind_of(i);
    }
    *out.count = new_count;
    return 0;
}

// Whether every occurrence of the source has a time and they come in time order.
bool timed_in_order(const Occurrences& from) {
    double latest = MISSING;
    for (std::int64_t j = 0; j < from.count; ++j) {
        const double t = seconds_of(from.dates[j], from.kind_of(j));
        if (!keeps_time_order(t, latest)) return false;
        latest = t;
    }
    return true;
}

// Takes the source in, after those taken in before it; false with the failure reported.
bool gather(Collected& out, const Occurrences& from) {
    if (!room_for(out.pool, &out.gathered, &out.gathered_room, out.gathered_count + from.count)) return false;
    GatheredOccurrence* items = out.gathered;
    for (std::int64_t j = 0; j < from.count; ++j) {
        const std::int64_t n = out.gathered_count + j;
        const std::int32_t kind = from.kind_of(j);
        items[n] = GatheredOccurrence{seconds_of(from.dates[j], kind), from.dates[j], kind,
                                      static_cast<std::uint32_t>(n) | (j == 0 ? kSourceStarts : 0)};
    }
    out.gathered_count += from.count;
    return true;
}

std::uint32_t place_taken_in(const GatheredOccurrence& item) { return item.order & ~kSourceStarts; }

// Each source taken in merged with the held occurrences in turn, in the order they came.
std::int32_t merge_each_gathered(Collected& out, GatheredOccurrence* items, std::int64_t count) {
    std::sort(items, items + count, [](const GatheredOccurrence& a, const GatheredOccurrence& b) {
        return place_taken_in(a) < place_taken_in(b);
    });
    for (std::int64_t start = 0; start < count;) {
        std::int64_t end = start + 1;
        while (end < count && (items[end].order & kSourceStarts) == 0) ++end;
        if (const std::int32_t merged = merge_source(out, GatheredRun{items + start, end - start}); merged != 0)
            return merged;
        start = end;
    }
    return 0;
}

// The sources taken in merged with the held occurrences at once: all sorted by time (on a
// tie, in the order they came, after the held ones) and thinned in one pass.
//
// Merging them one at a time keeps the same list when the periods of the times met are
// runs: whenever an occurrence falls before the end of the period of the one before it in
// time, its period ends there too. Then each merge keeps the first occurrence of every
// period met (the earliest, the one that came first on a tie) and every one whose period
// has no end in the calendar, whatever came before it, and merging at once keeps the
// same. The pass checks that for each pair of neighbours in time; where it fails (as for
// times a hair below a period's end, which the interval routines round into the next
// period), the sources are merged one at a time as they came.
std::int32_t merge_gathered(Collected& out) {
    const std::int64_t taken = out.gathered_count;
    if (taken == 0) return 0;
    out.gathered_count = 0;
    GatheredOccurrence* items = out.gathered;
    std::sort(items, items + taken, [](const GatheredOccurrence& a, const GatheredOccurrence& b) {
        return a.seconds < b.seconds || (a.seconds == b.seconds && place_taken_in(a) < place_taken_in(b));
    });
    const std::int64_t held = *out.count;
    const std::int64_t room = held + taken;
    double* dates = nullptr;
    std::int32_t* kinds = nullptr;
    if (!take_occurrence_arrays(out.pool, room, &dates, &kinds)) return EVAL_OUT_OF_MEMORY;
    const AxisPeriods& periods = *out.thinned;
    FirstPerPeriod state;
    std::int64_t n = 0;
    double latest = MISSING;
    bool periods_are_runs = true;
    merge_in_time_order(*out.dates, *out.kinds, held, GatheredRun{items, taken},
                        [&](double value, std::int32_t kind, double t) {
                            if (!periods_are_runs) return;
                            if (!state.keeps(periods, t)) {
                                // Dropped as in the period of the one kept before it.
                                periods_are_runs = periods.after(t) == state.next;
                                return;
                            }
                            dates[n] = value;
                            kinds[n++] = kind;
                            latest = later_of(latest, t);
                        });
    if (!periods_are_runs) {
        give_back(out.pool, dates);
        give_back(out.pool, kinds);
        return merge_each_gathered(out, items, taken);
    }
    replace_held(out, dates, kinds, n, room, true, state, latest);
    return 0;
}

// A source that does not follow the held occurrences, or comes after others taken in:
// taken in while it and the held ones are timed and in time order, and the list merged
// from it and them cannot pass the cap at any source; else merged in turn, after those
// taken in. A source of at least as many occurrences as are held is merged in turn too:
// that costs no more than sorting it, and it is not copied.
std::int32_t take_in_or_merge(Collected& out, const Occurrences& from) {
    if (from.count < *out.count) {
        // The first source, held as it came, is looked through once, when one does not
        // follow it: then it is taken in or merged.
        if (out.gathered_count == 0 && !out.held_thinned)
            out.held_in_order = timed_in_order(Occurrences{*out.dates, *out.kinds, *out.count});
        if (out.held_in_order && *out.count + out.gathered_count + from.count <= out.cap && timed_in_order(from)) {
            if (!gather(out, from)) return EVAL_OUT_OF_MEMORY;
            return out.gathered_count >= std::max(*out.count, kSmallestBatch) ? merge_gathered(out) : 0;
        }
    }
    if (const std::int32_t merged = merge_gathered(out); merged != 0) return merged;
    return merge_source(out, SourceOf{from});
}

}  // namespace

bool take_occurrence_arrays(MemoryPool* pool, std::int64_t count, double** dates, std::int32_t** kinds) {
    *dates = static_cast<double*>(grown_block(pool, nullptr, 0, count, 8));
    *kinds = *dates == nullptr ? nullptr : static_cast<std::int32_t*>(grown_block(pool, nullptr, 0, count, 4));
    if (*kinds != nullptr) return true;
    give_back(pool, *dates);
    *dates = nullptr;
    return false;
}

std::int32_t append_in_turn(Collected& out, const Occurrences& from) {
    if (from.count <= 0) return 0;
    if (out.thinned != nullptr && *out.count > 0) return merge_source(out, SourceOf{from});
    return append_as_it_came(out, from);
}

std::int32_t append(Collected& out, const Occurrences& from) {
    if (from.count <= 0) return 0;
    if (out.thinned == nullptr || *out.count == 0) return append_as_it_came(out, from);
    // A source that follows every held occurrence, none taken in, is thinned onto their end
    // as merge_source does, whatever its shape.
    if (out.gathered_count == 0 && *out.count + from.count <= out.cap &&
        source_follows_held(out, seconds_of(from.dates[0], from.kind_of(0))))
        return append_following(out, SourceOf{from});
    return take_in_or_merge(out, from);
}

std::int32_t merge_gathered_and_give_back(Collected& out, std::int32_t status) {
    const std::int32_t merged = merge_gathered(out);
    give_back(out.pool, out.gathered);
    out.gathered = nullptr;
    out.gathered_room = 0;
    return merged != 0 ? merged : status;
}
