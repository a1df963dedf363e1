#!/usr/bin/env bash
# The two list editors on screen, in the real program against the demo's
# simulators, driven with xdotool from the accounts test page (a layout of the
# installation shows it above the spread quote panel, the spread order form
# and the spread order report):
#   1. "自定义板块" opens "自定义板块管理": "新建板块" makes the watch list A,
#      three ticked contracts go in with "添加 >>", "上移 ↑" and "下移 ↓" move
#      one (each order read from the rows' text), "全清 <<" empties it and
#      "删除" (answered yes) removes it; then list B keeps two contracts.
#   2. "自定义套利" opens "自定义套利管理": "新建板块" makes the spread list S,
#      "新建套利" builds into it two intertemporal spreads (the variety zaa's first
#      two months ticked in both legs) and the three-leg custom spread C3
#      (rb2410, m2409, m2501; its first leg's market value moves with the
#      simulated quotes), "修改" changes C3's name and formula; in the list M
#      the intertemporal spread m2501-m2409. A spread order on C3 from the
#      order form (a typed price far below the legs' spread, so it rests)
#      comes as one new row, a red 买多, in the spread order report and puts
#      C3 in use. A spread order on m2501-m2409 at a price the legs' quotes
#      reach sends both legs, which the broker's book fills: the spread
#      position panel shows one new row, a red 多, and the broker lists the
#      two legs' trades. "修改" refuses C3, and "删除" of two checked spreads,
#      C3 among them, deletes only the other.
#   3. After the program ended, "local.db" holds the lists and spreads (A and
#      the deleted spread, made and deleted within one save period, have no
#      row or a marked one); the next start shows both editors' rows as they
#      were left; B and the later-earlier zaa spread, deleted then, stay as rows marked
#      DELETED.
# No assert record is written. Screenshots go to OUT (default /tmp/halvane-blocks).
# Usage: scripts/screen-blocks.sh [BUILD_DIR] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build/ci}")
OUT=${2:-/tmp/halvane-blocks}
INST=$BUILD/inst-blocks
source scripts/screen-login-lib.sh
# Four pushes a second: the market value moves within the first seconds.
export SIM_QUOTE_RATE=4
start_demo
make_refs

# How many pixels of text differ between a region of one picture and a region
# of another, so that a row is compared with the row it moved to whatever its
# highlight or check mark: each pixel's ink is its darkening against the
# region's commonest grey (a different digit gives about 20 pixels).
same_text() {  # A "X Y W H" B "X Y W H"
  PYTHONPATH="$ROOT/scripts" python3 - "$OUT/$1.xwd" "$2" "$OUT/$3.xwd" "$4" <<'EOF'
import sys
from collections import Counter
import xwd
def ink(path, box):
    pixels = xwd.region(path, *[int(v) for v in box.split()])
    if pixels is None:
        sys.exit('region %s outside %s' % (box, path))
    greys = [(r * 299 + g * 587 + b * 114) / 1000 for r, g, b in pixels]
    back = Counter(int(v) for v in greys).most_common(1)[0][0]
    return [max(0.0, (back - v) / max(back, 1)) for v in greys]
a, b = ink(sys.argv[1], sys.argv[2]), ink(sys.argv[3], sys.argv[4])
print(sum(1 for p, q in zip(a, b) if abs(p - q) > 0.25) if len(a) == len(b) else -1)
EOF
}
in_log() { grep -qF "$1" "$INST"/Log/Halvane_*.log 2>/dev/null; }

# The installation's layouts: the test page above a dock with the spread
# quote panel (2010), the spread order form (2011), the spread position panel
# (2012) and the spread order report (2013) as tabs, the last layout, so the
# main window opens on it.
python3 - "$INST/cfg/UICfg" <<'EOF'
import json, sys
folder = sys.argv[1]
with open(folder + "/Layouts.json", encoding="utf-8") as f:
    reg = json.load(f)
reg["Layouts"]["列表测试"] = {"FileName": "BlockTest", "i": 1, "isShow": True}
reg["LastLayout"] = "列表测试"
with open(folder + "/Layouts.json", "w", encoding="utf-8") as f:
    json.dump(reg, f, ensure_ascii=False)
page = {"h": "", "Docks": [{"h": "", "UIBase": {"i": 8}, "i": 101}], "i": 102}
spreads = {"h": "", "Docks": [{"h": "", "UIBase": {"i": 2010}, "i": 101},
                              {"h": "", "UIBase": {"i": 2011}, "i": 101},
                              {"h": "", "UIBase": {"i": 2012}, "i": 101},
                              {"h": "", "UIBase": {"i": 2013}, "i": 101}], "i": 102}
