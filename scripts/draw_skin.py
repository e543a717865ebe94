#!/usr/bin/env python3
"""Draws every bitmap of the GUI's skin: the widgets' (tvapp/gui/widgets/skin),
the dialogs' (tvapp/gui/dialogs/skin) and the media browser's
(tvapp/gui/multimedia/skin), each at the size its look gives it, as RGBA PNG
files the build packs into the kit's stored resources.

One set: graphite panels with a bevelled rim and rounded corners in the
looks' panel grey (0x3B3B3B; the looks lay their own translucent fills over
them); buttons as bevelled plates, list rows as soft plates; the focus in
the looks' amber (0xFFC200); bars as sunken tracks with a glossy fill;
icons as light glyphs on transparent ground. Every pixel a screen test
probes (one in from an edge or a corner) is opaque.

The nine-part frames are cut in thirds of their width and height, their
sides and centre tiled: every shading of a nine-part bitmap is therefore
confined to its corner bands, and its middle third is the same along the
direction it is tiled in.

Plain Python (no imaging package): the output is the same on every machine.
  draw_skin.py          writes the files
  draw_skin.py --check  compares the files in the tree with what it would
                        write (their pixels), exit status 1 on a difference
"""
import math
import os
import struct
import sys
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
WIDGETS = os.path.join(ROOT, "tvapp", "gui", "widgets", "skin")
DIALOGS = os.path.join(ROOT, "tvapp", "gui", "dialogs", "skin")
MEDIA = os.path.join(ROOT, "tvapp", "gui", "multimedia", "skin")

# The looks' colours.
PANEL = 0x3B3B3B  # the panels' and dialogs' fill (0xF03B3B3B)
LIST = 0x141414  # the list panel's fill (0xF8141414)
AMBER = 0xFFC200  # the focus
LIGHT = 0xDDDDDD  # captions and glyphs
WHITE = 0xFFFFFF
BLUE = 0x2080E0  # fills
GREEN = 0x10E020
RED = 0xD41900
OUTLINE = 0x0A0A0A
ROW = 0x8CB4BE  # a list row's face (a light tint of the looks' selected 0x5D838D), under light and dark captions
SELECTED = 0x4E6F78  # a selected row's face (the looks' selected 0x5D838D, shaded), under light captions
SILVER = 0xA8A8A8  # the face of a plain button, under a dark caption
FOCUSED = 0xE8B010  # the face of a focused button or row, under a dark caption
TRANSLUCENT = 0xF0  # the looks' panel alpha
NUMBER_GROUND = 0xF4F4F4  # the light ground of a channel number, on which its blue reads (over 5:1)


# ---- colours and pixels


