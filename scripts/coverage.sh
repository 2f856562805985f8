#!/usr/bin/env bash
# A developer's tool, run by hand: builds the project with clang's source-based coverage
# in build-coverage (Debug, no benchmarks, no fuzz targets), runs every test with ctest,
# merges the profiles of every program and every loaded module, and prints the functions
# of the production code (not tests, not test helpers of a testing/ folder, not
# third-party code) that never ran, demangled, with their file and line. CAL_JOBS sets the
# parallel jobs of the build and of ctest. Ends with status 0 whatever the list holds: a
# function at 0 is information, not a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
set_parallel_jobs
for tool in clang clang++ llvm-profdata llvm-cov llvm-cxxfilt llvm-objdump python3; do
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

# The paths in the coverage mapping are as the compiler saw them (relative to the build
# folder when ccache rewrites them), so they are normalized before they are sorted out:
# production sources are ours, not tests, test helpers of a testing/ folder, the end-to-end
# tests, fuzz targets or benchmarks. A function compiled into several binaries (a header's
# inline function, the frame in every module) counts as run when any of them ran it.
llvm-cov export -format=text -skip-expansions -instr-profile="$build/coverage.profdata" \
  "${object_args[@]}" >"$build/coverage.json" 2>"$build/llvm-cov.log"

python3 - "$build/coverage.json" "$root" >"$build/unrun.txt" <<'EOF_PY'
import json, os, re, subprocess, sys
path, root = sys.argv[1], sys.argv[2]
test_code = re.compile(r"(_test\.cpp$|(^|/)testing/|^(tests|fuzz|bench)/)")
data = json.load(open(path))
total = {}
for export in data["data"]:
    for function in export["functions"]:
        files = function["filenames"]
        if not files:
            continue
        source = os.path.normpath(files[0])
        if not source.startswith(root + "/"):
            continue  # the standard library, GoogleTest
        source = source[len(root) + 1:]
        if source.startswith("build") or test_code.search(source):
            continue
        # A static function's record is named "file:name"; the symbol is after the colon.
        name = function["name"].split(":")[-1]
        line = function["regions"][0][0] if function["regions"] else 0
        key = (source, line, name)
        total[key] = max(total.get(key, 0), function["count"])
names = sorted({key[2] for key in total})
demangled = subprocess.run(["llvm-cxxfilt"], input="\n".join(names), capture_output=True,
                           text=True, check=True).stdout.split("\n")
readable = dict(zip(names, demangled))
unrun = sorted(key for key, count in total.items() if count == 0)
# A template's instantiations share a line: the first three are named, the rest counted (the
# reference host's traps for services that no module calls are hundreds of them).
by_line = {}
for source, line, name in unrun:
    by_line.setdefault((source, line), []).append(readable.get(name, name))
for (source, line), functions in sorted(by_line.items()):
    for function in functions[:3]:
        print(f"{source}:{line}: {function}")
    if len(functions) > 3:
        print(f"{source}:{line}: ... and {len(functions) - 3} more instantiations")
print(f"{len(total) - len(unrun)} of {len(total)} production functions ran; {len(unrun)} did not",
      file=sys.stderr)
EOF_PY
cat "$build/unrun.txt"
echo "(the list is in $build/unrun.txt; the merged profile in $build/coverage.profdata)"
exit 0
