// The occurrences of events reached through key names, kept so that an event reached again
// is collected once for each way of reaching it.
#include "events/evaluation/reached_events.h"

#include <cstdint>
#include <cstring>

#include "events/sets/date_keys.h"
#include "events/sets/event_set.h"
#include "frame/allocation.h"

KeyName::KeyName(const KeywordItem& item) {
    int n = 0;
    // A negative length gives an empty name and a longer one is cut to EVENT_NAME_MAX, so `text`
    // must hold EVENT_NAME_MAX characters plus the terminator. The name then ends at the first
    // space: "Easter +1" with length 9 keeps "Easter".
    const int length = item.length < 0 ? 0 : item.length > EVENT_NAME_MAX ? EVENT_NAME_MAX : item.length;
    while (n < length && item.text[n] != ' ') ++n;
    std::memcpy(text, item.text, static_cast<std::size_t>(n));
    text[n] = '\0';
}

namespace {

// Orders events by address. The merge in ReachSummary::add and its insertion of `also` both depend
// on lists kept sorted in this order.
bool before(const EventDefinition* a, const EventDefinition* b) {
    return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
}

// Folds `value` into `hash`. The shifted copies of the running hash make the result depend on the
// order in which fields are folded.
std::uint64_t mixed(std::uint64_t hash, std::uint64_t value) {
    return hash ^ (value + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2));
}

std::uint64_t bits_of(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Covers every field that held_key compares: the address of `before`, the three unit fields and
// both moves. Equal keys therefore always give equal hashes.
std::uint64_t hash_of(const WindowKey* before, const WindowRun& last) {
    std::uint64_t hash = reinterpret_cast<std::uintptr_t>(before);
    hash = mixed(hash, last.unit.kind);
    hash = mixed(hash, static_cast<std::uint32_t>(last.unit.multiplier));
    hash = mixed(hash, static_cast<std::uint32_t>(last.unit.shift_index));
    hash = mixed(hash, bits_of(last.back));
    return mixed(hash, bits_of(last.forward));
}

// The free slot of `hash` in a table of `slots` (a power of two) slots.
std::uint64_t free_slot(const WindowKey* const* table, std::int64_t slots, std::uint64_t hash) {
    // Linear probing with a power-of-two mask. The loop ends only because the callers keep every
    // table at most half full, so a null slot always exists.
    const auto mask = static_cast<std::uint64_t>(slots) - 1;
    std::uint64_t slot = hash & mask;
    while (table[slot] != nullptr) slot = (slot + 1) & mask;
    return slot;
}

// An array of `count` zero-filled elements from the pool; null with the failure reported.
template <typename T>
T* pool_array(MemoryPool* pool, std::int64_t count) {
    // A count of zero or less still asks for one element, so an empty set yields a real block and
    // null keeps meaning failure.
    return static_cast<T*>(take_pool_block(pool, (count > 0 ? count : 1) * static_cast<std::int64_t>(sizeof(T)), 0));
}

}  // namespace

// ---- ReachSummary ---------------------------------------------------------------------------

ReachSummary::~ReachSummary() {
    // After keep or summarize hands the lists to a kept record, owns_lists_ is false and the
    // record's arrays are left alone.
    if (!owns_lists_) return;
    free_to_pool(pool_, const_cast<EventDefinition**>(on_cycle.items), -1, FREE_MODE_DEFAULT);
    free_to_pool(pool_, const_cast<EventDefinition**>(closed_outside.items), -1, FREE_MODE_DEFAULT);
}

// Lists are owned, and later freed, only when the walk has a pool to free them to.
void ReachSummary::track(const KeyWalk& walk) {
    pool_ = walk.pool();
    owns_lists_ = pool_ != nullptr;
}

