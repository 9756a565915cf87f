// The SVG renderer (MFR_RenderSvg): each element drawn as ISO/IEC 8632-1
// defines it, as whole SVG elements, from the same metafile in clear text
// and in binary; the picture's frame (viewBox, size, background); cell arrays
// and tiles as PNG images, decoded again; application structures as groups,
// links, titles and hit areas, with every hostile string escaped and every
// unsafe link left out; the HTML page and its script's hash; the output's
// pieces, a failing write, pictures by number.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cgmreader.h"
#include "cgmwriter.h"
#include "convert.h"
#include "support/support.h"
#include "svg/svg.h"

namespace {

struct Drawn {
    int status = -1;
    std::string svg;
    std::vector<std::string> warnings;
    size_t pieces = 0, largest = 0;
};

int MFR_CALL Collect(const char *bytes, size_t n, void *user) {
    Drawn *d = static_cast<Drawn *>(user);
    d->svg.append(bytes, n);
    ++d->pieces;
    d->largest = std::max(d->largest, n);
    return 1;
}

void MFR_CALL Note(const char *message, void *user) { static_cast<Drawn *>(user)->warnings.push_back(message); }

Drawn Draw(const std::string &metafile, const MFR_SvgOptions *options = nullptr) {
    Drawn d;
    MFR_Reader *r = MFR_OpenMemory(metafile.data(), metafile.size(), nullptr);
    d.status = MFR_RenderSvg(r, options, Collect, Note, &d);
    MFR_Close(r);
    return d;
}

// A clear-text metafile of one picture.
std::string ClearText(const std::string &body, const std::string &picture = "VDCEXT 0 0 100 100;",
                      const std::string &metafile = "") {
    return "BEGMF \"t\"; MFVERSION 4; " + metafile + " BEGPIC \"p\"; " + picture + " BEGPICBODY; " + body +
           " ENDPIC; ENDMF;";
}

// The same metafile in binary, through the library's writer.
std::string Binary(const std::string &clear_text) {
    MFW_Initialize(nullptr, nullptr);
    cgmtest::MemStream out;
    MFR_Reader *r = MFR_OpenMemory(clear_text.data(), clear_text.size(), nullptr);
    std::string errors;
    const int status = cgmtool::ConvertElements(r, out.file(), MFW_ENCODING_BINARY, "case", errors);
    MFR_Close(r);
    MFW_Terminate();
    EXPECT_EQ(status, 0) << errors;
    return out.bytes();
}

// What the picture draws: the lines inside the root group.
std::string Body(const std::string &svg) {
    const std::string open = "stroke-miterlimit=\"32\">\n", close = "</g>\n</svg>";
    const size_t a = svg.find(open), b = svg.rfind(close);
    if (a == std::string::npos || b == std::string::npos || b < a) return "(no picture)";
    return svg.substr(a + open.size(), b - a - open.size());
}

std::string Joined(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines) out += l + "\n";
    return out;
}

struct Case {
    const char *name;
    const char *picture;  // picture descriptor elements beside the VDC extent
    const char *body;
    const char *svg;
    const char *warning;  // the one warning expected, or ""
};

