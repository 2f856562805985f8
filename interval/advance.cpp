// Advancing values by whole intervals (zintnx2) and aligning the result to the begin,
// middle, end or the same position of the target interval.
//
// Index arithmetic on multipliers, shifts and counts is done in 64 bits, so a multiplier or
// count near 2^31 gives MISSING or the right answer, never a wrapped one. The guards that
// refuse counts whose result could not be a valid date stay as they are.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "frame/host_services.h"
#include "frame/missing.h"
#include "interval/arith_common.h"
#include "interval/editions.h"
#include "interval/interval_arith.h"
#include "interval/interval_kinds.h"
#include "interval/interval_names.h"

namespace {

// Largest count times period for which a result can still be a valid day number.
constexpr std::int64_t kStepGuard = 2147483647 - LAST_VALID_DAY;  // 2140894312
constexpr std::int64_t kLargestCount = 2147483647;

// The count guard: a nonzero n whose steps of `period` days cannot stay in range.
bool count_too_large(std::int64_t n, std::int64_t period) {
    return n != 0 && kStepGuard / (n < 0 ? -n : n) < period;
}

// Whether a count given to the helpers fits the arithmetic: finite and of magnitude at
// most 2^31 - 1, as zintnx2 requires of its counts.
bool whole_count(double n) {
    return !is_not_finite(n) && std::fabs(n) <= static_cast<double>(kLargestCount);
}

// YEARV: the Monday of ISO week k of the ISO years congruent to 1960 + q modulo m.
template <class E>
double advance_yearv(std::int64_t day, std::int64_t n, std::int64_t m, std::int64_t s) {
    double iso_year, iso_week, iso_wd;
    week_number_of_date_of<E>(static_cast<double>(day), "V", 1, &iso_year, &iso_week, &iso_wd);
    if (is_not_finite(iso_year)) return MISSING;
    const std::int64_t y = static_cast<std::int64_t>(iso_year);
    const std::int64_t w = static_cast<std::int64_t>(std::floor(iso_week + 1e-12));
    const std::int64_t r = floor_mod(y - 1960, m);
    const std::int64_t q = s / 52;
    const std::int64_t k = s % 52 + 1;
    std::int64_t y1 = y - r + q;
    if (y1 > y || (y1 == y && k > w)) y1 -= m;
    const std::int64_t target = y1 + m * n;  // |m n| < 2^62: both below 2^31
    // ISO year 20001 begins in the last days of December 20000.
    if (target < 1582 || target > 20001) return MISSING;
    return date_of_iso_week_of<E>(static_cast<double>(target), static_cast<double>(k), 1);
}

}  // namespace

