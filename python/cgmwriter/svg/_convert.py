"""The SVG converter: svgelements' document walked into drawing operations
in page coordinates (CSS pixels, y down), then written as one picture of a
metafile under a profile, through cgmwriter.webcgm's gate."""

import base64
import io
import math
import os
import re
import urllib.parse
import warnings

import numpy as np
import svgelements as se

from .. import _fontdata
from .. import _portable as P
from . import _geometry as G
from . import _input as I

# What each profile writes: the gate's profile, whether the drawing is laid
# out for LibreOffice 7.4 (16:9 page, TEXT placed for its quirks, rotated
# text as outlines, no element over 32767 parameter bytes), indexed colour,
# POLYBEZIER, application structures, METAFILE VERSION 3 elements (LINEJOIN,
# MITRELIMIT).
PROFILES = {
    "portable": dict(gate="libreoffice", viewer=True, indexed=True, bezier=True, aps=True, v3=True),
    "full": dict(gate="", viewer=False, indexed=False, bezier=True, aps=True, v3=True),
    "webcgm-2.1": dict(gate="webcgm-2.1", viewer=False, indexed=False, bezier=True, aps=True, v3=True),
    "webcgm-2.0": dict(gate="webcgm-2.0", viewer=False, indexed=False, bezier=True, aps=True, v3=True),
    "webcgm-1.0": dict(gate="webcgm-1.0", viewer=False, indexed=False, bezier=False, aps=True, v3=True),
    "s1000d": dict(gate="s1000d", viewer=False, indexed=False, bezier=True, aps=True, v3=True),
    "version1": dict(gate="version1", viewer=False, indexed=True, bezier=False, aps=False, v3=False),
}

# The largest VDC coordinate used: the page (padded in the portable profile)
# spans 0..30000 along its longer side, in 16-bit integer VDCs.
VDC_SPAN = 30000
PHYSICAL = {"mm": 1.0, "cm": 10.0, "in": 25.4, "pt": 25.4 / 72, "pc": 25.4 / 6, "q": 0.25}
PX_MM = 25.4 / 96.0

_SHAPES = (se.Path, se.Rect, se.Circle, se.Ellipse, se.SimpleLine, se.Polyline, se.Polygon)
_SILENT = {"defs", "desc", "metadata", "style", "stop", "linearGradient", "radialGradient", "clipPath",
           "{http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd}namedview", "use", "tspan", "text", "svg", "g",
           "title", "a", "symbol", "marker"}
_NOT_DRAWN = {"foreignObject": "embedded foreign content (<foreignObject>)", "pattern": None,
              "filter": None, "mask": None, "switch": None, "video": "video", "audio": "audio",
              "script": "scripts", "animate": "animation", "animateTransform": "animation",
              "animateMotion": "animation", "set": "animation", "mesh": "mesh gradients",
              "meshgradient": "mesh gradients", "hatch": "hatches"}


class Notes:
    """What the conversion could not keep, each kind once with a count."""

    def __init__(self):
        self.items = {}

    def __call__(self, key, message):
        if key in self.items:
            self.items[key][1] += 1
        else:
            self.items[key] = [message, 1]

    def messages(self):
        return ["%s%s" % (m, "" if n == 1 else " (%d times)" % n) for m, n in self.items.values()]


# The path segments svgelements makes, by type (subclasses are looked up by isinstance).
_MOVE, _CLOSE, _LINE, _CUBIC, _QUAD, _ARC, _OTHER = range(7)
_SEGMENT_KINDS = {se.Move: _MOVE, se.Close: _CLOSE, se.Line: _LINE, se.CubicBezier: _CUBIC,
                  se.QuadraticBezier: _QUAD, se.Arc: _ARC}


def _matrix(m):
    return (m.a, m.b, m.c, m.d, m.e, m.f)


def _own(elem):
    return elem.values.get("attributes", {}) if elem.values else {}


def _float(value, default):
    try:
        return float(value)
    except (TypeError, ValueError):
        return default


def _length(value, default=0.0):
    if value is None:
        return default
    try:
        v = se.Length(value).value()
        return float(v) if not isinstance(v, se.Length) else default
    except (ValueError, TypeError):
        return default


class Op:
    """One drawing operation in page coordinates."""
    __slots__ = ("kind", "data", "box")

    def __init__(self, kind, data, box=None):
        self.kind, self.data, self.box = kind, data, box


def _box(points):
    p = np.asarray(points, float).reshape(-1, 2)
    return (float(p[:, 0].min()), float(p[:, 1].min()), float(p[:, 0].max()), float(p[:, 1].max()))


