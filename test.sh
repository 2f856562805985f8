#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once normally and once under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
install_dependencies

# At most 4 parallel jobs unless CAL_JOBS says otherwise: the machine may be shared.
jobs=${CAL_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}
echo "== build (RelWithDebInfo)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== build (address and undefined-behaviour sanitizers)"
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DCAL_SANITIZE=ON -DCAL_BENCH=OFF >/dev/null
cmake --build build-san -j"$jobs"
echo "== tests under sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-san --output-on-failure -j"$jobs"

if [ -x scripts/fuzz.sh ]; then
  echo "== fuzzing"
  scripts/fuzz.sh
fi
