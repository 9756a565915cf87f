#!/usr/bin/env bash
# The Python package and its matplotlib backend: installs them with pip,
# offline, into a virtual environment that sees Debian's matplotlib, NumPy and
# pytest, and runs their tests against the shared library of a build.
# Usage: scripts/test_python.sh [BUILD_DIR]   (default build/test)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/test}"

bash scripts/setup.sh python3-matplotlib python3-numpy python3-pytest python3-venv python3-setuptools python3-wheel python3-pip

cmake --build "$build" -j"$(nproc)" --target cgmwriter cgmreader cgm_check >/dev/null
library="$(ls "$build"/libcgmwriter.so.* 2>/dev/null | head -n1)"
[ -n "$library" ] || library="$build/libcgmwriter.so"

# pip builds in the directory it is given: hand it a copy, so the source
# tree stays clean.
venv="$build/python-venv"
rm -rf "$venv" "$build/python-src"
cp -r python "$build/python-src"
/usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/python" -m pip install -q --no-index --no-build-isolation "$build/python-src"

export CGMWRITER_LIBRARY="$PWD/$library"
reader="$(ls "$build"/libcgmreader.so.* 2>/dev/null | head -n1)"
export CGMREADER_LIBRARY="$PWD/${reader:-$build/libcgmreader.so}"
export CGMWRITER_CHECKER="$PWD/$build/tests/cgm_check"
export PYTHONDONTWRITEBYTECODE=1 MPLBACKEND=Agg MPLCONFIGDIR="$PWD/$venv/mplconfig"
status=0
"$venv/bin/python" -m pytest -q -p no:cacheprovider python/tests || status=$?
if [ "$status" -eq 5 ]; then
  echo "no Python tests were collected" >&2
fi
exit "$status"
