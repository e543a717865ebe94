#!/usr/bin/env bash
# Builds tvapp and runs it on the host board.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD=${BUILD_DIR:-build/run}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYR_TESTS=OFF > /dev/null
cmake --build "$BUILD" -j "$(nproc)" --target tvapp
exec "$BUILD/tvapp/tvapp" "$@"
