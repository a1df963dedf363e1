#!/usr/bin/env bash
# Sets up everything the tests need, builds the one sanitized CI build
# (scripts/ci-build.sh: clang-14, AddressSanitizer, UndefinedBehaviorSanitizer),
# runs every test with ctest (unit, e2e, gui, web, screen; each screen test on an
# X display of its own from a pool), then every fuzz target for a short while
# (VX_FUZZ_SECONDS each, default 10), side by side. The seconds of each phase go
# to <build>/phases.txt and ctest's own timings to <build>/ctest-times.xml:
# scripts/test-times.sh prints both. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/phases.sh
source scripts/display-pool.sh
source scripts/python-path.sh

BUILD=${VX_TEST_BUILD:-build/ci}
JOBS=$(nproc)
mkdir -p "$BUILD"
export PHASE_FILE=$PWD/$BUILD/phases.txt
: > "$PHASE_FILE"

phase install
bash scripts/install-deps.sh
phase end

bash scripts/ci-build.sh "$BUILD"

# A 64 MB quarantine and 16-frame allocation stacks instead of 256 MB and 30:
# the suite is bound by processor time, and the defaults' page faults and
# unwinding were about a fifth of a sanitized test program's CPU (the trade
# engine's unit cases 15.4 s against 13.1, its simulated-broker cases 102 s
# against 75). A use after free is still caught while the freed block is
# among the last 64 MB freed.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:quarantine_size_mb=64:malloc_context_size=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export FONTCONFIG_FILE="$PWD/cfg/fonts.conf"

phase ctest
# Screen tests fail rather than skip without a display here.
export VX_REQUIRE_DISPLAY=1
# VX_SHUFFLED_RUN=1 adds each unit program once whole as one shuffled process
# (cmake/VXSuiteTests.cmake), all with one seed a run: chosen here unless
# GTEST_RANDOM_SEED is given, printed first and again after a failure with
# the command that replays a program with it.
shuffled_seed=
if [ "${VX_SHUFFLED_RUN:-0}" = 1 ]; then
  shuffled_seed=${GTEST_RANDOM_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}
  export GTEST_RANDOM_SEED=$shuffled_seed
  echo "== shuffled runs: seed $shuffled_seed"
fi
rm -f "$BUILD/shuffled-replay.txt"
# Kept in a file: the screen tests' second run overwrites ctest's record.
shuffled_replay() {
  [ -n "$shuffled_seed" ] || return 0
  grep -q '\.shuffled$' "$BUILD/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || return 0
  { echo "== a shuffled run failed with seed $shuffled_seed; to replay it:"
    sed -n 's|^[0-9]*:\(.*\.shuffled\)$|  GTEST_RANDOM_SEED='"$shuffled_seed"' VX_SHUFFLED_RUN=1 ctest --test-dir '"$BUILD"' --output-on-failure -R "^\1$"|p' \
      "$BUILD/Testing/Temporary/LastTestsFailed.log"; } > "$BUILD/shuffled-replay.txt"
  cat "$BUILD/shuffled-replay.txt"
}
# A pool of displays, half as many as cores (two at least): screen tests draw
# and type through the X server, and each holds a display for its length.
POOL=$(( JOBS / 2 > 2 ? JOBS / 2 : 2 ))
trap pool_stop EXIT
pool_start "$POOL" "$PWD/$BUILD/displays.json"
unset DISPLAY
code=0
rm -f "$BUILD/Testing/Temporary/LastTestsFailed.log"
: > "$BUILD/flaky.txt"
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS" --no-tests=error \
   --resource-spec-file "$PWD/displays.json" --output-junit ctest-times.xml "$@") || code=$?
if [ "$code" -ne 0 ]; then
  # The failures' own output first: the second run overwrites ctest's record.
  bash scripts/failed-output.sh "$BUILD" 80 || true
  shuffled_replay
  # Screen tests that failed run once more (a unit or e2e failure never does),
  # on fresh displays: one of the pool may have died under the first run.
  pool_stop
  pool_start "$POOL" "$PWD/$BUILD/displays.json"
  code=0
  bash scripts/rerun-flaky.sh "$BUILD" -j "$JOBS" --resource-spec-file "$PWD/$BUILD/displays.json" \
    --output-junit ctest-rerun.xml "$@" || code=$?
fi
pool_stop
phase end
if [ -s "$BUILD/flaky.txt" ]; then
  echo "== flaky: failed once, passed when run again (a fault to find: scripts/stress-tests.sh)"
  sed 's/^/  /' "$BUILD/flaky.txt"
fi
if [ "$code" -ne 0 ]; then
  # The failures' own output again, last: a CI log shown by its tail keeps it.
  bash scripts/failed-output.sh "$BUILD" 80 || true
  [ -s "$BUILD/shuffled-replay.txt" ] && cat "$BUILD/shuffled-replay.txt"
  exit "$code"
fi

phase fuzz
VX_FUZZ_NO_BUILD=1 VX_FUZZ_BUILD="$BUILD" bash scripts/fuzz.sh "${VX_FUZZ_SECONDS:-10}"
phase end
