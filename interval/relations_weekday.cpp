// Relations of WEEKDAY intervals: working days under a weekend of the interval's own
// choosing, against days, weeks, ISO weeks and years, time intervals and other weekday
// intervals.
//
// Working days are counted through working-day numbers (whole weeks, then at most a week
// day by day), never by walking the days one at a time, and the searches over shift
// indexes test the one shift index that can match instead of every one, so that
// multipliers and shifts near 2^31 answer at once.
#include <cstdint>
#include <numeric>

#include "frame/int_math.h"
#include "interval/arith_common.h"
#include "interval/interval_arith.h"
#include "interval/relation_kinds.h"
#include "interval/relations.h"

namespace {

using F = RelationFamily;

constexpr std::int64_t kLargestMultiplier = 2147483647;

bool whole_weeks(std::int64_t multiplier, int workdays) { return multiplier % workdays == 0; }

// The last working day on or before Friday 1 January 1960 (day 0); its working-day number is 0.
std::int64_t working_origin(const IntervalSpec* w) {
    std::int64_t day = 0;
    while (!is_working_day(w, day)) --day;
    return day;
}

// Working days of w on the days from `first` to `last`, both included (0 when last < first).
std::int64_t working_days_between(const IntervalSpec* w, int workdays, std::int64_t first,
                                  std::int64_t last) {
    if (last < first) return 0;
    return working_day_number(w, workdays, last) - working_day_number(w, workdays, first - 1);
}

struct WeekdayStart {
    std::int64_t offset;       // days from the Sunday before day 0
    std::int64_t first_start;  // day number of the first period start
};

// The start of w's shifted periods: from the origin over the shift index in working days;
// for periods of whole weeks brought to the period that holds day 0 or ends there.
WeekdayStart weekday_start(const IntervalSpec* w, int workdays) {
    const std::int64_t m = relation_multiplier(w);
    std::int64_t j = move_working_days(w, workdays, working_origin(w), w->shift_index);
    const std::int64_t period = 7 * (m / workdays);
    // Periods of whole weeks: the start one period earlier is a start too.
    if (j > 0 && whole_weeks(m, workdays)) j -= period;
    return {j >= -5 ? j + 5 : j + period + 5, j};
}

// w, whose periods are no whole weeks, against periods of md >= 2 days with shift index sd.
// The day periods can hold a fixed number of w periods only when they are whole weeks
// beginning on a period start; w can hold whole day periods only when every gap between
// its period starts is a multiple of md, and then their number varies.
double weekday_against_day_periods(const IntervalSpec* w, int workdays, std::int64_t md,
                                   std::int64_t sd) {
    const std::int64_t mw = relation_multiplier(w);
    const std::int64_t sw = w->shift_index;
    if (md % 7 == 0) {
        const std::int64_t per_span = workdays * (md / 7);  // working days in one day period
        if (per_span % mw != 0) return RELATION_NOT_MULTIPLE;
        const bool aligned = is_working_day(w, sd) && floor_mod(working_day_number(w, workdays, sd) - sw, mw) == 0;
        return aligned ? -static_cast<double>(per_span / mw) : RELATION_SHIFTED;
    }
    // The starts of w repeat their weekdays after `cycle` periods.
    const std::int64_t cycle = workdays / std::gcd<std::int64_t, std::int64_t>(workdays, mw);
    std::int64_t start = move_working_days(w, workdays, working_origin(w), sw);
    const std::int64_t first = start;
    for (std::int64_t i = 0; i < cycle; ++i) {
        const std::int64_t next = move_working_days(w, workdays, start, mw);
        if ((next - start) % md != 0) return RELATION_NOT_MULTIPLE;
        start = next;
    }
    return floor_mod(first - sd, md) == 0 ? 1.0 : RELATION_SHIFTED;
}

// w against weeks of mk weeks with shift index sk: Sunday-based (WEEK) or Monday-based
// (WEEKV) weeks.
double weekday_against_weeks(const IntervalSpec* w, std::int64_t mk, std::int64_t sk, bool iso) {
    const int workdays = working_days_per_week(w);
    if (workdays == 0) return RELATION_UNTREATED;
    const std::int64_t mw = relation_multiplier(w);
    const std::int64_t e = workdays * mk;  // the week interval's length in w's working days
    double r;
    if (e % mw == 0) {
        r = -static_cast<double>(e / mw);
    } else if (mw % e == 0) {
        r = static_cast<double>(mw / e);
    } else {
        return RELATION_NOT_MULTIPLE;
    }
    const std::int64_t first_weekday = iso ? floor_mod(sk + 1, 7) : floor_mod(sk, 7);
    if (w->weekend[first_weekday] != 0) return RELATION_SHIFTED;
    if (mw == 1) return e == 1 ? 0.0 : -static_cast<double>(e);

    const WeekdayStart start = weekday_start(w, workdays);
    const std::int64_t h = start.offset;
    const std::int64_t week_days = 7 * mk;
    // The week interval's start counted from Sunday: Monday-based shifts move by one day.
    const std::int64_t target = iso ? floor_mod(sk + 1, week_days) : sk;
    if (r == 1 || r == -1) return h == target ? 0.0 : RELATION_SHIFTED;
    if (r > 1) return floor_mod(h, week_days) == target ? r : RELATION_SHIFTED;
    // The week interval holds several w periods: one of its starts must be a w period start.
    const std::int64_t lead = iso ? 4 : 5;
    const std::int64_t t = sk <= lead ? sk - lead : sk - week_days - lead;
    const std::int64_t j = start.first_start;
    if (t == j) return r;
    const std::int64_t count = t > j ? working_days_between(w, workdays, j + 1, t)
                                     : working_days_between(w, workdays, t, j - 1);
    return is_working_day(w, t) && count % mw == 0 ? r : RELATION_SHIFTED;
}

// ---- Two weekday intervals -------------------------------------------------------------

// The start of the w period n periods after the one holding day 0, as zintnx2 gives it,
// for a multiplier that may exceed what a record holds.
double weekday_begin(const IntervalSpec& w, std::int64_t m, std::int64_t s, std::int64_t n) {
    if (m <= kLargestMultiplier) {
        IntervalSpec copy = w;
        copy.multiplier = static_cast<std::int32_t>(m);
        copy.shift_index = static_cast<std::int32_t>(s);
        return zintnx2(&copy, 0, static_cast<double>(n));
    }
    // Beyond the largest multiplier only the period holding day 0 is a valid date.
    if (n != 0) return MISSING;
    const int workdays = working_days_per_week(&w);
    const std::int64_t origin = working_origin(&w);
    const std::int64_t back = floor_mod(working_day_number(&w, workdays, origin) + (s != 0 ? m - s : 0), m);
    const std::int64_t day = move_working_days(&w, workdays, origin, -back);
    return day >= FIRST_VALID_DAY ? static_cast<double>(day) : MISSING;
}

struct Phases {
    const IntervalSpec* record;  // weekend and domain; multiplier and shift below
    std::int64_t m;
    std::int64_t s;
};

// Whether the first d period starts of x and y agree (compared as exact doubles).
bool same_starts(const Phases& x, const Phases& y, std::int64_t d) {
    for (std::int64_t i = 0; i < d; ++i) {
        if (!(weekday_begin(*x.record, x.m, x.s, i) == weekday_begin(*y.record, y.m, y.s, i))) return false;
    }
    return true;
}

// The one shift index of `moving` (multiplier m) whose period holding day 0 could begin on
// the first start of `fixed`, when it is not `own` and the first d starts all agree.
bool another_shift_matches(const Phases& fixed, const IntervalSpec& moving, std::int64_t m,
                           std::int64_t own, std::int64_t d) {
    const double first = weekday_begin(*fixed.record, fixed.m, fixed.s, 0);
    if (is_not_finite(first)) return false;
    const std::int64_t day = static_cast<std::int64_t>(first);
    if (!is_working_day(&moving, day)) return false;
    const std::int64_t candidate = floor_mod(working_day_number(&moving, working_days_per_week(&moving), day), m);
    if (candidate == floor_mod(own, m)) return false;
    return same_starts(fixed, Phases{&moving, m, candidate}, d);
}

double weekday_pair(const IntervalSpec* a, const IntervalSpec* b) {
    const int wda = working_days_per_week(a);
    const int wdb = working_days_per_week(b);
    const std::int64_t ma = relation_multiplier(a);
    const std::int64_t mb = relation_multiplier(b);
    const std::int64_t sa = a->shift_index;
    const std::int64_t sb = b->shift_index;
    bool same_weekend = true;
    int common = 0;
    for (int i = 0; i < 7; ++i) {
        same_weekend = same_weekend && (a->weekend[i] != 0) == (b->weekend[i] != 0);
        common += a->weekend[i] == 0 && b->weekend[i] == 0;
    }
    if (same_weekend) return compare_lengths(ma, sa, mb, sb);
    if (common == 0) return RELATION_WEEKENDS;

    const bool a_weeks = whole_weeks(ma, wda);
    const bool b_weeks = whole_weeks(mb, wdb);
    if (a_weeks && b_weeks) {
        return compare_lengths(7 * (ma / wda), weekday_start(a, wda).offset, 7 * (mb / wdb),
                               weekday_start(b, wdb).offset);
    }
    if (a_weeks || b_weeks) {
        // F is counted in whole weeks: the week F starts on must nest with the other.
        const IntervalSpec* f = a_weeks ? a : b;
        const IntervalSpec* g = a_weeks ? b : a;
        const std::int64_t mf = a_weeks ? ma : mb, wdf = a_weeks ? wda : wdb;
        const std::int64_t mg = a_weeks ? mb : ma, wdg = a_weeks ? wdb : wda;
        if ((mf * wdg) % (mg * wdf) != 0) return RELATION_NOT_MULTIPLE;
        const std::int64_t h = weekday_start(f, static_cast<int>(wdf)).offset;
        if (g->weekend[floor_mod(h, 7)] != 0) return RELATION_SHIFTED;
        const double r = weekday_against_weeks(g, mf / wdf, h, false);
        return a_weeks ? negate_relation(r) : r;
    }

    // Neither in whole weeks: L holds k periods of S in working-day terms.
    const IntervalSpec* l;
    const IntervalSpec* s;
    std::int64_t k;
    bool a_long;
    if ((ma * wdb) % (mb * wda) == 0) {
        l = a, s = b, k = (ma * wdb) / (mb * wda), a_long = true;
    } else if ((mb * wda) % (ma * wdb) == 0) {
        l = b, s = a, k = (mb * wda) / (ma * wdb), a_long = false;
    } else {
        return RELATION_WEEKENDS;
    }
    const std::int64_t ml = relation_multiplier(l), ms = relation_multiplier(s);
    const std::int64_t wdl = working_days_per_week(l), wds = working_days_per_week(s);
    const std::int64_t dl = wdl / std::gcd(wdl, ml);
    const std::int64_t ds = wds / std::gcd(wds, k * ms);
    if (dl != ds || common < ds) return RELATION_WEEKENDS;
    const std::int64_t d = ds;

    // Day-domain copies: the relation does not depend on the values' domain.
    IntervalSpec lc = *l, sc = *s;
    lc.domain = sc.domain = DOMAIN_DATE;
    const Phases long_phases{&lc, ml, l->shift_index};

    // Direct match: L's starts against every k-th start of S.
    {
        const double x0 = k == 1 ? 0 : zintnx2(&lc, 0, 0);
        bool match = !is_not_finite(x0);
        for (std::int64_t i = 0; match && i < d; ++i) {
            match = zintnx2(&lc, 0, static_cast<double>(i)) == zintnx2(&sc, x0, static_cast<double>(i * k));
        }
        if (match) return k == 1 ? 0.0 : (a_long ? static_cast<double>(k) : -static_cast<double>(k));
    }
    // Another shift of the short interval taken k periods at a time.
    const std::int64_t t = k * ms;
    if (another_shift_matches(long_phases, sc, t, s->shift_index, d)) return RELATION_SHIFTED;
    // Another shift of the long interval against the short one taken k periods at a time.
    if (another_shift_matches(Phases{&sc, t, s->shift_index}, lc, ml, l->shift_index, d))
        return RELATION_SHIFTED;
    return RELATION_WEEKENDS;
}

}  // namespace

