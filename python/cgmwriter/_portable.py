"""What the portable profiles write for LibreOffice 7.4, the CGM viewer most
users open a metafile with, shared by the matplotlib backend and the SVG
converter: the viewer's measured text placement, its page, the longest
element it reads, and the pieces (colour table, cut fills, bands of cells)
that keep a drawing within those limits. No matplotlib here."""

import numpy as np

# Family, then "-Bold", "-Italic", "-BoldItalic": names that readers match
# by family and style words (LibreOffice does; "Times-Roman" it does not know).
FONTS = [family + style for family in ("Helvetica", "Times", "Courier")
         for style in ("", "-Bold", "-Italic", "-BoldItalic")]

# The longest element a reader without partitions takes, in parameter bytes.
ELEMENT_LIMIT = 32767
# The longest TEXT string LibreOffice takes (it reads the 8-bit length signed).
TEXT_LIMIT = 127
# The shape of LibreOffice's page.
PAGE_ASPECT = 16.0 / 9.0
# How LibreOffice 7.4 draws TEXT, read from the PDF it exports (whose text
# operators give each string's baseline and font size), 3 to 150 points high
# on its 28 cm page, in each of the twelve fonts: it centres the string on
# the point whatever the alignment; for TOP, CAP and CONTINUOUS, whatever the
# continuous value, it hangs the string from the point: the top of a text
# frame there, the frame's inner spacing of 3.52 points below it, then the
# font's ascent down to the baseline (NORMAL, BASE and BOTTOM sit some 0.05
# em higher; HALF far off). Its font size is 1.648 times the character
# height (1.60 to 1.67: it rounds), in URW's Nimbus Sans, Roman and Mono PS
# for the standard names; their cap height and ascent in em, in the order of
# FONTS:
PAGE_WIDTH = 28.0 / 2.54 * 72.0
VIEWER_SPACING = 3.52
VIEWER_EM = 1.648
VIEWER_FONTS = [(0.729, 0.729), (0.729, 0.729), (0.729, 0.900), (0.729, 0.900),
                (0.662, 0.683), (0.676, 0.676), (0.653, 0.683), (0.669, 0.699),
                (0.563, 0.603), (0.564, 0.603), (0.563, 0.603), (0.564, 0.603)]
# The same fonts as a reader that honours TEXT ALIGNMENT knows them: Adobe's
# metrics of the standard fonts, which matplotlib ships.
AFM_NAMES = ["Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
             "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
             "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"]
# Pieces of a cut fill reach this far (in points) past the cut on each side.
OVERLAP = 0.5
MAX_CUTS = 24


def blend(rgb, alpha):
    """0..255 components of a colour laid over white with its alpha (rounded
    half to even). Plain float arithmetic: for one colour many times faster
    than on arrays, and the same bits."""
    alpha = float(alpha)
    keep = 1.0 - alpha
    return tuple(int(round(min(max((float(c) * alpha + keep) * 255, 0.0), 255.0))) for c in rgb[:3])


def chunks(count, size, step):
    """(start, stop) of consecutive runs of at most `size` items, each
    starting `step` after the one before: runs that share their end points
    when step is size - 1 (polylines) or size - 1 of 3k + 1 (polybeziers)."""
    start = 0
    while True:
        stop = min(start + size, count)
        yield start, stop
        if stop >= count:
            return
        start += step


def clip_ring(ring, axis, bound, keep_below):
    """One Sutherland-Hodgman step: the ring cut by the line `axis` = bound,
    keeping the side below (or above) it. The result stays a closed ring
    with edges along the cut; since the kept side is convex, the even-odd
    interior of a set of rings is kept exactly within it."""
    s = ring[:, axis] - bound
    return clip_by(ring, s if keep_below else -s)


def clip_by(ring, s):
    """The ring cut where the signed distances `s` of its vertices (from a
    line, positive outside) change sign, keeping the side where s <= 0: for
    each edge, where it crosses the cut, then its end if that is kept."""
    n = len(ring)
    inside = s <= 0
    nin = np.empty_like(inside)  # whether each edge's end is kept
    nin[:-1] = inside[1:]
    nin[-1] = inside[0]
    cross = inside != nin
    nxt = np.empty_like(ring)
    nxt[:-1] = ring[1:]
    nxt[-1] = ring[0]
    out = np.empty((n, 2, 2))
    i = np.flatnonzero(cross)
    j = i + 1
    j[j == n] = 0
    si = s[i]
    t = si / (si - s[j])  # never 0 / 0: the ends of a crossing edge lie on either side
    a = ring[i]
    out[i, 0] = a + t[:, None] * (nxt[i] - a)
    out[:, 1] = nxt
    keep = np.empty((n, 2), dtype=bool)
    keep[:, 0] = cross
    keep[:, 1] = nin
    return out[keep]


