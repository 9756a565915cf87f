#!/usr/bin/env bash
# The Python package and its matplotlib backend: installs them with pip,
# offline, into a virtual environment that sees Debian's matplotlib, NumPy,
# pytest and selenium (pip builds the libraries with CMake and bundles them),
# checks that a wheel built the same way works in another environment, and
# runs the tests against the shared library of a build; the viewer test among
# them converts the Python and C galleries with LibreOffice (headless) and
# poppler, and the browser test draws their SVG in headless Chromium (through
# chromium-driver).
# Usage: scripts/test_python.sh [BUILD_DIR]   (default build/test)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/test}"

bash scripts/setup.sh python3-matplotlib python3-numpy python3-pytest python3-venv python3-setuptools python3-wheel \
  python3-pip python3-pil python3-svgelements inkscape libreoffice-impress libreoffice-draw poppler-utils \
  fonts-liberation2 fonts-dejavu-core fonts-urw-base35 chromium chromium-driver python3-selenium

cmake --build "$build" -j"$(nproc)" --target cgmwriter cgmreader cgm cgm_check cgm_gallery cgm_pump >/dev/null
library="$(ls "$build"/libcgmwriter.so.* 2>/dev/null | head -n1)"
[ -n "$library" ] || library="$build/libcgmwriter.so"

# Installed as the README says, from the checkout, which it must leave as
# it was (no build/ or *.egg-info beside setup.py): pip builds the libraries
# with CMake and bundles them in the package.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
unchanged() {  # unchanged WHAT COMMAND...: runs the command, fails if the checkout's python/ changed
  local what=$1 before after; shift
  before=$(git status --porcelain --ignored python 2>/dev/null || true)
  "$@"
  after=$(git status --porcelain --ignored python 2>/dev/null || true)
  if [ "$after" != "$before" ]; then echo "$what left files in the checkout:"; echo "$after"; return 1; fi
}
venv="$build/python-venv"
rm -rf "$venv"
/usr/bin/python3 -m venv --system-site-packages "$venv"
unchanged "pip install ./python" "$venv/bin/python" -m pip install -q --no-index --no-build-isolation ./python

# The wheel, installed into another fresh environment and used from another
# folder with no variable set: it carries its libraries, which need nothing
# from this checkout or its builds (no RUNPATH).
wheels="$build/python-wheels"
rm -rf "$wheels" "$build/python-venv-wheel" && mkdir -p "$wheels"
unchanged "pip wheel ./python" "$venv/bin/python" -m pip wheel -q --no-index --no-build-isolation --no-deps \
  -w "$wheels" ./python
wheel=$(ls "$wheels"/cgmwriter-*.whl)
case "$wheel" in *-py3-none-linux_*.whl) ;; *) echo "the wheel is not tagged py3-none-<platform>: $wheel"; exit 1 ;; esac
/usr/bin/python3 -m venv --system-site-packages "$build/python-venv-wheel"
wheel_python="$PWD/$build/python-venv-wheel/bin/python"
"$wheel_python" -m pip install -q --no-index "$wheel"
elsewhere=$(mktemp -d)
(cd "$elsewhere" && env -u CGMWRITER_LIBRARY -u CGMREADER_LIBRARY -u LD_LIBRARY_PATH -u PYTHONPATH \
  "$wheel_python" -c '
import os, sys, cgmwriter, cgmwriter.reader
package = os.path.dirname(cgmwriter.__file__)
loaded = [cgmwriter.library_path, cgmwriter.reader._library()._name]
assert all(os.path.dirname(p) == package for p in loaded), loaded
with cgmwriter.Metafile("w.cgm") as mf:
    mf.begin_metafile("wheel")
    mf.end_metafile()
assert cgmwriter.check("w.cgm").status == 0
print("-- the wheel", os.path.basename(sys.argv[1]), "works elsewhere:", ", ".join(map(os.path.basename, loaded)))
' "$wheel") || { rm -rf "$elsewhere"; exit 1; }
rm -rf "$elsewhere"
if command -v readelf >/dev/null; then
  for so in "$build"/python-venv-wheel/lib/python3*/site-packages/cgmwriter/lib*.so.*; do
    if readelf -d "$so" | grep -q 'R\(UN\)\?PATH'; then echo "$so carries a library search path"; exit 1; fi
  done
fi

export CGMWRITER_INSTALLED=bundled
export CGMWRITER_LIBRARY="$PWD/$library"
reader="$(ls "$build"/libcgmreader.so.* 2>/dev/null | head -n1)"
export CGMREADER_LIBRARY="$PWD/${reader:-$build/libcgmreader.so}"
export CGMWRITER_CHECKER="$PWD/$build/tests/cgm_check" CGMWRITER_TOOL="$PWD/$build/tools/cgm/cgm"
export CGMWRITER_GALLERY="$PWD/$build/examples/cgm_gallery" CGMWRITER_VIEWER=required
export CGMWRITER_PUMP="$PWD/$build/examples/cgm_pump"
export PYTHONDONTWRITEBYTECODE=1 MPLBACKEND=Agg MPLCONFIGDIR="$PWD/$venv/mplconfig"
status=0
"$venv/bin/python" -m pytest -q -p no:cacheprovider python/tests || status=$?
if [ "$status" -eq 5 ]; then
  echo "no Python tests were collected" >&2
fi
exit "$status"
