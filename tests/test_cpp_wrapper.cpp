// The C++ wrapper (cgmwriter.hpp) writes exactly the bytes of the same
// drawing made through the C API, in both encodings; it owns its handle,
// throws cgm::Error with the library's code, and keeps interleaved
// metafiles apart.
#include "cgmwriter.hpp"

#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "check/checker.h"
#include "support/support.h"

namespace {

using cgmtest::Capture;
using cgmtest::Hex;
using cgmtest::MemStream;
using cgmtest::P;
using cgmtest::R;
using cgmtest::S;
using E = cgm::Element;

// The last test in this file stays off this fixture, because it has to start with the library
// terminated.
class CppWrapper : public cgmtest::LibraryTest {};

// Every byte the wrapper writes to a memory stream while `body` runs.
template <class Body>
std::string CaptureCpp(int encoding, Body &&body) {
    // The stream is declared before the metafile and so outlives it: if the body throws, the
    // metafile is destroyed while its stream still exists.
    MemStream stream;
    // The cast relies on cgm::Encoding having the same numbers as the MFW_ENCODING constants.
    cgm::Metafile mf(stream.file(), static_cast<cgm::Encoding>(encoding));
    body(mf);
    // The explicit close is needed. The return value is computed before the destructor of mf runs,
    // so without it the bytes would be read from a metafile that is still open.
    mf.close();
    return stream.bytes();
}

// One drawing step made twice: through the C API and through the wrapper.
struct SameCase {
    // Both steps are plain function pointers, so the lambdas in the table cannot capture anything;
    // shared data such as kTriangle has to live at namespace scope. The C step takes no argument
    // because the C calls work on the active metafile, while the wrapper step is told which one to
    // use.
    const char *name;
    void (*c)();
    void (*cpp)(cgm::Metafile &);
};

const VdcPoint kTriangle[] = {P(0, 0), P(100, 0), P(50, 80)};

const SameCase kSame[] = {
    {"metafile delimiters and descriptors",
     [] {
         CgmString name = S("drawing");
         MFW_String(MFW_EL_BEGMF, &name);
         MFW_Integer(MFW_EL_MFVERSION, 3);
         CgmString desc = S("made by a test");
         MFW_String(MFW_EL_MFDESC, &desc);
         // The final 0 here and in MFW_IndexPrec has no counterpart in the wrapper's calls, which
         // pass the precision alone.
         MFW_IntPrec(MFW_EL_INTEGERPREC, 32, 0);
         MFW_IndexPrec(16, 0);
         MFW_RealPrecision(MFW_EL_REALPREC, 0, 12, 52);
         MFW_Integer(MFW_EL_COLRPREC, 8);
         MFW_Integer(MFW_EL_COLRINDEXPREC, 8);
         MFW_Integer(MFW_EL_MAXCOLRINDEX, 63);
         int elements[] = {MFW_EL_DRAWINGPLUS, MFW_EL_POLYBEZIER};
         // The record holds a count and a pointer to a local array, so the count must match the
         // array and the array must live until the call is made. The wrapper takes a braced list
         // and needs no separate count.
         ElementListRecord list = {2, elements};
         MFW_MFElementList(&list);
         CgmString fonts[] = {S("Helvetica"), S("Times-Roman")};
         StringListRecord fl = {2, fonts};
         MFW_StringList(MFW_EL_FONTLIST, &fl);
         int types[] = {0};
         CgmString tails[] = {S("B")};
         // The C record keeps types and tails in two parallel arrays; the wrapper takes them as
         // pairs, with Std94 standing for type 0.
         CharSetListRecord cs = {1, types, tails};
         MFW_CharSetList(&cs);
         MFW_CharCodeAnnounce(1);
         MFW_BeginMFDefaults();
         MFW_Mode(MFW_EL_LINEWIDTHMODE, 0);
         MFW_EndMFDefaults();
         MFW_Term(MFW_EL_ENDMF);
     },
     [](cgm::Metafile &mf) {
         mf.begin_metafile("drawing");
         mf.integer(E::MFVERSION, 3);
         mf.string(E::MFDESC, "made by a test");
         mf.int_prec(E::INTEGERPREC, 32);
         mf.index_prec(16);
         mf.real_prec(E::REALPREC, 0, 12, 52);
         mf.integer(E::COLRPREC, 8);
         mf.integer(E::COLRINDEXPREC, 8);
         mf.integer(E::MAXCOLRINDEX, 63);
         mf.element_list({E::DRAWINGPLUS, E::POLYBEZIER});
         mf.font_list({"Helvetica", "Times-Roman"});
         mf.char_set_list({{cgm::CharSetType::Std94, "B"}});
         mf.char_coding(cgm::CharCoding::Basic8Bit);
         mf.begin_defaults();
         mf.width_mode(E::LINEWIDTHMODE, cgm::WidthMode::Absolute);
         mf.end_defaults();
         mf.end_metafile();
     }},
    {"picture descriptors",
     [] {
         CgmString name = S("page 1");
         MFW_String(MFW_EL_BEGPIC, &name);
         MFW_ScaleMode(1, 0.25);
         MFW_Mode(MFW_EL_COLRMODE, 1);
         MFW_Mode(MFW_EL_EDGEWIDTHMODE, 0);
         VdcPoint ext[] = {P(0, 0), P(1600, 900)};
         MFW_Rect(MFW_EL_VDCEXT, ext);
         // The first field is the colour mode. With 1 the other three are red, green and blue,
         // which matches Colour::rgb in the wrapper's step.
         ColourValue white = {1, 255, 255, 255};
         MFW_Color(MFW_EL_BACKCOLR, &white);
         MFW_Term(MFW_EL_BEGPICBODY);
         MFW_Term(MFW_EL_ENDPIC);
     },
     [](cgm::Metafile &mf) {
         mf.begin_picture("page 1");
         mf.scale_mode(cgm::ScaleMode::Metric, 0.25);
         mf.colour_mode(cgm::ColourMode::Direct);
         mf.width_mode(E::EDGEWIDTHMODE, cgm::WidthMode::Absolute);
         mf.vdc_extent(cgm::point(0, 0), cgm::point(1600, 900));
         mf.colour(E::BACKCOLR, cgm::Colour::rgb(255, 255, 255));
         mf.begin_picture_body();
         mf.end_picture();
     }},
    {"point lists, sets and curves",
     [] {
         PointListRecord r = {3, 0, kTriangle};
         MFW_Poly(MFW_EL_LINE, &r);
         MFW_Poly(MFW_EL_POLYGON, &r);
         MFW_Poly(MFW_EL_MARKER, &r);
         // The count of 2 limits the call to the first two of the three points, the same two the
         // wrapper lists.
         PointListRecord two = {2, 0, kTriangle};
         MFW_Poly(MFW_EL_DISJTLINE, &two);
         // The number after each point is its edge flag: 1 is Visible and 3 is CloseVisible, which
         // ends the polygon at the third vertex.
         PolySetVertex set[] = {{P(0, 0), 1}, {P(9, 0), 1}, {P(9, 9), 3}};
         PolySetRecord sr = {3, 0, set};
         MFW_PolySet(MFW_EL_POLYGONSET, &sr);
         VdcPoint bez[] = {P(0, 0), P(10, 20), P(30, 20), P(40, 0)};
         PolyBezierRecord br = {1, 4, bez};
         MFW_PolyBezier(&br);
         GdpRecord g = {-3, 2, kTriangle, S("gdp")};
         MFW_Gdp(&g);
     },
     [](cgm::Metafile &mf) {
         // The same points are passed in several forms: a vector, a pointer with a count, a
         // temporary array and a braced list. All must give the same bytes. The temporaries last
         // until the end of the call they appear in, which is as long as they are needed.
         std::vector<VdcPoint> v(std::begin(kTriangle), std::end(kTriangle));
         mf.line(v);
         mf.polygon(cgm::Points(kTriangle, 3));
         mf.marker(std::array<VdcPoint, 3>{kTriangle[0], kTriangle[1], kTriangle[2]});
         mf.disjoint_line({kTriangle[0], kTriangle[1]});
         mf.polygon_set({cgm::vertex(P(0, 0), cgm::EdgeOut::Visible), cgm::vertex(P(9, 0), cgm::EdgeOut::Visible),
                         cgm::vertex(P(9, 9), cgm::EdgeOut::CloseVisible)});
         mf.poly_bezier(cgm::Continuity::Discontinuous, {P(0, 0), P(10, 20), P(30, 20), P(40, 0)});
         mf.gdp(-3, {kTriangle, 2}, "gdp");
     }},
    {"rectangles, circles, arcs and ellipses",
     [] {
         VdcPoint corners[] = {P(1, 2), P(30, 40)};
         MFW_Rect(MFW_EL_RECT, corners);
         MFW_Rect(MFW_EL_CLIPRECT, corners);
         CircleRecord c = {P(5, 5), {7}};
         MFW_Circle(&c);
         VdcPoint three[] = {P(0, 0), P(5, 5), P(10, 0)};
         MFW_Arc3Pt(three);
         // The last field is the close type: 1 here is Chord, and the 0 in the centre arc below is
         // Pie.
         Arc3PtCloseRecord a3 = {P(0, 0), P(5, 5), P(10, 0), 1};
         MFW_Arc3PtClose(&a3);
         ArcCenterRecord ac = {P(0, 0), P(1, 0), P(0, 1), {9}};
         MFW_ArcCenter(&ac);
         ArcCenterCloseRecord acc = {P(0, 0), P(1, 0), P(0, 1), {9}, 0};
         MFW_ArcCenterClose(&acc);
         // One array serves two calls. The wrapper's ellipse names just the first three points,
         // the centre and two diameter ends, while its elliptical_arc also passes the two
         // direction vectors.
         VdcPoint ell[] = {P(0, 0), P(10, 0), P(0, 5), P(1, 0), P(0, 1)};
         MFW_Ellipse(ell);
         MFW_EllipticalArc(ell);
         EllipticalArcCloseRecord ec = {P(0, 0), P(10, 0), P(0, 5), P(1, 0), P(0, 1), 1};
         MFW_EllipticalArcClose(&ec);
     },
     [](cgm::Metafile &mf) {
         mf.rectangle(P(1, 2), P(30, 40));
         mf.clip_rectangle(P(1, 2), P(30, 40));
         mf.circle(P(5, 5), cgm::vdc(7));
         mf.arc3pt(P(0, 0), P(5, 5), P(10, 0));
         mf.arc3pt_close(P(0, 0), P(5, 5), P(10, 0), cgm::CloseType::Chord);
         mf.arc_centre(P(0, 0), P(1, 0), P(0, 1), cgm::vdc(9));
         mf.arc_centre_close(P(0, 0), P(1, 0), P(0, 1), cgm::vdc(9), cgm::CloseType::Pie);
         mf.ellipse(P(0, 0), P(10, 0), P(0, 5));
         mf.elliptical_arc(P(0, 0), P(10, 0), P(0, 5), P(1, 0), P(0, 1));
         mf.elliptical_arc_close(P(0, 0), P(10, 0), P(0, 5), P(1, 0), P(0, 1), cgm::CloseType::Chord);
     }},
    {"text and its attributes",
     [] {
         // The 1 marks the text as final. The wrapper's text and append_text are called without a
         // flag, so this row also checks that final is their default.
         TextRecord t = {P(10, 20), 1, S("it's \"text\"")};
         MFW_Text(&t);
         // The 0 means that more text follows. The wrapper passes it as the last argument, after
         // the string, whereas the C record has it before the string.
         RestrictedTextRecord rt = {{100}, {20}, P(1, 2), 0, S("restricted")};
         MFW_RestrictedText(&rt);
         AppendTextRecord at = {1, S(" more")};
         MFW_AppendText(&at);
         VdcValue h = {12};
         MFW_CharHeight(&h);
         VdcPoint ori[] = {P(-1, 0), P(0, 1)};
         MFW_Orient(MFW_EL_CHARORI, ori);
         // The values 4 and 6 are the two Continuous alignments, and 0.5 and 0.25 are the amounts
         // that go with them.
         TextAlignRecord al = {4, 6, 0.5, 0.25};
         MFW_TextAlign(&al);
         MFW_TextPath(2);
         MFW_TextPrec(2);
         MFW_Real(MFW_EL_CHAREXPAN, 1.5);
         MFW_Integer(MFW_EL_TEXTFONTINDEX, 2);
         ColourValue red = {1, 255, 0, 0};
         MFW_Color(MFW_EL_TEXTCOLR, &red);
     },
     [](cgm::Metafile &mf) {
         mf.text(P(10, 20), "it's \"text\"");
         mf.restricted_text(cgm::vdc(100), cgm::vdc(20), P(1, 2), "restricted", false);
         mf.append_text(" more");
         mf.char_height(cgm::vdc(12));
         mf.orientation(E::CHARORI, P(-1, 0), P(0, 1));
         mf.text_align(cgm::HorizontalAlign::Continuous, cgm::VerticalAlign::Continuous, 0.5, 0.25);
         mf.text_path(cgm::TextPath::Up);
         mf.text_precision(cgm::TextPrecision::Stroke);
         mf.real(E::CHAREXPAN, 1.5);
         mf.integer(E::TEXTFONTINDEX, 2);
         mf.colour(E::TEXTCOLR, cgm::Colour::rgb(255, 0, 0));
     }},
    {"line, fill and edge attributes",
     [] {
         RgbValue table[] = {{0, 0, 0}, {255, 128, 0}};
         ColorTableRecord ct = {1, 2, table};
         MFW_ColorTable(&ct);
         RgbValue lo = {0, 0, 0}, hi = {255, 255, 255};
         MFW_ColorExtent(&lo, &hi);
         // In mode 0 the first value after the mode is the colour index and the other two stay 0,
         // which matches Colour::index(2).
         ColourValue idx = {0, 2, 0, 0};
         MFW_Color(MFW_EL_LINECOLR, &idx);
         MFW_Color(MFW_EL_FILLCOLR, &idx);
         WidthRecord w = {0, {}};
         // Braces would fill the integer member, as {7} does for the circle's radius, so the real
         // width has to be assigned by name.
         w.width.real = 2.5;
         MFW_Width(MFW_EL_LINEWIDTH, &w);
         MFW_Width(MFW_EL_MARKERSIZE, &w);
         MFW_Integer(MFW_EL_LINETYPE, 2);
         MFW_Integer(MFW_EL_LINECAP, 3);
         MFW_InteriorStyle(3);
         MFW_Integer(MFW_EL_HATCHINDEX, 4);
         MFW_OffOn(MFW_EL_EDGEVIS, 1);
         MFW_OffOn(MFW_EL_CLIP, 0);
         VdcPoint ref = P(3, 4);
         MFW_FillRefPoint(&ref);
         int types[] = {0, 22};
         int values[] = {1, 0};
         // Types and values are parallel arrays here and pairs in the wrapper: type 0 gets 1, type
         // 22 gets 0.
         AsfListRecord asf = {2, types, values};
         MFW_AsfList(&asf);
         TransparentCellColorRecord tc = {1, {0, 3, 0, 0}};
         MFW_TransparentCellColor(&tc);
         // Switching the transparent colour off still takes a colour in the C record; the
         // wrapper's nullopt must come out as flag 0 with an all-zero colour.
         TransparentCellColorRecord off = {0, {0, 0, 0, 0}};
         MFW_TransparentCellColor(&off);
         MFW_NoOp(3);
     },
     [](cgm::Metafile &mf) {
         std::vector<RgbValue> table = {{0, 0, 0}, {255, 128, 0}};
         mf.colour_table(1, table);
         mf.colour_extent({0, 0, 0}, {255, 255, 255});
         mf.colour(E::LINECOLR, cgm::Colour::index(2));
         mf.colour(E::FILLCOLR, cgm::Colour::index(2));
         mf.width(E::LINEWIDTH, cgm::vdc(2.5));
         mf.width(E::MARKERSIZE, cgm::vdc(2.5));
         mf.integer(E::LINETYPE, 2);
         mf.integer(E::LINECAP, 3);
         mf.interior_style(cgm::InteriorStyle::Hatch);
         mf.integer(E::HATCHINDEX, 4);
         mf.off_on(E::EDGEVIS, true);
         mf.off_on(E::CLIP, false);
         mf.fill_ref_point(P(3, 4));
         mf.asf({{0, 1}, {22, 0}});
         mf.transparent_cell_colour(cgm::Colour::index(3));
         mf.transparent_cell_colour(std::nullopt);
         mf.no_op(3);
     }},
    {"real VDCs",
     [] {
         // The type is set before any coordinate is written, since it decides how the later points
         // and the character height are encoded.
         MFW_VdcType(1);
         MFW_RealPrecision(MFW_EL_VDCREALPREC, 0, 9, 23);
         VdcPoint pts[] = {R(0.5, 1.25), R(-3.0, 7.5)};
         PointListRecord r = {2, 0, pts};
         MFW_Poly(MFW_EL_LINE, &r);
         VdcValue h = {};
         h.real = 3.5;
         MFW_CharHeight(&h);
     },
     [](cgm::Metafile &mf) {
         mf.vdc_type(cgm::VdcType::Real);
         mf.real_prec(E::VDCREALPREC, 0, 9, 23);
         // Here cgm::point and cgm::vdc get doubles and yield real coordinates; the rows above
         // pass them ints where integer coordinates are meant.
         mf.line({cgm::point(0.5, 1.25), cgm::point(-3.0, 7.5)});
         mf.char_height(cgm::vdc(3.5));
     }},
    {"widths by mode: a factor when scaled, a VDC of the file's type when absolute",
     [] {
         WidthRecord factor = {0, {}};
         factor.width.real = 1.5;
         MFW_Width(MFW_EL_LINEWIDTH, &factor);
         MFW_Mode(MFW_EL_LINEWIDTHMODE, 0);
         WidthRecord four = {0, {4}};
         MFW_Width(MFW_EL_LINEWIDTH, &four);
         MFW_Width(MFW_EL_EDGEWIDTH, &factor);  // its own mode is still scaled
         MFW_VdcType(1);
         WidthRecord half = {0, {}};
         half.width.real = 0.5;
         MFW_Width(MFW_EL_LINEWIDTH, &half);
         VdcPoint set_point = R(1.5, 2.5);
         MFW_FillRefPoint(&set_point);
     },
     [](cgm::Metafile &mf) {
         mf.width(E::LINEWIDTH, 1.5);
         mf.width_mode(E::LINEWIDTHMODE, cgm::WidthMode::Absolute);
         mf.width(E::LINEWIDTH, cgm::vdc(4));
         mf.width(E::EDGEWIDTH, cgm::vdc(1.5));
         mf.vdc_type(cgm::VdcType::Real);
         mf.width(E::LINEWIDTH, cgm::vdc(0.5));
         mf.fill_ref_point(cgm::point(1.5, 2.5));
     }},
    {"cell arrays",
     [] {
         const unsigned char cells[] = {1, 2, 3, 4, 5, 6};
         // Three by two cells at 8 bits make the 6 bytes of data that the record states.
         CellArrayRecord r = {0, P(0, 0), P(30, 20), P(30, 0), 3, 2, 8, 1, 6, cells, 0};
         MFW_CellArray(&r);
         const unsigned char rgb[] = {255, 0, 0, 0, 255, 0};
         // In direct colour each cell takes three bytes, so two cells in one row again make 6. The
         // precision of 0 is not set on the wrapper side, where the default has to match it.
         CellArrayRecord d = {1, P(0, 0), P(20, 10), P(20, 0), 2, 1, 0, 1, 6, rgb, 0};
         MFW_CellArray(&d);
     },
     [](cgm::Metafile &mf) {
         const unsigned char cells[] = {1, 2, 3, 4, 5, 6};
         cgm::CellArray a;
         a.p = P(0, 0);
         a.q = P(30, 20);
         a.r = P(30, 0);
         a.nx = 3;
         a.ny = 2;
         a.precision = 8;
         a.data = {cells, sizeof cells};
         mf.cell_array(a);
         std::vector<unsigned char> rgb = {255, 0, 0, 0, 255, 0};
         cgm::CellArray d;
         d.colour_mode = cgm::ColourMode::Direct;
         d.p = P(0, 0);
         d.q = P(20, 10);
         d.r = P(20, 0);
         d.nx = 2;
         d.ny = 1;
         d.data = rgb;
         mf.cell_array(d);
     }},
    {"structures, escapes and messages",
     [] {
         BeginStructureRecord bs = {S("id1"), S("layer"), 1};
         MFW_BeginStructure(&bs);
         int value = 7;
         // The member stores the address of value, not its content, so value must still exist when
         // the structure attribute is written.
         SdrMember m = {5, 1, 0, &value};
         StructureAttributeRecord sa = {S("weight"), 1, &m};
         MFW_StructureAttribute(&sa);
         MFW_Term(MFW_EL_BEGAPSBODY);
         MFW_Term(MFW_EL_ENDAPS);
         EscApplRecord es = {-7, S("escape data")};
         MFW_EscAppl(MFW_EL_ESCAPE, &es);
         EscApplRecord ap = {12, S("application data here")};
         MFW_EscAppl(MFW_EL_APPLDATA, &ap);
         MessageRecord ms = {1, S("look")};
         MFW_Message(&ms);
     },
     [](cgm::Metafile &mf) {
         mf.begin_structure("id1", "layer", cgm::Inheritance::Picture);
         int value = 7;
         SdrMember m = {5, 1, 0, &value};
         mf.structure_attribute("weight", &m, 1);
         mf.term(E::BEGAPSBODY);
         mf.term(E::ENDAPS);
         mf.escape(E::ESCAPE, -7, "escape data");
         mf.escape(E::APPLDATA, 12, "application data here");
         mf.message(true, "look");
     }},
};

TEST_F(CppWrapper, WritesTheBytesOfTheSameCApiDrawing) {
    cgmtest::WritesMalformed("elements written by a call of another parameter shape than the element has");
    for (const SameCase &c : kSame) {
        for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
            std::string expected = Capture(encoding, c.c);
            std::string actual = CaptureCpp(encoding, c.cpp);
            EXPECT_FALSE(expected.empty()) << c.name;
            if (encoding == MFW_ENCODING_BINARY) {
                EXPECT_EQ(Hex(actual), Hex(expected)) << c.name;
            } else {
                EXPECT_EQ(actual, expected) << c.name;
            }
        }
    }
}

