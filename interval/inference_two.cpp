// Inference from two values: a fixed decision list of candidate intervals, chosen from the
// distance between the values and, for dates, from their days of the month; each
// candidate is completed with a multiplier and a shift and proved by one step.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "frame/calendar.h"
#include "frame/host_services.h"
#include "frame/int_math.h"
#include "frame/missing.h"
#include "interval/inference.h"
#include "interval/inference_common.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "interval/seasonal.h"

using inference::candidate;
using inference::CandidateId;

namespace {

bool in_calendar(std::int64_t day) { return day >= FIRST_VALID_DAY && day <= LAST_VALID_DAY; }

// The candidate test of a DAY or WEEK candidate (multiplier 1, no shift, dates) against
// plain DAY, by day arithmetic: the counts, starts and the step of the S alignment that
// zintck2, zintnx2 and advance_interval_aligned give for these records, with their floors
// and calendar checks, and the result's name written the same way. The multipliers and
// shifts stay below the calendar's length in days, so no step count can overflow.
int check_day_candidate(IntervalSpec* interval, double first, double second) {
    // zintck2 floors its values (the days the plain counts take); zintnx2 floors them after
    // adding 1e-12.
    std::int64_t a_day = 0, b_day = 0;
    if (!inference::counting_day(first, false, &a_day) || !inference::counting_day(second, false, &b_day)) return 1;
    const auto a_floor = static_cast<double>(a_day);
    const double a_step_floor = std::floor(first + 1e-12);
    const double b_step_floor = std::floor(second + 1e-12);
    const bool a_steps = a_step_floor >= FIRST_VALID_DAY && a_step_floor <= LAST_VALID_DAY;
    const bool b_steps = b_step_floor >= FIRST_VALID_DAY && b_step_floor <= LAST_VALID_DAY;
    const bool week = interval->kind == KIND_WEEK;
    // Day 0 is a Friday: weeks begin on Sundays, five days before the days' origin.
    const std::int64_t week_offset = week ? 5 : 0;

    const std::int64_t count = week ? floor_div(b_day + 12, 7) - floor_div(a_day + 12, 7) : b_day - a_day;
    if (count <= 0) return 1;
    if (!inference::set_multiplier(interval, static_cast<double>(count))) return 1;
    const std::int64_t period = (week ? 7 : 1) * (count > 1 ? count : 1);

    // The starts of the intervals around a day, with shift index s, as zintnx2 steps them:
    // start(n) is the start of the interval n periods after the one holding the day, valid
    // where it stays in the calendar. Days and periods stay far inside 32 bits, where the
    // division is cheaper.
    struct Starts {
        std::int64_t period, o, q;
        bool at(std::int64_t n, std::int64_t* out) const {
            *out = period * (q + n) - o;
            return in_calendar(*out);
        }
    };
    const auto starts = [&](std::int64_t day, std::int64_t shift_index) {
        const std::int64_t s = shift_index - week_offset;
        const std::int64_t o = period == 1 || s == 0 ? 0 : period - s;
        if (period == 1) return Starts{period, o, day};
        const auto numerator = static_cast<std::int32_t>(day + o);
        const auto denominator = static_cast<std::int32_t>(period);
        std::int32_t q = numerator / denominator;
        if (numerator % denominator != 0 && numerator < 0) --q;
        return Starts{period, o, q};
    };
    const auto a_step_day = static_cast<std::int64_t>(a_steps ? a_step_floor : 0);

    const Starts plain_a = starts(a_step_day, 0);
    std::int64_t start_first = 0;
    const bool first_starts = a_steps && plain_a.at(0, &start_first);
    std::int64_t after_first = 0;
    const bool no_shift = first_starts && static_cast<double>(start_first) == first && plain_a.at(1, &after_first) &&
                          static_cast<double>(after_first) == second;
    if (!no_shift) {
        // The days from each value's interval start to the value must agree.
        std::int64_t start_second = 0;
        if (!first_starts || !b_steps || !starts(static_cast<std::int64_t>(b_step_floor), 0).at(0, &start_second)) {
            return 1;
        }
        const std::int64_t sa = a_day - start_first;
        if (sa != b_day - start_second) return 1;
        if (!inference::set_shift(interval, static_cast<double>(sa))) return 1;
    }

    // One step with alignment S: the value's days into its interval carried over to the
    // next interval, capped before the interval after that or the next day.
    const Starts shifted = starts(a_step_day, interval->shift_index);
    std::int64_t next = 0, origin = 0;
    if (!a_steps || !shifted.at(1, &next) || !shifted.at(0, &origin)) return 1;
    const std::int64_t candidate_day = next + (a_day - origin);
    if (!in_calendar(candidate_day)) return 1;
    const double candidate_value = static_cast<double>(candidate_day) + (first - a_floor);
    double limit = INFINITY;
    std::int64_t next_begin = 0;
    if (shifted.at(2, &next_begin)) limit = static_cast<double>(next_begin);
    if (in_calendar(candidate_day + 1)) limit = std::min(limit, static_cast<double>(candidate_day + 1));
    double result = candidate_value;
    if (!(candidate_value < limit)) {
        // The day before the limit.
        if (is_not_finite(limit) || !in_calendar(static_cast<std::int64_t>(limit) - 1)) return 1;
        result = limit - 1;
    }
    return result == second ? 0 : 1;
}

// Whether a whole number of days (or months) is a multiple of k, as fmod tells it.
bool divisible(double n, int k) {
    if (std::fabs(n) < 9007199254740992.0) return static_cast<std::int64_t>(n) % k == 0;
    return std::fmod(n, k) == 0;
}

}  // namespace

