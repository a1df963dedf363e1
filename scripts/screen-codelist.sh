#!/usr/bin/env bash
# The instrument list panel ("合约") on screen, as a user meets it: after the
# demo login the shipped layout "交易布局" holds it as a tab of its lower
# right panel; a click on that tab shows the demo broker's
# instruments, one a row, code, name and market. Screenshots go to OUT
# (default /tmp/halvane-codelist): 1-after-login, 2-trade-layout, 3-codelist.
# Usage: scripts/screen-codelist.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-codelist}
INST=$BUILD/inst-codelist
source scripts/screen-login-lib.sh
start_demo
make_refs

start_app
type_login secret first
MAIN=""
wait_for 'MAIN=$(main_window); [ -n "$MAIN" ]' 300 || fail "no main window after the login"
read -r MX MY _ _ <<< "$(xwininfo -id "$MAIN" | sed -n 's/.*Absolute upper-left X: *//p; s/.*Absolute upper-left Y: *//p' | tr '\n' ' ')"
move_to $((MX + 5)) $((MY + 5))
shot_settled 1-after-login
# "交易布局", the second layout tab (tabs from 288, about 56 wide, in the 30-high band).
click_in "$MAIN" 384 14
shot_settled 2-trade-layout
# The lower right panel's tab strip: "合约" is its fourth tab, after "成交",
# "日志" and "已触发条件单".
# (1600 x 1000 screen: the strip at 539, the fourth tab about 1425 across.)
click_in "$MAIN" 1425 539
shot_settled 3-codelist
echo "screenshots in $OUT"
