"""Reading an SVG file as hostile input: its size, its XML (no external
entities, no network), the elements it would make once every <use> is
expanded, their nesting and their path data, all bounded before
svgelements parses it; then the small rewrites that keep for the converter
what svgelements does not (links, titles, text runs, clip paths and
gradients defined after their use)."""

import copy as copy_module
import gzip
import io
import re
import xml.etree.ElementTree as ET

SVG_NS = "http://www.w3.org/2000/svg"
XLINK_NS = "http://www.w3.org/1999/xlink"
INKSCAPE_NS = "http://www.inkscape.org/namespaces/inkscape"
XLINK_HREF = "{%s}href" % XLINK_NS
XLINK_TITLE = "{%s}title" % XLINK_NS
GROUPMODE = "{%s}groupmode" % INKSCAPE_NS
LABEL = "{%s}label" % INKSCAPE_NS

# Attributes the rewrite adds; svgelements keeps them in each element's values.
LINK, LINK_TITLE, TARGET, TITLE = "cgmw-link", "cgmw-link-title", "cgmw-target", "cgmw-title"
RUN, RUN_X, RUN_Y, RUN_DX, RUN_DY = "cgmw-run", "cgmw-x", "cgmw-y", "cgmw-dx", "cgmw-dy"
MARKER = "cgmw-marker"


class SvgError(ValueError):
    """The SVG cannot be converted: unreadable, or over one of the limits."""


class Limits:
    """What one conversion accepts; each exceeded is a clear SvgError.

    file_bytes   the SVG file (a .svgz once decompressed), and each image
    elements     XML elements, counting each <use> expanded
    depth        elements nested in one another, through <use> too
    segments     path segments and polygon points read, and points computed
                 (flattened curves, dashes, clip pieces, bands)
    dimension    the page's width and height, in CSS pixels, and its shape
                 (neither side more than `aspect` times the other)
    image_pixels pixels of each image
    images       images in one drawing
    """

    def __init__(self, file_bytes=64 << 20, elements=1_000_000, depth=200, segments=8_000_000,
                 dimension=1e7, aspect=1000.0, image_pixels=40_000_000, images=2000):
        self.file_bytes = file_bytes
        self.elements = elements
        self.depth = depth
        self.segments = segments
        self.dimension = dimension
        self.aspect = aspect
        self.image_pixels = image_pixels
        self.images = images


_NUMBER = re.compile(rb"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")
_ENTITY = re.compile(rb"<!ENTITY\s+%?\s*[^\s>]+\s+(SYSTEM|PUBLIC)\b")


def read_bytes(source, limits):
    """The SVG's bytes from a path or a binary file object, gzip undone, within the size limit."""
    if hasattr(source, "read"):
        data = source.read(limits.file_bytes + 1)
    else:
        try:
            with open(source, "rb") as f:
                data = f.read(limits.file_bytes + 1)
        except OSError as exc:
            raise SvgError("cannot read %s: %s" % (source, exc.strerror or exc)) from None
    if len(data) > limits.file_bytes:
        raise SvgError("the file is larger than %d bytes (the file size limit)" % limits.file_bytes)
    if data[:2] == b"\x1f\x8b":
        try:
            with gzip.GzipFile(fileobj=io.BytesIO(data)) as z:
                data = z.read(limits.file_bytes + 1)
        except (OSError, EOFError) as exc:
            raise SvgError("a gzip-compressed file that does not decompress: %s" % exc) from None
        if len(data) > limits.file_bytes:
            raise SvgError("the file is larger than %d bytes once decompressed (the file size limit)"
                           % limits.file_bytes)
    return data


def parse_xml(data):
    """The element tree; external entities refused (nothing is ever fetched), and
    the XML parser's own bound on entity expansion in force."""
    head = data[:65536]
    if _ENTITY.search(head) or (b"<!ENTITY" in data[65536:] and _ENTITY.search(data)):
        raise SvgError("an external entity (SYSTEM or PUBLIC): the converter reads nothing but the file")
    try:
        return ET.fromstring(data)
    except ET.ParseError as exc:
        raise SvgError("not well-formed XML: %s" % exc) from None
    except (ValueError, RecursionError, MemoryError) as exc:
        raise SvgError("XML the parser refuses: %s" % (exc.__class__.__name__,)) from None


