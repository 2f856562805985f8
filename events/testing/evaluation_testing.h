// Test helpers for evaluation: days from the standard library's civil calendar, intervals
// and axes by name, and an event with POINT's durations.
#pragma once

#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

#include "events/evaluation/event_axis.h"
#include "host/host.h"
#include "interval/interval_names.h"

namespace evaluation_testing {

// Days since 1 January 1960.
inline double civil(int y, unsigned m, unsigned d) {
    using namespace std::chrono;
    return static_cast<double>((sys_days{year{y} / month{m} / day{d}} - sys_days{year{1960} / January / 1}).count());
}

inline IntervalSpec interval_named(const char* name) {
    IntervalSpec interval{};
    EXPECT_EQ(parse_interval_name(name, static_cast<int>(std::strlen(name)), &interval), 0) << name;
    return interval;
}

// An axis of the interval named, from `start` over `points` points; every other field zero.
inline EvaluationRange axis_of(const char* interval, double start, std::int64_t points) {
    EvaluationRange range{};
    range.axis.interval_record = interval_named(interval);
    range.start = start;
    range.points = points;
    return range;
}

// Resolved attributes of an event that covers its occurrence's period only.
inline EventDefinition point_event() {
    EventDefinition e{};
    e.resolved_dur_before = 1;
    e.resolved_dur_after = 1;
    return e;
}

// A journal that holds a block refused for its size alone: the size reported, then error
// 1016 with severity 9.
inline void expect_size_refused(refhost::Host& host, std::int64_t size) {
    const auto& journal = host.journal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].kind, refhost::EntryKind::OutOfMemory);
    EXPECT_EQ(journal[0].number, size);
    EXPECT_EQ(journal[1].kind, refhost::EntryKind::Error);
    EXPECT_EQ(journal[1].number, EVAL_OUT_OF_MEMORY);
    EXPECT_EQ(journal[1].catalogue, 9);
}

}  // namespace evaluation_testing
