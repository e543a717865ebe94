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
Prints one table row per pair: the texts that fit, of how many, the pixels
the texts that do not fit lack, the mean width against DejaVu Sans and,
with --read, how many of the one-line texts tesseract reads back exactly
from a render of each (white on the menus' dark grey, made dark on light
and enlarged twice, as the screen tests read). Needs Debian's python3-pil,
tesseract-ocr and the candidates' font packages (a pair whose files are
missing is left out and named).

    scripts/measure_faces.py [--read] REPORT [REPORT ...]
"""
import multiprocessing
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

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


def read_back(job):
    """Whether tesseract reads the one-line text whole from its render in the face."""
    path, size, text = job
    f = font(path, size)
    w = width(f, text) + 24
    ascent, descent = f.getmetrics()
    image = Image.new("L", (w, ascent + descent + 16), 0x33)
    ImageDraw.Draw(image).text((12, 8), text, font=f, fill=0xFF)
    image = image.point(lambda v: 255 - v).resize((image.width * 2, image.height * 2), Image.LANCZOS)
    with tempfile.NamedTemporaryFile(suffix=".png") as png:
        image.save(png.name)
        said = subprocess.run(["tesseract", png.name, "-", "--psm", "7"], capture_output=True, text=True,
                              env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout
    return said.strip() == text.strip()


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
    args = sys.argv[1:]
    reading = "--read" in args
    items = list(texts(a for a in args if a != "--read"))
    base = None
    head = "| faces (book / bold) | Debian package | texts that fit | pixels lacking | mean width |"
    print(head + (" read back whole |" if reading else ""))
    print("|---|---|---|---|---|" + ("---|" if reading else ""))
    pool = multiprocessing.Pool(4) if reading else None
    for name, book, bold, package in CANDIDATES:
        if not (os.path.exists(book) and os.path.exists(bold)):
            print(f"| {name} | {package} | not installed | | |" + (" |" if reading else ""))
            continue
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
        line = f"| {name} | {package} | {fit} of {len(items)} | {lacking} | {100 * total / base:.0f} % |"
        if reading:
            jobs = [(bold if b else book, size, text) for size, b, _, multi, text in items if not multi and text.strip()]
            line += f" {sum(pool.map(read_back, jobs))} of {len(jobs)} |"
        print(line)


if __name__ == "__main__":
    main()
