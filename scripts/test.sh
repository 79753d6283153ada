#!/usr/bin/env bash
# Builds Pirum and runs every test (unit, widget and end-to-end) through ctest.
# The end-to-end tests start their own private X servers. With arguments, they
# go to ctest (e.g. -R name) and only that run is made.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The whole run also checks that the sources are laid out as .clang-format
# says (`cmake --build build --target format` does that layout).
[ $# -gt 0 ] || cmake --build build --target format-check
# A failure here still lets the sanitizer run below find what it finds; the
# script fails at its end.
status=0
# The end-to-end tests mostly wait for their X servers: as many at once as
# there are cores, two at least.
jobs=$(( $(nproc) > 2 ? $(nproc) : 2 ))
(cd build && ctest --output-on-failure -j"$jobs" "$@") || status=$?

# The whole suite also runs the unit and widget tests once more under
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer, in a build
# tree of their own: a memory fault, undefined behaviour or a leak there fails
# the run.
[ $# -eq 0 ] || exit $status
# Warnings are not errors here: the sanitizers' checks make GCC warn falsely
# (array bounds in Qt's own headers); the normal build above holds that line.
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIRUM_WERROR=OFF \
    -DPIRUM_SANITIZE=ON > /dev/null
# The installed-files test checks install rules, not code: it stays out.
labels='^(unit|widget)$'
skip='desktopfiles'
mapfile -t targets < <(cd build-san && ctest -N -L "$labels" -E "$skip" | sed -n 's/^ *Test *#[0-9]*: //p')
cmake --build build-san -j"$(nproc)" --target "${targets[@]}"
# ctest gives the tests the sanitizers' options (PIRUM_SANITIZE).
(cd build-san && ctest --output-on-failure -j"$jobs" -L "$labels" -E "$skip") || status=$?
exit $status
