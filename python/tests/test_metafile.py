"""The Python layer writes the library's bytes for each element, hands NumPy
buffers over whole, and reports failures with the library's codes."""

import io
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
import pytest

import cgmwriter
from cgmwriter import CgmError, Element as E, Metafile
from framing import check_metafile

HEADER = os.path.join(os.path.dirname(__file__), "..", "..", "include", "cgmwriter.h")


def capture(encoding, body, **options):
    out = io.BytesIO()
    with Metafile(out, encoding=encoding, **options) as mf:
        body(mf)
    return out.getvalue()


# Each call alone in a metafile: its whole binary element (hex) and its
# clear-text line.
ELEMENTS = [
    ("line of integer points", lambda mf: mf.line([(1, 2), (300, -4)]),
     "40 28 00 01 00 02 01 2c ff fc", "LINE 1 2 300 -4;\n"),
    ("line of rounded float points", lambda mf: mf.line(np.array([[0.6, 2.4], [299.5, -4.4]])),
     "40 28 00 01 00 02 01 2c ff fc", "LINE 1 2 300 -4;\n"),
    ("line of real points", lambda mf: (mf.vdc_type("real"), mf.line(np.array([[0.5, 1.0], [-2.25, 3.0]]))),
     "10 62 00 01 40 30 00 00 80 00 00 01 00 00 ff fd c0 00 00 03 00 00",
     "VDCTYPE REAL;\nLINE 0.50 1.0 -2.250 3.0;\n"),
    ("polygon from a column-sliced array", lambda mf: mf.polygon(np.arange(12).reshape(3, 4)[:, 1:3]),
     "40 ec 00 01 00 02 00 05 00 06 00 09 00 0a", "POLYGON 1 2 5 6 9 10;\n"),
    ("marker", lambda mf: mf.marker([(7, 8)]), "40 64 00 07 00 08", "MARKER 7 8;\n"),
    ("polygon set", lambda mf: mf.polygon_set([(0, 0), (9, 0), (9, 9)], [1, 1, 3]),
     "41 12 00 00 00 00 00 01 00 09 00 00 00 01 00 09 00 09 00 03",
     "POLYGONSET 0 0 VIS 9 0 VIS 9 9 CLOSEVIS;\n"),
    ("polybezier", lambda mf: mf.poly_bezier([(0, 0), (1, 2), (3, 2), (4, 0)]),
     "43 52 00 01 00 00 00 00 00 01 00 02 00 03 00 02 00 04 00 00", "POLYBEZIER 1 0 0 1 2 3 2 4 0;\n"),
    ("rectangle", lambda mf: mf.rectangle((1, 2), (30, 40)), "41 68 00 01 00 02 00 1e 00 28",
     "RECT 1 2 30 40;\n"),
    ("circle", lambda mf: mf.circle((5, 5), 7), "41 86 00 05 00 05 00 07", "CIRCLE 5 5 7;\n"),
    ("text", lambda mf: mf.text((10, 20), "Hi"), "40 89 00 0a 00 14 00 01 02 48 69 00",
     'TEXT 10 20 FINAL "Hi";\n'),
    ("direct colour", lambda mf: mf.colour(E.LINECOLR, (255, 128, 0)), "50 83 ff 80 00 00",
     "LINECOLR 255 128 0;\n"),
    ("indexed colour", lambda mf: mf.colour("fillcolr", 3), "52 e1 03 00", "FILLCOLR 3;\n"),
    ("scaled width", lambda mf: mf.width(E.LINEWIDTH, 2.5), "50 64 00 02 80 00", "LINEWIDTH 2.50;\n"),
    ("scaled width from an int", lambda mf: mf.width(E.LINEWIDTH, 2), "50 64 00 02 00 00", "LINEWIDTH 2.0;\n"),
    ("absolute width", lambda mf: (mf.width_mode(E.EDGEWIDTHMODE, "absolute"), mf.width(E.EDGEWIDTH, 3.4)),
     "20 a2 00 00 53 82 00 03", "EDGEWIDTHMODE ABS;\nEDGEWIDTH 3;\n"),
    ("colour table", lambda mf: mf.colour_table(1, np.array([[0, 0, 0], [255, 255, 255]])),
     "54 47 01 00 00 00 ff ff ff 00", "COLRTABLE 1 0 0 0 255 255 255;\n"),
    ("indexed cells, rows padded", lambda mf: mf.cell_array((0, 0), (3, 2), (3, 0), [[1, 2, 3], [4, 5, 6]]),
     "41 3c 00 00 00 00 00 03 00 02 00 03 00 00 00 03 00 02 00 08 00 01 01 02 03 00 04 05 06 00",
     "CELLARRAY 0 0 3 2 3 0 3 2 255 1 2 3 4 5 6;\n"),
    ("direct cells", lambda mf: mf.cell_array((0, 0), (1, 1), (1, 0), np.array([[[255, 0, 0]]])),
     "41 38 00 00 00 00 00 01 00 01 00 01 00 00 00 01 00 01 00 08 00 01 ff 00 00 00",
     "CELLARRAY 0 0 1 1 1 0 1 1 255 255 0 0;\n"),
    ("interior style by name", lambda mf: mf.interior_style("solid"), "52 c2 00 01", "INTSTYLE SOLID;\n"),
    ("text alignment", lambda mf: mf.text_align("centre", "half"),
     "52 4c 00 02 00 03 00 00 00 00 00 00 00 00", "TEXTALIGN CTR HALF 0.0 0.0;\n"),
    ("font list", lambda mf: mf.font_list(["Helvetica", "Courier"]),
     "11 b2 09 48 65 6c 76 65 74 69 63 61 07 43 6f 75 72 69 65 72", 'FONTLIST "Helvetica" "Courier";\n'),
    ("character orientation", lambda mf: mf.orientation(E.CHARORI, (-1, 0), (0, 1)),
     "52 08 ff ff 00 00 00 00 00 01", "CHARORI -1 0 0 1;\n"),
    ("latin-1 text", lambda mf: mf.text((0, 0), "\u00e9"), "40 88 00 00 00 00 00 01 01 e9",
     'TEXT 0 0 FINAL "\u00e9";\n'),
]


