/*
 * Turns a module's descriptor table and callback array into the host-owned record the host asks
 * for by kind. answer_registration routes kinds 1 and 2 to make_registration_record, which takes
 * zero-filled memory from the registration allocator of the bound host block. That block must be
 * bound with frame_bind_host before any call.
 */
#include "frame/registration.h"

#include <cstring>

#include "frame/allocation.h"
#include "frame/host_services.h"

void* make_registration_record(std::int32_t kind, std::uint32_t count,
                               const FunctionDescriptor* table, const FunctionCallback* callbacks) {
    // The allocator is read from the bound host block on every call, so a null mcn_host_block
    // cannot be used here.
    HostAllocator* allocator = mcn_host_block->registration_allocator;
    if (kind == 1) {
        auto* list = static_cast<FunctionList*>(allocator->alloc(allocator, sizeof(FunctionList),
                                                                 ALLOC_ZEROED));
        if (list == nullptr) {
            raise_registration_out_of_memory();
            return nullptr;
        }
        // Only count and table are written: the word at offset 4 keeps the zero fill, and the
        // table is stored by address, not copied.
        list->count = count;
        list->table = table;
        return list;
    }
    if (kind == 2) {
        // 8 + 8 * count in 64 bits: a 32-bit count cannot overflow it.
        const std::int64_t size = 8 + 8 * static_cast<std::int64_t>(count);
        auto* block = static_cast<unsigned char*>(allocator->alloc(allocator, size, ALLOC_ZEROED));
        if (block == nullptr) {
            raise_registration_out_of_memory();
            return nullptr;
        }
        // Callbacks start after the untouched 8-byte header word. For example, count 7 gives a
        // 64-byte block with callback i at byte 8 + 8i. With count 0 nothing is copied, so
        // callbacks may then be null.
        if (count > 0) std::memcpy(block + 8, callbacks, 8 * static_cast<std::size_t>(count));
        return block;
    }
    return nullptr;
}

void* answer_registration(std::int32_t kind, std::uint32_t rows, const FunctionDescriptor* table,
                          const FunctionCallback* callbacks) {
    // Each kind passes null for the argument it does not use, so kind 1 never reads callbacks and
    // kind 2 never reads the table.
    if (kind == 1) return make_registration_record(1, rows, table, nullptr);
    if (kind == 2) return make_registration_record(2, rows, nullptr, callbacks);
    return nullptr;
}
