#!/usr/bin/env bash
# The user agreement at start-up and the screen lock on screen, in the real
# program against the demo's simulators and its web server, driven with
# xdotool:
#   1. the first start shows the agreement page after the login and before
#      the main window, its page asked of the simulated web server; "不同意"
#      asks the quit question and "是" ends the program with 0, nothing
#      accepted;
#   2. the next start asks again; with "我已知晓并同意，不再提示" checked,
#      "同意" saves "c13" in the user's "Global.json" and the main window
#      follows;
#   3. "日志" of the function menu opens a floating window; "锁定软件" of the
#      system menu hides it and the main window behind the lock window; a
#      wrong password shows "密码错误" and unlocks nothing; the login's
#      password brings both back, the main window maximised as it was;
#   4. "退出系统" ends the program with 10.
# The frame's own code writes no assert record. Screenshots go to OUT (default
# /tmp/halvane-agreement).
# Usage: scripts/screen-agreement-lock.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-agreement}
INST=$BUILD/inst-agreement
source scripts/screen-login-lib.sh
export DEMO_AGREEMENT=1
start_demo
make_refs

in_log() { grep -qF "$1" "$INST"/Log/Halvane_*.log 2>/dev/null; }
accepted() { grep -qs '"c13":true' "$INST/User/Global.json"; }
# The saved login names the user after the first start; the form then asks
# only for the password.
log_in() { if grep -rqs '"c11":"u1"' "$INST/User"; then type_login secret; else type_login secret first; fi; }
shown_named() { [ -n "$(window_named "^$1\$")" ]; }

# 1. The first start: refused.
start_app
log_in
wait_window "$AGREEMENT" 300 || fail "no agreement page after the login"
PAGE=$WIN
page_places "$PAGE"
[ -z "$(main_window)" ] || fail "the main window came before the agreement"
wait_for 'grep -q "^GET /agreement.html" "$INST/sim-web.log"' 300 || fail "the page was not asked of the web server"
page_drawn "$PAGE" 1-page
shot 1-agreement
click_in "$PAGE" "$REFUSE_X" "$BUTTON_Y"
wait_window 操作提示 100 || fail "不同意 asked nothing"
focus_on "$WIN" || fail "the quit question did not take the keyboard"
shot 1-quit-question
timeout 20 xdotool key Return
wait_app_end 300 || fail "the program did not end after 是"
[ "$APP_CODE" = 0 ] || fail "the refusal ended the program with $APP_CODE, not 0"
accepted && fail "the refusal saved the acceptance"
echo "1. the agreement came after the login; 不同意 and 是 ended the program with 0"

# 2. The next start asks again; accepted.
start_app
log_in
wait_window "$AGREEMENT" 300 || fail "the next start did not ask again"
PAGE=$WIN
page_places "$PAGE"
page_drawn "$PAGE" 2-page
click_in "$PAGE" "$CHECK_X" "$BUTTON_Y"
click_in "$PAGE" "$AGREE_X" "$BUTTON_Y"
wait_for '[ -n "$(main_window)" ] && [ -z "$(window_named "$AGREEMENT")" ]' 300 || fail "no main window after 同意"
main_id || fail "the main window went"
accepted || fail "同意 did not save c13"
wait_for 'in_log "main window shown"' 100
echo "2. the next start asked again; 同意 saved c13 and the main window followed"