layout = {"MainWindow": {"h": "", "Docks": [page, spreads], "Rate1": 0.3, "i": 104, "Window": {}}, "DockWnds": []}
with open(folder + "/BlockTest", "w", encoding="utf-8") as f:
    json.dump(layout, f, ensure_ascii=False)
EOF

# Places in the main window (1600 x 1000, 96 DPI): the test page's buttons
# (one row from the page's top left: two 200-unit combos, then 100-unit
# buttons 12 apart), the dock tab of the order form, and in the form the
# spread combo, its drop-down's first row, the typed price, "买多" with the
# price it would send and the first leg's row.
BTN_Y=125; BTN_WATCH_X=998; BTN_SPREAD_X=1110
ORDER_TAB="437 361"
ORDER_SPREAD="660 390"; ORDER_SPREAD_ROW="640 418"; ORDER_PRICE="600 455"; ORDER_BUY="560 553"
BUY_PRICE="590 540 130 26"; ORDER_LEG_A="530 625 200 34"
# The spread order report's tab, the last, two right of the form's; its
# orange title on the tab while in front, its grid's column titles (in the
# header's own colour) and its grid's rows below them.
ARB_ORDERS_TAB="637 361"; ARB_ORDERS_TITLE="610 352 60 18"; ARB_ORDERS_HEAD="290 378 60 18"; ARB_ORDERS="290 404 1300 530"
TITLE_INK=ee6843
# The spread position panel's tab between them: its orange title on the tab
# while in front, its radio buttons "持仓汇总" and "持仓明细" below its grid's rows.
ARB_POS_TAB="537 361"; ARB_POS_TITLE="510 352 60 18"; ARB_POS="290 404 1300 480"; ARB_POS_RADIOS="296 948 180 26"
# Both editors (998 x 703): the lists' list at the top with rows 28 high from
# 8, the buttons of the right column, and the "关闭" at the bottom.
LIST_ROW1="10 38 140 22"; LIST_ROW2="10 66 140 22"
BTN_NEW="949 17"; BTN_DELETE="949 73"; BTN_CLOSE="949 684"
# The watch-list editor: the available contracts' check boxes and the chosen
# contracts' rows (28 high from 178), their text column, the middle buttons.
AVAIL_X=313; avail_y() { echo $((192 + 28 * $1)); }
chosen_y() { echo $((192 + 28 * $1)); }
chosen_text() { echo "676 $((180 + 28 * $1)) 120 24"; }
CHOSEN="650 182 240 500"
BTN_ADD="597 330"; BTN_CLEAR="597 442"; BTN_UP="597 497"; BTN_DOWN="597 525"
# The spread-list editor's grid: rows 28 high from 173, the check column, the
# name and formula cells; its buttons "新建套利", "修改", "删除".
grid_y() { echo $((187 + 28 * $1)); }
grid_name() { echo "40 $((177 + 28 * $1)) 250 22"; }
grid_formula() { echo "300 $((177 + 28 * $1)) 80 22"; }
GRID_ROWS="10 174 880 90"
BTN_NEW_SPREAD="949 153"; BTN_MODIFY="949 181"; BTN_DELETE_SPREADS="949 209"
# "新建套利合约" (944 x 583): the page list, the variety combo, the leg lists'
# boxes (28 high from 97; leg B's right of leg A's), "确定"; on "复杂套利" the
# name, each leg's code combo (34 apart from 54; its drop-down's first row 27
# below), leg A's market value, the formula and the directions' column.
PAGE_CUSTOM="30 69"; VARIETY="200 20"; VARIETY_ROW="150 48"
LEG_A_X=118; LEG_B_X=541; leg_y() { echo $((97 + 28 * $1)); }
LEG_A_ROWS="128 86 100 330"
NEW_OK="808 564"
CUSTOM_NAME="300 20"; leg_code_y() { echo $((54 + 34 * $1)); }; CODE_X=230; CODE_ROW_X=200
LEG_A_VALUE="518 42 100 24"; CUSTOM_FORMULA="250 190"; DIRECTIONS="852 40 40 100"
# "修改套利合约" (844 x 403): the name, the formula, the legs' directions, "确定".
MOD_NAME="300 20"; MOD_FORMULA="160 190"; MOD_OK="708 384"
MOD_DIRECTION_A="760 40 40 24"; MOD_DIRECTION_B="760 74 40 24"; MOD_DIRECTION_C="760 108 40 24"

