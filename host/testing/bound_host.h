// For tests that link the frame and the engine directly: a reference host that is current
// on this thread and bound to the frame's module-wide variables, as mcn_main would bind it.
#pragma once

#include "frame/host_services.h"
#include "host/host.h"

namespace refhost {

struct BoundHost {
    explicit BoundHost(HostSettings settings = {}) : host(settings), current(&host) {
        frame_bind_host(host.block(), &host);
    }
    // The task ends (its destroy callbacks run) while the frame is still bound.
    ~BoundHost() {
        host.run_teardown();
        frame_bind_host(nullptr, nullptr);
    }
    BoundHost(const BoundHost&) = delete;
    BoundHost& operator=(const BoundHost&) = delete;

    Host host;
    CurrentHost current;
};

}  // namespace refhost
