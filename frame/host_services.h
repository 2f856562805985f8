// Declarations of the host services as the modules call them. Each name is the module's
// own stub (host_stubs.S), which marks the service group as used and passes the call on
// to the host unchanged.
#pragma once

#include <cstdint>

#include "frame/host_block.h"

extern "C" {

// Module-wide variables, written only by mcn_main (or frame_bind_host) and read after.
extern HostBlock* mcn_host_block __attribute__((visibility("hidden")));
extern ModuleHandle mcn_module_handle __attribute__((visibility("hidden")));
extern HostEnvironment* mcn_host_environment __attribute__((visibility("hidden")));

#define HOST_SERVICE(group, slot, name, ret, params) \
    ret name params __attribute__((visibility("hidden")));
#include "frame/host_services.def"
#undef HOST_SERVICE
}

// Stores the host block, the module handle and the block's environment in the
// module-wide variables. mcn_main does this; tests that link the frame directly call it.
void frame_bind_host(HostBlock* block, ModuleHandle handle);

// The current task's context, fetched afresh from the host block at every use.
inline TaskContext* current_task_context() {
    return mcn_host_block->current_task->context;
}

// Error codes raised through host_set_error.
inline constexpr int ERR_OUT_OF_MEMORY = 1016;
inline constexpr int ERR_HOST_CALL_FAILED = 9999;

// Message catalogues the modules write to.
inline constexpr int MSGCAT_STATEMENTS = 208;
inline constexpr int MSGCAT_FUNCTION_NOTES = 744;
inline constexpr int MSGCAT_EVENTS = 883;
inline constexpr int MSGCAT_HOLIDAY = 1023;

// Option number of the two-digit-year cutoff.
inline constexpr int OPTION_YEAR_CUTOFF = 4443;
