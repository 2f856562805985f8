// Inference from two values: a fixed decision list of candidate intervals, chosen from the
// distance between the values and, for dates, from their days of the month; each
// candidate is completed with a multiplier and a shift and proved by one step.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "frame/host_services.h"
#include "frame/missing.h"
#include "interval/inference.h"
#include "interval/inference_common.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "interval/seasonal.h"

using inference::candidate;

int check_interval_candidate(IntervalSpec* interval, const IntervalSpec* base, double first,
                             double second) {
    double count;
    if (interval->kind == KIND_YEAR && base->kind == KIND_WEEK) {
        // Years of weekly data are counted in whole week years.
        SeasonalIntervalSpec years = seasonal_of(*interval);
        SeasonalIntervalSpec weeks = seasonal_of(*base);
        count = count_in_cycle(&years, first, second, &weeks);
    } else {
        count = zintck2(interval, first, second);
    }
    if (!(count > 0)) return 1;
    if (!inference::set_multiplier(interval, count)) return 1;

    const double start_first = zintnx2(interval, first, 0);
    if (!(start_first == first && zintnx2(interval, first, 1) == second)) {
        const double sa = zintck2(base, start_first, first);
        const double sb = zintck2(base, zintnx2(interval, second, 0), second);
        if (is_not_finite(sa) || sa != sb) return 1;
        if (!inference::set_shift(interval, sa)) return 1;
    }
    return advance_interval_aligned(interval, first, 1, "S", nullptr) == second ? 0 : 1;
}

namespace {

// Tests a candidate named `name` against the base named `base_name` (the candidate
// itself when null) into *result.
bool try_candidate(IntervalSpec* result, const char* name, const char* base_name, bool datetime,
                   double a, double b) {
    *result = candidate(name, datetime);
    const IntervalSpec base = candidate(base_name != nullptr ? base_name : name, datetime);
    return check_interval_candidate(result, &base, a, b) == 0;
}

bool in_list(int day, std::initializer_list<int> days) {
    for (int d : days) {
        if (day == d) return true;
    }
    return false;
}

int day_of_month(double date) {
    int month = 0, day = 0, year = 0;
    if (is_not_finite(date) || host_date_to_mdy(&month, &day, &year, date) != 0) return 0;
    return day;
}

// The date procedure on dates a < b, d = floor(b) - floor(a) >= 1: true with *result on
// a fit.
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

    // The primary candidate, by the distance.
    const bool friday_to_monday = d == 3 && host_weekday(a) == 6;
    const bool month_like = d >= 28 && (day_a == day_b || day_of_month(a + 1) == 1 ||
                                        day_of_month(b + 1) == 1);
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

    // The fallback, which reads the distance only in its last step.
    if (firsts_and_sixteenths) {
        if (try_candidate(result, "SEMIMONTH", nullptr, false, a, b)) return true;
    } else if (tenday_starts) {
        if (try_candidate(result, "TENDAY", nullptr, false, a, b)) return true;
    } else {
        if (try_candidate(result, "SEMIMONTH", nullptr, false, a, b)) return true;
        if (try_candidate(result, "TENDAY", nullptr, false, a, b)) return true;
    }
    if (std::fmod(d, 7) == 0) return try_candidate(result, "WEEK", "DAY", false, a, b);
    return try_candidate(result, "DAY", nullptr, false, a, b);
}

// Datetimes a < b: the date interval with the DT prefix when both have the same time of
// day, else hours, minutes or seconds.
bool guess_datetimes(double a, double b, IntervalSpec* result) {
    if (host_timepart(a) == host_timepart(b)) {
        IntervalSpec date{};
        if (!guess_dates(std::floor(a / 86400), std::floor(b / 86400), &date)) return false;
        // The DT form of the whole date name; a name with no room for the prefix is no fit
        // (cutting it would name another interval).
        char text[INTERVAL_NAME_MAX + 1] = {'D', 'T'};
        const int length = date.name_length;
        if (length < 1 || length + 2 > INTERVAL_NAME_MAX) return false;
        std::memcpy(text + 2, date.name, static_cast<std::size_t>(length));
        return parse_interval_name(text, length + 2, result) == NAME_OK;
    }
    const double s = std::floor(b) - std::floor(a);
    const char* name = std::fmod(s, 3600) == 0 ? "HOUR" : std::fmod(s, 60) == 0 ? "MINUTE" : nullptr;
    if (name != nullptr && try_candidate(result, name, nullptr, true, a, b)) return true;
    return try_candidate(result, "SECOND", nullptr, true, a, b);
}

}  // namespace

int guess_interval_of_two_values(double first, double second, const char* domain,
                                 IntervalSpec* interval, IntervalAttributes* attributes) {
    if (interval == nullptr) return INFER_NO_FIT;
    std::memset(interval, 0, sizeof *interval);
    if (attributes != nullptr) std::memset(attributes, 0, sizeof *attributes);
    if (is_not_finite(first) || is_not_finite(second)) return INFER_MISSING;
    if (std::floor(second) - std::floor(first) < 1) return INFER_TOO_CLOSE;

    IntervalSpec result{};
    bool fit = false;
    switch (domain != nullptr ? domain[0] : 0) {
    case DOMAIN_DATE: fit = guess_dates(first, second, &result); break;
    case DOMAIN_SECONDS: fit = guess_datetimes(first, second, &result); break;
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
