// zintc: the relation of two intervals, with the common comparison of two lengths and the
// relations of the fixed-length, day, week and month-based kinds. The kinds tied to a
// week layout or a week-numbered year are related in relations_weekly.cpp.
#include "interval/relations.h"

#include <numeric>

#include "frame/host_services.h"
#include "frame/int_math.h"
#include "interval/relation_kinds.h"

namespace {

using F = RelationFamily;

constexpr std::int64_t kSecondsPerDay = 86400;

// Start of Sunday-based weeks of `length` days with shift index s (days from Sunday), as an
// offset from 1 January 1960 (a Friday).
std::int64_t week_start_offset(std::int64_t length, std::int64_t s) {
    return floor_mod(length + s - 5, length);
}

// Compares two multipliers of one kind with one shift.
double compare_multipliers(std::int64_t ma, std::int64_t mb) {
    if (ma == mb) return 0;
    if (ma > mb) return ma % mb == 0 ? static_cast<double>(ma / mb) : RELATION_NOT_MULTIPLE;
    return mb % ma == 0 ? -static_cast<double>(mb / ma) : RELATION_NOT_MULTIPLE;
}

// A time interval of length `seconds` with a shift of `shift_seconds` against a calendar
// kind whose periods begin at midnight: the calendar period holds whole time intervals
// when the time interval divides a day and is not shifted off midnight.
bool fits_a_day(std::int64_t seconds, std::int64_t shift_seconds) {
    return seconds <= kSecondsPerDay && kSecondsPerDay % seconds == 0 && shift_seconds == 0;
}

// A of the calendar family (length and shift in A's own units: months for the month
// family, ten-day or half-month units otherwise) against B.
double relate_calendar_interval(int kind_a, std::int64_t ma, std::int64_t sa, const IntervalSpec* b) {
    const int kind_b = b->kind;
    const std::int64_t mb = relation_multiplier(b);
    const std::int64_t sb = b->shift_index;
    switch (family_of(kind_b)) {
    case F::Calendar: {
        std::int64_t parts_a = relation_kind(kind_a).parts_per_month;
        std::int64_t parts_b = relation_kind(kind_b).parts_per_month;
        std::int64_t length_b = mb * relation_kind(kind_b).base_units;
        std::int64_t shift_b = sb;
        if (parts_a > 1 && parts_b > 1 && parts_a != parts_b) {
            // Ten-day and half-month boundaries meet only where months begin: a side made
            // of whole months is compared as months, otherwise the two never nest.
            if (ma % parts_a == 0 && sa % parts_a == 0) {
                ma /= parts_a, sa /= parts_a, parts_a = 1;
            } else if (length_b % parts_b == 0 && shift_b % parts_b == 0) {
                length_b /= parts_b, shift_b /= parts_b, parts_b = 1;
            } else {
                return RELATION_NEVER;
            }
        }
        // Both in the finer unit.
        const std::int64_t parts = parts_a > parts_b ? parts_a : parts_b;
        const std::int64_t scale_a = parts / parts_a;
        const std::int64_t scale_b = parts / parts_b;
        return compare_lengths(ma * scale_a, sa * scale_a, length_b * scale_b, shift_b * scale_b);
    }
    case F::Day:
        return mb == 1 && sb == 0 ? 1.0 : MISSING;
    case F::Time:
        return fits_a_day(mb * seconds_per_unit(kind_b), sb * seconds_per_unit(kind_b)) ? 1.0 : MISSING;
    case F::Obs: case F::Weekday: case F::Week: case F::Weekv: case F::Yearv: case F::Retail:
        return RELATION_NEVER;
    case F::Custom:
        return MISSING;
    default:
        return forgot_b_code(kind_b);
    }
}

// A of a time kind, with length and shift in seconds, against B.
double relate_time_interval(const IntervalSpec* a, const IntervalSpec* b, std::int64_t seconds,
                            std::int64_t shift_seconds) {
    const int kind_b = b->kind;
    const std::int64_t mb = relation_multiplier(b);
    const std::int64_t sb = b->shift_index;
    const std::int64_t own_m = relation_multiplier(a);
    const std::int64_t own_s = a->shift_index;
    switch (family_of(kind_b)) {
    case F::Obs:
        return RELATION_NEVER;
    case F::Time:
        return compare_lengths(seconds, shift_seconds, mb * seconds_per_unit(kind_b),
                               sb * seconds_per_unit(kind_b));
    case F::Day:
        return compare_lengths(seconds, shift_seconds, mb * kSecondsPerDay, sb * kSecondsPerDay);
    case F::Week:
        return compare_lengths(seconds, shift_seconds, 7 * mb * kSecondsPerDay,
                               kSecondsPerDay * week_start_offset(7 * mb, sb));
    case F::Calendar:
        return fits_a_day(seconds, shift_seconds) ? -1.0 : MISSING;
    case F::Weekday:
        return negate_relation(relate_weekday_interval(b, a, mb, sb, a->kind, own_m, own_s));
    case F::Weekv: case F::Yearv:
        return negate_relation(relate_weekv_interval(b, a, mb * relation_kind(kind_b).base_units, sb,
                                                     a->kind, own_m, own_s));
    case F::Retail:
        return negate_relation(relate_retail_interval(b, a, mb * relation_kind(kind_b).base_units, sb,
                                                      a->kind, own_m, own_s));
    case F::Custom:
        return MISSING;
    default:
        return forgot_b_code(kind_b);
    }
}

}  // namespace

