"""Every picture in a real browser: headless Chromium, driven by selenium in
one session for every page, draws the SVG that cgmwriter.to_svg makes of each
gallery picture (C and Python), each other writer's file and each WebCGM
picture, and each is compared, by the metric of the viewer test
(pictures.py), with LibreOffice's rendering of the same binary file.

Where LibreOffice draws otherwise than the standard (/work/shared/viewers.md
lists how; DEVIATIONS below says which apply to which element), the tiles
those elements touch are left out of the comparison, the test names the
difference, and the elements are checked against what ISO/IEC 8632-1 says
instead, on Chromium's pixels, from the file's own elements as the reader
decodes them (class Standard): text placed by its alignment with its capitals
CHARACTER HEIGHT tall, markers drawn, dashed lines broken, hatches running
their index's way. A file LibreOffice refuses or cuts off is compared with the
picture its writer's own software draws (tests/data/other-writers). And the
full profile's figures, whose text stands where matplotlib puts it when drawn
as the standard says, are compared with matplotlib's own PNGs.

Then the HTML page of each WebCGM picture: the pointer over each object
highlights it and shows its tip, a click follows its link; the page loads
nothing. And a page made of hostile strings and links shows them as text and
runs nothing.

Needs chromium, chromium-driver and python3-selenium, and LibreOffice
(scripts/setup.sh installs them); skipped without them unless
CGMWRITER_VIEWER=required. PROBE=1 prints every comparison's tiles.
"""

import os
import re
import shutil
import tempfile
import urllib.parse

import numpy as np
import pytest
from PIL import Image, ImageDraw, ImageFont

import cgmwriter
import pictures as shared
from pictures import RASTER_DPI, WEBCGM, at_60_dpi, tile_differences, worst
from text_extent import AFM, afm_metrics

# The worst tile left in a comparison with LibreOffice (the viewer test's
# limit) and with another writer's own picture (measured: 0.045 and under).
TILE_LIMIT = 0.045
WRITER_LIMIT = 0.06

# Where LibreOffice draws differently from the standard, by what the
# elements are; each names the entry of viewers.md (or what was measured).
DEVIATIONS = {
    "text": "TEXT ALIGNMENT is ignored and the em is 1.76 times CHARACTER HEIGHT (viewers.md): "
            "the text is checked at the place and size the standard gives",
    "marker": "markers are not drawn (viewers.md): each marker is checked at its point",
    "dash": "dashed and dash-dot lines come out as dots (viewers.md): dashed lines are checked broken",
    "hatch": "hatch lines are drawn at LibreOffice's own spacing, which the standard leaves to the device: "
             "each hatch is checked to run as its index says",
    "restricted": "RESTRICTED TEXT is set where LibreOffice likes, wrapped and piled (measured: 'titl' over 'e 3', "
                  "the y axis labels in the frame's corner): the band of the picture it holds is left out, and the "
                  "whole picture is compared with its writer's own",
}
# Files LibreOffice draws in part or not at all.
LIBREOFFICE_LIMITS = {
    "square": "a picture taller than 16:9 is cut off at the bottom (viewers.md): the part on the page is "
              "compared, and the whole with its writer's own picture",
    "refused": "LibreOffice refuses the file: COLOUR TABLE entries of 128 and above with 8-bit colour indices "
               "(viewers.md): the picture is compared with NCAR's own translator's (ctrans)",
}


# ---------------------------------------------------------------------------
# The browser

def chromium():
    binary, driver = shutil.which("chromium"), shutil.which("chromedriver")
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        webdriver = None
    if not (binary and driver and webdriver):
        if os.environ.get("CGMWRITER_VIEWER") == "required":
            pytest.fail("chromium, chromium-driver and python3-selenium are needed (bash scripts/setup.sh)")
        pytest.skip("no chromium, chromedriver or selenium")
    profile = tempfile.mkdtemp(prefix="cgmw-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = binary
    for flag in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                 "--hide-scrollbars", "--force-device-scale-factor=1",
                 # Nothing reaches the network: a link followed lands on an error page.
                 "--host-resolver-rules=MAP * ~NOTFOUND"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium runs as root only without its sandbox
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(driver), options=options), profile


@pytest.fixture(scope="session")
def browser():
    driver, profile = chromium()
    yield driver
    driver.quit()
    shutil.rmtree(profile, ignore_errors=True)


