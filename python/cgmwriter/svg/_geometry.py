"""Plane geometry of the SVG converter, on NumPy arrays of page points (CSS
pixels, y down): curves flattened within a tolerance, fill rules, clipping
by convex pieces, dashes, caps and gradient bands.

A subpath is (segments, lines, closed): segments an (n, 4, 2) array of cubic
Bezier segments (start, two control points, end; a straight segment has its
control points at a third and two thirds), lines an (n,) mask of the
straight ones. A ring is a closed polygon, an (m, 2) array without its first
point repeated."""

import bisect
import math

import numpy as np

from .._portable import clip_by

# No curve is cut into more pieces than this, whatever the tolerance asks.
MAX_PIECES = 1024


class TooComplex(ValueError):
    """A shape over the point budget of one conversion."""


class Budget:
    """Counts the points a conversion makes (flattened curves, clip pieces,
    dashes, bands) and refuses more than `limit`: hostile files cannot make
    it compute or allocate without bound."""

    def __init__(self, limit):
        self.limit = limit
        self.used = 0

    def take(self, n, what):
        self.used += int(n)
        if self.used > self.limit:
            raise TooComplex("%s: more than %d points in all (the segment limit)" % (what, self.limit))


def line_segment(a, b):
    a, b = np.asarray(a, float), np.asarray(b, float)
    return np.array([a, a + (b - a) / 3.0, a + 2.0 * (b - a) / 3.0, b])


def quad_segment(a, q, b):
    a, q, b = (np.asarray(p, float) for p in (a, q, b))
    return np.array([a, a + 2.0 / 3.0 * (q - a), b + 2.0 / 3.0 * (q - b), b])


def transform(points, m):
    """Points (..., 2) through the affine (a, b, c, d, e, f): x' = a x + c y + e, y' = b x + d y + f."""
    a, b, c, d, e, f = m
    p = np.asarray(points, float)
    if m == IDENTITY and math.copysign(1.0, e) > 0 and math.copysign(1.0, f) > 0 and np.isfinite(p).all():
        return p + 0.0  # what the sums below make of finite points: the same, zeros unsigned
    out = np.empty_like(p)
    out[..., 0] = a * p[..., 0] + c * p[..., 1] + e
    out[..., 1] = b * p[..., 0] + d * p[..., 1] + f
    return out


def compose(m, n):
    """The affine that applies n, then m."""
    a, b, c, d, e, f = m
    a2, b2, c2, d2, e2, f2 = n
    return (a * a2 + c * b2, b * a2 + d * b2, a * c2 + c * d2, b * c2 + d * d2, a * e2 + c * f2 + e,
            b * e2 + d * f2 + f)


def invert(m):
    a, b, c, d, e, f = m
    det = a * d - b * c
    if abs(det) < 1e-300:
        return None
    ia, ib, ic, id_ = d / det, -b / det, -c / det, a / det
    return (ia, ib, ic, id_, -(ia * e + ic * f), -(ib * e + id_ * f))


def scale_of(m):
    """The mean length scale of an affine (square root of its determinant)."""
    return math.sqrt(abs(m[0] * m[3] - m[1] * m[2]))


IDENTITY = (1.0, 0.0, 0.0, 1.0, 0.0, 0.0)


def pieces_for(segments, lines, tolerance):
    """How many straight pieces keep each segment within `tolerance` of its
    curve (Wang's bound on the second differences of a cubic)."""
    d = segments[:, :2] - 2 * segments[:, 1:3] + segments[:, 2:]  # both second differences at once
    h = np.hypot(d[..., 0], d[..., 1])
    dd = np.maximum(h[:, 0], h[:, 1])
    n = np.minimum(np.ceil(np.sqrt(0.75 * dd / max(tolerance, 1e-9))), MAX_PIECES)
    # One piece for straight segments and where the bound is not a number
    # (NaN fails the comparison); the bound is never negative.
    n[lines | ~(n >= 1)] = 1
    return n.astype(np.int64)


# Bernstein weights of the points a segment cut into n pieces contributes
# (t = 1/n .. 1), by n, as a (4, n, 1) array: the same for every segment so
# cut (kept for the small counts most curves take).
_WEIGHTS = {}


