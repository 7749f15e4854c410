#!/usr/bin/env bash
# Takes the pictures of the main window shown in the README: builds the desktop program, starts it on a
# virtual display (Xvfb) with a project open on the page and tab asked for, and saves the picture.
#   scripts/screenshot.sh [--node NODEID] [--tab NAME] [--out FILE] [PROJECT.pf]
# Without options: the demo project's project page on its IP node tab, saved as docs/screenshot.png.
# With --node the page of that IP node is shown; its device then runs in kvz-devsim on 127.0.9.2 (the
# project is copied with the node's address changed to it), so the page reads the device's type and shows
# the matching library view, as it would on site:
#   scripts/screenshot.sh --node 3 --tab Page_Parameter --out docs/device-page.png
set -euo pipefail
cd "$(dirname "$0")/.."

build=${KVZ_BUILD_DIR:-build}
node=""
tab=Page_IPNode
out=docs/screenshot.png
while [[ $# -gt 0 ]]; do
  case "$1" in
    --node) node=$2; shift 2 ;;
    --tab) tab=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) break ;;
  esac
done
project=${1:-examples/Demo.pf}

cmake -S . -B "$build" -G Ninja -DKVZ_BUILD_GUI=ON >/dev/null
cmake --build "$build" -j 2 --target kv-zerevur kvz-devsim
mkdir -p "$(dirname "$out")"

args=(--screenshot "$out" --screenshot-tab "$tab")
if [[ -n "$node" ]]; then
  work=$(mktemp -d)
  sim_pid=""
  trap '[[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
  sed -E "s/(NodeID=\"$node\" IP=\")[^\"]*/\\1127.0.9.2/" "$project" >"$work/$(basename "$project")"
  project="$work/$(basename "$project")"
  "$build/bin/kvz-devsim" --device "127.0.9.2 type=KVZ-IPG200" &
  sim_pid=$!
  args+=(--screenshot-node "$node" --bind 127.0.9.1)
fi
# The program ends by itself once the picture is saved; the time limit only guards against a window that
# waits for an answer nobody can give on a virtual display.
timeout 120 xvfb-run -a -s "-screen 0 1400x1000x24" "$build/bin/kv-zerevur" "${args[@]}" "$project"
echo "saved $out"
