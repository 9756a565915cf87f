"""cgmwriter.svg: what each SVG feature becomes (elements read back with
cgmwriter.read), the profiles and their checks, the intelligent content, the
warnings, the command, and hostile files (a clear error, nothing written,
nothing fetched)."""

import gzip
import os
import re
import socket
import struct
import subprocess
import sys
import time
import warnings
import zlib

import numpy as np
import pytest

import cgmwriter
from cgmwriter import svg

HERE = os.path.join(os.path.dirname(__file__), "svg")
DRAWINGS = ["shapes", "strokes", "fills", "gradients", "clipping", "text", "images", "wiring", "exploded"]


def write(tmp_path, body, name="d.svg", size='width="160" height="90"'):
    path = tmp_path / name
    path.write_text('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
                    'xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" %s>%s</svg>' % (size, body))
    return str(path)


def run(tmp_path, body, profile="portable", size='width="160" height="90"', **kw):
    """The elements written for an SVG body: [(name, values)], and the conversion."""
    src = write(tmp_path, body, size=size)
    out = str(tmp_path / "d.cgm")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", svg.ConversionWarning)
        result = svg.convert(src, out, profile=profile, **kw)
    body_elements, inside = [], False
    for e in cgmwriter.read(out):
        if e.name == "BEGPICBODY":
            inside = True
            continue
        if inside:
            body_elements.append((e.name, e.values))
    return body_elements, result


def names(elements):
    return [n for n, _ in elements]


@pytest.fixture(autouse=True)
def no_network(monkeypatch):
    """The converter never opens a connection."""
    def refuse(*a, **k):
        raise AssertionError("the converter tried the network")
    monkeypatch.setattr(socket.socket, "connect", refuse)
    monkeypatch.setattr(socket, "create_connection", refuse)


# ---- what each feature becomes

def test_shapes_become_the_primitives_cgm_has(tmp_path):
    el, _ = run(tmp_path, '<rect x="10" y="10" width="40" height="20" fill="red"/>'
                          '<circle cx="100" cy="45" r="10" fill="blue"/>'
                          '<ellipse cx="130" cy="45" rx="20" ry="10" fill="green"/>'
                          '<polygon points="10,80 40,80 25,60" fill="black"/>')
    drawn = [n for n in names(el) if n in ("RECT", "ELLIPSE", "CIRCLE", "POLYGON")]
    assert drawn == ["RECT", "ELLIPSE", "ELLIPSE", "POLYGON"]
    rect = dict(el)["RECT"]
    # 160 x 90 padded to nothing (16:9 already), 30000 VDC across: 187.5 a pixel; y up.
    assert rect == [(1875, 15000), (9375, 11250)]


def test_curves_are_polybezier_where_the_profile_has_it_and_flattened_elsewhere(tmp_path):
    body = '<path d="M 10 80 C 40 10 120 10 150 80" fill="none" stroke="black" stroke-width="2"/>'
    for profile, bezier in (("portable", True), ("webcgm-2.1", True), ("webcgm-1.0", False), ("version1", False)):
        el, _ = run(tmp_path, body, profile=profile)
        assert ("POLYBEZIER" in names(el)) == bezier, profile
        if not bezier:
            line = [v for n, v in el if n == "LINE"][0]
            assert len(line) > 10
    # The tolerance sets how finely: a tenth of the tolerance, more points.
    coarse = [v for n, v in run(tmp_path, body, profile="version1", tolerance=1.0)[0] if n == "LINE"][0]
    fine = [v for n, v in run(tmp_path, body, profile="version1", tolerance=0.01)[0] if n == "LINE"][0]
    assert len(fine) > 2.5 * len(coarse)


