// Placing occurrences on a time axis and finding the cells of their windows.
#include <cmath>

#include "events/evaluation/axis_windows_internal.h"
#include "events/evaluation/calendar_edges.h"
#include "frame/missing.h"
#include "interval/interval_arith.h"
#include "interval/seasonal.h"

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;

bool axis_is_obs(const EvaluationRange* range) { return range->axis.interval_record.kind == KIND_OBS; }

// Coded index of a raw index on an axis of n cells.
std::int64_t code_of(std::int64_t raw, std::int64_t n) {
    if (raw < 0) return AXIS_BEFORE;
    if (raw >= n) return AXIS_AFTER;
    return raw;
}

// trunc(x) as a 64-bit integer, or false when it has none.
bool truncate_to_index(double x, std::int64_t* out) {
    if (!(x > -kTwoTo63 && x < kTwoTo63)) return false;
    *out = static_cast<std::int64_t>(std::trunc(x));
    return true;
}

// The value kind of a window interval's begin and end values.
std::int32_t kind_of_domain(char domain) {
    if (domain == DOMAIN_SECONDS) return TIMING_DATETIME;
    if (domain == DOMAIN_OBS) return TIMING_OBS;
    return TIMING_DATE;
}

}  // namespace

bool axis_origin(const EvaluationRange* range, double* origin) {
    if (!is_not_finite(range->start)) {
        *origin = range->start;
        return true;
    }
    if (range->explicit_times != nullptr && !is_not_finite(range->explicit_times[0])) {
        *origin = range->explicit_times[0];
        return true;
    }
    return false;
}

bool pulse_in_effect(const EventDefinition* event, const EvaluationRange* range) {
    if (event->given.pulse_given == 0) return false;
    const int kind = event->resolved_pulse.kind;
    return !(axis_is_obs(range) && kind >= KIND_SECOND && kind <= KIND_YEAR);
}

void window_interval(const EventDefinition* event, const EvaluationRange* range,
                     IntervalSpec* out) {
    const IntervalSpec& pulse = event->resolved_pulse;
    const int kind = pulse.kind;
    const bool time_pulse_on_obs = axis_is_obs(range) && kind >= KIND_SECOND && kind <= KIND_YEAR;
    if (kind == KIND_NONE || time_pulse_on_obs) {
        // No pulse (or one that does not count here): durations and shift count in axis
        // periods.
        *out = range->axis.interval_record;
    } else if (kind == KIND_OBS && !axis_is_obs(range)) {
        // k observations of the axis: the axis interval taken k times, named as the
        // largest whole named interval (MONTH x 3 is QTR).
        *out = range->axis.interval_record;
        if (pulse.multiplier >= 2) {
            SeasonalIntervalSpec axis = seasonal_of(range->axis.interval_record);
            SeasonalIntervalSpec scaled{};
            // The renamed interval starts its periods where the unshifted one does; an axis
            // with a shift (quarters from February, weeks from Tuesday) keeps its own
            // boundaries by taking its periods k at a time instead.
            if (out->shift_index == 0 &&
                scale_interval(&axis, pulse.multiplier, &scaled, SCALE_CYCLE_DEFAULT) == 0) {
                *out = scaled.interval_record;
            } else {
                // The multiplier, saturated: beyond 32 bits the window reaches past any
                // axis.
                const std::int64_t m = std::int64_t{out->multiplier < 1 ? 1 : out->multiplier} *
                                       pulse.multiplier;
                out->multiplier = m > 2147483647 ? 2147483647 : static_cast<std::int32_t>(m);
            }
        }
    } else {
        *out = pulse;
    }
    if (range->axis.interval_record.domain == DOMAIN_SECONDS) out->domain = DOMAIN_SECONDS;
}

std::int64_t timing_to_index(const double* value, std::int32_t kind,
                             const EvaluationRange* range, std::int64_t* raw_index) {
    *raw_index = 0;
    const std::int64_t n = range->points;
    if (kind == TIMING_OBS) {
        std::int64_t raw = 0;
        if (!truncate_to_index(*value - 1.0, &raw)) return AXIS_MAPPING_FAILED;
        *raw_index = raw;
        return code_of(raw, n);
    }
    if (kind != TIMING_DATE && kind != TIMING_DATETIME && kind != 0) return AXIS_MAPPING_FAILED;
    double v = *value;
    const char domain = range->axis.interval_record.domain;
    if (kind == TIMING_DATE && domain == DOMAIN_SECONDS) v *= 86400.0;
    if (kind == TIMING_DATETIME && domain == DOMAIN_DATE) v = std::floor(v / 86400.0);
    double origin = 0;
    if (!axis_origin(range, &origin)) return AXIS_NO_ORIGIN;
    std::int64_t index = 0;
    const std::int32_t result =
        map_values_to_periods(&range->axis.interval_record, "B", &v, 1, origin, 0, &index, nullptr,
                              nullptr, nullptr);
    if (result < 0) return AXIS_MAPPING_FAILED;
    *raw_index = index;
    return code_of(index, n);
}

