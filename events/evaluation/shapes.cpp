// The shapes an occurrence writes into a value vector: points and level shifts, ramps,
// temporary changes and trends. Every write is clipped to the cells 0..n-1.
#include <algorithm>
#include <cmath>

#include "events/evaluation/axis_windows_internal.h"
#include "events/evaluation/evaluation_internal.h"
#include "frame/allocation.h"
#include "frame/math_helpers.h"
#include "frame/missing.h"

namespace {

// True when the axis interval's kind is KIND_OBS; each shape entry below then returns EVAL_OK
// without writing anything for a timing whose kind is not TIMING_OBS.
bool axis_is_obs(const EvaluationRange* range) { return range->axis.interval_record.kind == KIND_OBS; }

// The two codes after which an occurrence or centre has no cell at all; callers turn either into
// EVAL_CANNOT_PLACE (15), while other negative codes still let a window be placed.
bool cannot_place(std::int64_t code) {
    return code == AXIS_MAPPING_FAILED || code == AXIS_NO_ORIGIN;
}

// Combines cell k with x when k is a cell of the axis; keeps the status of the last write.
struct CellWriter {
    double* values;
    std::int64_t n;
    std::int32_t rule;
    // Overwritten by combine_by_rule on each accepted write, so a failure reported by an earlier
    // cell is lost if a later cell succeeds.
    std::int32_t status = EVAL_OK;
    void put(std::int64_t k, double x) {
        // Off-axis cells are dropped, so callers may hand in raw window ends such as i - B below 0
        // or i + A past n - 1.
        if (k < 0 || k >= n) return;
        values[k] = combine_by_rule(values[k], x, rule, &status);
    }
    template <class F>
    void put_range(std::int64_t from, std::int64_t to, F&& value_of) {
        // Clipping first keeps the loop on the axis; a range wholly off it gives lo > hi and
        // writes nothing, e.g. from -5, to -1 gives lo 0, hi -1.
        const std::int64_t lo = std::max<std::int64_t>(from, 0);
        const std::int64_t hi = std::min<std::int64_t>(to, n - 1);
        for (std::int64_t k = lo; k <= hi; ++k) put(k, value_of(k));
    }
};

// A null member never counts; otherwise the member's window matters when it has a pulse in effect
// or any durations other than 1 before and 1 after.
bool member_window_in_effect(const EventDefinition* member, const EvaluationRange* range) {
    return member != nullptr &&
           (pulse_in_effect(member, range) ||
            !(member->resolved_dur_before == 1 && member->resolved_dur_after == 1));
}

// Points and level shifts place a referenced event's occurrences through its window also
// when its shift alone moves them, so that they carry that shift as the event's own
// evaluation places them.
bool member_window_for_points(const EventDefinition* member, const EvaluationRange* range) {
    // Example: a member with durations 1 and 1, no pulse and a shift of 2 fails
    // member_window_in_effect but passes here, so its points go through point_shape_pulsed.
    return member_window_in_effect(member, range) || (member != nullptr && member->resolved_shift != 0);
}

// Where a ramp, TC or trend goes: the centre and the raw and written ends of its window.
struct ShapeFrame {
    bool index_rules;    // neither the member window nor the definition's pulse counts
    std::int64_t centre;      // i, or c
    // The placement code reported for the centre; the ramp writes its lone centre cell and the
    // closing 0 after an open-before peak only when this is 0 or more.
    std::int64_t centre_code;
    std::int64_t raw_lo;      // i - B or rb (the window's first period)
    std::int64_t raw_hi;      // i + A or re
    // Under index rules these are raw_lo and raw_hi, or 0 and n - 1 for a side of duration 0, so
    // they may lie off the axis; every writer clips them.
    std::int64_t first;       // cells first..last are written (clipped to the axis)
    std::int64_t last;
};

// 0 with the frame; 15 when the occurrence cannot be placed; -1 when the window cannot be
// computed (nothing placed, status 0). A window that a shift moves out of the calendar has no
// centre on it to count the profile from: it too is -1.
std::int32_t shape_frame(const double* value, std::int32_t kind,
                         const EventDefinition* definition, const EventDefinition* member,
                         const EvaluationRange* range, ShapeFrame* f) {
    const std::int64_t n = range->points;
    std::int64_t raw = 0;
    // raw is the occurrence's axis index before any shift; code tells whether it maps to the axis
    // at all.
    const std::int64_t code = timing_to_index(value, kind, range, &raw);
    if (cannot_place(code)) return EVAL_CANNOT_PLACE;
    const bool def_pulse = pulse_in_effect(definition, range);
    const bool member_window = member_window_in_effect(member, range);
    const std::int32_t sb = definition->resolved_dur_before;
    const std::int32_t sa = definition->resolved_dur_after;
    // Index rules count the window in axis indexes around the occurrence: dur_before - 1 periods
    // before it and dur_after - 1 after, with 0 opening that side.
    f->index_rules = !def_pulse && !member_window;
    if (f->index_rules) {
        std::int64_t i = raw;
        f->centre_code = code;
        // The shift moves the centre before the window is laid around it; clamp_axis_index reports
        // its own code into centre_code.
        if (definition->resolved_shift != 0)
            i = clamp_axis_index(raw, definition->resolved_shift, n, &f->centre_code);
        f->centre = i;
        // Example: sb 3, sa 2, centre 10 give raw_lo 8, raw_hi 11, first 8, last 11; with sb 0
        // raw_lo stays 10 but cells are written from 0.
        f->raw_lo = sb == 0 ? i : i - (sb - 1);
        f->raw_hi = sa == 0 ? i : i + (sa - 1);
        f->first = sb == 0 ? 0 : f->raw_lo;
        f->last = sa == 0 ? n - 1 : f->raw_hi;
        return EVAL_OK;
    }
    // Only the definition's pulse counts here, so its window around the occurrence gives both the
    // written and the raw ends.
    if (!member_window) {
        AxisWindow w{};
        if (window_of_occurrence(definition, value, kind, range, &w) != EVAL_OK || w.shifted_past_edge) return -1;
        f->first = w.first;
        f->last = w.last;
        f->raw_lo = w.raw_begin;
        f->raw_hi = w.raw_end;
    } else {
        // The member's own window comes first; the definition's window is then laid from the
        // member's begin value for the lower ends and its end value for the upper ends.
        AxisWindow m{};
        if (window_of_occurrence(member, value, kind, range, &m) != EVAL_OK || m.shifted_past_edge) return -1;
        std::int64_t first = 0, last = 0, rb = 0, re = 0, ignored = 0;
        std::int32_t s1, s2;
        // Two windows of the definition, one at the member's begin and one at its end, so the span
        // covers the member window and both pulse extensions.
        if (def_pulse) {
            AxisWindow wb{}, we{};
            s1 = window_of_occurrence(definition, &m.begin_value, m.value_kind, range, &wb);
            s2 = window_of_occurrence(definition, &m.end_value, m.value_kind, range, &we);
            if (wb.shifted_past_edge || we.shifted_past_edge) return -1;
            first = wb.first;
            rb = wb.raw_begin;
            last = we.last;
            re = we.raw_end;
        } else {
            // Without a pulse the definition's shift and durations move the member's ends; each
            // call fills only the half it is asked for and throws the rest into ignored.
            s1 = shift_window_indexes(definition, &m.begin_value, m.value_kind, range, &first,
                                      &ignored, &rb, &ignored);
            s2 = shift_window_indexes(definition, &m.end_value, m.value_kind, range, &ignored,
                                      &last, &ignored, &re);
        }
        // Either side failing leaves no frame, reported as -1, which the callers turn into nothing
        // placed with status 0.
        if (s1 != EVAL_OK || s2 != EVAL_OK) return -1;
        f->first = first;
        f->last = last;
        f->raw_lo = rb;
        f->raw_hi = re;
    }
    double shifted = 0;
    // Pulse and member windows take their centre from pulse_window_indexes, so a found window can
    // still end in 15 when its centre cannot be placed.
    f->centre = pulse_window_indexes(definition, member, value, kind, range, &f->centre_code,
                                     &shifted);
    if (cannot_place(f->centre_code)) return EVAL_CANNOT_PLACE;
    return EVAL_OK;
}

// The cells first..last of a point window (clipped to the axis): each combined with the
// definition's value by its rule, or, when counting, the window counted in them (one more
// at its first cell, one less after its last) for write_point_counts.
std::int32_t put_point_window(std::int64_t first, std::int64_t last, const EventDefinition* definition,
                              std::int64_t n, double* values, bool counting) {
    // Counting keeps a difference array: +1 at the first cell and -1 after the last;
    // write_point_counts sums it. Example n 10, window 3..5: values[3] += 1 and values[6] -= 1.
    if (counting) {
        const std::int64_t lo = std::max<std::int64_t>(first, 0);
        const std::int64_t hi = std::min<std::int64_t>(last, n - 1);
        if (lo > hi) return EVAL_OK;
        values[lo] += 1;
        // A window reaching the last cell needs no closing -1, as nothing follows it in the sum.
        if (hi + 1 < n) values[hi + 1] -= 1;
        return EVAL_OK;
    }
    CellWriter out{values, n, definition->resolved_rule};
    const double v = definition->resolved_value;
    // Each clipped cell gets the definition's value under its rule, one window at a time.
    out.put_range(first, last, [v](std::int64_t) { return v; });
    return out.status;
}

// Declared ahead because point_shape and point_shape_pulsed hand work to each other.
std::int32_t point_shape_pulsed(const double* value, std::int32_t kind, const EventDefinition* definition,
                                const EventDefinition* member, const EvaluationRange* range, double* values,
                                bool counting);

std::int32_t point_shape(const double* value, std::int32_t kind, const EventDefinition* definition,
                         const EventDefinition* member, const EvaluationRange* range, double* values,
                         bool counting) {
    if (kind != TIMING_OBS && axis_is_obs(range)) return EVAL_OK;
    // No loop arises: point_shape_pulsed hands back only with a null member, which fails
    // member_window_for_points here, and it is called only when that test holds.
    if (member_window_for_points(member, range))
        return point_shape_pulsed(value, kind, definition, member, range, values, counting);
    const std::int64_t n = range->points;
    std::int64_t raw = 0;
    // An occurrence off the axis ends the evaluation even when the window would not need it.
    if (cannot_place(timing_to_index(value, kind, range, &raw))) return EVAL_CANNOT_PLACE;
    std::int64_t first = 0, last = -1;
    // Without a pulse the shifted index gets dur_before - 1 cells before and dur_after - 1 after;
    // with i 5, before 2, after 0: first 4, last n - 1.
    if (!pulse_in_effect(definition, range)) {
        std::int64_t ignored = 0;
        const std::int64_t i = clamp_axis_index(raw, definition->resolved_shift, n, &ignored);
        const std::int32_t before = definition->resolved_dur_before;
        const std::int32_t after = definition->resolved_dur_after;
        first = before == 0 ? 0 : i - (before - 1);
        last = after == 0 ? n - 1 : i + (after - 1);
    } else {
        AxisWindow w{};
        // A pulse window that cannot be found places nothing and is no error.
        if (window_of_occurrence(definition, value, kind, range, &w) != EVAL_OK) return EVAL_OK;
        first = w.first;
        last = w.last;
    }
    return put_point_window(first, last, definition, n, values, counting);
}

std::int32_t point_shape_pulsed(const double* value, std::int32_t kind, const EventDefinition* definition,
                                const EventDefinition* member, const EvaluationRange* range, double* values,
                                bool counting) {
    if (kind != TIMING_OBS && axis_is_obs(range)) return EVAL_OK;
    // Reached with a member whose window and shift do not count: the occurrence is placed as if it
    // were the event's own.
    if (!member_window_for_points(member, range))
        return point_shape(value, kind, definition, nullptr, range, values, counting);
    const std::int64_t n = range->points;
    std::int64_t raw = 0;
    if (cannot_place(timing_to_index(value, kind, range, &raw))) return EVAL_CANNOT_PLACE;
    AxisWindow m{};
    // The member's window is needed for both branches; without it nothing is placed and EVAL_OK
    // returned.
    if (window_of_occurrence(member, value, kind, range, &m) != EVAL_OK) return EVAL_OK;
    std::int64_t first = 0, last = -1;
    if (pulse_in_effect(definition, range)) {
        std::int64_t r1 = 0, r2 = 0;
        // With the definition's pulse both member ends must map to the axis, otherwise 15; a
        // window that cannot be found at either end still places nothing quietly.
        if (cannot_place(timing_to_index(&m.begin_value, m.value_kind, range, &r1)) ||
            cannot_place(timing_to_index(&m.end_value, m.value_kind, range, &r2)))
            return EVAL_CANNOT_PLACE;
        AxisWindow wb{}, we{};
        if (window_of_occurrence(definition, &m.begin_value, m.value_kind, range, &wb) != EVAL_OK ||
            window_of_occurrence(definition, &m.end_value, m.value_kind, range, &we) != EVAL_OK)
            return EVAL_OK;
        first = wb.first;
        last = we.last;
    } else {
        const std::int32_t shift = definition->resolved_shift;
        // Shift 0 keeps the member's written ends; a shift moves its raw ends. Example: raw_begin
        // 3, raw_end 6, shift 2, before 1, after 2: b 5, e 8, first 5, last 9.
        const std::int64_t b = shift == 0 ? m.first : m.raw_begin + shift;
        const std::int64_t e = shift == 0 ? m.last : m.raw_end + shift;
        const std::int32_t before = definition->resolved_dur_before;
        const std::int32_t after = definition->resolved_dur_after;
        first = before == 0 ? 0 : b - (before - 1);
        last = after == 0 ? n - 1 : e + (after - 1);
    }
    return put_point_window(first, last, definition, n, values, counting);
}

}  // namespace

