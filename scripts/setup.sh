#!/usr/bin/env bash
# Installs what is missing (Debian packages), configures and builds into build/.
# Safe to run again: it installs and rebuilds only what is needed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    # build and run
    cmake g++ make ccache qt6-base-dev libgl-dev libicu-dev fonts-ipafont-gothic
    # tests: a private X server, a window manager, a tray host and the X tools
    xvfb xauth openbox trayer xdotool xclip x11-utils imagemagick
    # desktop files checks and the Debian package
    desktop-file-utils appstream dpkg-dev file
    # the launcher icons, rendered from the drawing at build time
    librsvg2-bin
    # the benchmarks (bench/run.sh)
    libbenchmark-dev
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" > /dev/null
cmake --build build -j"$(nproc)"
