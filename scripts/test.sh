#!/usr/bin/env bash
# Builds the system with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs all tests; then builds tvapp as the run command does (optimised, where
# the compiler warns about more) and runs its main job once on a scratch
# board: the set starts, "power" on the factory port sends it to standby,
# and the standby controller's power-off ends the run with 0. The tree is
# compiled with clang too (a Release build and the fuzz build), so that what
# clang alone refuses fails here.
#
#   JOBS   the jobs of every build and of ctest (default: the processors)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The tree's copies of real data must be the files their READMEs describe: a
# damaged or changed copy fails here with its name.
sha256sum -c --quiet testdata/SHA256SUMS || { echo "testdata/SHA256SUMS: a data file differs from its listed copy"; exit 1; }
# Every fuzz target's kept corpus within its stated bound (scripts/fuzz.sh --keep).
scripts/fuzz.sh --check-kept || { echo "fuzz.sh --check-kept: the kept corpora above are past their bound"; exit 1; }
# The C and C++ sources keep the house style (.clang-format): a file that
# differs from what the formatter makes of it fails here with its name.
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format-19 --dry-run -Werror \
  || { echo "clang-format: the files above differ from the house style (clang-format-19 -i FILE)"; exit 1; }
# Commit subjects of at most 72 characters, from the commit the rule began at.
scripts/check-subjects.sh || { echo "check-subjects: the commits above need shorter subjects (git rebase -i, reword)"; exit 1; }
# shellcheck source=scripts/test-build.sh
. scripts/test-build.sh
# Product code opens, makes, renames, removes and lists files only through the
# board's file layer: a call that names a host path anywhere else (open,
# fopen, std::ofstream, rename, unlink, mkdir, opendir, std::filesystem's
# changes ...) fails here with its source, unless scripts/file_calls_allowed.txt
# lists it with its reason.
python3 scripts/check_file_calls.py "$BUILD" \
  || { echo "check_file_calls: the calls above name host paths outside platform/fs"; exit 1; }

RUN_BUILD=${RUN_BUILD_DIR:-build/run}
cmake -S . -B "$RUN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYR_TESTS=OFF $CACHE > /dev/null
cmake --build "$RUN_BUILD" -j "$JOBS" --target tvapp > /dev/null
# The benchmarks' configuration (Release: -O3, every warning an error, as
# scripts/bench.sh builds it) is compiled whole, so that it cannot rot.
BENCH_BUILD=${BENCH_BUILD_DIR:-build/bench}
cmake -S . -B "$BENCH_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYR_TESTS=OFF -DVYR_BENCH=ON $CACHE > /dev/null
cmake --build "$BENCH_BUILD" -j "$JOBS" > "$BENCH_BUILD/build.log" 2>&1 \
  || { cat "$BENCH_BUILD/build.log"; echo "test.sh: the Release build failed"; exit 1; }
# The tree compiled with clang 14 as well, every warning an error: the
# Release build whole (product and benchmarks) and the fuzz build as
# scripts/fuzz.sh makes it, so that what clang alone refuses (its own
# warnings, a library feature it lacks) fails here, not in a campaign.
CLANG_BUILD=${CLANG_BUILD_DIR:-build/clang}
# shellcheck disable=SC2086
cmake -S . -B "$CLANG_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang-14 \
      -DCMAKE_CXX_COMPILER=clang++-14 -DVYR_TESTS=OFF -DVYR_BENCH=ON $CACHE > /dev/null
cmake --build "$CLANG_BUILD" -j "$JOBS" > "$CLANG_BUILD/build.log" 2>&1 \
  || { cat "$CLANG_BUILD/build.log"; echo "test.sh: the clang Release build failed"; exit 1; }
FUZZ_JOBS=$JOBS scripts/fuzz.sh --build || { echo "test.sh: the clang fuzz build failed"; exit 1; }
board=$(mktemp -d)
trap 'rm -rf "$board"' EXIT
log="$board/tvapp.log"
job_failed() {
  cat "$log"
  echo "tvapp main job failed: $1"
  exit 1
}
# The set runs until the standby controller powers it off: once it is up,
# "power" typed on the factory port sends it to standby, and the run ends
# with 0. Every wait is bounded; a run that does not end is killed.
"$RUN_BUILD/tvapp/tvapp" --board-root "$board/root" --hwaccess-debug 6 < /dev/null > "$log" 2>&1 &
pid=$!
for _ in $(seq 1 600); do
  grep -aq "picocom -b 115200 " "$log" && break
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
grep -aq "picocom -b 115200 " "$log" || { kill -KILL "$pid" 2> /dev/null || true; job_failed "the set did not come up"; }
python3 scripts/factory_line.py "$board/root/host/ttyS2" power 30 || { kill -KILL "$pid" 2> /dev/null || true; job_failed "no echo on the factory port"; }
for _ in $(seq 1 300); do
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2> /dev/null; then
  kill -KILL "$pid" 2> /dev/null || true
  wait "$pid" || true
  job_failed "the run did not end after the power-off"
fi
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || job_failed "it ended with $status"
grep -aq "hwaccess: chip_id = 0x14884" "$log" && grep -aq "BOOTSTAGE30:" "$log" || job_failed "it did not print its load lines"
# "] 115/" is the HDMI output format that the stream manager's first
# initialisation has board control send to the standby controller.
for line in "Fuse loaded" "#### Constructor ####" "SBM_POWERONREASON_FP" "tvapp: event 1 {0, POWER}" \
            "] 115/" "] 128/0 ack" "Power Off!!!" "#### Destructor ####"; do
  grep -aqF "$line" "$log" || job_failed "it did not print \"$line\""
done
! grep -aqF "Failure to ALLOC main pool" "$log" || job_failed "the stream manager's memory pool was refused"
echo "tvapp main job: ok"

ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"
