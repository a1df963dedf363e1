#!/usr/bin/env bash
# A trader's day on screen, in the real program against the demo as a newcomer
# gets it (no trading status, clock or price sent by hand), driven with
# xdotool over two starts:
#   1. the login; quotes move in the market watch; a buy of 2 rb2410 at the
#      price the three-key panel shows fills: the broker's book lists the
#      order filled and its trades, and the trades report ("成交") shows as
#      many buy rows as the broker lists trades; a buy far below
#      the market rests and is cancelled from the order grid's row menu; a
#      stop-loss is set on the long position; a buy of 1 rb2410 far below the
#      market is left working; the program quits;
#   2. the next start: "本地运行确认页" shows the stored stop-loss and the
#      working order, "运行" starts the stop-loss again; the broker still
#      lists the working order; the widened panel stands as it was left; a
#      new order rests without a time-out message; the long position is
#      closed with "平仓100%"; no error or assert record in the second
#      start's log but the one expected (below).
# Screenshots go to OUT (default /tmp/halvane-day).
# Usage: scripts/screen-day.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-day}
INST=${DAY_INST:-$BUILD/inst-day}
# Two starts of the program: the guard below ctest's longer time-out.
export SCREEN_GUARD=${SCREEN_GUARD:-840}
source scripts/screen-login-lib.sh
start_demo
make_refs

STEP=${DAY_STOP:-99}
# The middle of the one run of rows given; fails unless there is exactly one.
one_row() {
  local first last
  [ -n "$1" ] && [ "$(wc -l <<< "$1")" = 1 ] || return 1
  read -r first last <<< "$1"
  echo $(( (first + last) / 2 ))
}
# The main window's picture NAME; true once REGION shows the same in it as in
# the dump before: a grid that still loads or redraws is no reference.
grid_still() {
  mv -f "$OUT/$1.xwd" "$OUT/$1-before.xwd" 2>/dev/null || true
  idshot "$MAIN" "$1"
  [ -f "$OUT/$1-before.xwd" ] && [ "$(differing "$1-before" "$1" "$2")" = 0 ]
}
# Sends the three-key panel's buy of its volume at its price, confirmed.
buy() {
  click_in "$MAIN" "$BUY_X" "$BUY_Y"
  wait_window 下单确认 100 || fail "买 showed no confirmation ($1)"
  focus_on "$WIN"
  idshot "$WIN" "$1-confirm"
  xdotool key Return
  wait_for '[ -z "$(window_named 下单确认)" ]' 100 || fail "the confirmation did not close ($1)"
}

