// The window of an axis in which an event's occurrences can reach it.
#include <cmath>
#include <cstring>

#include "events/evaluation/occurrence_window_internal.h"
#include "events/evaluation/calendar_edges.h"
#include "events/evaluation/predefined_dates.h"
#include "frame/missing.h"

void add_window_moves(const EventDefinition* event, double* lower, double* upper) {
    if (event->resolved_dur_after != 0) *lower -= event->resolved_dur_after - 1.0;
    if (event->resolved_dur_before != 0) *upper += event->resolved_dur_before - 1.0;
    *lower -= event->resolved_shift;
    *upper -= event->resolved_shift;
}

bool same_window_unit(const IntervalSpec& a, const IntervalSpec& b) {
    return a.kind == b.kind && a.multiplier == b.multiplier && a.shift_index == b.shift_index &&
           a.domain == b.domain && a.workdays == b.workdays && std::memcmp(a.weekend, b.weekend, sizeof a.weekend) == 0 &&
           (a.kind < KIND_CUSTOM ||
            (a.name_size() == b.name_size() && std::memcmp(a.name, b.name, static_cast<std::size_t>(a.name_size())) == 0));
}

const IntervalSpec& window_unit_of(const EventDefinition* event, const IntervalSpec& axis) {
    return event->resolved_pulse.kind > KIND_OBS ? event->resolved_pulse : axis;
}

namespace {

constexpr double kSecondsPerDay = 86400.0;

// A bound moved for the window. A built-in unit's move that leaves the calendar answers no
// bound (the end of 31 December 20000 too, whose next day is beyond it); the bound is then
// held at the calendar's edge on the side the move went, and *beyond tells which.
double widened(WindowBoundMover move, const IntervalSpec& unit, double value, double n,
               const char* alignment, char direction, CalendarSide* beyond) {
    return held_at_calendar_edge(unit, value, n, alignment[0], move(unit, value, n, alignment, direction), beyond);
}

// The window being widened, in seconds on a date or datetime axis and in observations on an
// observation axis. The events' moves in one unit are added up and made at once when the
// unit changes or the chain ends.
struct WindowBounds {
    WindowBoundMover move;
    IntervalSpec axis;
    bool obs_axis;
    double ws, we;
    bool empty = false;
    bool pending = false;
    IntervalSpec unit{};
    double back = 0;     // periods the lower bound moves (negative: earlier)
    double forward = 0;  // periods the upper bound moves

    std::int32_t add(const EventDefinition* event) {
        const IntervalSpec& its = window_unit_of(event, axis);
        if (pending && !same_window_unit(its, unit)) {
            if (const std::int32_t moved = flush(); moved != 0) return moved;
        }
        unit = its;
        pending = true;
        add_window_moves(event, &back, &forward);
        return 0;
    }

    // Moves both bounds by the periods added up, which also aligns them to the unit. Built-in
    // units move in seconds. A custom interval's table holds values of its own domain, so
    // the window moves in that domain instead (dates for a table of dates): looking seconds
    // up in a table of dates would place them after the data.
    std::int32_t flush() {
        pending = false;
        const bool custom_in_days = !obs_axis && unit.kind >= KIND_CUSTOM && unit.domain != DOMAIN_SECONDS;
        if (!obs_axis && !custom_in_days) unit.domain = DOMAIN_SECONDS;
        double a = custom_in_days ? std::floor(ws / kSecondsPerDay) : ws;
        double b = custom_in_days ? std::floor(we / kSecondsPerDay) : we;
        CalendarSide low = CalendarSide::Inside, high = CalendarSide::Inside;
        a = widened(move, unit, a, back, "Begin", 'P', &low);
        b = is_not_finite(a) ? MISSING : widened(move, unit, b, forward, "End", 'N', &high);
        back = forward = 0;
        if (is_not_finite(a) || is_not_finite(b)) return DATES_NO_WINDOW;
        // A lower bound beyond the calendar's end, or an upper one before its start: nothing
        // of the calendar is left.
        if (low == CalendarSide::After || high == CalendarSide::Before) empty = true;
        ws = custom_in_days ? a * kSecondsPerDay : a;
        we = custom_in_days ? (b + 1) * kSecondsPerDay - 1 : b;
        return 0;
    }
};

// Adds the events of the chain from the outermost in.
std::int32_t add_chain(const WindowLink* link, WindowBounds* bounds) {
    if (link == nullptr) return 0;
    if (const std::int32_t added = add_chain(link->outer, bounds); added != 0) return added;
    return link->attributes != nullptr ? bounds->add(link->attributes) : 0;
}

}  // namespace

std::int32_t occurrence_window(const EventDefinition* attributes, const WindowLink* outer,
                               const EvaluationRange* range, WindowBoundMover move, OccurrenceWindow* out) {
    const IntervalSpec& axis = range->axis.interval_record;
    const bool obs_axis = axis.kind == KIND_NONE || axis.kind == KIND_OBS;
    out->obs_axis = obs_axis;
    if (is_not_finite(range->start)) return DATES_NO_WINDOW;
    CalendarSide ignored = CalendarSide::Inside;
    double ws = widened(move, axis, range->start, 0, "Begin", 'P', &ignored);
    double we = is_not_finite(ws) ? MISSING
                                  : widened(move, axis, ws, static_cast<double>(range->points - 1), "End", 'N', &ignored);
    if (is_not_finite(ws) || is_not_finite(we)) return DATES_NO_WINDOW;
    // On a date axis the window is held in seconds while it moves.
    if (!obs_axis && axis.domain != DOMAIN_SECONDS) {
        ws *= kSecondsPerDay;
        we = (we + 1) * kSecondsPerDay - 1;
    }
    WindowBounds bounds{.move = move, .axis = axis, .obs_axis = obs_axis, .ws = ws, .we = we};
    const WindowLink self{attributes, outer};
    if (const std::int32_t added = add_chain(&self, &bounds); added != 0) return added;
    if (bounds.pending) {
        if (const std::int32_t moved = bounds.flush(); moved != 0) return moved;
    }
    if (bounds.empty) return EVAL_NO_OCCURRENCE;
    if (obs_axis) {
        out->first = bounds.ws;
        out->last = bounds.we;
        return 0;
    }
    out->first_seconds = bounds.ws;
    out->last_seconds = bounds.we;
    out->first = std::floor(bounds.ws / kSecondsPerDay);
    out->last = std::floor(bounds.we / kSecondsPerDay);
    return 0;
}

void observation_window(const EventDefinition* attributes, const WindowLink* outer, std::int64_t points,
                        double* first, double* last) {
    *first = 1;
    *last = static_cast<double>(points);
    const WindowLink self{attributes, outer};
    for (const WindowLink* link = &self; link != nullptr; link = link->outer) {
        if (link->attributes != nullptr) add_window_moves(link->attributes, first, last);
    }
}

bool same_window_run(const WindowRun& a, const WindowRun& b) {
    return a.back == b.back && a.forward == b.forward && same_window_unit(a.unit, b.unit) &&
           a.unit.name_length == b.unit.name_length &&
           std::memcmp(a.unit.name, b.unit.name, static_cast<std::size_t>(a.unit.name_size())) == 0;
}
