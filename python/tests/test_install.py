"""How the installed package finds its libraries and says its version.

`pip install ./python` bundles the writer and reader libraries inside the
package; a distribution's package (CGMWRITER_BUNDLE=0) loads the system's by
soname. scripts/test_python.sh installs the bundled kind and says so with
CGMWRITER_INSTALLED=bundled."""

import importlib.metadata
import os
import re
import shutil
import subprocess
import sys

import pytest

import cgmwriter
from cgmwriter import _clib

SOURCE = os.path.join(os.path.dirname(__file__), "..", "..")
PACKAGE = os.path.dirname(os.path.abspath(cgmwriter.__file__))
VARIABLES = ("CGMWRITER_LIBRARY", "CGMREADER_LIBRARY", "LD_LIBRARY_PATH", "PYTHONPATH")

# Imports the package, writes a metafile, reads it back and checks it; prints
# where each library came from.
PROBE = r"""
import os, sys
import cgmwriter, cgmwriter.reader
path = os.path.join(sys.argv[1], "probe.cgm")
with cgmwriter.Metafile(path, encoding="binary") as mf:
    mf.begin_metafile("probe")
    mf.begin_picture("p")
    mf.vdc_extent((0, 0), (160, 90))
    mf.begin_picture_body()
    mf.line([(0, 0), (160, 90)])
    mf.end_picture()
    mf.end_metafile()
names = [e.name for e in cgmwriter.read(path)]
assert names[0] == "BEGMF" and names[-1] == "ENDMF" and "LINE" in names, names
assert cgmwriter.check(path).status == 0
print(cgmwriter.library_path)
print(cgmwriter.reader._library()._name)
"""


def _project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"^project\(cgmwriter VERSION (\d+\.\d+\.\d+)", f.read(), re.M).group(1)


def _probe(work, env, drop=VARIABLES):
    """Runs PROBE in `work` with `env` less the variables `drop`: the writer's
    and the reader's library, as the package loaded them."""
    env = {k: v for k, v in env.items() if k not in drop}
    env["PYTHONDONTWRITEBYTECODE"] = "1"
    run = subprocess.run([sys.executable, "-c", PROBE, str(work)], env=env, cwd=work, capture_output=True,
                         text=True)
    assert run.returncode == 0, run.stderr
    return run.stdout.split()


def test_versions_agree():
    version = _project_version()
    assert cgmwriter.__version__ == version
    if os.environ.get("CGMWRITER_INSTALLED"):  # installed, not a build folder (a package build's tests)
        assert importlib.metadata.version("cgmwriter") == version
    major, minor, _ = version.split(".")
    assert cgmwriter.version() == major + "." + minor
    assert _clib.SONAME_MAJOR == int(major)


bundled = pytest.mark.skipif(os.environ.get("CGMWRITER_INSTALLED") != "bundled",
                             reason="the package was not installed by pip with its libraries")


@bundled
def test_bundled_libraries_load_with_no_variable_set(tmp_path):
    writer = os.path.join(PACKAGE, "libcgmwriter.so.%d" % _clib.SONAME_MAJOR)
    reader = os.path.join(PACKAGE, "libcgmreader.so.%d" % _clib.SONAME_MAJOR)
    assert os.path.isfile(writer) and os.path.isfile(reader)
    assert _probe(tmp_path, os.environ) == [writer, reader]


@bundled
def test_the_variable_overrides_the_bundled_library(tmp_path):
    library = os.environ.get("CGMWRITER_LIBRARY")
    if not library:
        pytest.skip("CGMWRITER_LIBRARY names no build library")
    reader = os.path.join(os.path.dirname(os.path.abspath(library)), "libcgmreader.so.%d" % _clib.SONAME_MAJOR)
    assert _probe(tmp_path, os.environ, drop=("CGMREADER_LIBRARY",)) == [library, reader]


def test_system_libraries_load_by_soname_and_never_from_the_current_folder(tmp_path):
    """Without a bundled copy both libraries come from the library path by
    soname; a file of the same name in the current folder is left alone."""
    if not sys.platform.startswith("linux"):
        pytest.skip("sonames are Linux's")
    library = os.environ.get("CGMWRITER_LIBRARY")
    if not library:
        pytest.skip("CGMWRITER_LIBRARY names no build library")
    copy = tmp_path / "site" / "cgmwriter"
    copy.mkdir(parents=True)
    for name in os.listdir(PACKAGE):
        if name.endswith(".py"):
            shutil.copyfile(os.path.join(PACKAGE, name), copy / name)
    work = tmp_path / "work"
    work.mkdir()
    soname = "libcgmreader.so.%d" % _clib.SONAME_MAJOR
    for decoy in (soname, "libcgmreader.so"):
        (work / decoy).write_bytes(b"not a library")
    env = dict(os.environ, LD_LIBRARY_PATH=os.path.dirname(os.path.abspath(library)),
               PYTHONPATH=str(tmp_path / "site"))
    loaded = _probe(work, env, drop=("CGMWRITER_LIBRARY", "CGMREADER_LIBRARY"))
    assert loaded == ["libcgmwriter.so.%d" % _clib.SONAME_MAJOR, soname]