def _weights(n):
    w = _WEIGHTS.get(n)
    if w is None:
        t = (np.arange(n) + 1) / np.full(n, n, np.int64)
        u = 1.0 - t
        w = np.stack([u ** 3, 3 * u * u * t, 3 * u * t * t, t ** 3])[:, :, None]
        if n <= 256:
            _WEIGHTS[n] = w
    return w


def flatten(subpath, tolerance, budget=None):
    """The points of a subpath as a polyline, curves cut within `tolerance`
    (the end of each segment exact); a closed one as a ring."""
    return flatten_many([subpath], tolerance, budget)[0]


# Segments flattened together at most (bounded memory: 1024 pieces each at most).
BATCH = 512


def flatten_many(subpaths, tolerance, budget=None):
    """flatten() of each subpath, the points of many computed together (the
    same arithmetic on every point, in fewer steps)."""
    out = []
    k = 0
    while k < len(subpaths):
        batch, size = [], 0
        while k < len(subpaths) and (not batch or size + len(subpaths[k][0]) <= BATCH):
            batch.append(subpaths[k])
            size += len(subpaths[k][0])
            k += 1
        segments = np.concatenate([sp[0] for sp in batch]) if len(batch) > 1 else batch[0][0]
        lines = np.concatenate([sp[1] for sp in batch]) if len(batch) > 1 else batch[0][1]
        n = pieces_for(segments, lines, tolerance)
        counts = n.tolist()
        # Each point is w0 p0 + w1 p1 + w2 p2 + w3 p3 of its segment, summed in that order.
        terms = np.concatenate([_weights(c) for c in counts], axis=1) * np.repeat(segments.transpose(1, 0, 2), n,
                                                                                   axis=1)
        points = np.add(terms[0], terms[1])
        points += terms[2]
        points += terms[3]
        first = at = 0
        for sp in batch:
            segs, _lines, closed = sp
            total = sum(counts[first:first + len(segs)])
            first += len(segs)
            if budget is not None:
                budget.take(total, "flattening curves")
            pts = np.empty((total + 1, 2))
            pts[0] = segs[0, 0]
            pts[1:] = points[at:at + total]
            at += total
            if closed and total > 0:
                (x0, y0), (x1, y1) = pts[0].tolist(), pts[-1].tolist()
                if abs(x0 - x1) + abs(y0 - y1) <= 1e-9 * (1.0 + abs(x0) + abs(y0)):
                    pts = pts[:-1]
            out.append(pts)
    return out


def bezier_points(subpath):
    """The 3n + 1 points of a continuous POLYBEZIER for a subpath (closed ones end where they began)."""
    segments, _lines, closed = subpath
    pts = np.concatenate([segments[:1, 0], segments[:, 1:].reshape(-1, 2)])
    if not closed:
        return pts
    (x0, y0), (x1, y1) = pts[0].tolist(), pts[-1].tolist()
    if abs(x0 - x1) + abs(y0 - y1) > 1e-9 * (1.0 + (abs(x0) + abs(y0))):
        pts = np.concatenate([pts, line_segment(pts[-1], pts[0])[1:]])
    return pts


def signed_area(ring):
    x, y = ring[:, 0], ring[:, 1]
    return 0.5 * float(np.dot(x, np.roll(y, -1)) - np.dot(np.roll(x, -1), y))


def inside(points, ring):
    """Even-odd test of points (k, 2) against one ring: crossings of a ray to +x."""
    p = np.asarray(points, float)
    a, b = ring, np.roll(ring, -1, axis=0)
    ya, yb = a[:, 1][None, :], b[:, 1][None, :]
    py = p[:, 1][:, None]
    spans = (ya > py) != (yb > py)
    with np.errstate(divide="ignore", invalid="ignore"):
        x = a[:, 0][None, :] + (py - ya) * (b[:, 0] - a[:, 0])[None, :] / (yb - ya)
    return ((spans & (x > p[:, 0][:, None])).sum(axis=1) % 2) == 1


