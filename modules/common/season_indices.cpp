// The season index engine. A period's index is counted from the start of its cycle period
// (the first month of its year, the week that holds 4 January ...) and taken modulo the
// number of seasons; the indices of the periods after it follow by adding one and wrapping,
// so a run of any length costs one count. Weeks of years are the exception: a year may hold
// 53 of them, and the week whose index would repeat in the next period gets the caller's
// index instead.
#include "modules/common/season_indices.h"

#include <cmath>
#include <cstring>

#include "frame/host_services.h"
#include "frame/int_math.h"
#include "frame/missing.h"
#include "interval/arith_common.h"
#include "interval/custom_hooks.h"
#include "interval/custom_periods.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "interval/plain_intervals.h"

namespace {

// A count or index from the engine as a whole number; a value that is not finite gives
// the most negative integer, as a truncating conversion does.
std::int64_t whole(double value) { return double_to_int64(value); }

bool is_week_kind(int kind) { return kind == KIND_WEEK || kind == KIND_WEEKV; }

void zero_indices(std::int32_t* indices, std::int32_t count) {
    if (count > 0) std::memset(indices, 0, static_cast<std::size_t>(count) * sizeof *indices);
}

// The plain interval of a kind, in the datetime form for a datetime interval.
IntervalSpec named_interval(const IntervalSpec* like, int kind) {
    const IntervalSpec* record = plain_interval(kind, like->domain == DOMAIN_SECONDS);
    return record != nullptr ? *record : IntervalSpec{};
}

// Three days into a year: the day that decides which week begins it.
double three_days(const IntervalSpec* interval) {
    return interval->domain == DOMAIN_SECONDS ? 259200.0 : 3.0;
}

// The begin of the period of `interval` that holds the fourth day of the year `years`
// years after the one holding p.
double first_week_of_year(const IntervalSpec* interval, const IntervalSpec* year, double p, double years) {
    return zintnx2(interval, zintnx2(year, p, years) + three_days(interval), 0);
}

// The week-of-year rule: each week's index counts from the week that holds the fourth day
// of its year; a week whose index repeats in the next week gets `repeat_index`.
// A week that begins outside the calendar (the first days of 1582 lie in a week of 1581)
// has no index: an error.
int week_of_year_indices(const IntervalSpec* interval, double x, std::int32_t repeat_index, std::int64_t d,
                         std::int32_t count, std::int32_t* indices) {
    const IntervalSpec year = named_interval(interval, KIND_YEAR);
    for (std::int32_t i = 0; i < count; ++i) {
        const double p = zintnx2(interval, x, i);
        const double l = first_week_of_year(interval, &year, p, 0);
        const double m = first_week_of_year(interval, &year, p, 1);
        const double start = p >= m ? m : l;
        const double counted = zintck2(interval, start, p);
        if (is_not_finite(counted)) {
            zero_indices(indices, count);
            return SEASON_INDICES_ERROR;
        }
        const std::int32_t t = static_cast<std::int32_t>(floor_mod(whole(counted), d));
        indices[i] = t;
        if (i > 0) {
            if (t == indices[i - 1]) indices[i - 1] = repeat_index;
            continue;
        }
        // The first week is compared with the week after it.
        const double u = zintnx2(interval, x, 1);
        const double next_m = start == m ? first_week_of_year(interval, &year, p, 2) : m;
        const double next_start = u >= next_m ? next_m : start;
        const double next_counted = zintck2(interval, next_start, u);
        if (is_not_finite(next_counted)) continue;
        const std::int64_t v = floor_mod(whole(next_counted), d);
        if (v == t) indices[0] = repeat_index;
    }
    return SEASON_INDICES_WRITTEN;
}

// The plain-week rule: weeks of one week (WEEK or WEEKV) counted from the first week of
// their year and divided by the interval's multiplier.
void plain_week_indices(const IntervalSpec* interval, double x, std::int32_t repeat_index, std::int64_t d,
                        std::int32_t count, std::int32_t* indices) {
    const bool v = interval->kind == KIND_WEEKV;
    const IntervalSpec year = named_interval(interval, v ? KIND_YEARV : KIND_YEAR);
    const IntervalSpec week = named_interval(interval, v ? KIND_WEEKV : KIND_WEEK);
    const std::int64_t m = interval->multiplier < 1 ? 1 : interval->multiplier;
    for (std::int32_t i = 0; i < count; ++i) {
        const double p = zintnx2(&week, x, i);
        const double l = first_week_of_year(&week, &year, p, 0);
        const double next = first_week_of_year(&week, &year, p, 1);
        const double start = p >= next ? next : l;
        std::int64_t t = whole(zintck2(&week, start, p));
        if (t != INT64_MIN) t /= m;
        if (t >= d) t = repeat_index;
        indices[i] = static_cast<std::int32_t>(floor_mod(t, d));
    }
}

// The all-seasons rule of a custom interval: each period's own SEASON. 1 with all zeros when
// a period has none.
int custom_season_indices(SeasonalIntervalSpec* record, double x, std::int32_t count, std::int32_t* indices) {
    bool complete = true;
    visit_custom_period_seasons(record, x, count, [&](std::int32_t i, double season) {
        complete = !is_not_finite(season);
        if (complete) indices[i] = custom_season_index(season);
        return complete;
    });
    if (complete) return SEASON_INDICES_WRITTEN;
    zero_indices(indices, count);
    return SEASON_INDICES_DEGENERATE;
}

// The run rule: indices i0, i0 + 1, ... wrapped at d (or, unwrapped, with a negative i0
// moved up by d once).
void run_indices(std::int64_t i0, std::int64_t d, bool wrap, std::int32_t count, std::int32_t* indices) {
    if (wrap) {
        std::int64_t index = floor_mod(i0, d);
        for (std::int32_t i = 0; i < count; ++i) {
            indices[i] = static_cast<std::int32_t>(index);
            if (++index == d) index = 0;
        }
        return;
    }
    if (i0 < 0) i0 += d;
    for (std::int32_t i = 0; i < count; ++i) indices[i] = static_cast<std::int32_t>(i0 + i);
}

// Whether a kind steps by whole months of the civil calendar.
bool is_civil_month_kind(int kind) {
    return kind == KIND_MONTH || kind == KIND_QTR || kind == KIND_SEMIYEAR || kind == KIND_YEAR;
}

// Month index (months from January 1960) of the first month of the period of `period`
// months, shift index s, that holds month i, `ahead` periods on; as zintnx2 places it.
std::int64_t period_start_month(std::int64_t i, std::int64_t period, std::int64_t s, std::int64_t ahead) {
    if (period == 1) return i + ahead;
    const std::int64_t o = s != 0 ? period - s : 0;
    return period * (ahead + floor_div(i + o, period)) - o;
}

// What both entries share once the cycle is found: the record (its interval, table and
// cycle), the status of finding the cycle and the effective number of seasons.
struct CycleFound {
    SeasonalIntervalSpec* record;
    const IntervalSpec* cycle;
    int status;
};

// The rules after the cycle is settled with d seasons.
int apply_rules(const CycleFound& found, double x, std::int32_t a, std::int32_t r, std::int64_t d,
                std::int32_t count, std::int32_t* indices) {
    const IntervalSpec* interval = &found.record->interval_record;
    const int kind = interval->kind;
    const std::int32_t repeat_index = a > d ? 0 : a;
    if (a >= 0 && is_week_kind(kind)) {
        if (interval->shift_index != 83) return week_of_year_indices(interval, x, repeat_index, d, count, indices);
        plain_week_indices(interval, x, repeat_index, d, count, indices);
        return SEASON_INDICES_WRITTEN;
    }
    std::int64_t i0;
    if (kind == KIND_CUSTOM) {
        if (r < 0) return custom_season_indices(found.record, x, count, indices);
        const double v = advance_custom_season(found.record, x, 0);
        if (is_not_finite(v) && r <= 1) {
            zero_indices(indices, count);
            return SEASON_INDICES_DEGENERATE;
        }
        i0 = is_not_finite(v) ? 0 : custom_season_index(v);
    } else {
        double start = x;
        std::int64_t month_count = 0;
        if (found.status == 0 && civil_month_cycle_count(interval, found.cycle, x, &month_count)) {
            run_indices(month_count, d, a != SEASON_MODE_UNWRAPPED, count, indices);
            return SEASON_INDICES_WRITTEN;
        }
        if (interval->domain != DOMAIN_OBS && found.status == 0) {
            double c0;
            if (found.cycle->kind == KIND_CUSTOM) {
                // A custom cycle has periods only where its data has them: before the
                // data, after it and in a gap there is no cycle period to count from. The
                // open last period of rows without END holds every later value.
                c0 = custom_period_begin_in_data(found.cycle, x, true);
            } else {
                c0 = zintnx2(found.cycle, x, 0);
                // A cycle period that begins before the calendar (the week of 1 January
                // 1582) is counted back from the next one.
                if (is_not_finite(c0) && !is_not_finite(x)) c0 = zintnx2(found.cycle, x, 1);
            }
            double s0 = zintnx2(interval, c0, 0);
            if (is_not_finite(c0) || is_not_finite(s0)) {
                zero_indices(indices, count);
                return SEASON_INDICES_ERROR;
            }
            if (c0 > s0) s0 = zintnx2(interval, c0, 1);
            start = s0;
        }
        const double counted = zintck2(interval, start, x);
        if (is_not_finite(counted)) {
            zero_indices(indices, count);
            return SEASON_INDICES_ERROR;
        }
        i0 = whole(counted);
    }
    if (kind == KIND_WEEKV && i0 >= d) i0 = a;
    run_indices(i0, d, a != SEASON_MODE_UNWRAPPED, count, indices);
    return SEASON_INDICES_WRITTEN;
}

// The effective number of seasons: the cycle's own count e when the request r is negative
// (written back), else the request. A request of 0 or 1 counts as one season. 0 when there
// is no usable cycle.
std::int64_t effective_seasons(int status, std::int32_t e, std::int32_t r, std::int32_t* seasonality) {
    if (status != 1 && e >= 2) {
        if (r < 0) {
            *seasonality = e;
            return e;
        }
        return r < 1 ? 1 : r;
    }
    return r >= 2 ? r : 0;
}

// The indices once the cycle is looked for: an error for bad arguments (status 2), all zeros
// without a usable number of seasons, else the rules.
int indices_of_cycle(const CycleFound& found, std::int32_t e, double x, std::int32_t a, std::int32_t count,
                     std::int32_t* indices, std::int32_t* seasonality) {
    if (found.status == 2) return SEASON_INDICES_ERROR;
    const std::int32_t r = *seasonality;
    const std::int64_t d = effective_seasons(found.status, e, r, seasonality);
    if (d == 0) {
        zero_indices(indices, count);
        return SEASON_INDICES_DEGENERATE;
    }
    return apply_rules(found, x, a, r, d, count, indices);
}

}  // namespace

