#!/usr/bin/env python3
"""Designs the sound demodulator's FIR coefficient tables and writes them as
C++ arrays into <output folder>/adec_fir_tables.inc.

Usage: gen_adec_fir_tables.py <output folder>

The design is described in docs/SOUND_FILTERS.md. In short, every filter is
a Kaiser-windowed sinc low-pass, linear phase, quantised to 16-bit integers:

FIR1 (the carrier channel filters, 64 taps each): two 32-tap halves, each the
first half of a symmetric 64-tap filter (the hardware mirrors it), so that a
half rises to its centre tap at its last index. The sound block runs FIR1 at
13.525 MHz / 8 = 1.690625 MHz. The two halves of standard 6's table (given,
not designed here) are such filters with 6 dB cut-offs of 80 and 100 kHz and
a DC gain of 1 (14 fraction bits: a half sums to 8192); every designed table
follows them with its own pair of cut-offs. Table F-7's last three
coefficients are given (4011, 5118, 5736 in both halves): they are those of
a filter with a DC gain of 2 (a half sums to 16384) and Kaiser beta 8, whose
cut-off (about 150 kHz) this script solves from the centre value.

FIR2 (the output low-pass filters for the cut-offs 10 to 52 kHz, 128 taps):
symmetric 127-tap filters centred at index 64 (index 0 is 0), normalised to a
DC gain of 1 (the coefficients sum to 16384). Four centre values are given:
6113 at 10 kHz, 10103 at 17 kHz, 16239 at 30 kHz and 20853 at 52 kHz. The
centre values of the other cut-offs are interpolated linearly between them,
and each filter's normalised cut-off is solved so that its centre tap is
exactly that value. A centre above 16384 (above about 31 kHz) means a mean
gain above 1 over the band; the design formula, continued past half the
rate, keeps the low band at gain 1 and lifts the top of the band.

Only Python's own math module is used, so the output is the same wherever
the script runs; a test regenerates the file and compares it.
"""
import math
import os
import sys

KAISER_BETA = 7.0

# ---- FIR1 ------------------------------------------------------------------

FIR1_RATE_KHZ = 13525.0 / 8  # 1690.625 kHz
FIR1_TAPS = 64
FIR1_HALF = 32
FIR1_HALF_SUM = 8192  # DC gain 1 with 14 fraction bits, over the mirrored filter

# The designed tables in the order of the C++ enumeration (F-6 is given and
# not designed): name, half A cut-off, half B cut-off (6 dB points, kHz).
FIR1_DESIGNS = [
    ('F-1', 200.0, 160.0),   # BTSC: composite to 95 kHz, 73 kHz peak deviation
    ('F-4', 130.0, 110.0),   # EIA-J: FM sub-carrier at 31.5 kHz
    ('F-5', 50.0, 62.0),     # A2K: two carriers of 25 kHz deviation
    ('F-7', None, None),     # dual FM at 6.5 MHz: solved from the given end values
    ('F-9', 90.0, 70.0),     # one FM carrier at 5.5 MHz
    ('F-10', 95.0, 70.0),    # one FM carrier at 6.5 MHz
    ('F-11', 80.0, 260.0),   # FM first carrier, NICAM second (364 kbaud)
    ('F-12', 85.0, 270.0),   # FM at 6.0 MHz, NICAM at 6.552 MHz
    ('F-13', 30.0, 260.0),   # AM first carrier (15 kHz audio), NICAM second
    ('F-14', 95.0, 260.0),   # FM at 6.5 MHz, NICAM second
    ('F-16', 90.0, 250.0),   # FM at 6.5 MHz, NICAM second
    ('F-0', 100.0, 100.0),   # default: equal halves
    ('F-S', 120.0, 140.0),   # host selection 5 and the others without a table
]

F7_END = [4011, 5118, 5736]
F7_BETA = 8.0
F7_HALF_SUM = 16384  # DC gain 2


def bessel_i0(x):
    s = 1.0
    t = 1.0
    k = 1
    while True:
        t *= (x / (2.0 * k)) ** 2
        s += t
        k += 1
        if t < 1e-17 * s:
            return s


