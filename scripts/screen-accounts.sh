#!/usr/bin/env bash
# The account dialogs on screen, in the real program against the demo's
# simulators, driven with xdotool from the accounts test page (a layout of the
# installation that shows it): "分组设置" creates the group "GroupA";
# "多账号设置" adds the accounts 8101 and 8102 (each with its password), puts
# 8102 into GroupA and "确定" hands them to the account manager. After the
# program ended, "Accounts.json" (scrambled) and "local.db" hold both accounts
# and 8102 in GroupA; the next start lists them, with the group, as the first
# run did (the dialog's grid compared picture to picture). No error or assert
# record is written. Screenshots go to OUT (default /tmp/halvane-accounts).
# Usage: scripts/screen-accounts.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-accounts}
INST=$BUILD/inst-accounts
source scripts/screen-login-lib.sh
# The broker funds the two accounts the dialog adds, so that the next start
# logs them in as it does the demo account.
mkdir -p "$OUT"
python3 - "$ROOT/cfg/demo/Accounts.json" "$OUT/sim-accounts.json" <<'EOF'
import copy, json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
demo = doc["accounts"][0]
for user in ("8101", "8102"):
    extra = copy.deepcopy(demo)
    extra.update({"u": user, "pw": "pw" + user, "pos": [], "det": []})
    doc["accounts"].append(extra)
