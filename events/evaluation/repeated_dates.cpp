// Timing values repeated every PERIOD, and the seasons of custom intervals.
#include "events/evaluation/repeated_dates.h"

#include <cmath>
#include <cstring>

#include "events/evaluation/calendar_edges.h"
#include "events/evaluation/occurrence_window_internal.h"
#include "events/evaluation/predefined_dates.h"
#include "events/sets/date_keys.h"
#include "frame/allocation.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "interval/custom_periods.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "interval/seasonal.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;

bool is_custom(const IntervalSpec& interval) { return interval.kind >= KIND_CUSTOM; }

// A custom interval's record with its table, given back when it goes out of scope.
struct CustomPeriods {
    SeasonalIntervalSpec record;
    explicit CustomPeriods(const IntervalSpec& interval) : record(seasonal_of(interval)) {}
    ~CustomPeriods() { release_seasonal_table(&record); }
    CustomPeriods(const CustomPeriods&) = delete;
    CustomPeriods& operator=(const CustomPeriods&) = delete;

    // The row holding x, or .B, .A, .H; *before_gap and *after_gap are the days next to a
    // gap (the end of the period before it plus one, the begin of the one after it minus
    // one) when x lies in one.
    double classify(double x, double* gap_first, double* gap_last) {
        double index = 0;
        return classify_against_custom_periods(&record, x, &index, gap_first, gap_last);
    }
};

bool in_gap(double classified) { return missing_code_letter(classified) == 'H'; }

// The bound a gap [gap_first, gap_last] holding `bound` moves to by the direction code.
double bound_beside_gap(IntervalSpec interval, const char* letters, char direction, double bound,
                        double gap_first, double gap_last) {
    const double end_before = gap_first - 1;  // the period before the gap ends here
    const double begin_after = gap_last + 1;  // the period after it begins here
    switch (direction) {
    case 'P': return begin_after;
    case 'N': return end_before;
    case 'L': return advance_interval_aligned(&interval, end_before, 0, "B", nullptr);
    case 'C': {
        double before = end_before, after = begin_after;
        const char letter = letters[0];
        if (letter == 'B') {
            before = advance_interval_aligned(&interval, end_before, 0, "B", nullptr);
        } else if (letter == 'E') {
            after = advance_interval_aligned(&interval, begin_after, 0, "E", nullptr);
        } else if (letter == 'M') {
            before = (advance_interval_aligned(&interval, end_before, 0, "B", nullptr) + end_before) / 2;
            after = (begin_after + advance_interval_aligned(&interval, begin_after, 0, "E", nullptr)) / 2;
        }
        if (is_not_finite(before) || is_not_finite(after)) return MISSING;
        // The bound lies between the two: the nearer to it wins, the earlier on a tie.
        return bound - before <= after - bound ? before : after;
    }
    default: return advance_interval_aligned(&interval, begin_after, 0, "E", nullptr);
    }
}

// Moves a window bound for the date routines of this file.
double aligned_bound(const IntervalSpec& unit, double value, double n, const char* alignment,
                     char direction) {
    double bound = value;
    double steps = n;
    return align_window_bounds(&unit, alignment, direction, &bound, &steps) == 0 ? bound : MISSING;
}

// A block of `count` elements from the pool, or null with the failure reported (the size,
// then 1016 with severity 9). A count above the cap is refused before anything is asked of
// the host, and reported alike.
template <typename T>
T* take_dates_block(MemoryPool* pool, std::int64_t count) {
    const std::int64_t size = count * static_cast<std::int64_t>(sizeof(T));
    if (count > DATES_CAPACITY_LIMIT) {
        host_report_out_of_memory(size);
        host_set_error(EVAL_OUT_OF_MEMORY, 9);
        return nullptr;
    }
    void* block = alloc_pool_block(pool, size, ALLOC_ZEROED);
    if (block == nullptr || host_failed_alloc_size() != 0) {
        host_report_out_of_memory(size);
        host_set_error(EVAL_OUT_OF_MEMORY, 9);
        free_to_pool(pool, block, -1, FREE_MODE_DEFAULT);
        return nullptr;
    }
    return static_cast<T*>(block);
}

