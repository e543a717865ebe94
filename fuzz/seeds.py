#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into testdata/fuzz/<target>/.

The seeds come from the tree's test data (the transport streams' tables,
the decode tables of the compressed text, the JPEG and MPEG-audio sets,
which the campaigns also read as they stand) and from the edge cases of
the formats (short and overlong structures, counts at their limits). A
seed's name says what it holds; files named crash-* in a corpus folder are
inputs of faults found, kept by hand, never written here.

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


# ---- The chip library's NVM file, board control's NVRAM files ------------------------------------

def seeds_nvm():
    samples = {
        "written-by-the-store": b" 001 00000005\n 018 00000010\n 022 XXXXXXXX\n fff ffffffff\n",
        "comments": b"# board settings\n; tuner\n/* block\n comment */ 00a 0000ffff /* x */ 00b 1\n",
        "words-and-punctuation": b"slot=1,value=2; size: 18 (10) [a b] {c d}\n",
        "unset-mark-as-slot": b"XX 5\n",
        "slot-too-large": b"1000 5\n",
        "value-too-wide": b"1 123456789\n",
        "missing-value": b" 001 00000005\n 002\n",
        "no-pair": b"# nothing\n",
        "lone-slash": b"1 / 2 /x 3 4\n",
        "unclosed-comment": b"1 2 /* no end",
        "upper-and-lower-hex": b"aB Cd\n0F ff\n",
        "long-x-run": b"1 " + b"X" * 300 + b"\n",
        "many-slots": b"".join(b" %03x %08x\n" % (n, n * 7) for n in range(0, 4096, 13)),
    }
    for name, text in samples.items():
        write("nvm", name, text)


def fcs16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return (~crc) & 0xFFFF


def seeds_nvram():
    def record(kind_index, length, sealed=True, mark=False):
        body = bytearray((i * 7 + kind_index) & 0xFF for i in range(length - 2))
        tail = b"\xfe\xfe" if mark else struct.pack("<H", fcs16(body)) if sealed else b"\x00\x00"
        return bytes([0, kind_index, 0, 0]) + bytes(body) + tail
    lengths = (12004, 69384, 36884, 2676)
    for i, n in enumerate(lengths):
        write("nvram", "record-%d-sealed" % i, record(i, n))
        write("nvram", "record-%d-marked" % i, record(i, n, mark=True))
        write("nvram", "record-%d-bad-check" % i, record(i, n, sealed=False))
        write("nvram", "record-%d-short" % i, record(i, n)[:100])
    write("nvram", "record-empty", bytes([0, 0, 0, 0]))

    def le32(v):
        return struct.pack("<I", v & 0xFFFFFFFF)

    def scaler(keys, count, size, data_offset=64):
        f = bytearray(16) + le32(data_offset) + le32(count) + le32(size) + le32(1) + le32(4 * len(keys))
        for i, k in enumerate(keys):
            f += struct.pack("<HH", k, count - 1 - i)
        for n in range(count):
            at = data_offset + 4 * len(keys) + 4 + n * size
            f += bytes(max(0, at - len(f))) + bytes([n + 1]) * size
        return bytes(f)

    def front_end(count, size, data_offset=64):
        f = bytearray(16) + le32(data_offset) + le32(count) + le32(size) + le32(1)
        for n in range(count):
            at = data_offset + n * size
            f += bytes(max(0, at - len(f))) + bytes([0xA0 + n]) * size
        return bytes(f)

    write("nvram", "scaler", bytes([1, 0, 20, 3]) + scaler([3, 9, 20, 41, 42], 50, 96))
    write("nvram", "scaler-key-table-past-end", bytes([1, 1, 20, 3]) + scaler([3, 9, 20], 5, 16)[:40] + le32(0x7FFFFFF0))
    write("nvram", "scaler-record-larger-than-cache", bytes([1, 2, 1, 1]) + scaler([1], 2, 8000))
    header = scaler([0, 1], 2, 16)[:44]
    write("nvram", "scaler-offsets-past-end", bytes([1, 3, 0, 0]) + header[:16] + le32(0xFFFFFF00) + header[20:])
    write("nvram", "front-end", bytes([2, 0, 3, 5]) + front_end(6, 200))
    write("nvram", "front-end-count-past-file", bytes([2, 1, 200, 255]) + front_end(3, 64)[:36] + le32(1000))
    write("nvram", "front-end-not-initialised", bytes([2, 2, 0, 0]) + front_end(2, 8)[:28] + le32(0))

    def comb(groups):
        f = bytearray(b"HIJKLMNOPQRSTUVW") + bytes(4)
        for blocks in groups:
            for param, count in blocks:
                for _ in range(3):
                    f += struct.pack("<HH", param, count)
                    for e in range(count):
                        f += struct.pack("<IIi", 0x100 + e, e, -101 * e)
            f += bytes(4)
        return bytes(f)
    write("nvram", "comb", bytes([3, 2, 1, 0]) + comb([[(0xCB, 2), (0xCC, 1)], [(0xD0, 3), (0xD1, 60)]]))
    write("nvram", "comb-block-larger-than-cache", bytes([3, 0, 0, 0]) + comb([[(0xCB, 400)]]))
    write("nvram", "comb-count-past-end", bytes([3, 1, 0, 0]) + comb([[(0xCB, 2)]])[:24] + struct.pack("<HH", 1, 0xFFFF))
    write("nvram", "comb-many-groups", bytes([3, 0, 40, 2]) + comb([[(g, 1), (g + 1, 2)] for g in range(40)]))


# ---- Serial lines: the factory port, hostlink texts, the standby link ---------------------------

def seeds_factory():
    """Bytes typed on the factory port: lines ended by a carriage return."""
    samples = {
        "channel-map": b"fa\r",
        "source-each": b"".join(b"fs%c\r" % c for c in b"123456789a"),
        "source-bad": b"fsz\r",
        "colour-and-reset": b"fc  \x01\x02\rfr\r",
        "value-bytes": b"fa   \xff\xfe\r",
        "unknown-command": b"fz\r",
        "key-words": b"power\rmenu\rvu\rvd\rmute\r",
        "console": b"dbg all\rregr 7ad4\rsnr\r",
        # The profiling thread started and stopped at once, in its measurement.
        "profiler-start-and-stop": b"mipsprof 1\rmipsprof 0\r",
        "sixteen-bytes": b"f" + b"a" * 15 + b"\r",
        "seventeen-bytes": b"f" + b"a" * 16 + b"\r",
        "long-run": b"x" * 100 + b"\r",
        "empty-lines": b"\r\r\r",
        "no-return": b"fa",
        "zero-bytes": b"f\x00a\r\x00\r",
    }
    for name, data in samples.items():
        write("factory", name, data)


def seeds_hostlink():
    """Hostlink texts: {form, text}, form bit 0 the raw form."""
    raw = {
        "reset": b"reset",
        "key-power": b"power",
        "key-zoomin": b"zoomin",
        "key-kforward": b"kforward",
        "console-dbg": b"dbg warn info",
        "console-dbg-none": b"dbg none",
        "console-regr": b"regr 00007ad4",
        "console-reg8w": b"reg8w 10 ff",
        "console-bl": b"bl 50",
        "console-sfm": b"sfm 1 2",
        "console-sprop": b"sprop 3 4",
        "console-comb": b"comb en 1",
        "console-setpos": b"setpos 10 20",
        "console-kdbglevel": b"kdbglevel 3",
        "console-evtoff-evton": b"evtoff",
        "user-text": b"hello there",
        "empty": b"",
        "long-word": b"dbg " + b"w" * 200,
        "no-arguments": b"regw",
    }
    for name, text in raw.items():
        write("hostlink", "raw-" + name, b"\x01" + text)
    write("hostlink", "framed-key", b"\x00m:menu")
    write("hostlink", "framed-reset", b"\x00m:reset")
    write("hostlink", "framed-bad-header", b"\x00x:menu")
    write("hostlink", "framed-header-only", b"\x00m:")
    write("hostlink", "framed-zero-inside", b"\x00m:po\x00wer")


def sbm_frame(kind, payload, good=True):
    payload = bytes(payload) + bytes(8 - len(payload))
    check = (-(kind + sum(payload))) & 0xFF
    return bytes([0xF0, kind]) + payload + bytes([check if good else check ^ 1, 0xFF])


def seeds_sbm():
    """Byte streams from the standby micro-controller: twelve-byte frames from 0xF0."""
    write("sbm", "key", sbm_frame(0xC0, b"1") + sbm_frame(0xC0, b"\xff"))
    write("sbm", "key-every-code", b"".join(sbm_frame(0xC0, [k]) for k in range(0, 256, 3)))
    write("sbm", "scart", sbm_frame(0xC2, [0, 1]) + sbm_frame(0xC2, [1, 0]) + sbm_frame(0xC2, [7, 7]))
    write("sbm", "timers", sbm_frame(0xC3, []) + sbm_frame(0xC4, [5]))
    cec = sbm_frame(0xC5, [7, 0x40, 0x04, 1, 2, 3, 4, 5]) + sbm_frame(0xC5, [3, 6, 7, 8])
    write("sbm", "cec-two-fragments", cec)
    write("sbm", "cec-poll", sbm_frame(0xC5, [1, 0x44]))
    write("sbm", "cec-empty", sbm_frame(0xC5, [0]))
    write("sbm", "cec-overlong", b"".join(sbm_frame(0xC5, [7, i, i, i, i, i, i, i]) for i in range(6)))
    write("sbm", "cec-count-too-large", sbm_frame(0xC5, [8, 1, 2]) + sbm_frame(0xC5, [255]))
    remote = [0x94, 0xB2, 0xC7, 0, 0, 0, 0, 0]
    write("sbm", "factory-remote", sbm_frame(0xC7, remote) + sbm_frame(0xC7, [0xF8, 0x07, 0x41, 0, 0, 0, 0, 0])
          + sbm_frame(0xC7, [0xF8, 0x07, 0x51]) + sbm_frame(0xC7, [0xFC, 0x03, 0x05]))
    write("sbm", "notify-debug-dump", sbm_frame(0xC8, [3]) + sbm_frame(0xD0, b"debug!!!")
          + sbm_frame(0xE2, range(8)))
    write("sbm", "answers-nobody-waits-for", sbm_frame(0xE0, [1, 2]) + sbm_frame(0xE1, []))
    write("sbm", "unknown-type", sbm_frame(0x55, [9]))
    write("sbm", "bad-checksum", sbm_frame(0xC0, b"1", good=False))
    write("sbm", "bad-end", sbm_frame(0xC0, b"1")[:11] + b"\x00")
    write("sbm", "noise-before-frame", b"\x00\x12\xff" + sbm_frame(0xC0, b"2"))
    write("sbm", "start-inside-frame", sbm_frame(0xC0, b"3")[:5] + sbm_frame(0xC0, b"4"))
    write("sbm", "cut-frame", sbm_frame(0xC4, [1])[:7])


# ---- Transport packets ---------------------------------------------------------------------------