def test_flattened_curves_stay_within_the_tolerance():
    from cgmwriter.svg import _geometry as G
    seg = np.array([[[0, 0], [30, 100], [70, -100], [100, 0]]], float)
    for tol in (1.0, 0.1, 0.01):
        pts = G.flatten((seg, np.array([False]), False), tol)
        t = np.linspace(0, 1, 20001)[:, None]
        u = 1 - t
        curve = u ** 3 * seg[0, 0] + 3 * u * u * t * seg[0, 1] + 3 * u * t * t * seg[0, 2] + t ** 3 * seg[0, 3]
        a, b = pts[:-1], pts[1:]
        # Distance of each curve point to the polyline.
        d = b - a
        w = curve[:, None, :] - a[None]
        s = np.clip((w * d).sum(axis=2) / (d * d).sum(axis=1), 0, 1)
        dist = np.hypot(*(w - s[..., None] * d).transpose(2, 0, 1)).min(axis=1)
        assert dist.max() <= tol * 1.01


def test_curves_flattened_together_give_the_points_of_each_alone_to_the_bit():
    from cgmwriter.svg import _geometry as G

    def alone(subpath, tol):  # the Bernstein form, segment by segment
        segments, lines, closed = subpath
        out = [segments[:1, 0]]
        for s, n in zip(segments, G.pieces_for(segments, lines, tol)):
            t = (np.arange(1, n + 1) / n)[:, None]
            u = 1.0 - t
            out.append(u ** 3 * s[0] + 3 * u * u * t * s[1] + 3 * u * t * t * s[2] + t ** 3 * s[3])
        pts = np.concatenate(out)
        return pts[:-1] if closed and np.abs(pts[0] - pts[-1]).sum() <= 1e-9 * (1 + np.abs(pts[0]).sum()) else pts

    rng = np.random.default_rng(7)
    subpaths = []
    for k in range(60):  # more segments than one batch holds, some subpaths larger than a batch
        n = 600 if k == 30 else int(rng.integers(1, 40))
        segs = rng.uniform(-500, 500, (n, 4, 2))
        if k % 3 == 0:  # closed: ends where it began
            segs[-1, 3] = segs[0, 0]
        subpaths.append((segs, rng.random(n) < 0.3, k % 3 == 0))
    subpaths.append((np.array([[[0, 0], [1e300, 1e300], [-1e300, 0], [1, 1]]]), np.array([False]), False))
    for tol in (0.1, 2.0):
        together = G.flatten_many(subpaths, tol)
        assert len(together) == len(subpaths)
        for sp, pts in zip(subpaths, together):
            np.testing.assert_array_equal(pts, alone(sp, tol))


def test_clipping_by_the_half_planes_that_can_cut_gives_the_full_clip_to_the_bit():
    from cgmwriter.svg import _geometry as G
    turned = G.counterclockwise(np.array([[0, 0], [100, 20], [90, 120], [-10, 90]], float))
    page = G.rect_ring(0.0, 0.0, 100.0, 80.0)
    t = np.linspace(0, 2 * np.pi, 50, endpoint=False)[:, None]
    cases = [(turned, np.asarray(c, float) + r * np.hstack([np.cos(t), np.sin(t)]), inside)
             for c, r, inside in (((45, 55), 20, True), ((45, 55), 80, False), ((100, 60), 15, False),
                                  ((300, 300), 10, False), ((0, 0), 1e-3, False))]
    cases += [(page, G.rect_ring(10.0, 10.0, 100.0, 50.0), False),  # on the edge
              (page, G.rect_ring(10.0, 10.0, 100.0 + 1e-8, 50.0), False),  # a hundred millionth past it
              (page, G.rect_ring(10.0, 10.0, 99.99, 50.0), True)]
    for piece, ring, inside in cases:
        normals, offsets = G.halfplanes(piece)
        box = (ring[:, 0].min(), ring[:, 1].min(), ring[:, 0].max(), ring[:, 1].max())
        planes = G.cutting(normals, offsets, box)
        assert (len(planes[0]) == 0) == inside
        full, some = G.clip_rings([ring], piece), G.clip_rings([ring], piece, planes)
        assert len(full) == len(some) and all(np.array_equal(a, b) for a, b in zip(full, some))
        full, some = G.clip_polyline(ring, piece), G.clip_polyline(ring, piece, planes)
        assert len(full) == len(some) and all(np.array_equal(a, b) for a, b in zip(full, some))