template <class E>
double advance_month_based_of(int kind, double day, double n_value, std::int32_t multiplier,
                              std::int32_t shift_index) {
    if (!whole_count(n_value)) return MISSING;
    int month = 0, mday = 0, year = 0;
    const int code = retail_code_of_kind(kind);
    const int status = code != 0 ? retail_month_of_date_of<E>(&month, &mday, &year, day, code)
                                 : E::split_date(&month, &mday, &year, day);
    if (status != 0) return MISSING;

    std::int64_t m = multiplier < 1 ? 1 : multiplier;
    const std::int64_t s = shift_index;
    const std::int64_t n = static_cast<std::int64_t>(n_value);
    std::int64_t i = (month - 1) + 12 * static_cast<std::int64_t>(year - 1960);
    std::int64_t longest_unit = 31, units_per_year = 12;
    const int months = kind_unit_months(kind);
    if (months == 0) {
        E::report_bad_kind("zintnx2: yearbase: bad intcode=%i", kind);
        return MISSING;
    }
    m *= months;
    // TENDAY and SEMIMONTH step by parts of a month: the index counts those parts.
    if (kind == KIND_TENDAY) {
        i = 3 * i + (mday > 10) + (mday > 20);
        longest_unit = 11;
        units_per_year = 36;
    } else if (kind == KIND_SEMIMONTH) {
        i = 2 * i + (mday > 15);
        longest_unit = 16;
        units_per_year = 24;
    }
    if (count_too_large(n, longest_unit * m)) return MISSING;

    std::int64_t a;
    if (m == 1) {
        a = i + n;
    } else {
        const std::int64_t o = s != 0 ? m - s : 0;
        a = m * (n + floor_div(i + o, m)) - o;
    }
    const std::int64_t target_year = floor_div(a, units_per_year) + 1960;
    // Retail years run from ISO year 1581 (whose last days are in January 1582) to ISO
    // year 20001 (whose first days are in December 20000).
    if (target_year < 1581 || target_year > 20001) return MISSING;
    const std::int64_t unit = floor_mod(a, units_per_year);
    int target_month, target_day = 1;
    switch (kind) {
    case KIND_TENDAY:
        target_month = static_cast<int>(unit / 3) + 1;
        target_day = 1 + 10 * static_cast<int>(unit % 3);
        break;
    case KIND_SEMIMONTH:
        target_month = static_cast<int>(unit / 2) + 1;
        target_day = unit % 2 == 0 ? 1 : 16;
        break;
    default:
        target_month = static_cast<int>(unit) + 1;
        break;
    }
    if (code == 0) return E::make_date(target_month, target_day, static_cast<int>(target_year));
    const double week = retail_starts(code)[target_month - 1] + 1;
    return date_of_iso_week_of<E>(static_cast<double>(target_year), week, 1);
}

template <class E>
double step_weekdays_of(typename E::SpecPtr interval, double day_value, double n_value,
                        std::int32_t multiplier, std::int32_t shift_index) {
    // Whole days are exact in a double up to 2^53; beyond, no day can be stepped.
    if (!whole_count(n_value) || !(std::fabs(day_value) <= 9007199254740992.0)) return MISSING;
    const std::int64_t m = multiplier < 1 ? 1 : multiplier;
    const std::int64_t n = static_cast<std::int64_t>(n_value);
    if (count_too_large(n, m)) return MISSING;
    const int workdays = working_days_per_week(interval);
    if (workdays == 0) return MISSING;  // no working day to step to

    std::int64_t day = static_cast<std::int64_t>(std::floor(day_value));
    while (!is_working_day(interval, day)) --day;

    std::int64_t count = n;
    if (m > 1) {
        const std::int64_t u = working_day_number(interval, workdays, day);
        const std::int64_t b = shift_index != 0 ? m - shift_index : 0;
        day = move_working_days(interval, workdays, day, -floor_mod(u + b, m));
        count = n * m;
    }
    return static_cast<double>(move_working_days(interval, workdays, day, count));
}

