#!/bin/sh
# Checks that the benchmarks still run, one short pass each. Measures nothing:
# the figures come from bench/run.sh.
# Usage: smoke.sh PIRUMBENCH PIRUM BARE_WINDOW MEMORY [HARNESS]
set -eu
"$1" --benchmark_min_time=0.001 > /dev/null
"$4" --mib 1 > /dev/null
if [ -n "${5:-}" ] && command -v Xvfb > /dev/null && command -v xdotool > /dev/null &&
    command -v xclip > /dev/null; then
    "$5" --pirum "$2" --bare "$3" --runs 1 --copy-runs 1 --warmups 0 --settle-ms 50 > /dev/null
fi