def fill_pieces(rings, max_vertices, overlap, depth=0):
    """Lists of rings, each list with at most `max_vertices` vertices, that
    together fill what `rings` fill: cut at the median vertex across the
    longer side of their bounds, each side reaching `overlap` past the cut.
    A piece that 24 cuts have not brought under the limit is kept whole."""
    total = sum(len(r) for r in rings)
    if total <= max_vertices or depth >= MAX_CUTS:
        return [rings]
    points = np.concatenate(rings)
    lo, hi = points.min(axis=0), points.max(axis=0)
    axis = int(np.argmax(hi - lo))
    if hi[axis] - lo[axis] <= 4 * overlap:
        return [rings]
    cut = float(np.median(points[:, axis]))
    cut = min(max(cut, lo[axis] + 2 * overlap), hi[axis] - 2 * overlap)
    pieces = []
    for below in (True, False):
        bound = cut + overlap if below else cut - overlap
        side = [clip_ring(r, axis, bound, below) for r in rings]
        side = [r for r in side if len(r) >= 3]
        if side:
            pieces += fill_pieces(side, max_vertices, overlap, depth + 1)
    return pieces


def median_cut(colours, counts, size):
    """At most `size` colours that stand for `colours` (rows of an (n, 3)
    array, each used `counts` times): boxes of colour space split at the
    weighted median of their longest side, each replaced by its mean."""
    def span(b):
        return np.ptp(colours[b], axis=0).max() if len(b) > 1 else -1

    boxes = [np.arange(len(colours))]
    spans = [span(boxes[0])]  # of each box, kept as boxes are split
    while len(boxes) < size:
        i = int(np.argmax(spans))
        if spans[i] <= 0:
            break
        b = boxes.pop(i)
        spans.pop(i)
        axis = int(np.argmax(np.ptp(colours[b], axis=0)))
        order = b[np.argsort(colours[b, axis], kind="stable")]
        weight = np.cumsum(counts[order])
        k = int(np.searchsorted(weight, weight[-1] / 2.0))
        k = min(max(k, 1), len(order) - 1)
        boxes += [order[:k], order[k:]]
        spans += [span(order[:k]), span(order[k:])]
    return np.array([np.rint(np.average(colours[b], axis=0, weights=counts[b])) for b in boxes],
                    dtype=np.int32)


class Palette:
    """The colour table of an indexed picture: entries are added as colours
    appear (one COLRTABLE element for each run), the nearest entry serves once
    all 256 are taken."""

    SIZE = 256
    # Entries an image with more colours than room leaves for what follows.
    RESERVE = 16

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
        """The index of each colour's nearest entry (squared distance, the
        first of equals). |a - b|^2 less |a|^2 is |b|^2 - 2 a.b: small
        integers, which a float product gives exactly and fast."""
        rgbs = np.asarray(rgbs, dtype=np.int32).reshape(-1, 3)
        table = self.colours.astype(np.float64)
        square = (table ** 2).sum(axis=1)
        out = np.empty(len(rgbs), dtype=np.int64)
        for s in range(0, len(rgbs), 4096):  # bounded memory for large images
            d = square[None, :] - 2.0 * (rgbs[s:s + 4096].astype(np.float64) @ table.T)
            out[s:s + 4096] = d.argmin(axis=1)
        return out

    def lookup(self, rgb):
        i = self.index.get(rgb)
        if i is None:
            if self.free():
                self.add([rgb])
                i = self.index[rgb]
            else:
                i = int(self.nearest([rgb])[0])
        return i

    def image(self, rgb):
        """Colour indexes of an (ny, nx, 3) image: its own colours where the
        table has room for those it lacks, else the nearest entries of the
        table after adding a median cut of the image's colours."""
        unique, inverse, counts = np.unique(rgb.reshape(-1, 3), axis=0, return_inverse=True, return_counts=True)
        known = np.array([self.index.get(tuple(c), -1) for c in unique])
        new = known < 0
        if new.sum() <= self.free():
            if new.any():
                self.add(unique[new])
            table = np.array([self.index[tuple(c)] for c in unique])
        else:
            room = self.free() - self.RESERVE
            if room > 0:
                chosen = median_cut(unique[new], counts[new], room)
                chosen = [c for c in np.unique(chosen, axis=0) if tuple(c) not in self.index]
                if chosen:
                    self.add(chosen)
            table = np.where(known >= 0, known, self.nearest(unique))
        return table[inverse.reshape(-1)].reshape(rgb.shape[:2])


def text_pieces(text):
    """The text cut into pieces of at most 127 bytes, at blanks where it can."""
    pieces = []
    while len(text) > TEXT_LIMIT:
        cut = text.rfind(" ", 1, TEXT_LIMIT)
        cut = cut if cut > 0 else TEXT_LIMIT
        pieces.append(text[:cut])
        text = text[cut:]
    return pieces + [text]


def hanging_alignment(metrics, height, drop):
    """The continuous vertical alignment that puts the cap line of text
    `height` high `drop` below its point, for a font whose (ascender,
    descender, cap height) in em are `metrics`. ISO/IEC 8632-1 places the
    point that fraction of the way from the bottom line (0) to the top line
    (1); the cap line is `height` above the baseline."""
    a, d, c = metrics
    if height <= 0:
        return (c + d) / (a + d)  # the cap line itself
    return (c + d + c * drop / height) / (a + d)
