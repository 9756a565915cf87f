"""Writing the converter's drawing operations as one picture, through a
cgmwriter.webcgm document (every call judged by the profile's gate)."""

import math

import numpy as np

from .. import Element as E
from .. import _fontdata
from .. import _portable as P
from .. import webcgm
from . import _geometry as G
from ._convert import PROFILES, VDC_SPAN

_CORE_FONTS = list(P.AFM_NAMES)  # WebCGM's core font names, and the standard's spellings
_JOINS = {"miter": 2, "miter-clip": 2, "arcs": 2, "round": 3, "bevel": 4}
# At most this many cells are written for one image; larger ones are resampled.
MAX_CELLS = 4_000_000
# Entries of a colour table of 256 kept for the colours of images, when the
# colours of the rest need more than the others.
IMAGE_ROOM = 96


def _vector_colours(ops, keep):
    """The colour table's entries for all but images: white and black, then
    every colour the drawing uses, or (more than 256 - keep of them, as many
    gradient bands make) a median cut of them weighted by their use; and the
    colours used."""
    counts = {}
    for op in ops:
        if op.kind in ("fill", "dots"):
            rgb = op.data[1] if op.kind == "fill" else op.data[2]
        elif op.kind in ("line", "bezier"):
            rgb = op.data[1][0]
        elif op.kind == "text":
            rgb = op.data["rgb"]
        else:
            continue
        key = rgb if type(rgb) is tuple else tuple(int(c) for c in rgb)  # noqa: E721 (blended colours are int tuples)
        counts[key] = counts.get(key, 0) + 1
    base = [(255, 255, 255), (0, 0, 0)]
    for c in base:
        counts.pop(c, None)
    room = P.Palette.SIZE - len(base) - keep
    used = colours = list(counts)
    if len(colours) > room:
        chosen = P.median_cut(np.array(colours, dtype=np.int32), np.array([counts[c] for c in colours], float), room)
        colours = sorted(set(tuple(int(v) for v in c) for c in chosen) - set(base))
    return base + colours, used


class Page:
    """Page coordinates (CSS pixels, y down) to VDCs (16-bit integers, y up):
    the page, padded to 16:9 in the portable profile, spans 0..30000 along
    its longer side."""

    def __init__(self, width, height, viewer):
        self.width, self.height = width, height
        self.pad = (0.0, 0.0)
        if viewer:
            wide = height * P.PAGE_ASPECT - width
            tall = width / P.PAGE_ASPECT - height
            self.pad = (wide / 2 if wide > 1e-9 * width else 0.0, tall / 2 if tall > 1e-9 * height else 0.0)
        self.full = (width + 2 * self.pad[0], height + 2 * self.pad[1])
        self.scale = VDC_SPAN / max(self.full)
        # x + pad and (height + pad) - y, as one product and sum.
        self._sign = np.array([1.0, -1.0])
        self._offset = np.array([self.pad[0], height + self.pad[1]])

    def vdc(self, points):
        q = np.asarray(points, float) * self._sign  # a new array: the rest works in place
        q += self._offset
        q *= self.scale
        return np.rint(q, out=q).astype(np.int64)

    def vector(self, v):
        """A direction in page coordinates as a VDC direction (y flipped)."""
        return np.array([v[0], -v[1]], float) * self.scale

    def extent(self):
        return (0, 0), (int(round(self.full[0] * self.scale)), int(round(self.full[1] * self.scale)))


