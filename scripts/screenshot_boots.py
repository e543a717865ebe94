#!/usr/bin/env python3
"""Boots the set again and again with SIGUSR1 (a screenshot) at random
moments of its start-up, the GUI program's fork among them, and checks that
every boot reaches the factory port, that a screenshot asked for afterwards
comes, that none fails to be written and that "power" on the console ends
the run with 0.

    scripts/screenshot_boots.py [--tvapp BUILD/tvapp/tvapp] [--boots 200] [--side-by-side 4]

Prints one line per failed boot and the figure at the end; exits 1 when a
boot failed. Long by nature: it is run by hand, not by the test suite.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

BOUND = 180.0  # seconds any one step of a boot may take on a loaded host


def wait_for(path, proc, text, times=1):
    end = time.monotonic() + BOUND
    while time.monotonic() < end:
        with open(path, errors="replace") as f:
            if f.read().count(text) >= times:
                return True
        if proc.poll() is not None:
            return False
        time.sleep(0.05)
    return False


def count(path, text):
    with open(path, errors="replace") as f:
        return f.read().count(text)


def boot(tvapp, n):
    folder = tempfile.mkdtemp(prefix="vyr-boots-")
    out_path = os.path.join(folder, "out")
    shot = os.path.join(folder, "shot.png")
    rng = random.Random(n)
    try:
        with open(out_path, "w") as out:
            proc = subprocess.Popen([tvapp, "--board-root", os.path.join(folder, "board"), "--screenshot", shot],
                                    stdin=subprocess.PIPE, stdout=out, stderr=subprocess.DEVNULL,
                                    start_new_session=True)
        try:
            if not wait_for(out_path, proc, "@$ BCM:#### Constructor #### $@"):
                return "no board control start"
            up = threading.Event()
            signals = 0

            def ask():
                nonlocal signals
                while not up.is_set() and proc.poll() is None:
                    proc.send_signal(signal.SIGUSR1)
                    signals += 1
                    time.sleep(rng.uniform(0, 0.02))

            asker = threading.Thread(target=ask)
            asker.start()
            came = wait_for(out_path, proc, "picocom -b 115200 ")
            up.set()
            asker.join()
            if not came:
                return "never reached the factory port (%d signals)" % signals
            written = "tvapp: screenshot written to " + shot + "\n"
            before = count(out_path, written)
            proc.send_signal(signal.SIGUSR1)
            if not wait_for(out_path, proc, written, before + 1):
                return "no screenshot after start-up"
            proc.stdin.write(b"power\n")
            proc.stdin.flush()
            try:
                status = proc.wait(BOUND)
            except subprocess.TimeoutExpired:
                return "\"power\" did not end the run"
            if status != 0:
                return "ended with %d" % status
            if count(out_path, "tvapp: cannot write the screenshot"):
                return "a screenshot could not be written"
            return None
        finally:
            # The run's own process group: the set's child too, should it be wedged.
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--tvapp", default=os.path.join(here, "..", "build", "run", "tvapp", "tvapp"))
    parser.add_argument("--boots", type=int, default=200)
    parser.add_argument("--side-by-side", type=int, default=4)
    a = parser.parse_args()
    started = time.monotonic()
    failed = 0
    with ThreadPoolExecutor(a.side_by_side) as pool:
        for n, why in enumerate(pool.map(lambda n: boot(a.tvapp, n), range(a.boots))):
            if why:
                failed += 1
                print("boot %d: %s" % (n, why), flush=True)
    print("%d of %d boots with SIGUSR1 through start-up ended well (%.0f s)" %
          (a.boots - failed, a.boots, time.monotonic() - started))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
