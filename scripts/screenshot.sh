#!/usr/bin/env bash
# Takes the picture of the main window shown in the README: builds the desktop program, starts it on a
# virtual display (Xvfb) on the demo site (simulated devices, the demo project open on the project page's
# IP node tab), and saves docs/screenshot.png. With a project file, that project is shown instead, without
# simulated devices.
#   scripts/screenshot.sh [PROJECT.pf]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${KVZ_BUILD_DIR:-build}
if [ $# -gt 0 ]; then site=("$1"); else site=(--demo); fi

cmake -S . -B "$build" -G Ninja -DKVZ_BUILD_GUI=ON >/dev/null
cmake --build "$build" -j 2 --target kv-zerevur
mkdir -p docs
# The program ends by itself once the picture is saved; the time limit only guards against a window that
# waits for an answer nobody can give on a virtual display.
timeout 120 xvfb-run -a -s "-screen 0 1400x1000x24" \
  "$build/bin/kv-zerevur" --screenshot docs/screenshot.png --screenshot-tab Page_IPNode "${site[@]}"
echo "saved docs/screenshot.png"
