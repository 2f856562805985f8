#!/usr/bin/env bash
# A developer's tool, run by hand: builds the project with clang's source-based coverage
# in build-coverage (Debug, no benchmarks, no fuzz targets), runs every test with ctest,
# merges the profiles of every program and every loaded module, and prints the functions
# of the production code (not tests, not test helpers of a testing/ folder, not
# third-party code) that never ran, demangled, with their file and line. CAL_JOBS sets the
# parallel jobs of the build and of ctest. Ends with status 0 whatever the list holds: a
# function at 0 is information, not a failure.
#
#   scripts/coverage.sh            build, test, list the functions at 0
#   COVERAGE_REPORT=1 scripts/coverage.sh   also print llvm-cov's per-file table
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
set_parallel_jobs
for tool in clang clang++ llvm-profdata llvm-cov llvm-cxxfilt python3; do
  command -v "$tool" >/dev/null || { echo "${0##*/}: $tool is needed" >&2; exit 2; }
done
root=$(pwd)
build="$root/build-coverage"
profiles="$build/profiles"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The modules are linked with a version script, hidden visibility and --exclude-libs, so
# each .so carries its own copy of the profile runtime (the module linker flags) and writes
# its own profile when it is unloaded or the program ends.
flags="-fprofile-instr-generate -fcoverage-mapping"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCAL_BENCH=OFF \
  -DCAL_FUZZ=OFF -DCAL_SANITIZE=OFF -DCAL_WERROR=ON "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate \
  -DCMAKE_SHARED_LINKER_FLAGS=-fprofile-instr-generate \
  -DCMAKE_MODULE_LINKER_FLAGS=-fprofile-instr-generate >/dev/null
cmake --build "$build" -j"$jobs"

rm -rf "$profiles"
mkdir -p "$profiles"
# %m tells the binaries apart (each program and each .so writes its own file), %p the
# processes: the tests start calhost and load the modules many times over.
test_status=0
LLVM_PROFILE_FILE="$profiles/%m-%p.profraw" \
  ctest --test-dir "$build" -j"$jobs" --output-on-failure || test_status=$?
if [ "$test_status" -ne 0 ]; then
  echo "${0##*/}: some tests failed; the list below counts what ran anyway" >&2
fi
shopt -s nullglob
raw=("$profiles"/*.profraw)
[ ${#raw[@]} -gt 0 ] || { echo "${0##*/}: no profile was written" >&2; exit 1; }
llvm-profdata merge -sparse -o "$build/coverage.profdata" "${raw[@]}"

# Every instrumented binary: the test programs, calhost, every module and test module.
objects=()
while IFS= read -r file; do
  if llvm-objdump --section-headers "$file" 2>/dev/null | grep -q '__llvm_covmap'; then
    objects+=("$file")
  fi
done < <(find "$build" -path "$profiles" -prune -o -type f \( -perm -u+x -o -name '*.so' \) \
           ! -name '*.o' -print | sort)
[ ${#objects[@]} -gt 0 ] || { echo "${0##*/}: no instrumented binary found" >&2; exit 1; }
object_args=("${objects[0]}")
for object in "${objects[@]:1}"; do
  object_args+=(-object "$object")
done

# Production sources only: our folders, without tests, test helpers and the test tree.
ignore='(_test\.cpp$|/testing/|^'"$root"'/(tests|fuzz|bench|build[^/]*)/|^/usr/)'
if [ "${COVERAGE_REPORT:-0}" = 1 ]; then
  llvm-cov report -instr-profile="$build/coverage.profdata" -ignore-filename-regex="$ignore" \
    "${object_args[@]}"
fi
llvm-cov export -format=text -skip-expansions -instr-profile="$build/coverage.profdata" \
  -ignore-filename-regex="$ignore" "${object_args[@]}" >"$build/coverage.json"

python3 - "$build/coverage.json" "$root" "$ignore" >"$build/unrun.txt" <<'EOF'
import json, re, subprocess, sys
path, root, ignore = sys.argv[1], sys.argv[2], re.compile(sys.argv[3])
data = json.load(open(path))
rows, total = {}, {}
for export in data["data"]:
    for function in export["functions"]:
        files = function["filenames"]
        if not files or ignore.search(files[0]) or not files[0].startswith(root + "/"):
            continue
        # A static function's record is named "file:name"; the symbol is after the colon.
        name = function["name"].split(":")[-1]
        line = function["regions"][0][0] if function["regions"] else 0
        key = (files[0], line, name)
        total[key] = max(total.get(key, 0), function["count"])
names = sorted({key[2] for key in total})
demangled = subprocess.run(["llvm-cxxfilt"], input="\n".join(names), capture_output=True,
                           text=True, check=True).stdout.split("\n")
readable = dict(zip(names, demangled))
unrun = sorted(key for key, count in total.items() if count == 0)
for file, line, name in unrun:
    print(f"{file[len(root) + 1:]}:{line}: {readable.get(name, name)}")
print(f"{len(total) - len(unrun)} of {len(total)} production functions ran; {len(unrun)} did not",
      file=sys.stderr)
EOF
cat "$build/unrun.txt"
echo "(the list is in $build/unrun.txt; the merged profile in $build/coverage.profdata)"
exit 0
