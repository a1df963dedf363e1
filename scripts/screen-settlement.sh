#!/usr/bin/env bash
# The settlement confirmation after login on screen: the real program and the
# simulators on an X display (Xvfb and openbox when none is set), the demo
# account's statement left unconfirmed (DEMO_SETTLEMENT=1). Checks: after the
# login "确认结算单" opens with the statement over the main window, and the
# margin-monitoring centre's page and the trading notice open too; xdotool
# presses "确认"; the window closes without a question and the broker holds
# the confirmation of the trading day; the centre received the account's
# login form. (That the main window is disabled
# meanwhile is checked headless.) Screenshots go to OUT (default
# /tmp/halvane-settlement).
# Usage: scripts/screen-settlement.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-settlement}
INST=$BUILD/inst-settlement
source scripts/screen-login-lib.sh
export DEMO_SETTLEMENT=1
start_demo
make_refs

control() {
  exec 3<>"/dev/tcp/127.0.0.1/$CONTROL"
  printf '%s\n' "$1" >&3
  REPLY_LINE=""
  read -r -t 5 REPLY_LINE <&3 || true
  exec 3>&-
}

control "confirmed 9999 u1"
[ "$REPLY_LINE" = "ok -" ] || fail "the demo account starts confirmed: $REPLY_LINE"

start_app
type_login secret first
wait_window 确认结算单 300
DLG=$WIN
# The margin-monitoring centre and the notice open after it, and the
# confirmation stays above both by itself (the window manager's stacking,
# bottom first); only then is it given the keyboard to be pressed.
wait_window 保证金监控中心 300
CENTRE=$WIN
wait_window 公告 300
NOTICE=$WIN
stacked_above() {  # stacked_above A B: window A lies above window B
  local i=0 a=-1 b=-1 w
  for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/^[^#]*#//; s/,/ /g'); do
    [ $((w)) = "$1" ] && a=$i
    [ $((w)) = "$2" ] && b=$i
    i=$((i + 1))
  done
  [ "$b" -ge 0 ] && [ "$a" -gt "$b" ]
}
wait_for 'stacked_above "$DLG" "$CENTRE" && stacked_above "$DLG" "$NOTICE"' 50 ||
  fail "the confirmation lies under the centre's page or the notice: $(xprop -root _NET_CLIENT_LIST_STACKING)"
echo "confirmation above the centre's page and the notice"
timeout 20 xdotool windowactivate --sync "$DLG" || true
focus_on "$DLG" 100
shot_settled 1-confirm
idshot "$DLG" 1-confirm-own
echo "confirmation shown: $(xdotool getwindowname "$DLG")"
main_id || fail "the main window went"
[ -n "$MAIN" ] || fail "no main window under the confirmation"

# "确认": 80 × 20, 8 units left of "关闭", whose corner is 8 units inside.
eval "$(xdotool getwindowgeometry --shell "$DLG")"
click_in "$DLG" $((WIDTH - 8 - 80 - 8 - 40)) $((HEIGHT - 8 - 10))
wait_for '[ -z "$(window_named 确认结算单)" ]' 100 || fail "the confirmation stayed open"
[ -z "$(window_named 确认提示)" ] || fail "a question after 确认"
# Confirmed on the demo clock's trading day, whatever today is.
wait_for 'control "confirmed 9999 u1"; [[ "$REPLY_LINE" =~ ^ok\ [0-9]{8}$ ]]' 100 ||
  fail "the broker holds no confirmation: $REPLY_LINE"
echo "broker: $REPLY_LINE"
shot_settled 2-confirmed
echo "settlement confirmed"

# The centre's page logged the account in (the simulated centre names it).
wait_for 'grep -q "^POST /loginByKey.do" "$INST/sim-web.log"' 100 || fail "no login at the centre"
CENTRE=$(window_named 保证金监控中心)
timeout 20 xdotool windowactivate --sync "$CENTRE" || true
shot_settled 3-centre
NOTICE=$(window_named 公告)
timeout 20 xdotool windowactivate --sync "$NOTICE" || true
shot_settled 4-notice
echo "centre page and notice shown"