// A refused call throws cgm::Error with the library's own code, named in
// its message, and writes nothing.
struct ThrowCase {
    // The code is given twice, as a number and as text, because the name of a constant cannot be
    // recovered from its value.
    const char *name;
    void (*cpp)(cgm::Metafile &);
    int code;
    const char *code_name;
};

const ThrowCase kThrows[] = {
    {"interior style out of range",
     [](cgm::Metafile &mf) { mf.interior_style(static_cast<cgm::InteriorStyle>(9)); }, MFW_ERR_RANGE,
     "MFW_ERR_RANGE"},
    {"element index out of range", [](cgm::Metafile &mf) { mf.term(static_cast<cgm::Element>(500)); },
     MFW_ERR_RANGE, "MFW_ERR_RANGE"},
    {"empty font list", [](cgm::Metafile &mf) { mf.font_list({}); }, MFW_ERR_COUNT, "MFW_ERR_COUNT"},
    {"a point list longer than an int", [](cgm::Metafile &mf) { mf.line({kTriangle, std::size_t{1} << 31}); },
     MFW_ERR_COUNT, "MFW_ERR_COUNT"},
    {"width of an element that is no width", [](cgm::Metafile &mf) { mf.width(E::LINE, cgm::vdc(1.0)); },
     MFW_ERR_RANGE, "MFW_ERR_RANGE"},
    {"a real the fixed-point form cannot hold", [](cgm::Metafile &mf) { mf.real(E::CHAREXPAN, 40000.0); },
     MFW_ERR_FORMAT_REAL, "MFW_ERR_FORMAT_REAL"},
};