// ---- Points and level shifts ----

std::int32_t place_point_shape(const double* value, std::int32_t kind,
                               const EventDefinition* definition,
                               const EventDefinition* member, const EvaluationRange* range,
                               double* values) {
    // Writes each window through the rule directly rather than counting.
    return point_shape(value, kind, definition, member, range, values, false);
}

std::int32_t place_point_shape_pulsed(const double* value, std::int32_t kind,
                                      const EventDefinition* definition,
                                      const EventDefinition* member,
                                      const EvaluationRange* range, double* values) {
    return point_shape_pulsed(value, kind, definition, member, range, values, false);
}

std::int32_t count_point_shape(const double* value, std::int32_t kind, const EventDefinition* definition,
                               const EventDefinition* member, const EvaluationRange* range, double* counts) {
    // Always enters through point_shape, which still reaches the member branch by its own test
    // when a member is given.
    return point_shape(value, kind, definition, member, range, counts, true);
}

std::int32_t write_point_counts(const EventDefinition* definition, std::int64_t n, double* values,
                                MemoryPool* pool) {
    // The running sum turns the +1 and -1 marks into the number of windows covering each cell;
    // largest is the highest such count and stays whole, being a sum of whole steps.
    double largest = 0;
    double covering = 0;
    for (std::int64_t k = 0; k < n; ++k) {
        covering += values[k];
        values[k] = covering;
        largest = std::max(largest, covering);
    }
    // What a missing cell becomes when the value is combined into it c times, c = 0 to the
    // largest count: the same steps the cell would have taken one window at a time.
    constexpr std::int64_t kOnStack = 16;
    // Counts up to 16 fit the stack table of 17 entries, one per count from 0.
    double on_stack[kOnStack + 1];
    const std::int64_t most = static_cast<std::int64_t>(largest);
    double* after = most <= kOnStack ? on_stack : take_value_vector(pool, most + 1, ALLOC_DOUBLES);
    // Without a table the vector is zeroed and EVAL_OUT_OF_MEMORY returned.
    if (after == nullptr) {
        fill_values(values, n, 0);
        return EVAL_OUT_OF_MEMORY;
    }
    // after[c] is MISSING combined with the value c times in turn, so cells with the same count
    // share one entry and the cost follows the largest count, not the window lengths.
    after[0] = MISSING;
    std::int32_t status = EVAL_OK;
    for (std::int64_t c = 1; c <= most; ++c)
        after[c] = combine_by_rule(after[c - 1], definition->resolved_value, definition->resolved_rule, &status);
    // Each cell's count picks its entry; a count of 0 leaves MISSING.
    for (std::int64_t k = 0; k < n; ++k) values[k] = after[static_cast<std::int64_t>(values[k])];
    // Only a table taken from the pool is given back.
    if (after != on_stack) free_to_pool(pool, after, -1, FREE_MODE_DEFAULT);
    return status;
}

