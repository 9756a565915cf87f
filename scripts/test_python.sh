#!/usr/bin/env bash
# The Python package and its matplotlib backend: installs them with pip,
# offline, into a virtual environment that sees Debian's matplotlib, NumPy,
# pytest and selenium, and runs their tests against the shared libraries of a
# build; the viewer test among them converts the Python and C galleries with
# LibreOffice (headless) and poppler, and the browser test draws their SVG in
# headless Chromium (through chromium-driver).
# Usage: scripts/test_python.sh [BUILD_DIR]   (default build/test)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/test}"

bash scripts/setup.sh python3-matplotlib python3-numpy python3-pytest python3-venv python3-setuptools python3-wheel \
  python3-pip python3-pil libreoffice-impress libreoffice-draw poppler-utils fonts-liberation2 fonts-dejavu-core \
  chromium chromium-driver python3-selenium

cmake --build "$build" -j"$(nproc)" --target cgmwriter cgmreader cgm cgm_check cgm_gallery >/dev/null
library="$(ls "$build"/libcgmwriter.so.* 2>/dev/null | head -n1)"
[ -n "$library" ] || library="$build/libcgmwriter.so"

# Installed as the README says, from the checkout, which it must leave as
# it was (no build/ or *.egg-info beside setup.py).
venv="$build/python-venv"
rm -rf "$venv"
/usr/bin/python3 -m venv --system-site-packages "$venv"
before=$(git status --porcelain --ignored python 2>/dev/null || true)
"$venv/bin/python" -m pip install -q --no-index --no-build-isolation ./python
after=$(git status --porcelain --ignored python 2>/dev/null || true)
if [ "$after" != "$before" ]; then
  echo "pip install ./python left files in the checkout:"; echo "$after"; exit 1
fi

export CGMWRITER_LIBRARY="$PWD/$library"
reader="$(ls "$build"/libcgmreader.so.* 2>/dev/null | head -n1)"
export CGMREADER_LIBRARY="$PWD/${reader:-$build/libcgmreader.so}"
export CGMWRITER_CHECKER="$PWD/$build/tests/cgm_check" CGMWRITER_TOOL="$PWD/$build/tools/cgm/cgm"
export CGMWRITER_GALLERY="$PWD/$build/examples/cgm_gallery" CGMWRITER_VIEWER=required
export PYTHONDONTWRITEBYTECODE=1 MPLBACKEND=Agg MPLCONFIGDIR="$PWD/$venv/mplconfig"
status=0
"$venv/bin/python" -m pytest -q -p no:cacheprovider python/tests || status=$?
if [ "$status" -eq 5 ]; then
  echo "no Python tests were collected" >&2
fi
exit "$status"