std::int64_t weekday_shift_offset(const IntervalSpec* w) {
    const int workdays = working_days_per_week(w);
    if (w->kind != KIND_WEEKDAY || workdays == 0) return double_to_int32(RELATION_UNTREATED);
    return weekday_start(w, workdays).offset;
}

double relate_weekday_day(const IntervalSpec* w, const IntervalSpec* d) {
    if (w->kind != KIND_WEEKDAY || d->kind != KIND_DAY) return RELATION_UNTREATED;
    const int workdays = working_days_per_week(w);
    const std::int64_t mw = relation_multiplier(w);
    const std::int64_t md = relation_multiplier(d);
    const std::int64_t sd = d->shift_index;
    switch (workdays) {
    case 0:
        return RELATION_UNTREATED;
    case 7:
        return compare_lengths(mw, w->shift_index, md, sd);
    case 6:
        return MISSING;  // six working days: no answer
    default:
        break;
    }
    if (whole_weeks(mw, workdays)) {
        // Periods of whole weeks; both starts counted from the Sunday before day 0.
        const std::int64_t length = 7 * (mw / workdays);
        if (length % md != 0 && md % length != 0) return RELATION_NOT_MULTIPLE;
        return compare_lengths(length, weekday_start(w, workdays).offset, md, floor_mod(sd + 5, md));
    }
    if (md == 1) return 1;  // periods of a varying number of whole days
    return weekday_against_day_periods(w, workdays, md, sd);
}

