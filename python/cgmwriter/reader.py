"""Reading and checking metafiles through the cgmreader shared library (ctypes).

    import cgmwriter
    for element in cgmwriter.read("drawing.cgm"):
        print(element.name, element.values)
    report = cgmwriter.check("drawing.cgm", profile="webcgm-2.1")
    print(report.status, [f.message for f in report.faults])
    svg = cgmwriter.to_svg("drawing.cgm")           # or bytes; html=True for a page
    open("drawing.svg", "w").write(svg.text)
    print(svg.warnings)

The library is found through the CGMREADER_LIBRARY environment variable (a
path), else beside the cgmwriter library this package loaded from a path,
else beside the package (where `pip install` bundles it), else on the system
library path by soname (libcgmreader.so.6).
"""

import collections
import ctypes
import ctypes.util
import os
import sys

from . import _clib

__all__ = ["read", "check", "rules", "profile_values", "to_svg", "Element", "Fault", "Report", "Rule", "Svg"]


class _Options(ctypes.Structure):
    _fields_ = [("encoding", ctypes.c_int), ("skip_values", ctypes.c_int), ("max_memory", ctypes.c_ulong),
                ("max_seconds", ctypes.c_double), ("max_nesting", ctypes.c_int)]


class _Element(ctypes.Structure):
    _fields_ = [("element", ctypes.c_int), ("element_class", ctypes.c_int), ("id", ctypes.c_int),
                ("keyword", ctypes.c_char_p), ("offset", ctypes.c_ulonglong), ("size", ctypes.c_ulonglong),
                ("line", ctypes.c_int), ("column", ctypes.c_int), ("depth", ctypes.c_int),
                ("number", ctypes.c_longlong), ("value_count", ctypes.c_int), ("faults", ctypes.c_int)]


class _Value(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_int), ("depth", ctypes.c_int), ("count", ctypes.c_int),
                ("i", ctypes.c_int * 4), ("r", ctypes.c_double * 2), ("text", ctypes.c_void_p),
                ("length", ctypes.c_ulong)]


class _Fault(ctypes.Structure):
    _fields_ = [("code", ctypes.c_int), ("severity", ctypes.c_int), ("offset", ctypes.c_ulonglong),
                ("line", ctypes.c_int), ("column", ctypes.c_int), ("element_number", ctypes.c_longlong),
                ("element", ctypes.c_int), ("message", ctypes.c_char_p), ("rule", ctypes.c_char_p)]


class _Summary(ctypes.Structure):
    _fields_ = [("encoding", ctypes.c_int), ("elements", ctypes.c_longlong), ("errors", ctypes.c_int),
                ("warnings", ctypes.c_int), ("unreadable", ctypes.c_int), ("bytes", ctypes.c_ulonglong)]


class _Rule(ctypes.Structure):
    _fields_ = [("id", ctypes.c_char_p), ("profiles", ctypes.c_int), ("severity", ctypes.c_int),
                ("message", ctypes.c_char_p), ("tests", ctypes.c_char_p)]


class _SvgOptions(ctypes.Structure):
    _fields_ = [("html", ctypes.c_int), ("picture", ctypes.c_int), ("width", ctypes.c_double)]


class _Call(ctypes.Structure):
    _fields_ = [("function", ctypes.c_char_p), ("ints", ctypes.c_int * 4), ("reals", ctypes.c_double * 4),
                ("pointers", ctypes.c_void_p * 4)]


_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.POINTER(_Fault), ctypes.c_void_p)
_WRITE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p)
_WARN = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_void_p)

# The tables of MFR_ProfileValue.
VALUES = {"profiles": 1, "aps_types": 2, "attributes": 3, "behaviours": 4, "fonts": 5, "phrases": 6, "unicode": 7,
          "regions": 8, "editions": 9}


def profile_values(table):
    """One table of the names the profile rules take: "profiles", "aps_types",
    "attributes", "behaviours", "fonts", "phrases", "unicode", "regions",
    "editions" (the WebCGM edition of each profile, "" for none)."""
    lib = _library()
    out = []
    while True:
        v = lib.MFR_ProfileValue(VALUES[table], len(out))
        if v is None:
            return out
        out.append(v.decode())


def _load():
    env = os.environ.get("CGMREADER_LIBRARY")
    if env:
        return ctypes.CDLL(env)
    beside, system = _clib.library_names("cgmreader")
    # Beside the writer only when the writer was loaded from a path: one
    # loaded by soname has no folder (and the current one is no place to
    # load a library from).
    places = [os.path.dirname(os.path.abspath(__file__))]
    if os.path.dirname(_clib.library_path or ""):
        places.insert(0, os.path.dirname(os.path.abspath(_clib.library_path)))
    for place in places:
        for name in beside:
            path = os.path.join(place, name)
            if os.path.exists(path):
                return ctypes.CDLL(path)
    errors = []
    for name in system:
        if not name:
            continue
        try:
            return ctypes.CDLL(name)
        except OSError as exc:
            errors.append(str(exc))
    raise OSError("cgmreader: cannot load the shared library (set CGMREADER_LIBRARY to its path); " + "; ".join(errors))


