#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a bounded time.
# Fails on any finding (a crash, a sanitizer report, or a fault the host caught).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-50}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAL_FUZZ=ON \
  -DCAL_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target interval_fuzz
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
# Seeds: a byte that picks the target, then an argument text.
i=0
for seed in '\x00MONTH3.2' '\x01MONTH3.2' '\x02QTR\xffL' '\x03WEEKDAY17W' '\x00DTWEEK.3' \
            '\x02WEEK\xffs' '\x01  R445QTR  ' '\x00SEMIYEAR2.6' '\x04QTR\xffMONTH' \
            '\x04WEEKDAY156W2\xffWEEKDAY167W2147483646' '\x04DTWEEKV\xffHOUR56.17' \
            '\x00FY2.2' '\x03odd' '\x02FY\xffl' '\x05\x07\x13\x28\x30\x32\x3c\xf5\x50\x40\x08\xfa\x01' \
            '\x05\x00EASTER\xff\x0e' '\x06\x01\x12\xffen' '\x07\x02\x12\xff\x07' \
            '\x09\x01CHRISTMAS\xff\x11\xff\x08' '\x0a\x00NEWYEAR\xff\x17\xff\x18' \
            '\x0c\x00\x1b\xff\x1b\xff\x1b\xff\x0e' '\x0d\x00MONTH\xff\x13' '\x0e\x00HOUR\xff\x0e' \
            '\x10dtweek.3' '\x10R445QTR2.5'; do
  printf "$seed" >"$work/corpus/seed$i"
  i=$((i + 1))
done
echo "fuzzing interval_fuzz for ${seconds}s"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build-fuzz/fuzz/interval_fuzz -max_total_time="$seconds" -max_len=64 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" 2>"$work/log" || {
    tail -60 "$work/log" >&2
    echo "interval_fuzz found a problem" >&2
    exit 1
  }
tail -12 "$work/log"
