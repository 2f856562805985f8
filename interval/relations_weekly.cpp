// Relations of the Monday-based calendars: ISO weeks (WEEKV), ISO week-numbered years
// (YEARV) and the retail months, quarters and years made of whole ISO weeks; with the
// day conversion that relates time intervals to them.
#include <cstdint>
#include <numeric>

#include "frame/host_services.h"
#include "frame/int_math.h"
#include "interval/arith_common.h"
#include "interval/interval_arith.h"
#include "interval/relation_kinds.h"
#include "interval/relations.h"

namespace {

using F = RelationFamily;

bool is_weekv_retail_or_yearv(int kind) {
    const RelationFamily family = family_of(kind);
    return family == F::Weekv || family == F::Retail || family == F::Yearv;
}

// Combines the answer for the day span of a time interval with the factor that tells how
// many time intervals the span holds.
double combine_day_span(double factor, double r) {
    const auto letter_is = [](double value, char letter) { return missing_code_letter(value) == letter; };
    if (letter_is(factor, 'E') || letter_is(r, 'E')) return RELATION_UNTREATED;
    if (letter_is(factor, 'B') || letter_is(r, 'B')) return RELATION_NEVER;
    if (letter_is(factor, 'S') || letter_is(r, 'S')) return RELATION_SHIFTED;
    if (is_missing(factor) || is_missing(r)) return RELATION_UNTREATED;
    const double f = factor;
    if (r == 0) return f >= 2 ? f : 0.0;  // the time interval is the span itself
    if (r == -1) return 1;
    if (r < -1) return -r * f;
    // The span holds several periods of a; time intervals that are not whole days cannot
    // be a whole number of them, and by the choice of the span none holds whole ones.
    return f == 1 ? -r : RELATION_NOT_MULTIPLE;
}

// A WEEKV, YEARV or retail interval a against a time interval of mb units with shift
// index sb, through the shortest whole number of days made of whole time intervals.
double relate_through_days(const IntervalSpec* a, int kind_b, std::int64_t mb, std::int64_t sb) {
    if (family_of(kind_b) != F::Time) {
        host_diagnostic_printf("zintc: forgot a time code: %i", kind_b);
        return RELATION_UNTREATED;
    }
    const TimeDaySpan span = time_day_span(kind_b, mb, sb);
    const double factor = span.at_midnight ? static_cast<double>(span.count) : RELATION_SHIFTED;
    const IntervalSpec days = relation_record(KIND_DAY, span.days, span.day_shift);
    return combine_day_span(factor, comp_day_wkv_mult(&days, a));
}

// A YEARV shift of `weeks` as a retail month index of the pattern with the given start
// weeks: the year part counts twelve months, the week must begin a month. -1 when not.
std::int64_t retail_month_of_yearv_shift(const std::int32_t* starts, std::int64_t weeks) {
    const std::int64_t week = weeks % 52;
    for (std::int64_t month = 0; month < 12; ++month) {
        if (starts[month] == week) return 12 * (weeks / 52) + month;
    }
    return -1;
}

// Whether every month index congruent to s modulo m begins in the same ISO week under the
// two retail patterns (the patterns agree on every quarter start, and 4-4-5 and 4-5-4, or
// 4-5-4 and 5-4-4, on some more months).
bool months_begin_alike(int pattern_a, int pattern_b, std::int64_t m, std::int64_t s) {
    const std::int32_t* weeks_a = retail_starts(pattern_a);
    const std::int32_t* weeks_b = retail_starts(pattern_b);
    const std::int64_t step = std::gcd<std::int64_t, std::int64_t>(m, 12);
    for (std::int64_t month = floor_mod(s, step); month < 12; month += step) {
        if (weeks_a[month] != weeks_b[month]) return false;
    }
    return true;
}

}  // namespace

double comp_day_wkv_mult(const IntervalSpec* d, const IntervalSpec* x) {
    if (d->kind != KIND_DAY || !is_weekv_retail_or_yearv(x->kind)) {
        host_diagnostic_printf("zintc: compDayWkvMult() incorrect codes: %d, %d", d->kind, x->kind);
        return MISSING;
    }
    const std::int64_t md = relation_multiplier(d);
    if (x->kind == KIND_WEEKV) {
        const std::int64_t days = 7 * relation_multiplier(x);
        return compare_lengths(md, d->shift_index, days, floor_mod(x->shift_index + days - 4, days));
    }
    if (md == 1) return -1;
    if (md == 7) return d->shift_index == 3 ? -1.0 : RELATION_SHIFTED;  // days 3 + 7n are Mondays
    return RELATION_NOT_MULTIPLE;
}

