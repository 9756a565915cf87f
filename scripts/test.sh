#!/usr/bin/env bash
# Clean build and full test suite, the same suite cross-built for Windows and
# run under Wine (scripts/windows.sh); then the suite under AddressSanitizer
# and UndefinedBehaviorSanitizer (clang) on the portable paths, the installed
# package used three ways, the Debian packages built, checked, installed, used
# and purged, the reference manual, the fuzz corpus replayed, and a short fuzz
# run.
# FUZZ_SECONDS sets the length of the fuzz run (default 120).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

# Runs ctest with a temporary folder of its own, and fails when the suite
# leaves anything in it, in the system's temporary folder (cgmw_*) or in the
# source tree.
run_suite() {
  local build=$1; shift
  local scratch=$PWD/$build/tmp
  rm -rf "$scratch" && mkdir -p "$scratch"
  local tmp_before tree_before
  tmp_before=$(ls -d /tmp/cgmw_* 2>/dev/null || true)
  tree_before=$(git status --porcelain 2>/dev/null || true)
  TMPDIR=$scratch TEST_TMPDIR=$scratch "$@" ctest --test-dir "$build" -j"$jobs" --output-on-failure --timeout 900
  echo "-- the suite left no files behind"
  if [ -n "$(ls -A "$scratch")" ]; then echo "left in the temporary folder:"; ls -A "$scratch"; return 1; fi
  if [ "$(ls -d /tmp/cgmw_* 2>/dev/null || true)" != "$tmp_before" ]; then
    echo "left in /tmp:"; ls -d /tmp/cgmw_*; return 1
  fi
  if [ "$(git status --porcelain 2>/dev/null || true)" != "$tree_before" ]; then
    echo "left in the source tree:"; git status --porcelain; return 1
  fi
  rmdir "$scratch"
}

echo "== build and test (g++)"
rm -rf build/test
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCGMW_WERROR=ON >/dev/null
cmake --build build/test -j"$jobs"
run_suite build/test env

echo "== Python package and matplotlib backend"
bash scripts/test_python.sh build/test

# The same suite cross-built for 32-bit and 64-bit Windows, run under Wine.
bash scripts/windows.sh build/test

# The sanitized build takes the portable paths (CGMW_NO_INTRINSICS): the
# suite runs once on them, the build above and the fuzz run on the SSE2 and
# byte-order ones.
echo "== build and test under ASan + UBSan (clang), portable paths"
rm -rf build/asan
CC=clang CXX=clang++ cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DCGMW_WERROR=ON -DCGMW_SANITIZE=ON \
  -DCGMW_NO_INTRINSICS=ON >/dev/null
cmake --build build/asan -j"$jobs"
run_suite build/asan env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== install, then link an outside program three ways"
bash scripts/check_install.sh

echo "== Debian packages: build, lintian, install, use from outside, purge"
bash scripts/check_debian.sh

echo "== reference manual (Doxygen, warnings are errors)"
cmake --build build/test --target docs

if [ -x scripts/fuzz.sh ]; then
  echo "== fuzz"
  bash scripts/fuzz.sh "${FUZZ_SECONDS:-120}"
fi