def test_colours_blend_over_white_as_array_arithmetic_rounds_them():
    # The blend of one colour is done on Python floats; it must give the bits
    # that the same arithmetic on arrays gives (rint: half to even), for the
    # SVG converter's colours and the matplotlib backend's (arrays, RGBA).
    from cgmwriter import _portable as P

    def on_arrays(rgb, alpha):
        c = np.asarray(rgb[:3], dtype=float) * alpha + (1.0 - alpha)
        return tuple(int(v) for v in np.clip(np.rint(c * 255), 0, 255))

    cases = [((r / 255, g / 255, b / 255), a) for r, g, b in ((0, 0, 0), (255, 255, 255), (1, 128, 254), (51, 102, 153))
             for a in (1.0, 0.5, 0.25, 1 / 3, 0.999, 1e-9, np.float64(0.7))]
    cases += [(np.array([0.5, 0.25, 1.0, 0.3]), 0.5), (np.array([0.1, 0.2, 0.3], np.float32), np.float32(0.35)),
              ((0.5 / 255, 1.5 / 255, 2.5 / 255), 1.0), ((1.2, -0.1, 0.5), 1.0), ((0, 1, 0), 1)]
    for rgb, alpha in cases:
        assert P.blend(rgb, alpha) == on_arrays(rgb, alpha), (rgb, alpha)


def test_half_plane_cuts_and_gradient_bands_keep_each_edge_crossing_and_kept_vertex():
    # Sutherland-Hodgman one vertex at a time, as a reference for the array
    # version, and the bands' cut (one projection a ring) against two cuts.
    from cgmwriter import _portable as P
    from cgmwriter.svg import _geometry as G
    from cgmwriter.svg._convert import _Projected

    def one_at_a_time(ring, s):
        out = []
        for i in range(len(ring)):
            j = (i + 1) % len(ring)
            if (s[i] <= 0) != (s[j] <= 0):
                t = s[i] / (s[i] - s[j])
                out.append(ring[i] + t * (ring[j] - ring[i]))
            if s[j] <= 0:
                out.append(ring[j])
        return np.array(out).reshape(-1, 2)

    square = np.array([[0.0, 0.0], [4.0, 0.0], [4.0, 4.0], [0.0, 4.0]])
    star = np.array([[np.cos(k * 0.8 * np.pi), np.sin(k * 0.8 * np.pi)] for k in range(5)]) * 3.0 + 2.0
    rings = [square, star, square[:2], np.array([[0.0, 0.0], [np.nan, 1.0], [2.0, 2.0]])]
    axes = [np.array([1.0, 0.0]), np.array([0.3, -0.7])]
    cuts = [-1.0, 0.0, 1.0, 2.0, 4.0, 5.0]  # 0 and 4 through vertices of the square
    for ring in rings:
        for a in axes:
            s = ring @ a
            for c in cuts:
                assert P.clip_by(ring, s - c).tobytes() == one_at_a_time(ring, s - c).tobytes()
            projected = _Projected(ring, a)
            for low, high in zip(cuts, cuts[2:]):
                first = G.clip_ring_halfplane(ring, -a, -low)
                want = G.clip_ring_halfplane(first, a, high) if len(first) >= 3 else first
                got = projected.band(-low, high)
                assert (len(got) >= 3) == (len(want) >= 3)
                assert len(got) < 3 or got.tobytes() == want.tobytes()