def kaiser(r, beta):
    """The Kaiser window at r in [-1, 1] (0 at the centre)."""
    return bessel_i0(beta * math.sqrt(max(0.0, 1.0 - r * r))) / bessel_i0(beta)


def sinc(x):
    return 1.0 if x == 0.0 else math.sin(math.pi * x) / (math.pi * x)


_WINDOWS = {}


def window(beta, offsets, half_width):
    key = (beta, tuple(offsets), half_width)
    if key not in _WINDOWS:
        _WINDOWS[key] = [kaiser(t / half_width, beta) for t in offsets]
    return _WINDOWS[key]


def windowed_sinc(nu, beta, offsets, half_width):
    """2 nu sinc(2 nu t) w(t) at each offset t from the centre."""
    w = window(beta, offsets, half_width)
    return [2.0 * nu * sinc(2.0 * nu * t) * wt for t, wt in zip(offsets, w)]


def quantise(values, total, keep=()):
    """Rounds values to integers summing exactly to `total`: the rounding error
    goes, one unit each, to the entries whose fractions lie nearest to the
    rounding boundary (ties by index); entries in `keep` are not moved."""
    q = [int(math.floor(v + 0.5)) for v in values]
    error = total - sum(q)
    step = 1 if error > 0 else -1
    # Candidates by how far their value lies from where a unit step moves it.
    order = sorted((i for i in range(len(values)) if i not in keep),
                   key=lambda i: (abs(values[i] - (q[i] + step * 0.5)), i))
    for i in order[:abs(error)]:
        q[i] += step
    assert sum(q) == total
    return q


def fir1_half(cutoff_khz, beta=KAISER_BETA, half_sum=FIR1_HALF_SUM):
    nu = cutoff_khz / FIR1_RATE_KHZ
    c = (FIR1_TAPS - 1) / 2.0
    full = windowed_sinc(nu, beta, [n - c for n in range(FIR1_TAPS)], c)
    scale = 2.0 * half_sum / sum(full)
    return [v * scale for v in full[:FIR1_HALF]]


def fir1_f7_half():
    # The cut-off at which the centre tap is exactly the given 5736.
    lo, hi = 100.0, 200.0
    for _ in range(64):
        mid = (lo + hi) / 2.0
        if fir1_half(mid, F7_BETA, F7_HALF_SUM)[-1] < F7_END[-1]:
            lo = mid  # the centre tap grows with the cut-off
        else:
            hi = mid
    half = fir1_half(lo, F7_BETA, F7_HALF_SUM)
    q = quantise(half, F7_HALF_SUM, keep=(29, 30, 31))
    assert q[-3:] == F7_END, q[-3:]
    return q, lo


def fir1_tables():
    tables = []
    notes = []
    for name, a, b in FIR1_DESIGNS:
        if name == 'F-7':
            half, cutoff = fir1_f7_half()
            tables.append((name, half + half))
            notes.append('%s: both halves %.2f kHz, Kaiser beta %.0f, DC gain 2' % (name, cutoff, F7_BETA))
            continue
        ha = quantise(fir1_half(a), FIR1_HALF_SUM, keep=(31,))
        hb = quantise(fir1_half(b), FIR1_HALF_SUM, keep=(31,))
        tables.append((name, ha + hb))
        notes.append('%s: %.0f kHz and %.0f kHz' % (name, a, b))
    return tables, notes


# ---- FIR2 ------------------------------------------------------------------

FIR2_TAPS = 128
FIR2_CENTRE = 64
FIR2_SUM = 16384
FIR2_FIRST_KHZ = 10
FIR2_LAST_KHZ = 52
FIR2_ANCHORS = [(10, 6113), (17, 10103), (30, 16239), (52, 20853)]


def fir2_centre_target(khz):
    for (k0, c0), (k1, c1) in zip(FIR2_ANCHORS, FIR2_ANCHORS[1:]):
        if k0 <= khz <= k1:
            return int(math.floor(c0 + (c1 - c0) * (khz - k0) / (k1 - k0) + 0.5))
    raise ValueError(khz)


