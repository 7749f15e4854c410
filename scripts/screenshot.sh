#!/usr/bin/env bash
# Takes the pictures shown in the README: builds the desktop program, starts it on a virtual display (Xvfb)
# with the demo project open, and saves the picture.
#   scripts/screenshot.sh [PROJECT.pf]              the main window on the IP node tab: docs/screenshot.png
#   scripts/screenshot.sh --download [PROJECT.pf]   the all-resources download window part way through a
#                                                   download to simulated devices: docs/download.png
set -euo pipefail
cd "$(dirname "$0")/.."

build=${KVZ_BUILD_DIR:-build}
mode=main
if [[ ${1:-} == --download ]]; then
  mode=download
  shift
fi
project=${1:-examples/Demo.pf}

cmake -S . -B "$build" -G Ninja -DKVZ_BUILD_GUI=ON >/dev/null
cmake --build "$build" -j 2 --target kv-zerevur kvz-devsim
mkdir -p docs

# The program ends by itself once the picture is saved; the time limit only guards against a window that
# waits for an answer nobody can give on a virtual display.
shoot() {
  timeout 120 xvfb-run -a -s "-screen 0 1400x1000x24" "$build/bin/kv-zerevur" "$@"
}

if [[ $mode == main ]]; then
  shoot --screenshot docs/screenshot.png --screenshot-tab Page_IPNode "$project"
  echo "saved docs/screenshot.png"
  exit 0
fi

# The project's devices move onto loopback addresses 127.0.10.N, where simulated devices answer at their
# own pace (one refuses a table), and the program runs beside them on 127.0.10.254.
work=$(mktemp -d)
trap 'kill "$devsim" 2>/dev/null || true; rm -rf "$work"' EXIT
sed -E 's/IP="192\.168\.10\.([0-9]+)"/IP="127.0.10.\1"/g' "$project" >"$work/Demo.pf"
"$build/bin/kvz-devsim" --device "127.0.10.1 count=3 delay=120@3002" --device "127.0.10.4 count=2 delay=250@3002" \
  --device "127.0.10.6 refuse=3@3001" --device "127.0.10.7 count=2 delay=60@3002" \
  --device "127.0.10.201 delay=200@3002" &
devsim=$!
sleep 1
shoot --bind 127.0.10.254 --screenshot docs/download.png --screenshot-tab Page_Utility \
  --screenshot-press Btn_DownloadAllRes,Btn_SelAll,Btn_Start "$work/Demo.pf"
echo "saved docs/download.png"
