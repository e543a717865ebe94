#!/usr/bin/env bash
# The fuzz campaigns (fuzz/README.md).
#
#   scripts/fuzz.sh TARGET [SECONDS]   runs one target for SECONDS (60 unless given)
#   scripts/fuzz.sh all [SECONDS]      runs every target in turn, SECONDS each
#   scripts/fuzz.sh --replay [TARGET]  runs each input of the tree's corpora once
#   scripts/fuzz.sh --list             names the targets
#   scripts/fuzz.sh --build            builds the fuzz build only (the test command's clang build)
#   scripts/fuzz.sh --keep TARGET [KB] keeps a campaign's corpus in the tree (KB: its bound, at most 256, the default)
#   scripts/fuzz.sh --check-kept       checks every kept corpus against the bound, 256 KB (the test command runs it)
#
# Builds the fuzz build first (clang, libFuzzer with ASan and UBSan) in
# build/fuzz (FUZZ_BUILD_DIR), with at most 4 jobs (FUZZ_JOBS). One fuzzer
# process runs at a time. A campaign's corpus grows in build/fuzz/corpus/TARGET,
# starting from the tree's corpus testdata/fuzz/TARGET and the target's seed
# folders; an input that stops the target (crash-*, leak-*, timeout-*) goes
# to build/fuzz/findings/TARGET with the log,
# and libFuzzer's lines, each with the seconds since the start, go to
# build/fuzz/logs/TARGET.log. The summary gives the executions, the coverage
# (libFuzzer's cov:) once the corpus was read, at 10 s, 1 min and the end,
# and what was found. The exit
# status is 1 when any target found something. An input of a fault, once
# mended, is kept in the tree's corpus under a name that says what it is.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${FUZZ_BUILD_DIR:-build/fuzz}
JOBS=${FUZZ_JOBS:-4}
# The most a target's kept corpus (testdata/fuzz/TARGET/campaign) holds, in kilobytes of its files.
KEPT_KB=256

# Every kept corpus within the bound: 0, or 1 with each folder past it named. Needs no build.
check_kept() {
  local d bytes failed=0
  for d in testdata/fuzz/*/campaign; do
    [ -d "$d" ] || continue
    bytes=$(find "$d" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
    if [ "$bytes" -gt $((KEPT_KB * 1024)) ]; then
      echo "fuzz.sh: $d holds $bytes bytes, past the kept corpus's bound of $KEPT_KB KB"
      failed=1
    fi
  done
  return $failed
}
if [ "${1:-}" = --check-kept ]; then
  check_kept
  exit
fi

launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DVYR_FUZZ=ON -DVYR_TESTS=ON "${launcher[@]}" > /dev/null
cmake --build "$BUILD" -j "$JOBS" --target fuzz > "$BUILD/fuzz-build.log" 2>&1 || {
  cat "$BUILD/fuzz-build.log"
  echo "fuzz.sh: the fuzz build failed"
  exit 2
}
[ "${1:-}" = --build ] && exit 0
BUILD=$(cd "$BUILD" && pwd)
TARGETS="$BUILD/fuzz/targets.txt"
names() { cut -f1 "$TARGETS"; }
field() { awk -F'\t' -v t="$1" -v f="$2" '$1 == t { print $f }' "$TARGETS"; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-handle_abort=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp}

# The tree's corpus of a target, file by file, each run once.
replay() {
  local t=$1 binary
  binary=$(field "$t" 2)
  local files=()
  for d in $(field "$t" 4); do
    [ -d "$d" ] || continue
    while IFS= read -r f; do files+=("$f"); done < <(find "$d" -maxdepth 1 -type f ! -name README.md | sort)
  done
  echo "replay $t: ${#files[@]} inputs"
  VYR_FUZZ_REPLAY=1 "$binary" "${files[@]}" > "$BUILD/fuzz/replay-$t.log" 2>&1 || {
    grep -E "^Running: " "$BUILD/fuzz/replay-$t.log" | tail -1
    tail -40 "$BUILD/fuzz/replay-$t.log"
    echo "replay $t: an input failed"
    return 1
  }
}

# cov: of the last status line printed by the given second.
cov_at() { awk -v s="$2" '$1 + 0 <= s && / cov: / { for (i = 1; i <= NF; ++i) if ($i == "cov:") c = $(i + 1) } END { print c + 0 }' "$1"; }

campaign() {
  local t=$1 seconds=$2 binary options corpus
  binary=$(field "$t" 2)
  options=$(field "$t" 3)
  corpus="$BUILD/corpus/$t"
  local findings="$BUILD/findings/$t" log="$BUILD/logs/$t.log"
  mkdir -p "$corpus" "$findings" "$BUILD/logs"
  local seeds=()
  for d in $(field "$t" 4); do [ -d "$d" ] && seeds+=("$(realpath "$d")"); done
  local status=0 began=$SECONDS
  # libFuzzer runs in the findings folder.
  (cd "$findings" && exec "$binary" $options -max_total_time="$seconds" -print_final_stats=1 -timeout=60 \
     -artifact_prefix="$findings/" "$corpus" "${seeds[@]}") 2>&1 |
    while IFS= read -r line; do printf '%5d %s\n' "$((SECONDS - began))" "$line"; done > "$log" || status=$?
  local runs rate found
  runs=$(sed -n 's/.*stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/.*stat::average_exec_per_sec: *//p' "$log" | tail -1)
  found=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
          -o -name 'oom-*' \) | wc -l)
  local inited
  inited=$(awk '/INITED/ { for (i = 1; i <= NF; ++i) if ($i == "cov:") print $(i + 1) }' "$log" | tail -1)
  printf '%-9s %4ss: %10s executions (%s/s), cov %s from the corpus, %s at 10 s, %s at 1 min, %s at the end; %s found\n' \
         "$t" "$seconds" "${runs:-?}" "${rate:-?}" "${inited:-?}" "$(cov_at "$log" 10)" "$(cov_at "$log" 60)" \
         "$(cov_at "$log" 99999)" "$found"
  if [ "$found" -gt 0 ] || grep -q "ERROR: \|==ERROR\|runtime error" "$log"; then
    grep -E "ERROR|runtime error|SUMMARY|Test unit written" "$log" | head -8
    return 1
  fi
  return 0
}

