// What the series statistics share: their guards against overflow and their statuses.
// Their working arrays are TaskArrays (frame/allocation.h), checked with
// event_block_missing.
#pragma once

#include <cstdint>

#include "frame/allocation.h"
#include "frame/math_helpers.h"

// A sum is given up once it, or a value entering it, exceeds this magnitude (half the
// largest double, so that one more addition cannot overflow).
inline constexpr double SUM_GUARD = 8.988465674311578e307;
// A value above this magnitude would overflow when squared (the square root of the
// largest double).
inline constexpr double SQUARE_GUARD = 1.3407807929942596e154;

// Statuses of the accumulation, summary and time-ID routines.
enum StatisticsStatus : int {
    STATISTICS_DONE = 0,
    STATISTICS_NO_MEMORY = -1,
    STATISTICS_OVERFLOW = -2,
    STATISTICS_BAD_ARGUMENTS = -99,
};
