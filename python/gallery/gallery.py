"""Renders seven typical matplotlib figures to CGM in both encodings, and
converts an SVG drawing.

    python3 python/gallery/gallery.py OUTDIR [--png] [--full]

For each figure NAME it writes NAME-binary.cgm and NAME-cleartext.cgm with
the backend's default options (the portable profile, which LibreOffice
draws as matplotlib does); --png adds matplotlib's own NAME.png, and --full
adds NAME-full.cgm, a binary file of the full profile (one element per
path, direct colour, rotated text as text) for strict readers. Six figures
are 16:9, the shape of LibreOffice's page; the seventh, 10 x 7 inches,
holds elements longer than a viewer without partitions reads. The SVG
drawing, an exploded view of a valve with its parts linked to a parts list
(python/tests/svg/exploded.svg), becomes exploded-view-svg.cgm (the
converter's portable profile, for LibreOffice) and exploded-view-webcgm.cgm
(WebCGM 2.1, its links hotspots).
"""

import os
import sys

import numpy as np

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import cgmwriter.matplotlib  # noqa: E402,F401  registers "cgm"

SIZE = (8, 4.5)


def line_plot():
    fig, ax = plt.subplots(figsize=SIZE)
    x = np.linspace(0, 4 * np.pi, 400)
    ax.plot(x, np.sin(x), label="sin x", lw=2)
    ax.plot(x, np.cos(x), "--", label="cos x")
    ax.plot(x, np.sin(x) * np.exp(-x / 6), ":", label="damped", color="tab:green")
    ax.plot(x[::25], np.cos(x[::25]) * 0.5, "-.o", label="sampled", ms=4)
    ax.set_xlabel("angle (rad)")
    ax.set_ylabel("value")
    ax.set_title("Line plot with legend and grid")
    ax.grid(True)
    ax.legend(loc="upper right")
    return fig


def scatter_plot():
    rng = np.random.default_rng(7)
    fig, ax = plt.subplots(figsize=SIZE)
    for marker, colour in zip("os^vD", ["tab:blue", "tab:orange", "tab:green", "tab:red", "tab:purple"]):
        pts = rng.normal(size=(30, 2)) + rng.uniform(-3, 3, size=2)
        ax.scatter(pts[:, 0], pts[:, 1], marker=marker, color=colour, edgecolor="k", s=40, label=marker)
    pts = rng.normal(size=(40, 2))
    ax.scatter(pts[:, 0] + 4, pts[:, 1], marker="x", color="k", label="x")
    ax.scatter(pts[:, 0] - 4, pts[:, 1], marker="+", color="tab:brown", s=80, label="+")
    ax.set_title("Scatter with markers")
    ax.legend(ncol=7, loc="lower center", fontsize=8)
    return fig


def bar_chart():
    fig, ax = plt.subplots(figsize=SIZE)
    groups = ["north", "east", "south", "west"]
    x = np.arange(len(groups))
    a, b = [20, 34, 30, 35], [25, 32, 34, 20]
    ax.bar(x - 0.2, a, 0.4, label="2025", yerr=[2, 3, 4, 1], capsize=4)
    ax.bar(x + 0.2, b, 0.4, label="2026", hatch="//", color="white", edgecolor="tab:red")
    ax.set_xticks(x, groups)
    ax.set_ylabel("sales")
    ax.set_title("Bar chart")
    ax.legend()
    for xi, v in zip(x - 0.2, a):
        ax.text(xi, v + 3, str(v), ha="center", fontsize=8)
    return fig


def contour_plot():
    fig, ax = plt.subplots(figsize=SIZE)
    x, y = np.meshgrid(np.linspace(-3, 3, 120), np.linspace(-2, 2, 80))
    z = np.exp(-x ** 2 - y ** 2) - 0.7 * np.exp(-(x - 1.5) ** 2 - (y - 0.5) ** 2 * 2)
    filled = ax.contourf(x, y, z, levels=12, cmap="viridis")
    lines = ax.contour(x, y, z, levels=12, colors="k", linewidths=0.6)
    ax.clabel(lines, fontsize=7)
    fig.colorbar(filled, ax=ax, label="height")
    ax.set_title("Filled contours")
    return fig


