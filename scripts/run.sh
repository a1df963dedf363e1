#!/usr/bin/env bash
# Installs what is missing, builds the Release build and starts the terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)"
if [ -x "$BUILD/Halvane/Halvane" ]; then
  exec "$BUILD/Halvane/Halvane" "$@"
fi
echo "The terminal program is not part of this build yet; the libraries and tools are in $BUILD."