int check_interval_candidate(IntervalSpec* interval, const IntervalSpec* base, double first,
                             double second) {
    const bool plain_day_base = base->kind == KIND_DAY && base->domain == DOMAIN_DATE &&
                                base->multiplier == 1 && base->shift_index == 0;
    if (plain_day_base && (interval->kind == KIND_DAY || interval->kind == KIND_WEEK) &&
        interval->domain == DOMAIN_DATE && interval->multiplier == 1 && interval->shift_index == 0) {
        return check_day_candidate(interval, first, second);
    }
    double count;
    if (interval->kind == KIND_YEAR && base->kind == KIND_WEEK) {
        // Years of weekly data are counted in whole week years.
        SeasonalIntervalSpec years = seasonal_of(*interval);
        SeasonalIntervalSpec weeks = seasonal_of(*base);
        count = count_in_cycle(&years, first, second, &weeks);
    } else {
        count = zintck2(interval, first, second);
    }
    if (!(count > 0)) return 1;
    if (!inference::set_multiplier(interval, count)) return 1;

    const double start_first = zintnx2(interval, first, 0);
    if (!(start_first == first && zintnx2(interval, first, 1) == second)) {
        const double sa = zintck2(base, start_first, first);
        const double sb = zintck2(base, zintnx2(interval, second, 0), second);
        if (is_not_finite(sa) || sa != sb) return 1;
        if (!inference::set_shift(interval, sa)) return 1;
    }
    return advance_interval_aligned(interval, first, 1, "S", nullptr) == second ? 0 : 1;
}