def packets_of(pid, sections, cc=0, stuffing=0xFF):
    """Sections on one PID as packets: a pointer field where one starts, each table's sections back to back."""
    data = b"".join(sections)
    out, first = [], True
    while data or first:
        head = bytes([0x47, (0x40 if first else 0) | pid >> 8, pid & 0xFF, 0x10 | (cc & 0xF)])
        room = 184 - (1 if first else 0)
        body = (b"\x00" if first else b"") + data[:room]
        data = data[room:]
        out.append(head + body + bytes([stuffing]) * (184 - len(body)))
        first, cc = False, cc + 1
    return out


def seeds_ts():
    stream = os.path.join(TESTDATA, "ts", "atsc-av-psip.ts")
    defects = os.path.join(TESTDATA, "ts", "atsc-psip-defects.ts")

    def psi_packets(path, limit, skip=0):
        data = open(path, "rb").read()
        out = []
        for i in range(0, len(data) - 187, 188):
            p = data[i:i + 188]
            pid = (p[1] & 0x1F) << 8 | p[2]
            if pid in (0x0000, 0x0030, 0x1FFB) or 0x1D00 <= pid <= 0x1EFF:
                out.append(p)
        return b"".join(out[skip:skip + limit])
    write("ts", "stream-first-tables", psi_packets(stream, 40))
    write("ts", "stream-later-tables", psi_packets(stream, 60, 60))
    write("ts", "defects-first-tables", psi_packets(defects, 40))
    write("ts", "defects-later-tables", psi_packets(defects, 60, 60))
    # The first packets of the stream as they stand: audio, video, PCRs among the tables.
    write("ts", "stream-start", open(stream, "rb").read()[:188 * 50])

    pat = section(0x00, 1, 0, struct.pack(">HH", 3, 0xE030))
    pmt = section(0x02, 3, 0, struct.pack(">HH", 0xE031, 0xF000) + bytes([0x02, 0xE0, 0x31, 0xF0, 0x00,
                                                                          0x81, 0xE0, 0x34, 0xF0, 0x00]))
    base = packets_of(0, [pat]) + packets_of(0x30, [pmt])
    write("ts", "pat-pmt", b"".join(base))
    # A PMT across three packets, then again with a lost packet in the middle (a continuity gap).
    big = section(0x02, 3, 1, struct.pack(">HH", 0xE031, 0xF000)
                  + b"".join(bytes([0x81, 0xE0, 0x40 + n, 0xF0, 0x06]) + b"\x0a\x04eng\x00" for n in range(40)))
    spread = packets_of(0x30, [big], cc=5)
    write("ts", "pmt-three-packets", b"".join(packets_of(0, [pat]) + spread))
    write("ts", "pmt-continuity-gap", b"".join(packets_of(0, [pat]) + spread[:1] + spread[2:]))
    write("ts", "pmt-duplicate-packet", b"".join(packets_of(0, [pat]) + spread[:2] + spread[1:]))
    # Two sections in one packet, the second cut by the packet's end and finished in the next.
    two = packets_of(0, [pat] * 12)
    write("ts", "sections-back-to-back", b"".join(two))
    # Adaptation fields: only (no payload), a stuffing field filling the packet, a length past the packet.
    head = lambda pid, control, cc: bytes([0x47, 0x40 | pid >> 8, pid & 0xFF, control << 4 | cc])
    only = head(0, 2, 0) + bytes([183, 0x00]) + b"\xff" * 182
    full = head(0, 3, 1) + bytes([182, 0x00]) + b"\xff" * 181 + b"\x00"
    past = head(0, 3, 2) + bytes([250]) + b"\xff" * 183
    pcr = head(0x31, 2, 0) + bytes([183, 0x10]) + b"\x00\x00\x00\x01\x7e\x00" + b"\xff" * 176
    write("ts", "adaptation-fields", only + full + past + pcr + b"".join(base))
    # A pointer field past the payload's end, a section length past 1021, an empty payload with the start flag.
    bad_pointer = head(0, 1, 3) + bytes([200]) + pat + b"\xff" * (183 - len(pat))
    long_section = bytearray(pat)
    long_section[1], long_section[2] = 0xBF, 0xFF
    overlong = packets_of(0, [bytes(long_section)], cc=4)
    write("ts", "pointer-and-length-faults", bad_pointer + b"".join(overlong) + b"".join(base))
    # Scrambling bits, the transport error flag, a null packet, a reserved adaptation control.
    scrambled = bytearray(base[0])
    scrambled[3] |= 0xC0
    errored = bytearray(base[0])
    errored[1] |= 0x80
    null = bytes([0x47, 0x1F, 0xFF, 0x10]) + b"\xff" * 184
    reserved = bytearray(base[0])
    reserved[3] &= 0x0F
    write("ts", "flags", bytes(scrambled) + bytes(errored) + null + bytes(reserved) + b"".join(base))
    # A table on the PSIP PID from the section seeds: MGT, STT and channel table of the stream.
    sections = ts_sections(stream, {0x1FFB})
    firsts = {}
    for pid, sec in sections:
        firsts.setdefault(sec[0], sec)
    psip = [firsts[t] for t in (0xC7, 0xCD, 0xC8) if t in firsts]
    write("ts", "psip-base-tables", b"".join(base + packets_of(0x1FFB, psip, stuffing=0xFF)))


# ---- The ioctl door ------------------------------------------------------------------------------

def seeds_ioctl():
    """The door's fuzz choices: words of a fixed pseudo-random stream, and the edges of each choice."""
    import hashlib

    def stream(tag, size):
        out = b""
        n = 0
        while len(out) < size:
            out += hashlib.sha256(b"%s-%d" % (tag, n)).digest()
            n += 1
        return out[:size]
    for n in range(8):
        write("ioctl", "stream-%d" % n, stream(b"ioctl-%d" % n, 4096))
    write("ioctl", "short-stream", stream(b"short", 64))
    write("ioctl", "all-zero", bytes(1024))
    write("ioctl", "all-ones", b"\xff" * 1024)
    write("ioctl", "alternating", b"\x00\x00\x00\x00\xff\xff\xff\xff" * 128)


# ---- Caption user data -----------------------------------------------------------------------------

def user_data_record(payload, pts, picture=0, structure=3, rff=0, tff=0, padding=0):
    """A record as the video decoder writes it: 12-byte header, the payload in groups of four in reverse order."""
    extent = (12 + padding + len(payload) + 3) & ~3
    r = bytearray(extent)
    r[0:4] = struct.pack("<I", (len(payload) & 0x7FF) | (padding & 3) << 23)
    r[4:8] = struct.pack("<I", (picture & 0x3FF) | (structure & 3) << 15 | (rff & 1) << 18 | (tff & 1) << 19)
    r[8:12] = struct.pack("<I", pts & 0xFFFFFFFF)
    for i, b in enumerate(payload):
        r[(12 + padding + i) ^ 3] = b
    return bytes(r)


def a53(entries, count=None, process=1):
    """A/53 cc_data (GA94, type 3): entries (cc_type, byte 1, byte 2[, valid])."""
    n = len(entries) if count is None else count
    p = bytearray(b"GA94\x03") + bytes([0x80 | (process & 1) << 6 | (n & 0x1F), 0xFF])
    for e in entries:
        valid = e[3] if len(e) > 3 else 1
        p += bytes([0xF8 | (valid & 1) << 2 | (e[0] & 3), e[1], e[2]])
    return bytes(p + b"\xff")


def type4(pairs):
    p = bytearray(b"GA94\x04") + bytes([0xE0 | len(pairs)])
    for field, b1, b2 in pairs:
        p += bytes([0x80 | 0x7C | field, b1, b2])
    return bytes(p)


def scte20(pairs):
    bits = []

    def put(v, n):
        bits.extend((v >> i) & 1 for i in range(n - 1, -1, -1))

    def rev(b):
        return int("{:08b}".format(b)[::-1], 2)
    put(0x03, 8)
    put(0, 7)
    put(1, 1)
    put(len(pairs), 5)
    for field, b1, b2 in pairs:
        put(0, 2)
        put(field, 2)
        put(0x15, 5)
        put(rev(b1), 8)
        put(rev(b2), 8)
        put(1, 1)
    bits += [0] * (-len(bits) % 8)
    return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def dtvcc(sequence, data):
    """A DTVCC packet as cc_data entries: the header (type 3), then type 2 pairs."""
    data = bytes(data)
    if len(data) % 2 == 0:
        data += b"\x00"
    size = (len(data) + 1) // 2
    e = [(3, (sequence & 3) << 6 | (size & 0x3F), data[0])]
    e += [(2, data[i], data[i + 1]) for i in range(1, len(data), 2)]
    return e


def service_block(service, data):
    if service < 7:
        return bytes([service << 5 | len(data)]) + bytes(data)
    return bytes([7 << 5 | len(data), service]) + bytes(data)


def odd_parity(b):
    return b | (0 if bin(b).count("1") % 2 else 0x80)


