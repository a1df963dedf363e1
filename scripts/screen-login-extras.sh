#!/usr/bin/env bash
# The login window's extras and the sibling link on screen, driven with
# xdotool against the demo's simulators; every step is checked and the
# script ends non-zero when one fails.
# 1. The sibling link while the program runs: after the login the program
#    announces itself to the simulated sibling (a 7-byte "LOG|"), answers its
#    checks ("ASR|"), takes its selection without sending it back, and stops
#    with the program.
# 2. "测速" opens the speed test over the demo's two fronts; its own "测速"
#    probes again; a click pins a row (its mark shows) and "确定" closes it,
#    after which "Login.json" holds the pinned address ("c12") and the form
#    shows that row's server. A second pass pins the other server's row: the
#    mark moves, the first server keeps its address, and the form follows.
#    The form's server is read from its picture: the certificate server shows
#    the PIN row, compared with the form as the server combo sets it.
# 3. The proxy button opens the proxy settings and "取消" closes them. The
#    screen shows the speed test and the proxy settings as they drew themselves.
# (The certificate dialogs themselves are driven end to end in
# tests/Halvane/App/e2e/LoginTest.cpp.) Screenshots go to OUT (default
# /tmp/halvane-extras).
# Usage: scripts/screen-login-extras.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-extras}
INST=$BUILD/inst-extras
source scripts/screen-login-lib.sh
start_demo
make_refs

geometry() { xwininfo -id "$1" | sed -n 's/.*Width: *//p; s/.*Height: *//p' | tr '\n' ' '; echo; }
sibling_count() { grep -c "^$1" "$INST/sim-sibling.log" || true; }

# 1. The sibling link while the program runs.
start_app
type_login secret first
wait_for '[ -z "$(login_window)" ] && [ -n "$(main_window)" ]' 300 || fail "no main window after the login"
sleep 0.5
shot 0-main
wait_for '[ "$(sibling_count "LOG| 7 bytes")" -ge 1 ]' 100 || fail "the program did not announce itself to the sibling"
echo "sibling link: the program announced itself ($(sibling_count "LOG|") LOG)"
echo "chk 7" > "$INST/sibling.in"
wait_for '[ "$(sibling_count "ASR|")" -ge 1 ]' 100 || fail "the sibling's check was not answered"
echo "sibling link: the check was answered"
echo "cod rb2410 rb2410" > "$INST/sibling.in"
sleep 1
[ "$(sibling_count "COD|")" = 0 ] || fail "the sibling's own selection came back"
! grep -h "sibling link" "$INST"/Log/Halvane_*.log || fail "the link wrote a warning"
echo "sibling link: the sibling's selection was taken and not sent back"
timeout 20 xdotool windowactivate --sync "$(main_window)" || true
xdotool key alt+F4
wait_app_end 300 || fail "the program did not end"; code=$APP_CODE
[ "$code" = 0 ] || fail "the program ended with $code"
# The link's socket closed with the program: a check now reaches nobody.
answers=$(sibling_count "ASR|")
echo "chk 8" > "$INST/sibling.in"
sleep 1
[ "$(sibling_count "ASR|")" = "$answers" ] || fail "a check was answered after the program ended"
echo "sibling link: stopped with the program"

# 2. The speed test, twice.
start_app
LOGIN=$(login_window)
read -r LW LH < <(geometry "$LOGIN")
away() { move_to 5 5; sleep 0.3; }
away
shot 1-login
idshot "$LOGIN" 1-login-window
# The form's picture: its server combo, and the band under the password that
# holds the PIN row for a certificate server (the captcha row otherwise).
COMBO="430 109 200 24"
PIN_BAND="430 218 130 22"
# Whether the form's picture shows the server that the form showed at start
# (the futures server, no PIN row) or the certificate server.
form_shows() {  # picture, "futures" or "certificate"
  local combo band
  combo=$(differing 1-login-window "$1" "$COMBO")
  band=$(differing 1-login-window "$1" "$PIN_BAND")
  echo "form $1: server combo $combo, PIN band $band pixels changed"
  if [ "$2" = futures ]; then [ "$combo" = 0 ] && [ "$band" = 0 ]; else [ "$combo" -gt 50 ] && [ "$band" -gt 50 ]; fi
}
kind_of() { [ "$1" = 模拟证书 ] && echo certificate || echo futures; }
LOGIN_JSON="$INST/User/Login.json"
# The pinned addresses of "Login.json" ("c12"), one "server address" a line.
pinned() { python3 -c 'import json,sys; [print(n, a) for n, a in json.load(open(sys.argv[1])).get("c12", [])]' "$LOGIN_JSON"; }

