// INTINDEX(interval, value, [seasonality]): the 1-based season of the value within the
// cycle of the interval (the month of the year for MONTH, the weekday for DAY), the cycle
// given by a number of seasons or an interval name, or the interval's own.
#include "frame/module_entry.h"
#include "interval/custom_hooks.h"
#include "interval/interval_names.h"
#include "interval/seasonal.h"
#include "modules/common/interval_module.h"
#include "modules/common/season_indices.h"

namespace {

// Reads argument 3 into the requested count or the cycle block's interval. False when it
// is rejected (flagged).
bool read_seasonality(FunctionCall* call, std::int32_t* seasons, SeasonalIntervalSpec* cycle_block) {
    if ((call->args[2].type & 0xFB) == SLOT_NUMERIC) {
        *seasons = seasonality_of(numeric_argument(call, 2));
        if (*seasons >= 1) return true;
    } else {
        const CutText name = cut_first_word_after_blanks(text_argument(call, 2));
        IntervalSpec requested{};
        if (parse_interval_name(name.text, name.length, &requested) == NAME_OK) {
            if (name.length > 0) cycle_block->interval_record = requested;
            return true;
        }
    }
    flag_argument(call, 2);
    return false;
}

CallStatus intindex(FunctionCall* call, void* result_place) {
    auto* result = static_cast<double*>(result_place);
    // Every path out, an allocation failure included, leaves MISSING unless an index is found.
    *result = MISSING;
    IntervalSpec interval{};
    double x = 0;
    // INTINDEX reports a missing value as invalid.
    if (const CallStatus status = read_interval_and_value(call, &interval, &x, CALL_ARG_INVALID); status != CALL_OK)
        return status;

    auto* cycle_block = static_cast<SeasonalIntervalSpec*>(take_cycle_block(sizeof(SeasonalIntervalSpec)));
    if (cycle_block == nullptr) return CALL_OK;
    SeasonalIntervalSpec record = seasonal_of(interval);
    record.cycle = cycle_block;
    std::int32_t seasons = 0;
    if (call->arg_count >= 3 && !read_seasonality(call, &seasons, cycle_block)) {
        give_back_cycle_block(cycle_block);
        return CALL_ARG_INVALID;
    }

    std::int32_t* indices = take_index_array(1);
    if (indices == nullptr) {
        give_back_cycle_block(cycle_block);
        return CALL_OK;
    }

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
    if (r != SEASON_INDICES_ERROR) *result = indices[0] + 1.0;

    release_seasonal_table(&record);
    release_seasonal_table(cycle_block);
    give_back_index_array(indices);
    give_back_cycle_block(cycle_block);
    return CALL_OK;
}

void* registration_handler(int kind) { return interval_module_registration(kind, ROW_INTINDEX, &intindex); }

}  // namespace

MCN_MODULE_RECORD("INTINDEX", 0x1D5A0102u, &registration_handler);