TimeDaySpan time_day_span(int kind, std::int64_t mb, std::int64_t sb) {
    const std::int64_t per_day = kSecondsPerDay / seconds_per_unit(kind);
    const std::int64_t g = std::gcd(per_day, mb);
    TimeDaySpan span{mb / g, per_day / g, false, 0};
    // Boundaries lie at sb + n mb units; one lies on a midnight when n mb = -sb modulo a
    // day has a solution, that is when g divides sb.
    if (sb % g != 0) return span;
    const std::int64_t modulus = span.count;  // per_day / g
    // n = (-sb / g) times the inverse of mb / g, modulo per_day / g.
    std::int64_t r0 = (mb / g) % modulus, r1 = modulus, x0 = 1, x1 = 0;
    while (r1 != 0) {
        const std::int64_t q = r0 / r1;
        std::int64_t t = r0 - q * r1;
        r0 = r1, r1 = t;
        t = x0 - q * x1;
        x0 = x1, x1 = t;
    }
    const std::int64_t n = floor_mod(floor_mod(-sb / g, modulus) * floor_mod(x0, modulus), modulus);
    span.at_midnight = true;
    span.day_shift = floor_mod((sb + n * mb) / per_day, span.days);
    return span;
}

double forgot_b_code(int kind) {
    host_diagnostic_printf("zintc: forgot a B code: %i", kind);
    return MISSING;
}

double negate_relation(double relation) {
    if (is_missing(relation) || relation == 0) return relation;
    return -relation;
}

namespace {

// x / y and x % y. When both are counts of 0 to 2^32 - 1 (y > 0) the division is done in
// 32 bits, which costs a fraction of a 64-bit division on common processors; the answer is
// the same.
struct Division {
    std::int64_t quotient;
    std::int64_t remainder;
};

Division divide(std::int64_t x, std::int64_t y) {
    if (x >= 0 && y > 0 && x <= 0xFFFFFFFF && y <= 0xFFFFFFFF) {
        const auto ux = static_cast<std::uint32_t>(x);
        const auto uy = static_cast<std::uint32_t>(y);
        return {ux / uy, ux % uy};
    }
    return {x / y, x % y};
}

// floor_mod(x, y), in 32 bits where divide() can.
std::int64_t floor_mod_of(std::int64_t x, std::int64_t y) {
    return x >= 0 && y > 0 ? divide(x, y).remainder : floor_mod(x, y);
}

}  // namespace

double compare_lengths(std::int64_t a, std::int64_t p, std::int64_t b, std::int64_t q) {
    if (a > b) {
        const Division d = divide(a, b);
        if (d.remainder != 0) return RELATION_NOT_MULTIPLE;
        return floor_mod_of(p, b) == q ? static_cast<double>(d.quotient) : RELATION_SHIFTED;
    }
    if (a < b) {
        const Division d = divide(b, a);
        if (d.remainder != 0) return RELATION_NOT_MULTIPLE;
        return floor_mod_of(q, a) == p ? -static_cast<double>(d.quotient) : RELATION_SHIFTED;
    }
    return p == q ? 0.0 : RELATION_SHIFTED;
}