// `list` becomes itself, `from` and `also` (when not null) without `except`, sorted.
std::int32_t ReachSummary::add(EventList* list, const EventList& from, const EventDefinition* also,
                               const EventDefinition* except) {
    // The merge never grows past both inputs plus `also`, because duplicates are dropped. For
    // example {A,C} and {B,C} with also D give A,B,C,D: four of the five slots.
    const std::int64_t most = list->count + from.count + 1;
    auto* merged = static_cast<const EventDefinition**>(
        take_pool_block(pool_, most * static_cast<std::int64_t>(sizeof(EventDefinition*)), 0));
    if (merged == nullptr) {
        incomplete = true;
        return EVAL_OUT_OF_MEMORY;
    }
    std::int64_t n = 0, i = 0, j = 0;
    auto put = [&](const EventDefinition* event) {
        // Both inputs are sorted, so a duplicate always lands next to its twin; comparing with the
        // last kept entry is enough to drop it.
        if (event != except && (n == 0 || merged[n - 1] != event)) merged[n++] = event;
    };
    while (i < list->count || j < from.count) {
        // On ties the list's own entry goes first, and `put` then drops the equal entry from
        // `from`.
        if (j == from.count || (i < list->count && !before(from.items[j], list->items[i]))) {
            put(list->items[i++]);
        } else {
            put(from.items[j++]);
        }
    }
    // `also` is inserted by shifting larger addresses right. n stays below `most`, so the shift
    // stays inside the block.
    if (also != nullptr && also != except) {
        std::int64_t at = n;
        while (at > 0 && before(also, merged[at - 1])) --at;
        if (at == 0 || merged[at - 1] != also) {
            for (std::int64_t k = n; k > at; --k) merged[k] = merged[k - 1];
            merged[at] = also;
            ++n;
        }
    }
    // Only the old array of `list` is freed. The array of `from` still belongs to the summary
    // below.
    free_to_pool(pool_, const_cast<EventDefinition**>(list->items), -1, FREE_MODE_DEFAULT);
    list->items = merged;
    list->count = n;
    return 0;
}

// Folds in the result of a key followed to `found`. deepest is -1 while nothing lies below;
// otherwise it is one past the deepest below, so below.deepest 2 makes this at least 3.
std::int32_t ReachSummary::followed(const ReachSummary& below, const EventDefinition* found,
                                    const EventDefinition* holder, KeyWalk& walk) {
    if (deepest < 0) deepest = 0;
    if (below.deepest >= 0 && below.deepest + 1 > deepest) deepest = below.deepest + 1;
    refused = refused || below.refused;
    depth_refused = depth_refused || below.depth_refused;
    incomplete = incomplete || below.incomplete;
    // Events below that keys refused nothing under lie on no cycle with `holder`, and
    // their lists are empty.
    if (!tracked() || !below.refused) return 0;
    std::int32_t status = 0;
    // When find_cycles could not run, same_cycle answers true and the out-of-memory status comes
    // back through `status`. The lists are then still extended, which errs toward treating the key
    // as on a cycle.
    if (!walk.same_cycle(found, holder, &status)) return status;
    std::int32_t added = add(&on_cycle, below.on_cycle, found, nullptr);
    // Loops that closed at `holder` itself are dropped here, because `holder` is on the chain
    // wherever this summary is used.
    if (added == 0) added = add(&closed_outside, below.closed_outside, nullptr, holder);
    // An allocation failure from add takes precedence over the status from the cycle search.
    return added != 0 ? added : status;
}

// Marks the summary as refused even when its lists are not tracked, so serves still checks the
// chain before reusing a record.
std::int32_t ReachSummary::refused_as_loop(const EventDefinition* found, const EventDefinition* holder) {
    refused = true;
    // A key of `holder` naming `holder` itself is refused on every way.
    if (!tracked() || found == holder) return 0;
    // `found` is recorded as a loop closed outside. A kept result serves later only where `found`
    // is again on the chain.
    return add(&closed_outside, EventList{}, found, nullptr);
}

