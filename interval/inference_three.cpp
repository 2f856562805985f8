// Inference from three and more values. A candidate is proved by counting: both gaps are
// whole numbers of the candidate, the larger a whole multiple of the smaller, and the
// values sit at the same offset inside their intervals. Candidates go from the coarsest to
// the finest, so the first accepted is the widest that fits.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/calendar.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "interval/arith_common.h"
#include "interval/inference.h"
#include "interval/inference_common.h"
#include "interval/interval_arith.h"

using inference::candidate;
using inference::count_intervals;
using inference::CandidateId;
using inference::is_whole;

namespace {

struct Three {
    double x, y, z;
};

// Whether the offsets of the three values inside their intervals of p, counted in q, are
// valid (not missing, below the limit, whole) and equal; *valid tells the first part.
bool equal_offsets(const IntervalSpec& q, const double (&starts)[3], const Three& v, double limit,
                   bool* valid) {
    const double values[3] = {v.x, v.y, v.z};
    double offsets[3];
    *valid = true;
    for (int i = 0; i < 3; ++i) {
        offsets[i] = count_intervals(q, starts[i], values[i]);
        if (is_not_finite(offsets[i]) || !(offsets[i] < limit) || !is_whole(offsets[i])) *valid = false;
    }
    return *valid && std::floor(offsets[0]) == std::floor(offsets[1]) &&
           std::floor(offsets[1]) == std::floor(offsets[2]);
}

// Alignment of the three values to intervals starting at `starts`, with offsets counted in
// q below the limit: each is its interval's start, or the starts ascend and the offsets are
// valid and equal. *offsets_valid tells whether the starts ascended with valid offsets
// (equal or not).
bool aligned_to_starts(const double (&starts)[3], const IntervalSpec& q, const Three& v, double limit,
                       bool* offsets_valid = nullptr) {
    if (offsets_valid != nullptr) *offsets_valid = false;
    if (starts[0] == v.x && starts[1] == v.y && starts[2] == v.z) return true;
    if (!(starts[0] < starts[1] && starts[1] < starts[2])) return false;
    bool valid = false;
    const bool equal = equal_offsets(q, starts, v, limit, &valid);
    if (offsets_valid != nullptr) *offsets_valid = valid;
    return equal;
}

// The same for the intervals of p that hold the values.
bool aligned(const IntervalSpec& p, const IntervalSpec& q, const Three& v, double limit,
             bool* offsets_valid = nullptr) {
    const double starts[3] = {zintnx2(&p, v.x, 0), zintnx2(&p, v.y, 0), zintnx2(&p, v.z, 0)};
    return aligned_to_starts(starts, q, v, limit, offsets_valid);
}

// The starts of the month, the half month and the ten days that hold each value, as zintnx2
// gives them for MONTH, SEMIMONTH and TENDAY (their DT forms for datetimes), from one split
// of each value's day by the host's date service: the days of a month follow one another,
// so a start is the day less the days that lie before it in its period. False when a day
// is outside the calendar or the host cannot split it; the caller then asks zintnx2.
//
// With them come the starts of the next month and of the next day, as zintnx2 steps MONTH
// and DAY by one from each value: the next month begins after the days of the value's
// month in the modules' calendar, which the host's date service shares. A start past the
// calendar's last day is MISSING, as zintnx2 gives it.
struct PeriodStarts {
    double month[3];
    double semimonth[3];
    double tenday[3];
    double next_month[3];
    double next_day[3];
    // The same starts as day numbers (the next month's where it is in the calendar).
    std::int64_t month_day[3];
    std::int64_t semimonth_day[3];
    std::int64_t tenday_day[3];
    std::int64_t next_month_day[3];
    // Each value's day, and whether the value is where its DAY (DTSECOND) interval starts.
    std::int64_t day[3];
    bool whole[3];
};

bool period_starts(bool datetime, const Three& v, PeriodStarts* out) {
    const double values[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i) {
        if (is_not_finite(values[i])) return false;
        const double start = std::floor(values[i] + 1e-12);
        const double day = datetime ? std::floor(start / 86400.0) : start;
        if (!(day >= FIRST_VALID_DAY && day <= LAST_VALID_DAY)) return false;
        int month = 0, mday = 0, year = 0;
        if (host_date_to_mdy(&month, &mday, &year, day) != 0 || mday < 1 || mday > 31) return false;
        if (month < 1 || month > 12) return false;
        const std::int64_t first = static_cast<std::int64_t>(day) - (mday - 1);
        const std::int64_t semimonth = first + (mday > 15 ? 15 : 0);
        const std::int64_t tenday = first + (mday > 20 ? 20 : mday > 10 ? 10 : 0);
        const std::int64_t next_month = first + days_in_month(year, month);
        const double unit = datetime ? 86400.0 : 1.0;
        out->day[i] = static_cast<std::int64_t>(day);
        out->whole[i] = start == values[i];
        out->month_day[i] = first;
        out->semimonth_day[i] = semimonth;
        out->tenday_day[i] = tenday;
        out->next_month_day[i] = next_month;
        out->month[i] = static_cast<double>(first) * unit;
        out->semimonth[i] = static_cast<double>(semimonth) * unit;
        out->tenday[i] = static_cast<double>(tenday) * unit;
        out->next_month[i] = next_month <= LAST_VALID_DAY ? static_cast<double>(next_month) * unit : MISSING;
        out->next_day[i] = day + 1 <= LAST_VALID_DAY ? (day + 1) * unit : MISSING;
    }
    return true;
}

// The day numbers of the three values as count_intervals takes them for DAY (DTDAY)
// (inference::counting_day). The days between two values, and between a
// value and a period start in the calendar, are their differences.
struct CountDays {
    std::int64_t day[3];
    bool valid[3];
};

CountDays count_days(bool datetime, const Three& v, const PeriodStarts* split) {
    const double values[3] = {v.x, v.y, v.z};
    CountDays days{};
    for (int i = 0; i < 3; ++i) {
        if (split != nullptr && split->whole[i]) {
            // A whole value floors to itself: its day is the one the split took.
            days.day[i] = split->day[i];
            days.valid[i] = true;
            continue;
        }
        days.valid[i] = inference::counting_day(values[i], datetime, &days.day[i]);
    }
    return days;
}

// Alignment to periods that start on the days `start_days` (at `starts` in the values'
// units), with offsets counted in days: aligned_to_starts with the offsets as differences
// of day numbers.
bool aligned_to_start_days(const double (&starts)[3], const std::int64_t (&start_days)[3], const CountDays& days,
                           const Three& v, std::int64_t limit, bool* offsets_valid = nullptr) {
    if (offsets_valid != nullptr) *offsets_valid = false;
    if (starts[0] == v.x && starts[1] == v.y && starts[2] == v.z) return true;
    if (!(starts[0] < starts[1] && starts[1] < starts[2])) return false;
    std::int64_t offsets[3] = {};
    bool valid = true;
    for (int i = 0; i < 3; ++i) {
        offsets[i] = days.day[i] - start_days[i];
        if (!days.valid[i] || !(offsets[i] < limit)) valid = false;
    }
    if (offsets_valid != nullptr) *offsets_valid = valid;
    return valid && offsets[0] == offsets[1] && offsets[1] == offsets[2];
}

// The month ends on days: each value the last day of its month, or the days from each
// value to the next month's start ascending, valid and equal.
bool aligned_to_month_end_days(const PeriodStarts& starts, const CountDays& days) {
    bool last_days = true;
    for (int i = 0; i < 3; ++i) {
        if (is_not_finite(starts.next_month[i]) || starts.next_month[i] != starts.next_day[i]) last_days = false;
    }
    if (last_days) return true;
    const double(&ends)[3] = starts.next_month;
    if (!(ends[0] < ends[1] && ends[1] < ends[2])) return false;
    std::int64_t counts[3];
    for (int i = 0; i < 3; ++i) {
        counts[i] = starts.next_month_day[i] - days.day[i];
        if (!days.valid[i] || !(counts[i] < 31)) return false;
    }
    return counts[0] == counts[1] && counts[1] == counts[2];
}

// Counts of a base interval between the values, x to y and y to z, taken once and shared
// by every candidate that is fitted against that base.
struct BaseCounts {
    double first, second;
};

// count_intervals of plain DAY (DTDAY) from value i to value j, from their day numbers.
double days_between(const CountDays& days, int i, int j) {
    if (!days.valid[i] || !days.valid[j]) return MISSING;
    return static_cast<double>(days.day[j] - days.day[i]);
}

// count_intervals of a plain weekday interval (multiplier 1, no shift) from x to y and from y to
// z: the differences of their working-day numbers (working_day_number), from the weeks and
// the days after a Friday of the three days, taken once for every weekday interval.
struct WeekPositions {
    std::int64_t week[3];
    int rest[3];
};

WeekPositions week_positions(const CountDays& days) {
    WeekPositions positions{};
    for (int i = 0; i < 3; ++i) {
        positions.week[i] = floor_div(days.day[i], 7);
        positions.rest[i] = static_cast<int>(days.day[i] - 7 * positions.week[i]);
    }
    return positions;
}

BaseCounts working_day_counts(CandidateId id, const CountDays& days, const WeekPositions& positions) {
    const inference::WorkingWeek& week = inference::working_week(id);
    std::int64_t numbers[3];
    for (int i = 0; i < 3; ++i) numbers[i] = week.workdays * positions.week[i] + week.after_friday[positions.rest[i]];
    const auto between = [&](int i, int j) {
        if (!days.valid[i] || !days.valid[j] || week.workdays == 0) return MISSING;
        return static_cast<double>(numbers[j] - numbers[i]);
    };
    return {between(0, 1), between(1, 2)};
}

BaseCounts counts_of(const IntervalSpec& base, const Three& v) {
    return {count_intervals(base, v.x, v.y), count_intervals(base, v.y, v.z)};
}

// A quick test of two counts of one unit: false only where the whole-number tests of
// fit_with_counts reject them. For whole counts, the smaller from 1 to 100000 and the
// larger at most 2^30, the ratio is a whole number when one divides the other and
// otherwise at least 1e-5 away from one, far beyond both the tolerance of is_whole and
// the rounding of the ratio.
bool counts_may_fit(BaseCounts counts) {
    const double smaller = std::min(counts.first, counts.second);
    const double larger = std::max(counts.first, counts.second);
    if (!(smaller >= 1 && smaller <= 100000 && larger <= 1073741824.0)) return true;
    const auto s = static_cast<std::int64_t>(smaller);
    const auto l = static_cast<std::int64_t>(larger);
    if (static_cast<double>(s) != smaller || static_cast<double>(l) != larger) return true;
    return l % s == 0;
}

// The fit of fit_interval_to_three_values with the base's counts given. When the candidate
// is the base itself (`counts_are_candidates`, one unit), its own counts are those counts.
int fit_with_counts(IntervalSpec* interval, const IntervalSpec* base, int units, BaseCounts counts,
                    bool counts_are_candidates, const Three& v) {
    if (units < 1) return 0;
    if (units == 1 && !counts_may_fit(counts)) return 0;
    const double k1 = counts.first / units;
    const double k2 = counts.second / units;
    if (!is_whole(k1) || !is_whole(k2) || !(std::min(k1, k2) > 0)) return 0;
    if (!is_whole(std::max(k1, k2) / std::min(k1, k2))) return 0;

    const double m = counts_are_candidates ? std::min(counts.first, counts.second)
                                           : std::min(count_intervals(*interval, v.x, v.y), count_intervals(*interval, v.y, v.z));
    if (is_not_finite(m) || !inference::set_multiplier(interval, m)) return 0;
    if (zintnx2(interval, v.x, 0) == v.x) return 1;

    const double tx = count_intervals(*base, zintnx2(interval, v.x, 0), v.x);
    const double ty = count_intervals(*base, zintnx2(interval, v.y, 0), v.y);
    const double tz = count_intervals(*base, zintnx2(interval, v.z, 0), v.z);
    if (is_not_finite(tx) || tx != ty || ty != tz) return 0;
    return inference::set_shift(interval, tx) ? 1 : 0;
}

// Fits the candidate `id` (DT form when datetime) into *result against the base `base_id`
// in `units`, the base's counts given.
bool try_fit(IntervalSpec* result, CandidateId id, CandidateId base_id, int units, bool datetime,
             BaseCounts counts, const Three& v) {
    *result = candidate(id, datetime);
    return fit_with_counts(result, &candidate(base_id, datetime), units, counts, id == base_id && units == 1,
                           v) == 1;
}

// The same with the candidate as its own base.
bool try_fit_alone(IntervalSpec* result, CandidateId id, bool datetime, const Three& v) {
    const IntervalSpec& base = candidate(id, datetime);
    return try_fit(result, id, id, 1, datetime, counts_of(base, v), v);
}

// The day-start test of the day stage: every value a whole day (dates), or aligned to DTDAY
// with offsets in hours below 24 (datetimes).
bool aligned_to_days(bool datetime, const Three& v) {
    if (datetime) {
        return aligned(candidate(inference::CANDIDATE_DAY, true), candidate(inference::CANDIDATE_HOUR), v, 24);
    }
    // A date is the start of its DAY interval when it is a day of the calendar itself, as
    // zintnx2 floors it (after 1e-12) and checks the range.
    const auto starts_its_day = [](double value) {
        const double day = std::floor(value + 1e-12);
        return day == value && day >= FIRST_VALID_DAY && day <= LAST_VALID_DAY;
    };
    return starts_its_day(v.x) && starts_its_day(v.y) && starts_its_day(v.z);
}

// A day interval fitted to values 0 < x < 1000 is taken for observation numbers: OBS with
// the smaller gap as multiplier (1 when the larger gap is not a multiple of it), named by
// the multiplier's digits alone; the shift found for the days stays.
void as_observations(IntervalSpec* result, const Three& v) {
    const double g1 = std::floor(v.y) - std::floor(v.x);
    const double g2 = std::floor(v.z) - std::floor(v.y);
    const double m = std::min(g1, g2);
    if (!(m > 0 && m < 1000000)) {
        std::memset(result, 0, sizeof *result);
        return;
    }
    const std::int32_t shift_index = result->shift_index;
    std::memset(result, 0, sizeof *result);
    result->domain = DOMAIN_OBS;
    result->kind = KIND_OBS;
    result->multiplier = std::fmod(std::max(g1, g2), m) == 0 ? static_cast<std::int32_t>(m) : 1;
    result->shift_index = shift_index;
    inference::append_number(result, 0, result->multiplier);
}

}  // namespace

