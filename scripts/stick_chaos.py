#!/usr/bin/env python3
"""Chaos runs of the running set with a camera's card pulled and plugged:
every `power` on the factory port must be taken at its first press.

Each run starts a fresh board (first-time setup marked done) on the tree's
broadcast with a FAT32 card of 10,000 small photos (copies of
testdata/jpeg/restarts.jpg in DCIM/100PHOTO) plugged in. For the run's
seconds it gets random remote keys (4-byte codes into the IR receiver's
FIFO <root>/dev/uirt0), random key words on the console and on the factory
port (<root>/host/ttyS2), a key every 50-400 ms, and the card is pulled and
plugged again ("pull 0" and "plug 0" into <root>/host/usb) every 0.5-3 s.
The run ends with one more pull or plug and, 0-1.5 s later, `power` on the
factory port: it is taken at its first press when its board event
("tvapp: event 1 {0, POWER}") comes within a second and no key was dropped
meanwhile; the set must then end with 0, with no sanitizer report.

    scripts/stick_chaos.py [--tvapp BUILD/tvapp/tvapp] [--runs 20] [--seconds 90] [--files 10000] [--seed N]
                           [--no-stick]

Per run it prints when power was taken and the run ended, the keys board
control dropped ("BCM_DispatchKey: Unable to get mutex", each shown with
the lines before it), its other entries' mutex time-outs, sanitizer
reports, the longest
wait of a remote code for the IR thread's read, and the pulled card's
notices (the board's media event 12 with status 4) after each pull (a key
dropped elsewhere in the run is shown, not failed: the set drops a key
whose dispatch waits 50 ms, by design, and three sources typing at once
make that likelier). Exits 1 when a run failed, 2 when the card could not be made. Long by nature: run
by hand (several at once with other seeds), not by the test suite.
"""
import os
import random
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from running_set import BOUND, Set, arguments, has  # noqa: E402

POWER_TAKEN = "tvapp: event 1 {0, POWER}"
DROPPED = "BCM_DispatchKey: Unable to get mutex"
BUSY = "Unable to get mutex"  # board control's other entries that gave up on a mutex (not keys)
SANITIZER = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "WARNING: ThreadSanitizer")
SCANCODE = "HOSTLINK: Scancode["
PULLED = "pulled from SCSI host 0"
REMOVED = "tvapp: event 12 {1, "  # ... ", 4, \"/mnt/sda1\"}": the pulled card's media event
GUI_UP = "picocom -b 115200 "

# The remote's command bytes, but POWER (0xD0) and the switch code (0x40).
IR_CODES = [0x00, 0x08, 0x10, 0x20, 0x28, 0x30, 0x38, 0x42, 0x48, 0x50, 0x52, 0x58, 0x60, 0x62, 0x70, 0x78, 0x82,
            0x88, 0x8A, 0x90, 0x92, 0x98, 0xA0, 0xA2, 0xA8, 0xB0, 0xB8, 0xC2, 0xCA, 0xD2, 0xE0, 0xE2, 0xF8]