start_session() {  # "first" on the first start: the form has no saved user yet
  start_app
  type_login secret "${1:-}"
  wait_for '[ -z "$(login_window)" ] && [ -n "$(main_window)" ]' 300 || fail "no main window after the login"
  main_id || fail "the main window went"
  wait_for 'in_log "main window shown"' 100
}
open_editor() {  # title, the page button's x: the editor's window goes to ED
  click_in "$MAIN" "$2" "$BTN_Y"
  wait_window "$1" 100 || fail "no $1 from the button at $2"
  ED=$WIN
  focus_on "$ED" || fail "$1 did not take the keyboard"
}
close_editor() {
  click_in "$ED" $BTN_CLOSE
  wait_for "[ -z \"\$(window_named '$1')\" ]" 100 || fail "关闭 did not close $1"
}
edshot() { away; idshot "$ED" "$1"; }
# Waits until a region of the editor's picture shows text (or, with "!", none).
ed_wait() {  # NAME "X Y W H" [!] MESSAGE
  local cond="drawn $1 '$2'" message=$3
  if [ "$3" = "!" ]; then cond="! $cond"; message=$4; fi
  wait_for "edshot $1 && $cond" 50 || fail "$message"
}
# "新建板块" of the open editor: the name typed into the box and confirmed.
name_list() {
  click_in "$ED" $BTN_NEW
  wait_window 新建板块 100 || fail "新建板块 opened no name box"
  local box=$WIN
  focus_on "$box" || fail "the name box did not take the keyboard"
  xdotool type --delay 40 "$1"
  click_in "$box" 290 53
  wait_for '[ -z "$(window_named 新建板块)" ]' 100 || fail "确定 did not close the name box"
}
# The question box, answered "是" (its default button).
answer_yes() {
  wait_window 操作提示 100 || fail "no question after $1"
  local q=$WIN
  focus_on "$q" || fail "the question did not take the keyboard"
  idshot "$q" "$2"
  xdotool key Return
  wait_for '[ -z "$(window_named 操作提示)" ]' 100 || fail "the question did not close"
}
# Chooses the variety of "新建套利合约" (NEW): typed, then the first row of
# its drop-down.
choose_variety() {  # TEXT NAME
  click_in "$NEW" $VARIETY
  xdotool key ctrl+a
  area_of "$NEW" || fail "新建套利合约 is gone"
  type_for_drop "$1" "$2" "$((AREA_X + 110)) $((AREA_Y + 40)) 80 16"
  click_in "$NEW" $VARIETY_ROW
}
# Chooses a contract in a leg's code combo of the dialog W: typed, then the
# first row of its drop-down.
choose_code() {  # W LEG CODE
  local y; y=$(leg_code_y "$2")
  local ax ay
  area_of "$1" || fail "no window $1 for the leg's code"
  ax=$AREA_X ay=$AREA_Y
  click_in "$1" "$CODE_X" "$y"
  type_for_drop "$3" "2-drop-$3" "$((ax + CODE_ROW_X - 60)) $((ay + y + 20)) 120 14"
  click_in "$1" "$CODE_ROW_X" $((y + 27))
}

# 1. The watch-list editor.
start_session first
shot 1-main
open_editor 自定义板块管理 "$BTN_WATCH_X"
edshot 1-watch-editor
name_list A
ed_wait 1-list-a "$LIST_ROW1" "the new list A is not listed"
for i in 0 1 2; do click_in "$ED" "$AVAIL_X" "$(avail_y $i)"; done
click_in "$ED" $BTN_ADD
ed_wait 1-added "$(chosen_text 2)" "添加 >> did not list three contracts"
drawn 1-added "$(chosen_text 3)" && fail "添加 >> listed more than the three ticked contracts"
click_in "$ED" 760 "$(chosen_y 1)"   # selects the second row
click_in "$ED" $BTN_UP
wait_for "edshot 1-up && [ \"\$(same_text 1-added '$(chosen_text 1)' 1-up '$(chosen_text 0)')\" = 0 ]" 50 ||
  fail "上移 did not move the second contract to the top"
[ "$(same_text 1-added "$(chosen_text 0)" 1-up "$(chosen_text 1)")" = 0 ] || fail "上移 did not swap the first two"
click_in "$ED" $BTN_DOWN
click_in "$ED" $BTN_DOWN
wait_for "edshot 1-down && [ \"\$(same_text 1-up '$(chosen_text 0)' 1-down '$(chosen_text 2)')\" = 0 ]" 50 ||
  fail "下移 twice did not move the contract to the bottom"