// On a 100 x 100 extent: the nominal line width 0.1, marker size 1, dash
// unit 0.2, default character height 1, hatch spacing 1.
const Case kCases[] = {
    {"a polyline, y upwards", "", "LINE 10 10 90 90;",
     "<path d=\"M10,-10L90,-90\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n", ""},
    {"line type, absolute width, cap and join", "LINEWIDTHMODE ABS;",
     "LINETYPE 4; LINEWIDTH 2; LINECAP 3 1; LINEJOIN 4; LINE 10 10 90 10 90 90;",
     "<path d=\"M10,-10L90,-10L90,-90\" stroke=\"#000000\" stroke-width=\"2\" stroke-dasharray=\"12 6 2 6\" "
     "stroke-linecap=\"round\" stroke-linejoin=\"bevel\"/>\n",
     ""},
    {"dashes of a thin line in units of the picture", "", "LINETYPE 2; LINE 0 0 10 0;",
     "<path d=\"M0,0L10,0\" stroke=\"#000000\" stroke-width=\"0.1\" stroke-dasharray=\"1.2 0.6\"/>\n", ""},
    {"the gaps of a dashed line in the auxiliary colour when transparency is off", "",
     "TRANSPARENCY OFF; AUXCOLR 0; LINETYPE 2; LINE 0 0 10 0;",
     "<path d=\"M0,0L10,0\" stroke=\"#ffffff\" stroke-width=\"0.1\"/>\n"
     "<path d=\"M0,0L10,0\" stroke=\"#000000\" stroke-width=\"0.1\" stroke-dasharray=\"1.2 0.6\"/>\n",
     ""},
    {"disjoint lines: a point without its partner left out", "", "DISJTLINE 0 0 10 10 20 20 30 30 40 40;",
     "<path d=\"M0,0L10,-10M20,-20L30,-30\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n",
     "a disjoint polyline's last point without a partner is left out"},
    {"markers as their shapes: dot, plus, asterisk, circle, cross", "",
     "MARKERTYPE 1; MARKER 50 50; MARKERTYPE 2; MARKER 50 50; MARKERSIZE 2; MARKERTYPE 3; MARKER 20 20; "
     "MARKERSIZE 1; MARKERTYPE 4; MARKER 50 50; MARKERTYPE 5; MARKER 30 30 40 40;",
     "<path d=\"M49.9,-50a0.1,0.1 0 1 0 0.2,0a0.1,0.1 0 1 0 -0.2,0Z\" fill=\"#000000\"/>\n"
     "<path d=\"M49.5,-50h1M50,-50.5v1\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n"
     "<path d=\"M19,-20h2M20,-21v2M19.293,-20.707l1.414,1.414M19.293,-19.293l1.414,-1.414\" stroke=\"#000000\" "
     "stroke-width=\"0.1\"/>\n"
     "<path d=\"M49.5,-50a0.5,0.5 0 1 0 1,0a0.5,0.5 0 1 0 -1,0Z\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n"
     "<path d=\"M29.5,-30.5l1,1M29.5,-29.5l1,-1M39.5,-40.5l1,1M39.5,-39.5l1,-1\" stroke=\"#000000\" "
     "stroke-width=\"0.1\"/>\n",
     ""},
    {"a polygon: hollow is its boundary in the fill colour", "", "FILLCOLR 1; POLYGON 0 0 10 0 10 10;",
     "<path d=\"M0,0L10,0L10,-10Z\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n", ""},
    {"a solid polygon with its edge", "EDGEWIDTHMODE ABS;",
     "COLRTABLE 2 255 0 0; INTSTYLE SOLID; FILLCOLR 2; EDGEVIS ON; EDGEWIDTH 1; POLYGON 0 0 10 0 10 10;",
     "<path d=\"M0,0L10,0L10,-10Z\" fill=\"#ff0000\" stroke=\"#000000\" stroke-width=\"1\"/>\n", ""},
    {"an empty rectangle: only its dashed edge", "EDGEWIDTHMODE ABS;", "INTSTYLE EMPTY; EDGEVIS ON; EDGETYPE 2; RECT 0 0 10 10;",
     "<path d=\"M0,0L10,0L10,-10L0,-10Z\" stroke=\"#000000\" stroke-width=\"1\" stroke-dasharray=\"6 3\"/>\n", ""},
    {"an empty rectangle without edges draws nothing", "", "INTSTYLE EMPTY; RECT 0 0 10 10;", "", ""},
    {"a polygon set: every polygon filled, the visible edges alone drawn", "EDGEWIDTHMODE ABS;",
     "INTSTYLE SOLID; EDGEVIS ON; POLYGONSET 0 0 VIS 10 0 INVIS 10 10 CLOSEVIS 20 20 VIS 30 20 VIS 30 30 "
     "CLOSEINVIS;",
     "<path d=\"M0,0L10,0L10,-10ZM20,-20L30,-20L30,-30Z\" fill=\"#000000\"/>\n"
     "<path d=\"M0,0L10,0M10,-10L0,0M20,-20L30,-20M30,-20L30,-30\" stroke=\"#000000\" stroke-width=\"1\"/>\n",
     ""},
    {"a circle, as four quarter arcs", "", "CIRCLE 50 50 10;",
     "<path d=\"M60,-50C60,-55.523 55.523,-60 50,-60C44.477,-60 40,-55.523 40,-50C40,-44.477 44.477,-40 "
     "50,-40C55.523,-40 60,-44.477 60,-50Z\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n",
     ""},
    {"an ellipse of conjugate diameters", "", "ELLIPSE 50 50 90 50 50 70;",
     "<path d=\"M90,-50C90,-61.046 72.091,-70 50,-70C27.909,-70 10,-61.046 10,-50C10,-38.954 27.909,-30 "
     "50,-30C72.091,-30 90,-38.954 90,-50Z\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n",
     ""},
    {"a three-point arc through its middle point", "", "ARC3PT 10 50 50 90 90 50;",
     "<path d=\"M10,-50C10,-72.091 27.909,-90 50,-90C72.091,-90 90,-72.091 90,-50\" stroke=\"#000000\" "
     "stroke-width=\"0.1\"/>\n",
     ""},
    {"a closed three-point arc, pie", "", "INTSTYLE SOLID; ARC3PTCLOSE 10 50 50 10 90 50 PIE;",
     "<path d=\"M10,-50C10,-27.909 27.909,-10 50,-10C72.091,-10 90,-27.909 90,-50L50,-50Z\" fill=\"#000000\"/>\n",
     ""},
    {"a centre arc, counterclockwise", "", "ARCCTR 50 50 1 0 0 1 40;",
     "<path d=\"M90,-50C90,-72.091 72.091,-90 50,-90\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n", ""},
    {"a closed centre arc, chord", "", "INTSTYLE SOLID; ARCCTRCLOSE 50 50 1 0 0 1 40 CHORD;",
     "<path d=\"M90,-50C90,-72.091 72.091,-90 50,-90Z\" fill=\"#000000\"/>\n", ""},
    {"an elliptical arc", "", "ELLIPARC 50 50 90 50 50 70 1 0 0 1;",
     "<path d=\"M90,-50C90,-61.046 72.091,-70 50,-70\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n", ""},
    {"a closed elliptical arc, pie", "", "INTSTYLE SOLID; ELLIPARCCLOSE 50 50 90 50 50 70 1 0 -1 0 PIE;",
     "<path d=\"M90,-50C90,-61.046 72.091,-70 50,-70C27.909,-70 10,-61.046 10,-50L50,-50Z\" fill=\"#000000\"/>\n",
     ""},
    {"a continuous polybezier", "", "POLYBEZIER 2 0 0 10 10 20 10 30 0 40 -10 50 -10 60 0;",
     "<path d=\"M0,0C10,-10 20,-10 30,0C40,10 50,10 60,0\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n", ""},
    {"a discontinuous polybezier", "", "POLYBEZIER 1 0 0 10 10 20 10 30 0 40 0 50 10 60 10 70 0;",
     "<path d=\"M0,0C10,-10 20,-10 30,0M40,0C50,-10 60,-10 70,0\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n", ""},
    {"a parabolic arc as a quadratic curve", "", "PARABARC 50 90 10 50 90 50;",
     "<path d=\"M10,-50Q50,-90 90,-50\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n", ""},
    {"a closed figure: its pieces one outline", "", "BEGFIGURE; LINE 0 0 10 0 10 10; ARCCTR 5 10 1 0 -1 0 5; ENDFIGURE;",
     "<path d=\"M0,0L10,0L10,-10L10,-10C10,-12.761 7.761,-15 5,-15C2.239,-15 0,-12.761 0,-10Z\" "
     "stroke=\"#000000\" stroke-width=\"0.1\"/>\n",
     ""},
    {"a segment and a moved copy of it", "", "BEGSEG 7; LINE 0 0 10 0; ENDSEG; COPYSEG 7 1 0 0 1 5 5 NO;",
     "<g id=\"cgmsvg-s7\">\n<path d=\"M0,0L10,0\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n</g>\n"
     "<use xlink:href=\"#cgmsvg-s7\" transform=\"matrix(1 0 0 1 5 -5)\"/>\n",
     ""},
    {"text: its height is the capitals' (font size 1000/718 of it)", "", "CHARHEIGHT 10; TEXT 50 50 FINAL \"Hi\";",
     "<text class=\"cgmsvg-t0\" font-size=\"13.928\" fill=\"#000000\" x=\"50\" y=\"-50\">Hi</text>\n", ""},
    {"text aligned centre and cap: the baseline a height below", "",
     "CHARHEIGHT 10; TEXTALIGN CTR CAP 0 0; TEXT 50 50 FINAL \"Hi\";",
     "<text class=\"cgmsvg-t0\" font-size=\"13.928\" fill=\"#000000\" text-anchor=\"middle\" x=\"50\" "
     "y=\"-40\">Hi</text>\n",
     ""},
    {"text turned by its orientation, aligned right and half", "",
     "CHARHEIGHT 10; TEXTALIGN RIGHT HALF 0 0; CHARORI -1 0 0 1; TEXT 50 50 FINAL \"Hi\";",
     "<text transform=\"matrix(0 -1 1 0 50 -50)\" class=\"cgmsvg-t0\" font-size=\"13.928\" fill=\"#000000\" "
     "text-anchor=\"end\" x=\"0\" y=\"5\">Hi</text>\n",
     ""},
    {"text aligned continuously: from the faces' widths and lines", "",
     "CHARHEIGHT 10; TEXTALIGN CONTHORIZ CONTVERT 0.5 0.5; TEXT 50 50 FINAL \"Hi\";",
     "<text class=\"cgmsvg-t0\" font-size=\"13.928\" fill=\"#000000\" x=\"43.426\" y=\"-46.442\">Hi</text>\n", ""},
    {"text to the left: each character placed, the first at the right", "",
     "CHARHEIGHT 10; TEXTPATH LEFT; TEXT 50 50 FINAL \"Hi\";",
     "<text class=\"cgmsvg-t0\" font-size=\"13.928\" fill=\"#000000\"><tspan x=\"39.944 36.852\" "
     "y=\"-50 -50\">Hi</tspan></text>\n",
     ""},
    {"text upwards: characters stacked from the baseline", "",
     "CHARHEIGHT 10; TEXTPATH UP; TEXT 50 50 FINAL \"Hi\";",
     "<text class=\"cgmsvg-t0\" font-size=\"13.928\" fill=\"#000000\" text-anchor=\"middle\"><tspan x=\"50 50\" "
     "y=\"-50 -62.883\">Hi</tspan></text>\n",
     ""},
    {"text downwards: the first character's top at the point", "",
     "CHARHEIGHT 10; TEXTPATH DOWN; TEXT 50 50 FINAL \"Hi\";",
     "<text class=\"cgmsvg-t0\" font-size=\"13.928\" fill=\"#000000\" text-anchor=\"middle\"><tspan x=\"50 50\" "
     "y=\"-40 -27.117\">Hi</tspan></text>\n",
     ""},
    {"appended text keeps each piece's attributes", "",
     "COLRTABLE 3 0 255 0; CHARHEIGHT 10; TEXT 50 50 NOTFINAL \"Hi\"; TEXTCOLR 3; CHARHEIGHT 5; "
     "APNDTEXT FINAL \" there\";",
     "<text class=\"cgmsvg-t0\" font-size=\"13.928\" fill=\"#000000\" x=\"50\" y=\"-50\">Hi<tspan "
     "class=\"cgmsvg-t0\" font-size=\"6.964\" fill=\"#00ff00\"> there</tspan></text>\n",
     ""},
    {"expansion and spacing; markup and controls in a string as text", "",
     "CHAREXPAN 2; CHARSPACE 0.5; TEXT 50 50 FINAL \"a<b&'\"\"c\"\"]]>\n\t\";",
     "<text transform=\"matrix(2 0 0 1 50 -50)\" class=\"cgmsvg-t0\" font-size=\"1.393\" fill=\"#000000\" "
     "x=\"0\" y=\"0\" letter-spacing=\"0.25\">a&lt;b&amp;&#39;&quot;c&quot;]]&gt;\xe2\x90\x8a\xe2\x90\x89</text>\n",
     ""},
    {"restricted text squeezed into its box", "",
     "CHARHEIGHT 10; RESTRTEXT 8 10 50 50 FINAL \"Hello\";",
     "<text class=\"cgmsvg-t0\" font-size=\"13.928\" fill=\"#000000\" x=\"50\" y=\"-50\" textLength=\"8\" "
     "lengthAdjust=\"spacingAndGlyphs\">Hello</text>\n",
     ""},
    {"restricted text, boxed-cap: its capitals the box's height, its length the box's", "",
     "RESTRTEXTTYPE 2; CHARHEIGHT 10; RESTRTEXT 40 5 50 50 FINAL \"Hello\";",
     "<text class=\"cgmsvg-t0\" font-size=\"6.964\" fill=\"#000000\" x=\"50\" y=\"-50\" textLength=\"40\" "
     "lengthAdjust=\"spacingAndGlyphs\">Hello</text>\n",
     ""},
    {"a clip rectangle: a clip path and a group, closed when clipping ends", "",
     "CLIPRECT 10 10 50 50; LINE 0 0 1 1; LINE 1 1 2 2; CLIP OFF; LINE 2 2 3 3;",
     "<clipPath id=\"cgmsvg-c1\"><rect x=\"10\" y=\"-50\" width=\"40\" height=\"40\"/></clipPath>\n"
     "<g clip-path=\"url(#cgmsvg-c1)\">\n"
     "<path d=\"M0,0L1,-1\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n"
     "<path d=\"M1,-1L2,-2\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n"
     "</g>\n"
     "<path d=\"M2,-2L3,-3\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n",
     ""},
    {"a hatch as a pattern, over the auxiliary colour when transparency is off", "",
     "INTSTYLE HATCH; HATCHINDEX 6; TRANSPARENCY OFF; AUXCOLR 0; RECT 0 0 10 10;",
     "<defs><pattern id=\"cgmsvg-f1\" patternUnits=\"userSpaceOnUse\" width=\"1\" height=\"1\" "
     "patternTransform=\"translate(0 0) rotate(-45)\"><rect width=\"1\" height=\"1\" fill=\"#ffffff\"/>"
     "<path d=\"M0,0.5H1M0.5,0V1\" stroke=\"#000000\" stroke-width=\"0.1\"/></pattern></defs>\n"
     "<path d=\"M0,0L10,0L10,-10L0,-10Z\" fill=\"url(#cgmsvg-f1)\"/>\n",
     ""},
    {"a colour index not in the table", "", "LINECOLR 9; LINE 0 0 1 1;",
     "<path d=\"M0,0L1,-1\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n",
     "colour indices not in the colour table (9): 1 is drawn black, 2 to 7 red, green, blue, yellow, cyan, "
     "magenta, the others black"},
    {"a generalized drawing primitive is named, not drawn", "", "GDP 3 0 0 1 1 \"x\";", "",
     "GENERALIZED DRAWING PRIMITIVE 3 is not drawn"},
};

