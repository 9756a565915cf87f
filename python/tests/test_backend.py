"""The matplotlib backend: registration, options, and the elements each kind
of drawing call turns into."""

import io
import os
import subprocess
import sys
import tempfile

import numpy as np
import pytest

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.patches import Circle, Rectangle  # noqa: E402

import cgmwriter.matplotlib  # noqa: E402,F401
from framing import check_metafile, walk_binary  # noqa: E402


def save(fig, **metadata):
    out = io.BytesIO()
    fig.savefig(out, format="cgm", metadata=metadata)
    plt.close(fig)
    return out.getvalue()


def lines(fig, **metadata):
    """The clear-text elements of the figure, one per item, continuation
    lines joined."""
    text = save(fig, encoding="cleartext", **metadata).decode("latin-1")
    check_metafile(text.encode("latin-1"), "cleartext")
    return [e.strip().replace("\n", "") for e in text.split(";\n") if e.strip()]


def keywords(elements):
    return [e.split(" ", 1)[0] for e in elements]


def figure(**kw):
    fig = plt.figure(figsize=(4, 2.25), **kw)
    return fig, fig.add_axes([0.1, 0.1, 0.8, 0.8])


def test_savefig_writes_a_whole_metafile_to_paths_and_file_objects():
    fig, ax = figure()
    ax.plot([0, 1, 2], [0, 1, 0], label="a")
    ax.legend()
    data = save(fig)
    assert check_metafile(data, "binary") > 20
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "plot.cgm")
        fig, ax = figure()
        ax.plot([0, 1, 2], [0, 1, 0])
        fig.savefig(path)  # the format from the extension
        plt.close(fig)
        assert check_metafile(path, "binary") > 10


def test_options_from_rcparams_and_metadata():
    with matplotlib.rc_context({"cgm.encoding": "cleartext", "cgm.vdc_type": "real", "cgm.profile": "full"}):
        fig, ax = figure()
        ax.plot([0, 1], [0, 1])
        text = save(fig).decode("latin-1")
    assert text.startswith("BEGMF") and "VDCTYPE REAL;" in text
    assert "VDCEXT 0.0 0.0 288.0 162.0;" in text.replace("288.00", "288.0").replace("162.00", "162.0")
    fig, ax = figure()
    data = save(fig, encoding="binary")
    assert data[:2] != b"BE"
    with pytest.raises(ValueError, match="unknown CGM metadata: colour"):
        save(figure()[0], colour="red")
    with pytest.raises(ValueError):
        save(figure()[0], version=5)
    with pytest.raises(ValueError):
        plt.rcParams["cgm.encoding"] = "ebcdic"


def test_the_metafile_declares_its_version_fonts_and_picture():
    els = lines(figure()[0], Title="my plot", version=1, profile="full")
    assert els[0] == 'BEGMF "my plot"'
    assert els[1] == "MFVERSION 1"
    assert 'MFELEMLIST "DRAWINGSET"' in els
    assert any(e.startswith('FONTLIST "Helvetica" "Helvetica-Bold"') for e in els)
    body = keywords(els)
    assert body.index("BEGPIC") < body.index("VDCEXT") < body.index("BEGPICBODY") < body.index("ENDPIC")
    assert "VDCEXT 0 0 5760 3240" in els  # 1/20 point: 4 x 2.25 inches
    assert "COLRMODE DIRECT" in els and "LINEWIDTHMODE ABS" in els


def test_curves_are_bezier_from_version_3_and_flattened_below():
    def make():
        fig, ax = figure()
        ax.add_patch(Circle((0.5, 0.5), 0.3, fill=False))
        return fig

    v3 = keywords(lines(make(), version=3))
    v1 = keywords(lines(make(), version=1))
    assert "POLYBEZIER" in v3 and "LINEJOIN" in v3
    assert "POLYBEZIER" not in v1 and "LINEJOIN" not in v1
    assert v1.count("LINE") == v3.count("LINE") + 1  # the circle as a polyline
    binary = walk_binary(save(make(), version=1))
    assert (4, 26) not in binary


def test_fills_alpha_hatches_and_dashes():
    fig, ax = figure()
    ax.add_patch(Rectangle((0.1, 0.1), 0.2, 0.2, facecolor="red", alpha=0.5, edgecolor="none"))
    ax.add_patch(Rectangle((0.4, 0.1), 0.2, 0.2, facecolor="none", hatch="/", edgecolor="blue"))
    ax.add_patch(Rectangle((0.7, 0.1), 0.2, 0.2, facecolor="none", hatch="x", edgecolor="green"))
    for i, style in enumerate(["--", ":", "-."]):
        ax.plot([0, 1], [0.5 + 0.1 * i] * 2, linestyle=style, color="k", linewidth=2)
    els = lines(fig, profile="full")
    assert "FILLCOLR 255 128 128" in els  # red over white at alpha 0.5
    assert "INTSTYLE HATCH" in els
    hatches = [e for e in els if e.startswith("HATCHINDEX")]
    assert hatches == ["HATCHINDEX 3", "HATCHINDEX 6"]
    types = [e for e in els if e.startswith("LINETYPE")]
    assert types == ["LINETYPE 1", "LINETYPE 2", "LINETYPE 3", "LINETYPE 4", "LINETYPE 1"]  # ticks, lines, spines
    assert "LINEWIDTH 40" in els  # 2 points
    assert "EDGEVIS OFF" in els


