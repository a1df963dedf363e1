#!/usr/bin/env bash
# Builds the fuzz targets with clang-14 (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build/fuzz and runs each for SECONDS (default
# 20), starting from its seeds and kept crash inputs. Fails on any finding;
# the input is left in build/fuzz/findings/<target>/. A summary line per
# target gives the executions and the coverage reached.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH=${1:-20}
shift || true
BUILD=${VX_FUZZ_BUILD:-build/fuzz}
JOBS=${VX_FUZZ_JOBS:-$(nproc)}

# The sanitizer ignore list changes what is compiled without changing the
# preprocessed text that ccache hashes.
export CCACHE_EXTRAFILES="$PWD/fuzz/sanitizer-ignore.txt"

if [ ! -f "$BUILD/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-gline-tables-only -O1" -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O1" \
    -DVX_FUZZ=ON -DVX_TESTS=OFF -DVX_SANITIZE=OFF
fi
cmake --build "$BUILD" -j "$JOBS" --target vx_fuzz_all

if [ $# -gt 0 ]; then
  TARGETS=("$@")
else
  mapfile -t TARGETS < "$BUILD/fuzz/targets.txt"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
summary=()
for t in "${TARGETS[@]}"; do
  [ -n "$t" ] || continue
  corpus="$BUILD/corpus/$t"
  findings="$BUILD/findings/$t"
  mkdir -p "$corpus" "$findings"
  dirs=("$corpus" "fuzz/$t/seeds")
  if [ -d "fuzz/$t/regressions" ]; then dirs+=("fuzz/$t/regressions"); fi
  log="$BUILD/logs/$t.log"
  mkdir -p "$(dirname "$log")"
  echo "== fuzz $t for ${SECONDS_EACH}s"
  if "$BUILD/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$findings/" "${dirs[@]}" > "$log" 2>&1; then
    status=ok
  else
    status=FINDING
    failed+=("$t")
    tail -n 60 "$log"
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
  corp=$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -1 || true)
  summary+=("$(printf '%-16s %-8s execs %-10s %s %s' "$t" "$status" "${runs:-?}" "${cov:-}" "${corp:-}")")
done

echo "== fuzz summary (${SECONDS_EACH}s a target)"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]} (inputs in $BUILD/findings/)"
  exit 1
fi