json.dump(doc, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
EOF
export SIM_ACCOUNTS=$OUT/sim-accounts.json
start_demo
make_refs

fail() { echo "FAILED: $*" >&2; exit 1; }
# Clicks (or double-clicks) at x y of window w's client area.
click_in() {
  area_of "$1" || fail "no window $1 to click in"
  move_to $((AREA_X + $2)) $((AREA_Y + $3))
  xdotool click --repeat "${4:-1}" --delay 80 1
}
# Types into the focused editor and ends it with Enter.
type_enter() { xdotool type --delay 40 "$1"; xdotool key Return; }
in_log() { grep -qF "$1" "$INST"/Log/Halvane_*.log 2>/dev/null; }

# The installation's layouts: a system layout with the test page, the last
# layout, so the main window opens on it.
python3 - "$INST/cfg/UICfg" <<'EOF'
import json, sys
folder = sys.argv[1]
with open(folder + "/Layouts.json", encoding="utf-8") as f:
    reg = json.load(f)
reg["Layouts"]["账户测试"] = {"FileName": "AccTest", "i": 1, "isShow": True}
reg["LastLayout"] = "账户测试"
with open(folder + "/Layouts.json", "w", encoding="utf-8") as f:
    json.dump(reg, f, ensure_ascii=False)
page = {"h": "", "Docks": [{"h": "", "UIBase": {"i": 8}, "i": 101}], "i": 102}
note = {"h": "", "Docks": [{"h": "", "UIBase": {"n": "备注", "i": 7}, "i": 101}], "i": 102}
layout = {"MainWindow": {"h": "", "Docks": [page, note], "Rate1": 0.8, "i": 104, "Window": {}}, "DockWnds": []}
with open(folder + "/AccTest", "w", encoding="utf-8") as f:
    json.dump(layout, f, ensure_ascii=False)
EOF

# Where the test page's buttons stand in the main window (the page's
# controls are one row at its top left: two 200-unit combos, then the
# buttons, 12 units apart), and the places inside the two 600 x 400 dialogs.
PAGE_TOP=100      # under the band (30), the funds header (50) and the dock's tab strip
PAGE_LEFT=288     # right of the accounts panel
BTN_ACCOUNTS_X=$((PAGE_LEFT + 12 + 2 * 212 + 50)); BTN_Y=$((PAGE_TOP + 12 + 13))
BTN_GROUPS_X=$((BTN_ACCOUNTS_X + 112))
# "多账号设置": the grid at 11,11 under a 30-high header, rows 28 high;
# column centres of 账号, 密码 and 账户组. "新增" and "确定" (80 x 26) stand at
# the bottom right, so they are placed from the window's own size (DW x DH).
row_y() { echo $((11 + 30 + 28 * $1 + 14)); }
COL_ID=106; COL_PW=216; COL_GROUP=431
GRID="12 42 560 84"   # the rows of u1, 8101 and 8102
add_x() { echo $((DW - 11 - 80 - 10 - 40)); }
ok_x() { echo $((DW - 11 - 40)); }
buttons_y() { echo $((DH - 11 - 44 + 11 + 13)); }
# The group dialog: the name field's row, and its add button at the right end
# of the first of three columns ((width - 24 - 62) / 3 wide).
NAME_X=60; NAME_Y=32
group_add_x() { echo $((12 + 8 + (DW - 24 - 62) / 3 - 8)); }

start_session() {  # "first" on the first start: the form has no saved user yet
  start_app
  type_login secret "${1:-}"
  wait_for '[ -z "$(login_window)" ] && [ -n "$(main_window)" ]' 300 || fail "no main window after the login"
  main_id || fail "the main window went"
  wait_for 'in_log "main window shown"' 100
}
open_dialog() {  # the page's button x; the dialog's window goes to DLG
  click_in "$MAIN" "$1" "$BTN_Y"
  wait_window 多账号设置 100 || fail "no dialog from the button at $1"
  DLG=$WIN
  focus_on "$DLG"
  DW=$(xwininfo -id "$DLG" | sed -n 's/.*Width: *//p')
  DH=$(xwininfo -id "$DLG" | sed -n 's/.*Height: *//p')
}
close_dialog() {
  timeout 20 xdotool windowactivate --sync "$DLG" key --clearmodifiers alt+F4 || true
  wait_for '[ -z "$(window_named 多账号设置)" ]' 100 || fail "the dialog did not close"
}
grid_shot() {  # the dialog's grid without the pointer over it
  away
  wait_for "idshot $DLG $1 && drawn $1 '$((COL_ID - 20)) $(($(row_y 2) - 8)) 40 16'" 50 ||
    fail "the grid shows no third row ($1)"
}

# 1. The first run: a group, two accounts, one of them in the group.
start_session first
shot 1-main
open_dialog "$BTN_GROUPS_X"
shot 2-groups
click_in "$DLG" "$NAME_X" "$NAME_Y"
xdotool type --delay 40 "GroupA"
click_in "$DLG" "$(group_add_x)" "$NAME_Y"
wait_for 'idshot $DLG 3-group-added && drawn 3-group-added "24 56 100 20"' 50 ||
  fail "the new group is not listed"
close_dialog

open_dialog "$BTN_ACCOUNTS_X"
for n in 1 2; do
  click_in "$DLG" "$(add_x)" "$(buttons_y)"   # "新增" opens the new row's user id
  type_enter "810$n"
  click_in "$DLG" "$COL_PW" "$(row_y $n)" 2
  type_enter "pw810$n"
done
click_in "$DLG" "$COL_GROUP" "$(row_y 2)"
# The drop-down opens under the cell: row 0 "无", row 1 GroupA (30 high).
click_in "$DLG" "$COL_GROUP" $(( $(row_y 2) + 14 + 1 + 30 + 15 ))
shot 4-accounts-typed
click_in "$DLG" "$(ok_x)" "$(buttons_y)"
wait_for '[ -z "$(window_named 多账号设置)" ]' 100 || fail "确定 did not close the dialog"
open_dialog "$BTN_ACCOUNTS_X"
grid_shot 5-accounts-first-run
close_dialog
timeout 20 xdotool windowactivate --sync "$MAIN" key --clearmodifiers alt+F4 || true
wait_app_end 300 || fail "the program did not end"; code=$APP_CODE
[ "$code" = 0 ] || fail "the program ended with $code"

# 2. The files of the shutdown.
ACCOUNTS=$(find "$INST/User" -name Accounts.json | head -n 1)
LOCALDB=$(find "$INST/User" -name local.db | head -n 1)
[ -n "$ACCOUNTS" ] && [ -n "$LOCALDB" ] || fail "no Accounts.json or local.db"
"$BUILD/tools/scramble" dec "$ACCOUNTS" "$OUT/Accounts.plain.json"
python3 - "$OUT/Accounts.plain.json" <<'EOF' || fail "Accounts.json does not hold both accounts and the group"
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
where = {}
for g in doc["groups"]:
    for a in g.get("accs", []):
        where[a["b"]] = g.get("name", "")
print("Accounts.json:", where)
assert where.get("8101") == "" and where.get("8102") == "GroupA", where
EOF
rows=$(sqlite3 "$LOCALDB" "SELECT a.USERID, IFNULL(g.NAME, '') FROM ACCOUNTS a LEFT JOIN GROUPS g ON g.ID = a.GROUPID AND g.DELETED = 0 WHERE a.DELETED = 0 AND a.USERID LIKE '81%' ORDER BY a.USERID;")
echo "local.db: $(echo "$rows" | tr '\n' ' ')"
[ "$rows" = "$(printf '8101|\n8102|GroupA')" ] || fail "local.db does not hold both accounts and the group"

# 3. The next start lists them with the group, as the first run did.
start_session
open_dialog "$BTN_ACCOUNTS_X"
grid_shot 6-accounts-next-start
shot 6-next-start
d=$(differing 5-accounts-first-run 6-accounts-next-start "$GRID")
[ "$d" = 0 ] || fail "the next start lists the accounts otherwise ($d pixels differ)"
close_dialog
timeout 20 xdotool windowactivate --sync "$MAIN" key --clearmodifiers alt+F4 || true
wait_app_end 300 || fail "the program did not end"; code=$APP_CODE
[ "$code" = 0 ] || fail "the second run ended with $code"
if grep -h -e "^[EC] " -e ":assert" "$INST"/Log/Halvane_*.log; then fail "error or assert records above"; fi
echo "all checks passed"