// ---- Ramps ----

std::int32_t place_ramp_shape(const double* value, std::int32_t kind,
                              const EventDefinition* definition, const EventDefinition* member,
                              const EvaluationRange* range, double* values) {
    // A ramp or TR writes through the rule; its value v is the slope or the level the profile
    // reaches.
    if (kind != TIMING_OBS && axis_is_obs(range)) return EVAL_OK;
    const std::int64_t n = range->points;
    const double v = definition->resolved_value;
    const std::int32_t sb = definition->resolved_dur_before;
    const std::int32_t sa = definition->resolved_dur_after;
    const bool grow_before = definition->resolved_slope_before == SLOPE_GROWTH;
    const bool grow_after = definition->resolved_slope_after == SLOPE_GROWTH;
    const bool is_ramp = definition->resolved_type == EVENT_TYPE_RAMP;
    CellWriter out{values, n, definition->resolved_rule};

    // Both durations 0 make the window the whole axis, so no frame is built.
    if (sb == 0 && sa == 0) {
        // Both sides open: a line of slope v per period through 0 at the occurrence, whatever
        // the member and the pulse, so no window is looked for.
        std::int64_t i = 0;
        const std::int64_t code = timing_to_index(value, kind, range, &i);
        if (cannot_place(code)) return EVAL_CANNOT_PLACE;
        std::int64_t ignored = 0;
        // The shift applies only without a pulse; with one the occurrence's own index is the
        // centre.
        if (!pulse_in_effect(definition, range) && definition->resolved_shift != 0)
            i = clamp_axis_index(i, definition->resolved_shift, n, &ignored);
        // Example: v 2, i 5, both GROWTH: cell 3 gets -4, cell 5 gets 0, cell 7 gets 4; with
        // decline before, cell 3 gets 4.
        const double gb = grow_before ? 1.0 : -1.0;
        const double ga = grow_after ? 1.0 : -1.0;
        out.put_range(0, n - 1, [&](std::int64_t k) {
            const double t = static_cast<double>(k - i);
            return k < i ? v * gb * t : v * ga * t;
        });
        return out.status;
    }
    ShapeFrame f{};
    const std::int32_t framed = shape_frame(value, kind, definition, member, range, &f);
    // 15 is passed on; the -1 of a window that cannot be computed is turned into nothing placed.
    if (framed == EVAL_CANNOT_PLACE) return framed;
    if (framed != EVAL_OK) return EVAL_OK;  // no window: nothing placed
    const std::int64_t c = f.centre;
    const std::int64_t lo = f.raw_lo;
    const std::int64_t hi = f.raw_hi;
    auto dbl = [](std::int64_t x) { return static_cast<double>(x); };
    // Guards divisions by spans of 0, e.g. a window of one cell.
    auto at_least_one = [](std::int64_t x) { return static_cast<double>(x < 1 ? 1 : x); };

    // Under index rules durations 1 and 1 make a one-cell window holding 0.
    if (f.index_rules && sb == 1 && sa == 1) {
        out.put(c, 0.0);
        return out.status;
    }
    // A pulse or member window that collapsed to the centre also holds only 0, written only when
    // its centre code is 0 or more.
    if (!f.index_rules && lo == c && c == hi && sb != 0 && sa != 0) {
        if (f.centre_code >= 0) out.put(c, 0.0);
        return out.status;
    }

    // The profile value of cell k.
    std::int64_t Bs = 0, As = 0;
    // Bs and As are the lengths of the sides before and after the centre; an open side borrows the
    // other side's length, e.g. index rules with sb 0, sa 4 give Bs 3 and As 3.
    if (f.index_rules) {
        const std::int64_t B = sb - 1 < 0 ? 0 : sb - 1;
        const std::int64_t A = sa - 1 < 0 ? 0 : sa - 1;
        Bs = sb == 0 ? A : B;
        As = sa == 0 ? B : A;
    } else {
        Bs = sb == 0 ? hi - c : c - lo;
        As = sa == 0 ? c - lo : hi - c;
    }
    // Equal slopes draw one straight line over the window; growth then decline is a peak;
    // otherwise a trough.
    const bool equal_slopes = grow_before == grow_after;
    const bool peak = grow_before && !grow_after;
    // Peak exception: no periods before the occurrence.
    const bool peak_at_start = peak && sb != 0 && (f.index_rules ? sb == 1 : c == lo);
    auto profile = [&](std::int64_t k) -> double {
        if (equal_slopes) {
            if (f.index_rules) {
                // Both sides bounded: a line from 0 at one end to v at the other; lo 8, hi 11, v
                // 3, growth gives cells 8 to 11 the values 0, 1, 2, 3.
                if (sb != 0 && sa != 0)
                    return grow_before ? v * dbl(k - lo) / at_least_one(hi - lo)
                                       : v * dbl(hi - k) / at_least_one(hi - lo);
                // Open before: the line runs from 0 at the centre to v at hi and keeps going below
                // 0 for cells before the centre.
                if (sb == 0)
                    return grow_before ? v * dbl(k - c) / at_least_one(hi - c)
                                       : v * dbl(hi - k) / at_least_one(hi - c);
                return grow_before ? v * dbl(k - lo) / at_least_one(c - lo)
                                   : v * dbl(c - k) / at_least_one(c - lo);
            }
            // Pulse and member windows draw the line over the raw span whatever side is open.
            return grow_before ? v * dbl(k - lo) / at_least_one(hi - lo)
                               : v * dbl(hi - k) / at_least_one(hi - lo);
        }
        // With no periods before the peak, its centre cell is v, or 0 when the side after is open.
        if (peak_at_start && k == c) return sa != 0 ? v : 0.0;
        // A peak rises from 0 at c - Bs to v at c, a trough falls from v to 0; peak v 4, c 10, Bs
        // 2 gives cells 8, 9, 10 the values 0, 2, 4.
        if (k <= c)
            return peak ? v * dbl(k - (c - Bs)) / at_least_one(Bs)
                        : v * dbl(c - k) / at_least_one(Bs);
        // After the centre the peak falls back to 0 at c + As and the trough climbs to v.
        return peak ? v * dbl(c + As - k) / at_least_one(As) : v * dbl(k - c) / at_least_one(As);
    };

    // Levels a RAMP keeps beyond its window; the peak without periods before it is at v
    // before it.
    const bool level_before =
        is_ramp && ((sb != 0 && profile(lo) == v) || (!f.index_rules && peak_at_start));
    // A ramp whose profile reaches v at its last raw cell keeps v to the axis end.
    const bool level_after = is_ramp && sa != 0 && profile(hi) == v;
    const std::int64_t first = f.first;
    const std::int64_t last = f.last;
    // The level before stops short of both the written start and the raw start.
    if (level_before) out.put_range(0, std::min(first, lo) - 1, [v](std::int64_t) { return v; });
    out.put_range(first, last, profile);
    // The open-before peak closes with a 0 in the cell after its window.
    if (peak && sb == 0) {
        if (f.index_rules) {
            // Under index rules only a window with periods after it and a placeable centre gets
            // this closing 0, at hi + 1.
            if (sa >= 2 && f.centre_code >= 0) out.put(hi + 1, 0.0);
        } else if (c == hi) {
            out.put(c + 1, 0.0);
        }
    }
    // The level after starts past both the written end and the raw end.
    if (level_after) out.put_range(std::max(last, hi) + 1, n - 1, [v](std::int64_t) { return v; });
    return out.status;
}

