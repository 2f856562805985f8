// Stepping by a built-in interval at the calendar's first and last periods. The interval
// arithmetic gives no value for a period that begins before 1 January 1582 or for a begin
// after 31 December 20000, so the calendar's first period has no begin and its last no end,
// and every position in the first period has no "same position" elsewhere. The event
// engine counts such a period from or to the calendar's edge, and finds a same position
// as if the calendar went on before 1582.
#pragma once

#include "interval/interval_spec.h"

// Which side of the calendar a held bound lies on.
enum class CalendarSide { Inside, Before, After };

// Whether `unit` has periods the calendar's edges cut: a built-in interval over dates or
// datetimes (those shorter than a day only in steps that leave the calendar).
bool cut_by_calendar_edges(const IntervalSpec& unit);

// Whether `value` is a time of such a unit outside 1 January 1582 to 31 December 20000; a
// missing one never is.
bool outside_calendar(const IntervalSpec& unit, double value);

// `bound`, what advancing `value` by n periods of `unit` to the begin ('B') or end ('E') of
// the period reached answered. When that is no value because the period reached begins
// before the calendar or ends after it (or lies wholly beyond it), the calendar's first day
// (a begin, or an end moved back) or its last (an end, or a begin moved on) in the unit's
// domain, and *side tells which; otherwise `bound` as it is, *side Inside. A unit shorter
// than a day answers a time outside the calendar instead of no value: a value inside the
// calendar moved there is held at the calendar's first or last second, on the side that
// time lies. A missing value, and a unit that `cut_by_calendar_edges` rejects, are never
// held.
double held_at_calendar_edge(const IntervalSpec& unit, double value, double n, char alignment,
                             double bound, CalendarSide* side);

// advance_interval_aligned(unit, value, n, alignment) for the begin or end of a period of a
// window, held at the calendar's edge as above; the second form also tells which side it was
// held on.
double advance_held_at_edges(const IntervalSpec& unit, double value, double n, const char* alignment);
double advance_held_at_edges(const IntervalSpec& unit, double value, double n, const char* alignment,
                             CalendarSide* side);

// The begin of the period of `unit` holding `value`; for the calendar's first period, the
// day (or second) before 1 January 1582 on which it would begin. MISSING when there is none.
double period_begin(const IntervalSpec& unit, double value);

// The same position as `value`'s in the period n periods of `unit` away
// (advance_interval_aligned with "Same"), also when either period is the calendar's first
// and begins before 1 January 1582. MISSING when that position lies outside the calendar.
double same_position(const IntervalSpec& unit, double value, double n);

// same_position for many values and moves in the periods of one unit: the cycles after
// which its periods repeat are looked for once, when a position first needs them.
class SamePositions {
public:
    explicit SamePositions(const IntervalSpec& unit) : unit_(unit) {}
    double at(double value, double n);

private:
    bool repeat(double* span, double* periods);
    IntervalSpec unit_;
    int looked_for_ = 0;  // 0: not yet; 1: the periods do not repeat; 2: span_ and periods_ hold the repeat
    double span_ = 0;
    double periods_ = 0;
};
