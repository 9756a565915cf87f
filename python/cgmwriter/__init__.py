"""cgmwriter: write Computer Graphics Metafiles (CGM, ISO/IEC 8632) from Python.

A pure-Python layer over the cgmwriter shared library (ctypes), one method per
element::

    import cgmwriter
    with cgmwriter.Metafile("drawing.cgm", encoding="binary") as mf:
        mf.begin_metafile("drawing")
        mf.metafile_version(1)
        mf.begin_picture("page")
        mf.vdc_extent((0, 0), (1600, 900))
        mf.begin_picture_body()
        mf.line([(0, 0), (1600, 900)])        # or an (n, 2) NumPy array
        mf.text((100, 100), "hello")
        mf.end_picture()
        mf.end_metafile()

Points are sequences of (x, y) pairs or NumPy arrays of shape (n, 2); they are
handed to the library as one buffer (real VDCs: a C-contiguous float64 array
is passed without a copy). With integer VDCs (the default) coordinates are
rounded to the nearest integer. A failing call raises CgmError, which names
the library's MFW_ERR_ code. The shared library is found through the
CGMWRITER_LIBRARY environment variable (a path), else beside this package
(where `pip install` bundles it), else on the system library path by soname
(libcgmwriter.so.6).
"""

import ctypes
import enum
import os
import tempfile

import numpy as np

from . import _clib as _c
from ._clib import lib as _lib
from .reader import check, read, to_svg  # noqa: F401  (reading, checking, drawing: the cgmreader library)

try:
    from ._version import __version__  # written when the package is built
except ImportError:  # the source tree itself, not a built package
    __version__ = "unknown"

__all__ = [
    "Metafile", "CgmError", "TextEncodingError", "Element", "Encoding", "VdcType", "ColourMode", "WidthMode",
    "ScaleMode", "CharCoding", "CharSetType", "InteriorStyle", "TextPath", "TextPrecision", "HorizontalAlign",
    "VerticalAlign", "Continuity", "CloseType", "EdgeOut", "Inheritance", "ERROR_NAMES", "version",
    "library_path", "read", "check", "to_svg",
]

library_path = _c.library_path

ERROR_NAMES = {
    3000: "MFW_ERR_DEBUG_LEVEL", 3001: "MFW_ERR_NO_MEMORY", 3002: "MFW_ERR_NO_STREAM", 3003: "MFW_ERR_WRITE",
    3004: "MFW_ERR_ENCODING", 3005: "MFW_ERR_NO_HANDLE", 3006: "MFW_ERR_BAD_HANDLE", 3007: "MFW_ERR_NOT_OPEN",
    3008: "MFW_ERR_VALUE_KIND", 3009: "MFW_ERR_LAYOUT", 3010: "MFW_ERR_REAL_FORM", 3011: "MFW_ERR_FORMAT_INTEGER",
    3012: "MFW_ERR_FORMAT_REAL", 3013: "MFW_ERR_RANGE", 3014: "MFW_ERR_STAGING_FULL",
    3015: "MFW_ERR_CLEARTEXT_ONLY", 3016: "MFW_ERR_COUNT", 3017: "MFW_ERR_SDR_TYPE",
    3018: "MFW_ERR_CELL_PRECISION", 3019: "MFW_ERR_BROKEN",
}
_NOT_OPEN = 3007
_COUNT = 3016


class CgmError(Exception):
    """A call the library refused or could not complete.

    ``code`` is the MFW_ERR_ code, ``name`` its name ("MFW_ERR_RANGE"), ``call`` the C function."""

    def __init__(self, code, call):
        self.code = code
        self.name = ERROR_NAMES.get(code, "MFW_NO_ERROR")
        self.call = call
        detail = " (%d)" % code if code >= 0 else ""
        super().__init__("%s failed: %s%s" % (call, self.name, detail))


class TextEncodingError(ValueError):
    """A string holds a character the metafile's character set cannot hold."""


class _Named(enum.IntEnum):
    """Enumerations accept their members, ints, or names in any case."""

    @classmethod
    def of(cls, value):
        if isinstance(value, str):
            try:
                return cls[value.upper().replace("-", "_").replace(" ", "_")]
            except KeyError:
                raise ValueError("%s: no such %s (one of %s)" % (value, cls.__name__,
                                                                 ", ".join(m.name.lower() for m in cls))) from None
        return int(value)