def seeds_caption():
    """Records of one picture after another: {options, {length, record}...} (fuzz/caption_fuzz.cpp)."""
    def records(options, recs):
        return bytes([options]) + b"".join(struct.pack("<H", len(r)) + r for r in recs)
    define = [0x98, 0x38, 0x00, 0x00, 0x01, 0x09, 0x09]  # DefineWindow 0, visible
    text = list(b"Caption text")
    pen = [0x90, 0x05, 0x00, 0x91, 0x2A, 0x00, 0x00, 0x92, 0x00, 0x05]  # SetPenAttributes, Color, Location
    window = [0x97, 0x00, 0x00, 0x00, 0x00]  # SetWindowAttributes
    block = service_block(1, define + text[:8])
    packets = []
    for k, body in enumerate([block, service_block(1, pen + window + [0x03]), service_block(1, text + [0x0D, 0x8E]),
                              service_block(1, [0x8B, 0x01, 0x8C, 0x01, 0x8A, 0x01, 0x88, 0x01]),
                              service_block(1, [0x8D, 0x05, 0x8F]) + service_block(2, [0x41])]):
        packets.append(user_data_record(a53(dtvcc(k, body)), 3003 * k, picture=k))
    write("caption", "dtvcc-window-text", records(0x48, packets))
    write("caption", "dtvcc-sequence-gap", records(0x48, [packets[0], packets[2], packets[1]]))
    write("caption", "dtvcc-extended-service", records(0x78, [user_data_record(
        a53(dtvcc(0, service_block(9, define + text[:4]))), 0)]))
    write("caption", "dtvcc-null-block", records(0x48, [user_data_record(a53(dtvcc(0, [0x00] * 20)), 0)]))
    write("caption", "dtvcc-g2-g3-codes", records(0x48, [user_data_record(a53(dtvcc(0, service_block(
        1, define + [0x10, 0x25, 0x10, 0x7F, 0x10, 0xA0, 0x11, 0x12, 0x13, 0x14]))), 0)]))
    write("caption", "dtvcc-delay-reset", records(0x48, [user_data_record(a53(dtvcc(0, service_block(
        1, define + [0x8D, 0xFF, 0x41, 0x42]))), 0), user_data_record(a53(dtvcc(1, service_block(1, [0x8E]))), 100),
        user_data_record(a53(dtvcc(2, service_block(1, [0x8F]))), 200)]))
    hello = [(0, odd_parity(0x14), odd_parity(0x20)), (0, odd_parity(0x48), odd_parity(0x49)),
             (0, odd_parity(0x14), odd_parity(0x2F))]
    roll = [(0, odd_parity(0x14), odd_parity(0x25)), (0, odd_parity(0x14), odd_parity(0x2D)),
            (0, odd_parity(0x41), odd_parity(0x42))]
    xds = [(1, odd_parity(0x01), odd_parity(0x03)), (1, odd_parity(0x41), odd_parity(0x42)),
           (1, odd_parity(0x0F), odd_parity(0x1D))]
    write("caption", "line21-pop-on", records(0x00, [user_data_record(a53(hello), 0)]))
    write("caption", "line21-roll-up-and-xds", records(0x00, [user_data_record(a53(roll + xds), 0)]))
    for rate in range(6):
        for rff, tff in ((0, 0), (1, 0), (1, 1)):
            write("caption", "a53-limits-rate%d-rff%d-tff%d" % (rate, rff, tff),
                  records(0x48 | rate, [user_data_record(a53(hello + dtvcc(0, block)), 0, rff=rff, tff=tff)]))
    write("caption", "a53-count-past-payload", records(0x48, [user_data_record(a53(hello, count=20), 0)]))
    write("caption", "a53-not-processed", records(0x48, [user_data_record(a53(hello, process=0), 0)]))
    write("caption", "a53-invalid-entries", records(0x48, [user_data_record(a53([e + (0,) for e in hello]), 0)]))
    write("caption", "a53-padding", records(0x48, [user_data_record(a53(hello), 0, padding=p) for p in range(4)]))
    write("caption", "type4-pairs", records(0x00, [user_data_record(type4([(1, 0x94, 0x20), (2, 0x15, 0x2C)]), 0)]))
    write("caption", "scte20-pairs", records(0x00, [user_data_record(scte20([(1, 0x94, 0x20), (0, 0x91, 0x46),
                                                                             (2, 0x94, 0x2F)]), 0, tff=1)]))
    write("caption", "scte20-after-a53", records(0x00, [user_data_record(a53(hello), 0),
                                                         user_data_record(scte20([(1, 0x94, 0x20)]), 3003, 1)]))
    write("caption", "records-out-of-order", records(0x48, [packets[3], packets[1], packets[0], packets[2]]))
    write("caption", "records-far-ahead", records(0x48, [user_data_record(a53(hello), 0),
                                                         user_data_record(a53(hello), 900000, 1),
                                                         user_data_record(a53(hello), 0xFFFFF000, 2)]))
    write("caption", "nine-records", records(0x48, [user_data_record(a53(hello), 10 * k, k) for k in range(9)]))
    write("caption", "header-only", records(0x48, [user_data_record(b"", 0)]))
    longest = bytearray(user_data_record(a53(hello), 0))
    longest[0:4] = struct.pack("<I", 0x7FF | 3 << 23)
    write("caption", "length-past-record", records(0x48, [bytes(longest)]))
    write("caption", "cut-record", records(0x48, [packets[0][:14]]))


# ---- The tuning server's frames ----------------------------------------------------------------------

def seeds_loma():
    """Frames of the tuning tool on each transport: {transport, pieces} (fuzz/loma_fuzz.cpp)."""
    sys.dont_write_bytecode = True
    sys.path.insert(0, os.path.join(TREE, "tvapp", "tuning_server"))
    import loma_tool as lt
    frames = lt.seeds()
    reg = [lt.param(k, struct.pack("<I", v)) for k, v in enumerate([0, 29, 0, 13, 4])]
    frames.append(lt.call_frame(b"DTT_SetParameter", [lt.param(5, struct.pack("<4I", 0x1758, 4, 2, 3),
                                                                lt.BY_REF | lt.RETURNED)] + reg))
    frames.append(lt.call_frame(b"DTT_SetPara4096", [lt.param(5, bytes(16384), lt.BY_REF | lt.RETURNED)] +
                                [lt.param(k, struct.pack("<I", v)) for k, v in enumerate([0, 3, 1, 1, 4096])]))
    frames.append(lt.call_frame(b"DTT_ToggleDebugMsg", [lt.param(0, struct.pack("<I", 1))]))
    frames.append(lt.call_frame(b"DTT_GetVersion", [lt.param(0, bytes(8)), lt.param(1, struct.pack("<d", 1.5), 5)]))
    frames.append(lt.header(4, b"record.bin", value=1, subcode=2))
    frames.append(lt.call_frame(b"DTT_GetVersion", [lt.param(0, b"\1\0\0\0")]))
    frames.append(lt.header(4, b"", value=0, subcode=2))
    frames.append(lt.header(4, value=1, subcode=1))
    frames.append(lt.header(4, value=64, subcode=3))
    frames.append(lt.header(4, subcode=0))
    odd = [
        ("count-too-large", lt.call_frame(b"DTT_GetVersion", [], count=11)),
        ("record-past-end", lt.call_frame(b"DTT_GetParameter", [lt.param(0, bytes(4))])[:-2]),
        ("size-past-frame", lt.header(2, b"DTT_GetParameter", count=1) + struct.pack("<II", 0, 0x7FFFFFFF)),
        ("by-reference-too-large", lt.call_frame(b"DTT_GetPara256", [lt.param(0, bytes(16388), lt.BY_REF)])),
        ("eleven-words", lt.call_frame(b"DTT_GetVersion", [lt.param(k, bytes(8)) for k in range(10)])),
        ("same-position", lt.call_frame(b"DTT_GetParameter", [lt.param(0, bytes(4)), lt.param(0, bytes(4))])),
        ("name-unterminated", lt.header(2, b"D" * 64)),
        ("header-only", lt.header(2)),
        ("short", lt.header(2)[:40]),
    ]

    def pieces(transport, chunks):
        return bytes([transport]) + b"".join(struct.pack("<H", len(c)) + c for c in chunks)
    for k, f in enumerate(frames):
        write("loma", "udp-frame-%d" % k, pieces(0, [f]))
    for name, f in odd:
        write("loma", "udp-" + name, pieces(0, [f]))
        write("loma", "tcp-" + name, pieces(1, [f]))
    write("loma", "udp-every-frame", pieces(0, frames))
    stream = b"".join(frames[:8])
    write("loma", "tcp-frames-in-one-read", pieces(1, [stream]))
    write("loma", "tcp-frames-in-small-reads", pieces(1, [stream[i:i + 37] for i in range(0, len(stream), 37)]))
    write("loma", "tcp-control-then-call", pieces(1, [lt.header(4, value=1, subcode=1) + frames[1]]))
    # Bytes that are no frame end the connection; the next piece is the next client's.
    stop = bytearray(lt.HEADER)
    stop[8] = 4  # a stop as it would run without its magic and length
    longer = lt.header(2, b"DTT_GetVersion", flag=1, count=1, length=108) + struct.pack("<II", 0, 1000) + bytes(4)
    desync = [
        ("record-longer-than-frame", longer + bytes(stop)),
        ("no-magic-stop", bytes(stop)),
        ("length-short", lt.header(4, length=95)),
        ("length-long", lt.header(4, length=20481)),
        ("record-header-past-length", lt.header(2, b"DTT_GetVersion", count=1, length=100) + bytes(4)),
        ("frame-then-no-frame", frames[0] + bytes(stop)),
    ]
    for name, f in desync:
        write("loma", "tcp-" + name + "-then-next-client", pieces(1, [f, frames[1]]))
    write("loma", "tcp-no-frame-in-small-reads", pieces(1, [longer[i:i + 5] for i in range(0, len(longer), 5)]
                                                        + [frames[0]]))

    def serial(f):
        return struct.pack("<II", lt.MAGIC, len(f)) + f[8:]
    write("loma", "serial-frames", bytes([2]) + b"".join(serial(f) for f in frames[:8]))
    write("loma", "serial-noise-between", bytes([2]) + b"\x00\xa5\x11" + serial(frames[1]) + b"\xa5\xa5\x5a"
          + serial(frames[0]))
    write("loma", "serial-wrong-magic", bytes([2]) + b"\xa5\xa5\x5a\x5b" + struct.pack("<I", 96) + bytes(88)
          + serial(frames[0]))
    write("loma", "serial-length-short", bytes([2]) + struct.pack("<II", lt.MAGIC, 95) + bytes(87) + serial(frames[0]))
    write("loma", "serial-length-long", bytes([2]) + struct.pack("<II", lt.MAGIC, 20481) + serial(frames[0]))
    write("loma", "serial-cut-frame", bytes([2]) + serial(frames[1])[:60])


# ---- VBI lines -------------------------------------------------------------------------------------

def zvbi_line(service, data, offset, rate=27000000):
    """One line as Debian's libzvbi renders it (vbi_raw_vbi_image, 8-bit luma at `rate`), 1800 samples
    from `offset` samples after 0H: service 0x20 line-21 captions, 0x40 XDS, 1 teletext B, 4 VPS,
    0x400 WSS."""
    import ctypes
    zvbi = ctypes.CDLL("libzvbi.so.0")
    xds = service == 0x40
    scanning = 525 if service in (0x20, 0x40) else 625
    first = {0x20: 21, 0x40: 21, 1: 7, 4: 16, 0x400: 23}[service]
    # The sampling parameters open the decoder's record, which the renderer reads no further.
    sp = (ctypes.c_int * 1024)()
    for i, v in enumerate((scanning, 1, rate, 1800, offset, first, first + (313 if scanning == 625 else 263), 1, 1,
                           0, 1)):
        sp[i] = v
    sliced = (ctypes.c_uint8 * 64)()
    struct.pack_into("<II", sliced, 0, service, 284 if xds else first)
    ctypes.memmove(ctypes.addressof(sliced) + 8, bytes(data), len(data))
    raw = (ctypes.c_uint8 * 3600)()
    zvbi.vbi_raw_vbi_image.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_void_p, ctypes.c_uint]
    if not zvbi.vbi_raw_vbi_image(raw, 3600, sp, 16, 235, 0, sliced, 1):
        raise RuntimeError("libzvbi refused the line")
    return bytes(raw)[1800:] if xds else bytes(raw)[:1800]


def odd_parity(b):
    return b | 0x80 if bin(b & 0x7F).count("1") % 2 == 0 else b & 0x7F


