// Seasonal cycles: the default cycle of each kind, cycles requested by a season count or
// an interval name, advancing and counting where weeks meet years, and scaling an interval
// to the largest whole named interval.
//
// Weeks within years: a year of weekly data begins with the Sunday-week that holds
// 4 January (weekv_date). In the 52-season form a 53rd week of a week year is folded into
// season 1 of the next cycle year, which then begins 7 days before its weekv_date.
#include "interval/seasonal.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "frame/host_services.h"
#include "frame/int_math.h"
#include "frame/missing.h"
#include "frame/text.h"
#include "interval/arith_common.h"
#include "interval/custom_hooks.h"
#include "interval/custom_intervals.h"
#include "interval/inference.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "interval/plain_intervals.h"
#include "interval/relations.h"

namespace {

constexpr std::int64_t kMaxMultiplier = 2147483647;

// ---- The default-cycle table ----------------------------------------------------------

constexpr std::uint32_t multipliers(std::initializer_list<int> list) {
    std::uint32_t bits = 0;
    for (int m : list) bits |= std::uint32_t{1} << m;
    return bits;
}

struct DefaultCycle {
    std::uint8_t cycle_kind;   // KIND_NONE: the kind has no default cycle
    std::uint8_t seasons;      // seasons for the multiplier 1; the count is seasons / m
    std::uint32_t listed;      // bit m for each multiplier the table answers
    bool per_workday;          // WEEKDAY: seasons = working days, whatever the multiplier
};

constexpr std::uint32_t kSixtieths = multipliers({1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30});
constexpr std::uint32_t kHours = multipliers({1, 2, 3, 4, 6, 8, 12});
constexpr std::uint32_t kWeeks = multipliers({1, 2, 4, 13, 26});
constexpr std::uint32_t kMonths = multipliers({1, 2, 3, 4, 6});
constexpr std::uint32_t kQuarters = multipliers({1, 2});
constexpr std::uint32_t kOne = multipliers({1});

struct DefaultCycleTable {
    DefaultCycle rows[KIND_CUSTOM + 1];
};

constexpr DefaultCycleTable make_default_cycles() {
    DefaultCycleTable t{};
    auto set = [&t](int kind, int cycle, int seasons, std::uint32_t listed) {
        t.rows[kind] = {static_cast<std::uint8_t>(cycle), static_cast<std::uint8_t>(seasons), listed,
                        false};
    };
    set(KIND_SECOND, KIND_MINUTE, 60, kSixtieths);
    set(KIND_MINUTE, KIND_HOUR, 60, kSixtieths);
    set(KIND_HOUR, KIND_DAY, 24, kHours);
    set(KIND_DAY, KIND_WEEK, 7, kOne);
    t.rows[KIND_WEEKDAY] = {KIND_WEEK, 0, 0, true};
    set(KIND_WEEK, KIND_YEAR, 52, kWeeks);
    set(KIND_WEEKV, KIND_YEARV, 52, kWeeks);
    set(KIND_TENDAY, KIND_YEAR, 36, multipliers({1, 2, 3, 4, 6, 9, 12, 18}));
    set(KIND_SEMIMONTH, KIND_YEAR, 24, kHours);
    set(KIND_MONTH, KIND_YEAR, 12, kMonths);
    set(KIND_R445MON, KIND_R445YR, 12, kMonths);
    set(KIND_R454MON, KIND_R454YR, 12, kMonths);
    set(KIND_R544MON, KIND_R544YR, 12, kMonths);
    set(KIND_QTR, KIND_YEAR, 4, kQuarters);
    set(KIND_R445QTR, KIND_R445YR, 4, kQuarters);
    set(KIND_R454QTR, KIND_R454YR, 4, kQuarters);
    set(KIND_R544QTR, KIND_R544YR, 4, kQuarters);
    set(KIND_SEMIYEAR, KIND_YEAR, 2, kOne);
    set(KIND_YEAR, KIND_YEAR, 1, kOne);
    set(KIND_R445YR, KIND_R445YR, 1, kOne);
    set(KIND_R454YR, KIND_R454YR, 1, kOne);
    set(KIND_R544YR, KIND_R544YR, 1, kOne);
    set(KIND_YEARV, KIND_YEARV, 1, kOne);
    return t;
}

constexpr DefaultCycleTable kDefaultCycles = make_default_cycles();

// ---- Names ----------------------------------------------------------------------------

// A name being assembled, never past its capacity; `fits` turns false when it overflows.
struct NameBuffer {
    static constexpr int kCapacity = 64;
    char text[kCapacity];
    int length = 0;
    bool fits = true;

