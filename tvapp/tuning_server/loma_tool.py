#!/usr/bin/env python3
"""The tuning tool's side of the LOMA protocol: builds request frames, sends
them to the set over UDP, TCP or the serial line and reads the replies.

    loma_tool.py [--host ADDRESS] [--udp PORT] [--tcp PORT] [--serial PATH]

reads commands on its standard input, one per line, and answers each with
one line on its standard output:

    TRANSPORT call NAME FLAG [count=N] PARAM...   a call; the reply
    TRANSPORT control SUBCODE VALUE [NAME [HANDLE]]
    TRANSPORT connect HOST                    the connect-callback request
    TRANSPORT raw HEX                         bytes as they are; no reply read
    TRANSPORT part K call ...                 the first K bytes of a call frame
    TRANSPORT rest                            the rest of it, and its reply
    TRANSPORT twice call ...                  a call frame twice in one write,
                                              and both replies ("A | B")
    TRANSPORT reply [BYTES]                   one reply (TCP: BYTES of it)
    TRANSPORT sendfile NAME PATH OPCODE       a tuning-data file by opcodes
                                              20, OPCODE (21 or 22) per
                                              package of 4096 bytes, 23
    TRANSPORT fuzz SEED COUNT WORK            a flood of random and zzuf-flipped
                                              frames (WORK: a scratch folder)
    udp empty                                 an empty datagram
    tcp open | tcp close K | tcp connect?     another connection; close the
                                              K-th (0 the oldest); whether
                                              new ones are still taken after
                                              the time-out ("connected",
                                              "refused")
    tcp eof? K                                whether the server closed the
                                              K-th connection ("closed", "open")
    tcp reset                                 the current connection reset
                                              (closed with lingering off)
    quit

TRANSPORT is udp, tcp or serial. A PARAM is POSITION:KIND:VALUES with KIND
v (by value, one word), v8 (by value, two words), f (a float, type 5),
h (by value, marked returned), r (by reference and returned), R (by
reference only) or x (the raw
VALUES as hex bytes, by value), s (VALUES as a NUL-terminated string, by
reference and returned) and VALUES words separated by commas (0x for
hex), or @FILE for a file's bytes. In a NAME, "~" stands for a space;
"count=N" sets the count field, "cut=N" sends only the first N bytes. A reply line reads
"bytes=N status=S result=R length=L words=W,W,..." (the words after the
header, in hex), or "none" when nothing came within the time-out (60 s)."""
import os
import random
import select
import socket
import struct
import subprocess
import sys
import time

MAGIC = 0x5A5AA5A5
HEADER = 96
FRAME = 20480
BY_REF = 1 << 14
RETURNED = 1 << 15
# The longest wait for an answer: a loaded host may be slow to serve, and
# a wait that ends early only when something is missing costs nothing.
TIMEOUT = 60.0

NAMES = [b"DTT_Initialize", b"DTT_SetParameter", b"DTT_GetParameter", b"DTT_GetVersion", b"DTT_ToggleDebugMsg",
         b"DTT_SetPara256", b"DTT_GetPara256", b"DTT_SetPara1024", b"DTT_GetPara1024", b"DTT_SetPara4096",
         b"DTT_GetPara4096"]
GETS = [b"DTT_GetParameter", b"DTT_GetPara256", b"DTT_GetPara1024", b"DTT_GetPara4096"]


# ---- Frames --------------------------------------------------------------------------------------

def param(position, data, flags=0):
    return struct.pack("<II", (position << 16) | flags, len(data)) + data


def header(request, name=b"", flag=0, value=0, subcode=0, count=0, length=HEADER, status=0, magic=MAGIC):
    return struct.pack("<IIIi64sIIII", magic, length, request, status, name[:64], flag, value, subcode, count)


def call_frame(name, params, flag=1, count=None):
    body = b"".join(params)
    n = len(params) if count is None else count
    return header(2, name, flag=flag, count=n, length=HEADER + len(body)) + body


def words(text):
    return [int(w, 0) & 0xFFFFFFFF for w in text.split(",") if w != ""]