def shoot(driver, svg_path, width, height):
    """Chromium's pixels of an SVG drawn width x height CSS pixels."""
    page = svg_path + ".html"
    with open(page, "w") as f:
        f.write('<!DOCTYPE html><html><body style="margin:0;background:#fff">'
                '<img src="%s" style="display:block;width:%dpx;height:%dpx"></body></html>'
                % (os.path.basename(svg_path), width, height))
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
    driver.get("file://" + os.path.abspath(page))
    driver.execute_script("return new Promise(function(r){var i=document.images[0];"
                          "if(i.complete)r();else i.onload=i.onerror=r;});")
    png = svg_path + ".png"
    with open(png, "wb") as f:
        f.write(driver.get_screenshot_as_png())
    return np.asarray(Image.open(png).convert("RGB"))[:height, :width]


def svg_of(source, folder, name):
    path = os.path.join(folder, name + ".svg")
    return path, cgmwriter.to_svg(source, out=path)


def size_of(svg_text):
    """The SVG's width and height (CSS pixels or millimetres: only the shape counts)."""
    m = re.search(r'<svg [^>]*width="([0-9.]+)(?:mm)?" height="([0-9.]+)(?:mm)?"', svg_text)
    return float(m.group(1)), float(m.group(2))


def placed(pictures, driver, name, source, stem):
    """Chromium's and LibreOffice's pixels of one picture, placed as
    LibreOffice places it: fitted into 28 x 21 cm from the top left corner of
    its 28 x 15.75 cm page (measured: a 16:9 picture fills the page, a taller
    one is cut off at the bottom), cut at the page's edge."""
    path, drawn = svg_of(source, pictures.folder, name)
    page = pictures.pages[stem]
    rows, cols = page.shape[:2]
    w, h = size_of(drawn.text)
    k = min(cols / w, cols * 0.75 / h)
    pw, ph = int(round(w * k)), int(round(h * k))
    chrome = shoot(driver, path, pw, ph)
    vw, vh = min(pw, cols), min(ph, rows)
    return chrome, page[:vh, :vw], drawn


def probe(name, tiles, left=None):
    """PROBE=1: the comparison's figures (and, where tiles are left out, the worst of the rest)."""
    if os.environ.get("PROBE"):
        value, c, r = worst(tiles)
        rest = " (worst compared %.3f)" % worst(left)[0] if left is not None else ""
        print("\n%-36s worst %.3f at (%d, %d), mean %.3f%s" % (name, value, c, r, tiles.mean(), rest))


# ---------------------------------------------------------------------------
# What the standard says the picture shows

FONT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"


