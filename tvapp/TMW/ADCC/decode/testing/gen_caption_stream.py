#!/usr/bin/env python3
"""Writes caption user data into the MPEG-2 video of a transport stream.

Test-only generator of the caption decoder's end-to-end test. After each
picture header (and its extensions) of the video it puts one ATSC A/53
user-data structure (GA94, cc_data with cc_count 20, marker bits, two
line-21 entries and 18 DTVCC entries); the DTVCC bytes carry a caption
script for services 1 and 2 (DefineWindow, SetPenAttributes, text,
DisplayWindows ...) in packets and service blocks by the published byte
rules. The line-21 entries carry CEA-608 pairs with odd parity (doubled
control codes) or padding. The video is then remuxed with `ffmpeg -c copy`.

With a third argument "inplace" the video PES of the whole transport stream
are rewritten where they stand: every other packet (PSIP, PAT/PMT, audio)
stays as it is, each picture gains the user data of a caption repeated every
15 pictures (window 0 of service 1 defined and its two rows written again
over themselves, nothing cleared, so that a decoder joining the stream at any
point shows it within half a second and the whole caption stays on screen), the
video packets keep their PIDs, PCRs and places, and the bytes that no longer
fit go into the null packets after them.

With a third argument "608" the line-21 entries carry a longer CEA-608
script instead: pop-on captions on CC1 (field 1; each loaded after erasing
the memory it goes into), then roll-up 2 lines ended by carriage returns,
and XDS packets (call
letters, programme name, content advisory, length; start code, type, data, end
code 0x0F and the 7-bit checksum) on field 2.

usage: gen_caption_stream.py INPUT.ts OUTPUT.ts [608|inplace]
"""
import os
import subprocess
import sys
import tempfile


def parity(b):
    b &= 0x7F
    return b | (0x80 if bin(b).count("1") % 2 == 0 else 0)


def define_window(wid, rows, cols, visible, anchor_v, anchor_h, priority=0):
    return [0x98 | wid,
            (visible & 1) << 5 | 1 << 4 | 1 << 3 | (priority & 7),  # visible, row lock, column lock
            anchor_v & 0x7F,                                         # absolute anchor
            anchor_h & 0xFF,
            (0 << 4) | ((rows - 1) & 0x0F),                          # anchor point 0, row count
            (cols - 1) & 0x3F,
            (1 << 3) | 1]                                            # window style 1, pen style 1


def text(s):
    return list(s.encode("ascii"))


SET_PEN_ATTRIBUTES = [0x90, 0x05, 0x00]  # standard size, normal offset, text tag 0; font 0
CR = [0x0D]


def set_pen_location(row, col):
    return [0x92, row & 0x0F, col & 0x3F]


# The caption script: picture index -> [(service, command bytes)]. Windows
# are defined visible and each caption is cleared in a picture of its own,
# so that a decoder that prints a window's rows when it is cleared (as
# zvbi-atsc-cc does) and one whose windows are looked at picture by picture
# see the same captions.
SCRIPT = {
    0: [(1, define_window(0, 2, 32, 1, 10, 20) + SET_PEN_ATTRIBUTES + text("HELLO FROM SERVICE ONE") +
         set_pen_location(1, 0) + text("SECOND ROW OF ONE") + [0x89, 0x01])],
    4: [(2, define_window(1, 3, 24, 1, 60, 30) + SET_PEN_ATTRIBUTES + text("SERVICE TWO SAYS HI") + [0x89, 0x02])],
    25: [(1, [0x80, 0x88, 0x01])],
    30: [(1, set_pen_location(0, 0) + text("NEXT CAPTION") + set_pen_location(1, 4) + text("INDENTED"))],
    35: [(2, [0x81, 0x88, 0x02])],
    40: [(2, set_pen_location(1, 0) + text("ROW TWO OF TWO") + set_pen_location(2, 3) + text("AND THREE"))],
    55: [(1, [0x80, 0x88, 0x01])],
    60: [(1, set_pen_location(0, 2) + text("LAST ONE") + set_pen_location(1, 0) + text("OF SERVICE ONE"))],
    70: [(2, [0x81, 0x88, 0x02])],
    72: [(2, set_pen_location(0, 0) + text("TWO IS DONE"))],
    85: [(1, [0x80, 0x88, 0x01]), (2, [0x81, 0x88, 0x02])],
}

# Line-21 pairs for field 1 (CC1), by picture: a pop-on caption.
LINE21 = {2: [(0x14, 0x20), (0x14, 0x20)], 3: [(0x48, 0x49)], 4: [(0x14, 0x2F), (0x14, 0x2F)]}


def pairs_of(text):
    text += " " * (len(text) % 2)
    return [(ord(text[i]), ord(text[i + 1])) for i in range(0, len(text), 2)]


def xds_packet(start, kind, data):
    data = list(data) + [0] * (len(data) % 2)
    total = start + kind + 0x0F + sum(data)
    pairs = [(start, kind)] + [(data[i], data[i + 1]) for i in range(0, len(data), 2)]
    return pairs + [(0x0F, (0x80 - (total & 0x7F)) & 0x7F)]