# The places in the main window of 1600 x 1000 (96 DPI, the shipped
# "默认布局"): the market watch's price columns; the three-key panel widened
# by its splitter, its order form right of the quote box (rows 32 apart from
# 8 below its top, five buttons 8 below the position line); the lower panel's
# tabs and the order grid; the layout tab "交易布局".
SHEET="290 130 930 330"
SPLIT_X=916; WIDE_X=640
FORM_X=$((WIDE_X + 170)); FORM_Y=100
CODE_X=$((FORM_X + 100)); CODE_Y=$((FORM_Y + 8 + 2 * 32 + 12))
VOLUME_X=$((FORM_X + 100)); VOLUME_Y=$((FORM_Y + 8 + 3 * 32 + 12))
PRICE_X=$((FORM_X + 100)); PRICE_Y=$((FORM_Y + 8 + 4 * 32 + 12))
SLIP_X=$((FORM_X + 310))
BUY_X=$((FORM_X + 8 + 46)); BUY_Y=$((FORM_Y + 194 + 39))
BUTTONS="$((FORM_X + 8)) $((FORM_Y + 194)) 93 78"
LIST_ROW="$((CODE_X - 60)) $((CODE_Y + 16)) 150 20"
BLANK_X=$((FORM_X + 200)); BLANK_Y=$((FORM_Y + 440))
ORDERS_TAB_X=449; ORDERS_TAB_Y=647; TRADES_TAB_X=535
GRID="290 690 1300 240"; GRID_ROW_X=420
FORM_LABELS="$((FORM_X + 6)) $((FORM_Y + 28)) 36 120"
TRADE_TAB_X=384; TRADE_TAB_Y=14; TRADE_TAB="352 2 62 22"
# The spread quote panel's tab, third of the upper left, its "添加自定义套利"
# below its grid, its first row and the name cell in it; the spread order form's tab "套利下单", third
# of the widened panel, its spread price box, its "买多" and the price on it. The spread-list
# editor's "新建套利" and "关闭"; "新建套利合约": the variety combo (its
# drop-down's first row 28 below), the leg lists' first months (28 apart), "确定".
SPREADS_TAB_X=537; SPREADS_TAB_Y=89; ADD_SPREAD_X=569; ADD_SPREAD_Y=620
SPREAD_ROW_X=460; SPREAD_ROW_Y=143; SPREAD_NAME="400 132 150 22"
SPREAD_FORM_TAB_X=890; SPREAD_PRICE_X=1000; SPREAD_PRICE_Y=183; BUY_SPREAD_X=910; BUY_SPREAD_Y=281; BUY_SPREAD_PRICE="950 268 110 26"
NEW_SPREAD_X=949; NEW_SPREAD_Y=153; EDITOR_CLOSE_X=949; EDITOR_CLOSE_Y=684
VARIETY_X=200; VARIETY_Y=20; LEG_A_X=118; LEG_B_X=541; LEG_Y=97; NEW_OK_X=808; NEW_OK_Y=564
# The funds header's value cells "占用保证金" and "风险度(%)" (96 DPI, from x 287:
# the columns of cfg/demo/Report.json's QueryMoney).
MARGIN_CELL="709 58 106 18"; RISK_CELL="1009 58 76 18"
# The condition orders' tab, fourth of the lower panel; on it the tool bar's
# pause button, the first row's check box and its top (condition_state). "条件单" of the order form, its first row left of the hedge
# combo; in its editor "条件单设置" the trigger's price and "确定".
CONDITIONS_TAB_X=637; PAUSE_X=339; PAUSE_Y=677; CHECK_X=301; CHECK_Y=742; STATE_Y=735
CONDITION_X=$((FORM_X + 89)); CONDITION_Y=$((FORM_Y + 20))
TRIGGER_X=400; TRIGGER_Y=266; CONDITION_OK_X=436; CONDITION_OK_Y=692

count_of() { { account_log | grep -cF "$1"; } || true; }
in_log() { grep -qF "$1" "$INST"/Log/Halvane_*.log 2>/dev/null; }
asserts() { grep -h -e ":assert" "$INST"/Log/Halvane_*.log 2>/dev/null || true; }

session first
trading
wait_for 'in_log "main window shown"' 100
# From wherever the display's last user left the pointer: a move to where it
# already stands is never reported.
move_to 800 600
away
idshot "$MAIN" 1-main
# The market watch's prices move by themselves: the demo's feed.
wait_for "idshot $MAIN 1-moved && [ \"\$(differing 1-main 1-moved '$SHEET')\" -gt 20 ]" 100 ||
  fail "the market watch's prices did not move"
echo "[${SECONDS}s] 1. logged in; the market watch's quotes move"
[ "$STEP" -gt 1 ] || exit 0

# 2. A buy at the panel's price (its default, the opposite side's best) fills.
drag "$SPLIT_X 300" "$WIDE_X 300"
away
shot_settled 2-wide
idshot "$MAIN" 2-wide
type_into "$CODE_X" "$CODE_Y" rb2410
wait_for "idshot $MAIN 2-list && [ \"\$(differing 2-wide 2-list '$LIST_ROW')\" != 0 ]" 100 ||
  fail "typing rb2410 opened no list"
click_in "$MAIN" "$CODE_X" "$((CODE_Y + 27))"
away
wait_for "idshot $MAIN 2-code && [ \"\$(differing 2-wide 2-code '$BUTTONS')\" != 0 ]" 100 ||
  fail "rb2410 did not become the panel's instrument"