namespace {

// Tests the candidate `id` against the base `base_id` (DT forms when datetime) into
// *result.
bool try_candidate(IntervalSpec* result, CandidateId id, CandidateId base_id, bool datetime, double a, double b) {
    *result = candidate(id, datetime);
    return check_interval_candidate(result, &candidate(base_id, datetime), a, b) == 0;
}

bool try_candidate(IntervalSpec* result, CandidateId id, double a, double b) {
    return try_candidate(result, id, id, false, a, b);
}

bool in_list(int day, std::initializer_list<int> days) {
    for (int d : days) {
        if (day == d) return true;
    }
    return false;
}

// A date as the host's date service splits it: its day of the month (0 when it cannot be
// split) and the days of its month; and whether it is a whole day.
struct DateSplit {
    int day = 0;
    int month_days = 0;
    bool whole = false;
};

DateSplit split_date(double date) {
    DateSplit split;
    int month = 0, day = 0, year = 0;
    if (is_not_finite(date) || host_date_to_mdy(&month, &day, &year, date) != 0) return split;
    split.day = day;
    split.month_days = month >= 1 && month <= 12 ? days_in_month(year, month) : 0;
    split.whole = std::floor(date) == date;
    return split;
}

int day_of_month(double date) { return split_date(date).day; }

// Whether the day after a date is the first of a month: a whole date split in the
// calendar is the last day of its month and not the calendar's last day; any other value
// is asked of the host.
bool next_is_first(double date, const DateSplit& split) {
    if (split.whole && split.day != 0) return split.day == split.month_days && date + 1 <= LAST_VALID_DAY;
    return day_of_month(date + 1) == 1;
}

// Whether a SEMIMONTH (or TENDAY) candidate could land on the second of two whole dates.
// Its step keeps the first date's days into its half month (ten days) or, where they do
// not fit, stops on the last day of a half month (ten days); so the second date must be as
// many days into its own period, or the last day of one. False only where the candidate
// cannot fit; dates that are not whole are left to the candidate test.
bool may_land(const DateSplit& a, const DateSplit& b, bool tenday) {
    if (!a.whole || !b.whole || a.day == 0 || b.day == 0) return true;
    const auto period_start = [tenday](int day) {
        if (tenday) return day > 20 ? 21 : day > 10 ? 11 : 1;
        return day > 15 ? 16 : 1;
    };
    const bool b_last = b.day == b.month_days || (tenday ? b.day == 10 || b.day == 20 : b.day == 15);
    return b_last || a.day - period_start(a.day) == b.day - period_start(b.day);
}

// The date procedure on dates a < b, d = floor(b) - floor(a) >= 1: true with *result on
// a fit.
bool guess_dates(double a, double b, IntervalSpec* result) {
    using namespace inference;
    const double d = std::floor(b) - std::floor(a);
    if (d == 1) {
        *result = candidate(CANDIDATE_DAY);
        return true;
    }
    const DateSplit split_a = split_date(a);
    const DateSplit split_b = split_date(b);
    const int day_a = split_a.day;
    const int day_b = split_b.day;
    const bool firsts_and_sixteenths = in_list(day_a, {1, 16}) && in_list(day_b, {1, 16});
    const bool tenday_starts = in_list(day_a, {1, 11, 21}) && in_list(day_b, {1, 11, 21});

    // The primary candidate, by the distance.
    const bool friday_to_monday = d == 3 && host_weekday(a) == 6;
    const bool month_like =
        d >= 28 && (day_a == day_b || next_is_first(a, split_a) || next_is_first(b, split_b));
    if (friday_to_monday) {
        if (try_candidate(result, CANDIDATE_WEEKDAY, a, b)) return true;
    } else if (d >= 2 && d <= 6) {
        if (try_candidate(result, CANDIDATE_DAY, a, b)) return true;
    } else if (d == 7) {
        if (try_candidate(result, CANDIDATE_WEEK, CANDIDATE_DAY, false, a, b)) return true;
    } else if (d >= 8 && d <= 11 && tenday_starts) {
        if (try_candidate(result, CANDIDATE_TENDAY, a, b)) return true;
    } else if (d >= 13 && d <= 16 && firsts_and_sixteenths) {
        if (try_candidate(result, CANDIDATE_SEMIMONTH, a, b)) return true;
    } else if (month_like) {
        const double n = zintck2(&candidate(CANDIDATE_MONTH), a, b);
        CandidateId id = CANDIDATE_MONTH;
        if (!is_not_finite(n)) {
            if (divisible(n, 12)) {
                id = CANDIDATE_YEAR;
            } else if (divisible(n, 6)) {
                id = CANDIDATE_SEMIYEAR;
            } else if (divisible(n, 3)) {
                id = CANDIDATE_QTR;
            }
        }
        if (try_candidate(result, id, CANDIDATE_MONTH, false, a, b)) return true;
    } else if (d == 364 || d == 371) {
        if (try_candidate(result, CANDIDATE_YEAR, CANDIDATE_WEEK, false, a, b)) return true;
    }

    // The fallback, which reads the distance only in its last step.
    if (firsts_and_sixteenths) {
        if (try_candidate(result, CANDIDATE_SEMIMONTH, a, b)) return true;
    } else if (tenday_starts) {
        if (try_candidate(result, CANDIDATE_TENDAY, a, b)) return true;
    } else {
        if (may_land(split_a, split_b, false) && try_candidate(result, CANDIDATE_SEMIMONTH, a, b)) return true;
        if (may_land(split_a, split_b, true) && try_candidate(result, CANDIDATE_TENDAY, a, b)) return true;
    }
    if (divisible(d, 7)) return try_candidate(result, CANDIDATE_WEEK, CANDIDATE_DAY, false, a, b);
    return try_candidate(result, CANDIDATE_DAY, a, b);
}

// Datetimes a < b: the date interval with the DT prefix when both have the same time of
// day, else hours, minutes or seconds.
bool guess_datetimes(double a, double b, IntervalSpec* result) {
    using namespace inference;
    if (host_timepart(a) == host_timepart(b)) {
        IntervalSpec date{};
        if (!guess_dates(std::floor(a / 86400), std::floor(b / 86400), &date)) return false;
        // The same interval in the seconds domain, named with the DT prefix before the whole
        // date name; a name with no room for the prefix is no fit (cutting it would name
        // another interval).
        const int length = date.name_length;
        if (length < 1 || length + 2 > INTERVAL_NAME_MAX) return false;
        *result = date;
        result->domain = DOMAIN_SECONDS;
        std::memset(result->name, 0, sizeof result->name);
        result->name[0] = 'D';
        result->name[1] = 'T';
        std::memcpy(result->name + 2, date.name, static_cast<std::size_t>(length));
        result->name_length = static_cast<std::int16_t>(length + 2);
        return true;
    }
    const double s = std::floor(b) - std::floor(a);
    const bool hours = divisible(s, 3600);
    if ((hours || divisible(s, 60)) &&
        try_candidate(result, hours ? CANDIDATE_HOUR : CANDIDATE_MINUTE, hours ? CANDIDATE_HOUR : CANDIDATE_MINUTE,
                      true, a, b)) {
        return true;
    }
    return try_candidate(result, CANDIDATE_SECOND, CANDIDATE_SECOND, true, a, b);
}

}  // namespace

int guess_interval_of_two_values(double first, double second, const char* domain,
                                 IntervalSpec* interval, IntervalAttributes* attributes) {
    if (interval == nullptr) return INFER_NO_FIT;
    std::memset(interval, 0, sizeof *interval);
    if (attributes != nullptr) std::memset(attributes, 0, sizeof *attributes);
    if (is_not_finite(first) || is_not_finite(second)) return INFER_MISSING;
    if (std::floor(second) - std::floor(first) < 1) return INFER_TOO_CLOSE;

    IntervalSpec result{};
    bool fit = false;
    switch (domain != nullptr ? domain[0] : 0) {
    case DOMAIN_DATE: fit = guess_dates(first, second, &result); break;
    case DOMAIN_SECONDS: fit = guess_datetimes(first, second, &result); break;
    case DOMAIN_OBS: fit = try_candidate(&result, inference::CANDIDATE_OBS, first, second); break;
    default: break;
    }
    if (!fit) {
        inference::set_no_fit(interval);
        return INFER_NO_FIT;
    }
    *interval = result;
    inference::fill_attributes(interval, first, attributes);
    return INFER_FIT;
}