template <class E>
double zintnx2_of(typename E::SpecPtr interval, double start, double n_value) {
    const int kind = interval->kind;
    const bool custom = kind >= KIND_CUSTOM;
    if (is_missing(start)) {
        const char code = missing_code_letter(start);
        if (!(custom && (code == 'M' || code == 'I'))) return MISSING;
    } else if (is_not_finite(start)) {
        return MISSING;
    }
    if (is_not_finite(n_value) || std::fabs(n_value) > static_cast<double>(kLargestCount))
        return MISSING;
    const double nf = std::floor(n_value + 1e-12);
    const std::int64_t n = static_cast<std::int64_t>(nf);
    if (!is_missing(start)) start = std::floor(start + 1e-12);

    if (kind == KIND_NONE) return start + nf;
    if (custom) return E::custom_advance(interval, start, nf);

    const std::int64_t m = effective_multiplier(interval);
    const double md = static_cast<double>(m);
    if (kind == KIND_OBS) {
        if (interval->domain != DOMAIN_OBS) return MISSING;
        if (m == 1) return start + nf;
        return std::floor(start / md) * md + nf * md + interval->shift_index;
    }

    if (kind < KIND_DAY) {
        if (interval->domain != DOMAIN_SECONDS) return MISSING;
        const double unit = time_kind_unit(kind);
        if (unit == 0) {
            E::report_bad_kind("zintnx2: bad intcode=%i", kind);
            return MISSING;
        }
        const double g = unit * md;
        const double h = interval->shift_index != 0 ? g - interval->shift_index * unit : 0;
        return (std::floor((start + h) / g) + nf) * g - h;
    }

    // Day kinds.
    std::int64_t day;
    if (interval->domain == DOMAIN_SECONDS) {
        const double d = std::floor(start / 86400.0);
        if (!(d >= FIRST_VALID_DAY && d <= LAST_VALID_DAY)) return MISSING;
        day = static_cast<std::int64_t>(d);
    } else if (interval->domain == DOMAIN_DATE) {
        if (!(start >= FIRST_VALID_DAY && start <= LAST_VALID_DAY)) return MISSING;
        day = static_cast<std::int64_t>(start);
    } else {
        return MISSING;
    }
    std::int64_t s = interval->shift_index;

    double result;
    switch (kind) {
    case KIND_YEARV:
        result = advance_yearv<E>(day, n, m, s);
        break;
    case KIND_WEEKDAY:
        result = step_weekdays_of<E>(interval, static_cast<double>(day), nf, interval->multiplier,
                                     interval->shift_index);
        break;
    case KIND_DAY:
    case KIND_WEEK:
    case KIND_WEEKV: {
        const std::int64_t p = kind_unit_days(kind) * m;
        // Day 0 is a Friday: WEEK periods begin on Sundays, WEEKV periods on Mondays.
        if (kind == KIND_WEEK) {
            s -= 5;
        } else if (kind == KIND_WEEKV) {
            s -= 4;
        }
        if (count_too_large(n, p)) return MISSING;
        if (p == 1) {
            result = static_cast<double>(day + n);
        } else {
            const std::int64_t o = s != 0 ? p - s : 0;
            result = static_cast<double>(p * (floor_div(day + o, p) + n) - o);
        }
        break;
    }
    default:
        if (kind > KIND_WEEKV) {
            result = advance_month_based_of<E>(kind, static_cast<double>(day), nf,
                                               interval->multiplier, interval->shift_index);
        } else {
            E::report_bad_kind("zintnx2: bad intcode=%i", kind);
            return MISSING;
        }
        break;
    }
    if (!(result >= FIRST_VALID_DAY && result <= LAST_VALID_DAY)) return MISSING;
    return interval->domain == DOMAIN_SECONDS ? result * 86400.0 : result;
}

template double zintnx2_of<NarrowEdition>(const IntervalSpec*, double, double);
template double zintnx2_of<WideEdition>(WideIntervalSpec*, double, double);
template double step_weekdays_of<NarrowEdition>(const IntervalSpec*, double, double, std::int32_t,
                                                std::int32_t);
template double step_weekdays_of<WideEdition>(WideIntervalSpec*, double, double, std::int32_t,
                                              std::int32_t);

double zintnx2(const IntervalSpec* interval, double start, double n) {
    return zintnx2_of<NarrowEdition>(interval, start, n);
}

double zintnx2_wide(WideIntervalSpec* interval, double start, double n) {
    return zintnx2_of<WideEdition>(interval, start, n);
}

double step_weekdays(const IntervalSpec* interval, double day, double n, std::int32_t multiplier,
                     std::int32_t shift_index) {
    return step_weekdays_of<NarrowEdition>(interval, day, n, multiplier, shift_index);
}

double advance_month_based(int kind, double day, double n, std::int32_t multiplier,
                           std::int32_t shift_index) {
    return advance_month_based_of<NarrowEdition>(kind, day, n, multiplier, shift_index);
}

