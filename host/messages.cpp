#include "host/host.h"

namespace refhost {

void install_message_services(ServiceTable&) {}

}  // namespace refhost