click_in "$MAIN" "$BLANK_X" "$BLANK_Y"
type_into "$VOLUME_X" "$VOLUME_Y" 2
# Five ticks over the opposite best: a market that moves between the
# quote shown and the order's arrival still fills it, as a trader's
# market buy would.
type_into "$SLIP_X" "$PRICE_Y" 5
click_in "$MAIN" "$BLANK_X" "$BLANK_Y"
away
buy 2
wait_for 'listed "rb2410 0 0 2 * 0"' 100 || fail "the broker lists no filled buy of 2: $(control 'orders u1')"
wait_for 'listed "rb2410 0 0 2 *" trades' 100 || fail "the broker lists no trade of 2: $(control 'trades u1')"
FILL=$(control 'trades u1' | awk '$1 == "rb2410" && $2 == 0 && $4 == 2 {print $5}' | tail -n 1)
type_into "$SLIP_X" "$PRICE_Y" 0
# The trades report: one buy row (red) for each trade the broker lists.
TRADES=$(count_listed "^rb2410 0 " trades)
click_in "$MAIN" "$TRADES_TAB_X" "$ORDERS_TAB_Y"
away
rm -f "$OUT"/2-trades*.xwd
wait_for 'grid_still 2-trades "$GRID" && [ "$(red_rows 2-trades "$GRID" | grep -c .)" = "$TRADES" ]' 100 ||
  fail "the trades report shows $(red_rows 2-trades "$GRID" | grep -c .) buy rows, the broker lists $TRADES trades"
# The funds header agrees with the broker's book: its margin to the yuan, its
# risk the margin over the balance (in %, two decimals; the balance moves
# with the quotes by far less than that).
header_agrees() {
  local balance margin
  read -r _ balance margin _ <<< "$(control 'funds 9999 u1')"
  idshot "$MAIN" 2-header
  SHOWN="占用保证金 $(figures 2-header "$MARGIN_CELL"), 风险度 $(figures 2-header "$RISK_CELL")"
  BOOK="margin $margin, balance $balance"
  awk -v m="$(figures 2-header "$MARGIN_CELL")" -v r="$(figures 2-header "$RISK_CELL")" -v bm="$margin" -v bb="$balance" \
    'BEGIN { d = r - bm * 100 / bb; exit !(m != "" && r != "" && m + 0 == bm + 0 && bm > 0 && d < 0.011 && d > -0.011) }'
}
wait_for header_agrees 100 || fail "the funds header shows $SHOWN; the broker's book: $BOOK"
echo "[${SECONDS}s] 2. the buy of 2 rb2410 filled at $FILL, as the broker's book and the trades report list it; the header shows $SHOWN ($BOOK)"
shot 2-filled
[ "$STEP" -gt 2 ] || exit 0

# 3. A buy far below the market rests, and the order grid's row menu cancels
# it. The grid before the order is the reference: the order's row is the one
# it adds, wherever the grid sorts it.
click_in "$MAIN" "$ORDERS_TAB_X" "$ORDERS_TAB_Y"
away
rm -f "$OUT"/3-grid*.xwd
wait_for 'grid_still 3-grid "$GRID" && [ -n "$(red_rows 3-grid "$GRID")" ]' 100 ||
  fail "the order grid does not show the buy of step 2"
type_into "$VOLUME_X" "$VOLUME_Y" 1
type_into "$PRICE_X" "$PRICE_Y" 3200
click_in "$MAIN" "$BLANK_X" "$BLANK_Y"
away
buy 3
wait_for 'listed "rb2410 0 0 1 3200 3"' 100 || fail "the broker lists no resting buy at 3200: $(control 'orders u1')"
ROW_Y=""
rm -f "$OUT"/3-queued*.xwd
wait_for 'grid_still 3-queued "$GRID" && ROW_Y=$(one_row "$(added 3-grid 3-queued "$GRID")")' 100 ||
  fail "the order grid shows no one new row for the resting order: $(added 3-grid 3-queued "$GRID" | tr '\n' ' ')"