double relate_day_interval(const IntervalSpec* a, const IntervalSpec* b, std::int64_t ma,
                           std::int64_t sa, int kind_b, std::int64_t mb, std::int64_t sb) {
    switch (family_of(kind_b)) {
    case F::Obs:
        return RELATION_NEVER;
    case F::Time: {
        const std::int64_t units_per_day = kSecondsPerDay / seconds_per_unit(kind_b);
        return compare_lengths(ma * units_per_day, sa * units_per_day, mb, sb);
    }
    case F::Day:
        return compare_lengths(ma, sa, mb, sb);
    case F::Weekday:
        return negate_relation(relate_weekday_day(b, a));
    case F::Week:
        return compare_lengths(ma, sa, 7 * mb, week_start_offset(7 * mb, sb));
    case F::Weekv: case F::Retail: case F::Yearv:
        return comp_day_wkv_mult(a, b);
    case F::Calendar:
        return ma == 1 && sa == 0 ? -1.0 : MISSING;
    case F::Custom:
        return MISSING;
    default:
        return forgot_b_code(kind_b);
    }
}

double relate_week_interval(const IntervalSpec* a, const IntervalSpec* b, std::int64_t ma,
                            std::int64_t sa, int kind_b, std::int64_t mb, std::int64_t sb) {
    (void)a;
    const std::int64_t days = 7 * ma;
    switch (family_of(kind_b)) {
    case F::Obs: case F::Calendar:
        return RELATION_NEVER;
    case F::Time: {
        const std::int64_t units_per_day = kSecondsPerDay / seconds_per_unit(kind_b);
        return compare_lengths(days * units_per_day, units_per_day * week_start_offset(days, sa), mb, sb);
    }
    case F::Day:
        return compare_lengths(days, week_start_offset(days, sa), mb, sb);
    case F::Weekday:
        return negate_relation(relate_weekday_week(b, a));
    case F::Week:
        return compare_lengths(days, sa, 7 * mb, sb);
    case F::Weekv:
        // Monday-based week starts counted from Sunday.
        return compare_lengths(days, sa, 7 * mb, floor_mod(7 * mb + sb + 1, 7 * mb));
    case F::Retail: case F::Yearv:
        if (ma > 1) return RELATION_NOT_MULTIPLE;
        return sa == 1 ? -1.0 : RELATION_SHIFTED;
    case F::Custom:
        return MISSING;
    default:
        return forgot_b_code(kind_b);
    }
}

double zintc(const IntervalSpec* a, const IntervalSpec* b) {
    const int kind_a = a->kind;
    const int kind_b = b->kind;
    std::int64_t ma = relation_multiplier(a);
    std::int64_t sa = a->shift_index;
    const std::int64_t mb = relation_multiplier(b);
    const std::int64_t sb = b->shift_index;

    // One kind with one shift: the multipliers alone decide.
    if (kind_a == kind_b && sa == sb && kind_a != KIND_WEEKDAY && kind_a != KIND_CUSTOM)
        return compare_multipliers(ma, mb);

    const RelationKind& info = relation_kind(kind_a);
    ma *= info.base_units;
    if (info.family == F::Time) sa *= info.base_units;

    switch (info.family) {
    case F::Obs:
        return kind_b == KIND_OBS ? compare_lengths(ma, sa, mb, sb) : RELATION_NEVER;
    case F::Custom:
        if (kind_b == KIND_CUSTOM && a->name_length == b->name_length && a->name_length >= 0 &&
            a->name_length <= INTERVAL_NAME_MAX && host_compare_text(a->name, b->name, a->name_length) == 0)
            return 0;
        return MISSING;
    case F::Time:
        return relate_time_interval(a, b, ma, sa);
    case F::Day:
        return relate_day_interval(a, b, ma, sa, kind_b, mb, sb);
    case F::Weekday:
        return relate_weekday_interval(a, b, ma, sa, kind_b, mb, sb);
    case F::Week:
        return relate_week_interval(a, b, ma, sa, kind_b, mb, sb);
    case F::Weekv: case F::Yearv:
        return relate_weekv_interval(a, b, ma, sa, kind_b, mb, sb);
    case F::Calendar:
        return relate_calendar_interval(kind_a, ma, sa, b);
    case F::Retail:
        return relate_retail_interval(a, b, ma, sa, kind_b, mb, sb);
    default:
        host_diagnostic_printf("zintc: forgot A code: %i", kind_a);
        return MISSING;
    }
}