std::int32_t ReachSummary::refused_for_depth(const EventDefinition* found, const EventDefinition* holder,
                                             KeyWalk& walk) {
    // A depth refusal also sets depth_refused, which later limits reuse to exactly the same depth.
    refused = true;
    depth_refused = true;
    if (!tracked()) return 0;
    std::int32_t status = 0;
    // Only events on one cycle with `holder` are recorded, since only they can be on the chain
    // when this event is reached again.
    if (!walk.same_cycle(found, holder, &status)) return status;
    const std::int32_t added = add(&on_cycle, EventList{}, found, nullptr);
    return added != 0 ? added : status;
}

// ---- KeyWalk --------------------------------------------------------------------------------

KeyWalk::KeyWalk(const EventSet* set, const EvaluationRange* range, MemoryPool* pool)
    : set_(set),
      range_(range),
      pool_(pool),
      shares_(set != nullptr && set->key_walks_shared != 0 && set->current_pool != nullptr &&
              range->explicit_times == nullptr) {
    // Each walk takes a fresh number from the set's counter. Marks stamped with it
    // (on_chain_in_walk, reached_in_walk) need no clearing between walks, because older numbers
    // never match.
    if (set_ != nullptr) number_ = ++set_->key_walks;
}

KeyWalk::OnChain::OnChain(const KeyWalk& walk, const EventDefinition* event) : event_(nullptr) {
    // Without a place to keep results, nothing is marked, and the destructor then finds event_
    // null and clears nothing.
    if (!walk.may_keep()) return;
    event_ = event;
    event->on_chain_in_walk = walk.number_;
}

KeyWalk::OnChain::~OnChain() {
    // Clears the mark rather than restoring an earlier one, so these guards must be destroyed in
    // the reverse order of creation as the chain unwinds.
    if (event_ != nullptr) event_->on_chain_in_walk = 0;
}

namespace {

bool same_range(const KeptReaches& kept, const EvaluationRange* range) {
    // Compared byte for byte, so a shared record matches only a range whose start and axis are
    // identical to those start_keeping copied.
    return std::memcmp(&kept.start, &range->start, sizeof kept.start) == 0 && kept.points == range->points &&
           std::memcmp(&kept.axis, &range->axis, sizeof kept.axis) == 0;
}

void start_keeping(KeptReaches* kept, MemoryPool* pool, std::int64_t number, const EvaluationRange* range) {
    *kept = KeptReaches{};
    kept->pool = pool;
    kept->number = number;
    kept->start = range->start;
    kept->points = range->points;
    std::memcpy(static_cast<void*>(&kept->axis), &range->axis, sizeof kept->axis);
}

}  // namespace

// What the pass keeps, when it has none yet (find adopts the set's when it is over this
// range): a new one the set shares from now on, or the pass's own.
std::int32_t KeyWalk::ready_to_keep() {
    if (kept_ != nullptr) return 0;
    if (!shares_) {
        // The pass's own record also draws its number from the set's counter, so it never equals
        // any walk number or any other record's number.
        start_keeping(&own_, pool_, ++set_->key_walks, range_);
        own_ready_ = true;
        kept_ = &own_;
        return 0;
    }
    // The shared record lives in the set's current pool so it outlives this pass. It replaces
    // whatever set_->shared_reaches held.
    auto* shared = static_cast<KeptReaches*>(take_pool_block(set_->current_pool, sizeof(KeptReaches), 0));
    if (shared == nullptr) return EVAL_OUT_OF_MEMORY;
    start_keeping(shared, set_->current_pool, ++set_->key_walks, range_);
    set_->shared_reaches = shared;
    kept_ = shared;
    return 0;
}

