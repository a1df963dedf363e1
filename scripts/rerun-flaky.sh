#!/usr/bin/env bash
# After a ctest run in BUILD that failed: when every failed test draws on a
# display (labels gui, web, screen), runs those tests once more. The run passes
# when all of them pass the second time; each such test is then printed under
# "flaky" and written to BUILD/flaky.txt (scripts/test-times.sh counts them).
# A failed unit or e2e test is never run again: the run fails. A flaky test is
# a fault to find, in the program first: scripts/stress-tests.sh repeats it on
# a loaded machine.
#   scripts/rerun-flaky.sh BUILD [ctest args for the second run]
# Ends 0 when the second run passed, 1 otherwise.
set -euo pipefail
BUILD=$1
shift
FAILED=$BUILD/Testing/Temporary/LastTestsFailed.log
: > "$BUILD/flaky.txt"
if [ ! -s "$FAILED" ]; then
  echo "rerun-flaky: ctest failed with no failed test listed; nothing to run again" >&2
  exit 1
fi
mapfile -t first < <(cut -d: -f2- "$FAILED")
mapfile -t drawing < <(cd "$BUILD" && ctest -N -L '^(gui|web|screen)$' | sed -n 's/^ *Test *#[0-9]*: //p')
others=()
for t in "${first[@]}"; do
  found=0
  for d in "${drawing[@]}"; do [ "$d" = "$t" ] && { found=1; break; }; done
  [ "$found" = 1 ] || others+=("$t")
done
if [ ${#others[@]} -gt 0 ]; then
  echo "== not run again (unit and e2e tests never are): ${others[*]}"
  exit 1
fi
echo "== ${#first[@]} screen test(s) failed; running them once more: ${first[*]}"
code=0
(cd "$BUILD" && ctest --rerun-failed --output-on-failure "$@") || code=$?
mapfile -t second < <(cut -d: -f2- "$FAILED" 2>/dev/null || true)
[ "$code" -eq 0 ] && second=()
for t in "${first[@]}"; do
  again=0
  for s in "${second[@]}"; do [ "$s" = "$t" ] && { again=1; break; }; done
  [ "$again" = 1 ] || echo "$t" >> "$BUILD/flaky.txt"
done
if [ "$code" -ne 0 ]; then
  echo "== failed again: ${second[*]}"
  exit 1
fi
exit 0