TEST(SvgRenderer, DrawsEachElementAsTheStandardDefinesInBothEncodings) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string text = ClearText(c.body, std::string("VDCEXT 0 0 100 100; ") + c.picture);
        const Drawn t = Draw(text);
        EXPECT_EQ(t.status, MFR_SVG_OK);
        EXPECT_EQ(Body(t.svg), c.svg);
        EXPECT_EQ(Joined(t.warnings), *c.warning ? std::string(c.warning) + "\n" : "");
        // The binary file the writer makes of the same elements draws the same.
        const bool text_only = std::strstr(c.body, "LINECAP") || std::strstr(c.body, "LINEJOIN") ||
                               std::strstr(c.body, "RESTRTEXTTYPE") ||
                               std::strstr(c.body, "BEGSEG") || std::strstr(c.body, "BEGFIGURE") ||
                               std::strstr(c.body, "PARABARC") || std::strstr(c.body, "GDP");
        if (!text_only) {
            const Drawn b = Draw(Binary(text));
            EXPECT_EQ(b.status, MFR_SVG_OK);
            EXPECT_EQ(Body(b.svg), c.svg) << "binary";
        }
    }
}

// The frame: the VDC extent is the viewBox, turned when it runs backwards;
// metric pictures are sized in millimetres; the background fills it.
TEST(SvgRenderer, MapsTheVdcExtentAndScalingModeToTheViewBoxAndSize) {
    struct Frame {
        const char *picture;
        const char *metafile;
        MFR_SvgOptions options;
        const char *svg;       // the root element's attributes after xmlns
        const char *line;      // LINE 10 10 20 20
        const char *background;
    };
    const Frame kFrames[] = {
        {"VDCEXT 0 0 1600 900;", "", {0, 0, 0}, "version=\"1.1\" width=\"800\" height=\"450\" viewBox=\"0 -900 1600 900\"",
         "M10,-10L20,-20", "#ffffff"},
        {"VDCEXT 0 0 1600 900;", "", {0, 0, 1200}, "version=\"1.1\" width=\"1200\" height=\"675\" viewBox=\"0 -900 1600 900\"",
         "M10,-10L20,-20", "#ffffff"},
        {"VDCEXT 0 100 200 0; SCALEMODE METRIC 0.5; BACKCOLR 255 0 0;", "", {0, 0, 0},
         "version=\"1.1\" width=\"100mm\" height=\"50mm\" viewBox=\"0 0 200 100\"", "M10,10L20,20", "#ff0000"},
        {"VDCEXT 100 0 0 100;", "", {0, 0, 0}, "version=\"1.1\" width=\"800\" height=\"800\" viewBox=\"-100 -100 100 100\"",
         "M-10,-10L-20,-20", "#ffffff"},
        {"", "", {0, 0, 0}, "version=\"1.1\" width=\"800\" height=\"800\" viewBox=\"0 -32767 32767 32767\"",
         "M10,-10L20,-20", "#ffffff"},
        {"COLRMODE DIRECT; VDCEXT 0 0 100 100; BACKCOLR 0 0 100;", "COLRVALUEEXT 0 0 0 100 100 100;", {0, 0, 0},
         "version=\"1.1\" width=\"800\" height=\"800\" viewBox=\"0 -100 100 100\"", "M10,-10L20,-20", "#0000ff"},
    };
    for (const Frame &f : kFrames) {
        SCOPED_TRACE(f.picture);
        const Drawn d = Draw(ClearText("LINE 10 10 20 20;", f.picture, f.metafile), &f.options);
        EXPECT_EQ(d.status, MFR_SVG_OK);
        EXPECT_NE(d.svg.find(std::string(f.svg) + " preserveAspectRatio=\"xMidYMid meet\""), std::string::npos) << d.svg;
        EXPECT_NE(d.svg.find(std::string("<path d=\"") + f.line + "\""), std::string::npos) << d.svg;
        EXPECT_NE(d.svg.find(std::string("fill=\"") + f.background + "\"/>\n<g fill=\"none\""), std::string::npos) << d.svg;
    }
}

