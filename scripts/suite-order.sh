#!/usr/bin/env bash
# ctest runs each suite of a unit test program in one process, its cases one
# after another: a case that leaves state behind (a singleton, a counter, a
# folder) breaks the next. This runs every unit suite ROUNDS times with its
# cases shuffled, a different seed each round (seed = round number), and lists
# the suites that failed with the seed that replays them:
#   GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=<seed> ctest -R '<suite>'
# Ends 1 when any suite failed once. The build must exist.
#   scripts/suite-order.sh [ROUNDS] [ctest args]   e.g. scripts/suite-order.sh 3 -R Store
set -euo pipefail
cd "$(dirname "$0")/.."
ROUNDS=${1:-3}
shift || true
BUILD=${VX_TEST_BUILD:-build/ci}
if [ ! -f "$BUILD/CTestTestfile.cmake" ]; then
  echo "suite-order: no test build in $BUILD (run scripts/ci-build.sh $BUILD)" >&2
  exit 1
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export FONTCONFIG_FILE="$PWD/cfg/fonts.conf"
export GTEST_SHUFFLE=1
# The whole programs' shuffled runs too (label shuffled: -L shuffled for them alone).
export VX_SHUFFLED_RUN=1
failed=0
for round in $(seq 1 "$ROUNDS"); do
  export GTEST_RANDOM_SEED=$round
  if ! (cd "$BUILD" && ctest -L '^unit$' -j "$(nproc)" "$@" > "suite-order-$round.log" 2>&1); then
    failed=1
    echo "== seed $round: failed suites (output in $BUILD/suite-order-$round.log)"
    sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (.*)$/  \1/p' "$BUILD/suite-order-$round.log"
  fi
done
exit "$failed"
