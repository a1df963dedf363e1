#!/usr/bin/env bash
# scripts/fuzz.sh against targets that misbehave before their first input: one
# that hangs (as in a static initialiser or LLVMFuzzerInitialize) is ended by
# its bound and named; one that exits at once with success is named as having
# run nothing; the pass fails, well within the bound.
#   tests/scripts/fuzz-bound.sh   (ends non-zero at the first failed check)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
mkdir -p "$TMP/fuzz"
printf '#!/bin/sh\nexec sleep 600\n' > "$TMP/fuzz/fuzz_hangs"
printf '#!/bin/sh\nexit 0\n' > "$TMP/fuzz/fuzz_quits"
chmod +x "$TMP/fuzz/fuzz_hangs" "$TMP/fuzz/fuzz_quits"
start=$(date +%s)
if VX_FUZZ_NO_BUILD=1 VX_FUZZ_BUILD="$TMP" VX_FUZZ_GRACE=2 bash "$ROOT/scripts/fuzz.sh" 1 hangs quits > "$TMP/out" 2>&1; then
  cat "$TMP/out"; fail "the pass succeeded"
fi
took=$(( $(date +%s) - start ))
[ "$took" -lt 60 ] || fail "the pass took $took s for a bound of 3 s"
grep -Eq '^hangs +HUNG-AT-START' "$TMP/out" || { cat "$TMP/out"; fail "the hanging target is not named"; }
grep -Eq '^quits +RAN-NOTHING' "$TMP/out" || { cat "$TMP/out"; fail "the target that ran nothing is not named"; }
grep -q 'fuzz failures in: hangs quits' "$TMP/out" || { cat "$TMP/out"; fail "the failures line"; }
echo "fuzz bound: all checks passed"
