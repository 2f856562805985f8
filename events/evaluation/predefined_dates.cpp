// Occurrences of predefined date keys inside the window an axis can see.
#include "events/evaluation/predefined_dates.h"

#include "events/evaluation/occurrence_window_internal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "frame/allocation.h"
#include "frame/calendar.h"
#include "frame/host_block.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "events/sets/date_keys.h"
#include "interval/holidays.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;

IntervalSpec parse(const char* name) {
    IntervalSpec interval_record{};
    parse_interval_name(name, static_cast<int>(std::strlen(name)), &interval_record);
    return interval_record;
}

double year_of(double date) {
    double y = 0, m = 0, d = 0;
    ymd_from_julian(&y, &m, &d, julian_from_date(date));
    return y;
}

// The array being filled: appends only into free slots.
struct Occurrences {
    double* values = nullptr;
    std::int64_t capacity = 0;
    std::int64_t count = 0;
    double ws = 0, we = 0;
    void add(double d, bool in_window_only = true) {
        if (is_not_finite(d)) return;
        if (in_window_only && (d < ws || d > we)) return;
        if (count < capacity) values[count++] = d;
    }
};

// Period starts of `interval` from ws while not after we, or with `thinned` only the first
// in each period of the axis. When the period holding ws begins before the calendar (a
// yearly season near 1 January 1582), the starts begin with the next period, the first
// inside the calendar.
void period_starts(IntervalSpec interval, Occurrences* out, const AxisPeriods* thinned) {
    if (thinned != nullptr) {
        // The first start at or after t: the begin of t's period, or of the next one.
        auto first_from = [&interval](double t) {
            const double begin = advance_interval_aligned(&interval, t, 0, "B", nullptr);
            return !is_not_finite(begin) && begin >= t ? begin : zintnx2(&interval, t, 1);
        };
        thinned->walk(out->ws, out->we, first_from, [out](double d) {
            out->add(d);
            return out->count < out->capacity;
        });
        return;
    }
    double first = advance_interval_aligned(&interval, out->ws, 0, "B", nullptr);
    if (is_not_finite(first)) first = zintnx2(&interval, out->ws, 1);
    for (std::int64_t i = 0;; ++i) {
        const double d = zintnx2(&interval, first, static_cast<double>(i));
        if (is_not_finite(d) || d > out->we || out->count >= out->capacity) break;
        out->add(d);
    }
}

// The season interval of `kind` named by the host: its word from the event catalogue (the
// base message of the kind's seasons), the cycle length and the season, e.g. HOUR24.5;
// with `word_interval`, the interval the word alone names (HOUR) too.
bool season_interval_name(std::int32_t kind, std::int32_t cycle, std::int32_t k, char* name,
                          std::size_t size, IntervalSpec* word_interval = nullptr) {
    if (kind < 0 || kind >= KIND_MESSAGE_BASE_COUNT || KIND_MESSAGE_BASE[kind] < 0) return false;
    const char* text = nullptr;
    int length = 0;
    if (host_message_pointer(MSGCAT_EVENTS, KIND_MESSAGE_BASE[kind], &text, &length) != 0 ||
        text == nullptr)
        return false;
    while (length > 0 && text[length - 1] == ' ') --length;
    if (length < 1 || length > INTERVAL_NAME_MAX) return false;
    if (word_interval != nullptr && parse_interval_name(text, length, word_interval) != NAME_OK) return false;
    const int written = std::snprintf(name, size, "%.*s%d.%d", length, text, cycle, k);
    return written > 0 && static_cast<std::size_t>(written) < size;
}

// A bound of the window: `value` moved n periods of `interval` and aligned to the begin
// ('B') or end ('E') of the period reached. A custom interval answers a marker for the two
// periods its table knows no such bound of: before the data (.M, no begin) the value the
// move started from stands; the open period after the data (.I, no end) gives its begin,
// the last value the table can place. Any other missing answer is no bound at all.
double window_bound(const IntervalSpec& interval, double value, double n, const char* alignment, char) {
    IntervalSpec interval_record = interval;
    const double bound = advance_interval_aligned(&interval_record, value, n, alignment, nullptr);
    if (!is_missing(bound) || interval_record.kind < KIND_CUSTOM) return bound;
    const char marker = missing_code_letter(bound);
    if (marker == 'M' && alignment[0] == 'B') return value;
    if (marker == 'I' && alignment[0] == 'E') {
        const double begin = advance_interval_aligned(&interval_record, value, n, "Begin", nullptr);
        return is_not_finite(begin) ? MISSING : begin;
    }
    return MISSING;
}

