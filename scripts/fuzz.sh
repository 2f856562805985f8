#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a bounded time
# (FUZZ_SECONDS, 50 by default); CAL_JOBS sets the build's parallel jobs. Fails on any
# finding (a crash, a sanitizer report, or a fault the host caught) and prints the final
# coverage figures.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-50}"
source scripts/jobs.sh
set_parallel_jobs
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAL_FUZZ=ON \
  -DCAL_BENCH=OFF -DCAL_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j"$jobs" --target interval_fuzz event_shapes_fuzz predefined_events_fuzz \
  event_data_sets_fuzz event_evaluation_fuzz event_writer_fuzz statements_fuzz output_tables_fuzz \
  scratch_files_fuzz
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# fuzz_target NAME CORPUS [libFuzzer options...]: runs one target for the time allowed,
# fails showing the end of its log on a finding, then prints its coverage (the last status
# line: edges (cov), features (ft) and the corpus) and libFuzzer's final statistics.
fuzz_target() {
  local name=$1 corpus=$2
  shift 2
  echo "fuzzing $name for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-fuzz/fuzz/$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/" "$@" "$corpus" 2>"$work/$name.log" || {
      tail -60 "$work/$name.log" >&2
      echo "$name found a problem" >&2
      exit 1
    }
  local done_line
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$name.log" | tail -1)
  echo "$name coverage: ${done_line:-no final status line}"
  grep -E '^stat::' "$work/$name.log" || true
}

# The seed corpus comes from the target's own table of functions and example calls.
CAL_FUZZ_WRITE_SEEDS="$work/corpus" build-fuzz/fuzz/interval_fuzz
fuzz_target interval_fuzz "$work/corpus" -max_len=4400 -len_control=200

# The event shapes: random attributes, pulses, members and axes with guard cells. Starts
# from an empty corpus; a finding aborts.
mkdir -p "$work/shapes"
fuzz_target event_shapes_fuzz "$work/shapes" -max_len=256

# Predefined names, groups and PREDEFCOMP events over random sets; a finding aborts.
mkdir -p "$work/predefined"
fuzz_target predefined_events_fuzz "$work/predefined" -max_len=512

# Event data sets: CSV bytes through both readers, from a few seeds of every class and
# unit of timing.
CAL_FUZZ_WRITE_SEEDS="$work/eventds" build-fuzz/fuzz/event_data_sets_fuzz
fuzz_target event_data_sets_fuzz "$work/eventds" -max_len=2048

# Events of every class evaluated over random sets and axes; a finding aborts.
mkdir -p "$work/evaluation"
fuzz_target event_evaluation_fuzz "$work/evaluation" -max_len=512

# Random event sets (any group order, spacing and kind of timing) written to WORK and read
# back by both readers: the same occurrences, nothing left open.
mkdir -p "$work/writer"
fuzz_target event_writer_fuzz "$work/writer" -max_len=512

# Statement chains and parser actions through both drivers; a finding aborts.
mkdir -p "$work/statements"
fuzz_target statements_fuzz "$work/statements" -max_len=1024

# The dummy tables' row callback over random inputs, fill modes and axes; a finding aborts.
mkdir -p "$work/output_tables"
fuzz_target output_tables_fuzz "$work/output_tables" -max_len=512 -len_control=20

# Random matrices through the scratch files and back into a view, with injected failures.
mkdir -p "$work/scratch"
fuzz_target scratch_files_fuzz "$work/scratch" -max_len=256
