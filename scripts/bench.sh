#!/usr/bin/env bash
# Builds the benchmark programs optimised and runs each of them once. Every
# benchmark runs our code and its peer tool on the same input in one run and
# prints both times and their ratio. Test data is read from testdata/. Then
# the running set's CPU while it shows a channel (scripts/watching_cpu.py).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD=${BENCH_BUILD_DIR:-build/bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYR_TESTS=OFF -DVYR_BENCH=ON > /dev/null
cmake --build "$BUILD" -j "${BENCH_JOBS:-4}" --target benchmarks tvapp
status=0
while read -r program; do
  [ -n "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" "$@" || status=1
done < "$BUILD/benchmarks.txt"
# The running set while it shows a channel: its processes' CPU beside the goal.
echo "== watching_cpu"
python3 scripts/watching_cpu.py --tvapp "$BUILD/tvapp/tvapp" || status=1
exit $status
