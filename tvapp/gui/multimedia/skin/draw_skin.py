#!/usr/bin/env python3
"""Draws the media browser's bitmaps: each a flat, opaque colour of its own
at the size the browser gives it, written as an RGBA PNG beside this script.
Run it again after changing the table; the build reads the PNG files."""
import os
import struct
import zlib

# name, width, height, colour (0xRRGGBB)
BITMAPS = [
    ("divider", 19, 540, 0x2A2622),
    ("photo_header", 187, 70, 0x4C7A9E),
    ("music_header", 187, 70, 0x9E4C7A),
    ("folder_highlight", 126, 120, 0x7A9E4C),
    ("music_placeholder", 130, 127, 0x56524A),
    ("icon_play", 48, 48, 0x2EA043),
    ("icon_pause", 48, 48, 0xD29922),
    ("icon_stop", 48, 48, 0xCF222E),
    ("icon_rewind", 48, 48, 0x8250DF),
    ("icon_forward", 48, 48, 0x0969DA),
    ("icon_previous", 48, 48, 0xBF3989),
    ("icon_next", 48, 48, 0x1A7F37),
]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, colour):
    pixel = bytes([(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, 0xFF])
    rows = b"".join(b"\0" + pixel * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, w, h, c in BITMAPS:
        with open(os.path.join(here, name + ".png"), "wb") as f:
            f.write(png(w, h, c))
