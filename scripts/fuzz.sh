#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) into build/fuzz: the
# writer's and the reader's two (binary, clear text); replays the seed and
# crash inputs under fuzz/, then fuzzes for SECONDS in all (default 120: half
# for the writer, a quarter for each reader target) from scratch copies of the
# seeds. A failing input is saved under build/fuzz/artifacts and fails the
# script.
#
# A longer run, e.g. an hour on every core:
#   bash scripts/fuzz.sh 3600
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
jobs=$(nproc)

CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCGMW_BUILD_FUZZ=ON -DCGMW_BUILD_TESTS=OFF -DCGMW_WERROR=ON >/dev/null
cmake --build build/fuzz -j"$jobs" --target cgmwriter_fuzz cgmreader_fuzz_binary cgmreader_fuzz_cleartext
fuzzer=build/fuzz/fuzz/cgmwriter_fuzz
writer_seconds=$(( seconds / 2 ))
reader_seconds=$(( (seconds - writer_seconds) / 2 ))

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== replay fuzz/corpus and fuzz/crashes"
replay=()
for f in fuzz/corpus/* fuzz/crashes/*; do
  [ -f "$f" ] && [ "$(basename "$f")" != README ] && replay+=("$f")
done
"$fuzzer" -runs=0 "${replay[@]}" 2>&1 | tail -n 3
for target in binary cleartext; do
  build/fuzz/fuzz/cgmreader_fuzz_$target -runs=0 fuzz/reader-corpus/* 2>&1 | tail -n 1
done

echo "== fuzz the writer for ${writer_seconds}s"
rm -rf build/fuzz/corpus build/fuzz/artifacts
mkdir -p build/fuzz/corpus build/fuzz/artifacts
cp fuzz/corpus/* build/fuzz/corpus/
# One fuzzing process per core (fork mode), all sharing the scratch corpus.
# Inputs of up to 2 KB (every seed fits); the fuzzer gives fast inputs more
# of its time, as a slow one (large lists in clear text) may cost a hundred
# fast ones.
"$fuzzer" build/fuzz/corpus -fork="$jobs" -max_total_time="$writer_seconds" -max_len=2048 -timeout=20 \
  -entropic_scale_per_exec_time=1 -rss_limit_mb=2048 -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 \
  >build/fuzz/fuzz.log 2>&1 || status=$?
grep -E '^#[0-9]+: cov' build/fuzz/fuzz.log | tail -n 1 || true
grep -E 'INFO: fuzzed for|invariant broken|ERROR:' build/fuzz/fuzz.log || true
if [ "${status:-0}" -ne 0 ] || ls build/fuzz/artifacts/* >/dev/null 2>&1; then
  echo "fuzzing found a failing input:"; ls build/fuzz/artifacts/
  tail -n 40 build/fuzz/fuzz.log
  exit 1
fi

for target in binary cleartext; do
  echo "== fuzz the reader ($target) for ${reader_seconds}s"
  rm -rf build/fuzz/reader-corpus-$target
  mkdir -p build/fuzz/reader-corpus-$target
  cp fuzz/reader-corpus/* build/fuzz/reader-corpus-$target/
  status=0
  build/fuzz/fuzz/cgmreader_fuzz_$target build/fuzz/reader-corpus-$target -fork="$jobs" \
    -max_total_time="$reader_seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 >build/fuzz/fuzz-$target.log 2>&1 || status=$?
  grep -E '^#[0-9]+: cov' build/fuzz/fuzz-$target.log | tail -n 1 || true
  if [ "$status" -ne 0 ] || ls build/fuzz/artifacts/* >/dev/null 2>&1; then
    echo "fuzzing the reader found a failing input:"; ls build/fuzz/artifacts/
    tail -n 40 build/fuzz/fuzz-$target.log
    exit 1
  fi
done
