// The three-value inference against the way it was first written, kept here as a
// reference: every candidate parsed from its name and every count taken anew. The engine
// now takes its candidates from records built at compile time and shares the counts of a
// base between the candidates fitted against it; over a sweep of triples both ways must
// give the same status, record and attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "frame/calendar.h"
#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "interval/inference.h"
#include "interval/inference_common.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"

namespace reference {

using inference::is_whole;

IntervalSpec candidate(const char* name, bool datetime = false) {
    const std::string text = (datetime ? "DT" : "") + std::string(name);
    IntervalSpec interval{};
    parse_interval_name(text.c_str(), static_cast<int>(text.size()), &interval);
    return interval;
}

int fit_three(IntervalSpec* interval, const IntervalSpec* base, int units, double x,
                                 double y, double z);

// The weekday intervals tried after the day intervals, in order.
constexpr const char* kWeekdayVariants[] = {"WEEKDAY", "WEEKDAY56W", "WEEKDAY1W", "WEEKDAY7W"};

struct Three {
    double x, y, z;
};

// Whether the offsets of the three values inside their intervals of p, counted in q, are
// valid (not missing, below the limit, whole) and equal; *valid tells the first part.
bool equal_offsets(const IntervalSpec& q, const double (&starts)[3], const Three& v, double limit,
                   bool* valid) {
    const double values[3] = {v.x, v.y, v.z};
    double offsets[3];
    *valid = true;
    for (int i = 0; i < 3; ++i) {
        offsets[i] = zintck2(&q, starts[i], values[i]);
        if (is_not_finite(offsets[i]) || !(offsets[i] < limit) || !is_whole(offsets[i])) *valid = false;
    }
    return *valid && std::floor(offsets[0]) == std::floor(offsets[1]) &&
           std::floor(offsets[1]) == std::floor(offsets[2]);
}

// Alignment of the three values to p with offsets counted in q below the limit: each is
// its interval's start, or the starts ascend and the offsets are valid and equal.
// *offsets_valid tells whether the starts ascended with valid offsets (equal or not).
bool aligned(const IntervalSpec& p, const IntervalSpec& q, const Three& v, double limit,
             bool* offsets_valid = nullptr) {
    const double starts[3] = {zintnx2(&p, v.x, 0), zintnx2(&p, v.y, 0), zintnx2(&p, v.z, 0)};
    if (offsets_valid != nullptr) *offsets_valid = false;
    if (starts[0] == v.x && starts[1] == v.y && starts[2] == v.z) return true;
    if (!(starts[0] < starts[1] && starts[1] < starts[2])) return false;
    bool valid = false;
    const bool equal = equal_offsets(q, starts, v, limit, &valid);
    if (offsets_valid != nullptr) *offsets_valid = valid;
    return equal;
}

// The month ends: each value the last day of its month, or the days to the next month's
// start ascending, valid and equal.
bool aligned_to_month_ends(const IntervalSpec& month, const IntervalSpec& day, const Three& v) {
    const double values[3] = {v.x, v.y, v.z};
    double ends[3];
    bool last_days = true;
    for (int i = 0; i < 3; ++i) {
        ends[i] = zintnx2(&month, values[i], 1);
        if (is_not_finite(ends[i]) || ends[i] != zintnx2(&day, values[i], 1)) last_days = false;
    }
    if (last_days) return true;
    if (!(ends[0] < ends[1] && ends[1] < ends[2])) return false;
    double counts[3];
    for (int i = 0; i < 3; ++i) {
        counts[i] = zintck2(&day, values[i], ends[i]);
        if (is_not_finite(counts[i]) || !(counts[i] < 31) || !is_whole(counts[i])) return false;
    }
    return std::floor(counts[0]) == std::floor(counts[1]) && std::floor(counts[1]) == std::floor(counts[2]);
}

// Parses `name` (DT form when datetime) into *result and fits it against `base_name` (the
// candidate itself when null) in `units`.
bool try_fit(IntervalSpec* result, const char* name, const char* base_name, int units, bool datetime,
             const Three& v) {
    *result = candidate(name, datetime);
    const IntervalSpec base = candidate(base_name != nullptr ? base_name : name, datetime);
    return fit_three(result, &base, units, v.x, v.y, v.z) == 1;
}

// The day-start test of the day stage: every value a whole day (dates), or aligned to DTDAY
// with offsets in hours below 24 (datetimes).
bool aligned_to_days(bool datetime, const Three& v) {
    if (datetime) return aligned(candidate("DAY", true), candidate("HOUR"), v, 24);
    const IntervalSpec day = candidate("DAY");
    return zintnx2(&day, v.x, 0) == v.x && zintnx2(&day, v.y, 0) == v.y && zintnx2(&day, v.z, 0) == v.z;
}

// A day interval fitted to values 0 < x < 1000 is taken for observation numbers: OBS with
// the smaller gap as multiplier (1 when the larger gap is not a multiple of it), named by
// the multiplier's digits alone; the shift found for the days stays.
void as_observations(IntervalSpec* result, const Three& v) {
    const double g1 = std::floor(v.y) - std::floor(v.x);
    const double g2 = std::floor(v.z) - std::floor(v.y);
    const double m = std::min(g1, g2);
    if (!(m > 0 && m < 1000000)) {
        std::memset(result, 0, sizeof *result);
        return;
    }
    const std::int32_t shift_index = result->shift_index;
    std::memset(result, 0, sizeof *result);
    result->domain = DOMAIN_OBS;
    result->kind = KIND_OBS;
    result->multiplier = std::fmod(std::max(g1, g2), m) == 0 ? static_cast<std::int32_t>(m) : 1;
    result->shift_index = shift_index;
    inference::append_number(result, 0, result->multiplier);
}

int fit_three(IntervalSpec* interval, const IntervalSpec* base, int units, double x,
                                 double y, double z) {
    if (units < 1) return 0;
    const double k1 = zintck2(base, x, y) / units;
    const double k2 = zintck2(base, y, z) / units;
    if (!is_whole(k1) || !is_whole(k2) || !(std::min(k1, k2) > 0)) return 0;
    if (!is_whole(std::max(k1, k2) / std::min(k1, k2))) return 0;

    const double m = std::min(zintck2(interval, x, y), zintck2(interval, y, z));
    if (is_not_finite(m) || !inference::set_multiplier(interval, m)) return 0;
    if (zintnx2(interval, x, 0) == x) return 1;

    const double tx = zintck2(base, zintnx2(interval, x, 0), x);
    const double ty = zintck2(base, zintnx2(interval, y, 0), y);
    const double tz = zintck2(base, zintnx2(interval, z, 0), z);
    if (is_not_finite(tx) || tx != ty || ty != tz) return 0;
    return inference::set_shift(interval, tx) ? 1 : 0;
}

int date_part(int mode, double x, double y, double z, IntervalSpec* interval) {
    const bool dt = mode == 1;
    const Three v{x, y, z};
    const IntervalSpec month = candidate("MONTH", dt);
    const IntervalSpec day = candidate("DAY", dt);

    // Month stage: month starts, or month ends when the starts' offsets differ.
    bool offsets_valid = false;
    bool month_aligned = aligned(month, day, v, 31, &offsets_valid);
    if (!month_aligned && offsets_valid) month_aligned = aligned_to_month_ends(month, day, v);
    if (month_aligned) {
        if (try_fit(interval, "YEAR", "MONTH", 12, dt, v)) return 0;
        if (try_fit(interval, "SEMIYEAR", "MONTH", 6, dt, v)) return 0;
        if (try_fit(interval, "QTR", "MONTH", 3, dt, v)) return 0;
        if (try_fit(interval, "MONTH", "MONTH", 1, dt, v)) return 0;
    }
    if (aligned(candidate("SEMIMONTH", dt), day, v, 15) && try_fit(interval, "SEMIMONTH", nullptr, 1, dt, v)) {
        return 0;
    }
    if (aligned(candidate("TENDAY", dt), day, v, 10) && try_fit(interval, "TENDAY", nullptr, 1, dt, v)) {
        return 0;
    }

    if (!aligned_to_days(dt, v)) return 1;
    if (try_fit(interval, "WEEK", "DAY", 7, dt, v)) return 0;
    if (try_fit(interval, "DAY", "DAY", 1, dt, v)) {
        if (x > 0 && x < 1000) as_observations(interval, v);
        return 0;
    }
    for (const char* name : kWeekdayVariants) {
        if (try_fit(interval, name, nullptr, 1, dt, v)) return 0;
    }
    return 1;
}

int guess_interval(double x, double y, double z, IntervalSpec* interval, IntervalAttributes* attributes) {
    if (interval == nullptr) return INFER_NO_FIT;
    std::memset(interval, 0, sizeof *interval);
    if (attributes != nullptr) std::memset(attributes, 0, sizeof *attributes);
    if (is_not_finite(x) || is_not_finite(y) || is_not_finite(z)) return INFER_MISSING;
    const double g1 = std::floor(y) - std::floor(x);
    const double g2 = std::floor(z) - std::floor(y);
    if (g1 < 1 || g2 < 1) return INFER_TOO_CLOSE;

    const double smaller = std::min(g1, g2);
    const bool datetimes = z >= 86400 || x <= -86400 ||
                           (smaller >= 3600 && inference::is_whole_strict(smaller / 3600));
    const double unit = datetimes ? 86400 : 1;
    if (x / unit < FIRST_VALID_DAY || z / unit > LAST_VALID_DAY) return INFER_TOO_CLOSE;

    bool fit = false;
    if (!datetimes) {
        fit = date_part(0, x, y, z, interval) == 0;
    } else {
        if (inference::is_whole_strict(g1 / 86400)) fit = date_part(1, x, y, z, interval) == 0;
        // Hours with offsets in minutes, minutes with offsets in seconds, then seconds.
        struct TimeCandidate {
            const char* name;
            const char* offsets;
        };
        static constexpr TimeCandidate kTimes[] = {{"HOUR", "MINUTE"}, {"MINUTE", "SECOND"}, {"SECOND", nullptr}};
        const Three v{x, y, z};
        for (const TimeCandidate& time : kTimes) {
            if (fit) break;
            const IntervalSpec p = candidate(time.name);
            const bool is_aligned = time.offsets != nullptr
                                        ? aligned(p, candidate(time.offsets), v, 60)
                                        : zintnx2(&p, x, 0) == x && zintnx2(&p, y, 0) == y && zintnx2(&p, z, 0) == z;
            if (!is_aligned) continue;
            *interval = p;
            fit = fit_three(interval, &p, 1, x, y, z) == 1;
        }
    }
    if (!fit) {
        inference::set_no_fit(interval);
        return INFER_NO_FIT;
    }
    inference::fill_attributes(interval, x, attributes);
    return INFER_FIT;
}

}  // namespace reference

