// Speed of the event data set writer: 100000 rows of one event set (1000 events of 100
// dates each, whose gaps leave no range to write) appended through the host's output data
// set and written as CSV on close.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "events/datasets/event_data_sets.h"
#include "events/datasets/event_writer.h"
#include "events/sets/event_set.h"
#include "frame/host_services.h"
#include "host/output_datasets.h"
#include "bench/simple_event_sets.h"
#include "host/testing/bound_host.h"

namespace {

void BM_WriteEventRows(benchmark::State& state) {
    refhost::HostSettings settings;
    settings.echo_journal = false;
    refhost::BoundHost bound(settings);
    // Squares apart: no interval steps through them, so every value is a row.
    EventSet* set = bench::simple_event_set(state, 1000, 100, [](int e, int i) { return 21000.0 + e + i * i; });
    if (set == nullptr) return;
    std::int64_t rows = 0;
    for (auto _ : state) {
        EventDataSetNode node{};
        DataSetView* view = nullptr;
        bound.host.output_data_sets().open_output("", "BENCH", &view);
        node.reader.view = view;
        define_event_output_variables(set, &node);
        write_event_rows(set, &node);
        host_dataset_close(view, 0);
        rows += 100000;
    }
    state.SetItemsProcessed(rows);
    destroy_event_set_pools(set);
}
BENCHMARK(BM_WriteEventRows)->Unit(benchmark::kMillisecond);

}  // namespace
