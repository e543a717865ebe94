"""The running set driven from outside, for the scripts that time it, watch
it, change its channels or stress it (set_timing_bench.py, watching_cpu.py,
channel_changes.py, memory_walk.py, stick_chaos.py).

`Set` runs one tvapp and keeps each line of its output with the time it was
read from the pipe; `bring_to_10_1` makes a fresh board, marks its
first-time setup done and scans RF channel 2 of the tree's broadcast ("2"
and OK on the console), which tunes 10.1, the one channel of the stream
whose programme is on the air; `viewing_10_1` does so in a scratch folder
of its own and clears up after the script.
"""
import argparse
import contextlib
import os
import queue
import shutil
import signal
import subprocess
import tempfile
import threading
import time

BOUND = 180.0  # seconds any one step may take on a loaded host
ACQUIRED = "tvapp: middleware event 17 (12 bytes)"  # CHANNEL_ACQUIRED: the picture is on
NOT_ACQUIRED = "tvapp: middleware event 18 (16 bytes)"  # CHANNEL_NOT_ACQUIRED
CHANNEL_UP = "(APP:ActiveApp: key 36)"
STATE = "qe_process_acquiring_event: oldstate = "


class Set:
    """A running tvapp whose output lines (its standard error's too `with_stderr`) are kept with the time each was
    read."""

    def __init__(self, tvapp, args, with_stderr=False):
        self.lines = []  # (seconds since the start, line)
        self.fresh = queue.Queue()
        self.started = time.monotonic()
        self.proc = subprocess.Popen([tvapp] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT if with_stderr else subprocess.DEVNULL,
                                     start_new_session=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            line = raw.decode(errors="replace").rstrip("\n")
            entry = (time.monotonic() - self.started, line)
            self.lines.append(entry)
            self.fresh.put(entry)
        self.fresh.put(None)

    def wait_for(self, test, after=0.0):
        """The time of the first line read after `after` that passes `test`; None within the bound or at the end."""
        for t, line in list(self.lines):
            if t >= after and test(line):
                return t
        end = time.monotonic() + BOUND
        while True:
            try:
                entry = self.fresh.get(timeout=max(0.0, end - time.monotonic()))
            except queue.Empty:
                return None
            if entry is None:
                return None
            t, line = entry
            if t >= after and test(line):
                return t

    def last(self, test):
        """The time and text of the last line read that passes `test`, or (None, None)."""
        for t, line in reversed(list(self.lines)):
            if test(line):
                return t, line
        return None, None

    def text(self):
        return "".join(line + "\n" for _, line in list(self.lines))

    def type(self, words):
        """Types a line on the console; the time just before it was written (the set may answer before the write returns)."""
        stamp = time.monotonic() - self.started
        try:
            self.proc.stdin.write((words + "\n").encode())
            self.proc.stdin.flush()
        except BrokenPipeError:
            pass  # the set has ended: the waits after this see its end
        return stamp

    def power_off(self):
        """"power" on the console: the run's exit status, or None when it did not end."""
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


def arguments(build):
    """A parser of the options every running-set script takes: the tvapp (of `build`, e.g. "bench") and the antenna."""
    tree = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    parser = argparse.ArgumentParser()
    parser.add_argument("--tvapp", default=os.path.join(tree, "build", build, "tvapp", "tvapp"))
    parser.add_argument("--antenna", default=os.path.join(tree, "testdata", "ts", "atsc-av-psip.ts"))
    return parser


def has(text):
    return lambda line: text in line


def bring_to_10_1(tvapp, board, antenna):
    """(the set viewing 10.1 on a fresh `board`, None), or (None, why not)."""
    first = Set(tvapp, ["--board-root", board])
    try:
        if first.wait_for(has("picocom -b 115200 ")) is None or first.power_off() != 0:
            return None, "the first run did not start and end"
    finally:
        first.kill()
    with open(os.path.join(board, "mnt", "nvram", "APP_NVRAM.dat"), "w") as f:
        f.write("[SetupStep]=<9>\n[Language]=<1>\n")
    s = Set(tvapp, ["--board-root", board, "--antenna", antenna])
    steps = [(None, "(APP:ActiveApp: channel -2.-2 acquired)", "the set did not come up viewing"),
             ("2", "(APP:ActiveApp: key 12)", "the digit was not taken"),
             ("ok", ACQUIRED, "the scan of RF channel 2 did not end playing 10.1")]
    for words, wanted, why in steps:
        after = s.type(words) if words else 0.0
        if s.wait_for(has(wanted), after) is None:
            s.kill()
            return None, why
    return s, None


@contextlib.contextmanager
def viewing_10_1(a, prefix):
    """(the set viewing 10.1, None, its scratch folder) on a fresh board in a new folder named from `prefix`, or
    (None, why not, the folder); the set is killed and the folder removed at the end. `a`: the parsed arguments."""
    folder = tempfile.mkdtemp(prefix=prefix)
    s = None
    try:
        s, why = bring_to_10_1(a.tvapp, os.path.join(folder, "board"), a.antenna)
        yield s, why, folder
    finally:
        if s:
            s.kill()
        shutil.rmtree(folder, ignore_errors=True)