[ "$(same_text 1-up "$(chosen_text 1)" 1-down "$(chosen_text 0)")" = 0 ] &&
  [ "$(same_text 1-up "$(chosen_text 2)" 1-down "$(chosen_text 1)")" = 0 ] || fail "下移 moved the other rows otherwise"
click_in "$ED" $BTN_CLEAR
ed_wait 1-cleared "$CHOSEN" ! "全清 << left contracts in the list"
click_in "$ED" $BTN_DELETE
answer_yes 删除 1-question
ed_wait 1-deleted "$LIST_ROW1" ! "删除 left the list A"
# B stays for the next start: two contracts.
name_list B
ed_wait 1-list-b "$LIST_ROW1" "the new list B is not listed"
for i in 1 3; do click_in "$ED" "$AVAIL_X" "$(avail_y $i)"; done
click_in "$ED" $BTN_ADD
ed_wait 1-b-filled "$(chosen_text 1)" "添加 >> did not fill B"
close_editor 自定义板块管理
echo "1. watch list A made, filled, reordered, cleared and deleted; B holds two contracts"

# "新建套利" of the spread-list editor: the editor's window in NEW, holding the keyboard.
new_spread_dialog() {
  click_in "$ED" $BTN_NEW_SPREAD
  wait_window 新建套利合约 100 || fail "新建套利 opened no 新建套利合约"
  NEW=$WIN
  focus_on "$NEW" || fail "新建套利合约 did not take the keyboard"
}
# 2. The spread-list editor.
open_editor 自定义套利管理 "$BTN_SPREAD_X"
edshot 2-spread-editor
name_list S
ed_wait 2-list-s "$LIST_ROW1" "the new spread list S is not listed"
new_spread_dialog
away; idshot "$NEW" 2-new-first
choose_variety zaa 2-variety-drop
wait_for "away; idshot $NEW 2-new-zaa && drawn 2-new-zaa '128 $(($(leg_y 11) - 10)) 100 20'" 50 ||
  fail "the variety zaa did not list its twelve months"
for x in "$LEG_A_X" "$LEG_B_X"; do
  for i in 0 1; do click_in "$NEW" "$x" "$(leg_y $i)"; done
done
away; idshot "$NEW" 2-new-ticked
click_in "$NEW" $NEW_OK
wait_for '[ -z "$(window_named 新建套利合约)" ]' 100 || fail "确定 did not close 新建套利合约"
ed_wait 2-two-spreads "$(grid_name 1)" "the two intertemporal spreads are not listed"
drawn 2-two-spreads "$(grid_name 2)" && fail "more than two intertemporal spreads"

new_spread_dialog
click_in "$NEW" $PAGE_CUSTOM
click_in "$NEW" $CUSTOM_NAME
xdotool type --delay 40 C3
choose_code "$NEW" 0 rb2410
# The first leg's market value shows, and moves with the quotes.
wait_for "away; idshot $NEW 2-value-1 && drawn 2-value-1 '$LEG_A_VALUE'" 50 || fail "leg A shows no market value"
wait_for "idshot $NEW 2-value-2 && [ \"\$(differing 2-value-1 2-value-2 '$LEG_A_VALUE')\" != 0 ]" 100 ||
  fail "leg A's market value did not move with the quotes"
choose_code "$NEW" 1 m2409
choose_code "$NEW" 2 m2501
click_in "$NEW" $CUSTOM_FORMULA
xdotool type --delay 60 "A-B-C"
wait_for "away; idshot $NEW 2-custom && drawn 2-custom '$DIRECTIONS'" 50 || fail "the formula gave the legs no directions"
click_in "$NEW" $NEW_OK
wait_for '[ -z "$(window_named 新建套利合约)" ]' 100 || fail "确定 did not close the custom page"
ed_wait 2-three-spreads "$(grid_name 2)" "the custom spread is not listed"

click_in "$ED" 150 "$(grid_y 2)"
click_in "$ED" $BTN_MODIFY
wait_window 修改套利合约 100 || fail "修改 opened no 修改套利合约"
MOD=$WIN
focus_on "$MOD" || fail "修改套利合约 did not take the keyboard"
# Leg C's direction read against the other legs' in one picture: a first dump
# of a window just shown may still hold what lies below it.
c_as() {  # PICTURE LEG: leg C's direction drawn as that leg's
  drawn "$1" "$MOD_DIRECTION_C" && [ "$(same_text "$1" "$MOD_DIRECTION_C" "$1" "$2")" = 0 ]
}
wait_for "away; idshot $MOD 2-modify-before && c_as 2-modify-before '$MOD_DIRECTION_B' &&
          ! c_as 2-modify-before '$MOD_DIRECTION_A'" 50 || fail "修改套利合约 did not show leg C selling as B does"
