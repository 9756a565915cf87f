"""cgmwriter.read and cgmwriter.check, through the reader's C interface."""

import gzip

import pytest

import cgmwriter


def _write(path, encoding):
    with cgmwriter.Metafile(str(path), encoding=encoding) as mf:
        mf.begin_metafile("read me")
        mf.metafile_version(1)
        mf.begin_picture("page")
        mf.vdc_extent((0, 0), (1600, 900))
        mf.begin_picture_body()
        mf.line([(0, 0), (100, 50)])
        mf.text((10, 20), "hello")
        mf.end_picture()
        mf.end_metafile()


def test_read_yields_the_elements_with_their_values(tmp_path):
    for encoding in ("binary", "cleartext"):
        path = tmp_path / ("m-" + encoding + ".cgm")
        _write(path, encoding)
        elements = list(cgmwriter.read(str(path)))
        names = [e.name for e in elements]
        assert names[0] == "BEGMF" and names[-1] == "ENDMF"
        line = next(e for e in elements if e.name == "LINE")
        assert line.values == [(0, 0), (100, 50)]
        text = next(e for e in elements if e.name == "TEXT")
        assert text.values == [(10, 20), "FINAL", b"hello"]
        assert all(e.faults == 0 for e in elements)


def test_cells_read_as_packed_rows_whatever_the_file_held(tmp_path):
    path = tmp_path / "cells.cgm"
    with cgmwriter.Metafile(str(path)) as mf:
        mf.begin_metafile("cells")
        mf.begin_picture("page")
        mf.vdc_extent((0, 0), (1600, 900))
        mf.begin_picture_body()
        mf.cell_array((0, 0), (20, 10), (20, 0), [[3, 3]], precision=16)
        mf.end_picture()
        mf.end_metafile()
    packed = path.read_bytes()
    # nx 2, ny 1, precision 16, packed (mode 1), the cells 3 and 3; then the
    # same cells as one run-length row (mode 0): two cells of colour 3.
    head = bytes.fromhex("0002 0001 0010 0001 0003 0003")
    assert packed.count(head) == 1
    run_length = tmp_path / "run-length.cgm"
    run_length.write_bytes(packed.replace(head, bytes.fromhex("0002 0001 0010 0000 0002 0003")))
    cells = []
    for p in (path, run_length):
        element = next(e for e in cgmwriter.read(str(p)) if e.name == "CELLARRAY")
        assert element.faults == 0
        cells.append(element.values[-1])
    assert cells[0]["rows"] == bytes.fromhex("0003 0003") and not cells[0]["run_length"]
    assert cells[1]["rows"] == cells[0]["rows"] and cells[1]["run_length"]


def test_check_reports_faults_with_their_places(tmp_path):
    path = tmp_path / "ok.cgm"
    _write(path, "binary")
    report = cgmwriter.check(str(path))
    assert report.status == 0 and report.errors == 0 and report.encoding == "binary"
    bad = tmp_path / "bad.cgm"
    data = path.read_bytes()
    bad.write_bytes(data[:-5])
    report = cgmwriter.check(str(bad))
    assert report.status == 1
    assert any(f.kind == "truncated" or f.rule == "C2" for f in report.faults)
    web = cgmwriter.check(str(path), profile="webcgm-2.1")
    assert any(f.rule == "M9" for f in web.faults)


def test_gzip_compressed_files_read_as_their_metafile(tmp_path):
    path = tmp_path / "m.cgm"
    _write(path, "binary")
    zipped = tmp_path / "m.cgz"
    zipped.write_bytes(gzip.compress(path.read_bytes()))
    report = cgmwriter.check(str(zipped))
    if any("without zlib" in f.message for f in report.faults):
        pytest.skip("the reader library was built without zlib")
    assert report.status == 0 and report.faults == []
    plain = [(e.name, e.offset, e.values) for e in cgmwriter.read(str(path))]
    assert [(e.name, e.offset, e.values) for e in cgmwriter.read(str(zipped))] == plain
    assert "M14" in [f.rule for f in cgmwriter.check(str(zipped), profile="webcgm-2.0").faults]
    assert "M14" not in [f.rule for f in cgmwriter.check(str(zipped), profile="webcgm-2.1").faults]
    zipped.write_bytes(zipped.read_bytes()[:-12])
    report = cgmwriter.check(str(zipped))
    assert report.status == 1
    assert [f.kind for f in report.faults if f.kind == "compressed"] == ["compressed"]


def test_the_rule_table_is_readable():
    from cgmwriter import reader
    ids = [r.id for r in reader.rules()]
    assert "M1" in ids and "L1" in ids and len(ids) == len(set(ids))


def test_to_svg_draws_a_path_or_bytes_and_lists_its_warnings(tmp_path):
    for encoding in ("binary", "cleartext"):
        path = tmp_path / ("m-" + encoding + ".cgm")
        _write(path, encoding)
        drawn = cgmwriter.to_svg(str(path))
        assert drawn.status == 0 and drawn.faults == [] and drawn.warnings == []
        assert drawn.text.startswith('<?xml version="1.0" encoding="UTF-8"?>\n<svg ')
        assert '<path d="M0,0L100,-50" stroke="#000000" stroke-width="1.6"/>' in drawn.text
        assert ">hello</text>" in drawn.text and drawn.text.endswith("</svg>\n")
        assert cgmwriter.to_svg(path.read_bytes()).text == drawn.text
    page = tmp_path / "m.html"
    drawn = cgmwriter.to_svg(str(tmp_path / "m-binary.cgm"), html=True, width=400, out=str(page))
    assert drawn.text.startswith("<!DOCTYPE html>") and page.read_text() == drawn.text
    assert 'width="400" height="225"' in drawn.text
    # Warnings: what is drawn otherwise, once per kind with its count.
    text = (b'BEGMF "w"; BEGPIC "p"; BEGPICBODY; GDP 1 0 0 1 1 "a"; GDP 1 0 0 1 1 "b"; LINECOLR 40; LINE 0 0 1 1;'
            b' ENDPIC; BEGPIC "q"; ENDPIC; ENDMF;')
    drawn = cgmwriter.to_svg(text)
    assert drawn.warnings[0] == "GENERALIZED DRAWING PRIMITIVE 1 is not drawn (2 times)"
    assert any("colour indices not in the colour table (40)" in w for w in drawn.warnings)
    assert any("more pictures" in w for w in drawn.warnings)
    assert "<title>q</title>" in cgmwriter.to_svg(text, picture=2).text


def test_to_svg_refuses_what_it_cannot_draw(tmp_path):
    import pytest
    with pytest.raises(OSError):
        cgmwriter.to_svg(str(tmp_path / "none.cgm"))
    with pytest.raises(ValueError):
        cgmwriter.to_svg(b'BEGMF "empty"; ENDMF;')
    with pytest.raises(ValueError):
        cgmwriter.to_svg(b'BEGMF "one"; BEGPIC "p"; BEGPICBODY; ENDPIC; ENDMF;', picture=2)
    drawn = cgmwriter.to_svg(b'BEGMF "cut"; BEGPIC "p"; BEGPICBODY; LINE 0 0 1')
    assert drawn.status == 1 and drawn.faults and drawn.text.endswith("</svg>\n")