double relate_weekday_week(const IntervalSpec* w, const IntervalSpec* k) {
    if (w->kind != KIND_WEEKDAY || k->kind != KIND_WEEK) return RELATION_UNTREATED;
    return weekday_against_weeks(w, relation_multiplier(k), k->shift_index, false);
}

double relate_weekday_weekv(const IntervalSpec* w, const IntervalSpec* v) {
    if (w->kind != KIND_WEEKDAY || v->kind != KIND_WEEKV) return RELATION_UNTREATED;
    return weekday_against_weeks(w, relation_multiplier(v), v->shift_index, true);
}

// Monday-based calendars (ISO weeks and years, retail calendars) hold whole w periods when
// Monday is a working day, the week holds whole periods and a period begins on Monday.
double monday_rule(const IntervalSpec* w) {
    if (w->weekend[1] != 0) return RELATION_NEVER;
    const int workdays = working_days_per_week(w);
    const std::int64_t m = relation_multiplier(w);
    if (workdays % m != 0) return RELATION_NOT_MULTIPLE;
    if (m == 1) return -1;
    // Working days from the origin up to the day before the following Monday.
    const std::int64_t origin = working_origin(w);
    const std::int64_t monday = origin + floor_mod(1 - weekday_index(origin), 7);
    const std::int64_t count = working_days_between(w, workdays, origin, monday - 1);
    return floor_mod(count, m) == w->shift_index ? -1.0 : RELATION_SHIFTED;
}