def gemstar_line(word, start=40.0, run_in=10):
    """A GemStar line of 1760 samples: 26.8125 samples a bit, the run-in, framing code and 32 bits."""
    import math
    bits = [i % 2 == 0 for i in range(run_in)] + [0, 1, 1, 1, 0, 1, 1, 0, 1] + [(word >> i) & 1 for i in range(32)]
    period, width = 429 / 16, 0.25

    def edge(u):
        return 0.0 if u <= -width / 2 else 1.0 if u >= width / 2 else 0.5 - 0.5 * math.cos((u + width / 2) / width
                                                                                             * math.pi)
    out = bytearray()
    for i in range(1760):
        t = (i - start) / period
        level = sum(edge(t - k) - edge(t - k - 1) for k, b in enumerate(bits) if b and -2 < t - k < 2)
        out.append(16 + round(level * (126 - 16)))
    return bytes(out)


def seeds_vbi():
    """Lines of every service as libzvbi renders them, each through its slicer: {slicer, length, samples}."""
    def line(slicer, samples, port=0):
        return bytes([slicer | port << 3]) + struct.pack("<H", len(samples)) + samples
    cc = zvbi_line(0x20, [odd_parity(0x14), odd_parity(0x2C)], 273 - 20)
    xds = zvbi_line(0x40, [odd_parity(0x01), odd_parity(0x03)], 273 - 30)
    write("vbi", "caption", line(0, cc))
    write("vbi", "caption-both-ports", line(0, cc) + line(0, xds, 1) + line(0, cc) + line(0, xds, 1))
    write("vbi", "caption-even-parity", line(0, zvbi_line(0x20, [0x41, 0x42], 273 - 20)))
    # Interleaved pairs: the luma of each pair is its odd byte, the line sampled at 13.5 MHz.
    half = zvbi_line(0x20, [odd_parity(0x20), odd_parity(0x41)], 273 // 2 - 10, 13500000)
    write("vbi", "caption-interleaved", line(1, bytes(b for s in half[:900] for b in (128, s))))
    write("vbi", "caption-cut", line(0, cc[:1200]) + line(0, cc[:373]) + line(0, b""))
    write("vbi", "caption-bad-port", bytes([0x10]) + struct.pack("<H", len(cc)) + cc)
    teletext = bytes(range(0x20, 0x20 + 42))
    tt = zvbi_line(1, teletext, 274 - 20)
    write("vbi", "teletext", line(4, tt))
    write("vbi", "teletext-cut", line(4, tt[:1200]) + line(4, tt[:20]))
    write("vbi", "teletext-short-buffer", bytes([7 | 5 << 5]) + struct.pack("<H", len(tt)) + tt)
    vps = zvbi_line(4, bytes(range(1, 13)) + b"\x01", 336 - 70)
    write("vbi", "vps", line(5, vps))
    write("vbi", "vps-cut", line(5, vps[:900]))
    wss = zvbi_line(0x400, [0x08, 0x06], 295 - 20)
    write("vbi", "wss", line(6, wss) + line(6, wss))
    write("vbi", "wss-cut", line(6, wss[:500]))
    word = 0
    for k, b in enumerate((0x81, 0x0F, 0x3C, 0x5A)):
        word |= odd_parity(b) << (8 * k)
    gem = gemstar_line(word)
    write("vbi", "gemstar-dual", line(2, gem) + line(2, gem, 1) + line(2, gemstar_line(word, 60.25)))
    write("vbi", "gemstar-single", line(3, gem) + line(3, gemstar_line(word, 45.5, run_in=3)))
    write("vbi", "gemstar-short-line", line(2, gem[:900]))
    write("vbi", "every-slicer-one-line", b"".join(line(k, cc) for k in range(7)))
    write("vbi", "flat-lines", b"".join(line(k, bytes([16]) * 1800) for k in range(7)))
    write("vbi", "full-scale-noise", b"".join(line(k, bytes((i * 97 + 13) & 0xFF for i in range(1800)))
                                               for k in range(7)))


# ---- Font files ------------------------------------------------------------------------------------

DEJAVU = "/usr/share/fonts/truetype/dejavu"
FONT_CODES = "U+0020,U+0041,U+0067,U+0057,U+0030,U+0025,U+00E9,U+20AC,U+03B1,U+0416"


def font_subset(face, d, options=""):
    """The few glyphs the target renders, cut from a DejaVu face by fontTools' pyftsubset."""
    out = os.path.join(d, "subset.ttf")
    run("pyftsubset %s/%s --unicodes=%s %s --output-file=%s" % (DEJAVU, face, FONT_CODES, options, out), d)
    return open(out, "rb").read()


def bitmap_strike_font(d, depth, ppem=12, image_format=1):
    """DejaVu Sans's cut with one embedded bitmap strike (EBLC, EBDT) of `depth` bits a pixel at `ppem`
    pixels: every glyph but .notdef a box of 6 x 8 pixels, its rows a ramp of the depth's levels (image
    format 1: byte-aligned rows, 2: bit-aligned), merged in by fontTools' ttx."""
    font_subset("DejaVuSans.ttf", d)
    names = ["space", "percent", "zero", "A", "W", "g", "eacute", "alpha", "uni0416", "Euro"]
    width, height = 6, 8
    rows = []
    for y in range(height):
        levels = [((x + y) * ((1 << depth) - 1)) // (width + height - 2) for x in range(width)]
        bits = "".join(format(v, "0%db" % depth) for v in levels)
        rows.append(bits)
    if image_format == 1:
        data = b"".join(int(r.ljust(-(-len(r) // 8) * 8, "0"), 2).to_bytes(-(-len(r) // 8), "big") for r in rows)
    else:
        allbits = "".join(rows)
        data = int(allbits.ljust(-(-len(allbits) // 8) * 8, "0"), 2).to_bytes(-(-len(allbits) // 8), "big")
    metrics = ('<SmallGlyphMetrics><height value="%d"/><width value="%d"/><BearingX value="0"/>'
               '<BearingY value="%d"/><Advance value="7"/></SmallGlyphMetrics>' % (height, width, height))
    glyphs = "".join('<ebdt_bitmap_format_%d name="%s">%s<rawimagedata>%s</rawimagedata></ebdt_bitmap_format_%d>'
                     % (image_format, n, metrics, data.hex(), image_format) for n in names)
    line = "".join('<%s value="%d"/>' % (k, v) for k, v in (
        ("ascender", 9), ("descender", -3), ("widthMax", 7), ("caretSlopeNumerator", 1),
        ("caretSlopeDenominator", 0), ("caretOffset", 0), ("minOriginSB", 0), ("minAdvanceSB", 1),
        ("maxBeforeBL", 8), ("minAfterBL", 0), ("pad1", 0), ("pad2", 0)))
    xml = ('<?xml version="1.0" encoding="UTF-8"?><ttFont>'
           '<EBDT><header version="2.0"/><strikedata index="0">%s</strikedata></EBDT>'
           '<EBLC><header version="2.0"/><strike index="0"><bitmapSizeTable>'
           '<sbitLineMetrics direction="hori">%s</sbitLineMetrics><sbitLineMetrics direction="vert">%s</sbitLineMetrics>'
           '<colorRef value="0"/><startGlyphIndex value="1"/><endGlyphIndex value="%d"/><ppemX value="%d"/>'
           '<ppemY value="%d"/><bitDepth value="%d"/><flags value="1"/></bitmapSizeTable>'
           '<eblc_index_sub_table_1 imageFormat="%d" firstGlyphIndex="1" lastGlyphIndex="%d">%s'
           '</eblc_index_sub_table_1></strike></EBLC></ttFont>'
           % (glyphs, line, line, len(names), ppem, ppem, depth, image_format, len(names),
              "".join('<glyphLoc name="%s"/>' % n for n in names)))
    open(os.path.join(d, "strike.ttx"), "w").write(xml)
    run("ttx -q -m subset.ttf -o strike.ttf strike.ttx", d)
    return open(os.path.join(d, "strike.ttf"), "rb").read()


def seeds_font():
    """{size, flags, slant, strength A, strength B, four codes, the file}: cuts of the DejaVu faces,
    embedded bitmap strikes of each depth, cut and damaged files."""
    def head(pixels, flags=0, slant=0, a=0, b=0, codes=(0x41, 0x20AC, 0x0416, 0xFFFF)):
        return bytes([pixels - 1, flags, slant & 0xFF, a, b]) + b"".join(struct.pack("<H", c) for c in codes)
    with tempfile.TemporaryDirectory() as d:
        sans = font_subset("DejaVuSans.ttf", d)
        write("font", "sans-16", head(16) + sans)
        write("font", "sans-1bit-9", head(9, 8) + sans)
        write("font", "sans-embolden-outline-expand", head(24, 1, a=64) + sans)
        write("font", "sans-outline", head(24, 2, b=200) + sans)
        write("font", "sans-expand-narrow-slanted", head(20, 4 | 32, slant=12) + sans)
        write("font", "sans-largest", head(128, 1 | 4) + sans)
        write("font", "sans-1-pixel", head(1) + sans)
        write("font", "sans-mac-map-first", head(16, 16) + sans)
        write("font", "bold-no-hinting", head(16) + font_subset("DejaVuSans-Bold.ttf", d, "--no-hinting"))
        write("font", "mono-1bit", head(12, 8) + font_subset("DejaVuSansMono.ttf", d))
        for depth in (1, 2, 4, 8):
            strike = bitmap_strike_font(d, depth)
            write("font", "strike-%dbit-4bit-glyphs" % depth, head(12) + strike)
            write("font", "strike-%dbit-1bit-glyphs" % depth, head(12, 8) + strike)
        write("font", "strike-2bit-bit-aligned", head(12) + bitmap_strike_font(d, 2, image_format=2))
        write("font", "cut-in-tables", head(16) + sans[:len(sans) // 2])
        write("font", "header-only", head(16) + sans[:12])
        broken = bytearray(sans)
        broken[4:6] = struct.pack(">H", 0xFFFF)  # numTables
        write("font", "table-count-past-end", head(16) + bytes(broken))
        write("font", "not-a-font", head(16) + b"wOFF" + bytes(60))


# ---- The GUI's settings file ---------------------------------------------------------------------------

def settings_line(key, value):
    """A line as the store writes it: "\\" in both and "]" in the value escaped, a newline as "\\n"."""
    def esc(t, brackets):
        out = t.replace("\\", "\\\\").replace("\n", "\\n")
        return out.replace("]", "\\]") if brackets else out
    return ("[%s]=<%s>\n" % (esc(key, False), esc(value, True))).encode("latin-1")


def seeds_settings():
    """The settings file: the store's keys with values as the GUI writes them, escapes, limits, tails, faults."""
    keys = []
    for line in open(os.path.join(TREE, "tvapp", "gui", "app", "settings_texts.txt")):
        if line.startswith("KEY_") and "=" in line:
            keys.append(line.split("=", 1)[1].strip())
    defaults = b"".join(settings_line(k, "No" if i % 3 else str(i)) for i, k in enumerate(keys))
    write("settings", "store-keys", defaults)
    write("settings", "escapes", settings_line("k[1]", "v<w>") + settings_line("back\\slash", "ends\\")
          + settings_line("two\nlines", "a]b\nc") + settings_line("]=<", "]=<>"))
    write("settings", "longest-texts", settings_line("k" * 255, "v" * 255) + settings_line("\\" * 255, "]" * 255))
    write("settings", "texts-past-255", settings_line("k" * 256, "v") + settings_line("k", "v" * 256))
    write("settings", "key-twice", settings_line("Language", "English") + settings_line("Language", "French"))
    write("settings", "junk-around-lines", b"junk[a]=<1>tail\n[b]=<2>\n")
    write("settings", "stops-at-bad-line", b"[a]=<1>\n[b]<2>\n[c]=<3>\n")
    write("settings", "empty-key-or-value", b"[a]=<1>\n[]=<2>\n[b]=<>\n")
    write("settings", "no-last-newline", b"[a]=<1>\n[b]=<2")
    write("settings", "old-longer-tail", settings_line("a", "1") + b"\x00" + settings_line("b", "2") * 4)
    write("settings", "zero-inside-line", b"[a]=<1\x002>\n[b]=<2>\n")
    write("settings", "carriage-returns", b"[a]=<1>\r\n[b]=<2>\r\n")
    write("settings", "line-past-read-chunk", b"[a]=<" + b"x" * 1100 + b">\n")
    write("settings", "empty-first-line", b"\n[a]=<1>\n")
    write("settings", "high-bytes", settings_line("Name\xe9", "Caf\xe9 \xff"))


# ---- The GUI's attributed-text markup ------------------------------------------------------------------

def seeds_markup():
    """{width, 16-bit text}: every construct of the markup, the engine's tests' layouts, and faults."""
    def text(width, t):
        return struct.pack("<h", width) + t.encode("utf-16-le")
    samples = {
        "empty": (500, ""),
        "plain-lines": (300, "one two three four five six seven eight nine ten\nand a second line"),
        "fonts-colours-underline": (400, "{fnt1}mono {fnt2}bold {fnt3}none {fnt9}past{clr1} red {ul+}under{ul-} end"),
        "images": (400, "a{img0}b{imgt1.2}c{imgm2}d{imgb7.9}e"),
        "links-over-lines": (120, "see {lnk:first}a link that runs over two lines{lnk} and {lnk:second}another{lnk}"),
        "paragraphs": (300, "{parr}right{parc}centre{parj}justified text that fills the line and more{parl10,20,5,7}"
                            "left{parr10%,10%}per cent{parl0,0,3,4:1}back"),
        "layout-three-columns": (500, "{lay*,100,*}{col10,20}a{col}b{colb}c{end}after"),
        "layout-per-cent": (500, "{lay60%,*}{colt}top{colm:2}middle\nand more{end}"),
        "layout-fixed-too-wide": (500, "{lay400,300}{col}a{col}b{end}"),
        "layout-in-column": (500, "{lay*,*}{col}{lay*,*}{col}x{col}y{end}{col}z{end}"),
        "soft-hyphen-breaks": (60, "super~cali~fragi~listic^expi~ali~docious"),
        "percent-literals": (300, "%{not a tag%} 100%% %"),
        "latin-and-symbols": (300, "caf\u00e9 \u00fcber \u0152uvre \u2013 \u20ac5 \u2026"),
        "word-wider-than-width": (40, "Antidisestablishmentarianism"),
        "width-zero": (0, "a b c {img0}"),
        "width-negative": (-5, "a b"),
        "width-largest": (32767, "{lay*,*,*}{col}a{col}b{col}c{end}"),
        "unclosed-tags": (300, "{fnt1 text {lay*,* {col a {lnk:name never closed"),
        "layout-without-end": (300, "{lay*,*}{col}a{col}b"),
        "column-outside-layout": (300, "{col}a{end}{end}"),
        "four-columns": (300, "{lay*,*,*,*}{col}a{col}b{col}c{col}d{end}"),
        "huge-numbers": (300, "{fnt99999999}{clr-5}{img2147483648.4294967296}{par l999999,999999}{lay99999%,*}"
                              "{col}x{end}"),
        "link-without-name": (300, "{lnk:}x{lnk}{lnk}y"),
        "nested-links": (300, "{lnk:a}one{lnk:b}two{lnk}three{lnk}"),
        "many-lines": (200, "\n".join("line %d" % i for i in range(200))),
        "many-tags": (300, "{ul+}{ul-}" * 300),
    }
    for name, (width, t) in samples.items():
        write("markup", name, text(width, t))
    write("markup", "zero-unit-inside", struct.pack("<h", 300) + "ab".encode("utf-16-le") + b"\x00\x00"
          + "cd".encode("utf-16-le"))
    write("markup", "odd-byte-count", struct.pack("<h", 300) + "ab".encode("utf-16-le") + b"c")


# ---- IR scancodes ----------------------------------------------------------------------------------------

def ir_code(command):
    """The NEC word of a command: 0x00FF0000 | command << 8 | ~command (the repeat code is 0)."""
    return 0x00FF0000 | command << 8 | (~command & 0xFF)


def seeds_ir():
    """Codes {gap, word}: held keys, every command, other remotes, bad complements, late and piled-up codes."""
    def codes(*pairs):
        return b"".join(bytes([gap]) + struct.pack("<I", word) for gap, word in pairs)
    write("ir", "held-volume-up", codes((110, ir_code(0xE2)), *[(110, 0)] * 6))
    write("ir", "menu-does-not-repeat", codes((110, ir_code(0x58)), *[(110, 0)] * 5))
    write("ir", "power-never-given", codes((110, ir_code(0xD0)), (110, 0), (110, 0)))
    write("ir", "every-command", codes(*[(120, ir_code(c)) for c in range(256)]))
    write("ir", "late-repeat-ends-hold", codes((110, ir_code(0xA2)), (0x80 | 60, 0), *[(110, 0)] * 6,
                                              (110, ir_code(0xA2))))
    write("ir", "other-remote", codes((110, 0x01FF00FF), (110, 0x00FE00FF), (110, 0)))
    write("ir", "bad-complement", codes((110, 0x00FFE21C), *[(110, 0)] * 5))
    write("ir", "piled-up-codes", codes((110, ir_code(0x58)), (0, ir_code(0xE2)), (0, ir_code(0xE2))))
    write("ir", "codes-within-5-ms", codes((110, ir_code(0x58)), (4, ir_code(0xE2)), (5, ir_code(0xE2))))
    write("ir", "repeats-without-key", codes(*[(110, 0)] * 8))
    write("ir", "longest-gaps", codes((0xFF, ir_code(0xE2)), (0xFF, 0), (0x7F, 0)))
    write("ir", "cut-code", codes((110, ir_code(0xE2)))[:3])


# ---- The transport processor's microcode file ------------------------------------------------------------

MCE_ENTRIES = dict(pes=0x110, sec=0x118, get_byte=0x120, skip_pes=0x128, aux=0x130, audio_wa=0x138, ps_pipe=0x140,
                   pipe0=0x148, ps_pes=0x168, ps_sec=0x170, ps_goto=0x174, end=0x178)


def mce_image(load, end, running=1):
    """A code image from `load` to `end`: the start-up stores, then the engine's wait loop (mce_file.cpp)."""
    loop = bytes([0, 0, 0, 3, 0, 0, 8, 0])
    code = bytearray([0, 0, (load >> 8) & 7, load & 0xFF]) + loop * (end - load)
    code[4:12] = bytes([0x30, 0, 0x0A, running, 0, 0, 4, 0])
    code[12:20] = bytes([0x30, 0, 0x0B, 0, 0, 0, 4, 0])
    return bytes(code)


def mce_file(fmt=0x30000, tag=b"M433", version=(2, 0, 1), ps_image=False, ps_version=(2, 0, 1), mpeg1_fix=1):
    """A microcode file as the board's (tvapp/chiplib/transport/tspf/mce_file.cpp builds the same)."""
    e = MCE_ENTRIES
    f = bytearray(256)
    f[0:8] = b"tpmc_tsp"
    struct.pack_into("<II", f, 8, fmt, 0)
    struct.pack_into("<I", f, 16, 32)
    ts = mce_image(0x100, e["end"])
    f += ts
    words = {0: struct.unpack("<I", tag)[0]}
    if fmt <= 0x20000:
        words.update({1: 256, 2: len(ts), 3: sum(ts), 4: 8, 5: e["pes"], 6: e["sec"], 10: mpeg1_fix,
                      11: e["get_byte"], 12: e["skip_pes"]})
        words.update({7 + i: v for i, v in enumerate(version)})
    else:
        words.update({1: 8, 2: 256, 3: len(ts), 4: sum(ts), 5: e["pes"], 6: e["sec"]})
        words.update({7 + i: v for i, v in enumerate(version)})
        words.update({13 + i: e["pipe0"] + 8 * i for i in range(4)})
        if ps_image:
            ps = mce_image(e["end"], e["end"] + 16)
            words.update({10: len(f), 11: len(ps), 12: sum(ps), 17: e["end"]})
            f += ps
            words.update({19 + i: v for i, v in enumerate(ps_version)})
        else:
            words[17] = 0xFFFFFFFF
            words.update({19 + i: v for i, v in enumerate(version)})
        words.update({18: e["ps_goto"], 22: mpeg1_fix, 23: e["get_byte"], 24: e["skip_pes"], 25: e["ps_pes"],
                      26: e["ps_sec"], 27: 0, 28: e["ps_pipe"], 29: e["audio_wa"], 30: e["aux"]})
    for i, v in words.items():
        struct.pack_into("<I", f, 32 + 4 * i, v & 0xFFFFFFFF)
    return bytes(f)


def seeds_microcode():
    """{how, file}: the board's file by every entry, both formats, a separate program-stream image, versions that
    decide the engine's areas, and the loader's refusals."""
    board = mce_file()
    for how, name in enumerate(("plain", "transport", "program", "both-types")):
        write("microcode", "board-file-" + name, bytes([how]) + board)
    write("microcode", "program-stream-image", b"\x00" + mce_file(ps_image=True, ps_version=(3, 4, 5)))
    write("microcode", "format-2", b"\x01" + mce_file(fmt=0x20000, mpeg1_fix=0))
    write("microcode", "format-2-program", b"\x02" + mce_file(fmt=0x20000))
    write("microcode", "format-4", b"\x00" + mce_file(fmt=0x40000))
    for v in ((1, 1, 9), (1, 29, 1), (1, 6, 0)):
        write("microcode", "version-%d.%d.%d" % v, b"\x00" + mce_file(version=v))
    write("microcode", "engineering-build", b"\x00" + mce_file(version=(2, 0, 99)))
    write("microcode", "other-tag", b"\x00" + mce_file(tag=b"M423"))
    flipped = bytearray(board)
    flipped[256 + 20] ^= 0x40
    write("microcode", "flipped-code-byte", b"\x00" + bytes(flipped))
    write("microcode", "format-1.16", b"\x00" + mce_file(fmt=0x10010))
    write("microcode", "truncated", b"\x00" + board[:len(board) // 2])
    write("microcode", "header-only", b"\x00" + board[:12])
    past = bytearray(board)
    past[16:20] = b"\xf0" * 4
    write("microcode", "descriptor-past-end", b"\x00" + bytes(past))
    wraps = bytearray(board)
    struct.pack_into("<I", wraps, 32 + 12, 0xFFFFFFF0)
    write("microcode", "code-length-wraps", b"\x00" + bytes(wraps))
    write("microcode", "unknown-format", b"\x00" + board[:8] + b"\x07" + board[9:])
    write("microcode", "other-magic", b"\x00X" + board[1:])
    ps_bad = bytearray(mce_file(ps_image=True))
    struct.pack_into("<I", ps_bad, 32 + 48, struct.unpack_from("<I", ps_bad, 32 + 48)[0] + 1)
    write("microcode", "program-stream-checksum", b"\x00" + bytes(ps_bad))


# ---- The tuning tool's file requests --------------------------------------------------------------------

def seeds_tuningfile():
    """Requests {opcode, count, length, bytes} to module 29: reads of the board's files, links, FIFOs and
    paths that leave the board; transfers of every tuning-data file; the file index."""
    ops = {15: 0, 20: 1, 21: 2, 22: 3, 23: 4, 24: 5, 25: 6}

    def req(opcode, payload=b"", count=4, get=True):
        return bytes([ops[opcode] | (0x80 if get else 0)]) + struct.pack("<HH", count, len(payload)) + payload

    def path(p):
        return p.encode() + b"\0"

    def read(words):
        return req(25, struct.pack("<I", words))
    write("tuningfile", "read-in-segments", req(24, path("/mnt/nvram/dtt/eight.bin")) + read(1) + read(1) + read(1)
          + read(1))
    write("tuningfile", "read-big-file", req(24, path("/mnt/nvram/dtt/big.bin")) + read(100000) + read(4096) + read(4))
    write("tuningfile", "link-inside", req(24, path("/mnt/nvram/dtt/in")) + read(2))
    write("tuningfile", "link-outside", req(24, path("/mnt/nvram/dtt/eight.bin")) + req(24, path("/mnt/nvram/dtt/out"))
          + read(16))
    write("tuningfile", "climbing-out", req(24, path("../secret")) + req(24, path("/../../tmp")) + read(4))
    write("tuningfile", "fifo-folder-empty-missing", req(24, path("/mnt/nvram/dtt/fifo"))
          + req(24, path("/mnt/nvram/dtt/folder")) + req(24, path("/mnt/nvram/dtt/empty.bin"))
          + req(24, path("/mnt/nvram/dtt/none.bin")) + read(1))
    write("tuningfile", "device-and-relative", req(24, path("/dev/ttyS2")) + req(24, path("mnt/nvram/dtt/eight.bin"))
          + read(2))
    write("tuningfile", "path-without-end", req(24, b"A" * 16384) + read(1))
    write("tuningfile", "read-without-open", read(8) + read(0) + read(0xFFFFFFFF))
    for name, size, op in (("DTT_av.dat", 0, 21), ("DTT_gamma.dat", 0, 21), ("NHY_filter.dat", 96, 22),
                           ("CombSetting.dat", 40, 22)):
        head = name.encode().ljust(32, b"\0") + struct.pack("<I", size)
        write("tuningfile", "transfer-" + name.split(".")[0].replace("_", "-").lower(),
              req(20, head, get=False) + req(op, bytes(range(256)) * 4, count=256, get=False)
              + req(op, bytes(64), count=16, get=False) + req(23, get=False))
    write("tuningfile", "transfer-size-different", req(20, b"DTT_av.dat".ljust(32, b"\0") + struct.pack("<I", 7),
                                                     get=False) + req(21, bytes(8), count=2, get=False))
    write("tuningfile", "transfer-unknown-name", req(20, b"../../etc/passwd".ljust(32, b"\0") + struct.pack("<I", 8),
                                                   get=False) + req(22, bytes(8), count=2, get=False))
    write("tuningfile", "transfer-name-without-end", req(20, b"N" * 40 + struct.pack("<I", 8), get=False)
          + req(22, bytes(16), count=4, get=False))
    write("tuningfile", "package-without-start", req(21, bytes(16), count=4, get=False)
          + req(22, bytes(16), count=65535, get=False) + req(23, get=False))
    write("tuningfile", "file-index", req(15, struct.pack("<I", 12), get=False) + req(15, b"", get=True))


# ---- The VBI slicers' rings -------------------------------------------------------------------------------

def seeds_vbiring():
    """{kind, length, count, reads, ring}: rings of each slicer as the kernel side fills them, wrapped, with drops,
    full, and indexes past their end."""
    def ring(kind, length, count, reads, header, entries):
        return bytes([kind]) + struct.pack("<HH", length, count) + bytes([reads - 1]) + struct.pack("<IIII", *header) \
            + entries

    def cc_entry(pair, line, frame):
        return struct.pack("<I", frame << 24 | line << 16 | pair)
    cc = b"".join(cc_entry(0x4100 + i, 21 + i % 2, i % 128) for i in range(10))
    write("vbiring", "captions", ring(0, 1024, 256, 1, (10, 0, 0, 0), cc))
    write("vbiring", "xds-wrapped", ring(1, 64, 8, 2, (2, 9, 0, 0), cc))
    write("vbiring", "captions-drop-in-small-reads", ring(0, 1024, 3, 4, (10, 0, 1, 0), cc))
    write("vbiring", "captions-smallest-ring", ring(0, 20, 4, 1, (0, 0, 0, 0), cc_entry(0x4142, 21, 1)))
    write("vbiring", "captions-full", ring(0, 64, 64, 1, (11, 12, 0, 0), cc * 2))
    write("vbiring", "captions-indexes-past-end", ring(0, 64, 64, 1, (3 + 12, 0, 0, 0), cc))
    write("vbiring", "captions-read-index-past-end", ring(0, 64, 64, 2, (5, 0xFFFFFFF0, 0, 0), cc))
    # Line-21 pairs with their parity, as the caption decoder takes them from the rings: a pop-on caption and a
    # roll-up one on CC1 (each control code sent twice, as on the air), and an XDS programme name with its checksum.
    def pairs(ps):
        return b"".join(cc_entry(odd_parity(a) | odd_parity(b) << 8, 21, i) for i, (a, b) in enumerate(ps))
    pop_on = [(0x14, 0x20)] * 2 + [(0x14, 0x2E)] * 2 + [(0x48, 0x49), (0x20, 0x21)] + [(0x14, 0x2F)] * 2
    roll_up = [(0x14, 0x25)] * 2 + [(0x14, 0x2D)] * 2 + [(0x41, 0x42), (0x43, 0x44)] + [(0x14, 0x2D)] * 2 \
        + [(0x45, 0x46)]
    name = [(0x01, 0x03), (0x41, 0x42), (0x43, 0x44)]
    name.append((0x0F, -(sum(a + b for a, b in name) + 0x0F) & 0x7F))
    write("vbiring", "captions-pop-on", ring(0, 1024, 256, 1, (len(pop_on), 0, 0, 0), pairs(pop_on)))
    write("vbiring", "captions-roll-up-in-two-reads", ring(0, 1024, 4, 2, (len(roll_up), 0, 0, 0), pairs(roll_up)))
    write("vbiring", "xds-programme-name", ring(1, 1024, 256, 1, (len(name), 0, 0, 0), pairs(name)))
    packet = lambda i: bytes([0, i, 7]) + bytes([(0x20 + i) & 0xFF]) * 45
    write("vbiring", "teletext", ring(2, 16 + 48 * 4, 4, 1, (3, 0, 0, 0), b"".join(packet(i) for i in range(4))))
    write("vbiring", "teletext-wrapped", ring(2, 112, 2, 3, (1, 1, 0, 0), packet(1) + packet(2)))
    vps = lambda i: bytes([0, i, 16]) + bytes(range(i, i + 15))
    write("vbiring", "vps", ring(3, 16 + 18 * 3, 3, 1, (2, 0, 0, 0), vps(1) + vps(2) + vps(3)))
    wss = lambda i: bytes([0, i, 23]) + struct.pack("<H", 0x0800 | i)
    write("vbiring", "wss", ring(4, 26 + 5 * 4, 8, 2, (5, 1, 1, 0), b"".join(wss(i) for i in range(6))))
    write("vbiring", "wss-count-zero", ring(4, 26, 0, 1, (1, 0, 0, 0), wss(1) + wss(2)))
    write("vbiring", "largest-ring", ring(2, 16384, 1000, 1, (200, 3, 0, 0), b"".join(packet(i % 256) for i in
                                                                                         range(300))))


# ---- The video decoder's user-data FIFO ------------------------------------------------------------------

def seeds_userdata():
    """{picture, user area, extension area, packets}: the decoder host's records of A/53 and SCTE 20 packets,
    extension data, wraps, areas too small, many packets."""
    def picture(tr=7, coding=1, structure=3, progressive=1, rff=0, tff=0, pts=5, has_pts=1):
        b1 = (tr >> 8) | coding << 2 | structure << 4 | progressive << 6 | rff << 7
        return bytes([tr & 0xFF, b1, tff | has_pts << 1 | (pts & 1) << 2]) + struct.pack("<HB", pts >> 1 & 0xFFFF,
                                                                                          pts >> 17 & 0xFF)

    def areas(user=(0, 4096), ext=(0, 4096)):
        return struct.pack("<HHHH", user[0], user[1], ext[0], ext[1])

    def packet(kind, data):
        return bytes([kind]) + struct.pack("<H", len(data)) + bytes(data)
    a = bytes(range(0x10, 0x1A))
    b = bytes(range(0x20, 0x2A))
    e = bytes(range(0x30, 0x36))
    write("userdata", "two-user-packets-and-extension", picture() + areas() + packet(6, a) + packet(6, b)
          + packet(4, e))
    cc = b"GA94\x03" + bytes([0xC2, 0xFF]) + bytes([0xFC, 0x94, 0x2C, 0xFC, 0x80, 0x80]) + b"\xff"
    write("userdata", "a53-caption-packet", picture(tr=3, coding=2) + areas() + packet(7, b"\x47\x41\x39\x34" + cc))
    write("userdata", "no-pts-bottom-field", picture(structure=2, has_pts=0, rff=1, tff=1) + areas() + packet(6, a))
    write("userdata", "wrap-to-area-start", picture() + areas(user=(0, 64)) + b"".join(packet(6, a) for _ in range(6)))
    write("userdata", "packet-larger-than-area", picture() + areas(user=(0, 32)) + packet(6, bytes(40)) + packet(6, a))
    write("userdata", "no-areas-set", picture() + areas(user=(0, 0), ext=(0, 0)) + packet(6, a) + packet(4, e))
    write("userdata", "thirty-packets", picture() + areas() + b"".join(packet(5 + i % 11, bytes([i] * (1 + i % 7)))
                                                                       for i in range(30)))
    write("userdata", "every-kind", picture() + areas(user=(3, 600), ext=(7, 300))
          + b"".join(packet(k, bytes([k] * (k + 1))) for k in range(16)))
    write("userdata", "longest-packets", picture() + areas(user=(0, 65535)) + packet(6, bytes(range(256)) * 7)
          + packet(6, bytes(2047)))
    write("userdata", "fifo-full", picture() + areas(user=(0, 8192)) + b"".join(packet(6, bytes([i]) * 64)
                                                                                 for i in range(64)))


# ---- HDMI InfoFrames -------------------------------------------------------------------------------------

def infoframe(kind, version, data, length):
    """A CEA-861 InfoFrame: type, version, length, checksum, data bytes (31 bytes as the buffer holds it)."""
    f = bytearray([kind, version, length, 0]) + bytes(data)
    f = f[:4 + length].ljust(4 + length, b"\0")
    f[3] = (0x100 - sum(f) % 256) % 256
    return bytes(f).ljust(31, b"\0")


def seeds_infoframe():
    """Steps {op, bytes}: a source's timing, InfoFrames and audio on a port with heartbeats; changes, losses,
    bad checksums, raw timings and events."""
    def plug(port=0, hdmi=1):
        return bytes([0, port, hdmi])

    def timing(index):
        return bytes([2, index])

    def packet(buffer, frame):
        return bytes([3, buffer]) + frame

    def audio(n=6144, cts=74250, status=b"\x04\x02\x21\x02\x0b"):
        return bytes([4]) + n.to_bytes(3, "little") + cts.to_bytes(3, "little") + status

    def beats(count=63):
        return bytes([5, count])
    avi_720p = infoframe(0x82, 2, [0x10 | 0x00, 2 << 6 | 2 << 4 | 8, 0, 4, 0], 13)
    avi_480i = infoframe(0x82, 2, [1 << 5 | 0x10 | 2, 1 << 6 | 1 << 4 | 8, 0, 6, 1], 13)
    aud = infoframe(0x84, 1, [1 << 4 | 1, 3, 0, 0, 0], 10)
    spd = infoframe(0x83, 1, b"VYRVENDRTV Model Sixteen" + b"\x01", 25)
    acp = bytes([0x04, 0x01, 0x00]) + bytes(28)
    source = timing(2) + packet(3, avi_720p) + audio() + packet(4, aud) + plug() + beats() * 6
    write("infoframe", "source-720p", source)
    write("infoframe", "source-480i-dvi", timing(0) + packet(3, avi_480i) + plug(1, 0) + beats() * 6)
    write("infoframe", "spd-and-acp", source + packet(0, spd) + packet(1, acp) + beats() * 3)
    write("infoframe", "avi-changes", source + packet(3, avi_480i) + timing(0) + beats() * 4)
    write("infoframe", "source-pulled", source + bytes([1, 0]) + beats() * 4 + plug() + beats() * 4)
    bad = bytearray(avi_720p)
    bad[3] ^= 0x55
    write("infoframe", "avi-bad-checksum", timing(2) + packet(3, bytes(bad)) + plug() + beats() * 6)
    write("infoframe", "avi-overlong", timing(2) + packet(3, infoframe(0x82, 2, bytes(range(1, 28)), 27)) + plug()
          + beats() * 6)
    raw = bytes([2, 9]) + struct.pack("<HHHHB", 0, 0, 4095, 2047, 0xF7)
    write("infoframe", "raw-timings", raw + packet(3, avi_720p) + plug() + beats() * 4
          + bytes([2, 7]) + struct.pack("<HHHHB", 65535, 1, 1, 1, 0) + beats() * 4)
    write("infoframe", "audio-clock-zero", source + audio(0, 0) + beats() * 3 + audio(0xFFFFF, 1) + beats() * 3)
    write("infoframe", "mute-and-packet-kinds", source + b"".join(bytes([7, k]) + beats(8) for k in range(16)))
    write("infoframe", "every-event", source + b"".join(bytes([6, e]) for e in range(56)) + beats())
    write("infoframe", "four-ports", b"".join(plug(p, p & 1) + beats(20) for p in range(4)) + timing(3)
          + packet(3, avi_720p) + beats() * 4)


# ---- USB sticks -----------------------------------------------------------------------------------------

def fat_volume(kib=40, files=(("BEACH.JPG", b"photo"), ("SONG.MP3", b"music"))):
    """A FAT12 file system of `kib` KiB (one FAT, 16 root entries, a sector a cluster) made by mkfs.fat, with files
    put by mcopy; cut after its last byte that is not zero."""
    with tempfile.TemporaryDirectory() as d:
        image = os.path.join(d, "fat.img")
        subprocess.run(["mkfs.fat", "-C", "-F", "12", "-f", "1", "-r", "16", "-s", "1", "-i", "12345678", "-n",
                        "VYRSTICK", image, str(kib)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for name, data in files:
            source = os.path.join(d, name)
            with open(source, "wb") as f:
                f.write(data)
            subprocess.run(["mcopy", "-i", image, source, "::" + name], check=True,
                           env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
        with open(image, "rb") as f:
            return f.read().rstrip(b"\0"), kib * 2


def mbr(entries, signature=b"\x55\xaa"):
    """A first sector: up to four (type, first sector, sectors[, boot flag]) entries."""
    sector = bytearray(512)
    for i, e in enumerate(entries):
        kind, first, count = e[:3]
        flag = e[3] if len(e) > 3 else 0
        sector[446 + 16 * i:462 + 16 * i] = bytes([flag, 1, 1, 0, kind, 0xFE, 0xFF, 0xFF]) + struct.pack("<II", first,
                                                                                                         count)
    sector[510:512] = signature
    return bytes(sector)


def seeds_usb():
    """Steps {op, bytes}: sticks with their partition tables and file systems plugged and pulled, scans, the
    operations by media id, sysfs entries of odd names, links and dev texts, mounts that fail."""
    fat, fat_sectors = fat_volume()

    def plug(host, first_sector, sectors=fat_sectors + 1, at=1, data=fat):
        return bytes([0, host, sectors - 1]) + first_sector + bytes([at]) + struct.pack("<H", len(data)) + data

    def pull(host):
        return bytes([1, host])

    def entry(name, kind, dev=b""):
        return bytes([2, len(name)]) + name + bytes([kind, len(dev)]) + dev

    scan = bytes([3])

    def by_id(op, media_id):
        return bytes([4, op, media_id])

    def fail_mount(disk, partition, count):
        return bytes([5, disk, partition, count])

    every_op = b"".join(by_id(op, i) for i in (1, 2) for op in range(7))
    one = mbr([(0x0C, 1, fat_sectors)])
    write("usb", "fat-partition", plug(0, one) + scan + every_op + scan + pull(0) + scan + every_op)
    write("usb", "whole-disk-fat", plug(1, fat[:512], fat_sectors, 1, fat[512:]) + scan + every_op)
    write("usb", "unmount-then-pull", plug(0, one) + scan + by_id(1, 1) + pull(0) + scan + scan + by_id(0, 1))
    write("usb", "unmount-mount-again", plug(0, one) + scan + by_id(1, 1) + by_id(0, 1) + by_id(2, 1) + scan)
    kinds = mbr([(0x01, 1, fat_sectors), (0x04, 1, fat_sectors), (0x06, 1, fat_sectors), (0x0B, 1, fat_sectors)])
    write("usb", "four-fat-partitions", plug(2, kinds) + scan + every_op + by_id(1, 3) + scan + pull(2) + scan)
    ntfs_boot = bytearray(512)
    ntfs_boot[3:11] = b"NTFS    "
    ntfs_boot[510:512] = b"\x55\xaa"
    write("usb", "ntfs-and-others", plug(3, mbr([(0x07, 1, 8), (0x83, 9, 8), (0x05, 17, 8), (0x87, 25, 8)]), 40, 1,
                                             bytes(ntfs_boot)) + scan + every_op)
    write("usb", "partition-past-end", plug(0, mbr([(0x0C, 1000, 64), (0x0E, 0xFFFFFFFF, 0xFFFFFFFF)])) + scan
          + every_op)
    write("usb", "no-signature", plug(0, mbr([(0x0C, 1, fat_sectors)], b"\x00\x00")) + scan + every_op)
    write("usb", "empty-disk", plug(0, bytes(512), 1, 0, b"") + scan + every_op)
    write("usb", "four-sticks", b"".join(plug(h, one) for h in range(4)) + scan + every_op + pull(1) + pull(2)
          + scan + b"".join(plug(h, one) for h in range(4)) + scan)
    write("usb", "mounts-fail", fail_mount(0, 0, 1) + plug(0, one) + scan + scan + fail_mount(0, 0, 3) + by_id(1, 2)
          + by_id(0, 2) + scan)
    odd = (entry(b"0:0:0:9", 7, b"8:0\n") + entry(b"300:0:0:0", 7, b"8:16\n") + entry(b"a:b", 7, b"8:32")
           + entry(b"5:0:0:0", 1) + entry(b"6:0:0:0", 5, b"8:48") + entry(b"7:0:0:0", 3)
           + entry(b"8:0:0:0", 7, b"garbage") + entry(b"9:0:0:0", 7, b"4294967295:4294967295")
           + entry(b"10:1:2:3", 15, b"8:64") + entry(b"no colon", 7, b"8:0"))
    write("usb", "odd-sysfs-entries", odd + scan + every_op)
    write("usb", "entry-of-a-plugged-disk", plug(0, one) + entry(b"7:0:0:1", 7, b"8:0\n") + scan + every_op + pull(0)
          + scan)
    long_name = b"1:2:3:4" + b"x" * 248
    write("usb", "long-names", entry(long_name, 7, b"8:0") + entry(b":" * 255, 7, b"8:0") + plug(0, one) + scan
          + every_op)
    write("usb", "nine-hosts", b"".join(entry(b"%d:0:0:0" % (20 + i), 7, b"8:%d" % (16 * i)) for i in range(9))
          + plug(0, one) + scan + every_op)
    write("usb", "ids-unknown", b"".join(by_id(op, i) for i in (0, 0xF0, 0xFF) for op in range(7)) + scan)


# ---- The media scan's folder trees ------------------------------------------------------------------------

def mpeg_frames(data, count):
    """The first `count` whole MPEG-1 Layer III frames of `data` (after any ID3v2 tag)."""
    at = 0
    if data[:3] == b"ID3":
        at = 10 + ((data[6] & 0x7F) << 21 | (data[7] & 0x7F) << 14 | (data[8] & 0x7F) << 7 | data[9] & 0x7F)
    rates = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0]
    samples = [44100, 48000, 32000, 0]
    start, frames = at, 0
    while frames < count:
        h = data[at:at + 4]
        if len(h) < 4 or h[0] != 0xFF or (h[1] & 0xFE) != 0xFA:
            raise ValueError("no MPEG-1 Layer III frame at %d" % at)
        rate, sample = rates[h[2] >> 4], samples[h[2] >> 2 & 3]
        at += 144000 * rate // sample + (h[2] >> 1 & 1)
        frames += 1
    return data[start:at]


def seeds_media():
    """A flags byte (bit 0 recursive, bits 1-2 photos and music, bits 3-4 the folder, bit 5 the internal
    storage), then steps {op, bytes}: folders, files, links and runs of copies of the last file."""
    with open(os.path.join(TESTDATA, "jpeg", "jpg-size-16x16.jpg"), "rb") as f:
        jpeg = f.read()
    # Two frames at least: the tag reader reads the second frame's header too.
    with open(os.path.join(TESTDATA, "mpeg-audio", "vectors", "l3-he_44khz.bit"), "rb") as f:
        mp3 = mpeg_frames(f.read(), 3)

    def folder(name):
        return bytes([0, len(name)]) + name

    up = bytes([1])

    def file(name, extension, data=b""):
        return bytes([2, len(name)]) + name + bytes([extension]) + struct.pack("<H", len(data)) + data

    def link(name, target):
        return bytes([3, len(name)]) + name + bytes([len(target)]) + target

    def copies(count):
        return bytes([4, count])

    both = 1 | 1 << 1 | 1 << 2  # recursive, photos and music
    internal = 1 << 5
    album = file(b"Beach", 1, jpeg) + file(b"Song", 4, mp3) + file(b"notes", 7, b"text") + file(b"noext", 0, jpeg)
    write("media", "album", bytes([both]) + album + folder(b"Sub") + album + up + folder(b"Other") + album)
    write("media", "album-internal", bytes([both | internal]) + album + folder(b"Sub") + album)
    write("media", "flat", bytes([2 | 4]) + album + folder(b"Sub") + album + up + folder(b"Two") + file(b"x", 2, jpeg))
    write("media", "photos-only", bytes([1 | 2]) + album + folder(b"Sub") + album)
    write("media", "music-only", bytes([1 | 4]) + album + folder(b"Sub") + album)
    write("media", "any-case", bytes([both]) + b"".join(file(b"c%d" % k, k, jpeg if k < 4 else mp3) for k in range(8)))
    odd = bytes(range(1, 256)).replace(b"/", b"")
    write("media", "odd-bytes-in-names", bytes([both]) + folder(odd[:200]) + file(odd[:120], 1, jpeg)
          + file(b"\xff\xfe\x80 \t\n", 4, mp3) + file(b"..", 1, jpeg) + file(b".", 4, mp3))
    write("media", "names-of-255", bytes([both]) + folder(b"d" * 255) + file(b"p" * 251, 1, jpeg)
          + file(b"q" * 255, 4, mp3) + folder(b"e" * 255) + file(b"r" * 251, 1, jpeg))
    deep = b"".join(folder(b"level%d" % i) + file(b"p", 1, jpeg) for i in range(40))
    write("media", "deep-tree", bytes([both]) + deep)
    long_deep = b"".join(folder(b"%d" % i + b"L" * 200) for i in range(24)) + file(b"p", 1, jpeg)
    write("media", "deep-long-names", bytes([both]) + long_deep)
    write("media", "loops", bytes([both]) + file(b"p", 1, jpeg) + link(b"self", b".") + link(b"up", b"..")
          + folder(b"a") + link(b"top", b"/mnt/sda1") + link(b"root", b"/") + link(b"out", b"../../../../..")
          + link(b"L" * 250, b".") + file(b"q", 4, mp3))
    write("media", "links-to-files", bytes([both]) + file(b"p", 1, jpeg) + link(b"copy.jpg", b"p.jpg")
          + link(b"dangling.jpg", b"nothing.jpg") + link(b"dev.mp3", b"/dev/null") + link(b"etc.jpg", b"/etc/passwd"))
    write("media", "many-empty-files", bytes([both]) + copies(255) + folder(b"more")
          + b"".join(copies(255) + folder(b"m%d" % i) for i in range(14)))
    # 3060 photos in 12 folders: the list takes 3000, the rest meet the full list.
    write("media", "full-photo-list", bytes([both]) + file(b"p", 1, jpeg)
          + b"".join(folder(b"f%d" % i) + copies(255) + up for i in range(12)))
    # Songs past the photo list's end: the walk goes on for music alone.
    write("media", "full-photo-list-then-songs", bytes([both]) + file(b"p", 1, jpeg)
          + b"".join(folder(b"f%d" % i) + copies(255) + up for i in range(12)) + folder(b"zz") + file(b"s", 4, mp3)
          + copies(20))
    # 3061 songs in 12 folders, music alone: the music list takes 3000, the rest meet the full list.
    write("media", "full-music-list", bytes([1 | 1 << 2]) + file(b"s", 4, mp3)
          + b"".join(folder(b"f%d" % i) + copies(255) + up for i in range(12)))
    write("media", "first-folder", bytes([both | 1 << 3]) + folder(b"Start") + album + up + album)
    write("media", "missing-folder", bytes([both | 2 << 3]) + album)
    write("media", "plain-file-folder", bytes([both | 3 << 3]) + file(b"x", 1, jpeg) + copies(2) + album)
    write("media", "cut-files", bytes([both]) + file(b"cut", 1, jpeg[:100]) + file(b"cut", 4, mp3[:50])
          + file(b"empty", 1) + file(b"long", 2, jpeg + bytes(3000)))


# ---- The GUI kit's stored resources -------------------------------------------------------------------

def kit_pack(data, unit):
    """The kit's compressed form (tvapp/gui/kit_resource.h), as the resource tool writes it."""
    units = [data[i:i + unit] for i in range(0, len(data), unit)]
    out, i = bytearray(), 0
    while i < len(units):
        run = 1
        while i + run < len(units) and run < 129 and units[i + run] == units[i]:
            run += 1
        if run >= 2:
            out += bytes([0x80 + run - 2]) + units[i]
            i += run
            continue
        n = 1
        while i + n < len(units) and n < 128 and not (i + n + 1 < len(units) and units[i + n] == units[i + n + 1]):
            n += 1
        out += bytes([n - 1]) + b"".join(units[i:i + n])
        i += n
    return b"VKZ1" + bytes([unit, 0, 0, 0]) + struct.pack("<II", len(data), len(out)) + bytes(out)


def seeds_resource():
    """{kind, geometry, resource}: bitmaps, string tables, plain blocks (fuzz/resource_fuzz.cpp)."""
    def pixels(w, h):
        return b"".join(struct.pack("<I", 0xFF000000 | (x * 40 & 0xFF) << 16 | (y * 20 & 0xFF) << 8 | (x ^ y))
                        if (x // 4 + y // 3) % 2 else struct.pack("<I", 0xFF0000FF)
                        for y in range(h) for x in range(w))
    for w, h, gap in ((20, 12, 0), (20, 12, 4), (1, 1, 0), (7, 3, 15), (64, 2, 1)):
        write("resource", "bitmap-%dx%d-gap%d" % (w, h, gap),
              bytes([0, w - 1, h - 1, gap, 0]) + kit_pack(pixels(w, h), 4))
    solid = kit_pack(struct.pack("<I", 0x80402010) * 300, 4)
    write("resource", "bitmap-one-run", bytes([0, 19, 14, 0, 0]) + solid)
    write("resource", "bitmap-wrong-size", bytes([0, 20, 14, 0, 0]) + solid)
    write("resource", "bitmap-two-byte-units", bytes([0, 1, 0, 0, 0]) + kit_pack(bytes(8), 2))
    cut = bytearray(kit_pack(pixels(8, 8), 4))
    write("resource", "bitmap-payload-short", bytes([0, 7, 7, 0, 0]) + bytes(cut[:12]) + struct.pack("<I", 40) +
          bytes(cut[16:56]))
    # The tests' string table as the tool lays it out: UTF-16 strings, each ended by 0.
    texts = []
    for line in open(os.path.join(TESTDATA, "gui", "strings.txt"), encoding="utf-8"):
        if "=" in line and not line.startswith("#"):
            texts.append(line.split("=", 1)[1].strip().replace("\\n", "\n"))
    block, offsets = b"", []
    for t in texts:
        offsets.append(len(block) // 2)
        block += (t + "\0").encode("utf-16-le")
    table = bytes([1, len(offsets), 0, 0, 0]) + b"".join(struct.pack("<I", o) for o in offsets)
    write("resource", "strings-tests", table + kit_pack(block, 2))
    write("resource", "strings-offset-past-block", bytes([1, 2, 0, 0, 0]) + struct.pack("<II", 0, 999)
          + kit_pack(block, 2))
    write("resource", "strings-not-terminated", bytes([1, 1, 0, 0, 0]) + struct.pack("<I", 0)
          + kit_pack("abc".encode("utf-16-le"), 2))
    write("resource", "strings-empty", bytes([1, 0, 0, 0, 0]) + kit_pack(b"\0\0", 2))
    write("resource", "strings-runs", bytes([1, 1, 0, 0, 0]) + struct.pack("<I", 0)
          + kit_pack(("x" * 300 + "\0").encode("utf-16-le"), 2))
    data = bytes(range(256)) * 4 + bytes(500)
    for unit in (1, 2, 4):
        write("resource", "plain-unit%d" % unit, bytes([2, 0, 8, 0, 0]) + kit_pack(data, unit))
    write("resource", "plain-capacity-short", bytes([2, 0, 1, 0, 0]) + kit_pack(data, 1))
    write("resource", "plain-bad-unit", bytes([2, 0, 8, 0, 0]) + b"VKZ1\x03\0\0\0" + struct.pack("<II", 3, 2) + b"\x00\x01")
    write("resource", "plain-bad-magic", bytes([2, 0, 8, 0, 0]) + b"VKZ2" + kit_pack(data, 1)[4:])
    write("resource", "plain-run-past-length", bytes([2, 0, 8, 0, 0]) + b"VKZ1\x01\0\0\0" + struct.pack("<II", 4, 2)
          + b"\xff\x07")
    write("resource", "plain-huge-length", bytes([2, 255, 255, 3, 0]) + b"VKZ1\x01\0\0\0"
          + struct.pack("<II", 0xFFFFFFFF, 2) + b"\xff\x07")


TARGETS = {
    "section": seeds_section,
    "string": seeds_string,
    "jpeg": seeds_jpeg,
    "mp3": seeds_mp3,
    "nvm": seeds_nvm,
    "nvram": seeds_nvram,
    "factory": seeds_factory,
    "hostlink": seeds_hostlink,
    "sbm": seeds_sbm,
    "ts": seeds_ts,
    "ioctl": seeds_ioctl,
    "caption": seeds_caption,
    "loma": seeds_loma,
    "resource": seeds_resource,
    "vbi": seeds_vbi,
    "font": seeds_font,
    "settings": seeds_settings,
    "markup": seeds_markup,
    "ir": seeds_ir,
    "microcode": seeds_microcode,
    "tuningfile": seeds_tuningfile,
    "vbiring": seeds_vbiring,
    "userdata": seeds_userdata,
    "infoframe": seeds_infoframe,
    "usb": seeds_usb,
    "media": seeds_media,
}


def main(names):
    for name in names or TARGETS:
        TARGETS[name]()


if __name__ == "__main__":
    main(sys.argv[1:])