std::int64_t periods_between(IntervalSpec interval, double ws, double we) {
    const double c = zintck2(&interval, ws, we);
    if (is_not_finite(c) || c < 0 || c > 1e15) return -1;
    return static_cast<std::int64_t>(c) + 2;
}

// The interval of seasons of `kind`: the event's pulse or the axis interval when of that
// kind (with its shift), else the one `fallback` names.
IntervalSpec interval_of_kind(std::int32_t kind, const EventDefinition* attributes, const IntervalSpec& axis,
                              const char* fallback) {
    if (attributes != nullptr && attributes->resolved_pulse.kind == kind) return attributes->resolved_pulse;
    if (axis.kind == kind) return axis;
    return parse(fallback);
}

// A window bound realigned with a season's interval: the begin ('B') or end ('E') of the
// period holding it; a period reaching beyond the calendar leaves the bound as it is.
double realigned(IntervalSpec interval, double bound, const char* alignment) {
    const double moved = advance_interval_aligned(&interval, bound, 0, alignment, nullptr);
    return is_not_finite(moved) ? bound : moved;
}

}  // namespace

AxisPeriods::AxisPeriods(const EvaluationRange* range, bool values_in_seconds)
    : axis_(range->axis.interval_record), values_in_seconds_(values_in_seconds) {
    axis_in_seconds_ = axis_.domain == DOMAIN_SECONDS;
    usable_ = axis_.kind > KIND_OBS && axis_.kind < KIND_CUSTOM && (axis_in_seconds_ || axis_.domain == DOMAIN_DATE);
}

double AxisPeriods::after(double value) const {
    IntervalSpec axis = axis_;
    if (values_in_seconds_ == axis_in_seconds_) {
        const double end = advance_interval_aligned(&axis, value, 0, "E", nullptr);
        return is_not_finite(end) ? MISSING : end + 1;
    }
    if (values_in_seconds_) {  // the period's last day, then the midnight after it
        const double end = advance_interval_aligned(&axis, std::floor(value / kSecondsPerDay), 0, "E", nullptr);
        return is_not_finite(end) ? MISSING : (end + 1) * kSecondsPerDay;
    }
    // Days on an axis of seconds: the first day after the period's last second.
    const double end = advance_interval_aligned(&axis, value * kSecondsPerDay, 0, "E", nullptr);
    return is_not_finite(end) ? MISSING : std::floor(end / kSecondsPerDay) + 1;
}

std::int64_t AxisPeriods::slots_for(std::int64_t slots, double first, double last) const {
    std::int64_t periods = 0;
    if (values_in_seconds_ == axis_in_seconds_)
        periods = periods_between(axis_, first, last);
    else if (values_in_seconds_)
        periods = periods_between(axis_, std::floor(first / kSecondsPerDay), std::floor(last / kSecondsPerDay));
    else
        periods = periods_between(axis_, first * kSecondsPerDay, (last + 1) * kSecondsPerDay - 1);
    return periods > 0 && periods < slots ? periods : slots;
}

std::int32_t week_number_for_interval(double date, std::int32_t first_weekday, double* week,
                                      double* year, std::int32_t mode) {
    double y = year_of(date);
    if (is_not_finite(y)) return EVAL_CANNOT_PLACE;
    const std::int64_t day = static_cast<std::int64_t>(std::floor(date));
    // 1 January 1960 was a Friday (weekday 6).
    const std::int64_t wd = ((day + 5) % 7 + 7) % 7 + 1;
    auto week_in = [&](double yy) {
        const double jan1 = date_from_mdy(1, 1, yy);
        return std::floor((7 - static_cast<double>((wd - first_weekday + 7) % 7) +
                           (static_cast<double>(day) - jan1)) / 7);
    };
    double w = week_in(y);
    if (w == 0) {
        y -= 1;
        w = week_in(y);
    }
    if (w == 53 && mode == 0) {
        w = 1;
        y += 1;
    }
    *week = w;
    *year = y;
    return EVAL_OK;
}

