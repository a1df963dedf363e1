#!/usr/bin/env bash
# Builds the benchmarks (Release) and prints their figures. They run without
# TZ, as users run the program (the C library then reads the zone file on
# every mktime); the quote-snapshot benchmark runs again with TZ set, so the
# difference shows.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
BUILD=build/bench
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF -DVX_BENCH=ON
cmake --build "$BUILD" -j "$(nproc)"
echo "== load: $(uptime)"
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b") (TZ unset)"
  env -u TZ "$b" --benchmark_counters_tabular=true
done
echo "== bench_quotedata (TZ=Asia/Shanghai, for comparison)"
TZ=Asia/Shanghai "$BUILD"/bench/bench_quotedata --benchmark_counters_tabular=true
# The program's own start-up and login on an X display, when the tools for it are here.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  echo "== program start-up and login"
  bash scripts/bench-startup.sh "$BUILD" 3
fi
