#!/usr/bin/env bash
# The strategy monitor ("策略监控") on screen, in the real program against the
# demo's simulators, driven with xdotool, over two runs:
#   1. the first login makes the account's "local.db"; once the program ended,
#      tools/seed files a grid strategy of u1 there through the program's own
#      store and order engine (a buy of 1 rb2410 at 3400, paused, as an exit
#      leaves a running one): no shipped order panel offers the grid rule;
#   2. the next start shows "本地运行确认页" over it and "运行" sends its
#      order to the broker (its control port lists it). In "交易布局" the
#      monitor's tab lists the strategy running (its state drawn in the
#      running colour, found wherever its row is); its check box ticked, the
#      tool bar's pause button pressed and the question answered, the same
#      row shows it paused (the paused colour) and none running.
# No assert record is written. Screenshots go to OUT (default
# /tmp/halvane-strategy).
# Usage: scripts/screen-strategy.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-strategy}
INST=$BUILD/inst-strategy
source scripts/screen-login-lib.sh
start_demo
make_refs
LOCALDB=$INST/User/u1/local.db

# 1. The first run, then the stored strategy.
session first
close_main
[ -f "$LOCALDB" ] || fail "the first run made no local.db"
# The login account is 1 (the account manager never hands that id out); its
# orders are filed under the broker's trading day, the demo clock's (the day
# its confirmed statement is carried to).
ACC=1
DAY=$(control "confirmed 9999 u1" | sed -n 's/^ok \([0-9]\{8\}\)$/\1/p')
[ -n "$DAY" ] || fail "the broker names no trading day: $(control "confirmed 9999 u1")"
# The tool runs the program's engine: its records (an assert among them) go to
# its standard error.
ID=$("$BUILD/tools/seed/seed_grid_strategy" "$INST/User/u1" "$ACC" "$DAY" rb2410 SHFE 1 3400 1 2> "$OUT/seed.log") ||
  fail "the grid strategy could not be stored: $(cat "$OUT/seed.log")"
if grep assert "$OUT/seed.log"; then fail "the engine wrote assert records while the strategy was stored"; fi
echo "1. grid strategy $ID of account $ACC stored for $DAY"

# 2. The next start: "运行", then the monitor.
sent() { control "received ReqOrderInsert" | sed -n 's/^ok //p'; }
SENT=$(sent)
session
run_startup 2 "watchers: false, condition orders: false, strategy orders: true" 1
wait_for '[ "$(sent)" -gt "$SENT" ]' 100 || fail "运行 sent no order"
wait_for '[[ "$(control "orders u1")" == *"rb2410 0 0 1 3400 "* ]]' 100 ||
  fail "the broker lists no buy of 1 rb2410 at 3400: $(control 'orders u1')"
echo "2. 运行 sent the strategy's buy of 1 rb2410 at 3400"
# "交易布局", the second layout tab; the monitor is the last tab of its lower
# right panel, shown once the tab strip's right arrow scrolled to its end
# (1600 x 1000 screen).
click_in "$MAIN" 384 14
away
shot_settled 3-trade-layout
for _ in 1 2 3 4; do click_in "$MAIN" 1564 540; done
away
shot_settled 3-scrolled
click_in "$MAIN" 1426 540
away
# The panel below its tool bar and column titles; the state texts are drawn
# in the root's colours: running blue, paused amber.
GRID="1075 600 525 300" RUNNING=0078d4 PAUSED=f0b800
rows_in() { python3 "$ROOT/scripts/screen-picture.py" ink "$OUT/$1.xwd" $GRID "$2"; }
ROW=""
wait_for 'root_dump "$OUT/4-monitor.xwd" && ROW=$(rows_in 4-monitor $RUNNING) && [ -n "$ROW" ]' 100 ||
  fail "the monitor lists no running strategy"
python3 "$ROOT/scripts/read-captcha.py" --png "$OUT/4-monitor.xwd" "$OUT/4-monitor.png"
[ "$(wc -l <<< "$ROW")" = 1 ] || fail "the monitor lists more than one running row: $ROW"
[ -z "$(rows_in 4-monitor $PAUSED)" ] || fail "the monitor lists a paused row"
read -r TOP BOTTOM <<< "$ROW"
Y=$(((TOP + BOTTOM) / 2))
echo "3. the monitor lists the strategy running (its row at $Y)"

# Its check box (the first column), then the tool bar's first button, pause.
BOX="1080 $((Y - 10)) 20 20"
click_in "$MAIN" 1090 $Y
away
wait_for "root_dump '$OUT/5-ticked.xwd' && [ \"\$(differing 4-monitor 5-ticked '$BOX')\" -gt 20 ]" 100 ||
  fail "the row's check box did not change"
python3 "$ROOT/scripts/read-captcha.py" --png "$OUT/5-ticked.xwd" "$OUT/5-ticked.png"
click_in "$MAIN" 1095 570
wait_window 操作提示 100 || fail "pause asked no question"
focus_on "$WIN" || fail "the question did not take the keyboard"
idshot "$WIN" 6-question
timeout 20 xdotool key Return
wait_for '[ -z "$(window_named 操作提示)" ]' 100 || fail "the question stayed open"
away
wait_for 'root_dump "$OUT/7-paused.xwd" && [ "$(rows_in 7-paused $PAUSED)" = "$ROW" ]' 100 ||
  fail "the row does not show the strategy paused"
python3 "$ROOT/scripts/read-captcha.py" --png "$OUT/7-paused.xwd" "$OUT/7-paused.png"
[ -z "$(rows_in 7-paused $RUNNING)" ] || fail "a row still shows a running strategy"
control "orders u1"
echo "4. ticked, paused and confirmed: the row shows the strategy paused"
close_main
if program_log | grep -e ":assert"; then fail "assert records above"; fi
echo "all checks passed"
