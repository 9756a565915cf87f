"""Importing this module registers the "cgm" format with matplotlib, so that
``savefig("plot.cgm")`` writes a Computer Graphics Metafile through
cgmwriter.backend_cgm (options and limits are described there)."""

from matplotlib.backend_bases import register_backend

register_backend("cgm", "cgmwriter.backend_cgm", "Computer Graphics Metafile")