class Walker:
    """Turns svgelements' tree into Ops, with the structures around them."""

    def __init__(self, root, xml, options, notes, budget):
        self.root = root
        self.options = options
        self.profile = PROFILES[options.profile]
        self.notes = notes
        self.budget = budget
        self.tolerance = options.tolerance
        self.ops = []
        self.width, self.height = float(root.width), float(root.height)
        self.viewport = [G.rect_ring(0.0, 0.0, self.width, self.height)]
        # Pieces of a clipped fill overlap by this much (a thousandth of the
        # page), so that no seam shows between them.
        self.overlap = 1e-3 * max(self.width, self.height)
        self.gradients = _gradients(xml)
        self.ids = set()
        self.generated = 0
        self.images = 0
        self.structures = []  # open structure kinds
        self.consumed = set()  # elements whose link made their structure
        self.pieces = {}  # id of a clip piece: (piece, box, normals, offsets, whether an upright rectangle)
        # Clip paths and markers sit in the <defs> the rewrite put at the
        # start: their content was parsed under the root's transform.
        own = root.values.get("transform", "") if root.values else ""
        self.defs_inverse = G.invert(_matrix(se.Matrix(("%s %s" % (own, root.viewbox_transform)).strip())))
        self.text_state = None
        self.pending = []  # (Op, subpath) of fills made whole at the end
        self.blended = {}  # (r, g, b, alpha) of a colour: its components laid over white

    def finish(self):
        """Flattens the pending fills (of one ring, drawn whole, in one colour)
        all at once: their Ops get their ring and box, or leave the list where
        the ring is not one."""
        pending, self.pending = self.pending, []
        try:
            rings = G.flatten_many([sp for _op, sp in pending], self.tolerance, self.budget)
        except G.TooComplex as exc:
            raise I.SvgError(str(exc)) from None
        dropped = False
        for (op, _sp), ring in zip(pending, rings):
            if len(ring) >= 3:
                op.data, op.box = ([ring], op.data, None), _box(ring)
            else:
                op.kind, dropped = None, True
        if dropped:
            self.ops = [op for op in self.ops if op.kind is not None]

    # ---- structure
    def _id(self, wanted, prefix):
        ident = (wanted or "").strip()
        if not ident:
            self.generated += 1
            ident = "%s-%d" % (prefix, self.generated)
        base, k = ident, 1
        while ident in self.ids:
            k += 1
            ident = "%s-%d" % (base, k)
        self.ids.add(ident)
        return ident

    def _begin(self, kind, ident, attrs):
        if not self.profile["aps"]:
            self.notes("aps", "links, titles and layers are not kept: %s has no application structures"
                       % self.options.profile)
            return False
        self.ops.append(Op("begin", (kind, ident, attrs)))
        self.structures.append(kind)
        return True

    def _end(self):
        self.ops.append(Op("end", None))
        self.structures.pop()

    def structure_of(self, elem, own):
        """(kind, id, attributes) of the structure an element makes, or None."""
        link, title = own.get(I.LINK), own.get(I.TITLE)
        if isinstance(elem, se.Group) and own.get(I.GROUPMODE) == "layer" and link is None:
            label = own.get(I.LABEL) or own.get("id") or "layer"
            if self.structures:
                self.notes("sublayer", "a layer inside another layer or object is kept as a group of it, without "
                                       "its name (WebCGM layers are not nested)")
                return ("grnode", self._id(own.get("id"), "group"), {})
            return ("layer", self._id(own.get("id"), "layer"), {"layername": label})
        if link is None and title is None:
            return None
        ident = own.get("id")
        if link is not None and not ident and isinstance(elem, se.Group):
            children = [c for c in elem if isinstance(c, (se.Group, se.Text, se.SVGImage) + _SHAPES)]
            if len(children) == 1 and _own(children[0]).get("id"):
                # The link's one element, by its id: it makes no structure of its own.
                child = _own(children[0])
                ident = child.get("id")
                title = title or child.get(I.TITLE)
                own = dict(own, **{I.LABEL: own.get(I.LABEL) or child.get(I.LABEL)})
                self.consumed.add(id(children[0]))
        attrs = {}
        if title:
            attrs["screentip"] = title
        name = own.get(I.LABEL)
        if name:
            attrs["name"] = name
        if link:
            target = own.get(I.TARGET, "")
            if target and not re.match(r"^(_blank|_self|_parent|_top|_replace|[A-Za-z][A-Za-z0-9_-]*)$", target):
                self.notes("target", "a link target that is no WebCGM behaviour is left to the viewer")
                target = ""
            attrs["link"] = (link, own.get(I.LINK_TITLE, ""), target)
        return ("grobject", self._id(ident, "link" if link else "object"), attrs)

    # ---- walking
    def walk(self, group, ctx):
        for elem in group:
            try:
                self.element(elem, ctx)
            except G.TooComplex as exc:
                raise I.SvgError(str(exc)) from None

    def element(self, elem, ctx):
        own = _own(elem)
        tag = own.get("tag", "")
        if isinstance(elem, se.Text):
            if own.get(I.RUN):
                if self._visible(elem):
                    self.text_run(elem, own, ctx)
            elif tag == "text":
                self.text_end(ctx)
            return
        if isinstance(elem, se.Desc) or isinstance(elem, se.Title):
            return
        if not isinstance(elem, (se.Group,) + _SHAPES + (se.SVGImage,)):
            if tag in _NOT_DRAWN:
                what = _NOT_DRAWN[tag] or "<%s>" % tag
                self.notes("tag-" + tag, "%s is not converted" % what)
            elif tag and tag not in _SILENT and not tag.startswith("{"):
                self.notes("tag-" + tag, "<%s> is not converted" % tag)
            return
        for prop, what in (("filter", "filter effects"), ("mask", "masks")):
            value = own.get(prop)
            if value and value != "none":
                self.notes(prop, "%s are not applied (the element is drawn without)" % what)
        opacity = ctx["opacity"] * max(0.0, min(1.0, _float(own.get("opacity"), 1.0)))
        if opacity <= 0:
            return
        clip = ctx["clip"]
        if getattr(elem, "clip_path", None) is not None:
            pieces = self.clip_pieces(elem)
            if pieces is not None:
                clip = G.intersect_pieces(clip, pieces)
                if not clip:
                    return
        elif own.get("clip-path", "none") not in ("none", ""):
            self.notes("clip-missing", "a clip path that is not defined is ignored")
        inner = dict(ctx, opacity=opacity, clip=clip)
        structure = None if id(elem) in self.consumed else self.structure_of(elem, own)
        begun = structure is not None and self._begin(*structure)
        if isinstance(elem, se.Group):
            if own.get(I.MARKER):
                pass  # markers are drawn where paths use them
            else:
                if opacity < 1 and len(elem) > 1 and ctx["opacity"] == 1:
                    self.notes("group-opacity", "group opacity is applied to each element of the group")
                self.walk(elem, inner)
                self.text_end(inner)
        elif isinstance(elem, se.SVGImage):
            if self._visible(elem):
                self.image(elem, inner)
        elif self._visible(elem):
            self.shape(elem, inner)
        if begun:
            self._end()

    def _visible(self, elem):
        return str(elem.values.get("visibility", "visible")).strip() not in ("hidden", "collapse")

    # ---- clipping
    def clip_pieces(self, elem):
        clip = elem.clip_path
        if clip.values.get("clipPathUnits") == "objectBoundingBox":
            self.notes("clip-bbox", "clip paths in objectBoundingBox units are not applied")
            return None
        ctm = _matrix(elem.transform)
        pieces = []
        for child in clip:
            if isinstance(child, se.Text):
                if child.text:
                    self.notes("clip-text", "clip paths made of text are not applied")
                continue
            if not isinstance(child, _SHAPES):
                continue
            m = G.compose(ctm, G.compose(self.defs_inverse or G.IDENTITY, _matrix(child.transform)))
            rings = G.flatten_many(self.subpaths(child, m), self.tolerance, self.budget)
            rings = [r for r in rings if len(r) >= 3]
            if not rings:
                continue
            evenodd = str(child.values.get("clip-rule", "nonzero")).strip() == "evenodd"
            if len(rings) == 1 and G.convex(rings[0]):
                pieces.append(G.counterclockwise(rings[0]))
                continue
            t = G.trapezoids(rings, evenodd, overlap=self.overlap)
            if t is None:
                self.notes("clip-complex", "a clip path of more than 5000 edges is applied as its bounding box")
                x0, y0, x1, y1 = G.boxes(rings).T
                pieces.append(G.rect_ring(x0.min(), y0.min(), x1.max(), y1.max()))
            else:
                self.budget.take(4 * len(t), "clip pieces")
                pieces += t
        return pieces

    # ---- geometry
    def subpaths(self, shape, m):
        """The shape's subpaths in page coordinates through the affine m:
        (control points (n, 4, 2), which segments are lines, closed)."""
        out = []
        flat, lines = [], []  # the subpath's control points, 8 numbers a segment
        start = cur = None
        kinds = _SEGMENT_KINDS

        def finish(closed):
            if flat:
                arr = G.transform(np.array(flat, float).reshape(-1, 4, 2), m)
                out.append((arr, np.array(lines, bool), closed))

        for seg in shape.segments(transformed=False):
            kind = kinds.get(type(seg))
            if kind is None:
                kind = next((k for t, k in kinds.items() if isinstance(seg, t)), _OTHER)
            if kind == _MOVE:
                finish(False)
                flat, lines = [], []
                end = seg.end
                start = cur = (end.x, end.y)
                continue
            if cur is None:
                start = cur = (seg.start.x, seg.start.y) if seg.start is not None else (0.0, 0.0)
            if kind == _CLOSE:
                if cur != start:
                    ax, ay = cur
                    bx, by = start
                    dx, dy = (bx - ax) / 3.0, (by - ay) / 3.0
                    flat += (ax, ay, ax + dx, ay + dy, bx - dx, by - dy, bx, by)
                    lines.append(True)
                finish(True)
                flat, lines = [], []
                cur = start
                continue
            end = seg.end
            ex, ey = end.x, end.y
            ax, ay = cur
            if kind == _LINE:
                dx, dy = (ex - ax) / 3.0, (ey - ay) / 3.0
                flat += (ax, ay, ax + dx, ay + dy, ex - dx, ey - dy, ex, ey)
                lines.append(True)
            elif kind == _CUBIC:
                c1, c2 = seg.control1, seg.control2
                flat += (ax, ay, c1.x, c1.y, c2.x, c2.y, ex, ey)
                lines.append(False)
            elif kind == _QUAD:
                q = seg.control
                qx, qy = q.x, q.y
                flat += (ax, ay, ax + 2.0 / 3.0 * (qx - ax), ay + 2.0 / 3.0 * (qy - ay),
                         ex + 2.0 / 3.0 * (qx - ex), ey + 2.0 / 3.0 * (qy - ey), ex, ey)
                lines.append(False)
            elif kind == _ARC:
                cubics = list(seg.as_cubic_curves()) if seg.sweep else []
                if not cubics:
                    dx, dy = (ex - ax) / 3.0, (ey - ay) / 3.0
                    flat += (ax, ay, ax + dx, ay + dy, ex - dx, ey - dy, ex, ey)
                    lines.append(True)
                for c in cubics:
                    flat += (cur[0], cur[1], c.control1.x, c.control1.y, c.control2.x, c.control2.y,
                             c.end.x, c.end.y)
                    lines.append(False)
                    cur = (c.end.x, c.end.y)
            cur = (ex, ey)
        finish(False)
        self.budget.take(sum(len(s[0]) for s in out), "path segments")
        return out

    def shape(self, elem, ctx):
        m = _matrix(elem.transform)
        subpaths = self.subpaths(elem, m)
        if not subpaths:
            return
        values = elem.values
        boxes = [_box(s[0]) for s in subpaths]  # of each subpath's control points
        fill_paint = self.paint(values.get("fill", "black"), elem.fill, values.get("fill-opacity"), ctx, "fill")
        evenodd = str(values.get("fill-rule", "nonzero")).strip() == "evenodd"
        if fill_paint is not None:
            self.fill(elem, m, subpaths, fill_paint, evenodd, ctx, boxes)
        stroke_paint = self.paint(values.get("stroke", "none"), elem.stroke, values.get("stroke-opacity"), ctx,
                                  "stroke")
        width = elem.implicit_stroke_width if elem.stroke_width is not None else 1.0
        if stroke_paint is not None and width and width > 0:
            if stroke_paint[0] == "gradient":
                self.notes("gradient-stroke", "gradient strokes are drawn in the gradient's middle colour")
                stroke_paint = ("solid", stroke_paint[1].mid_colour(ctx["opacity"]))
            self.stroke(elem, m, subpaths, stroke_paint[1], float(width), ctx, boxes)
        for key in ("marker-start", "marker-mid", "marker-end", "marker"):
            if values.get(key, "none") not in ("none", None, ""):
                self.notes("markers", "markers (marker-start, marker-mid, marker-end) are not drawn")
                break

    def paint(self, raw, colour, opacity, ctx, what):
        """None (nothing to paint), ("solid", rgb) or ("gradient", Gradient)."""
        raw = str(raw).strip() if raw is not None else "none"
        if raw.startswith("url("):
            ref = re.match(r"url\(\s*['\"]?#([^)'\"]+)['\"]?\s*\)\s*(.*)", raw)
            key = ref.group(1) if ref else None
            if key in self.gradients:
                g = self.gradients[key]
                alpha = ctx["opacity"] * _float(opacity, 1.0)
                return ("gradient", g.with_alpha(alpha)) if g.stops else None
            fallback = ref.group(2).strip() if ref else ""
            self.notes("paint-" + what, "pattern and unknown paint servers are not converted (%s %s)"
                       % (what, "drawn in its fallback colour" if fallback and fallback != "none" else "left out"))
            if not fallback or fallback == "none":
                return None
            colour = se.Color(fallback)
        if colour is None or colour.value is None:
            return None
        alpha = colour.opacity * ctx["opacity"]
        if alpha <= 0:
            return None
        key = (colour.red, colour.green, colour.blue, alpha)
        rgb = self.blended.get(key)
        if rgb is None:
            rgb = self.blended[key] = P.blend((colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0), alpha)
        return ("solid", rgb)

    def _clip_needed(self, box, ctx):
        """None: drawn whole; [] : hidden; else the pieces to cut by."""
        hit = []
        for piece in ctx["clip"]:
            known = self.pieces.get(id(piece))
            if known is None or known[0] is not piece:
                normals, offsets = G.halfplanes(piece)
                known = self.pieces[id(piece)] = (piece, tuple(G.boxes([piece])[0].tolist()), normals, offsets,
                                                  len(piece) == 4 and self._upright(piece))
            _p, (x0, y0, x1, y1), normals, offsets, upright = known
            if box[0] > x1 or box[2] < x0 or box[1] > y1 or box[3] < y0:
                continue
            if upright and box[0] >= x0 and box[2] <= x1 and box[1] >= y0 and box[3] <= y1:
                return None
            corners = np.array([[box[0], box[1]], [box[2], box[1]], [box[2], box[3]], [box[0], box[3]]])
            if (corners @ normals.T <= offsets + 1e-9).all():
                return None
            hit.append(piece)
        return hit

    def _planes(self, piece, box):
        """The half-planes of a clip piece (known to _clip_needed) that can cut what lies in box."""
        normals, offsets = self.pieces[id(piece)][2:4]
        return G.cutting(normals, offsets, box)

    @staticmethod
    def _upright(piece):
        xs, ys = piece[:, 0], piece[:, 1]
        return len(set(xs.tolist())) == 2 and len(set(ys.tolist())) == 2

    def fill(self, elem, m, subpaths, paint, evenodd, ctx, boxes):
        kind, value = paint
        box = boxes[0] if len(boxes) == 1 else _box(np.concatenate([s[0].reshape(-1, 2) for s in subpaths]))
        pieces = self._clip_needed(box, ctx)
        if pieces == []:
            return
        exact = None
        if pieces is None and kind == "solid":
            exact = self._primitive(elem, m)
        if exact is not None:
            self.ops.append(Op("fill", ([], value, exact), box))
            return
        if pieces is None and kind == "solid" and len(subpaths) == 1:
            # One ring drawn whole: flattened with many others once the walk ends.
            op = Op("fill", value)
            self.ops.append(op)
            self.pending.append((op, subpaths[0]))
            return
        rings = G.flatten_many(subpaths, self.tolerance, self.budget)
        rings = [r for r in rings if len(r) >= 3]
        if not rings:
            return
        if not evenodd and len(rings) > 1:
            rings, ok = G.nonzero_rings(rings)
            if not ok:
                self.notes("nonzero", "fill-rule nonzero of subpaths that cross one another is drawn even-odd")
        groups = [rings] if pieces is None else [G.clip_rings(rings, p, self._planes(p, box)) for p in pieces]
        for part in groups:
            if not part:
                continue
            if kind == "solid":
                self.ops.append(Op("fill", (part, value, None), _box(np.concatenate(part))))
            else:
                for band_rings, rgb in value.bands(part, m, box, self.tolerance, self.budget, self.notes):
                    self.ops.append(Op("fill", (band_rings, rgb, None), _box(np.concatenate(band_rings))))

    def _primitive(self, elem, m):
        """('rect', corners) or ('ellipse', centre, a, b) for shapes CGM draws as they are
        (in the portable profile only ellipses along the page's axes: LibreOffice
        draws every ELLIPSE so)."""
        a, b, c, d, e, f = m
        if isinstance(elem, se.Rect) and not (elem.rx or elem.ry) and abs(b) < 1e-12 and abs(c) < 1e-12:
            p = G.transform(np.array([[elem.x, elem.y], [elem.x + elem.width, elem.y + elem.height]], float), m)
            return ("rect", p)
        if isinstance(elem, (se.Circle, se.Ellipse)):
            # The ellipse's own axes as its conjugate diameters: readers that
            # take the two as axes (LibreOffice does) draw it the same.
            centre = G.transform(np.array([elem.cx, elem.cy], float), m)
            u, sv, _vt = np.linalg.svd(np.array([[a, c], [b, d]]) @ np.diag([elem.rx, elem.ry]))
            axes = [u[:, 0] * sv[0], u[:, 1] * sv[1]]
            turned = min(abs(axes[0][0]), abs(axes[0][1])) > 1e-9 * max(sv[0], 1e-300)
            if turned and self.profile["viewer"]:
                return None
            if not turned:
                # Along the page's axes: the first along +x, the second along +y
                # (LibreOffice refuses a file whose first diameter is upright).
                axes.sort(key=lambda v: -abs(v[0]))
                axes = [np.abs(axes[0]), np.abs(axes[1])]
            return ("ellipse", centre, axes[0], axes[1])
        return None

    def stroke(self, elem, m, subpaths, rgb, width, ctx, boxes):
        values = elem.values
        cap = str(values.get("stroke-linecap", "butt")).strip()
        join = str(values.get("stroke-linejoin", "miter")).strip()
        mitre = _float(values.get("stroke-miterlimit"), 4.0)
        dashes = str(values.get("stroke-dasharray", "none")).strip()
        pattern = []
        if dashes not in ("none", ""):
            try:
                pattern = [_length(v) for v in re.split(r"[\s,]+", dashes) if v]
            except ValueError:
                pattern = []
            if any(p < 0 for p in pattern) or sum(pattern) <= 0:
                pattern = []
        scale = 1.0 if "non-scaling-stroke" in str(values.get("vector-effect", "")) else G.scale_of(m)
        pattern = [p * scale for p in pattern]
        offset = _length(values.get("stroke-dashoffset"), 0.0) * scale
        half = width / 2.0
        box = (min(b[0] for b in boxes) - half, min(b[1] for b in boxes) - half,
               max(b[2] for b in boxes) + half, max(b[3] for b in boxes) + half)
        pieces = self._clip_needed(box, ctx)
        if pieces == []:
            return
        style = (rgb, width, join, mitre)
        if pieces is None and not pattern and self.profile["bezier"] and cap == "butt":
            flat = [bool(s[1].all()) for s in subpaths]
            curved = [s for s, f in zip(subpaths, flat) if not f]
            straight = [s for s, f in zip(subpaths, flat) if f]
            if curved:
                self.ops.append(Op("bezier", ([G.bezier_points(s) for s in curved], style), box))
            if straight:
                self.ops.append(Op("line", ([self._polyline(s) for s in straight], style), box))
            return
        lines, open_ends = [], []
        for s in subpaths:
            pts = self._polyline(s)
            if pattern:
                parts = G.dash(pts, pattern, offset, self.budget)
                lines += parts
                open_ends += parts
            else:
                lines.append(pts)
                if not s[2]:
                    open_ends.append(pts)
        if cap == "square":
            ends = {id(p) for p in open_ends}
            lines = [G.square_caps(p, half) if id(p) in ends else p for p in lines]
        dots = []
        if cap == "round":
            for p in open_ends:
                dots += [p[0], p[-1]]
        if pieces is not None:
            planes = [self._planes(piece, box) for piece in pieces]
            lines = [q for p in lines for piece, cut in zip(pieces, planes) for q in G.clip_polyline(p, piece, cut)]
            if dots:
                dots = [d for d in dots if any(G.inside([d], piece)[0] for piece in pieces)]
        lines = [p for p in lines if len(p) >= 2]
        if lines:
            self.ops.append(Op("line", (lines, style), box))
        if dots:
            self.ops.append(Op("dots", (np.array(dots), half, rgb), box))

    def _polyline(self, subpath):
        pts = G.flatten(subpath, self.tolerance, self.budget)
        if subpath[2]:
            # Closed: round again to the second point, so the corner where it
            # closes is joined like the others.
            pts = np.concatenate([pts, pts[:2]]) if len(pts) > 1 else pts
        return pts

    # ---- text
    def text_run(self, t, own, ctx):
        text = re.sub(r"\s+", " ", t.text or "")
        if not text.strip():
            return
        state = self.text_state
        if state is None:
            state = self.text_state = {"chunks": [], "pen": None}
        x, y = float(t.x or 0.0), float(t.y or 0.0)
        size = t.font_size if isinstance(t.font_size, (int, float)) else 16.0
        if not isinstance(t.font_size, (int, float)):
            self.notes("font-size", "a font size in relative units is taken as 16 px")
        pen = state["pen"]
        new_chunk = pen is None or own.get(I.RUN_X) or own.get(I.RUN_Y)
        if pen is None:
            px, py = x, y
        else:
            px = x if own.get(I.RUN_X) else pen[0]
            py = y if own.get(I.RUN_Y) else pen[1]
        if own.get(I.RUN_DX):
            px += float(t.dx or 0.0)
        if own.get(I.RUN_DY):
            py += float(t.dy or 0.0)
        if new_chunk:
            text = text.lstrip(" ")
            state["chunks"].append({"anchor": str(t.values.get("text-anchor", "start")).strip(), "runs": []})
        font = self.font_of(t)
        width = text_width(text, font, size)
        paint = self.paint(t.values.get("fill", "black"), t.fill, t.values.get("fill-opacity"), ctx, "fill")
        if paint is not None and paint[0] == "gradient":
            self.notes("gradient-text", "text filled with a gradient is drawn in its middle colour")
            paint = ("solid", paint[1].mid_colour(ctx["opacity"]))
        values = t.values
        if str(values.get("stroke", "none")).strip() not in ("none", ""):
            self.notes("text-stroke", "outlines of text (stroke) are not drawn")
        for prop, what in (("text-decoration", "text decoration (underline, strike-through)"),
                           ("letter-spacing", "letter spacing"), ("word-spacing", "word spacing")):
            v = str(values.get(prop, "normal")).strip()
            if v not in ("normal", "none", "0", ""):
                self.notes(prop, "%s is not applied" % what)
        baseline = str(values.get("dominant-baseline", values.get("alignment-baseline", "auto"))).strip()
        if baseline not in ("auto", "alphabetic", "baseline"):
            self.notes("baseline", "text baselines other than alphabetic are drawn alphabetic")
        state["chunks"][-1]["runs"].append({"text": text, "x": px, "y": py, "size": size, "font": font,
                                            "width": width, "rgb": None if paint is None else paint[1],
                                            "m": _matrix(t.transform), "family": t.font_list,
                                            "ctx": ctx})
        state["pen"] = (px + width, py)

    def font_of(self, t):
        families = " ".join(t.font_list).lower()
        base = 0
        if "mono" in families or "courier" in families or "consol" in families:
            base = 8
        elif re.search(r"\bserif\b", families) and "sans" not in families or "times" in families or (
                "roman" in families or "georgia" in families):
            base = 4
        known = re.search(r"sans|serif|mono|courier|helvetica|arial|times|roman|liberation|dejavu|nimbus|"
                          r"georgia|verdana|tahoma|calibri|cambria|bitstream|free", families)
        if families and not known:
            self.notes("font-" + families, "font family %s is drawn as %s" % (", ".join(t.font_list),
                                                                           ("Helvetica", "Times", "Courier")[base // 4]))
        weight = t.values.get("font-weight", "normal")
        bold = str(weight).strip() in ("bold", "bolder") or _float(weight, 400) >= 600
        style = str(t.values.get("font-style", "normal")).strip()
        italic = style in ("italic", "oblique")
        return base + (1 if bold else 0) + (2 if italic else 0)

    def text_end(self, ctx):
        state, self.text_state = self.text_state, None
        if not state:
            return
        for chunk in state["chunks"]:
            runs = chunk["runs"]
            if not runs:
                continue
            runs[-1]["text"] = runs[-1]["text"].rstrip(" ")
            total = sum(r["width"] for r in runs[:-1]) + text_width(runs[-1]["text"], runs[-1]["font"],
                                                                     runs[-1]["size"])
            shift = {"middle": -total / 2.0, "end": -total}.get(chunk["anchor"], 0.0)
            single = len(runs) == 1
            for r in runs:
                if r["rgb"] is None or not r["text"]:
                    continue
                r["width"] = text_width(r["text"], r["font"], r["size"])
                anchor = chunk["anchor"] if single else "start"
                x = r["x"] + (0.0 if single else shift)
                self.place_text(r, x, anchor)

    def place_text(self, r, x, anchor):
        """A Text op: the string, its baseline start (or anchor point) in page
        coordinates, the directions of its baseline and up, its size."""
        m = r["m"]
        origin = G.transform(np.array([x, r["y"]], float), m)
        base = np.array([m[0], m[1]])
        up = -np.array([m[2], m[3]])
        scale = math.sqrt(abs(m[0] * m[3] - m[1] * m[2]))
        size = r["size"] * scale
        if size <= 0:
            return
        width = r["width"] * scale
        start = {"middle": -0.5, "end": -1.0}.get(anchor, 0.0)
        bn = base / (np.hypot(*base) or 1.0)
        left = origin + start * width * bn
        corners = [left, left + width * bn, left + width * bn + up / (np.hypot(*up) or 1) * size,
                   left + up / (np.hypot(*up) or 1) * size]
        box = _box(corners)
        pieces = self._clip_needed(box, r["ctx"])
        if pieces == []:
            return
        if pieces is not None:
            self.notes("text-clip", "text that a clip path cuts is drawn whole")
        rotated = abs(base[1]) > 1e-9 * abs(base[0]) or base[0] < 0 or up[1] > 0 or abs(up[0]) > 1e-9 * abs(up[1])
        self.ops.append(Op("text", dict(r, origin=origin, left=left, base=base, up=up, page_size=size,
                                        page_width=width, anchor=anchor, rotated=rotated, x_user=x), box))

    # ---- images
    def image(self, elem, ctx):
        self.images += 1
        if self.images > self.options.limits.images:
            raise I.SvgError("more than %d images (the image limit)" % self.options.limits.images)
        pixels = self.load_image(elem)
        if pixels is None:
            return
        ih, iw = pixels.shape[:2]
        x, y = float(elem.x or 0), float(elem.y or 0)
        w = float(elem.width) if isinstance(elem.width, (int, float)) else float(iw)
        h = float(elem.height) if isinstance(elem.height, (int, float)) else float(ih)
        if w <= 0 or h <= 0:
            return
        par = (elem.values.get("preserveAspectRatio") or "xMidYMid meet").strip().split()
        align = par[0] if par else "xMidYMid"
        slice_ = len(par) > 1 and par[1] == "slice"
        if align != "none":
            sx, sy = w / iw, h / ih
            k = max(sx, sy) if slice_ else min(sx, sy)
            dw, dh = iw * k, ih * k
            fx = {"xMin": 0.0, "xMid": 0.5, "xMax": 1.0}.get(align[:4], 0.5)
            fy = {"YMin": 0.0, "YMid": 0.5, "YMax": 1.0}.get(align[4:], 0.5)
            ox, oy = x + fx * (w - dw), y + fy * (h - dh)
            if slice_:
                # Crop the pixels to the viewport.
                c0 = int(round((x - ox) / k))
                r0 = int(round((y - oy) / k))
                c1 = c0 + max(1, int(round(w / k)))
                r1 = r0 + max(1, int(round(h / k)))
                pixels = pixels[max(r0, 0):r1, max(c0, 0):c1]
                ox, oy, dw, dh = x, y, w, h
            x, y, w, h = ox, oy, dw, dh
        m = _matrix(elem.transform)
        if elem.values.get("opacity") is not None:
            pass
        alpha = ctx["opacity"]
        corners = G.transform(np.array([[x, y], [x + w, y + h], [x + w, y]], float), m)  # P, Q, R
        box = _box(corners)
        pieces = self._clip_needed(box, ctx)
        if pieces == []:
            return
        axis = abs(m[1]) < 1e-12 and abs(m[2]) < 1e-12
        if pieces is not None:
            if axis and len(pieces) == 1 and G.convex(pieces[0]) and len(pieces[0]) == 4 and self._is_rect(pieces[0]):
                pixels, corners = self._crop(pixels, corners, G.boxes(pieces)[0])
                if pixels is None:
                    return
                box = _box(corners)
            else:
                self.notes("image-clip", "images that a clip path other than a rectangle cuts are cut to "
                                         "its bounding box")
                b = G.boxes(pieces)
                if axis:
                    pixels, corners = self._crop(pixels, corners, (b[:, 0].min(), b[:, 1].min(),
                                                                   b[:, 2].max(), b[:, 3].max()))
                    if pixels is None:
                        return
        rgb = np.rint(pixels[..., :3] * (pixels[..., 3:4] / 255.0 * alpha)
                      + 255.0 * (1.0 - pixels[..., 3:4] / 255.0 * alpha)).astype(np.int32)
        self.ops.append(Op("image", (corners, rgb), box))

    @staticmethod
    def _is_rect(piece):
        return np.allclose(np.sort(piece[:, 0])[[0, 1]], np.sort(piece[:, 0])[0]) and np.allclose(
            np.sort(piece[:, 1])[[0, 1]], np.sort(piece[:, 1])[0])

    @staticmethod
    def _crop(pixels, corners, bounds):
        """The pixels and corners of an axis-aligned image cut to a rectangle."""
        (px, py), (qx, qy), _r = corners
        ih, iw = pixels.shape[:2]
        x0, y0, x1, y1 = bounds
        fx = lambda v: (v - px) / (qx - px) * iw  # noqa: E731
        fy = lambda v: (v - py) / (qy - py) * ih  # noqa: E731
        c = sorted([fx(x0), fx(x1)])
        r = sorted([fy(y0), fy(y1)])
        c0, c1 = max(int(math.floor(c[0])), 0), min(int(math.ceil(c[1])), iw)
        r0, r1 = max(int(math.floor(r[0])), 0), min(int(math.ceil(r[1])), ih)
        if c0 >= c1 or r0 >= r1:
            return None, None
        sx, sy = (qx - px) / iw, (qy - py) / ih
        p = (px + c0 * sx, py + r0 * sy)
        q = (px + c1 * sx, py + r1 * sy)
        return pixels[r0:r1, c0:c1], np.array([p, q, (q[0], p[1])])

    def load_image(self, elem):
        url = (elem.url or "").strip()
        limits = self.options.limits
        data = None
        if url.startswith("data:"):
            head, _, body = url.partition(",")
            if len(body) > limits.file_bytes * 4 // 3 + 4:
                raise I.SvgError("an embedded image larger than %d bytes (the file size limit)" % limits.file_bytes)
            try:
                data = base64.b64decode(re.sub(r"\s+", "", body)) if ";base64" in head else \
                    urllib.parse.unquote_to_bytes(body)
            except ValueError:
                self.notes("image-data", "an embedded image whose data does not decode is left out")
                return None
        elif url:
            parsed = urllib.parse.urlsplit(url)
            if parsed.scheme not in ("", "file") or parsed.netloc not in ("", "localhost"):
                self.notes("image-remote", "images linked by URL (%s) are not fetched and are left out"
                           % (parsed.scheme or "URL"))
                return None
            path = urllib.parse.unquote(parsed.path)
            if not os.path.isabs(path):
                path = os.path.join(self.options.folder, path)
            real = os.path.realpath(path)
            roots = [os.path.realpath(r) for r in self.options.image_folders]
            if not any(real == r or real.startswith(r.rstrip(os.sep) + os.sep) for r in roots):
                self.notes("image-outside", "images outside the SVG's folder (and the folders allowed) are left out")
                return None
            try:
                with open(real, "rb") as f:
                    data = f.read(limits.file_bytes + 1)
            except OSError:
                self.notes("image-missing", "linked images that cannot be read are left out")
                return None
            if len(data) > limits.file_bytes:
                raise I.SvgError("a linked image larger than %d bytes (the file size limit)" % limits.file_bytes)
        else:
            return None
        return decode_image(data, limits, self.notes)


def decode_image(data, limits, notes):
    """RGBA pixels of PNG or JPEG data, within the pixel limit; None (noted) for other data."""
    from PIL import Image
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("error", Image.DecompressionBombWarning)
            im = Image.open(io.BytesIO(data))
    except (Image.DecompressionBombError, Image.DecompressionBombWarning):
        raise I.SvgError("an image of more pixels than PIL opens (the limit is %d pixels)" % limits.image_pixels) \
            from None
    except Exception:
        notes("image-bad", "images that PIL cannot read are left out")
        return None
    try:
        with im:
            if im.format not in ("PNG", "JPEG"):
                notes("image-format", "images other than PNG and JPEG (%s) are left out" % im.format)
                return None
            w, h = im.size
            if w * h > limits.image_pixels or w <= 0 or h <= 0:
                raise I.SvgError("an image of %d x %d pixels (the limit is %d pixels)" % (w, h, limits.image_pixels))
            return np.asarray(im.convert("RGBA")).astype(np.float64)
    except I.SvgError:
        raise
    except Exception:
        notes("image-bad", "images that PIL cannot read are left out")
        return None


def text_width(text, font, size):
    """The advance of a string in one of the twelve standard fonts, in the units of `size`."""
    row = _fontdata.WIDTHS[_fontdata.ROW[font]]
    total = 0
    for ch in text:
        c = ord(ch)
        k = c - 32 if 32 <= c < 127 else c - 160 + 95 if 160 <= c < 256 else 0
        total += row[k] if 0 <= k < len(row) else 556
    return total * size / 1000.0


# ---- gradients

class Gradient:
    """A linear or radial gradient: its geometry in its own units and its stops."""

    def __init__(self, kind, attrs, stops):
        self.kind, self.attrs, self.stops = kind, attrs, stops
        self.alpha = 1.0

    def with_alpha(self, alpha):
        g = Gradient(self.kind, self.attrs, self.stops)
        g.alpha = alpha
        return g

    def colour(self, t):
        r, g, b, a = G.stop_colour(self.stops, t)
        return P.blend((r, g, b), a * self.alpha)

    def mid_colour(self, opacity=1.0):
        g = self.with_alpha(self.alpha)
        return g.colour(0.5)

    def _space(self, m, box):
        """The affine from the gradient's coordinates to the page."""
        gt = _matrix(se.Matrix(self.attrs.get("gradientTransform", "")))
        if self.attrs.get("gradientUnits", "objectBoundingBox") != "userSpaceOnUse":
            # The bounding box in user space: from the page box through the inverse.
            inv = G.invert(m) or G.IDENTITY
            corners = G.transform(np.array([[box[0], box[1]], [box[2], box[1]], [box[2], box[3]],
                                            [box[0], box[3]]]), inv)
            x0, y0 = corners.min(axis=0)
            x1, y1 = corners.max(axis=0)
            bb = (x1 - x0, 0.0, 0.0, y1 - y0, x0, y0)
            return G.compose(m, G.compose(bb, gt))
        return G.compose(m, gt)

    def _num(self, key, default, size=None):
        v = self.attrs.get(key)
        if v is None:
            return default
        v = str(v).strip()
        if v.endswith("%"):
            return _float(v[:-1], default * 100) / 100.0
        return _float(v, default) if size is None else _length(v, default)

    def bands(self, rings, m, box, tolerance, budget, notes):
        """(rings, rgb) of each band of the fill, in drawing order."""
        space = self._space(m, box)
        inv = G.invert(space)
        if inv is None:
            yield rings, self.colour(1.0)
            return
        spread_method = self.attrs.get("spreadMethod", "pad")
        levels = [s[1] for s in self.stops]
        change = sum(np.abs(np.array(a[:3]) - np.array(b[:3])).max() * 255 for a, b in zip(levels, levels[1:]))
        count = int(min(max(math.ceil(change / 3.0), 1), 96))
        if self.kind == "linear":
            x1, y1 = self._num("x1", 0.0), self._num("y1", 0.0)
            x2, y2 = self._num("x2", 1.0), self._num("y2", 0.0)
            d = np.array([x2 - x1, y2 - y1])
            dd = float(d @ d)
            if dd <= 0:
                yield rings, self.colour(1.0)
                return
            # t(page point) = a . p + b
            a = np.array([inv[0] * d[0] + inv[1] * d[1], inv[2] * d[0] + inv[3] * d[1]]) / dd
            b = ((inv[4] - x1) * d[0] + (inv[5] - y1) * d[1]) / dd
            pts = np.concatenate(rings)
            t = pts @ a + b
            lo, hi = float(t.min()), float(t.max())
            span = max(hi - lo, 1e-12)
            grad = float(np.hypot(*a))
            # Bands no narrower than half a pixel.
            reps = count if spread_method == "pad" else count * max(1, int(math.ceil(span)))
            n = int(min(reps, max(1, span / (0.5 * grad) if grad > 0 else 1), 1024))
            if spread_method == "pad":
                edges = sorted(set([lo, hi] + [v for v in np.linspace(0, 1, count + 1) if lo < v < hi]))
            else:
                edges = list(np.linspace(lo, hi, n + 1))
            budget.take(len(edges) * 8, "gradient bands")
            overlap = 0.5 * grad
            projected = [_Projected(r, a) for r in rings]
            for t0, t1 in zip(edges[:-1], edges[1:]):
                part = [q for p in projected for q in [p.band(b - (t0 - overlap), (t1 + overlap) - b)] if len(q) >= 3]
                if part:
                    yield part, self.colour(G.spread(0.5 * (t0 + t1), spread_method))
        else:
            cx, cy, r = self._num("cx", 0.5), self._num("cy", 0.5), self._num("r", 0.5)
            fx, fy = self._num("fx", cx), self._num("fy", cy)
            if spread_method != "pad":
                notes("radial-spread", "radial gradients spread by reflect or repeat are drawn as pad")
            if r <= 0:
                yield rings, self.colour(1.0)
                return
            yield rings, self.colour(1.0)
            radius_page = r * math.sqrt(abs(space[0] * space[3] - space[1] * space[2]))
            n = int(min(count, max(1, radius_page / 0.5)))
            budget.take(n * 64, "gradient bands")
            for k in range(n, 0, -1):
                t = k / n
                c = np.array([fx + t * (cx - fx), fy + t * (cy - fy)])
                ring = G.ellipse_ring(G.transform(c, space), np.array([space[0], space[1]]) * t * r,
                                      np.array([space[2], space[3]]) * t * r, tolerance, budget)
                part = G.clip_rings(rings, G.counterclockwise(ring))
                if part:
                    yield part, self.colour((k - 0.5) / n)


class _Projected:
    """A ring and u = ring @ a, the projection on a linear gradient's axis,
    for cutting it into bands: G.clip_ring_halfplane by the half-planes
    -a . p <= low and a . p <= high, to the bit, with u computed once.
    -(ring @ a) is ring @ -a exactly (rounding is symmetric), and float
    subtraction is monotonic, so the extremes of u decide whether a band
    keeps all or none of the ring."""

    def __init__(self, ring, a):
        self.ring, self.a = ring, a
        self.u = ring @ a
        self.extremes = None  # with a NaN, or no vertex: the half-planes cut as they are
        if len(ring):
            lo, hi = float(self.u.min()), float(self.u.max())
            if lo == lo and hi == hi:
                self.extremes = (lo, hi)

    def band(self, low, high):
        if self.extremes is None:
            r = G.clip_ring_halfplane(self.ring, -self.a, low)
            return G.clip_ring_halfplane(r, self.a, high) if len(r) >= 3 else r
        lo, hi = self.extremes
        ring, u = self.ring, self.u
        if -lo - low <= 0:  # all of the ring on the kept side of the first
            if len(ring) < 3:
                return ring
            r = ring
        elif -hi - low > 0:
            return ring[:0]
        else:
            r = P.clip_by(ring, -u - low)
            if len(r) < 3:
                return r
            return G.clip_ring_halfplane(r, self.a, high)
        if hi - high <= 0:
            return r
        if lo - high > 0:
            return ring[:0]
        return P.clip_by(ring, u - high)


def _gradients(root):
    """Linear and radial gradients by id, their attributes and stops
    following xlink:href, as Inkscape links a gradient to the one holding
    its stops."""
    found = {}
    for elem in root.iter():
        tag = I.local(elem.tag)
        if tag in ("linearGradient", "radialGradient") and elem.get("id"):
            found[elem.get("id")] = elem
    out = {}
    for key, elem in found.items():
        attrs, stops, seen, cur = {}, None, set(), elem
        while cur is not None and id(cur) not in seen:
            seen.add(id(cur))
            for k, v in cur.attrib.items():
                attrs.setdefault(k, v)
            if stops is None:
                own = [s for s in cur if I.local(s.tag) == "stop"]
                if own:
                    stops = own
            ref = I.href(cur)
            cur = found.get(ref[1:]) if ref and ref.startswith("#") else None
        parsed, last = [], 0.0
        for s in stops or []:
            style = dict(kv.split(":", 1) for kv in (s.get("style") or "").split(";") if ":" in kv)
            style = {k.strip(): v.strip() for k, v in style.items()}
            off = str(s.get("offset", "0")).strip()
            o = _float(off[:-1], 0) / 100.0 if off.endswith("%") else _float(off, 0.0)
            o = min(max(o, last), 1.0)
            last = o
            colour = se.Color(style.get("stop-color", s.get("stop-color", "black")))
            alpha = _float(style.get("stop-opacity", s.get("stop-opacity", 1.0)), 1.0)
            if colour.value is None:
                colour = se.Color("black")
            parsed.append((o, (colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                               colour.opacity * alpha)))
        out[key] = Gradient("linear" if I.local(elem.tag) == "linearGradient" else "radial", attrs, parsed)
    return out