namespace {

// What shifted_in_window answers for an occurrence whose shift moves it out of the calendar.
constexpr std::int32_t kShiftedPastEdge = -1;

// Whether the period `shift` periods of `w` away from the one holding `d`, a value inside
// the calendar, lies past the calendar's edge or is cut by it.
bool shifted_past_edge(const IntervalSpec& w, double d, double shift) {
    if (outside_calendar(w, d)) return false;
    CalendarSide begin = CalendarSide::Inside, end = CalendarSide::Inside;
    advance_held_at_edges(w, d, shift, "Begin", &begin);
    advance_held_at_edges(w, d, shift, "End", &end);
    return begin != CalendarSide::Inside || end != CalendarSide::Inside;
}

// The occurrence as a value of the event's window interval W, moved by the event's shift in
// W's periods (the same position in the period `shift` periods away): 0, or 15 when it
// cannot be found. When that position lies outside the calendar, kShiftedPastEdge with the
// occurrence itself, not moved.
std::int32_t shifted_in_window(const EventDefinition* event, const double* value, std::int32_t kind,
                               const EvaluationRange* range, IntervalSpec* w, double* shifted) {
    window_interval(event, range, w);
    double d = 0;
    if (axis_is_obs(range)) {
        d = *value;
    } else if (kind == TIMING_OBS) {
        double origin = 0;
        if (!axis_origin(range, &origin)) return EVAL_CANNOT_PLACE;
        IntervalSpec axis = range->axis.interval_record;
        d = advance_interval_aligned(&axis, origin, *value - 1.0, "Begin", nullptr);
        if (w->domain != axis.domain && !is_not_finite(d)) d *= 86400.0;
    } else if (kind == TIMING_DATETIME) {
        w->domain = DOMAIN_SECONDS;
        d = *value;
    } else {  // a date, and kind 0 placed like a date
        d = *value;
        if (w->domain == DOMAIN_SECONDS) d *= 86400.0;
    }
    if (is_not_finite(d)) return EVAL_CANNOT_PLACE;
    *shifted = d;
    if (event->resolved_shift == 0) return EVAL_OK;
    const double moved = same_position(*w, d, event->resolved_shift);
    if (!is_not_finite(moved)) {
        *shifted = moved;
        return EVAL_OK;
    }
    return shifted_past_edge(*w, d, event->resolved_shift) ? kShiftedPastEdge : EVAL_CANNOT_PLACE;
}

// The begin and end of the window of an occurrence `d` whose shift moves it out of the
// calendar: moved by the shift as well as by the durations from `d` itself, and held at the
// calendar's edge, so that the window keeps what of it the calendar holds. False when the
// window lies wholly past the edge (a bounded side beyond the other edge).
bool bounds_shifted_past_edge(const EventDefinition* event, const IntervalSpec& w, double d, double* begin,
                              double* end) {
    const std::int32_t before = event->resolved_dur_before;
    const std::int32_t after = event->resolved_dur_after;
    const double shift = event->resolved_shift;
    CalendarSide low = CalendarSide::Inside, high = CalendarSide::Inside;
    *begin = advance_held_at_edges(w, d, shift + (before >= 2 ? 1.0 - before : 0.0), "Begin", &low);
    *end = advance_held_at_edges(w, d, shift + (after >= 2 ? after - 1.0 : 0.0), "End", &high);
    return !((before != 0 && low == CalendarSide::After) || (after != 0 && high == CalendarSide::Before));
}

}  // namespace

std::int32_t shifted_occurrence(const EventDefinition* event, double* value, std::int32_t* kind,
                                const EvaluationRange* range) {
    IntervalSpec w{};
    double d = 0;
    // Moved out of the calendar, the occurrence itself is nowhere on it.
    if (const std::int32_t found = shifted_in_window(event, value, *kind, range, &w, &d); found != EVAL_OK)
        return EVAL_CANNOT_PLACE;
    *value = d;
    *kind = kind_of_domain(w.domain);
    return EVAL_OK;
}

std::int32_t window_of_occurrence(const EventDefinition* event, const double* value,
                                  std::int32_t kind, const EvaluationRange* range,
                                  AxisWindow* out) {
    const std::int64_t n = range->points;
    IntervalSpec w{};
    double d = 0;
    const std::int32_t found = shifted_in_window(event, value, kind, range, &w, &d);
    const std::int32_t before = event->resolved_dur_before;
    const std::int32_t after = event->resolved_dur_after;
    // The calendar's first period begins on its first day and its last ends on its last.
    double begin = 0, end = 0;
    if (found == EVAL_OK) {
        begin = advance_held_at_edges(w, d, before >= 2 ? 1.0 - before : 0.0, "Begin");
        end = advance_held_at_edges(w, d, after >= 2 ? after - 1.0 : 0.0, "End");
    } else if (found != kShiftedPastEdge || !bounds_shifted_past_edge(event, w, d, &begin, &end)) {
        return EVAL_CANNOT_PLACE;
    }
    if (is_not_finite(begin) || is_not_finite(end)) return EVAL_CANNOT_PLACE;
    out->shifted_past_edge = found == kShiftedPastEdge;
    out->value_kind = kind_of_domain(w.domain);
    std::int64_t rb = 0, re = 0;
    const std::int64_t cb = timing_to_index(&begin, out->value_kind, range, &rb);
    const std::int64_t ce = timing_to_index(&end, out->value_kind, range, &re);
    // An axis without an origin addresses no cell.
    if (cb == AXIS_MAPPING_FAILED || cb == AXIS_NO_ORIGIN) return EVAL_CANNOT_PLACE;
    if (ce == AXIS_MAPPING_FAILED || ce == AXIS_NO_ORIGIN) return EVAL_CANNOT_PLACE;
    if (cb == AXIS_AFTER)
        out->first = before == 0 ? 0 : rb;
    else
        out->first = (rb < 0 || before == 0) ? 0 : cb;
    if (ce == AXIS_BEFORE)
        out->last = after == 0 ? n - 1 : re;
    else
        out->last = (re >= n || after == 0) ? n - 1 : ce;
    out->raw_begin = rb;
    out->raw_end = re;
    out->begin_value = begin;
    out->end_value = end;
    return EVAL_OK;
}