// Whether the pass could give `kept` for a key reaching its event at `depth` from the chain
// now marked: the keys below would do there what they did where it was collected.
bool KeyWalk::serves(const ReachedOccurrences& kept, int depth) const {
    // A depth refusal happened at one exact depth, so only that depth repeats it. Otherwise the
    // deepest chain below must still fit: deepest 3 at depth 6 needs EVALUATION_DEPTH_LIMIT above
    // 9.
    if (kept.depth_refused ? depth != kept.depth
                           : kept.deepest >= 0 && depth + kept.deepest >= EVALUATION_DEPTH_LIMIT)
        return false;
    if (!kept.refused) return true;
    // Every event where a loop closed outside must be on the chain again; otherwise the key that
    // was refused would now go on.
    for (std::int64_t i = 0; i < kept.closed_outside.count; ++i) {
        if (kept.closed_outside.items[i]->on_chain_in_walk != number_) return false;
    }
    // No event on the cycle may be on the chain now, or a key that went on before would now be
    // refused.
    for (std::int64_t i = 0; i < kept.on_cycle.count; ++i) {
        if (kept.on_cycle.items[i]->on_chain_in_walk == number_) return false;
    }
    return true;
}

std::int32_t KeyWalk::find(const EventDefinition* found, const EvaluationChain* chain, const WindowLink* outer,
                           DatesDemand demand, ReachWay* way, const ReachedOccurrences** kept) {
    *kept = nullptr;
    *way = ReachWay{};
    if (!may_keep()) return 0;
    // `again` is true only on the second and later reaches of `found` in this walk.
    const bool again = found->reached_in_walk == number_;
    found->reached_in_walk = number_;
    // Adopts the set's shared record when one exists over this same range, so results kept by
    // earlier passes become visible.
    if (kept_ == nullptr && shares_ && set_->shared_reaches != nullptr && same_range(*set_->shared_reaches, range_))
        kept_ = set_->shared_reaches;
    // An event reached for the first time in the pass is not worth keeping; what was kept
    // for it before may serve.
    if (!again && (kept_ == nullptr || found->kept_in_walk != kept_->number)) return 0;
    // From here on kept_ is non-null, and window_of and same_cycle dereference it.
    if (const std::int32_t ready = ready_to_keep(); ready != 0) return ready;
    const WindowKey* window = nullptr;
    // Window keys are interned by held_key, so a pointer comparison below is enough to match
    // windows.
    if (const std::int32_t held = window_of(outer, &window); held != 0) return held;
    const int depth = chain != nullptr ? chain->depth + 1 : 1;
    auto served = [&](const KeptReaches& store, std::int32_t depth_class) {
        const KeptReaches::Ways* ways = ways_of(store, found, depth_class);
        for (const ReachedOccurrences* way_in = ways != nullptr ? ways->first : nullptr; way_in != nullptr;
             way_in = way_in->next) {
            if (way_in->window == window && way_in->demand == demand && serves(*way_in, depth)) {
                *kept = way_in;
                return true;
            }
        }
        return false;
    };
    // keep files results under class 0 unless they were depth refused, in which case they go under
    // their exact depth. Both classes are searched, first in kept_ and then in the pass's own
    // record.
    for (const std::int32_t depth_class : {0, depth}) {
        // kept_in_walk equal to kept_'s number shows that kept_ holds something for `found`, which
        // spares a probe of its table.
        if (found->kept_in_walk == kept_->number && served(*kept_, depth_class)) return 0;
        if (own_ready_ && kept_ != &own_ && served(own_, depth_class)) return 0;
    }
    *way = ReachWay{again, demand, depth, window};
    return 0;
}

namespace {

std::uint64_t way_hash(const EventDefinition* event, std::int32_t depth) {
    // Dropping the low address bits and multiplying by the golden-ratio constant spreads nearby
    // events over the table.
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(event));
    return mixed((address >> 4) * 0x9E3779B97F4A7C15ULL, static_cast<std::uint64_t>(depth));
}

}  // namespace

const KeptReaches::Ways* KeyWalk::ways_of(const KeptReaches& store, const EventDefinition* event,
                                          std::int32_t depth) {
    // A store that has never held a way has no table; its ways pointer is not read.
    if (store.way_slots == 0) return nullptr;
    const auto mask = static_cast<std::uint64_t>(store.way_slots) - 1;
    // The probe ends at the first empty slot, which exists because added_ways keeps the table at
    // most half full.
    for (std::uint64_t slot = way_hash(event, depth) & mask; store.ways[slot].event != nullptr;
         slot = (slot + 1) & mask) {
        if (store.ways[slot].event == event && store.ways[slot].depth == depth) return &store.ways[slot];
    }
    return nullptr;
}

