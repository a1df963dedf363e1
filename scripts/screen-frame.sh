#!/usr/bin/env bash
# The main frame's accounts panel, funds header and status bar on screen, in
# the real program against the demo's simulators, driven with xdotool:
#   1. the second account (8101, added through "多账号设置" of the accounts
#      panel) and the login account log in after "全部登录": both login dots
#      turn green; a click on 8101's line moves the default selection and the
#      funds header shows its money (the value half changes);
#   2. the simulated broker drops 8101's session on its money query ("查询")
#      and refuses its logins from then on: its dot turns red, the trading
#      icon turns bad and hovering it opens the tip that names it;
#   3. stopping the simulated quote server turns the quote icon bad;
#   4. a newer release on the simulated update server lights the link
#      ("发现新版本"); a click on it opens the update notice ("升级");
#   5. the window buttons and the band: the maximise button restores the
#      window, a drag on the band moves it by the drag's distance, a drag on
#      its top border moves the top edge alone, "-" minimises it (activated,
#      it comes back as it was) and the maximise button fills the screen
#      again (geometry read from the X server).
# No assert record is written. Screenshots go to OUT (default
# /tmp/halvane-frame).
# Usage: scripts/screen-frame.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-frame}
INST=$BUILD/inst-frame
source scripts/screen-login-lib.sh
mkdir -p "$OUT"
# The broker funds 8101 with other money than the demo account.
python3 - "$ROOT/cfg/demo/Accounts.json" "$OUT/sim-accounts.json" <<'PY'
import copy, json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
extra = copy.deepcopy(doc["accounts"][0])
extra.update({"u": "8101", "pw": "pw8101", "bal": 250000, "pos": [], "det": []})
doc["accounts"].append(extra)
json.dump(doc, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
PY
export SIM_ACCOUNTS=$OUT/sim-accounts.json
start_demo
make_refs
# A newer release is waiting: the master's check after the login finds it.
mkdir -p "$INST/releases/1.0.0.1/Res"
echo "Halvane 1.0.0.1" > "$INST/releases/1.0.0.1/Res/ReleaseNote.txt"

in_log() { grep -qF "$1" "$INST"/Log/Halvane_*.log 2>/dev/null; }
# Clicks (or double-clicks) at x y of window w's client area.
click_in() {
  area_of "$1" || fail "no window $1 to click in"
  move_to $((AREA_X + $2)) $((AREA_Y + $3))
  xdotool click --repeat "${4:-1}" --delay 80 1
}
control() {  # one command to the simulated broker; its answer
  exec 3<>"/dev/tcp/127.0.0.1/$CONTROL"
  echo "$1" >&3
  local answer; read -r -t 10 answer <&3 || true
  exec 3>&-
  echo "$answer"
}
# The colour of one pixel of a window's picture as "r g b".
pixel() { python3 - "$OUT/$1.xwd" "$2" "$3" <<'PY'
import sys
sys.path.insert(0, "scripts")
import xwd
p = xwd.region(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), 1, 1)
print(*list(p)[0])
PY
}
# True when the pixel is mostly green (a good dot or signal) or red (a bad one).
is_green() { set -- $(pixel "$@"); [ "$2" -gt 150 ] && [ "$1" -lt 120 ]; }
is_red() { set -- $(pixel "$@"); [ "$1" -gt 200 ] && [ "$2" -lt 140 ]; }

# The frame's places (96 DPI; the demo's field lists): the panel's buttons
# 20 high from y 38, its grid's lines 30 high from y 124 (band 30, buttons,
# combo and their gaps 64, the grid's header 30), the login dot's column at
# x 130..170; the funds header from x 287, y 30 to 80; the status bar the
# bottom 20, its clocks the last 408, the quote icon a 20 square 8 left of
# them and the trading icon left of that.
BTN_Y=48; BTN_ACCOUNTS_X=53; BTN_LOGIN_X=234
line_y() { echo $((124 + 30 * $1 + 15)); }
DOT_X=150
MONEY_VALUE="292 56 100 22"

