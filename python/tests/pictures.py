"""Pictures as users see them, shared by the viewer test (LibreOffice against
matplotlib's own PNG) and the browser test (Chromium against LibreOffice and
against other renderers): every picture written into one folder, LibreOffice's
pages of all of them made in one headless run, and the metric both tests
judge by.

The metric: both pictures scaled to the same size at 60 dpi and blurred by 4
pixels (glyph shapes and widths differ between fonts, thin lines between
rasterisers, dash patterns between viewers), then the mean colour difference
of each of 16 x 9 tiles; the worst tile decides.

The pictures: the Python gallery's figures (binary, in the portable and the
full profile, with matplotlib's PNG at 60 dpi), a figure of text in every
font the backend names (both encodings), the C gallery's binary pictures
(CGMWRITER_GALLERY names its program) and the other example programs'
(PROGRAMS), drawings of the SVG converter's tests converted, and the other writers' files of tests/data/other-writers, each with
the binary file LibreOffice reads (clear text converted by the cgm tool,
which CGMWRITER_TOOL names) and the picture the writer's own software draws
of it (NAME.reference.png, made by references.sh there).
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

# LibreOffice's 28 cm x 15.75 cm page; pixels a point where pages are read.
PAGE_WIDTH, PAGE_HEIGHT = 28 / 2.54 * 72, 15.75 / 2.54 * 72
RASTER_DPI = 100
AGG_DPI = 60
BLUR = 4.0          # pixels at 60 dpi: about five points
TILES = (16, 9)

# Pictures of the example programs besides the gallery: name: (the variable
# that names the program, the file it writes into the folder it is given).
PROGRAMS = {
    "pump": ("CGMWRITER_PUMP", "pump-webcgm.cgm"),
}
# The SVG converter's test drawings (python/tests/svg), converted under the
# portable profile: one line each.
CONVERTED = [
    "exploded",
]
# The pictures with hotspots (application structures): their HTML pages are
# driven in the browser too. A WebCGM picture is added with its name here,
# one line (and its program above, or its drawing in CONVERTED).
WEBCGM = [
    "hotspot",
    "pump",
    "exploded",
]
C_PICTURES = ["line-chart", "drawing", "heat-map", "real-vdc", "hotspot"] + list(PROGRAMS)
SVG_DRAWINGS = os.path.join(os.path.dirname(__file__), "svg")
FIGURES = [make.__name__.replace("_", "-") for make in gallery.FIGURES]
# The text figure: "Hgpy" in each family and style at two sizes, one
# string a cell of a 4 x 6 grid (the viewer test's text placement).
TEXT_STYLES = [(family, weight, style) for family in ("DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono")
               for weight in ("normal", "bold") for style in ("normal", "italic")]
TEXT_SIZES = (8, 20)
OTHER_WRITERS_DIR = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data", "other-writers")
OTHER_WRITERS = ["graph-binary-v1", "graph-binary-v3", "graph-clear_text-v4", "plot-binary-v3",
                 "plot-clear_text-v2", "ncl-xy", "ncl-raster"]


def tools():
    soffice, pdftoppm = shutil.which("soffice"), shutil.which("pdftoppm")
    if not (soffice and pdftoppm):
        if os.environ.get("CGMWRITER_VIEWER") == "required":
            pytest.fail("soffice and pdftoppm are needed (bash scripts/setup.sh libreoffice-impress poppler-utils)")
        pytest.skip("no soffice or pdftoppm")
    return soffice, pdftoppm


def convert(soffice, pdftoppm, files, outdir):
    """PDF pages of every file in one LibreOffice run, then RGB pixels at
    RASTER_DPI: {stem: array}; a file LibreOffice refuses has no page."""
    profile = os.path.join(outdir, "lo-profile")
    run = subprocess.run([soffice, "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "pdf",
                          "--outdir", outdir] + files, capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stdout + run.stderr
    pages = {}
    for f in files:
        stem = os.path.splitext(os.path.basename(f))[0]
        pdf = os.path.join(outdir, stem + ".pdf")
        if not os.path.exists(pdf):
            continue
        subprocess.run([pdftoppm, "-png", "-r", str(RASTER_DPI), "-singlefile", pdf, os.path.join(outdir, stem)],
                       check=True)
        pages[stem] = np.asarray(Image.open(os.path.join(outdir, stem + ".png")).convert("RGB"))
    return pages


def figure_on_page(page, width, height):
    """The part of the page a picture (width x height points) fills when
    LibreOffice fits it to the page, centred (the portable profile pads its
    extent to the page's shape)."""
    scale = min(PAGE_WIDTH / width, PAGE_HEIGHT / height)
    w, h = width * scale / PAGE_WIDTH, height * scale / PAGE_HEIGHT
    rows, cols = page.shape[:2]
    x0, y0 = (1 - w) / 2 * cols, (1 - h) / 2 * rows
    return page[int(round(y0)):int(round(y0 + h * rows)), int(round(x0)):int(round(x0 + w * cols))]


def blurred(pixels, size):
    image = Image.fromarray(np.ascontiguousarray(pixels)).resize(size, Image.LANCZOS)
    return np.asarray(image.filter(ImageFilter.GaussianBlur(BLUR))).astype(float) / 255.0


def tile_differences(viewer, reference, size=None, tiles=TILES):
    """The mean colour difference of each tile (rows of columns), both
    pictures at `size` (default: the reference's), blurred."""
    size = size or (reference.shape[1], reference.shape[0])
    a, b = blurred(viewer, size), blurred(reference, size)
    diff = np.abs(a - b).mean(axis=2)
    nx, ny = tiles
    rows = np.array_split(np.arange(diff.shape[0]), ny)
    cols = np.array_split(np.arange(diff.shape[1]), nx)
    return np.array([[diff[np.ix_(r, c)].mean() for c in cols] for r in rows])


def at_60_dpi(pixels, dpi):
    """The size of pixels made at `dpi`, at 60 dpi: the scale the blur is for."""
    rows, cols = pixels.shape[:2]
    return max(1, int(round(cols * AGG_DPI / dpi))), max(1, int(round(rows * AGG_DPI / dpi)))


def worst(tiles):
    """The worst tile: (value, column, row)."""
    r, c = np.unravel_index(np.nanargmax(tiles), tiles.shape)
    return tiles[r, c], c, r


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


class Collection:
    """Every picture of the tests in one folder, and LibreOffice's pages."""

    def __init__(self, folder):
        self.folder = folder
        self.figures = {}     # name: binary metafile (the portable profile)
        self.full = {}        # name: binary metafile of the full profile (for strict readers)
        self.c = {}           # name: binary metafile of the C gallery or an example program
        self.converted = {}   # name: binary metafile of a converted SVG drawing
        self.other = {}       # name: (the file, the binary file LibreOffice is given or None, reference PNG or None)
        self.pages = {}       # stem of a binary file: LibreOffice's page, pixels at RASTER_DPI

    def page(self, path):
        """LibreOffice's page of a binary file of the collection, or None."""
        return self.pages.get(os.path.splitext(os.path.basename(path))[0])

    def metafile(self, name):
        """The binary metafile of a picture of the C side or a converted drawing, or None."""
        return self.c.get(name) or self.converted.get(name)


def collect(folder):
    """Writes the galleries and copies (or converts) the other writers' files
    into `folder`, then has LibreOffice draw every binary file in one run."""
    soffice, pdftoppm = tools()
    pictures = Collection(folder)
    written = gallery.render(folder, png=True, full=True, png_dpi=AGG_DPI)
    for name in FIGURES:
        pictures.figures[name] = os.path.join(folder, name + "-binary.cgm")
        pictures.full[name] = os.path.join(folder, name + "-full.cgm")
    assert all(p in written for p in pictures.figures.values())
    program = os.environ.get("CGMWRITER_GALLERY")
    if program:
        c = os.path.join(folder, "c")
        os.makedirs(c)
        subprocess.run([program, c], check=True, capture_output=True)
        for name in C_PICTURES:
            if name not in PROGRAMS:
                pictures.c[name] = os.path.join(c, name + "-binary.cgm")
    for name, (variable, written_name) in PROGRAMS.items():
        if os.environ.get(variable):
            out = os.path.join(folder, name)
            os.makedirs(out)
            subprocess.run([os.environ[variable], out], check=True, capture_output=True)
            pictures.c[name] = os.path.join(out, written_name)
    for name in CONVERTED:
        import warnings
        from cgmwriter import svg
        pictures.converted[name] = os.path.join(folder, "svg-" + name + ".cgm")
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", svg.ConversionWarning)
            svg.convert(os.path.join(SVG_DRAWINGS, name + ".svg"), pictures.converted[name])
    tool = os.environ.get("CGMWRITER_TOOL")
    for name in OTHER_WRITERS:
        source = os.path.join(OTHER_WRITERS_DIR, name + (".ncgm" if name.startswith("ncl") else ".cgm"))
        reference = os.path.join(OTHER_WRITERS_DIR, name + ".reference.png")
        binary = None
        if "binary" in name:
            binary = os.path.join(folder, "other-" + name + ".cgm")
            shutil.copyfile(source, binary)
        elif tool:
            # LibreOffice reads plain binary only: clear text and NCAR's
            # records as the same elements through the library's writer
            # (elements it has no call for are left out).
            binary = os.path.join(folder, "other-" + name + ".cgm")
            subprocess.run([tool, "convert", source, binary, "--encoding", "binary"], capture_output=True)
        pictures.other[name] = (source, binary, reference if os.path.exists(reference) else None)
    files = list(pictures.figures.values()) + [text_figure(folder)] + list(pictures.c.values())
    files += list(pictures.converted.values())
    files += [b for _, b, _ in pictures.other.values() if b]
    pictures.pages = convert(soffice, pdftoppm, files, folder)
    return pictures
