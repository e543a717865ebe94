# The sanitized test build, as the test command and the run under load make
# it (sourced from the tree's root, after install-deps): sets CACHE and BUILD
# and the sanitizers' options.
#
# Compiles go through the compiler cache: a build after a small change takes
# seconds, not the whole tree's ten minutes; the paths it hashes are the
# clone's own, so that two clones share what they compile alike.
CACHE="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
#
# JOBS (default: the processors) bounds the build's jobs and ctest's; on a
# machine shared with others, JOBS=4.
JOBS=${JOBS:-$(nproc)}
BUILD=${BUILD_DIR:-build/test}
# shellcheck disable=SC2086
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVYR_SANITIZE=ON -DVYR_TESTS=ON $CACHE > /dev/null
cmake --build "$BUILD" -j "$JOBS"
# Every test board of the run shares one read-only copy of each font face
# (a hard link into its root, platform/board/board.cpp) instead of a copy
# of its own.
export VYR_FONT_STORE=${VYR_FONT_STORE:-$(cd "$BUILD" && pwd)/board-fonts}
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
