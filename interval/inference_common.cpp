/*
 * Builds, at compile time, the record of every name the inference tries (date and DT form) and the
 * working week of each, and serves them by id or by name. Fitting code then grows a copied record
 * with set_multiplier and set_shift, which append digits to its name, and reports a fit through
 * fill_attributes. A series is read one value at a time: scan_series_value keeps its order status
 * and closest triple, and check_series_value, on a SeriesCheck from series_check, tests each pair
 * against an interval through count_intervals, which counts plain day and weekday records directly
 * and everything else with zintck2.
 */
#include "interval/inference_common.h"

#include <cmath>
#include <cstring>

#include "frame/calendar.h"
#include "frame/missing.h"
#include "frame/text.h"
#include "interval/arith_common.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "interval/plain_intervals.h"
#include "interval/seasonal.h"

namespace inference {

namespace {

// The names the inference tries, their records built at compile time in both forms.
struct Literal {
    const char* name;
    // Index 0 holds the date form, index 1 the DT form, so a bool datetime indexes it directly.
    IntervalSpec records[2];  // [datetime]
};

// Every name but the three WEEKDAY variants takes the default weekend and an empty suffix.
constexpr Literal literal(const char* name, int kind, const char* weekend = "17", const char* suffix = "") {
    return {name,
            {plain_intervals::build(kind, false, weekend, suffix), plain_intervals::build(kind, true, weekend, suffix)}};
}

// In CandidateId order.
constexpr Literal kLiterals[] = {
    literal("OBS", KIND_OBS),
    literal("SECOND", KIND_SECOND),
    literal("MINUTE", KIND_MINUTE),
    literal("HOUR", KIND_HOUR),
    literal("DAY", KIND_DAY),
    literal("WEEKDAY", KIND_WEEKDAY),
    literal("WEEKDAY56W", KIND_WEEKDAY, "56", "56W"),
    literal("WEEKDAY1W", KIND_WEEKDAY, "1", "1W"),
    literal("WEEKDAY7W", KIND_WEEKDAY, "7", "7W"),
    literal("WEEK", KIND_WEEK),
    literal("TENDAY", KIND_TENDAY),
    literal("SEMIMONTH", KIND_SEMIMONTH),
    literal("MONTH", KIND_MONTH),
    literal("QTR", KIND_QTR),
    literal("SEMIYEAR", KIND_SEMIYEAR),
    literal("YEAR", KIND_YEAR),
};
// The table is indexed by CandidateId, so a new id without its literal fails to compile; the order
// must match as well.
static_assert(sizeof kLiterals / sizeof kLiterals[0] == CANDIDATE_COUNT);

// Wraps the array so a constexpr function can return it by value.
struct WorkingWeeks {
    WorkingWeek weeks[CANDIDATE_COUNT];
};

// Reads only the date form; the header states the working week is the same for both forms.
constexpr WorkingWeeks make_working_weeks() {
    WorkingWeeks table{};
    for (int id = 0; id < CANDIDATE_COUNT; ++id) {
        const IntervalSpec& record = kLiterals[id].records[0];
        table.weeks[id].workdays = working_days_per_week(&record);
        for (int rest = 0; rest < 7; ++rest) {
            table.weeks[id].after_friday[rest] = working_days_after_friday(&record, rest);
        }
    }
    return table;
}

constexpr WorkingWeeks kWorkingWeeks = make_working_weeks();
static_assert(kWorkingWeeks.weeks[CANDIDATE_WEEKDAY].workdays == 5);
static_assert(kWorkingWeeks.weeks[CANDIDATE_WEEKDAY].after_friday[3] == 1);  // Saturday, Sunday, Monday
static_assert(kLiterals[CANDIDATE_WEEKDAY7W].records[0].workdays == 6);
static_assert(kLiterals[CANDIDATE_YEAR].records[1].kind == KIND_YEAR);

}  // namespace

// id must be below CANDIDATE_COUNT; the reference lives as long as the program.
const IntervalSpec& candidate(CandidateId id, bool datetime) { return kLiterals[id].records[datetime ? 1 : 0]; }

const WorkingWeek& working_week(CandidateId id) { return kWorkingWeeks.weeks[id]; }

// Names are matched exactly and case-sensitively before any parsing.
IntervalSpec candidate(const char* name, bool datetime) {
    for (const Literal& literal : kLiterals) {
        if (std::strcmp(literal.name, name) == 0) return literal.records[datetime ? 1 : 0];
    }
    // Any other name is parsed.
    IntervalSpec interval{};
    char text[INTERVAL_NAME_MAX + 1];
    int length = 0;
    if (datetime) {
        text[length++] = 'D';
        text[length++] = 'T';
    }
    // The copy stops at INTERVAL_NAME_MAX characters, the DT prefix included, and needs no
    // terminator since the length is passed; the parse status is not checked.
    for (const char* p = name; *p != '\0' && length < INTERVAL_NAME_MAX; ++p) text[length++] = *p;
    parse_interval_name(text, length, &interval);
    return interval;
}

// NaN fails both comparisons and is refused; a fraction is cut by the cast. Example: name "MONTH"
// (length 5), separator '.', value 3 gives "MONTH.3", length 7. A negative name_length counts as
// an empty name.
bool append_number(IntervalSpec* interval, char separator, double value) {
    if (!(value >= 1 && value <= 2147483647.0)) return false;
    char digits[12];
    const int count = int_to_text(static_cast<std::int32_t>(value), digits);
    const int at = interval->name_length < 0 ? 0 : interval->name_length;
    const int needed = count + (separator != 0 ? 1 : 0);
    if (at + needed > INTERVAL_NAME_MAX) return false;
    int n = at;
    if (separator != 0) interval->name[n++] = separator;
    std::memcpy(interval->name + n, digits, static_cast<std::size_t>(count));
    n += count;
    interval->name[n] = '\0';
    interval->name_length = static_cast<std::int16_t>(n);
    return true;
}

bool set_multiplier(IntervalSpec* interval, double count) {
    // A count of 1 or below (or NaN) leaves multiplier and name untouched and still succeeds.
    if (!(count > 1)) return true;
    // Multipliers that no 32-bit integer holds, and names that would not fit, are no fit.
    const double whole = std::trunc(count);
    // Digits go first so that a refused name leaves the multiplier as it was. Example: count 3.4
    // truncates to 3, giving "MONTH3" and multiplier 3.
    if (!append_number(interval, 0, whole)) return false;
    interval->multiplier = static_cast<std::int32_t>(whole);
    return true;
}

bool set_shift(IntervalSpec* interval, double offset) {
    if (!(offset >= 0 && offset < 2147483647.0)) return false;
    const double whole = std::trunc(offset);
    // The name shows the offset plus one: offset 2 on "MONTH3" gives "MONTH3.3" with shift_index
    // 2; offset 0 adds no digits.
    if (whole != 0 && !append_number(interval, '.', whole + 1)) return false;
    interval->shift_index = static_cast<std::int32_t>(whole);
    return true;
}

void set_no_fit(IntervalSpec* interval) {
    std::memset(interval, 0, sizeof *interval);
    interval->domain = DOMAIN_NONE;
    interval->kind = KIND_NONE;
    interval->multiplier = 1;
}

void fill_attributes(const IntervalSpec* interval, double value, IntervalAttributes* attributes) {
    if (attributes == nullptr) return;
    // The memset leaves every byte of format_name past the copied length zero.
    std::memset(attributes, 0, sizeof *attributes);
    default_season_cycle(interval, value, &attributes->cycle, &attributes->season_length);
    // The engine may name up to 32 characters for a custom interval; the record keeps 9.
    char name[33] = {};
    std::int16_t length = 0;
    std::int16_t long_width = 0;
    std::int16_t short_width = 0;
    default_interval_format(interval, name, &length, &long_width, &short_width);
    // The engine's length is clamped to 0..32 and trailing blanks are dropped before the clip to
    // 9; the short width is not kept.
    int n = length < 0 ? 0 : length > 32 ? 32 : length;
    n = static_cast<int>(length_without_trailing_blanks(name, static_cast<std::uint64_t>(n)));
    if (n > static_cast<int>(sizeof attributes->format_name)) n = sizeof attributes->format_name;
    std::memcpy(attributes->format_name, name, static_cast<std::size_t>(n));
    attributes->format_name_length = static_cast<std::int16_t>(n);
    attributes->format_width = long_width;
}

// For the plain day and weekday records the count is the difference of the two day numbers,
// or of their working-day numbers (MISSING for a value that cannot be counted, or a day
// outside the calendar), as the engine takes it.
double count_intervals(const IntervalSpec& q, double a, double b) {
    // Any multiplier, shift or other kind goes to zintck2 unchanged.
    const bool plain = (q.kind == KIND_DAY || q.kind == KIND_WEEKDAY) && q.multiplier == 1 && q.shift_index == 0 &&
                       (q.domain == DOMAIN_DATE || q.domain == DOMAIN_SECONDS);
    if (!plain) return zintck2(&q, a, b);
    const bool datetime = q.domain == DOMAIN_SECONDS;
    std::int64_t da = 0, db = 0;
    // Fractions are dropped before subtracting: a = 100.7 and b = 103.2 give 3 days.
    if (!counting_day(a, datetime, &da) || !counting_day(b, datetime, &db)) return MISSING;
    if (q.kind == KIND_DAY) return static_cast<double>(db - da);
    const int workdays = working_days_per_week(&q);
    // A weekday record with no working days counts nothing.
    if (workdays == 0) return MISSING;
    return static_cast<double>(working_day_number(&q, workdays, db) - working_day_number(&q, workdays, da));
}

int scan_series_value(SeriesScan* scan, double value) {
    // A value that fails the order test changes nothing, not even the count.
    const int order = series_order_status(scan->count > 0 ? &scan->last[1] : nullptr, value);
    if (order != INFER_FIT) return order;
    // The third value always seeds the triple; later ones replace it only when strictly closer.
    // Example 1, 2, 4, 5, 6: (1,2,4) spans 3; at 5, 5−2 = 3 is not smaller; at 6, 6−4 = 2 gives
    // (4,5,6).
    if (scan->count >= 2 && (scan->count == 2 || value - scan->last[0] < scan->triple[2] - scan->triple[0])) {
        scan->triple[0] = scan->last[0];
        scan->triple[1] = scan->last[1];
        scan->triple[2] = value;
    }
    // The shift comes after the triple test, so last[0] there is the value two places back.
    scan->last[0] = scan->last[1];
    scan->last[1] = value;
    ++scan->count;
    return INFER_FIT;
}

bool on_working_day(const IntervalSpec& interval, double w) {
    // Under domain 'd' such a value is no date.
    if (interval.domain == DOMAIN_DATE && w > 86400) return false;
    const bool datetime = interval.domain == DOMAIN_SECONDS;
    // A whole day (or second) of the calendar under a plain weekday interval starts its
    // weekday interval exactly when its day is a working day.
    const bool plain = interval.multiplier == 1 && interval.shift_index == 0 &&
                       (interval.domain == DOMAIN_DATE || datetime) && working_days_per_week(&interval) > 0;
    // Only whole values on a calendar day take the direct test; for datetimes that means whole
    // seconds.
    if (plain && !is_not_finite(w) && w == std::floor(w)) {
        const double day = datetime ? std::floor(w / 86400) : w;
        if (day >= FIRST_VALID_DAY && day <= LAST_VALID_DAY) {
            return is_working_day(&interval, static_cast<std::int64_t>(day));
        }
    }
    // Otherwise w is a working day when its weekday interval and its day interval start at the
    // same point; a missing start counts as no.
    const IntervalSpec& day = candidate(CANDIDATE_DAY, datetime);
    const double start = zintnx2(&interval, w, 0);
    return !is_not_finite(start) && start == zintnx2(&day, w, 0);
}

int take_weekday_variant(IntervalSpec* interval, const IntervalSpec& variant, bool gaps, double first,
                         IntervalAttributes* attributes) {
    *interval = variant;
    fill_attributes(interval, first, attributes);
    return gaps ? INFER_SERIES_GAPS : INFER_FIT;
}

int check_series_value(SeriesCheck* check, double value, int missing_status) {
    const IntervalSpec& interval = *check->interval;
    // A rejected value returns before started and previous change, so the check stays where it
    // was.
    if (interval.kind == KIND_WEEKDAY && !on_working_day(interval, value)) return INFER_SERIES_NONE;
    const bool first = !check->started;
    const double previous = check->previous;
    check->started = true;
    check->previous = value;
    if (first) return INFER_FIT;
    const double count = count_intervals(interval, previous, value);
    if (is_not_finite(count)) return missing_status;
    if (count < 1) return INFER_SERIES_NONE;
    // Example under DAY: previous 10 and value 13 count 3, which marks a gap but still fits.
    if (count > 1) check->gaps = true;
    return INFER_FIT;
}

}  // namespace inference