_lib = None


def _library():
    global _lib
    if _lib is None:
        lib = _load()
        lib.MFR_Open.argtypes = [ctypes.c_char_p, ctypes.POINTER(_Options)]
        lib.MFR_Open.restype = ctypes.c_void_p
        lib.MFR_OpenMemory.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.POINTER(_Options)]
        lib.MFR_OpenMemory.restype = ctypes.c_void_p
        lib.MFR_RenderSvg.argtypes = [ctypes.c_void_p, ctypes.POINTER(_SvgOptions), _WRITE, _WARN, ctypes.c_void_p]
        lib.MFR_Next.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Element)]
        lib.MFR_GetValue.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(_Value)]
        lib.MFR_GetFault.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(_Fault)]
        lib.MFR_FaultCount.argtypes = [ctypes.c_void_p]
        lib.MFR_Close.argtypes = [ctypes.c_void_p]
        lib.MFR_Close.restype = None
        lib.MFR_FaultName.argtypes = [ctypes.c_int]
        lib.MFR_FaultName.restype = ctypes.c_char_p
        lib.MFR_Check.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(_Options), _CALLBACK,
                                  ctypes.c_void_p, ctypes.POINTER(_Summary)]
        lib.MFR_GetRule.argtypes = [ctypes.c_int]
        lib.MFR_GetRule.restype = ctypes.POINTER(_Rule)
        lib.MFR_ElementKeyword.argtypes = [ctypes.c_int]
        lib.MFR_ElementKeyword.restype = ctypes.c_char_p
        lib.MFR_ProfileValue.argtypes = [ctypes.c_int, ctypes.c_int]
        lib.MFR_ProfileValue.restype = ctypes.c_char_p
        lib.MFR_ProfileDescription.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int,
                                               ctypes.c_char_p, ctypes.c_size_t]
        lib.MFR_ProfileDescription.restype = ctypes.c_size_t
        lib.MFR_GateOpen.argtypes = [ctypes.c_char_p, ctypes.c_int]
        lib.MFR_GateOpen.restype = ctypes.c_void_p
        lib.MFR_GateAllow.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        lib.MFR_GateCall.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Call), ctypes.POINTER(_Fault)]
        lib.MFR_GateFinish.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(_Fault)]
        for name in ("MFR_GateMark", "MFR_GateRollback", "MFR_GateClose"):
            getattr(lib, name).argtypes = [ctypes.c_void_p]
            getattr(lib, name).restype = None
        _lib = lib
    return _lib


Element = collections.namedtuple("Element", "index element_class id name offset line column depth values faults")
Element.__doc__ = "One element: its MFW_EL_ index, binary class and id, keyword, place and decoded values."
Fault = collections.namedtuple("Fault", "kind severity offset line column element rule message")
Fault.__doc__ = "One fault: kind ('length'), severity ('error', 'warning'), place, element keyword, rule id, message."
Rule = collections.namedtuple("Rule", "id profiles severity message tests")
Svg = collections.namedtuple("Svg", "text warnings faults status")
Svg.__doc__ = ("A drawn picture: the SVG document (or HTML page) as text, the warnings (what is drawn otherwise "
               "than the metafile says), the metafile's faults, and the status (0 drawn, 1 drawn with errors in the "
               "metafile).")


class Report(collections.namedtuple("Report", "status encoding elements errors warnings faults")):
    """What check() found: status 0 clean, 1 errors, 2 unreadable."""

    @property
    def ok(self):
        return self.status == 0


_KINDS = {1: "int", 2: "real", 3: "enum", 4: "string", 5: "vdc", 6: "point", 7: "colour_index", 8: "colour",
          9: "record", 10: "member", 11: "cells", 12: "data", 13: "element", 14: "vc"}


def _value(v):
    """A decoded value as a plain Python value (records: ('record', depth, count) markers)."""
    kind = v.kind
    text = ctypes.string_at(v.text, v.length) if v.text and v.length else b""
    if kind in (1, 7):
        return v.i[0]
    if kind == 2:
        return v.r[0]
    if kind == 3:
        return text.decode("latin-1") if text else v.i[0]
    if kind == 4:
        return text
    if kind in (5, 14):
        return v.r[0] if v.i[1] else v.i[0]
    if kind == 6:
        return (v.r[0], v.r[1]) if v.i[1] else (v.i[0], v.i[2])
    if kind == 8:
        return tuple(v.i[k] for k in range(v.count))
    if kind == 9:
        return ("record", v.depth, v.count)
    if kind == 10:
        return ("member", v.depth, v.i[0], v.i[1])
    if kind == 11:
        return {"nx": v.i[0], "ny": v.i[1], "bits": v.i[2], "direct": bool(v.i[3]), "run_length": bool(v.count),
                "rows": text}
    if kind == 12:
        return text
    if kind == 13:
        lib = _library()
        name = lib.MFR_ElementKeyword(v.i[2])
        return name.decode() if name else (v.i[0], v.i[1])
    return None