class Standard:
    """The texts, markers, dashed lines and hatched areas of a picture as
    ISO/IEC 8632-1 places them, from its elements as the reader decodes them,
    in pixels of a drawing of the VDC extent `width` pixels wide: kept apart
    from the renderer, this is what Chromium's pixels are checked against."""

    def __init__(self, path, width):
        self.texts, self.markers, self.dashed, self.hatched, self.restricted = [], [], [], [], []
        table = {0: (255, 255, 255), 1: (0, 0, 0)}
        s = {"textcolr": 1, "height": None, "halign": 0, "valign": 0, "ori": (0, 1, 1, 0), "path": 0,
             "markertype": 3, "markersize": 1.0, "markercolr": 1, "markermode": 1, "linetype": 1, "linecolr": 1,
             "intstyle": 0, "hatch": 1, "fillcolr": 1, "cont": (0.0, 0.0), "fonts": [], "font": 1}
        direct = False
        extent = ((0, 0), (32767, 32767))
        self.k = 1.0

        def colour(c):
            if isinstance(c, tuple):
                return tuple(int(v) for v in c[:3])
            return table.get(c, (0, 0, 0))

        for e in cgmwriter.read(path):
            n, v = e.name, e.values
            if n == "VDCEXT":
                extent = (v[0], v[1])
                self.x0, self.y1 = min(v[0][0], v[1][0]), max(v[0][1], v[1][1])
                self.k = width / abs(v[1][0] - v[0][0])
            elif n == "COLRMODE":
                direct = v[0] in (1, "DIRECT")
            elif n == "COLRTABLE":
                for i, c in enumerate(v[1:]):
                    table[v[0] + i] = tuple(c[:3])
            elif n == "TEXTCOLR":
                s["textcolr"] = v[0]
            elif n == "CHARHEIGHT":
                s["height"] = v[0]
            elif n == "TEXTALIGN":
                s["halign"], s["valign"], s["cont"] = v[0], v[1], (v[2], v[3])
            elif n == "FONTLIST":
                s["fonts"] = [f.decode("latin-1") for f in v]
            elif n == "TEXTFONTINDEX":
                s["font"] = v[0]
            elif n == "CHARORI":
                s["ori"] = tuple(v)
            elif n == "TEXTPATH":
                s["path"] = v[0]
            elif n == "MARKERSIZEMODE":
                s["markermode"] = v[0]
            elif n in ("MARKERTYPE", "MARKERSIZE", "MARKERCOLR", "LINETYPE", "LINECOLR", "INTSTYLE", "FILLCOLR"):
                s[n.lower().replace("index", "")] = v[0]
            elif n == "HATCHINDEX":
                s["hatch"] = v[0]
            elif n == "TEXT" and s["height"] and upright(s["ori"]) and s["path"] in (0, "RIGHT"):
                fonts = s["fonts"]
                font = fonts[s["font"] - 1] if 1 <= s["font"] <= len(fonts) else "Helvetica"
                self.texts.append((self.px(v[0]), v[2].decode("latin-1"), s["height"] * self.k,
                                   _keyword(s["halign"], HALIGN), _keyword(s["valign"], VALIGN),
                                   colour(s["textcolr"]), s["cont"], font))
            elif n == "RESTRTEXT":
                p = self.px(v[2])
                self.restricted.append((p[0] - v[0] * self.k, p[1] - 2 * v[1] * self.k,
                                        p[0] + v[0] * self.k, p[1] + 2 * v[1] * self.k))
            elif n == "MARKER":
                size = s["markersize"] * self.k if s["markermode"] in (0, "ABS") else None
                for p in v:
                    self.markers.append((self.px(p), size, colour(s["markercolr"]), s["markertype"]))
            elif n == "LINE" and s["linetype"] != 1:
                self.dashed.append(([self.px(p) for p in v], colour(s["linecolr"]), s["linetype"]))
            elif n in ("RECT", "POLYGON") and s["intstyle"] in (3, "HATCH"):
                pts = [self.px(p) for p in (v if n == "POLYGON" else [v[0], v[1]])]
                xs, ys = [p[0] for p in pts], [p[1] for p in pts]
                self.hatched.append(((min(xs), min(ys), max(xs), max(ys)), s["hatch"]))
        del direct, extent

    def px(self, p):
        return ((p[0] - self.x0) * self.k, (self.y1 - p[1]) * self.k)

    def text_box(self, item):
        """Where the standard puts a text: its left end, baseline and width.
        Advances of Liberation Sans (Helvetica's), capitals the height; the
        text extent's top and bottom lines the standard face's ascender and
        descender (Adobe's metrics, as the writer aligning by them uses)."""
        (x, y), string, height, h, v, _, (cont_h, cont_v), font = item
        width = ImageFont.truetype(FONT, 1000).getlength(string) * height / 688
        left = {"CTR": x - width / 2, "RIGHT": x - width, "CONTHORIZ": x - cont_h * width}.get(h, x)
        ascender, descender, cap = afm_metrics(font if font in AFM else "Helvetica")
        top, bottom = ascender / cap * height, -descender / cap * height  # above the baseline
        above = {"TOP": top, "CAP": height, "HALF": height / 2, "BOTTOM": bottom,
                 "CONTVERT": bottom + cont_v * (top - bottom)}.get(v, 0.0)  # NORMVERT, BASE: the baseline
        return left, y + above, width

    def mask(self, kind, size, margin=10):
        """Where the elements of one kind are drawn, by the standard and by
        LibreOffice, with a margin for the blur: a mask of `size` pixels."""
        mask = Image.new("L", size, 0)
        draw = ImageDraw.Draw(mask)
        if kind == "text":
            for item in self.texts:
                (x, y), string, height = item[:3]
                left, baseline, width = self.text_box(item)
                # The standard's extent, and LibreOffice's: the string 1.2
                # times larger, centred on the point, its cap line a little
                # below it.
                top = min(y - 0.3 * height, baseline - 1.3 * height)
                draw.rectangle([min(left, x - 0.65 * width) - margin, top - margin,
                                max(left + width, x + 0.65 * width) + margin, y + 2.2 * height + margin], fill=255)
        elif kind == "marker":
            for (x, y), size_px, _, _ in self.markers:
                r = (size_px or 16) / 2 + margin
                draw.rectangle([x - r, y - r, x + r, y + r], fill=255)
        elif kind == "dash":
            for points, _, _ in self.dashed:
                draw.line(points, fill=255, width=2 * margin)
        elif kind == "hatch":
            for box, _ in self.hatched:
                draw.rectangle(list(box), fill=255)
        elif kind == "restricted" and self.restricted:
            # LibreOffice sets these texts where it likes (piled, wrapped):
            # every place they could land, all of them together.
            x0, y0 = min(b[0] for b in self.restricted), min(b[1] for b in self.restricted)
            x1, y1 = max(b[2] for b in self.restricted), max(b[3] for b in self.restricted)
            w = max(b[2] - b[0] for b in self.restricted)
            for b in self.restricted:
                draw.rectangle([b[0] - w - margin, b[1] - margin, b[2] + w + margin, b[3] + margin], fill=255)
            draw.rectangle([x0 - margin, y0 - margin, x0 + 2 * w + margin, y1 + margin], fill=255)
            draw.rectangle([x0 - margin, y0 - margin, x1 + margin, y0 + (y1 - y0) * 0.12 + margin], fill=255)
        return np.asarray(mask) > 0