def caption(row_pac, text):
    twice = lambda p: [p, p]
    return (twice((0x14, 0x20)) + twice((0x14, 0x2E)) + twice(row_pac) + pairs_of(text) + twice((0x14, 0x2F)))


def roll_up():
    twice = lambda p: [p, p]
    out = twice((0x14, 0x2C)) + twice((0x14, 0x25)) + twice((0x14, 0x70))
    for line in ("ROLL ONE", "ROLL TWO", "ROLL THREE"):
        out += pairs_of(line) + twice((0x14, 0x2D))
    return out


def script_608():
    """Field 1 and field 2 pairs per picture (one of each)."""
    field1 = (caption((0x14, 0x70), "HELLO WORLD") + [(0x80, 0x80)] * 4 +
              caption((0x14, 0x50), "SECOND CAPTION") + [(0x80, 0x80)] * 4 +
              caption((0x14, 0x70), "THE END") + [(0x80, 0x80)] * 2 + roll_up())
    field2 = (xds_packet(0x05, 0x02, b"KTVX") + xds_packet(0x01, 0x03, b"NEWS HOUR") +
              xds_packet(0x01, 0x05, [0x48, 0x43]) + xds_packet(0x01, 0x02, [0x40 | 30, 0x40 | 1]))
    return field1, field2


# The repeated caption of the "inplace" stream: window 0 of service 1 (two
# rows of 32 columns at anchor 10, 20), pen style 1 (white on black); a
# repeat redefines the window as it stands and writes the same text in place.
REPEATED_CAPTION = (define_window(0, 2, 32, 1, 10, 20) + set_pen_location(0, 0) +
                    SET_PEN_ATTRIBUTES + text("HELLO FROM SERVICE ONE") + set_pen_location(1, 0) +
                    text("SECOND ROW OF ONE") + [0x89, 0x01])
REPEAT_EVERY = 15


def service_blocks(service, data):
    out = []
    for i in range(0, len(data), 31):
        chunk = data[i:i + 31]
        out.append([(service << 5) | len(chunk)] + chunk)
    return out


def pictures_dtvcc(count, script=None):
    """cc entries (type, b1, b2) of DTVCC per picture, 18 at most."""
    script = SCRIPT if script is None else script
    pending = []  # pairs queued for the coming pictures
    sequence = 0
    per_picture = []
    for p in range(count):
        for service, data in script.get(p, []):
            blocks = service_blocks(service, data)
            packet = []
            packets = []
            for b in blocks:
                if len(packet) + len(b) > 127:
                    packets.append(packet)
                    packet = []
                packet += b
            if packet:
                packets.append(packet)
            for pk in packets:
                if len(pk) % 2 == 0:
                    pk = pk + [0]  # header byte + data is a whole number of pairs
                size = (len(pk) + 1) // 2
                header = (sequence << 6) | (size & 0x3F)
                sequence = (sequence + 1) % 4
                pending.append((3, header, pk[0]))
                for i in range(1, len(pk), 2):
                    pending.append((2, pk[i], pk[i + 1]))
        per_picture.append(pending[:18])
        pending = pending[18:]
    if pending:
        raise SystemExit("the script does not fit the pictures")
    return per_picture


def user_data(dtvcc, line21, field2=None):
    entries = []
    for i in range(2):
        if i == 1 and field2 is not None:
            entries.append((0xFD, parity(field2[0]), parity(field2[1])) if field2 else (0xF9, 0x80, 0x80))
        elif i < len(line21):
            entries.append((0xFC, parity(line21[i][0]), parity(line21[i][1])))  # valid, field 1
        else:
            entries.append((0xF8, 0x80, 0x80))  # not valid, field 1
    for t, b1, b2 in dtvcc:
        entries.append((0xF8 | 0x04 | t, b1, b2))
    while len(entries) < 20:
        entries.append((0xFA, 0x00, 0x00))  # not valid DTVCC padding
    out = bytes([0x00, 0x00, 0x01, 0xB2]) + b"GA94" + bytes([0x03, 0x40 | 20, 0xFF])
    for e in entries:
        out += bytes(e)
    return out + bytes([0xFF])


def ts_packets(data):
    return [data[i:i + 188] for i in range(0, len(data) - 187, 188)]


def pid_of(p):
    return (p[1] & 0x1F) << 8 | p[2]


def payload_of(p):
    afc = p[3] >> 4 & 3
    if not afc & 1:
        return b""
    return p[4 + (1 + p[4] if afc & 2 else 0):]


def with_user_data(pes, ud):
    """The PES with ud put before the first slice after its picture header."""
    es_at = 9 + pes[8]
    es = pes[es_at:]
    i = es.find(b"\x00\x00\x01\x00")
    if i < 0:
        return pes
    j = es.find(b"\x00\x00\x01", i + 4)
    while j >= 0 and not 0x01 <= es[j + 3] <= 0xAF:
        j = es.find(b"\x00\x00\x01", j + 3)
    if j < 0:
        return pes
    return pes[:es_at] + es[:j] + ud + es[j:]