def test_a_full_colour_table_serves_the_nearest_entry_the_first_of_equals():
    from cgmwriter import _portable as P

    class Quiet:
        def colour_table(self, start, rgbs):
            pass

    rng = np.random.default_rng(7)
    palette = P.Palette(Quiet())
    palette.add(np.concatenate([[[0, 0, 0], [255, 255, 255], [10, 10, 10], [10, 10, 10]],
                                rng.integers(0, 256, (252, 3))]))
    colours = np.concatenate([[[5, 5, 5], [10, 10, 10], [255, 255, 254], [0, 0, 0]], rng.integers(0, 256, (5000, 3))])
    d = ((colours[:, None, :].astype(np.int64) - palette.colours[None, :, :]) ** 2).sum(axis=2)
    assert (palette.nearest(colours) == d.argmin(axis=1)).all()  # argmin: the first of equals
    assert palette.nearest(colours[:4]).tolist() == [0, 2, 1, 0]


def test_transforms_are_applied_to_the_points(tmp_path):
    el, _ = run(tmp_path, '<g transform="translate(80 45) rotate(90)"><rect x="0" y="0" width="20" height="10"/></g>')
    poly = [v for n, v in el if n == "POLYGON"][0]
    pts = np.array(poly) / 187.5
    # rotate(90) about (80, 45): x' = 80 - y, y' = 45 + x; then y up: 90 - y'.
    assert sorted(map(tuple, np.rint(pts))) == sorted([(80, 45), (80, 25), (70, 25), (70, 45)])


def test_opacity_is_blended_over_the_white_page(tmp_path):
    el, _ = run(tmp_path, '<g opacity="0.5"><rect width="10" height="10" fill="#0000ff" fill-opacity="0.5"/></g>',
                profile="full")
    fill = [v for n, v in el if n == "FILLCOLR"][-1][0]
    assert fill == (191, 191, 255)


def test_nonzero_nested_rings_are_written_as_the_region_they_fill(tmp_path):
    same = '<path d="M 10 10 H 90 V 80 H 10 Z M 30 30 H 70 V 60 H 30 Z" fill="black"/>'
    el, _ = run(tmp_path, same)
    assert "POLYGONSET" not in names(el) and names(el).count("POLYGON") == 1  # the inner square fills too
    el, _ = run(tmp_path, same.replace('fill="black"', 'fill="black" fill-rule="evenodd"'))
    assert "POLYGONSET" in names(el)
    reversed_hole = '<path d="M 10 10 H 90 V 80 H 10 Z M 30 30 V 60 H 70 V 30 Z" fill="black"/>'
    el, _ = run(tmp_path, reversed_hole)
    assert "POLYGONSET" in names(el)


def test_dashes_caps_and_joins(tmp_path):
    el, _ = run(tmp_path, '<line x1="10" y1="45" x2="150" y2="45" stroke="black" stroke-width="4" '
                          'stroke-dasharray="20 10"/>')
    lines = [v for n, v in el if n == "LINE"]
    assert len(lines) == 5  # 140 px of 20 on, 10 off
    assert [round(p[0] / 187.5) for p in lines[0]] == [10, 30]
    el, _ = run(tmp_path, '<line x1="10" y1="45" x2="150" y2="45" stroke="black" stroke-width="4" '
                          'stroke-linecap="square"/>')
    assert [round(p[0] / 187.5) for p in [v for n, v in el if n == "LINE"][0]] == [8, 152]
    el, _ = run(tmp_path, '<line x1="10" y1="45" x2="150" y2="45" stroke="black" stroke-width="4" '
                          'stroke-linecap="round" stroke-linejoin="bevel"/>')
    assert names(el).count("CIRCLE") == 2 and dict(el)["LINEJOIN"][0] == 4


def test_gradients_become_bands_of_their_colours(tmp_path):
    body = ('<defs><linearGradient id="g"><stop offset="0" stop-color="#000"/><stop offset="1" stop-color="#fff"/>'
            '</linearGradient></defs><rect x="10" y="10" width="140" height="70" fill="url(#g)"/>')
    el, _ = run(tmp_path, body, profile="full")
    fills = [v[0] for n, v in el if n == "FILLCOLR"]
    polys = names(el).count("POLYGON")
    assert polys == len(fills) >= 60
    greys = [c[0] for c in fills]
    assert greys == sorted(greys) and greys[0] < 5 and greys[-1] > 250
    assert max(np.diff(greys)) <= 4