def upright(orientation):
    """Up along +y, base along +x, of one length: the characters as the font has them."""
    up_x, up_y, base_x, base_y = orientation
    return up_x == 0 and base_y == 0 and up_y > 0 and base_x == up_y


HALIGN = ["NORMHORIZ", "LEFT", "CTR", "RIGHT", "CONTHORIZ"]
VALIGN = ["NORMVERT", "TOP", "CAP", "HALF", "BASE", "BOTTOM", "CONTVERT"]


def _keyword(value, names):
    return names[value] if isinstance(value, int) else value


def ink(pixels, colour, tolerance=90):
    return np.abs(pixels.astype(int) - np.array(colour)).max(axis=2) <= tolerance


def check_texts(standard, chrome, failures):
    """Each text, on a drawing of the texts alone: its capitals from the cap
    line to the baseline, and its extent where the horizontal alignment puts
    it."""
    rows, cols = chrome.shape[:2]
    font = ImageFont.truetype(FONT, 1000)
    for item in standard.texts:
        string, height, colour = item[1], item[2], item[5]
        if not string.strip() or height < 8:
            continue
        left, baseline, width = standard.text_box(item)
        # Blanks at the ends take room but leave no ink.
        lead = font.getlength(string[:len(string) - len(string.lstrip())]) * height / 688
        left, width = left + lead, font.getlength(string.strip()) * height / 688
        top_range = (baseline - height, baseline - height)
        above = 0.3 * height
        x0, x1 = int(max(0, left - 0.3 * height)), int(min(cols, left + width + 0.3 * height))
        y0, y1 = int(max(0, top_range[0] - above)), int(min(rows, baseline + 0.4 * height))
        found = ink(chrome[y0:y1, x0:x1], colour)
        ys, xs = np.nonzero(found)
        if not len(ys):
            failures.append("text %r: no ink of its colour where the standard puts it" % string)
            continue
        tol = max(2.0, 0.15 * height)
        top, bottom = y0 + ys.min(), y0 + ys.max() + 1
        ink_left, ink_right = x0 + xs.min(), x0 + xs.max() + 1
        # Capitals, digits and ascenders reach the cap line; letters and
        # digits stand on the baseline, descenders go below it.
        tall = re.search(r"[A-Z0-9bdfhkl]", string)
        if tall and not (top_range[0] - tol <= top <= top_range[1] + tol):
            failures.append("text %r: capitals begin at %.1f, the standard's cap line is at %.1f" %
                            (string, top, top_range[0]))
        descends = re.search(r"[gjpqy,;()\[\]{}_$@]", string)
        if re.search(r"[A-Za-z0-9]", string) and (bottom < baseline - tol or (not descends and bottom > baseline + tol)):
            failures.append("text %r: ends at %.1f, the baseline is at %.1f" % (string, bottom, baseline))
        # Side bearings aside, the ink spans the extent the alignment gives.
        slack = max(3.0, 0.25 * height + 0.04 * width)
        if abs(ink_left - left) > slack or abs(ink_right - (left + width)) > slack:
            failures.append("text %r: spans %d..%d, the standard %.0f..%.0f" %
                            (string, ink_left, ink_right, left, left + width))


def check_markers(standard, chrome, failures):
    for (x, y), size, colour, kind in standard.markers:
        r = int(max(3, (size or 8) / 2 + 2))
        patch = chrome[max(0, int(y) - r):int(y) + r + 1, max(0, int(x) - r):int(x) + r + 1]
        found = ink(patch, colour, 80)
        if not found.any():
            failures.append("marker at (%.0f, %.0f): not drawn" % (x, y))
        elif size and kind not in (1, "DOT") and found.sum() < 3:
            failures.append("marker at (%.0f, %.0f): a speck, not a marker %.0f pixels wide" % (x, y, size))