click_in "$MAIN" "$GRID_ROW_X" "$ROW_Y" 3
MENU=""
wait_for 'MENU=$(menu_window); [ -n "$MENU" ]' 100 || fail "a right click on the order's row opened no menu"
shot 3-menu
# "撤单", the menu's first item, 24 pixels high under a one-pixel frame.
read -r MENU_X MENU_Y _ <<< "$(placement "$MENU")"
move_to $((MENU_X + 40)) $((MENU_Y + 12))
xdotool click 1
wait_window 下单确认：撤单 100 || fail "撤单 in the row menu showed no cancel confirmation"
focus_on "$WIN"
# The broker's reports of a cancel carry submit status '1' (cancel submitted),
# for which the report check and the status conversion write an assert record
# by design: those two, from here to the end of this step, are expected.
CANCEL_FROM=$(asserts | wc -l)
xdotool key Return
wait_for '[ -z "$(window_named 下单确认)" ]' 100 || fail "the cancel confirmation did not close"
wait_for 'listed "rb2410 0 0 1 3200 5"' 100 || fail "the broker lists the resting order not cancelled: $(control 'orders u1')"
away
shot 3-cancelled
CANCEL_TO=$(asserts | wc -l)
echo "[${SECONDS}s] 3. a buy at 3200 rested and the order grid's row menu cancelled it"
[ "$STEP" -gt 3 ] || exit 0

# 4. A stop-loss on the long position, from the position panel's row menu in
# "交易布局" (its lower panel lists m2409 short first, then rb2410 long).
click_in "$MAIN" "$TRADE_TAB_X" "$TRADE_TAB_Y"
away
shot_settled 4-trade-layout
ROW_X=330 ROW_Y=622
click_in "$MAIN" $ROW_X $ROW_Y
rootshot() { root_dump "$OUT/$1.xwd"; }
rootshot 4-selected
timeout 20 xdotool click 3
# The menu opens at the pointer; "设置止损止盈" is its fourth item, 92 below.
ITEM_X=$((ROW_X + 44)) ITEM_Y=$((ROW_Y + 92))
wait_for "rootshot 4-menu && [ \"\$(differing 4-selected 4-menu '$((ITEM_X - 30)) $((ITEM_Y - 8)) 80 16')\" -gt 50 ]" 100 ||
  fail "the right click opened no menu"
click_in "$MAIN" $ITEM_X $ITEM_Y
DLG=""
wait_for 'DLG=$(window_named "止损止盈设置 - rb2410（买"); [ -n "$DLG" ]' 100 ||
  fail "设置止损止盈 opened no dialog of the long rb2410"
still "$DLG"
idshot "$DLG" 4-dialog
# The dialog's places (96 DPI): the stop-loss cell of its one line, "确定".
LOSS="212 77 56 16" LOSS_X=235 LOSS_Y=85 OK_X=610 OK_Y=681
click_in "$DLG" $LOSS_X $LOSS_Y
wait_for "idshot $DLG 4-editor && [ \"\$(differing 4-dialog 4-editor '$LOSS')\" -gt 100 ]" 100 ||
  fail "the stop-loss cell opened no editor"
