#!/usr/bin/env python3
"""Types a line on the far end of the host board's factory port, as a person
does with picocom, and waits until the set has echoed it.

    factory_line.py FAR_END TEXT SECONDS

The factory port drops what comes before board control has opened it, so
the line is typed again until its echo (the characters and "\\r\\n") comes
back whole, each try waiting twice as long as the last (a slow echo is not
typed again). Answers 0 when it did within SECONDS, else 1."""
import os
import select
import sys
import time
import tty


def main():
    path, text, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    deadline = time.monotonic() + seconds
    want = (text + "\r\n").encode()
    fd = -1
    while fd < 0:
        try:
            fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        except OSError:
            if time.monotonic() > deadline:
                print(f"factory_line: {path} did not appear", file=sys.stderr)
                return 1
            time.sleep(0.05)
    tty.setraw(fd)
    # Each try waits twice as long as the last: a slow echo is not typed
    # again, since the line may already have been taken.
    wait = 2.0
    while time.monotonic() < deadline:
        os.write(fd, (text + "\r").encode())
        got = b""
        until = min(deadline, time.monotonic() + wait)
        wait *= 2
        # The echo may come with what the set prints next, in one read.
        while time.monotonic() < until and want not in got:
            ready, _, _ = select.select([fd], [], [], 0.02)
            if ready:
                got += os.read(fd, 256)
        if want in got:
            os.close(fd)
            return 0
        if got:
            # Part of a line was taken: end it, so the next try starts afresh.
            os.write(fd, b"\r")
            time.sleep(0.1)
    os.close(fd)
    print(f"factory_line: no echo of {text!r} on {path}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