def test_rectangular_clips_cut_the_geometry(tmp_path):
    body = ('<defs><clipPath id="c"><rect x="40" y="20" width="80" height="50"/></clipPath></defs>'
            '<circle cx="80" cy="45" r="60" fill="red" clip-path="url(#c)"/>')
    el, _ = run(tmp_path, body)
    poly = np.array([v for n, v in el if n == "POLYGON"][0]) / 187.5
    assert np.allclose(poly.min(axis=0), (40, 20), atol=0.01) and np.allclose(poly.max(axis=0), (120, 70), atol=0.01)


def test_text_keeps_family_weight_size_and_anchor(tmp_path):
    body = ('<text x="80" y="45" font-family="serif" font-weight="bold" font-size="10" text-anchor="middle">'
            'Pump</text>')
    el, _ = run(tmp_path, body, profile="full")
    d = dict(el)
    assert d["TEXTFONTINDEX"][0] == 6  # Times-Bold in the font list
    assert d["TEXTALIGN"][0] == "CTR"
    x, y = d["TEXT"][0]
    assert (x, y) == (15000, 8438)
    assert abs(d["CHARHEIGHT"][0] - 10 * 0.676 * 187.5) <= 1  # Times-Bold's cap height
    # Rotated: CHARACTER ORIENTATION in full, outlines in portable.
    el, _ = run(tmp_path, '<text x="80" y="45" transform="rotate(-90 80 45)">Up</text>', profile="full")
    assert dict(el)["CHARORI"] == [-1000, 0, 0, 1000]
    el, _ = run(tmp_path, '<text x="80" y="45" transform="rotate(-90 80 45)">Up</text>')
    assert "TEXT" not in names(el) and {"POLYGON", "POLYGONSET"} & set(names(el))


def test_images_become_cell_arrays(tmp_path):
    from PIL import Image
    pixels = np.zeros((4, 6, 3), np.uint8)
    pixels[:2] = (255, 0, 0)
    Image.fromarray(pixels).save(str(tmp_path / "p.png"))
    el, _ = run(tmp_path, '<image x="10" y="10" width="60" height="40" xlink:href="p.png"/>')
    cells = [v for n, v in el if n == "CELLARRAY"]
    assert len(cells) == 1
    p, q, r = cells[0][:3]
    # From the lower left corner, rows going up (as LibreOffice needs).
    assert p == (1875, 7500) and q == (13125, 15000) and r == (13125, 7500)


def test_the_page_sets_extent_and_metric_scale(tmp_path):
    _, r = run(tmp_path, '<rect width="10" height="10"/>', size='width="160mm" height="90mm" viewBox="0 0 160 90"')
    assert r.extent == ((0, 0), (30000, 16875))
    assert abs(r.metric / (160 / 30000) - 1) < 1e-6
    _, r = run(tmp_path, '<rect width="10" height="10"/>', size='width="800" height="450"')
    assert r.metric is None
    # A tall page is padded to 16:9 for LibreOffice, and kept as it is in full.
    _, r = run(tmp_path, '<rect width="10" height="10"/>', size='width="90" height="160"')
    assert r.extent == ((0, 0), (30000, 16875))
    _, r = run(tmp_path, '<rect width="10" height="10"/>', size='width="90" height="160"', profile="full")
    assert r.extent == ((0, 0), (16875, 30000))


# ---- intelligent content

