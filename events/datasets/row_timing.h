// Row timing: the occurrence times that one event data set row gives, either a single
// time or a start, an end and an interval between them, in dates, datetimes or
// observation numbers. The readers store the list as one timing group of the row's event.
//
// The occurrences are the start and the same position in each following interval up to
// the end: month-based intervals (MONTH, QTR, SEMIYEAR, YEAR, date or datetime) keep the
// start's day of the month, the last day of a shorter month standing in for it (and a
// datetime keeps its time of day); every other interval keeps the start's offset from
// its interval's beginning, the interval's last unit standing in when a shorter interval
// has no such offset.
#pragma once

#include <cstdint>

#include "interval/interval_spec.h"

struct EventRow;
struct MemoryPool;

// Statuses of event_row_timing and timing_from_start_end.
enum RowTimingStatus : int {
    ROW_TIMING_OK = 0,
    ROW_TIMING_NO_POOL = 1,
    // The values array was not had: the host could not give it, or the count is above
    // ROW_TIMING_MAX_VALUES (reported as a failed allocation either way).
    ROW_TIMING_NO_ARRAY = 7,
    ROW_TIMING_MIXED_UNITS = 11,   // a variable of another unit is present
    ROW_TIMING_NO_INTERVAL = 12,   // a start and an end but no interval
    ROW_TIMING_END_BEFORE_START = 15,
    // The range cannot be stepped: a start or an end outside the calendar, or an interval
    // that does not count the row's unit (OBS for dates, HOUR for dates ...).
    ROW_TIMING_NOT_STEPPABLE = 17,
    ROW_TIMING_KEY_ONLY = -4,      // no start at all: the row names a key
};

// Most values one row may give: the days of the calendar (1 January 1582 to 31 December
// 20000). A longer list answers ROW_TIMING_NO_ARRAY without asking the host for it.
inline constexpr std::int64_t ROW_TIMING_MAX_VALUES = 6727397;

// The occurrence times of a row image. On success *values is an array of *count doubles
// taken from the pool (flags ALLOC_DOUBLES) and *kind the timing kind (8 date, 10
// datetime, 4 observation number). With ROW_TIMING_END_BEFORE_START, ROW_TIMING_NO_ARRAY
// and ROW_TIMING_NOT_STEPPABLE *kind is set too (so a reader can word its note) and
// *values is null; with the other statuses *count and *kind are 0.
//
// Units: the date variables when _STARTDATE_ is present, else the datetime variables
// when _STARTDT_ is, else the observation variables; _STARTOBS_ missing as well gives
// ROW_TIMING_KEY_ONLY. A variable of another unit present gives ROW_TIMING_MIXED_UNITS.
// A missing end gives the start alone. An interval text that is no interval name is
// taken as DAY (DTDAY for datetimes); a date interval given for datetimes is taken in its
// datetime form (MONTH as DTMONTH) and a datetime interval of days or longer given for
// dates in its date form; _OBSINTRVL_ is truncated and held to 1 to 2147483647.
// Values are missing when their exponent bits are all ones; an interval text is absent
// when it is "." or blank.
int event_row_timing(const EventRow* row, std::int32_t* count, double** values, std::int32_t* kind,
                     MemoryPool* pool);

// Moves *value, the beginning of the n-th interval after the one holding start, to the
// position start has in its own interval, for the month-based kinds (MONTH, QTR, SEMIYEAR,
// YEAR; date or datetime domain): n x multiplier x (1, 3, 6 or 12) months after start's
// month, on start's day (the month's last day when it is shorter) and, for datetimes, at
// start's time of day. MISSING when that day lies outside the calendar. Other kinds
// leave *value as it is.
void step_month_keep_day(const IntervalSpec* interval, double start, std::int64_t n, double* value);

// The values from start to end by the interval: count = zintck2(interval, start, end) + 1
// and, for each i, by the alignment letter: 'E' the last unit of the i-th interval, 'M'
// its middle (half the sum of its beginning and last unit, rounded down), 'S' start's
// position in it (as event_row_timing places it), any other letter its beginning. The
// calendar's first interval begins on its first day and its last ends on its last; start's
// position is taken in the whole of the first interval, and a position after the
// calendar's end is left out (*count is then the number of values kept). A beginning that
// is missing is stored as it is. Returns the array (from the pool, flags
// ALLOC_DOUBLES) or null with *status: ROW_TIMING_NO_POOL, ROW_TIMING_NO_ARRAY (*count
// still set when the count was known), ROW_TIMING_END_BEFORE_START, or
// ROW_TIMING_NOT_STEPPABLE when zintck2 cannot count the range.
double* timing_from_start_end(const IntervalSpec* interval, char alignment, double start, double end,
                              std::int32_t* count, MemoryPool* pool, int* status);
