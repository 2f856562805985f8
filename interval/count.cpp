// Counting interval boundaries between two values (zintck2): every kind maps a value to an
// index that grows by one per interval, and the count is the difference of the indexes.
// The boundaries are those of zintnx2, except that OBS counts ignore the shift.
//
// Index arithmetic is done in 64 bits, so multipliers and shifts near 2^31 count right.
#include <cmath>
#include <cstdint>

#include "frame/host_services.h"
#include "frame/missing.h"
#include "interval/arith_common.h"
#include "interval/editions.h"
#include "interval/interval_arith.h"

namespace {

constexpr double kLargestMagnitude = 1.3407807929942597e152;

// Difference of the period numbers of two indexes, periods of `period` units whose
// boundaries are moved by the shift index s.
std::int64_t period_difference(std::int64_t ia, std::int64_t ib, std::int64_t period,
                               std::int64_t s) {
    if (period == 1) return ib - ia;
    const std::int64_t o = s != 0 ? period - s : 0;
    return floor_div(ib + o, period) - floor_div(ia + o, period);
}

// Whether a value can be counted; .M and .I pass for custom intervals.
bool countable(double x, bool custom) {
    if (is_missing(x)) {
        const char code = missing_code_letter(x);
        return custom && (code == 'M' || code == 'I');
    }
    return !is_not_finite(x) && std::fabs(x) <= kLargestMagnitude;
}

// ISO-week index of a day for YEARV: 52 weeks per ISO year from 1960, week 53 as week 52.
template <class E>
bool yearv_index(std::int64_t day, std::int64_t* index) {
    double year, week, weekday;
    week_number_of_date_of<E>(static_cast<double>(day), "V", 1, &year, &week, &weekday);
    if (is_not_finite(year)) return false;
    std::int64_t w = static_cast<std::int64_t>(week);
    if (w == 53) w = 52;
    *index = 52 * (static_cast<std::int64_t>(year) - 1960) + w - 1;
    return true;
}

// Month-based index (months, ten-day or half-month units) of a day, or false when the
// date cannot be split.
template <class E>
bool month_index(int kind, int calendar_code, std::int64_t day, std::int64_t* index) {
    int month = 0, mday = 0, year = 0;
    if (retail_month_of_date_of<E>(&month, &mday, &year, static_cast<double>(day), calendar_code) != 0)
        return false;
    std::int64_t i = 12 * static_cast<std::int64_t>(year - 1960) + month - 1;
    if (kind == KIND_TENDAY) i = 3 * i + (mday > 10) + (mday > 20);
    if (kind == KIND_SEMIMONTH) i = 2 * i + (mday > 15);
    *index = i;
    return true;
}

}  // namespace

template <class E>
double zintck2_of(typename E::SpecPtr interval, double a, double b) {
    const int kind = interval->kind;
    const bool custom = kind >= KIND_CUSTOM;
    if (!countable(a, custom) || !countable(b, custom)) return MISSING;
    if (!is_missing(a)) a = std::floor(a);
    if (!is_missing(b)) b = std::floor(b);

    const std::int64_t m = effective_multiplier(interval);
    const std::int64_t s = interval->shift_index;

    if (kind == KIND_OBS) {
        if (interval->domain != DOMAIN_OBS) return MISSING;
        const double md = static_cast<double>(m);
        return std::floor(b / md) - std::floor(a / md);
    }
    if (custom) return E::custom_count(interval, a, b);
    if (kind == KIND_NONE) return b - a;

    if (kind < KIND_DAY) {
        if (interval->domain == DOMAIN_DATE) {
            a *= 86400;
            b *= 86400;
        } else if (interval->domain != DOMAIN_SECONDS) {
            return MISSING;
        }
        const double unit = time_kind_unit(kind);
        if (unit == 0) {
            E::report_bad_kind("zintck2: bad intcode=%i", kind);
            return MISSING;
        }
        const double g = unit * static_cast<double>(m);
        if (g == 1) return b - a;
        const double h = s != 0 ? g - static_cast<double>(s) * unit : 0;
        return std::floor((b + h) / g) - std::floor((a + h) / g);
    }

    // Day kinds.
    if (interval->domain == DOMAIN_SECONDS) {
        a = std::floor(a / 86400);
        b = std::floor(b / 86400);
    } else if (interval->domain != DOMAIN_DATE) {
        return MISSING;
    }
    if (!(a >= FIRST_VALID_DAY && a <= LAST_VALID_DAY && b >= FIRST_VALID_DAY &&
          b <= LAST_VALID_DAY))
        return MISSING;
    const std::int64_t da = static_cast<std::int64_t>(a);
    const std::int64_t db = static_cast<std::int64_t>(b);

    switch (kind) {
    case KIND_DAY:
        return static_cast<double>(period_difference(da, db, kind_unit_days(kind) * m, s));
    // Day 0 is a Friday: WEEK periods begin on Sundays, WEEKV periods on Mondays.
    case KIND_WEEK:
        return static_cast<double>(period_difference(da, db, kind_unit_days(kind) * m, s - 5));
    case KIND_WEEKV:
        return static_cast<double>(period_difference(da, db, kind_unit_days(kind) * m, s - 4));
    case KIND_WEEKDAY: {
        const int workdays = working_days_per_week(interval);
        if (workdays == 0) return MISSING;
        return static_cast<double>(period_difference(working_day_number(interval, workdays, da),
                                                     working_day_number(interval, workdays, db), m, s));
    }
    case KIND_YEARV: {
        std::int64_t ia, ib;
        if (!yearv_index<E>(da, &ia) || !yearv_index<E>(db, &ib)) return MISSING;
        return static_cast<double>(period_difference(ia, ib, 52 * m, s));
    }
    default:
        break;
    }

    const int code = retail_code_of_kind(kind);
    // Kinds counted in months (TENDAY and SEMIMONTH in their parts of a month).
    const int months = kind_unit_months(kind);
    if (months == 0) {
        E::report_bad_kind("zintck2: invalid intcode=%i", kind);
        return MISSING;
    }
    const std::int64_t period = months * m;
    std::int64_t ia, ib;
    if (!month_index<E>(kind, code, da, &ia) || !month_index<E>(kind, code, db, &ib)) return MISSING;
    return static_cast<double>(period_difference(ia, ib, period, s));
}

template double zintck2_of<NarrowEdition>(const IntervalSpec*, double, double);
template double zintck2_of<WideEdition>(WideIntervalSpec*, double, double);

double zintck2(const IntervalSpec* interval, double a, double b) {
    return zintck2_of<NarrowEdition>(interval, a, b);
}

double zintck2_wide(WideIntervalSpec* interval, double a, double b) {
    return zintck2_of<WideEdition>(interval, a, b);
}
