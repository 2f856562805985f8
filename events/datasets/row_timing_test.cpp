/*
 * Tests event_row_timing and timing_from_start_end by building EventRow images with small helpers
 * and comparing the status, kind and values that come back. timing_of runs each row in a pool of
 * its own and copies the values out before destroying it. The fixture binds a reference host, and
 * at teardown it fails the test if any pool is still alive or the host logged a fault. The cases
 * cover ranges by many intervals, rows that give no values, the list-length limit, the alignment
 * letters, the calendar's first and last intervals, a seeded random property check and a sweep
 * over allocation failures.
 */
#include "events/datasets/row_timing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "events/datasets/event_rows.h"
#include "events/sets/event_set.h"
#include "frame/calendar.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/testing/alloc_sweep.h"
#include "host/testing/bound_host.h"
#include "interval/testing/arith_test_util.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"

namespace {

using arith_test::day;

// The field is filled with blanks before the copy, so every byte past the text reads as a space.
// The length is the text's strlen, and the text has to fit in the field.
void set_text(NamedText32* field, const char* text) {
    std::memset(field->text, ' ', sizeof field->text);
    const auto n = std::strlen(text);
    std::memcpy(field->text, text, n);
    field->length = static_cast<std::int16_t>(n);
}

// Starting from reset_event_row leaves every variable a test does not set in its reset state. So a
// helper row carries one unit's variables, and a row mixes units only where a test adds another.
EventRow blank_row() {
    EventRow row{};
    reset_event_row(&row);
    return row;
}

// A null interval leaves date_interval as reset, which is how the tests build a date range without
// an interval.
EventRow date_row(double start, double end, const char* interval) {
    EventRow row = blank_row();
    row.start_date = start;
    row.end_date = end;
    if (interval != nullptr) set_text(&row.date_interval, interval);
    return row;
}

// Like date_row, but it fills only the datetime start, end and dt_interval.
EventRow datetime_row(double start, double end, const char* interval) {
    EventRow row = blank_row();
    row.start_dt = start;
    row.end_dt = end;
    if (interval != nullptr) set_text(&row.dt_interval, interval);
    return row;
}

// The step is stored as a double because event_row_timing itself truncates it and holds it to 1 to
// 2147483647. A MISSING step means no interval.
EventRow obs_row(double start, double end, double step) {
    EventRow row = blank_row();
    row.start_obs = start;
    row.end_obs = end;
    row.obs_interval = step;
    return row;
}

// What one event_row_timing call left: status, kind and count as written, and values copied from
// the pool array (empty when it returned null).
struct Timing {
    int status;
    std::int32_t kind;
    std::int32_t count;
    std::vector<double> values;
};

// Runs event_row_timing in a pool of the host and gives the values back to it.
Timing timing_of(const EventRow& row) {
    // A pool is created for each call and destroyed before returning, so TearDown's live_pools
    // check sees nothing left over.
    MemoryPool* pool = host_pool_create(0, 1024, 6);
    Timing t{};
    double* values = nullptr;
    t.status = event_row_timing(&row, &t.count, &values, &t.kind, pool);
    // The copy has to come before host_pool_destroy, because the array is pool memory.
    if (values != nullptr) t.values.assign(values, values + t.count);
    host_pool_destroy(pool);
    return t;
}

std::size_t errors_raised(const refhost::Host& host) {
    return host.entries(refhost::EntryKind::Error).size();
}

class RowTimingTest : public ::testing::Test {
protected:
    // Runs after every test: each test must have destroyed all its pools, and each fault the
    // reference host recorded becomes a failure.
    void TearDown() override {
        EXPECT_EQ(bound_.host.live_pools(), 0);
        for (const auto& fault : bound_.host.faults()) ADD_FAILURE() << fault.text;
    }
    refhost::BoundHost bound_;
};

// Day numbers count from 1 January 1960, so 21915 is 1 January 2020. By MONTH from 21945 (31
// January), February's shorter month gives 21974 (29 February), then 22005 (31 March) and 22035
// (30 April). A step of 4.9 truncates to 4, and 3e9 is held at 2147483647, so the range gives the
// start alone.
TEST_F(RowTimingTest, RangesKeepTheStartsPlaceInEachInterval) {
    struct Case {
        const char* name;
        EventRow row;
        std::int32_t kind;
        std::vector<double> values;
    } cases[] = {
        {"15JAN-15APR2020 by MONTH", date_row(21929, 22020, "MONTH"), TIMING_DATE, {21929, 21960, 21989, 22020}},
        {"31JAN-30APR2020 by MONTH: month ends", date_row(21945, 22035, "month"), TIMING_DATE,
         {21945, 21974, 22005, 22035}},
        {"10FEB2020-10FEB2023 by YEAR", date_row(21955, 23051, "YEAR"), TIMING_DATE, {21955, 22321, 22686, 23051}},
        {"15JAN-15JUL2021 by MONTH3.2", date_row(22295, 22476, "MONTH3.2"), TIMING_DATE, {22295, 22385, 22476}},
        {"January 2020 by WEEK: the Wednesdays", date_row(21915, 21945, "WEEK"), TIMING_DATE,
         {21915, 21922, 21929, 21936, 21943}},
        {"observations 3 to 11 by 4", obs_row(3, 11, 4), TIMING_OBS, {3, 7, 11}},
        {"observations by 4.9 step by 4", obs_row(3, 11, 4.9), TIMING_OBS, {3, 7, 11}},
        {"a step below 1 steps by 1", obs_row(3, 5, 0), TIMING_OBS, {3, 4, 5}},
        {"a step beyond 32 bits is held, never wrapped", obs_row(3, 11, 3e9), TIMING_OBS, {3}},
        {"a single date", date_row(21929, MISSING, nullptr), TIMING_DATE, {21929}},
        {"a single datetime", datetime_row(1.9e9, MISSING, nullptr), TIMING_DATETIME, {1.9e9}},
        {"no interval name steps by DAY", date_row(21929, 21931, "FORTNIGHT"), TIMING_DATE, {21929, 21930, 21931}},
        {"a DT interval steps dates in its date form", date_row(21929, 21960, "DTMONTH"), TIMING_DATE,
         {21929, 21960}},
        {"a date interval steps datetimes in its DT form",
         datetime_row(21929 * 86400.0 + 3600, 21960 * 86400.0 + 3600, "MONTH"), TIMING_DATETIME,
         {21929 * 86400.0 + 3600, 21960 * 86400.0 + 3600}},
        {"no DT interval name steps by DTDAY", datetime_row(86400.0 + 5, 2 * 86400.0 + 5, "?"), TIMING_DATETIME,
         {86400.0 + 5, 2 * 86400.0 + 5}},
        {"datetimes by HOUR", datetime_row(90, 7290, "HOUR"), TIMING_DATETIME, {90, 3690, 7290}},
    };
    // Every case must succeed, with no host error raised over the whole table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Timing t = timing_of(c.row);
        EXPECT_EQ(t.status, ROW_TIMING_OK);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.values, c.values);
    }
    EXPECT_EQ(errors_raised(bound_.host), 0u);
}

