#!/usr/bin/env bash
# Window layouts on screen, as a user meets them, with the real program and the
# simulators; the user's "Global.json" has "c4" (save changed layouts on close
# without asking) off before the first start.
# 1. After the login the shipped layout shows its panels; a tab of a panel is
#    dragged out of its strip (it becomes a floating window under the pointer)
#    and dropped away from every drop target, then moved by its caption strip.
# 2. "+" behind the layout tabs: the changed layout is asked about ("是" saves
#    it), the name box takes "A", and A, a new and empty layout, is current.
# 3. The window is restored from maximised and closed by the window manager
#    (Alt+F4): the question about A, "是"; the program ends with 0. The
#    account's Layout folder holds "Layouts.json" (A with file "0", the last
#    layout A), "0" (the main window not maximised) and the shipped layout's
#    file with the floating window where the X server showed it.
# 4. A restart opens A where it was left (geometry from the X server); the
#    shipped layout's tab brings the floating window back where it stood.
# Screenshots go to OUT (default /tmp/halvane-layouts).
# Usage: scripts/screen-layouts.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-layouts}
INST=$BUILD/inst-layouts
source scripts/screen-login-lib.sh
start_demo
make_refs

# The user's settings before the first start: changed layouts are asked about.
mkdir -p "$INST/User"
echo '{"c4":false}' > "$INST/User/Global.json"

# The program's window that is not the login window: the main window.
MAIN_TITLE="Halvane 演示版"
other_window() {
  { xdotool search --onlyvisible --name "$MAIN_TITLE" 2>/dev/null || true; } | grep -vx "$1" | head -n 1
}
# Logs in on a started program; the main window's id goes to MAIN.
log_in() {
  local login
  login=$(login_window)
  type_login secret "${1:-}"
  MAIN=""
  wait_for "[ -z \"\$(window_named_id '$login')\" ] && MAIN=\$(other_window '$login') && [ -n \"\$MAIN\" ]" 300 ||
    fail "no main window after the login (login window: ${login:-none} $(window_named_id "$login" | head -c 20)," \
         "error box: $(window_named 错误提示), focus: $(xdotool getwindowfocus 2>/dev/null || true))"
}
window_named_id() { { xdotool search --onlyvisible --name "$MAIN_TITLE" 2>/dev/null || true; } | grep -x "$1" || true; }
# Waits for the save question and answers "是" (it starts with the focus).
answer_yes() {
  wait_window 操作提示 "${2:-100}" || fail "no question $1"
  local box=$WIN
  focus_on "$box" || fail "the question $1 did not take the keyboard"
  shot "$1"
  timeout 20 xdotool key Return
  wait_for "[ -z \"\$(window_named 操作提示)\" ]" 100 || fail "the question $1 stayed open"
}
DOCK_TITLE=行情
dock_window() { { xdotool search --onlyvisible --name "^$DOCK_TITLE\$" 2>/dev/null || true; } | head -n 1; }
# Closes the main window as the window manager does (Alt+F4), answers "是" to
# the question (asked when the layout changed; "yes" as the second argument:
# it must come) and waits for the program's end with 0.
close_main() {
  timeout 20 xdotool windowactivate --sync "$MAIN" || true
  timeout 20 xdotool key alt+F4
  wait_for '[ -n "$(window_named 操作提示)" ] || ! app_running' 300 || fail "the close did nothing"
  if [ -n "$(window_named 操作提示)" ]; then answer_yes "$1"
  elif [ "${2:-}" = yes ]; then fail "the close asked nothing"; fi
  wait_app_end 300 || fail "the program did not end after the close"
  [ "$APP_CODE" = 0 ] || fail "the program ended with $APP_CODE"
}
layout_dir() { find "$INST/User" -type d -name Layout | head -n 1; }

# 1. The shipped layout; a panel's tab is torn off and moved.
start_app
log_in first
echo "main window $MAIN at $(placement "$MAIN")"
wait_for '[ "$(placement "$MAIN" | cut -d" " -f3)" -ge 1000 ]' 100 || fail "the main window is not maximised"
move_to 800 5
shot_settled 1-shipped-layout
read -r MX MY MW MH <<< "$(placement "$MAIN")"
# The first panel's tab strip (20 high) stands at the top left of the docking
# area, right of the 288-wide accounts panel and under the 30-high band and
# the 50-high funds header; its only tab starts at the strip's left.
# Leaving the strip downwards tears the tab off; the window follows the
# pointer, which drops it away from the drop targets in the panels' centres.
DOCK_X=$((MX + 288)) DOCK_Y=$((MY + 80))
drag "$((DOCK_X + 25)) $((DOCK_Y + 10))" "$((DOCK_X + 25)) $((DOCK_Y + 90))" "$((DOCK_X + 160)) $((DOCK_Y + 170))" "$((DOCK_X + 260)) $((DOCK_Y + 270))"
# The id from the same search that found it.
wait_for 'DOCK=$(dock_window); [ -n "$DOCK" ]' 100 || fail "no floating window after the tear-off"
still "$DOCK" || fail "the floating window did not come to rest"
TORN=$PLACED
echo "torn off: $DOCK_TITLE at $TORN"
# Moved by its caption strip (the window has no title bar of the window
# manager; the strip lies inside a 4-wide border, 20 high, and right of its
# 100-wide item it is the caption's empty part): down and to the left, so that
# it stays whole on the screen (a window reaching past the edge is brought
# back inside when it is shown again).
read -r DX DY _ _ <<< "$TORN"
drag "$((DX + 150)) $((DY + 12))" "$((DX + 100)) $((DY + 50))" "$((DX + 30)) $((DY + 90))"
wait_for '[ "$(placement "$DOCK")" != "$TORN" ]' 100 || fail "the floating window did not move"
still "$DOCK" || fail "the floating window did not come to rest after the move"
DOCK_AT=$PLACED
echo "moved to $DOCK_AT"
shot_settled 2-torn-off-and-moved

