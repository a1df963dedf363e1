#!/usr/bin/env bash
# The login window's extras on screen, driven with xdotool: "测速" opens the
# speed test over the demo's fronts, a click pins a row and "确定" closes it,
# after which the form shows that row's server and "Login.json" holds the
# pinned address ("c12"); the proxy button opens the proxy settings and
# "取消" closes them; the certificate server shows the PIN row. (The
# certificate dialogs themselves are driven end to end in
# tests/Halvane/AppE2E/LoginTest.cpp; the sibling link starts with the main
# window.) Screenshots go to OUT (default /tmp/halvane-extras).
# Usage: scripts/screen-login-extras.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-build/ci}
OUT=${2:-/tmp/halvane-extras}
INST=$BUILD/inst-extras
source scripts/screen-login-lib.sh
start_demo

window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
# Clicks at x y of window w's client area (xwininfo's absolute corner: the
# window manager's frame is not in it).
click_in() {
  local w=$1 ax ay
  ax=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left X: *//p')
  ay=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left Y: *//p')
  xdotool mousemove --sync $((ax + $2)) $((ay + $3)) click 1
}
# The window's own picture (a window over another modal window can show a
# black body in the root picture, see README).
idshot() { xwd -id "$1" -silent > "$OUT/id.xwd"; python3 "$ROOT/scripts/read-captcha.py" --png "$OUT/id.xwd" "$OUT/$2.png"; }
geometry() { xwininfo -id "$1" | sed -n 's/.*Width: *//p; s/.*Height: *//p' | tr '\n' ' '; echo; }

start_app
LOGIN=$(login_window)
read -r LW LH < <(geometry "$LOGIN")
shot 1-login

# 1. The speed test: "测速" sits 8 left of the 18-wide proxy button, which
# sits left of the 40-wide close button, all in the top 30 pixels.
click_in "$LOGIN" $((LW - 40 - 18 - 8 - 14)) 15
wait_for '[ -n "$(window_named 网络测速)" ]' 100
PING=$(window_named 网络测速)
read -r PW PH < <(geometry "$PING")
sleep 2.5   # probe answers arrive and the grid repaints once a second
shot 2-speed-test
idshot "$PING" 2-speed-test-window
click_in "$PING" 120 $((8 + 24 + 12))   # the first row, under the header
sleep 1.2
shot 3-speed-test-chosen
click_in "$PING" $((PW - 8 - 40)) $((PH - 8 - 13 - 8))
wait_for '[ -z "$(window_named 网络测速)" ]' 100
sleep 0.5
shot 4-form-after-speed-test
LOGIN_JSON=$(find "$INST" -name Login.json | head -n 1)
grep -o '"c12":\[[^]]*\]\]' "$LOGIN_JSON"
echo "speed test closed, c12 written"

# 2. The proxy settings: opened by the proxy button, closed by "取消".
click_in "$LOGIN" $((LW - 40 - 9)) 15
wait_for '[ -n "$(window_named 代理设置)" ]' 100
PROXY=$(window_named 代理设置)
read -r XW XH < <(geometry "$PROXY")
sleep 0.5
shot 5-proxy
idshot "$PROXY" 5-proxy-window
click_in "$PROXY" $((XW - 8 - 40)) $((8 + 6 * 34 + 13))
wait_for '[ -z "$(window_named 代理设置)" ]' 100
echo "proxy settings opened and cancelled"

# 3. The certificate server, second in the server combo: its PIN row shows.
click_in "$LOGIN" $((LW / 2 + 90)) 120   # the server combo
sleep 0.8
click_in "$LOGIN" $((LW / 2 + 90)) $((134 + 26 + 13))   # its second row
sleep 0.8
shot 6-cert-server-pin-row

echo "certificate server selected"