def local(tag):
    if not isinstance(tag, str):
        return ""
    if tag.startswith("{"):
        ns, _, name = tag[1:].partition("}")
        return name if ns == SVG_NS else "{%s}%s" % (ns, name)
    return tag


def href(elem):
    return elem.get(XLINK_HREF, elem.get("href"))


def measure(root, limits):
    """Checks the tree against the limits, with every <use> expanded (by
    the sizes of what it refers to, without expanding it): elements,
    nesting, path segments. Refers-to cycles are refused."""
    ids = {}
    for elem in root.iter():
        i = elem.get("id")
        if i is not None and i not in ids:
            ids[i] = elem
    # (elements, depth, segments) of each subtree, children before parents,
    # without recursion: a post-order walk with an explicit stack.
    done = {}
    state = {}

    def own_segments(elem):
        tag = local(elem.tag)
        if tag == "path":
            d = elem.get("d", "")
            return len(_NUMBER.findall(d.encode("utf-8", "replace"))) // 2 + 1
        if tag in ("polyline", "polygon"):
            return len(_NUMBER.findall(elem.get("points", "").encode("utf-8", "replace"))) // 2 + 1
        return 1

    stack = [(root, 0)]
    while stack:
        elem, phase = stack.pop()
        key = id(elem)
        if key in done:
            continue
        if phase == 0:
            if state.get(key) == "open":
                raise SvgError("a <use> that refers, through others, to itself")
            state[key] = "open"
            stack.append((elem, 1))
            for child in list(elem)[::-1]:
                if id(child) not in done:
                    stack.append((child, 0))
            if local(elem.tag) == "use":
                ref = href(elem)
                target = ids.get(ref[1:]) if ref and ref.startswith("#") else None
                if target is not None and id(target) not in done:
                    if state.get(id(target)) == "open":
                        raise SvgError("a <use> that refers, through others, to itself")
                    stack.append((target, 0))
            continue
        count, depth, segments = 1, 0, own_segments(elem)
        parts = [done[id(c)] for c in elem]
        if local(elem.tag) == "use":
            ref = href(elem)
            target = ids.get(ref[1:]) if ref and ref.startswith("#") else None
            if target is not None:
                parts.append(done[id(target)])
        for c, d, s in parts:
            count += c
            depth = max(depth, d)
            segments += s
        result = (count, depth + 1, segments)
        if count > limits.elements:
            raise SvgError("more than %d elements once every <use> is expanded (the element limit)"
                           % limits.elements)
        if depth + 1 > limits.depth:
            raise SvgError("elements nested more than %d deep (the nesting limit)" % limits.depth)
        if segments > limits.segments:
            raise SvgError("more than %d path segments and points (the segment limit)" % limits.segments)
        done[key] = result
        state[key] = "done"
    return done[id(root)]


def _clean(text):
    return re.sub(r"\s+", " ", text or "")


def expand_uses(root):
    """Each <use> replaced by a group holding a copy of what it refers to
    (its x and y a translation after its transform), ids left out of the
    copies. svgelements expands <use> itself but applies the transform of an
    element defined before its use twice. measure() has bounded the copies
    and refused cycles."""
    ids = {}
    for elem in root.iter():
        i = elem.get("id")
        if i is not None and i not in ids:
            ids[i] = elem
    keep = ("x", "y", "width", "height", "href", XLINK_HREF)
    while True:
        parents = {c: p for p in root.iter() for c in p if local(c.tag) == "use"}
        if not parents:
            return
        for use, parent in parents.items():
            group = ET.Element("{%s}g" % SVG_NS, {k: v for k, v in use.attrib.items() if k not in keep})
            x, y = use.get("x", "0").strip(), use.get("y", "0").strip()
            if x not in ("0", "") or y not in ("0", ""):
                group.set("transform", ("%s translate(%s, %s)" % (use.get("transform", ""), x or "0", y or "0")).strip())
            ref = href(use)
            target = ids.get(ref.strip()[1:]) if ref and ref.strip().startswith("#") else None
            if target is not None:
                copy = copy_module.deepcopy(target)
                for e in copy.iter():
                    e.attrib.pop("id", None)
                copy.tail = None
                group.append(copy)
            group.tail = use.tail
            index = list(parent).index(use)
            parent.remove(use)
            parent.insert(index, group)