// Widths in each width mode, as VDC lengths on a 200 x 100 extent
// drawn 800 pixels wide.
TEST(SvgRenderer, DrawsWidthsInEveryWidthMode) {
    struct Mode {
        const char *picture;
        const char *width;
    };
    const Mode kModes[] = {
        {"LINEWIDTHMODE ABS;", "0.5"},                        // VDC
        {"LINEWIDTHMODE SCALED;", "0.1"},                     // 0.5 of the nominal 1/1000 of 200
        {"LINEWIDTHMODE FRACTIONAL;", "100"},                 // of the extent's width
        {"LINEWIDTHMODE MM;", "0.472"},                       // 0.5 mm at 4 pixels a VDC
        {"SCALEMODE METRIC 2; LINEWIDTHMODE MM;", "0.25"},    // 0.5 mm at 2 mm a VDC
    };
    for (const Mode &m : kModes) {
        SCOPED_TRACE(m.picture);
        const Drawn d = Draw(ClearText("LINEWIDTH 0.5; LINE 0 0 10 10;", std::string("VDCEXT 0 0 200 100; ") + m.picture,
                                       "VDCTYPE REAL;"));
        EXPECT_EQ(d.status, MFR_SVG_OK);
        EXPECT_EQ(Body(d.svg), std::string("<path d=\"M0,0L10,-10\" stroke=\"#000000\" stroke-width=\"") + m.width + "\"/>\n");
    }
}

// ---------------------------------------------------------------------------
// Images: the PNG of an <image>, read back (stored deflate blocks, as the
// renderer writes them).

struct Png {
    uint32_t width = 0, height = 0;
    int type = -1;
    std::vector<uint8_t> palette, alpha, pixels;  // pixels: the rows without their filter octets
};

std::string Unbase64(const std::string &text) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const char *at = std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", c);
        if (!at || c == '\0') continue;
        acc = acc << 6 | static_cast<uint32_t>(at - "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>(acc >> bits));
        }
    }
    return out;
}

uint32_t Be32(const std::string &s, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 | static_cast<uint8_t>(s[at + 3]);
}