# 2. "+": the question about the changed shipped layout, then the name box.
idshot "$MAIN" band
# The "+" is the last thing drawn behind the tabs, which start at 288; the menu
# bar's titles stand far to the right, left of the window buttons (3 x 33), so
# the "+" is the run before the widest gap.
PLUS=$(python3 "$ROOT/scripts/screen-picture.py" columns "$OUT/band.xwd" 288 4 $((MW - 288 - 110)) 22 |
  awk 'NR > 1 && $1 - last > gap { gap = $1 - last; plus = prev } { prev = $0; last = $2 } END { print plus }')
[ -n "$PLUS" ] || fail "nothing drawn in the band"
read -r P0 P1 <<< "$PLUS"
echo "\"+\" drawn at x $P0-$P1"
click_in "$MAIN" $(((P0 + P1) / 2)) 15
answer_yes 3-save-shipped-layout
wait_window 新建布局 100 || fail "no name box"
NAME=$WIN
focus_on "$NAME" || fail "the name box did not take the keyboard"
timeout 20 xdotool type --delay 40 "A"
shot 4-name-box
# "确定": 58 wide and 20 high, 8 left of "取消" at the right margin, 8 below
# the 28-high name row.
click_in "$NAME" $((380 - 8 - 58 - 8 - 29)) $((8 + 28 + 8 + 10))
wait_for '[ -z "$(window_named 新建布局)" ]' 100 || fail "the name box stayed open"
wait_for '[ -z "$(dock_window)" ]' 100 || fail "the floating window of the shipped layout stayed"
move_to 800 5
shot_settled 5-layout-A

# 3. Restored, then closed by the window manager: the question, "是".
click_in "$MAIN" $((MW - 33 - 16)) 12
wait_for '[ "$(placement "$MAIN" | cut -d" " -f3)" -lt "$MW" ]' 100 || fail "the main window was not restored"
still "$MAIN" || fail "the restored main window did not come to rest"
MAIN_AT=$PLACED
echo "layout A, main window restored to $MAIN_AT"
shot_settled 6-restored
close_main 7-save-A yes
LAYOUT=$(layout_dir)
[ -n "$LAYOUT" ] || fail "no Layout folder"
ls "$LAYOUT"
[ -f "$LAYOUT/Layouts.json" ] && [ -f "$LAYOUT/0" ] || fail "the Layout folder lacks Layouts.json or 0"
python3 - "$LAYOUT" "$MAIN_AT" "$DOCK_AT" "$DOCK_TITLE" <<'EOF' || fail "the saved layouts do not hold what the screen showed"
import json, os, sys
folder, main_at, dock_at, title = sys.argv[1], sys.argv[2].split(), sys.argv[3].split(), sys.argv[4]
registry = json.load(open(os.path.join(folder, 'Layouts.json')))
a = registry['Layouts'].get('A')
assert a == {'FileName': '0', 'i': 2, 'isShow': True}, 'A in Layouts.json: %r' % (a,)
assert registry['LastLayout'] == 'A', 'LastLayout %r' % registry['LastLayout']
window = json.load(open(os.path.join(folder, '0')))['MainWindow']['Window']
assert window.get('isMax') is False, 'A saved maximised: %r' % window
files = [v['FileName'] for v in registry['Layouts'].values() if v['i'] == 1]
docks = [d for f in files if os.path.exists(os.path.join(folder, f))
         for d in json.load(open(os.path.join(folder, f))).get('DockWnds', [])]
assert len(docks) == 1, 'floating windows saved: %d' % len(docks)
saved = docks[0]['Window']
print('saved floating window:', {k: saved.get(k) for k in ('Title', 'Pos.x', 'Pos.y', 'Size.w', 'Size.h')})
assert saved.get('Title') == title, saved
EOF
echo "Layout folder: Layouts.json (A in \"0\", last layout A), 0, the shipped layout with its floating window"

# 4. The restart: A where it was left; the shipped layout's tab brings the
# floating window back where it stood.
start_app
log_in
wait_for '[ "$(placement "$MAIN")" = "$MAIN_AT" ]' 100 ||
  fail "A opened at $(placement "$MAIN"), left at $MAIN_AT"
[ -z "$(dock_window)" ] || fail "a floating window in A"
move_to 800 5
shot_settled 8-restart-A
echo "restart: A at $MAIN_AT"
# The first tab: the shipped layout, 20 into the tab strip.
click_in "$MAIN" $((288 + 20)) 15
# A counts as changed once its docking area was first sized: the question may come.
wait_for '[ -n "$(dock_window)" ] || [ -n "$(window_named 操作提示)" ]' 100 || fail "the tab switched nothing"
[ -n "$(window_named 操作提示)" ] && answer_yes 9-save-A-again
wait_for 'DOCK=$(dock_window); [ -n "$DOCK" ]' 100 || fail "no floating window in the shipped layout"
wait_for '[ "$(placement "$DOCK")" = "$DOCK_AT" ]' 100 ||
  fail "the floating window came back at $(placement "$DOCK"), left at $DOCK_AT"
shot_settled 10-shipped-layout-again
echo "restart: the floating window back at $DOCK_AT"
close_main 11-close-again
echo "all checks passed"
