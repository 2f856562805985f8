// Blocks from the host's allocators and pools, and what a module does when the host could
// not give it memory. Three reporting forms are in use; each reports to the host and
// leaves the missing block untouched.
#pragma once

#include <cstdint>

#include "frame/host_block.h"
#include "frame/host_services.h"

// ---- Reporting a failed allocation --------------------------------------------------------

// Event-engine form, called right after taking a block: asks the host for the size of
// its last failed allocation; when there was one, reports that size (plus `added_size`,
// for the sites that add their own request), raises the larger of `status` and
// ERR_OUT_OF_MEMORY with `severity`, and returns true: the caller gives up.
bool event_allocation_failed(int status = 0, int severity = 0, std::int64_t added_size = 0);

// The event-engine form for a block already known to be missing or not: true when `block`
// is null, after reporting as event_allocation_failed does, or, when the host has no failed
// size to report (a request refused before it reached the host), after raising
// ERR_OUT_OF_MEMORY with severity 0 alone.
bool event_block_missing(const void* block);

// Interval-callback form: when `block` is null, reports the host's failed size (when it
// has one), raises ERR_OUT_OF_MEMORY with severity 9 and returns true.
bool interval_allocation_failed(const void* block);

// Registration form: raises ERR_OUT_OF_MEMORY with severity 0.
void raise_registration_out_of_memory();

// ---- Pool blocks ----------------------------------------------------------------------------

// A block of `size` bytes from the pool's allocator with the allocation flags as given;
// null when the host could not give it. Nothing is reported.
void* alloc_pool_block(MemoryPool* pool, std::int64_t size, int flags);

// A zero-filled block (ALLOC_ZEROED) from the pool. Null when the host could not give it:
// the failure is reported in the event-engine form with `severity` (ERR_OUT_OF_MEMORY
// raised with that severity also when the host has no failed size to report).
void* take_pool_block(MemoryPool* pool, std::int64_t size, int severity);

// Gives a block back to its pool with the size and free mode given (-1 and
// FREE_MODE_DEFAULT when the pool is to find the size); nothing for a null pool or block.
void free_to_pool(MemoryPool* pool, void* block, std::int64_t size, int mode);

// A new pool of the event engine (host_pool_create(0, 1024, 6)), destroyed by its holder
// with host_pool_destroy. Null with the failure reported in the event-engine form.
MemoryPool* create_event_pool();

// ---- Task and scratch blocks ----------------------------------------------------------------

// Most entries an index array may have; a larger request is refused without allocating.
inline constexpr std::int64_t MAX_INDEX_ENTRIES = std::int64_t{1} << 27;

// An index array of `entries` signed 32-bit entries from the host block's scratch
// allocator (flags 0x2004), given back with give_back_index_array. On failure (or a count
// outside 1 to MAX_INDEX_ENTRIES) the out-of-memory error is raised in the interval form
// and null returned.
std::int32_t* take_index_array(std::int64_t entries);
void give_back_index_array(std::int32_t* block);

// A zero-filled block of `size` bytes from the current task's allocator (flags 0x2006),
// for a cycle record, given back with give_back_cycle_block. On failure the out-of-memory
// error is raised in the interval form and null returned.
void* take_cycle_block(std::int64_t size);
void give_back_cycle_block(void* block);

// Largest block a TaskArray asks for. Counts that size an allocation are computed in 64
// bits and checked against it; a larger request counts as a failed allocation.
inline constexpr std::int64_t TASK_ARRAY_MAX_BLOCK = std::int64_t{1} << 46;

// An array of `count` elements from the current task's allocator (the host_alloc service),
// zero-filled, given back through the same allocator when the holder goes out of scope.
// get() is null when the host could not give the block (or the count was negative or too
// large); nothing is reported here (event_block_missing does that).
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
        if (count < 0 || count > TASK_ARRAY_MAX_BLOCK / static_cast<std::int64_t>(sizeof(T))) {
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
