#!/bin/sh
# Runs the floor, every function through the host and every callback alone (with the
# custom-interval calls and the period search on tables of every size) in one run,
# and prints each median (CPU time) as a ratio to the floor's median of that run.
# Usage: bench/ratios.sh [build dir] [extra benchmark options]
# Fails, printing why, when a benchmark failed (one that timed a rejected call).
build=${1:-build}
[ $# -gt 0 ] && shift
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
if ! "$build/bench/cal_bench" --benchmark_filter='^BM_(Floor|Host/|Callback/|CustomSearch/)' \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv "$@" >"$out" 2>"$err"; then
  grep -h ',true,' "$out" >&2  # the rows of failed benchmarks, with their messages
  tail -5 "$err" >&2
  exit 1
fi
awk -F, '
    /_median"?,/ {
        # Names may hold commas, so the fields are counted from the end; cpu_time is the
        # sixth from last.
        name = $1
        for (i = 2; i <= NF - 9; ++i) name = name "," $i
        gsub(/"/, "", name); sub(/_median$/, "", name)
        names[++n] = name; ns[name] = $(NF - 6)
        if (name == "BM_Floor") floor = $(NF - 6)
    }
    END {
        if (floor == 0) { print "no floor measured" > "/dev/stderr"; exit 1 }
        printf "%-50s %10s %8s\n", "benchmark", "ns", "x floor"
        for (i = 1; i <= n; ++i)
            printf "%-50s %10.1f %8.1f\n", names[i], ns[names[i]], ns[names[i]] / floor
    }' "$out"
