#!/usr/bin/env bash
# The main job: builds the library and the example, and writes the sample
# metafiles into ./samples (or the directory given).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
out=${1:-samples}
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DCGMW_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
mkdir -p "$out"
./build/release/cgm_samples "$out"