// Each row here gives no values, and count stays 0 even for the statuses that also set kind.
TEST_F(RowTimingTest, RowsThatGiveNoValuesSayWhy) {
    // A start_dt of 0 is a present value, so this row has both a date and a datetime start.
    EventRow both_starts = date_row(21929, MISSING, nullptr);
    both_starts.start_dt = 0;
    EventRow date_with_dt_interval = date_row(21929, 21960, "MONTH");
    set_text(&date_with_dt_interval.dt_interval, "DTMONTH");
    EventRow obs_with_end_date = obs_row(1, 3, 1);
    obs_with_end_date.end_date = 21929;
    EventRow key_only = blank_row();
    set_text(&key_only.keyname, "CHRISTMAS");
    // A start present only as an end of another unit still reads as a key row: only the
    // starts choose the unit.
    EventRow end_only = blank_row();
    // Only an end is set, so no start chooses a unit and the row reads as a key row.
    end_only.end_dt = 1.0;
    // A single blank is an absent interval text, the same as no text at all.
    EventRow blank_interval = date_row(21929, 21960, " ");
    struct Case {
        const char* name;
        EventRow row;
        int status;
        std::int32_t kind;
    } cases[] = {
        {"_STARTDATE_ and _STARTDT_", both_starts, ROW_TIMING_MIXED_UNITS, 0},
        {"dates with a _DTINTRVL_", date_with_dt_interval, ROW_TIMING_MIXED_UNITS, 0},
        {"observations with an _ENDDATE_", obs_with_end_date, ROW_TIMING_MIXED_UNITS, 0},
        {"a key only", key_only, ROW_TIMING_KEY_ONLY, 0},
        {"an end only", end_only, ROW_TIMING_KEY_ONLY, 0},
        {"no _DATEINTRVL_", date_row(21929, 21960, nullptr), ROW_TIMING_NO_INTERVAL, 0},
        {"a blank _DATEINTRVL_", blank_interval, ROW_TIMING_NO_INTERVAL, 0},
        {"no _OBSINTRVL_", obs_row(1, 5, MISSING), ROW_TIMING_NO_INTERVAL, 0},
        {"dates ending before the start", date_row(21960, 21929, "MONTH"), ROW_TIMING_END_BEFORE_START, TIMING_DATE},
        {"datetimes ending before the start", datetime_row(10, 9, "HOUR"), ROW_TIMING_END_BEFORE_START,
         TIMING_DATETIME},
        {"observations ending before the start", obs_row(9, 1, 1), ROW_TIMING_END_BEFORE_START, TIMING_OBS},
        {"dates of 1500 by DAY", date_row(day(1500, 1, 1), day(1500, 1, 9), "DAY"), ROW_TIMING_NOT_STEPPABLE,
         TIMING_DATE},
        {"dates by OBS", date_row(21929, 21960, "OBS"), ROW_TIMING_NOT_STEPPABLE, TIMING_DATE},
        {"dates by HOUR", date_row(21929, 21960, "HOUR"), ROW_TIMING_NOT_STEPPABLE, TIMING_DATE},
        {"datetimes by OBS", datetime_row(0, 10, "OBS"), ROW_TIMING_NOT_STEPPABLE, TIMING_DATETIME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Timing t = timing_of(c.row);
        EXPECT_EQ(t.status, c.status);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.count, 0);
        EXPECT_TRUE(t.values.empty());
    }
    // Presetting count to -1 shows that the null-pool path itself writes 0.
    std::int32_t count = -1, kind = -1;
    double* values = nullptr;
    const EventRow row = date_row(21929, MISSING, nullptr);
    EXPECT_EQ(event_row_timing(&row, &count, &values, &kind, nullptr), ROW_TIMING_NO_POOL);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(errors_raised(bound_.host), 0u);
}

