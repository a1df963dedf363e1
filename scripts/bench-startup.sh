#!/usr/bin/env bash
# The real program's start-up and login, timed on an X display (Xvfb and
# openbox when none is set) against the simulators, the broker's instrument
# list 20,000 long: from starting the program to its login window (goal 0.5 s)
# and from Enter on the login form to the main window (goal 2 s), read from the
# program's diagnostic log. Each of RUNS starts logs in and closes the main
# window; the figures of every run and their medians are printed.
# Usage: scripts/bench-startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-build/bench}
RUNS=${2:-3}
INST=$BUILD/inst-startup
OUT=$(mktemp -d)
export SIM_INSTRUMENTS=20000
source scripts/screen-login-lib.sh
start_demo > /dev/null
trap 'stop_demo; rm -rf "$OUT"' EXIT
make_refs

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
: > "$OUT/window" ; : > "$OUT/login"
for run in $(seq 1 "$RUNS"); do
  start_app
  if [ "$run" = 1 ]; then type_login secret first; else type_login secret; fi
  wait_for '[ -z "$(login_window)" ] && [ -n "$(main_window)" ]' 600
  window=$(echo "$(log_time 'login window shown') - $T_START" | bc)
  login=$(echo "$(log_time 'main window shown') - $T_ENTER" | bc)
  echo "run $run: start to login window $window s, login to main window $login s"
  echo "$window" >> "$OUT/window"; echo "$login" >> "$OUT/login"
  xdotool windowactivate --sync "$(main_window)" || true
  xdotool key alt+F4
  wait "$APP_PID" || true; APP_PID=""
done
echo "start to login window (goal 0.5 s): median $(median < "$OUT/window") s"
echo "login to main window, 20,000 instruments (goal 2 s): median $(median < "$OUT/login") s"
