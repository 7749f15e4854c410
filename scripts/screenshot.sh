#!/usr/bin/env bash
# Takes the pictures shown in the README: builds the desktop program, starts it on a virtual display (Xvfb)
# and saves the picture.
#   scripts/screenshot.sh                the demo site (simulated devices, demo project) on the project page's
#                                        IP node tab: docs/screenshot.png
#   scripts/screenshot.sh --node 3 --tab Page_Parameter --out docs/device-page.png
#                                        the page of IP node 3 on the demo site, which reads the type of its
#                                        simulated device and shows the matching library view
#   scripts/screenshot.sh --download     the all-resources download window part way through a download to
#                                        simulated devices that answer at their own pace: docs/download.png
#   scripts/screenshot.sh PROJECT.pf     that project instead of the demo site, without simulated devices
set -euo pipefail
cd "$(dirname "$0")/.."

build=${KVZ_BUILD_DIR:-build}
mode=page
node=""
tab=Page_IPNode
out=docs/screenshot.png
while [[ $# -gt 0 ]]; do
  case "$1" in
    --download) mode=download; out=docs/download.png; shift ;;
    --node) node=$2; shift 2 ;;
    --tab) tab=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) break ;;
  esac
done
if [[ $# -gt 0 ]]; then site=("$1"); else site=(--demo); fi

cmake -S . -B "$build" -G Ninja -DKVZ_BUILD_GUI=ON >/dev/null
cmake --build "$build" -j 2 --target kv-zerevur kvz-devsim
mkdir -p "$(dirname "$out")"

# The program ends by itself once the picture is saved; the time limit only guards against a window that
# waits for an answer nobody can give on a virtual display.
shoot() {
  timeout 120 xvfb-run -a -s "-screen 0 1400x1000x24" "$build/bin/kv-zerevur" --screenshot "$out" "$@"
}

if [[ $mode == page ]]; then
  args=(--screenshot-tab "$tab")
  [[ -n "$node" ]] && args+=(--screenshot-node "$node")
  shoot "${args[@]}" "${site[@]}"
  echo "saved $out"
  exit 0
fi

# The demo project's devices (127.0.10.N) answer from kvz-devsim at their own pace (one refuses a table), and
# the program runs beside them on 127.0.10.254.
devsim=""
trap '[[ -n "$devsim" ]] && kill "$devsim" 2>/dev/null || true' EXIT
"$build/bin/kvz-devsim" --device "127.0.10.1 count=3 delay=120@3002" --device "127.0.10.4 count=2 delay=250@3002" \
  --device "127.0.10.6 refuse=3@3001" --device "127.0.10.7 count=2 delay=60@3002" \
  --device "127.0.10.201 delay=200@3002" &
devsim=$!
sleep 1
shoot --bind 127.0.10.254 --screenshot-tab Page_Utility --screenshot-press Btn_DownloadAllRes,Btn_SelAll,Btn_Start \
  examples/Demo.pf
echo "saved $out"
