#!/usr/bin/env python3
"""Measures candidate face pairs for the GUI's book and bold faces against
the texts a walk through the set's screens showed.

Input: the layout report of a walk (tvapp in a test build with
VYR_LAYOUT_REPORT set; the gallery test keeps it beside its pictures): its
"text: FACE|SIZE|BOLD<tab>ROOM<tab>MULTILINE<tab>TEXT" lines. Each one-line
text is measured in every candidate pair at its look's size as the GUI's
font port sizes a face (the em is SIZE pixels times the units per em over
the face's ascender less its descender) and advances (each glyph's advance
rounded to whole pixels, no kerning), and counted as fitting when its width
is at most its room. A multi-line text fits when each of its words does.
Prints one line per pair: the texts that fit, of how many, the pixels
the texts that do not fit lack, and the mean width against the current
faces. Needs Debian's python3-pil and the candidates' font packages.

    scripts/measure_faces.py REPORT [REPORT ...]
"""
import sys

from PIL import ImageFont

D = "/usr/share/fonts/truetype/"
# name, book file, bold file, Debian package
CANDIDATES = [
    ("DejaVu Sans", D + "dejavu/DejaVuSans.ttf", D + "dejavu/DejaVuSans-Bold.ttf", "fonts-dejavu-core"),
    ("DejaVu Sans Condensed", D + "dejavu/DejaVuSansCondensed.ttf", D + "dejavu/DejaVuSansCondensed-Bold.ttf",
     "fonts-dejavu-extra"),
    ("Roboto Condensed", D + "roboto/unhinted/RobotoCondensed-Regular.ttf",
     D + "roboto/unhinted/RobotoCondensed-Bold.ttf", "fonts-roboto-unhinted"),
    ("Liberation Sans Narrow", D + "liberation/LiberationSansNarrow-Regular.ttf",
     D + "liberation/LiberationSansNarrow-Bold.ttf", "fonts-liberation"),
    ("Noto Sans", D + "noto/NotoSans-Regular.ttf", D + "noto/NotoSans-Bold.ttf", "fonts-noto-core"),
]

_fonts = {}


def font(path, size):
    """The face at the em the font port gives a look's SIZE (ascender to descender)."""
    key = (path, size)
    if key not in _fonts:
        big = ImageFont.truetype(path, 2048)
        ascent, descent = big.getmetrics()
        em = round(size * 2048 / (ascent + descent))
        _fonts[key] = ImageFont.truetype(path, em)
    return _fonts[key]


def width(f, text):
    return sum(round(f.getlength(c)) for c in text)


def texts(paths):
    seen = set()
    for p in paths:
        for line in open(p, encoding="utf-8", errors="replace"):
            if not line.startswith("text: "):
                continue
            parts = line[6:].rstrip("\n").split("\t", 3)
            if len(parts) != 4:
                continue
            face, room, multi, text = parts
            _, size, bold = face.split("|")
            item = (int(size), int(bold), int(room), int(multi), text)
            if item not in seen:
                seen.add(item)
                yield item


def main():
    items = list(texts(sys.argv[1:]))
    base = None
    print("| faces (book / bold) | Debian package | texts that fit | pixels lacking | mean width |")
    print("|---|---|---|---|---|")
    for name, book, bold, package in CANDIDATES:
        fit = lacking = total = 0
        for size, is_bold, room, multi, text in items:
            f = font(bold if is_bold else book, size)
            words = text.split() if multi else [text]
            need = max((width(f, w) for w in words), default=0)
            total += width(f, text)
            if need <= room:
                fit += 1
            else:
                lacking += need - room
        base = base or total
        print(f"| {name} | {package} | {fit} of {len(items)} | {lacking} | {100 * total / base:.0f} % |")


if __name__ == "__main__":
    main()
