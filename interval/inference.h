// Inference of an interval from values: the interval by which one step leads from a first
// value to a second, the widest interval on whose boundaries three values sit alike, and
// the interval of an ascending series.
#pragma once

#include <cstdint>

#include "interval/interval_spec.h"

// What an inferred interval brings along: its default seasonal cycle and its recommended
// display format. Cleared by every inference routine and filled only on a fit.
struct IntervalAttributes {
    IntervalSpec cycle;               // default seasonal cycle (YEAR for MONTH)
    std::int32_t season_length;       // seasons in that cycle (12 for MONTH)
    std::int16_t format_width;        // long width of the recommended format
    std::int16_t format_name_length;  // meaningful characters of format_name
    char format_name[9];              // not terminated; zero past format_name_length
};

// IntervalInferenceStatus. Two-value and three-value inference answer 0 to 3; the series
// routines answer 0 to 2 (with their own meaning) and 10 to 30; the routines over a data
// set's variable (inference_variables.h) also 102 to 106.
enum IntervalInferenceStatus : int {
    INFER_FIT = 0,         // an interval fits (series: exactly, every pair one interval apart)
    INFER_NO_FIT = 1,      // no interval fits (series: it fits with gaps)
    INFER_MISSING = 2,     // a value is missing (series: no interval, or a pair does not fit)
    INFER_TOO_CLOSE = 3,   // a gap below one unit, or values outside the date range
    INFER_SERIES_GAPS = 1,
    INFER_SERIES_NONE = 2,
    INFER_SERIES_MISSING = 10,
    INFER_SERIES_DESCENDING = 20,
    INFER_SERIES_EQUAL = 21,
    INFER_SERIES_TOO_FEW = 30,
    INFER_BAD_DATA_SET_NAME = 102,   // empty, not libref.member or member, or a name too long
    INFER_DATA_SET_NOT_OPENED = 103,
    INFER_BAD_VARIABLE = 104,        // no name, no such variable, or its attributes unreadable
    INFER_NOT_NUMERIC = 105,
    INFER_READ_FAILED = 106,         // a row or a value could not be read
};

// The interval that steps from `first` to `second` (ascending values of the domain
// domain[0]: 'd' dates, 's' datetimes, 'o' observation numbers), keeping the first value's
// position inside its interval. Attributes may be null.
int guess_interval_of_two_values(double first, double second, const char* domain,
                                 IntervalSpec* interval, IntervalAttributes* attributes);

// Completes *candidate with a multiplier and a shift (counted in *base) and proves that one
// step from first lands on second: 0 accepted, 1 rejected. The candidate keeps what was
// written into it, also after a rejection.
int check_interval_candidate(IntervalSpec* candidate, const IntervalSpec* base, double first,
                             double second);

// The widest interval on whose boundaries x, y and z sit in the same position.
int guess_interval(double x, double y, double z, IntervalSpec* interval,
                   IntervalAttributes* attributes);

// The date intervals tried on x, y and z (mode 0 dates, 1 datetimes): 0 when one fits, 1
// when none does.
int guess_interval_date_part(int mode, double x, double y, double z, IntervalSpec* interval);

// Completes *candidate with a multiplier and a shift (counted in *base, whose steps the
// candidate holds `units` of) fitting x, y and z: 1 when it fits, 0 otherwise.
int fit_interval_to_three_values(IntervalSpec* candidate, const IntervalSpec* base, int units,
                                 double x, double y, double z);

// The interval of an ascending series of `count` values; see IntervalInferenceStatus.
int guess_interval_of_values(const double* values, int count, IntervalSpec* interval,
                             IntervalAttributes* attributes);

// Checks a series against a given interval: 0 exact, 1 with gaps, 2, 10, 20 or 21.
int check_values_against_interval(const double* values, int count, const IntervalSpec* interval);
