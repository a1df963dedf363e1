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
# Each run also prints the program's resident memory after the login (at the
# main window's first picture, once it stops growing, and its peak), the
# first start of a length on a fresh data folder and the later ones on the
# folder the first left; STARTUP_TRIM=1 adds the RSS after malloc_trim, what
# of it is free heap kept mapped.
# Release figures, 17 Dec 2026 (build/rel, clang 14 -O2, no sanitizers), 20,000
# instruments, two invocations of 2 runs at load average 45 to 50 (other
# builds): first start 184 MB, then 139 MB (135 after malloc_trim); second
# start 136 and 135 MB (131 after malloc_trim). The 150 MB aim held in three
# of the four starts; the first start's 184 MB is not understood (the other
# first start, minutes later, was 139), and free heap kept mapped is only
# 4 MB of it where it was measured. At 200,000 no figure: at that load the
# simulated broker did not answer the login within the script's bounds
# (180 s, then 540 s), the program waiting in its login window.
# STARTUP_SMAPS=1 found the first start's extra memory, 17 Dec 2026 (same
# build, load average 27 to 45): first start 180 to 185 MB, of which the
# software GL driver (swrast_dri.so, 4 MB) and its compiler libLLVM-15 (43 MB),
# loaded by GTK's GLX probe for its visuals; the second start 127 to 128 MB
# without them. The probe runs at the first GTK start of an X server (its
# result is then kept on the root window): the script starts a fresh Xvfb for
# each length, so its first start always paid it, whatever the data folder.
# The program now starts GTK with GL off (GDK_GL=disable unless the user set
# GDK_GL). After it, same build and day, load average about 30: 20,000
# instruments, first start 134 MB, second 125 MB (the 150 MB aim met on
# both), the GL driver gone from the first; the agreement page still drawn
# (WebKit then says once on stderr that it disabled hardware acceleration).
# At 200,000 still no figure: the broker again did not answer the login
# within the script's bound at this load.
# The cause was the simulated broker's: at each phase of its clock it told
# every product its status, and each telling walked every product's entry
# (the square of the 16,700 products of 200,000 instruments) while its front
# held the delivery lock the login's answer waits for. Mended 17 Dec 2026:
# the sanitized build's login is then answered 0.2 s after the connection; its
# instrument list then took longer than the request's 30 s at load average
# 39 and was asked again. Still no Release figure at 200,000.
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
# A log record's time read in the zone the program ran under (the demo's
# session zone, demo.tz), so that it compares with the shell's clock.
program_time() {
  if [ -s "$INST/demo.tz" ]; then TZ=$(cat "$INST/demo.tz") log_time "$1"; else log_time "$1"; fi
}
# The program's resident memory in MB (FIELD: VmRSS now, VmHWM the peak).
rss_mb() { awk -v f="$1:" '$1 == f {printf "%.0f", $2 / 1024}' "/proc/$APP_PID/status"; }
# VmRSS once two readings half a second apart differ by under 1 MB (at most 30 s).
settled_rss_mb() {
  local before now
  before=$(rss_mb VmRSS)
  for _ in $(seq 60); do
    sleep 0.5
    now=$(rss_mb VmRSS)
    [ $((now - before)) -lt 1 ] && [ $((before - now)) -lt 1 ] && break
    before=$now
  done
  echo "$now"
}
summary=""
previous=""  # "count median" of the length before, for the growth factor
for count in $COUNTS; do
  [ -n "${INST:-}" ] && [ -f "$INST/sim.pids" ] && bash scripts/demo-stop.sh "$INST"
  export SIM_INSTRUMENTS=$count
  start_demo > /dev/null
  trap 'stop_demo; rm -rf "$OUT"' EXIT
  : > "$OUT/window" ; : > "$OUT/login"; : > "$OUT/rss-first"; : > "$OUT/rss-second"
  for run in $(seq 1 "$RUNS"); do
    drawn_before=$(drawn_count)
    start_app
    if [ "$run" = 1 ]; then type_login secret first; else type_login secret; fi
    wait_for '[ -z "$(login_window)" ] && [ -n "$(main_window)" ]' 600
    wait_for '[ "$(drawn_count)" -gt "$drawn_before" ]' 600
    window=$(echo "$(program_time 'login window shown') - $T_START" | bc)
    login=$(echo "$(program_time 'main window drawn') - $T_ENTER" | bc)
    # Resident memory after the login: at the first picture, and once it stops
    # growing (the work the login queued behind the picture done); the peak too.
    drawn_rss=$(rss_mb VmRSS)
    settled_rss=$(settled_rss_mb)
    peak_rss=$(rss_mb VmHWM)
    if [ "$run" = 1 ]; then kind=first; else kind=second; fi
    echo "$count instruments, run $run ($kind start): start to login window $window s, login to main window $login s," \
      "RSS at the picture $drawn_rss MB, settled $settled_rss MB, peak $peak_rss MB"
    echo "$window" >> "$OUT/window"; echo "$login" >> "$OUT/login"
    echo "$settled_rss" >> "$OUT/rss-$kind"
    # STARTUP_TRIM=1: how much of it is free heap the allocator keeps (the
    # program asks it to keep freed heap mapped): the RSS once malloc_trim has
    # given every free page back, called in the program through gdb.
    if [ "${STARTUP_TRIM:-0}" = 1 ]; then
      timeout 120 gdb -p "$APP_PID" -batch -nx -ex 'call (int) malloc_trim(0)' > /dev/null 2>&1 || true
      echo "  after malloc_trim: RSS $(rss_mb VmRSS) MB"
    fi
    # STARTUP_SMAPS=1: where the resident memory lies, by mapping (the main
    # heap, the threads' arenas and other anonymous maps together, each file),
    # the largest first.
    if [ "${STARTUP_SMAPS:-0}" = 1 ]; then
      echo "  resident by mapping (MB):"
      awk '/^[0-9a-f]+-[0-9a-f]+ / {name = NF >= 6 ? $6 : "[anonymous]"} /^Rss:/ {rss[name] += $2}
           END {for (n in rss) if (rss[n] >= 1024) printf "    %7.1f %s\n", rss[n] / 1024, n}' \
        "/proc/$APP_PID/smaps" | sort -rn | head -12
    fi
    xdotool windowactivate --sync "$(main_window)" || true
    xdotool key alt+F4
    wait "$APP_PID" || true; APP_PID=""
  done
  served=$(grep -ho 'instruments [0-9]*' "$INST"/sim-trade.log | tail -n 1 || true)
  login_median=$(median < "$OUT/login")
  line="$count instruments (broker: ${served:-not stated}): start to login window median $(median < "$OUT/window") s, login to main window median $login_median s, settled RSS first start $(median < "$OUT/rss-first") MB, second start median $(median < "$OUT/rss-second") MB"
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