// Every code of the C header has its name in the wrapper.
TEST(CppWrapperNames, EveryErrorCodeOfTheHeaderIsNamed) {
    const auto codes = cgmtest::HeaderErrorCodes();
    for (const auto &[code, name] : codes) EXPECT_STREQ(cgm::error_name(code), name.c_str()) << code;
    EXPECT_EQ(codes.size(), 20u);
    EXPECT_STREQ(cgm::error_name(MFW_ERR_BROKEN + 1), "MFW_NO_ERROR");
}

TEST_F(CppWrapper, RefusedCallsThrowTheLibrarysCode) {
    for (const ThrowCase &c : kThrows) {
        std::string out = CaptureCpp(MFW_ENCODING_BINARY, [&](cgm::Metafile &mf) {
            // The exception is caught inside the body so that CaptureCpp goes on to close the
            // metafile and return its bytes, which are checked for emptiness below.
            try {
                c.cpp(mf);
                ADD_FAILURE() << c.name << ": nothing thrown";
            } catch (const cgm::Error &e) {
                EXPECT_EQ(e.code(), c.code) << c.name;
                EXPECT_NE(std::string(e.what()).find(c.code_name), std::string::npos) << c.name << ": " << e.what();
            }
        });
        EXPECT_EQ(out, "") << c.name;
    }
    try {
        MemStream stream;
        cgm::Metafile mf(stream.file(), cgm::Encoding::Binary);
        mf.term(E::ENDMFDEFAULTS);
        ADD_FAILURE() << "clear-text-only element accepted on a binary metafile";
    } catch (const cgm::Error &e) {
        EXPECT_EQ(e.code(), MFW_ERR_CLEARTEXT_ONLY);
        // The whole message is fixed here: the name of the C function that failed, then the
        // constant and its number.
        EXPECT_STREQ(e.what(), "MFW_Term failed: MFW_ERR_CLEARTEXT_ONLY (3015)");
    }
}

