#!/usr/bin/env bash
# Runs tests ROUNDS times (default 5) on a loaded machine: a busy loop on every
# core for the length of the run, the tests at ctest's usual parallelism, screen
# tests on the display pool. Lists every test that failed in at least one
# round, with the rounds, and keeps each failure's output in
# <build>/stress/round-<n>.log. Ends 1 when any test failed once.
# Use it on every new test that starts a thread, a process, a socket or a window
# before it lands. The build must exist (scripts/test.sh or scripts/ci-build.sh).
# STRESS_LOOPS sets the number of busy loops (default: one a core), for a
# machine that other work loads already.
#   scripts/stress-tests.sh [ROUNDS] [ctest args]   e.g. scripts/stress-tests.sh 20 -R ModalBox
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/display-pool.sh
source scripts/python-path.sh

ROUNDS=${1:-5}
shift || true
BUILD=${VX_TEST_BUILD:-build/ci}
JOBS=$(nproc)
if [ ! -f "$BUILD/CTestTestfile.cmake" ]; then
  echo "stress-tests: no test build in $BUILD (run scripts/ci-build.sh $BUILD)" >&2
  exit 1
fi
OUT=$PWD/$BUILD/stress
rm -rf "$OUT"
mkdir -p "$OUT"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export FONTCONFIG_FILE="$PWD/cfg/fonts.conf"
export VX_REQUIRE_DISPLAY=1

LOAD_PIDS=()
stop_all() {
  local p
  for p in "${LOAD_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  pool_stop
}
POOL=$(( JOBS / 2 > 2 ? JOBS / 2 : 2 ))
pool_start "$POOL" "$OUT/displays.json"
trap stop_all EXIT
unset DISPLAY
LOOPS=${STRESS_LOOPS:-$JOBS}
for _ in $(seq 1 "$LOOPS"); do
  nice -n 5 bash -c 'while :; do :; done' &
  LOAD_PIDS+=($!)
done
echo "stress: $ROUNDS rounds, $LOOPS busy loops, ctest -j $JOBS $*"

for r in $(seq 1 "$ROUNDS"); do
  start=$(date +%s)
  code=0
  (cd "$BUILD" && ctest -j "$JOBS" --no-tests=error --output-on-failure \
     --resource-spec-file "$OUT/displays.json" --output-junit "$OUT/round-$r.xml" "$@") \
     > "$OUT/round-$r.log" 2>&1 || code=$?
  summary=$(grep -E 'tests passed|No tests were found' "$OUT/round-$r.log" | tail -n 1 || true)
  echo "round $r: ${summary:-ctest ended with $code} ($(( $(date +%s) - start )) s)"
  grep -E '^[[:space:]]*[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Child aborted|Exception|Not Run)' \
    "$OUT/round-$r.log" | sed -E 's/^[[:space:]]*[0-9]+ - //' | sed "s/\$/ [round $r]/" >> "$OUT/failures.txt" || true
  if [ "$code" -ne 0 ] && ! grep -q 'tests passed' "$OUT/round-$r.log"; then
    echo "  ctest did not run the tests: see $OUT/round-$r.log" >&2
    echo "ctest failed to run [round $r]" >> "$OUT/failures.txt"
  fi
done

if [ -s "$OUT/failures.txt" ]; then
  echo "== tests that failed at least once (output in $OUT/round-<n>.log)"
  sort "$OUT/failures.txt" | awk '{ print }'
  exit 1
fi
echo "== no failure in $ROUNDS rounds"