int fit_interval_to_three_values(IntervalSpec* interval, const IntervalSpec* base, int units, double x,
                                 double y, double z) {
    if (units < 1) return 0;
    const Three v{x, y, z};
    return fit_with_counts(interval, base, units, counts_of(*base, v), false, v);
}

int guess_interval_date_part(int mode, double x, double y, double z, IntervalSpec* interval) {
    using namespace inference;
    const bool dt = mode == 1;
    const Three v{x, y, z};
    const IntervalSpec& month = candidate(CANDIDATE_MONTH, dt);
    const IntervalSpec& day = candidate(CANDIDATE_DAY, dt);

    PeriodStarts starts{};
    const bool split = period_starts(dt, v, &starts);
    const CountDays days = count_days(dt, v, split ? &starts : nullptr);

    // Month stage: month starts, or month ends when the starts' offsets differ. Unequal
    // offsets need ascending month starts, which only split values have: zintnx2 places
    // MONTH by the same split of each day, so where the host cannot split one of the days
    // it has no month start for it either.
    bool offsets_valid = false;
    bool month_aligned = split ? aligned_to_start_days(starts.month, starts.month_day, days, v, 31, &offsets_valid)
                               : aligned(month, day, v, 31);
    if (!month_aligned && offsets_valid) month_aligned = aligned_to_month_end_days(starts, days);
    if (month_aligned) {
        const BaseCounts months = counts_of(month, v);
        if (try_fit(interval, CANDIDATE_YEAR, CANDIDATE_MONTH, 12, dt, months, v)) return 0;
        if (try_fit(interval, CANDIDATE_SEMIYEAR, CANDIDATE_MONTH, 6, dt, months, v)) return 0;
        if (try_fit(interval, CANDIDATE_QTR, CANDIDATE_MONTH, 3, dt, months, v)) return 0;
        if (try_fit(interval, CANDIDATE_MONTH, CANDIDATE_MONTH, 1, dt, months, v)) return 0;
    }
    const bool semimonths = split ? aligned_to_start_days(starts.semimonth, starts.semimonth_day, days, v, 15)
                                  : aligned(candidate(CANDIDATE_SEMIMONTH, dt), day, v, 15);
    if (semimonths && try_fit_alone(interval, CANDIDATE_SEMIMONTH, dt, v)) return 0;
    const bool tendays = split ? aligned_to_start_days(starts.tenday, starts.tenday_day, days, v, 10)
                               : aligned(candidate(CANDIDATE_TENDAY, dt), day, v, 10);
    if (tendays && try_fit_alone(interval, CANDIDATE_TENDAY, dt, v)) return 0;

    const bool day_starts = split && !dt ? starts.whole[0] && starts.whole[1] && starts.whole[2] : aligned_to_days(dt, v);
    if (!day_starts) return 1;
    // Days and working days between the values, from the day numbers taken once.
    const BaseCounts day_counts = {days_between(days, 0, 1), days_between(days, 1, 2)};
    if (try_fit(interval, CANDIDATE_WEEK, CANDIDATE_DAY, 7, dt, day_counts, v)) return 0;
    if (try_fit(interval, CANDIDATE_DAY, CANDIDATE_DAY, 1, dt, day_counts, v)) {
        if (x > 0 && x < 1000) as_observations(interval, v);
        return 0;
    }
    // Working-day counts whose ratio cannot be whole rule a variant out before its record
    // is built; the record still holds the last candidate tried when none fits.
    const WeekPositions positions = week_positions(days);
    const IntervalSpec* untried = nullptr;
    for (const CandidateId id : inference::WEEKDAY_VARIANTS) {
        const BaseCounts counts = working_day_counts(id, days, positions);
        if (!counts_may_fit(counts)) {
            untried = &candidate(id, dt);
            continue;
        }
        untried = nullptr;
        if (try_fit(interval, id, id, 1, dt, counts, v)) return 0;
    }
    if (untried != nullptr) *interval = *untried;
    return 1;
}