KeptReaches::Ways* KeyWalk::added_ways(KeptReaches* store, const EventDefinition* event, std::int32_t depth) {
    if (const KeptReaches::Ways* held = ways_of(*store, event, depth); held != nullptr)
        return const_cast<KeptReaches::Ways*>(held);
    // The table, kept at most half full, doubles first when it would be more.
    if ((store->way_count + 1) * 2 > store->way_slots) {
        // Starts at 64 and doubles, keeping the slot count a power of two for the masks. With 32
        // ways in 64 slots, (32+1)*2 = 66 > 64, so the table grows to 128.
        const std::int64_t slots = store->way_slots == 0 ? 64 : store->way_slots * 2;
        auto* table = static_cast<KeptReaches::Ways*>(
            take_pool_block(store->pool, slots * static_cast<std::int64_t>(sizeof(KeptReaches::Ways)), 0));
        if (table == nullptr) return nullptr;
        const auto mask = static_cast<std::uint64_t>(slots) - 1;
        for (std::int64_t i = 0; i < store->way_slots; ++i) {
            if (store->ways[i].event == nullptr) continue;
            // Entries are rehashed into the new mask, since their slots depend on the table size.
            std::uint64_t slot = way_hash(store->ways[i].event, store->ways[i].depth) & mask;
            while (table[slot].event != nullptr) slot = (slot + 1) & mask;
            table[slot] = store->ways[i];
        }
        free_to_pool(store->pool, store->ways, -1, FREE_MODE_DEFAULT);
        store->ways = table;
        store->way_slots = slots;
    }
    const auto mask = static_cast<std::uint64_t>(store->way_slots) - 1;
    std::uint64_t slot = way_hash(event, depth) & mask;
    while (store->ways[slot].event != nullptr) slot = (slot + 1) & mask;
    // A new entry starts with an empty list; keep pushes records onto its front.
    store->ways[slot] = KeptReaches::Ways{event, depth, nullptr};
    ++store->way_count;
    return &store->ways[slot];
}

