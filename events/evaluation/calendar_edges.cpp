// Stepping by a built-in interval at the calendar's first and last periods.
#include "events/evaluation/calendar_edges.h"

#include "frame/calendar.h"
#include "frame/missing.h"
#include "interval/interval_arith.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;
// The days of 400 years. The calendar repeats after them, weekdays included, from 1582 until
// the year 4000, which it makes a common year.
constexpr double kCycleDays = 146097.0;
// Periods that repeat only after more cycles than this (a multiplier such as WEEK1000) are
// not looked for before the calendar.
constexpr int kMostCycles = 3;

double scale_of(const IntervalSpec& unit) { return unit.domain == DOMAIN_SECONDS ? kSecondsPerDay : 1.0; }

bool in_calendar(const IntervalSpec& unit, double value) {
    const double scale = scale_of(unit);
    return value >= FIRST_VALID_DAY * scale && value < (LAST_VALID_DAY + 1.0) * scale;
}

// Whole cycles of 400 years after which the periods of `unit` repeat: their span in the
// unit's domain and the number of periods they hold.
struct Repeat {
    double span;
    double periods;
};

// The fewest cycles (up to kMostCycles) after which the period holding 1 January 1982 is
// followed by one that begins as many days later. The periods of a built-in interval are
// then the same after those cycles everywhere in the calendar's first 2400 years, so the
// first period, which begins before 1582, is the one those cycles later moved back.
bool repeat_of(const IntervalSpec& unit, Repeat* out) {
    // Intervals shorter than a day step past the calendar's edges: only their count of
    // steps is bounded, and the cycles must not lift that bound.
    if (unit.kind < KIND_DAY) return false;
    IntervalSpec u = unit;
    const double scale = scale_of(unit);
    const double from = (FIRST_VALID_DAY + kCycleDays) * scale;
    const double begin = zintnx2(&u, from, 0);
    if (is_not_finite(begin)) return false;
    for (int cycles = 1; cycles <= kMostCycles; ++cycles) {
        const double span = cycles * kCycleDays * scale;
        if (zintnx2(&u, from + span, 0) != begin + span) continue;
        const double periods = zintck2(&u, from, from + span);
        if (is_not_finite(periods)) return false;
        *out = {span, periods};
        return true;
    }
    return false;
}

double advance(const IntervalSpec& unit, double value, double n, const char* alignment) {
    IntervalSpec u = unit;
    return advance_interval_aligned(&u, value, n, alignment, nullptr);
}

}  // namespace

bool cut_by_calendar_edges(const IntervalSpec& unit) {
    return unit.kind < KIND_CUSTOM && (unit.domain == DOMAIN_DATE || unit.domain == DOMAIN_SECONDS);
}

bool outside_calendar(const IntervalSpec& unit, double value) {
    return !is_not_finite(value) && cut_by_calendar_edges(unit) && !in_calendar(unit, value);
}

double held_at_calendar_edge(const IntervalSpec& unit, double value, double n, char alignment,
                             double bound, CalendarSide* side) {
    *side = CalendarSide::Inside;
    if (is_not_finite(value) || !cut_by_calendar_edges(unit)) return bound;
    const double scale = scale_of(unit);
    // A unit shorter than a day steps past the calendar's edges and answers a bound outside
    // it: such a bound is held on its own side, when the value it came from is inside.
    if (!is_not_finite(bound)) {
        if (in_calendar(unit, bound) || !in_calendar(unit, value)) return bound;
        const bool before = bound < FIRST_VALID_DAY * scale;
        *side = before ? CalendarSide::Before : CalendarSide::After;
        return before ? FIRST_VALID_DAY * scale : (LAST_VALID_DAY + 1.0) * scale - 1;
    }
    // The side the period reached lies on: that of a value outside the calendar; else that
    // of the move; with no move, before the calendar for a begin and after it for an end.
    bool before = false;
    if (value < FIRST_VALID_DAY * scale)
        before = true;
    else if (value >= (LAST_VALID_DAY + 1.0) * scale)
        before = false;
    else if (n != 0)
        before = n < 0;
    else
        before = alignment != 'E';
    *side = before ? CalendarSide::Before : CalendarSide::After;
    return before ? FIRST_VALID_DAY * scale : (LAST_VALID_DAY + 1.0) * scale - 1;
}

double advance_held_at_edges(const IntervalSpec& unit, double value, double n, const char* alignment,
                             CalendarSide* side) {
    return held_at_calendar_edge(unit, value, n, alignment[0], advance(unit, value, n, alignment), side);
}

double advance_held_at_edges(const IntervalSpec& unit, double value, double n, const char* alignment) {
    CalendarSide side = CalendarSide::Inside;
    return advance_held_at_edges(unit, value, n, alignment, &side);
}

double period_begin(const IntervalSpec& unit, double value) {
    IntervalSpec u = unit;
    const double begin = zintnx2(&u, value, 0);
    Repeat repeat{};
    if (!is_not_finite(begin) || !cut_by_calendar_edges(unit) || !in_calendar(unit, value) ||
        !repeat_of(unit, &repeat))
        return begin;
    const double later = zintnx2(&u, value + repeat.span, 0);
    return is_not_finite(later) ? begin : later - repeat.span;
}

double same_position(const IntervalSpec& unit, double value, double n) { return SamePositions(unit).at(value, n); }

bool SamePositions::repeat(double* span, double* periods) {
    if (looked_for_ == 0) {
        Repeat found{};
        looked_for_ = repeat_of(unit_, &found) ? 2 : 1;
        span_ = found.span;
        periods_ = found.periods;
    }
    *span = span_;
    *periods = periods_;
    return looked_for_ == 2;
}

double SamePositions::at(double value, double n) {
    const IntervalSpec& unit = unit_;
    double d = advance(unit, value, n, "Same");
    if (!cut_by_calendar_edges(unit)) return d;
    double span = 0, periods = 0;
    if (is_not_finite(d) && !is_not_finite(n) && in_calendar(unit, value) && repeat(&span, &periods)) {
        // The value's own period begins before the calendar: the same position in the period
        // the cycles later.
        double anchor = value, steps = n;
        IntervalSpec u = unit;
        if (is_not_finite(zintnx2(&u, value, 0))) {
            anchor = value + span;
            steps = n - periods;
        }
        d = advance(unit, anchor, steps, "Same");
        // The period reached begins before the calendar: the position the cycles later,
        // moved back.
        if (is_not_finite(d)) {
            const double later = advance(unit, anchor, steps + periods, "Same");
            if (!is_not_finite(later)) d = later - span;
        }
    }
    return !is_not_finite(d) && in_calendar(unit, d) ? d : MISSING;
}