int guess_interval(double x, double y, double z, IntervalSpec* interval, IntervalAttributes* attributes) {
    if (interval == nullptr) return INFER_NO_FIT;
    std::memset(interval, 0, sizeof *interval);
    if (attributes != nullptr) std::memset(attributes, 0, sizeof *attributes);
    if (is_not_finite(x) || is_not_finite(y) || is_not_finite(z)) return INFER_MISSING;
    const double g1 = std::floor(y) - std::floor(x);
    const double g2 = std::floor(z) - std::floor(y);
    if (g1 < 1 || g2 < 1) return INFER_TOO_CLOSE;

    const double smaller = std::min(g1, g2);
    const bool datetimes = z >= 86400 || x <= -86400 ||
                           (smaller >= 3600 && inference::is_whole_strict(smaller / 3600));
    const double unit = datetimes ? 86400 : 1;
    if (x / unit < FIRST_VALID_DAY || z / unit > LAST_VALID_DAY) return INFER_TOO_CLOSE;

    bool fit = false;
    if (!datetimes) {
        fit = guess_interval_date_part(0, x, y, z, interval) == 0;
    } else {
        if (inference::is_whole_strict(g1 / 86400)) fit = guess_interval_date_part(1, x, y, z, interval) == 0;
        // Hours with offsets in minutes, minutes with offsets in seconds, then seconds.
        struct TimeCandidate {
            CandidateId name;
            const IntervalSpec* offsets;
        };
        const TimeCandidate kTimes[] = {{inference::CANDIDATE_HOUR, &candidate(inference::CANDIDATE_MINUTE)},
                                        {inference::CANDIDATE_MINUTE, &candidate(inference::CANDIDATE_SECOND)},
                                        {inference::CANDIDATE_SECOND, nullptr}};
        const Three v{x, y, z};
        for (const TimeCandidate& time : kTimes) {
            if (fit) break;
            const IntervalSpec& p = candidate(time.name);
            const bool is_aligned = time.offsets != nullptr
                                        ? aligned(p, *time.offsets, v, 60)
                                        : zintnx2(&p, x, 0) == x && zintnx2(&p, y, 0) == y && zintnx2(&p, z, 0) == z;
            if (!is_aligned) continue;
            *interval = p;
            fit = fit_interval_to_three_values(interval, &p, 1, x, y, z) == 1;
        }
    }
    if (!fit) {
        inference::set_no_fit(interval);
        return INFER_NO_FIT;
    }
    inference::fill_attributes(interval, x, attributes);
    return INFER_FIT;
}