namespace {

std::string describe(double x, double y, double z) {
    char text[96];
    std::snprintf(text, sizeof text, "%.17g %.17g %.17g", x, y, z);
    return text;
}

void expect_same(double x, double y, double z) {
    IntervalSpec got{}, want{};
    IntervalAttributes got_attributes{}, want_attributes{};
    const int got_status = guess_interval(x, y, z, &got, &got_attributes);
    const int want_status = reference::guess_interval(x, y, z, &want, &want_attributes);
    ASSERT_EQ(got_status, want_status) << describe(x, y, z);
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << describe(x, y, z) << " " << want.name;
    ASSERT_EQ(std::memcmp(&got_attributes, &want_attributes, sizeof got_attributes), 0) << describe(x, y, z);
}

// Triples laid out by many intervals (consecutive and skipping boundaries, with offsets
// inside them), and random triples of dates, datetimes and small observation numbers.
TEST(InferenceReference, ThreeValuesAgreeWithTheParsedCandidates) {
    refhost::BoundHost bound;
    std::mt19937_64 random(20261214);
    const char* names[] = {"DAY",  "DAY3",    "WEEK",     "WEEK2.3", "WEEKDAY", "WEEKDAY56W", "WEEKDAY1W",
                           "WEEKDAY7W", "TENDAY", "SEMIMONTH", "MONTH", "MONTH2", "QTR", "QTR.2",
                           "SEMIYEAR", "YEAR", "YEAR2.5", "DTDAY", "DTMONTH", "DTWEEK", "DTWEEKDAY", "HOUR",
                           "HOUR3.2", "MINUTE15", "SECOND", "DTQTR", "DTYEAR"};
    int checked = 0;
    for (const char* name : names) {
        IntervalSpec interval{};
        ASSERT_EQ(parse_interval_name(name, -1, &interval), NAME_OK) << name;
        const bool seconds = interval.domain == DOMAIN_SECONDS;
        for (int i = 0; i < 300; ++i) {
            const double day = std::uniform_int_distribution<int>(-20000, 40000)(random);
            const double start = seconds ? day * 86400 + std::uniform_int_distribution<int>(0, 86399)(random) : day;
            const double first = zintnx2(&interval, start, 0);
            const int step1 = std::uniform_int_distribution<int>(1, 3)(random);
            const int step2 = std::uniform_int_distribution<int>(1, 3)(random) * (i % 2 == 0 ? step1 : 1);
            const double offset = i % 3 == 0 ? 0 : std::uniform_int_distribution<int>(0, seconds ? 7200 : 5)(random);
            const double a = first + offset;
            const double b = zintnx2(&interval, first, step1) + offset;
            const double c = zintnx2(&interval, first, step1 + step2) + offset;
            expect_same(a, b, c);
            ++checked;
        }
    }
    for (int i = 0; i < 3000; ++i) {
        const int shape = i % 3;
        const double scale = shape == 0 ? 1 : shape == 1 ? 3600 : 1;
        const double a = shape == 2 ? std::uniform_int_distribution<int>(1, 900)(random)
                                    : std::uniform_int_distribution<int>(-5000, 30000)(random) * scale;
        const double b = a + std::uniform_int_distribution<int>(1, 400)(random) * scale;
        const double c = b + std::uniform_int_distribution<int>(1, 400)(random) * scale;
        expect_same(a, b, c);
        // The same with fractions of a day or a second, which the engine drops.
        const double fraction = std::uniform_real_distribution<double>(0, 1)(random);
        expect_same(a + fraction, b + fraction, c + 1 - 1e-13);
        checked += 2;
    }
    // At the ends of the calendar, in days and in seconds.
    const double first = FIRST_VALID_DAY;
    const double last = LAST_VALID_DAY;
    for (const double unit : {1.0, 86400.0}) {
        expect_same(first * unit, (first + 31) * unit, (first + 59) * unit);
        expect_same((first + 10) * unit, (first + 41) * unit, (first + 69) * unit);
        expect_same((last - 60) * unit, (last - 30) * unit, last * unit);
        expect_same((last - 365) * unit, (last - 181) * unit, last * unit);
        expect_same((last - 19) * unit, (last - 9) * unit, last * unit);
    }
    // Month ends and the days just before them, in leap years, in years without a leap day
    // (1900, 4000, 8000) and up to the calendar's last month, in days and in seconds.
    IntervalSpec month{};
    ASSERT_EQ(parse_interval_name("MONTH", -1, &month), NAME_OK);
    for (const int year : {1582, 1600, 1900, 2000, 2020, 2021, 3999, 4000, 8000, 19999, 20000}) {
        const double january_first = static_cast<double>(day_number_of_january_first(year));
        for (int m = 1; m <= 9; ++m) {
            for (int before = 0; before <= 2; ++before) {
                for (const int step : {1, 2}) {
                    const double a = zintnx2(&month, january_first, m) - 1 - before;
                    const double b = zintnx2(&month, january_first, m + 1) - 1 - before;
                    const double c = zintnx2(&month, january_first, m + 1 + step) - 1 - (step == 1 ? before : 0);
                    expect_same(a, b, c);
                    expect_same(a * 86400 + 3600, b * 86400 + 3600, c * 86400 + 3600);
                    checked += 2;
                }
            }
        }
    }
    for (const double unit : {1.0, 86400.0}) {
        expect_same((last - 61) * unit, (last - 31) * unit, last * unit);
        expect_same((last - 62) * unit, (last - 32) * unit, (last - 1) * unit);
    }
    EXPECT_GT(checked, 10000);
}

}  // namespace

namespace {

// The date stage alone keeps the last candidate it tried in the record when none fits;
// candidates ruled out before they are built must leave the same record.
TEST(InferenceReference, DatePartLeavesTheSameRecord) {
    refhost::BoundHost bound;
    std::mt19937_64 random(31);
    for (int i = 0; i < 4000; ++i) {
        const int mode = i % 2;
        const double unit = mode == 1 ? 86400 : 1;
        const double x = std::uniform_int_distribution<int>(-5000, 30000)(random) * unit;
        const double y = x + std::uniform_int_distribution<int>(1, 400)(random) * unit;
        const double z = y + std::uniform_int_distribution<int>(1, 400)(random) * unit;
        IntervalSpec got{}, want{};
        const int got_status = guess_interval_date_part(mode, x, y, z, &got);
        const int want_status = reference::date_part(mode, x, y, z, &want);
        ASSERT_EQ(got_status, want_status) << describe(x, y, z);
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << describe(x, y, z) << " " << want.name;
    }
}

}  // namespace
