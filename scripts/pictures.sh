#!/usr/bin/env bash
# Regenerates the README's pictures in docs/pictures/: every binary picture
# of the C gallery as LibreOffice draws it, and one matplotlib figure twice,
# as matplotlib draws it (its Agg PNG) and as LibreOffice draws the CGM the
# backend writes for it; and an SVG drawing (the exploded view of the SVG
# converter's tests) as Inkscape draws it and as LibreOffice draws the
# metafile cgm-from-svg writes for it. One headless LibreOffice run converts every file;
# pages are taken at 40 dpi and reduced to at most 256 colours.
#
# Usage: bash scripts/pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh cmake g++ python3-matplotlib python3-numpy python3-pil python3-svgelements inkscape \
  libreoffice-impress libreoffice-draw poppler-utils fonts-liberation2 fonts-dejavu-core fonts-urw-base35

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash scripts/run.sh "$work/c" >/dev/null
library=$(ls build/release/libcgmwriter.so.* | head -n1)

# The matplotlib figure: the gallery's filled contours, in the backend's
# default (portable) profile, and matplotlib's own PNG of it at the size
# LibreOffice's 40 dpi page has.
CGMWRITER_LIBRARY="$PWD/$library" PYTHONPATH="$PWD/python" MPLCONFIGDIR="$work/mpl" MPLBACKEND=Agg \
  /usr/bin/python3 -c '
import os, sys
sys.path.insert(0, "python/gallery")
import gallery
work = sys.argv[1]
fig = gallery.contour_plot()
fig.savefig(os.path.join(work, "matplotlib-contour.cgm"))
fig.savefig(os.path.join(work, "matplotlib-contour-agg.png"), dpi=55)
' "$work"

# The SVG drawing: its metafile (the default, portable profile) and Inkscape's PNG of it.
CGMWRITER_LIBRARY="$PWD/$library" PYTHONPATH="$PWD/python" /usr/bin/python3 -m cgmwriter.svg --quiet \
  python/tests/svg/exploded.svg "$work/svg-exploded.cgm"
inkscape --export-type=png --export-width=448 --export-background=white --export-background-opacity=1 \
  --export-filename="$work/svg-exploded-inkscape.png" python/tests/svg/exploded.svg 2>/dev/null

files=("$work"/c/*-binary.cgm "$work/c/hello.cgm" "$work/c/pump-webcgm.cgm" "$work/matplotlib-contour.cgm"
       "$work/svg-exploded.cgm")
soffice -env:UserInstallation="file://$work/lo-profile" --headless --convert-to pdf --outdir "$work/pdf" \
  "${files[@]}" >/dev/null 2>&1
for f in "${files[@]}"; do
  stem=$(basename "$f" .cgm)
  pdftoppm -png -r 40 -singlefile "$work/pdf/$stem.pdf" "$work/$stem"
done

mkdir -p docs/pictures
/usr/bin/python3 -c '
import os, sys
from PIL import Image
work = sys.argv[1]
pictures = {name: name + "-binary" for name in ("line-chart", "drawing", "heat-map", "real-vdc", "hotspot")}
pictures.update({"hello": "hello", "pump": "pump-webcgm", "matplotlib-contour-libreoffice": "matplotlib-contour",
                 "matplotlib-contour-matplotlib": "matplotlib-contour-agg", "svg-exploded-libreoffice": "svg-exploded",
                 "svg-exploded-inkscape": "svg-exploded-inkscape"})
for out, stem in sorted(pictures.items()):
    image = Image.open(os.path.join(work, stem + ".png")).convert("RGB").quantize(256)
    image.save(os.path.join("docs", "pictures", out + ".png"), optimize=True)
    print("docs/pictures/%s.png" % out, "%d x %d" % image.size)
' "$work"