bool custom_interval_has_seasons(const IntervalSpec& interval) {
    SeasonalIntervalSpec record = seasonal_of(interval);
    const double seasons = custom_season_count(&record, 0);
    release_seasonal_table(&record);
    return !is_not_finite(seasons) && seasons >= 2;
}

bool civil_month_cycle_count(const IntervalSpec* interval, const IntervalSpec* cycle, double x,
                             std::int64_t* counted) {
    if (!is_civil_month_kind(interval->kind) || !is_civil_month_kind(cycle->kind)) return false;
    if (interval->domain != cycle->domain) return false;
    if (interval->domain != DOMAIN_DATE && interval->domain != DOMAIN_SECONDS) return false;
    if (is_not_finite(x) || !(std::fabs(x) < 1e15)) return false;
    // Stepping floors x + 1e-12 and counting floors x: both must name the same day.
    const double stepped = std::floor(x + 1e-12);
    if (stepped != std::floor(x)) return false;
    const bool seconds = interval->domain == DOMAIN_SECONDS;
    const double day = seconds ? std::floor(stepped / 86400.0) : stepped;
    // Away from the calendar's ends every start below lies inside it.
    if (!(day >= FIRST_VALID_DAY + 800 && day <= LAST_VALID_DAY - 800)) return false;
    int month = 0, mday = 0, year = 0;
    if (host_date_to_mdy(&month, &mday, &year, day) != 0 || month < 1 || month > 12) return false;
    const std::int64_t i = 12 * static_cast<std::int64_t>(year - 1960) + month - 1;

    const std::int64_t cycle_period = kind_unit_months(cycle->kind) * effective_multiplier(cycle);
    const std::int64_t period = kind_unit_months(interval->kind) * effective_multiplier(interval);
    const std::int64_t s = interval->shift_index;
    // The cycle period's first month, then the first start of the interval on or after it.
    const std::int64_t c0 = period_start_month(i, cycle_period, cycle->shift_index, 0);
    std::int64_t s0 = period_start_month(c0, period, s, 0);
    if (c0 > s0) s0 = period_start_month(c0, period, s, 1);
    // Starts more than a year or two away from x would leave the checked range.
    if (i - c0 > 24 || i - s0 > 24 || s0 - i > 24) return false;
    if (period == 1) {
        *counted = i - s0;
    } else {
        const std::int64_t o = s != 0 ? period - s : 0;
        *counted = floor_div(i + o, period) - floor_div(s0 + o, period);
    }
    return true;
}

