#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into testdata/fuzz/<target>/.

The seeds come from the tree's test data (the transport streams' tables,
the decode tables of the compressed text, the JPEG and MPEG-audio sets,
which the campaigns also read as they stand) and from the edge cases of
the formats (short and overlong structures, counts at their limits). A
seed's name says what it holds; files named crash-* or history-* in a
corpus folder are inputs of faults found, kept by hand, never written here.

    python3 fuzz/seeds.py [target ...]     (all targets when none is named)
"""
import os
import struct
import subprocess
import sys
import tempfile

TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TESTDATA = os.path.join(TREE, "testdata")
OUT = os.path.join(TESTDATA, "fuzz")


def write(target, name, data):
    folder = os.path.join(OUT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(bytes(data))


# ---- MPEG-2 sections -------------------------------------------------------------------------

def crc32(data):
    crc = 0xFFFFFFFF
    for b in data:
        crc ^= b << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def section(table, extension, version, body, number=0, last=0, private=False):
    """A long-form section with its CRC_32 (private sections have bit 6 of byte 1 clear)."""
    head = bytearray([table, 0, 0, extension >> 8 & 0xFF, extension & 0xFF,
                      0xC1 | (version & 0x1F) << 1, number, last])
    s = head + bytes(body)
    length = len(s) + 4 - 3
    s[1] = (0xB0 if not private else 0xF0) | length >> 8
    s[2] = length & 0xFF
    return bytes(s) + struct.pack(">I", crc32(s))


def ts_sections(path, pids):
    """Every whole section of the stream's packets on the PIDs, in stream order."""
    data = open(path, "rb").read()
    partial, out = {}, []
    for i in range(0, len(data) - 187, 188):
        p = data[i:i + 188]
        pid = (p[1] & 0x1F) << 8 | p[2]
        if p[0] != 0x47 or pid not in pids or not p[3] & 0x10:
            continue
        at = 4 + (1 + p[4] if p[3] & 0x20 else 0)
        payload = p[at:]
        if p[1] & 0x40:
            pointer = payload[0]
            if partial.get(pid) is not None:
                partial[pid] += payload[1:1 + pointer]
                take(pid, partial, out)
            partial[pid] = bytearray(payload[1 + pointer:])
        elif partial.get(pid) is not None:
            partial[pid] += payload
        take(pid, partial, out)
    return out


def take(pid, partial, out):
    b = partial[pid]
    while b is not None and len(b) >= 3 and b[0] != 0xFF:
        n = 3 + ((b[1] & 0x0F) << 8 | b[2])
        if len(b) < n:
            break
        out.append((pid, bytes(b[:n])))
        b = b[n:]
    partial[pid] = None if b is None or (len(b) and b[0] == 0xFF) else bytearray(b)


def chunk(pid, s, kind=0):
    """One section of the section target's input: {PID (bit 15 the kind), length, bytes}."""
    return struct.pack(">HH", (kind << 15) | pid, len(s)) + s


# The decode tables of compressed text: 128 tree-root offsets, then the trees.
def huffman_table(name):
    return open(os.path.join(TREE, "tvapp", "TMW", "PSIP", "huffman", name + ".bin"), "rb").read()


def compress(text, table):
    """The text in the table's code (mode 1 title, 2 description), ended with the end code."""
    t = huffman_table(table)

    def path_of(prior, c):
        root = t[2 * prior] << 8 | t[2 * prior + 1]
        stack = [(0, [])]
        while stack:
            node, path = stack.pop()
            for b in (0, 1):
                v = t[root + 2 * node + b]
                if v < 128:
                    stack.append((v, path + [b]))
                elif v & 0x7F == c:
                    return path + [b]
        return None

    bits, prior = [], 0
    for c in list(text.encode("latin-1")) + [0]:
        path = path_of(prior, c)
        if path is None:
            bits += path_of(prior, 27) + [(c >> k) & 1 for k in range(7, -1, -1)]
        else:
            bits += path
        prior = c
    bits += [0] * (-len(bits) % 8)
    return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def mss(strings):
    """A multiple string structure: [(language, [(compression, mode, bytes)])]."""
    out = bytearray([len(strings)])
    for language, segments in strings:
        out += language.encode() + bytes([len(segments)])
        for compression, mode, data in segments:
            out += bytes([compression, mode, len(data)]) + data
    return bytes(out)


