// INTSEAS(interval, [seasonality]): the number of seasons in the interval's cycle, for
// example 12 for MONTH and 7 for DAY; with a seasonality, the number of seasons in that
// cycle (given as a season count or as an interval name). MISSING when there is no cycle.
#include "frame/module_entry.h"
#include "interval/seasonal.h"
#include "modules/common/interval_module.h"

namespace {

CallStatus intseas(FunctionCall* call, void* result_place) {
    auto* result = static_cast<double*>(result_place);
    *result = MISSING;

    IntervalSpec interval{};
    if (!parse_interval_argument(call, 0, cut_first_word_after_blanks(text_argument(call, 0)), &interval)) {
        return CALL_ARG_INVALID;
    }
    SeasonalWithCycleBlock seasonal(interval);
    // Out of memory: the error is raised; the result stays MISSING.
    if (!seasonal.taken()) return CALL_OK;

    std::int32_t seasons = 0;
    if (call->arg_count >= 2 && !read_seasonality_argument(call, 1, seasonal.cycle(), &seasons)) {
        return CALL_ARG_INVALID;
    }
    // The cycle block is at once the requested cycle and the record's cycle.
    if (resolve_seasonality(&seasonal.record, 0.0, &seasonal.cycle()->interval_record, &seasons) == CYCLE_FOUND) {
        *result = seasonal.record.season_count;
    }
    return CALL_OK;
}

void* registration_handler(int kind) { return interval_module_registration(kind, ROW_INTSEAS, &intseas); }

}  // namespace

MCN_MODULE_RECORD("INTSEAS", 0x1D5A0103u, &registration_handler);