@pytest.mark.parametrize("name, body, binary, text", ELEMENTS, ids=[c[0] for c in ELEMENTS])
def test_element_bytes(name, body, binary, text):
    assert capture("binary", body, text_encoding="latin-1").hex(" ") == binary
    assert capture("cleartext", body, text_encoding="latin-1").decode("latin-1") == text


def test_points_from_lists_tuples_and_arrays_are_the_same():
    pts = [(i, -i * 3) for i in range(50)]
    forms = [pts, [list(p) for p in pts], np.array(pts, dtype=np.int16), np.array(pts, dtype=np.float32),
             np.asfortranarray(np.array(pts, dtype=np.float64))]
    for real in (False, True):
        outputs = set()
        for form in forms:
            outputs.add(capture("binary", lambda mf: (real and mf.vdc_type("real"), mf.line(form))))
        assert len(outputs) == 1


def test_real_points_are_handed_over_without_a_copy():
    with Metafile(io.BytesIO()) as mf:
        mf.vdc_type("real")
        pts = np.random.default_rng(1).random((1000, 2))
        buf, n = mf._points(pts)
        assert buf is pts and n == 1000


def test_million_points_in_one_element():
    pts = np.column_stack([np.arange(10 ** 6) % 30000, np.arange(10 ** 6) % 20000])
    data = capture("binary", lambda mf: (mf.begin_metafile("big"), mf.line(pts), mf.end_metafile()))
    # BEGMF "big" (6 bytes), the LINE (a header word, then 4 bytes a point in
    # partitions of 32704 bytes, each after its 2-byte length), ENDMF.
    assert len(data) == 6 + 2 + 4 * 10 ** 6 + 2 * -(-4 * 10 ** 6 // 32704) + 2
    assert check_metafile(data, "binary") == 3


REFUSED = [
    ("enumerated value out of range", lambda mf: mf.interior_style(9), "MFW_ERR_RANGE", 3013),
    ("element index out of range", lambda mf: mf.term(500), "MFW_ERR_RANGE", 3013),
    ("empty font list", lambda mf: mf.font_list([]), "MFW_ERR_COUNT", 3016),
    ("clear-text-only element on binary", lambda mf: mf.term(E.ENDMFDEFAULTS), "MFW_ERR_CLEARTEXT_ONLY", 3015),
    ("width of an element that is no width", lambda mf: mf.width(E.LINE, 1.0), "MFW_ERR_RANGE", 3013),
]


@pytest.mark.parametrize("name, body, code_name, code", REFUSED, ids=[c[0] for c in REFUSED])
def test_refused_calls_raise_the_library_code(name, body, code_name, code):
    out = io.BytesIO()
    with Metafile(out) as mf:
        with pytest.raises(CgmError) as info:
            body(mf)
    assert info.value.code == code and info.value.name == code_name
    assert code_name in str(info.value)
    assert out.getvalue() == b""


def test_text_the_character_set_cannot_hold_is_refused_clearly():
    with Metafile(io.BytesIO()) as mf:
        with pytest.raises(cgmwriter.TextEncodingError, match=r"U\+2212.*at 1.*ascii"):
            mf.text((0, 0), "x\u2212y")
    with Metafile(io.BytesIO(), text_encoding="latin-1") as mf:
        with pytest.raises(cgmwriter.TextEncodingError, match="latin-1"):
            mf.text((0, 0), "\u4e2d")


def test_bad_arguments_are_refused_before_the_library():
    with Metafile(io.BytesIO()) as mf:
        with pytest.raises(ValueError, match="shape"):
            mf.line(np.zeros((3, 3)))
        with pytest.raises(ValueError, match="integer VDC"):
            mf.line([(0, 0), (2 ** 31, 0)])
        with pytest.raises(ValueError, match="no such InteriorStyle"):
            mf.interior_style("glossy")


def test_opening_failures_raise():
    with pytest.raises(CgmError) as info:
        Metafile("/nonexistent-directory/x.cgm")
    assert info.value.name == "MFW_ERR_NO_STREAM"
    with pytest.raises(CgmError) as info:
        Metafile(io.BytesIO(), encoding=1)
    assert info.value.name == "MFW_ERR_ENCODING"
    with pytest.raises(TypeError):
        Metafile(42)


def test_paths_file_objects_and_interleaving():
    def first(mf, step):
        [lambda: mf.begin_metafile("first"), lambda: mf.line([(1, 2), (3, 4)]), mf.end_metafile][step]()

    def second(mf, step):
        [lambda: mf.begin_metafile("second"), lambda: mf.circle((5, 5), 2), mf.end_metafile][step]()

    for encoding in ("binary", "cleartext"):
        alone = [capture(encoding, lambda mf: [f(mf, s) for s in range(3)]) for f in (first, second)]
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "a.cgm")
            b = io.BytesIO()
            with Metafile(path, encoding=encoding) as ma, Metafile(b, encoding=encoding) as mb:
                for step in range(3):
                    first(ma, step)
                    second(mb, step)
            with open(path, "rb") as f:
                assert f.read() == alone[0]
            assert b.getvalue() == alone[1]
            check_metafile(path, encoding)


