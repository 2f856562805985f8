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

// 0 with the window, or DATES_NO_WINDOW (-4) when the axis has no start or a bound cannot be
// found. A widened bound that leaves the calendar (1 January 1582 to 31 December 20000) of a
// built-in unit is held at the calendar's edge: nothing can occur beyond it. `attributes`
// may be null (the axis window alone, aligned).
std::int32_t occurrence_window(const EventDefinition* attributes, const EvaluationRange* range,
                               WindowBoundMover move, OccurrenceWindow* out);
