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
#   5. the options button opens the trade settings, which Escape closes;
#   6. a buy far below the book stays queued; in the order grid ("所有委托",
#      the lower panel's second tab) the row it added opens the row menu on a
#      right click, and "撤单" there with Enter on the confirmation cancels it:
#      the broker lists it cancelled, and the row changes;
#   7. in the layout "交易布局" the position panel's row of the long rb2410
#      position (4 lots: the demo account's 2 and the 2 bought in 3) selected,
#      "平仓50%" and Enter on the confirmation close 2 lots: the broker lists
#      a sell that closes 2 rb2410, and the row's volumes change.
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
asserts() { grep -h -e ":assert" "$INST"/Log/Halvane_*.log 2>/dev/null || true; }
# The middle of the one run of rows given; fails unless there is exactly one.
one_row() {
  local first last
  [ -n "$1" ] && [ "$(wc -l <<< "$1")" = 1 ] || return 1
  read -r first last <<< "$1"
  echo $(( (first + last) / 2 ))
}
# The main window's picture NAME; true once the order grid shows the same in
# it as in the dump before: a grid that still loads or redraws is no reference.
grid_still() {
  mv -f "$OUT/$1.xwd" "$OUT/$1-before.xwd" 2>/dev/null || true
  idshot "$MAIN" "$1"
  [ -f "$OUT/$1-before.xwd" ] && [ "$(differing "$1-before" "$1" "$GRID")" = 0 ]
}
# The panel's places in the main window of 1600 × 1000 (96 DPI, the shipped
# "默认布局"): the order form right of the quote box, its rows 32 apart from
# 8 below its top; its five buttons 8 below the position line.
SPLIT_X=916; WIDE_X=640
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
# The lower panel's second tab, the order grid's rows and the column where a
# click hits a row.
ORDERS_TAB_X=449; ORDERS_TAB_Y=647
GRID="290 690 1300 240"; GRID_ROW_X=420
# The layout tabs' "交易布局"; in that layout the position panel's 买卖 column
# under its header, the column where a click hits a row, and "平仓50%" of its
# tool bar.
TRADE_TAB_X=384; TRADE_TAB_Y=14; TRADE_TAB="352 2 62 22"
SIDES="470 575 38 350"; POS_ROW_X=330
CLOSE50_X=669; CLOSE50_Y=961

start_app
type_login secret first
wait_for '[ -z "$(login_window)" ] && [ -n "$(main_window)" ]' 300 || fail "no main window after the login"
main_id || fail "the main window went"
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

# 3. The order. The broker told the login that rb trades continuously (the
# demo's session clock): the order goes to the exchange, not into a condition
# order. The book set here is the market event the fill price is checked
# against (the demo's market walks otherwise).
[ "$(control 'book rb2410 3499 10 3500 10')" = ok ] || fail "the broker refused the book"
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
# The window found first may be gone by the time it is read (a BadWindow from
# xwd was seen under load): found again until its picture is taken.
wait_for 'WIN=$(window_named 交易参数设置); [ -n "$WIN" ] && idshot "$WIN" 5-settings 2>/dev/null' 100 ||
  fail "no picture of the trade settings"
focus_on "$WIN" || fail "the trade settings never held the keyboard"
xdotool key Escape
wait_for '[ -z "$(window_named 交易参数设置)" ]' 100 || fail "Escape did not close the trade settings"
echo "5. the options button opened the trade settings; Escape closed them"

# 6. A queued order cancelled from the order grid. The grid before the order
# is the reference: the order's row is the one it adds, wherever the grid
# sorts it.
click_in "$MAIN" "$ORDERS_TAB_X" "$ORDERS_TAB_Y"
away
rm -f "$OUT"/6-grid*.xwd
wait_for 'grid_still 6-grid && [ -n "$(red_rows 6-grid "$GRID")" ]' 100 ||
  fail "the order grid does not show the buy of step 3"
# Below the book and above the day's lower limit: the exchange queues it.
[ "$(control 'book rb2410 3499 10 3500 10')" = ok ] || fail "the broker refused the book"
type_into "$VOLUME_X" "$VOLUME_Y" 1
type_into "$PRICE_X" "$PRICE_Y" 3300
click_in "$MAIN" "$BLANK_X" "$BLANK_Y"
click_in "$MAIN" "$BUY_X" "$BUY_Y"
wait_window 下单确认 100 || fail "买 showed no confirmation for the queued order"
focus_on "$WIN"
xdotool key Return
wait_for '[ -z "$(window_named 下单确认)" ]' 100 || fail "the confirmation did not close"
wait_for 'listed "rb2410 0 0 1 3300 3"' 100 ||
  fail "the broker lists no queued order of 1 at 3300: $(control 'orders u1')"