def winding(points, ring):
    """The winding number of a ring about each point (page y down: counted as drawn)."""
    p = np.asarray(points, float)
    a, b = ring, np.roll(ring, -1, axis=0)
    ya, yb = a[:, 1][None, :], b[:, 1][None, :]
    py, px = p[:, 1][:, None], p[:, 0][:, None]
    cross = (b[:, 0] - a[:, 0])[None, :] * (py - ya) - (px - a[:, 0][None, :]) * (yb - ya)
    up = (ya <= py) & (yb > py) & (cross > 0)
    down = (ya > py) & (yb <= py) & (cross < 0)
    return up.sum(axis=1) - down.sum(axis=1)


def _segments_cross(r, s):
    """Whether any edge of ring r properly crosses any edge of ring s."""
    a1, a2 = r, np.roll(r, -1, axis=0)
    b1, b2 = s, np.roll(s, -1, axis=0)
    for k in range(0, len(a1), 512):  # bounded memory
        p, q = a1[k:k + 512, None, :], a2[k:k + 512, None, :]
        d = q - p
        e = b2[None] - b1[None]
        den = d[..., 0] * e[..., 1] - d[..., 1] * e[..., 0]
        w = b1[None] - p
        with np.errstate(divide="ignore", invalid="ignore"):
            t = (w[..., 0] * e[..., 1] - w[..., 1] * e[..., 0]) / den
            u = (w[..., 0] * d[..., 1] - w[..., 1] * d[..., 0]) / den
        hit = (np.abs(den) > 1e-12) & (t > 1e-9) & (t < 1 - 1e-9) & (u > 1e-9) & (u < 1 - 1e-9)
        if hit.any():
            return True
    return False


def boxes(rings):
    return np.array([[r[:, 0].min(), r[:, 1].min(), r[:, 0].max(), r[:, 1].max()] for r in rings])


def nonzero_rings(rings, crossing_limit=20000):
    """Rings whose even-odd interior is the nonzero interior of `rings`
    (CGM fills by the even-odd rule), and whether that is exact. For rings
    that do not cross, the winding number outside and inside each ring
    follows from which rings contain it; a ring that does not separate a
    filled region from an unfilled one is dropped. Rings that cross one
    another (or more vertices than `crossing_limit` to check) are kept as
    they are: not exact."""
    if len(rings) <= 1:
        return rings, True
    if sum(len(r) for r in rings) > crossing_limit:
        return rings, False
    b = boxes(rings)
    orient = [1 if signed_area(r) > 0 else -1 for r in rings]
    outside = [0] * len(rings)
    for i, r in enumerate(rings):
        for j, s in enumerate(rings):
            if i == j:
                continue
            if b[i, 0] > b[j, 2] or b[j, 0] > b[i, 2] or b[i, 1] > b[j, 3] or b[j, 1] > b[i, 3]:
                continue
            inner = inside(r, s)
            if inner.all():
                outside[i] += orient[j]
            elif inner.any() or _segments_cross(r, s):
                return rings, False
    kept = [r for r, o, w in zip(rings, outside, orient) if (o == 0) != (o + w == 0)]
    return kept, True


# ---- convex pieces and clipping

def convex(ring):
    """Whether a ring is a convex polygon (every turn the same way, once round)."""
    if len(ring) < 3:
        return False
    d = np.roll(ring, -1, axis=0) - ring
    cross = d[:, 0] * np.roll(d[:, 1], -1) - d[:, 1] * np.roll(d[:, 0], -1)
    nz = cross[np.abs(cross) > 1e-12 * max(1.0, float(np.abs(d).max()) ** 2)]
    if len(nz) < 2 or not ((nz > 0).all() or (nz < 0).all()):
        return False
    angles = np.arctan2(d[:, 1], d[:, 0])
    turn = np.diff(np.concatenate([angles, angles[:1]]))
    turn = (turn + np.pi) % (2 * np.pi) - np.pi
    return abs(abs(turn.sum()) - 2 * np.pi) < 1e-6


def counterclockwise(ring):
    """The ring turning with positive signed area (as computed here, y down)."""
    return ring if signed_area(ring) > 0 else ring[::-1]


