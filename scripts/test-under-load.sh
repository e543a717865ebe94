#!/usr/bin/env bash
# The suite under load: builds the test build as scripts/test.sh does, then
# runs every test N times (default 3) while stress-ng keeps three times as many
# processor workers busy as the host has processors. Every run goes to its
# end; each failed or timed-out test is printed with its output, and each
# run's time. Run it before a change to timing-sensitive code lands.
#
#   scripts/test-under-load.sh [N]
#   LOAD_CPUS   stress-ng's processor workers (default: three times the processors)
#   BUILD_DIR   the test build (default build/test)
#   CTEST_ARGS  more ctest arguments (say -R 'tvapp_tests' to load one area)
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-3}
./scripts/install-deps.sh

CPUS=${LOAD_CPUS:-$(($(nproc) * 3))}
# shellcheck source=scripts/test-build.sh
. scripts/test-build.sh

logs=$(mktemp -d)
stress-ng --cpu "$CPUS" --timeout 0 --quiet &
load=$!
trap 'kill "$load" 2> /dev/null || true; wait "$load" 2> /dev/null || true; rm -rf "$logs"' EXIT

failed_runs=0
for run in $(seq 1 "$RUNS"); do
  start=$(date +%s)
  status=0
  # shellcheck disable=SC2086
  ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" ${CTEST_ARGS:-} > "$logs/run$run" 2>&1 || status=$?
  seconds=$(($(date +%s) - start))
  read -r load1 _ < /proc/loadavg
  if [ "$status" -eq 0 ]; then
    echo "under load: run $run of $RUNS passed in $seconds s (stress-ng --cpu $CPUS, load $load1)"
  else
    failed_runs=$((failed_runs + 1))
    # ctest's output of the failed tests, then its summary of them.
    cat "$logs/run$run"
    echo "under load: run $run of $RUNS FAILED in $seconds s (stress-ng --cpu $CPUS, load $load1):"
    sed -n '/The following tests FAILED:/,$p' "$logs/run$run"
  fi
  # The slowest entries of the run, to see what the load stretches (awk reads to the end: under pipefail a
  # `head` that stops reading would end the script with sort's SIGPIPE).
  grep -E 'Test +#[0-9]+: ' "$logs/run$run" | sed -E 's/.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/' |
    sort -rn | awk 'NR <= 5 {printf "  %8.1f s  %s\n", $1, $2}'
done
if [ "$failed_runs" -ne 0 ]; then
  echo "under load: $failed_runs of $RUNS runs failed"
  exit 1
fi
echo "under load: $RUNS of $RUNS runs passed"
