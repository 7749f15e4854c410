#!/usr/bin/env bash
# Installs what is missing (Debian packages), builds, and then either starts the program or runs the
# whole test suite.
#   scripts/setup.sh start   build and start the program on the demo site (simulated devices)
#   scripts/setup.sh test    check the formatting, build and run every test, then the same core tests in
#                            an address/undefined-behaviour build with a short fuzzing run of every parser
#                            of outside input, and in a thread-sanitizer build; the installation and the
#                            Debian package are made once
# Works as root and, through sudo, as a normal user; packages already installed are skipped.
set -euo pipefail

mode=${1:-}
case "$mode" in
  start|test) ;;
  *) echo "usage: $0 start|test" >&2; exit 2 ;;
esac

cd "$(dirname "$0")/.."
jobs=$(nproc)

packages=(cmake ninja-build g++ pkg-config qt6-base-dev libpugixml-dev libzip-dev libcli11-dev
          libgtest-dev libgmock-dev libbenchmark-dev clang clang-format libclang-rt-14-dev iproute2 xvfb xauth)

install_missing_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure_and_build() {  # folder, cmake options...
  local folder=$1
  shift
  cmake -S . -B "$folder" -G Ninja "$@" >/dev/null
  cmake --build "$folder" -j "$jobs"
}

run_fuzz_targets() {  # each target briefly, starting from its committed corpus
  shopt -s nullglob
  local target name corpus
  for target in build-check/bin/fuzz_*; do
    name=$(basename "$target")
    corpus=fuzz/corpus/${name#fuzz_}
    mkdir -p "build-check/fuzz-work/$name"
    echo "fuzzing $name"
    "$target" -max_total_time="${KVZ_FUZZ_SECONDS:-10}" -rss_limit_mb=2048 -print_final_stats=0 \
      "build-check/fuzz-work/$name" $( [ -d "$corpus" ] && echo "$corpus" ) 2>"build-check/fuzz-work/$name.log" ||
      { tail -n 40 "build-check/fuzz-work/$name.log"; return 1; }
  done
}

install_missing_packages

if [ "$mode" = start ]; then
  configure_and_build build -DKVZ_BUILD_BENCH=ON
  exec build/bin/kv-zerevur --demo
fi

# Every C++ file follows .clang-format (checked where the tree is a git checkout).
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
fi

# The full build (program, tests, benchmarks compiled but not run) and its tests.
configure_and_build build -DKVZ_BUILD_BENCH=ON
QT_QPA_PLATFORM=offscreen ctest --test-dir build -j "$jobs" --output-on-failure

# The installation under a temporary prefix: kvz runs from there and finds the installed library; then the
# Debian package.
prefix=$(mktemp -d)
cmake --install build --prefix "$prefix" >/dev/null
"$prefix/bin/kvz" --version
"$prefix/bin/kvz" info "$prefix/share/kv-zerevur/examples/Demo.pf" >/dev/null
"$prefix/bin/kvz" lib list >"$prefix/library.txt"
grep -q KVZ-IPG200 "$prefix/library.txt"
rm -rf "$prefix"
(cd build && cpack -G DEB >/dev/null && ls ./*.deb)

# The checked build: clang with address and undefined-behaviour sanitizers, core tests and fuzz targets.
CXX=clang++ configure_and_build build-check -DKVZ_BUILD_GUI=OFF -DKVZ_SANITIZE=ON -DKVZ_BUILD_FUZZ=ON
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-check -j "$jobs" --output-on-failure
run_fuzz_targets
echo "fuzzing done"

# The thread-sanitizer build of the core tests: engines, workers and the search thread share data.
CXX=clang++ configure_and_build build-tsan -DKVZ_BUILD_GUI=OFF -DKVZ_SANITIZE_THREAD=ON
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j "$jobs" --output-on-failure
