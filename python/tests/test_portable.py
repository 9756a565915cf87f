"""The backend's pictures as readers draw them: images the right way up in
both profiles, and the portable profile (the default) within what
LibreOffice's import reads: no element longer than 32767 parameter bytes,
indexed colour, text placed alike for readers that ignore TEXT ALIGNMENT
and readers that honour it, rotated text as outlines, the extent padded to
16:9, the face colour."""

import io

import numpy as np
import pytest

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib import font_manager, ft2font  # noqa: E402

import cgmwriter.matplotlib  # noqa: E402,F401
from framing import binary_elements, check_metafile, clear_text_elements  # noqa: E402
from text_extent import standard_cap_line, texts, viewer_cap_line  # noqa: E402

LIMIT = 32767


def save(fig, **metadata):
    out = io.BytesIO()
    fig.savefig(out, format="cgm", metadata=metadata)
    return out.getvalue()


def elements(fig, **metadata):
    """The clear-text elements as (keyword, tokens), continuation lines joined."""
    text = save(fig, encoding="cleartext", **metadata).decode("latin-1")
    check_metafile(text.encode("latin-1"), "cleartext")
    return clear_text_elements(text)


def numbers(rest):
    return [float(v) for v in rest.split()]


class Picture:
    """What the clear text of a figure draws: the colour table as it stands at
    each cell array, the cell arrays, and the extent."""

    def __init__(self, els):
        self.table, self.cells, self.direct = {}, [], True
        for key, rest in els:
            if key == "COLRMODE":
                self.direct = rest.strip() == "DIRECT"
            elif key == "VDCEXT":
                self.extent = numbers(rest)
            elif key == "COLRTABLE":
                v = [int(t) for t in rest.split()]
                for i in range(0, len(v) - 1, 3):
                    self.table[v[0] + i // 3] = tuple(v[1 + i:4 + i])
            elif key == "CELLARRAY":
                v = [int(t) for t in rest.split()]
                p, q, r = (np.array(v[i:i + 2], float) for i in (0, 2, 4))
                nx, ny = v[6], v[7]
                data = np.array(v[9:])
                if self.direct:
                    rgb = data.reshape(ny, nx, 3)
                else:
                    rgb = np.array([self.table[i] for i in data]).reshape(ny, nx, 3)
                self.cells.append((p, q, r, rgb))

    def colour_at(self, point):
        """The colour the last cell array over `point` gives it, or None."""
        found = None
        for p, q, r, rgb in self.cells:
            ny, nx = rgb.shape[:2]
            # point = P + u (R - P) + v (Q - R): u along the first row, v across rows.
            u, v = np.linalg.solve(np.column_stack([r - p, q - r]), np.asarray(point, float) - p)
            if 0 <= u < 1 and 0 <= v < 1:
                found = tuple(int(c) for c in rgb[int(v * ny), int(u * nx)])
        return found


def agg_pixels(fig, dpi):
    fig.set_dpi(dpi)
    fig.canvas.draw()
    return np.asarray(fig.canvas.buffer_rgba())[..., :3].astype(int)


# Four corners of four colours, grey between: any flip or turn shows.
CORNERS = np.array([[[230, 30, 30], [128, 128, 128], [128, 128, 128], [30, 200, 30]],
                    [[128, 128, 128], [128, 128, 128], [128, 128, 128], [128, 128, 128]],
                    [[30, 30, 230], [128, 128, 128], [128, 128, 128], [240, 220, 20]]], dtype=np.uint8)


@pytest.mark.parametrize("profile", ["portable", "full"])
@pytest.mark.parametrize("interpolation", ["none", "nearest"])
@pytest.mark.parametrize("origin", ["upper", "lower"])
def test_image_corners_land_where_matplotlib_draws_them(profile, interpolation, origin):
    fig = plt.figure(figsize=(4, 2.25))
    ax = fig.add_axes([0.1, 0.1, 0.8, 0.8])
    ax.set_axis_off()
    ax.imshow(CORNERS, origin=origin, interpolation=interpolation, aspect="auto")
    pic = Picture(elements(fig, profile=profile))
    agg = agg_pixels(fig, 100)
    plt.close(fig)
    height, width = agg.shape[:2]
    x0, y0, x1, y1 = pic.extent
    checked = 0
    # The middle of each corner cell, as fractions of the figure.
    for fx in (0.1 + 0.8 / 8, 0.9 - 0.8 / 8):
        for fy in (0.1 + 0.8 / 6, 0.9 - 0.8 / 6):
            expected = tuple(agg[int((1 - fy) * height), int(fx * width)])
            got = pic.colour_at((x0 + fx * (x1 - x0), y0 + fy * (y1 - y0)))
            assert got == expected, (fx, fy, got, expected)
            checked += 1
    assert checked == 4 and len({tuple(c) for c in CORNERS[[0, 0, -1, -1], [0, -1, 0, -1]]}) == 4


def test_long_polylines_are_consecutive_elements_that_share_their_end_points():
    rng = np.random.default_rng(1)
    y = np.cumsum(rng.normal(size=100_000))
    with matplotlib.rc_context({"path.simplify": False}):
        fig, ax = plt.subplots(figsize=(8, 4.5))
        ax.plot(y, lw=0.5)
        portable, full = save(fig), save(fig, profile="full")
        lines_p = [numbers(r) for k, r in elements(fig) if k == "LINE"]
        lines_f = [numbers(r) for k, r in elements(fig, profile="full") if k == "LINE"]
        plt.close(fig)
    assert all(length <= LIMIT and parts == 1 for _, _, length, parts in binary_elements(portable))
    assert any(parts > 1 for _, _, _, parts in binary_elements(full))  # one element, in partitions
    longest = max(lines_f, key=len)
    pieces = [p for p in lines_p if len(p) > 2 * 10]
    assert len(pieces) >= 12
    for a, b in zip(pieces, pieces[1:]):
        assert a[-2:] == b[:2]  # each starts where the one before ends
    joined = pieces[0] + [v for p in pieces[1:] for v in p[2:]]
    assert joined == longest


def test_large_images_are_bands_of_rows_with_the_same_cells():
    rng = np.random.default_rng(2)
    fig = plt.figure(figsize=(8, 4.5))
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_axis_off()
    ax.imshow(rng.random((200, 300)), cmap=plt.get_cmap("viridis", 64), interpolation="none", aspect="auto")
    data = save(fig)
    portable, full = Picture(elements(fig)), Picture(elements(fig, profile="full"))
    plt.close(fig)
    arrays = [length for cls, eid, length, parts in binary_elements(data) if (cls, eid) == (4, 9)]
    assert len(arrays) >= 2 and max(arrays) <= LIMIT
    assert not portable.direct and len(portable.cells) == len(arrays)
    # Each band from its lower left corner, rows going up: LibreOffice
    # misplaces the second and later cell arrays whose rows go down.
    assert all((q - r)[1] > 0 and (r - p)[0] > 0 for p, q, r, _ in portable.cells)
    (p, q, r, rgb), = full.cells
    ny, nx = rgb.shape[:2]
    # Every cell of the one direct-colour array, exactly, at its place.
    for row in range(0, ny, 7):
        for col in range(0, nx, 11):
            u, v = (col + 0.5) / nx, (row + 0.5) / ny
            point = p + u * (r - p) + v * (q - r)
            assert portable.colour_at(point) == tuple(rgb[row, col]), (row, col)


def shown(pic, ny, nx):
    """The colours at the middles of an ny x nx grid over the whole extent,
    top row first: an image filling the figure, as matplotlib shows it."""
    x0, y0, x1, y1 = pic.extent
    return np.array([[pic.colour_at((x0 + (x1 - x0) * (j + 0.5) / nx, y1 - (y1 - y0) * (i + 0.5) / ny))
                      for j in range(nx)] for i in range(ny)])


def test_images_with_more_colours_than_the_table_take_the_nearest_of_a_table_made_from_them():
    rng = np.random.default_rng(3)
    image = rng.integers(0, 256, (48, 64, 3)).astype(np.uint8)
    small = image[:8, :25]  # 200 colours
    for data in (image, small):
        fig = plt.figure(figsize=(4, 2.25))
        ax = fig.add_axes([0, 0, 1, 1])
        ax.set_axis_off()
        ax.imshow(data, interpolation="none", aspect="auto")
        pic = Picture(elements(fig))
        plt.close(fig)
        assert len(pic.cells) == 1 and len(pic.table) <= 256
        got = shown(pic, *data.shape[:2])
        if data is small:
            assert (got == small).all()  # the image's own colours: exact
        else:
            # 3072 colours in some 240 entries; cut to 4 levels a component would be 32 off
            assert np.abs(got - image.astype(int)).mean() < 20


def polygon_area(points):
    x, y = points[0::2], points[1::2]
    return 0.5 * abs(np.dot(x, np.roll(y, -1)) - np.dot(y, np.roll(x, -1)))


def test_large_fills_are_pieces_that_overlap_and_cover_the_fill():
    x = np.linspace(0, 10, 20_000)
    with matplotlib.rc_context({"path.simplify": False}):
        fig = plt.figure(figsize=(8, 4.5))
        ax = fig.add_axes([0.1, 0.1, 0.8, 0.8])
        ax.fill_between(x, 1 + np.sin(7 * x) * 0.5, color="tab:orange")
        ax.set_ylim(0, 2)
        ax.set_xlim(0, 10)
        data = save(fig)
        els = elements(fig)
        full = [numbers(r) for k, r in elements(fig, profile="full") if k == "POLYGON"]
        plt.close(fig)
    assert all(length <= LIMIT and parts == 1 for _, _, length, parts in binary_elements(data))
    whole = max(full, key=len)
    pieces = [numbers(r) for k, r in els if k == "POLYGON" and len(r.split()) > 40]
    assert len(pieces) >= 2
    area = polygon_area(np.array(whole))
    covered = sum(polygon_area(np.array(p)) for p in pieces)
    # The pieces overlap by a point (20 VDC units) at each cut, no more.
    span = max(np.ptp(whole[0::2]), np.ptp(whole[1::2]))
    assert area <= covered <= area + 20 * span * (len(pieces) - 1)
    lo, hi = np.min(whole), np.max(whole)
    assert all(lo - 1 <= min(p) and max(p) <= hi + 1 for p in pieces)


def test_text_is_centred_on_its_middle_with_the_cap_line_where_matplotlib_draws_it():
    fig = plt.figure(figsize=(8, 4.5))
    fig.text(0.3, 0.6, "HHHH EEEE", fontsize=20)
    fig.text(0.7, 0.3, "TITLE", fontsize=12, ha="right", va="top")
    written = texts(elements(fig))
    agg = agg_pixels(fig, 288)  # 4 pixels a point
    plt.close(fig)
    ink = agg.sum(axis=2) < 384
    for t in written:
        px = t["x"] / 20 * 4
        for cap_line in (standard_cap_line(t), viewer_cap_line(t)):
            py = (324 - cap_line / 20) * 4
            window = ink[int(py - 40):int(py + 80), int(px - 400):int(px + 400)]
            rows, cols = np.nonzero(window)
            top = py - 40 + rows.min()
            middle = px - 400 + (cols.min() + cols.max() + 1) / 2
            assert abs(top - py) <= 2, (t, top, py)  # half a point
            assert abs(middle - px) <= 2, (t, middle, px)


# Strings in each family and style the backend names, at several sizes, with
# and without capitals and descenders.
TEXTS = [("HHHH EEEE", "DejaVu Sans", "normal", "normal", 20), ("Hgpy", "DejaVu Serif", "bold", "normal", 9),
         ("xxxx", "DejaVu Sans Mono", "normal", "italic", 6), ("Tiles", "DejaVu Sans", "bold", "italic", 12),
         ("quay", "DejaVu Serif", "normal", "italic", 30), ("HELP", "DejaVu Sans Mono", "bold", "normal", 14),
         ("peak A", "DejaVu Sans", "normal", "italic", 8), ("Qjy", "DejaVu Serif", "bold", "italic", 16)]
NAMES = ["Helvetica", "Times-Bold", "Courier-Italic", "Helvetica-BoldItalic", "Times-Italic", "Courier-Bold",
         "Helvetica-Italic", "Times-BoldItalic"]


def cap_of(family, weight, style):
    """Cap height per point of the font matplotlib draws: the top of its H."""
    font = ft2font.FT2Font(font_manager.findfont(font_manager.FontProperties(family=family, weight=weight,
                                                                             style=style)))
    return font.load_char(ord("H"), flags=ft2font.LOAD_NO_SCALE).horiBearingY / font.units_per_EM


@pytest.mark.parametrize("figsize", [(8, 4.5), (12, 4), (4, 4)])
def test_readers_that_honour_alignment_and_libreoffice_put_the_cap_line_where_matplotlib_does(figsize):
    # Figures that fill LibreOffice's page to different scales: its frame
    # spacing is fixed on the page, so the alignment differs with each.
    fig = plt.figure(figsize=figsize)
    for i, (string, family, weight, style, size) in enumerate(TEXTS):
        fig.text(0.02 + 0.12 * i, 0.1 + 0.1 * i, string, family=family, weight=weight, style=style,
                 fontsize=size, va="baseline")
    els = elements(fig)
    plt.close(fig)
    written = texts(els)
    assert [t["string"] for t in written] == [t[0] for t in TEXTS]
    assert [t["font"] for t in written] == NAMES
    assert {r.split()[0] for k, r in els if k == "TEXTALIGN"} == {"CTR"}  # LibreOffice centres
    values = set()
    for i, (t, (string, family, weight, style, size)) in enumerate(zip(written, TEXTS)):
        baseline = (0.1 + 0.1 * i) * figsize[1] * 72 * 20  # VDC: 1/20 point
        expected = baseline + size * cap_of(family, weight, style) * 20
        viewer, standard = viewer_cap_line(t), standard_cap_line(t)
        assert abs(viewer - expected) <= 1, (string, viewer, expected)  # the VDC unit the point is rounded to
        assert abs(standard - viewer) <= 0.2, (string, standard, viewer)  # 1/100 point
        values.add(t["align"][1])
    assert len(values) == len(TEXTS) and all(v > 1 for v in values)  # one per font and height, above the top line


def test_long_strings_are_cut_into_pieces_the_viewer_takes():
    fig = plt.figure(figsize=(8, 4.5))
    words = " ".join("word%d" % i for i in range(60))
    fig.text(0.01, 0.5, words, fontsize=4)
    texts = [r.split(" FINAL ", 1)[1].strip()[1:-1] for k, r in elements(fig) if k == "TEXT"]
    data = save(fig)
    plt.close(fig)
    assert len(texts) >= 3 and max(len(t) for t in texts) <= 127
    assert "".join(texts) == words
    assert all(length <= LIMIT for _, _, length, _ in binary_elements(data))


def test_portable_defaults_rotated_text_and_the_page():
    fig = plt.figure(figsize=(10, 7))
    fig.text(0.5, 0.5, "up", rotation=90)
    fig.text(0.2, 0.2, "level")
    els = elements(fig)
    keys = [k for k, _ in els]
    assert ("COLRMODE", "INDEXED") in els
    # Rotated text as outlines: every TEXT is along +x.
    assert [r for k, r in els if k == "CHARORI"] == ["0 1000 1000 0"]
    assert [r.split('"')[1] for k, r in els if k == "TEXT"] == ["level"]
    assert keys.count("POLYGON") + keys.count("POLYGONSET") >= 2
    # A 10 x 7 inch figure (720 x 504 points, 1/20 point a VDC unit) in the
    # middle of a 16:9 extent: 88 points on either side.
    assert numbers(dict(els)["VDCEXT"]) == [-1760, 0, 16160, 10080]
    assert numbers(dict(elements(fig, profile="full"))["VDCEXT"]) == [0, 0, 14400, 10080]
    plt.close(fig)


@pytest.mark.parametrize("face, background, rectangle", [
    ((0.8, 0.8, 0.8), "BACKCOLR 204 204 204", False),
    ((0.9, 0.94, 1.0), "BACKCOLR 255 255 255", True),
])
def test_the_face_colour_covers_the_page(face, background, rectangle):
    fig = plt.figure(figsize=(10, 7), facecolor=face)
    els = elements(fig)
    plt.close(fig)
    assert " ".join(next((k, r) for k, r in els if k == "BACKCOLR")) == background
    rects = [numbers(r) for k, r in els if k == "RECT"]
    assert bool(rects) == rectangle
    if rectangle:
        pic = Picture(els)
        assert rects[0] == numbers(dict(els)["VDCEXT"])
        fill = [int(r) for k, r in els[:[k for k, _ in els].index("RECT")] if k == "FILLCOLR"][-1]
        assert pic.table[fill] == tuple(int(round(c * 255)) for c in face)
