// The occurrences of events reached through key names, kept so that an event the key names
// reach again and again is collected once for each way of reaching it, not once per path.
//
// An evaluation follows every key name to the event it names and collects that event's
// occurrences, recursively. Key names that branch and meet again (a key row written twice,
// two events keyed by events that share a key) reach one event by many paths, as many as
// two to the power of the levels. What is collected for an event depends on the event, on
// the range, on the demand (every occurrence, or the first in each axis period), on the
// window that the events on the way to it widen and move (the runs occurrence_window adds
// up), and on the keys the way refuses: a key naming an event in progress on the chain (a
// loop), and any key of an event EVALUATION_DEPTH_LIMIT events deep. An evaluation's pass
// through key names keeps what it collected for an event it reaches a second time, with the
// way it reached it, and gives it back wherever a key reaches the event again in a way that
// cannot make it differ:
//   - the same range, demand and window runs;
//   - no key below refused for depth, and none of the keys followed below would be refused
//     for depth at the new depth; or, when one was, the very same depth;
//   - when a key below was refused: none of the events reached below that lie on one cycle
//     of key names with the event is on the new chain (it would be a loop there), and every
//     event further out at which a key below closed a loop is on the new chain too.
// An event whose keys below refused nothing cannot reach an event of the chain without a
// loop, so only the depth is checked then. The notes the keys below wrote are not written
// again: each is written once in the set's call (evaluation_internal.h).
//
// What a pass keeps lives with the evaluation (in its sub-pool), or, for a set whose events
// no longer change (EventSet::key_walks_shared), with the set: then every evaluation of the
// set over the same regular range shares it (HOLIDAYCOUNT and HOLIDAYNAME evaluate each
// definition on one day).
#pragma once

#include <cstdint>

#include "events/evaluation/evaluation_internal.h"
#include "events/evaluation/occurrence_window_internal.h"
#include "events/evaluation/predefined_dates.h"

// A key name as a NUL-terminated name: its text up to the first blank, at most 32.
struct KeyName {
    char text[EVENT_NAME_MAX + 1];
    explicit KeyName(const KeywordItem& item);
};

// A set of events, sorted by address.
struct EventList {
    const EventDefinition** items = nullptr;
    std::int64_t count = 0;
};

class KeyWalk;

// What the keys below an event did on the way its occurrences were collected, as far as it
// can make them differ on another way: filled key by key while the event's keys are
// followed. The two lists are kept (`tracked`) only where what was collected may be kept.
class ReachSummary {
public:
    ReachSummary() = default;
    ~ReachSummary();
    ReachSummary(const ReachSummary&) = delete;
    ReachSummary& operator=(const ReachSummary&) = delete;

    // Keeps the two lists from now on, in the pool of what the pass keeps.
    void track(const KeyWalk& walk);
    bool tracked() const { return pool_ != nullptr; }

    // A key of `holder` followed to `found`, whose keys did what `below` tells. 0, or
    // EVAL_OUT_OF_MEMORY (reported) when the lists cannot grow: they are then incomplete.
    std::int32_t followed(const ReachSummary& below, const EventDefinition* found, const EventDefinition* holder,
                          KeyWalk& walk);
    // A key of `holder` not followed because `found` is in progress on the chain.
    std::int32_t refused_as_loop(const EventDefinition* found, const EventDefinition* holder);
    // A key of `holder` not followed because the chain is as deep as it is followed.
    std::int32_t refused_for_depth(const EventDefinition* found, const EventDefinition* holder, KeyWalk& walk);

    // The deepest key followed below the event, counted in events from it (0 its own
    // keys); -1 when none was.
    std::int32_t deepest = -1;
    bool refused = false;        // some key below was refused, for a loop or for depth
    bool depth_refused = false;  // some key below was refused for depth alone
    bool incomplete = false;     // a list could not be kept whole: nothing is kept
    // The events reached below (followed, or refused for depth) that lie on one cycle of
    // key names with the event; and the events further out on the chain at which keys
    // below closed a loop.
    EventList on_cycle;
    EventList closed_outside;

private:
    friend class KeyWalk;
    std::int32_t add(EventList* list, const EventList& from, const EventDefinition* also,
                     const EventDefinition* except);
    MemoryPool* pool_ = nullptr;
    bool owns_lists_ = false;
};

// The runs of a window (occurrence_window_internal.h) from the outermost event in, as what
// the passes keep holds them: one record for each distinct list of runs, so that two lists
// are the same exactly when their records are.
struct WindowKey {
    const WindowKey* before;  // the runs before the last; null when there are none
    WindowRun last;
    std::uint64_t hash;
};

// What a pass kept of one event's occurrences, for one way of reaching it.
struct ReachedOccurrences {
    ReachedOccurrences* next;  // the event's other ways of the same depth class
    DatesDemand demand;
    int depth;                 // of the event on the chain it was collected on
    const WindowKey* window;   // of the events on the way to it
    const double* dates;
    const std::int32_t* kinds;
    std::int64_t count;
    std::int32_t status;
    std::int32_t deepest;
    bool refused;
    bool depth_refused;
    EventList on_cycle;
    EventList closed_outside;
};