# The campaign's corpus of a target, minimised (libFuzzer's merge: the
# fewest inputs that reach what the tree's corpus and the campaign reached),
# less what the tree's corpus already holds, smallest first up to `kb`
# kilobytes, into testdata/fuzz/TARGET/campaign (its files named by their
# SHA-1, as libFuzzer names them), with their lines in testdata/SHA256SUMS.
keep() {
  local t=$1 kb=$2 binary seeds=() d
  binary=$(field "$t" 2)
  for d in $(field "$t" 4); do [ -d "$d" ] && seeds+=("$d"); done
  local merged kept="testdata/fuzz/$t/campaign"
  merged=$(mktemp -d)
  "$binary" $(field "$t" 3) -merge=1 "$merged" "${seeds[@]}" "$BUILD/corpus/$t" > "$BUILD/logs/$t-keep.log" 2>&1 || {
    tail -20 "$BUILD/logs/$t-keep.log"
    rm -rf "$merged"
    echo "keep $t: the merge failed"
    return 1
  }
  rm -rf "$kept"
  mkdir -p "$kept"
  local known total=0 n=0 f size sum own=()
  for d in "${seeds[@]}"; do [ -d "$d" ] && own+=("$d"); done
  known=$(find "${own[@]}" -maxdepth 1 -type f ! -name README.md -exec sha1sum {} + | cut -d' ' -f1 | sort -u)
  while read -r size f; do
    sum=$(sha1sum "$f" | cut -d' ' -f1)
    grep -qx "$sum" <<< "$known" && continue
    [ $((total + size)) -le $((kb * 1024)) ] || break
    cp "$f" "$kept/$sum"
    total=$((total + size))
    n=$((n + 1))
  done < <(find "$merged" -type f -printf '%s %p\n' | sort -n)
  rm -rf "$merged"
  grep -v " testdata/fuzz/$t/campaign/" testdata/SHA256SUMS > "$BUILD/sums.new" || true
  [ "$n" -eq 0 ] || sha256sum "$kept"/* >> "$BUILD/sums.new"
  mv "$BUILD/sums.new" testdata/SHA256SUMS
  [ "$n" -gt 0 ] || rmdir "$kept"
  echo "keep $t: $n inputs, $total bytes in $kept"
}

case "${1:-}" in
  --list) names ;;
  --keep)
    field "${2:-}" 1 | grep -q . || { echo "fuzz.sh: no target ${2:-} (scripts/fuzz.sh --list)"; exit 2; }
    [ "${3:-$KEPT_KB}" -le "$KEPT_KB" ] || { echo "fuzz.sh: a kept corpus holds $KEPT_KB KB at most"; exit 2; }
    keep "$2" "${3:-$KEPT_KB}" ;;
  --replay)
    failed=0
    for t in ${2:-$(names)}; do replay "$t" || failed=1; done
    exit $failed ;;
  all)
    failed=0
    for t in $(names); do campaign "$t" "${2:-60}" || failed=1; done
    exit $failed ;;
  "" | -h | --help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  *)
    field "$1" 1 | grep -q . || { echo "fuzz.sh: no target $1 (scripts/fuzz.sh --list)"; exit 2; }
    campaign "$1" "${2:-60}" ;;
esac