// ---- Temporary change ----

std::int32_t fill_growth_run(double* values, std::int64_t n, std::int64_t* first,
                             std::int64_t last, std::int64_t* counter, double x, double base,
                             std::int32_t step, std::int32_t rule) {
    // EVAL_NO_POINTS tells place_tc_shape that nothing was written, and never overwrites its
    // status.
    if (last < *first || *first >= n) return EVAL_NO_POINTS;
    // A run that starts before cell 0 advances the counter by the skipped cells, so cell 0 keeps
    // the exponent it would have had: first -3, counter 0 becomes first 0, counter 3.
    if (*first < 0) {
        if (last < 0) return EVAL_NO_POINTS;
        *counter += -*first;
        *first = 0;
    }
    const std::int64_t end = std::min(last, n - 1);
    std::int32_t status = EVAL_OK;
    // The counter rises by one per cell; its product with step is the exponent, so step -1 makes
    // the power shrink as k grows when base is above 1.
    for (std::int64_t k = *first; k <= end; ++k, ++*counter) {
        int power_status = 0;
        const double y =
            power_checked(base, static_cast<double>(*counter) * static_cast<double>(step),
                          &power_status);
        double cell;
        // For |x| > 1 the product is checked against LARGEST_DOUBLE before multiplying; an
        // overflowing power or product saturates at LARGEST_DOUBLE with x's sign, a zero base
        // gives 0, any other failure MISSING.
        if (std::fabs(x) > 1) {
            if (power_status == POWER_OVERFLOW)
                cell = std::copysign(LARGEST_DOUBLE, x);
            else if (power_status == POWER_ZERO_BASE)
                cell = 0;
            else if (power_status != POWER_OK)
                cell = MISSING;
            else if (y > LARGEST_DOUBLE / std::fabs(x))
                cell = std::copysign(LARGEST_DOUBLE, x);
            else
                cell = y * x;
        } else {
            // For |x| <= 1 the product is no larger in magnitude than y, so only the power's
            // status is checked.
            if (power_status == POWER_OK)
                cell = y * x;
            else if (power_status == POWER_OVERFLOW)
                cell = LARGEST_DOUBLE * x;
            else if (power_status == POWER_ZERO_BASE)
                cell = 0;
            else
                cell = MISSING;
        }
        values[k] = combine_by_rule(values[k], cell, rule, &status);
    }
    *first = end + 1;
    return status;
}

