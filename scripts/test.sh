#!/usr/bin/env bash
# Sets up everything the tests need, builds the Debug build with AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs every test (unit, e2e, gui, web), then
# every fuzz target for a short while (VX_FUZZ_SECONDS each, default 10).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

JOBS=$(nproc)
BUILD=${VX_TEST_BUILD:-build/ci}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export FONTCONFIG_FILE="$PWD/cfg/fonts.conf"

# Line tables only (-g1): the sanitizers' reports keep their files and lines,
# and the statically linked test programs stay a fraction of their full-debug
# size on disk. A debugging session configures its own build with -g.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DVX_SANITIZE=ON -DVX_TESTS=ON
cmake --build "$BUILD" -j "$JOBS"
# --- X display for the gui tests ---------------------------------------------------
# Without a display, start Xvfb and openbox on a free display number for the length of
# the test run; both stop when the script ends.
XVFB_PID=""
WM_PID=""
stop_display() {
  if [ -n "$WM_PID" ]; then kill "$WM_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
}
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  trap stop_display EXIT
  for n in $(seq 90 140); do
    if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 100); do
      if [ -e "/tmp/.X11-unix/X$n" ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then break; fi
      sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      break
    fi
    kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  done
  if [ -n "${DISPLAY:-}" ] && command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    WM_PID=$!
    # A window mapped before the manager owns the screen is reparented and moved
    # under a running test: start the tests only once openbox has announced itself.
    for _ in $(seq 1 100); do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then break; fi
      sleep 0.1
    done
  fi
fi
# ----------------------------------------------------------------------------------

(cd "$BUILD" && ctest --output-on-failure -j "$JOBS" "$@")

bash scripts/fuzz.sh "${VX_FUZZ_SECONDS:-10}"
