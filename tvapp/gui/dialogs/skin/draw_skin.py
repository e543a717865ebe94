#!/usr/bin/env python3
"""Draws the dialogs' own bitmaps: each a flat, opaque colour of its own at
the size the dialogs give it, written as an RGBA PNG beside this script with
the widget skin's writer (../../widgets/skin/draw_skin.py). Run it again after
changing the table; the build reads the PNG files."""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "widgets", "skin"))
from draw_skin import pixel, png, png_rows  # noqa: E402

# name, width, height, colour (0xRRGGBB)
BITMAPS = [
    ("popup_panel", 33, 33, 0x5A3C78),
    ("button_frame", 33, 33, 0x2850A0),
    ("button_frame_focused", 33, 33, 0xE8A020),
    ("mute_icon", 64, 64, 0x3CB4C8),
    ("pltv_frame", 33, 33, 0x788C28),
    ("pltv_icon_0", 51, 34, 0xDC6E14),
    ("pltv_icon_3", 51, 34, 0x14DC6E),
    ("pltv_icon_4", 51, 34, 0x6E14DC),
    ("pltv_icon_5", 51, 34, 0xDCDC14),
    ("fav_list_panel", 140, 330, 0x285A50),
    ("fav_scroll_up", 30, 15, 0xC83C64),
    ("fav_scroll_down", 30, 15, 0x64C83C),
    ("eq_floater_panel", 33, 33, 0x1E2846),
    ("screen_saver_logo", 168, 59, 0x46B4F0),
]

# The equalizer's level strip: 16 frames of 18 x 64 side by side; frame n lights its bottom 4 (n + 1) rows, so a
# test reads a bar's level from the height of its lit column.
EQ_FRAME_W, EQ_FRAME_H, EQ_LEVELS = 18, 64, 16
EQ_LIT, EQ_DARK = 0x40E070, 0x102818


def eq_levels():
    rows = []
    for y in range(EQ_FRAME_H):
        row = b""
        for n in range(EQ_LEVELS):
            lit = y >= EQ_FRAME_H - 4 * (n + 1)
            row += pixel(EQ_LIT if lit else EQ_DARK) * EQ_FRAME_W
        rows.append(b"\0" + row)
    return png_rows(EQ_FRAME_W * EQ_LEVELS, EQ_FRAME_H, rows)


if __name__ == "__main__":
    for name, w, h, c in BITMAPS:
        with open(os.path.join(here, name + ".png"), "wb") as f:
            f.write(png(w, h, c))
    with open(os.path.join(here, "eq_levels.png"), "wb") as f:
        f.write(eq_levels())
