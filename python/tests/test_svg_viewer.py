"""The SVG converter against real renderers: each test drawing rendered by
Inkscape (headless PNG export, one run for all) and its metafile by
LibreOffice (one run for all), compared by the shared metric of pictures.py
(both blurred, the mean colour difference of each of 16 x 9 tiles; the worst
tile must stay under the drawing's limit). The limits sit between what the
converter measures and what a dropped or misplaced feature gives: the test
shows the second by converting drawings with one part left out or moved and
requiring their worst tile over the limit.

Needs inkscape, soffice and pdftoppm; skipped without them unless
CGMWRITER_VIEWER=required.
"""

import os
import re
import shutil
import subprocess
import warnings

import numpy as np
import pytest
from PIL import Image

from cgmwriter import svg
from pictures import convert, figure_on_page, tile_differences

HERE = os.path.join(os.path.dirname(__file__), "svg")
WIDTH = 640  # pixels of Inkscape's PNG

# The worst tile each drawing may show, above what Inkscape 1.2 and
# LibreOffice 7.4 give (in brackets) and below what a drawing with a feature
# dropped or moved gives (0.10 to 0.49, below). What still differs: the fonts
# (Inkscape's DejaVu and Liberation, LibreOffice's Nimbus: the wiring
# diagram's bold title), colours with opacity over other shapes (the metafile
# lays them over the white page: fills' overlapping circles, the strokes'
# half-transparent frame), LibreOffice's smoothing of cell arrays and the
# images' transparent window.
LIMITS = {
    "shapes": 0.03,      # 0.012
    "strokes": 0.06,     # 0.041
    "fills": 0.20,       # 0.171
    "gradients": 0.03,   # 0.014
    "clipping": 0.03,    # 0.016
    "text": 0.04,        # 0.026
    "images": 0.12,      # 0.086
    "wiring": 0.09,      # 0.067
    "exploded": 0.05,    # 0.035
    "matplotlib": 0.03,  # 0.017
}
# Drawings with one feature dropped or moved, and the drawing they must fail against.
BROKEN = {
    "wiring-dropped": ("wiring", lambda s: re.sub(r'<a xlink:href="parts-list.html#K1".*?</a>', "", s, flags=re.S)),
    "shapes-moved": ("shapes", lambda s: s.replace('<circle cx="100" cy="16"', '<circle cx="108" cy="20"')),
    "gradients-flat": ("gradients", lambda s: s.replace('fill="url(#focal)"', 'fill="#6ab04c"')),
    "text-low": ("text", lambda s: s.replace('<text x="80" y="300"', '<text x="80" y="318"')),
}


def tools():
    found = {t: shutil.which(t) for t in ("inkscape", "soffice", "pdftoppm")}
    if not all(found.values()):
        if os.environ.get("CGMWRITER_VIEWER") == "required":
            pytest.fail("inkscape, soffice and pdftoppm are needed (bash scripts/setup.sh inkscape "
                        "libreoffice-impress poppler-utils)")
        pytest.skip("no inkscape, soffice or pdftoppm")
    return found


def matplotlib_svg(path):
    """A matplotlib figure saved as SVG: paths, glyphs as <use>d paths, clip paths defined after their use."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(8, 4.5))
    x = np.linspace(0, 10, 300)
    ax.plot(x, np.sin(x), lw=2, label="sin")
    ax.plot(x, np.cos(x), "--", label="cos")
    ax.fill_between(x, np.sin(x) * 0.5, -0.2, alpha=0.3, color="tab:green")
    ax.set_title("A matplotlib figure saved as SVG")
    ax.set_xlabel("x")
    ax.legend(loc="upper right")
    ax.grid(True)
    fig.savefig(path, format="svg")
    plt.close(fig)


@pytest.fixture(scope="module")
def rendered(tmp_path_factory):
    found = tools()
    d = str(tmp_path_factory.mktemp("svg-viewer"))
    for name in os.listdir(HERE):
        shutil.copy(os.path.join(HERE, name), d)
    matplotlib_svg(os.path.join(d, "matplotlib.svg"))
    for name, (base, change) in BROKEN.items():
        with open(os.path.join(d, base + ".svg")) as f, open(os.path.join(d, name + ".svg"), "w") as out:
            out.write(change(f.read()))
    drawings = list(LIMITS)
    sizes, cgms = {}, []
    for name in drawings + list(BROKEN):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", svg.ConversionWarning)
            out = os.path.join(d, name + ".cgm")
            svg.convert(os.path.join(d, name + ".svg"), out)
        cgms.append(out)
    run = subprocess.run([found["inkscape"], "--export-type=png", "--export-width=%d" % WIDTH,
                          "--export-background=white", "--export-background-opacity=1"]
                         + [os.path.join(d, n + ".svg") for n in drawings], capture_output=True, text=True,
                         timeout=600)
    for n in drawings:
        png = os.path.join(d, n + ".png")
        assert os.path.exists(png), "Inkscape did not render %s: %s" % (n, run.stderr)
        os.replace(png, os.path.join(d, n + "-inkscape.png"))  # the viewer's pages come as NAME.png
        sizes[n] = Image.open(os.path.join(d, n + "-inkscape.png")).size
    pages = convert(found["soffice"], found["pdftoppm"], cgms, d)
    return d, pages, sizes


def worst(rendered, name, base):
    d, pages, sizes = rendered
    reference = np.asarray(Image.open(os.path.join(d, base + "-inkscape.png")).convert("RGB"))
    w, h = sizes[base]
    viewer = figure_on_page(pages[name], w, h)
    tiles = tile_differences(viewer, reference)
    return tiles, np.unravel_index(tiles.argmax(), tiles.shape)


@pytest.mark.parametrize("name", list(LIMITS))
def test_libreoffice_draws_each_converted_drawing_as_inkscape_does(rendered, name):
    tiles, (row, col) = worst(rendered, name, name)
    assert tiles.max() < LIMITS[name], "%s: tile (column %d, row %d) differs by %.3f (mean %.3f)" % (
        name, col, row, tiles.max(), tiles.mean())


@pytest.mark.parametrize("name", list(BROKEN))
def test_a_dropped_or_moved_feature_fails_the_measure(rendered, name):
    base = BROKEN[name][0]
    tiles, _ = worst(rendered, name, base)
    assert tiles.max() > LIMITS[base], "%s: worst tile %.3f, within %s's limit" % (name, tiles.max(), base)
