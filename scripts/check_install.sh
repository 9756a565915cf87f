#!/usr/bin/env bash
# Builds and runs a small outside C program (and one of the reader) against
# an installed cgmwriter three ways.
#
#   scripts/check_install.sh            installs the library into a scratch
#       prefix under build/, then: find_package, pkg-config, and
#       add_subdirectory of the source tree (with GoogleTest made unfindable,
#       as on a user's machine without it)
#   scripts/check_install.sh --system   what the Debian packages installed in
#       /usr, with nothing of the checkout's builds on any path: find_package,
#       pkg-config, and the plain compiler line `cc app.c -lcgmwriter`
set -euo pipefail
cd "$(dirname "$0")/.."
mode=prefix
[ "${1:-}" = "--system" ] && mode=system
work=$PWD/build/install-check-$mode
rm -rf "$work"
mkdir -p "$work"
quiet() { "$@" >"$work/last.log" 2>&1 || { cat "$work/last.log"; return 1; }; }

if [ "$mode" = prefix ]; then
  prefix=$work/prefix
  quiet cmake -S . -B "$work/library" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCGMW_BUILD_TESTS=OFF -DCGMW_BUILD_EXAMPLES=OFF
  quiet cmake --build "$work/library" -j"$(nproc)"
  quiet cmake --install "$work/library"
  find_args=(-DCMAKE_PREFIX_PATH="$prefix")
else
  prefix=/usr
  unset CMAKE_PREFIX_PATH PKG_CONFIG_PATH LD_LIBRARY_PATH LIBRARY_PATH CPATH C_INCLUDE_PATH
  # Not even a build tree CMake's user package registry remembers.
  find_args=(-DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON)
fi
libdir=$(dirname "$(find "$prefix/lib" -maxdepth 2 -name 'libcgmwriter.so.*' -print -quit)")
for f in include/cgmwriter.h include/cgmwriter.hpp include/cgmreader.h include/cgmreader.hpp bin/cgm; do
  [ -e "$prefix/$f" ] || { echo "not installed: $prefix/$f"; exit 1; }
done
ls "$prefix"/share/man/man1/cgm.1* >/dev/null 2>&1 || { echo "not installed: $prefix/share/man/man1/cgm.1"; exit 1; }
for f in libcgmwriter.so.6 libcgmreader.so.6 libcgmwriter.so libcgmreader.so \
         cmake/cgmwriter/cgmwriterConfig.cmake cmake/cgmwriter/cgmwriterConfigVersion.cmake \
         cmake/cgmwriter/cgmwriterTargets.cmake pkgconfig/cgmwriter.pc pkgconfig/cgmreader.pc; do
  [ -e "$libdir/$f" ] || { echo "not installed: $libdir/$f"; exit 1; }
done
want=$(sed -n 's/^#define CGMW_VERSION_STRING *"\([^"]*\)".*/\1/p' include/cgmwriter.h)
test "$("$prefix/bin/cgm" --version)" = "cgm $want" || { echo "$prefix/bin/cgm says $("$prefix/bin/cgm" --version)"; exit 1; }

# run PROGRAM...: runs each, and fails when one took a library from this checkout.
run() {
  for program in "$@"; do
    if [ "$mode" = system ] && ldd "$program" | grep -q "$PWD"; then
      echo "$program loads a library of the checkout:"; ldd "$program"; return 1
    fi
    "$program"
  done
}

echo "-- find_package"
quiet cmake -S tests/install -B "$work/find" "${find_args[@]}" -DCGMW_WANT_VERSION="$want"
found=$(sed -n 's/^cgmwriter_DIR:PATH=//p' "$work/find/CMakeCache.txt")
[ "$(realpath "$found")" = "$(realpath "$libdir/cmake/cgmwriter")" ] || { echo "find_package found $found"; exit 1; }
quiet cmake --build "$work/find"
run "$work/find/consumer" "$work/find/reader_consumer"
if cmake -S tests/install -B "$work/find7" "${find_args[@]}" -DCGMW_WANT_VERSION=7 >/dev/null 2>&1; then
  echo "find_package(cgmwriter 7) accepted version 6"; exit 1
fi

echo "-- pkg-config"
rpath=()
if [ "$mode" = prefix ]; then
  export PKG_CONFIG_PATH=$libdir/pkgconfig
  rpath=(-Wl,-rpath,"$libdir")
fi
mkdir -p "$work/pkgconfig"
for program in consumer:cgmwriter reader_consumer:cgmreader; do
  # shellcheck disable=SC2046
  cc "tests/install/${program%%:*}.c" $(pkg-config --cflags --libs "${program#*:}") "${rpath[@]}" \
    -o "$work/pkgconfig/${program%%:*}"
  test "$(pkg-config --modversion "${program#*:}")" = "$want" ||
    { echo "pkg-config says ${program#*:} $(pkg-config --modversion "${program#*:}"), the header $want"; exit 1; }
done
run "$work/pkgconfig/consumer" "$work/pkgconfig/reader_consumer"

if [ "$mode" = prefix ]; then
  echo "-- add_subdirectory"
  quiet cmake -S tests/install -B "$work/subproject" -DCGMW_SOURCE="$PWD" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  quiet cmake --build "$work/subproject" -j"$(nproc)"
  run "$work/subproject/consumer" "$work/subproject/reader_consumer"
else
  echo "-- cc app.c -lcgmwriter"
  mkdir -p "$work/plain"
  cc tests/install/consumer.c -lcgmwriter -o "$work/plain/consumer"
  cc tests/install/reader_consumer.c -lcgmreader -o "$work/plain/reader_consumer"
  run "$work/plain/consumer" "$work/plain/reader_consumer"
fi
rm -rf "$work"