// A period count as a 64-bit integer; false when it is missing or beyond any capacity.
bool period_count(const IntervalSpec& interval, double a, double b, std::int64_t* out) {
    IntervalSpec copy = interval;
    const double count = zintck2(&copy, a, b);
    if (is_not_finite(count) || std::fabs(count) > 1e15) return false;
    *out = static_cast<std::int64_t>(count);
    return true;
}

}  // namespace

std::int32_t align_window_bound_special(const IntervalSpec* interval, const char* letters, double marker,
                                        double value, double* bound, double* steps) {
    const char code = missing_code_letter(marker);
    IntervalSpec copy = *interval;
    if ((code == 'M' || code == 'I') && !is_not_finite(*steps)) {
        const double further = *steps + (code == 'M' ? 1 : -1);
        const double moved = advance_interval_aligned(&copy, value, further, letters, nullptr);
        if (!is_not_finite(moved)) {
            const double counted = zintck2(&copy, value, moved);
            if (!is_not_finite(counted)) {
                *bound = moved;
                *steps = counted;
                return 0;
            }
        }
    }
    *steps = MISSING;
    return EVAL_CANNOT_PLACE;
}

std::int32_t align_window_bounds(const IntervalSpec* interval, const char* letters, char direction,
                                 double* bound, double* steps) {
    IntervalSpec copy = *interval;
    if (!is_custom(copy)) {
        const double moved = advance_interval_aligned(&copy, *bound, *steps, letters, nullptr);
        if (is_not_finite(moved)) {
            *steps = MISSING;
            return DATES_NO_WINDOW;
        }
        *bound = moved;
        return 0;
    }
    double start = *bound;
    CustomPeriods periods(copy);
    double gap_first = 0, gap_last = 0;
    if (!is_not_finite(start) && in_gap(periods.classify(start, &gap_first, &gap_last))) {
        start = bound_beside_gap(copy, letters, direction, start, gap_first, gap_last);
        if (is_not_finite(start)) {
            *steps = MISSING;
            return DATES_NO_WINDOW;
        }
    }
    double moved = advance_interval_aligned(&copy, start, *steps, letters, nullptr);
    if (is_not_finite(moved)) {
        double steps_taken = *steps;
        if (align_window_bound_special(&copy, letters, moved, start, &moved, &steps_taken) != 0) {
            *steps = MISSING;
            return DATES_NO_WINDOW;
        }
    }
    const double counted = zintck2(&copy, *bound, moved);
    *steps = is_not_finite(counted) ? *steps : counted;
    *bound = moved;
    return 0;
}