// The length limit is checked before the array is requested, and the refusal still reports one
// out-of-memory error.
TEST_F(RowTimingTest, ATooLongListIsRefusedWithoutAskingTheHost) {
    // The baseline is taken before timing_of, so the difference counts only that call's requests.
    const std::int64_t requests = bound_.host.allocation_requests();
    // 1 to 1e15 by 1 would give far more than ROW_TIMING_MAX_VALUES values.
    const Timing t = timing_of(obs_row(1, 1e15, 1));
    EXPECT_EQ(t.status, ROW_TIMING_NO_ARRAY);
    EXPECT_EQ(t.kind, TIMING_OBS);
    EXPECT_TRUE(t.values.empty());
    // The pool's creation is the one request; the array was never asked for.
    EXPECT_EQ(bound_.host.allocation_requests() - requests, 1);
    const auto errors = bound_.host.entries(refhost::EntryKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, ERR_OUT_OF_MEMORY);

    // Every day of the calendar is still one list.
    const Timing all = timing_of(date_row(FIRST_VALID_DAY, LAST_VALID_DAY, "DAY"));
    EXPECT_EQ(all.status, ROW_TIMING_OK);
    EXPECT_EQ(all.count, ROW_TIMING_MAX_VALUES);
    EXPECT_EQ(all.values.back(), LAST_VALID_DAY);
}