def check_dashes(standard, chrome, failures):
    """Each dashed line long enough to hold several dashes is broken: between
    a fifth and nine tenths of its way drawn."""
    rows, cols = chrome.shape[:2]
    for points, colour, kind in standard.dashed:
        on = total = 0
        segments = list(zip(points, points[1:]))
        if sum(np.hypot(bx - ax, by - ay) for (ax, ay), (bx, by) in segments) < 150:
            continue
        for (ax, ay), (bx, by) in segments:
            length = np.hypot(bx - ax, by - ay)
            for t in np.arange(2 / max(length, 1), 1 - 2 / max(length, 1), 0.5 / max(length, 1)):
                px, py = int(round(ax + t * (bx - ax))), int(round(ay + t * (by - ay)))
                if 1 <= px < cols - 1 and 1 <= py < rows - 1:
                    total += 1
                    on += ink(chrome[py - 1:py + 2, px - 1:px + 2], colour, 100).any()
        if total and not (0.2 < on / total < 0.92):
            failures.append("line of type %s: %.0f%% of it drawn, not broken as dashes" % (kind, 100 * on / total))


def check_hatches(standard, chrome, failures):
    """The hatch's lines run the way its index says: along them the picture
    changes least, per pixel of the way (1 horizontal, 2 vertical, 3 up to
    the right, 4 down to the right, 5 both of 1 and 2, 6 both of 3 and 4)."""
    for (x0, y0, x1, y1), index in standard.hatched:
        inset = 3
        area = chrome[int(y0) + inset:int(y1) - inset, int(x0) + inset:int(x1) - inset].astype(float).mean(axis=2)
        if min(area.shape) < 8:
            continue
        change = {"h": np.abs(np.diff(area, axis=1)).mean(), "v": np.abs(np.diff(area, axis=0)).mean(),
                  "up": np.abs(area[1:, :-1] - area[:-1, 1:]).mean() / np.sqrt(2),
                  "down": np.abs(area[1:, 1:] - area[:-1, :-1]).mean() / np.sqrt(2)}
        along = {1: ["h"], 2: ["v"], 3: ["up"], 4: ["down"], 5: ["h", "v"], 6: ["up", "down"]}.get(index)
        if not along:
            continue
        across = [d for d in change if d not in along]
        if not max(change[d] for d in along) < min(change[d] for d in across):
            failures.append("hatch %d: its lines do not run its way (change along %s)" %
                            (index, ", ".join("%s %.1f" % kv for kv in change.items())))


CHECKS = {"marker": check_markers, "dash": check_dashes, "hatch": check_hatches}


def compare_with_libreoffice(pictures, browser, label, source, stem, deviations):
    """Chromium against LibreOffice but for the tiles where LibreOffice
    differs from the standard, and those elements against the standard."""
    chrome, lo, drawn = placed(pictures, browser, label, source, stem)
    standard = Standard(source, chrome.shape[1])
    visible = chrome[:lo.shape[0], :lo.shape[1]]
    # Where LibreOffice differs, both pictures are left white.
    said = []
    masked = np.zeros(lo.shape[:2], bool)
    for kind in deviations:
        m = standard.mask(kind, (chrome.shape[1], chrome.shape[0]))[:lo.shape[0], :lo.shape[1]]
        if m.any():
            said.append(DEVIATIONS[kind])
            masked |= m
    tiles = tile_differences(visible, lo, size=at_60_dpi(lo, RASTER_DPI))
    left = tile_differences(np.where(masked[..., None], 255, visible).astype(np.uint8),
                            np.where(masked[..., None], 255, lo).astype(np.uint8), size=at_60_dpi(lo, RASTER_DPI))
    probe(label + " vs LibreOffice", tiles, left)
    value, c, r = worst(left)
    assert value < TILE_LIMIT, "%s: tile (column %d, row %d) differs from LibreOffice by %.3f (mean %.3f)%s" % (
        label, c, r, value, left.mean(), "".join("; left out where " + s for s in said))
    failures = []
    for kind in deviations:
        if kind == "text" and standard.texts:
            # The texts alone, so that no line or area near one is taken for it.
            alone = os.path.join(pictures.folder, label + "-texts.svg")
            with open(alone, "w") as f:
                f.write(drawn.text.replace("</svg>", "<style>path,rect,image,use{display:none}</style></svg>"))
            check_texts(standard, shoot(browser, alone, chrome.shape[1], chrome.shape[0]), failures)
        elif kind in CHECKS:
            CHECKS[kind](standard, chrome, failures)
    assert not failures, "%s, against the standard where LibreOffice differs:\n  %s" % (label, "\n  ".join(failures))
    return said


# ---------------------------------------------------------------------------
# The pictures

C_DEVIATIONS = ["text", "marker", "dash", "hatch"]
FIGURE_DEVIATIONS = ["text", "dash", "hatch"]


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


