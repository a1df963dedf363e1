#!/usr/bin/env bash
# Runs the fuzz targets (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# for SECONDS each (default 20), side by side, as many at once as there are
# cores (VX_FUZZ_JOBS), each starting from its seeds and kept crash inputs. The
# targets come from the CI build (scripts/ci-build.sh, default build/ci), which
# is built first when needed. Fails on any finding, on a target that crashes at
# start, on one that ran no input and on one that outlives its run by
# VX_FUZZ_GRACE seconds (default 60: a hang before the first input); the input is left in
# <build>/fuzz-findings/<target>/. A summary line per target gives the
# executions and the coverage reached. A target may ask for more seconds
# (fuzz/<t>/seconds) or extra libFuzzer flags (fuzz/<t>/flags).
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH=${1:-20}
shift || true
BUILD=${VX_FUZZ_BUILD:-build/ci}
JOBS=${VX_FUZZ_JOBS:-$(nproc)}
# Seconds a target may take beyond its run before it counts as hung.
FUZZ_GRACE=${VX_FUZZ_GRACE:-60}

if [ -z "${VX_FUZZ_NO_BUILD:-}" ]; then
  bash scripts/ci-build.sh "$BUILD" vx_fuzz_all
fi

if [ $# -gt 0 ]; then
  TARGETS=("$@")
else
  mapfile -t TARGETS < "$BUILD/fuzz/targets.txt"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# One target: its log in logs/<t>.log, its verdict in logs/<t>.status.
fuzz_one() {
  local t=$1 corpus findings log status
  corpus="$BUILD/fuzz-corpus/$t"
  findings="$BUILD/fuzz-findings/$t"
  log="$BUILD/fuzz-logs/$t.log"
  mkdir -p "$corpus" "$findings"
  local dirs=("$corpus" "fuzz/$t/seeds")
  if [ -d "fuzz/$t/regressions" ]; then dirs+=("fuzz/$t/regressions"); fi
  if [ ! -x "$BUILD/fuzz/fuzz_$t" ]; then
    echo "no program $BUILD/fuzz/fuzz_$t" > "$log"
    echo MISSING > "$BUILD/fuzz-logs/$t.status"
    return 0
  fi
  # A slow target may ask for more time than the pass gives (fuzz/<t>/seconds).
  local secs=$SECONDS_EACH
  if [ -f "fuzz/$t/seconds" ]; then
    local want
    want=$(tr -dc 0-9 < "fuzz/$t/seconds")
    if [ -n "$want" ] && [ "$want" -gt "$secs" ]; then secs=$want; fi
  fi
  # Extra libFuzzer flags of a target (fuzz/<t>/flags), e.g. -detect_leaks=0
  # where a per-input leak scan would leave a few hundred inputs in the run:
  # leaks are still found by the scan at the process's end.
  local flags=()
  if [ -f "fuzz/$t/flags" ]; then read -r -a flags < "fuzz/$t/flags"; fi
  # libFuzzer bounds each input (-timeout) and its run, but not what comes
  # before the first input (static initialisers, LLVMFuzzerInitialize, loading
  # the corpus): the process as a whole is bounded too.
  local rc=0
  timeout -k 10 $((secs + FUZZ_GRACE)) "$BUILD/fuzz/fuzz_$t" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$findings/" ${flags[@]+"${flags[@]}"} "${dirs[@]}" > "$log" 2>&1 || rc=$?
  if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    if grep -q 'INITED' "$log"; then status=HUNG; else status=HUNG-AT-START; fi
    echo "fuzz.sh: $t ended by the bound of $((secs + FUZZ_GRACE)) s (run ${secs} s + ${FUZZ_GRACE} s to start and end)" >> "$log"
  elif [ "$rc" -eq 0 ]; then
    status=ok
    # A target that ends well but never ran an input tested nothing.
    if ! grep -q 'stat::number_of_executed_units: *[1-9]' "$log"; then status=RAN-NOTHING; fi
  elif ! grep -q 'INITED\|stat::number_of_executed_units: *[1-9]' "$log"; then
    status=CRASHED-AT-START
  else
    status=FINDING
  fi
  echo "$status" > "$BUILD/fuzz-logs/$t.status"
}

mkdir -p "$BUILD/fuzz-logs"
rm -f "$BUILD"/fuzz-logs/*.status
echo "== fuzz ${#TARGETS[@]} targets for ${SECONDS_EACH}s each, $JOBS at once"
running=0
for t in "${TARGETS[@]}"; do
  [ -n "$t" ] || continue
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
wait

failed=()
echo "== fuzz summary (${SECONDS_EACH}s a target)"
for t in "${TARGETS[@]}"; do
  [ -n "$t" ] || continue
  log="$BUILD/fuzz-logs/$t.log"
  status=$(cat "$BUILD/fuzz-logs/$t.status" 2>/dev/null || echo NO-VERDICT)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" 2>/dev/null | grep -o '[0-9]*$' | tail -1 || true)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" 2>/dev/null | tail -1 || true)
  corp=$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" 2>/dev/null | tail -1 || true)
  printf '%-16s %-16s execs %-10s %s %s\n' "$t" "$status" "${runs:-?}" "${cov:-}" "${corp:-}"
  if [ "$status" != ok ]; then failed+=("$t"); fi
done
if [ ${#failed[@]} -gt 0 ]; then
  for t in "${failed[@]}"; do
    echo "== $t: $(cat "$BUILD/fuzz-logs/$t.status" 2>/dev/null || echo NO-VERDICT), the end of its log"
    tail -n 60 "$BUILD/fuzz-logs/$t.log" 2>/dev/null || true
  done
  echo "fuzz failures in: ${failed[*]} (inputs in $BUILD/fuzz-findings/, logs in $BUILD/fuzz-logs/)"
  exit 1
fi
