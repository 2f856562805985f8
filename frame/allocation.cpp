#include "frame/allocation.h"

#include "frame/host_services.h"

bool event_allocation_failed(int status, int severity, std::int64_t added_size) {
    const std::int64_t failed = host_failed_alloc_size();
    if (failed == 0) return false;
    host_report_out_of_memory(failed + added_size);
    host_set_error(status > ERR_OUT_OF_MEMORY ? status : ERR_OUT_OF_MEMORY, severity);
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