def test_links_titles_and_layers_become_hotspots_that_pass_the_profiles(tmp_path):
    for name in ("wiring", "exploded"):
        for profile in ("webcgm-2.1", "s1000d", "portable"):
            out = str(tmp_path / ("%s-%s.cgm" % (name, profile)))
            kw = {"name": "ICN-0AB12-WIRING0001-001-01"} if profile == "s1000d" else {}
            svg.convert(os.path.join(HERE, name + ".svg"), out, profile=profile, **kw)
            check = "libreoffice" if profile == "portable" else profile
            report = cgmwriter.check(out, profile=check)
            errors = [f.message for f in report.faults if f.severity == 2 or (check != "libreoffice" and f.rule)]
            assert report.status == 0 or not errors, (name, profile, [f.message for f in report.faults])
    elements = list(cgmwriter.read(str(tmp_path / "wiring-webcgm-2.1.cgm")))
    aps = [(e.values[0].decode(), e.values[1].decode()) for e in elements if e.name == "BEGAPS"]
    assert ("layer-components", "layer") in aps and ("B1", "grobject") in aps and ("M1", "grobject") in aps
    attrs = [e for e in elements if e.name == "APSATTR"]
    text = " ".join(v.decode() if isinstance(v, bytes) else str(v) for e in attrs for v in e.values)
    assert "parts-list.html#M1" in text and "M1 Pump motor 1.5 kW" in text and "Components" in text
    # The motor is a circle: its region is an ellipse (shape 2).
    assert "region" in text


def test_hotspot_regions_follow_the_shape(tmp_path):
    body = ('<a xlink:href="x.html"><circle id="c" cx="40" cy="45" r="20" fill="red"/></a>'
            '<a xlink:href="y.html" id="g"><rect x="90" y="20" width="20" height="20"/>'
            '<rect x="120" y="50" width="20" height="20"/></a>')
    out = str(tmp_path / "r.cgm")
    svg.convert(write(tmp_path, body), out, profile="webcgm-2.1")
    regions = []
    for e in cgmwriter.read(out):
        if e.name == "APSATTR" and e.values[0] == b"region":
            regions.append(e.values[1:])
    assert len(regions) == 2
    assert 2 in regions[0] and 1 in regions[1]  # ellipse, then the box of the group


def test_version1_keeps_no_structures_and_says_so(tmp_path):
    with pytest.warns(svg.ConversionWarning, match="application structures"):
        svg.convert(write(tmp_path, '<a xlink:href="x"><rect id="r" width="9" height="9"/></a>'),
                    str(tmp_path / "v.cgm"), profile="version1")
    assert cgmwriter.check(str(tmp_path / "v.cgm"), profile="version1").status == 0


# ---- warnings

@pytest.mark.parametrize("body, what", [
    ('<rect width="9" height="9" filter="url(#f)"/>', "filter"),
    ('<rect width="9" height="9" mask="url(#m)"/>', "mask"),
    ('<defs><pattern id="p" width="4" height="4"><rect width="2" height="2"/></pattern></defs>'
     '<rect width="9" height="9" fill="url(#p)"/>', "pattern"),
    ('<path d="M 0 0 L 9 9" stroke="black" marker-end="url(#m)"/>', "markers"),
    ('<foreignObject width="9" height="9"/>', "foreignObject"),
    ('<text x="1" y="9" text-decoration="underline">u</text>', "decoration"),
    ('<image width="9" height="9" xlink:href="http://example.invalid/a.png"/>', "not fetched"),
    ('<image width="9" height="9" xlink:href="../outside.png"/>', "outside"),
])
def test_what_cannot_be_converted_is_named(tmp_path, body, what):
    (tmp_path.parent / "outside.png").write_bytes(b"")
    with pytest.warns(svg.ConversionWarning, match=what):
        svg.convert(write(tmp_path, body), str(tmp_path / "w.cgm"))


def test_the_test_drawings_convert_with_only_the_warnings_expected():
    import tempfile
    for name in DRAWINGS:
        with tempfile.TemporaryDirectory() as d, warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            svg.convert(os.path.join(HERE, name + ".svg"), os.path.join(d, name + ".cgm"))
        messages = [str(w.message) for w in caught if issubclass(w.category, svg.ConversionWarning)]
        expected = {"images": ["turned or skewed images"]}.get(name, [])
        assert all(any(e in m for e in expected) for m in messages), (name, messages)