// The PNG of the n-th data URI of the SVG.
Png ImageOf(const std::string &svg, int n = 0) {
    size_t at = 0;
    for (int k = 0; k <= n; ++k) {
        at = svg.find("data:image/png;base64,", at);
        if (at == std::string::npos) return {};
        at += 22;
    }
    const std::string bytes = Unbase64(svg.substr(at, svg.find('"', at) - at));
    Png png;
    std::string zlib;
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    for (size_t p = 8; p + 12 <= bytes.size();) {
        const uint32_t length = Be32(bytes, p);
        const std::string type = bytes.substr(p + 4, 4), data = bytes.substr(p + 8, length);
        if (type == "IHDR") {
            png.width = Be32(data, 0);
            png.height = Be32(data, 4);
            png.type = static_cast<uint8_t>(data[9]);
        } else if (type == "PLTE") {
            png.palette.assign(data.begin(), data.end());
        } else if (type == "tRNS") {
            png.alpha.assign(data.begin(), data.end());
        } else if (type == "IDAT") {
            zlib += data;
        }
        p += 12 + length;
    }
    // zlib: 2 octets, then stored blocks (BFINAL/BTYPE, LEN, NLEN, data).
    std::string raw;
    for (size_t p = 2; p + 5 <= zlib.size();) {
        const bool final = zlib[p] & 1;
        EXPECT_EQ(zlib[p] & 6, 0) << "a stored block";
        const size_t len = static_cast<uint8_t>(zlib[p + 1]) | static_cast<size_t>(static_cast<uint8_t>(zlib[p + 2])) << 8;
        raw += zlib.substr(p + 5, len);
        p += 5 + len;
        if (final) break;
    }
    const size_t bpp = png.type == 2 ? 3 : png.type == 6 ? 4 : 1;
    const size_t row = png.width * bpp;
    for (uint32_t y = 0; y < png.height && (y + 1) * (row + 1) <= raw.size(); ++y) {
        EXPECT_EQ(raw[y * (row + 1)], 0) << "filter none";
        png.pixels.insert(png.pixels.end(), raw.begin() + static_cast<long>(y * (row + 1) + 1),
                          raw.begin() + static_cast<long>((y + 1) * (row + 1)));
    }
    return png;
}

TEST(SvgRenderer, DrawsCellArraysAsImagesOneCellAPixel) {
    // 3 x 2 indexed cells: the first row from P towards R, the rows towards Q.
    const std::string indexed = ClearText(
        "COLRTABLE 0 255 255 255 0 0 0 255 0 0 0 255 0; CELLARRAY 0 0 30 20 30 0 3 2 0 0 1 2 3 2 1;");
    for (const std::string &file : {indexed, Binary(indexed)}) {
        const Drawn d = Draw(file);
        EXPECT_NE(d.svg.find("<image x=\"0\" y=\"0\" width=\"1\" height=\"1\" preserveAspectRatio=\"none\" "
                             "transform=\"matrix(30 0 0 -20 0 0)\" image-rendering=\"optimizeSpeed\" "
                             "style=\"image-rendering:pixelated\" xlink:href=\"data:image/png;base64,"),
                  std::string::npos)
            << d.svg;
        const Png png = ImageOf(d.svg);
        EXPECT_EQ(png.type, 3);
        EXPECT_EQ(png.width, 3u);
        EXPECT_EQ(png.height, 2u);
        EXPECT_EQ(png.pixels, (std::vector<uint8_t>{0, 1, 2, 3, 2, 1}));
        ASSERT_GE(png.palette.size(), 12u);
        EXPECT_EQ(std::vector<uint8_t>(png.palette.begin() + 6, png.palette.begin() + 12),
                  (std::vector<uint8_t>{255, 0, 0, 0, 255, 0}));
        EXPECT_TRUE(d.warnings.empty()) << Joined(d.warnings);
    }
    // Direct colours, and the transparent cell colour clear.
    const std::string direct = ClearText("TRANSPCELLCOLR ON 0 0 255; CELLARRAY 0 0 20 10 20 0 2 1 0 255 0 0 0 0 255;",
                                         "COLRMODE DIRECT; VDCEXT 0 0 100 100;");
    const Png png = ImageOf(Draw(direct).svg);
    EXPECT_EQ(png.type, 6);
    EXPECT_EQ(png.pixels, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 0}));
    // An indexed transparent cell colour: its palette entry clear.
    const Png clear = ImageOf(Draw(ClearText("TRANSPCELLCOLR ON 1; CELLARRAY 0 0 20 10 20 0 2 1 0 0 1;")).svg);
    EXPECT_EQ(clear.alpha, (std::vector<uint8_t>{255, 0}));
}

// A file is hostile: cells it declares but does not hold, or more than a
// picture can take, are not drawn (the SVG stays the size of the file's
// content); the reader's fuzz corpus draws, in both encodings and as a page.
TEST(SvgRenderer, DrawsNoImageLargerThanTheFileHolds) {
    const Drawn missing = Draw(ClearText("CELLARRAY 0 0 100 100 100 0 10000 10000 0 1 2 3 4;"));
    EXPECT_EQ(Body(missing.svg), "");
    EXPECT_EQ(Joined(missing.warnings), "a cell array or tile whose data is shorter than its cells is not drawn\n");
    const Drawn huge = Draw(ClearText("CELLARRAY 0 0 100 100 100 0 20000 20000 0 1 2 3 4;"));
    EXPECT_EQ(Body(huge.svg), "");
    EXPECT_EQ(Joined(huge.warnings), "images past 2^27 cells, or past 2^28 in a picture, are not drawn\n");
    for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(CGMW_SOURCE_DIR) / "fuzz" /
                                                                 "reader-corpus")) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (int html : {0, 1}) {
            MFR_SvgOptions options{};
            options.html = html;
            const Drawn d = Draw(data, &options);
            if (d.status == MFR_SVG_OK || d.status == MFR_SVG_FAULTS) {
                // Whole, and no larger than what the file holds accounts for.
                const std::string end = html ? "</html>\n" : "</svg>\n";
                ASSERT_GE(d.svg.size(), end.size());
                EXPECT_EQ(d.svg.substr(d.svg.size() - end.size()), end);
                EXPECT_LT(d.svg.size(), 64 * data.size() + 65536);
            }
        }
    }
}

