#!/usr/bin/env bash
# The stress run (not part of CI): builds the test build as scripts/test.sh
# does and runs the whole suite again and again, every test binary at the
# same time, while stress-ng keeps every processor busy. It stops at the
# first run that fails and shows that run's output.
#
#   STRESS_RUNS   runs in a row (default 20)
#   STRESS_CPUS   stress-ng's processor workers (default: one per processor)
#   BUILD_DIR     the test build (default build/test)
#   VYR_STORM_SECONDS and other test settings pass through to the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
if ! command -v stress-ng > /dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq stress-ng > /dev/null
fi

RUNS=${STRESS_RUNS:-20}
CPUS=${STRESS_CPUS:-$(nproc)}
BUILD=${BUILD_DIR:-build/test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVYR_SANITIZE=ON -DVYR_TESTS=ON > /dev/null
cmake --build "$BUILD" -j "$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

tests=$(ctest --test-dir "$BUILD" -N | sed -n 's/^Total Tests: //p')
log=$(mktemp)
stress-ng --cpu "$CPUS" --timeout 0 --quiet &
load=$!
trap 'kill "$load" 2> /dev/null || true; wait "$load" 2> /dev/null || true; rm -f "$log"' EXIT

for run in $(seq 1 "$RUNS"); do
  start=$(date +%s)
  if ! ctest --test-dir "$BUILD" --output-on-failure -j "$tests" > "$log" 2>&1; then
    cat "$log"
    echo "stress: run $run of $RUNS failed (all $tests test binaries at once, stress-ng --cpu $CPUS)"
    exit 1
  fi
  echo "stress: run $run of $RUNS passed in $(($(date +%s) - start)) s"
done
echo "stress: $RUNS runs in a row passed (all $tests test binaries at once, stress-ng --cpu $CPUS)"
