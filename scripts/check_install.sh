#!/usr/bin/env bash
# Installs the library into a scratch prefix under build/, then builds and
# runs a small outside C program against it three ways: find_package,
# pkg-config, and add_subdirectory of the source tree (with GoogleTest made
# unfindable, as on a user's machine without it).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$PWD/build/install-check
prefix=$work/prefix
rm -rf "$work"
quiet() { "$@" >"$work/last.log" 2>&1 || { cat "$work/last.log"; return 1; }; }
mkdir -p "$work"

quiet cmake -S . -B "$work/library" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCGMW_BUILD_TESTS=OFF -DCGMW_BUILD_EXAMPLES=OFF
quiet cmake --build "$work/library" -j"$(nproc)"
quiet cmake --install "$work/library"
libdir=$(dirname "$(find "$prefix" -name 'libcgmwriter.so.*' -print -quit)")
for f in include/cgmwriter.h include/cgmreader.h include/cgmreader.hpp bin/cgm; do
  test -f "$prefix/$f" || { echo "not installed: $f"; exit 1; }
done
test -f "$(dirname "$(find "$prefix" -name 'libcgmreader.so.*' -print -quit)")/libcgmreader.so.6" ||
  { echo "not installed: libcgmreader.so.6"; exit 1; }
"$prefix/bin/cgm" --version
for f in cmake/cgmwriter/cgmwriterConfig.cmake cmake/cgmwriter/cgmwriterConfigVersion.cmake \
         cmake/cgmwriter/cgmwriterTargets.cmake pkgconfig/cgmwriter.pc pkgconfig/cgmreader.pc; do
  test -f "$libdir/$f" || { echo "not installed: $f"; exit 1; }
done

echo "-- find_package"
quiet cmake -S tests/install -B "$work/find" -DCMAKE_PREFIX_PATH="$prefix"
quiet cmake --build "$work/find"
"$work/find/consumer"
"$work/find/reader_consumer"
if cmake -S tests/install -B "$work/find7" -DCMAKE_PREFIX_PATH="$prefix" -DCGMW_WANT_VERSION=7 >/dev/null 2>&1; then
  echo "find_package(cgmwriter 7) accepted version 6"; exit 1
fi

echo "-- pkg-config"
export PKG_CONFIG_PATH=$libdir/pkgconfig
mkdir -p "$work/pkgconfig"
# shellcheck disable=SC2046
cc tests/install/consumer.c $(pkg-config --cflags --libs cgmwriter) -Wl,-rpath,"$libdir" -o "$work/pkgconfig/consumer"
# shellcheck disable=SC2046
cc tests/install/reader_consumer.c $(pkg-config --cflags --libs cgmreader) -Wl,-rpath,"$libdir" -o "$work/pkgconfig/reader_consumer"
"$work/pkgconfig/reader_consumer"
"$work/pkgconfig/consumer"
# shellcheck disable=SC2046
cc tests/install/reader_consumer.c $(pkg-config --cflags --libs cgmreader) -Wl,-rpath,"$libdir" -o "$work/pkgconfig/reader_consumer"
"$work/pkgconfig/reader_consumer"
want=$(sed -n 's/^#define CGMW_VERSION_STRING *"\([^"]*\)".*/\1/p' include/cgmwriter.h)
test "$(pkg-config --modversion cgmwriter)" = "$want" || { echo "pkg-config says $(pkg-config --modversion cgmwriter), the header $want"; exit 1; }

echo "-- add_subdirectory"
quiet cmake -S tests/install -B "$work/subproject" -DCGMW_SOURCE="$PWD" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
quiet cmake --build "$work/subproject" -j"$(nproc)"
"$work/subproject/consumer"
"$work/subproject/reader_consumer"
