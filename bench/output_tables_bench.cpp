// Speed of filling a dummy table: 100 events (ten dates each) over 10^5 daily points, with
// the summary: each event evaluated over the axis and written to a scratch file, the file
// transposed, and 10^5 rows of 101 values read back through the row callback and appended
// to the host's output data set. The layout before and the CSV written on close after are
// not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/simple_event_sets.h"
#include "events/datasets/event_data_sets.h"
#include "events/evaluation/event_axis.h"
#include "events/sets/event_set.h"
#include "events/statements/output_tables.h"
#include "events/statements/utility_files.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/datasets.h"
#include "host/output_datasets.h"
#include "host/testing/bound_host.h"
#include "interval/interval_names.h"

namespace {

constexpr int kEvents = 100;
constexpr int kPoints = 100000;

void BM_ComputeEventRegressors(benchmark::State& state) {
    refhost::HostSettings settings;
    settings.echo_journal = false;
    refhost::BoundHost bound(settings);
    EventSet* set = bench::simple_event_set(state, kEvents, 10, [](int e, int i) { return 97.0 * e + 9973.0 * i; });
    if (set == nullptr) return;

    // Daily points from 1 January 1960, rows taken in order from no input.
    TimeIdVariable time_id;
    std::memset(&time_id, 0, sizeof time_id);
    time_id.value = MISSING;
    parse_interval_name("DAY", 3, &time_id.interval);
    std::memset(time_id.alignment, ' ', sizeof time_id.alignment);
    time_id.alignment[0] = 'B';
    InputViewContext input;
    std::memset(&input, 0, sizeof input);
    input.last_time_id = MISSING;
    CopiedVariableList copied{};
    std::vector<double> times(kPoints);
    for (int k = 0; k < kPoints; ++k) times[static_cast<std::size_t>(k)] = k;
    EvaluationRange range{};
    range.axis.interval_record = time_id.interval;
    range.start = 0;
    range.explicit_times = times.data();
    range.points = kPoints;

    EventDataSetNode node{};
    node.output_name_given = 1;  // the summary, under its default name
    set->statements.dummy_tables = &node;
    set->statements.dummy_output_given = 1;
    void** files = set->statements.dummy_scratch_files;
    if (open_utility_files(&files[0], &files[1]) != UTILITY_FILES_OPEN) {
        state.SkipWithError("the scratch files did not open");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        DataSetView* view = nullptr;
        bound.host.output_data_sets().open_output("", "DUMMY", &view);
        bind_data_set_node(&node, view);
        node.output_name_given = 1;
        create_event_dummy_table(set, &node, &time_id, &input, &copied);
        state.ResumeTiming();
        compute_event_regressors(set, &range, &time_id, &input);
        state.PauseTiming();
        host_dataset_close(view, 0);
        const std::string* table = bound.host.data_sets().work_member("DUMMY");
        const bool whole = table != nullptr && std::count(table->begin(), table->end(), '\n') == kPoints + 1;
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("the table does not have a row per point");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{kPoints});
    set->statements.dummy_tables = nullptr;
    release_event_output_buffers(set);
    destroy_event_set_pools(set);
}
BENCHMARK(BM_ComputeEventRegressors)->Unit(benchmark::kMillisecond);

}  // namespace