def image_plot():
    fig, ax = plt.subplots(figsize=SIZE)
    y, x = np.mgrid[0:60, 0:100]
    z = np.sin(x / 8.0) * np.cos(y / 6.0) + x / 100.0
    im = ax.imshow(z, cmap="plasma", origin="lower", extent=(0, 10, 0, 6), interpolation="none")
    fig.colorbar(im, ax=ax, label="intensity")
    ax.set_title("Image with a colour bar")
    return fig


def rotated_text_subplots():
    fig, axes = plt.subplots(1, 3, figsize=SIZE)
    months = ["January", "February", "March", "April", "May"]
    axes[0].plot(range(5), [3, 1, 4, 1, 5], marker="o")
    axes[0].set_xticks(range(5), months, rotation=45, ha="right")
    axes[0].set_title("rotated ticks")
    for angle in range(0, 360, 45):
        axes[1].text(0.5, 0.5, "   %d\u00b0" % angle, rotation=angle, rotation_mode="anchor",
                     ha="left", va="center", fontsize=9)
    axes[1].set_title("angles")
    axes[1].set_axis_off()
    axes[2].fill_between(range(5), [1, 3, 2, 4, 3], alpha=0.4, color="tab:green")
    axes[2].annotate("peak", xy=(3, 4), xytext=(0.5, 3.5), arrowprops=dict(arrowstyle="->"))
    axes[2].set_ylabel("level", rotation=90)
    axes[2].set_title("annotation", fontstyle="italic", fontweight="bold")
    fig.suptitle("Subplots and rotated text", fontsize=14, fontfamily="serif")
    fig.tight_layout()
    return fig


def large_data():
    """10 x 7 inches: a 20,000-point line and fill, a 300 x 200 image with its
    colour bar, and a title above them: each of the three longer than one
    element of 32767 bytes."""
    rng = np.random.default_rng(11)
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(10, 7), height_ratios=[1, 1.3])
    x = np.linspace(0, 20, 20_000)
    y = np.sin(x) + 0.3 * np.sin(5 * x) + rng.normal(scale=0.01, size=x.size)
    top.fill_between(x, y, -1.6, color="tab:blue", alpha=0.25)
    top.plot(x, y, lw=1.2, color="tab:blue")
    top.set_ylim(-1.6, 1.6)
    top.set_title("20,000 points")
    yy, xx = np.mgrid[0:200, 0:300]
    z = np.sin(xx / 23.0) * np.cos(yy / 17.0) + rng.normal(scale=0.08, size=xx.shape)
    im = bottom.imshow(z, cmap="viridis", interpolation="none", aspect="auto")
    fig.colorbar(im, ax=bottom, label="value")
    bottom.set_title("300 x 200 cells")
    fig.suptitle("Large data on a 10 x 7 inch figure", fontsize=14)
    fig.tight_layout()
    return fig


FIGURES = [line_plot, scatter_plot, bar_chart, contour_plot, image_plot, rotated_text_subplots, large_data]


def render(outdir, png=False, full=False, png_dpi=100):
    """Writes every figure; returns the paths of the metafiles written."""
    os.makedirs(outdir, exist_ok=True)
    written = []
    for make in FIGURES:
        name = make.__name__.replace("_", "-")
        fig = make()
        for encoding in ("binary", "cleartext"):
            path = os.path.join(outdir, "%s-%s.cgm" % (name, encoding))
            fig.savefig(path, metadata={"encoding": encoding, "Title": name})
            written.append(path)
        if full:
            path = os.path.join(outdir, "%s-full.cgm" % name)
            fig.savefig(path, metadata={"profile": "full", "Title": name})
            written.append(path)
        if png:
            fig.savefig(os.path.join(outdir, name + ".png"), dpi=png_dpi)
        plt.close(fig)
    return written


SVG_DRAWING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "svg", "exploded.svg")


def render_svg(outdir):
    """Converts the SVG drawing in two profiles; returns the paths written."""
    from cgmwriter import svg
    os.makedirs(outdir, exist_ok=True)
    written = []
    for profile, name in (("portable", "exploded-view-svg"), ("webcgm-2.1", "exploded-view-webcgm")):
        path = os.path.join(outdir, name + ".cgm")
        svg.convert(SVG_DRAWING, path, profile=profile, name=name)
        written.append(path)
    return written


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for p in render(sys.argv[1], png="--png" in sys.argv, full="--full" in sys.argv) + render_svg(sys.argv[1]):
        print(p)
