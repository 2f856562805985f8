// What the inference routines share: candidates parsed from literal names, digits appended
// to a candidate's name, the attributes of a fit, and the value-by-value scan and pair test
// of a series (the array routines and the data-set routines read their values alike).
#pragma once

#include <cmath>
#include <cstdint>

#include "frame/calendar.h"
#include "frame/missing.h"
#include "interval/inference.h"
#include "interval/interval_spec.h"

namespace inference {

// The names the inference tries.
enum CandidateId : int {
    CANDIDATE_OBS,
    CANDIDATE_SECOND,
    CANDIDATE_MINUTE,
    CANDIDATE_HOUR,
    CANDIDATE_DAY,
    CANDIDATE_WEEKDAY,
    CANDIDATE_WEEKDAY56W,
    CANDIDATE_WEEKDAY1W,
    CANDIDATE_WEEKDAY7W,
    CANDIDATE_WEEK,
    CANDIDATE_TENDAY,
    CANDIDATE_SEMIMONTH,
    CANDIDATE_MONTH,
    CANDIDATE_QTR,
    CANDIDATE_SEMIYEAR,
    CANDIDATE_YEAR,
    CANDIDATE_COUNT,
};

// The weekday intervals tried after the day intervals, in order; they are also tried on a
// series whose plain day or observation interval fits with gaps.
inline constexpr CandidateId WEEKDAY_VARIANTS[] = {CANDIDATE_WEEKDAY, CANDIDATE_WEEKDAY56W, CANDIDATE_WEEKDAY1W,
                                                   CANDIDATE_WEEKDAY7W};

// The record of a candidate, with the DT prefix when `datetime`, built at compile time.
const IntervalSpec& candidate(CandidateId id, bool datetime = false);

// The working week of a candidate (WEEKDAY and its variants): its working days per week
// and the working days among the first 0 to 6 days after a Friday, as working_day_number
// counts them; the same for both forms.
struct WorkingWeek {
    int workdays;
    int after_friday[7];
};
const WorkingWeek& working_week(CandidateId id);

// The record of a built-in name, with the DT prefix when `datetime` (never fails for the
// literal names the inference uses; any other name is parsed).
IntervalSpec candidate(const char* name, bool datetime = false);

// Appends the digits of value, after `separator` when that is not 0, to the candidate's
// name. A value that is not a positive 32-bit integer, or digits that would make the name
// longer than its field holds, are refused (false) and leave the name as it was.
bool append_number(IntervalSpec* interval, char separator, double value);

// Sets the multiplier from a count of candidate intervals (appending its digits when above
// 1) and the shift index from an offset in base units (appending "." and offset + 1 when
// not 0). False when either does not fit the record.
bool set_multiplier(IntervalSpec* interval, double count);
bool set_shift(IntervalSpec* interval, double offset);

// The result of no fit: domain 'u', kind NONE, multiplier 1, everything else zero.
void set_no_fit(IntervalSpec* interval);

// Fills the attributes of a fit at `value`: the default cycle and the recommended format.
void fill_attributes(const IntervalSpec* interval, double value, IntervalAttributes* attributes);

// Whole numbers: q is whole when (q + 1e-9) - floor(q + 1e-9) <= 1e-6 (strict: < 1e-6).
inline bool is_whole(double q) {
    const double shifted = q + 1e-9;
    return shifted - std::floor(shifted) <= 1e-6;
}
inline bool is_whole_strict(double q) {
    const double shifted = q + 1e-9;
    return shifted - std::floor(shifted) < 1e-6;
}

// The day a value is counted on by the plain DAY and WEEKDAY counts: the floored value (for
// datetimes the day of the floored second); false for a value that cannot be counted or a
// day outside the calendar.
inline bool counting_day(double value, bool datetime, std::int64_t* day) {
    constexpr double kLargestMagnitude = 1.3407807929942597e152;
    if (is_not_finite(value) || std::fabs(value) > kLargestMagnitude) return false;
    double floored = std::floor(value);
    if (datetime) floored = std::floor(floored / 86400);
    if (!(floored >= FIRST_VALID_DAY && floored <= LAST_VALID_DAY)) return false;
    *day = static_cast<std::int64_t>(floored);
    return true;
}

// zintck2 of q from a to b, the plain DAY, DTDAY, WEEKDAY and DTWEEKDAY records (multiplier
// 1, no shift) counted directly from day numbers: the inference counts days and working
// days for every value and candidate.
double count_intervals(const IntervalSpec& q, double a, double b);

// The order tests of a series, value by value: a missing value 10, from the second value on
// a value below the one before it 20 and an equal one 21; otherwise 0. `previous` is null
// for the first value.
inline int series_order_status(const double* previous, double value) {
    if (is_not_finite(value)) return INFER_SERIES_MISSING;
    if (previous != nullptr && value < *previous) return INFER_SERIES_DESCENDING;
    if (previous != nullptr && value == *previous) return INFER_SERIES_EQUAL;
    return INFER_FIT;
}

// The scan that finds the triple to guess from: the order tests, and from the third value on
// the triple of consecutive values whose span from its first to its last value is the
// smallest (a later triple replaces it only when strictly smaller, so the earliest of equal
// spans wins).
struct SeriesScan {
    std::int64_t count = 0;  // values scanned
    double last[2] = {};     // the two values before the next one, the latest second
    double triple[3] = {};   // the closest triple, once count >= 3
};

// Scans the next value: its order status (0 while the series is ascending and known).
int scan_series_value(SeriesScan* scan, double value);

// The pair test of a series against an interval, value by value: every value of a weekday
// interval (kind WEEKDAY) must be a working day (a value above 86400 under domain 'd' is not
// a date), and each value must lie at least one interval after the one before it; more
// than one interval marks a gap.
struct SeriesCheck {
    const IntervalSpec* interval = nullptr;
    double previous = 0;
    bool started = false;  // a value was checked
    bool gaps = false;     // some pair is more than one interval apart
};

inline SeriesCheck series_check(const IntervalSpec* interval) {
    SeriesCheck check;
    check.interval = interval;
    return check;
}

// Whether a series whose guessed interval fits with gaps tries the weekday variants: the
// guess is a day or observation interval with multiplier 1.
inline bool tries_weekday_variants(const IntervalSpec& guessed) {
    return (guessed.kind == KIND_OBS || guessed.kind == KIND_DAY) && guessed.multiplier == 1;
}

// The weekday variant the series verified against becomes the result, its attributes
// refilled at `first` (the first value of the triple): status 1 with gaps, 0 without.
int take_weekday_variant(IntervalSpec* interval, const IntervalSpec& variant, bool gaps, double first,
                         IntervalAttributes* attributes);

// Whether w is a working day of the weekday interval: its weekday interval starts where its
// day does (a value above 86400 under domain 'd' is no date).
bool on_working_day(const IntervalSpec& interval, double w);

// Checks the next value: 0 while the series holds; INFER_SERIES_NONE (2) for a value that is
// no working day of a weekday interval or a pair less than one interval apart;
// `missing_status` for a pair whose count is missing.
int check_series_value(SeriesCheck* check, double value, int missing_status);

}  // namespace inference
