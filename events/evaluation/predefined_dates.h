// Occurrences of predefined date keys (holidays, n-th weekdays, seasons) that can reach a
// time axis.
#pragma once

#include <cstdint>

#include "events/evaluation/event_axis.h"

struct WindowLink;

// Status -4: the axis window could not be found.
inline constexpr std::int32_t DATES_NO_WINDOW = -4;
// Most occurrences one call returns; beyond it the call fails with 1016.
inline constexpr std::int64_t DATES_CAPACITY_LIMIT = std::int64_t{1} << 24;

// The occurrences of `code` in the window the axis sees (widened by the event's durations
// and shift, and by those of the events on `outer` that reach it through key names), as an
// array from the pool, or null with *status (1 no pool, 13 unknown code, 22 a date key on an
// observation axis or a window beyond the calendar, -4 no window, 1016 out of memory).
double* predefined_event_dates(std::int32_t code, const EventDefinition* attributes,
                               const EvaluationRange* range, std::int64_t* count,
                               std::int32_t* timing_kind, MemoryPool* pool,
                               std::int32_t* status, const WindowLink* outer = nullptr);

// Week of `date` for weeks starting on weekday `first_weekday` (1 Sunday); week 0 days
// belong to the previous year; week 53 becomes week 1 of the next year with mode 0.
std::int32_t week_number_for_interval(double date, std::int32_t first_weekday, double* week,
                                      double* year, std::int32_t mode);
