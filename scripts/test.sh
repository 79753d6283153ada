#!/usr/bin/env bash
# Builds Pirum and runs every test (unit, widget and end-to-end) through ctest.
# The end-to-end tests start their own private X servers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cd build
ctest --output-on-failure -j2 "$@"