def text(t, compression=0):
    data = t.encode("latin-1") if compression == 0 else compress(t, "title" if compression == 1 else "description")
    return mss([("eng", [(compression, 0, data)])])


def put_mss(m):
    return bytes([len(m)]) + m


def mgt_section(version, tables):
    body = bytearray([0]) + struct.pack(">H", len(tables))
    for kind, pid, v in tables:
        body += struct.pack(">HHBIH", kind, 0xE000 | pid, 0xE0 | v, 0, 0xF000)
    body += struct.pack(">H", 0xF000)
    return section(0xC7, 0, version, body, private=True)


def eit_section(version, source, events, number=0, last=0):
    body = bytearray([0, len(events)])
    for event_id, start, length, etm, title in events:
        body += struct.pack(">HIB", 0xC000 | event_id, start, 0xC0 | etm << 4 | length >> 16)
        body += struct.pack(">H", length & 0xFFFF) + put_mss(title)
        descriptors = bytes([0x86, 7, 0xC1, ord("e"), ord("n"), ord("g"), 0xC1, 0x3F, 0xFF])  # one 708 service
        descriptors += bytes([0x87, 5, 0xC1, 1, 1, 0xF2, 0])  # content advisory: region 1, one dimension
        body += struct.pack(">H", 0xF000 | len(descriptors)) + descriptors
    return section(0xCB, source, version, body, number, last, private=True)


def ett_section(version, etm_id, m):
    return section(0xCC, 0, version, bytes([0]) + struct.pack(">I", etm_id) + m, private=True)


def etm_of(source, event_id):
    return source << 16 | event_id << 2 | 2


def rrt_section(region, version, dimensions):
    body = bytearray([0]) + put_mss(text("Region %d" % region)) + bytes([len(dimensions)])
    for name, values in dimensions:
        body += put_mss(text(name)) + bytes([0xF0 | 0x10 | len(values)])
        for abbreviated, full in values:
            body += put_mss(text(abbreviated)) + put_mss(text(full) if full else b"")
    body += struct.pack(">H", 0xFC00)
    return section(0xCA, 0xFF00 | region, version, body, private=True)


def stt_section(seconds, offset=18):
    return section(0xCD, 0, 0, bytes([0]) + struct.pack(">IBH", seconds, offset, 0x0000), private=True)


def eas_section(sequence, details, locations, exceptions, alert="Take shelter"):
    body = bytearray([0]) + struct.pack(">H", 0x1234) + b"WXR" + bytes([3]) + b"TOR"
    body += put_mss(text("Warning"))
    body += bytes([90]) + struct.pack(">IHHH", 1236854919, 30, 0xFFF0 | 12, 0)
    body += struct.pack(">HHH", 0xFC00 | details[0], 0xFC00 | details[1], 0)
    m = text(alert)
    body += struct.pack(">H", len(m)) + m + bytes([len(locations)])
    for state, county in locations:
        body += bytes([state]) + struct.pack(">H", county)
    body += bytes([len(exceptions)])
    for major, minor in exceptions:
        body += bytes([0xFF]) + struct.pack(">HH", 0xFC00 | major, 0xFC00 | minor)
    body += struct.pack(">H", 0xFC00)
    return section(0xD8, 0, sequence, body, private=True)


def vct_section(table, tsid, version, channels):
    body = bytearray([0, len(channels)])
    for major, minor, program, source, kind, name in channels:
        body += name.ljust(7).encode("utf-16-be")
        numbers = 0xF00000 | major << 10 | minor
        body += bytes([numbers >> 16]) + struct.pack(">H", numbers & 0xFFFF) + bytes([0x04])
        body += struct.pack(">IHHBBHH", 0, tsid, program, 0xC0, 0xC0 | kind, source, 0xFC00)
    body += struct.pack(">H", 0xFC00)
    return section(table, tsid, version, body, private=True)


def pmt_section(program, version, pcr, streams, program_info=b""):
    body = struct.pack(">HH", 0xE000 | pcr, 0xF000 | len(program_info)) + program_info
    for kind, pid, descriptors in streams:
        body += bytes([kind]) + struct.pack(">HH", 0xE000 | pid, 0xF000 | len(descriptors)) + descriptors
    return section(0x02, program, version, body)


def pat_section(version, programs):
    body = b"".join(struct.pack(">HH", program, 0xE000 | pid) for program, pid in programs)
    return section(0x00, 0x1FE1, version, body)


