"""Intelligent graphics: a metafile written under a profile (WebCGM 2.1, 2.0,
1.0, S1000D, version 1, LibreOffice), with the WebCGM application
structures as context managers and their attributes typed::

    from cgmwriter import webcgm
    with webcgm.Document("pump.cgm", name="pump", companion=True, index=True) as doc:
        with doc.picture("pump", (0, 0), (1600, 900)):
            with doc.layer("parts").layer_name("Parts"):
                with doc.grobject("part-3") as part:
                    part.name("Impeller").screentip("3  Impeller, bronze")
                    part.region(webcgm.polygon([(10, 10), (90, 10), (50, 80)]))
                    part.link("parts.html#item-3", "Parts list, item 3", "_self")
                    doc.metafile.polygon([(10, 10), (90, 10), (50, 80)])

Every call of ``doc.metafile`` (a cgmwriter.Metafile) and of the structures
passes a gate first: cgmreader's checker, with the rule table ``cgm check
--profile`` applies. A call that breaks a rule raises RuleError, which names
the rule (``.rule`` "A6", its message), and nothing of it is written; the
document goes on. Warnings are refused too, unless ``allow`` names them.
The document writes what the profile requires: BEGIN METAFILE (under s1000d
the ICN), METAFILE VERSION 4, the five description phrases, the element
list, the font list and, for Unicode, the character set list.

Strings are Python ``str``: written as UTF-8 with its declaration under the
WebCGM profiles, as ISO Latin-1 under version1 and libreoffice (a
character outside it raises RuleError C12).
"""

import ctypes
import datetime
import gzip as _gzip
import json
import os
from xml.sax.saxutils import quoteattr

from . import CgmError, Element, Metafile, TextEncodingError, _clib as _c
from . import reader as _reader

__all__ = ["Document", "RuleError", "rectangle", "ellipse", "polygon", "polybezier", "Region"]


class RuleError(ValueError):
    """A call refused by a rule of the profile: ``rule`` its id ("M2"), ``message`` why."""

    def __init__(self, rule, message):
        self.rule = rule
        self.message = message
        super().__init__("%s: %s" % (rule, message))


class Region:
    """A region (rule A6): shape 1 rectangle, 2 ellipse, 3 polygon, 4 continuous polybezier, and its points."""

    def __init__(self, shape, points):
        self.shape = int(shape)
        self.points = [tuple(p) for p in points]


def rectangle(a, b):
    return Region(1, [a, b])


def ellipse(centre, first, second):
    """The centre and the end points of two conjugate diameters."""
    return Region(2, [centre, first, second])


def polygon(vertices):
    return Region(3, vertices)


def polybezier(points):
    """3n + 1 control points of continuous Bezier curves."""
    return Region(4, points)


def _address(arg):
    """The address a ctypes argument passes."""
    if isinstance(arg, int):
        return arg
    obj = getattr(arg, "_obj", None)
    if obj is not None:  # ctypes.byref(x)
        return ctypes.addressof(obj)
    if arg is None:
        return None
    return ctypes.addressof(arg)


# The functions' names as the gate takes them, encoded once.
_NAMES = {}


