#include "host/host.h"

namespace refhost {

void install_format_services(ServiceTable&) {}

}  // namespace refhost
