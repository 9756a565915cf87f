"""A matplotlib backend that writes Computer Graphics Metafiles.

    import cgmwriter.matplotlib            # registers the "cgm" format
    fig.savefig("plot.cgm")                # portable: opens in LibreOffice
    fig.savefig("plot.cgm", metadata={"profile": "full"})
    fig.savefig("plot.cgm", metadata={"encoding": "cleartext", "version": 1})

or ``matplotlib.use("module://cgmwriter.backend_cgm")``.

Options, from savefig's ``metadata`` (first) or rcParams (``cgm.profile``
and so on, registered when this module is imported):

- profile: "portable" (default) or "full".

  "portable" writes what LibreOffice 7.4's CGM import (the viewer most users
  open a metafile with) draws as matplotlib does, within the standard, so
  strict readers read it the same:

  * indexed colour, a colour table of at most 256 entries; images are
    indexed cell arrays whose colours come from the image (exact while the
    table has room for them, else the nearest of a table built from the
    image by median cut);
  * no element longer than 32767 parameter bytes (the viewer cannot read
    partitions): long strokes become consecutive polylines (or polybeziers)
    that share their end points, images bands of rows (and columns) each
    its own cell array, large fills pieces cut along x or y that overlap by
    half a point, so no seam shows; a piece still too long after 24 cuts
    (thousands of vertices within a point or two) is written whole;
  * horizontal text as TEXT centred on the middle of matplotlib's layout of
    it, its cap line where matplotlib draws it for both kinds of reader.
    The viewer ignores TEXT ALIGNMENT: it centres a string on its point
    and, for TOP, CAP and CONTINUOUS alike, hangs it from the point (3.52
    points of its page, then its font's ascent above the capitals). So the
    point lies that far above matplotlib's cap line, and a continuous
    vertical alignment, computed for each font and height, puts the cap
    line as far below the point for a reader that honours it: by ISO/IEC
    8632-1 the point is that fraction of the way from the bottom line of
    the text extent (0) to its top line (1), the font's descender and
    ascender lines in Adobe's metrics of the font named, which matplotlib
    ships (for text of ordinary sizes the value is above 1: the point is
    above the top line). The
    character height makes the viewer's capitals matplotlib's (it draws a
    font 1.648 times the height: Helvetica's capitals 1.20 times it,
    Times' 1.09, Courier's 0.93); a reader that draws capitals the height
    draws Helvetica a sixth smaller, its cap line in the same place.
    Strings of 128 bytes or more (which the viewer refuses) are cut into
    pieces, each placed from the width of what precedes it;
  * rotated text as filled outlines from matplotlib's text paths (the viewer
    refuses a whole file with a CHARACTER ORIENTATION whose base vector is
    not along +x);
  * the VDC extent padded to 16:9, the shape of the viewer's page (it cuts
    off whatever a taller extent holds below the page), the figure centred;
  * the figure's face colour as BACKGROUND COLOUR when it is a grey, else as
    a filled rectangle over the extent (the viewer draws a background's blue
    from its red component).

  "full" writes each path as one element (long ones in partitions), direct
  colour, rotated text as TEXT with CHARACTER ORIENTATION, text aligned at
  its anchor, and the extent of the figure alone: for strict readers.

- encoding: "binary" (default) or "cleartext".
- version: the highest CGM version the file may use (default 3). From 3 on,
  Bezier segments of strokes are written as POLYBEZIER and line joins as
  LINEJOIN; below 3 curves are flattened to polylines.
- vdc_type: "integer" (default; VDC units of 1/20 point, fewer for figures
  larger than 22 inches) or "real" (VDC units of one point).
- colour_mode: "auto" (default: indexed in the portable profile, direct in
  the full one), "direct" (every colour exact, images as direct-colour cell
  arrays, which LibreOffice does not draw) or "indexed" (a colour table of
  at most 256 entries, grown as colours appear).
- rotated_text: "auto" (default: outline in the portable profile, text in
  the full one), "text" or "outline".
- Title: the metafile's name (BEGMF) and description.

Limits, as CGM of these versions has no way to say more:
- Alpha is not kept: colours are blended with white by their alpha, and
  fully transparent ones are not drawn. Gradients and Gouraud shading are
  not supported (shading falls back to matplotlib's default, flat quads).
- Clip paths are reduced to their bounding rectangle (CLIP RECTANGLE).
- Dash patterns map to the nearest standard line type (dash, dot,
  dash-dot, dash-dot-dot); their lengths are the viewer's.
- Hatches map to the six standard hatch styles ("-", "|", "/", "\\\\", "+",
  "x"; "o", "O", ".", "*" become crossed hatch); spacing is the viewer's.
- Line caps are not written: the library's C API has no form of LINE CAP
  with its two indicators. Joins are written from version 3.
- Text is written as TEXT in Latin-1 (U+2212 minus as "-") with a font from
  a list of 12 standard names (Helvetica, Times, Courier; bold, italic);
  mathtext and text with characters outside Latin-1 are drawn as filled
  outlines. Glyph shapes and widths are the viewer's.
"""

