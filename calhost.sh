#!/usr/bin/env bash
# Builds the command-line host and the modules when needed, then runs one or more calls:
#   ./calhost.sh 'INTSHIFT("MONTH3.2")'
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/scripts/deps.sh"
install_dependencies
if [ ! -f "$here/build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$here/build" -j"$(nproc)" --target calhost_all >/dev/null
exec "$here/build/tools/calhost" "$@"