def rewrite(root, notes):
    """Rewrites the tree in place for svgelements: <a> becomes a group
    carrying its link; <title> becomes its parent's attribute; each piece of
    text of a <text> its own <tspan> run, marked where it takes a position
    of its own; <clipPath>, gradients and markers move to a <defs> at the
    start, so that references to them resolve wherever they are defined;
    <symbol> becomes a group in that <defs>. `notes(key, message)` records
    what is not kept."""
    expand_uses(root)
    parent = {c: p for p in root.iter() for c in p}
    svg = lambda name: "{%s}%s" % (SVG_NS, name)  # noqa: E731
    moved = []
    for elem in list(root.iter()):
        tag = local(elem.tag)
        if tag == "a":
            elem.tag = svg("g")
            link = href(elem)
            if link is not None:
                elem.set(LINK, link.strip())
                elem.attrib.pop(XLINK_HREF, None)
                elem.attrib.pop("href", None)
            if elem.get(XLINK_TITLE):
                elem.set(LINK_TITLE, elem.get(XLINK_TITLE))
            if elem.get("target"):
                elem.set(TARGET, elem.get("target"))
        elif tag == "title":
            p = parent.get(elem)
            if p is not None:
                text = _clean("".join(elem.itertext())).strip()
                if text and p.get(TITLE) is None:
                    p.set(TITLE, text)
                p.remove(elem)
        elif tag in ("clipPath", "linearGradient", "radialGradient", "marker", "symbol"):
            p = parent.get(elem)
            if p is not None and elem is not root:
                p.remove(elem)
                moved.append(elem)
            if tag == "marker":
                elem.tag = svg("g")
                elem.set(MARKER, "1")
            elif tag == "symbol":
                elem.tag = svg("g")
        elif tag == "text":
            _text_runs(elem, notes)
    if moved:
        defs = ET.Element(svg("defs"))
        defs.extend(moved)
        root.insert(0, defs)


def _text_runs(text, notes):
    """Each piece of character data of a <text> in a <tspan> of its own,
    marked as a run; the first run inside an element with x, y, dx or dy
    is marked as taking it (svgelements hands those values down to every
    descendant)."""
    svg_tspan = "{%s}tspan" % SVG_NS
    for elem in list(text.iter()):
        for key in ("x", "y", "dx", "dy"):
            value = elem.get(key)
            if value is not None and len(re.split(r"[\s,]+", value.strip())) > 1:
                elem.set(key, re.split(r"[\s,]+", value.strip())[0])
                notes("text-positions", "per-character text positions (x, y, dx, dy lists): only the first is kept")
        if local(elem.tag) in ("textPath",):
            notes("textPath", "text on a path (<textPath>) is not converted")
            for c in list(elem):
                elem.remove(c)
            elem.text = None

    marks = {RUN_X: "x", RUN_Y: "y", RUN_DX: "dx", RUN_DY: "dy"}

    def wrap(elem):
        pending = {m: "1" for m, a in marks.items() if elem.get(a) is not None}
        children = list(elem)
        for c in children:
            elem.remove(c)
        runs = []
        if elem.text and _clean(elem.text).strip(" "):
            run = ET.Element(svg_tspan, {RUN: "1"})
            run.text = elem.text
            run.attrib.update(pending)
            pending = {}
            runs.append(run)
        elem.text = None
        for c in children:
            if local(c.tag) == "tspan":
                wrap(c)
                runs.append(c)
                if pending:
                    # The parent's position goes to the child's first run,
                    # unless the child has one of its own.
                    first = next((r for r in c.iter() if r.get(RUN)), None)
                    if first is not None:
                        for m in list(pending):
                            if first.get(m) is None and c.get(marks[m]) is None:
                                first.set(m, "1")
                        pending = {}
            elif local(c.tag) not in ("textPath",):
                notes("text-child", "<%s> inside text is not converted" % local(c.tag))
            if c.tail and _clean(c.tail).strip(" "):
                run = ET.Element(svg_tspan, {RUN: "1"})
                run.text = c.tail
                runs.append(run)
            c.tail = None
        elem.extend(runs)

    wrap(text)