import math
import os

import numpy as np

import matplotlib as mpl
from matplotlib import font_manager, ft2font, rcsetup
from matplotlib._api import check_in_list
from matplotlib.backend_bases import (FigureCanvasBase, FigureManagerBase, GraphicsContextBase, RendererBase,
                                      _Backend)
from matplotlib.backends.backend_mixed import MixedModeRenderer
from matplotlib.path import Path

import cgmwriter

from ._portable import (hanging_alignment, FONTS as _FONTS, ELEMENT_LIMIT as _ELEMENT_LIMIT,
                        PAGE_ASPECT as _PAGE_ASPECT, PAGE_WIDTH as _PAGE_WIDTH, VIEWER_SPACING as _VIEWER_SPACING,
                        VIEWER_EM as _VIEWER_EM, VIEWER_FONTS as _VIEWER_FONTS, AFM_NAMES as _AFM_NAMES,
                        OVERLAP as _OVERLAP, blend as _blend, chunks as _chunks, fill_pieces as _fill_pieces,
                        Palette as _Palette, text_pieces as _text_pieces)

__all__ = ["FigureCanvasCGM", "RendererCGM", "FigureCanvas", "FigureManager"]

_OPTIONS = {
    "profile": ("portable", ["portable", "full"]),
    "encoding": ("binary", ["binary", "cleartext"]),
    "version": (3, [1, 2, 3, 4]),
    "vdc_type": ("integer", ["integer", "real"]),
    "colour_mode": ("auto", ["auto", "direct", "indexed"]),
    "rotated_text": ("auto", ["auto", "text", "outline"]),
}

# What "auto" stands for in each profile.
_PROFILE_DEFAULTS = {
    "portable": {"colour_mode": "indexed", "rotated_text": "outline"},
    "full": {"colour_mode": "direct", "rotated_text": "text"},
}


def _register_rcparams():
    for key, (default, choices) in _OPTIONS.items():
        name = "cgm." + key
        if name in rcsetup._validators:
            continue
        if isinstance(default, int):
            rcsetup._validators[name] = lambda v, c=choices: check_in_list(c, version=int(v)) or int(v)
        else:
            rcsetup._validators[name] = rcsetup.ValidateInStrings(name, choices, ignorecase=True)
        dict.__setitem__(mpl.rcParams, name, default)
        dict.__setitem__(mpl.rcParamsDefault, name, default)


_register_rcparams()

# matplotlib's hatch letters and the standard hatch styles.
_HATCH = {"-": 1, "|": 2, "/": 3, "\\": 4, "+": 5, "x": 6, "X": 6}

_E = cgmwriter.Element


def _line_type(dashes):
    """The standard line type closest to a dash list (in points)."""
    if not dashes:
        return 1
    if len(dashes) >= 6:
        return 5
    if len(dashes) >= 4:
        return 4
    return 3 if dashes[0] <= dashes[1] else 2