std::int32_t KeyWalk::keep(const EventDefinition* found, ReachWay* way, std::int32_t status, const double* dates,
                           const std::int32_t* kinds, std::int64_t count, ReachSummary* summary) {
    // Only events reached again are kept, and only from complete summaries whose lists live in
    // this walk's pool, since the record may take those lists over.
    if (!way->again || summary->incomplete || kept_ == nullptr || summary->pool_ != pool_) return 0;
    // Where keys below closed a loop at events further out, what the chain holds decides
    // whether it serves, and other passes' chains start from other events: the pass keeps
    // it alone. The rest the set may share, in its pool.
    KeptReaches* store = kept_;
    if (summary->closed_outside.count > 0) {
        if (!own_ready_) {
            start_keeping(&own_, pool_, ++set_->key_walks, range_);
            own_ready_ = true;
        }
        store = &own_;
    }
    const bool alone = store == &own_;
    EventList on_cycle = summary->on_cycle;
    // A shared record needs its own copy, because the summary's array lives in the pass's pool,
    // which the shared record outlives.
    if (!alone && on_cycle.count > 0) {
        // The list is the summary's, in the pass's pool: the set's record holds a copy.
        auto* items = static_cast<const EventDefinition**>(
            take_pool_block(store->pool, on_cycle.count * static_cast<std::int64_t>(sizeof(EventDefinition*)), 0));
        if (items == nullptr) return EVAL_OUT_OF_MEMORY;
        std::memcpy(static_cast<void*>(items), on_cycle.items,
                    static_cast<std::size_t>(on_cycle.count) * sizeof(EventDefinition*));
        on_cycle.items = items;
    }
    // When the store lives in another pool (the shared one), dates and kinds are copied there for
    // the same reason.
    if (store->pool != pool_ && count > 0) {
        auto* copied_dates = static_cast<double*>(take_pool_block(store->pool, count * 8, 0));
        auto* copied_kinds =
            copied_dates == nullptr ? nullptr : static_cast<std::int32_t*>(take_pool_block(store->pool, count * 4, 0));
        if (copied_kinds == nullptr) {
            // If the second block fails, the first is returned before reporting out of memory.
            free_to_pool(store->pool, copied_dates, -1, FREE_MODE_DEFAULT);
            return EVAL_OUT_OF_MEMORY;
        }
        std::memcpy(copied_dates, dates, static_cast<std::size_t>(count) * sizeof(double));
        std::memcpy(copied_kinds, kinds, static_cast<std::size_t>(count) * sizeof(std::int32_t));
        dates = copied_dates;
        kinds = copied_kinds;
    }
    // The depth class here matches what find searches: 0 for depth-free results, the exact depth
    // when the result was depth refused.
    KeptReaches::Ways* ways = added_ways(store, found, summary->depth_refused ? way->depth : 0);
    if (ways == nullptr) return EVAL_OUT_OF_MEMORY;
    auto* kept = static_cast<ReachedOccurrences*>(take_pool_block(store->pool, sizeof(ReachedOccurrences), 0));
    if (kept == nullptr) return EVAL_OUT_OF_MEMORY;
    // Only kept_ is marked, since find tests kept_in_walk against kept_'s number. The pass's own
    // store is searched whenever own_ready_ is set.
    if (store == kept_) found->kept_in_walk = kept_->number;
    *kept = ReachedOccurrences{ways->first,
                               way->demand,
                               way->depth,
                               way->window,
                               dates,
                               kinds,
                               count,
                               status,
                               summary->deepest,
                               summary->refused,
                               summary->depth_refused,
                               on_cycle,
                               alone ? summary->closed_outside : EventList{}};
    // The record may now point at the summary's lists, so the summary must not free them.
    summary->owns_lists_ = false;
    // The newest record goes first and links to the earlier ones for the same event and depth
    // class.
    ways->first = kept;
    return 0;
}

void KeyWalk::summarize(const ReachedOccurrences& kept, ReachSummary* summary) {
    // The summary takes over the kept results as though the keys below had been followed again.
    summary->deepest = kept.deepest;
    summary->refused = kept.refused;
    summary->depth_refused = kept.depth_refused;
    // Lists the summary built itself are freed first; afterwards it borrows the record's lists and
    // frees nothing.
    if (summary->owns_lists_) {
        free_to_pool(summary->pool_, const_cast<EventDefinition**>(summary->on_cycle.items), -1, FREE_MODE_DEFAULT);
        free_to_pool(summary->pool_, const_cast<EventDefinition**>(summary->closed_outside.items), -1,
                     FREE_MODE_DEFAULT);
        summary->owns_lists_ = false;
    }
    summary->on_cycle = kept.on_cycle;
    summary->closed_outside = kept.closed_outside;
}