double com_ret_wkv(const IntervalSpec* v, const IntervalSpec* x) {
    if (v->kind != KIND_WEEKV || family_of(x->kind) != F::Retail) {
        host_diagnostic_printf("zintc: comRetWkv() incorrect codes: %d, %d", v->kind, x->kind);
        return MISSING;
    }
    if (v->shift_index != 0) return RELATION_SHIFTED;
    return relation_multiplier(v) == 1 ? -1.0 : RELATION_NOT_MULTIPLE;
}

double relate_weekv_interval(const IntervalSpec* a, const IntervalSpec* b, std::int64_t ma,
                             std::int64_t sa, int kind_b, std::int64_t mb, std::int64_t sb) {
    const bool yearv = a->kind == KIND_YEARV;
    switch (family_of(kind_b)) {
    case F::Obs: case F::Calendar:
        return RELATION_NEVER;
    case F::Weekv:
        if (yearv) {
            if (sb != 0) return RELATION_SHIFTED;
            return mb == 1 ? 1.0 : RELATION_NOT_MULTIPLE;
        }
        return compare_lengths(7 * ma, sa, 7 * mb, sb);  // lengths and shifts in days
    case F::Yearv:
        if (yearv) return compare_lengths(ma, sa, 52 * mb, sb);
        if (sa != 0) return RELATION_SHIFTED;
        return ma == 1 ? -1.0 : RELATION_NOT_MULTIPLE;
    case F::Retail:
        if (yearv) {
            return negate_relation(relate_retail_interval(b, a, mb * relation_kind(kind_b).base_units, sb,
                                                          KIND_YEARV, relation_multiplier(a), sa));
        }
        return com_ret_wkv(a, b);
    case F::Weekday:
        if (yearv) return negate_relation(monday_rule(b));
        return negate_relation(relate_weekday_weekv(b, a));
    case F::Week:
        return negate_relation(relate_week_interval(b, a, mb, sb, a->kind, ma, sa));
    case F::Day:
        return negate_relation(comp_day_wkv_mult(b, a));
    case F::Time:
        return relate_through_days(a, kind_b, mb, sb);
    case F::Custom:
        return MISSING;
    default:
        return forgot_b_code(kind_b);
    }
}

double relate_retail_interval(const IntervalSpec* a, const IntervalSpec* b, std::int64_t ma,
                              std::int64_t sa, int kind_b, std::int64_t mb, std::int64_t sb) {
    const int pattern_a = retail_code_of_kind(a->kind);
    switch (family_of(kind_b)) {
    case F::Obs: case F::Calendar:
        return RELATION_NEVER;
    case F::Retail: {
        const std::int64_t months_b = mb * relation_kind(kind_b).base_units;
        const double r = compare_lengths(ma, sa, months_b, sb);
        const int pattern_b = retail_code_of_kind(kind_b);
        if (pattern_b == pattern_a || is_missing(r)) return r;
        // Two patterns: the boundaries of the longer interval (of both when they are the
        // same) must be months that begin in the same week under both patterns.
        const bool a_shared = r < 0 || months_begin_alike(pattern_a, pattern_b, ma, sa);
        const bool b_shared = r > 0 || months_begin_alike(pattern_a, pattern_b, months_b, sb);
        if (a_shared && b_shared) return r;
        const bool months_only = relation_kind(kind_b).base_units == 1;
        return months_only && ma % 3 != 0 && months_b % 3 != 0 ? RELATION_NOT_MULTIPLE : RELATION_SHIFTED;
    }
    case F::Yearv: {
        const std::int64_t month = retail_month_of_yearv_shift(retail_starts(pattern_a), sb);
        if (month < 0) return RELATION_SHIFTED;
        return compare_lengths(ma, sa, 12 * mb, month);
    }
    case F::Weekv:
        return negate_relation(com_ret_wkv(b, a));
    case F::Week:
        if (mb > 1) return RELATION_NOT_MULTIPLE;
        return sb == 1 ? 1.0 : RELATION_SHIFTED;
    case F::Weekday:
        return negate_relation(monday_rule(b));
    case F::Day:
        return negate_relation(comp_day_wkv_mult(b, a));
    case F::Time:
        return relate_through_days(a, kind_b, mb, sb);
    case F::Custom:
        return MISSING;
    default:
        return forgot_b_code(kind_b);
    }
}
