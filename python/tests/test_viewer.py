"""The pictures as users see them: LibreOffice (headless, one run for all
files, shared with the browser test: pictures.py) converts the Python
gallery's figures and the C gallery's binary pictures to PDF, poppler turns
each page into pixels, and each is compared with what it should show.

- A matplotlib figure against matplotlib's own Agg PNG of it at 60 dpi: both
  blurred by 4 pixels (glyph shapes and widths differ between the fonts,
  thin lines between the rasterisers, and the viewer draws dashes as dots),
  then the mean colour difference of each of 16 x 9 tiles; the worst tile
  must stay under a threshold that a flipped image or text half a line out
  of place exceed.
- Text against a reader that honours TEXT ALIGNMENT: strings of every font
  the backend names, at two sizes, each with the top of its capitals where
  such a reader puts the cap line (computed from the clear text of the same
  figure and the font's metrics) and its middle on the point.
- A C gallery picture by what matters: the picture is on the page whole
  (ink near each of its edges, none cut off), not blank, and its key
  colours are where the program put them.

Needs soffice and pdftoppm (scripts/setup.sh installs them); skipped without
them unless CGMWRITER_VIEWER=required. CGMWRITER_GALLERY names the C
gallery program (cgm_gallery); without it the C pictures are skipped.
"""

import os
import subprocess

import numpy as np
import pytest
from PIL import Image

from framing import clear_text_elements
from pictures import AGG_DPI, C_PICTURES, FIGURES, PAGE_WIDTH, TEXT_SIZES, TEXT_STYLES, figure_on_page, \
    tile_differences, tools
from text_extent import standard_cap_line, texts

# The worst tile of a figure. Measured with LibreOffice 7.4: the backend's
# figures stay at 0.035 and under; the old backend's (indexed colour and
# outlines, as the viewer needed) reached 0.51 (the flipped image), 0.16,
# 0.09, 0.06, 0.06, 0.06 (text half a line low, legends a row off).
TILE_LIMIT = 0.045

# How far LibreOffice's ink may be from where the reader puts the text:
# the top of its capitals 0.5 page points (0.32 at most measured: it rounds
# the font size, and a pixel is 0.25), the middle of the ink a twelfth of
# its width (side bearings, and italics lean right: a twentieth measured).
# The text figure is read at 4 pixels a page point.
TEXT_DPI = 288
CAP_TOLERANCE = 0.5
MIDDLE_TOLERANCE = 1 / 12


@pytest.mark.parametrize("name", FIGURES)
def test_libreoffice_draws_each_figure_as_matplotlib_does(pictures, name):
    reference = np.asarray(Image.open(os.path.join(pictures.folder, name + ".png")).convert("RGB"))
    height, width = reference.shape[:2]
    page = pictures.pages[name + "-binary"]
    viewer = figure_on_page(page, width * 72.0 / AGG_DPI, height * 72.0 / AGG_DPI)
    tiles = tile_differences(viewer, reference)
    worst = np.unravel_index(tiles.argmax(), tiles.shape)
    assert tiles.max() < TILE_LIMIT, "%s: tile (column %d, row %d) differs by %.3f (mean %.3f)" % (
        name, worst[1], worst[0], tiles.max(), tiles.mean())


