#!/usr/bin/env bash
# The instance pipe and the self-update on screen with the real program and the
# simulated update server, as a user meets them:
#  1. two programs started from one installation: the second joins the first
#     as slave and its log names the port of the first's port file;
#  2. a release published on the server is downloaded by the master at start;
#  3. the next start shows the update notice; "立即更新" and "是" install it, the
#     program writes "version" and restarts into the new version.
# Screenshots go to OUT (default /tmp/halvane-update).
# Usage: scripts/screen-update.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-update}
INST=$BUILD/inst-update
mkdir -p "$OUT"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export FONTCONFIG_FILE=$ROOT/cfg/fonts.conf

source scripts/screen-display.sh
cleanup() {
  pkill -f "$INST/bin/Halvane" 2>/dev/null || true
  pkill -f "inst-update/bin/Halvane" 2>/dev/null || true
  bash "$ROOT/scripts/demo-stop.sh" "$INST"
  stop_display
}
trap cleanup EXIT
start_display
bash scripts/demo-tree.sh "$BUILD" "$INST"
UPDATE=$INST/Cache/update

windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }
count() { windows "$1" | wc -l; }
applog() { cat "$INST"/Log/Halvane_*.log 2>/dev/null || true; }
updlog() { cat "$UPDATE"/.log/* 2>/dev/null || true; }
# Under the demo's session zone, as scripts/run.sh starts it.
start() { (cd "$INST" && { [ ! -s demo.tz ] || export TZ="$(cat demo.tz)"; } && exec ./bin/Halvane) & }
# Closes every login window as the user does (Alt+F4) and waits for the programs.
close_logins() {
  for w in $(windows "Halvane 演示版"); do
    timeout 20 xdotool windowactivate --sync "$w" 2>/dev/null || true
    xdotool key alt+F4
    sleep 0.3
  done
}

# 1. Two programs from one installation.
start; A=$!
wait_for '[ "$(count "Halvane 演示版")" -ge 1 ]' 300
start; B=$!
wait_for 'applog | grep -q "Slave connected to port"' 300
PORT=$(python3 -c 'import sys; b = open(sys.argv[1], "rb").read(); print(b[0] | b[1] << 8)' "$UPDATE/port")
applog | grep "Slave connected to port $PORT"
wait_for '[ "$(count "Halvane 演示版")" -ge 2 ]' 300
shot 1-two-programs
close_logins
wait "$A"; wait "$B"
echo "1. the second program joined the first (port $PORT) as slave; both ended with 0"

# 2. A release is published; the master downloads it at start.
REL=$INST/releases/1.0.0.1
mkdir -p "$REL/Res"
echo "Halvane 1.0.0.1" > "$REL/Res/ReleaseNote.txt"
head -c 300000 /dev/urandom > "$REL/Res/UpdateSample.bin"
sleep 2.5  # the server reads its releases again every two seconds
start; A=$!
wait_for 'updlog | grep -q "has newer 1.0.0.1"' 600
wait_for '[ "$(count "Halvane 演示版")" -ge 1 ]' 300
close_logins
wait "$A"
cmp "$REL/Res/UpdateSample.bin" "$UPDATE/Res/UpdateSample.bin"
echo "2. the master downloaded 1.0.0.1"

# 3. The next start offers it; installing restarts into 1.0.0.1.
start; A=$!
wait_for '[ "$(count "升级")" -ge 1 ]' 300
sleep 0.5
shot 2-update-notice
W=$(windows "升级" | head -n 1)
# The main button: the right one of the centred pair, its bottom 68 above the
# view's bottom, in the notice's 520 by 420 layout scaled to its window.
eval "$(xdotool getwindowgeometry --shell "$W")"
xdotool mousemove --window "$W" $((WIDTH / 2 + 68 * WIDTH / 520)) $((HEIGHT - 87 * HEIGHT / 420))
sleep 0.2
xdotool click 1
wait_for '[ "$(count "操作提示")" -ge 1 ]' 100
sleep 0.3
shot 3-confirm
xdotool key Return
wait "$A" || true
wait_for '[ "$(cat "$INST/version" 2>/dev/null)" = "1.0.0.1" ]' 100
wait_for '[ "$(count "Halvane 演示版")" -ge 1 ]' 300
sleep 0.5
shot 4-restarted
wait_for 'updlog | grep -q "start client:1.0.0.1"' 100
updlog | grep "start client:1.0.0.1" | tail -n 1
cmp "$REL/Res/UpdateSample.bin" "$INST/Res/UpdateSample.bin"
close_logins
# The restarted program is not this script's child: wait for it by name.
wait_for '! pgrep -f "inst-update/bin/Halvane" >/dev/null' 300
echo "3. installed 1.0.0.1, restarted into it (version file $(cat "$INST/version"))"
