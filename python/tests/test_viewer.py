"""The pictures as users see them: LibreOffice (headless, one run for all
files) converts the Python gallery's figures and the C gallery's binary
pictures to PDF, poppler turns each page into pixels, and each is compared
with what it should show.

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
import shutil
import subprocess
import sys

import numpy as np
import pytest
from PIL import Image, ImageFilter

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "gallery"))
import gallery  # noqa: E402
from framing import clear_text_elements  # noqa: E402
from text_extent import standard_cap_line, texts  # noqa: E402

# LibreOffice's 28 cm x 15.75 cm page; pixels a point where pages are read.
PAGE_WIDTH, PAGE_HEIGHT = 28 / 2.54 * 72, 15.75 / 2.54 * 72
RASTER_DPI = 100
AGG_DPI = 60
BLUR = 4.0          # pixels at 60 dpi: about five points
TILES = (16, 9)
# The worst tile of a figure. Measured with LibreOffice 7.4: the backend's
# figures stay at 0.035 and under; the old backend's (indexed colour and
# outlines, as the viewer needed) reached 0.51 (the flipped image), 0.16,
# 0.09, 0.06, 0.06, 0.06 (text half a line low, legends a row off).
TILE_LIMIT = 0.045

# The text figure: "Hgpy" in each family and style at two sizes, one
# string a cell of a 4 x 6 grid; read at 4 pixels a page point.
TEXT_STYLES = [(family, weight, style) for family in ("DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono")
               for weight in ("normal", "bold") for style in ("normal", "italic")]
TEXT_SIZES = (8, 20)
TEXT_DPI = 288
# How far LibreOffice's ink may be from where the reader puts the text:
# the top of its capitals 0.5 page points (0.32 at most measured: it rounds
# the font size, and a pixel is 0.25), the middle of the ink a twelfth of
# its width (side bearings, and italics lean right: a twentieth measured).
CAP_TOLERANCE = 0.5
MIDDLE_TOLERANCE = 1 / 12

C_PICTURES = ["line-chart", "drawing", "heat-map", "real-vdc", "hotspot"]


def tools():
    soffice, pdftoppm = shutil.which("soffice"), shutil.which("pdftoppm")
    if not (soffice and pdftoppm):
        if os.environ.get("CGMWRITER_VIEWER") == "required":
            pytest.fail("soffice and pdftoppm are needed (bash scripts/setup.sh libreoffice-impress poppler-utils)")
        pytest.skip("no soffice or pdftoppm")
    return soffice, pdftoppm


def convert(soffice, pdftoppm, files, outdir):
    """PDF pages of every file in one LibreOffice run, then RGB pixels at
    RASTER_DPI: {stem: array}."""
    profile = os.path.join(outdir, "lo-profile")
    run = subprocess.run([soffice, "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "pdf",
                          "--outdir", outdir] + files, capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stdout + run.stderr
    pages = {}
    for f in files:
        stem = os.path.splitext(os.path.basename(f))[0]
        pdf = os.path.join(outdir, stem + ".pdf")
        assert os.path.exists(pdf), "LibreOffice could not load %s: %s" % (f, run.stderr)
        subprocess.run([pdftoppm, "-png", "-r", str(RASTER_DPI), "-singlefile", pdf, os.path.join(outdir, stem)],
                       check=True)
        pages[stem] = np.asarray(Image.open(os.path.join(outdir, stem + ".png")).convert("RGB"))
    return pages


def figure_on_page(page, width, height):
    """The part of the page the figure (width x height points) fills: the
    portable profile pads its extent to the page's shape, figure centred."""
    scale = min(PAGE_WIDTH / width, PAGE_HEIGHT / height)
    w, h = width * scale / PAGE_WIDTH, height * scale / PAGE_HEIGHT
    rows, cols = page.shape[:2]
    x0, y0 = (1 - w) / 2 * cols, (1 - h) / 2 * rows
    return page[int(round(y0)):int(round(y0 + h * rows)), int(round(x0)):int(round(x0 + w * cols))]


