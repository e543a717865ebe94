#!/usr/bin/env python3
"""Draws the photo view's bitmaps in the same way as draw_skin.py (a flat,
opaque colour each, at the size the photo view gives it), beside this script.
Run it again after changing the table; the build reads the PNG files."""
import os

from draw_skin import png

# name, width, height, colour (0xRRGGBB)
BITMAPS = [
    ("no_thumbnail_large", 96, 96, 0x5A4632),
    ("no_thumbnail_small", 80, 80, 0x46325A),
    ("left_out", 32, 32, 0xE0A020),
    ("no_picture", 140, 140, 0x323C46),
    ("size_large", 56, 56, 0x7090B0),
    ("size_small", 28, 28, 0xB09070),
    ("size_frame", 20, 20, 0x30C0C0),
    ("slider_track", 78, 12, 0x505050),
    ("slider_thumb", 16, 24, 0xD0D0D0),
    ("icon_membership", 32, 32, 0x20A0E0),
    ("icon_rotate", 32, 32, 0xA020E0),
    ("icon_info", 32, 32, 0x20E0A0),
    ("icon_zoom_in", 32, 32, 0xE02060),
    ("icon_zoom_out", 32, 32, 0x6020E0),
    ("icon_pan", 32, 32, 0x60E020),
    ("done_frame", 24, 24, 0x8D835D),
]

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, w, h, c in BITMAPS:
        with open(os.path.join(here, name + ".png"), "wb") as f:
            f.write(png(w, h, c))
