#!/usr/bin/env bash
# The file-call check on a scratch tree: objects compiled from planted sources, laid out as CMake lays out a build
# (DIR/CMakeFiles/TARGET.dir/SOURCE.o). A product source calling the board's file layer passes; one that opens,
# makes, renames, removes or lists a host path by name fails with its source and call named, unless the exception
# list holds that source and call with a reason; tests, test support, benchmarks and platform/fs are not product
# code; an exception without a reason, and one its source no longer needs, fail.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_file_calls.py
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail() {
  echo "check-file-calls-test: $1"
  exit 1
}
src="$tree/src"
build="$tree/build"
# plant SOURCE BODY: the source in the tree and its object in the build.
plant() {
  mkdir -p "$src/$(dirname "$1")"
  printf '%s\n' "$2" > "$src/$1"
  local object="$build/$(dirname "$(dirname "$1")")/CMakeFiles/lib.dir/$(basename "$(dirname "$1")")/$(basename "$1").o"
  mkdir -p "$(dirname "$object")"
  c++ -std=c++17 -c -x c++ "$src/$1" -o "$object"
}
layer='namespace bfs { int open(const char*, int, int); } int f() { return bfs::open("/mnt/nvram/x", 0, 0); }'
plant tvapp/BCM/good.cpp "$layer"
plant platform/board/good.cpp '#include <fcntl.h>
int f(int dir) { return openat(dir, "x", O_RDONLY); }'
: > "$tree/allowed"
run() { python3 "$check" "$build" --source-dir "$src" --allowed "$tree/allowed" > "$tree/out" 2>&1; }
run || fail "the file layer's calls and a call on a descriptor failed: $(cat "$tree/out")"

# Each way of naming a host path, in a product source of its own.
declare -A planted=(
  [open]='#include <fcntl.h>
int f() { return open("/etc/passwd", O_RDONLY); }'
  [fopen]='#include <cstdio>
void* f() { return std::fopen("/tmp/x", "w"); }'
  [rename]='#include <cstdio>
int f() { return std::rename("/tmp/a", "/tmp/b"); }'
  [unlink]='#include <unistd.h>
int f() { return unlink("/tmp/a"); }'
  [mkdir]='#include <sys/stat.h>
int f() { return mkdir("/tmp/a", 0755); }'
  [opendir]='#include <dirent.h>
void* f() { return opendir("/tmp"); }'
  [std::ofstream]='#include <fstream>
void f() { std::ofstream("/tmp/x") << "x"; }'
  [std::filesystem::remove_all]='#include <filesystem>
void f() { std::filesystem::remove_all("/tmp/x"); }'
  [std::filesystem::directory_iterator]='#include <filesystem>
int f() { int n = 0; for (auto& e : std::filesystem::directory_iterator("/tmp")) n += !e.path().empty(); return n; }'
  [posix_spawn_file_actions_addopen]='#include <fcntl.h>
#include <spawn.h>
int f(posix_spawn_file_actions_t* a) { return posix_spawn_file_actions_addopen(a, 1, "/tmp/x", O_WRONLY, 0); }'
)
for call in "${!planted[@]}"; do
  name=$(printf '%s' "$call" | tr -c 'a-z' '_')
  plant "tvapp/TMW/bad_$name.cpp" "${planted[$call]}"
  if run; then fail "$call in a product source passed"; fi
  grep -qF "tvapp/TMW/bad_$name.cpp: $call names a host path" "$tree/out" || fail "$call not named: $(cat "$tree/out")"
  [ "$(wc -l < "$tree/out")" -eq 1 ] || fail "more than the one call named: $(cat "$tree/out")"
  # Listed with its reason, it passes.
  echo "tvapp/TMW/bad_$name.cpp $call: a planted exception" > "$tree/allowed"
  run || fail "$call listed as an exception failed: $(cat "$tree/out")"
  : > "$tree/allowed"
  rm -rf "$src/tvapp/TMW" "$build/tvapp/CMakeFiles/lib.dir/TMW"
done

# The same calls in what is no product code pass.
bad='#include <cstdio>
void* f() { return std::fopen("/tmp/x", "w"); }'
for source in tvapp/TMW/bad_test.cpp tvapp/TMW/bad_testing.cpp tvapp/TMW/bad_bench.cpp platform/testing/bad.cpp \
              platform/fs/bad.cpp fuzz/x/bad.cpp; do
  plant "$source" "$bad"
done
run || fail "tests, test support, benchmarks, platform/fs or the fuzz targets failed: $(cat "$tree/out")"

# An exception without its reason, and one that is no longer needed, fail.
echo "tvapp/BCM/good.cpp fopen:" > "$tree/allowed"
if run; then fail "an exception without a reason passed"; fi
grep -qF 'not "SOURCE CALL: REASON"' "$tree/out" || fail "the line without a reason not named: $(cat "$tree/out")"
echo "tvapp/BCM/good.cpp fopen: it once wrote a host file" > "$tree/allowed"
if run; then fail "an exception its source no longer needs passed"; fi
grep -qF "tvapp/BCM/good.cpp: fopen is listed as an exception but no longer called" "$tree/out" \
  || fail "the stale exception not named: $(cat "$tree/out")"
echo "check-file-calls-test: passed"
