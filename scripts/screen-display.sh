# Sourced by the screen scripts: an X display for them (the one ctest gives,
# else $DISPLAY, else Xvfb and openbox of their own, stopped by stop_display)
# and a screenshot helper.
#   start_display; shot NAME (into $OUT/NAME.png); stop_display
#   shown_as_drawn WINDOW NAME: the screen shows the window's own picture (its dump
#   kept as $OUT/NAME.png)
source scripts/display-pool.sh
source scripts/python-path.sh
# A command that ends the script under set -e says which it was, inside a
# function too; a failure inside a command substitution, which ends nothing,
# is not named.
set -E
trap '[ "$BASHPID" = "$$" ] && echo "failed at ${BASH_SOURCE[0]}:$LINENO: $BASH_COMMAND" >&2' ERR
WAIT_TIMEOUTS=0
start_display() {
  # Under ctest the pool of scripts/test.sh gives the script a display of its own.
  if [ -n "${CTEST_RESOURCE_GROUP_0_DISPLAYS:-}" ]; then
    local id=${CTEST_RESOURCE_GROUP_0_DISPLAYS#id:}
    export DISPLAY=":${id%%,*}"
    return 0
  fi
  [ -n "${DISPLAY:-}" ] && return 0
  pool_start 1 "$OUT/display.json" || exit 1
  export DISPLAY=":${POOL_DISPLAYS[0]}"
}
stop_display() { pool_stop; }
# A dump of the whole screen into FILE. xwd reads every window's attributes, and
# one that goes meanwhile fails it (BadWindow): it tries again, a few times.
root_dump() {
  local _
  for _ in 1 2 3 4 5; do xwd -root -silent > "$1" 2>/dev/null && return 0; sleep 0.1; done
  xwd -root -silent > "$1"
}
shot() { root_dump "$OUT/shot.xwd"; python3 "$ROOT/scripts/read-captcha.py" --png "$OUT/shot.xwd" "$OUT/$1.png"; }
# Window W's client area (the window manager's frame is not in it) from one
# xwininfo read by the shell: its absolute upper-left corner in AREA_X AREA_Y,
# its size in AREA_W AREA_H. A sed a field, each in a command substitution of
# its own, was four process starts a click. Fails as xwininfo does.
area_of() {
  local info
  # No window is no area: xwininfo without an id waits for a click.
  [ -n "${1:-}" ] || return 1
  info=$(timeout 20 xwininfo -id "$1") || return 1
  [[ $info =~ Absolute\ upper-left\ X:\ *(-?[0-9]+) ]] && AREA_X=${BASH_REMATCH[1]} || return 1
  [[ $info =~ Absolute\ upper-left\ Y:\ *(-?[0-9]+) ]] && AREA_Y=${BASH_REMATCH[1]} || return 1
  [[ $info =~ Width:\ *([0-9]+) ]] && AREA_W=${BASH_REMATCH[1]} || return 1
  [[ $info =~ Height:\ *([0-9]+) ]] && AREA_H=${BASH_REMATCH[1]} || return 1
}
shown_as_drawn() {
  local x y differ=none
  area_of "$1" || return 1
  x=$AREA_X y=$AREA_Y
  # Tries for a few seconds: a caret may blink between the two dumps, and a
  # loaded machine may still be drawing.
  # xwd fails (BadWindow) when a window it reads goes during the dump: the
  # window's own picture is then taken again; a window that is gone stays a failure.
  for _ in $(seq 1 15); do
    if ! xwd -id "$1" -silent > "$OUT/own.xwd" 2>"$OUT/xwd.err"; then
      differ="no picture ($(head -c 200 "$OUT/xwd.err" | tr '\n' ' '))"
      sleep 0.2
      continue
    fi
    root_dump "$OUT/shot.xwd"
    differ=$(python3 "$ROOT/scripts/read-captcha.py" --differ "$OUT/shot.xwd" "$OUT/own.xwd" "$x" "$y")
    [ "$differ" = 0 ] && break
    sleep 0.2
  done
  [ -s "$OUT/own.xwd" ] && python3 "$ROOT/scripts/read-captcha.py" --png "$OUT/own.xwd" "$OUT/$2.png"
  [ "$differ" = 0 ] || { echo "the screen shows $differ pixels of window $1 otherwise ($2)" >&2; return 1; }
}
# A condition command and a bound in tenths of a second (default 10 s), times
# SCREEN_WAIT_SCALE (default 3: a machine loaded by parallel tests draws
# slower). On time-out the screen is kept as $OUT/timed-out-<n>.png.
# The clock is the shell's own: a `date` a poll was a process start each,
# tens of milliseconds of CPU on a loaded machine, hundreds of times a script.
wait_for() {
  local end=$(( ${EPOCHREALTIME//[!0-9]/} / 100000 + ${2:-100} * ${SCREEN_WAIT_SCALE:-3} ))
  while :; do
    if eval "$1"; then return 0; fi
    [ $(( ${EPOCHREALTIME//[!0-9]/} / 100000 )) -lt "$end" ] || break
    sleep 0.1
  done
  echo "timed out: $1" >&2
  shot "timed-out-$((++WAIT_TIMEOUTS))" 2>/dev/null || true
  return 1
}
focus_on() {  # waits until WINDOW holds the keyboard
  wait_for "[ \"\$(xdotool getwindowfocus 2>/dev/null)\" = \"$1\" ]" "${2:-100}"
}
