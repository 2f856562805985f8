// The window of an axis in which an event's occurrences can reach it, shared by the date
// routines of predefined keys and of repeated timing values.
#pragma once

#include <cstdint>

#include "events/evaluation/event_axis.h"

// Moves a window bound: `value` moved `n` periods of `unit` and aligned to the begin ("B")
// or end ("E") of the period reached; `direction` is 'P' for a window's lower bound and 'N'
// for its upper one. MISSING when there is no such bound. Each caller has its own rule for
// the markers a custom interval answers instead of a bound.
using WindowBoundMover = double (*)(const IntervalSpec& unit, double value, double n,
                                    const char* alignment, char direction);

// The events an occurrence passes through on its way to the axis, from the one whose timing
// values or key names give it out to the one being evaluated: an event named by a key name
// places its occurrences in its own window, which the event naming it then widens and
// moves in turn. `outer` is the event that names this one by a key name (null for the
// event being evaluated).
struct WindowKey;
struct WindowLink {
    const EventDefinition* attributes;
    const WindowLink* outer;
    // The runs of the chain from the outermost event to this one, once a pass through key
    // names has needed them (reached_events.h).
    mutable const WindowKey* key = nullptr;
};

// The window of an axis: from the begin of its first period to the end of its last, widened
// by the event's durations (a duration after reaches back, one before reaches forward) and
// moved back by its shift, counted in the event's pulse when its kind is above OBS, else in
// the axis interval. On an observation axis (NONE or OBS) it is in observations; on a date
// or datetime axis in days, and also in seconds for the routines that need them.
struct OccurrenceWindow {
    double first;
    double last;
    double first_seconds;  // date and datetime axes only
    double last_seconds;
    bool obs_axis;
};

// 0 with the window of `attributes` (which may be null: the axis window alone, aligned) and
// of every event outside it on the chain `outer`, the outermost first; DATES_NO_WINDOW (-4)
// when the axis has no start or a bound cannot be found. Each event's durations and shift
// are added up in its unit, and those of neighbouring events counted in the same unit too,
// before a bound is moved, so that a bound is never held part way. A bound that leaves the
// calendar (1 January 1582 to 31 December 20000) by a built-in unit is held at the
// calendar's edge; a window that lies wholly beyond the calendar is EVAL_NO_OCCURRENCE (22).
std::int32_t occurrence_window(const EventDefinition* attributes, const WindowLink* outer,
                               const EvaluationRange* range, WindowBoundMover move,
                               OccurrenceWindow* out);

// The window of an observation axis of `points` observations in plain counts: observations
// 1 to points, the first lowered by each event's duration after, the last raised by its
// duration before (an unbounded one leaves its side), both lowered by its shift.
void observation_window(const EventDefinition* attributes, const WindowLink* outer, std::int64_t points,
                        double* first, double* last);

// The moves the events of a chain make to a window, as occurrence_window makes them: runs of
// neighbouring events whose durations and shift count in one unit (same_window_unit), each
// with the periods its lower and upper bounds move, the unit being that of the run's
// innermost event. Two chains whose runs are the same, their units alike in every field,
// give every event inside them the same window.
struct WindowRun {
    IntervalSpec unit;
    double back;
    double forward;
};

// The unit an event's durations and shift count in on an axis of interval `axis`: its
// pulse when its kind is above OBS, else the axis interval.
const IntervalSpec& window_unit_of(const EventDefinition* event, const IntervalSpec& axis);

// Adds an event's moves, in its unit, to those of a window's lower and upper bounds: a
// duration after lowers the lower bound, one before raises the upper (an unbounded one
// leaves its side), and the shift lowers both.
void add_window_moves(const EventDefinition* event, double* lower, double* upper);

// Whether occurrence_window adds up the moves of neighbouring events of these units.
bool same_window_unit(const IntervalSpec& a, const IntervalSpec& b);

bool same_window_run(const WindowRun& a, const WindowRun& b);
