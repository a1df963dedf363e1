# Sourced by the scripts that log in on screen (after screen-display.sh, with
# ROOT, BUILD, INST and OUT set): reference digits for the captcha reader (drawn
# once a build, in BUILD/screen-ref), the login and main windows found by size,
# the captcha read from the screen, the time of a log record, starting the
# program, typing a login, and the error box.
#   start_demo; make_refs; start_app; type_login PASSWORD [first]; log_time TEXT
#   window_named TITLE; wait_window TITLE [BOUND] (its id in WIN);
#   error_box [BOUND] (its id in BOX); close_box; fail TEXT; click_in WINDOW X Y [BUTTON];
#   idshot WINDOW NAME; pngs_now; shot_settled NAME; app_running; wait_app_end [BOUND] (the exit code in APP_CODE);
#   guard_time SECONDS; placement WINDOW; move_to X Y; drag "X Y" "X Y"...;
#   control COMMAND (the simulated broker's answer, after start_demo);
#   still WINDOW [BOUND] (its placement in PLACED);
#   away; differing A B "X Y W H"; added A B "X Y W H"; red_rows A "X Y W H"; figures A "X Y W H"; program_log; account_log; session [first] (the main window in MAIN); close_main; trading;
#   run_startup NAME WAITS_FOR COUNT; type_for_drop TEXT NAME "X Y W H"; condition_state Y
source scripts/screen-display.sh

# The demo installation INST laid out from BUILD with the simulators, on a
# display; the program, the simulators and the display stop when the script
# ends. CONTROL is the simulated broker's control port. The user agreement is
# left out of the help menu unless DEMO_AGREEMENT=1: the login leads straight
# to the main window.
start_demo() {
  mkdir -p "$OUT"
  export DEMO_AGREEMENT=${DEMO_AGREEMENT:-0}
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
  # The scripts drive the broker's named contracts: the demo's thousands of
  # generated ones would only cost each login of the sanitized program about
  # 15 seconds of loading. Set and empty: the demo's list alone, as run.sh has it.
  export SIM_INSTRUMENTS=${SIM_INSTRUMENTS-500}
  APP_PID=""
  trap stop_demo EXIT
  start_display
  # Below ctest's time-out (a script with a longer one sets SCREEN_GUARD): a
  # command that never returns is named and ended.
  guard_time "${SCREEN_GUARD:-540}"
  bash scripts/demo-tree.sh "$BUILD" "$INST"
  CONTROL=$(cat "$INST/control.port")
}
# The pictures idshot took as PNG, the last of each name, in one python call.
pngs_now() {
  [ -s "$OUT/pngs.pending" ] || return 0
  local n args=()
  while read -r n; do args+=("$OUT/$n.xwd" "$OUT/$n.png"); done < <(sort -u "$OUT/pngs.pending")
  rm -f "$OUT/pngs.pending"
  python3 "$ROOT/scripts/read-captcha.py" --png "${args[@]}" || true
}
stop_demo() {
  local code=$?
  if [ "$code" -ne 0 ]; then
    echo "== ended with $code; the program's last log records:"
    tail -n 30 "$INST"/Log/Halvane_*.log 2>/dev/null || true
  fi
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "${GUARD_PID:-}" ] && kill "$GUARD_PID" 2>/dev/null || true
  bash "$ROOT/scripts/demo-stop.sh" "$INST"
  stop_display
  pngs_now
}

