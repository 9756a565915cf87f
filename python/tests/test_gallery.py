"""The gallery's figures come out as whole metafiles in both encodings, with
the same elements in each."""

import os
import sys
import tempfile

from framing import check_metafile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "gallery"))
import gallery  # noqa: E402


def test_every_gallery_file_is_a_whole_metafile():
    with tempfile.TemporaryDirectory() as d:
        written = gallery.render(d, full=True)
        assert len(written) == 3 * len(gallery.FIGURES) >= 18
        counts = {}
        for path in written:
            encoding = "cleartext" if path.endswith("-cleartext.cgm") else "binary"
            counts[os.path.basename(path)] = check_metafile(path, encoding)
        for make in gallery.FIGURES:
            name = make.__name__.replace("_", "-")
            assert counts[name + "-binary.cgm"] == counts[name + "-cleartext.cgm"] > 50
