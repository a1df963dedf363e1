#!/usr/bin/env bash
# The market-watch panel (2001) of the shipped layout on screen, in the real
# program against the demo's simulators, driven with xdotool:
#   1. after the login the panel shows "国内期货主力" filled with the simulated
#      market (its code and last-price columns drawn);
#   2. live quotes: the last-price column changes while the code column stays
#      (two pictures of the window, the second taken once the prices moved);
#   3. a click on the tab "上海期货交易所" shows that exchange's block;
#   4. a click on the last-price caption reorders the rows;
#   5. the button "添加自定义板块" beside the tabs opens the watch-list editor
#      "自定义板块管理", which Escape closes;
#   6. the spread panel (2010), the dock's third tab "套利行情", shows the
#      empty "我的套利" with the centred "┼ 添加自定义套利", which opens the
#      spread-list editor "自定义套利管理".
# Screenshots go to OUT (default /tmp/halvane-quotes).
# Usage: scripts/screen-quotes.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-quotes}
INST=$BUILD/inst-quotes
source scripts/screen-login-lib.sh
# Four pushes a second: the prices move within the first seconds.
export SIM_QUOTE_RATE=4
start_demo
make_refs

in_log() { grep -qF "$1" "$INST"/Log/Halvane_*.log 2>/dev/null; }

# The panel's places in the main window of 1600 × 1000 (96 DPI, the shipped
# "默认布局", the shipped "ReportQuote" columns): the sheet's top-left corner
# right of the accounts panel and below the funds header and the dock's tab,
# its header 28 high, rows 28 high; the code column 90 wide, the name 110, the
# last price 80; the tab strip 30 high along the panel's bottom, its third tab
# "上海期货交易所" after "我的自选" and "国内期货主力".
SHEET_X=288; SHEET_Y=100
ROW_H=28; HEAD_H=28
ROWS_Y=$((SHEET_Y + HEAD_H)); ROWS_H=$((ROW_H * 6))
CODE_COL="$((SHEET_X + 4)) $ROWS_Y 80 $ROWS_H"
LAST_COL="$((SHEET_X + 200 + 4)) $ROWS_Y 72 $ROWS_H"
LAST_CAPTION_X=$((SHEET_X + 240)); CAPTION_Y=$((SHEET_Y + HEAD_H / 2))
TAB_Y=621; SHFE_TAB_X=$((SHEET_X + 212))
# The panel ends at 915 (48 % of the docking area); its add button spans from
# 8 right of the tab strip (which stops 136 short of the panel's edge) to 8
# short of the edge: centred 68 left of it.
PANEL_RIGHT=915; ADD_X=$((PANEL_RIGHT - 68))

start_app
type_login secret first
wait_for '[ -z "$(login_window)" ] && [ -n "$(main_window)" ]' 300 || fail "no main window after the login"
main_id || fail "the main window went"
wait_for 'in_log "main window shown"' 100
away

# 1. The main contracts, filled.
wait_for "idshot $MAIN 1-main && drawn 1-main '$CODE_COL' && drawn 1-main '$LAST_COL'" 300 ||
  fail "the panel shows no instruments with prices"
echo "1. 2001 shows the main contracts with their prices"

# 2. Prices move, codes stay.
idshot "$MAIN" 2-before
wait_for "idshot $MAIN 2-after && [ \"\$(differing 2-before 2-after '$LAST_COL')\" != 0 ]" 100 ||
  fail "the last prices did not change"
[ "$(differing 2-before 2-after "$CODE_COL")" = 0 ] || fail "the code column changed without a click"
echo "2. the last-price column moves with the quotes; the code column stays"

# 3. The exchange tab.
click_in "$MAIN" "$SHFE_TAB_X" "$TAB_Y"
away
wait_for "idshot $MAIN 3-shfe && [ \"\$(differing 2-after 3-shfe '$CODE_COL')\" != 0 ]" 100 ||
  fail "the tab 上海期货交易所 did not change the rows"
drawn 3-shfe "$CODE_COL" || fail "the exchange's block shows no instruments"
echo "3. the tab 上海期货交易所 shows the exchange's block"

# 4. A caption click sorts.
idshot "$MAIN" 4-before
click_in "$MAIN" "$LAST_CAPTION_X" "$CAPTION_Y"
away
wait_for "idshot $MAIN 4-sorted && [ \"\$(differing 4-before 4-sorted '$CODE_COL')\" != 0 ]" 100 ||
  fail "the caption click did not reorder the rows"
echo "4. the caption click reordered the rows"

# 5. The watch-list editor.
click_in "$MAIN" "$ADD_X" "$TAB_Y"
away
wait_window 自定义板块管理 100 || fail "添加自定义板块 opened no 自定义板块管理"
EDITOR=$WIN
idshot "$EDITOR" 5-editor
focus_on "$EDITOR"
xdotool key Escape
wait_for '[ -z "$(window_named 自定义板块管理)" ]' 100 || fail "自定义板块管理 did not close"
echo "5. 添加自定义板块 opened 自定义板块管理, and Escape closed it"

# 6. The spread panel: its dock tab right of "行情" and "期权T报"; the centred button in
# the middle of the sheet (the panel's width, the sheet's height above the strip).
SPREAD_TAB_X=537; DOCK_TAB_Y=89
click_in "$MAIN" "$SPREAD_TAB_X" "$DOCK_TAB_Y"
away
wait_for "idshot $MAIN 6-spreads && [ \"\$(differing 4-sorted 6-spreads '$CODE_COL')\" != 0 ]" 100 ||
  fail "the dock tab 套利行情 did not show the spread panel"
click_in "$MAIN" $(((SHEET_X + PANEL_RIGHT) / 2)) $(((SHEET_Y + TAB_Y - 15) / 2))
away
wait_window 自定义套利管理 100 || fail "the centred button opened no 自定义套利管理"
idshot "$WIN" 6-editor
focus_on "$WIN"
xdotool key Escape
wait_for '[ -z "$(window_named 自定义套利管理)" ]' 100 || fail "自定义套利管理 did not close"
echo "6. 套利行情 shows the centred button, which opened 自定义套利管理"

xdotool windowactivate --sync "$MAIN" key --clearmodifiers alt+F4 || true
code=0; wait "$APP_PID" || code=$?; APP_PID=""
[ "$code" = 0 ] || fail "the program ended with $code"
if grep -h -e ":assert" "$INST"/Log/Halvane_*.log; then fail "assert records above"; fi
echo "all checks passed"