make_refs() {
  # Reference digits in the toolkit's default face, through the same fontconfig file.
  export FONTCONFIG_FILE=$ROOT/cfg/fonts.conf
  # One folder for every script of the build: drawing the 40 digits costs a
  # script about 15 s of CPU. Scripts running side by side may draw a digit
  # at once; each writes a file of its own and renames it into place.
  REF=$BUILD/screen-ref
  mkdir -p "$REF"
  # A face a job; digits drawn by an earlier run are kept.
  local face tag jobs=()
  for face in Sans "Liberation Sans" "WenQuanYi Zen Hei" "DejaVu Sans"; do
    tag=$(echo "$face" | tr -d ' ')
    (
      # This job's own names (a redirection's $BASHPID would be the command's).
      part=$REF/part.$BASHPID
      for d in 0 1 2 3 4 5 6 7 8 9; do
        [ -s "$REF/$d-$tag.ppm" ] && continue
        pango-view -q --font="$face 40" --text="$d" --output="$part.png"
        convert "$part.png" ppm:- > "$part.ppm-new"
        mv "$part.ppm-new" "$REF/$d-$tag.ppm"
      done
      rm -f "$part.png"
    ) &
    jobs+=($!)
  done
  # The figures of the funds header and the grids (Arial, 14 pixels: Liberation
  # Sans through the fontconfig file) for scripts/read-number.py.
  if [ ! -s "$REF/figures.ppm" ]; then
    (
      part=$REF/part.$BASHPID
      pango-view -q --dpi=96 --font="Liberation Sans 14px" --text="0123456789.-" --output="$part.png"
      convert "$part.png" ppm:- > "$part.ppm-new"
      mv "$part.ppm-new" "$REF/figures.ppm"
      rm -f "$part.png"
    ) &
    jobs+=($!)
  fi
  local j code=0
  for j in "${jobs[@]}"; do wait "$j" || code=1; done
  return "$code"
}