// A VDC value filled in the member of its cell that the library does not
// read (an integer where the VDC type or the width mode reads a real, or the
// reverse) is refused with MFW_ERR_VALUE_KIND, and nothing of the call is
// written; a VdcValue made by hand is the C API's and passes unchecked.
struct KindCase {
    const char *name;
    void (*setup)(cgm::Metafile &);
    void (*cpp)(cgm::Metafile &);
};

void Nothing(cgm::Metafile &) {}
void RealVdcs(cgm::Metafile &mf) { mf.vdc_type(cgm::VdcType::Real); }
void AbsoluteLines(cgm::Metafile &mf) { mf.width_mode(E::LINEWIDTHMODE, cgm::WidthMode::Absolute); }

const KindCase kKinds[] = {
    {"an integer width in the scaled mode, which reads a real factor", Nothing,
     [](cgm::Metafile &mf) { mf.width(E::LINEWIDTH, cgm::vdc(4)); }},
    {"an integer marker size in the scaled mode", Nothing,
     [](cgm::Metafile &mf) { mf.width(E::MARKERSIZE, cgm::vdc(2)); }},
    {"a factor in the absolute mode with integer VDCs", AbsoluteLines,
     [](cgm::Metafile &mf) { mf.width(E::LINEWIDTH, 1.5); }},
    {"an integer width in the absolute mode with real VDCs",
     [](cgm::Metafile &mf) {
         RealVdcs(mf);
         AbsoluteLines(mf);
     },
     [](cgm::Metafile &mf) { mf.width(E::LINEWIDTH, cgm::vdc(4)); }},
    {"a real character height with integer VDCs", Nothing,
     [](cgm::Metafile &mf) { mf.char_height(cgm::vdc(3.5)); }},
    {"an integer radius with real VDCs", RealVdcs,
     [](cgm::Metafile &mf) { mf.circle(cgm::point(1.0, 2.0), cgm::vdc(3)); }},
    {"an integer centre with real VDCs", RealVdcs,
     [](cgm::Metafile &mf) { mf.circle(cgm::point(1, 2), cgm::vdc(3.0)); }},
    {"an integer point in a list with real VDCs", RealVdcs,
     [](cgm::Metafile &mf) { mf.line({cgm::point(0.5, 1.0), cgm::point(3, 4)}); }},
    {"real vertices with integer VDCs", Nothing,
     [](cgm::Metafile &mf) {
         mf.polygon_set({cgm::vertex(cgm::point(0.0, 0.0), cgm::EdgeOut::Visible),
                         cgm::vertex(cgm::point(9.0, 0.0), cgm::EdgeOut::Visible),
                         cgm::vertex(cgm::point(9.0, 9.0), cgm::EdgeOut::CloseVisible)});
     }},
    {"real corners of a rectangle with integer VDCs", Nothing,
     [](cgm::Metafile &mf) { mf.rectangle(cgm::point(0.0, 0.0), cgm::point(1.0, 1.0)); }},
    {"a real text box with integer VDCs", Nothing,
     [](cgm::Metafile &mf) { mf.restricted_text(cgm::vdc(10.0), cgm::vdc(2), cgm::point(1, 2), "box"); }},
    {"integer orientation vectors with real VDCs", RealVdcs,
     [](cgm::Metafile &mf) { mf.orientation(E::CHARORI, cgm::point(0, 1), cgm::point(1, 0)); }},
    {"a real cell array corner with integer VDCs", Nothing,
     [](cgm::Metafile &mf) {
         const unsigned char cells[] = {1, 2};
         cgm::CellArray a;
         a.p = cgm::point(0, 0);
         a.q = cgm::point(2.0, 1.0);
         a.r = cgm::point(2, 0);
         a.nx = 2;
         a.ny = 1;
         a.data = {cells, sizeof cells};
         mf.cell_array(a);
     }},
};