def _fault(f):
    lib = _library()
    keyword = lib.MFR_ElementKeyword(f.element) if f.element >= 0 else None
    return Fault(lib.MFR_FaultName(f.code).decode(), "error" if f.severity == 2 else "warning", f.offset, f.line,
                 f.column, keyword.decode() if keyword else None, (f.rule or b"").decode() or None,
                 (f.message or b"").decode("utf-8", "replace"))


def read(path, encoding=None, max_memory=0):
    """Yields the elements of a metafile (either encoding), each with its decoded values.

    Raises OSError when the file cannot be opened; faults do not stop the
    reading (see check() for them)."""
    lib = _library()
    options = _Options({"binary": 2, "cleartext": 3, "text": 3}.get(encoding, 0), 0, max_memory, 0.0, 0)
    reader = lib.MFR_Open(os.fsencode(path), ctypes.byref(options))
    if not reader:
        raise OSError("cannot open %s" % path)
    try:
        e = _Element()
        v = _Value()
        while lib.MFR_Next(reader, ctypes.byref(e)) == 1:
            values = []
            for k in range(e.value_count):
                lib.MFR_GetValue(reader, k, ctypes.byref(v))
                values.append(_value(v))
            yield Element(e.element, e.element_class, e.id, e.keyword.decode(), e.offset, e.line, e.column, e.depth,
                          values, e.faults)
    finally:
        lib.MFR_Close(reader)


def check(path, profile=None):
    """Checks a metafile strictly, then the consistency rules and a profile's
    ("version1", "libreoffice", "webcgm-1.0", "webcgm-2.0", "webcgm-2.1", "s1000d")."""
    lib = _library()
    faults = []

    def collect(fault, _user):
        faults.append(_fault(fault.contents))

    callback = _CALLBACK(collect)
    summary = _Summary()
    status = lib.MFR_Check(os.fsencode(path), (profile or "").encode(), None, callback, None, ctypes.byref(summary))
    encoding = {2: "binary", 3: "cleartext"}.get(summary.encoding)
    return Report(status, encoding, summary.elements, summary.errors, summary.warnings, faults)


def rules():
    """The profile rule table: id, profiles (names), severity, message, what it tests."""
    lib = _library()
    names = ["any", "version1", "libreoffice", "webcgm-1.0", "webcgm-2.0", "webcgm-2.1", "s1000d"]
    out = []
    for k in range(lib.MFR_RuleCount()):
        r = lib.MFR_GetRule(k).contents
        out.append(Rule(r.id.decode(), [n for b, n in enumerate(names) if r.profiles & (1 << b)],
                        "error" if r.severity == 2 else "warning", r.message.decode(), r.tests.decode()))
    return out


_SVG_STATUS = {2: "the metafile holds no picture %d", 3: "the output could not be written",
               4: "out of memory"}


def to_svg(source, html=False, picture=1, width=0, out=None):
    """Draws one picture of a metafile (a path, or its bytes) as SVG 1.1, as
    ISO/IEC 8632-1 defines it; with html=True as one self-contained HTML page
    whose hotspots work (highlight, tip, link, layer switches).

    picture: 1 for the first; width: pixels of the longer side of an
    abstract picture (default 800). The text is also written to `out` (a
    path or a binary file object) when given. Returns Svg(text, warnings,
    faults, status); raises OSError when the file cannot be opened and
    ValueError when it holds no such picture."""
    lib = _library()
    if isinstance(source, (bytes, bytearray, memoryview)):
        data = bytes(source)
        buffer = ctypes.create_string_buffer(data, len(data))
        reader = lib.MFR_OpenMemory(buffer, len(data), None)
    else:
        buffer = None
        reader = lib.MFR_Open(os.fsencode(source), None)
    if not reader:
        raise OSError("cannot open %s" % (source if buffer is None else "the bytes"))
    pieces, warnings = [], []

    def write(bytes_pointer, size, _user):
        pieces.append(ctypes.string_at(bytes_pointer, size))
        return 1

    def warn(message, _user):
        warnings.append(message.decode("utf-8", "replace"))

    write_callback, warn_callback = _WRITE(write), _WARN(warn)
    options = _SvgOptions(1 if html else 0, int(picture), float(width or 0))
    try:
        status = lib.MFR_RenderSvg(reader, ctypes.byref(options), write_callback, warn_callback, None)
        faults = []
        f = _Fault()
        k = 0
        while lib.MFR_GetFault(reader, k, ctypes.byref(f)):
            faults.append(_fault(f))
            k += 1
    finally:
        lib.MFR_Close(reader)
        del buffer
    if status in _SVG_STATUS:
        message = _SVG_STATUS[status] % picture if status == 2 else _SVG_STATUS[status]
        raise (ValueError if status == 2 else OSError)(message)
    text = b"".join(pieces)
    if out is not None:
        if hasattr(out, "write"):
            out.write(text)
        else:
            with open(out, "wb") as f:
                f.write(text)
    return Svg(text.decode("utf-8"), warnings, faults, status)
