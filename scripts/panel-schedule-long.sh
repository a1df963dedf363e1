#!/usr/bin/env bash
# The order panels' schedules over many fresh seeds: batches of fresh seeds of
# every panel's schedule (three-key, keyboard, spread, month roll, condition
# editor) at 120 steps, a batch in one program (its start is paid once).
# Prints each failing seed with its first broken promise and the command that
# replays it, then the count of seed runs (a seed on one panel), the failures
# and the time taken. Ends 1 when a seed failed.
# The build must exist (scripts/ci-build.sh build/ci test_TradeUIDlgTrade_e2e).
#   scripts/panel-schedule-long.sh [SEEDS]   SEEDS: how many (default 500)
# PANEL_STEPS    steps a run (default 120)
# PANEL_BATCH    seeds a program (default 20)
# PANEL_JOBS     seeds at once (default: a third of the cores, at least 1)
# PANEL_SECONDS  no seed starts after this many seconds (default: no bound)
# PANEL_ONLY     one panel's schedule: Panel, Spread, Roll or Condition (default: all)
# Each failing batch's whole output stays in <build>/panel-schedule-long/batch-<n>.log.
set -euo pipefail
cd "$(dirname "$0")/.."

SEEDS=${1:-500}
STEPS=${PANEL_STEPS:-120}
JOBS=${PANEL_JOBS:-$(( $(nproc) / 3 > 1 ? $(nproc) / 3 : 1 ))}
BUDGET=${PANEL_SECONDS:-0}
BUILD=${VX_TEST_BUILD:-build/ci}
DIR=$PWD/$BUILD/tests/TradeUIDlgTrade
EXE=$DIR/test_TradeUIDlgTrade_e2e
if [ ! -x "$EXE" ]; then
  echo "panel-schedule-long: no $EXE (run scripts/ci-build.sh $BUILD test_TradeUIDlgTrade_e2e)" >&2
  exit 1
fi
OUT=$PWD/$BUILD/panel-schedule-long
rm -rf "$OUT"
mkdir -p "$OUT"
export TZ=Asia/Shanghai
export FONTCONFIG_FILE="$PWD/cfg/fonts.conf"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

BATCH=${PANEL_BATCH:-20}

# One batch of fresh seeds in one program; a failing batch's log is kept.
run_batch() {
  local n=$1 size=$2 log=$OUT/batch-$1.log code=0
  (cd "$DIR" && VX_PANEL_SCHEDULE_SEEDS=$size VX_PANEL_SCHEDULE_STEPS=$STEPS \
     VX_SPREAD_SCHEDULE_SEEDS=$size VX_SPREAD_SCHEDULE_STEPS=$STEPS \
     VX_ROLL_SCHEDULE_SEEDS=$size VX_ROLL_SCHEDULE_STEPS=$STEPS \
     VX_CONDITION_SCHEDULE_SEEDS=$size VX_CONDITION_SCHEDULE_STEPS=$STEPS timeout $(( 600 * size )) "$EXE" \
     --gtest_filter="Seeds/${PANEL_ONLY:-*}ScheduleTest.*fresh*") > "$log" 2>&1 || code=$?
  local ok failed
  ok=$(grep -c -E '^\[       OK \] Seeds/[A-Za-z]+ScheduleTest' "$log" || true)
  failed=$(grep -c -E '^\[  FAILED  \] Seeds/[A-Za-z]+ScheduleTest.*\([0-9]+ ms\)$' "$log" || true)
  # A program that ended early (a sanitizer, a time-out) counts the seed it was in.
  if [ "$code" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
  echo "$n $ok $failed" >> "$OUT/results.txt"
  if [ "$failed" -eq 0 ]; then
    rm -f "$log"
    return
  fi
  # The first broken promise and the test's own replay command (run from $BUILD).
  grep -E '^seed [0-9]+, step|^replay from the build folder|ERROR: .*Sanitizer|runtime error' "$log" | while read -r line; do
    printf '  %s\n' "$line"
  done
  [ "$code" -ne 0 ] && grep -q -E '^seed [0-9]+, step' "$log" || echo "batch $n ended with $code"
  echo "  log: $log"
}

start=$(date +%s)
bound=""
[ "$BUDGET" -gt 0 ] && bound=", none started after $BUDGET s"
echo "panel-schedule-long: $SEEDS seeds x $STEPS steps, $BATCH a program, $JOBS at once$bound"
: > "$OUT/results.txt"
running=0
batches=$(( (SEEDS + BATCH - 1) / BATCH ))
for i in $(seq 0 $(( batches - 1 ))); do
  if [ "$BUDGET" -gt 0 ] && [ $(( $(date +%s) - start )) -ge "$BUDGET" ]; then break; fi
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || true
    running=$(( running - 1 ))
  fi
  size=$(( SEEDS - i * BATCH < BATCH ? SEEDS - i * BATCH : BATCH ))
  run_batch "$i" "$size" &
  running=$(( running + 1 ))
done
wait || true

ran=$(awk '{ n += $2 + $3 } END { print n + 0 }' "$OUT/results.txt")
failed=$(awk '{ n += $3 } END { print n + 0 }' "$OUT/results.txt")
echo "panel-schedule-long: $ran seed runs x $STEPS steps: $failed failed, $(( $(date +%s) - start )) s"
[ "$failed" -eq 0 ]