TEST(SvgRenderer, DrawsTilesAsImagesInPathOrder) {
    // Two 8 x 2 bitonal bitmap tiles along +x, rows going down.
    const std::string bitmap = std::string("\xF0\x0F\xAA\x55", 4);
    // A PNG tile's data goes into the SVG as it stands.
    const std::string png = "\x89PNG\r\n\x1a\n";
    BeginTileArrayRecord array = {0.0, {{0}, {100}}, 0, 1, 2, 1, 8, 2, 1.0, 1.0, 0, 0, 16, 2};
    MFW_Initialize(nullptr, nullptr);
    cgmtest::MemStream out;
    const int h = MFW_CreateRemoteCgmFile(out.file(), MFW_ENCODING_BINARY);
    ASSERT_EQ(MFW_SetActiveHandle(h), 0);
    CgmString name = cgmtest::S("t");
    VdcPoint extent[2] = {cgmtest::P(0, 0), cgmtest::P(100, 100)};
    ColourValue black = {0, 1, 0, 0}, white = {0, 0, 0, 0};
    SdrMember none = {6, 0, 0, nullptr};
    BitonalTileRecord tile = {0, 5, 0, white, black, &none, 4, reinterpret_cast<const unsigned char *>(bitmap.data())};
    // The writer takes compression types up to 8: the tile is written as run
    // length (6) and made a PNG tile (9) in the bytes.
    TileRecord png_tile = {0, 6, 0, 8, &none, static_cast<int>(png.size()), reinterpret_cast<const unsigned char *>(png.data())};
    EXPECT_EQ(MFW_String(MFW_EL_BEGMF, &name) | MFW_Integer(MFW_EL_MFVERSION, 3) | MFW_String(MFW_EL_BEGPIC, &name) |
                  MFW_Rect(MFW_EL_VDCEXT, extent) | MFW_Term(MFW_EL_BEGPICBODY) | MFW_BeginTileArray(&array) |
                  MFW_BitonalTile(&tile) | MFW_Tile(&png_tile) | MFW_Term(MFW_EL_ENDTILEARRAY) |
                  MFW_Term(MFW_EL_ENDPIC) | MFW_Term(MFW_EL_ENDMF),
              0);
    MFW_CloseCgmFile(h);
    MFW_Terminate();
    std::string bytes = out.bytes();
    size_t at = bytes.size();
    for (size_t k = 0; k + 3 < bytes.size(); k += 2)
        if (static_cast<uint8_t>(bytes[k]) == 0x43 && (static_cast<uint8_t>(bytes[k + 1]) & 0xE0) == 0xA0) at = k;
    ASSERT_LT(at, bytes.size()) << "a TILE element";
    bytes[at + 3] = 9;
    const Drawn d = Draw(bytes);
    // The first tile at (0, 100), 8 across and 2 down.
    EXPECT_NE(d.svg.find("transform=\"matrix(8 0 0 2 0 -100)\" image-rendering=\"optimizeSpeed\" "
                         "style=\"image-rendering:pixelated\" xlink:href=\"data:image/png;base64,"),
              std::string::npos)
        << d.svg;
    const Png first = ImageOf(d.svg);
    EXPECT_EQ(first.width, 8u);
    EXPECT_EQ(first.height, 2u);
    std::vector<uint8_t> expected;
    for (int k = 0; k < 16; ++k) {
        const bool on = (static_cast<uint8_t>(bitmap[static_cast<size_t>(k / 8)]) >> (7 - k % 8)) & 1;
        for (int c = 0; c < 3; ++c) expected.push_back(on ? 0 : 255);
    }
    EXPECT_EQ(first.pixels, expected);
    // The second, after it along the path, embedded as it stands.
    EXPECT_NE(d.svg.find("transform=\"matrix(8 0 0 2 8 -100)\" xlink:href=\"data:image/png;base64,iVBORw0KGgo=\""),
              std::string::npos)
        << d.svg;
}

// ---------------------------------------------------------------------------
// Application structures

TEST(SvgRenderer, DrawsApplicationStructuresAsGroupsLinksTipsAndHitAreas) {
    const std::string file = ClearText(
        "BEGAPS \"layer-1\" \"layer\" STLIST; APSATTR \"layername\" \"14 1 \"\"Pipes\"\"\"; BEGAPSBODY;"
        " BEGAPS \"valve\" \"grobject\" STLIST;"
        "  APSATTR \"linkuri\" \"14 3 \"\"parts.html#valve\"\" \"\"Valve\"\" \"\"_blank\"\"\";"
        "  APSATTR \"screentip\" \"14 1 \"\"Valve V-12\"\"\";"
        "  APSATTR \"region\" \"5 1 1 16 4 0 0 10 10\"; BEGAPSBODY; RECT 0 0 10 10; ENDAPS;"
        " BEGAPS \"note\" \"grobject\" STLIST; APSATTR \"name\" \"14 1 \"\"n\"\"\";"
        "  APSATTR \"visibility\" \"14 1 \"\"off\"\"\"; BEGAPSBODY; RECT 20 20 30 30; ENDAPS;"
        "ENDAPS;");
    const char *expected =
        "<g id=\"layer-1\" class=\"cgm-layer\" cgm:type=\"layer\" cgm:layername=\"Pipes\">\n"
        "<g id=\"valve\" class=\"cgm-aps cgm-pick\" cgm:type=\"grobject\" pointer-events=\"none\">\n"
        "<title>Valve V-12</title>\n"
        "<a xlink:href=\"parts.html#valve\" xlink:title=\"Valve\" target=\"_blank\">\n"
        "<path class=\"cgm-region\" d=\"M0,0L10,0L10,-10L0,-10Z\" fill=\"none\" stroke=\"none\" "
        "pointer-events=\"fill\"/>\n"
        "<path d=\"M0,0L10,0L10,-10L0,-10Z\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n"
        "</a>\n</g>\n"
        "<g id=\"note\" class=\"cgm-aps\" cgm:type=\"grobject\" cgm:name=\"n\" visibility=\"hidden\">\n"
        "<path d=\"M20,-20L30,-20L30,-30L20,-30Z\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n"
        "</g>\n</g>\n";
    for (const std::string &f : {file, Binary(file)}) {
        const Drawn d = Draw(f);
        EXPECT_EQ(d.status, MFR_SVG_OK);
        EXPECT_EQ(Body(d.svg), expected);
    }
}