class Element(_Named):
    """The element indices of cgmwriter.h, named by their clear-text keywords."""
    LINE = 0
    POLYGON = 1
    TEXT = 2
    RESTRTEXT = 3
    ELLIPSE = 4
    ELLIPARC = 5
    LINETYPE = 6
    LINEWIDTH = 7
    LINECOLR = 8
    INTSTYLE = 9
    FILLCOLR = 10
    EDGECOLR = 11
    BEGMF = 12
    ENDMF = 13
    BEGPIC = 14
    BEGPICBODY = 15
    ENDPIC = 16
    MFVERSION = 17
    MFDESC = 18
    VDCTYPE = 19
    INTEGERPREC = 20
    REALPREC = 21
    INDEXPREC = 22
    COLRPREC = 23
    COLRINDEXPREC = 24
    MAXCOLRINDEX = 25
    COLRVALUEEXT = 26
    MFELEMLIST = 27
    BEGMFDEFAULTS = 28
    ENDMFDEFAULTS = 29
    FONTLIST = 30
    CHARSETLIST = 31
    CHARCODING = 32
    SCALEMODE = 33
    COLRMODE = 34
    LINEWIDTHMODE = 35
    MARKERSIZEMODE = 36
    EDGEWIDTHMODE = 37
    VDCEXT = 38
    BACKCOLR = 39
    VDCINTEGERPREC = 40
    VDCREALPREC = 41
    AUXCOLR = 42
    TRANSPARENCY = 43
    CLIPRECT = 44
    CLIP = 45
    INCRLINE = 46
    DISJTLINE = 47
    INCRDISJTLINE = 48
    MARKER = 49
    INCRMARKER = 50
    APNDTEXT = 51
    INCRPOLYGON = 52
    POLYGONSET = 53
    INCRPOLYGONSET = 54
    CELLARRAY = 55
    GDP = 56
    RECT = 57
    CIRCLE = 58
    ARC3PT = 59
    ARC3PTCLOSE = 60
    ARCCTR = 61
    ARCCTRCLOSE = 62
    ELLIPARCCLOSE = 63
    LINEINDEX = 64
    MARKERINDEX = 65
    MARKERTYPE = 66
    MARKERSIZE = 67
    MARKERCOLR = 68
    TEXTINDEX = 69
    TEXTFONTINDEX = 70
    TEXTPREC = 71
    CHAREXPAN = 72
    CHARSPACE = 73
    TEXTCOLR = 74
    CHARHEIGHT = 75
    CHARORI = 76
    TEXTPATH = 77
    TEXTALIGN = 78
    CHARSETINDEX = 79
    ALTCHARSETINDEX = 80
    FILLINDEX = 81
    HATCHINDEX = 82
    PATINDEX = 83
    EDGEINDEX = 84
    EDGETYPE = 85
    EDGEWIDTH = 86
    EDGEVIS = 87
    FILLREFPT = 88
    PATTABLE = 89
    PATSIZE = 90
    COLRTABLE = 91
    ASF = 92
    ESCAPE = 93
    MESSAGE = 94
    APPLDATA = 95
    DRAWINGSET = 96
    DRAWINGPLUS = 97
    NOOP = 98
    BEGAPS = 99
    BEGAPSBODY = 100
    ENDAPS = 101
    APSATTR = 102
    BEGTILEARRAY = 103
    ENDTILEARRAY = 104
    BITONALTILE = 105
    TILE = 106
    TRANSPCELLCOLR = 107
    ARCCTRREV = 108
    CONNEDGE = 109
    HYPERBARC = 110
    PARABARC = 111
    NUB = 112
    NURB = 113
    POLYBEZIER = 114
    SYMBOL = 115
    INCRSYMBOL = 116
    BEGSEG = 117
    ENDSEG = 118
    BEGFIGURE = 119
    ENDFIGURE = 120
    BEGPROTREGION = 121
    ENDPROTREGION = 122
    BEGCOMPOLINE = 123
    ENDCOMPOLINE = 124
    BEGCOMPOTEXTPATH = 125
    ENDCOMPOTEXTPATH = 126
    NAMEPREC = 127
    MAXVDCEXT = 128
    SEGPRIEXT = 129
    COLRMODEL = 130
    COLRCALIB = 131
    FONTPROP = 132
    GLYPHMAP = 133
    SYMBOLLIBLIST = 134
    DEVVP = 135
    DEVVPMODE = 136
    DEVVPMAP = 137
    LINEREP = 138
    MARKERREP = 139
    TEXTREP = 140
    FILLREP = 141
    EDGEREP = 142
    INTSTYLEMODE = 143
    LINEEDGETYPEDEF = 144
    HATCHSTYLEDEF = 145
    GEOPATDEF = 146
    LINECLIPMODE = 147
    MARKERCLIPMODE = 148
    EDGECLIPMODE = 149
    NEWREGION = 150
    SAVEPRIMCONT = 151
    RESPRIMCONT = 152
    PROTREGION = 153
    GENTEXTPATHMODE = 154
    MITRELIMIT = 155
    PICKID = 156
    LINECAP = 157
    LINEJOIN = 158
    LINETYPECONT = 159
    LINETYPEINITOFFSET = 160
    TEXTSCORETYPE = 161
    RESTRTEXTTYPE = 162
    INTERPINT = 163
    EDGECAP = 164
    EDGEJOIN = 165
    EDGETYPECONT = 166
    EDGETYPEINITOFFSET = 167
    SYMBOLLIBINDEX = 168
    SYMBOLCOLR = 169
    SYMBOLSIZE = 170
    SYMBOLORI = 171
    COPYSEG = 172
    INHFILTER = 173
    CLIPINH = 174
    SEGTRAN = 175
    SEGHIGHL = 176
    SEGDISPPRI = 177
    SEGPICKPRI = 178
    PICDIR = 179
    APSDIR = 180
    VERSION2 = 181
    EXTDPRIM = 182
    VERSION2GKSM = 183
    VERSION3 = 184
    VERSION4 = 185
    SYMBOLLIST = 186
    SYMBOLINDEX = 187
    OBSAPSATTR = 188