class _Gate:
    """cgmreader's MFR_Gate: judges each call before it is made."""

    def __init__(self, profile, encoding):
        self._lib = _reader._library()
        self._gate = self._lib.MFR_GateOpen((profile or "").encode(), int(encoding))
        if not self._gate:
            raise ValueError("unknown profile %r" % (profile,))
        self._call = self._lib.MFR_GateCall

    def __del__(self):
        lib, gate = getattr(self, "_lib", None), getattr(self, "_gate", None)
        if lib is not None and gate:
            lib.MFR_GateClose(gate)

    def allow(self, rule):
        return self._lib.MFR_GateAllow(self._gate, rule.encode()) == 1

    def mark(self):
        self._lib.MFR_GateMark(self._gate)

    def rollback(self):
        self._lib.MFR_GateRollback(self._gate)

    def call(self, name, args):
        c = _reader._Call()
        c.function = _NAMES.get(name) or _NAMES.setdefault(name, name.encode())
        for k, a in enumerate(args):
            kind = type(a)
            if kind is int:  # the common cases first, as the chain below sorts them
                c.ints[k] = a
            elif kind is float:
                c.reals[k] = a
            elif isinstance(a, float):
                c.reals[k] = a
            elif isinstance(a, int):
                c.ints[k] = int(a)
            else:
                c.pointers[k] = _address(a)
        why = _reader._Fault()
        if self._call(self._gate, ctypes.byref(c), ctypes.byref(why)) == 1:
            raise RuleError(why.rule.decode(), why.message.decode("utf-8", "replace"))

    def finish(self, gzip=False):
        why = _reader._Fault()
        if self._lib.MFR_GateFinish(self._gate, 1 if gzip else 0, ctypes.byref(why)) == 1:
            raise RuleError(why.rule.decode(), why.message.decode("utf-8", "replace"))


class _GatedMetafile(Metafile):
    """A Metafile whose calls pass its document first; strings it cannot hold raise RuleError C12."""

    def _bytes(self, text):
        try:
            return Metafile._bytes(self, text)
        except TextEncodingError as exc:
            raise RuleError("C12", "a string the declared character set cannot carry: %s" % exc) from None


class _Attribute:
    def __init__(self, name, strings=(), shape=0, points=()):
        self.name = name
        self.strings = list(strings)
        self.shape = shape
        self.points = [tuple(p) for p in points]


class _Frame:
    def __init__(self, id, type, parent):
        self.id, self.type, self.parent = id, type, parent
        self.attributes = []
        self.started = self.ended = False


class Structure:
    """One application structure; a context manager that writes its END APPLICATION STRUCTURE.

    Attribute methods return the structure. Its BEGIN APPLICATION STRUCTURE,
    attributes and BEGIN APPLICATION STRUCTURE BODY are written when its body
    begins (the first element drawn or structure begun in it, or its end);
    each attribute is judged when it is given."""

    def __init__(self, doc, frame):
        self._doc, self._frame = doc, frame

    @property
    def id(self):
        return self._frame.id

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.end()
        return False

    def end(self):
        self._doc._end(self._frame)

    def _string(self, name, value):
        self._doc._add(self._frame, _Attribute(name, [value]))
        return self

    def name(self, text):
        return self._string("name", text)

    def screentip(self, text):
        return self._string("screentip", text)

    def content(self, text):
        return self._string("content", text)

    def layer_name(self, text):
        return self._string("layername", text)

    def layer_desc(self, text):
        return self._string("layerdesc", text)

    def visibility(self, on):
        return self._string("visibility", "on" if on else "off")

    def interactivity(self, on):
        return self._string("interactivity", "on" if on else "off")

    def region(self, region):
        self._doc._add(self._frame, _Attribute("region", shape=region.shape, points=region.points))
        return self

    def view_context(self, first, second):
        self._doc._add(self._frame, _Attribute("viewcontext", points=[first, second]))
        return self

    def link(self, uri, title="", behaviour=""):
        """A linkuri (several may be given): target, title, behaviour ("" the viewer's,
        "_blank", "_self", "_parent", "_top", "_replace", or a frame name)."""
        self._doc._add(self._frame, _Attribute("linkuri", [uri, title, behaviour]))
        return self

    def layer(self, id):
        return self._doc.layer(id)

    def grobject(self, id):
        return self._doc.grobject(id)

    def para(self, id):
        return self._doc.para(id)

    def subpara(self, id):
        return self._doc.subpara(id)

    def grnode(self, id):
        return self._doc.grnode(id)


class _Picture:
    def __init__(self, doc):
        self._doc = doc

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._doc._end_picture()
        return False