# 3. The menus (96 DPI): the titles "系统", "布局", "功能", "帮助" of equal
# width end 4 left of the three 33-wide window buttons; the drop-down list
# opens under its title, 24 a row from y 27.
read -r MX MY W H <<< "$(placement "$MAIN")"
MENU_RIGHT=$((W - 3 * 33 - 4))
# The first glyph drawn after the widest gap of the band (right of the layout
# tabs) is the first title's text, 8 into its title; read once the band is
# painted (the window may be shown before its first paint reaches the screen).
first_title() {
  idshot "$MAIN" 3-main
  FIRST=$(python3 "$ROOT/scripts/screen-picture.py" columns "$OUT/3-main.xwd" 288 4 $((MENU_RIGHT - 288)) 22 |
    awk 'NR > 1 && $1 - last > gap { gap = $1 - last; first = $1 } { last = $2 } END { print first }')
  [ -n "$FIRST" ]
}
wait_for first_title 100 || fail "no menu titles drawn in the band"
TITLE_W=$(( (MENU_RIGHT - FIRST + 8) / 4 ))
[ "$TITLE_W" -gt 20 ] && [ "$TITLE_W" -lt 90 ] || fail "menu titles $TITLE_W wide from $FIRST"
# Opens menu $1 (0 to 3) and clicks its row $2 once the list is drawn.
menu_row() {
  local x=$((FIRST - 8 + TITLE_W * $1 + TITLE_W / 2)) y=$((27 + 24 * $2 + 12)) row
  row="$((MX + x - 20)) $((MY + y - 8)) 40 16"
  root_dump "$OUT/menu-closed.xwd"
  click_in "$MAIN" "$x" 14
  wait_for "root_dump $OUT/menu-open.xwd &&
            [ \"\$(python3 $ROOT/scripts/screen-picture.py differ $OUT/menu-open.xwd $OUT/menu-closed.xwd $row)\" -gt 20 ]" 100 ||
    fail "menu $1 did not open"
  click_in "$MAIN" "$x" "$y"
}
menu_row 2 17   # 功能: 日志 (a panel this build has)
wait_for 'shown_named 日志' 100 || fail "日志 opened no window"
# Out of the band's way, wherever the window manager put it.
timeout 20 xdotool windowmove --sync "$(window_named '^日志$')" $((MX + 300)) $((MY + 300)) || true
shot 3-function-window
menu_row 0 9    # 系统: 锁定软件
wait_window 解锁软件 100 || fail "锁定软件 showed no lock window"
LOCK=$WIN
wait_for '[ -z "$(main_window)" ] && ! shown_named 日志' 100 || fail "the lock left windows shown"
shot 3-locked
# The lock window (388 by 80): the password field right of its label in the
# first row, "解锁" 80 wide at the right of the second.
click_in "$LOCK" 200 21
xdotool type --delay 40 "wrong"
click_in "$LOCK" 340 55
error_box 100 || fail "a wrong password showed no box"
shot 3-wrong-password
close_box || fail "the box did not close"
[ -z "$(main_window)" ] || fail "a wrong password unlocked"
click_in "$LOCK" 200 21
xdotool key --delay 20 End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 40 "secret"
click_in "$LOCK" 340 55
wait_for '[ -n "$(main_window)" ] && shown_named 日志 && [ -z "$(window_named 解锁软件)" ]' 100 ||
  fail "the password did not bring the windows back"
main_id || fail "the main window went"
wait_for "[ \"\$(placement $MAIN)\" = '$MX $MY $W $H' ]" 100 || fail "the main window came back at $(placement "$MAIN")"
shot 3-unlocked
echo "3. 锁定软件 hid the main and the floating window; 密码错误 for a wrong password; the right one brought both back"

# 4. 退出系统.
menu_row 0 10
wait_app_end 300 || fail "退出系统 did not end the program"
[ "$APP_CODE" = 10 ] || fail "退出系统 ended the program with $APP_CODE, not 10"
# The frame's, the lock's and the agreement's own code write no assert record.
# (While the first start waits at the agreement, the quote service's catalogue
# update can meet the watch lists not yet loaded: QuoteDataMgr's record, left
# to its owners.)
if grep -h -E "(MainFrame|MainFrameMenus|MainWnd|DlgLock|DlgAgreeWeb|UIBaseFactory)\.cpp:[0-9]+:assert" \
     "$INST"/Log/Halvane_*.log; then fail "assert records above"; fi
echo "4. 退出系统 ended the program with 10"
echo "all checks passed"
