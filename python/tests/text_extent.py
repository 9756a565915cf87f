"""Where two kinds of reader put the cap line of each TEXT of a clear-text
metafile, computed from its elements alone:

- a reader that honours TEXT ALIGNMENT, by ISO/IEC 8632-1: the character
  height is the distance from baseline to cap line, and a vertical alignment
  puts the text position on a line of the text extent, whose bottom and top
  lines are the font's descender and ascender lines; the font's metrics are
  Adobe's for the standard font named in the FONT LIST (the AFM files that
  matplotlib ships);
- LibreOffice 7.4, as measured from the PDF it exports: it ignores the
  alignment's values and hangs TOP, CAP and CONTINUOUS text from the point:
  its text frame's inner spacing (3.52 points of its 28 cm page) below it,
  then the font's ascent down to the baseline, the font size 1.648 times the
  character height, in URW's Nimbus fonts.
"""

import os

import matplotlib

PAGE_WIDTH = 28 / 2.54 * 72

# The Adobe font metrics file of each name the backend writes.
AFM = {"Helvetica": "Helvetica", "Helvetica-Bold": "Helvetica-Bold", "Helvetica-Italic": "Helvetica-Oblique",
       "Helvetica-BoldItalic": "Helvetica-BoldOblique", "Times": "Times-Roman", "Times-Bold": "Times-Bold",
       "Times-Italic": "Times-Italic", "Times-BoldItalic": "Times-BoldItalic", "Courier": "Courier",
       "Courier-Bold": "Courier-Bold", "Courier-Italic": "Courier-Oblique", "Courier-BoldItalic": "Courier-BoldOblique"}

# LibreOffice's font for each name: its cap height and ascent in em.
VIEWER_SPACING, VIEWER_EM = 3.52, 1.648
NIMBUS = {"Helvetica": (0.729, 0.729), "Helvetica-Bold": (0.729, 0.729), "Helvetica-Italic": (0.729, 0.900),
          "Helvetica-BoldItalic": (0.729, 0.900), "Times": (0.662, 0.683), "Times-Bold": (0.676, 0.676),
          "Times-Italic": (0.653, 0.683), "Times-BoldItalic": (0.669, 0.699), "Courier": (0.563, 0.603),
          "Courier-Bold": (0.564, 0.603), "Courier-Italic": (0.563, 0.603), "Courier-BoldItalic": (0.564, 0.603)}


def afm_metrics(name):
    """(ascender, descender below the baseline, cap height) in em."""
    path = os.path.join(matplotlib.get_data_path(), "fonts", "pdfcorefonts", AFM[name] + ".afm")
    found = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            key, _, value = line.strip().partition(" ")
            found[key] = value
    return float(found["Ascender"]) / 1000, -float(found["Descender"]) / 1000, float(found["CapHeight"]) / 1000


def texts(elements):
    """One dict for each TEXT: its font name, character height, vertical
    alignment (keyword and continuous value), point and string, and the VDC
    extent."""
    fonts, font, height, align, extent = [], 1, None, ("NORMVERT", 0.0), None
    out = []
    for key, rest in elements:
        if key == "FONTLIST":
            fonts = rest.split('"')[1::2]
        elif key == "TEXTFONTINDEX":
            font = int(rest)
        elif key == "CHARHEIGHT":
            height = float(rest)
        elif key == "TEXTALIGN":
            tokens = rest.split()
            align = (tokens[1], float(tokens[3]))
        elif key == "VDCEXT":
            extent = [float(v) for v in rest.split()]
        elif key == "TEXT":
            x, y, _, string = rest.split(" ", 3)
            out.append(dict(font=fonts[font - 1], height=height, align=align, x=float(x), y=float(y),
                            string=string[1:-1], extent=extent))
    return out


def standard_cap_line(text):
    """The y of the cap line where a reader that honours the alignment puts it."""
    ascender, descender, cap = afm_metrics(text["font"])
    h, (vertical, value) = text["height"], text["align"]
    top, bottom = ascender * h / cap, -descender * h / cap  # above the baseline
    above = {"CONTVERT": bottom + value * (top - bottom), "TOP": top, "CAP": h, "HALF": h / 2,
             "BOTTOM": bottom}.get(vertical, 0.0)  # NORMVERT and BASE: the baseline
    return text["y"] - above + h


def viewer_cap_line(text):
    """The y of the cap line where LibreOffice puts it (TOP, CAP or CONTVERT)."""
    assert text["align"][0] in ("TOP", "CAP", "CONTVERT"), text
    x0, _, x1, _ = text["extent"]
    cap, ascent = NIMBUS[text["font"]]
    spacing = VIEWER_SPACING * (x1 - x0) / PAGE_WIDTH  # in VDC
    return text["y"] - spacing - VIEWER_EM * (ascent - cap) * text["height"]