def parse_param(text):
    position, kind, values = text.split(":", 2)
    position = int(position, 0)
    if values.startswith("@"):
        with open(values[1:], "rb") as f:
            data = f.read()
    elif kind == "x":
        data = bytes.fromhex(values)
    elif kind == "f":
        data = struct.pack("<f", float(values))
    elif kind == "s":
        data = values.encode() + b"\0"
        data += bytes((-len(data)) % 4)
    else:
        data = b"".join(struct.pack("<I", w) for w in words(values))
    flags = {"v": 0, "v8": 0, "x": 0, "f": 5, "h": RETURNED, "r": BY_REF | RETURNED, "R": BY_REF,
             "s": BY_REF | RETURNED}[kind]
    return param(position, data, flags)


def describe(reply):
    if reply is None:
        return "none"
    if len(reply) < 16:
        return "bytes=%d short=%s" % (len(reply), reply.hex())
    padded = reply + bytes(max(0, HEADER - len(reply)))
    _, length, _, status = struct.unpack_from("<IIIi", padded, 0)
    result = struct.unpack_from("<i", padded, 84)[0]
    tail = reply[HEADER:]
    tail += bytes((-len(tail)) % 4)
    ws = ",".join("0x%x" % struct.unpack_from("<I", tail, k)[0] for k in range(0, len(tail), 4))
    return "bytes=%d status=%d result=%d length=%d words=%s" % (len(reply), status, result, length, ws)


# ---- What the server makes of a frame (to keep a flood in step) ----------------------------------------

def word(b, offset):
    return struct.unpack_from("<I", b, offset)[0] if offset + 4 <= len(b) else 0


def tcp_frame_size(b):
    """The size of the TCP frame `b` starts with, 0 while incomplete, -1
    when `b` cannot start a frame (the server then ends the connection)."""
    if b[:4] != struct.pack("<I", MAGIC)[:len(b[:4])]:
        return -1
    if len(b) < 8:
        return 0
    length = word(b, 4)
    if length < HEADER or length > FRAME:
        return -1
    if len(b) < length:
        return 0
    count = word(b, 92)
    if word(b, 8) == 2 and count <= 10:
        at = HEADER
        for _ in range(count):
            if at + 8 > length:
                return -1
            at += 8 + word(b, at + 4)
            if at > length:
                return -1
    return length


def tcp_frames(data):
    """What the server makes of `data` on one connection, the last frame
    completed with zero bytes: the frames it runs, the bytes to send for
    them, and whether it then ends the connection (the bytes sent stop
    where the server sees that they are no frame)."""
    out, sent = [], b""
    while data:
        n = tcp_frame_size(data)
        if n == 0:
            data += bytes((8 if len(data) < 8 else word(data, 4)) - len(data))
            continue
        if n < 0:
            cut = next(k for k in (1, 2, 3, 4, 8, len(data)) if tcp_frame_size(data[:k]) < 0)
            return out, sent + data[:cut], True
        out.append(data[:n])
        sent += data[:n]
        data = data[n:]
    return out, sent, False


def arguments(frame, size):
    """The argument words the server builds for a call frame, with
    whether each is by reference; None when it refuses the frame."""
    count = word(frame, 92)
    if count > 10:
        return None
    params, at = [], HEADER
    for _ in range(count):
        if at + 8 > size:
            return None
        flags, n = word(frame, at), word(frame, at + 4)
        if at + 8 + n > size or (flags & BY_REF and n > 4096 * 4):
            return None
        params.append((flags, frame[at + 8:at + 8 + n]))
        at += 8 + n
    out = []
    for pos in range(count):
        for flags, data in params:
            if flags >> 16 != pos:
                continue
            ref = bool(flags & BY_REF)
            if ref:
                out.append((None, True, data))
            else:
                data4 = data + bytes(8)
                out.append((struct.unpack_from("<I", data4, 0)[0], False, data))
                if len(data) == 8:
                    out.append((struct.unpack_from("<I", data4, 4)[0], False, data))
            break
    return out if len(out) <= 10 else None


