// Occurrences of predefined date keys (holidays, n-th weekdays, seasons) that can reach a
// time axis.
#pragma once

#include <cstdint>

#include "events/evaluation/event_axis.h"

struct WindowLink;

// Status -4: the axis window could not be found.
inline constexpr std::int32_t DATES_NO_WINDOW = -4;
// Most occurrences one call returns; beyond it the call fails with 1016 (the size
// reported, severity 9).
inline constexpr std::int64_t DATES_CAPACITY_LIMIT = std::int64_t{1} << 24;

// Which occurrences a date routine returns.
enum DatesDemand : std::int32_t {
    DATES_EVERY = 0,
    // Only the first occurrence in each period of the axis (on an axis of a built-in date or
    // datetime interval; elsewhere every occurrence). For a caller whose placement of an
    // occurrence depends on nothing but the axis period it falls in, and whose cells only
    // tell whether something was placed there: the other occurrences of that period would
    // mark the same cells again. A key of every minute then costs one occurrence a day on a
    // daily axis, however long the axis.
    DATES_FIRST_PER_AXIS_PERIOD = 1,
};

// The occurrences of `code` in the window the axis sees (widened by the event's durations
// and shift, and by those of the events on `outer` that reach it through key names), as an
// array from the pool, or null with *status (1 no pool, 13 unknown code, 22 a date key on an
// observation axis or a window beyond the calendar, -4 no window, 1016 out of memory). Seasons
// of months, quarters, half-years, half-months, ten-day periods and weekdays are looked for
// in the window realigned with their interval (the month, quarter ... week holding each
// bound), so the season holding the axis start is found.
double* predefined_event_dates(std::int32_t code, const EventDefinition* attributes,
                               const EvaluationRange* range, std::int64_t* count,
                               std::int32_t* timing_kind, MemoryPool* pool,
                               std::int32_t* status, const WindowLink* outer = nullptr,
                               DatesDemand demand = DATES_EVERY);

// The periods of an axis, for the routines that keep the first occurrence of each
// (DATES_FIRST_PER_AXIS_PERIOD).
class AxisPeriods {
public:
    // For occurrences in seconds (`values_in_seconds`) or days on the range's axis.
    AxisPeriods(const EvaluationRange* range, bool values_in_seconds);
    // Whether `demand` keeps only the first occurrence in each axis period: never on
    // observation and custom-interval axes, which keep every occurrence.
    bool thins(DatesDemand demand) const { return demand == DATES_FIRST_PER_AXIS_PERIOD && usable_; }
    // The first value (in the occurrences' unit) after the axis period holding `value`;
    // MISSING when that period reaches past the calendar.
    double after(double value) const;
    // `slots`, or fewer when at least the number of axis periods that hold values of
    // [first, last] (in the occurrences' unit) can be counted and is smaller: a thinned
    // array needs no more than one slot an axis period.
    std::int64_t slots_for(std::int64_t slots, double first, double last) const;

    // Calls keep(d) for the first occurrence in each axis period among those of [ws, we],
    // `first_from(t)` giving the first occurrence at or after t (a missing value: none).
    // Stops when keep returns false.
    template <class FirstFrom, class Keep>
    void walk(double ws, double we, FirstFrom first_from, Keep keep) const {
        for (double t = ws;;) {
            const double d = first_from(t);
            if (!(d <= we) || !keep(d)) return;  // a missing value compares false
            t = after(d);
            if (!(t <= we)) return;
        }
    }

private:
    IntervalSpec axis_{};
    bool usable_ = false;
    bool axis_in_seconds_ = false;
    bool values_in_seconds_ = false;
};

// Week of `date` for weeks starting on weekday `first_weekday` (1 Sunday); week 0 days
// belong to the previous year; week 53 becomes week 1 of the next year with mode 0.
std::int32_t week_number_for_interval(double date, std::int32_t first_weekday, double* week,
                                      double* year, std::int32_t mode);
