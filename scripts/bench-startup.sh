#!/usr/bin/env bash
# The real program's start-up and login, timed on an X display (Xvfb and
# openbox when none is set) against the simulators, at each broker instrument
# list length of COUNTS (default 2,000, 20,000 and 200,000, so growth shows):
# from starting the program to its login window (goal 0.5 s) and from Enter on
# the login form to the complete main window, its first picture with the
# shipped layout's panels (goal 2 s at 20,000), read from the program's
# diagnostic log. For each length the simulators start afresh with
# that list, and each of RUNS starts, logs in and closes the main window; the
# figures of every run, their medians, the list length the broker really
# served and each login median as a multiple of the shorter list's are printed.
# Usage: [COUNTS="2000 20000"] scripts/bench-startup.sh [BUILD_DIR] [RUNS]
#
# Release figures, 15 Dec 2026 (build/bench, gcc 12 -O3, medians of 3 runs, on
# an 8-core machine shared with other work; the broker served each asked length):
#   start to login window   0.25 s at 2,000, 0.24 s at 20,000, 0.23 s at 200,000
#                           (goal 0.5 s: met at every length);
#   login to main window    0.21 s at 2,000, 0.80 s at 20,000 (goal 2 s: met),
#                           6.36 s at 200,000: 8.0 times the 20,000 figure for 10
#                           times the instruments (3.7 times from 2,000 to 20,000).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-build/bench}
RUNS=${2:-3}
INST=$BUILD/inst-startup
OUT=$(mktemp -d)
COUNTS=${COUNTS:-2000 20000 200000}
source scripts/screen-login-lib.sh
trap 'stop_demo; rm -rf "$OUT"' EXIT
make_refs

# The main window's first pictures in the program's log so far (one a start).
drawn_count() { cat "$INST"/Log/Halvane_*.log 2>/dev/null | grep -c "main window drawn" || true; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
summary=""
previous=""  # "count median" of the length before, for the growth factor
for count in $COUNTS; do
  [ -n "${INST:-}" ] && [ -f "$INST/sim.pids" ] && bash scripts/demo-stop.sh "$INST"
  export SIM_INSTRUMENTS=$count
  start_demo > /dev/null
  trap 'stop_demo; rm -rf "$OUT"' EXIT
  : > "$OUT/window" ; : > "$OUT/login"
  for run in $(seq 1 "$RUNS"); do
    drawn_before=$(drawn_count)
    start_app
    if [ "$run" = 1 ]; then type_login secret first; else type_login secret; fi
    wait_for '[ -z "$(login_window)" ] && [ -n "$(main_window)" ]' 600
    wait_for '[ "$(drawn_count)" -gt "$drawn_before" ]' 600
    window=$(echo "$(log_time 'login window shown') - $T_START" | bc)
    login=$(echo "$(log_time 'main window drawn') - $T_ENTER" | bc)
    echo "$count instruments, run $run: start to login window $window s, login to main window $login s"
    echo "$window" >> "$OUT/window"; echo "$login" >> "$OUT/login"
    xdotool windowactivate --sync "$(main_window)" || true
    xdotool key alt+F4
    wait "$APP_PID" || true; APP_PID=""
  done
  served=$(grep -ho 'instruments [0-9]*' "$INST"/sim-trade.log | tail -n 1 || true)
  login_median=$(median < "$OUT/login")
  line="$count instruments (broker: ${served:-not stated}): start to login window median $(median < "$OUT/window") s, login to main window median $login_median s"
  if [ -n "$previous" ]; then
    set -- $previous
    line+=$(awk -v c="$count" -v m="$login_median" -v pc="$1" -v pm="$2" \
      'BEGIN { if (pm > 0) printf ", %.1f times the login at %d for %.1f times the instruments", m / pm, pc, c / pc }')
  fi
  previous="$count $login_median"
  echo "$line"
  summary+="$line"$'\n'
done
echo "== summary (goals: login window 0.5 s; main window 2 s at 20,000, growing linearly)"
printf '%s' "$summary"
