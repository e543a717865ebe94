#!/usr/bin/env bash
# Builds tvapp and runs it on the host board.
#
# With no options the set is shown as a viewer meets it: the tree's own
# broadcast (testdata/ts/atsc-av-psip.ts) is on the air, the panel opens live
# in a window where there is a display, and SIGUSR1 writes what the panel
# shows to build/run/screenshot.png. Any option runs tvapp with just the
# options given.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD=${BUILD_DIR:-build/run}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYR_TESTS=OFF > /dev/null
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target tvapp
if [ $# -eq 0 ]; then
  broadcast=testdata/ts/atsc-av-psip.ts
  screenshot="$BUILD/screenshot.png"
  set -- --antenna "$broadcast" --screenshot "$screenshot"
  echo "run.sh: on the air: $broadcast (8-VSB, RF channel 2); first-time setup's scan finds its channels"
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    set -- "$@" --window
    echo "run.sh: the panel is in a window; its keyboard is the remote: arrows, Enter (OK), digits, Escape, M (MENU) ..." \
      "(docs/REMOTE_KEYS.md)"
  else
    echo "run.sh: no display (DISPLAY is not set): no window; the panel is seen through screenshots"
  fi
  echo "run.sh: kill -USR1 $$ writes what the panel shows to $screenshot"
  echo "run.sh: keys as words on this console: ok, u, d, l, r, m (MENU), g (GUIDE), i (INFO), cc (CAPTION)," \
    "0-9, cu, cd, vu, vd, mute, sleep, photo, music, power (standby: ends the run) ... every word in docs/REMOTE_KEYS.md;" \
    "the parental PIN of a fresh setup is 0000"
fi
exec "$BUILD/tvapp/tvapp" "$@"