# Key words of the console and the factory port, but power, quit and the factory menu.
WORDS = ["u", "d", "l", "r", "ok", "m", "i", "g", "c", "vu", "vd", "mute", "cu", "cd", "photo", "music", "tv", "in",
         "last", "pic", "a", "cc", "kf", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"]


def make_card(image, files):
    """A FAT32 stick image of `files` photos in DCIM/100PHOTO; None, or what failed."""
    tree = image + ".tree"
    photo = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testdata", "jpeg", "restarts.jpg"),
                 "rb").read()
    folder = os.path.join(tree, "DCIM", "100PHOTO")
    os.makedirs(folder)
    for i in range(files):
        with open(os.path.join(folder, "P%05d.JPG" % i), "wb") as f:
            f.write(photo)
    mib = 40 + files * ((len(photo) + 511) // 512 * 512 + 32) // (1 << 20) * 5 // 4
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    steps = [["truncate", "-s", "%dM" % mib, image],
             ["sfdisk", "-q", image],
             ["mkfs.vfat", "-F", "32", "--offset", "2048", image, str((mib - 2) * 1024)],
             ["mcopy", "-s", "-i", "%s@@%d" % (image, 2048 * 512)] + sorted(
                 os.path.join(tree, n) for n in os.listdir(tree)) + ["::/"]]
    try:
        for step in steps:
            r = subprocess.run(step, input=b"start=2048, type=0c\n" if step[0] == "sfdisk" else None,
                               capture_output=True, env=env)
            if r.returncode != 0:
                return "%s: %s" % (" ".join(step[:3]), r.stderr.decode(errors="replace").strip())
    finally:
        shutil.rmtree(tree, ignore_errors=True)
    return None


class FactoryPort:
    """The far end of the factory port, raw, its echo read away on a thread of its own."""

    def __init__(self, path):
        end = time.monotonic() + BOUND
        self.fd = -1
        while self.fd < 0:
            try:
                self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
            except OSError:
                if time.monotonic() > end:
                    raise
                time.sleep(0.05)
        tty.setraw(self.fd)
        self.open = True
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        while self.open:
            try:
                ready, _, _ = select.select([self.fd], [], [], 0.1)
                if ready:
                    os.read(self.fd, 4096)
            except OSError:
                return

    def type(self, words):
        os.write(self.fd, (words + "\r").encode())

    def close(self):
        self.open = False


def ir_key(board, command):
    code = 0x00FF0000 | command << 8 | (~command & 0xFF)
    try:
        fd = os.open(os.path.join(board, "dev", "uirt0"), os.O_WRONLY | os.O_NONBLOCK)
    except OSError:
        return False
    try:
        return os.write(fd, code.to_bytes(4, "little")) == 4
    except OSError:
        return False
    finally:
        os.close(fd)


def usb_line(board, line):
    with open(os.path.join(board, "host", "usb"), "w") as f:
        f.write(line + "\n")


def one_run(a, card, folder, rng):
    """The run's figures (a dict) and its failures (a list of texts)."""
    board = os.path.join(folder, "board")
    first = Set(a.tvapp, ["--board-root", board])
    try:
        if first.wait_for(has(GUI_UP)) is None or first.power_off() != 0:
            return {}, ["the first run of the board did not start and end"]
    finally:
        first.kill()
    with open(os.path.join(board, "mnt", "nvram", "APP_NVRAM.dat"), "w") as f:
        f.write("[SetupStep]=<9>\n[Language]=<1>\n")
    s = Set(a.tvapp, ["--board-root", board, "--antenna", a.antenna, "--usb", card], with_stderr=True)
    port = None
    try:
        if s.wait_for(has(GUI_UP)) is None:
            return {}, ["the set did not come up"]
        port = FactoryPort(os.path.join(board, "host", "ttyS2"))
        start = time.monotonic()
        plugged = True
        next_stick = start + rng.uniform(0.5, 3.0)
        ir_sent = []  # the set's clock when each remote code went, and the code
        pulls, plugs = [], []
        while time.monotonic() - start < a.seconds:
            now = time.monotonic()
            if now >= next_stick and not a.no_stick:
                usb_line(board, "pull 0" if plugged else "plug 0")
                (pulls if plugged else plugs).append(now - s.started)
                plugged = not plugged
                next_stick = now + rng.uniform(0.5, 3.0)
            kind = rng.randrange(3)
            if kind == 0:
                command = rng.choice(IR_CODES)
                if ir_key(board, command):
                    ir_sent.append((time.monotonic() - s.started, command))
            elif kind == 1:
                s.type(rng.choice(WORDS))
            else:
                port.type(rng.choice(WORDS))
            time.sleep(rng.uniform(0.05, 0.4))  # the chaos's pace
        # The end: the card pulled or plugged once more, then power a moment later.
        if not a.no_stick:
            usb_line(board, "pull 0" if plugged else "plug 0")
            (pulls if plugged else plugs).append(time.monotonic() - s.started)
        time.sleep(rng.uniform(0.0, 1.5))  # the chaos's pace
        typed = time.monotonic() - s.started
        port.type("power")
        taken = s.wait_for(has(POWER_TAKEN), typed)
        try:
            status = s.proc.wait(BOUND)
        except subprocess.TimeoutExpired:
            status = None
        ended = time.monotonic() - s.started
    finally:
        if port:
            port.close()
        s.kill()
    lines = list(s.lines)
    figures = {
        "power_taken_ms": None if taken is None else round((taken - typed) * 1000),
        "ended_after_power_ms": round((ended - typed) * 1000),
        "status": status,
        "dropped_keys": sum(1 for _, line in lines if DROPPED in line),
        "other_mutex_timeouts": sum(1 for _, line in lines if BUSY in line and DROPPED not in line),
        "sanitizer": sum(1 for _, line in lines if any(w in line for w in SANITIZER)),
        "pulls": len(pulls),
    }
    # A remote code read: its scancode line before the next code went (the IR thread drops, by design, a code that
    # came within 5 ms of the start of its read: those count as unread).
    read_waits, unread = [], 0
    for i, (t, command) in enumerate(ir_sent):
        until = ir_sent[i + 1][0] if i + 1 < len(ir_sent) else ended
        mark = "%s0x00FF%02X%02X]" % (SCANCODE, command, ~command & 0xFF)
        read = next((c for c, line in lines if t <= c <= until and mark in line), None)
        if read is None:
            unread += 1
        else:
            read_waits.append(read - t)
    figures["ir_codes"] = len(ir_sent)
    figures["ir_unread"] = unread
    figures["longest_ir_read_ms"] = round(max(read_waits) * 1000) if read_waits else None
    # The pulled card's notice: its removal event before the card goes back in (a card pulled while its mount still
    # copied was not shown yet, and gets its notice once the copy ends).
    removals = [t for t, line in lines if line.startswith(REMOVED) and line.endswith(', 4, "/mnt/sda1"}')]
    notices = []
    for t in pulls:
        back = next((p for p in plugs if p > t), ended)
        later = next((r for r in removals if t <= r <= back), None)
        if later is not None:
            notices.append(later - t)
    figures["notices"] = len(notices)
    figures["notice_ms_max"] = round(max(notices) * 1000) if notices else None
    failures = []
    if taken is None or taken - typed > 1.0 or any(DROPPED in line for t, line in lines if typed <= t <= taken):
        failures.append("power not taken at its first press")
    if figures["dropped_keys"]:
        for i, (t, line) in enumerate(lines):
            if DROPPED in line:
                for t2, before in lines[max(0, i - 4):i + 1]:
                    print("    %9.3f %s" % (t2, before))
    if status != 0:
        failures.append("the run ended with %s" % status)
    if figures["sanitizer"]:
        failures.append("%d sanitizer lines" % figures["sanitizer"])
        for _, line in lines:
            if any(w in line for w in SANITIZER):
                print("    " + line)
    return figures, failures


def main():
    parser = arguments("bench")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--seconds", type=float, default=90.0)
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--no-stick", action="store_true", help="the card stays in: the keys' chaos alone")
    a = parser.parse_args()
    rng = random.Random(a.seed)
    scratch = tempfile.mkdtemp(prefix="stick-chaos-")
    failed = 0
    try:
        card = os.path.join(scratch, "card.img")
        why = make_card(card, a.files)
        if why:
            print("stick_chaos: the card could not be made: " + why)
            return 2
        for run in range(a.runs):
            folder = os.path.join(scratch, "run%d" % run)
            os.makedirs(folder)
            figures, failures = one_run(a, card, folder, rng)
            shutil.rmtree(folder, ignore_errors=True)
            print("run %d (seed %d): %s%s" % (run, a.seed, " ".join("%s=%s" % kv for kv in figures.items()),
                                              "" if not failures else " FAILED: " + "; ".join(failures)), flush=True)
            failed += 1 if failures else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d of %d runs: power taken at its first press, the run ended with 0, no sanitizer report" %
          (a.runs - failed, a.runs))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