click_in "$MOD" $MOD_NAME
xdotool key ctrl+a
xdotool type --delay 60 C3M
click_in "$MOD" $MOD_FORMULA
xdotool key ctrl+a
xdotool type --delay 60 "A-B+C"
wait_for "away; idshot $MOD 2-modify-after && c_as 2-modify-after '$MOD_DIRECTION_A' &&
          ! c_as 2-modify-after '$MOD_DIRECTION_B'" 50 ||
  fail "the new formula did not turn leg C's direction"
click_in "$MOD" $MOD_OK
wait_for '[ -z "$(window_named 修改套利合约)" ]' 100 || fail "确定 did not close 修改套利合约"
wait_for "edshot 2-modified && [ \"\$(differing 2-three-spreads 2-modified '$(grid_formula 2)')\" != 0 ]" 50 ||
  fail "the grid does not show the modified formula"
# The list M: m2501 (the variety's second month) in leg A, m2409 in leg B.
name_list M
ed_wait 2-list-m "$LIST_ROW2" "the new spread list M is not listed"
new_spread_dialog
# 豆粕 by its pinyin initials: "m" also finds 棉花 (MH), which the demo's
# list now holds and which comes first.
choose_variety dp 2-variety-m-drop
wait_for "away; idshot $NEW 2-new-m && drawn 2-new-m '128 $(($(leg_y 1) - 10)) 100 20'" 50 ||
  fail "the variety m did not list its months"
# The demo account's months m2409 and m2501 come first, the list's months of
# the trading day after them.
drawn 2-new-m "128 $(($(leg_y 2) - 10)) 100 20" || fail "the variety m lists only two months"
click_in "$NEW" "$LEG_A_X" "$(leg_y 1)"
click_in "$NEW" "$LEG_B_X" "$(leg_y 0)"
away; idshot "$NEW" 2-new-m-ticked
click_in "$NEW" $NEW_OK
wait_for '[ -z "$(window_named 新建套利合约)" ]' 100 || fail "确定 did not close 新建套利合约"
ed_wait 2-m-spread "$(grid_name 0)" "M lists no spread"
drawn 2-m-spread "$(grid_name 1)" && fail "M lists more than m2501-m2409"
close_editor 自定义套利管理
echo "2a. spread list S: two intertemporal spreads and C3 built, C3 modified to C3M; list M: m2501-m2409"

# A spread panel is in front once the places given hold orange titles.
in_front() {  # NAME "X Y W H"...
  local name=$1 box
  shift
  for box in "$@"; do
    [ -n "$(python3 "$ROOT/scripts/screen-picture.py" ink "$OUT/$name.xwd" $box $TITLE_INK)" ] || return 1
  done
}
arb_orders_front() { in_front "$1" "$ARB_ORDERS_TITLE" && drawn "$1" "$ARB_ORDERS_HEAD"; }
arb_pos_front() { in_front "$1" "$ARB_POS_TITLE" && drawn "$1" "$ARB_POS_RADIOS"; }
# One row of the region that picture B has and A lacks, its red ink (a buy,
# a long) within it: "FIRST-LAST", else what was found instead.
one_red_row() {  # A B "X Y W H"
  local new red nf nl rf rl
  new=$(added "$1" "$2" "$3")
  red=$(red_rows "$2" "$3")
  read -r nf nl <<< "$new"
  read -r rf rl <<< "$red"
  if [ "$(wc -l <<< "$new")" = 1 ] && [ "$(wc -l <<< "$red")" = 1 ] && [ -n "$nf" ] && [ -n "$rf" ] &&
     [ "$nf" -le "$rf" ] && [ "$rl" -le "$nl" ] && [ $((nl - nf)) -lt 28 ]; then
    echo "$nf-$nl"
  else
    echo "new $(echo $new), red $(echo $red)"
    return 1
  fi
}
# It lists no spread order before the first, and no buy (red 买多) then.
click_in "$MAIN" $ARB_ORDERS_TAB
wait_for "away; idshot $MAIN 2-arb-orders-empty && arb_orders_front 2-arb-orders-empty" 50 ||
  fail "the tab 套利委托 did not bring the spread order report to the front"