# Stepped down from empty: the first step starts at the last price; 80 ticks
# keep the stop out of the quotes' reach for the day's run.
xdotool key --delay 20 $(printf 'Down %.0s' $(seq 1 80))
xdotool key Return
wait_for "[ -n \"\$(window_named 错误提示)\" ] ||
          { idshot $DLG 4-entered && [ \"\$(differing 4-editor 4-entered '$LOSS')\" -gt 100 ]; }" 100 ||
  fail "the stop-loss editor did not close"
[ -z "$(window_named 错误提示)" ] || { shot 4-refused; fail "the stop-loss price was refused"; }
click_in "$DLG" $OK_X $OK_Y
wait_for '[ -n "$(window_named 错误提示)" ] || [ -z "$(window_named 止损止盈设置)" ]' 100 ||
  fail "确定 did not close the dialog"
[ -z "$(window_named 错误提示)" ] || { shot 4-refused; fail "确定 was refused"; }
wait_for '[ "$(count_of "开启：止损(最新价")" = 1 ]' 100 || fail "the account's log tells of no started watcher"
STARTED=$(account_log | grep -F "开启：止损(最新价" | tail -n 1)
[[ $STARTED == *"rb2410 买 投机 数量:4 "* ]] || fail "the watcher is not of the 4 long rb2410: $STARTED"
STOP_PRICE=$(sed -n 's/.*开启：止损(最新价\([0-9.]*\)元.*/\1/p' <<< "$STARTED")
away
shot 4-stop
echo "[${SECONDS}s] 4. a stop-loss at $STOP_PRICE on the 4 long rb2410 started"
[ "$STEP" -gt 4 ] || exit 0

# 5. A condition order of the form's rb2410 (bought when the last price
# reaches 9999, beyond the day's limit) is added from the form's "条件单" and
# paused in the condition orders' panel; a buy far below the market is left
# working, and the program quits with both.
click_in "$MAIN" 290 14
away
wait_for "idshot $MAIN 5-layout && [ \"\$(differing 2-wide 5-layout '$FORM_LABELS')\" = 0 ]" 100 ||
  fail "默认布局 did not come back to the front"
click_in "$MAIN" "$CONDITION_X" "$CONDITION_Y"
wait_window 条件单设置 100 || fail "条件单 opened no editor"
COND=$WIN
still "$COND"
click_in "$COND" $TRIGGER_X $TRIGGER_Y
xdotool type --delay 40 9999
idshot "$COND" 5-condition
click_in "$COND" $CONDITION_OK_X $CONDITION_OK_Y
wait_for '[ -n "$(window_named 错误提示)" ] || [ -z "$(window_named 条件单设置)" ]' 100 ||
  fail "确定 did not close the condition order's editor"
[ -z "$(window_named 错误提示)" ] || { shot 5-refused; fail "the condition order was refused"; }
click_in "$MAIN" $CONDITIONS_TAB_X $ORDERS_TAB_Y
away
wait_for '[ "$(condition_state $STATE_Y)" = running ]' 100 || fail "the condition panel lists no running order"
click_in "$MAIN" $CHECK_X $CHECK_Y
click_in "$MAIN" $PAUSE_X $PAUSE_Y
away
wait_for '[ "$(condition_state $STATE_Y)" = paused ]' 100 || fail "the pause left the condition order running"
shot 5-condition-paused
type_into "$VOLUME_X" "$VOLUME_Y" 1
type_into "$PRICE_X" "$PRICE_Y" 3210
click_in "$MAIN" "$BLANK_X" "$BLANK_Y"
away
buy 5
wait_for 'listed "rb2410 0 0 1 3210 3"' 100 || fail "the broker lists no resting buy at 3210: $(control 'orders u1')"
shot 5-working
close_main
echo "[${SECONDS}s] 5. a condition order added and paused; a buy at 3210 left working; the program quit"
[ "$STEP" -gt 5 ] || exit 0

# 6. The next start: what the first left is there.
LOG_FROM=$(program_log | wc -l)
FIRST_ASSERTS=$(asserts | wc -l)
session
# "本地运行确认页" over the stored stop-loss (its first row), the working
# order's tree (the second) and the paused condition order (the third, shown
# paused), then "运行" (the window's lower right, 96 DPI).
wait_window 本地运行确认页 300 || fail "no start-up window"
BOX=$WIN
still "$BOX"
read -r _ _ W H <<< "$PLACED"
trading
idshot "$BOX" 6-startup
python3 "$ROOT/scripts/screen-picture.py" drawn "$OUT/6-startup.xwd" 120 35 600 16 ||
  fail "the start-up window lists no stored stop-loss"
python3 "$ROOT/scripts/screen-picture.py" drawn "$OUT/6-startup.xwd" 120 63 300 16 ||
  fail "the start-up window lists no working order"
python3 "$ROOT/scripts/screen-picture.py" drawn "$OUT/6-startup.xwd" 120 91 600 16 ||
  fail "the start-up window lists no paused condition order"
! python3 "$ROOT/scripts/screen-picture.py" drawn "$OUT/6-startup.xwd" 120 119 600 16 ||
  fail "the start-up window lists more than the stop-loss, the working order and the condition order"
click_in "$BOX" $((W - 63)) $((H - 20))
wait_for '[ -z "$(window_named 本地运行确认页)" ]' 100 || fail "运行 did not end the start-up window"
wait_for '[ "$(count_of "开启：止损(最新价${STOP_PRICE}元")" = 2 ]' 100 || fail "运行 did not start the stored stop-loss again"
[ "$(count_listed ' 3210 3$')" = 1 ] || fail "the broker no longer lists the working buy: $(control 'orders u1')"
away
shot 6-restarted
# The layout as left: the three-key panel widened, its form's captions where they stood.
wait_for "idshot $MAIN 6-main && [ \"\$(differing 2-wide 6-main '$FORM_LABELS')\" = 0 ]" 100 ||
  fail "the three-key panel is not where the first start left it"
# The condition order as left: paused.
click_in "$MAIN" $CONDITIONS_TAB_X $ORDERS_TAB_Y
away
wait_for '[ "$(condition_state $STATE_Y)" != none ]' 100 || fail "the condition panel lists no order after the restart"
[ "$(condition_state $STATE_Y)" = paused ] || fail "the paused condition order is $(condition_state $STATE_Y) after the restart"
echo "[${SECONDS}s] 6. the next start: the stored stop-loss runs again; the working buy is still listed; the layout as left; the condition order paused"
[ "$STEP" -gt 6 ] || exit 0

# 7. A new order rests; no time-out follows it (checked at the end).
type_into "$VOLUME_X" "$VOLUME_Y" 1
type_into "$PRICE_X" "$PRICE_Y" 3220
click_in "$MAIN" "$BLANK_X" "$BLANK_Y"
away
buy 7
wait_for 'listed "rb2410 0 0 1 3220 3"' 100 || fail "the broker lists no resting buy at 3220: $(control 'orders u1')"
echo "[${SECONDS}s] 7. a new buy at 3220 rests"

# 8. The long position closed from the position panel of "交易布局" (its
# second row): "平仓100%" and the confirmation.
click_in "$MAIN" "$TRADE_TAB_X" "$TRADE_TAB_Y"
away
shot_settled 8-trade-layout
click_in "$MAIN" 330 622
click_in "$MAIN" 591 961
wait_window 下单确认 100 || fail "平仓100% showed no confirmation"
focus_on "$WIN"
idshot "$WIN" 8-confirm
xdotool key Return
wait_for '[ -z "$(window_named 下单确认)" ]' 100 || fail "the close's confirmation did not close"
# Sells (1) that close (1, today's 3, yesterday's 4) all traded (0): 4 lots
# in all, today's and yesterday's lots in orders of their own.
closed() { control 'orders u1' | awk '$1 == "rb2410" && $2 == 1 && $3 ~ /^[134]$/ && $6 == 0 {n += $4} END {print n + 0}'; }
wait_for '[ "$(closed)" = 4 ]' 100 || fail "the broker lists no filled close of the 4 rb2410: $(control 'orders u1')"
away
shot 8-closed
echo "[${SECONDS}s] 8. 平仓100% closed the 4 long rb2410, as the broker lists it"

# 9. A spread order fills both legs. The spread quote panel's "添加自定义套利"
# opens the spread-list editor on "我的套利"; "新建套利" builds m2501-m2409
# there (豆粕 by its pinyin initials, m2501 ticked in leg A, m2409 in leg B).
# A click on its row in the spread quote panel takes it into "套利下单", whose
# "买多" at a marketable spread price the broker fills: it trades m2501
# bought and m2409 sold.
click_in "$MAIN" 290 14
away
wait_for "idshot $MAIN 9-layout && [ \"\$(differing 2-wide 9-layout '$FORM_LABELS')\" = 0 ]" 100 ||
  fail "默认布局 did not come back to the front"
click_in "$MAIN" $SPREADS_TAB_X $SPREADS_TAB_Y
click_in "$MAIN" $ADD_SPREAD_X $ADD_SPREAD_Y
wait_window 自定义套利管理 100 || fail "添加自定义套利 opened no spread-list editor"
ED=$WIN
focus_on "$ED" || fail "the spread-list editor did not take the keyboard"
click_in "$ED" $NEW_SPREAD_X $NEW_SPREAD_Y
wait_window 新建套利合约 100 || fail "新建套利 opened no 新建套利合约"
NEW=$WIN
focus_on "$NEW" || fail "新建套利合约 did not take the keyboard"
click_in "$NEW" $VARIETY_X $VARIETY_Y
xdotool key ctrl+a
read -r NEW_X NEW_Y _ <<< "$(placement "$NEW")"
type_for_drop dp 9-variety "$((NEW_X + 110)) $((NEW_Y + 40)) 80 16"
click_in "$NEW" $VARIETY_X $((VARIETY_Y + 28))
wait_for "away; idshot $NEW 9-months && drawn 9-months '128 $((LEG_Y + 28 - 10)) 100 20'" 50 ||
  fail "豆粕 did not list its months"
click_in "$NEW" $LEG_A_X $((LEG_Y + 28))
click_in "$NEW" $LEG_B_X $LEG_Y
away
idshot "$NEW" 9-ticked
click_in "$NEW" $NEW_OK_X $NEW_OK_Y
wait_for '[ -z "$(window_named 新建套利合约)" ]' 100 || fail "确定 did not close 新建套利合约"
click_in "$ED" $EDITOR_CLOSE_X $EDITOR_CLOSE_Y
wait_for '[ -z "$(window_named 自定义套利管理)" ]' 100 || fail "关闭 did not close the spread-list editor"
away
wait_for "idshot $MAIN 9-spreads && drawn 9-spreads '$SPREAD_NAME'" 100 ||
  fail "the spread quote panel does not list the new spread"
click_in "$MAIN" $SPREAD_ROW_X $SPREAD_ROW_Y
click_in "$MAIN" $SPREAD_FORM_TAB_X $SPREADS_TAB_Y
away
wait_for "idshot $MAIN 9-form && [ -n \"\$(red_rows 9-form '$BUY_SPREAD_PRICE')\" ]" 100 ||
  fail "套利下单 shows no price on 买多 for the spread"
# A spread price of 50, about 100 over the legs' spread (their base prices 50
# apart): quotes that move between the price shown and the order's arrival
# still leave it marketable, as a trader's market order would be. The form
# sends m2501 bought at its ask and m2409 sold 50 below that, both at once.
# (The confirmation's picture, 9-confirm, shows the price sent.)
type_into $SPREAD_PRICE_X $SPREAD_PRICE_Y 50
away
click_in "$MAIN" $BUY_SPREAD_X $BUY_SPREAD_Y
wait_window 下单确认 100 || fail "买多 showed no confirmation"
focus_on "$WIN" || fail "the spread's confirmation did not take the keyboard"
idshot "$WIN" 9-confirm
xdotool key Return
wait_for '[ -z "$(window_named 下单确认)" ]' 100 || fail "the spread's confirmation did not close"
wait_for 'listed "m2501 0 0 1 *" trades && listed "m2409 1 0 1 *" trades' 100 ||
  fail "the broker lists not both legs traded: $(control 'trades u1' | tr '\n' ' ') (orders: $(control 'orders u1' | tr '\n' ' '))"
away
shot 9-spread
echo "[${SECONDS}s] 9. the spread m2501-m2409 bought: the broker traded both legs ($(control 'trades u1' | grep -E '^m(2501 0|2409 1) 0 1 ' | tr '\n' ' '))"

# The second start's log: no error, no assert; the account's: no time-out.
# The day's cancelled order comes back from the broker's order query with
# submit status '1' (cancel submitted), which the status conversion asserts
# on by design (as for the cancel's own reports in 3): that one record is
# expected, any other is a failure.
if program_log | tail -n +"$((LOG_FROM + 1))" | grep -E '^E |:assert$' | grep -v ' TradeType\.cpp:[0-9]*:assert$'; then
  fail "error or assert records above"
fi
[ "$(program_log | tail -n +"$((LOG_FROM + 1))" | grep -c ':assert$')" -le 1 ] || fail "more than the one expected assert record"
[ "$(count_of 超时)" = 0 ] || fail "the account's log tells of a time-out: $(account_log | grep -F 超时)"
close_main
# The first start's records (the second's are checked above).
if asserts | awk -v from="$CANCEL_FROM" -v to="$CANCEL_TO" -v end="$FIRST_ASSERTS" \
     'NR > end { exit } NR <= from || NR > to || !/ (AccountBaseRouting|TradeType)\.cpp:[0-9]+:assert$/' | grep .; then
  fail "assert records above"
fi
echo "all checks passed"
