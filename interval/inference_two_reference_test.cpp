// The two-value inference against the way it was first written, kept here as a reference:
// every candidate parsed from its name, proved by the engine's own counting and stepping,
// and a datetime interval named by printing "DT" before the date interval's name and
// parsing that. The engine now rules out half-month and ten-day candidates that cannot
// land on the second value, proves day and week candidates by day arithmetic and builds
// the datetime record directly; over a sweep of pairs both ways must give the same status,
// record and attributes, and the candidate test the same answer and record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>

#include "frame/calendar.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "interval/inference.h"
#include "interval/inference_common.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "interval/seasonal.h"

namespace two_value_reference {

// Parses the name into a zeroed record, first putting "DT" in front when `datetime` is set, so
// "WEEK" is parsed as "DTWEEK". The parser's status is not checked, so callers pass only names
// that parse.
IntervalSpec candidate(const char* name, bool datetime = false) {
    const std::string text = (datetime ? "DT" : "") + std::string(name);
    IntervalSpec interval{};
    parse_interval_name(text.c_str(), static_cast<int>(text.size()), &interval);
    return interval;
}

// Answers 0 when the candidate reaches `second` in exactly one step from `first`, after its
// multiplier and any shift are written into *interval, and 1 otherwise. The multiplier is the
// number of candidate intervals between the two values. A year candidate over a week base is
// counted through seasonal forms of both, and every other candidate through zintck2.
int check_candidate(IntervalSpec* interval, const IntervalSpec* base, double first, double second) {
    double count;
    if (interval->kind == KIND_YEAR && base->kind == KIND_WEEK) {
        SeasonalIntervalSpec years = seasonal_of(*interval);
        SeasonalIntervalSpec weeks = seasonal_of(*base);
        count = count_in_cycle(&years, first, second, &weeks);
    } else {
        count = zintck2(interval, first, second);
    }
    // The negated test also rejects counts that are not numbers, as well as zero and negative
    // counts.
    if (!(count > 0)) return 1;
    // When set_multiplier refuses the count, the candidate fails.
    if (!inference::set_multiplier(interval, count)) return 1;

    const double start_first = zintnx2(interval, first, 0);
    // No shift is needed when `first` already starts an interval and one step from it lands on
    // `second`.
    if (!(start_first == first && zintnx2(interval, first, 1) == second)) {
        // Each value's offset into its interval is counted in base intervals, and the two offsets
        // must match. For example, with a DAY base, a first value 3 days into its week and a
        // second 3 days into its own give a shift of 3.
        const double sa = zintck2(base, start_first, first);
        const double sb = zintck2(base, zintnx2(interval, second, 0), second);
        if (is_not_finite(sa) || sa != sb) return 1;
        if (!inference::set_shift(interval, sa)) return 1;
    }
    // The final proof is the engine's own aligned stepping from `first`, whatever the counting
    // found.
    return advance_interval_aligned(interval, first, 1, "S", nullptr) == second ? 0 : 1;
}

// *result keeps the parsed record, with any multiplier and shift written into it, even when the
// check fails; a later call overwrites it. Without `base_name`, the candidate serves as its own
// base.
bool try_candidate(IntervalSpec* result, const char* name, const char* base_name, bool datetime, double a,
                   double b) {
    *result = candidate(name, datetime);
    const IntervalSpec base = candidate(base_name != nullptr ? base_name : name, datetime);
    return check_candidate(result, &base, a, b) == 0;
}

bool in_list(int day, std::initializer_list<int> days) {
    for (int d : days) {
        if (day == d) return true;
    }
    return false;
}

// Answers 0 for a value that is not finite or that the host cannot convert, and 0 never matches a
// list of days.
int day_of_month(double date) {
    int month = 0, day = 0, year = 0;
    if (is_not_finite(date) || host_date_to_mdy(&month, &day, &year, date) != 0) return 0;
    return day;
}

// The whole-day distance `d` picks one first candidate. When that fails or no branch applies, the
// fallbacks below try the half-month and ten-day candidates, then WEEK or DAY. A distance of one
// day is taken as DAY without any check.
bool guess_dates(double a, double b, IntervalSpec* result) {
    const double d = std::floor(b) - std::floor(a);
    if (d == 1) {
        *result = candidate("DAY");
        return true;
    }
    const int day_a = day_of_month(a);
    const int day_b = day_of_month(b);
    const bool firsts_and_sixteenths = in_list(day_a, {1, 16}) && in_list(day_b, {1, 16});
    const bool tenday_starts = in_list(day_a, {1, 11, 21}) && in_list(day_b, {1, 11, 21});
    // A three-day gap counts only from a day whose host_weekday is 6.
    const bool friday_to_monday = d == 3 && host_weekday(a) == 6;
    // Month-like pairs are at least 28 days apart and fall on the same day of the month, or one of
    // them is the last day of its month. For example, a value on the 31st and one on the 30th of a
    // later month pass, because the day after the second is the 1st.
    const bool month_like = d >= 28 && (day_a == day_b || day_of_month(a + 1) == 1 || day_of_month(b + 1) == 1);
    if (friday_to_monday) {
        if (try_candidate(result, "WEEKDAY", nullptr, false, a, b)) return true;
    } else if (d >= 2 && d <= 6) {
        if (try_candidate(result, "DAY", nullptr, false, a, b)) return true;
    } else if (d == 7) {
        if (try_candidate(result, "WEEK", "DAY", false, a, b)) return true;
    } else if (d >= 8 && d <= 11 && tenday_starts) {
        if (try_candidate(result, "TENDAY", nullptr, false, a, b)) return true;
    } else if (d >= 13 && d <= 16 && firsts_and_sixteenths) {
        if (try_candidate(result, "SEMIMONTH", nullptr, false, a, b)) return true;
    } else if (month_like) {
        const IntervalSpec month = candidate("MONTH");
        // The month count picks the coarsest name that divides it, and the check then sets the
        // multiplier. For example, 24 months gives YEAR and then YEAR2, 18 gives SEMIYEAR because
        // 18 mod 12 is 6, and 9 gives QTR.
        const double n = zintck2(&month, a, b);
        const char* name = "MONTH";
        if (!is_not_finite(n)) {
            if (std::fmod(n, 12) == 0) {
                name = "YEAR";
            } else if (std::fmod(n, 6) == 0) {
                name = "SEMIYEAR";
            } else if (std::fmod(n, 3) == 0) {
                name = "QTR";
            }
        }
        if (try_candidate(result, name, "MONTH", false, a, b)) return true;
    } else if (d == 364 || d == 371) {
        if (try_candidate(result, "YEAR", "WEEK", false, a, b)) return true;
    }
    if (firsts_and_sixteenths) {
        if (try_candidate(result, "SEMIMONTH", nullptr, false, a, b)) return true;
    } else if (tenday_starts) {
        if (try_candidate(result, "TENDAY", nullptr, false, a, b)) return true;
    } else {
        if (try_candidate(result, "SEMIMONTH", nullptr, false, a, b)) return true;
        if (try_candidate(result, "TENDAY", nullptr, false, a, b)) return true;
    }
    // A last resort: WEEK over DAY for a multiple of 7 days, else DAY.
    if (std::fmod(d, 7) == 0) return try_candidate(result, "WEEK", "DAY", false, a, b);
    return try_candidate(result, "DAY", nullptr, false, a, b);
}

// With equal times of day, the date guess on the two day numbers is named with a "DT" prefix and
// parsed, so "MONTH2" becomes "DTMONTH2". Otherwise the whole-second distance picks the unit.
bool guess_datetimes(double a, double b, IntervalSpec* result) {
    if (host_timepart(a) == host_timepart(b)) {
        IntervalSpec date{};
        if (!guess_dates(std::floor(a / 86400), std::floor(b / 86400), &date)) return false;
        char text[INTERVAL_NAME_MAX + 1] = {'D', 'T'};
        const int length = date.name_length;
        // The date name plus its two-character prefix must fit in INTERVAL_NAME_MAX characters.
        if (length < 1 || length + 2 > INTERVAL_NAME_MAX) return false;
        std::memcpy(text + 2, date.name, static_cast<std::size_t>(length));
        return parse_interval_name(text, length + 2, result) == NAME_OK;
    }
    const double s = std::floor(b) - std::floor(a);
    // HOUR is tested before MINUTE because every multiple of 3600 is also a multiple of 60. For
    // example, 7200 seconds tries HOUR and then becomes HOUR2, while 90 seconds tries only SECOND.
    const char* name = std::fmod(s, 3600) == 0 ? "HOUR" : std::fmod(s, 60) == 0 ? "MINUTE" : nullptr;
    if (name != nullptr && try_candidate(result, name, nullptr, true, a, b)) return true;
    return try_candidate(result, "SECOND", nullptr, true, a, b);
}

// Both outputs are cleared first, so every early return leaves them zeroed. Values are floored
// before the distance test: 5.9 and 6.2 are one whole unit apart and go on, while 5.1 and 5.9 are
// too close.
int guess_two(double first, double second, char domain, IntervalSpec* interval, IntervalAttributes* attributes) {
    std::memset(interval, 0, sizeof *interval);
    if (attributes != nullptr) std::memset(attributes, 0, sizeof *attributes);
    if (is_not_finite(first) || is_not_finite(second)) return INFER_MISSING;
    if (std::floor(second) - std::floor(first) < 1) return INFER_TOO_CLOSE;
    IntervalSpec result{};
    bool fit = false;
    switch (domain) {
    case DOMAIN_DATE: fit = guess_dates(first, second, &result); break;
    case DOMAIN_SECONDS: fit = guess_datetimes(first, second, &result); break;
    // Observation numbers have a single candidate, and any other domain finds no fit.
    case DOMAIN_OBS: fit = try_candidate(&result, "OBS", nullptr, false, first, second); break;
    default: break;
    }
    if (!fit) {
        inference::set_no_fit(interval);
        return INFER_NO_FIT;
    }
    *interval = result;
    inference::fill_attributes(interval, first, attributes);
    return INFER_FIT;
}

}  // namespace two_value_reference