def blurred(pixels, size):
    image = Image.fromarray(pixels).resize(size, Image.LANCZOS).filter(ImageFilter.GaussianBlur(BLUR))
    return np.asarray(image).astype(float) / 255.0


def tile_differences(viewer, reference):
    """The mean colour difference of each tile, worst first."""
    size = (reference.shape[1], reference.shape[0])
    a, b = blurred(viewer, size), blurred(reference, size)
    diff = np.abs(a - b).mean(axis=2)
    nx, ny = TILES
    rows = np.array_split(np.arange(diff.shape[0]), ny)
    cols = np.array_split(np.arange(diff.shape[1]), nx)
    tiles = np.array([[diff[np.ix_(r, c)].mean() for c in cols] for r in rows])
    return tiles


@pytest.fixture(scope="module")
def pages(tmp_path_factory):
    soffice, pdftoppm = tools()
    d = str(tmp_path_factory.mktemp("viewer"))
    written = gallery.render(d, png=True, png_dpi=AGG_DPI)
    files = [p for p in written if p.endswith("-binary.cgm")] + [text_figure(d)]
    program = os.environ.get("CGMWRITER_GALLERY")
    if program:
        c = os.path.join(d, "c")
        os.makedirs(c)
        subprocess.run([program, c], check=True, capture_output=True)
        files += [os.path.join(c, name + "-binary.cgm") for name in C_PICTURES]
    return d, convert(soffice, pdftoppm, files, d)


def text_figure(d):
    """Writes the text figure in both encodings; returns the binary one."""
    import matplotlib.pyplot as plt
    fig = plt.figure(figsize=gallery.SIZE)
    cells = [(size, font) for size in TEXT_SIZES for font in TEXT_STYLES]
    for i, (size, (family, weight, style)) in enumerate(cells):
        fig.text(0.05 + 0.25 * (i % 4), 0.9 - 0.16 * (i // 4), "Hgpy", family=family, weight=weight, style=style,
                 fontsize=size, va="top")
    for encoding in ("binary", "cleartext"):
        fig.savefig(os.path.join(d, "text-%s.cgm" % encoding), metadata={"encoding": encoding})
    plt.close(fig)
    return os.path.join(d, "text-binary.cgm")


FIGURES = [make.__name__.replace("_", "-") for make in gallery.FIGURES]
SIZES = {make.__name__.replace("_", "-"): make for make in gallery.FIGURES}


@pytest.mark.parametrize("name", FIGURES)
def test_libreoffice_draws_each_figure_as_matplotlib_does(pages, name):
    d, converted = pages
    reference = np.asarray(Image.open(os.path.join(d, name + ".png")).convert("RGB"))
    height, width = reference.shape[:2]
    page = converted[name + "-binary"]
    viewer = figure_on_page(page, width * 72.0 / AGG_DPI, height * 72.0 / AGG_DPI)
    tiles = tile_differences(viewer, reference)
    worst = np.unravel_index(tiles.argmax(), tiles.shape)
    assert tiles.max() < TILE_LIMIT, "%s: tile (column %d, row %d) differs by %.3f (mean %.3f)" % (
        name, worst[1], worst[0], tiles.max(), tiles.mean())


def test_libreoffice_puts_text_where_a_reader_that_honours_alignment_does(pages):
    d, _ = pages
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
def test_libreoffice_draws_each_c_picture_whole(pages, name):
    d, converted = pages
    if name + "-binary" not in converted:
        pytest.skip("CGMWRITER_GALLERY is not set")
    page = converted[name + "-binary"].astype(int)
    ink = np.abs(page - 255).max(axis=2) > 60
    rows, cols = ink.shape
    assert ink.mean() > 0.02, "%s: the page is blank" % name
    # Whole: ink in each outer fifth of the page.
    for part in (ink[:rows // 5], ink[-rows // 5:], ink[:, :cols // 5], ink[:, -cols // 5:]):
        assert part.any(), "%s: a side of the page is empty" % name
    (x0, y0, x1, y1), keys = KEYS[name]
    for x, y, colour in keys:
        assert near(page, ((x0, y0), (x1, y1)), x, y, colour), "%s: no %s at (%s, %s)" % (name, colour, x, y)
