// The season index engine of INTCINDEX and INTINDEX: the 0-based position of the interval
// holding a value within its cycle (the month within its year, the week within its year,
// a custom period's SEASON), and of the run of consecutive periods that follows it.
#pragma once

#include <cstdint>

#include "frame/missing.h"
#include "interval/custom_periods.h"
#include "interval/interval_spec.h"
#include "interval/seasonal.h"

// Results of season_indices and season_indices_cached.
enum SeasonIndexStatus : int {
    SEASON_INDICES_WRITTEN = 0,
    SEASON_INDICES_DEGENERATE = 1,  // no usable cycle: every index is 0
    SEASON_INDICES_ERROR = -1,
};

// Modes (argument a) below 0: the cycle is the interval scaled by the seasonality, or the
// indices are not wrapped at the seasonality (season_indices_cached only). A mode of 0 or
// more is the index given to a week that repeats its neighbour's (the 53rd of a year).
inline constexpr std::int32_t SEASON_MODE_SCALED = -2;
inline constexpr std::int32_t SEASON_MODE_UNWRAPPED = -3;

// The indices of the `count` periods from the one holding x into indices[0..count).
// *seasonality: the requested number of seasons (negative: the cycle's own count, which is
// then written back when the cycle has 2 or more seasons).
int season_indices(const IntervalSpec* interval, double x, std::int32_t a, std::int32_t count,
                   std::int32_t* indices, std::int32_t* seasonality);

// The same on a seasonal record whose cycle may already be settled (its cycle record with
// its season count is then used as it is).
int season_indices_cached(SeasonalIntervalSpec* s, double x, std::int32_t a, std::int32_t count,
                          std::int32_t* indices, std::int32_t* seasonality);

// The 0-based season index of a custom period's SEASON value, as the period engine gives
// it (usable_season: finite and within -2147483647 to 2147483647 once truncated).
inline std::int32_t custom_season_index(double season) {
    return static_cast<std::int32_t>(std::int64_t{double_to_int32(season)} - 1);
}

// Visits the SEASON of each of the `count` custom periods from the one x names (.F: the
// first period) in order: visit(i, season), with MISSING for a period without one, until
// visit answers false.
template <class Visit>
void visit_custom_period_seasons(SeasonalIntervalSpec* record, double x, std::int32_t count, Visit visit) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (!visit(i, advance_custom_season(record, x, i))) return;
    }
}

// Whether a custom interval has seasons (its largest SEASON is 2 or more). Its degenerate
// run of indices then stands for a period without a season, which has no index, where an
// interval without seasons has every index 0.
bool custom_interval_has_seasons(const IntervalSpec& interval);

// The count of whole periods of a civil MONTH, QTR, SEMIYEAR or YEAR interval from the
// first of them that begins in the cycle period (of such a kind) holding x, up to the one
// holding x, from one split of x's day: the same count as stepping to the cycle's start,
// to the interval's first start in it and counting with the engine. False when the
// kinds, domains or values are outside what it treats (the engine is then asked).
bool civil_month_cycle_count(const IntervalSpec* interval, const IntervalSpec* cycle, double x,
                             std::int64_t* counted);

// A row of seasons + extra - 1 seasonal dummy values for the season `index` of x: 1 in the
// season's column, none for the last season (the reference) unless extra is given, and
// for the 53rd week of WEEK the shares of that week in this year's last and the next
// year's first week (*fraction caches the share between calls; NaN asks for it).
void seasonal_dummy_row(const IntervalSpec* interval, std::int32_t index, double x, std::int32_t seasons,
                        std::int32_t extra, double* row, double* fraction);