std::int32_t KeyWalk::held_key(const WindowKey* before, const WindowRun& last, const WindowKey** key) {
    // Interns window keys so that equal windows share one pointer, which lets find compare windows
    // by address.
    KeptReaches& kept = *kept_;
    const std::uint64_t hash = hash_of(before, last);
    if (kept.key_slots > 0) {
        const auto mask = static_cast<std::uint64_t>(kept.key_slots) - 1;
        for (std::uint64_t slot = hash & mask; kept.keys[slot] != nullptr; slot = (slot + 1) & mask) {
            const WindowKey* held = kept.keys[slot];
            // The stored hash is checked first as a cheap filter before the full comparison.
            if (held->hash == hash && held->before == before && same_window_run(held->last, last)) {
                *key = held;
                return 0;
            }
        }
    }
    // A new record; the table, kept at most half full, doubles first when it would be more.
    if ((kept.key_count + 1) * 2 > kept.key_slots) {
        const std::int64_t slots = kept.key_slots == 0 ? 64 : kept.key_slots * 2;
        auto* table = static_cast<const WindowKey**>(
            take_pool_block(kept.pool, slots * static_cast<std::int64_t>(sizeof(WindowKey*)), 0));
        if (table == nullptr) return EVAL_OUT_OF_MEMORY;
        for (std::int64_t i = 0; i < kept.key_slots; ++i) {
            // Keys are moved into the new table by their stored hash, so nothing is rehashed.
            if (kept.keys[i] != nullptr) table[free_slot(table, slots, kept.keys[i]->hash)] = kept.keys[i];
        }
        free_to_pool(kept.pool, kept.keys, -1, FREE_MODE_DEFAULT);
        kept.keys = table;
        kept.key_slots = slots;
    }
    auto* made = static_cast<WindowKey*>(take_pool_block(kept.pool, sizeof(WindowKey), 0));
    if (made == nullptr) return EVAL_OUT_OF_MEMORY;
    *made = WindowKey{before, last, hash};
    kept.keys[free_slot(kept.keys, kept.key_slots, hash)] = made;
    ++kept.key_count;
    *key = made;
    return 0;
}

std::int32_t KeyWalk::window_of(const WindowLink* link, const WindowKey** key) {
    *key = nullptr;
    // No link means no window, which is a null key.
    if (link == nullptr) return 0;
    if (link->key != nullptr) {
        *key = link->key;
        return 0;
    }
    const WindowKey* outer = nullptr;
    if (const std::int32_t held = window_of(link->outer, &outer); held != 0) return held;
    // A link without attributes adds no moves and shares its outer key.
    if (link->attributes == nullptr) {
        *key = outer;
        return 0;
    }
    // As occurrence_window adds them: the moves of an event whose unit is that of the last
    // run join that run, which then takes the event's unit.
    WindowRun last{window_unit_of(link->attributes, range_->axis.interval_record), 0, 0};
    const WindowKey* before = outer;
    // Runs of one unit merge. If the outer run is days 2 back and this link's unit is also days,
    // its moves add onto those 2, and the key's predecessor becomes the outer run's predecessor.
    if (outer != nullptr && same_window_unit(last.unit, outer->last.unit)) {
        last.back = outer->last.back;
        last.forward = outer->last.forward;
        before = outer->before;
    }
    add_window_moves(link->attributes, &last.back, &last.forward);
    if (const std::int32_t held = held_key(before, last, key); held != 0) return held;
    link->key = *key;
    return 0;
}

bool KeyWalk::same_cycle(const EventDefinition* a, const EventDefinition* b, std::int32_t* status) {
    // cycles is 0 until the first search. find_cycles sets it to 2 before allocating, so a failed
    // search is not retried.
    if (kept_->cycles == 0) *status = find_cycles();
    // Without components, any two events are treated as possibly on one cycle.
    if (kept_->cycles != 1) return true;
    // Events added after the search have no index in this record's numbering and so lie on no
    // known cycle.
    if (a->indexed_in_walk != kept_->number || b->indexed_in_walk != kept_->number) return false;
    return kept_->cycle_of[a->walk_index] == kept_->cycle_of[b->walk_index];
}

namespace {

// The event key `key` of `event` names, when it names one of the set.
const EventDefinition* named_by(const EventDefinition* event, std::int32_t key, const EventSet* set) {
    // Only keys coded as event references name events; other keys give null, and the caller skips
    // them.
    if (event->key_codes[key] != DATEKEY_EVENT) return nullptr;
    const KeyName name(event->key_items[key]);
    return find_event(set, name.text, nullptr);
}

}  // namespace

