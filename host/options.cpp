#include "host/host.h"

namespace refhost {

void install_option_services(ServiceTable&) {}

}  // namespace refhost
