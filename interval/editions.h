// The two editions of the interval arithmetic as policies of one implementation.
//
// Advancing, counting, week numbers and retail months are written once, as templates over
// an edition. An edition says which interval record it works on, how it splits and makes
// dates (the host's date services, or the modules' own calendar), how it tells the weekday,
// whether it reports an unknown kind code to the host's diagnostic writer, and which
// custom-interval routines it reaches. Everything else is the same rule in both, so the two
// editions cannot drift apart.
#pragma once

#include <cmath>
#include <cstdint>

#include "frame/host_services.h"
#include "frame/int_math.h"
#include "frame/missing.h"
#include "interval/custom_hooks.h"
#include "interval/interval_spec.h"
#include "interval/wide_interval.h"

// The 8-bit edition: host date services, diagnostics for unknown kinds.
struct NarrowEdition {
    using SpecPtr = const IntervalSpec*;
    static int split_date(int* month, int* day, int* year, double date) {
        return host_date_to_mdy(month, day, year, date);
    }
    static double make_date(int month, int day, int year) { return host_mdy_to_date(month, day, year); }
    static double weekday(double date) { return host_weekday(date); }
    static void report_bad_kind(const char* format, int kind) { host_diagnostic_printf(format, kind); }
    static double custom_advance(SpecPtr interval, double start, double n) {
        return advance_custom_begin(interval, start, n);
    }
    static double custom_count(SpecPtr interval, double a, double b) {
        return count_custom_periods(interval, a, b);
    }
};

// The UTF-16 edition: the modules' own calendar, no reports. Splitting and making dates
// answer like the host's services over the valid years (a status or MISSING outside them),
// so both editions give the same answers.
struct WideEdition {
    using SpecPtr = WideIntervalSpec*;
    static int split_date(int* month, int* day, int* year, double date) {
        if (!(date >= FIRST_VALID_DAY && date < LAST_VALID_DAY + 1.0)) return -1;
        return mdy_from_date_wide(month, day, year, date);
    }
    static double make_date(int month, int day, int year) {
        if (year < 1582 || year > 20000) return MISSING;
        return date_from_mdy_wide(month, day, year);
    }
    static double weekday(double date) {
        if (!(date >= FIRST_VALID_DAY && date < LAST_VALID_DAY + 1.0)) return MISSING;
        // 1 Sunday to 7 Saturday; day 0 is a Friday.
        return static_cast<double>(floor_mod(static_cast<std::int64_t>(std::floor(date)) + 5, 7) + 1);
    }
    static void report_bad_kind(const char*, int) {}
    static double custom_advance(SpecPtr interval, double start, double n) {
        return advance_custom_begin_wide(interval, start, n);
    }
    static double custom_count(SpecPtr interval, double a, double b) {
        return count_custom_periods_wide(interval, a, b);
    }
};

// The arithmetic of both editions (defined in advance.cpp, count.cpp and weeks.cpp, and
// instantiated there for NarrowEdition and WideEdition).
template <class E>
double zintnx2_of(typename E::SpecPtr interval, double start, double n);
template <class E>
double zintck2_of(typename E::SpecPtr interval, double a, double b);
template <class E>
double step_weekdays_of(typename E::SpecPtr interval, double day, double n, std::int32_t multiplier,
                        std::int32_t shift_index);
template <class E>
double advance_month_based_of(int kind, double day, double n, std::int32_t multiplier,
                              std::int32_t shift_index);
template <class E>
int week_number_of_date_of(double date, const char* convention, int convention_length,
                           double* year, double* week, double* weekday);
template <class E>
double date_of_iso_week_of(double year, double week, double day);
template <class E>
int retail_month_of_date_of(int* month, int* day, int* year, double date, int calendar_code);
