#!/usr/bin/env bash
# Builds Pirum and starts it. Without a display it starts it on a private
# virtual display, saves a screenshot and prints where.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/pirum
fi

echo "No display found: starting Pirum on a private virtual display."
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
exec 3< <(Xvfb -displayfd 1 -noreset -nolisten tcp -screen 0 1024x600x24 2>/dev/null)
xvfb_pid=$!
read -r -t 10 display <&3
export DISPLAY=":$display"
trap 'kill "$pirum_pid" "$xvfb_pid" 2>/dev/null || true' EXIT
build/pirum &
pirum_pid=$!
for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Pirum$' > /dev/null 2>&1 && break
    sleep 0.1
done
sleep 0.5
shot="$work/pirum.png"
import -window root -crop 640x480+0+0 "$shot"
echo "Pirum is running on DISPLAY=$DISPLAY; screenshot: $shot"
echo "Press Ctrl+C to stop."
wait "$pirum_pid"
