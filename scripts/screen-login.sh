#!/usr/bin/env bash
# The login on screen, as a user does it: the real program and the simulators
# on an X display (Xvfb and openbox when none is set), xdotool typing the user,
# the password and the captcha read from the screen (scripts/read-captcha.py),
# then Enter. Checks: the main window replaces the login window; the log shows
# the own quote connection's login, server files, name tables and a snapshot
# of a listed instrument; closing it
# exits 0 and leaves "Login.json" and "local.db"; a refused password shows
# "用户名密码错误" and the screen shows the box as the box drew itself, Enter
# closes it and keys typed into the form without a click log in again; SIGSEGV to the
# program leaves a text dump. Screenshots go to OUT (default /tmp/halvane-screen).
# Usage: scripts/screen-login.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-screen}
INST=$BUILD/inst-screen
source scripts/screen-login-lib.sh
start_demo
make_refs

# 1. The first login: the main window replaces the login window.
start_app
shot 1-login
type_login secret first
wait_for '[ -z "$(login_window)" ] && [ -n "$(main_window)" ]' 300
sleep 0.5
shot 2-main
echo "main window shown"
# A clean demo login writes no error or assert record.
if grep -h -e "^[EC] " -e ":assert" "$INST"/Log/Halvane_*.log; then
  echo "the demo login wrote the error or assert records above" >&2; exit 1
fi
echo "no error or assert record"
sleep 0.5
echo "start to login window: $(echo "$(log_time 'login window shown') - $T_START" | bc) s"
echo "login (Enter) to main window: $(echo "$(log_time 'main window shown') - $T_ENTER" | bc) s"

# The login started the own quote connection: its login, the six server files
# (the templates among them), the name tables, and a snapshot of a listed
# instrument, as the program's log tells.
in_log() { grep -qF "$1" "$INST"/Log/Halvane_*.log 2>/dev/null; }
wait_for 'in_log "[VXQuote] name tables of 6 markets read"' 300
for line in "[VXQuote] logged in to 127.0.0.1:" "[VXQuote] server file vxtransclnt.xml saved" \
    "[VXQuote] server file UserMarket.xml saved" "[VXQuote] server file ../block/block.ini saved" \
    "[VXQuote] server file PublicZEZAV.xml" "[VXQuote] server file forex.ini saved" \
    "[VXQuote] server file HolidayX.ini saved"; do
  in_log "$line" || { echo "not in the log: $line" >&2; exit 1; }
done
# The demo account holds rb2410, which both quote servers list.
wait_for 'in_log "first snapshot of rb2410 from source"' 300
echo "quote server: logged in, server files, name tables; $(grep -h "first snapshot of rb2410" "$INST"/Log/Halvane_*.log | sed "s/.*first snapshot/first snapshot/" | tr "\n" ";")"

# 2. Closing the main window ends the program with 0 and leaves its files.
timeout 20 xdotool windowactivate --sync "$(main_window)" || true
xdotool key alt+F4
wait_app_end 300 || fail "the program did not end"; code=$APP_CODE
echo "exit code $code"
[ "$code" = 0 ]
ls "$INST"/User/Login.json
find "$INST" -name local.db | grep -q . && echo "local.db kept"

# 3. SIGSEGV leaves a text dump.
start_app
kill -SEGV "$APP_PID"
wait "$APP_PID" || true; APP_PID=""
ls "$INST"/Dump/*.dmp && echo "dump written"

# 4. A refused password: the box, Enter closes it, the form logs in again.
exec 3<>"/dev/tcp/127.0.0.1/$CONTROL"
printf 'fail ReqUserLogin 4101 用户名密码错误\n' >&3
read -r -t 5 reply <&3 || true
exec 3>&-
echo "broker control: $reply"
start_app
type_login wrong
# The refusal is a box over the form (its title "错误提示"); no main window comes.
# The screen shows the box as the box drew itself (its own picture is kept too).
error_box
shot 3-refused
shown_as_drawn "$BOX" 3-refused-box
[ -z "$(main_window)" ]
echo "refusal shown"
close_box
# A search while the box's window is being destroyed can miss the form.
wait_for '[ -n "$(login_window)" ]' 100
shot 4-form-again
# Without a click: the keyboard is back in the form, in the captcha field where
# Enter was pressed. Tab goes round to the user field, then the password field,
# whose text is selected on the way in: the typing replaces it.
w=$(login_window)
focus_on "$w" 50
code=$(captcha "$w")
xdotool key Tab Tab
xdotool type --delay 40 "secret"
xdotool key Tab
xdotool type --delay 40 "$code"
shot 5-typed-without-clicks
xdotool key Return
wait_for '[ -n "$(main_window)" ]' 300
echo "logged in after the refusal"