start_app
type_login secret first
wait_for '[ -z "$(login_window)" ] && [ -n "$(main_window)" ]' 300 || fail "no main window after the login"
main_id || fail "the main window went"
wait_for 'in_log "main window shown"' 100
W=$(xwininfo -id "$MAIN" | sed -n 's/.*Width: *//p')
H=$(xwininfo -id "$MAIN" | sed -n 's/.*Height: *//p')
QUOTE_X=$((W - 408 - 8 - 10)); TRADE_X=$((QUOTE_X - 20)); ICON_Y=$((H - 10))
shot 1-main

# 1. 8101 added in "多账号设置", then everybody logs in.
click_in "$MAIN" "$BTN_ACCOUNTS_X" "$BTN_Y"
wait_window 多账号设置 100 || fail "多账号设置 did not open from the accounts panel"
DLG=$WIN
focus_on "$DLG"
DW=$(xwininfo -id "$DLG" | sed -n 's/.*Width: *//p')
DH=$(xwininfo -id "$DLG" | sed -n 's/.*Height: *//p')
buttons_y=$((DH - 11 - 44 + 11 + 13))
click_in "$DLG" $((DW - 11 - 80 - 10 - 40)) "$buttons_y"   # 新增
xdotool type --delay 40 "8101"; xdotool key Return
click_in "$DLG" 216 $((11 + 30 + 28 + 14)) 2
xdotool type --delay 40 "pw8101"; xdotool key Return
click_in "$DLG" $((DW - 11 - 40)) "$buttons_y"               # 确定
wait_for '[ -z "$(window_named 多账号设置)" ]' 100 || fail "确定 did not close the dialog"
click_in "$MAIN" "$BTN_LOGIN_X" "$BTN_Y"
away
wait_for "idshot $MAIN 2-logged-in && is_green 2-logged-in $DOT_X $(line_y 0) && is_green 2-logged-in $DOT_X $(line_y 1)" 300 ||
  fail "the two login dots did not turn green"
idshot "$MAIN" 2-before-click
click_in "$MAIN" 60 "$(line_y 1)"
away
wait_for "idshot $MAIN 3-second-selected && [ \"\$(differing 2-before-click 3-second-selected '$MONEY_VALUE')\" != 0 ]" 100 ||
  fail "the funds header did not change to the second account's money"
drawn 3-second-selected "$MONEY_VALUE" || fail "the funds header shows no value"
echo "1. both accounts logged in; the click moved the default selection and the funds header"

# 2. The broker drops 8101 on its money query and refuses it from then on.
[ "$(control "drop ReqQryTradingAccount 1")" = ok ] || fail "the broker took no drop"
[ "$(control "drop ReqAuthenticate 1000")" = ok ] || fail "the broker took no second drop"
MONEY_QUERY_X=$((W - 75 + 37)); click_in "$MAIN" "$MONEY_QUERY_X" 55   # 查询
away
wait_for "idshot $MAIN 4-dropped && is_red 4-dropped $DOT_X $(line_y 1)" 300 || fail "8101's dot did not turn red"
is_green 4-dropped "$DOT_X" "$(line_y 0)" || fail "the login account's dot changed too"
is_red 4-dropped "$TRADE_X" $((ICON_Y + 5)) || fail "the trading icon is not bad"
root_dump "$OUT/4-before-tip.xwd"
click_x=$(xwininfo -id "$MAIN" | sed -n 's/.*Absolute upper-left X: *//p')
click_y=$(xwininfo -id "$MAIN" | sed -n 's/.*Absolute upper-left Y: *//p')
move_to $((click_x + TRADE_X)) $((click_y + ICON_Y))
TIP="$((click_x + TRADE_X - 150)) $((click_y + ICON_Y - 80)) 300 70"
wait_for "root_dump $OUT/4-tip.xwd && [ \"\$(differing 4-before-tip 4-tip '$TIP')\" != 0 ]" 100 ||
  fail "no tip over the trading icon"
shot 4-trade-tip
echo "2. the dropped account's dot is red, the trading icon bad, and its tip shows"

