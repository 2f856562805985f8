// PLACEHOLDERS for custom-interval arithmetic (see custom_hooks.h): every answer is MISSING
// until custom intervals are built.
#include "interval/custom_hooks.h"

#include "frame/missing.h"

double advance_custom_begin(const IntervalSpec*, double, double) { return MISSING; }
double advance_custom_end(const IntervalSpec*, double, double) { return MISSING; }
double count_custom_periods(const IntervalSpec*, double, double) { return MISSING; }
double custom_season_count(SeasonalIntervalSpec*, double) { return MISSING; }
double advance_custom_season(SeasonalIntervalSpec*, double, double) { return MISSING; }