def test_close_releases_the_handle_and_is_idempotent():
    handles = []
    for _ in range(25):  # more than the library's ten handles
        mf = Metafile(io.BytesIO())
        handles.append(mf.handle)
        mf.close()
        mf.close()
        assert mf.closed
        with pytest.raises(CgmError) as info:
            mf.end_metafile()
        assert info.value.name == "MFW_ERR_BAD_HANDLE"
    assert set(handles) == {handles[0]}


def test_element_names_are_those_of_the_header():
    with open(HEADER) as f:
        header = dict(re.findall(r"#define MFW_EL_([A-Z0-9]+)\s+(\d+)", f.read()))
    assert {m.name: m.value for m in E} == {k: int(v) for k, v in header.items()}
    with open(HEADER) as f:
        codes = dict((int(v), "MFW_ERR_" + k) for k, v in re.findall(r"#define MFW_ERR_([A-Z_]+)\s+(\d+)", f.read()))
    assert cgmwriter.ERROR_NAMES == codes


def _import_in_subprocess(env, cwd=None):
    code = "import cgmwriter; print(cgmwriter.library_path)"
    return subprocess.run([sys.executable, "-c", code], env=env, cwd=cwd, capture_output=True, text=True)


def test_library_lookup_order():
    package = os.path.dirname(cgmwriter.__file__)
    env = dict(os.environ)
    env["CGMWRITER_LIBRARY"] = "/nonexistent/libcgmwriter.so"
    run = _import_in_subprocess(env)
    assert run.returncode != 0 and "CGMWRITER_LIBRARY" in run.stderr and "/nonexistent/" in run.stderr
    # Beside the package: a copy of the package with the library inside.
    with tempfile.TemporaryDirectory() as d:
        copy = os.path.join(d, "cgmwriter")
        os.mkdir(copy)
        for name in os.listdir(package):
            if name.endswith(".py"):
                with open(os.path.join(package, name), "rb") as src, open(os.path.join(copy, name), "wb") as dst:
                    dst.write(src.read())
        lib = os.path.join(copy, "libcgmwriter.so")
        with open(cgmwriter.library_path, "rb") as src, open(lib, "wb") as dst:
            dst.write(src.read())
        env = {k: v for k, v in os.environ.items() if k not in ("CGMWRITER_LIBRARY", "PYTHONPATH")}
        env["PYTHONPATH"] = d
        env["PYTHONDONTWRITEBYTECODE"] = "1"
        run = _import_in_subprocess(env, cwd=d)
        assert run.returncode == 0, run.stderr
        assert run.stdout.strip() == lib
