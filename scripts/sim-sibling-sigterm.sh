#!/usr/bin/env bash
# Starts the sibling simulator ROUNDS times (default 20), ends each with
# SIGTERM once it listens, and fails when one is still running 1 s later,
# exits with a status other than 0, or writes to stderr (a sanitizer report).
#   scripts/sim-sibling-sigterm.sh [BUILD_DIR] [ROUNDS]
set -u
BUILD=${1:-build/ci}
ROUNDS=${2:-20}
BIN="$BUILD/tools/sim/sibling/sim_sibling"
[ -x "$BIN" ] || { echo "no $BIN" >&2; exit 2; }
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
for ((i = 1; i <= ROUNDS; i++)); do
  # stdin kept open, as a terminal is: the program waits for a command.
  mkfifo "$TMP/in"
  "$BIN" 0 <"$TMP/in" >"$TMP/out" 2>"$TMP/err" &
  pid=$!
  exec 3>"$TMP/in"
  for _ in $(seq 200); do grep -q listening "$TMP/out" && break; sleep 0.05; done
  kill -TERM "$pid"
  ended=0
  for _ in $(seq 20); do
    # Ended: gone or a zombie waiting for this shell's wait.
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
    if [ -z "$state" ] || [ "$state" = Z ]; then ended=1; break; fi
    sleep 0.05
  done
  if [ $ended = 0 ]; then
    echo "round $i: still running 1 s after SIGTERM" >&2
    kill -KILL "$pid"; exec 3>&-; exit 1
  fi
  wait "$pid"; status=$?
  exec 3>&-
  rm -f "$TMP/in"
  if [ $status != 0 ] || [ -s "$TMP/err" ]; then
    echo "round $i: exit status $status" >&2; cat "$TMP/err" >&2; exit 1
  fi
done
echo "sim_sibling ended within 1 s of SIGTERM in $ROUNDS of $ROUNDS rounds"