namespace {

// The pair test of the series against an interval: 0 when every pair is at least one
// interval apart (and every value of a weekday interval a working day), with *gaps telling
// whether some pair is more than one apart; else 2, or `missing_status` for a pair whose
// count is missing.
int verify_pairs(const double* values, int count, const IntervalSpec& interval, bool* gaps, int missing_status) {
    inference::SeriesCheck check = inference::series_check(&interval);
    for (int i = 0; i < count; ++i) {
        const int status = inference::check_series_value(&check, values[i], missing_status);
        if (status != INFER_FIT) {
            *gaps = check.gaps;
            return status;
        }
    }
    *gaps = check.gaps;
    return INFER_FIT;
}

}  // namespace

int guess_interval_of_values(const double* values, int count, IntervalSpec* interval,
                             IntervalAttributes* attributes) {
    if (interval == nullptr) return INFER_SERIES_NONE;
    std::memset(interval, 0, sizeof *interval);
    if (attributes != nullptr) std::memset(attributes, 0, sizeof *attributes);
    if (values == nullptr || count < 3) return INFER_SERIES_TOO_FEW;

    inference::SeriesScan scan;
    for (int i = 0; i < count; ++i) {
        const int order = inference::scan_series_value(&scan, values[i]);
        if (order != INFER_FIT) return order;
    }
    const double first = scan.triple[0];
    if (guess_interval(first, scan.triple[1], scan.triple[2], interval, attributes) != INFER_FIT) {
        return INFER_SERIES_NONE;
    }
    bool gaps = false;
    const int status = verify_pairs(values, count, *interval, &gaps, INFER_SERIES_NONE);
    if (status != INFER_FIT) return status;
    if (!gaps) return INFER_FIT;

    if (!inference::tries_weekday_variants(*interval)) return INFER_SERIES_GAPS;
    const bool dt = interval->domain == DOMAIN_SECONDS;
    for (const CandidateId id : inference::WEEKDAY_VARIANTS) {
        const IntervalSpec& variant = candidate(id, dt);
        bool variant_gaps = false;
        if (verify_pairs(values, count, variant, &variant_gaps, INFER_SERIES_NONE) != INFER_FIT) continue;
        return inference::take_weekday_variant(interval, variant, variant_gaps, first, attributes);
    }
    return INFER_SERIES_GAPS;
}

int check_values_against_interval(const double* values, int count, const IntervalSpec* interval) {
    if (count <= 1) return INFER_FIT;
    if (values == nullptr || interval == nullptr) return INFER_SERIES_NONE;
    for (int i = 0; i < count; ++i) {
        const int order = inference::series_order_status(i > 0 ? &values[i - 1] : nullptr, values[i]);
        if (order != INFER_FIT) return order;
    }
    bool gaps = false;
    const int status = verify_pairs(values, count, *interval, &gaps, INFER_SERIES_MISSING);
    if (status != INFER_FIT) return status;
    return gaps ? INFER_SERIES_GAPS : INFER_FIT;
}