class Writer:
    def __init__(self, doc, profile, page, notes, tolerance):
        self.doc = doc
        self.mf = doc.metafile
        self.p = PROFILES[profile]
        self.viewer = self.p["viewer"]
        self.page = page
        self.notes = notes
        self.tolerance = tolerance
        self.state = {}
        self.palette = P.Palette(self.mf) if self.p["indexed"] else None
        self.nearest = {}  # colour: its nearest entry of a full colour table
        self.fonts = P.FONTS if self.viewer else _CORE_FONTS
        self.structures = []

    # ---- attribute state: each element written only when it changes
    def _set(self, key, value, write):
        if self.state.get(key) != value:
            write(value)
            self.state[key] = value

    def _colour(self, element, rgb):
        if self.palette is not None:
            index = self.palette.index.get(rgb, self.nearest.get(rgb)) if type(rgb) is tuple else None  # noqa: E721
            if index is None:
                index = self.palette.lookup(tuple(int(c) for c in rgb))
            if self.state.get(element) != index:  # as _set does, for the most frequent attribute
                self.mf.colour(element, int(index))
                self.state[element] = index
        else:
            self._set(element, tuple(rgb), lambda v: self.mf.colour(element, v))

    def start(self, ops):
        if self.palette is not None:
            table, used = _vector_colours(ops, IMAGE_ROOM if any(op.kind == "image" for op in ops) else 0)
            self.palette.add(table)
            missing = [c for c in used if c not in self.palette.index]
            if missing and not self.palette.free():
                # The table is full and stays as it is: the nearest entry of
                # every colour it lacks, found in one pass.
                self.nearest = dict(zip(missing, self.palette.nearest(missing).tolist()))
        self.mf.integer(E.LINETYPE, 1)
        self.mf.text_path("right")
        self.state["linetype"] = 1

    def _fill_attributes(self, rgb):
        self._set("intstyle", 1, self.mf.interior_style)
        self._colour(E.FILLCOLR, rgb)
        self._set("edgevis", False, lambda v: self.mf.off_on(E.EDGEVIS, v))

    def _line_attributes(self, style):
        rgb, width, join, mitre = style
        self._colour(E.LINECOLR, rgb)
        w = int(round(width * self.page.scale))
        self._set("linewidth", w, lambda v: self.mf.width(E.LINEWIDTH, v))
        if self.p["v3"]:
            j = _JOINS.get(join, 2)
            self._set("linejoin", j, lambda v: self.mf.integer(E.LINEJOIN, v))
            if j == 2:
                self._set("mitre", float(max(mitre, 1.0)), lambda v: self.mf.real(E.MITRELIMIT, v))

    def _most(self, fixed, each):
        if not self.viewer:
            return 1 << 62
        return max((P.ELEMENT_LIMIT - fixed) // each, 1)

    # ---- operations
    def emit(self, ops):
        regions = _regions(ops)
        last = None
        for k, op in enumerate(ops):
            getattr(self, "op_" + op.kind)(op, regions.get(k))
            if op.kind not in ("begin", "end"):
                last = op.kind
        if last == "image" and self.viewer:
            # A line of no length in the page's white after a picture's last
            # cell array, as the converter has always written (LibreOffice 7.4
            # draws a last cell array of 8-bit cells without it too).
            self._line_attributes(((255, 255, 255), 0.0, "miter", 4.0))
            self.mf.line([(0, 0), (0, 0)])

    def op_begin(self, op, region):
        kind, ident, attrs = op.data
        try:
            s = getattr(self.doc, kind)(ident)
        except webcgm.RuleError as exc:
            self.notes("aps-" + exc.rule, "a %s the profile refuses is left out (%s)" % (kind, exc))
            self.structures.append(None)
            return
        self.structures.append(s)

        def attribute(call, *args):
            try:
                call(*args)
            except webcgm.RuleError as exc:
                self.notes("apsattr-" + exc.rule, "an attribute the profile refuses is left out (%s)" % exc)
        if "layername" in attrs:
            attribute(s.layer_name, attrs["layername"])
        if "name" in attrs:
            attribute(s.name, attrs["name"])
        if "screentip" in attrs:
            attribute(s.screentip, attrs["screentip"])
        if kind == "grobject" and region is not None:
            attribute(s.region, self._region(region))
        if "link" in attrs:
            attribute(s.link, *attrs["link"])

    def op_end(self, op, region):
        s = self.structures.pop()
        if s is not None:
            s.end()

    def _region(self, region):
        kind, data = region
        if kind == "ellipse":
            c, a, b = data
            pts = self.page.vdc(np.array([c, c + a, c + b]))
            return webcgm.ellipse(*[tuple(int(v) for v in p) for p in pts])
        if kind == "polygon":
            pts = self.page.vdc(data)
            return webcgm.polygon([tuple(int(v) for v in p) for p in pts])
        x0, y0, x1, y1 = data
        pts = self.page.vdc(np.array([[x0, y1], [x1, y0]]))
        return webcgm.rectangle(*[tuple(int(v) for v in p) for p in pts])

    def op_fill(self, op, region):
        rings, rgb, exact = op.data
        self._fill_attributes(rgb)
        if exact is not None:
            if exact[0] == "rect":
                a, b = self.page.vdc(exact[1])
                self.mf.rectangle(tuple(a), tuple(b))
            else:
                _, c, a, b = exact
                pts = self.page.vdc(np.array([c, c + a, c + b]))
                self.mf.ellipse(*[tuple(p) for p in pts])
            return
        self.polygons([self.page.vdc(r) for r in rings])

    def polygons(self, rings):
        rings = [r for r in rings if len(r) >= 3]
        if not rings:
            return
        if len(rings) == 1 and len(rings[0]) <= self._most(0, 4):
            self.mf.polygon(rings[0])
            return
        most = self._most(0, 6)  # a vertex of a set carries its edge flag
        overlap = P.OVERLAP * self.page.scale * 96.0 / 72.0
        pieces = P.fill_pieces([r.astype(float) for r in rings], most, overlap) if self.viewer else [rings]
        for part in pieces:
            if len(part) == 1:
                self.mf.polygon(np.rint(part[0]))
                continue
            points = np.rint(np.concatenate(part))
            edges = np.ones(len(points), dtype=np.int32)
            edges[np.cumsum([len(p) for p in part]) - 1] = 3
            self.mf.polygon_set(points, edges)

    def op_line(self, op, region):
        lines, style = op.data
        self._line_attributes(style)
        most = max(self._most(0, 4), 2)
        for line in lines:
            pts = self.page.vdc(line)
            keep = np.concatenate([[True], (np.diff(pts, axis=0) != 0).any(axis=1)])
            pts = pts[keep]
            if len(pts) < 2:
                pts = np.concatenate([pts, pts])
            for a, b in P.chunks(len(pts), most, most - 1):
                self.mf.line(pts[a:b])

    def op_bezier(self, op, region):
        curves, style = op.data
        self._line_attributes(style)
        segments = self._most(2, 12)
        for pts in curves:
            v = self.page.vdc(pts)
            for a, b in P.chunks(len(v), 3 * segments + 1, 3 * segments):
                self.mf.poly_bezier(v[a:b], continuity="continuous")

    def op_dots(self, op, region):
        centres, radius, rgb = op.data
        r = int(round(radius * self.page.scale))
        if r <= 0:
            return
        self._fill_attributes(rgb)
        for c in self.page.vdc(centres):
            self.mf.circle(tuple(c), r)

    def op_image(self, op, region):
        corners, rgb = op.data
        ny, nx = rgb.shape[:2]
        if ny * nx > MAX_CELLS:
            from PIL import Image
            k = math.sqrt(MAX_CELLS / float(ny * nx))
            size = (max(1, int(nx * k)), max(1, int(ny * k)))
            rgb = np.asarray(Image.fromarray(rgb.astype(np.uint8)).resize(size, Image.LANCZOS)).astype(np.int32)
            ny, nx = rgb.shape[:2]
        p, q, r = (self.page.vdc(c).astype(float) for c in corners)
        cells = self.palette.image(rgb) if self.palette is not None else rgb
        if not self.viewer:
            self.mf.cell_array(tuple(p), tuple(q), tuple(r), cells, precision=8)
            return
        if abs((r - p)[1]) > 0.5 or abs((q - r)[0]) > 0.5:
            if abs((r - p)[0]) > 0.5 or abs((q - r)[1]) > 0.5:
                self._turned_image(p, q, r, cells)
                return
            # Turned by a quarter: the same cells with rows and columns swapped.
            cells, r = np.swapaxes(cells, 0, 1), p + (q - r)
        self._cells(p, q, r, cells)

    def _cells(self, p, q, r, cells):
        """Indexed cells of an upright image as LibreOffice draws them."""
        # LibreOffice misplaces the second and later of cell arrays whose rows
        # go down: the same cells from the lower left corner, rows going up.
        if (q - r)[1] < 0:
            cells, p, r, q = cells[::-1], p + (q - r), q, r
        if (r - p)[0] < 0:
            cells, p, r, q = cells[:, ::-1], r, p, q - (r - p)
        # Bands of rows (and, for rows too long, of columns) that each fit one
        # element: the corners, counts, precision and mode take 8 bytes and
        # three points; a row of 8-bit indexes is padded to 16 bits.
        h, w = cells.shape[:2]
        room = self._most(3 * 4 + 8, 1)
        cols = min(w, room - 1)
        rows = min(h, max(room // ((cols + 1) // 2 * 2), 1))

        def corner(u, v):
            return np.rint(p + u * (r - p) + v * (q - r))
        for r0 in range(0, h, rows):
            r1 = min(r0 + rows, h)
            for c0 in range(0, w, cols):
                c1 = min(c0 + cols, w)
                u0, u1, v0, v1 = c0 / w, c1 / w, r0 / h, r1 / h
                self.mf.cell_array(tuple(corner(u0, v0)), tuple(corner(u1, v1)), tuple(corner(u1, v0)),
                                   cells[r0:r1, c0:c1], precision=8)

    def _turned_image(self, p, q, r, cells):
        """An image turned or skewed, which LibreOffice refuses as a cell array
        (the whole file): its cells resampled on the page's grid, at the size
        of its own, over its bounding box, the corners outside it white."""
        ny, nx = cells.shape[:2]
        across, down = r - p, q - r
        size = max(min(np.hypot(*across) / nx, np.hypot(*down) / ny), 1.0)
        corners = np.array([p, r, q, p + down])
        lo, hi = corners.min(axis=0), corners.max(axis=0)
        gx = int(max(1, min(math.ceil((hi[0] - lo[0]) / size), 2048)))
        gy = int(max(1, min(math.ceil((hi[1] - lo[1]) / size), 2048)))
        inv = np.linalg.inv(np.column_stack([across, down]))
        x = lo[0] + (np.arange(gx) + 0.5) * (hi[0] - lo[0]) / gx
        y = lo[1] + (np.arange(gy) + 0.5) * (hi[1] - lo[1]) / gy
        gxs, gys = np.meshgrid(x, y[::-1])  # rows from the top, as an image's
        uv = np.tensordot(inv, np.stack([gxs - p[0], gys - p[1]]), axes=1)
        inside = (uv[0] >= 0) & (uv[0] < 1) & (uv[1] >= 0) & (uv[1] < 1)
        cols = np.clip((uv[0] * nx).astype(int), 0, nx - 1)
        rows = np.clip((uv[1] * ny).astype(int), 0, ny - 1)
        white = self.palette.lookup((255, 255, 255))
        grid = np.where(inside, cells[rows, cols], white)
        self.notes("turned-image", "turned or skewed images are drawn upright in their bounding box, its corners "
                                   "white (LibreOffice refuses turned cell arrays)")
        top = np.array([lo[0], hi[1]])
        self._cells(top, np.array([hi[0], lo[1]]), np.array([hi[0], hi[1]]), grid)

    def op_text(self, op, region):
        t = op.data
        text = t["text"]
        unicode = self.doc.unicode
        if not unicode:
            try:
                text.encode("latin-1")
            except UnicodeEncodeError:
                if self._outline(t):
                    return
                self.notes("latin1", "characters outside ISO Latin-1 are written as '?' (the profile's "
                                     "character set)")
                text = text.encode("latin-1", "replace").decode("latin-1")
        if t["rotated"] and self.viewer:
            if self._outline(t):
                return
            self.notes("rotated", "rotated text is written horizontally (matplotlib, which draws it as "
                                  "outlines, is missing)")
        font = t["font"]
        self._set("font", font + 1, lambda v: self.mf.integer(E.TEXTFONTINDEX, v))
        self._colour(E.TEXTCOLR, t["rgb"])
        ascender, descender, cap = (v / 1000.0 for v in _fontdata.METRICS[font])
        cap_px = t["page_size"] * cap
        if self.viewer:
            self._viewer_text(t, text, font, cap_px, (ascender, -descender, cap))
            return
        self._set("charheight", int(round(cap_px * self.page.scale)), self.mf.char_height)
        base = self.page.vector(t["base"])
        up = self.page.vector(t["up"])
        ori = tuple(tuple(int(round(c)) for c in v / (np.hypot(*v) or 1.0) * 1000) for v in (up, base))
        self._set("charori", ori, lambda v: self.mf.orientation(E.CHARORI, *v))
        horizontal = {"middle": "centre", "end": "right"}.get(t["anchor"], "left")
        self._set("textalign", (horizontal, "base"), lambda v: self.mf.text_align(*v))
        point = self.page.vdc(t["origin"])
        self.mf.text(tuple(point), text)

    def _viewer_text(self, t, text, font, cap_px, metrics):
        """Horizontal text as the portable profile places it: each piece
        centred on its middle, its point above the cap line by as much as
        LibreOffice hangs the cap line below it (see cgmwriter._portable)."""
        cap_em, ascent_em = P.VIEWER_FONTS[font]
        height = cap_px / (P.VIEWER_EM * cap_em)
        page = P.PAGE_WIDTH / self.page.full[0]  # page points a CSS pixel
        drop = P.VIEWER_SPACING / page + P.VIEWER_EM * (ascent_em - cap_em) * height
        self._set("charori", ((0, 1000), (1000, 0)), lambda v: self.mf.orientation(E.CHARORI, *v))
        self._set("charheight", int(round(height * self.page.scale)), self.mf.char_height)
        self._set("textalign", P.hanging_alignment(metrics, height, drop),
                  lambda v: self.mf.text_align("centre", "continuous", 0.0, v))
        from ._convert import text_width
        scale = t["page_width"] / max(t["width"], 1e-12) if t["width"] else 1.0
        start = 0
        left = t["left"]
        for piece in P.text_pieces(text):
            before = text_width(text[:start], font, t["size"]) * scale if start else 0.0
            width = text_width(piece, font, t["size"]) * scale
            start += len(piece)
            x = left[0] + before + width / 2.0
            y = left[1] - cap_px - drop
            self.mf.text(tuple(self.page.vdc([x, y])), piece)

    def _outline(self, t):
        """Fills the text's glyph outlines (matplotlib's text paths); False without matplotlib."""
        try:
            from matplotlib.font_manager import FontProperties
            from matplotlib.path import Path
            from matplotlib.textpath import TextPath
        except ImportError:
            return False
        font = t["font"]
        prop = FontProperties(family=list(t["family"]) or ["sans-serif"], weight="bold" if font % 2 else "normal",
                              style="italic" if font % 4 >= 2 else "normal")
        try:
            path = TextPath((0, 0), t["text"], size=t["size"], prop=prop)
        except Exception:
            return False
        m = t["m"]
        start = {"middle": -0.5, "end": -1.0}.get(t["anchor"], 0.0) * t["width"]
        v = path.vertices.copy()
        user = np.column_stack([t["x_user"] + start + v[:, 0], t["y"] - v[:, 1]])
        page = G.transform(user, m)
        rings, cur = [], []
        codes = path.codes if path.codes is not None else np.full(len(v), Path.LINETO)
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == Path.MOVETO:
                if len(cur) >= 3:
                    rings.append(np.array(cur))
                cur = [page[i]]
                i += 1
            elif c == Path.LINETO:
                cur.append(page[i])
                i += 1
            elif c == Path.CURVE3:
                seg = (np.array([G.quad_segment(cur[-1], page[i], page[i + 1])]), np.array([False]), False)
                cur += list(G.flatten(seg, self.tolerance)[1:])
                i += 2
            elif c == Path.CURVE4:
                seg = (np.array([[cur[-1], page[i], page[i + 1], page[i + 2]]]), np.array([False]), False)
                cur += list(G.flatten(seg, self.tolerance)[1:])
                i += 3
            else:  # CLOSEPOLY, STOP
                if len(cur) >= 3:
                    rings.append(np.array(cur))
                cur = []
                i += 1
        if len(cur) >= 3:
            rings.append(np.array(cur))
        if rings:
            self._fill_attributes(t["rgb"])
            self.polygons([self.page.vdc(r) for r in rings])
        return True


def _shape(op):
    """The region shape of a fill: its rectangle, ellipse or one ring of at most 256 vertices."""
    rings, _rgb, exact = op.data
    if exact is not None and exact[0] == "ellipse":
        return ("ellipse", exact[1:])
    if exact is not None:
        (x0, y0), (x1, y1) = exact[1]
        return ("rect", (min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1)))
    if len(rings) == 1 and len(rings[0]) <= 256:
        return ("polygon", rings[0])
    return None


def _regions(ops):
    """The region of each structure, by the index of its begin: the shape of
    its one fill (with its strokes) when it has one, else the box of all it
    draws."""
    out, stack = {}, []
    for k, op in enumerate(ops):
        if op.kind == "begin":
            stack.append([k, 0, 0, None, None])  # begin, fills, others, shape, box
        elif op.kind == "end":
            start, fills, others, shape, box = stack.pop()
            if box is not None:
                out[start] = shape if fills == 1 and shape is not None and others >= 0 else ("rect", box)
            if stack:
                outer = stack[-1]
                outer[1] += fills + (1 if others else 0)
                outer[3] = None
                outer[4] = G.union(outer[4], box)
        else:
            for entry in stack:
                if op.kind == "fill":
                    entry[1] += 1
                    entry[3] = _shape(op)
                elif op.kind in ("text", "image"):
                    entry[1] += 2  # no shape of one fill
                entry[4] = G.union(entry[4], op.box)
    return out