std::int32_t place_tc_shape(const double* value, std::int32_t kind,
                            const EventDefinition* definition, const EventDefinition* member,
                            const EvaluationRange* range, double* values) {
    if (kind != TIMING_OBS && axis_is_obs(range)) return EVAL_OK;
    ShapeFrame f{};
    const std::int32_t framed = shape_frame(value, kind, definition, member, range, &f);
    if (framed == EVAL_CANNOT_PLACE) return framed;
    if (framed != EVAL_OK) return EVAL_OK;
    const std::int64_t n = range->points;
    const std::int32_t sb = definition->resolved_dur_before;
    const std::int32_t sa = definition->resolved_dur_after;
    const bool grow_before = definition->resolved_slope_before == SLOPE_GROWTH;
    const bool grow_after = definition->resolved_slope_after == SLOPE_GROWTH;
    const double v = definition->resolved_value;
    // r is the base of the powers, so each cell holds v times r to its exponent.
    const double r = definition->resolved_tcparm;
    const std::int32_t rule = definition->resolved_rule;
    const std::int64_t c = f.centre;

    std::int32_t status = EVAL_OK;
    bool wrote = false;
    // Cells p..q with exponent m = k - anchor (step +1) or anchor - k (step -1).
    auto run = [&](std::int64_t p, std::int64_t q, std::int64_t anchor, std::int32_t step) {
        p = std::max(p, f.first);
        q = std::min(q, f.last);
        std::int64_t counter = p - anchor;
        const std::int32_t s = fill_growth_run(values, n, &p, q, &counter, v, r, step, rule);
        if (s != EVAL_NO_POINTS) {
            status = s;
            wrote = true;
        }
    };
    const std::int64_t all_lo = f.first;
    const std::int64_t all_hi = f.last;
    // Both sides use exponent |k - c|: v 10, r 0.5, c 5 give cells 3 to 7 the values 2.5, 5, 10,
    // 5, 2.5.
    if (grow_before && !grow_after) {  // a peak at the centre
        run(all_lo, c - 1, c, -1);
        run(c, all_hi, c, +1);
    } else if (!grow_before && !grow_after) {
        // One run ending at v on the anchor: the centre when the side before is open (and the side
        // after too, or index rules hold), else the window's first raw period.
        const std::int64_t anchor = (sb == 0 && (sa == 0 || f.index_rules)) ? c : f.raw_lo;
        run(all_lo, all_hi, anchor, +1);
    } else if (grow_before && grow_after) {
        // The mirror of the decline: exponents count back from the anchor, so the cell at the
        // anchor holds v.
        const std::int64_t anchor = (sa == 0 && (sb == 0 || f.index_rules)) ? c : f.raw_hi;
        run(all_lo, all_hi, anchor, -1);
    } else {  // a trough: the longer side ends at v
        // Both runs reach v at c - M and c + M; left 2, right 3, c 10 give M 3, so cell 8 gets v
        // r, 10 gets v r cubed, 13 gets v.
        const std::int64_t left = sb != 0 ? c - f.raw_lo : 0;
        const std::int64_t right = sa != 0 ? f.raw_hi - c : 0;
        const std::int64_t M = std::max(left, right);
        run(all_lo, c - 1, c - M, +1);
        run(c, all_hi, c + M, -1);
    }
    (void)wrote;
    return status;
}

