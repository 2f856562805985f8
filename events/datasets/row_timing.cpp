// Row timing: a row's start, end and interval turned into its occurrence times.
#include "events/datasets/row_timing.h"

#include <cmath>
#include <cstdint>

#include "events/evaluation/calendar_edges.h"
#include "events/sets/event_set.h"
#include "frame/allocation.h"
#include "frame/calendar.h"
#include "frame/host_services.h"
#include "frame/int_math.h"
#include "frame/missing.h"
#include "interval/interval_arith.h"
#include "interval/interval_kinds.h"
#include "interval/interval_names.h"
#include "interval/wide_interval.h"

namespace {

constexpr double SECONDS_PER_DAY = 86400.0;

bool present(double value) { return !is_not_finite(value); }

// An interval text is absent when it is "." or blank.
bool text_absent(const NamedText32& text) {
    int length = text.length;
    if (length < 0) length = 0;
    if (length > EVENT_NAME_MAX) length = EVENT_NAME_MAX;
    int first = 0;
    while (first < length && text.text[first] == ' ') ++first;
    if (first == length) return true;
    return length - first == 1 && text.text[first] == '.';
}

// Months one interval of a month-based kind spans (MONTH 1, QTR 3, SEMIYEAR 6, YEAR 12);
// 0 for every other kind, the retail ones included (their months are not civil months).
int civil_unit_months(int kind) {
    switch (kind) {
        case KIND_MONTH:
        case KIND_QTR:
        case KIND_SEMIYEAR:
        case KIND_YEAR: return kind_unit_months(kind);
        default: return 0;
    }
}

// Parses an interval text of the row; a text that is no interval name is taken as DAY.
// The interval is then taken in the row's domain: a date interval of days or longer
// given for datetimes in its datetime form, a datetime one given for dates in its date
// form. False when the interval cannot step the row's unit at all.
bool row_interval(const NamedText32& text, bool datetime, IntervalSpec* interval) {
    int length = text.length;
    if (length < 0) length = 0;
    if (length > EVENT_NAME_MAX) length = EVENT_NAME_MAX;
    if (parse_interval_name(text.text, length, interval) != NAME_OK) {
        build_interval_record(KIND_DAY, datetime, nullptr, 0, 0, interval);
        return true;
    }
    if (interval->kind == KIND_CUSTOM) return true;
    if (interval->kind < KIND_DAY) {
        // OBS steps no date or datetime; SECOND, MINUTE and HOUR step no date.
        return datetime && interval->kind != KIND_OBS;
    }
    interval->domain = datetime ? DOMAIN_SECONDS : DOMAIN_DATE;
    return true;
}

// Takes the values array from the pool, or reports why there is none.
double* take_values(MemoryPool* pool, std::int64_t count) {
    const std::int64_t size = count * static_cast<std::int64_t>(sizeof(double));
    if (count > ROW_TIMING_MAX_VALUES) {
        // Refused without asking the host: reported as the host reports a failed block.
        host_report_out_of_memory(size);
        host_set_error(ERR_OUT_OF_MEMORY, 0);
        return nullptr;
    }
    auto* values = static_cast<double*>(alloc_pool_block(pool, size, ALLOC_DOUBLES));
    return event_block_missing(values) ? nullptr : values;
}

}  // namespace

void step_month_keep_day(const IntervalSpec* interval, double start, std::int64_t n, double* value) {
    const int unit = civil_unit_months(interval->kind);
    if (unit == 0) return;
    const bool datetime = interval->domain == DOMAIN_SECONDS;
    const double start_day = datetime ? std::floor(start / SECONDS_PER_DAY) : std::floor(start);
    int month = 0, day = 0, year = 0;
    if (mdy_from_date_wide(&month, &day, &year, start_day) != 0) {
        *value = MISSING;
        return;
    }
    const std::int64_t multiplier = interval->multiplier < 1 ? 1 : interval->multiplier;
    // n is at most the calendar's day count and multiplier x 12 below 2^35: no overflow.
    const std::int64_t months = static_cast<std::int64_t>(month - 1) + n * multiplier * unit;
    const std::int64_t target_year = year + floor_div(months, 12);
    const int target_month = static_cast<int>(floor_mod(months, 12)) + 1;
    if (target_year < 1582 || target_year > 20000) {
        *value = MISSING;
        return;
    }
    const int last = days_in_month(target_year, target_month);
    const double date = date_from_mdy_wide(target_month, day < last ? day : last, static_cast<int>(target_year));
    *value = datetime ? date * SECONDS_PER_DAY + (start - start_day * SECONDS_PER_DAY) : date;
}

