// Pieces shared by advancing and counting: weekday and working-day numbering, retail
// calendar codes and the units of the time kinds.
#pragma once

#include <cstdint>

#include "frame/int_math.h"
#include "interval/interval_arith.h"
#include "interval/interval_kinds.h"
#include "interval/interval_spec.h"

// Weekday index (0 Sunday to 6 Saturday) of a day number; day 0 is a Friday.
inline int weekday_index(std::int64_t day) { return static_cast<int>(floor_mod(day + 5, 7)); }

// The helpers on interval records take either edition's record (IntervalSpec or
// WideIntervalSpec): both carry the same domain, kind, multiplier, shift and weekend fields.
template <class IntervalRecord>
bool is_working_day(const IntervalRecord* interval, std::int64_t day) {
    return interval->weekend[weekday_index(day)] == 0;
}

template <class IntervalRecord>
constexpr int working_days_per_week(const IntervalRecord* interval) {
    int count = 0;
    for (int i = 0; i < 7; ++i) count += interval->weekend[i] == 0 ? 1 : 0;
    return count;
}

// Working-day number of the nearest working day on or before a day: day 0 (a Friday) has
// number 0; the days after it in each week run Saturday, Sunday, Monday ... The interval must
// have at least one working day, and `workdays` must be working_days_per_week(interval).
//
// The number grows by one on each working day and stays on the days between, so it is
// counted directly for the day itself: whole weeks since day 0, then the working days
// among the days after that week's Friday up to the day. No walk back to a working day.
template <class IntervalRecord>
constexpr int working_days_after_friday(const IntervalRecord* interval, int rest);

template <class IntervalRecord>
std::int64_t working_day_number(const IntervalRecord* interval, int workdays, std::int64_t day) {
    const std::int64_t week = floor_div(day, 7);
    return workdays * week + working_days_after_friday(interval, static_cast<int>(day - 7 * week));
}

// Working days among the first `rest` (0 to 6) days after a Friday: Saturday, Sunday,
// Monday ... in that order.
template <class IntervalRecord>
constexpr int working_days_after_friday(const IntervalRecord* interval, int rest) {
    constexpr int kAfterFriday[6] = {6, 0, 1, 2, 3, 4};
    int within = 0;
    for (int j = 0; j < rest; ++j) within += interval->weekend[kAfterFriday[j]] == 0 ? 1 : 0;
    return within;
}

// Moves from a working day by `count` working days: whole weeks first, then day by day
// within the last week.
template <class IntervalRecord>
std::int64_t move_working_days(const IntervalRecord* interval, int workdays, std::int64_t day,
                               std::int64_t count) {
    const std::int64_t weeks = floor_div(count, workdays);
    std::int64_t rest = count - weeks * workdays;
    day += 7 * weeks;
    while (rest > 0) {
        ++day;
        if (is_working_day(interval, day)) --rest;
    }
    return day;
}

// Multiplier as the arithmetic uses it: 1 when below 1.
template <class IntervalRecord>
std::int64_t effective_multiplier(const IntervalRecord* interval) {
    return interval->multiplier < 1 ? 1 : interval->multiplier;
}

// Retail calendar code (445, 454, 544) of a retail kind; 0 for the civil kinds.
inline int retail_code_of_kind(int kind) { return kind_retail_code(kind); }

inline const std::int32_t* retail_starts(int code) {
    switch (code) {
    case 445: return kRetailWeekStarts.r445;
    case 454: return kRetailWeekStarts.r454;
    default: return kRetailWeekStarts.r544;
    }
}

// Seconds in one unit of a time kind (HOUR, MINUTE, SECOND); 0 for any other code.
inline double time_kind_unit(int kind) { return kind_unit_seconds(kind); }
