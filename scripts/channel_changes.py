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
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

BOUND = 180.0  # seconds any one step may take on a loaded host
ACQUIRED = "tvapp: middleware event 17 (12 bytes)\n"
NOT_ACQUIRED = "tvapp: middleware event 18 (16 bytes)\n"
CHANNEL_UP = "(APP:ActiveApp: key 36)\n"
STATE = "qe_process_acquiring_event: oldstate = "


class Set:
    def __init__(self, tvapp, args, folder, name):
        self.path = os.path.join(folder, name)
        with open(self.path, "w") as out:
            self.proc = subprocess.Popen([tvapp] + args, stdin=subprocess.PIPE, stdout=out,
                                         stderr=subprocess.DEVNULL, start_new_session=True)

    def text(self):
        with open(self.path, errors="replace") as f:
            return f.read()

    def count(self, what):
        return self.text().count(what)

    def wait_for(self, what, times=1):
        end = time.monotonic() + BOUND
        while time.monotonic() < end:
            if self.count(what) >= times:
                return True
            if self.proc.poll() is not None:
                return False
            time.sleep(0.02)
        return False

    def type(self, words):
        self.proc.stdin.write((words + "\n").encode())
        self.proc.stdin.flush()

    def power_off(self):
        self.type("power")
        try:
            return self.proc.wait(BOUND)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()


def change(s):
    """One CH+: None when it ended with the picture, else why not; and its seconds."""
    acquired, keys = s.count(ACQUIRED), s.count(CHANNEL_UP)
    started = time.monotonic()
    s.type("cu")
    if not s.wait_for(CHANNEL_UP, keys + 1):
        return "the key was not taken", 0.0
    if not s.wait_for(ACQUIRED, acquired + 1):
        after = s.text()
        word = after.rsplit(STATE, 1)[1].split("\n", 1)[0] if STATE in after else "?"
        if after.rfind(NOT_ACQUIRED) > after.rfind(ACQUIRED):
            return "ended in CHANNEL_NOT_ACQUIRED, acquisition word %s" % word, time.monotonic() - started
        return "no picture within %.0f s, acquisition word %s" % (BOUND, word), time.monotonic() - started
    return None, time.monotonic() - started


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--tvapp", default=os.path.join(here, "..", "build", "run", "tvapp", "tvapp"))
    parser.add_argument("--antenna", default=os.path.join(here, "..", "testdata", "ts", "atsc-av-psip.ts"))
    parser.add_argument("--changes", type=int, default=100)
    a = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="vyr-changes-")
    board = os.path.join(folder, "board")
    try:
        # The board root made by a first run, its setup then marked done.
        first = Set(a.tvapp, ["--board-root", board], folder, "first")
        try:
            if not first.wait_for("picocom -b 115200 ") or first.power_off() != 0:
                print("the first run did not start and end")
                return 2
        finally:
            first.kill()
        with open(os.path.join(board, "mnt", "nvram", "APP_NVRAM.dat"), "w") as f:
            f.write("[SetupStep]=<9>\n[Language]=<1>\n")
        s = Set(a.tvapp, ["--board-root", board, "--antenna", a.antenna], folder, "out")
        try:
            if not s.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n"):
                print("the set did not come up viewing")
                return 2
            s.type("2")
            if not s.wait_for("(APP:ActiveApp: key 12)\n"):
                print("the digit was not taken")
                return 2
            s.type("ok")
            if not s.wait_for(ACQUIRED):
                print("the scan of RF channel 2 did not end playing 10.1")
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
                    shutil.copyfile(s.path, kept)
                    print("change %d: %s (the set's output: %s)" % (n + 1, why, kept), flush=True)
            status = s.power_off()
            print("%d of %d channel changes ended with the picture (%.0f s; a change %.1f s median, %.1f s at most)"
                  % (a.changes - failed, a.changes, time.monotonic() - started, statistics.median(took), max(took)))
            if status != 0:
                print("\"power\" ended the run with %s" % status)
                failed += 1
            return 1 if failed else 0
        finally:
            s.kill()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
