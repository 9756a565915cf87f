#!/usr/bin/env bash
# Writes the metafiles of the other writers kept beside this script: GNU
# plotutils (graph and plot, both encodings, CGM_MAX_VERSION 1 to 4) and NCAR
# Graphics (ncl, its NCGM binary metafiles). Run by hand when they change:
#   bash tests/data/other-writers/make.sh
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data() { printf '0 0\n1 1\n2 0.5\n3 2\n'; }
data | CGM_ENCODING=binary CGM_MAX_VERSION=1 graph -T cgm -L "title 1" > graph-binary-v1.cgm
data | CGM_ENCODING=binary CGM_MAX_VERSION=3 graph -T cgm -L "title 3" > graph-binary-v3.cgm
data | CGM_ENCODING=clear_text CGM_MAX_VERSION=4 graph -T cgm -L "title 4" > graph-clear_text-v4.cgm
data | graph -T meta > "$work/m.meta"
CGM_ENCODING=binary CGM_MAX_VERSION=3 plot -T cgm "$work/m.meta" > plot-binary-v3.cgm
CGM_ENCODING=clear_text CGM_MAX_VERSION=2 plot -T cgm "$work/m.meta" > plot-clear_text-v2.cgm
cat > "$work/xy.ncl" <<'NCL'
wks = gsn_open_wks("ncgm","ncl-xy")
x = fspan(0,10,50)
y = sin(x)
res = True
res@tiMainString = "sine"
plot = gsn_csm_xy(wks,x,y,res)
NCL
cat > "$work/raster.ncl" <<'NCL'
wks = gsn_open_wks("ncgm","ncl-raster")
z = new((/12,16/),float)
do i=0,11
  do j=0,15
    z(i,j) = sin(i*0.5)*cos(j*0.4)
  end do
end do
res = True
res@cnFillOn = True
res@cnFillMode = "RasterFill"
res@cnLinesOn = False
plot = gsn_csm_contour(wks,z,res)
NCL
ncl -Q "$work/xy.ncl" >/dev/null
ncl -Q "$work/raster.ncl" >/dev/null
