"""cgmwriter.webcgm: the gate's refusals, attributes read back, Unicode, side files, and the pump example
(whose metafiles are those of examples/pump.cpp, byte for byte)."""

import gzip
import json
import os
import runpy
import subprocess

import pytest

import cgmwriter
from cgmwriter import Element, webcgm

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "examples", "pump.py")


def small(path, hostile=None, profile="webcgm-2.1", go=True, **options):
    """A document with one layer and one grobject; `hostile(doc, part, go)` runs among its attributes."""
    refused = []
    with webcgm.Document(path, profile=profile, name="small", date="20240601", **options) as doc:
        with doc.picture("p", (0, 0), (1600, 900)):
            with doc.layer("geometry") as layer:
                layer.layer_name("Geometry")
                with doc.grobject("part-1") as part:
                    part.name("Part").region(webcgm.rectangle((10, 10), (100, 100)))
                    part.link("parts.html#1", "Parts list", "_self")
                    if hostile:
                        try:
                            hostile(doc, part, go)
                        except webcgm.RuleError as exc:
                            refused.append(exc.rule)
                    doc.metafile.rectangle((10, 10), (100, 100))
    with open(path, "rb") as f:
        return f.read(), refused


def only(f):
    return lambda doc, part, go: f(doc, part) if go else None


def child(f):
    def run(doc, part, go):
        c = doc.grobject("c")
        if go:
            f(c)
    return run


HOSTILE = [
    ("layer inside a grobject", "A4", only(lambda d, s: d.layer("inner")), "webcgm-2.1"),
    ("subpara outside a para", "A4", only(lambda d, s: d.subpara("sub")), "webcgm-2.1"),
    ("identifier used twice", "A10", only(lambda d, s: d.grobject("part-1")), "webcgm-2.1"),
    ("bad behaviour", "A5", only(lambda d, s: s.link("#x", "", "9lives")), "webcgm-2.1"),
    ("polygon region of two points", "A6", child(lambda c: c.region(webcgm.polygon([(0, 0), (1, 1)]))), "webcgm-2.1"),
    ("polybezier region of five points", "A6",
     child(lambda c: c.region(webcgm.polybezier([(0, 0), (1, 1), (2, 0), (3, 1), (4, 4)]))), "webcgm-2.1"),
    ("second region", "A13", only(lambda d, s: s.region(webcgm.rectangle((0, 0), (5, 5)))), "webcgm-2.1"),
    ("visibility in 1.0", "A2", only(lambda d, s: s.visibility(False)), "webcgm-1.0"),
    ("attribute on a grnode", "A3", lambda d, s, go: (lambda n: n.name("x") if go else None)(d.grnode("n")),
     "webcgm-2.1"),
    ("second picture", "M2", only(lambda d, s: d.picture("q", (0, 0), (10, 10))), "webcgm-2.1"),
    ("segment", "M10", only(lambda d, s: d.metafile.term(Element.BEGSEG)), "webcgm-2.1"),
    ("escape", "M4", only(lambda d, s: d.metafile.escape(1, "x")), "webcgm-2.1"),
    ("text outside Latin-1", "C12", only(lambda d, s: d.text((0, 0), "\u20ac 5")), "libreoffice"),
    ("screentip outside Latin-1", "C12", only(lambda d, s: s.screentip("\u03a9")), "libreoffice"),
]


@pytest.mark.parametrize("what,rule,call,profile", HOSTILE, ids=[h[0] for h in HOSTILE])
def test_hostile_calls_are_refused_and_write_nothing(tmp_path, what, rule, call, profile):
    path = str(tmp_path / "small.cgm")
    with_call, refused = small(path, call, profile)
    assert refused == [rule]
    without, none = small(path, call, profile, go=False)
    assert none == []
    assert with_call == without


def test_attribute_after_its_body_began(tmp_path):
    with webcgm.Document(str(tmp_path / "a.cgm"), date="20240601") as doc:
        with doc.picture("p", (0, 0), (100, 100)):
            with doc.grobject("g") as g:
                doc.metafile.rectangle((0, 0), (5, 5))
                with pytest.raises(webcgm.RuleError) as e:
                    g.name("late")
                assert e.value.rule == "C7"


