#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a bounded time
# (FUZZ_SECONDS, 50 by default); CAL_JOBS sets the build's parallel jobs. Fails on any
# finding (a crash, a sanitizer report, or a fault the host caught) and prints the final
# coverage figures.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-50}"
jobs=${CAL_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAL_FUZZ=ON \
  -DCAL_BENCH=OFF -DCAL_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j"$jobs" --target interval_fuzz
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The seed corpus comes from the target's own table of functions and example calls.
CAL_FUZZ_WRITE_SEEDS="$work/corpus" build-fuzz/fuzz/interval_fuzz
echo "fuzzing interval_fuzz for ${seconds}s"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build-fuzz/fuzz/interval_fuzz -max_total_time="$seconds" -max_len=4400 -len_control=200 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" 2>"$work/log" || {
    tail -60 "$work/log" >&2
    echo "interval_fuzz found a problem" >&2
    exit 1
  }
# The last status line holds the coverage: edges (cov), features (ft) and the corpus.
done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/log" | tail -1)
echo "interval_fuzz coverage: ${done_line:-no final status line}"
grep -E '^stat::' "$work/log" || true

# The event shapes: random attributes, pulses, members and axes with guard cells. Starts
# from an empty corpus; a finding aborts.
cmake --build build-fuzz -j"$jobs" --target event_shapes_fuzz
mkdir -p "$work/shapes"
echo "fuzzing event_shapes_fuzz for ${seconds}s"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build-fuzz/fuzz/event_shapes_fuzz -max_total_time="$seconds" -max_len=256 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/shapes" 2>"$work/shapes.log" || {
    tail -60 "$work/shapes.log" >&2
    echo "event_shapes_fuzz found a problem" >&2
    exit 1
  }
done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/shapes.log" | tail -1)
echo "event_shapes_fuzz coverage: ${done_line:-no final status line}"