[ -z "$(red_rows 2-arb-orders-empty "$ARB_ORDERS")" ] || fail "套利委托 lists a buy before the order"
# A spread order on C3M from the order form puts it in use. Its legs' varieties
# trade: the demo's broker tells every login that all products trade.
click_in "$MAIN" $ORDER_TAB
click_in "$MAIN" $ORDER_SPREAD
type_for_drop C3M 2-order-drop "$(echo $ORDER_SPREAD_ROW | awk '{print $1 - 40, $2 - 8}') 80 16"
click_in "$MAIN" $ORDER_SPREAD_ROW
wait_for "away; idshot $MAIN 2-order-spread && drawn 2-order-spread '$ORDER_LEG_A'" 50 || fail "the order form did not take C3M"
click_in "$MAIN" $ORDER_PRICE
xdotool key ctrl+a
xdotool type --delay 60 100
wait_for "away; idshot $MAIN 2-order-price && [ \"\$(differing 2-order-spread 2-order-price '$BUY_PRICE')\" != 0 ]" 50 ||
  fail "the typed spread price did not reach 买多"
click_in "$MAIN" $ORDER_BUY
wait_window 下单确认 100 || fail "买多 asked no confirmation"
focus_on "$WIN" || fail "the confirmation did not take the keyboard"
idshot "$WIN" 2-order-confirm
xdotool key Return
wait_for '[ -z "$(window_named 下单确认)" ]' 100 || fail "the confirmation did not close"
# The report lists the resting order: one new row, its red 买多 in it.
click_in "$MAIN" $ARB_ORDERS_TAB
wait_for "away; idshot $MAIN 2-arb-orders && arb_orders_front 2-arb-orders && [ -n \"\$(red_rows 2-arb-orders '$ARB_ORDERS')\" ]" 100 ||
  fail "套利委托 lists no buy after the order"
ROWS=$(one_red_row 2-arb-orders-empty 2-arb-orders "$ARB_ORDERS") ||
  fail "套利委托 does not show one new row holding the buy: $ROWS"
echo "2b. the spread order on C3M rests and 套利委托 lists it (rows $ROWS)"

# 2c. m2501-m2409 bought at 300: the legs' quotes, from base prices 50 apart,
# reach that at once, so the order sends m2501 bought at its ask and m2409
# sold 300 below that. The broker's book offers m2501 150 ticks under its
# base price and bids for m2409 150 over it, beyond where a run's random walk
# takes the quotes, so both legs fill at the book's prices.
[ "$(control 'book m2501 2899 5 2900 5')" = ok ] && [ "$(control 'book m2409 3150 5 3151 5')" = ok ] ||
  fail "the broker refused the legs' books"
click_in "$MAIN" $ARB_POS_TAB
wait_for "away; idshot $MAIN 2-arb-pos-empty && arb_pos_front 2-arb-pos-empty" 50 ||
  fail "the tab 套利持仓 did not bring the spread position panel to the front"
[ -z "$(red_rows 2-arb-pos-empty "$ARB_POS")" ] || fail "套利持仓 lists a long before the order"
click_in "$MAIN" $ORDER_TAB
click_in "$MAIN" $ORDER_SPREAD
xdotool key ctrl+a
type_for_drop dp 2-order-m-drop "$(echo $ORDER_SPREAD_ROW | awk '{print $1 - 40, $2 - 8}') 80 16"
click_in "$MAIN" $ORDER_SPREAD_ROW
wait_for "away; idshot $MAIN 2-order-m && [ \"\$(differing 2-order-price 2-order-m '$ORDER_LEG_A')\" -gt 50 ]" 50 ||
  fail "the order form did not take m2501-m2409"
click_in "$MAIN" $ORDER_PRICE
xdotool key ctrl+a
xdotool type --delay 60 300
wait_for "away; idshot $MAIN 2-order-m-price && [ \"\$(differing 2-order-m 2-order-m-price '$BUY_PRICE')\" != 0 ]" 50 ||
  fail "the typed spread price did not reach 买多"
click_in "$MAIN" $ORDER_BUY
wait_window 下单确认 100 || fail "买多 asked no confirmation"
focus_on "$WIN" || fail "the confirmation did not take the keyboard"
idshot "$WIN" 2-order-m-confirm
xdotool key Return
wait_for '[ -z "$(window_named 下单确认)" ]' 100 || fail "the confirmation did not close"
# Both legs traded at the broker, each at its book's price.
wait_for "TRADES=\$(control 'trades u1'); grep -qx 'm2501 0 0 1 2900' <<< \"\$TRADES\" && grep -qx 'm2409 1 0 1 3150' <<< \"\$TRADES\"" 100 ||
  fail "the broker lists not the legs' two trades: $(echo $TRADES) (orders: $(control 'orders u1' | tr '\n' ' '))"