def test_attributes_read_back(tmp_path):
    path = str(tmp_path / "r.cgm")
    with webcgm.Document(path, date="20240601") as doc:
        with doc.picture("p", (0, 0), (1600, 900)):
            with doc.layer("l") as layer:
                layer.layer_name("Couche \u00e9").layer_desc("D").visibility(True).interactivity(False)
                with doc.grobject("g") as g:
                    g.name("N").screentip("\u03a9 tip").view_context((1, 2), (3, 4))
                    g.region(webcgm.ellipse((5, 5), (9, 5), (5, 7))).link("a.html", "A", "_blank")
                    doc.metafile.rectangle((0, 0), (5, 5))
    got = [(e.name, e.values) for e in cgmwriter.read(path) if e.name in ("BEGAPS", "APSATTR")]
    assert got == [
        ("BEGAPS", [b"l", b"layer", "STLIST"]),
        ("APSATTR", [b"layername", ("record", 0, 1), ("member", 0, 14, 1), "Couche \u00e9".encode()]),
        ("APSATTR", [b"layerdesc", ("record", 0, 1), ("member", 0, 14, 1), b"D"]),
        ("APSATTR", [b"visibility", ("record", 0, 1), ("member", 0, 14, 1), b"on"]),
        ("APSATTR", [b"interactivity", ("record", 0, 1), ("member", 0, 14, 1), b"off"]),
        ("BEGAPS", [b"g", b"grobject", "STLIST"]),
        ("APSATTR", [b"name", ("record", 0, 1), ("member", 0, 14, 1), b"N"]),
        ("APSATTR", [b"screentip", ("record", 0, 1), ("member", 0, 14, 1), "\u03a9 tip".encode()]),
        ("APSATTR", [b"viewcontext", ("record", 0, 1), ("member", 0, 16, 4), 1, 2, 3, 4]),
        ("APSATTR", [b"region", ("record", 0, 2), ("member", 0, 11, 1), 2, ("member", 0, 16, 6), 5, 5, 9, 5, 5, 7]),
        ("APSATTR", [b"linkuri", ("record", 0, 1), ("member", 0, 14, 3), b"a.html", b"A", b"_blank"]),
    ]
    assert cgmwriter.check(path, "webcgm-2.1").faults == []


def test_profile_values_come_from_the_rule_data():
    assert webcgm._reader.profile_values("profiles") == [
        "version1", "libreoffice", "webcgm-1.0", "webcgm-2.0", "webcgm-2.1", "s1000d"]
    assert "Helvetica-BoldOblique" in webcgm._reader.profile_values("fonts")
    assert webcgm._reader.profile_values("aps_types") == ["layer", "grobject", "para", "subpara", "grnode"]
    assert {r.id for r in cgmwriter.reader.rules()} >= {"A4", "A5", "A6", "A11", "A13", "C12", "S1"}


def test_gzip_only_under_webcgm_21(tmp_path):
    with pytest.raises(webcgm.RuleError) as e:
        webcgm.Document(str(tmp_path / "x.cgz"), profile="webcgm-2.0", gzip=True)
    assert e.value.rule == "M14"
    assert not os.path.exists(tmp_path / "x.cgz")


def test_pump_example_is_the_cpp_example(tmp_path):
    pump = runpy.run_path(EXAMPLE)
    pump["main"](str(tmp_path))
    for profile, name in (("webcgm-2.1", "pump-python-webcgm.cgm"), ("s1000d", "pump-python-s1000d.cgm")):
        report = cgmwriter.check(str(tmp_path / name), profile)
        assert report.status == 0 and report.faults == [], (name, report.faults[:3])
    with gzip.open(tmp_path / "pump-python-webcgm.cgz", "rb") as f:
        assert f.read() == (tmp_path / "pump-python-webcgm.cgm").read_bytes()
    index = json.loads((tmp_path / "pump-python-webcgm.json").read_text(encoding="utf-8"))
    assert len(index["hotspots"]) == 24
    impeller = [h for h in index["hotspots"] if h["id"] == "part-2"][0]
    assert impeller["region"] == {"shape": "ellipse", "points": [[470, 430], [502, 430], [470, 565]],
                                  "fractions": [[0.29375, 0.5222222222222223], [0.31375, 0.5222222222222223],
                                                [0.29375, 0.37222222222222223]]}
    assert impeller["links"] == [{"uri": "parts-list.html#item-2", "title": "Parts list, item 2",
                                  "behaviour": "_self"}]
    assert impeller["layer"] == "geometry"
    program = os.environ.get("CGMWRITER_PUMP")
    if not program:
        pytest.skip("CGMWRITER_PUMP (the C++ example) not set")
    cpp = tmp_path / "cpp"
    cpp.mkdir()
    subprocess.run([program, str(cpp)], check=True)
    for suffix in ("webcgm.cgm", "s1000d.cgm"):
        assert (tmp_path / ("pump-python-" + suffix)).read_bytes() == (cpp / ("pump-" + suffix)).read_bytes()
    xcf = (cpp / "pump-webcgm.xcf").read_text(encoding="utf-8")
    assert xcf == (tmp_path / "pump-python-webcgm.xcf").read_text(encoding="utf-8").replace(
        "pump-python-webcgm.cgm", "pump-webcgm.cgm")