def test_libreoffice_puts_text_where_a_reader_that_honours_alignment_does(pictures):
    d = pictures.folder
    _, pdftoppm = tools()
    subprocess.run([pdftoppm, "-png", "-r", str(TEXT_DPI), "-singlefile", os.path.join(d, "text-binary.pdf"),
                    os.path.join(d, "text-fine")], check=True)
    ink = np.asarray(Image.open(os.path.join(d, "text-fine.png")).convert("L")) < 128
    with open(os.path.join(d, "text-cleartext.cgm"), encoding="latin-1") as f:
        strings = texts(clear_text_elements(f.read()))
    assert len(strings) == len(TEXT_SIZES) * len(TEXT_STYLES)
    px = TEXT_DPI / 72.0
    for t in strings:
        x0, y0, x1, y1 = t["extent"]
        page = PAGE_WIDTH / (x1 - x0)  # page points a VDC unit; the extent fills the page
        col, cap = (t["x"] - x0) * page * px, (y1 - standard_cap_line(t)) * page * px
        r0, c0 = max(int(cap - 10 * px), 0), max(int(col - 60 * px), 0)
        rows, cols = np.nonzero(ink[r0:int(cap + 40 * px), c0:int(col + 60 * px)])
        assert len(rows), "%s: no ink near its point" % t["font"]
        top, middle = (r0 + rows.min()) / px, (c0 + (cols.min() + cols.max() + 1) / 2) / px
        width = (cols.max() + 1 - cols.min()) / px
        assert abs(top - cap / px) <= CAP_TOLERANCE, "%s, %g high: capitals' top %.2f points from the cap line" % (
            t["font"], t["height"], top - cap / px)
        assert abs(middle - col / px) <= MIDDLE_TOLERANCE * width, "%s: middle %.2f points from the point" % (
            t["font"], middle - col / px)


def vdc_to_pixel(page, extent, x, y):
    """Where the viewer puts a VDC point: a 16:9 extent fills the page."""
    (x0, y0), (x1, y1) = extent
    rows, cols = page.shape[:2]
    return int((y1 - y) / (y1 - y0) * rows), int((x - x0) / (x1 - x0) * cols)


def near(page, extent, x, y, colour, radius=3, tolerance=40):
    """Whether the page shows `colour` within `radius` pixels of (x, y)."""
    r, c = vdc_to_pixel(page, extent, x, y)
    patch = page[max(r - radius, 0):r + radius + 1, max(c - radius, 0):c + radius + 1].astype(int)
    return (np.abs(patch - np.array(colour)).max(axis=2) <= tolerance).any()


# Key colours of each C picture (all on a 1600 x 900 extent but real-vdc's,
# -8..8 x -4.5..4.5): points of the picture and the colour each must show,
# one in its lowest fifth (a picture cut off at the bottom fails there), and
# for the heat map its hill at the upper left (a flipped one fails).
KEYS = {
    "line-chart": [(0, 0, 1600, 900), [(1340, 165, (190, 230, 195)), (175, 275, (31, 100, 200))]],
    "drawing": [(0, 0, 1600, 900), [(1000, 160, (252, 248, 230)), (1225, 300, (30, 150, 70))]],
    "heat-map": [(0, 0, 1600, 900), [(400, 600, (250, 235, 40)), (1350, 780, (210, 30, 20)),
                                     (1350, 170, (20, 30, 140))]],
    "real-vdc": [(-8, -4.5, 8, 4.5), [(0.7266, 2.898, (31, 100, 200)), (0.8766, 2.898, (210, 40, 40)),
                                      (-0.785, -2.877, (31, 100, 200))]],
    "hotspot": [(0, 0, 1600, 900), [(200, 450, (205, 225, 250)), (650, 450, (190, 230, 195)),
                                    (1100, 450, (252, 248, 230))]],
}


@pytest.mark.parametrize("name", C_PICTURES)
def test_libreoffice_draws_each_c_picture_whole(pictures, name):
    if name not in pictures.c:
        pytest.skip("CGMWRITER_GALLERY or the program's variable is not set")
    page = pictures.page(pictures.c[name]).astype(int)
    ink = np.abs(page - 255).max(axis=2) > 60
    rows, cols = ink.shape
    assert ink.mean() > 0.02, "%s: the page is blank" % name
    # Whole: ink in each outer fifth of the page.
    for part in (ink[:rows // 5], ink[-rows // 5:], ink[:, :cols // 5], ink[:, -cols // 5:]):
        assert part.any(), "%s: a side of the page is empty" % name
    (x0, y0, x1, y1), keys = KEYS.get(name, ((0, 0, 1, 1), []))
    for x, y, colour in keys:
        assert near(page, ((x0, y0), (x1, y1)), x, y, colour), "%s: no %s at (%s, %s)" % (name, colour, x, y)
