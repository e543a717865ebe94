#!/usr/bin/env python3
"""Makes atsc-av-psip-eit.ts: atsc-av-psip.ts with a programme guide on the air.

The copy carries, in place of null packets, the event information tables EIT-0 and EIT-1 and the event text
table ETT-0 of channel 10.1 (source id 1) on the PIDs and at the version (10) the stream's MGT announces for them
(0x1D00, 0x1D01, 0x1E00), built per ATSC A/65: EIT-0 holds the events of the three UTC hours that hold the
stream's system time (STT: GPS second 1236854919, 10:48:21 UTC on 17 March 2019), from 10:30 in quarter hours;
EIT-1 those of the next three hours, from 12:00 every 20 minutes. Titles are uncompressed English strings; the
event on the air at the STT's time has an extended text in ETT-0. Every other packet is the original's, byte for
byte. The whole guide is sent again every 100 packets (60 ms at the stream's 2.5 Mbit/s), as a broadcaster
repeats its tables.

Usage: make_eit_stream.py [SOURCE [OUTPUT]]  (default: atsc-av-psip.ts -> atsc-av-psip-eit.ts beside this file)
       make_eit_stream.py --list             prints the events, one "start_gps length title" a line
       make_eit_stream.py --sections TS      prints the .sections.tsv golden of any stream: every complete section of
                                             its PIDs that carry sections (not PES), in order of the packet it ends in
"""
import hashlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

STT_TIME = 1236854919  # the stream's system time, GPS seconds
GPS_UTC_OFFSET = 18  # the STT's GPS-UTC offset
SOURCE_ID = 1  # 10.1 in the TVCT
VERSION = 10  # the MGT's version for EIT-0..3 and ETT-0..3
EIT_PIDS = (0x1D00, 0x1D01)
ETT0_PID = 0x1E00
NULL_PID = 0x1FFF
REPEAT = 100  # packets from one sending of the guide to the next

TITLES_EIT0 = ["Morning Report", "Garden Hour", "Kitchen Basics", "Travel Notes", "Ocean Life", "City Council"]
TITLES_EIT1 = ["Noon Headlines", "Classic Movie", "Science Desk", "Football Today", "Jazz Evening", "Mountain Trails",
               "World Market", "Night Stories"]
ON_AIR_TEXT = "Gardeners answer questions from viewers about spring planting."


def utc_window_start(gps):
    """The GPS second at which the three UTC hours holding `gps` begin."""
    utc = gps - GPS_UTC_OFFSET
    return utc - utc % 10800 + GPS_UTC_OFFSET


def events():
    """(table, event_id, start_gps, length, title) of every event, in start order."""
    w0 = utc_window_start(STT_TIME)
    out = []
    start = w0 + 90 * 60  # 10:30 UTC
    for i, title in enumerate(TITLES_EIT0):
        out.append((0, 0x100 + i, start, 15 * 60, title))
        start += 15 * 60
    assert start == w0 + 10800
    for i, title in enumerate(TITLES_EIT1):
        out.append((1, 0x200 + i, start, 20 * 60, title))
        start += 20 * 60
    assert start <= w0 + 2 * 10800
    return out


def on_air(event):
    _, _, start, length, _ = event
    return start <= STT_TIME < start + length


def crc32_mpeg(data):
    crc = 0xFFFFFFFF
    for b in data:
        crc ^= b << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def mss(text):
    """A multiple string structure: one English string of one uncompressed segment (mode 0, ISO Latin-1)."""
    b = text.encode("latin-1")
    assert len(b) < 256
    return bytes([1]) + b"eng" + bytes([1, 0, 0, len(b)]) + b


def private_section(table_id, extension, body):
    """A long-form section: syntax and private indicators set, current, section 0 of 0, protocol version 0."""
    header_rest = bytes([extension >> 8, extension & 0xFF, 0xC1 | (VERSION << 1), 0, 0, 0]) + body
    length = len(header_rest) + 4
    assert length <= 4093
    s = bytes([table_id, 0xF0 | (length >> 8), length & 0xFF]) + header_rest
    return s + crc32_mpeg(s).to_bytes(4, "big")


def eit(table):
    body = bytearray()
    chosen = [e for e in events() if e[0] == table]
    body.append(len(chosen))
    for e in chosen:
        _, event_id, start, length, title = e
        etm = 1 if on_air(e) else 0
        t = mss(title)
        body += (0xC000 | event_id).to_bytes(2, "big")
        body += start.to_bytes(4, "big")
        body += bytes([0xC0 | etm << 4 | length >> 16, (length >> 8) & 0xFF, length & 0xFF])
        body.append(len(t))
        body += t
        body += (0xF000).to_bytes(2, "big")  # no descriptors
    return private_section(0xCB, SOURCE_ID, bytes(body))