# ---- the command

def test_the_command_writes_the_metafile_and_prints_warnings(tmp_path):
    src = write(tmp_path, '<rect width="9" height="9" filter="url(#f)"/>')
    out = tmp_path / "c.cgm"
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    run_ = subprocess.run([sys.executable, "-m", "cgmwriter.svg", src, str(out), "--profile", "webcgm-2.1"],
                          capture_output=True, text=True, env=env)
    assert run_.returncode == 0 and "warning: filter effects" in run_.stderr
    assert cgmwriter.check(str(out), profile="webcgm-2.1").status == 0
    run_ = subprocess.run([sys.executable, "-m", "cgmwriter.svg", src, str(tmp_path / "t.cgm"), "--encoding", "text"],
                          capture_output=True, text=True, env=env)
    assert run_.returncode == 0 and (tmp_path / "t.cgm").read_bytes().startswith(b"BEGMF")
    run_ = subprocess.run([sys.executable, "-m", "cgmwriter.svg", src, str(tmp_path / "x.cgm"), "--profile",
                           "webcgm-2.1", "--encoding", "text"], capture_output=True, text=True, env=env)
    assert run_.returncode == 1 and "binary only" in run_.stderr and not (tmp_path / "x.cgm").exists()
    # Installed with the package (pip install ./python): the console script.
    script = os.path.join(os.path.dirname(sys.executable), "cgm-from-svg")
    if sys.prefix != sys.base_prefix and os.path.exists(script):
        run_ = subprocess.run([script, src, str(tmp_path / "s.cgm"), "--quiet"], capture_output=True, text=True,
                              env=env)
        assert run_.returncode == 0 and run_.stderr == "" and (tmp_path / "s.cgm").exists()


ROOT = os.path.join(os.path.dirname(__file__), "..", "..")


def test_the_launcher_and_its_manual_page_keep_up_with_the_command(tmp_path):
    # System packages ship tools/svg/cgm-from-svg (beside cgm) in place of the
    # console script; its page must describe every option --help prints.
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    launcher = os.path.join(ROOT, "tools", "svg", "cgm-from-svg")
    usage = subprocess.run([sys.executable, launcher, "--help"], capture_output=True, text=True, env=env)
    assert usage.returncode == 0 and usage.stdout.startswith("usage: cgm-from-svg")
    with open(os.path.join(ROOT, "docs", "man", "cgm-from-svg.1.in"), encoding="utf-8") as f:
        page = f.read()
    options = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", usage.stdout))
    assert len(options) >= 7, options
    missing = [o for o in sorted(options) if not re.search(re.escape(o.replace("-", "\\-")) + r"(?![a-z-])", page)]
    assert not missing, "docs/man/cgm-from-svg.1.in lacks " + ", ".join(missing)
    src = write(tmp_path, '<rect width="9" height="9" fill="red"/>')
    run_ = subprocess.run([sys.executable, launcher, src, str(tmp_path / "l.cgm"), "--quiet"], capture_output=True,
                          text=True, env=env)
    assert run_.returncode == 0 and cgmwriter.check(str(tmp_path / "l.cgm")).status == 0


# ---- hostile files

def png_header(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b"")


LAUGHS = ('<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaaaaaaaa">' +
          "".join('<!ENTITY %s "%s">' % (chr(98 + i), ("&%s;" % chr(97 + i)) * 10) for i in range(8)) +
          ']><svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><text>&i;</text></svg>')