# The position panel: one new row, its red 多 in it, in neither the blue
# state of a position still building (建仓中) nor the orange one of a leg
# missing (缺腿).
state_ink() { python3 "$ROOT/scripts/screen-picture.py" ink "$OUT/$1.xwd" $ARB_POS "$2"; }
long_built() {
  [ -n "$(red_rows "$1" "$ARB_POS")" ] && [ -z "$(state_ink "$1" 3357ff)" ] && [ -z "$(state_ink "$1" d98418)" ]
}
click_in "$MAIN" $ARB_POS_TAB
wait_for "away; idshot $MAIN 2-arb-pos && arb_pos_front 2-arb-pos && long_built 2-arb-pos" 100 ||
  fail "套利持仓 shows no built long after the legs traded"
ROWS=$(one_red_row 2-arb-pos-empty 2-arb-pos "$ARB_POS") ||
  fail "套利持仓 does not show one new row holding the long: $ROWS"
echo "2c. m2501-m2409 bought: the broker traded both legs ($(echo $TRADES)) and 套利持仓 lists the position (rows $ROWS)"

open_editor 自定义套利管理 "$BTN_SPREAD_X"
click_in "$ED" 80 49
ed_wait 2-s-again "$(grid_name 2)" "the list S does not show its three spreads"
click_in "$ED" 150 "$(grid_y 2)"
click_in "$ED" $BTN_MODIFY
wait_for 'BOX=$(window_named 错误提示); [ -n "$BOX" ] && [ -z "$(window_named 修改套利合约)" ]' 100 ||
  fail "修改 of the spread in use showed no refusal"
focus_on "$BOX"
idshot "$BOX" 2-in-use-refused
close_box || fail "the refusal did not close"
[ -z "$(window_named 修改套利合约)" ] || fail "修改 opened the spread in use"
edshot 2-before-delete
click_in "$ED" 22 "$(grid_y 0)"
click_in "$ED" 22 "$(grid_y 2)"
click_in "$ED" $BTN_DELETE_SPREADS
answer_yes "删除 of two spreads" 2-delete-question
wait_for "edshot 2-deleted && [ \"\$(same_text 2-before-delete '$(grid_name 2)' 2-deleted '$(grid_name 1)')\" = 0 ]" 50 ||
  fail "the spread in use is not the second row after the delete"
[ "$(same_text 2-before-delete "$(grid_name 1)" 2-deleted "$(grid_name 0)")" = 0 ] || fail "the unchecked spread moved otherwise"
drawn 2-deleted "$(grid_name 2)" && fail "删除 left three spreads"
close_editor 自定义套利管理
echo "2d. C3M in use: 修改 refused; 删除 of two checked spreads deleted only the other"

# The state left, for the next start: B's contracts and S's spreads.
open_editor 自定义板块管理 "$BTN_WATCH_X"
click_in "$ED" 80 49
ed_wait 3-watch-left "$(chosen_text 1)" "B does not show its contracts"
close_editor 自定义板块管理
open_editor 自定义套利管理 "$BTN_SPREAD_X"
click_in "$ED" 80 49
ed_wait 3-spread-left "$(grid_name 1)" "S does not show its spreads"
close_editor 自定义套利管理
timeout 20 xdotool windowactivate --sync "$MAIN" key --clearmodifiers alt+F4 || true
wait_app_end 300 || fail "the program did not end"; code=$APP_CODE
[ "$code" = 0 ] || fail "the program ended with $code"

# 3. The store, then the next start.
LOCALDB=$(find "$INST/User" -name local.db | head -n 1)
[ -n "$LOCALDB" ] || fail "no local.db"
python3 - "$LOCALDB" "$OUT/kept-spread" <<'EOF' || fail "local.db does not hold the lists and spreads as left"
import json, re, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
blocks = {name: (kind, json.loads(text)["cb0"], deleted)
          for name, kind, text, deleted in db.execute("SELECT NAME, TYPE, JSON, DELETED FROM BLOCKS")}
