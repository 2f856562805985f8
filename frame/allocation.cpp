/*
 * Turns each allocation failure into a host error. event_allocation_failed asks the host for the
 * size of its last failed request and reports it, and the take routines call it or
 * interval_allocation_failed after each allocation. Pool blocks come from the pool's own
 * allocator, index arrays from the host's scratch allocator and cycle blocks from the current
 * task's allocator. Each give-back routine frees to the allocator its take routine used and
 * ignores null.
 */
#include "frame/allocation.h"

// ---- Reporting a failed allocation --------------------------------------------------------

bool event_allocation_failed(int status, int severity, std::int64_t added_size) {
    // A zero size means the host saw no failure, so nothing is reported. Otherwise the reported
    // size includes added_size, and a status above ERR_OUT_OF_MEMORY is kept in its place.
    const std::int64_t failed = host_failed_alloc_size();
    if (failed == 0) return false;
    host_report_out_of_memory(failed + added_size);
    host_set_error(status > ERR_OUT_OF_MEMORY ? status : ERR_OUT_OF_MEMORY, severity);
    return true;
}

bool event_block_missing(const void* block) {
    if (block != nullptr) return false;
    // A null block with no recorded failure still sets ERR_OUT_OF_MEMORY at severity 0, so a null
    // block never goes unreported.
    if (!event_allocation_failed()) host_set_error(ERR_OUT_OF_MEMORY, 0);
    return true;
}

bool interval_allocation_failed(const void* block) {
    if (block != nullptr) return false;
    const std::int64_t failed = host_failed_alloc_size();
    if (failed != 0) host_report_out_of_memory(failed);
    host_set_error(ERR_OUT_OF_MEMORY, 9);
    return true;
}

void raise_registration_out_of_memory() { host_set_error(ERR_OUT_OF_MEMORY, 0); }

// ---- Pool blocks ----------------------------------------------------------------------------

void* alloc_pool_block(MemoryPool* pool, std::int64_t size, int flags) {
    return pool->allocator.alloc(&pool->allocator, size, flags);
}

void* take_pool_block(MemoryPool* pool, std::int64_t size, int severity) {
    void* block = alloc_pool_block(pool, size, ALLOC_ZEROED);
    // Both the block and the host are checked. A block returned while a failure was reported is
    // freed and null is returned. A null block with nothing reported still raises the error at the
    // requested severity.
    const bool reported = event_allocation_failed(0, severity);
    if (block != nullptr && !reported) return block;
    if (block != nullptr) {
        free_to_pool(pool, block, -1, FREE_MODE_DEFAULT);
    } else if (!reported) {
        host_set_error(ERR_OUT_OF_MEMORY, severity);
    }
    return nullptr;
}

void free_to_pool(MemoryPool* pool, void* block, std::int64_t size, int mode) {
    if (pool == nullptr || block == nullptr) return;
    pool->allocator.free(&pool->allocator, block, size, mode);
}

MemoryPool* create_event_pool() {
    MemoryPool* pool = host_pool_create(0, 1024, 6);
    event_block_missing(pool);
    return pool;
}

// ---- Task and scratch blocks ----------------------------------------------------------------

std::int32_t* take_index_array(std::int64_t entries) {
    void* block = nullptr;
    // Counts outside 1 to MAX_INDEX_ENTRIES skip the allocation and leave block null. They then
    // end in the same out-of-memory error, at severity 9, as a refused request.
    if (entries >= 1 && entries <= MAX_INDEX_ENTRIES) {
        HostAllocator* allocator = mcn_host_block->scratch_allocator;
        block = allocator->alloc(allocator, entries * 4, ALLOC_INDEX_ARRAY);
    }
    if (interval_allocation_failed(block)) return nullptr;
    return static_cast<std::int32_t*>(block);
}

void give_back_index_array(std::int32_t* block) {
    if (block == nullptr) return;
    HostAllocator* allocator = mcn_host_block->scratch_allocator;
    allocator->free(allocator, block, 0, FREE_MODE_DEFAULT);
}

void* take_cycle_block(std::int64_t size) {
    HostAllocator* allocator = current_task_context()->allocator;
    void* block = allocator->alloc(allocator, size, ALLOC_ZEROED);
    if (interval_allocation_failed(block)) return nullptr;
    return block;
}

void give_back_cycle_block(void* block) {
    if (block == nullptr) return;
    HostAllocator* allocator = current_task_context()->allocator;
    allocator->free(allocator, block, 0, FREE_MODE_DEFAULT);
}