    void add(const char* s, int n) {
        for (int i = 0; i < n; ++i) add_char(s[i]);
    }
    void add(const char* s) { add(s, static_cast<int>(std::strlen(s))); }
    void add_char(char c) {
        if (length < kCapacity) {
            text[length++] = c;
        } else {
            fits = false;
        }
    }
    void add_number(std::int64_t value) {
        char digits[24];
        const int n = int_to_text(static_cast<std::int32_t>(value), digits);
        add(digits, n);
    }
    // Parses the name into *out; a name that overflowed or is longer than a name field
    // holds is refused, never cut.
    int parse(IntervalSpec* out) const {
        if (!fits || length > INTERVAL_NAME_MAX) return NAME_BAD_LENGTH;
        return parse_interval_name(text, length, out);
    }
};

// The stem of a custom interval's name: its INTERVALDS entry name, or, when no entry names
// it, its own name without the multiplier and shift the record holds.
void add_custom_stem(NameBuffer& name, const IntervalSpec& interval) {
    IntervalSpec copy = interval;
    CustomIntervalEntry entry;
    std::int32_t multiplier = 0;
    std::int32_t shift_index = 0;
    if (find_intervalds_entry(&entry, &copy, &multiplier, &shift_index) == 0 && entry.name_length > 0) {
        name.add(entry.name, entry.name_length);
    } else {
        name.add(interval.name, custom_stem_length(&interval));
    }
}

// The interval of the same kind, domain and weekend with multiplier m and no shift, as its
// name reads: DT prefix for datetime day kinds, the base name, the weekend list of a
// WEEKDAY that is not the default, and the digits of m when above 1. A built-in kind's
// record is built from the kind table; a custom interval's name (its entry name and the
// digits) is parsed.
int parse_with_multiplier(const IntervalSpec& interval, std::int64_t m, IntervalSpec* out) {
    if (m > kMaxMultiplier) return NAME_BAD_MULTIPLIER;
    if (interval.kind != KIND_CUSTOM) {
        const bool default_weekend = interval.weekend[0] != 0 && interval.weekend[6] != 0 &&
                                     working_days_per_week(&interval) == 5;
        const bool own_weekend = interval.kind == KIND_WEEKDAY && !default_weekend;
        return build_interval_record(interval.kind, interval.kind > KIND_HOUR && interval.domain == DOMAIN_SECONDS,
                                     own_weekend ? interval.weekend : nullptr, m > 1 ? m : 0, 0, out);
    }
    NameBuffer name;
    add_custom_stem(name, interval);
    const int stem = name.length;
    if (m > 1) name.add_number(m);
    if (name.fits && name.length <= INTERVAL_NAME_MAX) return name.parse(out);
    // The stem and the digits pass what a name holds (a long entry name, or many seasons):
    // the record is the interval itself with multiplier m and no shift, named by the stem
    // alone. The catalogue finds its periods by that name with the multiplier the record
    // holds, so its periods, seasons and cycles are those the longer name would give.
    if (stem < 1 || stem > INTERVAL_NAME_MAX) return NAME_BAD_LENGTH;
    *out = interval;
    out->multiplier = static_cast<std::int32_t>(m);
    out->shift_index = 0;
    std::memset(out->name, 0, sizeof out->name);
    std::memcpy(out->name, name.text, static_cast<std::size_t>(stem));
    out->name_length = static_cast<std::int16_t>(stem);
    return NAME_OK;
}

// Writes a record whose kind or multiplier changed back as a name (format_interval_name)
// and parses it, so that its name and its fields agree.
int rewrite_interval(IntervalSpec* interval, int kind, std::int64_t m) {
    if (m > kMaxMultiplier || m < 1) return NAME_BAD_MULTIPLIER;
    IntervalSpec changed = *interval;
    changed.kind = static_cast<std::uint8_t>(kind);
    changed.multiplier = static_cast<std::int32_t>(m);
    changed.shift_index = 0;
    char text[NameBuffer::kCapacity];
    int capacity = static_cast<int>(sizeof text);
    if (format_interval_name(text, &capacity, &changed) != NAME_OK) return NAME_BAD_LENGTH;
    IntervalSpec parsed{};
    const int status = parse_interval_name(text, capacity, &parsed);
    if (status == NAME_OK) *interval = parsed;
    return status;
}

void upcase_name(IntervalSpec* interval) {
    if (interval->name_length > 0 && interval->name_length <= INTERVAL_NAME_MAX) {
        host_upcase(interval->name, interval->name_length);
    }
}

// Clears a cycle record for a new interval: its cached table is given back, its own
// `cycle` pointer kept.
void reset_cycle_record(SeasonalIntervalSpec* record) {
    release_seasonal_table(record);
    SeasonalIntervalSpec* const own = record->cycle;
    std::memset(record, 0, sizeof *record);
    record->cycle = own;
}

// ---- Days, and weeks within week years ------------------------------------------------

bool in_seconds(const IntervalSpec& interval) { return interval.domain == DOMAIN_SECONDS; }

// A value of the interval's domain as a day number, and back.
double to_day(const IntervalSpec& interval, double x) {
    return in_seconds(interval) ? std::floor(x / 86400.0) : std::floor(x);
}
double from_day(const IntervalSpec& interval, double day) {
    if (is_not_finite(day)) return MISSING;
    return in_seconds(interval) ? day * 86400.0 : day;
}

// The week year of a day (the year whose weekv_date(y, 1, 1) is on or before it while the
// next year's is after it) with that year's first day and the 1-based week within it.
struct WeekOfYear {
    std::int64_t year;
    double start;
    std::int64_t week;
};

bool week_of_year(double day, WeekOfYear* out) {
    int month = 0, mday = 0, year = 0;
    if (is_not_finite(day) || host_date_to_mdy(&month, &mday, &year, day) != 0) return false;
    std::int64_t y = year;
    double start = weekv_date(static_cast<double>(y), 1, 1);
    if (!is_not_finite(start) && day < start) {
        --y;
        start = weekv_date(static_cast<double>(y), 1, 1);
    } else if (!is_not_finite(start)) {
        // The next week year can begin in the last days of December; a next year that has no
        // first week in range leaves the day in this one.
        const double next = weekv_date(static_cast<double>(y + 1), 1, 1);
        if (!is_not_finite(next) && day >= next) {
            ++y;
            start = next;
        }
    }
    if (is_not_finite(start)) return false;
    out->year = y;
    out->start = start;
    out->week = static_cast<std::int64_t>(std::floor((day - start) / 7)) + 1;
    return true;
}

// The week of a day with week 53 folded into week 1 of the next year.
bool folded_week_of_year(double day, bool fold, WeekOfYear* out) {
    if (!week_of_year(day, out)) return false;
    if (fold && out->week == 53) {
        ++out->year;
        out->week = 1;
    }
    return true;
}

// Number of Sunday-weeks from the first day of week year y to `day`.
double weeks_since_year_start(std::int64_t y, double day) {
    const double start = weekv_date(static_cast<double>(y), 1, 1);
    if (is_not_finite(start) || is_not_finite(day)) return MISSING;
    return std::floor((day - start) / 7);
}

// The first day of cycle year y in the 52-season form: weekv_date, or 7 days earlier when
// the year before has 53 weeks.
double folded_year_start(std::int64_t y) {
    const double start = weekv_date(static_cast<double>(y), 1, 1);
    if (is_not_finite(start)) return MISSING;
    const double weeks = weeks_since_year_start(y - 1, start);
    if (!is_not_finite(weeks) && weeks > 52) return start - 7;
    return start;
}

// ---- The cycle a record has -------------------------------------------------------------

// The cycle of a record: its own cycle record when that holds one, else the default; and
// its number of seasons: its season count when set, else the default count.
struct CycleView {
    IntervalSpec cycle;
    std::int32_t seasons;
};

CycleView cycle_view(SeasonalIntervalSpec* record) {
    CycleView view{};
    std::int32_t count = record->season_count;
    IntervalSpec fallback{};
    const int status = default_cycle_of_interval(record, 0.0, &fallback, &count);
    view.seasons = record->season_count > 0 ? record->season_count : status == CYCLE_FOUND ? count : 0;
    view.cycle = record->cycle != nullptr && record->cycle->interval_record.kind != KIND_NONE ? record->cycle->interval_record
                                                                                  : fallback;
    return view;
}

std::int64_t multiplier_of(const SeasonalIntervalSpec* record) { return effective_multiplier(&record->interval_record); }

// ---- Default cycles ---------------------------------------------------------------------

// The default cycle of a custom interval: itself with as many seasons as its periods
// number, or itself with one season.
int default_custom_cycle(const IntervalSpec* interval, SeasonalIntervalSpec* record, double value,
                         IntervalSpec* cycle, std::int32_t* count, bool seasonal_form) {
    if (parse_interval_name(interval->name, interval->name_length, cycle) != NAME_OK) {
        std::memset(cycle, 0, sizeof *cycle);
        return CYCLE_NONE;
    }
    double seasons;
    if (record != nullptr) {
        seasons = custom_season_count(record, value);
    } else {
        SeasonalIntervalSpec temporary = seasonal_of(*interval);
        seasons = custom_season_count(&temporary, value);
        release_seasonal_table(&temporary);
    }
    const std::int64_t m = effective_multiplier(cycle);
    if (is_not_finite(seasons) || seasons <= 1) {
        *count = 1;
        if (!seasonal_form) return CYCLE_FOUND;
        IntervalSpec named{};
        if (parse_with_multiplier(*interval, m, &named) != NAME_OK) {
            std::memset(cycle, 0, sizeof *cycle);
            *count = 0;
            return CYCLE_NONE;
        }
        *cycle = named;
        return CYCLE_FOUND;
    }
    // A season count or cycle multiplier that no integer holds has no cycle.
    if (seasons > static_cast<double>(kMaxMultiplier)) {
        std::memset(cycle, 0, sizeof *cycle);
        return CYCLE_NONE;
    }
    const auto s = static_cast<std::int64_t>(seasons);
    IntervalSpec named{};
    if (parse_with_multiplier(*interval, m * s, &named) != NAME_OK) {
        std::memset(cycle, 0, sizeof *cycle);
        return CYCLE_NONE;
    }
    *cycle = named;
    *count = static_cast<std::int32_t>(s);
    return CYCLE_FOUND;
}

int default_cycle_core(const IntervalSpec* interval, SeasonalIntervalSpec* record, double value,
                       IntervalSpec* cycle, std::int32_t* count, bool seasonal_form) {
    if (cycle == nullptr) {
        if (count != nullptr) *count = 0;
        return CYCLE_BAD_ARGS;
    }
    const std::int32_t count_in = count != nullptr ? *count : 0;
    std::memset(cycle, 0, sizeof *cycle);
    if (count == nullptr) return CYCLE_BAD_ARGS;
    *count = 0;
    if (interval == nullptr || interval->kind == KIND_NONE) return CYCLE_BAD_ARGS;

    const int kind = interval->kind;
    const std::int64_t m = effective_multiplier(interval);
    if (kind == KIND_CUSTOM) return default_custom_cycle(interval, record, value, cycle, count, seasonal_form);
    if (kind == KIND_OBS && seasonal_form) {
        NameBuffer name;
        name.add("OBS");
        name.add_number(m);
        if (name.parse(cycle) != NAME_OK) {
            std::memset(cycle, 0, sizeof *cycle);
            return CYCLE_NONE;
        }
        *count = 1;
        return CYCLE_FOUND;
    }
    if (kind > KIND_CUSTOM || kDefaultCycles.rows[kind].cycle_kind == KIND_NONE) return CYCLE_NONE;
    const DefaultCycle& row = kDefaultCycles.rows[kind];

    // The cycle is the plain record of its kind, in the datetime form for a datetime interval.
    const IntervalSpec* plain_cycle = plain_interval(row.cycle_kind, in_seconds(*interval));
    if (plain_cycle == nullptr) return CYCLE_NONE;
    *cycle = *plain_cycle;

    std::int32_t seasons = -1;
    if (row.per_workday) {
        seasons = interval->workdays;
    } else if (m < 32 && ((row.listed >> m) & 1) != 0) {
        seasons = static_cast<std::int32_t>(row.seasons / m);
        if (seasonal_form && m == 1 && kind == KIND_WEEK) seasons = count_in == 53 ? 53 : 52;
        if (seasonal_form && m == 1 && kind == KIND_WEEKV) seasons = count_in == 52 ? 52 : 53;
    }
    if (seasons >= 0) {
        *count = seasons;
        return CYCLE_FOUND;
    }

    // Not a listed multiplier: the count is measured, when the cycle begins and ends on
    // boundaries of the interval.
    double a = zintnx2(cycle, value, 0);
    if (is_not_finite(a)) a = 0;
    const double b = zintnx2(cycle, a, 1);
    const double a2 = zintnx2(interval, a, 0);
    const double b2 = zintnx2(interval, b, 0);
    if (is_not_finite(b) || is_not_finite(a2) || is_not_finite(b2) || a != a2 || b != b2) {
        std::memset(cycle, 0, sizeof *cycle);
        return CYCLE_NONE;
    }
    const std::int32_t measured = double_to_int32(zintck2(interval, a, b));
    if (measured < 1) {
        std::memset(cycle, 0, sizeof *cycle);
        return CYCLE_NONE;
    }
    *count = measured;
    return CYCLE_FOUND;
}

// ---- Scaling -----------------------------------------------------------------------------

// Steps 3 and 4 of scaling: week multiples become years, retail months and quarters
// retail quarters and years, and any other kind the interval that inference names for
// one step of it, when the two are the same interval.
void normalize_scaled(SeasonalIntervalSpec* out, SeasonalIntervalSpec* interval, bool widen,
                      bool weeks_to_years, bool by_inference) {
    IntervalSpec& interval_record = out->interval_record;
    if (weeks_to_years && interval_record.multiplier != 1) {
        const std::int64_t m = interval_record.multiplier;
        int kind = interval_record.kind;
        std::int64_t k = 0;
        if (kind == KIND_WEEK) {
            k = m % 52 == 0 ? m / 52 : m % 53 == 0 ? m / 53 : 0;
            kind = KIND_YEAR;
        } else if (kind == KIND_WEEKV) {
            k = m % 53 == 0 ? m / 53 : m % 52 == 0 ? m / 52 : 0;
            kind = KIND_YEARV;
        }
        if (k > 0) rewrite_interval(&interval_record, kind, k);
    }
    if (!by_inference || interval_record.kind == KIND_WEEKV) return;

    const std::int64_t m = effective_multiplier(&interval_record);
    switch (interval_record.kind) {
    case KIND_R445MON: case KIND_R454MON: case KIND_R544MON: {
        const int year = interval_record.kind - KIND_R445MON + KIND_R445YR;
        const int quarter = interval_record.kind - KIND_R445MON + KIND_R445QTR;
        if (m % 12 == 0) {
            rewrite_interval(&interval_record, year, m / 12);
        } else if (m % 3 == 0) {
            rewrite_interval(&interval_record, quarter, m / 3);
        }
        return;
    }
    case KIND_R445QTR: case KIND_R454QTR: case KIND_R544QTR:
        if (m % 4 == 0) rewrite_interval(&interval_record, interval_record.kind - KIND_R445QTR + KIND_R445YR, m / 4);
        return;
    case KIND_YEAR: case KIND_R445YR: case KIND_R454YR: case KIND_R544YR: case KIND_YEARV:
        return;
    default:
        break;
    }

    const double x0 = advance_in_cycle(out, 0, 0, interval);
    const double x1 = advance_in_cycle(out, x0, 1, interval);
    IntervalSpec guess{};
    IntervalAttributes attributes{};
    if (guess_interval_of_two_values(x0, x1, &interval_record.domain, &guess, &attributes) != INFER_FIT) return;
    const double relation = zintc(&interval_record, &guess);
    const int base_kind = interval->interval_record.kind;
    bool take = false;
    if (same_bits(relation, 0.0)) {
        take = true;
        if (widen && (base_kind == KIND_DAY || base_kind == KIND_WEEKDAY) &&
            interval->interval_record.shift_index == 0 && guess.kind == KIND_WEEK && guess.shift_index != 0) {
            IntervalSpec plain = guess;
            plain.shift_index = 0;
            if (rewrite_interval(&plain, KIND_WEEK, effective_multiplier(&guess)) != NAME_OK) return;
            guess = plain;
            default_interval_format(&guess, attributes.format_name, &attributes.format_name_length,
                                    &attributes.format_width, nullptr);
        }
    } else if (widen && base_kind == KIND_DAY && guess.kind > KIND_WEEKV) {
        take = true;
    }
    if (!take) return;
    interval_record = guess;
    out->format_width = attributes.format_width;
    out->format_name_length = attributes.format_name_length;
    std::memcpy(out->format_name, attributes.format_name, sizeof out->format_name);
}

// ---- Resolving a requested cycle ----------------------------------------------------------

// The cycle of n seasons of S, no name given: S taken n times, as the largest whole named
// interval.
int cycle_of_count(SeasonalIntervalSpec* s, SeasonalIntervalSpec* k, std::int32_t n) {
    if (n == 1) {
        reset_cycle_record(k);
        k->interval_record = s->interval_record;
    } else {
        copy_seasonal_interval(k, s);
        k->season_count = 0;
        IntervalSpec scaled{};
        if (parse_with_multiplier(s->interval_record, std::int64_t{n} * multiplier_of(s), &scaled) != NAME_OK) {
            return CYCLE_NONE;
        }
        k->interval_record = scaled;
        normalize_scaled(k, s, true, true, true);
        if (k->cycle != nullptr) default_cycle_of_interval(k, 0, &k->cycle->interval_record, &k->season_count);
    }
    s->season_count = n;
    upcase_name(&k->interval_record);
    return CYCLE_FOUND;
}

// Seasons of weekly data between two week-year starts (52-season form unless S asks for
// 53), divided by S's multiplier.
double week_year_count(const SeasonalIntervalSpec* s, double a, double b) {
    const bool fold = s->season_count != 53;
    WeekOfYear wa{}, wb{};
    if (!folded_week_of_year(to_day(s->interval_record, a), fold, &wa) ||
        !folded_week_of_year(to_day(s->interval_record, b), fold, &wb)) {
        return MISSING;
    }
    std::int64_t count = 52 * (wb.year - wa.year) - wa.week + wb.week;
    const std::int64_t m = s->interval_record.multiplier;
    if (m > 1) count /= m;
    return static_cast<double>(count);
}

bool weeks_in_years(int s_kind, int k_kind) {
    return (s_kind == KIND_WEEK && k_kind == KIND_YEAR) || (s_kind == KIND_WEEKV && k_kind == KIND_YEARV);
}

// The begins a and b of the cycle period in which a named cycle is measured where custom
// data is involved: the cycle period at the value when the custom data holds the value in
// a period with an end; otherwise a custom cycle's first period, and for a custom interval
// in a built-in cycle the first whole cycle period that begins inside the interval's data.
// The open last period of rows without END is no place to measure: it holds every later
// value, but has no length of its own.
void custom_measure_points(const IntervalSpec& s, const IntervalSpec& k, double value, double* a, double* b) {
    const IntervalSpec& custom = k.kind == KIND_CUSTOM ? k : s;
    if (!is_not_finite(custom_period_begin_in_data(&custom, value, false))) {
        *a = zintnx2(&k, value, 0);
    } else {
        const double first = advance_custom_begin(&custom, missing_letter('F'), 0);
        *a = zintnx2(&k, first, 0);
        if (k.kind != KIND_CUSTOM && !is_not_finite(*a) && *a < first) *a = zintnx2(&k, first, 1);
    }
    *b = zintnx2(&k, *a, 1);
}

// The cycle named by an interval: S's seasons between two cycle starts, when both starts
// are boundaries of S.
int cycle_of_name(SeasonalIntervalSpec* s, SeasonalIntervalSpec* k, const IntervalSpec& name,
                  std::int32_t n, double value) {
    reset_cycle_record(k);
    if (name.kind == KIND_CUSTOM) {
        // A custom cycle is taken as the record it comes as: the cycle of a custom interval
        // whose name and multiplier pass what a name holds is kept under its stem, and
        // parsing that name again would lose its multiplier.
        k->interval_record = name;
    } else if (parse_interval_name(name.name, name.name_length, &k->interval_record) != NAME_OK) {
        return CYCLE_BAD_ARGS;
    }
    if (k->interval_record.kind == KIND_OBS) {
        if (n == 0) {
            n = k->interval_record.multiplier;
        } else if (n != k->interval_record.multiplier) {
            return CYCLE_BAD_ARGS;
        }
        return cycle_of_count(s, k, n);
    }

    const int s_kind = s->interval_record.kind;
    const int k_kind = k->interval_record.kind;
    const bool weekly = weeks_in_years(s_kind, k_kind);
    const bool with_base = weekly || (s_kind == KIND_WEEKDAY && (k_kind == KIND_WEEK ||
                                                                 k_kind == KIND_SEMIMONTH ||
                                                                 k_kind == KIND_YEAR));
    double a, b;
    if (with_base) {
        a = advance_in_cycle(k, value, 0, s);
        b = advance_in_cycle(k, a, 1, s);
    } else if (k_kind == KIND_CUSTOM || s_kind == KIND_CUSTOM) {
        custom_measure_points(s->interval_record, k->interval_record, value, &a, &b);
    } else {
        a = zintnx2(&k->interval_record, value, 0);
        if (is_not_finite(a)) a = 0;
        b = zintnx2(&k->interval_record, a, 1);
    }
    const double a2 = weekly ? advance_in_cycle(s, a, 0, nullptr) : zintnx2(&s->interval_record, a, 0);
    const double b2 = weekly ? advance_in_cycle(s, b, 0, nullptr) : zintnx2(&s->interval_record, b, 0);
    if (is_not_finite(a) || is_not_finite(b) || is_not_finite(a2) || is_not_finite(b2) || a != a2 ||
        b != b2) {
        return CYCLE_NONE;
    }

    const double counted = s_kind == KIND_WEEK && k_kind == KIND_YEAR ? week_year_count(s, a, b)
                                                                      : zintck2(&s->interval_record, a, b);
    const std::int32_t count = double_to_int32(counted);
    if (count < 1) {
        s->season_count = 0;
        return CYCLE_NONE;
    }
    s->season_count = count;
    if (n > 0 && n != count) return CYCLE_BAD_ARGS;
    upcase_name(&k->interval_record);
    return CYCLE_FOUND;
}

// ---- Weeks within years -------------------------------------------------------------------

// Begin of the cycle year n years after the one holding value, years of weekly data with
// k seasons (K a YEAR, the base a WEEK).
double advance_week_years(const SeasonalIntervalSpec* k_record, double value, double n, std::int32_t seasons) {
    const IntervalSpec& k = k_record->interval_record;
    WeekOfYear w{};
    if (is_not_finite(n) || !week_of_year(to_day(k, value), &w)) return MISSING;
    std::int64_t y = w.year;
    const double y0 = w.start;
    const double day = to_day(k, value);
    bool folded = false;
    if (seasons < 53 && weeks_since_year_start(y, day) >= 52) {
        ++y;
        folded = true;
    }
    double result = y0;
    if (n != 0 || folded) {
        const double steps = std::floor(n + 1e-12) * static_cast<double>(effective_multiplier(&k));
        if (std::fabs(steps) > 100000) return MISSING;
        y += static_cast<std::int64_t>(steps);
        result = weekv_date(static_cast<double>(y), 1, 1);
    }
    if (seasons < 53) {
        const double weeks = weeks_since_year_start(y - 1, result);
        if (!is_not_finite(weeks) && weeks > 52) result -= 7;
    }
    return from_day(k, result);
}

// A WEEK (cycle YEAR, k <= 52 seasons) advanced by n seasons within folded week years.
double advance_weeks_in_years(SeasonalIntervalSpec* k_record, double value, double n, std::int32_t seasons) {
    const IntervalSpec& k = k_record->interval_record;
    WeekOfYear w{};
    if (is_not_finite(n) || !folded_week_of_year(to_day(k, value), true, &w)) return MISSING;
    const double t = static_cast<double>(w.week - 1) + std::floor(n + 1e-12);
    const double q = std::floor(t / seasons);
    const double r = t - seasons * q;
    if (std::fabs(q) > 100000) return MISSING;
    const std::int64_t year = w.year + static_cast<std::int64_t>(q);
    const double s = weekv_date(static_cast<double>(year), 1, 1);
    if (is_not_finite(s)) return MISSING;
    if (r != 0) return advance_interval_aligned(&k, from_day(k, s), r, "S", nullptr);
    return from_day(k, folded_year_start(year));
}

// A WEEKV (cycle YEARV, k <= 52 seasons) advanced by n seasons within ISO years.
double advance_weekv_in_years(SeasonalIntervalSpec* k_record, const IntervalSpec& cycle, double value,
                              double n, std::int32_t seasons) {
    const IntervalSpec& k = k_record->interval_record;
    double a = zintnx2(&cycle, value, 0);
    if (is_not_finite(a) || is_not_finite(n)) return MISSING;
    double p = zintck2(&k, a, value);
    if (is_not_finite(p)) return MISSING;
    if (advance_interval_aligned(&k, a, p, "S", nullptr) > value) {
        p -= 1;
        if (advance_interval_aligned(&k, a, p, "S", nullptr) > value) return MISSING;
    }
    if (p >= seasons) p = seasons - 1;
    const double t = p + std::floor(n + 1e-12);
    const double q = std::floor(t / seasons);
    const double r = t - seasons * q;
    if (q != 0) a = zintnx2(&cycle, value, q);
    if (is_not_finite(a)) return MISSING;
    return advance_interval_aligned(&k, a, r, "S", nullptr);
}

// Weeks that begin on the first working day of a WEEKDAY interval.
double advance_weeks_of_workdays(const IntervalSpec& k, const IntervalSpec& workdays, double value,
                                 double n) {
    int first = 0;
    while (first < 7 && workdays.weekend[first] != 0) ++first;
    if (first == 7) return MISSING;
    NameBuffer name;
    if (in_seconds(k)) name.add("DT");
    name.add("WEEK");
    if (k.multiplier != 0) name.add_number(k.multiplier);
    name.add_char('.');
    name.add_number(first + 1);
    IntervalSpec week{};
    if (name.parse(&week) != NAME_OK) return MISSING;
    return zintnx2(&week, value, n);
}

}  // namespace