def rect_ring(x0, y0, x1, y1):
    return counterclockwise(np.array([[x0, y0], [x1, y0], [x1, y1], [x0, y1]], float))


def halfplanes(piece):
    """(normal, offset) of each edge of a convex piece: inside where n . p <= offset."""
    a, b = piece, np.roll(piece, -1, axis=0)
    d = b - a
    sign = 1.0 if signed_area(piece) > 0 else -1.0
    n = sign * np.column_stack([d[:, 1], -d[:, 0]])
    return n, (n * a).sum(axis=1)


def clip_ring_halfplane(ring, normal, offset):
    """One Sutherland-Hodgman step: the part of a ring where normal . p <= offset;
    since the half-plane is convex, the even-odd interior of a set of rings is
    kept exactly."""
    s = ring @ normal - offset
    inside = s <= 0
    if inside.all():
        return ring
    if not inside.any():
        return ring[:0]
    return clip_by(ring, s)


def cutting(normals, offsets, box):
    """The half-planes (normals, offsets) that can cut what lies in `box`
    (x0, y0, x1, y1): those the box is not inside with room to spare. A
    half-plane left out keeps every point, so clipping by the others gives
    the same result to the bit."""
    x0, y0, x1, y1 = box
    keep = []
    for (nx, ny), o in zip(normals.tolist(), offsets.tolist()):
        far = max(nx * x0, nx * x1) + max(ny * y0, ny * y1)  # the box's corner farthest along the normal
        room = 1e-9 * (abs(o) + abs(nx) * max(abs(x0), abs(x1)) + abs(ny) * max(abs(y0), abs(y1))) + 1e-300
        keep.append(not far - o < -room)
    return normals[keep], offsets[keep]


def union(a, b):
    """The box around two boxes (x0, y0, x1, y1), either may be None."""
    if a is None:
        return b
    if b is None:
        return a
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def clip_rings(rings, piece, planes=None):
    """The rings cut to one convex piece (or to `planes`, the half-planes of
    its edges that can cut them)."""
    normals, offsets = halfplanes(piece) if planes is None else planes
    out = []
    for r in rings:
        for n, o in zip(normals, offsets):
            r = clip_ring_halfplane(r, n, o)
            if len(r) < 3:
                break
        if len(r) >= 3 and abs(signed_area(r)) > 1e-12:
            out.append(r)
    return out


def clip_polyline(points, piece, planes=None):
    """Pieces of a polyline inside one convex piece (Cyrus-Beck), or inside
    `planes`, the half-planes of its edges that can cut it."""
    normals, offsets = halfplanes(piece) if planes is None else planes
    a, b = points[:-1], points[1:]
    d = b - a
    t0 = np.zeros(len(a))
    t1 = np.ones(len(a))
    for n, o in zip(normals, offsets):
        num = o - a @ n
        den = d @ n
        with np.errstate(divide="ignore", invalid="ignore"):
            t = num / den
        entering = den < 0
        leaving = den > 0
        t0 = np.where(entering, np.maximum(t0, t), t0)
        t1 = np.where(leaving, np.minimum(t1, t), t1)
        parallel_out = (den == 0) & (num < 0)
        t1 = np.where(parallel_out, -1.0, t1)
    idx = np.flatnonzero(t0 < t1)
    if not len(idx):
        return []
    p = a[idx] + t0[idx, None] * d[idx]
    q = a[idx] + t1[idx, None] * d[idx]
    # A piece goes on where the segment before it was kept to its end and
    # this one from its start.
    joined = np.zeros(len(idx), bool)
    joined[1:] = (np.diff(idx) == 1) & (t0[idx[1:]] <= 0) & (t1[idx[:-1]] >= 1)
    starts = np.flatnonzero(~joined)
    ends = np.append(starts[1:], len(idx))
    return [np.concatenate([p[s:s + 1], q[s:e]]) for s, e in zip(starts, ends)]