class Document:
    """One metafile written under a profile: "webcgm-2.1" (default), "webcgm-2.0",
    "webcgm-1.0", "s1000d" (WebCGM 2.1 and the ICN as ``name``), "version1",
    "libreoffice", or "" for the consistency rules alone.

    ``source`` and ``date`` (YYYYMMDD, default today) fill the description's
    phrases, ``monochrome`` its ColourClass; ``fonts`` the FONT LIST;
    ``unicode`` (None: the profile's) UTF-8 or ISO Latin-1 strings; ``gzip``
    compresses the file (WebCGM 2.1 and S1000D only); ``companion`` and
    ``index`` write the XCF and a JSON index of the hotspots beside it (the
    path's stem with .xcf and .json); ``allow`` lets warning rules through.
    """

    def __init__(self, path, profile="webcgm-2.1", name="metafile", source="cgmwriter", date=None, monochrome=False,
                 fonts=("Helvetica",), unicode=None, gzip=False, companion=False, index=False, allow=(),
                 encoding="binary"):
        profiles = _reader.profile_values("profiles")
        if profile and profile not in profiles:
            raise ValueError("unknown profile %r (one of %s)" % (profile, ", ".join(profiles)))
        self.profile = profile
        self.edition = _reader.profile_values("editions")[profiles.index(profile)] if profile else ""
        if gzip and self.edition != "2.1":
            raise RuleError("M14", "gzip-compressed metafiles are WebCGM 2.1's only: not under %r" % (profile,))
        self.path = os.fspath(path)
        self.name = name
        self.gzip = gzip
        self.companion, self.index_file = companion, index
        self.unicode = bool(self.edition) if unicode is None else bool(unicode)
        self._gate = _Gate(profile, 2 if encoding == "binary" else 3)
        for rule in allow:
            if not self._gate.allow(rule):
                raise ValueError("%s is no warning of %r" % (rule, profile))
        self.metafile = _GatedMetafile(self.path + ".part" if gzip else self.path, encoding,
                                       "utf-8" if self.unicode else "latin-1")
        self.metafile._gate = self
        self._frames, self._open = [], []
        self._starting = False
        self._picture = False
        self._closed = False
        self._extent = (0.0, 0.0, 1.0, 1.0)
        m = self.metafile
        m.begin_metafile(name)
        m.metafile_version(1 if profile == "version1" else 4)
        if self.edition:
            date = date or datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%d")
            out = ctypes.create_string_buffer(512)
            lib = _reader._library()
            if not lib.MFR_ProfileDescription(profile.encode(), source.encode("utf-8"), date.encode(),
                                              1 if monochrome else 0, out, 512):
                raise ValueError("a source with a double quote, or a date not YYYYMMDD")
            m.string(Element.MFDESC, out.value)
        m.element_list([Element.DRAWINGPLUS] + ([] if profile == "version1" else [Element.VERSION4]))
        if fonts:
            m.font_list(list(fonts))
        if self.unicode:
            m.char_set_list([("completecode", _reader.profile_values("unicode")[0])])

    # ---- the gate of the metafile's calls
    def admit(self, name, args):
        if not self._starting:
            self._start()
        self._gate.mark()
        self._gate.call(name, args)

    def rollback(self):
        self._gate.rollback()

    # ---- lifetime
    def __enter__(self):
        return self

    def __exit__(self, exc_type, *exc):
        if exc_type is None:
            self.close()
        else:
            self._abandon()
        return False

    def _abandon(self):
        """After an error: the file is left as it stands (no END METAFILE)."""
        if not self._closed:
            self._closed = True
            self.metafile._gate = None
            self.metafile.close()

    def picture(self, name, first, second, colour_mode="direct", descriptor=None):
        """BEGIN PICTURE, the colour selection mode (direct, or indexed: then
        every colour index drawn needs its COLOUR TABLE entry), the VDC
        extent, a white background, then ``descriptor(metafile)`` when given
        (further picture descriptor elements: scale mode, width modes), and
        BEGIN PICTURE BODY."""
        if self._picture:
            self._judge_next_picture(name)
        self._end_picture()
        m = self.metafile
        m.begin_picture(name)
        m.colour_mode(colour_mode)
        m.vdc_extent(first, second)
        m.colour(Element.BACKCOLR, (255, 255, 255))
        if descriptor is not None:
            descriptor(m)
        m.begin_picture_body()
        self._extent = (first[0], first[1], second[0], second[1])
        self._picture = True
        return _Picture(self)

    def text(self, position, text, final=True):
        self.metafile.text(position, text, final)

    def layer(self, id):
        return self._structure("layer", id)

    def grobject(self, id):
        return self._structure("grobject", id)

    def para(self, id):
        return self._structure("para", id)

    def subpara(self, id):
        return self._structure("subpara", id)

    def grnode(self, id):
        return self._structure("grnode", id)

    def close(self):
        """Ends what is open, END METAFILE, the file-level rules, then the compression and the side files."""
        if self._closed:
            return
        self._end_picture()
        self.metafile.end_metafile()
        self._closed = True
        self.metafile._gate = None
        self.metafile.close()
        self._gate.finish(self.gzip)
        if self.gzip:
            part = self.path + ".part"
            with open(part, "rb") as f, _gzip.open(self.path, "wb", 9) as out:
                out.write(f.read())
            os.remove(part)
        stem = os.path.splitext(self.path)[0]
        if self.companion:
            with open(stem + ".xcf", "w", encoding="utf-8") as f:
                f.write(self.companion_text())
        if self.index_file:
            with open(stem + ".json", "w", encoding="utf-8") as f:
                f.write(self.index_text())

    # ---- structures
    def _structure(self, type, id):
        frame = _Frame(id, type, self._open[-1] if self._open else None)
        self._frames.append(frame)
        self._open.append(frame)
        try:
            self._judge()
        except Exception:
            self._open.pop()
            self._frames.pop()
            raise
        return Structure(self, frame)

    def _add(self, frame, attribute):
        if frame.started or frame.ended:
            raise RuleError("C7", "application structures out of order: an attribute of %r after its body has begun"
                            % frame.id)
        frame.attributes.append(attribute)
        try:
            self._judge()
        except Exception:
            frame.attributes.pop()
            raise

    def _structure_calls(self, frame):
        """The calls that write a structure's start, with the records they point to."""
        m = self.metafile
        begin = _c.BeginStructureRecord(m._str(frame.id), m._str(frame.type), 0)
        calls = [("MFW_BeginStructure", (ctypes.byref(begin),), begin)]
        for a in frame.attributes:
            keep = []
            members = []
            if a.strings:
                strings = (_c.CgmString * len(a.strings))(*[m._str(s) for s in a.strings])
                keep.append(strings)
                members.append(_c.SdrMember(14, len(a.strings), 0, ctypes.cast(strings, ctypes.c_void_p)))
            if a.shape:
                shape = (ctypes.c_int * 1)(a.shape)
                keep.append(shape)
                members.append(_c.SdrMember(11, 1, 0, ctypes.cast(shape, ctypes.c_void_p)))
            if a.points:
                coords = (_c.VdcValue * (2 * len(a.points)))(*[m._vdc(v) for p in a.points for v in p])
                keep.append(coords)
                members.append(_c.SdrMember(16, len(coords), 0, ctypes.cast(coords, ctypes.c_void_p)))
            array = (_c.SdrMember * max(len(members), 1))(*members)
            rec = _c.StructureAttributeRecord(m._str(a.name), len(members), array)
            calls.append(("MFW_StructureAttribute", (ctypes.byref(rec),), (rec, array, keep)))
        return calls

    def _judge(self, all_bodies=False, then=None):
        """Tries the starts of the pending structures in the gate (the last one's body too with
        `all_bodies`), then `then`, and forgets them: a refusal names the rule where it is made,
        before anything is written."""
        self._gate.mark()
        try:
            for k, frame in enumerate(self._open):
                if frame.started:
                    continue
                for name, args, _keep in self._structure_calls(frame):
                    self._gate.call(name, args)
                if all_bodies or k + 1 < len(self._open):
                    self._gate.call("MFW_Term", (int(Element.BEGAPSBODY),))
            if then:
                then()
        finally:
            self._gate.rollback()

    def _judge_next_picture(self, name):
        """The end of the picture and the next one's BEGIN PICTURE."""
        def then():
            for _ in self._open:
                self._gate.call("MFW_Term", (int(Element.ENDAPS),))
            self._gate.call("MFW_Term", (int(Element.ENDPIC),))
            s = self.metafile._str(name)
            self._gate.call("MFW_String", (int(Element.BEGPIC), ctypes.byref(s)))
        self._judge(True, then)

    def _start(self):
        self._starting = True
        try:
            for frame in self._open:
                if frame.started:
                    continue
                for name, args, _keep in self._structure_calls(frame):
                    self.metafile._run(name, *args)
                self.metafile.term(Element.BEGAPSBODY)
                frame.started = True
        finally:
            self._starting = False

    def _end(self, frame):
        if frame.ended or self._closed:
            return
        while self._open and self._open[-1] is not frame:
            self._end(self._open[-1])
        self._start()
        self.metafile.term(Element.ENDAPS)
        frame.ended = True
        self._open.pop()

    def _end_picture(self):
        if not self._picture or self._closed:
            return
        while self._open:
            self._end(self._open[-1])
        self.metafile.end_picture()
        self._picture = False

    # ---- side files
    def companion_text(self):
        """The companion file (XCF): an entry per structure with metadata."""
        lines = ['<?xml version="1.0" encoding="UTF-8"?>',
                 '<webcgm version=%s id=%s filename=%s xmlns="http://www.cgmopen.org/schema/webcgm/">' % (
                     quoteattr(self.edition or "2.1"), quoteattr(self.name), quoteattr(os.path.basename(self.path)))]
        for f in self._frames:
            if not f.attributes or f.type == "grnode":
                continue
            attrs, links = "", []
            for a in f.attributes:
                if a.name == "linkuri":
                    links.append('    <linkuri uri=%s desc=%s behavior=%s/>' % tuple(quoteattr(s) for s in a.strings))
                elif a.name in ("region", "viewcontext"):
                    values = ([str(a.shape)] if a.shape else []) + ["%.10g" % v for p in a.points for v in p]
                    attrs += " %s=%s" % (a.name, quoteattr(" ".join(values)))
                elif a.name not in ("layername", "layerdesc", "content", "name"):
                    attrs += " %s=%s" % (a.name, quoteattr(a.strings[0]))
            head = "  <%s apsid=%s%s" % (f.type, quoteattr(f.id), attrs)
            lines += [head + ">"] + links + ["  </%s>" % f.type] if links else [head + "/>"]
        return "\n".join(lines + ["</webcgm>"]) + "\n"

    def index(self):
        """The hotspots: id, type, name, screentip, links, region (VDC points, and fractions of the
        picture from its top left corner), layer and parent."""
        x0, y0, x1, y1 = self._extent
        w, h = x1 - x0, y1 - y0
        shapes = _reader.profile_values("regions")
        hotspots = []
        for f in self._frames:
            if f.type in ("layer", "grnode"):
                continue
            layer, p = None, f.parent
            while p is not None:
                if p.type == "layer":
                    layer = p.id
                p = p.parent
            entry = {"id": f.id, "type": f.type, "name": None, "screentip": None, "links": [], "region": None,
                     "layer": layer, "parent": f.parent.id if f.parent else None}
            for a in f.attributes:
                if a.name in ("name", "screentip"):
                    entry[a.name] = a.strings[0]
                elif a.name == "linkuri":
                    entry["links"].append(dict(zip(("uri", "title", "behaviour"), a.strings)))
                elif a.name == "region":
                    entry["region"] = {"shape": shapes[a.shape - 1], "points": [list(p) for p in a.points],
                                       "fractions": [[(x - x0) / w if w else 0, (y1 - y) / h if h else 0]
                                                     for x, y in a.points]}
            hotspots.append(entry)
        return {"metafile": os.path.basename(self.path), "profile": self.profile, "vdc_extent": list(self._extent),
                "hotspots": hotspots}

    def index_text(self):
        return json.dumps(self.index(), indent=1, ensure_ascii=False) + "\n"