def test_single_path_collections_are_drawn():
    # fill_between makes a one-path collection that matplotlib hands over as
    # one marker placed at an offset far outside the axes.
    fig, ax = figure()
    ax.fill_between([0, 1, 2], [1, 3, 2], color="tab:green")
    els = lines(fig, profile="full")
    assert "FILLCOLR 44 160 44" in els
    assert len([e for e in els if e.startswith("POLYGON ")]) == 3  # figure, axes, the fill


def test_clip_rectangles_follow_the_axes():
    fig, ax = figure()
    ax.plot([0, 1], [0, 1])
    els = lines(fig)
    assert "CLIPRECT 576 324 5184 2916" in els
    assert els.index("CLIP ON") > els.index("CLIPRECT 576 324 5184 2916")


def test_markers_become_polygons_at_each_point():
    fig, ax = figure()
    ax.plot([0.25, 0.5, 0.75], [0.5, 0.5, 0.5], "s", markersize=10, color="red", markeredgecolor="k")
    ax.set_xlim(0, 1)
    ax.set_ylim(0, 1)
    els = lines(fig, version=1)
    squares = [e for e in els if e.startswith("POLYGON ")][2:]
    assert len(squares) == 3
    first = [int(v) for v in squares[0].split()[1:]]
    xs, ys = first[0::2], first[1::2]
    assert max(xs) - min(xs) == 200 and max(ys) - min(ys) == 200  # 10 points


def test_text_font_height_orientation_and_alignment():
    fig = plt.figure(figsize=(4, 2.25))
    fig.text(0.5, 0.5, "Hello", ha="center", fontsize=10)
    fig.text(0.1, 0.1, "Up", rotation=90, fontweight="bold", fontfamily="serif", fontsize=10)
    fig.text(0.1, 0.9, "$x^2$")
    fig.text(0.5, 0.9, "\u03b1\u03b2")
    els = lines(fig, profile="full")
    texts = [e for e in els if e.startswith("TEXT ")]
    assert [t.split('"')[1] for t in texts] == ["Hello", "Up"]
    assert "TEXTALIGN CTR BASE 0.0 0.0" in els
    i = els.index(texts[1])
    before = els[:i]
    assert [e for e in before if e.startswith("CHARORI")][-1] == "CHARORI -1000 0 0 1000"
    assert [e for e in before if e.startswith("TEXTFONTINDEX")][-1] == "TEXTFONTINDEX 6"  # Times-Bold
    height = int([e for e in before if e.startswith("CHARHEIGHT")][-1].split()[1])
    assert 130 <= height <= 150  # the cap height of 10-point text, in 1/20 point
    # Mathtext and Greek text are drawn as filled outlines.
    assert len([e for e in els if e.startswith(("POLYGON", "POLYGONSET"))]) >= 3

    fig = plt.figure(figsize=(4, 2.25))
    fig.text(0.1, 0.1, "Up", rotation=90)
    els = lines(fig, profile="full", rotated_text="outline")
    assert not [e for e in els if e.startswith("TEXT ")]


def test_images_become_cell_arrays():
    rng = np.random.default_rng(3)
    fig, ax = figure()
    ax.imshow(rng.random((6, 9)), interpolation="none", cmap="viridis")
    ax.set_axis_off()
    els = lines(fig, profile="full")
    cells = [e for e in els if e.startswith("CELLARRAY")]
    assert len(cells) == 1
    values = cells[0].split()
    assert values[7:10] == ["9", "6", "255"]  # unsampled: one cell per data pixel
    assert len(values) == 1 + 6 + 3 + 9 * 6 * 3  # direct colour: three components a cell

    fig, ax = figure()
    ax.imshow(rng.random((6, 9)), interpolation="none", cmap="viridis")
    ax.set_axis_off()
    els = lines(fig, colour_mode="indexed")
    assert "COLRMODE INDEXED" in els and "MAXCOLRINDEX 255" in els
    cells = [e for e in els if e.startswith("CELLARRAY")][0].split()
    assert len(cells) == 1 + 6 + 3 + 9 * 6
    table = [e for e in els if e.startswith("COLRTABLE")]
    assert table[0] == "COLRTABLE 0 255 255 255 0 0 0"


def test_indexed_images_with_more_colours_than_room_are_reduced():
    rng = np.random.default_rng(4)
    fig, ax = figure()
    ax.imshow(rng.integers(0, 256, (40, 40, 3)).astype(np.uint8), interpolation="none")
    ax.set_axis_off()
    els = lines(fig, colour_mode="indexed")
    indices = [int(v) for v in [e for e in els if e.startswith("CELLARRAY")][0].split()[10:]]
    assert len(indices) == 1600 and max(indices) <= 255
    entries = sum((len(e.split()) - 2) // 3 for e in els if e.startswith("COLRTABLE"))
    assert entries <= 256


def test_usable_as_the_backend_module():
    code = ("import matplotlib; matplotlib.use('module://cgmwriter.backend_cgm');"
            "import matplotlib.pyplot as plt, io; plt.plot([0, 1]); b = io.BytesIO();"
            "plt.savefig(b, format='cgm'); fig = plt.gcf();"
            "print(type(fig.canvas).__name__, b.getvalue()[:2].hex())")
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    name, head = run.stdout.split()
    assert name == "FigureCanvasCGM" and int(head, 16) >> 5 == 1  # BEGMF