// ---- Public operations -------------------------------------------------------------------

void release_seasonal_table(SeasonalIntervalSpec* record) {
    if (record == nullptr || record->custom_table == nullptr) return;
    release_custom_interval(record->custom_table);
    record->custom_table = nullptr;
}

void copy_seasonal_interval(SeasonalIntervalSpec* to, const SeasonalIntervalSpec* from) {
    if (to == nullptr || from == nullptr || to == from) return;
    // The destination gives back its own table unless it holds the source's, which stays
    // with the source: each table has exactly one holder that releases it.
    if (to->custom_table != from->custom_table) release_seasonal_table(to);
    SeasonalIntervalSpec* const own_cycle = to->cycle;
    *to = *from;
    to->cycle = own_cycle;
    to->custom_table = nullptr;
}

SeasonalIntervalSpec seasonal_of(const IntervalSpec& interval) {
    SeasonalIntervalSpec record{};
    record.interval_record = interval;
    return record;
}

int long_custom_cycle_name(const IntervalSpec* interval, const IntervalSpec* cycle, char* buffer) {
    if (interval == nullptr || cycle == nullptr || interval->kind != KIND_CUSTOM || cycle->kind != KIND_CUSTOM ||
        cycle->multiplier <= 1) {
        return 0;
    }
    // Only a name that, with the digits, passes what a name holds can be a stem kept alone;
    // writing the stem and digits again tells it from a name that carries them already.
    char digits[24];
    const int digit_count = int_to_text(cycle->multiplier, digits);
    if (cycle->name_size() + digit_count <= INTERVAL_NAME_MAX) return 0;
    NameBuffer name;
    add_custom_stem(name, *interval);
    name.add(digits, digit_count);
    if (!name.fits || name.length <= INTERVAL_NAME_MAX || name.length > LONG_CYCLE_NAME_MAX) return 0;
    std::memcpy(buffer, name.text, static_cast<std::size_t>(name.length));
    host_upcase(buffer, name.length);
    return name.length;
}

