#!/usr/bin/env bash
# Builds the system with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs all tests; then builds tvapp as the run command does (optimised, where
# the compiler warns about more) and runs its main job once on a scratch
# board.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD=${BUILD_DIR:-build/test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVYR_SANITIZE=ON -DVYR_TESTS=ON > /dev/null
cmake --build "$BUILD" -j "$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

RUN_BUILD=${RUN_BUILD_DIR:-build/run}
cmake -S . -B "$RUN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYR_TESTS=OFF > /dev/null
cmake --build "$RUN_BUILD" -j "$(nproc)" --target tvapp > /dev/null
board=$(mktemp -d)
trap 'rm -rf "$board"' EXIT
"$RUN_BUILD/tvapp/tvapp" --board-root "$board" --hwaccess-debug 6 > "$board/tvapp.log" 2>&1 || {
  cat "$board/tvapp.log"
  echo "tvapp main job failed"
  exit 1
}
grep -aq "hwaccess: chip_id = 0x14884" "$board/tvapp.log" && grep -aq "BOOTSTAGE30:" "$board/tvapp.log" || {
  cat "$board/tvapp.log"
  echo "tvapp main job did not print its load lines"
  exit 1
}
echo "tvapp main job: ok"

ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"
