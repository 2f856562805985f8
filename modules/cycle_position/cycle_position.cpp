// INTCINDEX(interval, value): the 1-based position of the value's cycle period within the
// cycle of that cycle (for HOUR, whose cycle is the day, the day's position in its week);
// for a custom interval, the number of its cycles from the first period of its data.
#include "frame/module_entry.h"
#include "interval/custom_hooks.h"
#include "interval/custom_periods.h"
#include "interval/interval_names.h"
#include "interval/seasonal.h"
#include "modules/common/interval_module.h"
#include "modules/common/season_indices.h"

namespace {

// .F: the first period of a custom interval.
constexpr double MISSING_F = missing_letter('F');

// Custom intervals: 1 plus the number of times the seasons of the periods from the first
// one to x's wrap around. A value before the first period, or outside the periods, has no
// cycle (MISSING); so has a value whose period has no SEASON in an interval with seasons
// (after the last END, or a row whose SEASON is missing). A period without a SEASON before
// x's is passed over: the seasons on either side of it tell whether they wrapped.
void custom_cycle_index(const IntervalSpec& interval, double x, double* result) {
    SeasonalIntervalSpec record = seasonal_of(interval);
    const double n = count_custom_periods(&record, MISSING_F, x);
    const bool counted = !is_not_finite(n) && n >= 0 && n + 1 <= static_cast<double>(MAX_INDEX_ENTRIES);
    // An interval of fewer than two seasons (the count its default cycle takes) has every
    // period's index 0, so no season wraps: its first cycle, without building the indices.
    const double seasons = counted ? custom_season_count(&record, 0) : MISSING;
    release_seasonal_table(&record);
    if (!counted) return;
    if (is_not_finite(seasons) || seasons <= 1) {
        *result = 1;
        return;
    }
    const std::int32_t entries = static_cast<std::int32_t>(n) + 1;
    std::int32_t* indices = take_index_array(entries);
    if (indices == nullptr) return;
    std::int32_t seasonality = -1;
    const int run = season_indices(&interval, MISSING_F, 0, entries, indices, &seasonality);
    double wraps = 0;
    if (run == SEASON_INDICES_WRITTEN) {
        for (std::int32_t i = 1; i < entries; ++i) wraps += indices[i] < indices[i - 1] ? 1 : 0;
        *result = 1 + wraps;
    } else if (run == SEASON_INDICES_DEGENERATE && interval.domain != DOMAIN_OBS) {
        // Some period of the run has no SEASON (observation intervals have no cycle at all).
        bool has_previous = false, own_season = false;
        std::int32_t previous = 0;
        record = seasonal_of(interval);
        visit_custom_period_seasons(&record, MISSING_F, entries, [&](std::int32_t, double season) {
            own_season = !is_not_finite(season);
            if (!own_season) return true;
            const std::int32_t index = custom_season_index(season);
            if (has_previous && index < previous) ++wraps;
            previous = index;
            has_previous = true;
            return true;
        });
        release_seasonal_table(&record);
        if (own_season) *result = 1 + wraps;
    }
    give_back_index_array(indices);
}

CallStatus intcindex(FunctionCall* call, void* result_place) {
    auto* result = static_cast<double*>(result_place);
    *result = MISSING;
    IntervalSpec interval{};
    double x = 0;
    if (const CallStatus status = read_interval_and_value(call, &interval, &x, CALL_ARG_MISSING); status != CALL_OK)
        return status;
    if (interval.kind == KIND_CUSTOM) {
        custom_cycle_index(interval, x, result);
        return CALL_OK;
    }

    std::int32_t* indices = take_index_array(1);
    if (indices == nullptr) return CALL_OK;
    // The cycle of the interval, and that cycle's own number of seasons.
    IntervalSpec cycle{};
    std::int32_t n = 0;
    int status = default_season_cycle(&interval, 0.0, &cycle, &n);
    if (n > 0) {
        IntervalSpec cycle_of_cycle{};
        status = default_season_cycle(&cycle, 0.0, &cycle_of_cycle, &n);
    }
    if (status != 0) n = 1;
    std::int32_t seasonality = n;
    if (season_indices(&cycle, x, 0, 1, indices, &seasonality) != SEASON_INDICES_ERROR) {
        *result = indices[0] + 1.0;
    }
    give_back_index_array(indices);
    return CALL_OK;
}

void* registration_handler(int kind) { return interval_module_registration(kind, ROW_INTCINDEX, &intcindex); }

}  // namespace

MCN_MODULE_RECORD("INTCINDEX", 0x1D5A0101u, &registration_handler);