int default_season_cycle(const IntervalSpec* interval, double value, IntervalSpec* cycle,
                         std::int32_t* season_count) {
    return default_cycle_core(interval, nullptr, value, cycle, season_count, false);
}

int default_cycle_of_interval(SeasonalIntervalSpec* record, double value, IntervalSpec* cycle,
                              std::int32_t* season_count) {
    return default_cycle_core(record != nullptr ? &record->interval_record : nullptr, record, value, cycle,
                              season_count, true);
}

int resolve_seasonality(SeasonalIntervalSpec* record, double value, const IntervalSpec* season,
                        const std::int32_t* requested) {
    if (record == nullptr) return CYCLE_BAD_ARGS;
    SeasonalIntervalSpec scratch{};
    SeasonalIntervalSpec* k = record->cycle != nullptr && record->cycle != record ? record->cycle : &scratch;

    // The request, read before the cycle record is touched: the requested interval may be
    // that very record.
    std::int32_t n = 0;
    IntervalSpec name{};
    bool named = false;
    if (requested != nullptr && *requested >= 1) {
        n = *requested;
        if (season != nullptr && season->name_length > 0) {
            name = *season;
            named = true;
        }
    } else if (season != nullptr && season->name_length > 0) {
        name = *season;
        named = true;
    } else {
        if (record->season_count > 0) n = record->season_count;
        if (k->interval_record.name_length > 0) {
            name = k->interval_record;
            named = true;
        }
    }

    int status;
    if (record->interval_record.kind == KIND_NONE) {
        reset_cycle_record(k);
        status = parse_interval_name("NONE", 4, &k->interval_record) == NAME_OK ? CYCLE_FOUND : CYCLE_BAD_ARGS;
    } else if (!named && n == 0) {
        reset_cycle_record(k);
        status = default_cycle_of_interval(record, value, &k->interval_record, &record->season_count);
    } else if (!named) {
        status = cycle_of_count(record, k, n);
    } else {
        status = cycle_of_name(record, k, name, n, value);
    }
    release_seasonal_table(&scratch);
    return status;
}

