#!/usr/bin/env python3
"""Reference values of the audio post-processing tests, from SciPy's
filter design and frequency responses: one 'key value...' line each."""
import math
import sys

import numpy as np
from scipy import signal

out = open(sys.argv[1], "w")


def put(key, *values):
    out.write(key + " " + " ".join(repr(float(v)) for v in values) + "\n")


def gain_at(b, a, f, fs):
    _, h = signal.freqz(b, a, worN=[f], fs=fs)
    return abs(h[0])


# Bass management: second-order Butterworth sections in Q23.
for s, fc in enumerate((80, 100, 120, 140)):
    for c, fs in enumerate((32000, 44100, 48000, 88200, 96000)):
        bl, al = signal.butter(2, fc, btype="low", fs=fs)
        bh, ah = signal.butter(2, fc, btype="high", fs=fs)
        put(f"lrs.{s * 5 + c}", round(bl[0] * 2**23), round(bh[0] * 2**23), round(-al[1] * 2**23),
            round(al[2] * 2**23))

# Responses of the bass management at 48 kHz, setting 0: low-pass of the
# mean, high-pass of each side.
bl, al = signal.butter(2, 80, btype="low", fs=48000)
bh, ah = signal.butter(2, 80, btype="high", fs=48000)
for f in (40, 80, 400):
    put(f"lrs.lp.{f}", gain_at(bl, al, f, 48000))
    put(f"lrs.hp.{f}", gain_at(bh, ah, f, 48000))

# Loudness: the fourth-order filter of each rate class.
A = [[-126819, -5164040, -817426, 579299], [-3571819, -5985919, 1733971, 1119046],
     [-3985063, -6363193, 2391151, 1094954], [-7062405, -3195042, 2888776, 250516],
     [-7182800, -3088309, 2910537, 228466]]
B = [[10493518, -1725962, -4741295, 29491, 1040054], [11172359, -7159664, -5611994, 3602296, 671881],
     [11325101, -7904465, -6212515, 4747823, 394894], [12117599, -12933689, -2016374, 4859573, -368539],
     [12194376, -13155578, -1930767, 4882607, -382013]]
for k, fs in ((1, 44100), (2, 48000)):
    b = np.array(B[k]) / 2**23
    a = np.array([1.0] + [v / 2**23 for v in A[k]])
    for f in (100, 1000, 5000):
        put(f"loud.{fs}.{f}", gain_at(b, a, f, fs))

# Equaliser bands: coefficients as designed in double precision, and the
# band's response (x + (K - 1) u).
EQ = [("peak1k", 0, 1000, 10, 48), ("peak15k", 0, 15000, 20, 80), ("peakcut", 2, 3000, 7, -96),
      ("lowshelf", 1, 200, 10, 64), ("highshelf", 5, 6000, 10, -64)]
for name, typ, fc, q10, g in EQ:
    k = 10 ** (max(-160, min(160, g)) / 160)
    for c, fs in enumerate((32000, 44100, 48000)):
        th = 2 * math.pi * fc / fs
        if typ in (1, 5):
            t = math.tan(th / 2)
            if typ == 1:
                F = 4 * t / (k + 1)
                beta = (1 - F) / (1 + F)
                alpha = (1 - beta) / 2
            else:
                F = (k + 1) * t / 4
                beta = (1 - F) / (1 + F)
                alpha = (1 + beta) / 2
            gamma = 0.0
            sign = 1 if typ == 1 else -1
            bu, au = [alpha, sign * alpha], [1, -beta]
        else:
            q = max(0.1, min(20.0, q10 / 10))
            t = math.tan(th / (2 * q))
            F = 4 * t / (k + 1)
            beta = 0.5 * (1 - F) / (1 + F)
            gamma = (0.5 + beta) * math.cos(th)
            alpha = (0.5 - beta) / 2
            bu, au = [2 * alpha, 0, -2 * alpha], [1, -2 * gamma, 2 * beta]
        put(f"peq.{name}.{fs}", math.trunc(alpha * 2**24), math.trunc(beta * 2**24), math.trunc(gamma * 2**24),
            math.trunc(k * 2**24))
        if fs == 48000:
            b = np.array(au) + (k - 1) * np.array(bu + [0.0] * (len(au) - len(bu)))
            for f in (fc / 4, fc, min(fc * 3, 20000)):
                put(f"peq.{name}.resp.{int(f)}", gain_at(b, au, f, fs))

# Tone control: table rows, and the response of bass and treble shelves.
for corner, treble in ((100, False), (400, False), (10000, True), (4000, True)):
    for fs in (32000, 44100, 48000):
        t = math.tan(math.pi * corner / fs)
        for g in range(-15, 16):
            K = 10 ** (g / 20)
            if treble:
                F = (K + 1) * t / 4
                beta = (1 - F) / (1 + F)
                alpha = (1 + beta) / 2
            else:
                F = 4 * t / (K + 1)
                beta = (1 - F) / (1 + F)
                alpha = (1 - beta) / 2
            put(f"tone.{corner}.{fs}.{g}", math.trunc(alpha * 2**24), math.trunc(beta * 2**24), math.trunc(K * 2**24))


def shelf(corner, fs, g, treble):
    t = math.tan(math.pi * corner / fs)
    K = 10 ** (g / 20)
    if treble:
        F = (K + 1) * t / 4
        beta = (1 - F) / (1 + F)
        alpha = (1 + beta) / 2
        bu = [alpha, -alpha]
    else:
        F = 4 * t / (K + 1)
        beta = (1 - F) / (1 + F)
        alpha = (1 - beta) / 2
        bu = [alpha, alpha]
    return np.array([1.0, -beta]) + (K - 1) * np.array(bu), np.array([1.0, -beta])


for f in (50, 1000, 12000):
    bb, ab = shelf(100, 48000, 9, False)
    bt, at = shelf(10000, 48000, -6, True)
    level = 10 ** (-3 / 20)
    put(f"tone.resp.{f}", level * gain_at(bb, ab, f, 48000) * gain_at(bt, at, f, 48000))

# Gain control tables.
put("agc.db", *[min(0x7FFFFFFF, round(2**31 * 10 ** (-k / 20))) for k in range(97)])
put("agc.log", *[2**31 * math.log2((i + 1) / 1024) / 16 for i in range(1024)])
put("agc.antilog", *[2**31 * 2 ** (-10 * (1024 - j) / 1024) for j in range(1024)])
out.close()
