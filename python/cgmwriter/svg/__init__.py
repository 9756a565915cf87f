"""SVG to CGM: drawings made in SVG tools (Inkscape, CAD exports, plotting
libraries) become metafiles, their links hotspots::

    from cgmwriter import svg
    result = svg.convert("wiring.svg", "wiring.cgm")                # opens whole in LibreOffice
    svg.convert("pump.svg", "pump.cgm", profile="webcgm-2.1")         # WebCGM, passes cgm check
    for w in result.warnings:
        print(w)

or from the shell: ``cgm-from-svg IN.svg OUT.cgm [--profile NAME] [--encoding binary|text]``.

Parsing is Debian's python3-svgelements; images are read with PIL
(python3-pil). What the converter writes:

- Profiles: "portable" (the default) writes what LibreOffice 7.4 draws as
  the SVG shows, every element valid for strict readers too: indexed colour,
  the page padded to 16:9 (the viewer's slide), no element over 32767
  parameter bytes, TEXT placed for the viewer, rotated text as outlines.
  "full" is for readers of the whole standard: direct colour, the page as
  the SVG gives it, TEXT aligned by its anchor and turned by CHARACTER
  ORIENTATION. "webcgm-2.1", "webcgm-2.0", "webcgm-1.0" and "s1000d" write
  as "full" does, under WebCGM's rules (1.0: curves flattened); the output
  passes ``cgm check --profile`` of the same name. "version1": CGM version 1
  only (curves flattened, no hotspots), indexed colour.
- The page: the SVG's width, height and viewBox make the VDC extent (the
  longer side 30000 units); sizes in mm, cm, in, pt, pc or Q make the scale
  metric (px, unitless and percentages leave it abstract). What lies
  outside the SVG's viewport is cut off, as SVG viewers cut it.
- Paths, rectangles (rounded too), circles, ellipses, lines, polylines,
  polygons: transforms applied to the points. Strokes with curves are
  POLYBEZIER where the profile has it; fills, and curves elsewhere, are
  flattened so that no point is farther than ``tolerance`` (CSS pixels of
  the page, default 0.1) from the curve. Plain rectangles, circles and
  ellipses filled in one colour are RECT, CIRCLE and ELLIPSE.
- Colours with their opacity (fill-opacity, stroke-opacity, opacity of the
  element and of its groups) laid over the white page: CGM has no
  transparency. Fill rules: CGM fills even-odd; a nonzero fill whose
  subpaths do not cross is written as the rings that bound it (exact).
- Strokes: width (scaled by the transform, or not with
  vector-effect:non-scaling-stroke), joins as LINE JOIN (with the mitre
  limit), dashes as the dashes themselves (exact lengths), square and round
  caps drawn (lengthened ends; discs at the ends).
- Gradients: linear ones become bands across the gradient vector, radial
  ones rings about the focal point drawn from the outside in; as many bands
  as keep neighbouring ones within 3 levels (of 255) of each other in every
  component, at most 96 a gradient and none narrower than half a pixel;
  each band is filled with the gradient's colour at its middle (spread pad,
  reflect and repeat for linear gradients, pad for radial ones).
- Clip paths: every clip is applied to the geometry itself, fills cut
  exactly (by the clip split into convex pieces), strokes cut along their
  centre line (LibreOffice ignores CLIP RECTANGLE). Text and images in a
  clip other than a rectangle are kept whole or cut to its bounding box.
- Text: family as Helvetica, Times or Courier (bold, italic), size, anchor,
  the run's position (x, y, dx, dy; tspans), the transform (rotated and
  skewed text as CHARACTER ORIENTATION, or outlines in the portable profile).
- Images: embedded (data: URLs) and linked PNG and JPEG, as cell arrays of
  their pixels (at most 4 million cells: larger ones resampled), placed by
  x, y, width, height, preserveAspectRatio and the transform.
- Intelligent content: an element with an id inside an ``<a href>`` (or the
  ``<a>`` with an id) becomes a grobject with a linkuri (the link, its
  xlink:title, its target as the behaviour) and a region (the shape itself
  for one rectangle, ellipse or polygon, else the box around what it
  draws); ``<title>`` becomes its screentip (and an element with an id and a
  title a grobject), ``inkscape:label`` its name; Inkscape layers become
  WebCGM layers named by their labels.

What cannot be converted (filters, masks, patterns, markers, text on a
path, foreign objects...) is named in a ConversionWarning, each kind once.
An SVG is hostile input: nothing is fetched from the network, linked images
are read only from the SVG's folder and below (and ``image_folders``), and
a file over a limit (``Limits``: size, elements once <use> is expanded,
nesting, segments and computed points, page size, image pixels, images)
raises SvgError, as does anything unreadable; then nothing is written.
"""

import os
import re
import tempfile
import warnings

from . import _geometry, _input
from ._input import Limits, SvgError

__all__ = ["convert", "Conversion", "ConversionWarning", "SvgError", "Limits", "PROFILES", "main"]