double advance_in_cycle(SeasonalIntervalSpec* k_record, double value, double n, SeasonalIntervalSpec* base) {
    if (k_record == nullptr) return MISSING;
    const IntervalSpec& k = k_record->interval_record;
    if (base != nullptr) {
        const IntervalSpec& s = base->interval_record;
        if (k.kind == KIND_YEAR && s.kind == KIND_WEEK) {
            return advance_week_years(k_record, value, n, cycle_view(base).seasons);
        }
        if (s.kind == KIND_WEEKDAY) {
            if (k.kind == KIND_WEEK) return advance_weeks_of_workdays(k, s, value, n);
            if (k.kind == KIND_SEMIMONTH || k.kind == KIND_YEAR) {
                const double x = zintnx2(&k, value, n);
                if (is_not_finite(x)) return x;
                const double day = to_day(k, x);
                if (working_days_per_week(&s) > 0 && std::fabs(day) < 1e15 &&
                    is_working_day(&s, static_cast<std::int64_t>(day))) {
                    return x;
                }
                return zintnx2(&s, x, 1);
            }
        }
        return zintnx2(&k, value, n);
    }
    if (k.kind == KIND_WEEK || k.kind == KIND_WEEKV) {
        const CycleView view = cycle_view(k_record);
        if (view.seasons >= 1 && view.seasons <= 52) {
            if (k.kind == KIND_WEEK && view.cycle.kind == KIND_YEAR) {
                return advance_weeks_in_years(k_record, value, n, view.seasons);
            }
            if (k.kind == KIND_WEEKV && view.cycle.kind == KIND_YEARV) {
                return advance_weekv_in_years(k_record, view.cycle, value, n, view.seasons);
            }
        }
    }
    return zintnx2(&k, value, n);
}

