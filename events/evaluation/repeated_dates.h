// Two more sources of occurrences for an event's evaluation: a timing value repeated every
// PERIOD (a start date with PERIOD YEAR occurs on that day of every year that can reach the
// axis), and the periods of a custom interval whose SEASON is k (key names such as
// FISCAL_2). The window is the one of predefined keys (predefined_dates.h): the axis from
// the begin of its first period to the end of its last, widened by the event's durations
// and moved back by its shift, a bound beyond the calendar held at its edge.
//
// Both take their result from the caller's pool (zero-filled), and on any status other
// than 0 return null with a count of 0, having given back what they took. A custom
// interval's table is given back before they return.
#pragma once

#include <cstdint>

#include "events/evaluation/event_axis.h"
#include "events/evaluation/predefined_dates.h"

struct WindowLink;

// Statuses of the date routines beyond those of EvaluationStatus.
inline constexpr std::int32_t DATES_NO_AXIS_INTERVAL = 12;  // the axis has kind NONE
inline constexpr std::int32_t DATES_NOT_CUSTOM_SEASON = 13;  // key is no custom-interval season
inline constexpr std::int32_t DATES_NO_PERIOD = 24;          // the PERIOD has kind NONE

// The occurrences of `value` (of timing kind *timing_kind: 4, 8 or 10) repeated every
// PERIOD inside the window: the same position in each PERIOD (alignment "S") from the
// value's own. On an observation axis the PERIOD must be OBS (else 22) and the value an
// observation number (else 15), and the window is observations 1 to points widened by the
// durations and moved back by the shift. Elsewhere an observation number stands for the
// begin of that axis period, and dates and datetimes are brought to the PERIOD's domain;
// *timing_kind goes out as the kind of the occurrences. A custom PERIOD first places the
// value among its periods (a value in a gap: 15) and aligns the window to them.
// The window is widened by the durations and shift of `attributes` and of every event on
// `outer` that reaches it through key names.
// *status: 0; 1 no pool; 12 axis of kind NONE; 24 PERIOD of kind NONE; 15 a missing value
// or one that cannot be placed; 22 no period count or a window beyond the calendar; -4 no
// window; 1016 out of memory (reported, severity 9), also when the PERIOD would repeat more
// than DATES_CAPACITY_LIMIT times in the window. With DATES_FIRST_PER_AXIS_PERIOD only the
// first repeat in each period of the axis (predefined_dates.h).
double* simple_event_dates(double value, const EvaluationRange* range, const IntervalSpec* period,
                           const EventDefinition* attributes, std::int64_t* count,
                           std::int32_t* timing_kind, MemoryPool* pool, std::int32_t* status,
                           const WindowLink* outer = nullptr, DatesDemand demand = DATES_EVERY);

// The begins of the periods of a custom interval whose SEASON is code - 10000 inside the
// window, the key item naming the interval before its first '_'. *timing_kind is the kind
// of the interval's values as its display format tells (4 numbers, 8 dates, 10 datetimes).
// The window as simple_event_dates widens it.
// *status: 0 (null and count 0 when no period has the season); 13 the key is not a custom
// interval's name followed by '_'; 22 no period count or a window beyond the calendar; -4 no
// window; 1016 out of memory.
double* season_event_dates(std::int32_t code, const KeywordItem* key_item,
                           const EventDefinition* attributes, const EvaluationRange* range,
                           std::int64_t* count, std::int32_t* timing_kind, MemoryPool* pool,
                           std::int32_t* status, const WindowLink* outer = nullptr);

// Moves *bound by *steps periods of `interval` with the alignment `letters` ("B", "E" ...).
// 0 with the bound moved and *steps the periods it actually moved; -4 (and *steps MISSING)
// when a built-in interval has no such bound. A custom interval answers markers where its
// table has no bound; they are resolved toward the table's periods, which hold every
// occurrence that can be found in them:
//   - a bound in a gap between two periods moves, by `direction`, to the begin of the
//     period after the gap ('P', a window's lower bound), the end of the period before it
//     ('N', its upper bound), the begin of the period before ('L'), the end of the period
//     after ('R', and any other code), or the one of the two bounds of the alignment's kind
//     nearer the bound itself ('C'; the earlier one on a tie);
//   - a move that ends before the data (.M) or in the open period after it (.I) goes one
//     period further on or back (align_window_bound_special).
// -4 when no bound is found that way.
std::int32_t align_window_bounds(const IntervalSpec* interval, const char* letters, char direction,
                                 double* bound, double* steps);

// For a custom interval's bound `marker` (.M before the data, .I the open end) answered
// when `value` was moved *steps periods: the bound one period further on (.M) or back (.I)
// with the same alignment, and *steps recounted from `value`. 0 with *bound set, or 15
// with *steps MISSING when that bound is not found either.
std::int32_t align_window_bound_special(const IntervalSpec* interval, const char* letters,
                                        double marker, double value, double* bound, double* steps);
