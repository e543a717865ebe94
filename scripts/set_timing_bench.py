#!/usr/bin/env python3
"""Times the running set as a viewer meets it: boot to the first picture,
and channel changes (CH+ to the first picture), driven from outside.

A fresh board whose first-time setup is marked done is put on the tree's
broadcast (--antenna testdata/ts/atsc-av-psip.ts, RF channel 2) and scans
RF channel 2 to play 10.1 (scripts/running_set.py). Then:

  - the set is started again --boots times on that board: each boot's time
    runs from the start of tvapp to the middleware's CHANNEL_ACQUIRED
    (event 17), the picture of 10.1 on the panel;
  - on the last boot, --changes CH+ keys are typed on the console; each
    change's times run from the key's line written to the console to the
    tuner's frequency set (tune), to the acquisition word's "channel
    acquired" bit (acquisition: the channel found in the stream) and to
    CHANNEL_ACQUIRED (first picture).

Every line of the set's output is timed as it is read from its pipe.
Prints the medians beside their goals and one RESULT line per figure
(docs/BENCHMARKS.md); exits 1 when a step did not come within its bound,
2 when tvapp or the stream is not there.

    scripts/set_timing_bench.py [--tvapp BUILD/tvapp/tvapp] [--boots 5] [--changes 15]
"""
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from running_set import ACQUIRED, BOUND, CHANNEL_UP, STATE, Set, arguments, bring_to_10_1, has  # noqa: E402

TUNED = "@$ BCM:SetFrequency["
CHANNEL_FOUND = 0x002  # the acquisition word's "channel acquired" bit
BOOT_GOAL = 5.0
CHANGE_GOAL = 1.5


def channel_found(line):
    if not line.startswith(STATE) or "new state =" not in line:
        return False
    try:
        return int(line.rsplit("=", 1)[1], 16) & CHANNEL_FOUND != 0
    except ValueError:
        return False


def prepare(tvapp, board, antenna):
    """The board: made by a first run, its setup marked done, a scan has found 10.1. None or why not."""
    s, why = bring_to_10_1(tvapp, board, antenna)
    if not s:
        return why
    try:
        if s.power_off() != 0:
            return "\"power\" did not end the scan's run"
    finally:
        s.kill()
    return None


def change(s):
    """One CH+: (key to tune, to acquisition, to first picture) in seconds, or why not."""
    key = s.type("cu")
    if s.wait_for(has(CHANNEL_UP), key) is None:
        return "the key was not taken"
    tune = s.wait_for(has(TUNED), key)
    acquisition = s.wait_for(channel_found, key)
    picture = s.wait_for(has(ACQUIRED), key)
    if tune is None or acquisition is None or picture is None:
        return "no %s within %.0f s" % ("tune" if tune is None else "acquisition" if acquisition is None else
                                         "picture", BOUND)
    return (tune - key, acquisition - key, picture - key)


def row(what, seconds, goal):
    mark = "" if goal is None else ("  goal <= %.1f s: %s" % (goal, "met" if seconds <= goal else "missed"))
    print("  %-34s %6.2f s median%s" % (what, seconds, mark))


def result(name, seconds, goal):
    print("RESULT name=%s ours=%.3f peer=- unit=s ratio=- goal=%s" % (name, seconds,
                                                                       "ours<=%g" % goal if goal else "-"))


def main():
    parser = arguments("bench")
    parser.add_argument("--boots", type=int, default=5)
    parser.add_argument("--changes", type=int, default=15)
    a, _ = parser.parse_known_args()  # bench.sh hands every benchmark its own arguments
    if not os.access(a.tvapp, os.X_OK):
        print("set_timing_bench: no tvapp to run at %s (--tvapp)" % a.tvapp)
        return 2
    if not os.path.isfile(a.antenna):
        print("set_timing_bench: no transport stream at %s (--antenna)" % a.antenna)
        return 2
    folder = tempfile.mkdtemp(prefix="vyr-set-bench-")
    board = os.path.join(folder, "board")
    try:
        why = prepare(a.tvapp, board, a.antenna)
        if why:
            print("set_timing_bench: %s" % why)
            return 1
        boots, changes = [], []
        for n in range(max(1, a.boots)):
            s = Set(a.tvapp, ["--board-root", board, "--antenna", a.antenna])
            try:
                picture = s.wait_for(has(ACQUIRED))
                if picture is None:
                    print("set_timing_bench: boot %d: no picture within %.0f s" % (n + 1, BOUND))
                    return 1
                boots.append(picture)
                if n + 1 == max(1, a.boots):
                    for k in range(a.changes):
                        took = change(s)
                        if isinstance(took, str):
                            print("set_timing_bench: change %d: %s" % (k + 1, took))
                            return 1
                        changes.append(took)
                if s.power_off() != 0:
                    print("set_timing_bench: boot %d: \"power\" did not end the run" % (n + 1))
                    return 1
            finally:
                s.kill()
        print("the running set on %s (RF channel 2, 10.1): %d boots, %d channel changes (CH+)" %
              (os.path.basename(a.antenna), len(boots), len(changes)))
        boot = statistics.median(boots)
        row("boot to first picture", boot, BOOT_GOAL)
        result("boot_to_first_picture", boot, BOOT_GOAL)
        if changes:
            tune, acquisition, picture = (statistics.median(c[i] for c in changes) for i in range(3))
            row("CH+ key to tune", tune, None)
            row("CH+ key to acquisition", acquisition, None)
            row("CH+ key to first picture", picture, CHANGE_GOAL)
            print("  (a change to the first picture: %.2f s at least, %.2f s at most)" %
                  (min(c[2] for c in changes), max(c[2] for c in changes)))
            result("channel_change_key_to_tune", tune, None)
            result("channel_change_key_to_acquisition", acquisition, None)
            result("channel_change_key_to_picture", picture, CHANGE_GOAL)
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