@pytest.mark.parametrize("name", shared.C_PICTURES)
def test_chromium_draws_each_c_picture_as_libreoffice_does_where_it_keeps_to_the_standard(pictures, browser, name):
    if name not in pictures.c:
        pytest.skip("CGMWRITER_GALLERY or the program's variable is not set")
    compare_with_libreoffice(pictures, browser, "c-" + name, pictures.c[name], stem(pictures.c[name]), C_DEVIATIONS)


@pytest.mark.parametrize("name", shared.CONVERTED)
def test_chromium_draws_each_converted_drawing_as_libreoffice_does_where_it_keeps_to_the_standard(
        pictures, browser, name):
    path = pictures.converted[name]
    compare_with_libreoffice(pictures, browser, "svg-" + name, path, stem(path), FIGURE_DEVIATIONS)


@pytest.mark.parametrize("name", shared.FIGURES)
def test_chromium_draws_each_figure_as_libreoffice_does_where_it_keeps_to_the_standard(pictures, browser, name):
    compare_with_libreoffice(pictures, browser, "py-" + name, pictures.figures[name], name + "-binary",
                             FIGURE_DEVIATIONS)


@pytest.mark.parametrize("name", shared.FIGURES)
def test_chromium_draws_each_full_profile_figure_as_matplotlib_does(pictures, browser, name):
    """The full profile writes text at matplotlib's anchor with the standard's
    cap height: drawn as the standard says, the figure is matplotlib's own."""
    reference = np.asarray(Image.open(os.path.join(pictures.folder, name + ".png")).convert("RGB"))
    path, drawn = svg_of(pictures.full[name], pictures.folder, "full-" + name)
    rows, cols = reference.shape[:2]
    chrome = shoot(browser, path, cols * RASTER_DPI // shared.AGG_DPI, rows * RASTER_DPI // shared.AGG_DPI)
    tiles = tile_differences(chrome, reference)
    probe("full-" + name + " vs matplotlib", tiles)
    value, c, r = worst(tiles)
    assert value < TILE_LIMIT, "%s: tile (column %d, row %d) differs from matplotlib's by %.3f (mean %.3f)" % (
        name, c, r, value, tiles.mean())


@pytest.mark.parametrize("name", shared.OTHER_WRITERS)
def test_chromium_draws_each_other_writers_file_as_its_writer_and_libreoffice_do(pictures, browser, name):
    source, binary, reference = pictures.other[name]
    stem = os.path.splitext(os.path.basename(binary))[0] if binary else None
    if name.startswith("ncl"):
        assert stem not in pictures.pages, "%s: LibreOffice now reads it: compare with it" % name
    elif binary:
        # The part of the square on LibreOffice's page.
        assert stem in pictures.pages, "%s: LibreOffice drew no page" % name
        compare_with_libreoffice(pictures, browser, name, source, stem, ["restricted"])
    assert reference, "%s: no picture of its writer's (tests/data/other-writers/references.sh)" % name
    ref = np.asarray(Image.open(reference).convert("RGB"))
    path, drawn = svg_of(source, pictures.folder, "whole-" + name)
    chrome = shoot(browser, path, ref.shape[1], ref.shape[0])
    tiles = tile_differences(chrome, ref, size=at_60_dpi(ref, RASTER_DPI))
    probe(name + " vs its writer", tiles)
    value, c, r = worst(tiles)
    why = LIBREOFFICE_LIMITS["refused" if name.startswith("ncl") else "square"]
    assert value < WRITER_LIMIT, "%s (%s): tile (column %d, row %d) differs from its writer's picture by %.3f" % (
        name, why, c, r, value)


# ---------------------------------------------------------------------------
# The HTML page

def page_of(source, folder, name):
    path = os.path.join(folder, name + ".html")
    cgmwriter.to_svg(source, html=True, out=path)
    return path


def structures(path):
    """The application structures with a link or a region, from the file:
    id, the tip the page should show, the link."""
    out, current = [], None
    for e in cgmwriter.read(path):
        if e.name == "BEGAPS":
            current = {"id": e.values[0].decode("latin-1"), "tip": None, "link": None, "title": None,
                       "region": False, "name": None}
        elif e.name == "APSATTR" and current is not None:
            name = e.values[0].decode("latin-1")
            strings = [x.decode("latin-1") for x in e.values[1:] if isinstance(x, bytes)]
            if name == "linkuri" and strings:
                current["link"], current["title"] = strings[0], (strings[1] if len(strings) > 1 else "")
            elif name == "screentip" and strings:
                current["tip"] = strings[0]
            elif name == "name" and strings:
                current["name"] = strings[0]
            elif name == "region":
                current["region"] = True
        elif e.name == "BEGAPSBODY" and current is not None:
            if current["link"] or current["region"]:
                out.append(current)
            current = None
    return out


def no_resources_loaded(driver):
    return driver.execute_script("return performance.getEntriesByType('resource').length") == 0


@pytest.mark.parametrize("name", WEBCGM)
def test_page_highlights_each_object_shows_its_tip_and_follows_its_link(pictures, browser, name):
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    source = pictures.metafile(name)
    if not source:
        pytest.skip("CGMWRITER_GALLERY or the program's variable is not set")
    page = page_of(source, pictures.folder, "page-" + name)
    objects = structures(source)
    assert objects, "%s holds no hotspots" % name
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                            {"width": 1200, "height": 800, "deviceScaleFactor": 1, "mobile": False})
    here = None
    for o in objects:
        if here != "file://" + page:  # loaded again only once a click has left it
            browser.get("file://" + page)
        group = browser.find_element(By.ID, o["id"])
        target = group.find_element(By.CSS_SELECTOR, ".cgm-region") if o["region"] else group
        ActionChains(browser, duration=0).move_to_element(target).perform()
        marks = browser.execute_script("return document.getElementById('cgmsvg-overlay').childElementCount")
        assert marks == 1, "%s: the object under the pointer is not highlighted" % o["id"]
        tip = browser.execute_script("var t=document.getElementById('cgmsvg-tip');return [t.hidden,t.textContent];")
        expected = o["tip"] or o["title"] or o["name"]
        assert tip == [False, expected], "%s: the tip shows %r, not %r" % (o["id"], tip, expected)
        assert no_resources_loaded(browser), "the page loaded something"
        if o["link"]:
            handles = set(browser.window_handles)
            ActionChains(browser, duration=0).move_to_element(target).click().perform()
            new = set(browser.window_handles) - handles
            if new:  # _blank: a window of its own
                browser.switch_to.window(new.pop())
            link = urllib.parse.urljoin("file://" + page, o["link"])  # a relative link from the page's folder
            assert browser.current_url.rstrip("/") == link.rstrip("/"), "%s: the click went to %s" % (
                o["id"], browser.current_url)
            if new:
                browser.close()
                browser.switch_to.window(handles.pop() if len(handles) == 1 else browser.window_handles[0])
        here = browser.current_url
    # Away from every object: nothing highlighted, no tip.
    browser.get("file://" + page)
    ActionChains(browser, duration=0).move_to_element(browser.find_element(By.ID, objects[0]["id"])).perform()
    browser.execute_script("document.querySelector('#cgmsvg-picture svg')"
                           ".dispatchEvent(new MouseEvent('mouseleave'));")
    assert browser.execute_script("return document.getElementById('cgmsvg-tip').hidden")