def changes_the_set(frame, size):
    """Whether a frame could change registers, files or the server itself:
    such frames are kept out of a flood (the flood then proves that nothing
    else does)."""
    request = word(frame, 8)
    if request == 4:
        return word(frame, 88) in (0, 1, 2)  # stop, verbose, recording
    if request != 2:
        return False
    name = frame[16:80].split(b"\0", 1)[0]
    if name.startswith(b"callbackfunctionaddress"):
        return True
    if name not in NAMES:
        return False
    if name == b"DTT_GetVersion" or name == b"DTT_Initialize":
        return False
    if name not in GETS:
        return True
    args = arguments(frame, size)
    if args is None:
        return False
    module = args[1][0] if len(args) > 1 else 0
    opcode = args[3][0] if len(args) > 3 else 0
    if module != 29:
        return False
    # Of "other", only the gets that read: a register field of the panel
    # bits (other registers may change when read), the file index, files.
    if opcode == 12:
        values = args[5][2] if len(args) > 5 and args[5][1] else b""
        return len(values) < 4 or struct.unpack_from("<I", values, 0)[0] not in (0x1758, 0x176C, 0x954, 0x179C)
    return opcode not in (15, 24, 25)


def answered_on_serial(x):
    """Whether the server writes a reply for a frame it took: a call it
    carried out with a return flag of 0 has a reply length of 0."""
    if word(x, 8) != 2 or word(x, 80) != 0 or word(x, 92) > 10:
        return True
    return x[16:80].split(b"\0", 1)[0] not in NAMES or arguments(x, len(x)) is None


class SerialReader:
    """The server's serial reader, byte by byte: which frames it takes."""

    def __init__(self):
        self.buf = b""
        self.length = 0

    def feed(self, data):
        frames = []
        for b in data:
            if not self.buf:
                if b == 0xA5:
                    self.buf = bytes([b])
                continue
            self.buf += bytes([b])
            if len(self.buf) == 8:
                magic, self.length = struct.unpack_from("<II", self.buf, 0)
                if magic != MAGIC or self.length < HEADER or self.length > FRAME:
                    self.buf = b""
                    continue
            if len(self.buf) >= 8 and len(self.buf) == self.length:
                frames.append(self.buf)
                self.buf = b""
        return frames

    def missing(self):
        if not self.buf:
            return 0
        if len(self.buf) < 8:
            return 8 - len(self.buf)
        return self.length - len(self.buf)


# ---- Transports --------------------------------------------------------------------------------

class Udp:
    def __init__(self, host, port):
        self.address = (host, port)
        self.s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)

    def send(self, frame):
        self.s.sendto(frame, self.address)

    def reply(self, size=None, timeout=TIMEOUT):
        ready, _, _ = select.select([self.s], [], [], timeout)
        if not ready:
            return None
        data, _ = self.s.recvfrom(65536)
        return data


class Tcp:
    def __init__(self, host, port):
        self.address = (host, port)
        self.conns = []

    def open(self):
        c = socket.create_connection(self.address, timeout=TIMEOUT)
        c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.conns.append(c)
        return c

    def current(self):
        if not self.conns:
            self.open()
        return self.conns[-1]

    def send(self, frame):
        self.current().sendall(frame)

    def reply(self, size, timeout=TIMEOUT):
        c = self.current()
        got = b""
        end = time.monotonic() + timeout
        while len(got) < size:
            left = end - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([c], [], [], left)
            if not ready:
                break
            try:
                chunk = c.recv(size - len(got))
            except ConnectionResetError:  # the server ended the connection
                break
            if not chunk:
                break
            got += chunk
        return got if got else None

    def close(self, k):
        c = self.conns.pop(k)
        c.close()

    def closed_by_peer(self, k):
        c = self.conns[k]
        ready, _, _ = select.select([c], [], [], TIMEOUT)
        if not ready:
            return False
        try:
            return c.recv(1, socket.MSG_PEEK) == b""
        except ConnectionResetError:
            return True

    def reset(self):
        c = self.conns.pop()
        c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        c.close()

    def connectable(self):
        """Whether new connections are still taken: a server that is ending
        closes its listener a moment after its last reply, so this tries
        again until one is refused or the time-out has passed."""
        end = time.monotonic() + TIMEOUT
        while True:
            try:
                c = socket.create_connection(self.address, timeout=TIMEOUT)
            except OSError:
                return False
            c.close()
            if time.monotonic() >= end:
                return True
            time.sleep(0.05)