class RendererCGM(RendererBase):
    """Turns matplotlib's drawing calls into CGM elements, one picture per
    figure, coordinates in points from the lower left."""

    def __init__(self, width, height, mf, options, image_dpi=72):
        super().__init__()
        self.width, self.height = width, height
        self.mf = mf
        self.image_dpi = image_dpi
        self.portable = options["profile"] == "portable"
        self.version = int(options["version"])
        self.real_vdc = options["vdc_type"] == "real"
        self.indexed = options["colour_mode"] == "indexed"
        self.outline_rotated = options["rotated_text"] == "outline"
        # The portable extent is padded to the page's shape, the figure in
        # its middle.
        self.pad = (0.0, 0.0)
        if self.portable:
            w, h = max(width, 1.0), max(height, 1.0)
            wide, tall = h * _PAGE_ASPECT - w, w / _PAGE_ASPECT - h
            self.pad = (wide / 2 if wide > 1e-6 * w else 0.0, tall / 2 if tall > 1e-6 * h else 0.0)
        reach = max(width + self.pad[0], height + self.pad[1], 1.0)
        # Integer VDCs of 16 bits: 1/20 point, or coarser to fit 32767.
        self.scale = 1.0 if self.real_vdc else min(20.0, 32000.0 / reach)
        # Parameter bytes of a point: 16-bit integers or 32-bit fixed reals.
        self.point_bytes = 8 if self.real_vdc else 4
        self._state = {}
        self._palette = _Palette(mf) if self.indexed else None

    # ---- what matplotlib asks of a renderer
    def flipy(self):
        return False

    def get_canvas_width_height(self):
        return self.width, self.height

    def get_image_magnification(self):
        # Resampled images come at the figure's dpi, as in matplotlib's PNG.
        return self.image_dpi / 72.0

    def option_scale_image(self):
        # Images drawn with interpolation "none" arrive unsampled: one cell
        # per data pixel.
        return True

    def option_image_nocomposite(self):
        return not mpl.rcParams["image.composite_image"]

    # ---- attribute state: each element is written only when it changes
    def _set(self, key, value, write):
        if self._state.get(key) != value:
            write(value)
            self._state[key] = value

    def _colour(self, element, rgb):
        if self._palette:
            index = self._palette.lookup(rgb)
            self._set(element, index, lambda v: self.mf.colour(element, int(v)))
        else:
            self._set(element, rgb, lambda v: self.mf.colour(element, v))

    def _vdc(self, value):
        return value * self.scale if self.real_vdc else int(round(value * self.scale))

    def extent(self):
        """The VDC extent: the figure, padded in the portable profile."""
        (px, py), w, h = self.pad, self.width, self.height
        return (self._vdc(0.0 - px), self._vdc(0.0 - py)), (self._vdc(w + px), self._vdc(h + py))

    def _most(self, fixed, each):
        """How many items of `each` bytes fit in one element beside `fixed`
        bytes; no limit in the full profile."""
        if not self.portable:
            return 1 << 62
        return max((_ELEMENT_LIMIT - fixed) // each, 1)

    def _clip(self, gc):
        box = gc.get_clip_rectangle()
        clip_path, clip_trans = gc.get_clip_path()
        if clip_path is not None:
            ext = clip_path.get_extents(clip_trans)
            box = ext if box is None else type(ext).intersection(box, ext)
            if box is None:  # the two do not meet: nothing shows
                return False
        if box is None:
            self._set("clip", None, lambda v: self.mf.off_on(_E.CLIP, False))
            return True
        x0, y0, x1, y1 = (self._vdc(v) for v in box.extents)
        rect = ((x0, y0), (x1, y1))
        self._set("cliprect", rect, lambda v: self.mf.clip_rectangle(*v))
        self._set("clip", True, lambda v: self.mf.off_on(_E.CLIP, True))
        return True

    def _stroke_alpha(self, gc):
        return gc.get_alpha() if gc.get_forced_alpha() else gc.get_rgb()[3]

    def _line_attributes(self, gc):
        self._colour(_E.LINECOLR, _blend(gc.get_rgb(), self._stroke_alpha(gc)))
        self._set("linewidth", self._vdc(gc.get_linewidth()), lambda v: self.mf.width(_E.LINEWIDTH, v))
        self._set("linetype", _line_type(gc.get_dashes()[1]), lambda v: self.mf.integer(_E.LINETYPE, v))
        if self.version >= 3:
            join = {"miter": 2, "round": 3, "bevel": 4}[gc.get_joinstyle()]
            self._set("linejoin", join, lambda v: self.mf.integer(_E.LINEJOIN, v))

    def _fill_attributes(self, rgb, style, hatch=None):
        self._set("intstyle", style, self.mf.interior_style)
        if hatch is not None:
            self._set("hatch", hatch, lambda v: self.mf.integer(_E.HATCHINDEX, v))
        self._colour(_E.FILLCOLR, rgb)
        self._set("edgevis", False, lambda v: self.mf.off_on(_E.EDGEVIS, v))

    # ---- geometry
    def _subpaths(self, vertices, codes):
        """(points, closed, has_curves, codes) for each subpath of a cleaned path."""
        keep = codes != Path.STOP
        vertices, codes = vertices[keep], codes[keep]
        if len(codes) == 0:
            return
        starts = np.flatnonzero(codes == Path.MOVETO)
        if len(starts) == 0 or starts[0] != 0:
            starts = np.concatenate([[0], starts])
        ends = np.append(starts[1:], len(codes))
        for s, e in zip(starts, ends):
            c = codes[s:e]
            if len(c) == 0:
                continue
            closed = c[-1] == Path.CLOSEPOLY
            v = vertices[s:e - 1] if closed else vertices[s:e]
            c = c[:-1] if closed else c
            if len(v):
                yield v, closed, bool(((c == Path.CURVE3) | (c == Path.CURVE4)).any()), c

    def _bezier(self, v, codes, closed):
        """The points of a continuous POLYBEZIER for a subpath: the start, then
        three points per segment (lines and quadratics made cubic)."""
        out = [v[0]]
        cur, i, n = v[0], 1, len(v)
        while i < n:
            code = codes[i]
            if code == Path.CURVE4:
                c1, c2, p = v[i], v[i + 1], v[i + 2]
                i += 3
            elif code == Path.CURVE3:
                q, p = v[i], v[i + 1]
                c1, c2 = cur + 2.0 / 3.0 * (q - cur), p + 2.0 / 3.0 * (q - p)
                i += 2
            else:
                p = v[i]
                c1, c2 = cur + (p - cur) / 3.0, cur + 2.0 * (p - cur) / 3.0
                i += 1
            out += [c1, c2, p]
            cur = p
        if closed and not np.array_equal(cur, v[0]):
            p = v[0]
            out += [cur + (p - cur) / 3.0, cur + 2.0 * (p - cur) / 3.0, p]
        return np.array(out)

    def _fill(self, polys, rgb, style=1, hatch=None):
        """Fills the polygons as POLYGON or POLYGON SET elements, edges hidden;
        in the portable profile cut into pieces that each fit one element."""
        polys = [np.asarray(p, dtype=float) for p in polys if len(p) >= 3]
        if not polys:
            return
        self._fill_attributes(rgb, style, hatch)
        if len(polys) == 1 and len(polys[0]) <= self._most(0, self.point_bytes):
            self.mf.polygon(polys[0] * self.scale)
            return
        most = self._most(0, self.point_bytes + 2)  # a vertex of a set carries its edge flag
        pieces = _fill_pieces(polys, most, _OVERLAP) if self.portable else [polys]
        for rings in pieces:
            if len(rings) == 1:
                self.mf.polygon(rings[0] * self.scale)
                continue
            points = np.concatenate(rings) * self.scale
            edges = np.ones(len(points), dtype=np.int32)
            ends = np.cumsum([len(p) for p in rings]) - 1
            edges[ends] = 3  # each subpath closes visibly; its edges are not drawn anyway
            self.mf.polygon_set(points, edges)

    def _stroke(self, subpaths):
        for v, closed, curves, codes in subpaths:
            if curves and self.version >= 3:
                pts = self._bezier(v, codes, closed) * self.scale
                segments = self._most(2, 3 * self.point_bytes)  # after the continuity flag
                for a, b in _chunks(len(pts), 3 * segments + 1, 3 * segments):
                    self.mf.poly_bezier(pts[a:b], continuity="continuous")
            elif len(v) >= 2 or closed:
                pts = np.concatenate([v, v[:1]]) if closed else v
                if len(pts) >= 2:
                    most = max(self._most(0, self.point_bytes), 2)
                    for a, b in _chunks(len(pts), most, most - 1):
                        self.mf.line(pts[a:b] * self.scale)

    def draw_path(self, gc, path, transform, rgbFace=None):
        if not self._clip(gc):
            return
        hatch = gc.get_hatch()
        fill_alpha = 0.0
        if rgbFace is not None:
            fill_alpha = gc.get_alpha() if gc.get_forced_alpha() or len(rgbFace) < 4 else rgbFace[3]
        filled = fill_alpha > 0 or hatch is not None
        if filled:
            flat = path.cleaned(transform, remove_nans=True, curves=False)
            polys = [v for v, _, _, _ in self._subpaths(flat.vertices, flat.codes)]
            if fill_alpha > 0:
                self._fill(polys, _blend(rgbFace, fill_alpha))
            if hatch is not None:
                style = _HATCH.get(hatch[0], 6)
                self._fill(polys, _blend(gc.get_hatch_color(), 1.0), style=3, hatch=style)
        if gc.get_linewidth() > 0 and self._stroke_alpha(gc) > 0:
            clip = None
            if not filled and gc.get_clip_rectangle() is not None:
                clip = gc.get_clip_rectangle().extents
            simplify = path.should_simplify and not filled
            cleaned = path.cleaned(transform, remove_nans=True, clip=clip, simplify=simplify,
                                   curves=self.version >= 3, sketch=gc.get_sketch_params())
            self._line_attributes(gc)
            self._stroke(self._subpaths(cleaned.vertices, cleaned.codes))

    def draw_markers(self, gc, marker_path, marker_trans, path, trans, rgbFace=None):
        if not self._clip(gc):
            return
        flat = marker_path.cleaned(marker_trans, curves=False)
        shape = list(self._subpaths(flat.vertices, flat.codes))
        curved = marker_path.cleaned(marker_trans, curves=self.version >= 3)
        outline = list(self._subpaths(curved.vertices, curved.codes))
        where = path.cleaned(trans, remove_nans=True)
        positions = where.vertices[(where.codes != Path.STOP) & (where.codes != Path.CLOSEPOLY)]
        box = gc.get_clip_rectangle()
        if box is not None and len(flat.vertices):
            # Leave out markers wholly outside the clip rectangle; the
            # "marker" may be a whole polygon placed at one offset.
            lo, hi = flat.vertices.min(axis=0), flat.vertices.max(axis=0)
            x0, y0, x1, y1 = box.extents
            inside = ((positions[:, 0] + hi[0] >= x0) & (positions[:, 0] + lo[0] <= x1)
                      & (positions[:, 1] + hi[1] >= y0) & (positions[:, 1] + lo[1] <= y1))
            positions = positions[inside]
        fill_alpha = 0.0
        if rgbFace is not None:
            fill_alpha = gc.get_alpha() if gc.get_forced_alpha() or len(rgbFace) < 4 else rgbFace[3]
        stroke = gc.get_linewidth() > 0 and self._stroke_alpha(gc) > 0
        for x, y in positions:
            at = np.array([x, y])
            if fill_alpha > 0:
                self._fill([v + at for v, _, _, _ in shape], _blend(rgbFace, fill_alpha))
            if stroke:
                self._line_attributes(gc)
                self._stroke([(v + at, c, k, codes) for v, c, k, codes in outline])

    def draw_image(self, gc, x, y, im, transform=None):
        h, w = im.shape[:2]
        if w == 0 or h == 0 or not self._clip(gc):
            return
        # matplotlib's first image row is the bottom one. It becomes the first
        # cell row: from P along R, rows advancing towards Q.
        at = np.array([x, y], dtype=float)
        if transform is not None:
            # An unsampled image: the affine transform takes the unit square,
            # row 0 along its bottom, to the image's place.
            tr = transform.frozen()
            p, r, q = (at + tr.transform(c) for c in ((0, 0), (1, 0), (1, 1)))
        else:
            w_pt, h_pt = 72.0 * w / self.image_dpi, 72.0 * h / self.image_dpi
            p, r, q = at, at + [w_pt, 0.0], at + [w_pt, h_pt]
        alpha = im[..., 3:4].astype(np.float32) / 255.0
        if gc.get_alpha() is not None:
            alpha = alpha * gc.get_alpha()
        rgb = np.rint(im[..., :3] * alpha + 255.0 * (1.0 - alpha)).astype(np.int32)
        cells = self._palette.image(rgb) if self._palette else rgb
        # The same cells from the lower left corner, rows going up and columns
        # to the right: LibreOffice misplaces the second and later of cell
        # arrays whose rows go down.
        if (q - r)[1] < 0:
            cells, p, r, q = cells[::-1], p + (q - r), q, r
        if (r - p)[0] < 0:
            cells, p, r, q = cells[:, ::-1], r, p, q - (r - p)
        # Bands of rows (and, for rows too long, of columns) that each fit one
        # element: the corners, counts, precision and mode take 8 bytes and
        # three points; a row is padded to 16 bits.
        cell = 1 if cells.ndim == 2 else 3
        room = self._most(3 * self.point_bytes + 8, 1)
        cols = min(w, (room - 1) // cell)
        rows = min(h, max(room // ((cols * cell + 1) // 2 * 2), 1))
        corner = lambda u, v: (p + u * (r - p) + v * (q - r)) * self.scale  # noqa: E731
        for r0 in range(0, h, rows):
            r1 = min(r0 + rows, h)
            for c0 in range(0, w, cols):
                c1 = min(c0 + cols, w)
                u0, u1, v0, v1 = c0 / w, c1 / w, r0 / h, r1 / h
                self.mf.cell_array(corner(u0, v0), corner(u1, v1), corner(u1, v0), cells[r0:r1, c0:c1],
                                   precision=8)

    def draw_text(self, gc, x, y, s, prop, angle, ismath=False, mtext=None):
        text = s.replace("\u2212", "-")
        as_path = bool(ismath) or (angle % 360 != 0 and self.outline_rotated)
        try:
            text.encode("latin-1")
        except UnicodeEncodeError:
            as_path = True
        if as_path:
            # The base class fills the glyph outlines through draw_path.
            return self._draw_text_as_path(gc, x, y, s, prop, angle, ismath)
        if not self._clip(gc):
            return
        family = font_manager.findfont(prop)
        name = font_manager.get_font(family).family_name.lower()
        base = 8 if "mono" in name or "courier" in name else 4 if "serif" in name and "sans" not in name else 0
        bold = prop.get_weight() in ("bold", "heavy", "black", "extra bold", "demibold", "semibold") or (
            isinstance(prop.get_weight(), int) and prop.get_weight() >= 600)
        italic = prop.get_style() in ("italic", "oblique")
        font = base + (1 if bold else 0) + (2 if italic else 0)  # in _FONTS
        self._set("font", 1 + font, lambda v: self.mf.integer(_E.TEXTFONTINDEX, v))
        self._colour(_E.TEXTCOLR, _blend(gc.get_rgb(), self._stroke_alpha(gc)))
        cap = prop.get_size_in_points() * _cap_height(family)
        placed = self.portable and angle % 360 == 0
        # Portable: the height that gives LibreOffice's capitals matplotlib's.
        height = cap / (_VIEWER_EM * _VIEWER_FONTS[font][0]) if placed else cap
        self._set("charheight", self._vdc(height), self.mf.char_height)
        a = math.radians(angle)
        n = 1000.0 if self.real_vdc else 1000
        ori = ((-math.sin(a) * n, math.cos(a) * n), (math.cos(a) * n, math.sin(a) * n))
        if not self.real_vdc:
            ori = tuple(tuple(int(round(c)) for c in v) for v in ori)
        self._set("charori", ori, lambda v: self.mf.orientation(_E.CHARORI, *v))
        if placed:
            self._placed_text(x, y, text, prop, cap, self._vdc(height) / self.scale, font)
            return
        horizontal = 1
        if mtext is not None and (angle == 0 or mtext.get_rotation_mode() == "anchor"):
            # Anchor at the text's own position, aligned as asked, moved
            # along the up direction to matplotlib's baseline.
            ax, ay = mtext.get_transform().transform(mtext.get_unitless_position())
            up = np.array([-math.sin(math.radians(angle)), math.cos(math.radians(angle))])
            off = np.dot(up, [x - ax, y - ay])
            x, y = ax + off * up[0], ay + off * up[1]
            horizontal = {"left": 1, "center": 2, "right": 3}[mtext.get_ha()]
        self._set("textalign", (horizontal, "base"), lambda v: self.mf.text_align(*v))
        self.mf.text((self._vdc(x), self._vdc(y)), text)

    def _placed_text(self, x, y, text, prop, cap, height, font):
        """Horizontal text from its baseline's left end (x, y), as matplotlib
        laid it out, `height` the character height written. Each piece of at
        most 127 bytes is centred on its middle, the point above matplotlib's
        cap line by as much as LibreOffice, which ignores the alignment,
        hangs the cap line below it; the continuous vertical alignment puts
        a reader's cap line, from the font's metrics, as far below it."""
        cap_em, ascent_em = _VIEWER_FONTS[font]
        page = _PAGE_WIDTH / (self.width + 2 * self.pad[0])  # page points a figure point
        drop = _VIEWER_SPACING / page + _VIEWER_EM * (ascent_em - cap_em) * height
        self._set("textalign", _hanging_alignment(font, height, drop),
                  lambda v: self.mf.text_align("centre", "continuous", 0.0, v))
        start = 0
        for piece in _text_pieces(text):
            left = self.get_text_width_height_descent(text[:start], prop, False)[0] if start else 0.0
            width = self.get_text_width_height_descent(piece, prop, False)[0]
            start += len(piece)
            self.mf.text((self._vdc(x + left + width / 2.0), self._vdc(y + cap + drop)), piece)

    def new_gc(self):
        return GraphicsContextBase()


_CAP_HEIGHTS = {}


def _cap_height(font_file):
    """Cap height per point of font size: the height CGM text is given in,
    the top of the font's "H" (matplotlib does not read the OS/2 table's
    cap height)."""
    h = _CAP_HEIGHTS.get(font_file)
    if h is None:
        h = 0.72
        try:
            font = font_manager.get_font(font_file)
            flags = getattr(getattr(ft2font, "LoadFlags", None), "NO_SCALE", None)
            glyph = font.load_char(ord("H"), flags=ft2font.LOAD_NO_SCALE if flags is None else flags)
            if glyph.horiBearingY > 0:
                h = glyph.horiBearingY / font.units_per_EM
        except Exception:
            pass
        _CAP_HEIGHTS[font_file] = h
    return h


_STANDARD_METRICS = {}


def _standard_metrics(font):
    """(ascender, descender, cap height) in em of a font of _FONTS, from its
    Adobe font metrics: the top line, bottom line and cap line of text
    extents for a reader that honours TEXT ALIGNMENT."""
    metrics = _STANDARD_METRICS.get(font)
    if metrics is None:
        found = {}
        path = os.path.join(mpl.get_data_path(), "fonts", "pdfcorefonts", _AFM_NAMES[font] + ".afm")
        try:
            with open(path, "rb") as f:
                for line in f:
                    key, _, value = line.decode("latin-1").strip().partition(" ")
                    if key == "StartCharMetrics":
                        break
                    if key in ("Ascender", "Descender", "CapHeight"):
                        found[key] = float(value)
        except (OSError, ValueError):
            pass
        a, d, c = (found.get(k, 0.0) / 1000.0 for k in ("Ascender", "Descender", "CapHeight"))
        if not (c > 0 and a >= c and -d > 0 and a - d < 4):
            a, d, c = 0.718, -0.207, 0.718  # Helvetica's
        metrics = _STANDARD_METRICS[font] = (a, -d, c)
    return metrics


def _hanging_alignment(font, height, drop):
    """The continuous vertical alignment that puts the cap line of text
    `height` high `drop` below its point, from Adobe's metrics of the font."""
    return hanging_alignment(_standard_metrics(font), height, drop)


def _options(metadata):
    options = {}
    metadata = dict(metadata or {})
    for key, (default, choices) in _OPTIONS.items():
        value = metadata.pop(key, None)
        if value is None:
            value = mpl.rcParams.get("cgm." + key, default)
        value = int(value) if key == "version" else str(value).lower().replace("-", "").replace(" ", "")
        check_in_list(choices, **{key: value})
        options[key] = value
    for key, value in _PROFILE_DEFAULTS[options["profile"]].items():
        if options[key] == "auto":
            options[key] = value
    options["title"] = str(metadata.pop("Title", "matplotlib figure"))
    if metadata:
        raise ValueError("unknown CGM metadata: %s (known: %s, Title)" % (", ".join(metadata), ", ".join(_OPTIONS)))
    return options


class FigureCanvasCGM(FigureCanvasBase):
    filetypes = {"cgm": "Computer Graphics Metafile"}
    fixed_dpi = 72

    def get_default_filetype(self):
        return "cgm"

    def print_cgm(self, filename, *, metadata=None, bbox_inches_restore=None, **kwargs):
        """Writes the figure as one picture of a metafile. `metadata` takes the
        options described in this module's documentation."""
        options = _options(metadata)
        dpi = self.figure.dpi
        self.figure.dpi = 72
        width, height = self.figure.get_size_inches()
        w, h = width * 72, height * 72
        face = self.figure.patch.get_facecolor()
        with cgmwriter.Metafile(filename, encoding=options["encoding"], text_encoding="latin-1") as mf:
            renderer = RendererCGM(w, h, mf, options, image_dpi=dpi)
            _begin(mf, options, renderer, _blend(face, face[3]))
            mixed = MixedModeRenderer(self.figure, width, height, dpi, renderer,
                                      bbox_inches_restore=bbox_inches_restore)
            self.figure.draw(mixed)
            mf.end_picture()
            mf.end_metafile()

    def draw(self):
        self.figure.draw_without_rendering()
        return super().draw()


def _begin(mf, options, renderer, face):
    version = options["version"]
    mf.begin_metafile(options["title"][:120])
    mf.metafile_version(version)
    mf.string(_E.MFDESC, "%s; matplotlib %s; cgmwriter %s" % (options["title"], mpl.__version__,
                                                               cgmwriter.version()))
    if options["vdc_type"] == "real":
        mf.vdc_type("real")
    elements = [_E.DRAWINGSET] if version == 1 else [_E.DRAWINGPLUS]
    if version >= 3:
        elements += [_E.POLYBEZIER, _E.LINEJOIN]
    mf.element_list(elements)
    if renderer.indexed:
        # 16-bit indexes: a table of 256 entries, which some readers refuse
        # with 8-bit ones.
        mf.integer(_E.COLRINDEXPREC, 16)
        mf.integer(_E.MAXCOLRINDEX, _Palette.SIZE - 1)
    mf.font_list(_FONTS)
    mf.char_set_list([("std94", "B"), ("std96", "A")])  # ISO 646 and the Latin-1 upper half
    mf.char_coding("basic8bit")
    mf.begin_picture(options["title"][:120])
    # Metric scale: millimetres per VDC unit.
    mf.scale_mode("metric", 25.4 / 72.0 / renderer.scale)
    mf.colour_mode("indexed" if renderer.indexed else "direct")
    for element in (_E.LINEWIDTHMODE, _E.MARKERSIZEMODE, _E.EDGEWIDTHMODE):
        mf.width_mode(element, "absolute")
    low, high = renderer.extent()
    mf.vdc_extent(low, high)
    grey = face[0] == face[1] == face[2]
    # LibreOffice draws a background's blue from its red: only a grey is safe.
    mf.colour(_E.BACKCOLR, face if renderer.portable and grey else (255, 255, 255))  # always direct
    mf.begin_picture_body()
    if renderer._palette:
        renderer._palette.add([(255, 255, 255), (0, 0, 0)])
    # Everything explicit: readers differ in their defaults.
    renderer._clip(GraphicsContextBase())
    renderer._state["cliprect"] = None
    mf.text_path("right")
    if renderer.portable and not grey:
        renderer._fill_attributes(face, 1)
        mf.rectangle(low, high)


FigureManagerCGM = FigureManagerBase
FigureCanvas = FigureCanvasCGM
FigureManager = FigureManagerCGM


@_Backend.export
class _BackendCGM(_Backend):
    FigureCanvas = FigureCanvasCGM
