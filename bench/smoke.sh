#!/bin/sh
# Checks that the benchmarks still run, one short pass each. Measures nothing:
# the figures come from bench/run.sh.
# Usage: smoke.sh PIRUMBENCH PIRUM BARE_WINDOW MEMORY BARE_LABEL [HARNESS]
set -eu
"$1" --benchmark_min_time=0.001 > /dev/null
"$4" --mib 1 > /dev/null
if [ -n "${6:-}" ] && command -v Xvfb > /dev/null && command -v xdotool > /dev/null &&
    command -v xclip > /dev/null; then
    family=$(mktemp -d)
    trap 'rm -rf "$family"' EXIT
    "$1" --write-family="$family/family.ini" > /dev/null 2>&1
    "$6" --pirum "$2" --bare "$3" --label "$5" --runs 1 --copy-runs 1 --second-runs 1 \
        --warmups 0 --settle-ms 50 --family-settings "$family/family.ini" --large-runs 1 --echo-keys 2 > /dev/null
fi
