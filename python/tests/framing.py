"""A framing walk of whole metafiles, written from the encoding rules alone
(command headers, long forms and partitions, pad bytes; clear-text elements
ended by ";" outside strings): it shares nothing with the library. When the
CGMWRITER_CHECKER environment variable names the project's cgm_check tool,
that independent checker is run on the file as well."""

import os
import subprocess


def binary_elements(data):
    """(class, id, parameter bytes, partitions) of every element; raises
    AssertionError on a framing fault."""
    elements, pos = [], 0
    while pos < len(data):
        assert pos + 2 <= len(data), "header cut at byte %d" % pos
        word = int.from_bytes(data[pos:pos + 2], "big")
        cls, eid, length = word >> 12, (word >> 5) & 0x7F, word & 0x1F
        pos += 2
        total, parts = length, 1
        if length == 31:
            more, total, parts = True, 0, 0
            while more:
                assert pos + 2 <= len(data), "long-form length cut at byte %d" % pos
                part = int.from_bytes(data[pos:pos + 2], "big")
                more, length = bool(part & 0x8000), part & 0x7FFF
                pos += 2 + length + (length & 1)
                total, parts = total + length, parts + 1
        else:
            pos += length + (length & 1)
        assert pos <= len(data), "element (%d, %d) runs past the end" % (cls, eid)
        elements.append((cls, eid, total, parts))
    return elements


def walk_binary(data):
    """(class, id) of every element; raises AssertionError on a framing fault."""
    return [(cls, eid) for cls, eid, _, _ in binary_elements(data)]


def walk_clear_text(text):
    """The keyword of every element."""
    keywords, i, n = [], 0, len(text)
    while i < n:
        while i < n and text[i] in " \n\r\t":
            i += 1
        if i >= n:
            break
        start = i
        while i < n and text[i] not in " ;\n":
            i += 1
        keywords.append(text[start:i])
        quote = None
        while i < n:
            ch = text[i]
            if quote:
                if ch == quote:
                    if i + 1 < n and text[i + 1] == quote:
                        i += 1
                    else:
                        quote = None
            elif ch in "'\"":
                quote = ch
            elif ch == ";":
                break
            i += 1
        assert i < n, "element %s is not ended" % keywords[-1]
        i += 1
    return keywords


def clear_text_elements(text):
    """(keyword, parameters) of every element of a clear-text metafile, the
    parameters with continuation lines joined."""
    out = []
    for e in text.split(";\n"):
        e = e.strip().replace("\n", " ")
        if e:
            head, _, rest = e.partition(" ")
            out.append((head, rest))
    return out


def check_metafile(path_or_bytes, encoding):
    """Asserts that the file is one whole metafile, BEGMF first and ENDMF last;
    returns its element count."""
    if isinstance(path_or_bytes, (bytes, bytearray)):
        data = bytes(path_or_bytes)
    else:
        with open(path_or_bytes, "rb") as f:
            data = f.read()
    if encoding == "binary":
        elements = walk_binary(data)
        assert elements and elements[0] == (0, 1), "does not begin with BEGMF"
        assert elements[-1] == (0, 2), "does not end with ENDMF"
    else:
        elements = walk_clear_text(data.decode("latin-1"))
        assert elements and elements[0] == "BEGMF", "does not begin with BEGMF"
        assert elements[-1] == "ENDMF", "does not end with ENDMF"
    checker = os.environ.get("CGMWRITER_CHECKER")
    if checker and not isinstance(path_or_bytes, (bytes, bytearray)):
        run = subprocess.run([checker, os.fspath(path_or_bytes)], capture_output=True, text=True)
        assert run.returncode == 0, run.stdout + run.stderr
    return len(elements)
