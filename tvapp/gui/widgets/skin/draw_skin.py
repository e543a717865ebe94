#!/usr/bin/env python3
"""Draws the widget skin's bitmaps: each a flat, opaque colour of its own at
the size the skin gives it, written as an RGBA PNG beside this script.
Run it again after changing the table; the build reads the PNG files."""
import os
import struct
import zlib

# name, width, height, colour (0xRRGGBB)
BITMAPS = [
    ("focus_frame", 30, 30, 0xE0301E),
    ("nav_down", 19, 12, 0x20C040),
    ("nav_left", 12, 19, 0x2060E0),
    ("nav_right", 12, 19, 0xE0E020),
    ("nav_up", 19, 12, 0xC020C0),
    ("dialog_frame", 90, 90, 0x208080),
    ("dialog_panel", 51, 51, 0x806020),
    ("dialog_title_bar", 34, 34, 0x4040A0),
    ("dialog_title_bar_tall", 34, 66, 0xA04040),
    ("slider_fill", 18, 18, 0x30A0F0),
    ("slider_track", 60, 30, 0x705030),
    ("progress_fill", 18, 18, 0xF08030),
    ("progress_track", 60, 30, 0x506070),
    ("thumb", 30, 30, 0x90F090),
    ("spinner_frame", 33, 33, 0x1E90C8),
    ("entry_frame", 12, 12, 0xD25A8C),
    ("key_frame", 33, 33, 0xC86432),
    ("key_frame_focused", 33, 33, 0x32C8A0),
    ("key_frame_done", 33, 33, 0x8CB43C),
    ("menu_outer_frame", 90, 90, 0x6040A0),
    ("menu_inner_frame", 51, 51, 0x40A060),
    ("menu_list_frame", 30, 30, 0xA0A040),
    ("row_focus_frame", 33, 33, 0xD05090),
    ("submenu_frame", 33, 33, 0x50D0C0),
    ("state_focus_frame", 33, 33, 0xB07020),
    ("state_frame", 33, 33, 0x3070B0),
    ("main_menu_frame", 33, 33, 0xC0A0E0),
    ("switch_icon", 32, 32, 0x607020),
    ("switch_image", 32, 32, 0x207060),
    ("switch_on", 39, 22, 0x10E0A0),
    ("switch_on_focused", 39, 22, 0xA0E010),
    ("switch_off", 39, 22, 0xE010A0),
    ("switch_off_focused", 39, 22, 0x10A0E0),
    ("stb_switch_on", 14, 14, 0x80F0F0),
    ("stb_switch_off", 14, 14, 0xF0F080),
    ("main_icon_focused", 39, 39, 0xF04080),
    ("main_icon_normal", 39, 39, 0x4080F0),
    ("main_icon_selected", 39, 39, 0x80F040),
    ("row_slider_fill", 18, 18, 0x9030D0),
    ("cell_frame", 12, 12, 0x50D0D0),
    ("lock", 30, 30, 0xD0A050),
    # the media widgets'
    ("toolbar_icon", 32, 32, 0x7A3CB4),
    ("swatch_frame", 33, 33, 0x3CB47A),
    ("swatch_frame_focused", 33, 33, 0xB47A3C),
    ("pad_button_frame", 33, 33, 0x5A5AC8),
    ("pad_button_frame_focused", 33, 33, 0xC85A5A),
    ("folder", 89, 85, 0xE6B43C),
    ("folder_open", 89, 78, 0x3CE6B4),
    ("file_row_frame", 45, 45, 0xB43CE6),
    ("file_folder_icon", 25, 24, 0xE63CB4),
    ("indicator_up", 27, 17, 0x78C814),
    ("indicator_down", 27, 17, 0x1478C8),
    ("floater_frame", 66, 66, 0xC81478),
    ("floater_panel", 30, 30, 0x4B6E91),
    # pictures the media widgets' tests give them (an option bar's 40 x 40 icon, a slide-show badge)
    ("test_icon", 40, 40, 0x916E4B),
    ("test_badge", 24, 24, 0x6E914B),
]

# Strips of equal frames, each frame a flat colour of its own so that a test
# tells the frames apart: name, frame width, frame height, columns, frame colours
# (reading order; stacked when there is one column).
STRIPS = [
    ("signal_strong", 64, 18, 1, [0x102030 + 0x100000 * i + 0x60 for i in range(8)]),
    ("signal_weak", 64, 18, 1, [0x205010 + 0x001000 * i + 0x000006 for i in range(8)]),
    ("signal_high", 64, 18, 1, [0x3070A0 + 0x000800 * i + 0x100000 for i in range(8)]),
    ("signal_low", 64, 18, 1, [0x902000 + 0x040008 * i for i in range(8)]),
    ("list_marker", 25, 25, 2, [0x608030, 0xC08030]),
    ("favourite_marker", 25, 25, 2, [0x306080, 0x30C0E0]),
    ("check_mark", 25, 25, 2, [0x804060, 0xF0A0C0]),
]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pixel(colour):
    return bytes([(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, 0xFF])


def png(width, height, colour):
    return png_rows(width, height, [b"\0" + pixel(colour) * width for _ in range(height)])


def strip(fw, fh, columns, colours):
    rows = []
    for r in range((len(colours) + columns - 1) // columns):
        row = b"".join(pixel(c) * fw for c in colours[r * columns:(r + 1) * columns])
        rows += [b"\0" + row] * fh
    return png_rows(fw * columns, len(rows), rows)


def png_rows(width, height, rows):
    rows = b"".join(rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, w, h, c in BITMAPS:
        with open(os.path.join(here, name + ".png"), "wb") as f:
            f.write(png(w, h, c))
    for name, fw, fh, columns, colours in STRIPS:
        with open(os.path.join(here, name + ".png"), "wb") as f:
            f.write(strip(fw, fh, columns, colours))