class Serial:
    def __init__(self, path):
        import serial  # python3-serial
        self.port = serial.Serial(path, 115200, bytesize=8, parity="N", stopbits=1, timeout=0)
        self.pending = b""

    def send(self, frame):
        self.port.write(frame)
        self.port.flush()

    def reply(self, size=None, timeout=TIMEOUT):
        """One reply: its magic, its length, then that many bytes."""
        end = time.monotonic() + timeout
        while True:
            k = self.pending.find(struct.pack("<I", MAGIC))
            if k >= 0 and len(self.pending) >= k + 8:
                length = word(self.pending, k + 4)
                if len(self.pending) >= k + length:
                    frame = self.pending[k:k + length]
                    self.pending = self.pending[k + length:]
                    return frame
            left = end - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.port.fileno()], [], [], left)
            if ready:
                self.pending += os.read(self.port.fileno(), 65536)


# ---- The flood -----------------------------------------------------------------------------------------

def seeds():
    """Well-formed frames that change nothing, the flood's starting points."""
    reg = [param(k, struct.pack("<I", v)) for k, v in enumerate([0, 29, 0, 12, 4])]
    return [
        call_frame(b"DTT_GetVersion", []),
        call_frame(b"DTT_GetParameter", [param(5, struct.pack("<4I", 0x1758, 4, 2, 0), BY_REF | RETURNED)] + reg),
        call_frame(b"DTT_GetParameter", [param(5, bytes(8), BY_REF | RETURNED)] +
                   [param(k, struct.pack("<I", v)) for k, v in enumerate([0, 3, 1, 2, 1])]),
        call_frame(b"DTT_GetParameter", [param(5, bytes(8), BY_REF | RETURNED)] +
                   [param(k, struct.pack("<I", v)) for k, v in enumerate([0, 2, 1, 1, 2])]),
        call_frame(b"DTT_GetPara256", [param(5, bytes(88), BY_REF | RETURNED)] +
                   [param(k, struct.pack("<I", v)) for k, v in enumerate([0, 3, 1, 1, 22])]),
        header(4, flag=0x1234, value=7, subcode=3),
        header(3, b"127.0.0.1"),
        call_frame(b"DTT_Unknown", [param(0, b"\1\0\0\0")]),
    ]


def flipped(frames, seed, ratio):
    blob = b"".join(frames)
    out = subprocess.run(["zzuf", "-s", str(seed), "-r", ratio], input=blob, stdout=subprocess.PIPE,
                         check=True).stdout
    result, at = [], 0
    for f in frames:
        result.append(out[at:at + len(f)])
        at += len(f)
    return result


def flood_frames(seed, count, work):
    rng = random.Random(seed)
    base = seeds()
    frames = []
    while len(frames) < count:
        kind = rng.choice([0, 0, 1, 1, 1, 2, 2, 2, 2, 2])
        if kind == 0:
            frames.append(bytes(rng.randrange(256) for _ in range(rng.randrange(1, 400))))
        elif kind == 1:
            # A header that names a function, with random parameters.
            params = [param(rng.randrange(12), bytes(rng.randrange(256) for _ in range(4 * rng.randrange(0, 6))),
                            rng.choice([0, BY_REF, BY_REF | RETURNED, RETURNED, 5]))
                      for _ in range(rng.randrange(0, 12))]
            name = rng.choice(NAMES + [b"DTT_HWLAPI_LUT_END", b"x"])
            f = call_frame(name, params, flag=rng.randrange(2), count=rng.choice([len(params), rng.randrange(16)]))
            frames.append(f)
        else:
            frames.append(rng.choice(base))
    return flipped(frames, seed, rng.choice(["0.002", "0.005", "0.01"]))


