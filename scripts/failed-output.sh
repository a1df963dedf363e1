#!/usr/bin/env bash
# Prints the last LINES lines (default 80) of the output of every test that
# failed in ctest's last run in BUILD, from Testing/Temporary/LastTest.log.
#   scripts/failed-output.sh BUILD [LINES]
set -euo pipefail
BUILD=$1
LINES=${2:-80}
TMP=$BUILD/Testing/Temporary
[ -s "$TMP/LastTestsFailed.log" ] || exit 0
echo "== output of the failed tests (last $LINES lines each)"
cut -d: -f2- "$TMP/LastTestsFailed.log" | while IFS= read -r name; do
  echo "---- $name"
  awk -v t="$name" '
    $0 ~ "^[0-9]+/[0-9]+ Test: " && substr($0, index($0, "Test: ") + 6) == t { on = 1; next }
    on && /^<end of output>$/ { exit }
    on && !body && /^Output:$/ { body = 1; getline; next }
    on && body { print }
  ' "$TMP/LastTest.log" | tail -n "$LINES"
done
