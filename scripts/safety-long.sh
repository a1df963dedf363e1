#!/usr/bin/env bash
# The engine's safety schedule over many fresh seeds: every seed runs the six
# worlds of SafetyScheduleTest at 240 steps. Prints each failing seed with its
# first broken promise and the command that replays it, then the count of
# seeds, the failures and the time taken. Ends 1 when a seed failed.
# The build must exist (scripts/ci-build.sh build/ci test_VXTradeAccountSim).
#   scripts/safety-long.sh [SEEDS]      SEEDS: how many (default 200)
# SAFETY_STEPS    steps a run (default 240)
# SAFETY_JOBS     seeds at once (default: a third of the cores, at least 1)
# SAFETY_FIRST    seeds SAFETY_FIRST, SAFETY_FIRST + 1, ... instead of random ones
# SAFETY_SECONDS  no seed starts after this many seconds (default: no bound)
# Each failing seed's whole output stays in <build>/safety-long/seed-<n>.log.
set -euo pipefail
cd "$(dirname "$0")/.."

SEEDS=${1:-200}
STEPS=${SAFETY_STEPS:-240}
JOBS=${SAFETY_JOBS:-$(( $(nproc) / 3 > 1 ? $(nproc) / 3 : 1 ))}
BUDGET=${SAFETY_SECONDS:-0}
BUILD=${VX_TEST_BUILD:-build/ci}
DIR=$PWD/$BUILD/tests/Trade/VXTrade
EXE=$DIR/test_VXTradeAccountSim
if [ ! -x "$EXE" ]; then
  echo "safety-long: no $EXE (run scripts/ci-build.sh $BUILD test_VXTradeAccountSim)" >&2
  exit 1
fi
OUT=$PWD/$BUILD/safety-long
rm -rf "$OUT"
mkdir -p "$OUT"
export TZ=Asia/Shanghai
export FONTCONFIG_FILE="$PWD/cfg/fonts.conf"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

next_seed() {
  if [ -n "${SAFETY_FIRST:-}" ]; then
    echo $(( SAFETY_FIRST + $1 ))
  else
    # Above the fixed seeds of the test (1 to 8), as its fresh seeds.
    echo $(( 1000 + $(od -An -N4 -tu4 /dev/urandom) % 1000000000 ))
  fi
}

# One seed, its six worlds in one process; a failure's log is kept.
run_seed() {
  local seed=$1 log=$OUT/seed-$1.log code=0
  (cd "$DIR" && VX_SCHEDULE_SEED=$seed VX_SCHEDULE_STEPS=$STEPS timeout 1800 "$EXE" \
     --gtest_filter='Seeds/SafetyScheduleTest.*') > "$log" 2>&1 || code=$?
  if [ "$code" -eq 0 ]; then
    rm -f "$log"
    echo "$seed ok" >> "$OUT/results.txt"
    return
  fi
  echo "$seed failed" >> "$OUT/results.txt"
  local broken replay
  broken=$(grep -m1 -E "^seed $seed, step" "$log" || grep -m1 -E "ERROR|Sanitizer" "$log" || echo "ended with $code")
  replay=$(grep -m1 -E '^replay from the build folder: ' "$log" | sed 's/^replay from the build folder: //' ||
    echo "VX_SCHEDULE_SEED=$seed VX_SCHEDULE_STEPS=$STEPS")
  printf 'seed %s failed: %s\n  replay from %s: %s\n  log: %s\n' "$seed" "$broken" "$BUILD" "$replay" "$log"
}

start=$(date +%s)
bound=""
[ "$BUDGET" -gt 0 ] && bound=", none started after $BUDGET s"
echo "safety-long: $SEEDS seeds x 6 worlds x $STEPS steps, $JOBS at once$bound"
: > "$OUT/results.txt"
running=0
for i in $(seq 0 $(( SEEDS - 1 ))); do
  if [ "$BUDGET" -gt 0 ] && [ $(( $(date +%s) - start )) -ge "$BUDGET" ]; then break; fi
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || true
    running=$(( running - 1 ))
  fi
  run_seed "$(next_seed "$i")" &
  running=$(( running + 1 ))
done
wait || true

ran=$(wc -l < "$OUT/results.txt")
failed=$(grep -c ' failed$' "$OUT/results.txt" || true)
list=$(grep ' failed$' "$OUT/results.txt" | cut -d' ' -f1 | tr '\n' ' ' || true)
echo "safety-long: $ran seeds x 6 worlds x $STEPS steps: $failed failed${list:+ ($list)}, $(( $(date +%s) - start )) s"
[ "$failed" -eq 0 ]
