// How two intervals nest: zintc and the relation routines of each family of kinds.
//
// An answer (IntervalRelation) is one double:
//   0       the two intervals are the same (same length, same alignment)
//   +k      the first is exactly k intervals of the second (k >= 2)
//   -k      the second is exactly k intervals of the first
//   +1, -1  the first (+1) or the second (-1) holds whole intervals of the other, but not
//           a fixed number of them (MONTH against DAY)
//   .M      the lengths are not whole multiples of each other
//   .S      the lengths nest but the shifts do not line up
//   .B      the two kinds can never nest
//   .E      a routine was handed a pair it does not treat, or a time interval cannot be
//           related to a week-based interval through whole days
//   .W      two weekday intervals whose weekends cannot be made to match
//   MISSING no answer (custom intervals that differ, a kind the routine does not know)
//
// Multipliers and shifts are passed as 64-bit integers so that their products with week
// and day lengths never wrap. No routine allocates or keeps state; kinds a table does not
// cover are reported to the host's diagnostic writer.
#pragma once

#include <cstdint>

#include "frame/missing.h"
#include "interval/interval_spec.h"

inline constexpr double RELATION_NOT_MULTIPLE = missing_letter('M');  // .M
inline constexpr double RELATION_SHIFTED = missing_letter('S');       // .S
inline constexpr double RELATION_NEVER = missing_letter('B');         // .B
inline constexpr double RELATION_UNTREATED = missing_letter('E');     // .E
inline constexpr double RELATION_WEEKENDS = missing_letter('W');      // .W

// The relation of interval a to interval b.
double zintc(const IntervalSpec* a, const IntervalSpec* b);

// The relation with the two intervals swapped: the sign turned, while 0 and every missing
// value (plain MISSING included) stay as they are.
double negate_relation(double relation);

// The comparison of two lengths a and b with shifts p and q, all in one unit.
double compare_lengths(std::int64_t a, std::int64_t p, std::int64_t b, std::int64_t q);

// Relations of an interval a of one family to b, with a's multiplier and shift index in
// a's base unit (months for the month and retail kinds, weeks for YEARV) and b's as its
// record has them; multipliers are at least 1.
double relate_day_interval(const IntervalSpec* a, const IntervalSpec* b, std::int64_t ma,
                           std::int64_t sa, int kind_b, std::int64_t mb, std::int64_t sb);
double relate_week_interval(const IntervalSpec* a, const IntervalSpec* b, std::int64_t ma,
                            std::int64_t sa, int kind_b, std::int64_t mb, std::int64_t sb);
double relate_weekday_interval(const IntervalSpec* a, const IntervalSpec* b, std::int64_t ma,
                               std::int64_t sa, int kind_b, std::int64_t mb, std::int64_t sb);
double relate_weekv_interval(const IntervalSpec* a, const IntervalSpec* b, std::int64_t ma,
                             std::int64_t sa, int kind_b, std::int64_t mb, std::int64_t sb);
double relate_retail_interval(const IntervalSpec* a, const IntervalSpec* b, std::int64_t ma,
                              std::int64_t sa, int kind_b, std::int64_t mb, std::int64_t sb);

// A WEEKDAY interval w against a DAY, WEEK or WEEKV interval; .E for other kinds.
double relate_weekday_day(const IntervalSpec* w, const IntervalSpec* d);
double relate_weekday_week(const IntervalSpec* w, const IntervalSpec* k);
double relate_weekday_weekv(const IntervalSpec* w, const IntervalSpec* v);

// The day on which the shifted periods of the WEEKDAY interval w begin, counted from the
// Sunday before 1 January 1960 (Sunday 0 .. Friday 5, and on for periods longer than a
// week). For a record that is not WEEKDAY (or has no working day) the integer conversion
// of .E (the most negative integer).
std::int64_t weekday_shift_offset(const IntervalSpec* w);

// A DAY interval d against a WEEKV, retail or YEARV interval x. Its diagnostic names it
// compDayWkvMult.
double comp_day_wkv_mult(const IntervalSpec* d, const IntervalSpec* x);
// A WEEKV interval v against a retail interval x. Its diagnostic names it comRetWkv.
double com_ret_wkv(const IntervalSpec* v, const IntervalSpec* x);
