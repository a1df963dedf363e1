#!/usr/bin/env bash
# The three-key order panel (2003) of the shipped layout on screen, in the real
# program against the demo's simulators, driven with xdotool:
#   1. after the login the panel shows the logged-in account;
#   1b. the splitter dragged left widens the panel (quote box, form, rule list);
#   2. rb2410 (the demo broker's rb contract) typed into its instrument combo
#      and taken from the filtered list becomes its instrument;
#   3. with the broker's book set so that the order fills, a volume of 2 and a
#      typed limit price, a click on "买" and Enter on the confirmation send
#      one order: the broker's control port lists it with volume 2 and that
#      price;
#   4. the panel's position line and recent-returns line change on screen;
#   5. the options button opens the trade settings, which Escape closes.
# Screenshots go to OUT (default /tmp/halvane-order).
# Usage: scripts/screen-order.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-order}
INST=$BUILD/inst-order
source scripts/screen-login-lib.sh
start_demo
make_refs

in_log() { grep -qF "$1" "$INST"/Log/Halvane_*.log 2>/dev/null; }
differing() { python3 "$ROOT/scripts/screen-picture.py" differ "$OUT/$1.xwd" "$OUT/$2.xwd" $3; }
away() { xdotool mousemove --sync 5 5; }
control() {  # one command to the simulated broker; its answer, every line of it
  exec 3<>"/dev/tcp/127.0.0.1/$CONTROL"
  echo "$1" >&3
  local line answer=""
  while read -r -t 10 line <&3; do
    answer+="$line"$'\n'
    [[ $line == ok || $line == error* ]] && break
  done
  exec 3>&-
  printf '%s' "$answer"
}
# Replaces the text of the edit at x y of the main window.
type_into() {
  click_in "$MAIN" "$1" "$2"
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 40 "$3"
}

# The panel's places in the main window of 1600 × 1000 (96 DPI, the shipped
# "默认布局"): the order form right of the quote box, its rows 32 apart from
# 8 below its top; its five buttons 8 below the position line.
SPLIT_X=1232; WIDE_X=640
FORM_X=$((WIDE_X + 170)); FORM_Y=100
CODE_X=$((FORM_X + 100)); CODE_Y=$((FORM_Y + 8 + 2 * 32 + 12))
VOLUME_X=$((FORM_X + 100)); VOLUME_Y=$((FORM_Y + 8 + 3 * 32 + 12))
PRICE_X=$((FORM_X + 100)); PRICE_Y=$((FORM_Y + 8 + 4 * 32 + 12))
BUY_X=$((FORM_X + 8 + 46)); BUY_Y=$((FORM_Y + 194 + 39))
BUTTONS="$((FORM_X + 8)) $((FORM_Y + 194)) 93 78"
LIST_ROW="$((CODE_X - 60)) $((CODE_Y + 16)) 150 20"
BLANK_X=$((FORM_X + 200)); BLANK_Y=$((FORM_Y + 440))
POSLINE="$((FORM_X + 8)) $((FORM_Y + 168)) 400 18"
RETURNS="$((FORM_X + 8)) $((FORM_Y + 280)) 400 40"
OPTION_X=$((FORM_X + 408 - 9)); OPTION_Y=$((FORM_Y + 8 + 12))

start_app
type_login secret first
wait_for '[ -z "$(login_window)" ] && [ -n "$(main_window)" ]' 300 || fail "no main window after the login"
MAIN=$(main_window)
wait_for 'in_log "main window shown"' 100
away
shot_settled 1-main
# The splitter between the market watch and the panel dragged left: the panel
# wide enough for its quote box, form and rule list side by side.
drag "$SPLIT_X 300" "$WIDE_X 300"
away
shot_settled 1-wide
idshot "$MAIN" 1-wide
echo "1. the main window shows the three-key panel, widened"

# 2. The instrument.
type_into "$CODE_X" "$CODE_Y" rb2410
# The filtered list's one row, just below the combo, taken with a click.
wait_for "idshot $MAIN 2-list && [ \"\$(differing 1-wide 2-list '$LIST_ROW')\" != 0 ]" 100 ||
  fail "typing rb2410 opened no list"
click_in "$MAIN" "$CODE_X" "$((CODE_Y + 27))"
away
wait_for "idshot $MAIN 2-code && [ \"\$(differing 1-wide 2-code '$BUTTONS')\" != 0 ]" 100 ||
  fail "rb2410 did not become the panel's instrument (its buttons did not change)"
# The focus leaves the combo (and its list, if still open, closes).
click_in "$MAIN" "$BLANK_X" "$BLANK_Y"
echo "2. rb2410 typed into the instrument combo became the panel's instrument"

# 3. The order.
[ "$(control 'book rb2410 3499 10 3500 10')" = ok ] || fail "the broker refused the book"
# Continuous trading: the order goes to the exchange, not into a condition order.
[ "$(control 'status SHFE rb 2')" = ok ] || fail "the broker refused the status"
type_into "$VOLUME_X" "$VOLUME_Y" 2
type_into "$PRICE_X" "$PRICE_Y" 3510
click_in "$MAIN" "$BLANK_X" "$BLANK_Y"
away
idshot "$MAIN" 3-before
click_in "$MAIN" "$BUY_X" "$BUY_Y"
wait_window 下单确认 100 || fail "买 showed no confirmation"
focus_on "$WIN"
idshot "$WIN" 3-confirm
xdotool key Return
wait_for '[ -z "$(window_named 下单确认)" ]' 100 || fail "the confirmation did not close"
wait_for '[[ "$(control "orders u1")" == *"rb2410 0 0 2 3510 "* ]]' 100 ||
  fail "the broker lists no order of 2 at 3510: $(control 'orders u1')"
echo "3. 买 sent one order of 2 lots of rb2410 at 3510, as the broker lists it"

# 4. The form follows the fill.
away
wait_for "idshot $MAIN 4-after && [ \"\$(differing 3-before 4-after '$POSLINE')\" != 0 ] &&
          [ \"\$(differing 3-before 4-after '$RETURNS')\" != 0 ]" 150 ||
  fail "the position line or the recent-returns line did not change"
echo "4. the position line and the recent-returns line changed"

# 5. The trade settings from the options button.
click_in "$MAIN" "$OPTION_X" "$OPTION_Y"
wait_window 交易参数设置 100 || fail "the options button opened no trade settings"
focus_on "$WIN"
idshot "$WIN" 5-settings
xdotool key Escape
wait_for '[ -z "$(window_named 交易参数设置)" ]' 100 || fail "Escape did not close the trade settings"
echo "5. the options button opened the trade settings; Escape closed them"

xdotool windowactivate --sync "$MAIN" key --clearmodifiers alt+F4 || true
code=0; wait "$APP_PID" || code=$?; APP_PID=""
[ "$code" = 0 ] || fail "the program ended with $code"
if grep -h -e ":assert" "$INST"/Log/Halvane_*.log; then fail "assert records above"; fi
echo "all checks passed"