double* timing_from_start_end(const IntervalSpec* interval, char alignment, double start, double end,
                              std::int32_t* count, MemoryPool* pool, int* status) {
    *count = 0;
    if (pool == nullptr) {
        *status = ROW_TIMING_NO_POOL;
        return nullptr;
    }
    // Dates and datetimes are stepped inside the calendar only.
    const double scale = interval->domain == DOMAIN_SECONDS ? SECONDS_PER_DAY : 1.0;
    const bool in_calendar = interval->domain == DOMAIN_OBS ||
                             (start >= FIRST_VALID_DAY * scale && end < (LAST_VALID_DAY + 1.0) * scale);
    const double intervals = in_calendar ? zintck2(interval, start, end) : MISSING;
    if (is_not_finite(intervals)) {
        *status = ROW_TIMING_NOT_STEPPABLE;
        return nullptr;
    }
    if (end < start || intervals < 0) {
        *status = ROW_TIMING_END_BEFORE_START;
        return nullptr;
    }
    // Counted in 64 bits and held below the cap before anything is sized by it.
    const std::int64_t n = intervals >= static_cast<double>(ROW_TIMING_MAX_VALUES)
                               ? ROW_TIMING_MAX_VALUES + 1
                               : static_cast<std::int64_t>(intervals) + 1;
    *count = static_cast<std::int32_t>(n);
    double* values = take_values(pool, n);
    if (values == nullptr) {
        *status = ROW_TIMING_NO_ARRAY;
        return nullptr;
    }
    const bool month_based = alignment == 'S' && civil_unit_months(interval->kind) != 0;
    // The calendar's first period counts from its first day and its last to its last day.
    CalendarSide side = CalendarSide::Inside;
    double begin = held_at_calendar_edge(*interval, start, 0, 'B', zintnx2(interval, start, 0.0), &side);
    // Start's offset in its own interval (for 'S' outside the month-based kinds), taken in
    // the whole of it when it begins before the calendar.
    double own_begin = period_begin(*interval, start);
    const double offset = start - own_begin;
    std::int32_t kept = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double next = zintnx2(interval, start, static_cast<double>(i + 1));
        const double end = held_at_calendar_edge(*interval, start, static_cast<double>(i), 'E',
                                                 is_not_finite(next) ? next : next - 1, &side);
        double value = begin;
        if (!is_not_finite(begin)) {
            switch (alignment) {
                case 'E': value = end; break;
                case 'M': value = std::floor((begin + end) * 0.5); break;
                case 'S':
                    if (month_based) {
                        step_month_keep_day(interval, start, i, &value);
                    } else {
                        value = offset >= next - own_begin ? next - 1 : own_begin + offset;
                    }
                    break;
                default: break;
            }
        }
        // A position past the calendar's end (in a last interval that the calendar cuts
        // short) is no occurrence.
        if (!outside_calendar(*interval, value)) values[kept++] = value;
        begin = own_begin = next;
    }
    *count = kept;
    *status = ROW_TIMING_OK;
    return values;
}

int event_row_timing(const EventRow* row, std::int32_t* count, double** values, std::int32_t* kind,
                     MemoryPool* pool) {
    *count = 0;
    *values = nullptr;
    *kind = 0;
    if (pool == nullptr) return ROW_TIMING_NO_POOL;

    // The three units, each a start, an end and an interval; the first with a start is the
    // row's, and a variable of another unit present mixes units.
    struct Unit {
        double start, end;
        const NamedText32* interval;  // null: the observation step
        std::int32_t kind;
    };
    const Unit units[] = {{row->start_date, row->end_date, &row->date_interval, TIMING_DATE},
                          {row->start_dt, row->end_dt, &row->dt_interval, TIMING_DATETIME},
                          {row->start_obs, row->end_obs, nullptr, TIMING_OBS}};
    const auto used = [row](const Unit& u) {
        return present(u.start) || present(u.end) ||
               (u.interval != nullptr ? !text_absent(*u.interval) : present(row->obs_interval));
    };
    int chosen = 0;
    while (chosen < 3 && !present(units[chosen].start)) ++chosen;
    if (chosen == 3) return ROW_TIMING_KEY_ONLY;
    for (int other = 0; other < 3; ++other) {
        if (other != chosen && used(units[other])) return ROW_TIMING_MIXED_UNITS;
    }
    const Unit& unit = units[chosen];
    const double start = unit.start, end = unit.end;
    IntervalSpec interval{};
    bool steppable = true;
    if (present(end) && end >= start) {
        if (unit.interval != nullptr) {
            if (text_absent(*unit.interval)) return ROW_TIMING_NO_INTERVAL;
            steppable = row_interval(*unit.interval, unit.kind == TIMING_DATETIME, &interval);
        } else {
            if (!present(row->obs_interval)) return ROW_TIMING_NO_INTERVAL;
            // Truncated, and held to the multipliers an interval can have: below 1 steps
            // by 1, as the engine's multiplier rule does; beyond 32 bits by the largest.
            const double step = std::trunc(row->obs_interval);
            const std::int64_t multiplier = step < 1 ? 1 : step > 2147483647.0 ? 2147483647 : static_cast<std::int64_t>(step);
            build_interval_record(KIND_OBS, false, nullptr, multiplier == 1 ? 0 : multiplier, 0, &interval);
        }
    }

    if (!present(end)) {
        auto* single = static_cast<double*>(take_values(pool, 1));
        *kind = unit.kind;
        if (single == nullptr) {
            *count = 1;
            return ROW_TIMING_NO_ARRAY;
        }
        single[0] = start;
        *values = single;
        *count = 1;
        return ROW_TIMING_OK;
    }
    *kind = unit.kind;
    if (end < start) return ROW_TIMING_END_BEFORE_START;
    if (!steppable) return ROW_TIMING_NOT_STEPPABLE;
    int status = 0;
    *values = timing_from_start_end(&interval, 'S', start, end, count, pool, &status);
    if (status != ROW_TIMING_NO_ARRAY && status != ROW_TIMING_OK) *count = 0;
    return status;
}