class Encoding(_Named):
    BINARY = 2
    CLEARTEXT = 3
    CLEAR_TEXT = 3


class VdcType(_Named):
    INTEGER = 0
    REAL = 1


class ColourMode(_Named):
    INDEXED = 0
    DIRECT = 1


class WidthMode(_Named):
    ABSOLUTE = 0
    SCALED = 1


class ScaleMode(_Named):
    ABSTRACT = 0
    METRIC = 1


class CharCoding(_Named):
    BASIC7BIT = 0
    BASIC8BIT = 1
    EXTD7BIT = 2
    EXTD8BIT = 3


class CharSetType(_Named):
    STD94 = 0
    STD96 = 1
    STD94MULTIBYTE = 2
    STD96MULTIBYTE = 3
    COMPLETECODE = 4


class InteriorStyle(_Named):
    HOLLOW = 0
    SOLID = 1
    PATTERN = 2
    HATCH = 3
    EMPTY = 4


class TextPath(_Named):
    RIGHT = 0
    LEFT = 1
    UP = 2
    DOWN = 3


class TextPrecision(_Named):
    STRING = 0
    CHARACTER = 1
    STROKE = 2


class HorizontalAlign(_Named):
    NORMAL = 0
    LEFT = 1
    CENTRE = 2
    CENTER = 2
    RIGHT = 3
    CONTINUOUS = 4


class VerticalAlign(_Named):
    NORMAL = 0
    TOP = 1
    CAP = 2
    HALF = 3
    BASE = 4
    BOTTOM = 5
    CONTINUOUS = 6


class Continuity(_Named):
    DISCONTINUOUS = 1
    CONTINUOUS = 2


class CloseType(_Named):
    PIE = 0
    CHORD = 1


class EdgeOut(_Named):
    INVISIBLE = 0
    VISIBLE = 1
    CLOSE_INVISIBLE = 2
    CLOSE_VISIBLE = 3


class Inheritance(_Named):
    STATE_LIST = 0
    STLIST = 0
    APS = 1
    PICTURE = 1  # the name earlier releases gave APS


def version():
    """The loaded library's version text, "MAJOR.MINOR" (MFW_GetVersion); the package's own is
    ``cgmwriter.__version__``, "MAJOR.MINOR.PATCH"."""
    buf = ctypes.create_string_buffer(4)
    _lib.MFW_GetVersion(buf)
    return buf.value.decode("ascii")