PROFILES = ("portable", "full", "webcgm-2.1", "webcgm-2.0", "webcgm-1.0", "s1000d", "version1")


class ConversionWarning(UserWarning):
    """A feature of the SVG the metafile does not hold as it is."""


class Conversion:
    """What convert() did: ``warnings`` (messages), ``profile``, ``extent`` (the
    VDC extent), ``metric`` (millimetres a VDC unit, or None), ``hotspots``
    (the structures written)."""

    def __init__(self, profile, warnings_, extent, metric, hotspots):
        self.profile = profile
        self.warnings = warnings_
        self.extent = extent
        self.metric = metric
        self.hotspots = hotspots


class _Options:
    def __init__(self, **kw):
        self.__dict__.update(kw)


def _physical(root_xml):
    """Whether the SVG's width and height are both in physical units."""
    units = []
    for key in ("width", "height"):
        m = re.match(r"^\s*[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?\s*([a-zA-Z%]*)\s*$", root_xml.get(key, ""))
        units.append(m.group(1).lower() if m else "")
    return all(u in ("mm", "cm", "in", "pt", "pc", "q") for u in units)


def convert(source, target, profile="portable", encoding="binary", tolerance=0.1, image_folders=(), limits=None,
            name=None):
    """Converts one SVG file (a path, or a binary file object) into a metafile at `target` (a path).

    `profile`: one of PROFILES (see the module's documentation); `encoding`
    "binary" or "text" (clear text; not under the WebCGM profiles, which are
    binary only); `tolerance`: how far a flattened curve may stray, in CSS
    pixels of the page; `image_folders`: folders besides the SVG's own (and
    below them) linked images may be read from; `limits`: a Limits; `name`:
    the metafile's name (BEGIN METAFILE and BEGIN PICTURE; under s1000d the
    ICN), by default the SVG's file name without its extension.

    Returns a Conversion; each warning is also issued as a ConversionWarning.
    Raises SvgError (nothing written) when the SVG cannot be converted.
    """
    import svgelements as se
    from . import _convert, _write
    from .. import webcgm

    if profile not in PROFILES:
        raise ValueError("unknown profile %r (one of %s)" % (profile, ", ".join(PROFILES)))
    encoding = {"binary": "binary", "text": "cleartext", "cleartext": "cleartext", "clear-text": "cleartext"}.get(
        str(encoding).lower())
    if encoding is None:
        raise ValueError("encoding: binary or text")
    if encoding == "cleartext" and profile in ("webcgm-2.1", "webcgm-2.0", "webcgm-1.0", "s1000d"):
        raise SvgError("%s is binary only (WebCGM rule M1): use --encoding binary" % profile)
    if not (tolerance > 0):
        raise ValueError("tolerance must be above 0")
    limits = limits or Limits()
    folder = os.path.dirname(os.path.abspath(source)) if isinstance(source, (str, os.PathLike)) else os.getcwd()
    stem = os.path.splitext(os.path.basename(os.fspath(source)))[0] if isinstance(source, (str, os.PathLike)) \
        else "drawing"
    notes = _convert.Notes()

    data = _input.read_bytes(source, limits)
    root_xml = _input.parse_xml(data)
    if _input.local(root_xml.tag) != "svg":
        raise SvgError("the document is not SVG (its root is <%s>)" % _input.local(root_xml.tag))
    _input.measure(root_xml, limits)
    physical = _physical(root_xml)
    _input.rewrite(root_xml, notes)
    import io
    import xml.etree.ElementTree as ET
    try:
        doc_svg = se.SVG.parse(io.BytesIO(ET.tostring(root_xml)), reify=False, ppi=96.0)
    except (ValueError, TypeError, KeyError, IndexError, AttributeError, ZeroDivisionError, RecursionError) as exc:
        raise SvgError("svgelements could not read the SVG: %s: %s" % (exc.__class__.__name__, exc)) from None
    if doc_svg is None:
        raise SvgError("no <svg> element")
    try:
        width, height = float(doc_svg.width), float(doc_svg.height)
    except (TypeError, ValueError):
        raise SvgError("the page's width and height cannot be read") from None
    if not (width > 0 and height > 0) or not all(map(_finite, (width, height))):
        raise SvgError("a page of %s x %s: nothing to draw" % (doc_svg.width, doc_svg.height))
    if max(width, height) > limits.dimension:
        raise SvgError("a page of %g x %g pixels (the limit is %g)" % (width, height, limits.dimension))
    if max(width / height, height / width) > limits.aspect:
        raise SvgError("a page of %g x %g pixels: one side more than %g times the other" % (width, height,
                                                                                             limits.aspect))
    options = _Options(profile=profile, tolerance=float(tolerance), limits=limits, folder=folder,
                       image_folders=[folder] + [os.path.abspath(f) for f in image_folders])
    budget = _geometry.Budget(limits.segments)
    walker = _convert.Walker(doc_svg, root_xml, options, notes, budget)
    ctx = {"opacity": 1.0, "clip": walker.viewport}
    walker.walk(doc_svg, ctx)
    walker.text_end(ctx)
    walker.finish()

    settings = _convert.PROFILES[profile]
    page = _write.Page(width, height, settings["viewer"])
    metric = _convert.PX_MM / page.scale if physical else None
    name = name or stem
    target = os.fspath(target)
    fd, temp = tempfile.mkstemp(prefix=".cgm-from-svg-", suffix=".cgm", dir=os.path.dirname(os.path.abspath(target)))
    os.close(fd)
    doc = None
    try:
        fonts = _write.P.FONTS if settings["viewer"] else _write.P.AFM_NAMES
        # LibreOffice reads binary only: its gate judges binary files, and
        # clear text of the same drawing passes the consistency rules.
        gate = "" if encoding == "cleartext" and settings["gate"] == "libreoffice" else settings["gate"]
        allow = ("L15",) if gate == "libreoffice" else ()
        try:
            doc = webcgm.Document(temp, profile=gate, name=name, source="cgmwriter SVG converter",
                                  fonts=fonts, allow=allow, encoding=encoding)
        except webcgm.RuleError as exc:
            if exc.rule == "S1":
                raise SvgError("under s1000d the metafile's name must be an ICN (%s): name the SVG after it or "
                               "give name=" % exc) from None
            raise SvgError(str(exc)) from None
        m = doc.metafile
        if not doc.edition:
            m.string(_write.E.MFDESC, "%s, converted from SVG by cgmwriter" % name)
        if settings["indexed"]:
            m.integer(_write.E.COLRINDEXPREC, 16)
            m.integer(_write.E.MAXCOLRINDEX, 255)
        if not doc.unicode:
            m.char_set_list([("std94", "B"), ("std96", "A")])  # ISO 646 and the Latin-1 upper half
            m.char_coding("basic8bit")

        def descriptor(mf):
            if metric is not None:
                mf.scale_mode("metric", metric)
            for element in (_write.E.LINEWIDTHMODE, _write.E.EDGEWIDTHMODE):
                mf.width_mode(element, "absolute")

        first, second = page.extent()
        doc.picture(name, first, second, colour_mode="indexed" if settings["indexed"] else "direct",
                    descriptor=descriptor)
        writer = _write.Writer(doc, profile, page, notes, float(tolerance))
        writer.start(walker.ops)
        writer.emit(walker.ops)
        doc.close()
        doc = None
        os.replace(temp, target)
    except _geometry.TooComplex as exc:
        raise SvgError(str(exc)) from None
    finally:
        if doc is not None:
            doc._abandon()
        if os.path.exists(temp):
            os.remove(temp)
    messages = notes.messages()
    for message in messages:
        warnings.warn(ConversionWarning(message), stacklevel=2)
    hotspots = sum(1 for op in walker.ops if op.kind == "begin")
    return Conversion(profile, messages, page.extent(), metric, hotspots)