// The strongly connected components of the set's events over their key names (Tarjan's
// algorithm without recursion): two events lie on one cycle exactly when they are in one.
std::int32_t KeyWalk::find_cycles() {
    KeptReaches& kept = *kept_;
    // Marked as attempted before any allocation; only full success sets it to 1.
    kept.cycles = 2;
    MemoryPool* pool = kept.pool;
    std::int32_t n = 0;
    // The events are numbered 0..n-1 in list order, stamped with the record's number so same_cycle
    // can tell stale indices apart.
    for (const EventDefinition* event = set_->first_event; event != nullptr; event = event->next) {
        event->indexed_in_walk = kept.number;
        event->walk_index = n++;
    }
    // Per event: itself, its order of discovery, the lowest order it reaches, whether it is
    // on the stack, its component; the stack; per open call, its event and the next key.
    auto* events = pool_array<const EventDefinition*>(pool, n);
    // Each allocation is tried only if the previous one succeeded. The first failure leaves every
    // later pointer null.
    auto* order = events == nullptr ? nullptr : pool_array<std::int32_t>(pool, n);
    auto* low = order == nullptr ? nullptr : pool_array<std::int32_t>(pool, n);
    auto* component = low == nullptr ? nullptr : pool_array<std::int32_t>(pool, n);
    auto* stack = component == nullptr ? nullptr : pool_array<std::int32_t>(pool, n);
    auto* open = stack == nullptr ? nullptr : pool_array<std::int32_t>(pool, n);
    auto* next_key = open == nullptr ? nullptr : pool_array<std::int32_t>(pool, n);
    auto* stacked = next_key == nullptr ? nullptr : pool_array<char>(pool, n);
    const bool whole = stacked != nullptr;
    if (whole) {
        for (const EventDefinition* event = set_->first_event; event != nullptr; event = event->next) {
            events[event->walk_index] = event;
            // An order of -1 marks an event not yet discovered.
            order[event->walk_index] = -1;
        }
        std::int32_t discovered = 0, components = 0, depth = 0, stacked_count = 0;
        auto enter = [&](std::int32_t v) {
            order[v] = low[v] = discovered++;
            stack[stacked_count++] = v;
            stacked[v] = 1;
            open[depth] = v;
            next_key[depth++] = 0;
        };
        for (std::int32_t root = 0; root < n; ++root) {
            if (order[root] >= 0) continue;
            enter(root);
            while (depth > 0) {
                const std::int32_t v = open[depth - 1];
                const EventDefinition* event = events[v];
                // Each open frame resumes at its next key, which stands in for the loop position
                // of a recursive call.
                if (next_key[depth - 1] < event->key_count) {
                    const EventDefinition* named = named_by(event, next_key[depth - 1]++, set_);
                    // A null name, or an event outside this numbering, adds no edge.
                    if (named == nullptr || named->indexed_in_walk != kept.number) continue;
                    const std::int32_t w = named->walk_index;
                    if (order[w] < 0) {
                        enter(w);
                    } else if (stacked[w] != 0 && order[w] < low[v]) {
                        low[v] = order[w];
                    }
                    continue;
                }
                --depth;
                // An event whose lowest reachable order is its own heads a component. Everything
                // stacked above it, down to itself, receives the next component number.
                if (low[v] == order[v]) {
                    std::int32_t w;
                    do {
                        w = stack[--stacked_count];
                        stacked[w] = 0;
                        component[w] = components;
                    } while (w != v);
                    ++components;
                }
                // After returning from v, its parent inherits v's lowest order, as a recursive
                // call would on return.
                if (depth > 0 && low[v] < low[open[depth - 1]]) low[open[depth - 1]] = low[v];
            }
        }
        kept.cycles = 1;
        // Only the component array is kept, as the record's cycle_of; every other work array is
        // freed below.
        kept.cycle_of = component;
    } else {
        // On failure the component array is freed too, since it is not kept.
        free_to_pool(pool, component, -1, FREE_MODE_DEFAULT);
    }
    for (void* block : {static_cast<void*>(events), static_cast<void*>(order), static_cast<void*>(low),
                        static_cast<void*>(stack), static_cast<void*>(open), static_cast<void*>(next_key),
                        static_cast<void*>(stacked)})
        free_to_pool(pool, block, -1, FREE_MODE_DEFAULT);
    return whole ? 0 : EVAL_OUT_OF_MEMORY;
}
