#include "host/host.h"

namespace refhost {

void install_date_services(ServiceTable&) {}

}  // namespace refhost
