#!/usr/bin/env bash
# The stop-loss of a position on screen, in the real program against the
# demo's simulators, driven with xdotool, over three runs:
#   1. after the login, in the shipped layout "交易布局", the long rb2410 row
#      of the position panel's summary grid, right-clicked, offers
#      "设置止损止盈", which opens the dialog of that position; its line's
#      stop-loss cell stepped down 80 ticks from the last price (the price
#      editor starts an empty cell from it) and "确定" start the watcher: the
#      account's log says so with that price and 2 lots, and once the program
#      ended "local.db" holds the row;
#   2. the next start shows "本地运行确认页" over the stored watcher; "运行"
#      starts it again at the same price (the account's log);
#   3. the stored stop moved above the market between runs (the simulators'
#      quotes walk at random and cannot be steered, so the stop is brought to
#      the market instead): "运行" fires it at once and the close of the 2 lots
#      reaches the broker, as its control port lists it (a sell closing
#      yesterday's lots, as the exchange wants them named).
# Screenshots go to OUT (default /tmp/halvane-stoploss).
# Usage: scripts/screen-stoploss.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-stoploss}
INST=$BUILD/inst-stoploss
source scripts/screen-login-lib.sh
start_demo
make_refs

count_of() { { account_log | grep -cF "$1"; } || true; }
LOCALDB=$INST/User/u1/local.db

# 1. The first run: the watcher made in the dialog.
session first
trading
# "交易布局", the second layout tab; its lower panel lists the positions,
# m2409 short first, then rb2410 long (1600 x 1000 screen).
click_in "$MAIN" 384 14
away
shot_settled 1-trade-layout
ROW_X=330 ROW_Y=622
click_in "$MAIN" $ROW_X $ROW_Y
# The menu is a window of its own: the screen's pictures show it (the main
# window fills the screen from its corner).
rootshot() { root_dump "$OUT/$1.xwd"; }
rootshot 2-selected
timeout 20 xdotool click 3
# The menu opens at the pointer; "设置止损止盈" is its fourth item, 92 below.
ITEM_X=$((ROW_X + 44)) ITEM_Y=$((ROW_Y + 92))
wait_for "rootshot 3-menu && [ \"\$(differing 2-selected 3-menu '$((ITEM_X - 30)) $((ITEM_Y - 8)) 80 16')\" -gt 50 ]" 100 ||
  fail "the right click opened no menu"
python3 "$ROOT/scripts/read-captcha.py" --png "$OUT/3-menu.xwd" "$OUT/3-menu.png"
click_in "$MAIN" $ITEM_X $ITEM_Y
DLG=""
wait_for 'DLG=$(window_named "止损止盈设置 - rb2410（买"); [ -n "$DLG" ]' 100 ||
  fail "设置止损止盈 opened no dialog of the long rb2410 (windows: $(window_named 止损止盈设置))"
still "$DLG"
idshot "$DLG" 4-dialog
# The dialog's places (96 DPI): the stop-loss cell of its one line, "确定".
LOSS="212 77 56 16" LOSS_X=235 LOSS_Y=85 OK_X=610 OK_Y=681
click_in "$DLG" $LOSS_X $LOSS_Y
wait_for "idshot $DLG 5-editor && [ \"\$(differing 4-dialog 5-editor '$LOSS')\" -gt 100 ]" 100 ||
  fail "the stop-loss cell opened no editor"
# Stepped down from empty: the first step starts at the last price. 80 ticks
# keep the stop out of the quotes' reach until the end of the next run.
xdotool key --delay 20 $(printf 'Down %.0s' $(seq 1 80))
xdotool key Return
wait_for "[ -n \"\$(window_named 错误提示)\" ] ||
          { idshot $DLG 6-entered && [ \"\$(differing 5-editor 6-entered '$LOSS')\" -gt 100 ]; }" 100 ||
  fail "the stop-loss editor did not close"
[ -z "$(window_named 错误提示)" ] || { shot 6-refused; fail "the stop-loss price was refused"; }
python3 "$ROOT/scripts/screen-picture.py" drawn "$OUT/6-entered.xwd" $LOSS || fail "the stop-loss cell shows nothing"
click_in "$DLG" $OK_X $OK_Y
wait_for '[ -n "$(window_named 错误提示)" ] || [ -z "$(window_named 止损止盈设置)" ]' 100 ||
  fail "确定 did not close the dialog"
[ -z "$(window_named 错误提示)" ] || { shot 7-refused; fail "确定 was refused"; }
wait_for '[ "$(count_of "开启：止损(最新价")" = 1 ]' 100 || fail "the account's log tells of no started watcher"
STARTED=$(account_log | grep -F "开启：止损(最新价" | tail -n 1)
echo "$STARTED"
[[ $STARTED == *"rb2410 买 投机 数量:2 "* ]] || fail "the watcher is not of the 2 long rb2410"
PRICE=$(sed -n 's/.*开启：止损(最新价\([0-9.]*\)元.*/\1/p' <<< "$STARTED")
[ -n "$PRICE" ] || fail "no stop-loss price in the record"
away
shot_settled 7-after
close_main
python3 - "$LOCALDB" "$PRICE" <<'PY' || fail "local.db does not hold the watcher as made"
import json, sqlite3, sys
rows = sqlite3.connect(sys.argv[1]).execute(
    "SELECT ACCID, TRADECODE, POSDIRTYPE, JSON, DELETED FROM STOP_PROFIT_LOSS").fetchall()
print(rows)
assert len(rows) == 1
acc, code, side, text, deleted = rows[0]
lines = json.loads(text)["spl0"]
# One line: 2 lots, its stop-loss ("pli3") at the logged price.
assert (code, side, deleted, len(lines)) == ("rb2410", 48, 0, 1)
assert lines[0]["pli0"] == 2 and lines[0]["pli3"]["spi0"] == float(sys.argv[2])
PY
echo "1. 设置止损止盈 of the long rb2410: a stop-loss at $PRICE for 2 lots, started and stored"

# 2. The next start: the stored watcher waits for "运行".
session
run_startup 8 "watchers: true" 1
wait_for '[ "$(count_of "开启：止损(最新价${PRICE}元")" = 2 ]' 100 || fail "运行 did not start the stored watcher"
away
shot_settled 9-restarted
close_main
echo "2. the next start showed the stored watcher; 运行 started it at $PRICE"

# 3. The stop above the market: "运行" fires it, the close reaches the broker.
python3 - "$LOCALDB" <<'PY' || fail "cannot move the stored stop"
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
(text,) = db.execute("SELECT JSON FROM STOP_PROFIT_LOSS WHERE DELETED = 0").fetchone()
doc = json.loads(text)
doc["spl0"][0]["pli3"]["spi0"] = 3800.0
db.execute("UPDATE STOP_PROFIT_LOSS SET JSON = ?", (json.dumps(doc),))
db.commit()
PY
[ "$(control 'orders u1')" = ok ] || fail "the broker lists orders before the close: $(control 'orders u1')"
session
run_startup 10 "watchers: true" 2
wait_for '[[ "$(control "orders u1")" == *"rb2410 1 4 2 "* ]]' 100 ||
  fail "the broker lists no close of the 2 lots: $(control 'orders u1')"
control 'orders u1'
away
shot_settled 11-closed
close_main
echo "3. 运行 of a stored stop above the market sent the close of the 2 lots to the broker"

if program_log | grep -e ":assert"; then fail "assert records above"; fi
echo "all checks passed"
