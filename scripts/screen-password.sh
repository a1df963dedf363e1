#!/usr/bin/env bash
# The trade-password dialog of a refused login on screen: the real program and
# the simulators on an X display (Xvfb and openbox when none is set); the
# broker refuses the login with 140 ("首次登录必须修改密码"). Checks: the box
# shows, Enter closes it and "修改交易密码" opens over the login window with
# the account filled in and the focus in the old password; xdotool types the
# passwords, a confirmation that differs shows "两次输入的密码不一致！", the
# corrected one is refused with "账号未登录" (the refused login's account has
# no session to send it on); "取消" closes the dialog and the form logs in.
# The screen shows each box and the dialog as they drew themselves.
# Screenshots go to OUT (default /tmp/halvane-password).
# Usage: scripts/screen-password.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-password}
INST=$BUILD/inst-password
source scripts/screen-login-lib.sh
start_demo
make_refs
# Clicks a point of the dialog given in its 96-DPI units (the demo runs at 96).
click_dialog() {
  xdotool mousemove --window "$DLG" "$1" "$2" click 1
}

exec 3<>"/dev/tcp/127.0.0.1/$CONTROL"
printf 'answer ReqUserLogin OnRspUserLogin 140 CTP:首次登录必须修改密码\n' >&3
read -r -t 5 reply <&3 || true
exec 3>&-
echo "broker control: $reply"

start_app
type_login secret first
error_box 300
shot 1-refused
shown_as_drawn "$BOX" 1-refused-box
close_box
wait_window 修改交易密码 100
DLG=$WIN
focus_on "$DLG"
shot 2-dialog
shown_as_drawn "$DLG" 2-dialog-own
echo "password dialog shown: $(xdotool getwindowname "$DLG")"

# The focus waits in the old password: type straight away.
xdotool type --delay 40 "secret"
xdotool key Tab
xdotool type --delay 40 "n3wpass"
xdotool key Tab
xdotool type --delay 40 "n3wpasz"
shot 3-typed
click_dialog 80 157
error_box
shot 4-mismatch
shown_as_drawn "$BOX" 4-mismatch-box
close_box
focus_on "$DLG"
# Correct the confirmation: the texts were kept.
xdotool mousemove --window "$DLG" 200 123 click 1
xdotool key BackSpace
xdotool type --delay 40 "s"
click_dialog 80 157
error_box
shot 5-not-logined
shown_as_drawn "$BOX" 5-not-logined-box
close_box
focus_on "$DLG"
click_dialog 230 157
wait_for '[ -z "$(window_named 修改交易密码)" ]' 100
shot 6-form-again
echo "password dialog closed"

# The form kept user and password and has the keyboard back, without a click,
# where Enter was pressed: the captcha field gets a fresh code.
LW=$(login_window)
focus_on "$LW" 50
CODE=$(captcha "$LW")
echo "captcha read: $CODE"
xdotool key ctrl+a
xdotool type --delay 40 "$CODE"
xdotool key Return
wait_for '[ -n "$(main_window)" ]' 600 || { shot 7-no-main-window; exit 1; }
shot 7-main
echo "logged in after the dialog"
if grep -h -e "n3wpass" -e "n3wpasz" "$INST"/Log/*.log "$INST"/Log/*/*.log 2>/dev/null; then
  echo "a password reached a log" >&2; exit 1
fi
echo "no password in the logs"