# Empty, not a failure, when no such window shows: a window found a moment ago
# may be gone or not yet mapped again on the next search.
# The first line cut by the shell: a pipe into head was two more processes a poll.
window_named() {
  local ids
  ids=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) || true
  [ -z "$ids" ] || echo "${ids%%$'\n'*}"
}
# Waits (bound in tenths) for a visible window titled TITLE; its id goes to WIN
# from the same search that found it.
wait_window() {
  WIN=""
  wait_for "WIN=\$(window_named '$1'); [ -n \"\$WIN\" ]" "${2:-100}"
}
# The error box is used once it holds the keyboard: a key sent earlier reaches
# the window below.
error_box() {
  wait_window 错误提示 "${1:-100}"
  BOX=$WIN
  focus_on "$BOX"
}
close_box() {
  xdotool key Return
  wait_for '[ -z "$(window_named 错误提示)" ]' 100
}
fail() { echo "FAILED: $*" >&2; exit 1; }
control() {  # one command to the simulated broker; its answer, every line of it
  exec 3<>"/dev/tcp/127.0.0.1/$CONTROL"
  echo "$1" >&3
  local line answer=""
  # The last line is "ok", "ok" and a value ("received", "confirmed") or
  # "error ...": the connection stays open after it, so reading on would wait
  # out the bound.
  while read -r -t 10 line <&3; do
    answer+="$line"$'\n'
    [[ $line == ok || $line == "ok "* || $line == error* ]] && break
  done
  exec 3>&-
  printf '%s' "$answer"
}
# Clicks at x y of window w's client area (xwininfo's absolute corner: the
# window manager's frame is not in it), with the left button or the one given.
click_in() {
  area_of "$1" || fail "no window $1 to click in"
  move_to $((AREA_X + $2)) $((AREA_Y + $3))
  xdotool click "${4:-1}"
}
# A screenshot once the screen is drawn and no longer moves: two dumps alike
# but for live prices and clocks (under 15 % of the screen changed).
settled_step() {
  root_dump "$OUT/settle.xwd"
  if [ -f "$OUT/settled.xwd" ] &&
     [ "$(python3 "$ROOT/scripts/read-captcha.py" --changed "$OUT/settle.xwd" "$OUT/settled.xwd")" -lt 150 ]; then
    return 0
  fi
  mv "$OUT/settle.xwd" "$OUT/settled.xwd"
  return 1
}
shot_settled() {
  rm -f "$OUT/settled.xwd"
  wait_for settled_step 100 || fail "the screen did not settle for $1"
  shot "$1"
}
# The window's own picture as $OUT/NAME.xwd, for checks on its regions (the
# screen shows the same: `shown_as_drawn`); its .png follows when the script
# ends (pngs_now). A poll takes many pictures of one name, and a python start
# per picture cost the polls seconds each on a loaded machine.
# A window may close under the dump (BadWindow): the main window is then the
# one now shown, found again; any other window gone is a failure that names it
# and the step (returned, so that a wait_for tries again until its bound).
idshot() {
  local w=$1 _
  for _ in 1 2 3 4 5; do
    if xwd -id "$w" -silent > "$OUT/$2.xwd" 2>"$OUT/xwd.err"; then
      echo "$2" >> "$OUT/pngs.pending"
      return 0
    fi
    if ! xwininfo -id "$w" >/dev/null 2>&1; then
      if [ "$w" = "${MAIN:-}" ] && main_id 30 && [ "$MAIN" != "$w" ]; then w=$MAIN; continue; fi
      echo "no picture for $2: window $w is gone ($(head -c 200 "$OUT/xwd.err" | tr '\n' ' '))" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "no picture for $2 of window $w: $(head -c 200 "$OUT/xwd.err" | tr '\n' ' ')" >&2
  return 1
}
# The program's windows by size; a window that goes between the search and
# its geometry is skipped, and no answer is an empty one, not a failure.
titled_window() {  # "lt" or "ge" 1000 pixels wide
  local cmp=$1
  { xdotool search --onlyvisible --name "Halvane 演示版" 2>/dev/null || true; } | while read -r w; do
    g=$({ xdotool getwindowgeometry "$w" 2>/dev/null || true; } | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
    [ -n "$g" ] || continue
    set -- $g; if [ "$1" -"$cmp" 1000 ]; then echo "$w"; fi; done | head -n 1; }
login_window() { titled_window lt; }
main_window() { titled_window ge; }
# The main window's id into MAIN, from a search that found it (bound in tenths,
# default 10 s): a second search right after a first one can come back empty
# (the window between the search and its geometry, or not yet at its size).
main_id() { wait_for 'MAIN=$(main_window); [ -n "$MAIN" ]' "${1:-100}"; }

captcha() {  # reads the captcha of the login window, once it shows its four digits
  local w=$1 code=""
  for _ in $(seq 1 50); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    root_dump "$OUT/cap.xwd"
    code=$(python3 "$ROOT/scripts/read-captcha.py" "$OUT/cap.xwd" "$X" "$Y" "$WIDTH" "$HEIGHT" "$REF")
    [ ${#code} -eq 4 ] && break
    sleep 0.1
  done
  echo "$code"
}

# The time of the last log record holding the text, in seconds since 1970.
log_time() {
  local line
  line=$(grep -h "$1" "$INST"/Log/Halvane_*.log | tail -n 1 | sed -n 's/^. \([0-9-]*\) \([0-9:.]*\) .*/\1 \2/p')
  date -d "$(date +%Y)-$line" +%s.%N
}

start_app() {
  T_START=$(date +%s.%N)
  # Under the demo's session zone, as scripts/run.sh starts it.
  (cd "$INST" && { [ ! -s demo.tz ] || export TZ="$(cat demo.tz)"; } && exec ./bin/Halvane) &
  APP_PID=$!
  wait_for '[ -n "$(login_window)" ]' 300
}

type_login() {  # password, in a form whose user field holds u1 or has the focus
  local w pw=$1 code before
  w=$(login_window)
  before=$(broker_logins)
  code=$(captcha "$w")
  echo "captcha read: $code"
  # Bounded: an activation the window manager never makes would hold the script.
  timeout 20 xdotool windowactivate --sync "$w" || true
  # Keys sent before the window holds the keyboard go elsewhere, and a lost Tab
  # leaves Return in a field where it only moves the focus on: no login at all.
  focus_on "$w" || fail "the login window did not take the keyboard (focus: $(xdotool getwindowfocus 2>/dev/null || true))"
  if [ "${2:-}" = first ]; then xdotool type --delay 40 "u1"; xdotool key Tab; fi
  xdotool type --delay 40 "$pw"
  xdotool key Tab
  xdotool type --delay 40 "$code"
  xdotool key Return
  T_ENTER=$(date +%s.%N)
  # A misread captcha (a 5 read as a 6 once) brings "验证码错误" at once and
  # nothing reaches the broker; the form then holds a new code, the focus in its
  # captcha field. The box is closed and the new code read and typed.
  for _ in 1 2 3; do
    wait_for '[ "$(broker_logins)" != "$before" ] || [ -n "$(window_named 错误提示)" ]' 100 || return 0
    [ "$(broker_logins)" = "$before" ] || return 0
    echo "the captcha was misread: the new one is read"
    error_box && close_box
    code=$(captcha "$w")
    echo "captcha read: $code"
    focus_on "$w" || fail "the login window did not take the keyboard back"
    xdotool type --delay 40 "$code"
    xdotool key Return
    T_ENTER=$(date +%s.%N)
  done
}
# How many logins (plain, certificate, their authentication) the simulated
# broker has received.
broker_logins() { control "received ReqAuthenticate ReqUserLogin ReqUserLoginSM" | sed -n 's/^ok //p'; }


# The program has not ended (an ended child stays a zombie until waited for).
app_running() { local s; s=$(ps -o stat= -p "$APP_PID" 2>/dev/null) && [[ $s != Z* ]]; }
# Waits (bound in tenths, default 20 s) for the program's end; its exit code goes
# to APP_CODE. A program that does not end is a failure that names where it
# stands: its threads' stacks go to $OUT/stacks.txt and their tops to stderr.
wait_app_end() {
  if ! wait_for '! app_running' "${1:-200}"; then
    app_stacks
    return 1
  fi
  APP_CODE=0; wait "$APP_PID" || APP_CODE=$?; APP_PID=""
}
app_stacks() {
  timeout 120 gdb -p "$APP_PID" -batch -nx -ex "thread apply all bt" > "$OUT/stacks.txt" 2>&1 || true
  # The main thread first: gdb lists it last, past what a log excerpt keeps.
  echo "== the program's main thread, then the others (all of it in $OUT/stacks.txt):" >&2
  awk '/^Thread 1 /{on=1; print; next} /^Thread /{on=0} on && /^#[0-9]+ /' "$OUT/stacks.txt" | head -n 40 >&2 || true
  grep -E '^(Thread |#[0-9] )' "$OUT/stacks.txt" | head -n 80 >&2 || true
}
# Every process below PID but SKIP and its own, children before their parents.
descendants() {
  local c
  for c in $(pgrep -P "$1"); do
    [ "$c" = "$2" ] && continue
    descendants "$c" "$2"; echo "$c"
  done
}
# A last guard below ctest's time-out: after SECONDS the commands the script is
# still running are named, the program's stacks kept, and those commands
# ended, so that the ERR trap names the line of the one that never returned.
guard_time() {
  local script=$$
  (
    local me=$BASHPID
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    sleep "$1" >/dev/null 2>&1 &
    nap=$!
    wait "$nap"
    echo "== the script still runs after $1 s; its commands:" >&2
    local all p
    all=$(descendants "$script" "$me")
    # A command inside a $(...) is a grandchild: listed too, so the one that hangs is named.
    [ -n "$all" ] && ps -o pid=,ppid=,etime=,args= -p "$(echo $all | tr ' ' ,)" >&2 || true
    for p in $all; do
      [ "$(ps -o comm= -p "$p")" = Halvane ] && APP_PID=$p app_stacks
    done
    for p in $all; do kill "$p" 2>/dev/null || true; done
  ) &
  GUARD_PID=$!
}

# A window's client area on the screen: "X Y W H" (the window manager's frame
# is not in it).
placement() {
  area_of "${1:-}" || return 1
  echo "$AREA_X $AREA_Y $AREA_W $AREA_H"
}
# The pop-up row menu: the program's override-redirect window, bigger than its
# hidden helper windows.
menu_window() {
  local w g
  for w in $({ xdotool search --onlyvisible --name '^Halvane$' 2>/dev/null || true; }); do
    g=$(placement "$w" 2>/dev/null) || continue
    set -- $g
    [ "${3:-0}" -gt 100 ] && [ "${4:-0}" -gt 100 ] && { echo "$w"; return 0; }
  done
  return 0
}
# The broker lists an order (trade) of u1 whose line matches the glob:
# "INSTRUMENT DIRECTION OFFSET VOLUME PRICE STATUS" ("... VOLUME PRICE").
listed() {
  local line
  while read -r line; do [[ $line == $1 ]] && return 0; done <<< "$(control "${2:-orders} u1")"
  return 1
}
count_listed() { { control "${2:-orders} u1" | grep -c "$1"; } || true; }
# Replaces the text of the edit at x y of the main window.
type_into() {
  click_in "$MAIN" "$1" "$2"
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 40 "$3"
}
# Whether the server has the pointer at the screen point x y.
pointer_at() {
  local at
  at=$(timeout 20 xdotool getmouselocation 2>/dev/null) || return 1
  [[ $at == "x:$1 y:$2 "* ]]
}
# The pointer moved and the move seen by the server. xdotool's own --sync
# gives up after a count of polls that a loaded server outlasts; here the
# move is sent again at each poll until the server reports the pointer
# there, within wait_for's generous bound, and a move that never arrives
# ends the script on its line.
move_to() {
  wait_for "timeout 20 xdotool mousemove $1 $2 && pointer_at $1 $2" 200 || fail "the pointer never reached $1 $2"
}
# Drags with the left button through the screen points given, a few steps each.
# The program and the window manager take the motions in order, so no step
# waits for them; the caller waits for what the drag must show.
drag() {
  local x y px py i
  read -r px py <<< "$1"
  move_to "$px" "$py"
  timeout 20 xdotool mousedown 1
  shift
  for p in "$@"; do
    read -r x y <<< "$p"
    for i in 1 2 3 4; do
      move_to $((px + (x - px) * i / 4)) $((py + (y - py) * i / 4))
    done
    px=$x; py=$y
  done
  timeout 20 xdotool mouseup 1
}
# Waits until window $1 stands still: the same placement read ten times in a
# row, a second of polls; the placement goes to PLACED.
still_step() {
  local p
  p=$(placement "${1:-}") || return 1
  if [ "$p" = "$PLACED" ]; then STILL=$((STILL + 1)); else PLACED=$p STILL=0; fi
  [ "$STILL" -ge 10 ]
}
still() { PLACED="" STILL=0; wait_for "still_step $1" "${2:-100}"; }

# The pointer out of the way, at the screen's corner.
away() { move_to 5 5; }
# How many pixels differ between the pictures $OUT/A.xwd and $OUT/B.xwd in the region "X Y W H".
differing() { python3 "$ROOT/scripts/screen-picture.py" differ "$OUT/$1.xwd" "$OUT/$2.xwd" $3; }
# Whether something is drawn in the region "X Y W H" of picture $OUT/A.xwd (a
# plain background, highlighted or not, is not).
drawn() { python3 "$ROOT/scripts/screen-picture.py" drawn "$OUT/$1.xwd" $2; }
# Runs of rows "FIRST LAST": those of picture B's region that A's holds nowhere;
# those of a picture's region with red ink (a buy) in them.
added() { python3 "$ROOT/scripts/screen-picture.py" added "$OUT/$1.xwd" "$OUT/$2.xwd" $3; }
red_rows() { python3 "$ROOT/scripts/screen-picture.py" red "$OUT/$1.xwd" $2; }
# The number drawn in the region "X Y W H" of picture $OUT/A.xwd, as text (after make_refs).
figures() { python3 "$ROOT/scripts/read-number.py" "$OUT/$1.xwd" $2 "$REF/figures.ppm"; }
# Types into the focused edit and waits until the screen region where its
# drop-down's first row stands changed (the drop-down is a window of its own,
# over other controls, so the region is compared with the screen before).
type_for_drop() {  # TEXT NAME "X Y W H"
  root_dump "$OUT/$2-before.xwd"
  xdotool type --delay 60 "$1"
  wait_for "root_dump '$OUT/$2.xwd' && [ \"\$(differing $2-before $2 '$3')\" -gt 20 ]" 50 ||
    fail "typing $1 opened no drop-down"
}
# The state of the condition-order row whose top is at y in the main window
# (1600 x 1000 screen: the state column's first characters at its right
# edge): "running" (blue), "paused" (amber) or "none".
condition_state() {
  idshot "$MAIN" state
  python3 - "$OUT/state.xwd" "$1" <<'PY'
import sys
sys.path.insert(0, "scripts")
import xwd
pixels = xwd.region(sys.argv[1], 1580, int(sys.argv[2]), 20, 20) or []
near = lambda p, c: max(abs(a - b) for a, b in zip(p, c)) < 40
blue = sum(1 for p in pixels if near(p, (0, 120, 212)))
amber = sum(1 for p in pixels if near(p, (240, 184, 0)))
print("running" if blue > amber and blue > 3 else "paused" if amber > 3 else "none")
PY
}
# The account u1's own log (what its log panel lists), UTF-16 on disk; a line
# still being written is dropped, not a failure.
account_log() { cat "$INST"/User/u1/Log/*.log 2>/dev/null | iconv -c -f UTF-16LE -t UTF-8 2>/dev/null || true; }
# The program's own log of this installation; a missing file is no failure.
program_log() { cat "$INST"/Log/Halvane_*.log 2>/dev/null || true; }
# Starts the program and logs in ("first": the user name typed too); the main
# window's id goes to MAIN.
session() {
  start_app
  type_login secret "${1:-}"
  MAIN=""
  wait_for 'MAIN=$(main_window); [ -n "$MAIN" ]' 300 || fail "no main window after the login"
}
# Closes the main window as the window manager does, answers a question if one
# comes, and waits for the program's end with 0.
close_main() {
  timeout 20 xdotool windowactivate --sync "$MAIN" || true
  timeout 20 xdotool key alt+F4
  wait_for '[ -n "$(window_named 操作提示)" ] || ! app_running' 300 || fail "the close did nothing"
  if [ -n "$(window_named 操作提示)" ]; then
    focus_on "$(window_named 操作提示)" || fail "the question did not take the keyboard"
    timeout 20 xdotool key Return
  fi
  wait_app_end 300 || fail "the program did not end after the close"
  [ "$APP_CODE" = 0 ] || fail "the program ended with $APP_CODE"
}
# rb in continuous trading (a watcher is refused without the product's
# status, and an order needs a session): the demo's broker tells every login
# the phase of every product, as a real front does, so nothing is sent by
# hand; this only makes sure the program's login reached the broker.
trading() {
  wait_for "[ \"\$(control 'received ReqUserLogin ReqUserLoginSM' | cut -d' ' -f2)\" -gt 0 ] 2>/dev/null" 100 ||
    fail "the broker heard no login"
}
# The start-up window "本地运行确认页" over one stored item (NAME; what the
# program's record says it waits for, as "watchers: true"; how many starts
# showed such a window so far): shown with one row, rb in continuous trading,
# then "运行" (the window's lower right, 96 DPI) ends it.
run_startup() {
  wait_window 本地运行确认页 300 || fail "no start-up window ($1)"
  local box=$WIN w h
  [ "$({ program_log | grep -c "start-up strategies to confirm ($2"; } || true)" = "$3" ] ||
    fail "the start-up window is not over the stored item ($1: $2)"
  # The window stands before its picture is taken and its button clicked.
  still "$box"
  read -r _ _ w h <<< "$PLACED"
  trading
  idshot "$box" "$1-startup"
  # One row (96 DPI: rows 28 apart, the first centred at 43): its type and
  # content cells drawn, the next row's not.
  python3 "$ROOT/scripts/screen-picture.py" drawn "$OUT/$1-startup.xwd" 120 35 600 16 ||
    fail "the start-up window lists no row ($1)"
  ! python3 "$ROOT/scripts/screen-picture.py" drawn "$OUT/$1-startup.xwd" 120 63 600 16 ||
    fail "the start-up window lists more than one row ($1)"
  click_in "$box" $((w - 63)) $((h - 20))
  wait_for '[ -z "$(window_named 本地运行确认页)" ]' 100 || fail "运行 did not end the start-up window ($1)"
}

# The agreement page (96 DPI): its buttons 26 high, 8 above the bottom margin
# of 8; "同意" 80 wide ending 4 left of the middle, "不同意" starting 4 right
# of it, the check box at the left. The places go to BUTTON_Y, AGREE_X,
# REFUSE_X and CHECK_X.
AGREEMENT=用户协议
page_places() {
  local x y w h
  read -r x y w h <<< "$(placement "$1")"
  BUTTON_Y=$((h - 8 - 8 - 13)); AGREE_X=$((w / 2 - 4 - 40)); REFUSE_X=$((w / 2 - 4 + 8 + 40)); CHECK_X=16
}
# The page asked of the web server is not yet the page drawn: the window
# takes its final size after it is mapped, and a click before the web view
# lays out its buttons lands on nothing. Waits for the window to keep its
# place, then for the label of "不同意" where its size puts it.
refuse_drawn() { page_places "$1" && idshot "$1" "$2" && drawn "$2" "$((REFUSE_X - 30)) $((BUTTON_Y - 8)) 60 16"; }
page_drawn() {
  still "$1" || fail "the agreement page kept moving ($2)"
  wait_for "refuse_drawn $1 $2" 100 || fail "the agreement page drew no buttons ($2)"
}
