// A resolved working set of simple date events EVENT0, EVENT1, ... for benchmarks, made in
// the reference host the caller binds.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "events/sets/event_set.h"

namespace bench {

// `events` events of `values` dates each, value i of event e being date(e, i). Null, with
// the benchmark skipped, when the set cannot be made; the caller destroys the set's pools.
template <typename Date>
EventSet* simple_event_set(benchmark::State& state, int events, int values, Date date) {
    EventSet* set = new_bare_working_set(nullptr);
    if (set == nullptr) {
        state.SkipWithError("no set");
        return nullptr;
    }
    std::vector<double> dates(static_cast<std::size_t>(values));
    for (int e = 0; e < events; ++e) {
        for (int i = 0; i < values; ++i) dates[static_cast<std::size_t>(i)] = date(e, i);
        const std::string name = "EVENT" + std::to_string(e);
        new_simple_event(set, nullptr, name.c_str(), dates.data(), values, TIMING_DATE, nullptr);
    }
    resolve_event_set(set);
    return set;
}

}  // namespace bench
