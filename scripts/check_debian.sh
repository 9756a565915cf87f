#!/usr/bin/env bash
# The Debian packages, as a user gets them: builds them from a copy of the
# checkout under build/deb (dpkg-buildpackage writes beside its source
# folder), checks them with lintian (no error, no warning; the informational
# tags are shown), installs them with apt-get, uses them with nothing of the
# checkout on any path (the outside programs of check_install.sh --system, a
# matplotlib figure saved from Python and `cgm check` on it), and purges them
# again, so that the machine is as it was (no header left in /usr/include for
# a later build to find).
#
# DEB_BUILD_OPTIONS, when unset, is "nocheck noddebs parallel=<cores>": the
# suite has just run. DEB_BUILD_OPTIONS= (empty) builds with the tests, as
# `dpkg-buildpackage -us -uc -b` does.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# cgm-tools' dependencies besides the packages, so that apt-get adds none.
bash scripts/setup.sh python3-svgelements python3-pil
packages=(libcgmwriter6 libcgmwriter-dev cgm-tools python3-cgmwriter cgmwriter-doc)
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    echo "$p is installed already; this check installs and purges it: apt-get purge ${packages[*]}"; exit 1
  fi
done

work=$PWD/build/deb
src=$work/cgmwriter-$(dpkg-parsechangelog -l debian/changelog -S Version)
rm -rf "$work"
mkdir -p "$src"
# The checkout as it stands (committed or not), without what git ignores;
# first as the source package, for lintian to check too.
git ls-files -z --cached --others --exclude-standard | tar --null -T - --ignore-failed-read -cf - 2>/dev/null |
  tar -C "$src" -xf -
(cd "$work" && dpkg-source -b "$(basename "$src")" >"$work/source.log" 2>&1) || { cat "$work/source.log"; exit 1; }
options=${DEB_BUILD_OPTIONS-nocheck noddebs parallel=$(nproc)}
profiles=""
case " $options " in *" nocheck "*) profiles=nocheck ;; esac
echo "-- dpkg-buildpackage -us -uc -b (DEB_BUILD_OPTIONS=\"$options\")"
(cd "$src" && DEB_BUILD_OPTIONS="$options" DEB_BUILD_PROFILES="$profiles" dpkg-buildpackage -us -uc -b \
  >"$work/build.log" 2>&1) || { tail -n 80 "$work/build.log"; echo "the package build failed: $work/build.log"; exit 1; }
(cd "$work" && ls -- *.deb)

echo "-- lintian"
status=0
lintian --fail-on error,warning --display-info "$work"/*.dsc "$work"/*.changes >"$work/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || { echo "lintian reports errors or warnings (exit $status)"; exit 1; }

echo "-- apt-get install"
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
apt() { DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"; }
purge() {
  apt purge "${packages[@]}" >/dev/null 2>&1 || true
  for f in /usr/include/cgmwriter.h /usr/include/cgmreader.h /usr/bin/cgm /usr/lib/python3/dist-packages/cgmwriter; do
    if [ -e "$f" ]; then echo "left after the purge: $f"; return 1; fi
  done
  if ls /usr/lib/*/libcgmwriter.so* /usr/lib/*/libcgmreader.so* >/dev/null 2>&1; then
    echo "left after the purge:"; ls /usr/lib/*/libcgm*; return 1
  fi
  echo "-- purged: ${packages[*]}"
}
before=$(dpkg-query -W -f='${Package}\n' | sort)
trap purge EXIT
debs=()
for p in "${packages[@]}"; do debs+=("$(ls "$work/${p}"_*.deb)"); done
apt install --no-install-recommends "${debs[@]}" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
added=$(comm -13 <(echo "$before") <(dpkg-query -W -f='${Package}\n' | sort) | tr '\n' ' ')
[ "$added" = "$(printf '%s\n' "${packages[@]}" | sort | tr '\n' ' ')" ] ||
  { echo "apt-get installed more than the packages (add them to scripts/setup.sh): $added"; exit 1; }

echo "-- the installed packages, used from outside"
bash scripts/check_install.sh --system
[ -f /usr/share/doc/cgmwriter-doc/html/index.html ] || { echo "no manual in cgmwriter-doc"; exit 1; }
man -w cgm >/dev/null || { echo "man finds no page for cgm"; exit 1; }
outside=$(mktemp -d)
(cd "$outside" && env -i PATH=/usr/bin:/bin HOME="$outside" LANG=C.UTF-8 /usr/bin/python3 - <<'EOF'
import os
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import cgmwriter
import cgmwriter.matplotlib  # registers the "cgm" format
import cgmwriter.reader

assert cgmwriter.__file__.startswith("/usr/lib/python3/dist-packages/cgmwriter/"), cgmwriter.__file__
fig, ax = plt.subplots(figsize=(8, 4.5))
ax.plot([0, 1, 2, 3], [0, 1, 0, 2], label="installed")
ax.set_title("python3-cgmwriter")
ax.legend()
fig.savefig("figure.cgm")
assert cgmwriter.check("figure.cgm").status == 0
# Both libraries are the system's.
with open("/proc/self/maps") as f:
    mapped = sorted({line.split()[-1] for line in f if "libcgm" in line})
assert all(m.startswith(("/usr/lib/", "/lib/")) for m in mapped) and len(mapped) == 2, mapped
print("python3-cgmwriter %s: figure.cgm (%d bytes) through %s" % (cgmwriter.__version__,
      os.path.getsize("figure.cgm"), ", ".join(mapped)))
EOF
) || { rm -rf "$outside"; exit 1; }
/usr/bin/cgm check "$outside/figure.cgm" --profile libreoffice || { rm -rf "$outside"; exit 1; }
# cgm-tools' converter, on a drawing with links, into a WebCGM metafile.
man -w cgm-from-svg >/dev/null || { echo "man finds no page for cgm-from-svg"; rm -rf "$outside"; exit 1; }
cp python/tests/svg/wiring.svg "$outside/"
(cd "$outside" && env -i PATH=/usr/bin:/bin HOME="$outside" LANG=C.UTF-8 \
   /usr/bin/cgm-from-svg wiring.svg wiring.cgm --profile webcgm-2.1 --quiet &&
 /usr/bin/cgm check wiring.cgm --profile webcgm-2.1) || { rm -rf "$outside"; exit 1; }
rm -rf "$outside"

trap - EXIT
purge
