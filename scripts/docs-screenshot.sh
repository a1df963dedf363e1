#!/usr/bin/env bash
# The README's picture of the main window, from the real program against the
# simulators under Xvfb: logs in to the demo as a newcomer does, closes the
# windows the login opens over the main window, lets the quotes run a while
# and writes the main window's own picture to docs/main-window.png.
# Usage: scripts/docs-screenshot.sh [BUILD_DIR] [OUT_PNG]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/release}")
PNG=$(realpath -m "${2:-docs/main-window.png}")
OUT=$(mktemp -d /tmp/halvane-docs.XXXXXX)
INST=$BUILD/inst-docs
[ -x "$BUILD/Halvane/Halvane" ] || { echo "no program in $BUILD: build it first (scripts/run.sh builds build/release)" >&2; exit 1; }
source scripts/screen-login-lib.sh
start_demo
make_refs
session first
# Windows the login opens over the main window (statement confirmation,
# notices, the start-up page) are closed as a user closes them.
for _ in 1 2 3 4 5 6; do
  extra=$({ xdotool search --onlyvisible --name . 2>/dev/null || true; } | while read -r w; do
    [ "$w" = "$MAIN" ] && continue
    [ "$(xdotool getwindowpid "$w" 2>/dev/null || true)" = "$APP_PID" ] && echo "$w"; done | head -n 1)
  [ -n "$extra" ] || break
  timeout 20 xdotool windowactivate --sync "$extra" || true
  timeout 20 xdotool key --window "$extra" Escape || true
  wait_for "! xwininfo -id $extra >/dev/null 2>&1 || ! xwininfo -id $extra | grep -q IsViewable" 50 ||
    timeout 20 xdotool windowclose "$extra" 2>/dev/null || true
done
timeout 20 xdotool windowactivate --sync "$MAIN" || true
# Quotes and mini trends drawn: the screen holds still between two dumps.
shot_settled settled
idshot "$MAIN" main
pngs_now
cp "$OUT/main.png" "$PNG"
echo "wrote $PNG"
close_main || true
