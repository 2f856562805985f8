#include "host/host.h"

namespace refhost {

void install_environment(Host&) {}

}  // namespace refhost
