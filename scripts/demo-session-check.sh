#!/usr/bin/env bash
# A demo session as a newcomer has it from scripts/run.sh, on screen and left
# running: a fresh installation of BUILD_DIR's program and simulators laid out
# as run.sh lays it out (the user agreement, the statement to confirm, the
# full instrument list, nothing sent to the broker's control port but
# questions about its book), the login typed with xdotool, the agreement and
# the statement confirmed. Then, over MINUTES of the session:
#   - a buy of 1 at the price the three-key panel shows fills (the seconds from
#     the confirmation's Return to the broker listing it filled are printed;
#     the check is that it fills, at the start and again at the end);
#   - the market watch's mini trends ("分时") draw, and keep drawing;
#   - "期权T报" shows a price in every strike's row, both sides;
#   - the program's log holds no refused trend and no assert record.
# Screenshots and the log's excerpts go to OUT (default /tmp/halvane-demo).
# Usage: scripts/demo-session-check.sh [BUILD_DIR] [OUT] [MINUTES]
# (BUILD_DIR default build/ci; MINUTES default 10; DEMO_CHECK_INST=DIR lays the
# installation out elsewhere, default BUILD_DIR/inst-demo-check).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-demo}
MINUTES=${3:-10}
INST=${DEMO_CHECK_INST:-$BUILD/inst-demo-check}
# As run.sh has it: the agreement, the statement, the demo list alone.
export DEMO_AGREEMENT=1 DEMO_SETTLEMENT=1 SIM_INSTRUMENTS=
export SCREEN_GUARD=$((MINUTES * 60 + 600))
source scripts/screen-login-lib.sh
rm -rf "$INST"
start_demo
make_refs

in_log() { grep -qF "$1" "$INST"/Log/Halvane_*.log 2>/dev/null; }
# The places in the main window of 1600 x 1000 (96 DPI, the shipped
# "默认布局", its order column whole): the three-key panel's "买" circle; the
# market watch's horizontal scroll bar, dragged to its end to show the "分时"
# column (rows 28 apart from 137); the upper left panel's tab "期权T报" and the
# rows of its ladder (the call's prices left of the strike column, the put's
# right of it).
BUY_X=1139; BUY_Y=334
SCROLL_Y=599; SCROLL_FROM_X=500; SCROLL_TO_X=1000
TRENDS_X=702; TRENDS_W=70; ROW0_Y=131; ROWS=14
TQUOTE_TAB_X=435; TQUOTE_TAB_Y=89; QUOTES_TAB_X=337
LADDER_Y=189; LADDER_ROWS=11; STRIKE_X=560; STRIKE_W=80; CALL_LAST_X=462; PUT_LAST_X=684; LAST_W=60

# The login, the agreement ("同意" with its box checked), the statement ("确认").
start_app
type_login secret first
wait_window 用户协议 300 || fail "no agreement page after the login"
PAGE=$WIN
page_places "$PAGE"
page_drawn "$PAGE" agreement
click_in "$PAGE" "$CHECK_X" "$BUTTON_Y"
click_in "$PAGE" "$AGREE_X" "$BUTTON_Y"
wait_window 确认结算单 300 || fail "no statement to confirm after the agreement"
DLG=$WIN
wait_window 公告 300 || fail "no trading notice"
timeout 20 xdotool windowactivate --sync "$DLG" || true
focus_on "$DLG" 100 || fail "the statement did not take the keyboard"
eval "$(xdotool getwindowgeometry --shell "$DLG")"
click_in "$DLG" $((WIDTH - 136)) $((HEIGHT - 18))
wait_for '[ -z "$(window_named 确认结算单)" ]' 100 || fail "确认 did not close the statement"
# The centre's page and the notice are closed as a user closes them.
for title in 保证金监控中心 公告; do
  w=$(window_named "$title")
  [ -z "$w" ] && continue
  timeout 20 xdotool windowactivate --sync "$w" || true
  timeout 20 xdotool key alt+F4
  wait_for "[ -z \"\$(window_named $title)\" ]" 100 || fail "$title did not close"
done
main_id 300 || fail "no main window"
wait_for 'in_log "main window shown"' 100
move_to 800 600
away
shot_settled 1-main
echo "[${SECONDS}s] logged in; agreement and statement confirmed"

# A buy at the panel's price (the opposite best): the time from the
# confirmation to the broker's filled order is printed.
buy_fills() {  # NAME
  local before after start
  before=$(count_listed " 0 0 1 [0-9.]* 0$")
  click_in "$MAIN" "$BUY_X" "$BUY_Y"
  wait_window 下单确认 100 || fail "买 showed no confirmation ($1)"
  focus_on "$WIN" || fail "the confirmation did not take the keyboard ($1)"
  idshot "$WIN" "$1-confirm"
  start=$(date +%s%N)
  xdotool key Return
  wait_for "[ \"\$(count_listed ' 0 0 1 [0-9.]* 0\$')\" -gt $before ]" 100 ||
    fail "the buy at the shown price did not fill ($1): $(control 'orders u1' | tail -n 3 | tr '\n' ' ')"
  after=$(date +%s%N)
  FILL_MS=$(( (after - start) / 1000000 ))
  away
  shot "$1-filled"
  echo "[${SECONDS}s] $1: the buy at the shown price filled ${FILL_MS} ms after its confirmation: $(control 'orders u1' | grep ' 0$' | tail -n 1)"
  # The account's own records of it, by the session's clock: the order sent,
  # its reports, the fill.
  account_log | grep -E '用户：三键下单.*下单 |交易：委托回报' | tail -n 4 | sed 's/^/    /'
}
buy_fills 2-buy

