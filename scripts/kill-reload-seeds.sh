#!/usr/bin/env bash
# Runs the kill-and-reload schedule (KillReloadTest) over seed after seed for
# MINUTES minutes (default 30), from FIRST (default 1000) on, BATCH seeds a
# program run (default 10). Each seed's line and the output of failed batches
# go to <build>/kill-reload/; at the end it prints the seeds run, the broken
# ones with what broke (a failure the ledger marks known says so) and the
# time. Ends 1 when any seed broke. Replay one with
#   VX_KILL_RELOAD_SEEDS=<seed> VX_KILL_RELOAD_TRACE=1 \
#     <build>/tests/Trade/VXTrade/test_VXTradeAccountSim --gtest_filter='KillReloadTest.*'
# The build must exist (scripts/ci-build.sh <build> test_VXTradeAccountSim).
#   scripts/kill-reload-seeds.sh [MINUTES] [FIRST] [BATCH]
set -euo pipefail
cd "$(dirname "$0")/.."

MINUTES=${1:-30}
FIRST=${2:-1000}
BATCH=${3:-10}
BUILD=${VX_TEST_BUILD:-build/ci}
PROGRAM=$PWD/$BUILD/tests/Trade/VXTrade/test_VXTradeAccountSim
if [ ! -x "$PROGRAM" ]; then
  echo "kill-reload-seeds: no $PROGRAM (run scripts/ci-build.sh $BUILD test_VXTradeAccountSim)" >&2
  exit 1
fi
OUT=$PWD/$BUILD/kill-reload
rm -rf "$OUT"
mkdir -p "$OUT"
export TZ=Asia/Shanghai
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

start=$(date +%s)
deadline=$(( start + MINUTES * 60 ))
seed=$FIRST
while [ "$(date +%s)" -lt "$deadline" ]; do
  last=$(( seed + BATCH - 1 ))
  log=$OUT/seeds-$seed-$last.log
  (cd "$(dirname "$PROGRAM")" && VX_KILL_RELOAD_SEEDS="$seed-$last" \
     "$PROGRAM" --gtest_filter='KillReloadTest.*') > "$log" 2>&1 || true
  grep -E '^kill-reload seed ' "$log" >> "$OUT/seeds.txt" || true
  # A batch whose program ended early: its remaining seeds count as broken.
  for s in $(seq "$seed" "$last"); do
    grep -qE "^kill-reload seed $s " "$log" || echo "kill-reload seed $s BROKEN (no result: see $log)" >> "$OUT/seeds.txt"
  done
  if ! grep -q 'PASSED.*1 test' "$log"; then
    # What broke, one line per promise, from the failure text.
    grep -E '^\s+Which is: "seed ' "$log" | sed -E 's/^\s+Which is: "//; s/\\n  /\n  /g; s/\\nsteps:.*//' \
      >> "$OUT/broken.txt" || true
  fi
  seed=$(( last + 1 ))
done
took=$(( $(date +%s) - start ))

count=$(wc -l < "$OUT/seeds.txt")
broken=$(grep -c ' BROKEN' "$OUT/seeds.txt" || true)
known=$(grep -c 'known:' "$OUT/broken.txt" 2>/dev/null || true)
echo "== kill-reload: $count seeds ($FIRST..$(( seed - 1 ))), $broken broken, in $(( took / 60 )) min $(( took % 60 )) s"
if [ "$broken" -gt 0 ]; then
  echo "== broken seeds (${known:-0} promise lines marked known):"
  cat "$OUT/broken.txt" 2>/dev/null || true
  grep ' BROKEN (no result' "$OUT/seeds.txt" || true
  exit 1
fi
