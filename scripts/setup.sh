#!/usr/bin/env bash
# Installs Debian packages once: a second run finds them installed and returns
# at once. With no arguments, everything the build, the tests, the fuzz run,
# the documentation and the Debian packages (debian/control's build
# dependencies, lintian) need; otherwise the packages named.
set -euo pipefail
if [ $# -gt 0 ]; then
  packages=("$@")
else
  packages=(cmake g++ clang-14 libclang-rt-14-dev libgtest-dev libbenchmark-dev doxygen pkg-config zlib1g-dev
            build-essential debhelper dh-python python3-all python3-setuptools python3-numpy python3-matplotlib
            python3-pytest lintian man-db)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  # A package of another architecture (wine32:i386) needs that architecture.
  for p in "${missing[@]}"; do
    case "$p" in
      *:*) arch=${p##*:}
           dpkg --print-foreign-architectures | grep -qx "$arch" || $SUDO dpkg --add-architecture "$arch" ;;
    esac
  done
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}"
fi