# The mini trends: every row's "分时" cell holds its line (red over the
# previous settlement, green under it; the day's axis leaves a session's first
# minutes a few pixels wide at the cell's left edge).
trends_drawn() {  # NAME: how many rows show none
  local i y missing=0
  idshot "$MAIN" "$1"
  for i in $(seq 0 $((ROWS - 1))); do
    y=$((ROW0_Y + 28 * i))
    [ -n "$(python3 "$ROOT/scripts/screen-picture.py" ink "$OUT/$1.xwd" $TRENDS_X $y $TRENDS_W 20 e62222)" ] ||
      [ -n "$(python3 "$ROOT/scripts/screen-picture.py" ink "$OUT/$1.xwd" $TRENDS_X $y $TRENDS_W 20 098530)" ] ||
      missing=$((missing + 1))
  done
  echo "$missing"
}
click_in "$MAIN" "$QUOTES_TAB_X" "$TQUOTE_TAB_Y"
drag "$SCROLL_FROM_X $SCROLL_Y" "$SCROLL_TO_X $SCROLL_Y"
away
wait_for '[ "$(trends_drawn 3-trends)" = 0 ]' 300 || fail "$(trends_drawn 3-trends) of $ROWS mini trends are not drawn"
echo "[${SECONDS}s] the market watch's $ROWS mini trends draw"

# The session runs; what it shows and logs is read at its end.
END=$(( $(date +%s) + MINUTES * 60 ))
while [ "$(date +%s)" -lt "$END" ]; do
  app_running || fail "the program ended during the session"
  sleep 30
  echo "[${SECONDS}s] session: $(( (END - $(date +%s)) / 60 )) minutes to go; log $(program_log | wc -l) lines"
done
idshot "$MAIN" 4-trends-end
[ "$(differing 3-trends 4-trends-end "$TRENDS_X $ROW0_Y $TRENDS_W $((28 * ROWS))")" -gt 50 ] ||
  fail "the mini trends did not move in $MINUTES minutes"
[ "$(trends_drawn 4-trends-end)" = 0 ] || fail "mini trends went blank during the session"
echo "[${SECONDS}s] the mini trends moved over the session"
buy_fills 5-buy

# "期权T报" as it opens (its first variety's first series): a ladder of
# strikes, each row with the call's and the put's last price.
ladder() {  # NAME: "STRIKES UNPRICED"
  local i y strikes=0 unpriced=0
  idshot "$MAIN" "$1"
  for i in $(seq 0 $((LADDER_ROWS - 1))); do
    y=$((LADDER_Y + 28 * i))
    drawn "$1" "$STRIKE_X $y $STRIKE_W 20" || continue
    strikes=$((strikes + 1))
    { drawn "$1" "$CALL_LAST_X $y $LAST_W 20" && drawn "$1" "$PUT_LAST_X $y $LAST_W 20"; } || unpriced=$((unpriced + 1))
  done
  echo "$strikes $unpriced"
}
click_in "$MAIN" "$TQUOTE_TAB_X" "$TQUOTE_TAB_Y"
away
shot_settled 6-tquote
read -r STRIKES UNPRICED <<< "$(ladder 6-tquote)"
echo "[${SECONDS}s] 期权T报: $STRIKES strikes, $UNPRICED of them without a price on a side"
# The checks from here on are all made; their failures are told together.
FAILURES=()
[ "$STRIKES" -ge 5 ] && [ "$UNPRICED" = 0 ] ||
  FAILURES+=("期权T报 opens on $STRIKES strikes, $UNPRICED of them without prices (screenshot 6-tquote.png)")

# The log of the session.
REFUSED=$(program_log | grep -ci 'trend.*refused' || true)
ASSERTS=$(program_log | grep -c ':assert$' || true)
program_log | grep -i 'trend.*refused' | head -n 5 > "$OUT/refused.txt" || true
program_log | grep -E ':assert$' > "$OUT/asserts.txt" || true
echo "[${SECONDS}s] log: $(program_log | wc -l) lines, $REFUSED refused trends, $ASSERTS assert records"
[ "$REFUSED" = 0 ] || FAILURES+=("refused trends in the log: $(cat "$OUT/refused.txt")")
[ "$ASSERTS" = 0 ] || FAILURES+=("assert records in the log: $(cat "$OUT/asserts.txt")")
close_main
[ "${#FAILURES[@]}" = 0 ] || fail "$(printf '%s; ' "${FAILURES[@]}")"
echo "demo session of $MINUTES minutes: all checks passed; screenshots in $OUT"
