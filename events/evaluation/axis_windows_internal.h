// What the shapes share with the window routines.
#pragma once

#include "events/evaluation/event_axis.h"

// A window of an occurrence: the cells first..last (possibly beyond the axis, which the
// writers clip), its raw ends and the values at its begin and end with their kind. When the
// event's shift moves the occurrence out of the calendar, the window is the part of it the
// calendar holds, its bounds held at the calendar's edge, and shifted_past_edge is set.
struct AxisWindow {
    std::int64_t first;
    std::int64_t last;
    std::int64_t raw_begin;
    std::int64_t raw_end;
    double begin_value;
    double end_value;
    std::int32_t value_kind;
    bool shifted_past_edge;
};

// The axis origin: the start, else a usable first explicit time; false when none.
bool axis_origin(const EvaluationRange* range, double* origin);

// An occurrence of an event moved by the event's shift as the event's window moves it (in
// its pulse when that counts, else in axis periods; the same position in the period
// reached): *value and *kind become the moved value and its kind. 0, or 15 (nothing
// changed) when it cannot be moved, a move out of the calendar included.
std::int32_t shifted_occurrence(const EventDefinition* event, double* value, std::int32_t* kind,
                                const EvaluationRange* range);

// occurrence_window_indexes into one record; 0 or 15 (also for a window that the shift
// moves wholly out of the calendar).
std::int32_t window_of_occurrence(const EventDefinition* event, const double* value,
                                  std::int32_t kind, const EvaluationRange* range,
                                  AxisWindow* out);