HOSTILE = [
    '"><script>window.__cgmw_pwned=1</script>',
    "<img src=x onerror=\"window.__cgmw_pwned=1\">",
    "'; window.__cgmw_pwned=1; '",
    "</svg><script>window.__cgmw_pwned=1</script>",
    "&lt;b&gt; ]]> <!-- \x01\x1b[31m\x7f",
]
HOSTILE_LINKS = ["javascript:window.__cgmw_pwned=1", " JaVaScRiPt:window.__cgmw_pwned=1",
                 "java\tscript:window.__cgmw_pwned=1", "data:text/html,<script>window.__cgmw_pwned=1</script>",
                 "vbscript:x"]


def hostile_metafile(path):
    """A picture whose every string is hostile: structure ids, tips, names,
    layer names and texts, and links of every unsafe kind."""
    parts = ['BEGMF "hostile"; MFVERSION 4; BEGPIC "hostile"; VDCEXT 0 0 1600 900; BEGPICBODY;',
             "CHARHEIGHT 40; INTSTYLE SOLID; FILLCOLR 1;"]

    def quoted(s, depth=1):
        return s.replace('"', '"' * (2 ** depth))

    for k, s in enumerate(HOSTILE):
        link = HOSTILE_LINKS[k % len(HOSTILE_LINKS)]
        x = 100 + 280 * k
        parts.append('BEGAPS "%s" "grobject" STLIST;' % quoted(s))
        parts.append('APSATTR "linkuri" "14 3 ""%s"" ""%s"" ""_blank""";' % (quoted(link, 2), quoted(s, 2)))
        parts.append('APSATTR "screentip" "14 1 ""%s""";' % quoted(s, 2))
        parts.append('APSATTR "region" "5 1 1 16 4 %d 300 %d 600";' % (x, x + 200))
        parts.append('BEGAPSBODY; RECT %d 300 %d 600; TEXT %d 200 FINAL "%s"; ENDAPS;' % (x, x + 200, x, quoted(s)))
    parts.append('BEGAPS "layer" "layer" STLIST; APSATTR "layername" "14 1 ""%s"""; BEGAPSBODY; '
                 'RECT 0 0 10 10; ENDAPS;' % quoted(HOSTILE[0], 2))
    parts.append("ENDPIC; ENDMF;")
    with open(path, "w", encoding="latin-1") as f:
        f.write(" ".join(parts))