# 3. The quote server stops.
away
QUOTE_PID=$(head -n 1 "$INST/sim.pids")
kill "$QUOTE_PID"
wait_for "idshot $MAIN 5-quote-down && is_red 5-quote-down $QUOTE_X $((ICON_Y + 5))" 600 || fail "the quote icon did not turn bad"
echo "3. the quote icon is bad after the quote server stopped"

# 4. The update link and the notice.
LINK_X=$((TRADE_X - 10 - 8 - 30))
wait_for "idshot $MAIN 6-link && drawn 6-link '$((LINK_X - 40)) $((H - 18)) 70 16'" 600 || fail "the update link did not light"
click_in "$MAIN" "$LINK_X" "$ICON_Y"
wait_window 升级 100 || fail "the link opened no update notice"
shot 6-notice
xdotool windowactivate --sync "$WIN" key --clearmodifiers alt+F4 || true
wait_for '[ -z "$(window_named 升级)" ]' 100 || fail "the notice did not close"
echo "4. the update link lit and opened the notice"

# 5. The band (96 DPI): the buttons 33 wide at the right edge (close, maximise,
# "-"), the program's name from x 36 to 288 between y 5 and 25, the sizing
# border the top 4 rows.
away
read -r X0 Y0 W0 H0 <<< "$(placement "$MAIN")"
click_in "$MAIN" $((W0 - 33 - 16)) 14
wait_for "read -r X1 Y1 W1 H1 <<< \"\$(placement $MAIN)\"; [ \"\$W1\" -lt $W0 ]" 100 ||
  fail "the maximise button did not restore the window"
still "$MAIN"
read -r X1 Y1 W1 H1 <<< "$(placement "$MAIN")"
shot 7-restored
drag "$((X1 + 150)) $((Y1 + 15))" "$((X1 + 250)) $((Y1 + 75))"
wait_for "[ \"\$(placement $MAIN)\" = '$((X1 + 100)) $((Y1 + 60)) $W1 $H1' ]" 100 ||
  fail "the band drag did not move the window by 100,60: $(placement "$MAIN") from $X1 $Y1 $W1 $H1"
read -r X2 Y2 W2 H2 <<< "$(placement "$MAIN")"
drag "$((X2 + 150)) $((Y2 + 1))" "$((X2 + 150)) $((Y2 - 39))"
wait_for "[ \"\$(placement $MAIN)\" = '$X2 $((Y2 - 40)) $W2 $((H2 + 40))' ]" 100 ||
  fail "the top border did not move the top edge alone by 40: $(placement "$MAIN") from $X2 $Y2 $W2 $H2"
shot 7-sized
# "-" minimises; the window comes back as a task bar brings it (activated), as
# large as it was.
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
click_in "$MAIN" $((W2 - 66 - 16)) 14
wait_for "! viewable $MAIN" 100 || fail "- did not minimise the window"
timeout 20 xdotool windowactivate "$MAIN" || true
wait_for "viewable $MAIN" 100 || fail "the minimised window did not come back"
wait_for "[ \"\$(placement $MAIN)\" = '$X2 $((Y2 - 40)) $W2 $((H2 + 40))' ]" 100 ||
  fail "the window came back from - at $(placement "$MAIN")"
click_in "$MAIN" $((W2 - 33 - 16)) 14
wait_for "[ \"\$(placement $MAIN)\" = '$X0 $Y0 $W0 $H0' ]" 100 ||
  fail "the maximise button did not fill the screen again: $(placement "$MAIN")"
shot 7-maximised
echo "5. restored, moved by the band, sized by the top border, minimised and back, maximised again"

xdotool windowactivate --sync "$MAIN" key --clearmodifiers alt+F4 || true
code=0; wait "$APP_PID" || code=$?; APP_PID=""
[ "$code" = 0 ] || fail "the program ended with $code"
# The drop and the stopped quote server are errors the program reports; an
# assert is not.
if grep -h -e ":assert" "$INST"/Log/Halvane_*.log; then fail "assert records above"; fi
echo "all checks passed"
