// What the series statistics share: their guards against overflow, their statuses, and
// working arrays taken from the current task's allocator.
#pragma once

#include <cstdint>

#include "frame/allocation.h"
#include "frame/host_services.h"

// A sum is given up once it, or a value entering it, exceeds this magnitude (half the
// largest double, so that one more addition cannot overflow).
inline constexpr double SUM_GUARD = 8.988465674311578e307;
// A value above this magnitude would overflow when squared (the square root of the
// largest double).
inline constexpr double SQUARE_GUARD = 1.3407807929942596e154;
// The largest double, where minimum and maximum scans start.
inline constexpr double LARGEST_DOUBLE = 1.7976931348623157e308;

// Statuses of the accumulation, summary and time-ID routines.
enum StatisticsStatus : int {
    STATISTICS_DONE = 0,
    STATISTICS_NO_MEMORY = -1,
    STATISTICS_OVERFLOW = -2,
    STATISTICS_BAD_ARGUMENTS = -99,
};

// Largest block the statistics ask for. Counts that size an allocation are computed in
// 64 bits and checked against it; a larger request counts as a failed allocation.
inline constexpr std::int64_t STATISTICS_MAX_BLOCK = std::int64_t{1} << 46;

// After taking a block: true when it is missing. The failure is reported to the host as
// the event engine reports it (the failed size, then the out-of-memory error).
inline bool statistics_allocation_failed(const void* block) {
    if (block != nullptr) return false;
    if (!event_allocation_failed()) host_set_error(ERR_OUT_OF_MEMORY, 0);
    return true;
}

// An array of `count` elements from the current task's allocator, zero-filled, given back
// through the same allocator when the holder goes out of scope. get() is null when the
// host could not give the block (or the count was negative or too large).
template <typename T>
class TaskArray {
public:
    TaskArray() = default;
    explicit TaskArray(std::int64_t count) { take(count); }
    ~TaskArray() { release(); }
    TaskArray(const TaskArray&) = delete;
    TaskArray& operator=(const TaskArray&) = delete;

    // Takes the block (after giving back any earlier one); null when it cannot be had.
    T* take(std::int64_t count) {
        release();
        if (count < 0 || count > STATISTICS_MAX_BLOCK / static_cast<std::int64_t>(sizeof(T))) {
            return nullptr;
        }
        allocator_ = current_task_context()->allocator;
        data_ = static_cast<T*>(
            host_alloc(allocator_, count * static_cast<std::int64_t>(sizeof(T)), ALLOC_ZEROED));
        return data_;
    }

    T* get() const { return data_; }
    bool failed() const { return data_ == nullptr; }
    void release() {
        if (data_ != nullptr) host_free(allocator_, data_, 0, FREE_MODE_DEFAULT);
        data_ = nullptr;
    }

private:
    HostAllocator* allocator_ = nullptr;
    T* data_ = nullptr;
};