TEST_F(CppWrapper, ValuesOfTheKindTheLibraryDoesNotReadAreRefused) {
    for (const KindCase &c : kKinds) {
        for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
            std::string before = CaptureCpp(encoding, c.setup);
            std::string out = CaptureCpp(encoding, [&](cgm::Metafile &mf) {
                c.setup(mf);
                try {
                    c.cpp(mf);
                    ADD_FAILURE() << c.name << ": nothing thrown";
                } catch (const cgm::Error &e) {
                    EXPECT_EQ(e.code(), MFW_ERR_VALUE_KIND) << c.name;
                    EXPECT_NE(std::string(e.what()).find("MFW_ERR_VALUE_KIND (3008): "), std::string::npos)
                        << c.name << ": " << e.what();
                }
            });
            EXPECT_EQ(Hex(out), Hex(before)) << c.name;
        }
    }
    // A cell made by hand is passed on as the C API takes it.
    std::string out = CaptureCpp(MFW_ENCODING_BINARY, [](cgm::Metafile &mf) {
        VdcValue four = {4};
        mf.width(E::LINEWIDTH, four);
    });
    EXPECT_EQ(Hex(out), "50 64 00 00 00 00");
}

TEST_F(CppWrapper, OpeningFailuresThrow) {
    try {
        cgm::Metafile mf("/nonexistent-directory/x.cgm");
        ADD_FAILURE() << "opened a file in a missing directory";
    } catch (const cgm::Error &e) {
        EXPECT_EQ(e.code(), MFW_ERR_NO_STREAM);
    }
    try {
        cgm::Metafile mf(nullptr, cgm::Encoding::ClearText);
        ADD_FAILURE() << "opened a null stream";
    } catch (const cgm::Error &e) {
        EXPECT_EQ(e.code(), MFW_ERR_NO_STREAM);
    }
    try {
        MemStream stream;
        // The cast gets a number that is not an accepted encoding past the compiler, so it is the
        // library that has to refuse it.
        cgm::Metafile mf(stream.file(), static_cast<cgm::Encoding>(1));
        ADD_FAILURE() << "opened with encoding 1";
    } catch (const cgm::Error &e) {
        EXPECT_EQ(e.code(), MFW_ERR_ENCODING);
    }
    // Ten are open: the eleventh throws and the ten stay usable.
    std::vector<std::unique_ptr<MemStream>> streams;
    // Growing this vector moves the metafiles already in it, so a move must hand over the handle
    // without closing the file. It is declared after the streams and thus destroyed before them,
    // which matters if something throws halfway.
    std::vector<cgm::Metafile> open;
    for (int i = 0; i < MFW_MAX_FILES; ++i) {
        // Each stream is allocated on its own, so its address stays the same while the vector that
        // owns it grows.
        streams.push_back(std::make_unique<MemStream>());
        open.emplace_back(streams.back()->file(), cgm::Encoding::Binary);
    }
    MemStream extra;
    EXPECT_THROW(cgm::Metafile(extra.file()), cgm::Error);
    for (cgm::Metafile &mf : open) mf.end_metafile();
    // This closes all ten metafiles before their streams are read; each must hold just the ENDMF
    // written after the failed eleventh opening.
    open.clear();
    for (auto &s : streams) EXPECT_EQ(Hex(s->bytes()), "00 40");
}

