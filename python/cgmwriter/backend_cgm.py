"""A matplotlib backend that writes Computer Graphics Metafiles.

    import cgmwriter.matplotlib            # registers the "cgm" format
    fig.savefig("plot.cgm")
    fig.savefig("plot.cgm", metadata={"encoding": "cleartext", "version": 1})

or ``matplotlib.use("module://cgmwriter.backend_cgm")``.

Options, from savefig's ``metadata`` (first) or rcParams (``cgm.encoding``
and so on, registered when this module is imported):

- encoding: "binary" (default) or "cleartext".
- version: the highest CGM version the file may use (default 3). From 3 on,
  Bezier segments of strokes are written as POLYBEZIER and line joins as
  LINEJOIN; below 3 curves are flattened to polylines.
- vdc_type: "integer" (default; VDC units of 1/20 point, fewer for figures
  larger than 22 inches) or "real" (VDC units of one point).
- colour_mode: "direct" (default; every colour exact, images as direct-colour
  cell arrays) or "indexed" (a colour table of at most 256 entries, grown as
  colours appear; images become indexed cell arrays, their colours reduced
  to the room left in the table when they have more; LibreOffice draws only
  indexed cell arrays).
- rotated_text: "text" (default; TEXT with CHARACTER ORIENTATION) or
  "outline" (rotated text drawn as filled glyph outlines: LibreOffice refuses
  a whole file in which a character base vector is not along +x).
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

import numpy as np

import matplotlib as mpl
from matplotlib import font_manager, rcsetup
from matplotlib._api import check_in_list
from matplotlib.backend_bases import (FigureCanvasBase, FigureManagerBase, GraphicsContextBase, RendererBase,
                                      _Backend)
from matplotlib.backends.backend_mixed import MixedModeRenderer
from matplotlib.path import Path

import cgmwriter

__all__ = ["FigureCanvasCGM", "RendererCGM", "FigureCanvas", "FigureManager"]

_OPTIONS = {
    "encoding": ("binary", ["binary", "cleartext"]),
    "version": (3, [1, 2, 3, 4]),
    "vdc_type": ("integer", ["integer", "real"]),
    "colour_mode": ("direct", ["direct", "indexed"]),
    "rotated_text": ("text", ["text", "outline"]),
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

# Family, then "-Bold", "-Italic", "-BoldItalic": names that readers match
# by family and style words (LibreOffice does; "Times-Roman" it does not know).
_FONTS = [family + style for family in ("Helvetica", "Times", "Courier")
          for style in ("", "-Bold", "-Italic", "-BoldItalic")]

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


def _blend(rgb, alpha):
    """0..255 components of a colour laid over white with its alpha."""
    c = np.asarray(rgb[:3], dtype=float) * alpha + (1.0 - alpha)
    return tuple(int(v) for v in np.clip(np.rint(c * 255), 0, 255))


class _Palette:
    """The colour table of an indexed picture: entries are added as colours
    appear (one COLRTABLE element for each run), the nearest entry serves once
    all 256 are taken."""

    SIZE = 256

    def __init__(self, mf):
        self.mf = mf
        self.colours = np.zeros((0, 3), dtype=np.int32)
        self.index = {}

    def add(self, rgbs):
        """Adds new colours (rows of an (n, 3) array) and writes them."""
        rgbs = np.asarray(rgbs, dtype=np.int32).reshape(-1, 3)
        start = len(self.colours)
        self.colours = np.concatenate([self.colours, rgbs])
        for i, c in enumerate(map(tuple, rgbs)):
            self.index[c] = start + i
        self.mf.colour_table(start, rgbs)

    def free(self):
        return self.SIZE - len(self.colours)

    def nearest(self, rgbs):
        rgbs = np.asarray(rgbs, dtype=np.int32).reshape(-1, 3)
        d = ((rgbs[:, None, :] - self.colours[None, :, :]) ** 2).sum(axis=2)
        return d.argmin(axis=1)

    def lookup(self, rgb):
        i = self.index.get(rgb)
        if i is None:
            if self.free():
                self.add([rgb])
                i = self.index[rgb]
            else:
                i = int(self.nearest([rgb])[0])
        return i


class RendererCGM(RendererBase):
    """Turns matplotlib's drawing calls into CGM elements, one picture per
    figure, coordinates in points from the lower left."""

    def __init__(self, width, height, mf, options, image_dpi=72):
        super().__init__()
        self.width, self.height = width, height
        self.mf = mf
        self.image_dpi = image_dpi
        self.version = int(options["version"])
        self.real_vdc = options["vdc_type"] == "real"
        self.indexed = options["colour_mode"] == "indexed"
        self.outline_rotated = options["rotated_text"] == "outline"
        # Integer VDCs of 16 bits: 1/20 point, or coarser to fit 32767.
        self.scale = 1.0 if self.real_vdc else min(20.0, 32000.0 / max(width, height, 1.0))
        self._state = {}
        self._palette = _Palette(mf) if self.indexed else None

    # ---- what matplotlib asks of a renderer
    def flipy(self):
        return False

    def get_canvas_width_height(self):
        return self.width, self.height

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
        """Fills the polygons as one POLYGON or POLYGON SET, edges hidden."""
        polys = [p for p in polys if len(p) >= 3]
        if not polys:
            return
        self._fill_attributes(rgb, style, hatch)
        if len(polys) == 1:
            self.mf.polygon(polys[0] * self.scale)
            return
        points = np.concatenate(polys) * self.scale
        edges = np.ones(len(points), dtype=np.int32)
        ends = np.cumsum([len(p) for p in polys]) - 1
        edges[ends] = 3  # each subpath closes visibly; its edges are not drawn anyway
        self.mf.polygon_set(points, edges)

    def _stroke(self, subpaths):
        for v, closed, curves, codes in subpaths:
            if curves and self.version >= 3:
                self.mf.poly_bezier(self._bezier(v, codes, closed) * self.scale, continuity="continuous")
            elif len(v) >= 2 or closed:
                pts = np.concatenate([v, v[:1]]) if closed else v
                if len(pts) >= 2:
                    self.mf.line(pts * self.scale)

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
        # The first cell row is the image's top row: from P (upper left)
        # along R (upper right); Q is the far corner.
        if transform is not None:
            # An unsampled image: the affine transform takes the unit square
            # (row 0 at its top) to the image's place.
            tr = transform.frozen()
            at = np.array([x, y])
            p, q, r = (at + tr.transform(c) for c in ((0, 1), (1, 0), (1, 1)))
        else:
            w_pt, h_pt = 72.0 * w / self.image_dpi, 72.0 * h / self.image_dpi
            p, q, r = np.array([x, y + h_pt]), np.array([x + w_pt, y]), np.array([x + w_pt, y + h_pt])
        alpha = im[..., 3:4].astype(np.float32) / 255.0
        if gc.get_alpha() is not None:
            alpha = alpha * gc.get_alpha()
        rgb = np.rint(im[..., :3] * alpha + 255.0 * (1.0 - alpha)).astype(np.int32)
        corners = (p * self.scale, q * self.scale, r * self.scale)
        if not self._palette:
            self.mf.cell_array(*corners, rgb, precision=8)
            return
        self.mf.cell_array(*corners, self._image_indices(rgb), precision=8)

    def _image_indices(self, rgb):
        """Colour indexes of an image, adding its colours to the table; with
        more colours than room, the components are cut to fewer levels."""
        pal = self._palette
        flat = rgb.reshape(-1, 3)
        for bits in range(8, 0, -1):
            step = 1 << (8 - bits)
            q = flat if bits == 8 else np.minimum((flat // step) * step + step // 2, 255)
            unique, inverse = np.unique(q, axis=0, return_inverse=True)
            new = [tuple(c) for c in unique if tuple(c) not in pal.index]
            if len(new) <= pal.free() or bits == 1:
                break
        if len(new) <= pal.free():
            if new:
                pal.add(new)
            table = np.array([pal.index[tuple(c)] for c in unique])
        else:
            table = pal.nearest(unique)
        return table[inverse.reshape(-1)].reshape(rgb.shape[:2])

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
        horizontal = 1
        if mtext is not None and (angle == 0 or mtext.get_rotation_mode() == "anchor"):
            # Anchor at the text's own position, aligned as asked, moved
            # along the up direction to matplotlib's baseline.
            ax, ay = mtext.get_transform().transform(mtext.get_unitless_position())
            up = np.array([-math.sin(math.radians(angle)), math.cos(math.radians(angle))])
            off = np.dot(up, [x - ax, y - ay])
            x, y = ax + off * up[0], ay + off * up[1]
            horizontal = {"left": 1, "center": 2, "right": 3}[mtext.get_ha()]
        family = font_manager.findfont(prop)
        name = font_manager.get_font(family).family_name.lower()
        base = 8 if "mono" in name or "courier" in name else 4 if "serif" in name and "sans" not in name else 0
        bold = prop.get_weight() in ("bold", "heavy", "black", "extra bold", "demibold", "semibold") or (
            isinstance(prop.get_weight(), int) and prop.get_weight() >= 600)
        italic = prop.get_style() in ("italic", "oblique")
        self._set("font", 1 + base + (1 if bold else 0) + (2 if italic else 0),
                  lambda v: self.mf.integer(_E.TEXTFONTINDEX, v))
        self._colour(_E.TEXTCOLR, _blend(gc.get_rgb(), self._stroke_alpha(gc)))
        self._set("charheight", self._vdc(prop.get_size_in_points() * _cap_height(family)),
                  self.mf.char_height)
        a = math.radians(angle)
        n = 1000.0 if self.real_vdc else 1000
        ori = ((-math.sin(a) * n, math.cos(a) * n), (math.cos(a) * n, math.sin(a) * n))
        if not self.real_vdc:
            ori = tuple(tuple(int(round(c)) for c in v) for v in ori)
        self._set("charori", ori, lambda v: self.mf.orientation(_E.CHARORI, *v))
        self._set("textalign", horizontal, lambda v: self.mf.text_align(v, "base"))
        self.mf.text((self._vdc(x), self._vdc(y)), text)

    def new_gc(self):
        return GraphicsContextBase()


_CAP_HEIGHTS = {}


def _cap_height(font_file):
    """Cap height per point of font size: the height CGM text is given in."""
    h = _CAP_HEIGHTS.get(font_file)
    if h is None:
        h = 0.72
        try:
            font = font_manager.get_font(font_file)
            os2 = font.get_sfnt_table("OS/2")
            if os2 and os2.get("sCapHeight"):
                h = os2["sCapHeight"] / font.units_per_EM
        except Exception:
            pass
        _CAP_HEIGHTS[font_file] = h
    return h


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
        with cgmwriter.Metafile(filename, encoding=options["encoding"], text_encoding="latin-1") as mf:
            renderer = RendererCGM(w, h, mf, options, image_dpi=dpi)
            _begin(mf, options, renderer)
            mixed = MixedModeRenderer(self.figure, width, height, dpi, renderer,
                                      bbox_inches_restore=bbox_inches_restore)
            self.figure.draw(mixed)
            mf.end_picture()
            mf.end_metafile()

    def draw(self):
        self.figure.draw_without_rendering()
        return super().draw()


def _begin(mf, options, renderer):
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
    w, h = renderer._vdc(renderer.width), renderer._vdc(renderer.height)
    mf.vdc_extent((0, 0), (w, h))
    mf.colour(_E.BACKCOLR, (255, 255, 255))  # always direct
    mf.begin_picture_body()
    if renderer._palette:
        renderer._palette.add([(255, 255, 255), (0, 0, 0)])
    # Everything explicit: readers differ in their defaults.
    renderer._clip(GraphicsContextBase())
    renderer._state["cliprect"] = None
    mf.text_path("right")


FigureManagerCGM = FigureManagerBase
FigureCanvas = FigureCanvasCGM
FigureManager = FigureManagerCGM


@_Backend.export
class _BackendCGM(_Backend):
    FigureCanvas = FigureCanvasCGM