def cut(s, n):
    return s[:n]


def length_off(s, by):
    n = ((s[1] & 0x0F) << 8 | s[2]) + by
    return bytes([s[0], (s[1] & 0xF0) | (n >> 8 & 0x0F), n & 0xFF]) + s[3:]


def seeds_section():
    stream = os.path.join(TESTDATA, "ts", "atsc-av-psip.ts")
    defects = os.path.join(TESTDATA, "ts", "atsc-psip-defects.ts")
    psi = {0x0000, 0x0030, 0x1FFB}
    first = {}
    for path, tag in ((stream, "stream"), (defects, "defects")):
        seen = set()
        for pid, s in ts_sections(path, psi):
            if s in seen:
                continue
            seen.add(s)
            name = "%s-pid%04x-table%02x-%d" % (tag, pid, s[0], len(seen))
            write("section", name, chunk(pid, s))
            first.setdefault((pid, s[0]), s)
    pat, pmt = first[(0x0000, 0x00)], first[(0x0030, 0x02)]
    mgt, stt, tvct = first[(0x1FFB, 0xC7)], first[(0x1FFB, 0xCD)], first[(0x1FFB, 0xC8)]
    base = chunk(0, pat) + chunk(0x30, pmt) + chunk(0x1FFB, mgt) + chunk(0x1FFB, stt) + chunk(0x1FFB, tvct)
    write("section", "stream-first-tables", base)

    # The guide of channel 10-1 (source 1): events of EIT-0 and EIT-1 on the
    # stream's MGT PIDs, their texts, the channel's text.
    now = 1236854919
    eit0 = eit_section(10, 1, [(0x102, now - 60, 1800, 1, text("News")),
                               (0x103, now + 1740, 3600, 2, text("Weather tonight", 1))])
    eit1 = eit_section(10, 1, [(0x111, now + 10800, 600, 1, text("Later"))])
    ett0 = ett_section(10, etm_of(1, 0x102), text("Tonight's headlines", 2))
    channel_ett = ett_section(10, 1 << 16, text("Channel ten"))
    guide = base + chunk(0x1D00, eit0) + chunk(0x1E00, ett0) + chunk(0x1D01, eit1) + chunk(0x1E80, channel_ett)
    write("section", "guide-eit-ett", guide)
    # Two sections of one EIT, the second first; an event across a table's three hours.
    write("section", "guide-two-sections",
          base + chunk(0x1D00, eit_section(10, 1, [(0x120, now, 60, 0, text("B"))], 1, 1))
          + chunk(0x1D00, eit_section(10, 1, [(0x121, now + 10700, 600, 0, text("Across"))], 0, 1))
          + chunk(0x1D01, eit_section(10, 1, [(0x121, now + 10700, 600, 0, text("Across"))])))

    rrt5 = rrt_section(5, 1, [("Age", [("", None), ("X", "X full"), ("XX", "XX full")]),
                              ("Violence", [("", None), ("V", "Some")])])
    rrt2 = rrt_section(2, 1, [("Canada", [("", None), ("C", "Children"), ("18+", "Adults")])])
    write("section", "rating-regions", base + chunk(0x1FFB, rrt5) + chunk(0x1FFB, rrt2))
    write("section", "alert", base + chunk(0x1FFB, eas_section(9, (10, 2), [(6, 0), (6, 1)], [(10, 3)])))
    write("section", "alert-repeated", base + chunk(0x1FFB, eas_section(9, (10, 1), [], []))
          + chunk(0x1FFB, eas_section(10, (10, 1), [], [], "EAT")))
    cvct = vct_section(0xC9, 0x1FE1, 3, [(10, 1, 3, 1, 2, "KULX"), (1020, 5, 4, 2, 2, "ONEPART")])
    write("section", "cable-vct", chunk(0, pat) + chunk(0x30, pmt) + chunk(0x1FFB, cvct))
    descriptors = (bytes([0x81, 10, 0x08, 14 << 2, (2 << 1) | 1, 0, 0, 0, 0x80]) + b"eng"
                   + bytes([0x0A, 4]) + b"spa\x00"
                   + bytes([0xA3, 0]) + b"")
    name = text("Main")
    descriptors += bytes([0xA3, len(name)]) + name
    captions = bytes([0x86, 13, 0xC2, ord("e"), ord("n"), ord("g"), 0x41, 0x3F, 0xFF,
                      ord("s"), ord("p"), ord("a"), 0xC2, 0x3F, 0xFF])
    advisory = bytes([0x87, 10, 0xC1, 1, 2, 0, 0xF2, 1, 0xF3, 0]) + b""
    write("section", "pmt-descriptors",
          chunk(0, pat) + chunk(0x30, pmt_section(3, 5, 0x31, [(0x02, 0x31, captions + advisory),
                                                              (0x81, 0x34, descriptors)])))
    write("section", "pat-twelve-programs",
          chunk(0, pat_section(4, [(p, 0x30 + p) for p in range(1, 13)])))
    dit = section(0x7E, 0xFFFF, 0, bytes([0x80]))
    sit = section(0x7F, 0xFFFF, 1, struct.pack(">HHH", 0xF000, 3, 0x8000 | 6) + bytes([0x55, 4]) + b"USA\x02")
    write("section", "partial-stream", base + chunk(0x1E, dit) + chunk(0x1F, sit))

    # Edge cases of every table: cut short, its length field one off, a
    # count that passes its end, the largest section numbers.
    for pid, s, tag in ((0, pat, "pat"), (0x30, pmt, "pmt"), (0x1FFB, mgt, "mgt"), (0x1FFB, tvct, "tvct"),
                        (0x1FFB, stt, "stt"), (0x1FFB, rrt5, "rrt"), (0x1D00, eit0, "eit"), (0x1E00, ett0, "ett")):
        lead = base if tag in ("eit", "ett") else b""
        for n in (1, 2, 3, 8, 12):
            write("section", "short-%s-%d" % (tag, n), lead + chunk(pid, cut(s, n)))
        write("section", "length-plus-one-%s" % tag, lead + chunk(pid, length_off(s, 1)))
        write("section", "length-minus-one-%s" % tag, lead + chunk(pid, length_off(s, -1)))
        counted = bytearray(s)
        counted[9 if tag in ("mgt", "tvct", "eit") else 8] = 0xFF
        write("section", "count-past-end-%s" % tag, lead + chunk(pid, bytes(counted)))
    last = bytearray(eit0)
    last[6], last[7] = 255, 255
    write("section", "section-number-255", base + chunk(0x1D00, bytes(last)))
    write("section", "mgt-no-tables", chunk(0x1FFB, mgt_section(12, [])))
    write("section", "mgt-every-eit",
          chunk(0x1FFB, mgt_section(13, [(0x100 + k, 0x1D00 + k, 1) for k in range(128)]
                                     + [(0x200 + k, 0x1E00 + k, 1) for k in range(128)])))
    write("section", "longest-psip-section",
          base + chunk(0x1E80, ett_section(11, 1 << 16, mss([("eng", [(0, 0, b"x" * 255)] * 15)]))))