// Two metafiles written in turns hold what each would hold alone.
TEST_F(CppWrapper, InterleavedMetafilesStayApart) {
    // Each drawing is cut into three steps chosen by number, so that the same code can run
    // straight through or take turns with the other drawing.
    auto first = [](cgm::Metafile &mf, int step) {
        if (step == 0) mf.begin_metafile("first");
        if (step == 1) mf.line({P(1, 2), P(3, 4)});
        if (step == 2) mf.end_metafile();
    };
    auto second = [](cgm::Metafile &mf, int step) {
        if (step == 0) mf.begin_metafile("second");
        if (step == 1) mf.circle(P(5, 5), cgm::vdc(2));
        if (step == 2) mf.end_metafile();
    };
    for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
        std::string alone_first = CaptureCpp(encoding, [&](cgm::Metafile &mf) {
            for (int step = 0; step < 3; ++step) first(mf, step);
        });
        std::string alone_second = CaptureCpp(encoding, [&](cgm::Metafile &mf) {
            for (int step = 0; step < 3; ++step) second(mf, step);
        });
        MemStream a, b;
        {
            // The inner block ends the life of both metafiles, and so closes them, before the
            // streams are compared.
            cgm::Metafile ma(a.file(), static_cast<cgm::Encoding>(encoding));
            cgm::Metafile mb(b.file(), static_cast<cgm::Encoding>(encoding));
            for (int step = 0; step < 3; ++step) {
                first(ma, step);
                MFW_SetActiveHandle(ma.handle());  // a stray activation by other code changes nothing
                // The first metafile's handle is active at this point, so mb has to select its own
                // handle in each call, or the circle would land in the wrong stream.
                second(mb, step);
            }
        }
        EXPECT_EQ(Hex(a.bytes()), Hex(alone_first));
        EXPECT_EQ(Hex(b.bytes()), Hex(alone_second));
    }
}