# "测速" sits 8 left of the 18-wide proxy button, which sits left of the
# 40-wide close button, all in the top 30 pixels. The grid's rows are 28
# high under a header; the mark is drawn in the last column (614 to 682).
ping_open() {
  click_in "$LOGIN" $((LW - 40 - 18 - 8 - 14)) 15
  wait_window 网络测速 100 || fail "the speed test did not open"
  PING=$WIN
  read -r PW PH < <(geometry "$PING")
  sleep 2.5   # probe answers arrive and the grid repaints once a second
}
row_y() { echo $((51 + 28 * $1)); }
has_row() { drawn "$1" "190 $(($(row_y "$2") - 10)) 300 20"; }
has_mark() { drawn "$1" "617 $(($(row_y "$2") - 10)) 60 20"; }
marks() { local r out=""; for r in 0 1; do has_mark "$1" $r && out="$out$r"; done; echo "${out:-none}"; }
ping_close() {
  click_in "$PING" $((PW - 8 - 40)) $((PH - 8 - 13 - 8))   # "确定"
  wait_for '[ -z "$(window_named 网络测速)" ]' 100 || fail "the speed test did not close"
  away
}

# First pass: both fronts answer, nothing is pinned yet; the dialog's own
# "测速" probes again; a click pins the first row.
ping_open
shot 2-speed-test
idshot "$PING" 2-speed-test-window
shown_as_drawn "$PING" 2-speed-test-shown
has_row 2-speed-test-window 0 && has_row 2-speed-test-window 1 || fail "not both fronts listed"
! has_row 2-speed-test-window 2 || fail "a third row"
[ "$(marks 2-speed-test-window)" = none ] || fail "a mark before any choice"
click_in "$PING" $((PW - 8 - 80 - 8 - 40)) $((PH - 8 - 13 - 8))   # its "测速"
sleep 2.5
idshot "$PING" 2-speed-test-again
has_row 2-speed-test-again 0 && has_row 2-speed-test-again 1 || fail "the second probe pass lists not both fronts"
click_in "$PING" 120 "$(row_y 0)"
sleep 1.2
idshot "$PING" 3-speed-test-chosen
[ "$(marks 3-speed-test-chosen)" = 0 ] || fail "the first row is not marked: $(marks 3-speed-test-chosen)"
ping_close
idshot "$LOGIN" 4-form-after-first-pass
pinned | tee "$OUT/c12-1.txt"
[ "$(wc -l < "$OUT/c12-1.txt")" = 1 ] || fail "not one pinned address after the first pass"
FIRST=$(cut -d' ' -f1 "$OUT/c12-1.txt")
form_shows 4-form-after-first-pass "$(kind_of "$FIRST")" || fail "the form does not show $FIRST"
echo "first pass: $FIRST pinned and shown by the form"

# Second pass: the form's server is marked at opening; the other server's
# row takes the mark, the first server keeps its address, the form follows.
ping_open
idshot "$PING" 5-speed-test-reopened
k=$(marks 5-speed-test-reopened)
[ "$k" = 0 ] || [ "$k" = 1 ] || fail "not one row marked at opening: $k"
click_in "$PING" 120 "$(row_y $((1 - k)))"
sleep 1.2
idshot "$PING" 6-speed-test-moved
[ "$(marks 6-speed-test-moved)" = $((1 - k)) ] || fail "the mark did not move: $(marks 6-speed-test-moved)"
ping_close
idshot "$LOGIN" 7-form-after-second-pass
pinned | tee "$OUT/c12-2.txt"
[ "$(wc -l < "$OUT/c12-2.txt")" = 2 ] || fail "not two pinned addresses after the second pass"
grep -qxF "$(cat "$OUT/c12-1.txt")" "$OUT/c12-2.txt" || fail "the first server lost its address"
SECOND=$(grep -vxF "$(cat "$OUT/c12-1.txt")" "$OUT/c12-2.txt" | cut -d' ' -f1)
[ "$SECOND" != "$FIRST" ] || fail "the same server twice"
form_shows 7-form-after-second-pass "$(kind_of "$SECOND")" || fail "the form does not show $SECOND"
echo "second pass: $SECOND pinned and shown by the form, $FIRST kept its address"

# 3. The proxy settings: opened by the proxy button, closed by "取消".
click_in "$LOGIN" $((LW - 40 - 9)) 15
wait_window 代理设置 100 || fail "the proxy settings did not open"
PROXY=$WIN
read -r XW XH < <(geometry "$PROXY")
sleep 0.5
shot 8-proxy
idshot "$PROXY" 8-proxy-window
shown_as_drawn "$PROXY" 8-proxy-shown
click_in "$PROXY" $((XW - 8 - 40)) $((8 + 6 * 34 + 13))
wait_for '[ -z "$(window_named 代理设置)" ]' 100 || fail "the proxy settings did not close"
echo "proxy settings opened and cancelled"

# 4. The server combo: the futures server shows no PIN row, the
# certificate server (its second row) does.
pick_server() {
  click_in "$LOGIN" $((LW / 2 + 90)) 120   # the server combo
  sleep 0.8
  click_in "$LOGIN" $((LW / 2 + 90)) $((134 + 26 * $1 + 13))
  away
  sleep 0.5
}
pick_server 0
idshot "$LOGIN" 9-futures-server
form_shows 9-futures-server futures || fail "the futures server shows a PIN row"
pick_server 1
shot 10-cert-server-pin-row
idshot "$LOGIN" 10-cert-server-window
form_shows 10-cert-server-window certificate || fail "the certificate server shows no PIN row"
echo "certificate server: the PIN row shows"
echo "all checks passed"