# ---- Multiple string structures ----------------------------------------------------------------

def seeds_string():
    def with_room(room, language, m):
        return bytes([room, language]) + m
    samples = {
        "plain": text("The evening news"),
        "title-code": text("The evening news", 1),
        "description-code": text("Weather and traffic for the whole region tonight.", 2),
        "two-languages": mss([("eng", [(0, 0, b"Hello")]), ("spa", [(0, 0, b"Hola")])]),
        "sixteen-bit": mss([("eng", [(0, 0x3F, "Wide".encode("utf-16-be"))])]),
        "mode-ff": mss([("fra", [(0, 0xFF, b"Bonjour")])]),
        "three-segments": mss([("eng", [(0, 0, b"one "), (1, 0, compress("two ", "title")),
                                        (2, 0, compress("three", "description"))])]),
        "empty": mss([]),
        "empty-string": mss([("eng", [])]),
        "empty-segment": mss([("eng", [(0, 0, b"")])]),
        "unknown-compression": mss([("eng", [(3, 0, b"xyz")])]),
        "escape-only": mss([("eng", [(1, 0, bytes([0xFF, 0xFF]))])]),
        "many-strings": mss([("eng", [(0, 0, b"a")])] * 255),
        "many-segments": mss([("eng", [(0, 0, b"b" * 200)] * 15)]),
        "count-past-end": bytes([5, ord("e"), ord("n"), ord("g"), 9, 0, 0, 200]) + b"short",
    }
    for name, m in samples.items():
        for room in (0, 3, 6):
            write("string", "%s-room%d" % (name, room), with_room(room, 0, m))
    write("string", "plain-spanish-reader", with_room(0, 1, samples["two-languages"]))