def video_packet(pid, cc, start, data, pcr_field=None, flags=0):
    """One packet of data's first bytes (as many as fit): the PCR field (6 bytes) and flags kept."""
    af = b""
    if pcr_field is not None or flags:
        af = bytes([flags | (0x10 if pcr_field is not None else 0)]) + (pcr_field or b"")
    room = 184 - (1 + len(af) if af else 0)
    take = data[:room]
    if len(take) < room:  # stuffing: an adaptation field, or a longer one
        if not af:
            af = b"" if room - len(take) == 1 else bytes([0x00])
            room = 184 - 1 - len(af)
        af += b"\xFF" * (room - len(take))
    head = bytes([0x47, (0x40 if start else 0) | pid >> 8, pid & 0xFF, (0x30 if af or room < 184 else 0x10) | cc])
    out = head + (bytes([len(af)]) + af if af or room < 184 else b"") + take
    assert len(out) == 188, len(out)
    return out, len(take)


def rewrite_in_place(src, dst, video_pid=0x31):
    packets = ts_packets(open(src, "rb").read())
    pes_list = []
    for p in packets:
        if pid_of(p) != video_pid:
            continue
        if p[1] & 0x40:
            pes_list.append(bytearray())
        if pes_list:
            pes_list[-1] += payload_of(p)
    script = {}
    for first in range(0, len(pes_list) - 2, REPEAT_EVERY):
        script[first] = [(1, REPEATED_CAPTION)]
    dtvcc = pictures_dtvcc(len(pes_list), script)
    new_pes = [with_user_data(bytes(pes), user_data(dtvcc[k], [])) for k, pes in enumerate(pes_list)]
    out = bytearray()
    queue = []  # [bytes left, whether its first packet is still to go]
    started = 0
    cc = 0

    def emit(pcr_field=None, flags=0):
        nonlocal cc
        data, first = queue[0]
        packet, used = video_packet(video_pid, cc, first, data, pcr_field, flags)
        cc = (cc + 1) & 0x0F
        queue[0] = [data[used:], False]
        if not queue[0][0]:
            queue.pop(0)
        return packet

    for p in packets:
        pid = pid_of(p)
        if pid == video_pid:
            if p[1] & 0x40:
                queue.append([new_pes[started], True])
                started += 1
            pcr_field, flags = None, 0
            if p[3] >> 4 & 2 and p[4] > 0:
                flags = p[5] & 0xE0  # discontinuity, random access, priority
                if p[5] & 0x10:
                    pcr_field = p[6:12]
            if not started:
                raise SystemExit("a video packet before the first picture")
            if queue:
                out += emit(pcr_field, flags)
            elif pcr_field is not None:
                # the pictures so far went into fewer packets: the PCR alone, in an adaptation field
                af = bytes([flags | 0x10]) + pcr_field
                out += bytes([0x47, video_pid >> 8, video_pid & 0xFF, 0x20 | cc, 183]) + af + b"\xFF" * (183 - len(af))
            else:
                out += bytes([0x47, 0x1F, 0xFF, 0x10]) + b"\xFF" * 184
        elif pid == 0x1FFF and queue:
            out += emit()
        else:
            out += p
    if queue:
        raise SystemExit("the video's added bytes do not fit the null packets")
    open(dst, "wb").write(out)


def main():
    src, dst = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3 and sys.argv[3] == "inplace":
        rewrite_in_place(src, dst)
        return
    long_608 = len(sys.argv) > 3 and sys.argv[3] == "608"
    field1, field2 = script_608()
    with tempfile.TemporaryDirectory() as tmp:
        es = os.path.join(tmp, "v.m2v")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", src, "-map", "0:v", "-c", "copy", "-f", "mpeg2video", es],
                       check=True)
        data = open(es, "rb").read()
        starts = []
        i = data.find(b"\x00\x00\x01")
        while i >= 0:
            starts.append(i)
            i = data.find(b"\x00\x00\x01", i + 3)
        pictures = sum(1 for s in starts if data[s + 3] == 0x00)
        dtvcc = pictures_dtvcc(pictures)
        out = bytearray()
        last = 0
        picture = -1
        want = False
        for s in starts:
            code = data[s + 3]
            if code == 0x00:
                picture += 1
                want = True
            elif want and 0x01 <= code <= 0xAF:
                out += data[last:s]
                if long_608:
                    f1 = [field1[picture]] if picture < len(field1) else []
                    f2 = field2[picture] if picture < len(field2) else ()
                    out += user_data(dtvcc[picture], f1, f2)
                else:
                    out += user_data(dtvcc[picture], LINE21.get(picture, []))
                last = s
                want = False
        out += data[last:]
        es2 = os.path.join(tmp, "c.m2v")
        open(es2, "wb").write(out)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-fflags", "+genpts", "-r", "30000/1001", "-f", "mpegvideo", "-i", es2, "-c", "copy",
                        "-f", "mpegts", dst], check=True)


if __name__ == "__main__":
    main()