double relate_weekday_interval(const IntervalSpec* a, const IntervalSpec* b, std::int64_t ma,
                               std::int64_t sa, int kind_b, std::int64_t mb, std::int64_t sb) {
    (void)ma;
    (void)sa;
    switch (family_of(kind_b)) {
    case F::Obs: case F::Calendar:
        return RELATION_NEVER;
    case F::Day:
        return relate_weekday_day(a, b);
    case F::Week:
        return relate_weekday_week(a, b);
    case F::Weekv:
        return relate_weekday_weekv(a, b);
    case F::Retail: case F::Yearv:
        return monday_rule(a);
    case F::Time: {
        // Through the shortest span of whole days made of whole time intervals.
        const TimeDaySpan span = time_day_span(kind_b, mb, sb);
        if (!span.at_midnight) return RELATION_SHIFTED;
        const IntervalSpec days = relation_record(KIND_DAY, span.days, span.day_shift);
        const double r = relate_weekday_day(a, &days);
        if (is_missing(r) || r == 1) return r;
        const double f = static_cast<double>(span.count);
        if (r == 0) return f >= 2 ? f : 0.0;
        if (r > 1) return r * f;
        // The span holds a's periods: a time interval that is no whole number of days
        // cannot be a whole number of them, nor hold any.
        return f == 1 ? r : RELATION_NOT_MULTIPLE;
    }
    case F::Weekday:
        return weekday_pair(a, b);
    case F::Custom:
        return MISSING;
    default:
        return forgot_b_code(kind_b);
    }
}