def _finite(v):
    return v == v and v not in (float("inf"), float("-inf"))


def main(argv=None):
    """The command ``cgm-from-svg IN.svg OUT.cgm [--profile NAME] [--encoding binary|text] ...``."""
    import argparse
    import sys
    parser = argparse.ArgumentParser(
        prog="cgm-from-svg", description="Converts an SVG drawing into a Computer Graphics Metafile. The default "
        "profile, portable, opens whole in LibreOffice; the WebCGM profiles keep links, titles and layers as "
        "hotspots a WebCGM viewer shows. What cannot be converted is printed as a warning.")
    parser.add_argument("input", help="the SVG file (.svg, or .svgz gzip-compressed)")
    parser.add_argument("output", help="the metafile to write")
    parser.add_argument("--profile", default="portable", choices=PROFILES,
                        help="portable (default: what LibreOffice 7.4 draws whole), full, webcgm-2.1, webcgm-2.0, "
                             "webcgm-1.0, s1000d, version1")
    parser.add_argument("--encoding", default="binary", choices=("binary", "text"),
                        help="binary (default) or text (clear text; not for the WebCGM profiles)")
    parser.add_argument("--tolerance", type=float, default=0.1,
                        help="how far flattened curves may stray from the curve, in CSS pixels (default 0.1)")
    parser.add_argument("--images", action="append", default=[], metavar="FOLDER",
                        help="a folder (besides the SVG's own) linked images may be read from; repeatable")
    parser.add_argument("--name", help="the metafile's name (under s1000d its ICN); default: the input's name")
    parser.add_argument("--quiet", action="store_true", help="print no warnings")
    args = parser.parse_args(argv)
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", ConversionWarning)
            result = convert(args.input, args.output, profile=args.profile, encoding=args.encoding,
                             tolerance=args.tolerance, image_folders=args.images, name=args.name)
    except (SvgError, ValueError, OSError) as exc:
        print("cgm-from-svg: %s: %s" % (args.input, exc), file=sys.stderr)
        return 1
    if not args.quiet:
        for message in result.warnings:
            print("cgm-from-svg: %s: warning: %s" % (args.input, message), file=sys.stderr)
    return 0
