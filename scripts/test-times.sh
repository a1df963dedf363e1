#!/usr/bin/env bash
# Where the time of the last scripts/test.sh run went: its phases (install,
# configure, build, ctest, fuzz) with their seconds, then the slowest tests
# with ctest's own times, the screen tests that passed only when run again
# (flaky), and the size of the build folder.
#   scripts/test-times.sh [BUILD] [COUNT]   (defaults build/ci, 30)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/ci}
COUNT=${2:-30}
if [ ! -s "$BUILD/phases.txt" ]; then
  echo "test-times: no phases in $BUILD/phases.txt (run scripts/test.sh first)" >&2
  exit 1
fi
echo "== phases of the last run ($BUILD)"
awk '{ printf "%-10s %8.1f s\n", $1, $2; sum += $2 } END { printf "%-10s %8.1f s (%.1f min)\n", "total", sum, sum / 60 }' \
  "$BUILD/phases.txt"
if [ -s "$BUILD/ctest-times.xml" ]; then
  python3 - "$BUILD/ctest-times.xml" "$COUNT" <<'PY'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
cases = []
for case in root.iter("testcase"):
    status = case.get("status", "")
    cases.append((float(case.get("time", "0") or 0), case.get("name", "?"), status))
count = int(sys.argv[2])
total = sum(c[0] for c in cases)
print(f"== the {min(count, len(cases))} slowest of {len(cases)} tests (their sum {total:.0f} s)")
for t, name, status in sorted(cases, reverse=True)[:count]:
    print(f"{t:8.2f} s  {name}{'' if status in ('run', '') else '  (' + status + ')'}")
PY
else
  echo "test-times: no ctest timings in $BUILD/ctest-times.xml" >&2
fi
if [ -s "$BUILD/flaky.txt" ]; then
  echo "== flaky in the last run: $(wc -l < "$BUILD/flaky.txt") (failed once, passed when run again)"
  sed 's/^/  /' "$BUILD/flaky.txt"
else
  echo "== flaky in the last run: 0"
fi
echo "== disk used by $BUILD: $(du -sh "$BUILD" | cut -f1)"
