// The host's allocation services: a block from, and back to, the allocator the caller
// hands in. The allocator's own operations do the accounting, the filling and the fault
// injection, so a block taken here is counted, poisoned or zero-filled and can be made to
// fail exactly like one taken through the allocator directly.
#include "host/host.h"

namespace refhost {

namespace {

Host* current_host() { return Host::current(); }

void* svc_alloc(HostAllocator* allocator, std::int64_t size, int flags) {
    if (allocator == nullptr) {
        if (Host* host = current_host()) {
            host->record({EntryKind::Fault, 0, size, {}, "host_alloc: no allocator"});
        }
        return nullptr;
    }
    return allocator->alloc(allocator, size, flags);
}

void svc_free(HostAllocator* allocator, void* block, std::int64_t size, int mode) {
    if (allocator == nullptr) {
        if (Host* host = current_host()) {
            host->record({EntryKind::Fault, 0, size, {}, "host_free: no allocator"});
        }
        return;
    }
    allocator->free(allocator, block, size, mode);
}

}  // namespace

void install_allocation_services(ServiceTable& table) {
    HOST_INSTALL(table, host_alloc, svc_alloc);
    HOST_INSTALL(table, host_free, svc_free);
}

}  // namespace refhost
