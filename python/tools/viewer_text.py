"""Measures where LibreOffice draws TEXT: the numbers the matplotlib
backend's portable profile places text by.

    python3 python/tools/viewer_text.py OUTDIR

Writes one binary metafile per case (a string in one of the twelve standard
fonts, at one character height and one alignment, at the middle of a 16:9
extent), converts them all to PDF in one headless LibreOffice run, and reads
from each PDF's text operators where the string's baseline starts and its
font size. The font's cap height and ascent come from the file fontconfig
gives LibreOffice for the name. Prints, in points of LibreOffice's 28 cm
page: the font size per unit of character height, the spacing between the
point and the top of the line (the point less the baseline less the font's
ascent) for each group of alignments that it draws alike, whether the
string is centred, and per font the cap height and the ascent above it per
unit of character height. Needs soffice and fc-match; takes about a minute.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import zlib

import numpy as np
from matplotlib import ft2font

import cgmwriter
from cgmwriter import Element as E

FONTS = [family + style for family in ("Helvetica", "Times", "Courier")
         for style in ("", "-Bold", "-Italic", "-BoldItalic")]
PAGE_WIDTH, PAGE_HEIGHT = 28 / 2.54 * 72, 15.75 / 2.54 * 72
EXTENT = (16000, 9000)
HEIGHTS = list(range(60, 1300, 40))  # VDC: 3 to 64 points of the page
VERTICAL = [("continuous", v) for v in (-5.0, 0.0, 0.5, 1.0, 2.5, 100.0)] + [
    (name, 0.0) for name in ("top", "cap", "half", "normal", "base", "bottom")]
HORIZONTAL = [("left", 0.0), ("centre", 0.0), ("right", 0.0), ("normal", 0.0), ("continuous", 1.0)]


def write(path, font, height, horizontal, vertical, text="HHHH"):
    with cgmwriter.Metafile(path) as mf:
        mf.begin_metafile("text")
        mf.integer(E.COLRINDEXPREC, 16)
        mf.integer(E.MAXCOLRINDEX, 255)
        mf.font_list(FONTS)
        mf.begin_picture("text")
        mf.colour_mode("indexed")
        mf.vdc_extent((0, 0), EXTENT)
        mf.colour(E.BACKCOLR, (255, 255, 255))
        mf.begin_picture_body()
        mf.colour_table(0, [(255, 255, 255), (0, 0, 0)])
        mf.colour(E.TEXTCOLR, 1)
        mf.integer(E.TEXTFONTINDEX, FONTS.index(font) + 1)
        mf.char_height(height)
        mf.text_align(horizontal[0], vertical[0], horizontal[1], vertical[1])
        mf.text((EXTENT[0] // 2, EXTENT[1] // 2), text)
        mf.end_picture()
        mf.end_metafile()


def cases():
    for font in FONTS:
        for height in HEIGHTS:
            yield font, height, ("centre", 0.0), ("continuous", 0.5)
        for vertical in VERTICAL:
            yield font, 300, ("centre", 0.0), vertical
    for horizontal in HORIZONTAL:
        yield "Helvetica", 300, horizontal, ("cap", 0.0)


def last_text(pdf):
    """(x, y, size) of the last text shown in the PDF: where its baseline
    starts, in points from the page's lower left, and its font size."""
    data = open(pdf, "rb").read()
    found = None
    for m in re.finditer(rb"stream\r?\n", data):
        try:
            content = zlib.decompress(data[m.end():data.find(b"endstream", m.end())]).decode("latin-1")
        except zlib.error:
            continue
        for op in re.finditer(r"([-\d.]+) ([-\d.]+) Td /\w+ ([\d.]+) Tf", content):
            found = tuple(float(v) for v in op.groups())
    return found


def font_file(name):
    family, _, style = name.partition("-")
    pattern = family + "".join(":" + s for s in ("bold", "italic") if s in style.lower())
    return subprocess.run(["fc-match", "-f", "%{file}", pattern], capture_output=True, text=True, check=True).stdout