print("BLOCKS:", blocks)
# A was made and deleted within one save period: no row, or one marked deleted.
assert blocks.get("A", (0, [], 1))[2] == 1, "A is stored and not marked deleted"
assert blocks["B"][2] == 0 and len(blocks["B"][1]) == 2, "B does not hold two contracts"
assert blocks["S"][2] == 0 and len(blocks["S"][1]) == 2, "S does not hold two spreads"
spreads = {json.loads(text)["h"]: (json.loads(text)["aci5"], deleted)
           for text, deleted in db.execute("SELECT JSON, DELETED FROM ARBCODES")}
print("ARBCODES:", spreads)
assert spreads["C3M"] == ("A-B+C", 0), "C3M is not kept with its new formula"
# The variety's first two months (their numbers follow the demo's trading day):
# the later-earlier spread is kept, the other was deleted.
pairs = [n for n in spreads if re.fullmatch(r"zaa\d{4}-zaa\d{4}", n)]
kept = [n for n in pairs if n.split("-")[0] > n.split("-")[1]]
assert len(kept) == 1, "no later-earlier zaa spread: %s" % pairs
kept = kept[0]
first, second = kept.split("-")[1], kept.split("-")[0]
assert spreads[kept] == ("A-B", 0), kept + " is not kept"
# Deleted within its first save period: no row, or one marked deleted.
assert spreads.get(first + "-" + second, ("", 1))[1] == 1, "the deleted spread is stored unmarked"
open(sys.argv[2], "w").write(kept)
EOF
KEPT=$(cat "$OUT/kept-spread")

start_session
open_editor 自定义板块管理 "$BTN_WATCH_X"
click_in "$ED" 80 49
ed_wait 4-watch-next "$(chosen_text 1)" "B shows no contracts after the start"
for i in 0 1; do
  [ "$(same_text 3-watch-left "$(chosen_text $i)" 4-watch-next "$(chosen_text $i)")" = 0 ] ||
    fail "B's row $i differs after the start"
done
[ "$(same_text 3-watch-left "$LIST_ROW1" 4-watch-next "$LIST_ROW1")" = 0 ] || fail "the watch lists differ after the start"
# A stored list deleted: its row stays, marked.
click_in "$ED" $BTN_DELETE
answer_yes "删除 of B" 4-question
ed_wait 4-b-deleted "$LIST_ROW1" ! "删除 left the list B"
close_editor 自定义板块管理
open_editor 自定义套利管理 "$BTN_SPREAD_X"
click_in "$ED" 80 49
ed_wait 4-spread-next "$(grid_name 1)" "S shows no spreads after the start"
[ "$(same_text 3-spread-left "$GRID_ROWS" 4-spread-next "$GRID_ROWS")" = 0 ] || fail "S's spreads differ after the start"
# A stored spread deleted: its row stays, marked.
click_in "$ED" 22 "$(grid_y 0)"
click_in "$ED" $BTN_DELETE_SPREADS
answer_yes "删除 of a stored spread" 4-spread-question
wait_for "edshot 4-spread-deleted && [ \"\$(same_text 4-spread-next '$(grid_name 1)' 4-spread-deleted '$(grid_name 0)')\" = 0 ]" 50 ||
  fail "删除 did not leave C3M alone in S"
close_editor 自定义套利管理
timeout 20 xdotool windowactivate --sync "$MAIN" key --clearmodifiers alt+F4 || true
wait_app_end 300 || fail "the program did not end"; code=$APP_CODE
[ "$code" = 0 ] || fail "the second run ended with $code"
rows=$(sqlite3 "$LOCALDB" "SELECT NAME || '|' || DELETED FROM BLOCKS WHERE NAME IN ('B', 'S') ORDER BY NAME;")
echo "local.db after the second run: $(echo "$rows" | tr '\n' ' ')"
[ "$rows" = "$(printf 'B|1\nS|0')" ] || fail "local.db does not mark B deleted and keep S"
rows=$(sqlite3 "$LOCALDB" "SELECT json_extract(JSON, '$.h') || '|' || DELETED FROM ARBCODES
                           WHERE json_extract(JSON, '$.h') IN ('C3M', '$KEPT') ORDER BY 1;")
echo "spreads after the second run: $(echo "$rows" | tr '\n' ' ')"
[ "$rows" = "$(printf 'C3M|0\n%s|1' "$KEPT")" ] || fail "local.db does not mark the spread deleted and keep C3M"
echo "3. local.db holds the lists and spreads; the next start shows them as left; rows deleted then are marked"
if grep -h -e ":assert" "$INST"/Log/Halvane_*.log; then fail "assert records above"; fi
echo "all checks passed"