def _check(result, call):
    if result != 0:
        raise CgmError(_lib.MFW_GetLastError(), call)


def _count(n):
    if n > 0x7FFFFFFF:
        raise CgmError(_COUNT, "cgmwriter")
    return n


_INT32 = (-2 ** 31, 2 ** 31 - 1)


class Metafile:
    """One open metafile: a file by path, or a writable binary file object.

    ``encoding`` is "binary" (ISO/IEC 8632-3) or "cleartext"
    (ISO/IEC 8632-4). ``text_encoding`` is the Python codec that strings are
    encoded with; the default, ASCII, is the standard's default character
    set. Declare another set with char_set_list() and set text_encoding to
    match. Every method makes this metafile the active one first, so several
    can be written interleaved. A file object receives the whole metafile
    when it is closed (the library writes to a temporary file meanwhile).
    """

    def __init__(self, target, encoding="binary", text_encoding="ascii"):
        enc = Encoding.of(encoding)
        self.encoding = Encoding(enc) if enc in (2, 3) else enc  # the library refuses any other
        self.text_encoding = text_encoding
        self._handle = -1
        self._real_vdc = False
        self._absolute = {}  # width elements whose mode is absolute (VDC), not scaled
        self._target = None
        self._temp = None
        self._gate = None  # a gate that judges each call before it is made (cgmwriter.webcgm)
        if isinstance(target, (str, bytes, os.PathLike)):
            path = os.fsencode(target)
        elif hasattr(target, "write"):
            fd, temp = tempfile.mkstemp(suffix=".cgm")
            os.close(fd)
            self._target, self._temp = target, temp
            path = os.fsencode(temp)
        else:
            raise TypeError("target must be a path or a writable binary file object")
        create = lambda: _lib.MFW_CreateCgmFile(path, int(self.encoding))
        handle = create()
        if handle < 0 and _lib.MFW_GetLastError() == _NOT_OPEN:
            _lib.MFW_Initialize(None, None)  # nobody has initialised the library yet
            handle = create()
        if handle < 0:
            code = _lib.MFW_GetLastError()
            self._drop_temp()
            raise CgmError(code, "MFW_CreateCgmFile")
        self._handle = handle

    # ---- lifetime
    @property
    def handle(self):
        return self._handle

    @property
    def closed(self):
        return self._handle < 0

    def close(self):
        """Writes out what is buffered and releases the handle; raises
        CgmError when the last write failed. Closing twice does nothing."""
        if self._handle < 0:
            return
        handle, self._handle = self._handle, -1
        result = _lib.MFW_CloseCgmFile(handle)
        code = _lib.MFW_GetLastError()
        try:
            if self._temp is not None and result == 0:
                with open(self._temp, "rb") as f:
                    self._target.write(f.read())
        finally:
            self._drop_temp()
        if result != 0:
            raise CgmError(code, "MFW_CloseCgmFile")

    def _drop_temp(self):
        if self._temp is not None:
            try:
                os.remove(self._temp)
            except OSError:
                pass
            self._temp = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    def _activate(self):
        _check(_lib.MFW_SetActiveHandle(self._handle), "MFW_SetActiveHandle")

    def _run(self, name, *args):
        self._activate()
        gate = self._gate
        if gate is None:
            _check(getattr(_lib, name)(*args), name)
            return
        gate.admit(name, args)  # raises to refuse the call: nothing is written
        if getattr(_lib, name)(*args) != 0:
            code = _lib.MFW_GetLastError()
            gate.rollback()
            raise CgmError(code, name)

    def raw(self, name, *args):
        """Calls the C function `name` ("MFW_Tile", ...) on this metafile with
        ctypes arguments (records by ctypes.byref), for the records this
        layer does not wrap; raises CgmError on failure."""
        self._run(name, *args)

    # ---- conversions
    def _bytes(self, text):
        if isinstance(text, (bytes, bytearray)):
            return bytes(text)
        try:
            return text.encode(self.text_encoding)
        except UnicodeEncodeError as exc:
            bad = text[exc.start]
            raise TextEncodingError("%r: character %r (U+%04X) at %d cannot be written in %s" % (
                text, bad, ord(bad), exc.start, self.text_encoding)) from None

    def _str(self, text):
        data = self._bytes(text)
        return _c.CgmString(_count(len(data)), data)

    def _vdc(self, value):
        v = _c.VdcValue()
        if self._real_vdc:
            v.real = float(value)
        else:
            v.integer = self._int(value)
        return v

    @staticmethod
    def _int(value):
        i = int(round(value))
        if not _INT32[0] <= i <= _INT32[1]:
            raise ValueError("%r: outside the range of an integer VDC" % (value,))
        return i

    def _point(self, p):
        x, y = p
        return _c.VdcPoint(self._vdc(x), self._vdc(y))

    def _points(self, points):
        """The points as one buffer laid out as VdcPoint cells, and its count."""
        a = np.asarray(points)
        if a.ndim != 2 or a.shape[1] != 2:
            if a.size == 0:
                return np.zeros((0, 2)), 0
            raise ValueError("points must be (x, y) pairs: an array of shape (n, 2), not %s" % (a.shape,))
        n = _count(a.shape[0])
        if self._real_vdc:
            # A C-contiguous float64 (n, 2) array already is n VdcPoint cells.
            return np.ascontiguousarray(a, dtype=np.float64), n
        if a.dtype.kind == "f":
            a = np.rint(a)
        if n and (a.min() < _INT32[0] or a.max() > _INT32[1]):
            raise ValueError("points outside the range of integer VDCs")
        cells = np.zeros((n, 4), dtype=np.int32)
        cells[:, 0::2] = a  # each 8-byte cell holds its int32 in its first four bytes
        return cells, n

    # ---- elements without parameters, delimiters
    def term(self, element):
        self._run("MFW_Term", Element.of(element))

    def begin_metafile(self, name):
        self.string(Element.BEGMF, name)

    def end_metafile(self):
        self.term(Element.ENDMF)

    def begin_picture(self, name):
        self.string(Element.BEGPIC, name)

    def begin_picture_body(self):
        self.term(Element.BEGPICBODY)

    def end_picture(self):
        self.term(Element.ENDPIC)

    # ---- descriptor, precision and control elements
    def string(self, element, text):
        s = self._str(text)
        self._run("MFW_String", Element.of(element), ctypes.byref(s))

    def string_list(self, element, strings):
        items = [self._str(s) for s in strings]
        arr = (_c.CgmString * max(len(items), 1))(*items)
        rec = _c.StringListRecord(len(items), arr)
        self._run("MFW_StringList", Element.of(element), ctypes.byref(rec))

    def font_list(self, fonts):
        self.string_list(Element.FONTLIST, fonts)

    def integer(self, element, value):
        self._run("MFW_Integer", Element.of(element), int(value))

    def metafile_version(self, version):
        self.integer(Element.MFVERSION, version)

    def int_prec(self, element, first, second=0):
        self._run("MFW_IntPrec", Element.of(element), int(first), int(second))

    def index_prec(self, first, second=0):
        self._run("MFW_IndexPrec", int(first), int(second))

    def real_prec(self, element, a, b, c):
        self._run("MFW_RealPrecision", Element.of(element), float(a), float(b), int(c))

    def vdc_type(self, vdc_type):
        t = VdcType.of(vdc_type)
        self._run("MFW_VdcType", t)
        self._real_vdc = t == VdcType.REAL

    def colour_mode(self, mode):
        self._run("MFW_Mode", Element.COLRMODE, ColourMode.of(mode))

    def width_mode(self, element, mode):
        """LINEWIDTHMODE, MARKERSIZEMODE or EDGEWIDTHMODE."""
        element, mode = Element.of(element), WidthMode.of(mode)
        self._run("MFW_Mode", element, mode)
        width = {Element.LINEWIDTHMODE: Element.LINEWIDTH, Element.MARKERSIZEMODE: Element.MARKERSIZE,
                 Element.EDGEWIDTHMODE: Element.EDGEWIDTH}.get(element)
        if width is not None:
            self._absolute[width] = mode == WidthMode.ABSOLUTE

    def scale_mode(self, mode, factor=1.0):
        self._run("MFW_ScaleMode", ScaleMode.of(mode), float(factor))

    def char_coding(self, coding):
        self._run("MFW_CharCodeAnnounce", CharCoding.of(coding))

    def char_set_list(self, sets):
        """`sets`: (type, designation) pairs, e.g. [("std94", "B"), ("std96", "A")]."""
        sets = list(sets)
        types = (ctypes.c_int * max(len(sets), 1))(*[CharSetType.of(t) for t, _ in sets])
        names = (_c.CgmString * max(len(sets), 1))(*[self._str(d) for _, d in sets])
        rec = _c.CharSetListRecord(len(sets), types, names)
        self._run("MFW_CharSetList", ctypes.byref(rec))

    def element_list(self, elements):
        elements = [Element.of(e) for e in elements]
        arr = (ctypes.c_int * max(len(elements), 1))(*elements)
        rec = _c.ElementListRecord(len(elements), arr)
        self._run("MFW_MFElementList", ctypes.byref(rec))

    def begin_defaults(self):
        self._run("MFW_BeginMFDefaults")

    def end_defaults(self):
        self._run("MFW_EndMFDefaults")

    # ---- graphical primitives
    def poly(self, element, points):
        """LINE, POLYGON, DISJTLINE, MARKER; in clear text the incremental forms."""
        buf, n = self._points(points)
        rec = _c.PointListRecord(n, 0, buf.ctypes.data)
        self._run("MFW_Poly", Element.of(element), ctypes.byref(rec))

    def line(self, points):
        self.poly(Element.LINE, points)

    def polygon(self, points):
        self.poly(Element.POLYGON, points)

    def disjoint_line(self, points):
        self.poly(Element.DISJTLINE, points)

    def marker(self, points):
        self.poly(Element.MARKER, points)

    def polygon_set(self, points, edges, element=Element.POLYGONSET):
        """`edges`: one EdgeOut flag (0..3) per point."""
        buf, n = self._points(points)
        flags = np.asarray(edges, dtype=np.int32)
        if flags.shape != (n,):
            raise ValueError("one edge flag per point")
        # PolySetVertex: a 16-byte point then a 4-byte flag, padded to 24.
        cells = np.zeros((n, 6), dtype=np.int32)
        cells[:, :4] = buf.view(np.int32).reshape(n, 4)
        cells[:, 4] = flags
        rec = _c.PolySetRecord(n, 0, cells.ctypes.data)
        self._run("MFW_PolySet", Element.of(element), ctypes.byref(rec))

    def poly_bezier(self, points, continuity="discontinuous"):
        buf, n = self._points(points)
        rec = _c.PolyBezierRecord(Continuity.of(continuity), n, buf.ctypes.data)
        self._run("MFW_PolyBezier", ctypes.byref(rec))

    def rect(self, element, first, second):
        """RECT, VDCEXT, CLIPRECT, MAXVDCEXT."""
        corners = (_c.VdcPoint * 2)(self._point(first), self._point(second))
        self._run("MFW_Rect", Element.of(element), corners)

    def rectangle(self, first, second):
        self.rect(Element.RECT, first, second)

    def vdc_extent(self, first, second):
        self.rect(Element.VDCEXT, first, second)

    def clip_rectangle(self, first, second):
        self.rect(Element.CLIPRECT, first, second)

    def circle(self, centre, radius):
        rec = _c.CircleRecord(self._point(centre), self._vdc(radius))
        self._run("MFW_Circle", ctypes.byref(rec))

    def arc3pt(self, start, intermediate, end):
        pts = (_c.VdcPoint * 3)(self._point(start), self._point(intermediate), self._point(end))
        self._run("MFW_Arc3Pt", pts)

    def arc3pt_close(self, start, intermediate, end, close="pie"):
        rec = _c.Arc3PtCloseRecord(self._point(start), self._point(intermediate), self._point(end),
                                   CloseType.of(close))
        self._run("MFW_Arc3PtClose", ctypes.byref(rec))

    def arc_centre(self, centre, start_vector, end_vector, radius):
        rec = _c.ArcCenterRecord(self._point(centre), self._point(start_vector), self._point(end_vector),
                                 self._vdc(radius))
        self._run("MFW_ArcCenter", ctypes.byref(rec))

    def arc_centre_close(self, centre, start_vector, end_vector, radius, close="pie"):
        rec = _c.ArcCenterCloseRecord(self._point(centre), self._point(start_vector), self._point(end_vector),
                                      self._vdc(radius), CloseType.of(close))
        self._run("MFW_ArcCenterClose", ctypes.byref(rec))

    def ellipse(self, centre, first_cdp, second_cdp):
        pts = (_c.VdcPoint * 3)(self._point(centre), self._point(first_cdp), self._point(second_cdp))
        self._run("MFW_Ellipse", pts)

    def elliptical_arc(self, centre, first_cdp, second_cdp, start_vector, end_vector):
        pts = (_c.VdcPoint * 5)(*[self._point(p) for p in (centre, first_cdp, second_cdp, start_vector,
                                                            end_vector)])
        self._run("MFW_EllipticalArc", pts)

    def elliptical_arc_close(self, centre, first_cdp, second_cdp, start_vector, end_vector, close="pie"):
        rec = _c.EllipticalArcCloseRecord(*[self._point(p) for p in (centre, first_cdp, second_cdp,
                                                                      start_vector, end_vector)],
                                          CloseType.of(close))
        self._run("MFW_EllipticalArcClose", ctypes.byref(rec))

    def text(self, position, text, final=True):
        rec = _c.TextRecord(self._point(position), 1 if final else 0, self._str(text))
        self._run("MFW_Text", ctypes.byref(rec))

    def append_text(self, text, final=True):
        rec = _c.AppendTextRecord(1 if final else 0, self._str(text))
        self._run("MFW_AppendText", ctypes.byref(rec))

    def restricted_text(self, delta_width, delta_height, position, text, final=True):
        rec = _c.RestrictedTextRecord(self._vdc(delta_width), self._vdc(delta_height), self._point(position),
                                      1 if final else 0, self._str(text))
        self._run("MFW_RestrictedText", ctypes.byref(rec))

    def gdp(self, identifier, points, data=b""):
        buf, n = self._points(points)
        rec = _c.GdpRecord(int(identifier), n, buf.ctypes.data, self._str(data))
        self._run("MFW_Gdp", ctypes.byref(rec))

    # ---- attributes
    def colour(self, element, colour):
        """LINECOLR, MARKERCOLR, TEXTCOLR, FILLCOLR, EDGECOLR, AUXCOLR,
        SYMBOLCOLR, BACKCOLR: an int is a colour index, an (r, g, b) triple a
        direct colour."""
        if isinstance(colour, (int, np.integer)):
            c = _c.ColourValue(0, int(colour), 0, 0)
        else:
            r, g, b = colour
            c = _c.ColourValue(1, int(r), int(g), int(b))
        self._run("MFW_Color", Element.of(element), ctypes.byref(c))

    def colour_extent(self, minimum, maximum):
        self._run("MFW_ColorExtent", ctypes.byref(_c.RgbValue(*minimum)), ctypes.byref(_c.RgbValue(*maximum)))

    def colour_table(self, start_index, colours):
        """`colours`: (r, g, b) triples, or an (n, 3) integer array."""
        rgb = np.ascontiguousarray(np.asarray(colours).reshape(-1, 3), dtype=np.int32)
        rec = _c.ColorTableRecord(int(start_index), _count(rgb.shape[0]), rgb.ctypes.data)
        self._run("MFW_ColorTable", ctypes.byref(rec))

    def width(self, element, width):
        """LINEWIDTH, MARKERSIZE, EDGEWIDTH: a factor in the scaled width mode
        (the default), a VDC after width_mode(..., "absolute")."""
        element = Element.of(element)
        rec = _c.WidthRecord()
        if self._absolute.get(element, False):
            rec.width = self._vdc(width)
        else:
            rec.width.real = float(width)  # the scaled mode reads a factor
        self._run("MFW_Width", Element.of(element), ctypes.byref(rec))

    def real(self, element, value):
        """CHAREXPAN, CHARSPACE, MITRELIMIT, LINETYPEINITOFFSET, EDGETYPEINITOFFSET."""
        self._run("MFW_Real", Element.of(element), float(value))

    def off_on(self, element, on):
        """CLIP, TRANSPARENCY, EDGEVIS."""
        self._run("MFW_OffOn", Element.of(element), 1 if on else 0)

    def orientation(self, element, up, base):
        """CHARORI or SYMBOLORI: the up and the base vector."""
        v = (_c.VdcPoint * 2)(self._point(up), self._point(base))
        self._run("MFW_Orient", Element.of(element), v)

    def interior_style(self, style):
        self._run("MFW_InteriorStyle", InteriorStyle.of(style))

    def text_align(self, horizontal, vertical, continuous_horizontal=0.0, continuous_vertical=0.0):
        rec = _c.TextAlignRecord(HorizontalAlign.of(horizontal), VerticalAlign.of(vertical),
                                 float(continuous_horizontal), float(continuous_vertical))
        self._run("MFW_TextAlign", ctypes.byref(rec))

    def text_path(self, path):
        self._run("MFW_TextPath", TextPath.of(path))

    def text_precision(self, precision):
        self._run("MFW_TextPrec", TextPrecision.of(precision))

    def char_height(self, height):
        v = self._vdc(height)
        self._run("MFW_CharHeight", ctypes.byref(v))

    def fill_ref_point(self, point):
        p = self._point(point)
        self._run("MFW_FillRefPoint", ctypes.byref(p))

    def asf(self, flags):
        """ASPECT SOURCE FLAGS: (type 0..23, value 0 individual / 1 bundled) pairs."""
        flags = list(flags)
        types = (ctypes.c_int * max(len(flags), 1))(*[int(t) for t, _ in flags])
        values = (ctypes.c_int * max(len(flags), 1))(*[int(v) for _, v in flags])
        rec = _c.AsfListRecord(len(flags), types, values)
        self._run("MFW_AsfList", ctypes.byref(rec))

    def transparent_cell_colour(self, colour):
        """None switches it off; else a colour as for colour()."""
        if colour is None:
            rec = _c.TransparentCellColorRecord(0, _c.ColourValue(0, 0, 0, 0))
        elif isinstance(colour, (int, np.integer)):
            rec = _c.TransparentCellColorRecord(1, _c.ColourValue(0, int(colour), 0, 0))
        else:
            rec = _c.TransparentCellColorRecord(1, _c.ColourValue(1, *[int(c) for c in colour]))
        self._run("MFW_TransparentCellColor", ctypes.byref(rec))

    def no_op(self, byte_count):
        self._run("MFW_NoOp", int(byte_count))

    # ---- cell arrays
    def cell_array(self, p, q, r, cells, precision=8):
        """CELL ARRAY of corners p, q, r. `cells` is an (ny, nx) array of colour
        indexes or an (ny, nx, 3) array of red, green, blue components, written
        packed with the local colour precision `precision` (8, 16 or 32 bits;
        each row padded to 16 bits as the binary encoding lays rows out)."""
        a = np.asarray(cells)
        if a.ndim == 2:
            mode = 0
        elif a.ndim == 3 and a.shape[2] == 3:
            mode = 1
        else:
            raise ValueError("cells must have shape (ny, nx) or (ny, nx, 3), not %s" % (a.shape,))
        ny, nx = a.shape[0], a.shape[1]
        dtypes = {8: np.uint8, 16: ">u2", 32: ">u4"}
        if precision not in dtypes:
            raise ValueError("cell precision must be 8, 16 or 32 bits")
        rows = np.ascontiguousarray(a.reshape(ny, -1), dtype=dtypes[precision]).view(np.uint8).reshape(ny, -1)
        if rows.shape[1] % 2:
            rows = np.concatenate([rows, np.zeros((ny, 1), np.uint8)], axis=1)
        data = np.ascontiguousarray(rows)
        rec = _c.CellArrayRecord(mode, self._point(p), self._point(q), self._point(r), _count(nx), _count(ny),
                                 precision, 1, _count(data.size), data.ctypes.data if data.size else None, 1)
        self._run("MFW_CellArray", ctypes.byref(rec))

    # ---- application structures, escapes and messages
    def begin_structure(self, identifier, type, inheritance="picture"):
        rec = _c.BeginStructureRecord(self._str(identifier), self._str(type), Inheritance.of(inheritance))
        self._run("MFW_BeginStructure", ctypes.byref(rec))

    def escape(self, identifier, data, element=Element.ESCAPE):
        """ESCAPE, or APPLDATA with element=Element.APPLDATA."""
        rec = _c.EscApplRecord(int(identifier), self._str(data))
        self._run("MFW_EscAppl", Element.of(element), ctypes.byref(rec))

    def application_data(self, identifier, data):
        self.escape(identifier, data, Element.APPLDATA)

    def message(self, text, action=False):
        rec = _c.MessageRecord(1 if action else 0, self._str(text))
        self._run("MFW_Message", ctypes.byref(rec))
