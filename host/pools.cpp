// The host's memory pools: created whole, blocks taken with the allocator interface,
// resized with their contents kept, and released all at once when the pool is destroyed.
// Every pool is an accounted allocator of its own (blocks taken with ALLOC_ZEROED are
// zero-filled, others poisoned; frees are checked for their pool, size and mode), and
// creating a pool counts as an allocation for fault injection. A pool outlives no call:
// the loader journals a fault when a callback leaves one live.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/service_support.h"

namespace refhost {

namespace {

// Size of the host's own pool record, reported when creating a pool fails.
constexpr std::int64_t POOL_RECORD_SIZE = 1024;

// Answer of host_subpool_create when no pool could be made.
constexpr int SUBPOOL_FAILED = -1;

MemoryPool* svc_pool_create(int, int, int) { return host().create_pool("memory pool"); }

int svc_subpool_create(MemoryPool** pool, int, int, int, TaskContext* context) {
    Host& h = host();
    if (pool == nullptr) {
        fault(h, "host_subpool_create without a place for the pool");
        return SUBPOOL_FAILED;
    }
    if (context != h.task_context()) {
        fault(h, "host_subpool_create with another task context");
    }
    *pool = h.create_pool("sub-pool");
    return *pool == nullptr ? SUBPOOL_FAILED : 0;
}

// Resizes a block of the pool with its contents kept; a null block is a new block.
void* svc_pool_realloc(MemoryPool* pool, void* block, std::int64_t old_size, std::int64_t new_size,
                       int flags) {
    Host& h = host();
    Allocator* owner = h.live_pool(pool, "realloc");
    if (owner == nullptr) return nullptr;
    if (block == nullptr) return owner->ops.alloc(&owner->ops, new_size, flags);
    return h.reallocate(*owner, block, old_size, new_size);
}

void svc_pool_destroy(MemoryPool* pool) { host().destroy_pool(pool); }

}  // namespace

void* Host::reallocate(Allocator& owner, void* block, std::int64_t old_size, std::int64_t new_size) {
    auto it = owner.live.find(block);
    if (it == owner.live.end()) {
        record({EntryKind::Fault, 0, 0, {}, owner.name + ": realloc of a block it does not hold"});
        return nullptr;
    }
    const Allocator::Block held = it->second;
    if (old_size != held.size && old_size != -1 && old_size != 0) {
        record({EntryKind::Fault, old_size, held.size, {}, owner.name + ": realloc with a wrong old size"});
    }
    if (new_size < 0) {
        record({EntryKind::Fault, 0, new_size, {}, owner.name + ": negative realloc size"});
        return nullptr;
    }
    if (allocation_fails(owner.name, new_size, held.flags)) return nullptr;
    void* grown = std::malloc(static_cast<std::size_t>(new_size > 0 ? new_size : 1));
    if (grown == nullptr) {
        failed_alloc_size_ = new_size;
        return nullptr;
    }
    const std::int64_t kept = held.size < new_size ? held.size : new_size;
    if (kept > 0) std::memcpy(grown, block, static_cast<std::size_t>(kept));
    fill_new_bytes(static_cast<char*>(grown) + kept, new_size - kept, held.flags);
    std::free(block);
    owner.live.erase(it);
    owner.live.emplace(grown, Allocator::Block{new_size, held.flags});
    count_live_bytes(new_size - held.size);
    ++owner.total_allocations;
    ++owner.total_frees;
    failed_alloc_size_ = 0;
    return grown;
}

MemoryPool* Host::create_pool(const char* name) {
    if (allocation_fails(name, POOL_RECORD_SIZE, 0)) return nullptr;
    failed_alloc_size_ = 0;
    std::unique_ptr<Allocator> pool = make_allocator(name);
    pool->is_pool = true;
    auto* id = reinterpret_cast<MemoryPool*>(&pool->ops);
    static_assert(offsetof(MemoryPool, allocator) == 0);
    pools_.emplace(id, std::move(pool));
    return id;
}

Allocator* Host::live_pool(MemoryPool* pool, const char* operation) {
    auto it = pools_.find(pool);
    if (it == pools_.end()) {
        record({EntryKind::Fault, 0, 0, {},
                std::string("pool ") + operation + " on a pool that is not live"});
        return nullptr;
    }
    return it->second.get();
}

void Host::destroy_pool(MemoryPool* pool) {
    if (live_pool(pool, "destroy") == nullptr) return;
    auto node = pools_.extract(pool);
    for (auto& [block, info] : node.mapped()->live) {
        count_live_bytes(-info.size);
        std::free(block);
    }
}

std::int64_t Host::live_pool_blocks() const {
    std::int64_t count = 0;
    for (const auto& [id, pool] : pools_) count += static_cast<std::int64_t>(pool->live.size());
    return count;
}

void install_pool_services(ServiceTable& table) {
    HOST_INSTALL(table, host_pool_create, svc_pool_create);
    HOST_INSTALL(table, host_subpool_create, svc_subpool_create);
    HOST_INSTALL(table, host_pool_realloc, svc_pool_realloc);
    HOST_INSTALL(table, host_pool_destroy, svc_pool_destroy);
}

}  // namespace refhost