std::int32_t occurrence_window_indexes(const EventDefinition* event, const double* value,
                                       std::int32_t kind, const EvaluationRange* range,
                                       std::int64_t* first, std::int64_t* last,
                                       std::int64_t* raw_begin, std::int64_t* raw_end,
                                       double* begin_value, double* end_value) {
    AxisWindow window{};
    const std::int32_t status = window_of_occurrence(event, value, kind, range, &window);
    if (status != EVAL_OK) return status;
    *first = window.first;
    *last = window.last;
    *raw_begin = window.raw_begin;
    *raw_end = window.raw_end;
    if (begin_value) *begin_value = window.begin_value;
    if (end_value) *end_value = window.end_value;
    return EVAL_OK;
}

namespace {

// The occurrence moved by one event's shift: in its pulse when that counts, else in axis
// periods.
void shifted_position(const EventDefinition* event, const double* value, std::int32_t kind,
                      const EvaluationRange* range, std::int64_t* raw, std::int64_t* code,
                      double* shifted) {
    const std::int32_t shift = event->resolved_shift;
    if (pulse_in_effect(event, range)) {
        *shifted = same_position(event->given.pulse, *value, shift);
        if (is_not_finite(*shifted)) {
            *raw = 0;
            *code = AXIS_MAPPING_FAILED;
            return;
        }
        *code = timing_to_index(shifted, kind, range, raw);
        return;
    }
    *code = timing_to_index(value, kind, range, raw);
    if (*code == AXIS_MAPPING_FAILED || *code == AXIS_NO_ORIGIN) {
        *shifted = *value;
        return;
    }
    *raw = clamp_axis_index(*raw, shift, range->points, code);
    double origin = 0;
    axis_origin(range, &origin);
    IntervalSpec axis = range->axis.interval_record;
    *shifted = zintnx2(&axis, origin, static_cast<double>(*raw));
}

}  // namespace

std::int64_t pulse_window_indexes(const EventDefinition* definition,
                                  const EventDefinition* member, const double* value,
                                  std::int32_t kind, const EvaluationRange* range,
                                  std::int64_t* index_status, double* shifted_value) {
    std::int64_t raw = 0;
    if (definition->resolved_shift != 0) {
        shifted_position(definition, value, kind, range, &raw, index_status, shifted_value);
    } else if (member != nullptr && member->resolved_shift != 0) {
        shifted_position(member, value, kind, range, &raw, index_status, shifted_value);
    } else {
        *index_status = timing_to_index(value, kind, range, &raw);
        *shifted_value = *value;
    }
    return raw;
}

std::int32_t shift_window_indexes(const EventDefinition* event, const double* value,
                                  std::int32_t kind, const EvaluationRange* range,
                                  std::int64_t* first, std::int64_t* last,
                                  std::int64_t* raw_first, std::int64_t* raw_last) {
    std::int64_t r = 0;
    const std::int64_t code = timing_to_index(value, kind, range, &r);
    if (code == AXIS_MAPPING_FAILED || code == AXIS_NO_ORIGIN) return EVAL_CANNOT_PLACE;
    const std::int64_t n = range->points;
    std::int64_t ignored = 0;
    const std::int64_t i = clamp_axis_index(r, event->resolved_shift, n, &ignored);
    *raw_first = *raw_last = i;
    const bool open_before = event->resolved_dur_before == 0;
    const bool open_after = event->resolved_dur_after == 0;
    if (i < 0)
        *first = 0;
    else
        *first = open_before ? 0 : i;
    if (i >= n)
        *last = n - 1;
    else
        *last = open_after ? n - 1 : i;
    return EVAL_OK;
}

std::int64_t clamp_axis_index(std::int64_t index, double offset, std::int64_t n,
                              std::int64_t* status) {
    std::int64_t moved = 0;
    if (!truncate_to_index(static_cast<double>(index) + offset, &moved))
        moved = offset < 0 ? INT64_MIN / 2 : INT64_MAX / 2;
    *status = code_of(moved, n);
    return moved;
}