@pytest.mark.parametrize("content, message", [
    (LAUGHS, "XML"),
    ('<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY x SYSTEM "file:///etc/passwd">]>'
     '<svg xmlns="http://www.w3.org/2000/svg"><text>&x;</text></svg>', "external entity"),
    ('<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">' + "<g>" * 500 + "</g>" * 500 + "</svg>",
     "nested"),
    ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="9" height="9">'
     '<g id="a"><use xlink:href="#b"/></g><g id="b"><use xlink:href="#a"/></g></svg>', "itself"),
    ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="9" height="9">'
     '<g id="l0"><rect width="1" height="1"/><rect width="1" height="1"/></g>' +
     "".join('<g id="l%d"><use xlink:href="#l%d"/><use xlink:href="#l%d"/><use xlink:href="#l%d"/></g>'
             % (i + 1, i, i, i) for i in range(16)) + "</svg>", "limit"),
    ('<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9"><path d="M0 0' + " L1 1" * 300_000 +
     '"/></svg>', "segment"),
    ('<svg xmlns="http://www.w3.org/2000/svg" width="1e30" height="1e30"><rect width="1" height="1"/></svg>',
     "limit"),
    ('<svg xmlns="http://www.w3.org/2000/svg" width="0" height="10"/>', "nothing to draw"),
    ('<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="1"/>', "times the other"),
    ('<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><path stroke="black" '
     'stroke-dasharray="0.0001 0.0001" d="M 0 0 L 100 100 L 0 100 L 100 0"/></svg>', "segment limit"),
    ("<html><body/></html>", "not SVG"),
    ("<svg", "well-formed"),
], ids=["entity-expansion", "external-entity", "deep-nesting", "use-cycle", "use-explosion", "path-segments",
        "huge-page", "empty-page", "thin-page", "dash-explosion", "not-svg", "not-xml"])
def test_hostile_files_are_refused_quickly_and_nothing_is_written(tmp_path, content, message):
    src = tmp_path / "h.svg"
    src.write_text(content)
    out = tmp_path / "h.cgm"
    start = time.monotonic()
    with pytest.raises(svg.SvgError, match=message):
        svg.convert(str(src), str(out), limits=svg.Limits(segments=200_000))
    assert time.monotonic() - start < 20
    assert not out.exists() and [p.name for p in tmp_path.iterdir()] == ["h.svg"]


def test_images_and_files_over_the_limits_are_refused(tmp_path):
    big = png_header(50_000, 50_000)
    (tmp_path / "big.png").write_bytes(big)
    src = write(tmp_path, '<image width="9" height="9" xlink:href="big.png"/>')
    with pytest.raises(svg.SvgError, match="pixels"):
        svg.convert(src, str(tmp_path / "o.cgm"))
    with pytest.raises(svg.SvgError, match="size limit"):
        svg.convert(src, str(tmp_path / "o.cgm"), limits=svg.Limits(file_bytes=100))
    bomb = tmp_path / "bomb.svgz"
    bomb.write_bytes(gzip.compress(b"<svg xmlns='http://www.w3.org/2000/svg'>" + b" " * 3_000_000 + b"</svg>"))
    with pytest.raises(svg.SvgError, match="decompressed"):
        svg.convert(str(bomb), str(tmp_path / "o.cgm"), limits=svg.Limits(file_bytes=1_000_000))
    assert not (tmp_path / "o.cgm").exists()


def test_linked_images_are_read_only_from_the_folders_allowed(tmp_path):
    from PIL import Image
    other = tmp_path / "elsewhere"
    other.mkdir()
    Image.fromarray(np.full((2, 2, 3), 200, np.uint8)).save(str(other / "i.png"))
    inner = tmp_path / "drawing"
    inner.mkdir()
    src = write(inner, '<image width="9" height="9" xlink:href="../elsewhere/i.png"/>')
    with pytest.warns(svg.ConversionWarning, match="outside"):
        svg.convert(src, str(inner / "a.cgm"))
    assert "CELLARRAY" not in [e.name for e in cgmwriter.read(str(inner / "a.cgm"))]
    svg.convert(src, str(inner / "b.cgm"), image_folders=[str(other)])
    assert "CELLARRAY" in [e.name for e in cgmwriter.read(str(inner / "b.cgm"))]
