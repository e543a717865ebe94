#!/usr/bin/env python3
"""Changes channel again and again on a running set and checks that every
change ends with the picture.

A fresh board whose first-time setup is marked done is put on the tree's
broadcast (--antenna testdata/ts/atsc-av-psip.ts, RF channel 2); "2" and OK
on the console scan RF channel 2 and tune 10.1, the one channel of the
stream whose programme is on the air. Each "cu" (CH+) then wraps onto 10.1
and tunes it again: the change ends with the picture when the middleware
reports the channel acquired (its CHANNEL_ACQUIRED event) after the key.
A change that ends without one within the bound, or in CHANNEL_NOT_ACQUIRED
with nothing after it, is a failure.

    scripts/channel_changes.py [--tvapp BUILD/tvapp/tvapp] [--changes 100]

Run it beside a load (stress-ng --cpu twice the cores) to see that a busy
host delays a picture and never loses it. Prints one line per failed change
and the figure at the end; exits 1 when a change failed, 2 when the set
could not be brought to 10.1. Long by nature: it is run by hand, not by the
test suite.
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from running_set import ACQUIRED, BOUND, CHANNEL_UP, NOT_ACQUIRED, STATE, arguments, has, viewing_10_1  # noqa: E402


def change(s):
    """One CH+: None when it ended with the picture, else why not; and its seconds."""
    key = s.type("cu")
    if s.wait_for(has(CHANNEL_UP), key) is None:
        return "the key was not taken", 0.0
    picture = s.wait_for(has(ACQUIRED), key)
    if picture is None:
        _, state = s.last(has(STATE))
        word = state.rsplit("= ", 1)[1] if state and "= " in state else "?"
        refused, _ = s.last(has(NOT_ACQUIRED))
        acquired, _ = s.last(has(ACQUIRED))
        took = time.monotonic() - s.started - key
        if refused is not None and refused >= key and (acquired is None or refused > acquired):
            return "ended in CHANNEL_NOT_ACQUIRED, acquisition word %s" % word, took
        return "no picture within %.0f s, acquisition word %s" % (BOUND, word), took
    return None, picture - key


def main():
    parser = arguments("run")
    parser.add_argument("--changes", type=int, default=100)
    a = parser.parse_args()
    with viewing_10_1(a, "vyr-changes-") as (s, why, folder):
        if not s:
            print(why)
            return 2
        if "videoPresent = TRUE" not in s.text() and "audioPresent = TRUE" not in s.text():
            print("the scan's preview found neither picture nor sound: 10.1 is not active, CH+ has nowhere to go")
            return 2
        started = time.monotonic()
        failed = 0
        took = []
        for n in range(a.changes):
            why, seconds = change(s)
            took.append(seconds)
            if why:
                failed += 1
                kept = "%s-change-%d.log" % (folder.rstrip("/"), n + 1)
                with open(kept, "w") as f:
                    f.write(s.text())
                print("change %d: %s (the set's output: %s)" % (n + 1, why, kept), flush=True)
        status = s.power_off()
        print("%d of %d channel changes ended with the picture (%.0f s; a change %.1f s median, %.1f s at most)"
              % (a.changes - failed, a.changes, time.monotonic() - started, statistics.median(took), max(took)))
        if status != 0:
            print("\"power\" ended the run with %s" % status)
            failed += 1
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