double advance_month_based_wide(int kind, double day, double n, std::int32_t multiplier,
                                std::int32_t shift_index) {
    return advance_month_based_of<WideEdition>(kind, day, n, multiplier, shift_index);
}

double advance_interval_aligned(const IntervalSpec* interval, double start, double n,
                                const char* alignment, IntervalSpec* shift_spec) {
    if (is_not_finite(n)) return MISSING;
    const char letter = alignment != nullptr ? alignment[0] : 'B';
    const bool custom = interval->kind >= KIND_CUSTOM;

    const double b = zintnx2(interval, start, n);
    if (is_missing(b)) {
        if (custom && missing_code_letter(b) == 'M') {
            if (letter == 'M') return MISSING;
        } else if (letter != 'E') {
            return b;
        }
    }

    switch (letter) {
    case 'M': {
        if (custom) {
            const double e = advance_custom_end(interval, start, n);
            if (is_not_finite(e)) return e;
            return std::floor((b + e) * 0.5);
        }
        const double next = zintnx2(interval, b, 1);
        if (is_not_finite(next)) return next;
        return std::floor((b + next - 1) * 0.5);
    }
    case 'E': {
        if (custom) return advance_custom_end(interval, start, n);
        const double x = zintnx2(interval, start, n + 1);
        if (is_not_finite(x)) return x;
        // The end of an interval that ends before 1 January 1582 is no valid value either.
        const bool day_kind = interval->kind >= KIND_DAY;
        const double first = interval->domain == DOMAIN_SECONDS ? FIRST_VALID_DAY * 86400.0
                                                            : static_cast<double>(FIRST_VALID_DAY);
        if (day_kind && x - 1 < first) return MISSING;
        return x - 1;
    }
    case 'S':
        break;
    default:
        return b;
    }

    // Same position: the offset of the start within its interval, counted in the units of
    // the shift interval, carried over to the target interval and capped at its end.
    if (custom) return b;
    const double origin = zintnx2(interval, start, 0);
    if (is_not_finite(origin)) return MISSING;
    IntervalSpec own_shift{};
    const IntervalSpec* t = shift_spec;
    if (t == nullptr || t->kind == KIND_NONE) {
        if (shift_interval_of(interval, &own_shift) != 0) return MISSING;
        if (shift_spec != nullptr) *shift_spec = own_shift;
        t = &own_shift;
    }
    const double k = zintck2(t, origin, start);
    if (is_not_finite(k)) return MISSING;
    const double a = zintnx2(t, origin, k);
    const double candidate_begin = zintnx2(t, b, k);
    if (is_not_finite(a) || is_not_finite(candidate_begin)) return MISSING;
    const double candidate = candidate_begin + (start - a);

    // A limit beyond the last valid day is no limit.
    const double next_begin = zintnx2(interval, start, n + 1);
    const double next_shift = zintnx2(t, b, k + 1);
    double limit = INFINITY;
    if (!is_not_finite(next_begin)) limit = next_begin;
    if (!is_not_finite(next_shift)) limit = std::min(limit, next_shift);
    if (candidate < limit) return candidate;

    if (t->kind < KIND_DAY) return limit - 1;
    // Step back from the limit by one working day (WEEKDAY of the same weekend) or one day,
    // in the domain of the interval.
    IntervalSpec unit{};
    unit.kind = t->kind == KIND_WEEKDAY ? KIND_WEEKDAY : KIND_DAY;
    unit.domain = interval->domain == DOMAIN_SECONDS ? DOMAIN_SECONDS : DOMAIN_DATE;
    unit.multiplier = 1;
    std::memcpy(unit.weekend, t->weekend, sizeof unit.weekend);
    IntervalSpec step{};
    if (shift_interval_of(&unit, &step) != NAME_OK) return MISSING;
    double result = zintnx2(&step, limit, -1);
    if (interval->domain == DOMAIN_SECONDS && !is_not_finite(result)) result += host_timepart(start);
    return result;
}