class Verdict:
    def __init__(self):
        self.frames = 0
        self.replies = 0
        self.ended = 0
        self.skipped = 0
        self.statuses = {0: 0, -1: 0, -6: 0}
        self.bad = []

    def status(self, reply):
        if reply and len(reply) >= 16:
            s = struct.unpack_from("<i", reply, 12)[0]
            if s in self.statuses:
                self.statuses[s] += 1
            else:
                self.bad.append("status %d" % s)

    def check(self, reply, sent, serial=False):
        self.replies += 1
        if reply is None:
            self.bad.append("no reply to %s" % sent[:16].hex())
            return
        if len(reply) > len(sent):
            self.bad.append("reply of %d bytes to %d" % (len(reply), len(sent)))
        self.status(reply)
        if serial and word(reply, 0) != MAGIC:
            self.bad.append("serial reply without its magic")

    def line(self):
        return "frames=%d replies=%d ended=%d skipped=%d done=%d failed=%d many=%d bad=%d%s" % (
            self.frames, self.replies, self.ended, self.skipped, self.statuses[0], self.statuses[-1], self.statuses[-6],
            len(self.bad), (" first=" + self.bad[0]) if self.bad else "")


def probe():
    return call_frame(b"DTT_GetVersion", [])


def is_probe_reply(reply):
    return reply is not None and len(reply) >= 96 and reply[16:31] == b"DTT_GetVersion\0" and word(reply, 12) == 0


def fuzz_udp(t, frames, v):
    for f in frames:
        if not f or changes_the_set(f, len(f)):
            v.skipped += 1
            continue
        v.frames += 1
        t.send(f)
        reply = t.reply(timeout=TIMEOUT)
        if reply is None:
            v.bad.append("no reply to %s" % f[:16].hex())
            continue
        # Flag 0: an empty datagram; else at most what was sent.
        v.replies += 1
        if len(reply) > len(f):
            v.bad.append("reply of %d bytes to %d" % (len(reply), len(f)))
        v.status(reply)


def fuzz_tcp(t, frames, v):
    # One connection per frame: the next connection takes the server's
    # place, so what one frame leaves never mixes with the next. Bytes that
    # are no frame end their connection, after the frames before them.
    for f in frames:
        executed, sent, ends = tcp_frames(f)
        if any(changes_the_set(x, len(x)) for x in executed):
            v.skipped += 1
            continue
        v.frames += 1
        old = len(t.conns)
        t.open()
        t.send(sent)
        for x in executed:
            v.check(t.reply(len(x)), x)
        if ends:
            if t.closed_by_peer(-1):
                v.ended += 1
            else:
                v.bad.append("a connection not ended after %s" % sent[:16].hex())
            t.close(-1)
        for _ in range(old):
            t.close(0)


def fuzz_serial(t, frames, v):
    reader = SerialReader()
    for f in frames:
        trial = SerialReader()
        trial.buf, trial.length = reader.buf, reader.length
        taken = trial.feed(f)
        pad = bytes(trial.missing())
        taken += trial.feed(pad)
        if any(changes_the_set(x, len(x)) for x in taken):
            v.skipped += 1
            continue
        v.frames += 1
        reader.feed(f + pad)
        t.send(f + pad)
        for x in taken:
            if answered_on_serial(x):
                v.check(t.reply(timeout=TIMEOUT), x, serial=True)
    t.send(probe())
    if not is_probe_reply(t.reply(timeout=TIMEOUT)):
        v.bad.append("the probe after the flood was not answered")


def fuzz(t, kind, seed, count, work):
    v = Verdict()
    frames = flood_frames(seed, count, work)
    {"udp": fuzz_udp, "tcp": fuzz_tcp, "serial": fuzz_serial}[kind](t, frames, v)
    if kind != "serial":
        t.send(probe())
        reply = t.reply(96)
        if not is_probe_reply(reply):
            v.bad.append("the probe after the flood was not answered")
    return v.line()


# ---- Commands ----------------------------------------------------------------------------------

