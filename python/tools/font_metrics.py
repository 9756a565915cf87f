"""Writes cgmwriter/_fontdata.py: Adobe's metrics of the twelve standard
fonts (Helvetica, Times, Courier with their bold and italic variants), read
from the AFM files matplotlib ships, for writers that place text without
matplotlib. Run again only if the table's form changes:

    python3 python/tools/font_metrics.py > python/cgmwriter/_fontdata.py
"""

import os

import matplotlib as mpl
from matplotlib import _afm
from matplotlib._mathtext_data import uni2type1

NAMES = ["Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
         "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
         "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"]
CODES = list(range(32, 127)) + list(range(160, 256))


# Latin-1 characters whose glyph the core fonts name otherwise.
ALIASES = {0xA0: "space", 0xA4: "currency", 0xAD: "hyphen", 0xB2: "twosuperior", 0xB3: "threesuperior",
           0xB9: "onesuperior", 0xBC: "onequarter", 0xBE: "threequarters"}


def width(font, code):
    if code < 127:
        return int(font.string_width_height(chr(code))[0])
    for name in (ALIASES.get(code), uni2type1.get(code)):
        if name:
            try:
                return int(font.get_width_from_char_name(name))
            except KeyError:
                pass
    raise KeyError("no glyph for U+%04X in %s" % (code, font.get_fontname()))


def main():
    print('"""Adobe\'s metrics of the twelve standard fonts, in thousandths of an em,')
    print("written by python/tools/font_metrics.py from the AFM files matplotlib ships.")
    print()
    print("METRICS: (ascender, descender, cap height) of each font, in the order of")
    print("NAMES; WIDTHS: the advance of each character of ISO Latin-1 from U+0020")
    print('to U+007E, then U+00A0 to U+00FF (fonts sharing widths share a row)."""')
    print()
    print("NAMES = [")
    for k in range(0, len(NAMES), 4):
        print("    " + ", ".join('"%s"' % n for n in NAMES[k:k + 4]) + ",")
    print("]")
    metrics, rows, row_of = [], [], []
    for name in NAMES:
        with open(os.path.join(mpl.get_data_path(), "fonts", "pdfcorefonts", name + ".afm"),
                  "rb") as f:
            font = _afm.AFM(f)
        header = font._header
        metrics.append((int(header[b"Ascender"]), int(header[b"Descender"]), int(font.get_capheight())))
        widths = tuple(width(font, c) for c in CODES)
        if widths not in rows:
            rows.append(widths)
        row_of.append(rows.index(widths))
    print("METRICS = [")
    for m in metrics:
        print("    %r," % (m,))
    print("]")
    print("ROW = %r" % (row_of,))
    print("WIDTHS = [")
    for widths in rows:
        text = ", ".join(str(w) for w in widths)
        lines, cur = [], "    ("
        for piece in text.split(", "):
            if len(cur) + len(piece) + 2 > 118:
                lines.append(cur.rstrip())
                cur = "     "
            cur += piece + ", "
        lines.append(cur.rstrip(", ") + "),")
        print("\n".join(lines))
    print("]")


if __name__ == "__main__":
    main()
