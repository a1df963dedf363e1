#!/usr/bin/env bash
# The condition-order panel ("条件单") on screen, as a user meets it: after the
# demo login the shipped default layout holds it as the fourth tab of its lower
# panel. "批量导入" reads the demo's sample file through the file chooser (its
# path typed after Ctrl+L): three orders, paused. Two rows are ticked through
# their check boxes, resumed, ticked again and paused; the state cells of both
# rows are read from the window's pictures (running blue, paused amber).
# Screenshots go to OUT (default /tmp/halvane-conditions).
# Usage: scripts/screen-conditions.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-conditions}
INST=$BUILD/inst-conditions
source scripts/screen-login-lib.sh
start_demo
make_refs

start_app
type_login secret first
MAIN=""
wait_for 'MAIN=$(main_window); [ -n "$MAIN" ]' 300 || fail "no main window after the login"
shot_settled 1-after-login
# The lower panel's tab strip (1600 x 1000 screen: at 647): "条件单" is its fourth tab.
click_in "$MAIN" 637 647
shot_settled 2-conditions
# "批量导入" at the right end of the button row; the chooser takes a typed path.
click_in "$MAIN" 1556 677
wait_window "导入条件单" 100 || fail "no file chooser for 批量导入"
focus_on "$WIN"
# The chooser's state read from its own picture, by the colours of its theme:
# a window's first dump may still show what lies below it, so no picture
# taken before a key is a reliable "before".
chooser_ink() {  # X Y W H RRGGBB: ink of the colour in the region
  idshot "$WIN" chooser-now
  [ -n "$(python3 scripts/screen-picture.py ink "$OUT/chooser-now.xwd" "$@")" ]
}
# Keys sent before the chooser is drawn may be lost: its "取消" (Cancel) label first.
wait_for 'chooser_ink 930 788 55 20 2e3436' 100 || fail "the file chooser was not drawn"
xdotool key ctrl+l
# The location entry, focused (its blue ring over the file list), takes the keys.
wait_for 'chooser_ink 300 4 400 6 3584e4' 100 || fail "the chooser showed no location entry"
xdotool type --delay 20 "$INST/ConditionOrders.csv"
# "打开" (Open) at the chooser's lower right (its Return may go to the completion
# first), clicked once the chooser has enabled it (its label drawn dark, as
# for any text in the entry): a click on the still disabled button is lost.
# Keys that did not reach the entry are typed again over its whole text (a
# triple click selects it; Ctrl+L would hide the entry).
TYPED=1
until wait_for 'chooser_ink 1025 788 45 20 2e3436' 33; do
  [ "$TYPED" -lt 3 ] || fail "the chooser did not enable Open for the path typed $TYPED times"
  TYPED=$((TYPED + 1))
  echo "Open not enabled: the path typed again ($TYPED)"
  click_in "$WIN" 600 22
  xdotool click --repeat 2 --delay 80 1
  xdotool type --delay 20 "$INST/ConditionOrders.csv"
done
idshot "$WIN" chooser-open
click_in "$WIN" 1046 798
wait_for '[ -z "$(window_named 导入条件单)" ]' 100 || fail "the file chooser stayed open"
shot_settled 3-imported
echo "1. 批量导入 listed the sample file's three orders, paused"

# The state cell's colour of a row (its top at y): running blue, paused amber.
state_of() { condition_state "$1"; }
ROW1=735 ROW2=763
[ "$(state_of $ROW1)" = paused ] && [ "$(state_of $ROW2)" = paused ] || fail "the imported orders are not paused"
# Tick rows 1 and 2 through their check boxes and press resume (▶), then tick
# them again and press pause (❚❚).
click_in "$MAIN" 301 742
click_in "$MAIN" 301 769
shot_settled 4-ticked
click_in "$MAIN" 308 677
wait_for '[ "$(state_of $ROW1)" = running ] && [ "$(state_of $ROW2)" = running ]' 100 || fail "resume left a row paused"
shot_settled 5-resumed
click_in "$MAIN" 301 742
click_in "$MAIN" 301 769
click_in "$MAIN" 339 677
wait_for '[ "$(state_of $ROW1)" = paused ] && [ "$(state_of $ROW2)" = paused ]' 100 || fail "pause left a row running"
[ "$(state_of 791)" = paused ] || fail "the third order changed"
shot_settled 6-paused
echo "2. two rows ticked, resumed and paused: both show the paused state"
echo "screenshots in $OUT"
