// The event set in-process: classifying key names into date-key codes, building and
// resolving a set of 25 events, and making the events that predefined names stand for,
// with the reference host bound as a host procedure binds it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "events/datasets/event_set_loading.h"
#include "events/sets/date_keys.h"
#include "events/sets/date_keys_internal.h"
#include "events/sets/event_set.h"
#include "events/sets/predefined_events.h"
#include "host/testing/bound_host.h"

namespace {

KeywordItem item_of(const char* text) {
    KeywordItem item{};
    std::memset(item.text, ' ', sizeof item.text);
    const auto n = std::strlen(text);
    std::memcpy(item.text, text, n);
    item.length = static_cast<std::int16_t>(n);
    return item;
}

// One key of each family; the argument picks it.
const char* const kKeys[] = {"CHRISTMAS", "MARCH", "DTMONTH_3", "X2W6NOVYR", "AO01JAN2020D", "NOTHING"};

void BM_ClassifyDateKey(benchmark::State& state) {
    refhost::BoundHost bound;
    const KeywordItem item = item_of(kKeys[state.range(0)]);
    for (auto _ : state) benchmark::DoNotOptimize(classify_datekey_name(&item, nullptr));
    state.SetLabel(kKeys[state.range(0)]);
}
BENCHMARK(BM_ClassifyDateKey)->DenseRange(0, 5);

// The same keys against the catalogue's season names read once, as a resolution reads
// them for all its keys; and the cost of reading them.
void BM_ClassifyDateKeyReadOnce(benchmark::State& state) {
    refhost::BoundHost bound;
    SeasonNameIndex index;
    read_season_names(&index);
    const KeywordItem item = item_of(kKeys[state.range(0)]);
    for (auto _ : state) benchmark::DoNotOptimize(classify_datekey_name_in(index, &item, nullptr));
    state.SetLabel(kKeys[state.range(0)]);
}
BENCHMARK(BM_ClassifyDateKeyReadOnce)->DenseRange(0, 5);

void BM_ReadSeasonNames(benchmark::State& state) {
    refhost::BoundHost bound;
    SeasonNameIndex index;
    for (auto _ : state) {
        read_season_names(&index);
        benchmark::DoNotOptimize(index.first_of_bucket[0]);
    }
}
BENCHMARK(BM_ReadSeasonNames);

// 25 events with attributes and key names, 3 of them duplicates.
EventSet* build_set_of_25() {
    EventSet* set = new_event_set(nullptr);
    EventSet* parent = set->parent;
    const char* keys[] = {"CHRISTMAS", "EASTER", "JANUARY", "QTR_2", "X1W2SEPYR"};
    for (int i = 0; i < 25; ++i) {
        const std::string name = "EVENT" + std::to_string(i % 22);
        const double dates[] = {21915.0 + i, 22280.0 + i};
        const KeywordItem key = item_of(keys[i % 5]);
        new_simple_event(parent, nullptr, name.c_str(), dates, 2, TIMING_DATE, &key);
        set_event_attribute(parent, name.c_str(), ATTRIBUTE_TYPE, 1 + i % 10);
        set_event_attribute(parent, name.c_str(), ATTRIBUTE_DUR_AFTER, i % 4);
    }
    return set;
}

void BM_ResolveEventSet25(benchmark::State& state) {
    refhost::BoundHost bound;
    for (auto _ : state) {
        EventSet* set = build_set_of_25();
        set->note_limit = -1;
        benchmark::DoNotOptimize(resolve_event_set(set));
        destroy_event_set_pools(set);
    }
}
BENCHMARK(BM_ResolveEventSet25);

// The resolution alone: building the set (each event classifying its key as it is added)
// is left out of the time.
void BM_ResolveEventSet25Only(benchmark::State& state) {
    refhost::BoundHost bound;
    for (auto _ : state) {
        state.PauseTiming();
        EventSet* set = build_set_of_25();
        set->note_limit = -1;
        state.ResumeTiming();
        benchmark::DoNotOptimize(resolve_event_set(set));
        state.PauseTiming();
        destroy_event_set_pools(set);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ResolveEventSet25Only);

// The event a predefined name stands for, made in a working set and freed again; the
// argument picks the name (the last is an event of the parent set).
const char* const kPredefinedNames[] = {"CHRISTMAS", "MARCH", "X2W6NOVYR", "CBLS01JAN2020D", "LOG", "PARENTAL"};

void BM_ResolvePredefinedEvent(benchmark::State& state) {
    refhost::BoundHost bound;
    EventSet* set = new_event_set(nullptr);
    const double date = 22000;
    new_simple_event(set->parent, nullptr, "PARENTAL", &date, 1, TIMING_DATE, nullptr);
    const char* name = kPredefinedNames[state.range(0)];
    for (auto _ : state) {
        int status = 0;
        EventDefinition* event = resolve_predefined_event(set, set->parent, nullptr, name, &status);
        benchmark::DoNotOptimize(event);
        unlink_event(set, event, UNLINK_AND_FREE);
    }
    destroy_event_set_pools(set);
    state.SetLabel(name);
}
BENCHMARK(BM_ResolvePredefinedEvent)->DenseRange(0, 5);

}  // namespace