// Strings from the file are text wherever they land, and links keep only
// the safe schemes: the hostile ones are left out and named.
TEST(SvgRenderer, EscapesHostileStringsAndLeavesOutUnsafeLinks) {
    struct Link {
        std::string uri;
        const char *kept;  // the href written, or null: left out
    };
    const Link kLinks[] = {
        {"https://example.invalid/a?b=1&c=2", "https://example.invalid/a?b=1&amp;c=2"},
        {"HTTP://example.invalid/", "HTTP://example.invalid/"},
        {"mailto:someone@example.invalid", "mailto:someone@example.invalid"},
        {"manual/page 2.html#fig", "manual/page%202.html#fig"},
        {"#valve", "#valve"},
        {"//example.invalid/x", "//example.invalid/x"},
        {"  https://example.invalid/  ", "https://example.invalid/"},
        {"javascript:alert(1)", nullptr},
        {"JaVaScRiPt:alert(1)", nullptr},
        {" \x01javascript:alert(1)", nullptr},
        {"java\tscript:alert(1)", nullptr},
        {"java\nscript:alert(1)", nullptr},
        {"data:text/html,<script>alert(1)</script>", nullptr},
        {"vbscript:msgbox", nullptr},
        {"file:///etc/passwd", nullptr},
        {"\"><script>alert(1)</script>", "&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
    };
    for (const Link &l : kLinks) {
        SCOPED_TRACE(cgmtest::Hex(l.uri));
        std::string safe;
        EXPECT_EQ(mfr::svg::SafeLink(l.uri, safe), l.kept != nullptr);
        std::string quoted;
        for (char c : l.uri) quoted += c == '"' ? std::string("\"\"\"\"") : std::string(1, c);
        const Drawn d = Draw(ClearText("BEGAPS \"o\" \"grobject\" STLIST; APSATTR \"linkuri\" \"14 3 \"\"" + quoted +
                                       "\"\" \"\"\"\" \"\"\"\"\"; BEGAPSBODY; RECT 0 0 1 1; ENDAPS;"));
        if (l.kept) {
            EXPECT_NE(d.svg.find(std::string("<a xlink:href=\"") + l.kept + "\">"), std::string::npos) << d.svg;
        } else {
            EXPECT_EQ(d.svg.find("<a "), std::string::npos) << d.svg;
            ASSERT_EQ(d.warnings.size(), 1u);
            EXPECT_NE(d.warnings[0].find("is left out: only http, https, mailto"), std::string::npos);
        }
    }
    // Markup, quotes and controls in an id, a tip, a name and a text.
    const std::string hostile = "\"'><script>alert(1)</script>&amp;\x01\x7F";
    std::string quoted, doubled;
    for (char c : hostile) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        doubled += c == '"' ? std::string("\"\"\"\"") : std::string(1, c);
    }
    const Drawn d = Draw(ClearText("BEGAPS \"" + quoted + "\" \"grobject\" STLIST; APSATTR \"screentip\" \"14 1 \"\"" +
                                   doubled + "\"\"\"; APSATTR \"name\" \"14 1 \"\"" + doubled +
                                   "\"\"\"; BEGAPSBODY; TEXT 0 0 FINAL \"" + quoted + "\"; ENDAPS;"));
    const std::string shown = "&quot;&#39;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;amp;\xe2\x90\x81\xe2\x90\xa1";
    EXPECT_NE(d.svg.find("<g id=\"" + shown + "\" class=\"cgm-aps cgm-tip\" cgm:type=\"grobject\" cgm:name=\"" + shown + "\""),
              std::string::npos)
        << d.svg;
    EXPECT_NE(d.svg.find("<title>" + shown + "</title>"), std::string::npos);
    EXPECT_NE(d.svg.find("x=\"0\" y=\"0\">" + shown + "</text>"), std::string::npos);
    EXPECT_EQ(d.svg.find("<script"), std::string::npos);
    // The renderer's own ids stay its own.
    const Drawn own = Draw(ClearText("BEGAPS \"cgmsvg-tip\" \"grobject\" STLIST; BEGAPSBODY; ENDAPS;"));
    EXPECT_NE(own.svg.find("<g id=\"aps-cgmsvg-tip\""), std::string::npos);
}