def trapezoids(rings, evenodd, limit=5000, overlap=0.0):
    """Convex pieces (trapezoids between horizontal lines) that tile the
    interior of `rings` by their fill rule, each reaching `overlap` above and
    below its band along its sides (so that no seam shows between pieces
    drawn one by one); None over `limit` edges."""
    edges = []
    for r in rings:
        a, b = r, np.roll(r, -1, axis=0)
        keep = a[:, 1] != b[:, 1]
        edges.append(np.column_stack([a[keep], b[keep]]))
    if not edges:
        return []
    e = np.concatenate(edges)
    if len(e) > limit:
        return None
    up = e[:, 1] > e[:, 3]  # going up the page as drawn (y decreasing)
    lo = np.where(up, e[:, 3], e[:, 1])
    hi = np.where(up, e[:, 1], e[:, 3])
    xlo = np.where(up, e[:, 2], e[:, 0])
    xhi = np.where(up, e[:, 0], e[:, 2])
    direction = np.where(up, -1, 1)
    levels = sorted(set(lo.tolist()) | set(hi.tolist()))
    # Crossings add levels: edge pairs whose x order flips within a band.
    out_levels = set(levels)
    for y0, y1 in zip(levels[:-1], levels[1:]):
        act = np.flatnonzero((lo <= y0) & (hi >= y1))
        if len(act) < 2:
            continue
        x0 = xlo[act] + (y0 - lo[act]) * (xhi[act] - xlo[act]) / (hi[act] - lo[act])
        x1 = xlo[act] + (y1 - lo[act]) * (xhi[act] - xlo[act]) / (hi[act] - lo[act])
        d0 = x0[:, None] - x0[None, :]
        d1 = x1[:, None] - x1[None, :]
        flip = (d0 * d1 < 0)
        if flip.any():
            i, j = np.nonzero(np.triu(flip))
            f = d0[i, j] / (d0[i, j] - d1[i, j])
            out_levels.update((y0 + f * (y1 - y0)).tolist())
    levels = sorted(out_levels)
    pieces, open_ = [], {}
    for y0, y1 in zip(levels[:-1], levels[1:]):
        if y1 - y0 <= 1e-12:
            continue
        act = np.flatnonzero((lo <= y0 + 1e-12) & (hi >= y1 - 1e-12))
        ym = 0.5 * (y0 + y1)
        xs = lambda y: xlo[act] + (y - lo[act]) * (xhi[act] - xlo[act]) / (hi[act] - lo[act])  # noqa: E731
        xm = xs(ym)
        order = np.argsort(xm, kind="stable")
        act, x0, x1 = act[order], xs(y0)[order], xs(y1)[order]
        w = 0
        now = {}
        for k in range(len(act) - 1):
            w += direction[act[k]]
            filled = (w % 2 != 0) if evenodd else (w != 0)
            if not filled:
                continue
            key = (int(act[k]), int(act[k + 1]))
            if key in open_:
                top = open_.pop(key)
                top[1] = (y1, x1[k], x1[k + 1])
                now[key] = top
            else:
                now[key] = [(y0, x0[k], x0[k + 1]), (y1, x1[k], x1[k + 1])]
        for t in open_.values():
            pieces.append(t)
        open_ = now
    pieces += list(open_.values())
    out = []
    for (ya, la, ra), (yb, lb, rb) in pieces:
        if overlap > 0 and yb > ya:
            dl, dr = (lb - la) / (yb - ya) * overlap, (rb - ra) / (yb - ya) * overlap
            ya, yb, la, ra, lb, rb = ya - overlap, yb + overlap, la - dl, ra - dr, lb + dl, rb + dr
            if la > ra:  # past a corner where the sides meet: end there
                la = ra = 0.5 * (la + ra)
            if lb > rb:
                lb = rb = 0.5 * (lb + rb)
        ring = np.array([[la, ya], [ra, ya], [rb, yb], [lb, yb]])
        if abs(signed_area(ring)) > 1e-9:
            out.append(counterclockwise(ring))
    return out


