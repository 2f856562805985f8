// Event data sets in-process: reading a 25-row event data set named by EVENTDS into a
// resolved EVENTDS set, as the holiday functions do on every call, and the timing of one
// row alone, with the reference host bound as a host procedure binds it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "events/datasets/event_data_sets.h"
#include "events/datasets/event_set_loading.h"
#include "events/datasets/event_rows.h"
#include "events/datasets/row_timing.h"
#include "events/sets/event_set.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "host/datasets.h"

namespace {

// 25 rows of 22 events: single dates, date ranges by MONTH and WEEK, datetimes by HOUR,
// observation ranges, key names, locales, labels and attributes; three runs of two rows.
std::string rows_of_25() {
    std::string csv =
        "_NAME_,_LOCALE_,_LABEL_,_KEYNAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_STARTDT_,_ENDDT_,_DTINTRVL_,"
        "_STARTOBS_,_ENDOBS_,_OBSINTRVL_,_TYPE_,_VALUE_,_PULSE_,_DUR_BEFORE_,_DUR_AFTER_,_SLOPE_BEF_,"
        "_SLOPE_AFT_,_SHIFT_,_TCPARM_,_RULE_,_PERIOD_\n";
    const char* const kRows[] = {
        "PAYDAY,.,Pay day,,2020-01-15,2020-12-15,MONTH,,,,,,,POINT,1,,0,0,.,.,0,.,ADD,.\n",
        "PAYDAY,.,Pay day,,2021-01-15,2021-12-15,MONTH,,,,,,,POINT,1,,0,0,.,.,0,.,ADD,.\n",
        "XMAS,.,.,CHRISTMAS,,,,,,,,,,.,.,DAY,.,.,.,.,.,.,.,.\n",
        "XMAS,.,.,BOXING,,,,,,,,,,.,.,DAY,.,.,.,.,.,.,.,.\n",
        "WEEKLY,fr,Hebdo,,2020-01-01,2020-06-30,WEEK,,,,,,,LS,2,,1,2,.,.,0,.,.,.\n",
        "SHIFTS,.,.,,,,,2020-01-01T06:00:00,2020-01-03T06:00:00,HOUR8,,,,RAMP,1,,.,3,GROWTH,DECAY,1,.,MAX,.\n",
        "OBSRUN,.,.,,,,,,,,3,99,4,TC,1,,0,5,.,.,0,0.7,.,.\n",
        "SALE1,.,.,,2020-11-27,,,,,,,,,POINT,1,DAY,0,3,.,.,0,.,.,.\n",
        "SALE2,.,.,,2021-11-26,,,,,,,,,POINT,1,DAY,0,3,.,.,0,.,.,.\n",
        "SALE3,.,.,,2022-11-25,,,,,,,,,POINT,1,DAY,0,3,.,.,0,.,.,.\n",
        "EASTERS,.,.,EASTER,,,,,,,,,,.,.,.,.,.,.,.,.,.,.,.\n",
        "MONDAYS,.,.,X1W2SEPYR,,,,,,,,,,.,.,.,.,.,.,.,.,.,.,.\n",
        "QUARTER,.,.,,2020-01-01,2024-12-31,QTR,,,,,,,LS,-1,,.,0,.,.,0,.,.,QTR\n",
        "SPRING,.,.,MARCH,,,,,,,,,,.,.,MONTH,.,.,.,.,.,.,.,.\n",
        "SPRING,.,.,APRIL,,,,,,,,,,.,.,MONTH,.,.,.,.,.,.,.,.\n",
        "LEAPDAYS,.,.,,2000-02-29,2040-02-29,YEAR4,,,,,,,.,.,.,.,.,.,.,.,.,.,.\n",
        "OUTAGE,.,.,,2020-03-10,2020-03-20,DAY,,,,,,,LS,1,,.,.,.,.,.,.,.,.\n",
        "LAUNCH,.,.,,2021-06-01,,,,,,,,,TR,1,,2,2,.,.,.,.,.,.\n",
        "FISCAL,.,.,,2019-07-01,2024-07-01,YEAR,,,,,,,.,.,.,.,.,.,.,.,.,.,.\n",
        "STRIKE,.,.,,2022-02-14,2022-02-18,WEEKDAY,,,,,,,.,.,.,.,.,.,.,.,.,.,.\n",
        "HALFYEAR,.,.,,2020-01-31,2022-07-31,SEMIYEAR,,,,,,,.,.,.,.,.,.,.,.,.,.,.\n",
        "DECADE,.,.,,2020-01-01,2030-01-01,YEAR10,,,,,,,.,.,.,.,.,.,.,.,.,.,.\n",
        "MIDMONTH,.,.,,2020-01-16,2020-06-16,SEMIMONTH,,,,,,,.,.,.,.,.,.,.,.,.,.,.\n",
        "TENS,.,.,,2020-01-05,2020-03-05,TENDAY,,,,,,,.,.,.,.,.,.,.,.,.,.,.\n",
        "LATEYEAR,.,.,,2019-12-31,2023-12-31,YEAR,,,,,,,.,.,.,.,.,.,.,.,.,.,.\n",
    };
    for (const char* row : kRows) csv += row;
    return csv;
}

void BM_ReadEventDataSet25(benchmark::State& state) {
    refhost::BoundHost bound;
    bound.host.data_sets().put_work_member("EVENTS", rows_of_25());
    bound.host.options()["EVENTDS"] = "(EVENTS NODEFAULTS)";
    std::int32_t events = 0;
    for (auto _ : state) {
        EventSet* set = create_eventds_set(nullptr);
        set->kind = EVENT_SET_EVENTDS;
        set->note_limit = -1;
        bind_event_variables(set);
        for (EventDataSetNode* node = set->statements.definition_inputs; node != nullptr; node = node->next) {
            read_event_data_set_once(set, node);
        }
        resolve_event_set(set);
        events = set->event_count;
        close_event_data_sets(set);
        destroy_event_set_pools(set);
    }
    state.counters["events"] = events;
}
BENCHMARK(BM_ReadEventDataSet25);

// One row's timing: a date range by MONTH over one year (12 values) and one by DAY over a
// year (366 values).
void BM_EventRowTiming(benchmark::State& state) {
    refhost::BoundHost bound;
    EventRow row{};
    reset_event_row(&row);
    row.start_date = 21929;  // 15 January 2020
    row.end_date = 22264;    // 15 December 2020
    const char* interval = state.range(0) == 0 ? "MONTH" : "DAY";
    std::memcpy(row.date_interval.text, interval, std::strlen(interval));
    row.date_interval.length = static_cast<std::int16_t>(std::strlen(interval));
    MemoryPool* pool = host_pool_create(0, 1024, 6);
    for (auto _ : state) {
        std::int32_t count = 0, kind = 0;
        double* values = nullptr;
        benchmark::DoNotOptimize(event_row_timing(&row, &count, &values, &kind, pool));
        free_pool_block(pool, values);
    }
    host_pool_destroy(pool);
    state.SetLabel(interval);
}
BENCHMARK(BM_EventRowTiming)->Arg(0)->Arg(1);

}  // namespace
