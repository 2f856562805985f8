#!/usr/bin/env bash
# Builds the command-line host and the modules when needed, then runs one or more calls:
#   ./calhost.sh 'INTSHIFT("MONTH3.2")'
# It builds in build/ when build/ is a plain build (RelWithDebInfo or Release, without
# sanitizers or fuzzing), as ./test.sh leaves it; a build/ configured any other way is
# left alone and build-calhost/ is used instead. CALHOST_BUILD_DIR names another build
# folder, taken as it is configured. CAL_JOBS sets the parallel jobs (1 to 256).
#
# When no source of calhost or of a module it loads changed since its last build, it runs
# calhost at once: no package check, no build. Otherwise it builds (installing missing
# packages first when the build folder is new, or when the build fails for want of one);
# a failed build shows the end of its log and exits with 4.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/scripts/jobs.sh"
set_parallel_jobs

# Whether DIR holds a configuration calhost can use: from these sources, a plain build
# (RelWithDebInfo or Release, without sanitizers or fuzzing). One read of the cache.
usable() {  # usable DIR
  [ -f "$1/CMakeCache.txt" ] || return 1
  awk -v home="$here" '
    { split($0, entry, "="); sub(/^[^=]*=/, ""); sub(/:[A-Z]*$/, "", entry[1]) }
    entry[1] == "CMAKE_HOME_DIRECTORY" { same_home = ($0 == home) }
    entry[1] == "CMAKE_BUILD_TYPE" { plain_type = ($0 == "RelWithDebInfo" || $0 == "Release") }
    (entry[1] == "CAL_SANITIZE" || entry[1] == "CAL_FUZZ") && $0 == "ON" { instrumented = 1 }
    END { exit !(same_home && plain_type && !instrumented) }' "$1/CMakeCache.txt"
}

if [ -n "${CALHOST_BUILD_DIR:-}" ]; then
  dir="$(mkdir -p "$CALHOST_BUILD_DIR" && cd "$CALHOST_BUILD_DIR" && pwd)"
else
  dir="$here/build"
  if [ -f "$dir/CMakeCache.txt" ] && ! usable "$dir"; then
    dir="$here/build-calhost"
    if [ -f "$dir/CMakeCache.txt" ] && ! usable "$dir"; then
      echo "calhost.sh: build/ and build-calhost/ are configured for something else; remove build-calhost/" >&2
      exit 4
    fi
  fi
fi
program="$dir/tools/calhost"
# Made when a build through this script starts, and kept when it succeeds: a source newer
# than it was changed after the last build began.
stamp="$dir/calhost.stamp"

# Whether calhost and every module it loads are built from the sources as they are: the
# sources of the host, calhost, the frame, the interval and event engines and the modules
# (their tests, the benchmarks and the fuzz targets are not among them). A folder counts
# too, so that a source added or removed is seen.
up_to_date() {
  [ -x "$program" ] && [ -f "$stamp" ] || return 1
  local changed
  changed=$(find "$here/CMakeLists.txt" "$here/cmake" "$here/frame" "$here/interval" "$here/events" \
                 "$here/modules" "$here/host" "$here/tools" \
                 \( -name testing -o -name '*_test.cpp' -o -name '.*' \) -prune -o \
                 -newer "$stamp" -print -quit)
  [ -z "$changed" ]
}

if up_to_date; then
  exec "$program" "$@"
fi

log="$(mktemp)"
trap 'rm -f "$log" "${new_stamp:-}"' EXIT
# Configures the folder when it is new and builds calhost with every module; the output
# goes to the log.
build() {
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log" 2>&1 || return 1
  fi
  cmake --build "$dir" -j"$jobs" --target calhost_all >>"$log" 2>&1
}

echo "calhost.sh: building calhost and the modules in ${dir#"$here"/}/ with $jobs jobs (the first build takes a few minutes)" >&2
source "$here/scripts/deps.sh"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  install_dependencies >&2 || exit 4
fi
mkdir -p "$dir"
new_stamp="$(mktemp "$dir/calhost.stamp.XXXXXX")"
if ! build; then
  # A package removed since the folder was configured fails the build too: install what
  # is missing and try once more.
  if [ -z "$(missing_dependencies)" ] || ! install_dependencies >&2 || ! build; then
    tail -40 "$log" >&2
    exit 4
  fi
fi
mv -f "$new_stamp" "$stamp"
rm -f "$log"
trap - EXIT
exec "$program" "$@"