// ---- Trends ----

namespace {

// The frame and clipped writer shared by trends; trend gives each cell's value from the frame and
// its index.
template <class F>
std::int32_t place_trend_cells(const double* value, std::int32_t kind,
                               const EventDefinition* definition, const EventDefinition* member,
                               const EvaluationRange* range, double* values, F&& trend) {
    // As for the other shapes: 15 is passed on, a frame that cannot be computed places nothing.
    if (kind != TIMING_OBS && axis_is_obs(range)) return EVAL_OK;
    ShapeFrame f{};
    const std::int32_t framed = shape_frame(value, kind, definition, member, range, &f);
    if (framed == EVAL_CANNOT_PLACE) return framed;
    if (framed != EVAL_OK) return EVAL_OK;
    CellWriter out{values, range->points, definition->resolved_rule};
    out.put_range(f.first, f.last, [&](std::int64_t k) { return trend(f, k); });
    return out.status;
}

}  // namespace

std::int32_t place_trend_shape(const double* value, std::int32_t kind,
                               const EventDefinition* definition,
                               const EventDefinition* member, std::int32_t degree,
                               const EvaluationRange* range, double* values) {
    // Each cell gets v times t to the degree, t counted from the centre: v 2, degree 2, centre 10
    // give cell 7 the value 18.
    const double v = definition->resolved_value;
    return place_trend_cells(value, kind, definition, member, range, values,
                             [v, degree](const ShapeFrame& f, std::int64_t k) {
                                 // t in 64 bits: distant occurrences stay exact.
                                 const std::int64_t t = k - f.centre;
                                 return v * power_with_exceptions(static_cast<double>(t),
                                                                  degree);
                             });
}

std::int32_t place_inverse_log_shape(const double* value, std::int32_t kind,
                                     const EventDefinition* definition,
                                     const EventDefinition* member,
                                     const EvaluationRange* range, double* values) {
    const double v = definition->resolved_value;
    const bool is_log = definition->resolved_type == EVENT_TYPE_LOG;
    const bool open_before = definition->resolved_dur_before == 0;
    return place_trend_cells(value, kind, definition, member, range, values,
                             [=](const ShapeFrame& f, std::int64_t k) {
                                 // t is 1 at the window's first raw period, or at cell 0 when the
                                 // side before is open.
                                 const std::int64_t s = open_before ? 0 : f.raw_lo;
                                 const double t = static_cast<double>(k - s + 1);
                                 // Example: v 6, raw_lo 4: cell 4 gets 6 and cell 5 gets 3 as
                                 // inverse, or 6 ln 2 as LOG.
                                 return is_log ? v * std::log(t) : v / t;
                             });
}
