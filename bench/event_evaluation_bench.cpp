// Event evaluation in-process, as the holiday functions evaluate a definition: a DATEKEY
// event keyed by a holiday (and one shifted a day from it) over a year of days, over ten
// years, and on a one-point axis; a date repeated every year; a COMB of two members; COMB
// events whose members meet again, level after level.
#include <benchmark/benchmark.h>

#include <cstring>

#include "events/evaluation/evaluation.h"
#include "events/sets/event_set.h"
#include "events/testing/comb_fixtures.h"
#include "events/testing/event_set_testing.h"
#include "frame/allocation.h"
#include "host/testing/bound_host.h"
#include "interval/interval_names.h"

namespace {

using event_set_testing::item_of;

// An EVENTDS set of a few definitions, resolved.
EventSet* holiday_set() {
    EventSet* set = new_bare_eventds_set(nullptr);
    set->kind = EVENT_SET_EVENTDS;
    set->note_limit = -1;
    const KeywordItem christmas = item_of("CHRISTMAS");
    const KeywordItem thanksgiving = item_of("THANKSGIVING");
    new_event_of_class(set, nullptr, "XMAS", EVENT_CLASS_DATEKEY, nullptr);
    add_keyword_item(set, "XMAS", &christmas, EVENT_MODE_LAST);
    new_event_of_class(set, nullptr, "BLACKFRIDAY", EVENT_CLASS_DATEKEY, nullptr);
    add_keyword_item(set, "BLACKFRIDAY", &thanksgiving, EVENT_MODE_LAST);
    set_event_attribute(set, "BLACKFRIDAY", ATTRIBUTE_SHIFT, 1);
    const double july4 = 21734;
    new_event_of_class(set, nullptr, "FOURTH", EVENT_CLASS_DATEKEY, nullptr);
    add_timing_values(set, nullptr, "FOURTH", &july4, 1, TIMING_DATE, EVENT_MODE_LAST);
    set_event_attribute(set, "FOURTH", ATTRIBUTE_PERIOD, KIND_YEAR);
    const KeywordItem xmas = item_of("XMAS");
    new_comb_event(set, nullptr, "BOTH", &xmas);
    add_comb_member(set, &find_event(set, "BOTH", nullptr)->members, "FOURTH");
    resolve_event_set(set);
    return set;
}

const char* const kEvents[] = {"XMAS", "BLACKFRIDAY", "FOURTH", "BOTH"};

// Times the event over `points` days from 1 January 2021, each vector given back, as a
// holiday call gives it back; an evaluation that does not answer 0 fails the benchmark.
void time_evaluations(benchmark::State& state, EventSet* set, const EventDefinition* event, std::int64_t points) {
    EvaluationRange range{};
    interval_spec_of_kind(KIND_DAY, &range.axis.interval_record);
    range.start = 22281;
    range.points = points;
    for (auto _ : state) {
        double* values = nullptr;
        if (evaluate_event(set, event, &range, &values, set->current_pool) != 0) state.SkipWithError("failed");
        free_to_pool(set->current_pool, values, -1, FREE_MODE_DEFAULT);
    }
}

// The event the first argument names over the second argument's days.
void BM_EvaluateDatekey(benchmark::State& state) {
    refhost::BoundHost bound;
    EventSet* set = holiday_set();
    time_evaluations(state, set, find_event(set, kEvents[state.range(0)], nullptr), state.range(1));
    state.SetLabel(kEvents[state.range(0)]);
    destroy_event_set_pools(set);
}
BENCHMARK(BM_EvaluateDatekey)
    ->Args({0, 365})
    ->Args({1, 365})
    ->Args({0, 3652})
    ->Args({0, 1})
    ->Args({2, 365})
    ->Args({3, 365});

// The top of COMB levels whose members meet again, and of a chain where nothing is met
// twice (the first argument: 0 the ladder, 1 the diamond, 2 the chain of comb_fixtures;
// the second: the levels; the third: the days).
void BM_EvaluateCombLevels(benchmark::State& state) {
    using comb_fixtures::CombShape;
    refhost::BoundHost bound;
    EventSet* set = new_bare_eventds_set(nullptr);
    set->kind = EVENT_SET_EVENTDS;
    set->note_limit = -1;
    static constexpr CombShape kShapes[] = {CombShape::Ladder, CombShape::Diamond, CombShape::Chain};
    static constexpr const char* kLabels[] = {"ladder", "diamond", "chain"};
    const int levels = static_cast<int>(state.range(1));
    if (comb_fixtures::add_comb_levels(set, kShapes[state.range(0)], levels, 22439) != 0 ||
        resolve_event_set(set) != 0) {
        state.SkipWithError("no set");
        destroy_event_set_pools(set);
        return;
    }
    time_evaluations(state, set, find_event(set, comb_fixtures::level_name("", 'C', levels).c_str(), nullptr),
                     state.range(2));
    state.SetLabel(kLabels[state.range(0)]);
    destroy_event_set_pools(set);
}
BENCHMARK(BM_EvaluateCombLevels)
    ->Args({0, 16, 365})
    ->Args({0, 20, 365})
    ->Args({1, 16, 365})
    ->Args({1, 20, 365})
    ->Args({1, 24, 365})
    ->Args({2, 60, 1})
    ->Args({2, 60, 365})
    ->Args({2, 240, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
