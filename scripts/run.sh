#!/usr/bin/env bash
# The main job: builds the library and the example programs, and writes the
# gallery (every picture in both encodings, and hello.cgm) into FOLDER, by
# default ./gallery under the current folder; then prints what it wrote.
#
# Usage: bash scripts/run.sh [FOLDER]
set -euo pipefail
out=${1:-gallery}
mkdir -p "$out"
out=$(cd "$out" && pwd)   # the folder as the caller named it, from where the caller stands
cd "$(dirname "$0")/.."
# Only what the main job uses: cmake, a C/C++ compiler and zlib (the pump's .cgz).
if ! command -v cmake >/dev/null || ! { command -v c++ >/dev/null && command -v cc >/dev/null; } ||
   [ ! -e /usr/include/zlib.h ]; then
  bash scripts/setup.sh cmake g++ zlib1g-dev
fi
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DCGMW_BUILD_TESTS=OFF -DCGMW_BUILD_EXAMPLES=ON >/dev/null
cmake --build build/release -j"$(nproc)" --target cgm_hello cgm_gallery cgm_pump >/dev/null
./build/release/examples/cgm_hello "$out/hello.cgm"
./build/release/examples/cgm_pump "$out"
./build/release/examples/cgm_gallery "$out"
echo "written to $out"
