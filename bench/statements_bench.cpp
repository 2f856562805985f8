// The statement drivers in-process, with the reference host playing the procedure: a
// chain of 100 definitions of 12 dates each, with key names, keys, a combination and a
// group, built into a working set.
#include <benchmark/benchmark.h>

#include <string>

#include "events/datasets/event_data_sets.h"
#include "events/sets/event_set.h"
#include "events/statements/event_statements.h"
#include "events/statements/testing/statement_fixture.h"
#include "host/testing/bound_host.h"

namespace {

using statement_testing::StatementScript;

void script_definitions(StatementScript& script) {
    for (int i = 0; i < 100; ++i) {
        ParsedStatement* d = script.add("EVENTDE");
        script.names(d, SLOT_NAMES, {"DEF" + std::to_string(i)});
        // The first days of the twelve months of 2020, in one item: the group keeps them all.
        script.parse_dates(d, {{TOKEN_DATE, 0, {21915, 21946, 21975, 22006, 22036, 22067, 22097, 22128, 22159,
                                                22189, 22220, 22250}}});
        script.numbers(d, SLOT_KEY_CODES, {24, 19});
        script.names(d, SLOT_KEY_NAMES, {"X2W6NOVYR"});
        script.text(d, SLOT_LABEL, "A definition of the benchmark");
    }
    ParsedStatement* key = script.add("EVENTK");
    script.names(key, SLOT_NAMES, {"CHRISTMAS"});
    ParsedStatement* copy = script.add("EVENTK");
    script.names(copy, SLOT_NAMES, {"COPY"});
    script.names(copy, SLOT_SECOND, {"DEF7"});
    ParsedStatement* comb = script.add("EVENTC");
    script.names(comb, SLOT_NAMES, {"COMB"});
    script.names(comb, SLOT_SECOND, {"DEF1", "DEF2", "DEF3", "CHRISTMAS"});
    ParsedStatement* group = script.add("EVENTG");
    script.names(group, SLOT_NAMES, {"CUBICTREND"});
}

void BM_BuildEventsFromStatements(benchmark::State& state) {
    refhost::BoundHost bound(refhost::HostSettings{.echo_journal = false});
    StatementScript script(bound.host);
    script_definitions(script);
    for (auto _ : state) {
        EventSet* set = build_events_from_statements(nullptr, nullptr);
        benchmark::DoNotOptimize(set->event_count);
        close_event_data_sets(set);
        destroy_event_set_pools(set);
        bound.host.journal().clear();
    }
}
BENCHMARK(BM_BuildEventsFromStatements);

}  // namespace
