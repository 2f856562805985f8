// INTINDEX(interval, value, [seasonality]): the 1-based season of the value within the
// cycle of the interval (the month of the year for MONTH, the weekday for DAY), the cycle
// given by a number of seasons or an interval name, or the interval's own.
#include "frame/module_entry.h"
#include "interval/seasonal.h"
#include "modules/common/interval_module.h"
#include "modules/common/season_indices.h"

namespace {

CallStatus intindex(FunctionCall* call, void* result_place) {
    auto* result = static_cast<double*>(result_place);
    // Every path out, an allocation failure included, leaves MISSING unless an index is found.
    *result = MISSING;
    IntervalSpec interval{};
    double x = 0;
    // INTINDEX reports a missing value as invalid.
    if (const CallStatus status = read_interval_and_value(call, &interval, &x, CALL_ARG_INVALID); status != CALL_OK)
        return status;

    SeasonalWithCycleBlock seasonal(interval);
    // Out of memory: the error is raised; the result stays MISSING.
    if (!seasonal.taken()) return CALL_OK;
    SeasonalIntervalSpec& record = seasonal.record;
    SeasonalIntervalSpec* cycle_block = seasonal.cycle();
    std::int32_t seasons = 0;
    if (call->arg_count >= 3 && !read_seasonality_argument(call, 2, cycle_block, &seasons)) return CALL_ARG_INVALID;

    std::int32_t* indices = take_index_array(1);
    if (indices == nullptr) return CALL_OK;

    // The cycle block is both the requested cycle and the record's cycle: the request is
    // read from it before the cycle is written there.
    std::int32_t s = 1;
    if (resolve_seasonality(&record, 0.0, &cycle_block->interval_record, &seasons) == 0) s = record.season_count;
    int r;
    switch (interval.kind) {
    case KIND_WEEKV:
        r = season_indices(&interval, x, cycle_block->interval_record.kind == KIND_YEARV ? s - 1 : SEASON_MODE_SCALED, 1,
                           indices, &s);
        break;
    case KIND_WEEK:
        r = season_indices(&interval, x, cycle_block->interval_record.kind == KIND_YEAR ? 0 : SEASON_MODE_SCALED, 1,
                           indices, &s);
        break;
    case KIND_CUSTOM:
        s = -1;
        r = season_indices(&interval, x, 0, 1, indices, &s);
        break;
    default:
        r = season_indices_cached(&record, x, SEASON_MODE_UNWRAPPED, 1, indices, &s);
        break;
    }
    // A custom interval with seasons has no index for a period without a SEASON (before or
    // after its data, or a row whose SEASON is missing); without seasons every index is 0.
    // The engine wrote back a season count of 2 or more when there are seasons, except for
    // observation intervals, which it gives no cycle: those are asked.
    const bool no_season = interval.kind == KIND_CUSTOM && r == SEASON_INDICES_DEGENERATE &&
                           (s >= 2 || (interval.domain == DOMAIN_OBS && custom_interval_has_seasons(interval)));
    if (r != SEASON_INDICES_ERROR && !no_season) *result = indices[0] + 1.0;
    give_back_index_array(indices);
    return CALL_OK;
}

void* registration_handler(int kind) { return interval_module_registration(kind, ROW_INTINDEX, &intindex); }

}  // namespace

MCN_MODULE_RECORD("INTINDEX", 0x1D5A0102u, &registration_handler);
