"""The exploded pump of examples/pump.cpp, from Python: the same parts,
layers, hotspots and side files, written under webcgm-2.1 (with a .cgz) and
s1000d through cgmwriter.webcgm. The metafiles are those pump.cpp writes,
byte for byte.

Usage: python3 examples/pump.py [folder]
"""

import os
import sys

from cgmwriter import Element, webcgm

# item, name, material, shape, values, fill colour, balloon, anchor (pump.cpp's table)
PARTS = [
    (1, "Volute casing", "cast iron", "circle", (230, 430, 150), (170, 178, 190), (230, 760), (230, 580)),
    (2, "Impeller", "bronze", "ellipse", (470, 430, 32, 135), (205, 150, 80), (470, 760), (470, 565)),
    (3, "Casing cover", "cast iron", "rect", (560, 280, 600, 580), (150, 160, 172), (580, 110), (580, 280)),
    (4, "O-ring", "NBR", "ellipse", (652, 430, 12, 100), (40, 40, 40), (652, 760), (652, 530)),
    (5, "Mechanical seal", "carbon / SiC", "rect", (700, 375, 760, 485), (95, 140, 190), (730, 110), (730, 375)),
    (6, "Bearing housing", "cast iron", "polygon", (820, 340, 1040, 360, 1040, 500, 820, 520), (150, 165, 180),
     (930, 760), (930, 515)),
    (7, "Ball bearings (2)", "steel", "rect", (1080, 385, 1160, 475), (120, 120, 130), (1120, 760), (1120, 475)),
    (8, "Shaft", "stainless steel", "rect", (700, 238, 1250, 262), (110, 115, 125), (975, 110), (975, 238)),
    (9, "Key", "steel", "rect", (1200, 262, 1240, 274), (60, 60, 70), (1300, 180), (1240, 268)),
    (10, "Coupling", "cast iron", "rect", (1290, 360, 1360, 500), (90, 120, 160), (1325, 760), (1325, 500)),
    (11, "Motor adapter", "aluminium", "polygon", (1400, 330, 1540, 300, 1540, 560, 1400, 530), (175, 185, 200),
     (1470, 760), (1470, 545)),
    (12, "Casing bolts M12 (4)", "steel A4", "rect", (150, 640, 310, 660), (70, 70, 80), (110, 760), (150, 650)),
]
BALLOON = 28


def region(shape, v):
    if shape == "rect":
        return webcgm.rectangle(v[0:2], v[2:4])
    if shape == "circle":
        return webcgm.ellipse(v[0:2], (v[0] + v[2], v[1]), (v[0], v[1] + v[2]))
    if shape == "ellipse":
        return webcgm.ellipse(v[0:2], (v[0] + v[2], v[1]), (v[0], v[1] + v[3]))
    return webcgm.polygon(list(zip(v[0::2], v[1::2])))


def draw(m, shape, v, fill):
    m.colour(Element.FILLCOLR, fill)
    if shape == "rect":
        m.rectangle(v[0:2], v[2:4])
    elif shape == "circle":
        m.circle(v[0:2], v[2])
    elif shape == "ellipse":
        m.ellipse(v[0:2], (v[0] + v[2], v[1]), (v[0], v[1] + v[3]))
    else:
        m.polygon(list(zip(v[0::2], v[1::2])))


def write(path, **options):
    with webcgm.Document(path, source="cgmwriter examples/pump.cpp", date="20240601", **options) as doc:
        m = doc.metafile
        with doc.picture("pump", (0, 0), (1600, 900)):
            m.interior_style("solid")
            m.off_on(Element.EDGEVIS, True)
            m.colour(Element.EDGECOLR, (30, 40, 60))
            m.colour(Element.LINECOLR, (30, 40, 60))
            m.colour(Element.TEXTCOLR, (20, 30, 50))
            m.text_align("centre", "top")
            m.char_height(34)
            doc.text((800, 880), "Centrifugal pump CP-80: exploded view")
            with doc.layer("geometry") as geometry:
                geometry.layer_name("Parts").layer_desc("The pump's parts, each linked to its row of the parts list")
                m.colour(Element.LINECOLR, (150, 160, 175))
                m.line([(60, 430), (1570, 430)])
                m.colour(Element.LINECOLR, (30, 40, 60))
                for item, name, material, shape, v, fill, _balloon, _anchor in PARTS:
                    with doc.grobject("part-%d" % item) as part:
                        part.name(name).screentip("%d  %s, %s" % (item, name, material)).region(region(shape, v))
                        part.link("parts-list.html#item-%d" % item, "Parts list, item %d" % item, "_self")
                        draw(m, shape, v, fill)
            with doc.layer("callouts") as callouts:
                callouts.layer_name("Item numbers")
                m.char_height(30)
                for item, name, _material, _shape, _v, _fill, (bx, by), (ax, ay) in PARTS:
                    with doc.grobject("balloon-%d" % item) as balloon:
                        balloon.screentip("Item %d: %s" % (item, name))
                        balloon.region(webcgm.ellipse((bx, by), (bx + BALLOON, by), (bx, by + BALLOON)))
                        balloon.link("parts-list.html#item-%d" % item, "Parts list, item %d" % item, "_self")
                        m.line([(bx, by + (BALLOON if ay > by else -BALLOON)), (ax, ay)])
                        m.colour(Element.FILLCOLR, (255, 255, 255))
                        m.circle((bx, by), BALLOON)
                        doc.text((bx, by + 12), str(item))


def main(folder="."):
    write(os.path.join(folder, "pump-python-webcgm.cgm"), name="pump CP-80", companion=True, index=True)
    write(os.path.join(folder, "pump-python-webcgm.cgz"), name="pump CP-80", gzip=True)
    write(os.path.join(folder, "pump-python-s1000d.cgm"), profile="s1000d", name="ICN-0AB12-PUMPCP80EXP-001-01",
          companion=True, index=True)


if __name__ == "__main__":
    main(*sys.argv[1:2])