double count_in_cycle(SeasonalIntervalSpec* record, double a, double b, SeasonalIntervalSpec* base) {
    if (record == nullptr) return MISSING;
    const IntervalSpec& s = record->interval_record;
    const std::int64_t m = effective_multiplier(&s);
    if (s.kind == KIND_WEEK || s.kind == KIND_WEEKV) {
        const CycleView view = cycle_view(record);
        const bool in_years = (s.kind == KIND_WEEK && view.cycle.kind == KIND_YEAR) ||
                              (s.kind == KIND_WEEKV && view.cycle.kind == KIND_YEARV);
        if (in_years) {
            if (view.seasons > 52) {
                const double c = zintck2(&s, a, b);
                return is_not_finite(c) ? c : std::trunc(c);
            }
            std::int64_t ya, wa, yb, wb;
            if (s.kind == KIND_WEEK) {
                WeekOfYear pa{}, pb{};
                if (!folded_week_of_year(to_day(s, a), true, &pa) ||
                    !folded_week_of_year(to_day(s, b), true, &pb)) {
                    return MISSING;
                }
                ya = pa.year, wa = pa.week, yb = pb.year, wb = pb.week;
            } else {
                double year_a, week_a, day_a, year_b, week_b, day_b;
                if (is_not_finite(a) || is_not_finite(b)) return MISSING;
                week_number_of_date(to_day(s, a), "V", 1, &year_a, &week_a, &day_a);
                week_number_of_date(to_day(s, b), "V", 1, &year_b, &week_b, &day_b);
                if (is_not_finite(year_a) || is_not_finite(year_b)) return MISSING;
                ya = static_cast<std::int64_t>(year_a), wa = static_cast<std::int64_t>(week_a);
                yb = static_cast<std::int64_t>(year_b), wb = static_cast<std::int64_t>(week_b);
            }
            std::int64_t count = 52 * (yb - ya) + wb - wa;
            if (m >= 2) count /= m;
            return static_cast<double>(count);
        }
    }
    if (s.kind == KIND_YEAR && base != nullptr && base->interval_record.kind == KIND_WEEK) {
        const std::int32_t seasons = cycle_view(base).seasons;
        const double e = advance_in_cycle(record, a, 0, base);
        const double f = advance_in_cycle(record, b, 0, base);
        WeekOfYear pe{}, pf{};
        if (!folded_week_of_year(to_day(s, e), seasons < 53, &pe) ||
            !folded_week_of_year(to_day(s, f), seasons < 53, &pf)) {
            return MISSING;
        }
        std::int64_t count = pf.year - pe.year;
        if (m >= 2) count /= m;
        return static_cast<double>(count);
    }
    return zintck2(&s, a, b);
}

