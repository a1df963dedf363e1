#!/usr/bin/env bash
# The futures position panel ("期货持仓") on screen against the simulators:
# after the demo login the shipped layout "交易布局" holds it as the first
# tab of its lower panel; it lists the demo account's positions. A click on
# the first position and on "平仓50%", then "确定" in the confirmation, sends
# the close to the demo broker; the last screenshot shows the halved position. Screenshots go to
# OUT (default /tmp/halvane-positions): 1-trade-layout, 2-selected,
# 3-confirm, 4-after.
# Usage: scripts/screen-positions.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-positions}
INST=$BUILD/inst-positions
source scripts/screen-login-lib.sh
start_demo
make_refs

start_app
type_login secret first
MAIN=""
wait_for 'MAIN=$(main_window); [ -n "$MAIN" ]' 300 || fail "no main window after the login"
# "交易布局", the second layout tab.
click_in "$MAIN" 384 14
shot_settled 1-trade-layout
# The first position row of the lower panel (1600 x 1000 screen).
click_in "$MAIN" ${POS_ROW_X:-330} ${POS_ROW_Y:-612}
shot_settled 2-selected
# "平仓50%": the third tool-bar button.
click_in "$MAIN" ${CLOSE50_X:-678} ${CLOSE50_Y:-962}
BOX=""
wait_for 'BOX=$(window_named "下单确认"); [ -n "$BOX" ]' 100 || fail "no confirmation box"
shot_settled 3-confirm
# "确定" of the box, centred over the main window (1600 x 1000 screen).
timeout 20 xdotool mousemove --sync ${OK_X:-886} ${OK_Y:-570}
xdotool click 1
# Outside the demo's sessions the gate asks next whether to make it a
# condition order: "取消" sends the order as it is.
sleep 1
if [ -n "$(window_named "下单确认")" ]; then
  shot_settled 3b-out-of-hours
  timeout 20 xdotool mousemove --sync ${CANCEL_X:-976} ${CANCEL_Y:-570}
  xdotool click 1
fi
wait_for '[ -z "$(window_named "下单确认")" ]' 100 || fail "the confirmation stayed open"
shot_settled 4-after
echo "screenshots in $OUT"
