#!/usr/bin/env bash
# The unit programs' listing (cmake/VXSuiteTests.cmake) against programs that
# cannot be listed: a crash at start, a listing that times out once, lines that
# are not gtest's, an empty listing. Each must fail the ctest run and name the
# program, on the first and on every later run; a listing that works again
# brings the program's own cases back. Kill tests' children are never tests.
#   tests/scripts/suite-listing.sh   (ends non-zero at the first failed check)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# A stand-in test program: its listing is what the file "mode" says.
cat > "$TMP/prog" <<'PROG'
#!/bin/sh
dir=$(dirname "$0")
if [ "$1" = --gtest_list_tests ]; then
  case $(cat "$dir/mode") in
    crash) kill -SEGV $$ ;;
    slow-once) if [ ! -f "$dir/slept" ]; then touch "$dir/slept"; exec sleep 30; fi ;;
    noise) echo "starting up" ;;
    empty) exit 0 ;;
  esac
  printf 'Good.\n  One\n  Two\nKillChild.\n  Child\nParam/Typed/0.  # TypeParam = int\n  Case\n'
  exit 0
fi
echo "ran $*" >> "$dir/runs"
exit 0
PROG
chmod +x "$TMP/prog"
mkdir "$TMP/b"
cat > "$TMP/b/CTestTestfile.cmake" <<EOF2
set(VX_SUITE_EXE "$TMP/prog")
set(VX_SUITE_DIR "$TMP")
set(VX_SUITE_LIST "$TMP/b/prog_suites_list.cmake")
set(VX_SUITE_ALONE "Good.Two")
set(VX_SUITE_LABEL unit)
set(VX_SUITE_TARGET prog)
set(VX_SUITE_LIST_TIMEOUT 3)
include("$ROOT/cmake/VXSuiteTests.cmake")
EOF2

run_ctest() { (cd "$TMP/b" && ctest --output-on-failure "$@" 2>&1) > "$TMP/out" && return 0; return 1; }
# Fails the run twice in a row, naming the program, and runs none of its cases.
broken_twice() {
  local mode=$1 why=$2
  echo "$mode" > "$TMP/mode"
  rm -f "$TMP/runs"
  for round in 1 2; do
    if run_ctest; then cat "$TMP/out"; fail "$mode: ctest passed (round $round)"; fi
    grep -q 'prog_LISTING_FAILED' "$TMP/out" || { cat "$TMP/out"; fail "$mode: the failure does not name the program (round $round)"; }
    grep -q -- "$why" "$TMP/out" || { cat "$TMP/out"; fail "$mode: the failure does not say '$why' (round $round)"; }
    [ ! -f "$TMP/runs" ] || fail "$mode: a case ran"
  done
}

broken_twice crash "exit"
broken_twice noise "no suite or case: 'starting up'"
broken_twice empty "no case listed"

# A listing that times out once fails that run; the next run lists again.
echo slow-once > "$TMP/mode"
if run_ctest; then cat "$TMP/out"; fail "slow-once: ctest passed while the listing timed out"; fi
grep -q 'prog_LISTING_FAILED' "$TMP/out" || { cat "$TMP/out"; fail "slow-once: not named"; }
run_ctest || { cat "$TMP/out"; fail "slow-once: the second run did not list the cases again"; }
grep -q 'Good\.\*' "$TMP/out" || { cat "$TMP/out"; fail "slow-once: the suite did not run"; }

# The good listing: a suite, its lone case, the shuffled whole, no child.
echo good > "$TMP/mode"
touch "$TMP/prog"   # a rebuilt program is listed again
(cd "$TMP/b" && VX_SHUFFLED_RUN=1 ctest -N) > "$TMP/names"
for want in 'Good\.\*' 'Good\.Two' 'Param/Typed/0\.\*' 'prog\.shuffled'; do
  grep -q ": $want\$" "$TMP/names" || { cat "$TMP/names"; fail "the listing lacks $want"; }
done
if grep -q 'Child' "$TMP/names"; then cat "$TMP/names"; fail "a child suite is a test"; fi
(cd "$TMP/b" && ctest -N) | grep -q shuffled && fail "the shuffled run is registered without VX_SHUFFLED_RUN=1"
rm -f "$TMP/runs"
VX_SHUFFLED_RUN=1 run_ctest -R shuffled || { cat "$TMP/out"; fail "the shuffled run failed"; }
grep -q -- '--gtest_shuffle --gtest_filter=\*-Good.Two:KillChild.\*' "$TMP/runs" ||
  { cat "$TMP/runs"; fail "the shuffled run does not leave out the lone case and the children"; }
echo "suite listing: all checks passed"