# ---- JPEG and Exif -------------------------------------------------------------------------------

def run(command, cwd):
    subprocess.run(command, cwd=cwd, shell=True, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def ppm(width, height, grey=False):
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            v = (x * 255 // max(width - 1, 1), y * 255 // max(height - 1, 1), (x ^ y) * 37 & 0xFF)
            pixels += bytes(v[:1] if grey else v)
    return b"%s\n%d %d\n255\n" % (b"P5" if grey else b"P6", width, height) + bytes(pixels)


def seeds_jpeg():
    """Small pictures by cjpeg in every sampling, with restarts, and Exif edits by exiftool; the
    tree's JPEG sets are seeds as they stand (fuzz/CMakeLists.txt)."""
    with tempfile.TemporaryDirectory() as d:
        for w, h in ((1, 1), (7, 9), (16, 16), (17, 33), (64, 48)):
            open(os.path.join(d, "p.ppm"), "wb").write(ppm(w, h))
            open(os.path.join(d, "g.pgm"), "wb").write(ppm(w, h, grey=True))
            for sample in ("1x1", "2x1", "1x2", "2x2", "4x1", "4x2"):
                run("cjpeg -quality 80 -sample %s p.ppm > out.jpg" % sample, d)
                write("jpeg", "%dx%d-%s" % (w, h, sample), open(os.path.join(d, "out.jpg"), "rb").read())
            run("cjpeg -grayscale -restart 1 g.pgm > out.jpg", d)
            write("jpeg", "%dx%d-grey-restart" % (w, h), open(os.path.join(d, "out.jpg"), "rb").read())
            run("cjpeg -restart 1B -optimize p.ppm > out.jpg", d)
            write("jpeg", "%dx%d-restart-block" % (w, h), open(os.path.join(d, "out.jpg"), "rb").read())
        open(os.path.join(d, "p.ppm"), "wb").write(ppm(40, 30))
        run("cjpeg -quality 60 p.ppm > base.jpg && cjpeg -quality 50 -sample 1x1 p.ppm > thumb.jpg", d)
        run("cjpeg -progressive p.ppm > out.jpg", d)
        write("jpeg", "progressive", open(os.path.join(d, "out.jpg"), "rb").read())
        for orientation in range(1, 9):
            run("cp base.jpg out.jpg && exiftool -q -overwrite_original -n -Orientation=%d "
                "-DateTimeOriginal='2019:03:17 10:48:21' -Make=Maker -Model=Model out.jpg" % orientation, d)
            write("jpeg", "exif-orientation-%d" % orientation, open(os.path.join(d, "out.jpg"), "rb").read())
        run("cp base.jpg out.jpg && exiftool -q -overwrite_original -n -Orientation=6 '-ThumbnailImage<=thumb.jpg' "
            "-ExposureTime=0.01 -FNumber=2.8 -ISO=200 -Flash=1 out.jpg", d)
        exif = open(os.path.join(d, "out.jpg"), "rb").read()
        write("jpeg", "exif-thumbnail", exif)
        # The Exif block in big-endian byte order and with its offsets past the end.
        run("cp out.jpg be.jpg && exiftool -q -overwrite_original -ExifByteOrder=MM be.jpg", d)
        write("jpeg", "exif-big-endian", open(os.path.join(d, "be.jpg"), "rb").read())
        at = exif.find(b"Exif\x00\x00")
        if at > 0:
            broken = bytearray(exif)
            broken[at + 10:at + 14] = b"\xff\xff\xff\x7f"  # the first IFD's offset
            write("jpeg", "exif-ifd-offset-past-end", bytes(broken))
    # Frames of edge sizes: the largest the decoder takes, and none.
    base = open(os.path.join(OUT, "jpeg", "seed-16x16-2x2"), "rb").read()
    sof = base.find(b"\xff\xc0")
    for w, h, tag in ((65535, 1, "widest"), (1, 65535, "tallest"), (0, 16, "no-width"), (16, 0, "no-height"),
                      (16376, 16376, "largest-blocks")):
        b = bytearray(base)
        b[sof + 5:sof + 9] = struct.pack(">HH", h, w)
        write("jpeg", "frame-" + tag, bytes(b))
    write("jpeg", "soi-only", b"\xff\xd8")
    write("jpeg", "eoi-after-soi", b"\xff\xd8\xff\xd9")


# ---- MPEG audio with its tags ----------------------------------------------------------------------

def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def id3v2(version, frames, flags=0):
    body = bytearray()
    for fid, payload in frames:
        if version == 2:
            body += fid.encode() + struct.pack(">I", len(payload))[1:] + payload
        else:
            size = syncsafe(len(payload)) if version == 4 else struct.pack(">I", len(payload))
            body += fid.encode() + size + b"\x00\x00" + payload
    return b"ID3" + bytes([version, 0, flags]) + syncsafe(len(body)) + bytes(body)


def ape(items, header=True):
    body = b"".join(struct.pack("<II", len(v), 0) + k.encode() + b"\x00" + v.encode() for k, v in items)
    size = len(body) + 32

    def part(flags):
        return b"APETAGEX" + struct.pack("<IIII", 2000, size, len(items), flags) + bytes(8)
    return (part(0xA0000000) if header else b"") + body + part(0x80000000)


def id3v1(title):
    return b"TAG" + title.encode().ljust(30, b"\x00") + b"Artist".ljust(30, b"\x00") + \
        b"Album".ljust(30, b"\x00") + b"1999" + bytes(28) + b"\x00\x07" + b"\x0c"


def seeds_mp3():
    """Tagged cuts of the conformance streams; the streams are seeds as they stand (fuzz/CMakeLists.txt)."""
    vectors = os.path.join(TESTDATA, "mpeg-audio", "vectors")
    audio = open(os.path.join(vectors, "l3-he_44khz.bit"), "rb").read()[:2400]
    layer2 = open(os.path.join(vectors, "l2-fl10.bit"), "rb").read()[:1800]
    text = b"\x00Title of the song"
    write("mp3", "id3v22", id3v2(2, [("TT2", text), ("TP1", b"\x00Artist"), ("TAL", b"\x00Album")]) + audio)
    write("mp3", "id3v23", id3v2(3, [("TIT2", text), ("TPE1", b"\x01\xff\xfeA\x00r\x00t\x00"),
                                      ("TYER", b"\x001999"), ("TRCK", b"\x007/12"), ("TLEN", b"\x00215000"),
                                      ("APIC", b"\x00image/jpeg\x00\x03\x00\xff\xd8\xff\xe0")]) + audio)
    write("mp3", "id3v24", id3v2(4, [("TIT2", b"\x03Unicode \xc3\xa9"), ("RGAD", struct.pack(">I", 0x3F800000)
                                                                          + b"\x2e\x05\x00\x00")]) + layer2)
    write("mp3", "id3v23-extended-header", id3v2(3, [("TIT2", text)], 0x40)[:10] + struct.pack(">I", 6)
          + bytes(6) + audio)
    write("mp3", "ape-first", ape([("Title", "Ape Head"), ("Artist", "A"), ("Track", "3")]) + audio)
    write("mp3", "ape-last", audio + ape([("Album", "Ape Album"), ("Year", "2001")], header=False))
    write("mp3", "id3v1-last", layer2 + id3v1("Trailing title"))
    write("mp3", "both-ends", id3v2(3, [("TIT2", text)]) + audio + id3v1("Hidden"))
    # A Xing header in the first frame's side information room.
    xing = bytearray(audio[:417])
    xing[36:48] = b"Xing" + struct.pack(">II", 1, 100)
    write("mp3", "xing", bytes(xing) + audio[417:])
    # Tags that claim more than the file holds, and a frame larger than the file.
    write("mp3", "id3v2-size-past-end", b"ID3\x03\x00\x00" + syncsafe(0x0FFFFFFF) + b"TIT2\x7f\xff\xff\xff\x00\x00")
    write("mp3", "ape-items-past-end", ape([("Title", "x")])[:40] + struct.pack("<I", 0xFFFFFFFF) + audio)
    write("mp3", "sync-only", b"\xff\xfb\x90\x64" * 8)
    write("mp3", "free-format", open(os.path.join(vectors, "l3-he_free.bit"), "rb").read()[:3000])


TARGETS = {
    "section": seeds_section,
    "string": seeds_string,
    "jpeg": seeds_jpeg,
    "mp3": seeds_mp3,
}


def main(names):
    for name in names or TARGETS:
        TARGETS[name]()


if __name__ == "__main__":
    main(sys.argv[1:])