double* predefined_event_dates(std::int32_t code, const EventDefinition* attributes,
                               const EvaluationRange* range, std::int64_t* count,
                               std::int32_t* timing_kind, MemoryPool* pool,
                               std::int32_t* status, const WindowLink* outer, DatesDemand demand) {
    *status = EVAL_OK;
    *count = 0;
    *timing_kind = 0;
    if (pool == nullptr) {
        *status = EVAL_NO_POOL;
        return nullptr;
    }
    const IntervalSpec axis = range->axis.interval_record;
    const bool obs_axis = axis.kind == KIND_NONE || axis.kind == KIND_OBS;
    const std::int64_t season_count = range->axis.season_count;
    const bool obs_code = code > 100 && code <= 200;
    if (obs_axis && !obs_code) {
        *status = EVAL_NO_OCCURRENCE;
        return nullptr;
    }
    // The family.
    const SeasonNameRange* row = nullptr;
    for (const SeasonNameRange& r : SEASON_NAME_RANGES)
        if (code > r.first && code <= r.first + r.count) row = &r;
    const bool holiday = code >= 20 && code <= 44;
    const bool nth = code >= 9000 && code <= 9419;
    if (!holiday && !nth && row == nullptr && !(obs_code && obs_axis)) {
        *status = 13;  // an empty family: the code is none of the table's
        return nullptr;
    }
    if (obs_code && obs_axis && season_count < 1) {
        *status = 13;  // no cycle to take seasons of
        return nullptr;
    }
    // The window the axis sees.
    OccurrenceWindow window{};
    if (const std::int32_t found = occurrence_window(attributes, outer, range, &window_bound, &window); found != 0) {
        *status = found;
        return nullptr;
    }
    const double ws = window.first, we = window.last;
    const bool in_seconds = row != nullptr && (row->kind == KIND_HOUR || row->kind == KIND_MINUTE ||
                                               row->kind == KIND_SECOND);
    Occurrences out;
    out.ws = in_seconds ? window.first_seconds : ws;
    out.we = in_seconds ? window.last_seconds : we;
    const double y1 = obs_axis ? 0 : year_of(ws);
    const double y2 = obs_axis ? 0 : year_of(we);
    const std::int64_t years = static_cast<std::int64_t>(y2 - y1) + 1;

    // The seasonal interval whose period starts are the occurrences (null name: by year).
    char name[40] = {};
    const std::int32_t k = row != nullptr ? code - row->first : (obs_code ? code - 100 : 0);
    std::int32_t kind_out = TIMING_DATE;
    if (obs_code) {
        std::snprintf(name, sizeof name, "OBS%lld.%lld", static_cast<long long>(season_count),
                      static_cast<long long>(k % season_count + 1));
        kind_out = TIMING_OBS;
        const IntervalSpec cycle = [&] {
            char c[24];
            std::snprintf(c, sizeof c, "OBS%lld", static_cast<long long>(season_count));
            return parse(c);
        }();
        IntervalSpec cy = cycle;
        out.ws = advance_interval_aligned(&cy, out.ws, -1, "Begin", nullptr);
        out.we = advance_interval_aligned(&cy, out.we, 1, "End", nullptr);
    } else if (row != nullptr) {
        bool named = true;
        auto month_name = [&](std::int32_t m) {
            m = ((m % 12) + 12) % 12;
            std::snprintf(name, sizeof name, "MONTH12.%d", m == 0 ? 12 : m);
        };
        // The seasons of months, quarters, half-years, half-months, ten-day periods and
        // weekdays are looked for in the window realigned with their interval.
        IntervalSpec realign{};
        switch (row->kind) {
        case KIND_MONTH:
            month_name(k);
            realign = parse("MONTH");
            break;
        case KIND_QTR:
            realign = interval_of_kind(KIND_QTR, attributes, axis, "QTR");
            month_name(3 * k - 2 + realign.shift_index);
            break;
        case KIND_SEMIYEAR:
            realign = interval_of_kind(KIND_SEMIYEAR, attributes, axis, "SEMIYEAR.1");
            month_name(6 * k - 5 + realign.shift_index);
            break;
        case KIND_DAY:
            std::snprintf(name, sizeof name, "WEEK.%d", k);
            realign = parse(name);
            break;
        case KIND_SEMIMONTH: named = season_interval_name(row->kind, 24, k, name, sizeof name, &realign); break;
        case KIND_TENDAY: named = season_interval_name(row->kind, 36, k, name, sizeof name, &realign); break;
        case KIND_HOUR: named = season_interval_name(row->kind, 24, k, name, sizeof name); break;
        case KIND_MINUTE:
        case KIND_SECOND: named = season_interval_name(row->kind, 60, k, name, sizeof name); break;
        default: break;  // weeks and retail periods: one candidate per year
        }
        if (!named) {
            *status = 13;  // the host names no interval for these seasons
            return nullptr;
        }
        if (realign.kind != KIND_NONE) {
            realign.domain = DOMAIN_DATE;
            out.ws = realigned(realign, out.ws, "B");
            out.we = realigned(realign, out.we, "E");
        }
        if (in_seconds) kind_out = TIMING_DATETIME;
    }

    // Capacity in 64 bits, capped. Keeping the first season start in each axis period, no
    // more slots than axis periods are needed.
    std::int64_t capacity = years + 1;
    IntervalSpec seasonal{};
    const AxisPeriods axis_periods(range, in_seconds);
    const bool thinned = name[0] != '\0' && axis_periods.thins(demand);
    if (name[0] != '\0') {
        if (parse_interval_name(name, static_cast<int>(std::strlen(name)), &seasonal) != NAME_OK) {
            *status = 13;
            return nullptr;
        }
        if (obs_axis) seasonal.domain = DOMAIN_OBS;
        if (in_seconds) seasonal.domain = DOMAIN_SECONDS;
        capacity = periods_between(seasonal, out.ws, out.we);
        if (thinned) capacity = axis_periods.slots_for(capacity, out.ws, out.we);
    }
    if (capacity <= 0) return nullptr;
    const std::int64_t size = capacity * static_cast<std::int64_t>(sizeof(double));
    // More slots than the cap are refused as the host would refuse them: reported alike.
    out.values = capacity > DATES_CAPACITY_LIMIT ? nullptr
                                                 : static_cast<double*>(alloc_pool_block(pool, size, ALLOC_ZEROED));
    if (out.values == nullptr) {
        host_report_out_of_memory(size);
        host_set_error(EVAL_OUT_OF_MEMORY, 9);
        *status = EVAL_OUT_OF_MEMORY;
        return nullptr;
    }
    out.capacity = capacity;

    if (name[0] != '\0') {
        period_starts(seasonal, &out, thinned ? &axis_periods : nullptr);
    } else if (holiday || nth) {
        const std::int32_t r = code - 9000;
        for (double y = y1; y <= y2; ++y)
            out.add(holiday ? holiday_date_by_code(code, y)
                            : nth_weekday_of_month(r % 35 % 5 + 1, r % 35 / 5 + 1, r / 35 + 1, y));
    } else if (row->kind == KIND_WEEK || row->kind == KIND_WEEKV) {
        const bool iso = row->kind == KIND_WEEKV;
        const IntervalSpec interval_record =
            interval_of_kind(row->kind, attributes, axis, iso ? "WEEKV.1" : "WEEK.1");
        const std::int32_t s = interval_record.shift_index + 1;
        // Candidates from the year before the window's first: its last weeks may reach into
        // the window. An ISO week 1 may start in the last days of December, so for ISO week
        // 1 the year after the window's last is a candidate too; no other week of that year
        // can start by 31 December.
        const double last_year = iso && k == 1 ? y2 + 1 : y2;
        for (double y = y1 - 1; y <= last_year; ++y) {
            double d = iso ? date_of_iso_week(y, 1, s) : nth_weekday_of_month(1, s, 1, y);
            if (is_not_finite(d)) continue;
            d += 7.0 * (k - 1);
            double week = 0, wyear = 0, weekday = 0;
            std::int32_t check = 0;
            if (iso)
                check = week_number_of_date(d, "V", 1, &wyear, &week, &weekday);
            else
                check = week_number_for_interval(d, s, &week, &wyear, 1);
            // A candidate the check cannot place (week 53 of 20000 lies in 20001, beyond the
            // calendar) is dropped like one of another week; the other candidates stay.
            if (check == 0 && week == k)
                out.add(d);
            else
                host_log_printf("error tstweek=%f week=%d", week, k);
        }
    } else {  // retail months and quarters
        std::int32_t month = k;
        const std::int32_t kind = row->kind;
        const bool quarter = kind == KIND_R445QTR || kind == KIND_R454QTR || kind == KIND_R544QTR;
        IntervalSpec interval_record = interval_of_kind(
            kind, attributes, axis,
            kind == KIND_R445MON   ? "R445MON"
            : kind == KIND_R454MON ? "R454MON"
            : kind == KIND_R544MON ? "R544MON"
            : kind == KIND_R445QTR ? "R445QTR"
            : kind == KIND_R454QTR ? "R454QTR"
                                   : "R544QTR");
        interval_record.domain = DOMAIN_DATE;
        if (quarter) {
            month = (3 * k - 2 + interval_record.shift_index) % 12;
            if (month == 0) month = 12;
        }
        const std::int32_t* starts = (kind == KIND_R445MON || kind == KIND_R445QTR) ? kRetailWeekStarts.r445
                                     : (kind == KIND_R454MON || kind == KIND_R454QTR) ? kRetailWeekStarts.r454
                                                                                       : kRetailWeekStarts.r544;
        const double week = starts[month - 1] + 1;
        for (double y = y1; y <= y2 + 1; ++y) out.add(zintnx2(&interval_record, date_of_iso_week(y, week, 1), 0));
    }
    *count = out.count;
    *timing_kind = kind_out;
    return out.values;
}