def shown(s):
    """A string as the page shows it: control characters as their pictures."""
    return "".join(chr(0x2400 + ord(c)) if ord(c) < 32 else "\u2421" if c == "\x7f" else c for c in s)


def test_page_of_hostile_strings_shows_them_as_text_and_runs_nothing(tmp_path, browser):
    from selenium.common.exceptions import NoAlertPresentException
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    source = str(tmp_path / "hostile.cgm")
    hostile_metafile(source)
    drawn = cgmwriter.to_svg(source, html=True, out=str(tmp_path / "hostile.html"))
    assert drawn.status == 0, [f.message for f in drawn.faults]
    assert sum("is left out" in w for w in drawn.warnings) == len(HOSTILE), drawn.warnings
    browser.get_log("browser")
    browser.get("file://" + str(tmp_path / "hostile.html"))
    # The page's own script alone, no handler attribute anywhere.
    assert browser.execute_script("return document.scripts.length") == 1
    assert browser.execute_script(
        "return Array.prototype.some.call(document.querySelectorAll('*'), function(e){"
        "return Array.prototype.some.call(e.attributes, function(a){return /^on/i.test(a.name);});})") is False
    for k, s in enumerate(HOSTILE):
        group = browser.find_elements(By.CSS_SELECTOR, "g.cgm-aps")[k]
        assert group.get_attribute("id") == shown(s)
        assert browser.execute_script("return arguments[0].querySelector('title').textContent", group) == shown(s)
        assert browser.execute_script("return arguments[0].querySelector('text').textContent", group) == shown(s)
        # No link kept: hovering shows the tip as text, a click goes nowhere.
        assert not group.find_elements(By.CSS_SELECTOR, "a")
        region = group.find_element(By.CSS_SELECTOR, ".cgm-region")
        before = browser.current_url
        ActionChains(browser, duration=0).move_to_element(region).click().perform()
        assert browser.execute_script("return document.getElementById('cgmsvg-tip').textContent") == shown(s)
        assert browser.current_url == before and len(browser.window_handles) == 1
    layer = browser.execute_script("return document.querySelector('#cgmsvg-layers label').textContent")
    assert layer.strip() == shown(HOSTILE[0])
    # Its switch hides the layer and shows it again.
    switch = browser.find_element(By.ID, "cgmsvg-layer-1")
    group = browser.find_element(By.ID, "layer")
    switch.click()
    assert group.get_attribute("display") == "none" and not group.is_displayed()
    switch.click()
    assert group.get_attribute("display") == "inline"
    try:
        browser.switch_to.alert
        pytest.fail("a dialog opened")
    except NoAlertPresentException:
        pass
    assert browser.execute_script("return window.__cgmw_pwned === undefined")
    assert no_resources_loaded(browser)
    # Nothing the policy had to stop, and no error of the page's own script.
    log = [entry["message"] for entry in browser.get_log("browser") if entry["level"] in ("SEVERE", "WARNING")]
    assert not log, log


def test_page_policy_lets_no_script_of_the_file_run(tmp_path, browser):
    """Were a script to reach the page, its policy would stop it: a page with
    a script added after it was written runs its own only."""
    source = str(tmp_path / "one.cgm")
    with open(source, "w") as f:
        f.write('BEGMF "p"; MFVERSION 1; BEGPIC "p"; VDCEXT 0 0 16 9; BEGPICBODY; LINE 0 0 16 9; ENDPIC; ENDMF;')
    html = cgmwriter.to_svg(source, html=True).text
    tampered = html.replace("<body>", "<body><script>window.__cgmw_pwned=1</script>"
                                      "<img src=\"https://example.invalid/x.png\">", 1)
    (tmp_path / "tampered.html").write_text(tampered)
    browser.get("file://" + str(tmp_path / "tampered.html"))
    assert browser.execute_script("return window.__cgmw_pwned === undefined")
    assert no_resources_loaded(browser) or browser.execute_script(
        "return performance.getEntriesByType('resource').every(function(r){return r.transferSize===0;})")
    log = " ".join(entry["message"] for entry in browser.get_log("browser"))
    assert "Content Security Policy" in log
