#include "host/host.h"

namespace refhost {

void install_option_services(ServiceTable&) {}

int environment_get_option(HostEnvironment*, const char16_t*, std::int64_t, int, void*,
                           std::int64_t*) {
    return 1;
}

}  // namespace refhost
