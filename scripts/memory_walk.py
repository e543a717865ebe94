#!/usr/bin/env python3
"""The anonymous memory of the running set's two processes over a walk of
channel changes and menus.

A fresh board whose first-time setup is marked done is put on the tree's
broadcast and tuned to 10.1 (scripts/running_set.py). Each round is one
CH+ that ends with the picture (the middleware's CHANNEL_ACQUIRED after the
key), then MENU, DOWN twice and UP twice through the main page's rows (the
page opens on the row it last had), RIGHT into that category, LEFT back and
MENU again, each key once the one before has been taken. Every --every
rounds the Anonymous figure of /proc/PID/smaps_rollup of the first process
and of the GUI program's process (the first process's child) is printed; at
the end the growth of each a round over the walk's
later part (after --settle rounds), and the exit status of "power".

    scripts/memory_walk.py [--tvapp BUILD/tvapp/tvapp] [--minutes 30] [--rounds N] [--every 10]
                           [--settle 30] [--smaps DIR]

With --smaps DIR the GUI process's /proc/PID/smaps is copied to
DIR/smaps.<round> at each sample, to see which mapping grows. Exits 1 when a
round failed or "power" did not end the run with 0, 2 when the set could not
be brought to 10.1. Long by nature: it is run by hand, not by the test suite.
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from running_set import ACQUIRED, CHANNEL_UP, arguments, has, viewing_10_1  # noqa: E402

HIGHLIGHT = "MenuSystem detected highlight on"
MENU_KEY = "Menu key received by MenuSystem"
LEFT_KEY = "Left key received by MenuSystem"
ACTION = "MenuSystem detected action on"
DOWNS = 2  # the main page's rows walked down and back up a round


def anonymous_kb(pid):
    """The Anonymous figure (kB) of a process, or None when it has ended."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Anonymous:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def gui_process(leader):
    """The GUI program's process: the first process's child in its session."""
    out = subprocess.run(["ps", "-o", "pid=,ppid=", "-g", str(leader)], capture_output=True, text=True).stdout
    for row in out.splitlines():
        pid, ppid = (int(v) for v in row.split())
        if ppid == leader:
            return pid
    return None


def key(s, words, wanted):
    """Types `words` and waits for the line `wanted` after it: None, or why not."""
    after = s.type(words)
    return None if s.wait_for(has(wanted), after) is not None else "\"%s\" was not followed by \"%s\"" % (words, wanted)


def one_round(s):
    """One channel change and one menu walk: None, or why it failed."""
    after = s.type("cu")
    if s.wait_for(has(CHANNEL_UP), after) is None or s.wait_for(has(ACQUIRED), after) is None:
        return "CH+ did not end with the picture"
    steps = ([("m", HIGHLIGHT)] + [("d", HIGHLIGHT)] * DOWNS + [("u", HIGHLIGHT)] * DOWNS
             + [("r", ACTION), ("l", LEFT_KEY), ("m", MENU_KEY)])
    for words, wanted in steps:
        why = key(s, words, wanted)
        if why:
            return why
    return None


def slope(samples):
    """The least-squares growth a round (kB) of (round, kB) samples."""
    n = len(samples)
    if n < 2:
        return 0.0
    mx = sum(r for r, _ in samples) / n
    my = sum(k for _, k in samples) / n
    den = sum((r - mx) ** 2 for r, _ in samples)
    return sum((r - mx) * (k - my) for r, k in samples) / den if den else 0.0


def main():
    parser = arguments("rel")
    parser.add_argument("--minutes", type=float, default=30.0)
    parser.add_argument("--rounds", type=int, default=0, help="stop after this many rounds (0: by --minutes)")
    parser.add_argument("--every", type=int, default=10)
    parser.add_argument("--settle", type=int, default=30)
    parser.add_argument("--smaps", default="")
    a = parser.parse_args()
    with viewing_10_1(a, "vyr-memory-") as (s, why, folder):
        if not s:
            print(why)
            return 2
        first = s.proc.pid
        gui = gui_process(first)
        if gui is None:
            print("the GUI program runs in the first process: no child to watch")
            return 2
        print("first process %d, GUI process %d" % (first, gui), flush=True)
        if a.smaps:
            os.makedirs(a.smaps, exist_ok=True)
        started = time.monotonic()
        samples = {first: [], gui: []}
        failed = 0
        n = 0
        while True:
            if n % a.every == 0:
                row = []
                for pid in (first, gui):
                    kb = anonymous_kb(pid)
                    samples[pid].append((n, kb))
                    row.append("%s kB" % kb)
                if a.smaps:
                    shutil.copyfile("/proc/%d/smaps" % gui, os.path.join(a.smaps, "smaps.%d" % n))
                print("round %4d at %6.0f s: first %s, GUI %s" % (n, time.monotonic() - started, row[0], row[1]),
                      flush=True)
            if (a.rounds and n >= a.rounds) or (not a.rounds and time.monotonic() - started >= a.minutes * 60):
                break
            why = one_round(s)
            n += 1
            if why:
                failed += 1
                kept = "%s-round-%d.log" % (folder.rstrip("/"), n)
                with open(kept, "w") as f:
                    f.write(s.text())
                print("round %d: %s (the set's output: %s)" % (n, why, kept), flush=True)
                if failed >= 3:
                    break
        for name, pid in (("first", first), ("GUI", gui)):
            got = [(r, k) for r, k in samples[pid] if k is not None]
            late = [(r, k) for r, k in got if r >= a.settle]
            if got:
                print("%s process: %d to %d kB over %d rounds; after round %d %.3f kB a round (%d to %d kB)"
                      % (name, got[0][1], got[-1][1], got[-1][0], a.settle, slope(late),
                         late[0][1] if late else 0, late[-1][1] if late else 0))
        status = s.power_off()
        print("%d rounds in %.0f s, %d failed; \"power\" ended the run with %s"
              % (n, time.monotonic() - started, failed, status))
        return 1 if failed or status != 0 else 0


if __name__ == "__main__":
    sys.exit(main())
