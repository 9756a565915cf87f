#!/usr/bin/env bash
# Writes each other writer's own picture of the metafiles beside this script,
# the references the browser test compares the SVG renderer's pictures with
# where LibreOffice cannot draw the file as the standard says:
#   NAME.reference.png   the VDC extent, 800 pixels a side
# GNU plotutils: graph and plot draw the same data as PNG (the CGM files'
# page is the PNG's square). NCAR Graphics: ctrans, NCAR's own metafile
# translator, reads the NCGM file itself and draws it as PostScript on a
# letter page (the VDC square 512 points wide, centred), which ghostscript
# turns into pixels. Needs plotutils, ncl-ncarg, ghostscript and python3-pil;
# run by hand when the files change:
#   bash tests/data/other-writers/references.sh
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data() { printf '0 0\n1 1\n2 0.5\n3 2\n'; }
size=800
data | graph -T png --bitmap-size ${size}x${size} -L "title 1" > graph-binary-v1.reference.png
data | graph -T png --bitmap-size ${size}x${size} -L "title 3" > graph-binary-v3.reference.png
data | graph -T png --bitmap-size ${size}x${size} -L "title 4" > graph-clear_text-v4.reference.png
data | graph -T meta > "$work/m.meta"
plot -T png --bitmap-size ${size}x${size} "$work/m.meta" > plot-binary-v3.reference.png
cp plot-binary-v3.reference.png plot-clear_text-v2.reference.png
for name in ncl-xy ncl-raster; do
  ctrans -d ps.color "$name.ncgm" > "$work/$name.ps"
  # 100 pixels an inch: the letter page is 850 x 1100, the square 711 wide
  # from (69.4, 194.4).
  gs -q -dNOPAUSE -dBATCH -dSAFER -sPAPERSIZE=letter -dFIXEDMEDIA -sDEVICE=png16m -r100 \
    -dTextAlphaBits=4 -dGraphicsAlphaBits=4 -sOutputFile="$work/$name.png" "$work/$name.ps"
  /usr/bin/python3 - "$work/$name.png" "$name.reference.png" $size <<'PY'
import sys
from PIL import Image
page = Image.open(sys.argv[1]).convert("RGB")
k = 100 / 72
square = page.crop((round(50 * k), round(140 * k), round(562 * k), round(652 * k)))
square.resize((int(sys.argv[3]),) * 2, Image.LANCZOS).save(sys.argv[2], optimize=True)
PY
done
