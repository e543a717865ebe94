#!/usr/bin/env python3
"""Reference histograms of the dynamic-contrast tests: the luma of each photo
of the given folder by Pillow (ITU-R 601 'L'), its even lines as the first
field and its odd lines as the second, each in 32 bins of the 10-bit code
(64 bins in all), with the fields' levels, and numpy's mean and variance of
each field and of both together in the analysis' units (luma x 32 and its
square). Then integer square roots by math.isqrt, rounded to nearest.

Lines: 'photo NAME', 'field K MAX MIN MAX2 MIN2 B0..B31', 'stats K N MEAN VAR'
(K 0, 1, or 2 for both fields), 'isqrt X FLOOR NEAREST'."""
import glob
import math
import os
import sys

import numpy as np
from PIL import Image

folder, out_path = sys.argv[1], sys.argv[2]
out = open(out_path, "w")
MIN_PIXELS = 4096  # the photos, not the tiny decoder fixtures


def stats(bins):
    b = np.asarray(bins, dtype=np.float64)
    i = np.arange(32, dtype=np.float64)
    s0 = int(np.sum(np.asarray(bins, dtype=np.int64)))
    n = (s0 + 16) >> 5
    if n == 0:
        return 0, 0.0, 0.0
    mean = float(np.dot(32.0 * i, b)) / n
    if n == 1:
        return n, mean, 0.0
    var = abs(32.0 * float(np.dot(1024.0 * i * i, b)) - n * mean * mean) / (n - 1)
    return n, mean, var


variances = []
for path in sorted(glob.glob(os.path.join(folder, "*.jpg"))):
    try:
        im = Image.open(path)
        im.load()
    except Exception:
        continue
    if im.size[0] * im.size[1] < MIN_PIXELS:
        continue
    luma = np.asarray(im.convert("L"), dtype=np.int64)
    out.write("photo %s\n" % os.path.basename(path))
    fields = []
    for k, lines in enumerate((luma[0::2], luma[1::2])):
        code = lines * 4  # 10-bit codes
        bins, _ = np.histogram(code, bins=32, range=(0, 1024))
        values = np.unique(code)
        hi, lo = int(values[-1]), int(values[0])
        hi2 = int(values[-2]) if len(values) > 1 else hi
        lo2 = int(values[1]) if len(values) > 1 else lo
        out.write("field %d %d %d %d %d %s\n" % (k, hi, lo, hi2, lo2, " ".join(str(int(x)) for x in bins)))
        fields.append(bins)
    for k, bins in enumerate((fields[0], fields[1], fields[0] + fields[1])):
        n, mean, var = stats(bins)
        out.write("stats %d %d %r %r\n" % (k, n, mean, var))
        variances.append(int(var))

cases = [0, 1, 2, 3, 4, 5, 8, 9, 15, 16, 17, 24, 25, 30, 31, 2**16 - 1, 2**16, 2**30, 2**31 - 1, 2**31, 2**32 - 1]
cases += [n * n + n for n in (1, 7, 1000, 65534)] + [n * n + n + 1 for n in (1, 7, 1000, 65534)]
for x in sorted(set(cases + variances)):
    r = math.isqrt(x)
    out.write("isqrt %d %d %d\n" % (x, r, r + (1 if x - r * r > r else 0)))
