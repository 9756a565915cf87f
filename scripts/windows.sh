#!/usr/bin/env bash
# Cross-builds the library, the example program and the whole test suite for
# 32-bit and 64-bit Windows with mingw-w64, and runs the tests under Wine.
# Also checks each cgmwriter.dll: its export table holds exactly the MFW_
# functions the header declares, by their plain names; it imports nothing
# but Windows' own DLLs; the install puts the DLL, its import library and the
# header in place; and the example programs write the same bytes as those of
# the Linux build directory given as the first argument (skipped without it).
#   bash scripts/windows.sh [linux build directory, e.g. build/test]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_build=${1:+$(cd "$1" && pwd)}
jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6

# The cross compilers and Wine (the 32-bit part needs the i386 architecture),
# installed once: a second run finds them and goes on at once.
bash scripts/setup.sh g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 wine32:i386

# Every function the header declares, one name a line.
declared=$(grep -oE 'MFW_API[[:space:]]+int[[:space:]]+MFW_CALL[[:space:]]+MFW_[A-Za-z0-9_]+' include/cgmwriter.h |
  awk '{print $NF}' | sort)

# The example programs' files, written into folder $2 by the programs $1*
# run through $3 (nothing, or wine).
write_examples() {
  rm -rf "$2" && mkdir -p "$2"
  $3 "${1}cgm_hello$4" "$2/hello.cgm" </dev/null >/dev/null
  $3 "${1}cgm_gallery$4" "$2" </dev/null >/dev/null
}
if [ -n "$linux_build" ]; then
  expected_examples=$root/build/win-examples-linux
  write_examples "$linux_build/examples/" "$expected_examples" "" ""
fi

for arch in i686 x86_64; do
  echo "== Windows $arch: build, checks and tests under Wine"
  dir=$root/build/win-$arch
  objdump=$arch-w64-mingw32-objdump
  # The toolchain file runs Wine in this prefix (its server's directory
  # inside it too, not in /tmp); the server is kept up for
  # the whole run and started with its output elsewhere, so that the Wine
  # services it starts hold no test's output open.
  export WINEPREFIX=$dir/wineprefix TMPDIR=$dir/wineprefix WINEDEBUG=-all
  if [ -d "$dir/wineprefix" ]; then wineserver -k 2>/dev/null || true; fi
  rm -rf "$dir"
  mkdir -p "$WINEPREFIX"
  start=$(date +%s)
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
  echo "Wine prefix ready in $(( $(date +%s) - start )) s"
  trap 'wineserver -k 2>/dev/null || true' EXIT

  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCGMW_WERROR=ON -DCMAKE_INSTALL_PREFIX="$dir/stage" >/dev/null
  cmake --build "$dir" -j"$jobs"

  dll=$dir/cgmwriter.dll
  exported=$($objdump -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
  if [ "$exported" != "$declared" ]; then
    echo "export table of $dll differs from the header's functions:"
    diff <(echo "$declared") <(echo "$exported") || true
    exit 1
  fi
  # The reader's DLL exports exactly the MFR_ functions of its header.
  reader_declared=$(grep -oE 'MFR_CALL[[:space:]]+MFR_[A-Za-z0-9_]+' include/cgmreader.h | awk '{print $NF}' | sort)
  reader_exported=$($objdump -p "$dir/cgmreader.dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
  if [ "$reader_exported" != "$reader_declared" ]; then
    echo "export table of cgmreader.dll differs from its header's functions:"
    diff <(echo "$reader_declared") <(echo "$reader_exported") || true
    exit 1
  fi
  imported=$($objdump -p "$dll" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
  if echo "$imported" | grep -viqE '^(kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'; then
    echo "$dll imports more than Windows' own DLLs:"
    echo "$imported"
    exit 1
  fi
  echo "exports: $(echo "$exported" | wc -l) MFW_ functions, cgmreader.dll $(echo "$reader_exported" | wc -l) MFR_ functions; imports: $(echo $imported)"

  cmake --install "$dir" >/dev/null
  for f in bin/cgmwriter.dll lib/libcgmwriter.dll.a include/cgmwriter.h; do
    [ -f "$dir/stage/$f" ] || { echo "install put no $f"; exit 1; }
  done

  if [ -n "$linux_build" ]; then
    write_examples "$dir/" "$dir/example-output" wine .exe
    diff -r "$expected_examples" "$dir/example-output"
    echo "example files identical to Linux: $(ls "$dir/example-output" | tr '\n' ' ')"
  fi

  start=$(date +%s)
  ctest --test-dir "$dir" -j"$jobs" -V --timeout 600 | grep -vE '^(UpdateCTestConfiguration|Parse|Add|Constructing|Updating|Checking|SetTestsProperties|Test project|test [0-9]+$)'
  echo "tests under Wine took $(( $(date +%s) - start )) s"
  wineserver -k 2>/dev/null || true
  trap - EXIT
done
rm -rf "${expected_examples:-}"