double* simple_event_dates(double value, const EvaluationRange* range, const IntervalSpec* period,
                           const EventDefinition* attributes, std::int64_t* count,
                           std::int32_t* timing_kind, MemoryPool* pool, std::int32_t* status,
                           const WindowLink* outer, DatesDemand demand) {
    *count = 0;
    *status = EVAL_OK;
    const IntervalSpec& axis = range->axis.interval_record;
    const bool obs_axis = axis.kind == KIND_OBS;
    auto fail = [&](std::int32_t why) -> double* {
        *status = why;
        return nullptr;
    };
    if (pool == nullptr) return fail(EVAL_NO_POOL);
    if (axis.kind == KIND_NONE) return fail(DATES_NO_AXIS_INTERVAL);
    if (period->kind == KIND_NONE) return fail(DATES_NO_PERIOD);
    if (obs_axis && period->kind != KIND_OBS) return fail(EVAL_NO_OCCURRENCE);
    if (obs_axis && *timing_kind != TIMING_OBS) return fail(EVAL_CANNOT_PLACE);
    if (is_not_finite(value)) return fail(EVAL_CANNOT_PLACE);

    // The window, and the value as an anchor in the PERIOD's terms.
    double ws = 0, we = 0;
    const AxisPeriods axis_periods(range, period->domain == DOMAIN_SECONDS);
    const bool thinned = axis_periods.thins(demand);
    double anchor = value;
    std::int32_t kind = *timing_kind;
    if (obs_axis) {
        observation_window(attributes, outer, range->points, &ws, &we);
    } else {
        OccurrenceWindow window{};
        if (const std::int32_t found = occurrence_window(attributes, outer, range, &aligned_bound, &window); found != 0)
            return fail(found);
        const bool seconds = period->domain == DOMAIN_SECONDS;
        ws = seconds ? window.first_seconds : window.first;
        we = seconds ? window.last_seconds : window.last;
        if (kind == TIMING_OBS) {
            IntervalSpec axis_copy = axis;
            anchor = advance_interval_aligned(&axis_copy, range->start, value - 1, "Begin", nullptr);
            if (is_not_finite(anchor)) return fail(EVAL_CANNOT_PLACE);
            kind = axis.domain == DOMAIN_SECONDS ? TIMING_DATETIME : TIMING_DATE;
        }
        if (kind == TIMING_DATE && seconds) {
            anchor *= kSecondsPerDay;
            kind = TIMING_DATETIME;
        } else if (kind == TIMING_DATETIME && !seconds) {
            anchor = std::floor(anchor / kSecondsPerDay);
            kind = TIMING_DATE;
        }
    }

    // A custom PERIOD repeats only inside its periods: the value must lie in one, and the
    // window is brought to their bounds.
    if (is_custom(*period)) {
        CustomPeriods periods(*period);
        double gap_first = 0, gap_last = 0;
        if (in_gap(periods.classify(anchor, &gap_first, &gap_last))) return fail(EVAL_CANNOT_PLACE);
        double steps = 0;
        if (align_window_bounds(period, "B", 'P', &ws, &steps) != 0) return fail(DATES_NO_WINDOW);
        steps = 0;
        if (align_window_bounds(period, "E", 'N', &we, &steps) != 0) return fail(DATES_NO_WINDOW);
    }

    std::int64_t a = 0, b = 0;
    if (!period_count(*period, anchor, ws, &a) || !period_count(*period, anchor, we, &b))
        return fail(EVAL_NO_OCCURRENCE);
    std::int64_t slots = b - a + 1;
    if (slots <= 0) return fail(EVAL_NO_OCCURRENCE);
    if (thinned) slots = axis_periods.slots_for(slots, ws, we);
    double* dates = take_dates_block<double>(pool, slots);
    if (dates == nullptr) return fail(EVAL_OUT_OF_MEMORY);
    std::int64_t n = 0;
    // The repeats in the calendar's first PERIOD too, which begins before it.
    SamePositions repeats(*period);
    auto repeat_at = [&](std::int64_t i) { return repeats.at(anchor, static_cast<double>(i)); };
    if (thinned) {
        // The first repeat at or after t: the one in t's PERIOD, or in the next. The interval
        // arithmetic reaches only so many PERIODs from the anchor either way (and not past the
        // calendar): unreachable repeats before the anchor are passed over at once, and after
        // an unreachable one beyond it none follows.
        std::int64_t i = a;
        auto first_from = [&](double t) {
            std::int64_t at = 0;
            if (period_count(*period, anchor, t, &at) && at > i) i = at;
            for (; i <= b; ++i) {
                const double d = repeat_at(i);
                if (!is_not_finite(d)) {
                    if (d >= t) return d;
                    continue;
                }
                if (i >= 0 || is_not_finite(repeat_at(0))) return MISSING;
                std::int64_t lo = i, hi = 0;  // unreachable at lo, reachable at hi
                while (hi - lo > 1) {
                    const std::int64_t mid = lo + (hi - lo) / 2;
                    (is_not_finite(repeat_at(mid)) ? lo : hi) = mid;
                }
                i = lo;  // the loop goes on at hi
            }
            return MISSING;
        };
        axis_periods.walk(ws, we, first_from, [&](double d) {
            dates[n++] = d;
            return n < slots;
        });
    } else {
        for (std::int64_t i = a; i <= b; ++i) {
            const double d = repeat_at(i);
            if (!is_not_finite(d) && d >= ws && d <= we) dates[n++] = d;
        }
    }
    *count = n;
    *timing_kind = kind;
    return dates;
}

