# Sourced by the screen scripts: an X display for them (Xvfb and openbox when
# none is set, stopped by stop_display) and a screenshot helper.
#   start_display; shot NAME (into $OUT/NAME.png); stop_display
#   shown_as_drawn WINDOW NAME: the screen shows the window's own picture (its dump
#   kept as $OUT/NAME.png)
XVFB_PID="" WM_PID=""
start_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  for n in $(seq 150 190); do
    [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    export DISPLAY=":$n"
    break
  done
  openbox >/dev/null 2>&1 &
  WM_PID=$!
  sleep 1
}
stop_display() {
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
}
shot() { xwd -root -silent > "$OUT/shot.xwd"; python3 "$ROOT/scripts/read-captcha.py" --png "$OUT/shot.xwd" "$OUT/$1.png"; }
shown_as_drawn() {
  local x y differ=none
  x=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')
  # A few tries: a caret may blink between the two dumps.
  for _ in 1 2 3; do
    xwd -id "$1" -silent > "$OUT/own.xwd"
    xwd -root -silent > "$OUT/shot.xwd"
    differ=$(python3 "$ROOT/scripts/read-captcha.py" --differ "$OUT/shot.xwd" "$OUT/own.xwd" "$x" "$y")
    [ "$differ" = 0 ] && break
    sleep 0.2
  done
  python3 "$ROOT/scripts/read-captcha.py" --png "$OUT/own.xwd" "$OUT/$2.png"
  [ "$differ" = 0 ] || { echo "the screen shows $differ pixels of window $1 otherwise ($2)" >&2; return 1; }
}
wait_for() {  # a condition command, tries of 0.1 s
  for _ in $(seq 1 "${2:-100}"); do if eval "$1"; then return 0; fi; sleep 0.1; done
  echo "timed out: $1" >&2; return 1
}