// The page: the policy names the hash of the one script it runs, and lets
// nothing load; the picture is inline.
TEST(SvgRenderer, HtmlPageRunsOnlyItsOwnScript) {
    EXPECT_EQ(mfr::svg::Sha256Base64("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    EXPECT_EQ(mfr::svg::Sha256Base64(""), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
    MFR_SvgOptions options{};
    options.html = 1;
    const Drawn d = Draw(ClearText("LINE 0 0 1 1;"), &options);
    EXPECT_EQ(d.status, MFR_SVG_OK);
    const size_t open = d.svg.find("<script>"), close = d.svg.find("</script>");
    ASSERT_NE(open, std::string::npos);
    const std::string script = d.svg.substr(open + 8, close - open - 8);
    EXPECT_NE(d.svg.find("content=\"default-src 'none'; img-src data:; style-src 'unsafe-inline'; script-src 'sha256-" +
                         mfr::svg::Sha256Base64(script) + "'; base-uri 'none'; form-action 'none'\""),
              std::string::npos);
    EXPECT_EQ(d.svg.find("<script", close), std::string::npos);
    EXPECT_EQ(d.svg.compare(0, 15, "<!DOCTYPE html>"), 0);
    EXPECT_NE(d.svg.find("<div id=\"cgmsvg-picture\">\n<svg "), std::string::npos);
    EXPECT_EQ(d.svg.find("<?xml"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Strings and numbers

TEST(SvgRenderer, DecodesStringsByTheirCharacterSet) {
    struct Decoded {
        std::string bytes;
        mfr::svg::Charset charset;
        const char *utf8;
    };
    const Decoded kStrings[] = {
        {"caf\xE9 \xB0", mfr::svg::Charset::kLatin1, "caf\xC3\xA9 \xC2\xB0"},
        {"\x93quoted\x94 \x80", mfr::svg::Charset::kLatin1, "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC"},
        {"\x81", mfr::svg::Charset::kLatin1, "\xEF\xBF\xBD"},
        {std::string("a\x00z\x1B", 4), mfr::svg::Charset::kLatin1, "a\xE2\x90\x80z\xE2\x90\x9B"},
        {"\xC3\xA9\xE2\x82\xAC", mfr::svg::Charset::kUtf8, "\xC3\xA9\xE2\x82\xAC"},
        {"\xC3(\xED\xA0\x80\xC0\xAF", mfr::svg::Charset::kUtf8, "\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("\x00\xE9\xD8\x3D\xDE\x00", 6), mfr::svg::Charset::kUtf16, "\xC3\xA9\xF0\x9F\x98\x80"},
    };
    for (const Decoded &s : kStrings) {
        SCOPED_TRACE(cgmtest::Hex(s.bytes));
        std::string out;
        mfr::svg::AppendUtf8(out, s.bytes.data(), s.bytes.size(), s.charset);
        EXPECT_EQ(out, s.utf8);
    }
    // UTF-8 declared by CHARACTER SET LIST (complete code, ESC 2/5 2/15 4/9).
    const Drawn d = Draw(ClearText("TEXT 0 0 FINAL \"\xC3\xA9\";", "VDCEXT 0 0 100 100;",
                                   "CHARSETLIST COMPLETECODE \"%/I\";"));
    EXPECT_NE(d.svg.find(">\xC3\xA9</text>"), std::string::npos) << d.svg;
    // The Symbol font's letters as the Greek ones they stand for.
    const Drawn greek = Draw(ClearText("TEXTFONTINDEX 2; TEXT 0 0 FINAL \"abp\";", "VDCEXT 0 0 100 100;",
                                       "FONTLIST \"Helvetica\" \"Symbol\";"));
    EXPECT_NE(greek.svg.find(">\xCE\xB1\xCE\xB2\xCF\x80</text>"), std::string::npos) << greek.svg;
}

TEST(SvgRenderer, WritesNumbersShortest) {
    struct Number {
        double value;
        int decimals;
        const char *text;
    };
    const Number kNumbers[] = {{12, 2, "12"},       {12.5, 2, "12.5"}, {-0.25, 3, "-0.25"}, {0.0004, 3, "0"},
                               {-0.0004, 3, "0"},   {1e20, 2, "1e+20"}, {2.675, 2, "2.68"}, {-1600, 0, "-1600"},
                               {0.123456789, 9, "0.123456789"}};
    for (const Number &n : kNumbers) {
        std::string text;
        mfr::svg::Out out([](const char *b, size_t k, void *u) -> int {
            static_cast<std::string *>(u)->append(b, k);
            return 1;
        }, &text);
        out.Num(n.value, n.decimals);
        out.Flush();
        EXPECT_EQ(text, n.text) << n.value;
    }
}

// ---------------------------------------------------------------------------
// The output

TEST(SvgRenderer, StreamsItsOutputAndReportsWhatStoppedIt) {
    // Many elements: the output comes in pieces of at most 64 KiB.
    std::string body;
    for (int k = 0; k < 20000; ++k) body += "LINE 0 0 " + std::to_string(k % 100) + " 50;";
    const Drawn d = Draw(ClearText(body));
    EXPECT_EQ(d.status, MFR_SVG_OK);
    EXPECT_GT(d.pieces, 10u);
    EXPECT_LE(d.largest, 65536u);
    // A write function that fails: the rendering stops and says so.
    int calls = 0;
    MFR_Reader *r = MFR_OpenMemory(ClearText(body).data(), ClearText(body).size(), nullptr);
    const std::string again = ClearText(body);
    MFR_Close(r);
    r = MFR_OpenMemory(again.data(), again.size(), nullptr);
    EXPECT_EQ(MFR_RenderSvg(r, nullptr, [](const char *, size_t, void *u) -> int { return ++*static_cast<int *>(u) < 3; },
                            nullptr, &calls),
              MFR_SVG_WRITE_FAILED);
    EXPECT_EQ(calls, 3);
    MFR_Close(r);
    // No picture, no reader, no write function.
    EXPECT_EQ(Draw("BEGMF \"t\"; ENDMF;").status, MFR_SVG_NO_PICTURE);
    EXPECT_TRUE(Draw("BEGMF \"t\"; ENDMF;").svg.empty());
    EXPECT_EQ(MFR_RenderSvg(nullptr, nullptr, Collect, nullptr, nullptr), MFR_SVG_BAD_ARGUMENT);
    r = MFR_OpenMemory(again.data(), again.size(), nullptr);
    EXPECT_EQ(MFR_RenderSvg(r, nullptr, nullptr, nullptr, nullptr), MFR_SVG_BAD_ARGUMENT);
    MFR_Close(r);
}

TEST(SvgRenderer, DrawsThePictureAskedForAndSaysWhenMoreFollow) {
    const std::string file = "BEGMF \"t\"; MFVERSION 1; BEGPIC \"one\"; BEGPICBODY; LINE 1 1 2 2; ENDPIC;"
                             " BEGPIC \"two\"; BEGPICBODY; LINE 3 3 4 4; ENDPIC; BEGPIC \"three\"; BEGPICBODY; ENDPIC;"
                             " ENDMF;";
    MFR_SvgOptions second{};
    second.picture = 2;
    const Drawn d = Draw(file, &second);
    EXPECT_EQ(d.status, MFR_SVG_OK);
    EXPECT_NE(d.svg.find("<title>two</title>"), std::string::npos);
    EXPECT_EQ(Body(d.svg), "<path d=\"M3,-3L4,-4\" stroke=\"#000000\" stroke-width=\"32.8\"/>\n");
    EXPECT_EQ(Joined(d.warnings), "the metafile holds more pictures; picture 2 is drawn (choose another by its number)\n");
    second.picture = 4;
    EXPECT_EQ(Draw(file, &second).status, MFR_SVG_NO_PICTURE);
    // A picture the file ends in is drawn as far as it goes, and closed.
    const Drawn cut = Draw("BEGMF \"t\"; BEGPIC \"p\"; BEGPICBODY; BEGAPS \"a\" \"grobject\" STLIST; BEGAPSBODY; LINE 1 1 2 2;");
    EXPECT_EQ(cut.status, MFR_SVG_OK);
    EXPECT_EQ(Body(cut.svg), "<g id=\"a\" class=\"cgm-aps\" cgm:type=\"grobject\">\n<path d=\"M1,-1L2,-2\" "
                             "stroke=\"#000000\" stroke-width=\"32.8\"/>\n</g>\n");
    EXPECT_EQ(Joined(cut.warnings), "the metafile ends inside the picture: drawn as far as it goes\n");
    // Faults in the file: drawn, and the status says so.
    EXPECT_EQ(Draw(ClearText("LINE 0 0 1;")).status, MFR_SVG_FAULTS);
}

}  // namespace