int season_indices(const IntervalSpec* interval, double x, std::int32_t a, std::int32_t count,
                   std::int32_t* indices, std::int32_t* seasonality) {
    SeasonalIntervalSpec local = seasonal_of(*interval);
    SeasonalIntervalSpec cycle{};
    const std::int32_t r = *seasonality;
    const int kind = interval->kind;
    std::int32_t e = 0;
    int status;
    if (interval->domain == DOMAIN_OBS) {
        status = 1;
    } else if (a == SEASON_MODE_SCALED) {
        const std::int32_t n = is_week_kind(kind) && r < 1 ? 52 : r;
        status = scale_interval(&local, n, &cycle, is_week_kind(kind) ? 5 : 17);
        e = n;
        local.season_count = n;
    } else {
        status = default_season_cycle(interval, x, &cycle.interval_record, &e);
    }
    const int result = indices_of_cycle({&local, &cycle.interval_record, status}, e, x, a, count, indices, seasonality);
    release_seasonal_table(&cycle);
    release_seasonal_table(&local);
    return result;
}

int season_indices_cached(SeasonalIntervalSpec* s, double x, std::int32_t a, std::int32_t count,
                          std::int32_t* indices, std::int32_t* seasonality) {
    SeasonalIntervalSpec local_cycle{};
    const bool own_cycle = s->cycle != nullptr;
    SeasonalIntervalSpec* cycle = own_cycle ? s->cycle : &local_cycle;
    const std::int32_t r = *seasonality;
    const int kind = s->interval_record.kind;
    std::int32_t e = 0;
    int status;
    if (s->interval_record.domain == DOMAIN_OBS) {
        status = 1;
    } else if (a == SEASON_MODE_SCALED && is_week_kind(kind)) {
        const std::int32_t n = r < 1 ? 52 : r;
        status = scale_interval(s, n, cycle, 5);
        e = n;
        s->season_count = n;
    } else if (a == SEASON_MODE_SCALED && r > 0) {
        status = scale_interval(s, r, cycle, 17);
        e = r;
        s->season_count = r;
    } else if (own_cycle) {
        e = s->season_count;
        status = 0;
    } else {
        // The cycle is settled into the local record for this call only.
        s->cycle = &local_cycle;
        status = resolve_seasonality(s, x, nullptr, nullptr);
        e = s->season_count;
        s->cycle = nullptr;
    }
    const int result = indices_of_cycle({s, &cycle->interval_record, status}, e, x, a, count, indices, seasonality);
    release_seasonal_table(&local_cycle);
    return result;
}

void seasonal_dummy_row(const IntervalSpec* interval, std::int32_t index, double x, std::int32_t seasons,
                        std::int32_t extra, double* row, double* fraction) {
    const std::int64_t width = static_cast<std::int64_t>(seasons) + extra - 1;
    for (std::int64_t i = 0; i < width; ++i) row[i] = 0.0;
    if (interval->kind == KIND_WEEK && index == seasons) {
        // The 53rd week: its share in the next year's first week, cached for the next row.
        if (is_not_finite(*fraction)) {
            const IntervalSpec year = named_interval(interval, KIND_YEAR);
            const double y = zintnx2(&year, x, 1);
            *fraction = (zintnx2(interval, y, 1) - y) / 7;
        }
        if (extra != 0 && seasons >= 1 && seasons - 1 < width) row[seasons - 1] = 1 - *fraction;
        if (width > 0) row[0] = *fraction;
    } else if (index >= 0 && index < seasons - 1) {
        row[index] = 1.0;
    } else if (extra != 0 && width > 0) {
        row[width - 1] = 1.0;
    }
}
