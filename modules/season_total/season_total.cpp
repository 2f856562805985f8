// INTSEAS(interval, [seasonality]): the number of seasons in the interval's cycle, for
// example 12 for MONTH and 7 for DAY; with a seasonality, the number of seasons in that
// cycle (given as a season count or as an interval name). MISSING when there is no cycle.
#include "frame/module_entry.h"
#include "interval/interval_names.h"
#include "interval/seasonal.h"
#include "modules/common/interval_module.h"

namespace {

CallStatus intseas(FunctionCall* call, void* result_place) {
    auto* result = static_cast<double*>(result_place);
    *result = MISSING;

    const CutText name = cut_first_word_after_blanks(text_argument(call, 0));
    IntervalSpec interval{};
    if (parse_interval_name(name.text, name.length, &interval) != NAME_OK) {
        flag_argument(call, 0);
        return CALL_ARG_INVALID;
    }
    SeasonalIntervalSpec record = seasonal_of(interval);
    SeasonalIntervalSpec* cycle = take_seasonal_cycle_block();
    // Out of memory: the error is raised; the result stays MISSING.
    if (cycle == nullptr) return CALL_OK;
    record.cycle = cycle;

    std::int32_t seasons = 0;
    if (call->arg_count >= 2 && !read_seasonality_argument(call, 1, cycle, &seasons)) {
        give_back_seasonal_cycle_block(cycle);
        return CALL_ARG_INVALID;
    }
    // The cycle block is at once the requested cycle and the record's cycle.
    if (resolve_seasonality(&record, 0.0, &cycle->spec, &seasons) == CYCLE_FOUND) {
        *result = record.season_count;
    }
    release_seasonal_table(&record);
    give_back_seasonal_cycle_block(cycle);
    return CALL_OK;
}

void* registration_handler(int kind) { return interval_module_registration(kind, ROW_INTSEAS, &intseas); }

}  // namespace

MCN_MODULE_RECORD("INTSEAS", 0x1D5A0103u, &registration_handler);
