#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once normally and once under
# AddressSanitizer and UndefinedBehaviorSanitizer; builds (without running the tests
# again) a Release configuration with GCC and one with Clang; then runs the fuzz targets
# for a bounded time. Warnings are errors in every configuration here.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/jobs.sh
source scripts/deps.sh
# At most 4 parallel jobs unless CAL_JOBS says otherwise: the machine may be shared.
set_parallel_jobs
install_dependencies
# ccache, when it is installed, keeps a second run short.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
configure() {  # configure DIR CMAKE-ARGUMENTS...
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCAL_WERROR=ON "${launcher[@]}" "$@" >/dev/null
}

echo "== build (RelWithDebInfo)"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== build (address and undefined-behaviour sanitizers)"
configure build-san -DCMAKE_BUILD_TYPE=Debug -DCAL_SANITIZE=ON -DCAL_BENCH=OFF
cmake --build build-san -j"$jobs"
echo "== tests under sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-san --output-on-failure -j"$jobs"

# The build matrix: Release with GCC, then Release with Clang, built in the background
# while the fuzzer runs (it keeps one core busy); each build's output goes to its log.
matrix_build() {  # matrix_build DIR C-COMPILER C++-COMPILER
  mkdir -p "$1"
  CC=$2 CXX=$3 configure "$1" -DCMAKE_BUILD_TYPE=Release >"$1/matrix.log" 2>&1 &&
    cmake --build "$1" -j"$jobs" >>"$1/matrix.log" 2>&1
}
matrix=(build-release-gcc gcc g++ build-release-clang clang clang++)
echo "== build matrix in the background: Release with GCC (build-release-gcc), with Clang (build-release-clang)"
matrix_status_file=$(mktemp)
(
  for ((i = 0; i < ${#matrix[@]}; i += 3)); do
    matrix_build "${matrix[i]}" "${matrix[i + 1]}" "${matrix[i + 2]}" || { echo "${matrix[i]}"; exit 1; }
  done
) >"$matrix_status_file" &
matrix_pid=$!
trap 'kill "$matrix_pid" 2>/dev/null || true; rm -f "$matrix_status_file"' EXIT

fuzz_status=0
if [ -x scripts/fuzz.sh ]; then
  echo "== fuzzing"
  scripts/fuzz.sh || fuzz_status=$?
fi

matrix_status=0
wait "$matrix_pid" || matrix_status=$?
if [ "$matrix_status" -ne 0 ]; then
  failed=$(cat "$matrix_status_file")
  echo "== build matrix: the build in ${failed:-?} failed" >&2
  [ -n "$failed" ] && tail -60 "$failed/matrix.log" >&2
else
  echo "== build matrix: Release with GCC and with Clang built"
fi
[ "$fuzz_status" -eq 0 ] && [ "$matrix_status" -eq 0 ]