def intersect_pieces(a, b):
    """Convex pieces of the intersection of two lists of convex pieces."""
    out = []
    ba, bb = boxes(a) if a else None, boxes(b) if b else None
    for i, p in enumerate(a):
        for j, q in enumerate(b):
            if ba[i, 0] > bb[j, 2] or bb[j, 0] > ba[i, 2] or ba[i, 1] > bb[j, 3] or bb[j, 1] > ba[i, 3]:
                continue
            r = clip_rings([p], q)
            if r:
                out.append(counterclockwise(r[0]))
    return out


# ---- strokes

def dash(points, pattern, offset, budget=None):
    """The dashes of a polyline: pattern lengths (on, off, ...) from `offset`."""
    pattern = [float(p) for p in pattern]
    if len(pattern) % 2:
        pattern = pattern * 2
    period = sum(pattern)
    seg = np.diff(points, axis=0)
    lengths = np.hypot(seg[:, 0], seg[:, 1])
    cum = np.concatenate([[0.0], np.cumsum(lengths)])
    total = cum[-1]
    if period <= 0 or total <= 0:
        return [points]
    count = int(total / period * len(pattern)) + len(pattern) + 2
    if budget is not None:
        budget.take(count, "dashes")
    bounds = np.cumsum([0.0] + pattern)
    start = -(offset % period)
    out = []
    while start < total:
        for k in range(0, len(pattern), 2):
            a, b = start + bounds[k], start + bounds[k + 1]
            a, b = max(a, 0.0), min(b, total)
            if b > a or (b == a and pattern[k] == 0 and 0 <= a <= total):
                out.append(_piece(points, cum, a, b))
        start += period
    return out


def _piece(points, cum, a, b):
    """The part of a polyline between arc lengths a and b."""
    i = int(np.searchsorted(cum, a, side="right")) - 1
    j = int(np.searchsorted(cum, b, side="left"))
    i = min(max(i, 0), len(points) - 2)
    j = min(max(j, 1), len(points) - 1)

    def at(s, k):
        span = cum[k + 1] - cum[k]
        t = 0.0 if span <= 0 else (s - cum[k]) / span
        return points[k] + t * (points[k + 1] - points[k])
    p, q = at(a, i), at(b, j - 1)
    return np.concatenate([[p], points[i + 1:j], [q]])


def square_caps(line, half):
    """The polyline lengthened by `half` at both ends (square caps)."""
    line = np.array(line, float)
    for end, nxt in ((0, 1), (-1, -2)):
        d = line[end] - line[nxt]
        n = math.hypot(d[0], d[1])
        if n > 0:
            line[end] = line[end] + d / n * half
    return line


# ---- gradients

def stop_colour(stops, t):
    """The RGBA (0..1) of the gradient at t (0..1), stops as (offset, (r, g, b, a))."""
    offs = [s[0] for s in stops]
    if t <= offs[0]:
        return tuple(float(v) for v in stops[0][1])
    if t >= offs[-1]:
        return tuple(float(v) for v in stops[-1][1])
    k = bisect.bisect_right(offs, t) - 1
    (o0, c0), (o1, c1) = stops[k], stops[k + 1]
    f = 0.0 if o1 <= o0 else float(t - o0) / (o1 - o0)
    return tuple((1 - f) * float(u) + f * float(v) for u, v in zip(c0, c1))


def spread(t, method):
    if method == "reflect":
        t = abs(t) % 2.0
        return 2.0 - t if t > 1 else t
    if method == "repeat":
        return t % 1.0
    return min(max(t, 0.0), 1.0)


def ellipse_ring(centre, a, b, tolerance, budget=None):
    """A polygon within `tolerance` of the ellipse centre + a cos u + b sin u."""
    radius = max(math.hypot(*a), math.hypot(*b), 1e-9)
    step = 2 * math.acos(max(-1.0, 1 - tolerance / radius)) if tolerance < radius else math.pi / 2
    n = int(min(max(math.ceil(2 * math.pi / max(step, 1e-9)), 8), 720))
    if budget is not None:
        budget.take(n, "ellipses")
    u = np.linspace(0, 2 * np.pi, n, endpoint=False)[:, None]
    return np.asarray(centre, float) + np.cos(u) * np.asarray(a, float) + np.sin(u) * np.asarray(b, float)