// What the passes over one range keep besides the occurrences, which hang from the events
// they belong to (EventDefinition::reached_occurrences): the window keys and the cycles of
// key names of the set. In the pool it names.
struct KeptReaches {
    MemoryPool* pool;
    std::int64_t number;  // the events' marks of these are read while they hold it
    // The range: a regular one (no explicit time values).
    double start;
    std::int64_t points;
    SeasonalIntervalSpec axis;
    // The window keys, by hash in a table of `key_slots` (a power of two) slots.
    const WindowKey** keys;
    std::int64_t key_slots;
    std::int64_t key_count;
    // The kept occurrences, by event and depth (0 for those that serve at any depth whose
    // keys below the limit does not reach), in a table of `way_slots` (a power of two).
    struct Ways {
        const EventDefinition* event;
        std::int32_t depth;
        ReachedOccurrences* first;
    }* ways;
    std::int64_t way_slots;
    std::int64_t way_count;
    // Cycles of key names: 0 not looked for yet, 1 found (each indexed event's component
    // at its walk_index), 2 every two events taken to lie on one.
    std::int32_t cycles;
    std::int32_t* cycle_of;
};

// One way of reaching an event, as KeyWalk::find saw it.
struct ReachWay {
    bool again = false;  // the event was reached before in the pass: worth keeping
    DatesDemand demand = DATES_EVERY;
    int depth = 0;
    const WindowKey* window = nullptr;
};

// One evaluation's pass through key names, whose keys name events of `set`.
class KeyWalk {
public:
    // The pass keeps nothing without a set or a pool (the evaluation's).
    KeyWalk(const EventSet* set, const EvaluationRange* range, MemoryPool* pool);
    KeyWalk(const KeyWalk&) = delete;
    KeyWalk& operator=(const KeyWalk&) = delete;

    // Marks `event` as in progress on the pass's chain of key names while it lives.
    class OnChain {
    public:
        OnChain(const KeyWalk& walk, const EventDefinition* event);
        ~OnChain();
        OnChain(const OnChain&) = delete;
        OnChain& operator=(const OnChain&) = delete;

    private:
        const EventDefinition* event_;
    };

    const EventSet* set() const { return set_; }
    const EvaluationRange* range() const { return range_; }
    // The pool in which the pass collects what it may keep, and the lists of summaries.
    MemoryPool* pool() const { return pool_; }

    // A key of the chain's innermost event reaches `found` from the events on `outer`,
    // wanting `demand`: *kept is what was kept for a way that gives the same occurrences,
    // else null, with *way telling whether they are worth keeping once collected. 0, or
    // EVAL_OUT_OF_MEMORY (reported).
    std::int32_t find(const EventDefinition* found, const EvaluationChain* chain, const WindowLink* outer,
                      DatesDemand demand, ReachWay* way, const ReachedOccurrences** kept);

    // Keeps what was collected for `found` on `way` (when worth keeping and whole): the
    // arrays, which are in pool(), the status and the summary's lists, which become the
    // kept record's. 0, or EVAL_OUT_OF_MEMORY (reported: nothing is kept).
    std::int32_t keep(const EventDefinition* found, ReachWay* way, std::int32_t status, const double* dates,
                      const std::int32_t* kinds, std::int64_t count, ReachSummary* summary);

    // What a summary of an event reached through `kept` tells.
    static void summarize(const ReachedOccurrences& kept, ReachSummary* summary);

    // Whether `a` and `b` lie on one cycle of key names of the set: each reaches the other.
    // Found once for what is kept, the first time it is asked; when that cannot be done,
    // every two events count as on one cycle (and EVAL_OUT_OF_MEMORY is reported, once).
    bool same_cycle(const EventDefinition* a, const EventDefinition* b, std::int32_t* status);

private:
    bool may_keep() const { return set_ != nullptr && pool_ != nullptr; }
    std::int32_t ready_to_keep();
    bool serves(const ReachedOccurrences& kept, int depth) const;
    std::int32_t find_cycles();
    // The runs of the chain from the outermost event to `link`'s, kept on the link.
    std::int32_t window_of(const WindowLink* link, const WindowKey** key);
    std::int32_t held_key(const WindowKey* before, const WindowRun& last, const WindowKey** key);
    // The list of ways `store` kept for `event` at `depth`: null when there is none; with
    // added_ways, a new empty one then, or null when the table cannot grow (reported).
    static const KeptReaches::Ways* ways_of(const KeptReaches& store, const EventDefinition* event,
                                            std::int32_t depth);
    static KeptReaches::Ways* added_ways(KeptReaches* store, const EventDefinition* event, std::int32_t depth);

    const EventSet* set_;
    const EvaluationRange* range_;
    MemoryPool* pool_;
    bool shares_;
    std::int64_t number_ = 0;  // the pass's own number, for its marks on the events
    // What the pass keeps: the set's when it shares it, else the pass's own, `own_`, which
    // also holds what a pass that shares keeps alone.
    KeptReaches* kept_ = nullptr;
    KeptReaches own_{};
    bool own_ready_ = false;
};
