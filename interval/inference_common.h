// What two-value and three-value inference share: candidates parsed from literal names,
// digits appended to a candidate's name, and the attributes of a fit.
#pragma once

#include <cmath>
#include <cstdint>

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

}  // namespace inference
