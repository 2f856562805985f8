// The module-wide variables. Only mcn_main (through frame_bind_host) writes them.
#include "frame/host_services.h"

extern "C" {
HostBlock* mcn_host_block = nullptr;
ModuleHandle mcn_module_handle = nullptr;
HostEnvironment* mcn_host_environment = nullptr;
}

void frame_bind_host(HostBlock* block, ModuleHandle handle) {
    mcn_host_block = block;
    mcn_module_handle = handle;
    mcn_host_environment = block != nullptr ? block->environment : nullptr;
}
