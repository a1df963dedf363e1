#!/usr/bin/env bash
# Configures and builds the one sanitized build that CI uses for ctest and the
# fuzz pass: clang-14, Debug with line tables at -O1, AddressSanitizer and
# UndefinedBehaviorSanitizer (-O1 as the sanitizers advise: the suite is bound
# by processor time, and our code at -O0 took about twice the CPU of -O1, e.g.
# the trade engine's unit cases 105 CPU-s against 43, its simulated-broker
# cases 15 against 11), every library with the fuzzer's coverage counters
# (the test programs link the sanitizers' runtime alone, the fuzz targets
# libFuzzer's main), the modules as shared libraries and lld as the linker, so
# the many test programs link fast and stay small. A folder configured otherwise
# is configured anew. Phases go to PHASE_FILE (scripts/phases.sh).
# VX_CI_STATIC=1 builds the modules as static libraries and links the programs
# non-PIE instead: a sanitized process then starts without the dynamic loader's
# millions of relocations (a test program of the trade dialogs: 1.5 s of CPU
# for an empty run, 0.8 s this way) at the price of larger programs and longer
# links; the line tables are compressed to keep the folder smaller. The
# simulated broker libraries that tests load with dlopen stay shared either way
# and hold no module of ours.
#   [VX_BUILD_JOBS=N] [VX_CI_STATIC=1] scripts/ci-build.sh BUILD [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$1
shift
source scripts/phases.sh

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# The sanitizer ignore list changes what is compiled without changing the
# preprocessed text that ccache hashes.
export CCACHE_EXTRAFILES="$PWD/fuzz/sanitizer-ignore.txt"

phase configure
shared=ON
exe_link=
if [ "${VX_CI_STATIC:-0}" = 1 ]; then
  shared=OFF
  exe_link="-no-pie -Wl,--compress-debug-sections=zlib"
fi
opt="-gline-tables-only -O1"
cache=$BUILD/CMakeCache.txt
if ! { [ -f "$BUILD/build.ninja" ] && grep -q '^VX_FUZZ:BOOL=ON' "$cache" && grep -q '^VX_TESTS:BOOL=ON' "$cache" \
       && grep -q "^VX_SHARED_MODULES:BOOL=$shared" "$cache" \
       && grep -qx "CMAKE_EXE_LINKER_FLAGS:STRING=$exe_link" "$cache" \
       && grep -qx "CMAKE_CXX_FLAGS_DEBUG:STRING=$opt" "$cache"; } 2>/dev/null; then
  if [ -f "$cache" ]; then
    echo "ci-build: $BUILD was configured otherwise; configuring it anew"
    rm -rf "$cache" "$BUILD/CMakeFiles"
  fi
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="$opt" -DCMAKE_CXX_FLAGS_DEBUG="$opt" \
    -DVX_FUZZ=ON -DVX_TESTS=ON -DVX_SHARED_MODULES=$shared -DVX_LINKER=lld \
    -DCMAKE_EXE_LINKER_FLAGS="$exe_link" -DCMAKE_UNITY_BUILD=ON
fi
phase build
# VX_BUILD_JOBS keeps several builds on one machine within its memory.
jobs=${VX_BUILD_JOBS:-$(nproc)}
if [ $# -gt 0 ]; then
  cmake --build "$BUILD" -j "$jobs" --target "$@"
else
  cmake --build "$BUILD" -j "$jobs"
fi
phase end
