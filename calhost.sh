#!/usr/bin/env bash
# Builds the command-line host and the modules when needed, then runs one or more calls:
#   ./calhost.sh 'INTSHIFT("MONTH3.2")'
# It builds in build/ when build/ is a plain build (RelWithDebInfo or Release, without
# sanitizers or fuzzing), as ./test.sh leaves it; a build/ configured any other way is
# left alone and build-calhost/ is used instead. CAL_JOBS sets the parallel jobs. A failed
# build shows the end of its log and exits with 4.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/scripts/deps.sh"
install_dependencies >&2

jobs=${CAL_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}

# The value of a cache entry of a configured build folder (empty when unset).
cache_value() {  # cache_value DIR NAME
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt" 2>/dev/null | head -1
}

# Whether DIR holds a configuration calhost can use: from these sources, a plain build.
usable() {  # usable DIR
  [ -f "$1/CMakeCache.txt" ] || return 1
  [ "$(cache_value "$1" CMAKE_HOME_DIRECTORY)" = "$here" ] || return 1
  case "$(cache_value "$1" CMAKE_BUILD_TYPE)" in RelWithDebInfo | Release) ;; *) return 1 ;; esac
  [ "$(cache_value "$1" CAL_SANITIZE)" != ON ] && [ "$(cache_value "$1" CAL_FUZZ)" != ON ]
}

dir="$here/build"
if [ -f "$dir/CMakeCache.txt" ] && ! usable "$dir"; then
  dir="$here/build-calhost"
  if [ -f "$dir/CMakeCache.txt" ] && ! usable "$dir"; then
    echo "calhost.sh: build/ and build-calhost/ are configured for something else; remove build-calhost/" >&2
    exit 4
  fi
fi

# Whether anything calhost is built from is newer than calhost itself.
stale() {
  local program="$dir/tools/calhost"
  [ -x "$program" ] || return 0
  [ -n "$(find "$here" \( -path "$here/build*" -o -name .git \) -prune -o \
            \( -name '*.cpp' -o -name '*.h' -o -name '*.def' -o -name '*.S' -o -name '*.map' \
               -o -name CMakeLists.txt -o -name '*.cmake' \) -newer "$program" -print -quit)" ]
}

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if [ ! -f "$dir/CMakeCache.txt" ] || stale; then
  echo "calhost.sh: building calhost and the modules in ${dir#"$here"/}/ with $jobs jobs (the first build takes a few minutes)" >&2
fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log" 2>&1 || { cat "$log" >&2; exit 4; }
fi
cmake --build "$dir" -j"$jobs" --target calhost_all >"$log" 2>&1 || { tail -40 "$log" >&2; exit 4; }
rm -f "$log"
trap - EXIT
exec "$dir/tools/calhost" "$@"