away
ROW_Y=""
rm -f "$OUT"/6-queued*.xwd
wait_for 'grid_still 6-queued && ROW_Y=$(one_row "$(added 6-grid 6-queued "$GRID")")' 100 ||
  fail "the order grid shows no one new row for the queued order: $(added 6-grid 6-queued "$GRID" | tr '\n' ' ')"
click_in "$MAIN" "$GRID_ROW_X" "$ROW_Y" 3
MENU=""
wait_for 'MENU=$(menu_window); [ -n "$MENU" ]' 100 || fail "a right click on the order's row opened no menu"
shot 6-menu
# "撤单", the menu's first item, 24 pixels high under a one-pixel frame.
read -r MENU_X MENU_Y _ <<< "$(placement "$MENU")"
move_to $((MENU_X + 40)) $((MENU_Y + 12))
xdotool click 1
wait_window 下单确认：撤单 100 || fail "撤单 in the row menu showed no cancel confirmation"
# The row as the right click selected it; its cells right of the menu and
# below the box: the volumes and the status.
idshot "$MAIN" 6-selected
ROW_CELLS="640 $((ROW_Y - 7)) 700 15"
focus_on "$WIN"
idshot "$WIN" 6-confirm
# The broker's reports of a cancel carry submit status '1' (cancel submitted),
# for which the report check and the status conversion write an assert record
# by design: those two, from here to the end of this step, are expected.
CANCEL_FROM=$(asserts | wc -l)
xdotool key Return
wait_for '[ -z "$(window_named 下单确认)" ]' 100 || fail "the cancel confirmation did not close"
wait_for 'listed "rb2410 0 0 1 3300 5"' 100 ||
  fail "the broker lists the order of 1 at 3300 not cancelled: $(control 'orders u1')"
away
wait_for "idshot $MAIN 6-cancelled && [ \"\$(differing 6-selected 6-cancelled '$ROW_CELLS')\" != 0 ]" 100 ||
  fail "the order's row shows no change after the cancel"
CANCEL_TO=$(asserts | wc -l)
echo "6. the order grid's row menu cancelled the queued order, as the broker lists it"

# 7. Half of a position closed from the position panel of "交易布局". Its
# row is found by its red 买: the demo account's other position is a short.
click_in "$MAIN" "$TRADE_TAB_X" "$TRADE_TAB_Y"
away
LONG_Y=""
wait_for "idshot $MAIN 7-layout && [ \"\$(differing 6-cancelled 7-layout '$TRADE_TAB')\" != 0 ] &&
          LONG_Y=\$(one_row \"\$(red_rows 7-layout '$SIDES')\")" 100 ||
  fail "交易布局 shows not one long position: $(red_rows 7-layout "$SIDES" | tr '\n' ' ')"
click_in "$MAIN" "$POS_ROW_X" "$LONG_Y"
click_in "$MAIN" "$CLOSE50_X" "$CLOSE50_Y"
wait_window 下单确认：快捷平仓50% 100 || fail "平仓50% showed no confirmation"
# The row as selected; its volume cells (持仓, 可用, 今仓) below the box.
idshot "$MAIN" 7-selected
VOLUMES="507 $((LONG_Y - 7)) 180 15"
focus_on "$WIN"
idshot "$WIN" 7-confirm
xdotool key Return
# A second box here would be the out-of-hours question: the demo's session
# keeps rb in continuous trading.
wait_for '[ -z "$(window_named 下单确认)" ]' 100 || fail "the close's confirmation did not close (a second question: out of hours?)"
# A sell (1) that closes (1, today's 3 or yesterday's 4) 2 of the 4 lots.
wait_for 'listed "rb2410 1 [134] 2 *"' 100 ||
  fail "the broker lists no close of 2 rb2410: $(control 'orders u1')"
away
wait_for "idshot $MAIN 7-closed && [ \"\$(differing 7-selected 7-closed '$VOLUMES')\" != 0 ]" 100 ||
  fail "the position's row shows no change after the close"
echo "7. 平仓50% on the long rb2410 row closed 2 of its 4 lots, as the broker lists it"

xdotool windowactivate --sync "$MAIN" key --clearmodifiers alt+F4 || true
code=0; wait "$APP_PID" || code=$?; APP_PID=""
[ "$code" = 0 ] || fail "the program ended with $code"
if asserts | awk -v from="$CANCEL_FROM" -v to="$CANCEL_TO" \
     'NR <= from || NR > to || !/ (AccountBaseRouting|TradeType)\.cpp:[0-9]+:assert$/' | grep .; then
  fail "assert records above"
fi
echo "all checks passed"