// The destructor closes the file; a move hands the handle over and leaves
// the source closed.
TEST_F(CppWrapper, OwnsItsHandle) {
    // The process id in the name keeps test runs that go on at the same time from sharing a file.
    std::string path = testing::TempDir() + "cgmw_cpp_" + std::to_string(getpid()) + ".cgm";
    {
        cgm::Metafile mf(path, cgm::Encoding::ClearText);
        EXPECT_EQ(mf.encoding(), cgm::Encoding::ClearText);
        cgm::Metafile moved(std::move(mf));
        // Using mf after the move is deliberate: the source must report itself closed and throw on
        // use, not write through the handle it gave away.
        EXPECT_FALSE(mf.is_open());
        EXPECT_THROW(mf.end_metafile(), cgm::Error);
        moved.begin_metafile("kept");
        cgm::Metafile assigned(path + ".other", cgm::Encoding::Binary);
        assigned = std::move(moved);  // closes the file it had
        // ENDMF must go to the first path, as the assignment brought that handle along; the file
        // check below depends on it.
        assigned.end_metafile();
    }
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator are required, or the line would declare a
    // function instead of a string.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "BEGMF \"kept\";\nENDMF;\n");
    cgmtest::CheckResult check = cgmtest::CheckMetafile(text, MFW_ENCODING_CLEARTEXT);
    EXPECT_TRUE(check.ok) << check.error;
    std::ifstream other(path + ".other", std::ios::binary);
    EXPECT_TRUE(other.good());
    std::remove(path.c_str());
    std::remove((path + ".other").c_str());
    // Every handle went back: ten can be opened again.
    MemStream s;
    // A return of 1 is what is expected for a handle with nothing open. A handle leaked by the
    // moves above would give a different result.
    for (int i = 0; i < MFW_MAX_FILES; ++i) EXPECT_EQ(MFW_CloseCgmFile(i), 1);
    cgm::Metafile again(s.file());
    // With all ten handles free, the next metafile must get the first one, 0.
    EXPECT_EQ(again.handle(), 0);
}

// The wrapper initialises the library itself when nobody has.
TEST(CppWrapperUninitialised, InitialisesTheLibraryOnFirstUse) {
    MFW_Terminate();
    std::string bytes;
    {
        MemStream stream;
        cgm::Metafile mf(stream.file());
        mf.end_metafile();
        mf.close();
        bytes = stream.bytes();
    }
    EXPECT_EQ(Hex(bytes), "00 40");
    EXPECT_EQ(cgm::version(), std::to_string(CGMW_VERSION_MAJOR) + "." + std::to_string(CGMW_VERSION_MINOR));
    MFW_Terminate();
}

}  // namespace