namespace {

// %.17g prints enough digits for each double to read back exactly.
std::string describe(double a, double b, char domain) {
    char text[96];
    std::snprintf(text, sizeof text, "%.17g %.17g '%c'", a, b, domain);
    return text;
}

// The engine's guess, given the domain as a one-character string, must match the reference's
// status, record and attributes byte for byte.
void expect_same(double a, double b, char domain) {
    IntervalSpec got{}, want{};
    IntervalAttributes got_attributes{}, want_attributes{};
    const char domain_text[2] = {domain, '\0'};
    const int got_status = guess_interval_of_two_values(a, b, domain_text, &got, &got_attributes);
    const int want_status = two_value_reference::guess_two(a, b, domain, &want, &want_attributes);
    ASSERT_EQ(got_status, want_status) << describe(a, b, domain);
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << describe(a, b, domain) << " " << want.name << " "
                                                        << got.name;
    ASSERT_EQ(std::memcmp(&got_attributes, &want_attributes, sizeof got_attributes), 0) << describe(a, b, domain);
}

// Pairs one step of many intervals apart (with offsets inside them, fractions and the ends
// of the calendar), random pairs of dates, datetimes and observation numbers.
TEST(InferenceReference, TwoValuesAgreeWithTheParsedCandidates) {
    refhost::BoundHost bound;
    // A fixed seed makes every sweep repeatable.
    std::mt19937_64 random(20270127);
    const char* names[] = {"DAY",   "DAY3",      "DAY40",    "WEEK",      "WEEK2.3", "WEEKDAY", "TENDAY",
                           "TENDAY2.2", "SEMIMONTH", "SEMIMONTH3", "MONTH", "MONTH2", "QTR",     "QTR.2",
                           "SEMIYEAR", "YEAR",      "YEAR2.5",  "DTDAY",     "DTMONTH", "DTWEEK",  "DTWEEKDAY",
                           "HOUR",     "HOUR3.2",   "MINUTE15", "SECOND",    "DTQTR",   "DTYEAR",  "DTSEMIMONTH"};
    int checked = 0;
    for (const char* name : names) {
        IntervalSpec interval{};
        ASSERT_EQ(parse_interval_name(name, -1, &interval), NAME_OK) << name;
        // Datetime intervals start from a random second within the day, and date intervals from a
        // whole day.
        const bool seconds = interval.domain == DOMAIN_SECONDS;
        for (int i = 0; i < 400; ++i) {
            const double day = std::uniform_int_distribution<int>(-140000, 6600000)(random);
            const double start = seconds ? day * 86400 + std::uniform_int_distribution<int>(0, 86399)(random) : day;
            // Zero steps gives the start of the interval holding `start`, so each pair begins on a
            // boundary and ends `steps` intervals later.
            const double first = zintnx2(&interval, start, 0);
            const int steps = std::uniform_int_distribution<int>(1, 3)(random);
            // Every third pair keeps the values on the boundaries. The others move both values
            // into their intervals by up to 20 days or 7200 seconds, which calls for a shift.
            const double offset = i % 3 == 0 ? 0 : std::uniform_int_distribution<int>(0, seconds ? 7200 : 20)(random);
            const double a = first + offset;
            const double b = zintnx2(&interval, first, steps) + offset;
            // Each pair is also tried in the other domain, where a date is read as seconds or the
            // reverse.
            for (const char domain : {'d', 's'}) expect_same(a, b, domain);
            // A second value a day later or earlier (the last day of a period and its neighbours).
            expect_same(a, b + (seconds ? 86400 : 1), seconds ? 's' : 'd');
            expect_same(a, b - (seconds ? 86400 : 1), seconds ? 's' : 'd');
            checked += 4;
        }
    }
    for (int i = 0; i < 6000; ++i) {
        const double a = std::uniform_int_distribution<int>(-139000, 6589000)(random);
        // Spreads cycle through 40, 400, 4000 and 6000000, and the largest can carry the second
        // value past the calendar's end.
        const int spread = i % 4 == 0 ? 40 : i % 4 == 1 ? 400 : i % 4 == 2 ? 4000 : 6000000;
        const double b = a + std::uniform_int_distribution<int>(1, spread)(random);
        expect_same(a, b, 'd');
        expect_same(a, b, 'o');
        // Fractions, which the engine floors, one of them just below a whole day.
        const double fraction = std::uniform_real_distribution<double>(0, 1)(random);
        expect_same(a + fraction, b + fraction, 'd');
        expect_same(a + fraction, b, 'd');
        // For small magnitudes, subtracting 1e-13 puts the value just below the whole day, so its
        // floor is a day lower. Near millions of days, the subtraction rounds back to the whole
        // day.
        expect_same(a - 1e-13, b, 'd');
        expect_same(a, b - 1e-13, 'd');
        // Datetimes: the same time of day, and hours, minutes and seconds apart.
        const double time = std::uniform_int_distribution<int>(0, 86399)(random);
        // An equal time of day sends the pair down the path that reuses the date guess.
        expect_same(a * 86400 + time, b * 86400 + time, 's');
        const int unit = i % 3 == 0 ? 3600 : i % 3 == 1 ? 60 : 1;
        // The second value lies up to 200 hours, minutes or seconds later, so its time of day
        // usually differs.
        expect_same(a * 86400 + time, a * 86400 + time + unit * std::uniform_int_distribution<int>(1, 200)(random),
                    's');
        checked += 9;
    }
    // The ends of the calendar, and beyond them.
    const double first = FIRST_VALID_DAY;
    const double last = LAST_VALID_DAY;
    for (const double a : {first - 10, first - 1, first, first + 1, first + 30, last - 400, last - 31, last - 7}) {
        for (const double d : {1.0, 2.0, 3.0, 5.0, 7.0, 10.0, 14.0, 15.0, 28.0, 31.0, 49.0, 364.0, 371.0, 6000000.0}) {
            expect_same(a, a + d, 'd');
            expect_same(a * 86400, (a + d) * 86400, 's');
            checked += 2;
        }
    }
    // About 99000 comparisons run: 44800 from the named sweep, 54000 from the random one and 224
    // at the ends. The bound only shows that the loops ran.
    EXPECT_GT(checked, 60000);
}

// The candidate test on its own: day and week candidates against days, with multipliers
// and shifts found for them, over whole days, fractions and the calendar's ends.
TEST(InferenceReference, DayCandidatesAgreeWithTheEngineSteps) {
    refhost::BoundHost bound;
    std::mt19937_64 random(7);
    // Both candidates are tested over a DAY base.
    const IntervalSpec day = two_value_reference::candidate("DAY");
    const double first = FIRST_VALID_DAY;
    const double last = LAST_VALID_DAY;
    int checked = 0;
    auto check = [&](double a, double b) {
        for (const char* name : {"DAY", "WEEK"}) {
            IntervalSpec got = two_value_reference::candidate(name);
            // Both routines start from the same parsed record, so the records they write can be
            // compared byte for byte.
            IntervalSpec want = got;
            const int got_answer = check_interval_candidate(&got, &day, a, b);
            const int want_answer = two_value_reference::check_candidate(&want, &day, a, b);
            ASSERT_EQ(got_answer, want_answer) << name << " " << describe(a, b, 'd');
            ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << name << " " << describe(a, b, 'd');
            ++checked;
        }
    };
    for (int i = 0; i < 20000; ++i) {
        const double a = std::uniform_int_distribution<int>(-139000, 6589000)(random);
        const int spread = i % 3 == 0 ? 30 : i % 3 == 1 ? 3000 : 6700000;
        const double b = a + std::uniform_int_distribution<int>(1, spread)(random);
        check(a, b);
        check(a + 0.25, b + 0.25);
        // A fraction on the first value only.
        check(a + 0.5, b);
        check(a - 1e-13, b - 1e-13);
    }
    for (const double a : {first - 3, first - 1 + 1e-13, first, first + 0.5, first + 6, last - 20, last - 6, last - 1}) {
        for (const double d : {1.0, 2.0, 6.0, 7.0, 13.0, 14.0, 21.0, 100.0, 6589000.0, 6727400.0}) {
            check(a, a + d);
            check(a, a + d + 0.5);
        }
    }
    // Values far outside the calendar must be answered alike by both routines.
    check(1e300, 2e300);
    check(-1e300, 1e300);
    // 160000 random checks, 320 at the ends and 4 extreme ones.
    EXPECT_GT(checked, 100000);
}

}  // namespace
