#!/usr/bin/env bash
# Installs what is missing (Debian packages), configures and builds into build/.
# Safe to run again: it installs and rebuilds only what is needed.
#   scripts/setup.sh        everything: the program, the tests, the benchmarks
#   scripts/setup.sh run    only what building and running the program needs
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-test}

packages=(
    # build and run; Qt's own Japanese texts (the text fields' context menu); the paste's keys (XTest)
    cmake g++ make ccache qt6-base-dev libgl-dev libxcb1-dev pkgconf libicu-dev zlib1g-dev libphonenumber-dev fonts-ipafont-gothic qt6-translations-l10n libxtst-dev
)
if [ "$mode" = run ]; then
    # without a display the program starts on a private one, with a screenshot
    [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || packages+=(xvfb xauth xdotool imagemagick)
else
    packages+=(
        # tests: a private X server, a window manager, a tray host and the X tools
        xvfb xauth openbox trayer xdotool xclip x11-utils imagemagick
        # tests: Japanese input methods and a Wayland session with XWayland
        dbus dbus-bin fcitx5 fcitx5-mozc fcitx5-frontend-qt6 ibus ibus-anthy libglib2.0-bin
        mutter xwayland qt6-wayland
        # tests: a real browser with an entry form, and its input-method frontend
        chromium fcitx5-frontend-gtk3
        # tests: the same form in Debian's other browser (driven by npm's web-ext)
        firefox-esr
        # tests: the list of personal names that splits names written without a space
        mecab-ipadic
        # desktop files checks and the Debian package
        desktop-file-utils appstream dpkg-dev file
        # the launcher icons, rendered from the drawing at build time
        librsvg2-bin
        # the benchmarks (bench/run.sh)
        libbenchmark-dev
        # the layout check of the sources (cmake --build build --target format-check)
        clang-format
        # CPU load beside the end-to-end tests, in rounds:
        #   stress-ng --cpu 2 & (cd build && ctest -L e2e -j3)
        stress-ng
    )
fi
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

if [ "$mode" = run ]; then
    # A first build leaves the tests out; a build folder that has them keeps them.
    options=()
    [ -f build/CMakeCache.txt ] || options=(-DPIRUM_BUILD_TESTS=OFF)
    cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${options[@]}" > /dev/null
    cmake --build build -j"$(nproc)" --target pirum pirum-browser-host
else
    # PIRUM_WERROR=ON (CI sets it) turns warnings into errors.
    cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DPIRUM_BUILD_TESTS=ON \
        -DPIRUM_WERROR="${PIRUM_WERROR:-OFF}" > /dev/null
    cmake --build build -j"$(nproc)"
fi