def sendfile(t, kind, name, path, opcode):
    with open(path, "rb") as f:
        data = f.read()

    def values(words_bytes):
        return [param(5, words_bytes, BY_REF | RETURNED)]

    def call(op, payload, count):
        args = [param(k, struct.pack("<I", v)) for k, v in enumerate([0, 29, 0, op, count])]
        frame = call_frame(b"DTT_SetParameter", values(payload) + args)
        t.send(frame)
        return t.reply(len(frame))

    head = name.encode()[:31].ljust(32, b"\0") + struct.pack("<I", len(data))
    results = [call(20, head, 9)]
    for at in range(0, len(data), 4096):
        chunk = data[at:at + 4096]
        chunk += bytes((-len(chunk)) % 4)
        results.append(call(int(opcode), chunk, len(chunk) // 4))
    results.append(call(23, b"", 0))
    statuses = [struct.unpack_from("<i", r, 12)[0] if r and len(r) >= 16 else None for r in results]
    return "packages=%d statuses=%s" % (len(results) - 2, ",".join(str(s) for s in sorted(set(statuses), key=str)))


def run(args, transports):
    kind, command, rest = args[0], args[1], args[2:]
    if kind == "udp" and command == "empty":
        transports["udp"].send(b"")
        return "sent"
    if kind == "tcp" and command == "open":
        transports["tcp"].open()
        return "opened %d" % len(transports["tcp"].conns)
    if kind == "tcp" and command == "close":
        transports["tcp"].close(int(rest[0]))
        return "closed"
    if kind == "tcp" and command == "connect?":
        return "connected" if transports["tcp"].connectable() else "refused"
    if kind == "tcp" and command == "eof?":
        return "closed" if transports["tcp"].closed_by_peer(int(rest[0])) else "open"
    if kind == "tcp" and command == "reset":
        transports["tcp"].reset()
        return "reset"
    t = transports[kind]
    if command == "rest":
        frame = PENDING.pop(kind)
        t.send(frame[1])
        return describe(t.reply(len(frame[0])))
    part = None
    twice = False
    if command == "part":
        part, command, rest = int(rest[0]), rest[1], rest[2:]
    elif command == "twice":
        twice, command, rest = True, rest[0], rest[1:]
    if command == "call":
        name, flag = rest[0].replace("~", " ").encode(), int(rest[1], 0)
        count, cut = None, None
        params = []
        for p in rest[2:]:
            if p.startswith("count="):
                count = int(p[6:], 0)
            elif p.startswith("cut="):
                cut = int(p[4:], 0)
            else:
                params.append(parse_param(p))
        frame = call_frame(name, params, flag=flag, count=count)
        if cut is not None:
            frame = frame[:cut]
    elif command == "control":
        sub, value = int(rest[0], 0), int(rest[1], 0) & 0xFFFFFFFF
        name = rest[2].encode() if len(rest) > 2 else b""
        handle = int(rest[3], 0) & 0xFFFFFFFF if len(rest) > 3 else 0
        frame = header(4, name, flag=handle, value=value, subcode=sub)
    elif command == "connect":
        frame = header(3, rest[0].encode())
    elif command == "raw":
        t.send(bytes.fromhex(rest[0]))
        return "sent"
    elif command == "reply":
        return describe(t.reply(int(rest[0]) if rest else None))
    elif command == "sendfile":
        return sendfile(t, kind, rest[0], rest[1], rest[2])
    elif command == "fuzz":
        return fuzz(t, kind, int(rest[0]), int(rest[1]), rest[2])
    else:
        return "unknown command %s" % command
    if part is not None:
        PENDING[kind] = (frame, frame[part:])
        t.send(frame[:part])
        return "held %d" % (len(frame) - part)
    if twice:
        t.send(frame + frame)
        return describe(t.reply(len(frame))) + " | " + describe(t.reply(len(frame)))
    t.send(frame)
    return describe(t.reply(len(frame)))


PENDING = {}


def main():
    host, udp, tcp, serial_path = "127.0.0.1", 28944, 6666, None
    argv = sys.argv[1:]
    while argv:
        option = argv.pop(0)
        if option == "--host":
            host = argv.pop(0)
        elif option == "--udp":
            udp = int(argv.pop(0))
        elif option == "--tcp":
            tcp = int(argv.pop(0))
        elif option == "--serial":
            serial_path = argv.pop(0)
        else:
            print(__doc__, file=sys.stderr)
            return 2
    transports = {"udp": Udp(host, udp), "tcp": Tcp(host, tcp)}
    if serial_path:
        transports["serial"] = Serial(serial_path)
    print("ready", flush=True)
    for line in sys.stdin:
        args = line.split()
        if not args:
            continue
        if args[0] == "quit":
            break
        try:
            answer = run(args, transports)
        except Exception as e:  # the test sees what went wrong, as a line
            answer = "error %s: %s" % (type(e).__name__, e)
        print(answer, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