def metrics(name):
    """(cap height, ascent, advance of H) in em of the font LibreOffice uses."""
    font = ft2font.FT2Font(font_file(name))
    flags = getattr(getattr(ft2font, "LoadFlags", None), "NO_SCALE", None)
    glyph = font.load_char(ord("H"), flags=ft2font.LOAD_NO_SCALE if flags is None else flags)
    em = font.units_per_EM
    return glyph.horiBearingY / em, font.ascender / em, glyph.horiAdvance / em


def convert(outdir, files):
    profile = "file://" + os.path.abspath(os.path.join(outdir, "lo-profile"))
    for _ in range(3):  # LibreOffice now and then stops early in a long batch
        todo = [f for f in files if not os.path.exists(f[:-4] + ".pdf")]
        if not todo:
            return
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf",
                        "--outdir", outdir] + todo, capture_output=True, timeout=900)


def main(outdir):
    os.makedirs(outdir, exist_ok=True)
    for old in glob.glob(os.path.join(outdir, "t*.pdf")):
        os.remove(old)
    table = list(cases())
    files = []
    for i, (font, height, horizontal, vertical) in enumerate(table):
        files.append(os.path.join(outdir, "t%04d.cgm" % i))
        write(files[-1], font, height, horizontal, vertical)
    convert(outdir, files)
    per_vdc = PAGE_WIDTH / EXTENT[0]
    px, py = PAGE_WIDTH / 2, PAGE_HEIGHT / 2
    rows = []
    for (font, height, horizontal, vertical), path in zip(table, files):
        found = last_text(path[:-4] + ".pdf")
        if found is None:
            print("%s %s: no text drawn" % (path, vertical))
            continue
        x, y, size = found
        cap, ascent, advance = metrics(font)
        h = height * per_vdc
        rows.append(dict(font=font, h=h, horizontal=horizontal, vertical=vertical, em=size / h,
                         spacing=py - y - ascent * size, middle=x + 2 * advance * size - px, cap=cap, ascent=ascent))
    sweep = [r for r in rows if r["vertical"] == ("continuous", 0.5) and r["horizontal"][0] == "centre"]
    em = np.array([r["em"] for r in sweep if 4 <= r["h"] <= 40])
    print("font size / character height (4 to 40 points): mean %.3f, %.3f to %.3f" % (em.mean(), em.min(), em.max()))
    groups = {}
    for r in rows:
        if r["h"] == 300 * per_vdc and r["horizontal"][0] == "centre":
            groups.setdefault(round(r["spacing"] / r["h"] * 20) / 20, []).append(r)
    for share, members in sorted(groups.items()):
        names = sorted({"%s %g" % r["vertical"] if r["vertical"][0] == "continuous" else r["vertical"][0]
                        for r in members})
        print("line top below the point, %.2f points of %.2f high: %s" % (
            np.mean([r["spacing"] for r in members]), 300 * per_vdc, ", ".join(names)))
    spacing = np.array([r["spacing"] for r in sweep])
    print("spacing over the sweep: mean %.2f, %.2f to %.2f" % (spacing.mean(), spacing.min(), spacing.max()))
    middles = [r["middle"] for r in rows if r["vertical"] == ("cap", 0.0) and r["font"] == "Helvetica"]
    print("string middle from the point, each horizontal alignment: %s" % ", ".join("%.2f" % m for m in middles))
    for font in FONTS:
        r = next(r for r in sweep if r["font"] == font)
        print("%-20s cap %.3f ascent %.3f em: cap %.3f, ascent above it %.3f per unit of height" % (
            font, r["cap"], r["ascent"], em.mean() * r["cap"], em.mean() * (r["ascent"] - r["cap"])))


if __name__ == "__main__":
    if len(sys.argv) != 2 or not shutil.which("soffice"):
        sys.exit(__doc__)
    main(sys.argv[1])
