// The window of an axis in which an event's occurrences can reach it.
#include <cmath>

#include "events/evaluation/occurrence_window_internal.h"
#include "events/evaluation/predefined_dates.h"
#include "frame/calendar.h"
#include "frame/missing.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;

// A bound moved for the window. A built-in unit's move that leaves the calendar answers no
// bound (the end of 31 December 20000 too, whose next day is beyond it); the window then
// ends at the calendar's edge on that side, where it would have been cut anyway. A move
// of no periods goes toward the nearer edge.
double widened(WindowBoundMover move, const IntervalSpec& unit, double value, double n,
               const char* alignment, char direction) {
    const double bound = move(unit, value, n, alignment, direction);
    if (!is_not_finite(bound) || is_not_finite(value) || unit.kind >= KIND_CUSTOM) return bound;
    const double day = unit.domain == DOMAIN_SECONDS ? value / kSecondsPerDay : value;
    const bool backwards = n < 0 || (n == 0 && day < (FIRST_VALID_DATE + LAST_VALID_DATE) / 2);
    if (unit.domain == DOMAIN_SECONDS) {
        return backwards ? FIRST_VALID_DATE * kSecondsPerDay : (LAST_VALID_DATE + 1) * kSecondsPerDay - 1;
    }
    if (unit.domain == DOMAIN_DATE) return backwards ? FIRST_VALID_DATE : LAST_VALID_DATE;
    return bound;
}

}  // namespace

std::int32_t occurrence_window(const EventDefinition* attributes, const EvaluationRange* range,
                               WindowBoundMover move, OccurrenceWindow* out) {
    const IntervalSpec& axis = range->axis.interval_record;
    const bool obs_axis = axis.kind == KIND_NONE || axis.kind == KIND_OBS;
    out->obs_axis = obs_axis;
    if (is_not_finite(range->start)) return DATES_NO_WINDOW;
    double ws = widened(move, axis, range->start, 0, "Begin", 'P');
    double we = is_not_finite(ws) ? MISSING
                                  : widened(move, axis, ws, static_cast<double>(range->points - 1), "End", 'N');
    if (is_not_finite(ws) || is_not_finite(we)) return DATES_NO_WINDOW;
    const bool seconds_axis = axis.domain == DOMAIN_SECONDS;
    IntervalSpec unit = attributes != nullptr && attributes->resolved_pulse.kind > KIND_OBS
                            ? attributes->resolved_pulse
                            : axis;
    // Built-in units widen the window in seconds. A custom interval's table holds values of
    // its own domain, so the window is widened in that domain instead (dates for a table of
    // dates): looking seconds up in a table of dates would place them after the data.
    const bool custom_in_days = !obs_axis && unit.kind >= KIND_CUSTOM && unit.domain != DOMAIN_SECONDS;
    if (!obs_axis) {
        if (custom_in_days) {
            if (seconds_axis) {
                ws = std::floor(ws / kSecondsPerDay);
                we = std::floor(we / kSecondsPerDay);
            }
        } else {
            if (!seconds_axis) {
                ws *= kSecondsPerDay;
                we = (we + 1) * kSecondsPerDay - 1;
            }
            unit.domain = DOMAIN_SECONDS;
        }
    }
    if (attributes != nullptr) {
        if (attributes->resolved_dur_after != 0)
            ws = widened(move, unit, ws, -(attributes->resolved_dur_after - 1.0), "Begin", 'P');
        if (attributes->resolved_dur_before != 0)
            we = widened(move, unit, we, attributes->resolved_dur_before - 1.0, "End", 'N');
        if (!is_not_finite(ws)) ws = widened(move, unit, ws, -attributes->resolved_shift, "Begin", 'P');
        if (!is_not_finite(we)) we = widened(move, unit, we, -attributes->resolved_shift, "End", 'N');
    }
    if (is_not_finite(ws) || is_not_finite(we)) return DATES_NO_WINDOW;
    out->first_seconds = ws;
    out->last_seconds = we;
    if (custom_in_days) {
        out->first_seconds = ws * kSecondsPerDay;
        out->last_seconds = (we + 1) * kSecondsPerDay - 1;
    } else if (!obs_axis) {
        ws = std::floor(ws / kSecondsPerDay);
        we = std::floor(we / kSecondsPerDay);
    }
    out->first = ws;
    out->last = we;
    return 0;
}