double* season_event_dates(std::int32_t code, const KeywordItem* key_item,
                           const EventDefinition* attributes, const EvaluationRange* range,
                           std::int64_t* count, std::int32_t* timing_kind, MemoryPool* pool,
                           std::int32_t* status, const WindowLink* outer) {
    *count = 0;
    *timing_kind = 0;
    *status = EVAL_OK;
    const std::int32_t k = code - DATEKEY_CUSTOM_BASE;
    auto fail = [&](std::int32_t why) -> double* {
        *status = why;
        return nullptr;
    };
    if (pool == nullptr) return fail(EVAL_NO_POOL);
    // The interval named before the first '_' of the key.
    int length = key_item->length < 0 ? 0 : key_item->length > EVENT_NAME_MAX ? EVENT_NAME_MAX : key_item->length;
    const void* underscore = std::memchr(key_item->text, '_', static_cast<std::size_t>(length));
    if (underscore == nullptr) return fail(DATES_NOT_CUSTOM_SEASON);
    length = static_cast<int>(static_cast<const char*>(underscore) - key_item->text);
    IntervalSpec interval{};
    if (parse_interval_name(key_item->text, length, &interval) != NAME_OK || !is_custom(interval))
        return fail(DATES_NOT_CUSTOM_SEASON);

    OccurrenceWindow window{};
    if (const std::int32_t found = occurrence_window(attributes, outer, range, &aligned_bound, &window); found != 0)
        return fail(found);
    const bool seconds = interval.domain == DOMAIN_SECONDS;
    const double ws = seconds ? window.first_seconds : window.first;
    const double we = seconds ? window.last_seconds : window.last;
    std::int64_t n = 0;
    if (!period_count(interval, ws, we, &n) || n < 0) return fail(EVAL_NO_OCCURRENCE);

    CustomPeriods periods(interval);
    std::int32_t* seasons = take_dates_block<std::int32_t>(pool, n + 1);
    if (seasons == nullptr) return fail(EVAL_OUT_OF_MEMORY);
    std::int64_t found = 0;
    for (std::int64_t i = 0; i <= n; ++i) {
        // A SEASON counts by its whole part, as the season indices take it (2.5 is season 2).
        const double s = advance_custom_season(&periods.record, ws, static_cast<double>(i));
        seasons[i] = !is_not_finite(s) && double_to_int32(s) == k ? 1 : 0;
        found += seasons[i];
    }
    double* begins = nullptr;
    if (found > 0 && (begins = take_dates_block<double>(pool, found)) != nullptr) {
        std::int64_t next = 0;
        for (std::int64_t i = 0; i <= n; ++i) {
            if (seasons[i] != 0) begins[next++] = advance_custom_begin(&periods.record, ws, static_cast<double>(i));
        }
        char format[EVENT_NAME_MAX];
        std::int16_t format_length = 0, width = 0, short_width = 0;
        default_interval_format(&interval, format, &format_length, &width, &short_width);
        const int type = format_value_type_of(format, format_length);
        // A table without a known format gives its values' kind by its domain.
        *timing_kind = type == TIMING_OBS || type == TIMING_DATE || type == TIMING_DATETIME ? type
                       : seconds                                                        ? TIMING_DATETIME
                                                                                        : TIMING_DATE;
        *count = found;
    }
    free_to_pool(pool, seasons, -1, FREE_MODE_DEFAULT);
    if (found > 0 && begins == nullptr) return fail(EVAL_OUT_OF_MEMORY);
    return begins;
}
