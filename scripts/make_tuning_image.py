#!/usr/bin/env python3
"""Writes the host board's default picture and sound tuning file DTT_av.dat.

The set's tuning partition holds DTT_av.dat as the makers' engineering tool
prepared it; this build does not have their values. The file written here is a
placeholder in the file's layout (docs/PLACEHOLDERS.md): 69,384 bytes of signed
32-bit little-endian words, the 16-byte header, the picture presets, the
picture values' curves and centres, the two sound sets' curves and the sound defaults that board control's built-in filler
also writes (tvapp/BCM/settings/bcm_dtt.cpp), every other word 0, and the
frame check sequence of the bytes before it in the last two bytes.

Usage: make_tuning_image.py OUTPUT
"""
import struct
import sys

LENGTH = 69384
HEADER = b"COMMON.D03.T00"

PICTURE_PRESETS = 13701  # 12 words a preset
PRESET = [1, 50, 50, 50, 0, 50, 50, 1, 2, 0, 0, 1]  # presets 0 to 5
SOUND_SETS = 55236 // 4  # two sets of four 107-word records: volume, balance, bass, treble
SET_WORDS = 4 * 107
RANGES = [(0, 50, 100), (-50, 0, 50), (0, 50, 100), (0, 50, 100)]  # words 1-3: minimum, centre, maximum
# The picture values' curves, one row per type (0 hue, 1 contrast, 2 saturation, 3 brightness, 4 backlight,
# 5 sharpness): enable, logical minimum, logical maximum, physical minimum, physical maximum, logical middle, the
# physical values in the image correction's units times 10,000 (its levels 0 to 100, hue -30 to 30 degrees). Contrast
# and colour span the levels 30 to 70 (a gain of 0.6 to 1.4), brightness 35 to 65 (an offset of -0.3 to 0.3 of the
# range), so that a picture stays at 10 and 75 % colour bars do not clip at 90. Backlight and sharpness stay off: the
# host panel has no backlight, and the scaler's filters are not tuned here.
PICTURE_CURVES = 13665  # 6 words a type
CURVES = [
    [1, -50, 50, -300000, 300000, 0],
    [1, 0, 100, 300000, 700000, 50],
    [1, 0, 100, 300000, 700000, 50],
    [1, 0, 100, 350000, 650000, 50],
    [0, 0, 100, 0, 1000000, 50],
    [0, 0, 100, 0, 1000000, 50],
]
# Per input class (16): enable, then the physical middle of brightness, contrast, saturation, hue, backlight and
# sharpness (what a logical middle sends: the image correction's own defaults), 3 words not used.
PICTURE_CENTRES = 13505  # 10 words a class
CENTRE = [1, 500000, 500000, 500000, 0, 500000, 500000, 0, 0, 0]
# Volume 30, no automatic level, balance centred at 0, bass and treble 50.
DEFAULTS = [(13813, 30), (13814, 0), (13920, 0), (14027, 50), (14134, 50)]
# The volume's mixer levels (full scale 1,150, linear) over the settings 0 to 100, even in dB as far as whole levels
# allow: silence at 0, then 3 at 1 rising a level a step to 12 at 10; from there each setting the smallest level at
# least 0.4 dB above the one before, to 42 at 30; from 30 the nearest levels in dB to an even slope up to 1,150 at 100,
# each at least a level above the one before. Some 52 dB from 1 to 100, 0.3 to 0.55 dB a step from 30 up (0.41 on
# average), 0.4 to 0.8 dB from 10 to 30 (VOL- 20 times from the default 30 is 10.9 dB), larger steps below 10, where
# a level is a few whole units.
VOLUME = [
    0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 51, 53, 56, 58, 61, 64,
    67, 71, 74, 78, 81, 85, 89, 94, 98, 103, 108, 113, 119, 125, 131, 137, 144, 151, 158, 165,
    174, 182, 191, 200, 210, 220, 230, 242, 253, 266, 278, 292, 306, 321, 336, 353, 370, 388, 406, 426,
    447, 468, 491, 515, 540, 566, 593, 622, 652, 684, 717, 751, 788, 826, 866, 908, 952, 998, 1046, 1097,
    1150,
]


def curve(kind, s):
    """Curve value of setting s (0 to 100): rising through the curve's range."""
    if kind == 0:
        return VOLUME[s]  # a mixer level, 0 to full scale 1,150
    if kind == 1:
        return s - 50  # balance
    return int(3 * (s - 50) / 10)  # bass and treble, -15 to 15 dB (truncated towards 0)


def fcs16(data):
    """The PPP frame check sequence (RFC 1662) of the bytes."""
    fcs = 0xFFFF
    for b in data:
        fcs ^= b
        for _ in range(8):
            fcs = (fcs >> 1) ^ 0x8408 if fcs & 1 else fcs >> 1
    return fcs ^ 0xFFFF


def image():
    words = [0] * (LENGTH // 4)
    for p in range(6):
        for w, v in enumerate(PRESET):
            words[PICTURE_PRESETS + 12 * p + w] = v
    for t, row in enumerate(CURVES):
        words[PICTURE_CURVES + 6 * t:PICTURE_CURVES + 6 * t + 6] = row
    for c in range(16):
        words[PICTURE_CENTRES + 10 * c:PICTURE_CENTRES + 10 * c + 10] = CENTRE
    for sound_set in range(2):
        for kind in range(4):
            base = SOUND_SETS + sound_set * SET_WORDS + 107 * kind
            words[base] = 1
            words[base + 1:base + 4] = RANGES[kind]
            for s in range(101):
                words[base + 6 + s] = curve(kind, s)
    for n, v in DEFAULTS:
        words[n] = v
    data = bytearray(struct.pack("<%di" % len(words), *words))
    data[0:16] = HEADER.ljust(16, b"\0")
    fcs = fcs16(data[:-2])
    data[-2:] = struct.pack("<H", fcs)
    return bytes(data)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(sys.argv[1], "wb") as f:
        f.write(image())
    return 0


if __name__ == "__main__":
    sys.exit(main())