def ett0():
    e = next(e for e in events() if on_air(e))
    etm_id = SOURCE_ID << 16 | e[1] << 2 | 2
    return private_section(0xCC, 0, etm_id.to_bytes(4, "big") + mss(ON_AIR_TEXT))


def packets(pid, section, cc):
    """The section in transport packets of `pid` (pointer field 0, stuffed with 0xFF); the next counter."""
    out = []
    payload = bytes([0]) + section
    first = True
    while payload:
        chunk, payload = payload[:184], payload[184:]
        chunk += b"\xff" * (184 - len(chunk))
        head = bytes([0x47, (0x40 if first else 0) | pid >> 8, pid & 0xFF, 0x10 | cc])
        out.append(head + chunk)
        cc = (cc + 1) & 0xF
        first = False
    return out, cc


def guide_packets(counters):
    out = []
    for pid, section in ((EIT_PIDS[0], eit(0)), (EIT_PIDS[1], eit(1)), (ETT0_PID, ett0())):
        p, counters[pid] = packets(pid, section, counters.get(pid, 0))
        out += p
    return out


def make(source, output):
    data = open(source, "rb").read()
    assert len(data) % 188 == 0
    counters = {}
    queue = []
    out = bytearray()
    for i in range(len(data) // 188):
        p = data[i * 188:(i + 1) * 188]
        assert p[0] == 0x47
        if i % REPEAT == 0:
            queue += guide_packets(counters)
        pid = (p[1] & 0x1F) << 8 | p[2]
        if pid == NULL_PID and queue:
            p = queue.pop(0)
        out += p
    with open(output, "wb") as f:
        f.write(out)


def sections_golden(path):
    """The lines of a .sections.tsv: per PID, sections reassembled from the payload unit starts on; a continuity
    counter jump or a packet with the transport-error indicator loses the section being collected."""
    data = open(path, "rb").read()
    lines = ["end_packet\tpid\ttable_id\tsection_bytes\tcrc32\tcrc_ok\tsha256"]
    collecting = {}  # pid -> the bytes of the section begun
    last_cc = {}
    pes = set()

    def complete(i, pid, buf):
        """Lists the whole sections at the start of `buf`; answers the bytes of the one still short (b"" at stuffing)."""
        while buf and buf[0] != 0xFF:
            if len(buf) < 3:
                return buf
            total = ((buf[1] & 0x0F) << 8 | buf[2]) + 3
            if len(buf) < total:
                return buf
            sec, buf = buf[:total], buf[total:]
            crc = int.from_bytes(sec[-4:], "big")
            ok = 1 if crc32_mpeg(sec[:-4]) == crc else 0
            lines.append("%d\t0x%04X\t0x%02X\t%d\t0x%08X\t%d\t%s" %
                         (i, pid, sec[0], total, crc, ok, hashlib.sha256(sec).hexdigest()))
        return b""

    for i in range(len(data) // 188):
        p = data[i * 188:(i + 1) * 188]
        pid = (p[1] & 0x1F) << 8 | p[2]
        if p[1] & 0x80:
            collecting.pop(pid, None)
            last_cc.pop(pid, None)
            continue
        afc = (p[3] >> 4) & 3
        if not afc & 1 or pid == NULL_PID:
            continue
        cc = p[3] & 0xF
        if pid in last_cc:
            if cc == last_cc[pid]:
                continue  # a repeated packet
            if cc != (last_cc[pid] + 1) & 0xF:
                collecting.pop(pid, None)
        last_cc[pid] = cc
        payload = p[5 + p[4] if afc & 2 else 4:]
        if p[1] & 0x40 and payload[:3] == b"\x00\x00\x01":
            pes.add(pid)
        if pid in pes or not payload:
            continue
        if p[1] & 0x40:
            pointer = payload[0]
            if pid in collecting:
                complete(i, pid, collecting.pop(pid) + payload[1:1 + pointer])  # what is still short is lost
            left = complete(i, pid, payload[1 + pointer:])
        elif pid in collecting:
            left = complete(i, pid, collecting.pop(pid) + payload)
        else:
            continue
        if left:
            collecting[pid] = left
    return "\n".join(lines) + "\n"


def main(argv):
    if argv[1:2] == ["--sections"] and len(argv) == 3:
        sys.stdout.write(sections_golden(argv[2]))
        return 0
    if argv[1:2] == ["--list"]:
        for _, _, start, length, title in events():
            print(start, length, title)
        return 0
    source = argv[1] if len(argv) > 1 else os.path.join(HERE, "atsc-av-psip.ts")
    output = argv[2] if len(argv) > 2 else os.path.join(HERE, "atsc-av-psip-eit.ts")
    make(source, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
