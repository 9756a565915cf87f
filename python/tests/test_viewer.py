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
- A C gallery picture by what matters: the picture is on the page whole
  (ink near each of its edges, none cut off), not blank, and its key
  colours are where the program put them.

Needs soffice and pdftoppm (scripts/setup.sh installs them); skipped without
them unless CGMWRITER_VIEWER=required. CGMWRITER_GALLERY names the C
gallery program (cgm_gallery); without it the C pictures are skipped.
"""

import os

import numpy as np
import pytest
from PIL import Image

from pictures import AGG_DPI, C_PICTURES, FIGURES, figure_on_page, tile_differences

# The worst tile of a figure. Measured with LibreOffice 7.4: the backend's
# figures stay at 0.035 and under; the old backend's (indexed colour and
# outlines, as the viewer needed) reached 0.51 (the flipped image), 0.16,
# 0.09, 0.06, 0.06, 0.06 (text half a line low, legends a row off).
TILE_LIMIT = 0.045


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
        pytest.skip("CGMWRITER_GALLERY is not set")
    page = pictures.pages[name + "-binary"].astype(int)
    ink = np.abs(page - 255).max(axis=2) > 60
    rows, cols = ink.shape
    assert ink.mean() > 0.02, "%s: the page is blank" % name
    # Whole: ink in each outer fifth of the page.
    for part in (ink[:rows // 5], ink[-rows // 5:], ink[:, :cols // 5], ink[:, -cols // 5:]):
        assert part.any(), "%s: a side of the page is empty" % name
    (x0, y0, x1, y1), keys = KEYS.get(name, ((0, 0, 1, 1), []))
    for x, y, colour in keys:
        assert near(page, ((x0, y0), (x1, y1)), x, y, colour), "%s: no %s at (%s, %s)" % (name, colour, x, y)