// From 31 January to 2 March 2020 by MONTH spans three intervals. 'M' gives floor((1+31)/2) = 16
// for January and floor((1+29)/2) = 15 for February. 'S' keeps the 31st, using 29 February where
// the month is shorter. Values are not cut at the end date: 'S' gives 31 March although the end is
// 2 March.
TEST_F(RowTimingTest, AlignmentsPlaceValuesInTheirIntervals) {
    IntervalSpec month{};
    ASSERT_EQ(parse_interval_name("MONTH", 5, &month), NAME_OK);
    // One pool serves every case, and it is destroyed once at the end along with the arrays taken
    // from it.
    MemoryPool* pool = host_pool_create(0, 1024, 6);
    struct Case {
        char alignment;
        std::vector<double> values;
    } cases[] = {
        {'B', {day(2020, 1, 1), day(2020, 2, 1), day(2020, 3, 1)}},
        {'E', {day(2020, 1, 31), day(2020, 2, 29), day(2020, 3, 31)}},
        {'M', {day(2020, 1, 16), day(2020, 2, 15), day(2020, 3, 16)}},
        {'S', {day(2020, 1, 31), day(2020, 2, 29), day(2020, 3, 31)}},
        {'x', {day(2020, 1, 1), day(2020, 2, 1), day(2020, 3, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.alignment));
        std::int32_t count = 0;
        int status = -1;
        double* values = timing_from_start_end(&month, c.alignment, day(2020, 1, 31), day(2020, 3, 2), &count, pool,
                                               &status);
        ASSERT_EQ(status, ROW_TIMING_OK);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(std::vector<double>(values, values + count), c.values);
    }
    std::int32_t count = -1;
    int status = -1;
    // With a null pool, the call returns null and only the status is checked.
    EXPECT_EQ(timing_from_start_end(&month, 'B', 10, 20, &count, nullptr, &status), nullptr);
    EXPECT_EQ(status, ROW_TIMING_NO_POOL);
    // The range 20 to 10 ends before its start.
    EXPECT_EQ(timing_from_start_end(&month, 'B', 20, 10, &count, pool, &status), nullptr);
    EXPECT_EQ(status, ROW_TIMING_END_BEFORE_START);
    host_pool_destroy(pool);
}

// The calendar's first interval (which begins before 1 January 1582) counts from its first
// day and its last to 31 December 20000; start's place is taken in the whole of the first
// interval, and a place after the calendar's end is left out.
TEST_F(RowTimingTest, TheCalendarsFirstAndLastIntervals) {
    // Seconds per day, used to turn day numbers into datetimes.
    const double dt = 86400.0;
    // 31 December 20000, a Tuesday, and the Saturday ten days before it.
    const double kLast = LAST_VALID_DATE, kDec21 = kLast - 10;
    struct Case {
        const char* name;
        EventRow row;
        std::vector<double> values;
    } rows[] = {
        // Was {MISSING, NaN, NaN}: 1 January 1582 is a Friday, its week begins in 1581.
        {"Saturdays from 2 January 1582", date_row(day(1582, 1, 2), day(1582, 1, 16), "WEEK"),
         {day(1582, 1, 2), day(1582, 1, 9), day(1582, 1, 16)}},
        // Was {MISSING, 10 April, 10 July}: the quarter of 10 January begins in November 1581.
        {"the tenth by quarters from February", date_row(day(1582, 1, 10), day(1582, 7, 10), "QTR.2"),
         {day(1582, 1, 10), day(1582, 4, 10), day(1582, 7, 10)}},
        {"noon of Saturdays from 2 January 1582", datetime_row(day(1582, 1, 2) * dt + 43200, day(1582, 1, 9) * dt + 43200, "WEEK"),
         {day(1582, 1, 2) * dt + 43200, day(1582, 1, 9) * dt + 43200}},
        // Was three values, the last 4 January 20001.
        {"Saturdays to the end of 20000", date_row(kDec21, kLast, "WEEK"), {kDec21, kLast - 3}},
    };
    // In the last row, the third Saturday would be 4 January 20001, past the calendar's end. It is
    // dropped, so the count is 2.
    for (const Case& c : rows) {
        SCOPED_TRACE(c.name);
        const Timing t = timing_of(c.row);
        EXPECT_EQ(t.status, ROW_TIMING_OK);
        EXPECT_EQ(t.count, static_cast<std::int32_t>(c.values.size()));
        EXPECT_EQ(t.values, c.values);
    }
    // The begins and ends of the weeks from 2 January 1582 and to 31 December 20000.
    IntervalSpec week{};
    ASSERT_EQ(parse_interval_name("WEEK", 4, &week), NAME_OK);
    MemoryPool* pool = host_pool_create(0, 1024, 6);
    // Weeks run Sunday to Saturday, and the first week is held to begin on 1 January 1582. So 'B'
    // gives 1 January then Sunday 3 January, and 'M' gives floor of the middle of 1 and 2 January,
    // which is the 1st. At the end, the last week, 29 December to 4 January, is held to 31
    // December. So 'E' ends on kLast, and 'M' gives the middle of kLast-2 and kLast, which is
    // kLast-1.
    struct Aligned {
        char alignment;
        double start, end;
        std::vector<double> values;
    } aligned[] = {
        {'B', day(1582, 1, 2), day(1582, 1, 9), {day(1582, 1, 1), day(1582, 1, 3)}},   // was MISSING first
        {'M', day(1582, 1, 2), day(1582, 1, 9), {day(1582, 1, 1), day(1582, 1, 6)}},   // was MISSING first
        {'E', kDec21, kLast, {kDec21, kLast - 3, kLast}},           // was NaN last
        {'M', kDec21, kLast, {kLast - 13, kLast - 6, kLast - 1}},  // was NaN last
    };
    // The week pool is shared and destroyed after every aligned case has run.
    for (const Aligned& c : aligned) {
        SCOPED_TRACE(std::string(1, c.alignment));
        std::int32_t count = 0;
        int status = -1;
        double* values = timing_from_start_end(&week, c.alignment, c.start, c.end, &count, pool, &status);
        ASSERT_EQ(status, ROW_TIMING_OK);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(std::vector<double>(values, values + count), c.values);
    }
    host_pool_destroy(pool);
}

// Civil year, month and day of a day number, by the standard library's calendar (valid
// for the modules' calendar before the year 4000).
std::chrono::year_month_day civil(double day_number) {
    using namespace std::chrono;
    // The int conversion truncates, so callers pass day numbers that have already been floored.
    return year_month_day{sys_days{year{1960} / January / 1} + days{static_cast<int>(day_number)}};
}

// Random rows over built-in intervals: value i lies in the i-th interval after the one
// holding the start; month-based intervals keep the start's day of the month (the month's
// last day when it is shorter) and a datetime its time of day; the others keep the
// start's offset in its interval or, where that does not fit, the interval's last unit.
TEST_F(RowTimingTest, EveryValueLiesInItsIntervalAtTheStartsPlace) {
    static const char* const kDateIntervals[] = {
        "DAY",     "DAY3",     "WEEK",    "WEEK2.3", "WEEKDAY", "WEEKDAY17W", "TENDAY", "SEMIMONTH", "MONTH",
        "MONTH3.2", "MONTH5",  "QTR",     "QTR2.2",  "SEMIYEAR", "SEMIYEAR1.2", "YEAR",  "YEAR2.2",   "R445MON",
        "R454QTR", "R544YR",   "YEARV",   "WEEKV",   "WEEKV2"};
    static const char* const kDatetimeIntervals[] = {"DTDAY", "DTWEEK", "DTMONTH", "DTMONTH2.2", "DTQTR",
                                                     "DTYEAR", "HOUR", "HOUR6.3", "MINUTE15", "SECOND30",
                                                     "DTSEMIYEAR", "DTWEEKDAY"};
    // A fixed seed makes every run draw the same rows.
    std::mt19937_64 random(20221);
    // Starts stop at 3990, inside the range where civil matches the modules' calendar.
    std::uniform_int_distribution<int> start_day(static_cast<int>(day(1582, 1, 1)), static_cast<int>(day(3990, 1, 1)));
    std::uniform_int_distribution<int> span_days(0, 1500);
    std::uniform_int_distribution<int> second_of_day(0, 86399);
    MemoryPool* pool = host_pool_create(0, 1024, 6);
    for (int trial = 0; trial < 3000; ++trial) {
        // Odd trials use datetimes and even trials dates, and trial / 2 cycles through each list
        // of names.
        const bool datetime = trial % 2 == 1;
        const char* name = datetime ? kDatetimeIntervals[trial / 2 % std::size(kDatetimeIntervals)]
                                    : kDateIntervals[trial / 2 % std::size(kDateIntervals)];
        IntervalSpec interval{};
        ASSERT_EQ(parse_interval_name(name, -1, &interval), NAME_OK) << name;
        // Intervals whose kind is below KIND_DAY are given at most three days of seconds, which
        // keeps their value lists short. Longer intervals span the same whole days as the date
        // span.
        const bool short_unit = interval.kind < KIND_DAY;
        const double start_date = start_day(random);
        double start = start_date, end = start_date + span_days(random);
        if (datetime) {
            const int seconds = short_unit ? 3 * 86400 : static_cast<int>(end - start) * 86400;
            start = start_date * 86400.0 + second_of_day(random);
            end = start + std::uniform_int_distribution<int>(0, seconds)(random);
        }
        const EventRow row = datetime ? datetime_row(start, end, name) : date_row(start, end, name);
        std::int32_t count = 0, kind = 0;
        double* values = nullptr;
        const std::string trace = std::string(name) + " from " + std::to_string(start) + " to " + std::to_string(end);
        ASSERT_EQ(event_row_timing(&row, &count, &values, &kind, pool), ROW_TIMING_OK) << trace;
        ASSERT_GE(count, 1) << trace;
        // The first occurrence is always the start itself.
        EXPECT_EQ(values[0], start) << trace;
        const int unit_months = interval.kind == KIND_MONTH ? 1
                                : interval.kind == KIND_QTR ? 3
                                : interval.kind == KIND_SEMIYEAR ? 6
                                : interval.kind == KIND_YEAR ? 12 : 0;
        // The start's distance from the beginning of its own interval, the place that non-month
        // intervals keep.
        const double offset = start - zintnx2(&interval, start, 0);
        const double scale = datetime ? 86400.0 : 1.0;
        for (std::int32_t i = 0; i < count; ++i) {
            const double v = values[i];
            // begin and next are the beginnings of the i-th and (i+1)-th intervals after start's,
            // so value i must lie in [begin, next).
            const double begin = zintnx2(&interval, start, i), next = zintnx2(&interval, start, i + 1);
            ASSERT_TRUE(v >= begin && v < next) << trace << ": value " << i << " = " << v;
            // Month-based kinds compare the day of the month with the smaller of the start's day
            // and the value month's last day. For datetimes, they also compare the seconds into
            // the day.
            if (unit_months != 0) {
                const auto want = civil(std::floor(start / scale));
                const auto got = civil(std::floor(v / scale));
                const auto month_end =
                    std::chrono::year_month_day_last{got.year(), std::chrono::month_day_last{got.month()}}.day();
                EXPECT_EQ(got.day(), std::min(want.day(), month_end)) << trace << ": value " << i;
                if (datetime) {
                    EXPECT_EQ(v - std::floor(v / scale) * scale, start - std::floor(start / scale) * scale) << trace;
                }
            } else if (offset < next - begin) {
                EXPECT_EQ(v - begin, offset) << trace << ": value " << i;
            } else {
                EXPECT_EQ(v, next - 1) << trace << ": value " << i;
            }
        }
        // Each trial's array goes back to the shared pool, so the pool does not grow over 3000
        // trials.
        free_pool_block(pool, values);
    }
    host_pool_destroy(pool);
}

// Each attempt binds a fresh host and pool, and only the event_row_timing call is watched. The
// lambda returns an empty string when the attempt passes. With no failing allocation the call must
// succeed, and otherwise it must answer ROW_TIMING_NO_ARRAY with null values.
TEST(RowTimingSweep, EveryAllocationFailureIsReportedOnceAndLeavesNothing) {
    // A range row and a single-observation row: a missing end gives the start alone, so no
    // interval is needed.
    for (const EventRow& row : {date_row(21929, 22020, "MONTH"), obs_row(3, MISSING, MISSING)}) {
        const refhost::SweepReport report = refhost::sweep_allocations(
            [&](refhost::SweepAttempt& attempt) -> std::string {
                refhost::BoundHost bound;
                MemoryPool* pool = host_pool_create(0, 1024, 6);
                int status = 0;
                std::int32_t count = 0, kind = 0;
                double* values = nullptr;
                {
                    const auto watch = attempt.watch(bound.host);
                    status = event_row_timing(&row, &count, &values, &kind, pool);
                    // The array is freed before the pool is destroyed.
                    if (values != nullptr) free_pool_block(pool, values);
                }
                host_pool_destroy(pool);
                if (attempt.failing() == 0) return status == ROW_TIMING_OK ? "" : "status " + std::to_string(status);
                return status == ROW_TIMING_NO_ARRAY && values == nullptr ? "" : "status " + std::to_string(status);
            },
            {.severity = 0});
        EXPECT_TRUE(report.ok()) << report.summary();
        // Each row's call makes exactly one allocation request, the values array.
        EXPECT_EQ(report.allocations, 1);
    }
}

}  // namespace