int scale_interval(SeasonalIntervalSpec* interval, std::int32_t factor, SeasonalIntervalSpec* out, int mode) {
    if (interval == nullptr || out == nullptr) return CYCLE_BAD_ARGS;
    if (out != interval) copy_seasonal_interval(out, interval);
    out->season_count = 0;
    // A multiplier that no integer holds is refused rather than wrapped.
    const std::int64_t m = std::int64_t{factor} * interval->interval_record.multiplier;
    IntervalSpec scaled{};
    if (m > kMaxMultiplier || parse_with_multiplier(interval->interval_record, m, &scaled) != NAME_OK) {
        return CYCLE_BAD_ARGS;
    }
    out->interval_record = scaled;
    const int steps = mode & ~(SCALE_CYCLE_DEFAULT | SCALE_CYCLE_COPY | SCALE_WIDEN);
    normalize_scaled(out, interval, (mode & SCALE_WIDEN) != 0, steps != 4 && steps != 12, steps < 8);

    if (out->cycle == nullptr) return 0;
    SeasonalIntervalSpec* cycle = out->cycle;
    if ((mode & 3) == SCALE_CYCLE_DEFAULT) {
        default_cycle_of_interval(out, 0, &cycle->interval_record, &out->season_count);
        return 0;
    }
    if (interval->cycle != nullptr && interval->cycle->interval_record.kind != KIND_NONE) {
        if (cycle != interval->cycle) copy_seasonal_interval(cycle, interval->cycle);
        out->season_count = interval->season_count;
    } else {
        std::int32_t count = interval->season_count;
        reset_cycle_record(cycle);
        default_cycle_of_interval(interval, 0, &cycle->interval_record, &count);
        out->season_count = count;
    }
    if ((mode & 3) == SCALE_CYCLE_COPY) {
        const std::int64_t cm = effective_multiplier(&cycle->interval_record) * factor;
        if (cm > kMaxMultiplier || cm < 1) return CYCLE_BAD_ARGS;
        cycle->interval_record.multiplier = static_cast<std::int32_t>(cm);
    } else if (factor != 0) {
        out->season_count /= factor;
    }
    return 0;
}
