// Aligning a series of values to a custom interval: each value's period number, its code,
// optionally the value moved to its period's begin, end or middle, and order and summary
// information over the whole series.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interval/seasonal.h"
#include "interval/wide_interval.h"

// Optional provider of a scratch array: allocate at +24, free at +32.
struct CustomAlignmentAllocator {
    std::uint8_t reserved_00[24];
    void* (*alloc)(CustomAlignmentAllocator* self, std::int64_t bytes, int flags);  // 24
    void (*free)(CustomAlignmentAllocator* self, void* block);                      // 32
};
static_assert(offsetof(CustomAlignmentAllocator, alloc) == 24);
static_assert(offsetof(CustomAlignmentAllocator, free) == 32);
inline constexpr int ALIGNMENT_SCRATCH_FLAGS = static_cast<int>(0x80000000u);

// The request of both editions: Record is SeasonalIntervalSpec (8-bit) or WideIntervalSpec.
template <class Record>
struct CustomAlignmentRequestOf {
    double origin;                        // relative numbers count from its period
    Record interval_record;               // kind 65
    double* values;                       // rewritten in place when an alignment is given
    std::int64_t count;
    CustomAlignmentAllocator* allocator;  // may be null
};
using CustomAlignmentRequest = CustomAlignmentRequestOf<SeasonalIntervalSpec>;
using WideCustomAlignmentRequest = CustomAlignmentRequestOf<WideIntervalSpec>;

// Per-value codes (ORed into the code flags).
inline constexpr std::int32_t ALIGN_CODE_BEGIN_BEFORE_DATA = 1;  // begin is .M
inline constexpr std::int32_t ALIGN_CODE_BEGIN_MISSING = 2;
inline constexpr std::int32_t ALIGN_CODE_END_OPEN = 4;           // end is .I
inline constexpr std::int32_t ALIGN_CODE_END_MISSING = 8;
inline constexpr std::int32_t ALIGN_CODE_NO_PERIOD = 10;
// Order flags.
inline constexpr std::int32_t ALIGN_ORDER_SAME_PERIOD = 1;
inline constexpr std::int32_t ALIGN_ORDER_DESCENDING = 2;
// Statuses.
inline constexpr int ALIGN_EMPTY = 0x8000;
inline constexpr int ALIGN_NOT_FOUND = -1;
inline constexpr int ALIGN_SOME_MISSING = 128;
inline constexpr int ALIGN_OVERFLOW = -3;

// align: 'B', 'E' or 'M' (or null; another letter leaves the values). max_errors: 0 for no
// limit. Every pointer after max_errors may be null; when periods is null, relative holds
// the period numbers first.
int align_to_custom_interval(CustomAlignmentRequest* request, const char* align, std::int64_t max_errors,
                             std::int64_t* periods, std::int64_t* relative, std::int32_t* order_flags,
                             std::int32_t* code_flags, std::int32_t* codes, std::int64_t* first_gap,
                             std::int64_t* last_gap, double* low_bound, double* high_bound);
// The same with 32-bit period numbers, relative numbers and gaps.
int align_to_custom_interval_i32(CustomAlignmentRequest* request, const char* align, std::int64_t max_errors,
                                 std::int32_t* periods, std::int32_t* relative, std::int32_t* order_flags,
                                 std::int32_t* code_flags, std::int32_t* codes, std::int32_t* first_gap,
                                 std::int32_t* last_gap, double* low_bound, double* high_bound);

// The UTF-16 edition: the same rules on the record's table alone (the letter is a UTF-16
// unit); a record whose table cannot be found has every value in no period.
int align_to_custom_interval_wide(WideCustomAlignmentRequest* request, const char16_t* align,
                                  std::int64_t max_errors, std::int64_t* periods, std::int64_t* relative,
                                  std::int32_t* order_flags, std::int32_t* code_flags, std::int32_t* codes,
                                  std::int64_t* first_gap, std::int64_t* last_gap, double* low_bound,
                                  double* high_bound);
int align_to_custom_interval_i32_wide(WideCustomAlignmentRequest* request, const char16_t* align,
                                      std::int64_t max_errors, std::int32_t* periods, std::int32_t* relative,
                                      std::int32_t* order_flags, std::int32_t* code_flags, std::int32_t* codes,
                                      std::int32_t* first_gap, std::int32_t* last_gap, double* low_bound,
                                      double* high_bound);
