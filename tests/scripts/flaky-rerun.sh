#!/usr/bin/env bash
# scripts/rerun-flaky.sh after a failed ctest run: a screen test that fails
# once passes the run and is listed as flaky; one that fails twice fails it; a
# failed unit test fails it without running anything again.
#   tests/scripts/flaky-rerun.sh   (ends non-zero at the first failed check)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# One build folder with the tests given as "name label command".
setup() {
  rm -rf "$TMP/b" "$TMP"/count-*
  mkdir -p "$TMP/b"
  local name label cmd
  while read -r name label cmd; do
    echo "add_test($name /bin/sh -c \"echo x >> $TMP/count-$name; $cmd\")" >> "$TMP/b/CTestTestfile.cmake"
    echo "set_tests_properties($name PROPERTIES LABELS $label)" >> "$TMP/b/CTestTestfile.cmake"
  done
}
first_then_rerun() {
  if (cd "$TMP/b" && ctest > "$TMP/first" 2>&1); then fail "the planted failure did not fail the first run"; fi
  bash "$ROOT/scripts/rerun-flaky.sh" "$TMP/b" > "$TMP/rerun" 2>&1
}
runs() { wc -l < "$TMP/count-$1"; }

setup <<EOF2
screen.once screen [ \$(wc -l < $TMP/count-screen.once) -gt 1 ]
screen.fine screen true
gui.once gui [ \$(wc -l < $TMP/count-gui.once) -gt 1 ]
unit.fine unit true
EOF2
first_then_rerun || { cat "$TMP/rerun"; fail "flaky screen tests failed the run"; }
[ "$(sort "$TMP/b/flaky.txt" | tr '\n' ' ')" = "gui.once screen.once " ] || { cat "$TMP/b/flaky.txt"; fail "flaky.txt"; }
[ "$(runs screen.fine)" = 1 ] && [ "$(runs unit.fine)" = 1 ] || fail "a passing test ran again"

setup <<EOF2
screen.once screen [ \$(wc -l < $TMP/count-screen.once) -gt 1 ]
screen.bad screen false
EOF2
if first_then_rerun; then cat "$TMP/rerun"; fail "a screen test failing twice passed the run"; fi
[ "$(cat "$TMP/b/flaky.txt")" = screen.once ] || { cat "$TMP/b/flaky.txt"; fail "flaky.txt after a second failure"; }
grep -q 'failed again: screen.bad' "$TMP/rerun" || { cat "$TMP/rerun"; fail "the test failing again is not named"; }

setup <<EOF2
screen.once screen [ \$(wc -l < $TMP/count-screen.once) -gt 1 ]
unit.bad unit false
EOF2
if first_then_rerun; then cat "$TMP/rerun"; fail "a failed unit test passed the run"; fi
[ "$(runs unit.bad)" = 1 ] && [ "$(runs screen.once)" = 1 ] || fail "a test ran again beside a failed unit test"
[ ! -s "$TMP/b/flaky.txt" ] || fail "flaky.txt without a second run"
echo "flaky rerun: all checks passed"