def fir2_real(nu):
    """The filter of normalised cut-off nu scaled to sum FIR2_SUM (indices 0-127)."""
    half_width = FIR2_CENTRE  # taps 1..127: offsets -63..63, zero beyond
    taps = windowed_sinc(nu, KAISER_BETA, [n - FIR2_CENTRE for n in range(1, FIR2_TAPS)], half_width)
    scale = FIR2_SUM / sum(taps)
    return [0.0] + [v * scale for v in taps]


def fir2_table(khz):
    target = fir2_centre_target(khz)
    lo, hi = 0.01, 0.99
    for _ in range(64):
        mid = (lo + hi) / 2.0
        if fir2_real(mid)[FIR2_CENTRE] < target:
            lo = mid
        else:
            hi = mid
    h = fir2_real(lo)
    # Round symmetrically: the centre is the target; the pairs take the rest
    # of the sum, one unit per pair member where their fraction lies nearest
    # to the boundary.
    side = h[FIR2_CENTRE + 1:]  # offsets 1..63
    rest = FIR2_SUM - target
    q_side = [int(math.floor(v + 0.5)) for v in side]
    error = rest - 2 * sum(q_side)
    pairs = error // 2 if error >= 0 else -((-error) // 2)
    step = 1 if pairs > 0 else -1
    order = sorted(range(len(side)), key=lambda i: (abs(side[i] - (q_side[i] + step * 0.5)), i))
    for i in order[:abs(pairs)]:
        q_side[i] += step
    table = [0] * FIR2_TAPS
    table[FIR2_CENTRE] = target
    for i, v in enumerate(q_side):
        table[FIR2_CENTRE + 1 + i] = v
        table[FIR2_CENTRE - 1 - i] = v
    assert abs(sum(table) - FIR2_SUM) <= 1, sum(table)
    return table, lo


# ---- Output ----------------------------------------------------------------

def c_rows(values, per_line, indent):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append(indent + ', '.join('%d' % v for v in values[i:i + per_line]) + ',')
    return '\n'.join(lines)


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: gen_adec_fir_tables.py <output folder>')
    fir1, notes = fir1_tables()
    out = []
    out.append('// Generated by scripts/gen_adec_fir_tables.py; do not edit (docs/SOUND_FILTERS.md).')
    out.append('')
    out.append('// FIR1: the designed tables (6 dB cut-offs of half A, indices 0-31, and')
    out.append('// half B, indices 32-63, at 1.690625 MHz; Kaiser beta 7, DC gain 1 unless noted).')
    for n in notes:
        out.append('//   ' + n)
    out.append('static constexpr int16_t kAdecFir1Designed[%d][%d] = {' % (len(fir1), FIR1_TAPS))
    for name, t in fir1:
        out.append('    {  // %s' % name)
        out.append(c_rows(t, 16, '        '))
        out.append('    },')
    out.append('};')
    out.append('')
    count = FIR2_LAST_KHZ - FIR2_FIRST_KHZ + 1
    out.append('// FIR2: the low-pass filters of the cut-offs %d to %d kHz (row k - %d);' %
               (FIR2_FIRST_KHZ, FIR2_LAST_KHZ, FIR2_FIRST_KHZ))
    out.append('// symmetric about index 64, Kaiser beta 7, coefficients summing to 16384.')
    out.append('static constexpr int16_t kAdecFir2Designed[%d][%d] = {' % (count, FIR2_TAPS))
    for khz in range(FIR2_FIRST_KHZ, FIR2_LAST_KHZ + 1):
        t, nu = fir2_table(khz)
        out.append('    {  // %d kHz: normalised cut-off %.6f, centre %d' % (khz, nu, t[FIR2_CENTRE]))
        out.append(c_rows(t, 16, '        '))
        out.append('    },')
    out.append('};')
    path = os.path.join(sys.argv[1], 'adec_fir_tables.inc')
    with open(path, 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
