// Custom-interval arithmetic as the advance and count routines reach it: on a bare
// interval record, each works on a temporary seasonal record holding the interval and
// gives back any table it loaded before returning.
#pragma once

#include "interval/interval_spec.h"

struct SeasonalIntervalSpec;

// Begin of the custom period n periods after the one holding start.
double advance_custom_begin(const IntervalSpec* interval, double start, double n);
// End of the custom period n periods after the one holding start.
double advance_custom_end(const IntervalSpec* interval, double start, double n);
// Begin of the custom period holding x when that period is one of the data's own
// (custom_periods.h; the open last period of rows without END only with `open_end`);
// MISSING otherwise.
double custom_period_begin_in_data(const IntervalSpec* interval, double x, bool open_end);
// Number of custom period boundaries from a to b.
double count_custom_periods(const IntervalSpec* interval, double a, double b);
// Number of seasons of a custom interval (the largest SEASON of its periods), or MISSING;
// the value plays no part. May cache the interval's table in record->custom_table.
double custom_season_count(SeasonalIntervalSpec* record, double value);
