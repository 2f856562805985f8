// Every shape type on a 1000-point daily axis (alone and in a member's window) and the
// Christmas dates of ten years, beside the floor of refilling the 1000 cells with missing
// values.
#include <benchmark/benchmark.h>

#include <vector>

#include "events/evaluation/event_axis.h"
#include "events/evaluation/predefined_dates.h"
#include "frame/allocation.h"
#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "interval/holidays.h"
#include "interval/interval_names.h"

namespace {

constexpr std::int64_t kPoints = 1000;
// The axis runs from kStart for kPoints days, so the occurrence at kStart + 500 (22415) sits in
// its middle.
constexpr double kStart = 21915;  // 1 January 2020

EvaluationRange day_axis() {
    EvaluationRange range{};
    // The name is passed with its length, 3.
    parse_interval_name("DAY", 3, &range.axis.interval_record);
    range.start = kStart;
    range.points = kPoints;
    return range;
}

// Times only the refill that every shape benchmark does before placing, so the difference between
// them is the placement itself.
void BM_AxisRefillFloor(benchmark::State& state) {
    std::vector<double> cells(kPoints);
    for (auto _ : state) {
        for (double& c : cells) c = MISSING;
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_AxisRefillFloor);

// Each shape type over the whole axis (durations 0/0), the occurrence in its middle.
void BM_AxisShape(benchmark::State& state) {
    refhost::BoundHost bound;
    const EvaluationRange range = day_axis();
    EventDefinition e{};
    // Every type gets the same value, rule, tcparm and slopes, so runs differ only in the shape
    // type taken from state.range(0).
    e.resolved_type = static_cast<std::int32_t>(state.range(0));
    e.resolved_value = 2;
    e.resolved_rule = RULE_ADD;
    e.resolved_tcparm = 0.5;
    e.resolved_slope_before = SLOPE_GROWTH;
    e.resolved_slope_after = SLOPE_DECAY;
    std::vector<double> cells(kPoints);
    const double occurrence = kStart + kPoints / 2;
    for (auto _ : state) {
        // Refilled every iteration so each placement starts from all-missing cells, exactly as in
        // the floor.
        for (double& c : cells) c = MISSING;
        switch (e.resolved_type) {
        case EVENT_TYPE_POINT:
        case EVENT_TYPE_LS: place_point_shape(&occurrence, TIMING_DATE, &e, nullptr, &range, cells.data()); break;
        case EVENT_TYPE_RAMP:
        case EVENT_TYPE_TR: place_ramp_shape(&occurrence, TIMING_DATE, &e, nullptr, &range, cells.data()); break;
        case EVENT_TYPE_TC: place_tc_shape(&occurrence, TIMING_DATE, &e, nullptr, &range, cells.data()); break;
        case EVENT_TYPE_LINEAR:
        case EVENT_TYPE_QUAD:
        case EVENT_TYPE_CUBIC:
            // The trend degree comes from the offset to LINEAR; if LINEAR, QUAD and CUBIC are
            // consecutive, QUAD gives QUAD - LINEAR + 1 = 2.
            place_trend_shape(&occurrence, TIMING_DATE, &e, nullptr, e.resolved_type - EVENT_TYPE_LINEAR + 1, &range,
                              cells.data());
            break;
        // Reached by INVERSE and LOG, the types left in the dense range.
        default: place_inverse_log_shape(&occurrence, TIMING_DATE, &e, nullptr, &range, cells.data());
        }
        benchmark::DoNotOptimize(cells.data());
    }
    // Slot 0 is empty, so each label lines up with its type value only while POINT through LOG are
    // numbered 1 to 10 in this order.
    const char* labels[] = {"", "POINT", "LS", "RAMP", "TR", "TC", "LINEAR", "QUAD", "CUBIC", "INVERSE", "LOG"};
    state.SetLabel(labels[e.resolved_type]);
}
// DenseRange registers one run for every type value from POINT through LOG inclusive.
BENCHMARK(BM_AxisShape)->DenseRange(EVENT_TYPE_POINT, EVENT_TYPE_LOG);

// The window rules: a ramp and a point over the weeks of a member with a WEEK pulse, the
// definition reaching over the whole axis (durations 0/0).
void BM_AxisShapeMemberWindow(benchmark::State& state) {
    refhost::BoundHost bound;
    const EvaluationRange range = day_axis();
    EventDefinition e{};
    e.resolved_type = static_cast<std::int32_t>(state.range(0));
    e.resolved_value = 2;
    e.resolved_rule = RULE_ADD;
    e.resolved_slope_before = SLOPE_GROWTH;
    e.resolved_slope_after = SLOPE_DECAY;
    EventDefinition member{};
    // The member carries durations of 1 before and 1 after and a WEEK pulse, stored both as given
    // (with pulse_given set) and as resolved.
    member.resolved_dur_before = 1;
    member.resolved_dur_after = 1;
    member.given.pulse_given = 1;
    // The length argument, 4, matches "WEEK".
    parse_interval_name("WEEK", 4, &member.resolved_pulse);
    member.given.pulse = member.resolved_pulse;
    std::vector<double> cells(kPoints);
    const double occurrence = kStart + kPoints / 2;
    for (auto _ : state) {
        for (double& c : cells) c = MISSING;
        // POINT uses the pulsed variant; any other argument takes the ramp path.
        if (e.resolved_type == EVENT_TYPE_POINT)
            place_point_shape_pulsed(&occurrence, TIMING_DATE, &e, &member, &range, cells.data());
        else
            place_ramp_shape(&occurrence, TIMING_DATE, &e, &member, &range, cells.data());
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetLabel(e.resolved_type == EVENT_TYPE_POINT ? "POINT" : "RAMP");
}
BENCHMARK(BM_AxisShapeMemberWindow)->Arg(EVENT_TYPE_POINT)->Arg(EVENT_TYPE_RAMP);

void BM_ChristmasDatesTenYears(benchmark::State& state) {
    refhost::BoundHost bound;
    EvaluationRange range = day_axis();
    // 3653 days covers ten years from 1 January 2020: 3650 days plus the leap days of 2020, 2024
    // and 2028.
    range.points = 3653;
    EventDefinition e{};
    e.resolved_dur_before = 1;
    e.resolved_dur_after = 1;
    // The pool is made once outside the timed loop, and each iteration returns its date block to
    // it.
    MemoryPool* pool = create_event_pool();
    for (auto _ : state) {
        std::int64_t count = 0;
        // The outputs are reset every iteration but are not read; only the returned block is kept
        // from being optimised away.
        std::int32_t kind = 0, status = 0;
        double* dates = predefined_event_dates(HOLIDAY_CHRISTMAS, &e, &range, &count, &kind, pool, &status);
        benchmark::DoNotOptimize(dates);
        free_to_pool(pool, dates, -1, FREE_MODE_DEFAULT);
    }
}
BENCHMARK(BM_ChristmasDatesTenYears);

}  // namespace