def rgb(c):
    return ((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF)


def mix(a, b, t):
    """Colour a to b at t (0..1), channel by channel."""
    t = max(0.0, min(1.0, t))
    ra, rb = rgb(a), rgb(b)
    r = [int(round(x + (y - x) * t)) for x, y in zip(ra, rb)]
    return (r[0] << 16) | (r[1] << 8) | r[2]


def lighter(c, n):
    return mix(c, WHITE, n)


def darker(c, n):
    return mix(c, 0x000000, n)


class Image:
    """Straight-alpha RGBA pixels, all transparent at first."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def over(self, x, y, colour, alpha):
        """Composes colour at alpha (0..1) over the pixel."""
        if alpha <= 0.0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        alpha = min(1.0, alpha)
        p = self.px[y * self.w + x]
        r, g, b = rgb(colour)
        out = alpha + p[3] * (1.0 - alpha)
        if out <= 0.0:
            return
        keep = p[3] * (1.0 - alpha)
        p[0] = (r * alpha + p[0] * keep) / out
        p[1] = (g * alpha + p[1] * keep) / out
        p[2] = (b * alpha + p[2] * keep) / out
        p[3] = out

    def paint(self, coverage, colour, alpha=1.0, box=None):
        """Composes over every pixel: coverage(cx, cy) in 0..1 at the pixel's
        centre, colour a number or colour(x, y)."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                a = coverage(x + 0.5, y + 0.5)
                if a > 0.0:
                    self.over(x, y, colour(x, y) if callable(colour) else colour, a * alpha)

    def paste(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                self.px[(oy + y) * self.w + ox + x] = list(other.px[y * other.w + x])

    def rows(self):
        out = []
        for y in range(self.h):
            row = bytearray(b"\0")
            for x in range(self.w):
                p = self.px[y * self.w + x]
                a = int(round(p[3] * 255))
                if a == 0:
                    row += b"\0\0\0\0"
                else:
                    row += bytes([int(round(max(0.0, min(255.0, v)))) for v in p[:3]] + [a])
            out.append(bytes(row))
        return out


# ---- shapes: signed distances (negative inside) and their coverage


def cover(d):
    return max(0.0, min(1.0, 0.5 - d))


def rrect(x0, y0, x1, y1, r):
    """Signed distance to a rectangle with corners rounded by r."""

    def d(px, py):
        cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
        hx, hy = (x1 - x0) / 2.0 - r, (y1 - y0) / 2.0 - r
        qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r

    return d


def circle(cx, cy, r):
    return lambda px, py: math.hypot(px - cx, py - cy) - r


def fill(d):
    return lambda px, py: cover(d(px, py))


def ring(d, width):
    """The band of `width` just inside the shape's edge."""
    return lambda px, py: cover(d(px, py)) - cover(d(px, py) + width)


def polygon(points, samples=4):
    """Coverage of a polygon, by samples x samples points per pixel."""

    def inside(px, py):
        c = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                c = not c
        return c

    xs, ys = [p[0] for p in points], [p[1] for p in points]
    x0, x1, y0, y1 = min(xs) - 1.0, max(xs) + 1.0, min(ys) - 1.0, max(ys) + 1.0

    def cov(cx, cy):
        if cx < x0 or cx > x1 or cy < y0 or cy > y1:
            return 0.0
        hit = 0
        for j in range(samples):
            for i in range(samples):
                if inside(cx - 0.5 + (i + 0.5) / samples, cy - 0.5 + (j + 0.5) / samples):
                    hit += 1
        return hit / float(samples * samples)

    return cov


def union(*covs):
    return lambda px, py: max(c(px, py) for c in covs)


def minus(a, b):
    return lambda px, py: max(0.0, a(px, py) - b(px, py))


# ---- shading that survives the nine-part cut


def banded(h, top, mid, bottom):
    """A vertical shade: top to mid over the top third, mid in the middle
    third, mid to bottom over the bottom third."""
    band = max(1, h // 3)

    def colour(x, y):
        if y < band:
            return mix(top, mid, y / float(band))
        if y >= h - band:
            return mix(mid, bottom, (y - (h - band) + 1) / float(band))
        return mid

    return colour


def radius_for(w, h, wanted):
    """A corner radius that stays inside the nine-part frame's corners."""
    return max(1.0, min(wanted, w // 3 - 1, h // 3 - 1))


def bevel(img, d, light, dark, alpha=1.0):
    """A one-pixel rim just inside the outline: light on the top and left
    half, dark on the bottom and right."""
    w, h = img.w, img.h

    def colour(x, y):
        # light above the falling diagonal of each corner, dark below
        return light if (x + 0.5) / w + (y + 0.5) / h < 1.0 else dark

    img.paint(ring(lambda px, py: d(px, py) + 1.0, 1.0), colour, alpha)


def panel(w, h, body=PANEL, alpha=0xFF, radius=2, rim=None):
    """A panel: an outline, a bevelled rim, the body slightly lit at the top;
    the looks lay their own translucent fill over its centre."""
    img = Image(w, h)
    r = radius_for(w, h, radius)
    d = rrect(0, 0, w, h, r)
    a = alpha / 255.0
    img.paint(fill(d), banded(h, lighter(body, 0.08), body, darker(body, 0.12)), a)
    bevel(img, d, lighter(body, 0.35), darker(body, 0.45), a)
    img.paint(ring(d, 1.0), rim if rim is not None else OUTLINE, a)
    return img


def edged(w, h, body):
    """The list panel's frame: the panel's body inside a light, two-pixel
    edge that sets the list apart from the panes beside it."""
    img = Image(w, h)
    d = rrect(0, 0, w, h, radius_for(w, h, 2))
    img.paint(fill(d), body)
    img.paint(ring(d, 2.0), 0x8A8A8A)
    img.paint(ring(lambda px, py: d(px, py) + 2.0, 1.0), 0x050505)
    return img


def plate(w, h, face=0x4A4A4A, rim=None, radius=2, alpha=0xFF, soft=False, shade=0.30):
    """A button or list row: a bevelled plate with a lit top; the look fills
    its centre with the row's own colour. A coloured rim marks a state. A
    soft plate (a list row's, a media pad's button) has no dark outline: its
    edges only shade its face (by `shade`), so that a caption read on it
    meets no dark line."""
    img = Image(w, h)
    r = radius_for(w, h, radius)
    d = rrect(0, 0, w, h, r)
    a = alpha / 255.0
    img.paint(fill(d), banded(h, lighter(face, 0.22), face, darker(face, 0.30)), a)
    if soft:
        bevel(img, d, lighter(face, shade), darker(face, shade * 0.4), a)
        img.paint(ring(d, 1.0), darker(face, shade * 0.6), a)
        return img
    bevel(img, d, lighter(face, 0.45), darker(face, 0.55), a)
    if rim is not None:
        width = 2.0 if min(w, h) >= 24 else 1.0
        img.paint(ring(lambda px, py: d(px, py) + 0.0, width), rim, 1.0)
        img.paint(ring(lambda px, py: d(px, py) + width, 1.0), lighter(rim, 0.5), 0.5)
    else:
        img.paint(ring(d, 1.0), OUTLINE, a)
    return img


def cell(w, h, face):
    """A cell of a grid or a list (the guide's, the channel lists'): one even
    face with its corners rounded by a pixel (every pixel of its edges but
    the four corners opaque) and no line across it, so that the texts of a
    column of cells read as a column."""
    img = Image(w, h)
    img.paint(fill(rrect(0, 0, w, h, 1.0)), face)
    return img


def focus_ring(w, h, colour=AMBER, radius=2):
    """The focus frame drawn round the focused control: a ring in the focus
    colour with a dark halo outside it and a soft glow inside; transparent
    further in, over the control."""
    img = Image(w, h)
    r = radius_for(w, h, radius)
    d = rrect(0, 0, w, h, r)
    img.paint(ring(d, 1.0), OUTLINE, 0.6)
    inner = lambda px, py: d(px, py) + 1.0  # noqa: E731
    img.paint(ring(inner, 2.0), colour, 1.0)
    glow = lambda px, py: d(px, py) + 3.0  # noqa: E731
    img.paint(ring(glow, 1.0), colour, 0.35)
    img.paint(ring(lambda px, py: d(px, py) + 4.0, 1.0), colour, 0.12)
    return img


def title_bar(w, h):
    """The dialog's title bar (drawn replacing what is below): opaque, a
    blue-graphite gradient with a light top edge and a dark bottom edge, dark
    enough that the dialogs' default title grey (0x6B6B6B) reads at 3:1 and
    their light titles at 4.5:1 and more."""
    img = Image(w, h)
    shade = banded(h, 0x182030, 0x121822, 0x0C1018)
    img.paint(lambda px, py: 1.0, shade)
    img.paint(lambda px, py: 1.0 if py < 1.0 else 0.0, 0x6A7C94)
    img.paint(lambda px, py: 1.0 if py > h - 1.0 else 0.0, 0x0A0E14)
    return img


def track(w, h, body=0x262626, radius=2):
    """A bar's sunken track: dark, shaded at the top, a light lower lip."""
    img = Image(w, h)
    r = radius_for(w, h, radius)
    d = rrect(0, 0, w, h, r)
    img.paint(fill(d), banded(h, 0x121212, body, lighter(body, 0.10)))
    img.paint(ring(d, 1.0), lambda x, y: 0x6A6A6A if y >= h / 2.0 else OUTLINE)
    return img


def bar_fill(w, h, colour, radius=2):
    """A bar's fill: a glossy capsule of the colour."""
    img = Image(w, h)
    r = radius_for(w, h, radius)
    d = rrect(0, 0, w, h, r)
    img.paint(fill(d), banded(h, lighter(colour, 0.45), colour, darker(colour, 0.35)))
    img.paint(ring(d, 1.0), darker(colour, 0.55), 0.8)
    return img


def knob(w, h):
    """The slider's thumb: a light, bevelled knob."""
    img = Image(w, h)
    r = radius_for(w, h, 5)
    d = rrect(0, 0, w, h, r)
    img.paint(fill(d), banded(h, WHITE, 0xC8C8C8, 0x8A8A8A))
    img.paint(ring(d, 1.0), 0x202020)
    return img


# ---- glyphs


def glyph_image(w, h, cov, colour=LIGHT, shadow=True):
    """A glyph in `colour` with a one-pixel dark shadow below and right, so
    that it reads over light and dark ground."""
    img = Image(w, h)
    if shadow:
        img.paint(lambda px, py: cov(px - 1.0, py - 1.0), 0x000000, 0.6)
    img.paint(cov, colour)
    return img


def triangle(direction, x0, y0, x1, y1):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    if direction == "up":
        return [(cx, y0), (x1, y1), (x0, y1)]
    if direction == "down":
        return [(x0, y0), (x1, y0), (cx, y1)]
    if direction == "left":
        return [(x0, cy), (x1, y0), (x1, y1)]
    return [(x0, y0), (x1, cy), (x0, y1)]


def arrow(w, h, direction):
    return glyph_image(w, h, polygon(triangle(direction, 1.0, 1.0, w - 1.5, h - 1.5)), AMBER)


def box(x0, y0, x1, y1, r=0.0):
    return fill(rrect(x0, y0, x1, y1, r)) if r > 0 else polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], 2)


def media_glyph(kind, s):
    """The media player's and photo view's glyphs in an s x s square."""
    m = s * 0.22
    a, b = m, s - m
    c = s / 2.0
    if kind == "play":
        return polygon([(a + s * 0.06, a), (b, c), (a + s * 0.06, b)])
    if kind == "pause":
        t = (b - a) * 0.34
        return union(box(a, a, a + t, b, 1.5), box(b - t, a, b, b, 1.5))
    if kind == "stop":
        return box(a, a, b, b, 2.0)
    if kind == "rewind":
        return union(polygon([(a, c), (c, a), (c, b)]), polygon([(c, c), (b, a), (b, b)]))
    if kind == "forward":
        return union(polygon([(a, a), (c, c), (a, b)]), polygon([(c, a), (b, c), (c, b)]))
    if kind == "previous":
        t = s * 0.08
        return union(box(a, a, a + t, b), polygon([(a + t, c), (b, a), (b, b)]))
    if kind == "next":
        t = s * 0.08
        return union(polygon([(a, a), (b - t, c), (a, b)]), box(b - t, a, b, b))
    if kind == "zoom_in" or kind == "zoom_out":
        lens = ring(circle(s * 0.42, s * 0.42, s * 0.26), s * 0.08)
        handle = polygon([(s * 0.58, s * 0.64), (s * 0.64, s * 0.58), (s * 0.88, s * 0.82), (s * 0.82, s * 0.88)])
        bar = box(s * 0.30, s * 0.39, s * 0.54, s * 0.45)
        parts = [lens, handle, bar]
        if kind == "zoom_in":
            parts.append(box(s * 0.39, s * 0.30, s * 0.45, s * 0.54))
        return union(*parts)
    if kind == "pan":
        t = s * 0.05
        cross = union(box(c - t, s * 0.25, c + t, s * 0.75), box(s * 0.25, c - t, s * 0.75, c + t))
        heads = [
            polygon(triangle("up", c - s * 0.14, s * 0.08, c + s * 0.14, s * 0.28)),
            polygon(triangle("down", c - s * 0.14, s * 0.72, c + s * 0.14, s * 0.92)),
            polygon(triangle("left", s * 0.08, c - s * 0.14, s * 0.28, c + s * 0.14)),
            polygon(triangle("right", s * 0.72, c - s * 0.14, s * 0.92, c + s * 0.14)),
        ]
        return union(cross, *heads)
    if kind == "rotate":
        arc = ring(circle(c, c, s * 0.32), s * 0.09)
        gap = polygon([(c, c), (s, s * 0.15), (s, c)])
        head = polygon([(s * 0.62, s * 0.10), (s * 0.92, s * 0.28), (s * 0.62, s * 0.42)])
        return union(minus(arc, gap), head)
    if kind == "info":
        dot = fill(circle(c, s * 0.27, s * 0.08))
        stem = box(c - s * 0.07, s * 0.42, c + s * 0.07, s * 0.80, 1.0)
        return union(ring(circle(c, c, s * 0.46), s * 0.07), dot, stem)
    if kind == "membership":
        return union(
            ring(rrect(s * 0.12, s * 0.12, s * 0.88, s * 0.88, s * 0.12), s * 0.07),
            polygon([(s * 0.26, s * 0.50), (s * 0.36, s * 0.40), (s * 0.45, s * 0.52), (s * 0.68, s * 0.26),
                     (s * 0.78, s * 0.36), (s * 0.45, s * 0.72)]),
        )
    raise ValueError(kind)


def icon(s, kind, colour=LIGHT):
    return glyph_image(s, s, media_glyph(kind, s), colour)


def lock(w, h):
    shackle = minus(ring(circle(w / 2.0, h * 0.40, w * 0.26), w * 0.09), box(0, h * 0.40, w, h))
    body = box(w * 0.18, h * 0.40, w * 0.82, h * 0.88, 2.0)
    hole = fill(circle(w / 2.0, h * 0.60, w * 0.07))
    return glyph_image(w, h, union(shackle, minus(body, hole)), AMBER)


def folder_shape(w, h, open_):
    """A folder in the looks' amber: a tab, the back and the front."""
    img = Image(w, h)
    tab = rrect(w * 0.06, h * 0.10, w * 0.45, h * 0.30, 3.0)
    back = rrect(w * 0.06, h * 0.18, w * 0.94, h * 0.90, 4.0)
    img.paint(fill(tab), darker(AMBER, 0.25))
    img.paint(fill(back), banded(h, darker(AMBER, 0.15), darker(AMBER, 0.25), darker(AMBER, 0.40)))
    img.paint(ring(back, 1.0), darker(AMBER, 0.6))
    if open_:
        front = polygon([(w * 0.16, h * 0.38), (w * 0.98, h * 0.38), (w * 0.86, h * 0.92), (w * 0.04, h * 0.92)])
    else:
        front = fill(rrect(w * 0.06, h * 0.32, w * 0.94, h * 0.90, 4.0))
    img.paint(front, banded(h, lighter(AMBER, 0.35), AMBER, darker(AMBER, 0.20)))
    return img


def switch_image(w, h, on, focused):
    """An on/off switch: a rounded track with its knob at the right (on) or
    left (off); the track green when on; an amber rim when focused."""
    img = Image(w, h)
    r = h / 2.0 - 0.5
    d = rrect(0.5, 0.5, w - 0.5, h - 0.5, r)
    body = 0x2E8B3A if on else 0x3A3A3A
    img.paint(fill(d), banded(h, darker(body, 0.3), body, lighter(body, 0.15)))
    img.paint(ring(d, 2.0 if focused else 1.0), AMBER if focused else OUTLINE)
    k = h / 2.0 - 3.0
    cx = w - h / 2.0 if on else h / 2.0
    img.paint(fill(circle(cx, h / 2.0, k)), banded(h, WHITE, 0xD0D0D0, 0x909090))
    return img


def lamp(w, h, colour):
    """A round lamp: lit in its colour, or dark, with a light rim."""
    img = Image(w, h)
    r = min(w, h) / 2.0 - 1.5
    img.paint(fill(circle(w / 2.0, h / 2.0, r)), banded(h, lighter(colour, 0.3), colour, darker(colour, 0.3)))
    img.paint(ring(circle(w / 2.0, h / 2.0, r), 1.0), 0x9A9A9A)
    return img


def meter_strip(fw, fh, frames, lit_colour):
    """A signal meter of seven rising bars: frame n lights n of them."""
    strip = Image(fw, fh * frames)
    bars, gap = 7, 2
    bw = (fw - 2 - gap * (bars - 1)) / float(bars)
    for n in range(frames):
        for i in range(bars):
            x0 = 1 + i * (bw + gap)
            top = fh - 2 - (fh - 4) * (i + 1) / float(bars)
            lit = i < n
            colour = lit_colour if lit else 0x4A4A4A
            strip.paint(box(x0, n * fh + top, x0 + bw, n * fh + fh - 1, 0.0), colour, 1.0 if lit else 0.8)
    return strip


def marker_strip(kind):
    """Two 25 x 25 frames side by side: off, then on."""
    s = 25
    img = Image(2 * s, s)
    for on in (0, 1):
        if kind == "check":
            f = Image(s, s)
            d = rrect(3, 3, s - 3, s - 3, 3.0)
            f.paint(fill(d), 0x262626)
            f.paint(ring(d, 1.5), AMBER if on else 0x9A9A9A)
            if on:
                f.paint(polygon([(7, 12), (10, 9.5), (11.5, 13), (17, 6.5), (19.5, 9), (11.5, 18)]), AMBER)
        elif kind == "list":
            f = lamp(s, s, AMBER if on else 0x3A3A3A)
        else:  # favourite: a five-point star
            pts = []
            for k in range(10):
                rad = 10.0 if k % 2 == 0 else 4.2
                ang = -math.pi / 2 + k * math.pi / 5
                pts.append((12.5 + rad * math.cos(ang), 13.0 + rad * math.sin(ang)))
            f = glyph_image(s, s, polygon(pts), AMBER if on else 0x6A6A6A)
        img.paste(f, on * s, 0)
    return img


def eq_levels():
    """The equalizer's level strip: 16 frames of 18 x 64 side by side; frame
    n lights the bottom 4 (n + 1) rows, as segments rising from green to
    amber."""
    fw, fh, levels = 18, 64, 16
    img = Image(fw * levels, fh)
    for n in range(levels):
        for seg in range(16):
            y1 = fh - 4 * seg
            y0 = y1 - 3
            lit = seg <= n
            colour = mix(GREEN, AMBER, seg / 15.0) if lit else 0x2A2A2A
            img.paint(box(n * fw + 3, y0, n * fw + fw - 3, y1), colour)
    return img


def mute_icon(s):
    speaker = polygon([(s * 0.14, s * 0.38), (s * 0.30, s * 0.38), (s * 0.50, s * 0.20), (s * 0.50, s * 0.80),
                       (s * 0.30, s * 0.62), (s * 0.14, s * 0.62)])
    t = s * 0.045
    cross = union(
        polygon([(s * 0.60 - t, s * 0.38 + t), (s * 0.60 + t, s * 0.38 - t), (s * 0.88 + t, s * 0.62 - t),
                 (s * 0.88 - t, s * 0.62 + t)]),
        polygon([(s * 0.60 - t, s * 0.62 - t), (s * 0.60 + t, s * 0.62 + t), (s * 0.88 + t, s * 0.38 + t),
                 (s * 0.88 - t, s * 0.38 - t)]),
    )
    img = glyph_image(s, s, speaker, LIGHT)
    img.paint(cross, RED)
    return img


def pltv_icon(w, h, kind):
    """The pause-live-TV floater's mode icons: a glyph on a small plate."""
    img = plate(w, h, radius=6)
    s = h
    g = media_glyph(kind, s)
    ox = (w - s) / 2.0
    img.paint(lambda px, py: g(px - ox, py), LIGHT)
    return img


def logo(w, h):
    """The screen saver's logo: a lit graphite badge with an amber wave."""
    img = panel(w, h, body=0x2A2A2A, alpha=0xFF, radius=12, rim=None)
    def wave(px, py):
        crest = h / 2.0 + h * 0.18 * math.sin((px - w * 0.1) / w * 2.0 * math.pi)
        return cover(abs(py - crest) - 3.0)

    inside = fill(rrect(10, 8, w - 10, h - 8, 6.0))
    img.paint(lambda px, py: wave(px, py) * inside(px, py), AMBER)
    img.paint(fill(circle(w * 0.82, h * 0.30, 5.0)), BLUE)
    return img


def picture_placeholder(w, h, kind):
    """A picture that is not there: a dark plate with a grey emblem (a
    mountain and sun for photos, a note for music)."""
    img = panel(w, h, body=0x2A2A2A, alpha=0xFF, radius=6)
    if kind == "photo":
        img.paint(polygon([(w * 0.18, h * 0.76), (w * 0.42, h * 0.40), (w * 0.58, h * 0.60), (w * 0.68, h * 0.48),
                           (w * 0.84, h * 0.76)]), 0x6A6A6A)
        img.paint(fill(circle(w * 0.70, h * 0.28, min(w, h) * 0.08)), 0x8A8A8A)
    elif kind == "music":
        img.paint(fill(circle(w * 0.40, h * 0.70, min(w, h) * 0.10)), 0x6A6A6A)
        img.paint(box(w * 0.47, h * 0.24, w * 0.51, h * 0.70), 0x6A6A6A)
        img.paint(polygon([(w * 0.47, h * 0.24), (w * 0.66, h * 0.32), (w * 0.66, h * 0.40), (w * 0.51, h * 0.34)]),
                  0x6A6A6A)
    return img


def left_out(s):
    """A photo left out of the slide show: a crossed circle."""
    t = s * 0.06
    bar = polygon([(s * 0.22 - t, s * 0.28 + t), (s * 0.28 + t, s * 0.22 - t), (s * 0.78 + t, s * 0.72 - t),
                   (s * 0.72 - t, s * 0.78 + t)])
    return glyph_image(s, s, union(ring(circle(s / 2.0, s / 2.0, s * 0.38), s * 0.09), bar), RED)


def header(w, h, colour):
    """A browser page's header: a graphite band with an accent stripe."""
    img = Image(w, h)
    img.paint(lambda px, py: 1.0, banded(h, 0x3A3A3A, 0x2A2A2A, 0x1E1E1E), TRANSLUCENT / 255.0)
    img.paint(lambda px, py: 1.0 if py > h - 4.0 else 0.0, colour)
    return img


def divider(w, h):
    """The line between the browser's two backgrounds: a dark groove with a
    light edge, the same all the way down."""
    img = Image(w, h)
    c = w / 2.0

    def colour(x, y):
        d = abs(x + 0.5 - c)
        return mix(0x101010, 0x2A2A2A, d / c)

    img.paint(lambda px, py: 1.0, colour, TRANSLUCENT / 255.0)
    img.paint(lambda px, py: 1.0 if abs(px - c - 1.5) < 0.6 else 0.0, 0x5A5A5A)
    return img


def flat(w, h, colour):
    """A flat picture: the test pictures the media widgets' tests give them."""
    img = Image(w, h)
    img.paint(lambda px, py: 1.0, colour)
    return img


# ---- the main menu's category icons and the media browser's headers


def rotated(points, cx, cy, angle):
    """The points turned by `angle` (radians) round (cx, cy)."""
    ca, sa = math.cos(angle), math.sin(angle)
    return [(cx + (x - cx) * ca - (y - cy) * sa, cy + (x - cx) * sa + (y - cy) * ca) for x, y in points]


def category_glyph(kind, s):
    """The emblem of a main menu category in an s x s square: a gear (set
    up), a speaker and its sound (audio), a screen on its stand (picture), an
    aerial (channel), a caption box with its lines (caption), a shield with a
    keyhole (parental), a note over a photo (multimedia)."""
    c = s / 2.0
    if kind == "setup":
        teeth = []
        for k in range(8):
            tooth = [(c - s * 0.07, s * 0.14), (c + s * 0.07, s * 0.14), (c + s * 0.07, c), (c - s * 0.07, c)]
            teeth.append(polygon(rotated(tooth, c, c, k * math.pi / 4)))
        wheel = fill(circle(c, c, s * 0.25))
        hole = fill(circle(c, c, s * 0.10))
        return minus(union(wheel, *teeth), hole)
    if kind == "audio":
        speaker = polygon([(s * 0.16, s * 0.40), (s * 0.30, s * 0.40), (s * 0.48, s * 0.24), (s * 0.48, s * 0.76),
                           (s * 0.30, s * 0.60), (s * 0.16, s * 0.60)])
        left = box(0, 0, s * 0.54, s)
        near_wave = minus(ring(circle(s * 0.48, c, s * 0.17), s * 0.06), left)
        far_wave = minus(ring(circle(s * 0.48, c, s * 0.31), s * 0.06), left)
        return union(speaker, near_wave, far_wave)
    if kind == "picture":
        screen = ring(rrect(s * 0.14, s * 0.20, s * 0.86, s * 0.70, s * 0.05), s * 0.07)
        hill = polygon([(s * 0.24, s * 0.62), (s * 0.42, s * 0.38), (s * 0.54, s * 0.52), (s * 0.62, s * 0.44),
                        (s * 0.76, s * 0.62)])
        stand = union(box(c - s * 0.04, s * 0.70, c + s * 0.04, s * 0.80), box(s * 0.32, s * 0.78, s * 0.68, s * 0.84))
        return union(screen, hill, stand)
    if kind == "channel":
        t = s * 0.035
        mast = box(c - t, s * 0.34, c + t, s * 0.80)
        arm_l = polygon([(c - t, s * 0.38), (c + t, s * 0.42), (s * 0.30 + t, s * 0.16), (s * 0.30 - t, s * 0.12)])
        arm_r = polygon([(c + t, s * 0.38), (c - t, s * 0.42), (s * 0.70 - t, s * 0.16), (s * 0.70 + t, s * 0.12)])
        foot = box(s * 0.28, s * 0.78, s * 0.72, s * 0.85, 1.0)
        waves = minus(ring(circle(c, s * 0.40, s * 0.28), s * 0.05), box(0, s * 0.30, s, s))
        return union(mast, arm_l, arm_r, foot, fill(circle(c, s * 0.38, s * 0.07)), waves)
    if kind == "caption":
        bubble = ring(rrect(s * 0.12, s * 0.18, s * 0.88, s * 0.70, s * 0.08), s * 0.07)
        tail = polygon([(s * 0.30, s * 0.66), (s * 0.44, s * 0.66), (s * 0.26, s * 0.86)])
        lines = union(box(s * 0.26, s * 0.34, s * 0.74, s * 0.41, 1.0), box(s * 0.26, s * 0.48, s * 0.60, s * 0.55, 1.0))
        return union(bubble, tail, lines)
    if kind == "parental":
        shield = polygon([(c, s * 0.10), (s * 0.82, s * 0.22), (s * 0.78, s * 0.56), (c, s * 0.90), (s * 0.22, s * 0.56),
                          (s * 0.18, s * 0.22)])
        keyhole = union(fill(circle(c, s * 0.42, s * 0.09)), polygon([(c - s * 0.05, s * 0.44), (c + s * 0.05, s * 0.44),
                                                                       (c + s * 0.08, s * 0.68), (c - s * 0.08, s * 0.68)]))
        return minus(shield, keyhole)
    if kind == "multimedia":
        photo = ring(rrect(s * 0.10, s * 0.34, s * 0.62, s * 0.86, s * 0.04), s * 0.06)
        sun = fill(circle(s * 0.26, s * 0.52, s * 0.06))
        hill = polygon([(s * 0.18, s * 0.80), (s * 0.34, s * 0.62), (s * 0.44, s * 0.72), (s * 0.54, s * 0.80)])
        head = fill(circle(s * 0.66, s * 0.66, s * 0.10))
        stem = box(s * 0.72, s * 0.14, s * 0.78, s * 0.66)
        flag = polygon([(s * 0.72, s * 0.14), (s * 0.90, s * 0.22), (s * 0.90, s * 0.32), (s * 0.78, s * 0.26)])
        return union(photo, sun, hill, head, stem, flag)
    raise ValueError(kind)


def category_icon(kind, state, s=39):
    """A category's icon of the main menu: the emblem on the row's plate, the
    plate's rim in the focus amber when focused and light when selected, the
    emblem white on the focused plate, light on the others."""
    rim = {"focused": AMBER, "selected": LIGHT, "normal": None}[state]
    img = plate(s, s, rim=rim)
    g = category_glyph(kind, s)
    img.paint(lambda px, py: g(px - 1.0, py - 1.0), 0x000000, 0.6)
    img.paint(g, WHITE if state == "focused" else LIGHT)
    return img


def header_emblem(w, h, colour, kind):
    """A browser page's header: the graphite band with its accent stripe, and
    on it the page's emblem in a round badge of the accent colour (a
    mountain and sun for the photos, a note for the music)."""
    img = header(w, h, colour)
    r = (h - 4.0) * 0.36
    cx, cy = h * 0.5, (h - 4.0) / 2.0
    img.paint(fill(circle(cx, cy, r)), banded(h, lighter(colour, 0.30), colour, darker(colour, 0.30)))
    img.paint(ring(circle(cx, cy, r), 1.0), darker(colour, 0.55))
    u = r * 2.0
    ox, oy = cx - r, cy - r
    if kind == "photo":
        shape = union(polygon([(ox + u * 0.18, oy + u * 0.74), (ox + u * 0.42, oy + u * 0.40),
                               (ox + u * 0.56, oy + u * 0.58), (ox + u * 0.66, oy + u * 0.48),
                               (ox + u * 0.84, oy + u * 0.74)]),
                      fill(circle(ox + u * 0.68, oy + u * 0.28, u * 0.08)))
    else:
        shape = union(fill(circle(ox + u * 0.40, oy + u * 0.70, u * 0.11)),
                      box(ox + u * 0.47, oy + u * 0.22, ox + u * 0.53, oy + u * 0.70),
                      polygon([(ox + u * 0.47, oy + u * 0.22), (ox + u * 0.70, oy + u * 0.32),
                               (ox + u * 0.70, oy + u * 0.42), (ox + u * 0.53, oy + u * 0.35)]))
    img.paint(shape, 0x101010)
    # a row of level bars to the right of the badge, rising and falling, the accent fading out
    levels = [0.35, 0.60, 0.85, 0.55, 0.75, 0.40, 0.65, 0.30]
    for i, level in enumerate(levels):
        x0 = h + 6.0 + i * 14.0
        top = cy + r - 2.0 * r * level
        img.paint(box(x0, top, x0 + 8.0, cy + r, 1.5), colour, 0.75 - i * 0.06)
    return img


CATEGORIES = ["setup", "audio", "picture", "channel", "caption", "parental", "multimedia"]


# ---- the surf guide's information region


INFO_GROUND = 0x1C1C1C  # the region's body, under its grey labels and description
INFO_SIGNAL_GROUND = 0x1A2024  # the signal caption's strip


def info_panel(w, h):
    """The surf guide's information region: a panel darker than the guide's
    own, on which its grey labels and description (drawn at the region's
    opacity over the picture) keep 3:1 and more."""
    return panel(w, h, body=INFO_GROUND)


def info_signal_ground(w, h):
    """The strip under the region's signal caption and meter: a dark cell of
    the list cells' blue-grey, under the caption's grey."""
    return cell(w, h, INFO_SIGNAL_GROUND)


def done_frame():
    """The photo edit dialog's Done button frame: a plate with a light rim,
    never the focus colour, which marks the focused button beside it."""
    return plate(24, 24, rim=LIGHT)


# ---- the skin: file, drawing

SKIN = [
    # the widgets'
    (WIDGETS, "focus_frame", lambda: focus_ring(30, 30)),
    (WIDGETS, "nav_down", lambda: arrow(19, 12, "down")),
    (WIDGETS, "nav_left", lambda: arrow(12, 19, "left")),
    (WIDGETS, "nav_right", lambda: arrow(12, 19, "right")),
    (WIDGETS, "nav_up", lambda: arrow(19, 12, "up")),
    (WIDGETS, "dialog_frame", lambda: panel(90, 90)),
    (WIDGETS, "dialog_panel", lambda: panel(51, 51)),
    (WIDGETS, "number_ground", lambda: panel(21, 21, body=NUMBER_GROUND, rim=0x5A5A5A)),
    (WIDGETS, "dialog_title_bar", lambda: title_bar(34, 34)),
    (WIDGETS, "dialog_title_bar_tall", lambda: title_bar(34, 66)),
    (WIDGETS, "slider_fill", lambda: bar_fill(18, 18, BLUE)),
    (WIDGETS, "slider_track", lambda: track(60, 30)),
    (WIDGETS, "progress_fill", lambda: bar_fill(18, 18, BLUE)),
    (WIDGETS, "progress_track", lambda: track(60, 30)),
    (WIDGETS, "thumb", lambda: knob(30, 30)),
    (WIDGETS, "spinner_frame", lambda: plate(33, 33, face=SILVER)),
    (WIDGETS, "entry_frame", lambda: plate(12, 12, face=0x2A2A2A)),
    (WIDGETS, "key_frame", lambda: plate(33, 33)),
    (WIDGETS, "key_frame_focused", lambda: plate(33, 33, rim=AMBER)),
    (WIDGETS, "key_frame_done", lambda: plate(33, 33, rim=BLUE)),
    (WIDGETS, "menu_outer_frame", lambda: panel(90, 90)),
    (WIDGETS, "menu_inner_frame", lambda: panel(51, 51)),
    (WIDGETS, "menu_list_frame", lambda: edged(30, 30, LIST)),
    (WIDGETS, "row_focus_frame", lambda: plate(33, 33, face=FOCUSED, rim=darker(AMBER, 0.45))),
    (WIDGETS, "submenu_frame", lambda: plate(33, 33, face=ROW, soft=True)),
    (WIDGETS, "state_focus_frame", lambda: plate(33, 33, rim=AMBER)),
    (WIDGETS, "state_frame", lambda: plate(33, 33, face=SELECTED, soft=True)),
    (WIDGETS, "main_menu_frame", lambda: plate(33, 33, face=AMBER, soft=True)),
    (WIDGETS, "switch_icon", lambda: switch_image(32, 32, True, False)),
    (WIDGETS, "switch_image", lambda: switch_image(32, 32, False, False)),
    (WIDGETS, "switch_on", lambda: switch_image(39, 22, True, False)),
    (WIDGETS, "switch_on_focused", lambda: switch_image(39, 22, True, True)),
    (WIDGETS, "switch_off", lambda: switch_image(39, 22, False, False)),
    (WIDGETS, "switch_off_focused", lambda: switch_image(39, 22, False, True)),
    (WIDGETS, "stb_switch_on", lambda: lamp(14, 14, GREEN)),
    (WIDGETS, "stb_switch_off", lambda: lamp(14, 14, 0x3A3A3A)),
    (WIDGETS, "main_icon_focused", lambda: plate(39, 39, rim=AMBER)),
    (WIDGETS, "main_icon_normal", lambda: plate(39, 39)),
    (WIDGETS, "main_icon_selected", lambda: plate(39, 39, rim=LIGHT)),
    (WIDGETS, "row_slider_fill", lambda: bar_fill(18, 18, BLUE)),
    (WIDGETS, "cell_frame", lambda: cell(12, 12, 0x44545A)),
    (WIDGETS, "lock", lambda: lock(30, 30)),
    (WIDGETS, "signal_strong", lambda: meter_strip(64, 18, 8, GREEN)),
    (WIDGETS, "signal_weak", lambda: meter_strip(64, 18, 8, RED)),
    (WIDGETS, "signal_high", lambda: meter_strip(64, 18, 8, 0x14C8F0)),
    (WIDGETS, "signal_low", lambda: meter_strip(64, 18, 8, AMBER)),
    (WIDGETS, "list_marker", lambda: marker_strip("list")),
    (WIDGETS, "favourite_marker", lambda: marker_strip("favourite")),
    (WIDGETS, "check_mark", lambda: marker_strip("check")),
    # the media widgets'
    (WIDGETS, "toolbar_icon", lambda: plate(32, 32)),
    (WIDGETS, "swatch_frame", lambda: plate(33, 33, face=0x2A2A2A)),
    (WIDGETS, "swatch_frame_focused", lambda: plate(33, 33, face=0x2A2A2A, rim=AMBER)),
    (WIDGETS, "pad_button_frame", lambda: plate(33, 33, soft=True, shade=0.12)),
    (WIDGETS, "pad_button_frame_focused", lambda: plate(33, 33, rim=AMBER)),
    (WIDGETS, "folder", lambda: folder_shape(89, 85, False)),
    (WIDGETS, "folder_open", lambda: folder_shape(89, 78, True)),
    (WIDGETS, "file_row_frame", lambda: plate(45, 45, face=0x333333)),
    (WIDGETS, "file_folder_icon", lambda: folder_shape(25, 24, False)),
    (WIDGETS, "indicator_up", lambda: arrow(27, 17, "up")),
    (WIDGETS, "indicator_down", lambda: arrow(27, 17, "down")),
    (WIDGETS, "floater_frame", lambda: panel(66, 66)),
    (WIDGETS, "floater_panel", lambda: panel(30, 30)),
    # pictures the media widgets' tests give them (an option bar's icon, a slide-show badge)
    (WIDGETS, "test_icon", lambda: flat(40, 40, 0x916E4B)),
    (WIDGETS, "test_badge", lambda: flat(24, 24, 0x6E914B)),
    # the dialogs'
    (DIALOGS, "popup_panel", lambda: panel(33, 33)),
    (DIALOGS, "button_frame", lambda: plate(33, 33, face=SILVER)),
    (DIALOGS, "button_frame_focused", lambda: plate(33, 33, face=FOCUSED, rim=darker(AMBER, 0.45))),
    (DIALOGS, "mute_icon", lambda: mute_icon(64)),
    (DIALOGS, "pltv_frame", lambda: panel(33, 33)),
    (DIALOGS, "pltv_icon_0", lambda: pltv_icon(51, 34, "play")),
    (DIALOGS, "pltv_icon_3", lambda: pltv_icon(51, 34, "pause")),
    (DIALOGS, "pltv_icon_4", lambda: pltv_icon(51, 34, "rewind")),
    (DIALOGS, "pltv_icon_5", lambda: pltv_icon(51, 34, "forward")),
    (DIALOGS, "fav_list_panel", lambda: panel(140, 330)),
    (DIALOGS, "fav_scroll_up", lambda: arrow(30, 15, "up")),
    (DIALOGS, "fav_scroll_down", lambda: arrow(30, 15, "down")),
    (DIALOGS, "eq_floater_panel", lambda: panel(33, 33)),
    (DIALOGS, "eq_levels", eq_levels),
    (DIALOGS, "screen_saver_logo", lambda: logo(168, 59)),
    (WIDGETS, "info_panel", lambda: info_panel(51, 51)),
    (WIDGETS, "info_signal_ground", lambda: info_signal_ground(12, 12)),
    # the main menu's categories, each in its three states
] + [
    (WIDGETS, "main_icon_%s_%s" % (kind, state), (lambda k, st: lambda: category_icon(k, st))(kind, state))
    for kind in CATEGORIES for state in ("normal", "focused", "selected")
] + [
    # the media browser's
    (MEDIA, "divider", lambda: divider(19, 540)),
    (MEDIA, "photo_header", lambda: header_emblem(187, 70, BLUE, "photo")),
    (MEDIA, "music_header", lambda: header_emblem(187, 70, AMBER, "music")),
    (MEDIA, "folder_highlight", lambda: plate(126, 120, rim=LIGHT)),
    (MEDIA, "music_placeholder", lambda: picture_placeholder(130, 127, "music")),
    (MEDIA, "icon_play", lambda: icon(48, "play")),
    (MEDIA, "icon_pause", lambda: icon(48, "pause")),
    (MEDIA, "icon_stop", lambda: icon(48, "stop")),
    (MEDIA, "icon_rewind", lambda: icon(48, "rewind")),
    (MEDIA, "icon_forward", lambda: icon(48, "forward")),
    (MEDIA, "icon_previous", lambda: icon(48, "previous")),
    (MEDIA, "icon_next", lambda: icon(48, "next")),
    # the photo view's
    (MEDIA, "no_thumbnail_large", lambda: picture_placeholder(96, 96, "photo")),
    (MEDIA, "no_thumbnail_small", lambda: picture_placeholder(80, 80, "photo")),
    (MEDIA, "left_out", lambda: left_out(32)),
    (MEDIA, "no_picture", lambda: picture_placeholder(140, 140, "photo")),
    (MEDIA, "size_large", lambda: picture_placeholder(56, 56, "photo")),
    (MEDIA, "size_small", lambda: picture_placeholder(28, 28, "photo")),
    (MEDIA, "size_frame", lambda: focus_ring(20, 20)),
    (MEDIA, "slider_track", lambda: track(78, 12)),
    (MEDIA, "slider_thumb", lambda: knob(16, 24)),
    (MEDIA, "icon_membership", lambda: icon(32, "membership")),
    (MEDIA, "icon_rotate", lambda: icon(32, "rotate")),
    (MEDIA, "icon_info", lambda: icon(32, "info")),
    (MEDIA, "icon_zoom_in", lambda: icon(32, "zoom_in")),
    (MEDIA, "icon_zoom_out", lambda: icon(32, "zoom_out")),
    (MEDIA, "icon_pan", lambda: icon(32, "pan")),
    (MEDIA, "done_frame", done_frame),
]


# ---- PNG


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode(img):
    header = struct.pack(">IIBBBBB", img.w, img.h, 8, 6, 0, 0, 0)
    data = zlib.compress(b"".join(img.rows()), 9)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def decode(blob):
    """The header and the raw rows of a PNG this script wrote (filter 0)."""
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, header, data = 8, None, b""
    while pos + 8 <= len(blob):
        (n,) = struct.unpack(">I", blob[pos:pos + 4])
        kind = blob[pos + 4:pos + 8]
        body = blob[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            data += body
        pos += 12 + n
    try:
        return header, zlib.decompress(data)
    except zlib.error:
        return None


def main(argv):
    check = "--check" in argv
    differ = []
    for folder, name, draw in SKIN:
        path = os.path.join(folder, name + ".png")
        blob = encode(draw())
        if check:
            try:
                with open(path, "rb") as f:
                    kept = f.read()
            except OSError:
                kept = b""
            if decode(kept) != decode(blob):
                differ.append(os.path.relpath(path, ROOT))
        else:
            with open(path, "wb") as f:
                f.write(blob)
    if differ:
        print("skin bitmaps differ from what scripts/draw_skin.py draws:\n  " + "\n  ".join(differ))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
