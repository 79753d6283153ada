#!/usr/bin/env bash
# Builds in release mode into build-bench/, runs every benchmark, prints the
# table and writes it to bench/RESULTS.md with the date and the CPU. Whatever
# follows the notes line in RESULTS.md is kept.
# Knobs: FILL_RUNS (whole-form fills in chromium, 15), RUNS (start-up runs of each program, 20), LARGE_RUNS (start-up runs
# with long histories, 10), SECOND_RUNS (second starts, 20), COPY_RUNS (20), REPETITIONS (of each in-process
# benchmark, 5), ECHO_KEYS (keys timed alone before the save's, 20), CORES
# (the CPUs everything runs on, `taskset -c` style: 0-1, two cores, as the
# goals are set for; on a two-core machine all of them).
set -euo pipefail
cd "$(dirname "$0")/.."

# What the benchmarks need beyond the build: set-up installs it.
if ! command -v Xvfb > /dev/null || ! command -v xdotool > /dev/null ||
    ! command -v xclip > /dev/null || ! ls /usr/lib/*/cmake/benchmark > /dev/null 2>&1; then
    scripts/setup.sh
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build-bench -j"$(nproc)" --target pirum pirumphoneplan bare_window bare_label pirumbench pirumharness pirummemory \
    pirum-browser-host browser_fill

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
load=$(cut -d' ' -f1-3 /proc/loadavg)
cores=${CORES:-0-1}
pin=(taskset -c "$cores")

"${pin[@]}" build-bench/bench/pirumbench --benchmark_repetitions="${REPETITIONS:-5}" \
    --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true \
    --summary="$out/inproc.md"
build-bench/bench/pirumbench --write-settings="$out/large.ini"
build-bench/bench/pirumbench --write-family="$out/family.ini"
"${pin[@]}" build-bench/bench/pirumharness --pirum build-bench/pirum --bare build-bench/bench/bare_window \
    --label build-bench/bench/bare_label --runs "${RUNS:-20}" --second-runs "${SECOND_RUNS:-20}" --copy-runs "${COPY_RUNS:-20}" --large-settings "$out/large.ini" \
    --family-settings "$out/family.ini" --echo-keys "${ECHO_KEYS:-20}" --large-runs "${LARGE_RUNS:-10}" --out "$out/whole.md" > /dev/null
"${pin[@]}" build-bench/bench/pirummemory --out "$out/memory.md" > /dev/null
# The whole-form fill in a real browser, when there is one.
touch "$out/fill.md"
if command -v chromium > /dev/null; then
    "${pin[@]}" build-bench/bench/browser_fill --runs "${FILL_RUNS:-15}" --out "$out/fill.md" > /dev/null
fi

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)
qt=$(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || echo unknown)
notes='<!-- Notes below this line are kept when bench/run.sh writes this file again. -->'
{
    echo "# Benchmark results"
    echo
    echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') on $cpu ($(nproc) cores), load average" \
        "before the run $load; run on CPUs $cores (\`taskset -c\`); Qt $qt; release build" \
        "(\`bench/run.sh\`)."
    echo
    cat "$out/whole.md"
    echo
    cat "$out/inproc.md"
    echo
    cat "$out/memory.md"
    echo
    cat "$out/fill.md"
} > "$out/table.md"
cat "$out/table.md"
{
    cat "$out/table.md"
    echo
    echo "$notes"
    if [ -f bench/RESULTS.md ]; then
        awk -v m="$notes" 'kept { print } $0 == m { kept = 1 }' bench/RESULTS.md
    fi
} > "$out/RESULTS.md"
cp "$out/RESULTS.md" bench/RESULTS.md
echo
echo "Written to bench/RESULTS.md"
