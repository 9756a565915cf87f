// Refused calls across every export: enumerated values one below and one
// above their range, negative counts, null records, element indices that are
// not elements (or not of the encoding), reals clear text cannot write and
// reals a binary fixed-point form cannot hold, no active metafile, bad handles and one open too many. Each
// returns 1 with its code, and writes, stages and allocates nothing.
#include <unistd.h>

#include <climits>
#include <cmath>
#include <limits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "check/checker.h"
#include "check/exports_registry.h"
#include "support/support.h"
#include "support/temp_path.h"

using namespace cgmtest;

namespace {

// Feeds the element, handle and open calls arguments they must refuse, then checks the return
// value, the error code and that nothing was written or allocated. Rows builds a list of closures
// over one set of valid records, each spoiling one thing, and BadInput::Expect runs a row between
// BEGMF and ENDMF on a fresh metafile. The export registry supplies further hostile calls, and
// valid ones to show that the records themselves are acceptable. The closures hold references to
// the records and the registry, so both must outlive them.
constexpr int kBoth = 0;

// `call` is a std::function because the rows capture their bad value and the shared records, which
// a plain function pointer cannot. kBoth must stay different from both encoding constants, or a
// row meant for one encoding would run in the two.
struct Row {
    const char *what;
    int code;
    std::function<int()> call;
    int encoding = kBoth;  // kBoth, or the one encoding the row applies to
};

// Records that are valid, for the rows to spoil one field of.
using Valid = ValidRecords;

// Every element export once, with the valid record of its registry entry.
std::vector<std::function<int()>> EveryElementExport() {
    std::vector<std::function<int()>> calls;
    for (size_t i = 0; i < ExportCount(); ++i) {
        const ExportEntry &entry = Exports()[i];
        // Capturing `entry` by reference is good beyond this loop, as it refers to the registry's
        // own element and not to a loop variable. The calls keep the registry's order, so callers
        // can name call i by Exports()[i]. An entry needs at least one element, because the first
        // is used.
        calls.push_back([&entry] { return entry.valid(entry.elements[0]); });
    }
    return calls;
}

std::vector<Row> Rows(Valid &v) {
    std::vector<Row> rows;
    auto add = [&](const char *what, int code, std::function<int()> call, int encoding = kBoth) {
        rows.push_back(Row{what, code, std::move(call), encoding});
    };
    const int kRange = MFW_ERR_RANGE, kCount = MFW_ERR_COUNT;

    // Enumerated values one below and one above their range.
    for (int bad : {-1, 2}) {
        add("VdcType", kRange, [=] { return MFW_VdcType(bad); });
        for (int e : {34, 35, 36, 37}) add("Mode", kRange, [=] { return MFW_Mode(e, bad); });
        add("ScaleMode", kRange, [=] { return MFW_ScaleMode(bad, 1.0); });
        add("Arc3PtClose close type", kRange, [=] { Arc3PtCloseRecord r{}; r.close_type = bad; return MFW_Arc3PtClose(&r); });
        add("ArcCenterClose close type", kRange, [=] { ArcCenterCloseRecord r{}; r.close_type = bad; return MFW_ArcCenterClose(&r); });
        add("EllipticalArcClose close type", kRange, [=] { EllipticalArcCloseRecord r{}; r.close_type = bad; return MFW_EllipticalArcClose(&r); });
        add("Text final flag", kRange, [=] { TextRecord r{P(0, 0), bad, S("t")}; return MFW_Text(&r); });
        add("AppendText final flag", kRange, [=] { AppendTextRecord r{bad, S("t")}; return MFW_AppendText(&r); });
        add("RestrictedText final flag", kRange, [=] { RestrictedTextRecord r{{}, {}, P(0, 0), bad, S("t")}; return MFW_RestrictedText(&r); });
        for (int e : {45, 43, 87}) add("OffOn", kRange, [=] { return MFW_OffOn(e, bad); });
        add("TransparentCellColor indicator", kRange, [=] { TransparentCellColorRecord r{bad, {0, 1, 0, 0}}; return MFW_TransparentCellColor(&r); });
        add("BeginTileArray line progression", kRange, [=, &v] { BeginTileArrayRecord r = v.Tiles(); r.line_progression = bad; return MFW_BeginTileArray(&r); });
        add("BeginStructure inheritance", kRange, [=] { BeginStructureRecord r{S("a"), S("b"), bad}; return MFW_BeginStructure(&r); });
        add("Message action", kRange, [=] { MessageRecord r{bad, S("m")}; return MFW_Message(&r); });
    }
    for (int bad : {-1, 4}) {
        add("CharCodeAnnounce", kRange, [=] { return MFW_CharCodeAnnounce(bad); });
        add("TextPath", kRange, [=] { return MFW_TextPath(bad); });
        add("BeginTileArray cell path", kRange, [=, &v] { BeginTileArrayRecord r = v.Tiles(); r.cell_path = bad; return MFW_BeginTileArray(&r); });
        add("PolySet edge-out of the last vertex", kRange, [=, &v] {
            PolySetVertex vertices[3] = {v.vertices[0], v.vertices[1], v.vertices[2]};
            vertices[2].edge_out = bad;
            PolySetRecord r{3, 0, vertices};
            return MFW_PolySet(MFW_EL_POLYGONSET, &r);
        });
    }
    for (int bad : {-1, 3}) add("TextPrec", kRange, [=] { return MFW_TextPrec(bad); });
    for (int bad : {-1, 5}) {
        add("InteriorStyle", kRange, [=] { return MFW_InteriorStyle(bad); });
        add("CharSetList type of the second entry", kRange, [=, &v] {
            int types[2] = {0, bad};
            CharSetListRecord r{2, types, v.strings};
            return MFW_CharSetList(&r);
        });
        add("TextAlign horizontal", kRange, [=] { TextAlignRecord r{bad, 0, 0, 0}; return MFW_TextAlign(&r); });
    }
    for (int bad : {-1, 7}) add("TextAlign vertical", kRange, [=] { TextAlignRecord r{0, bad, 0, 0}; return MFW_TextAlign(&r); });
    for (int bad : {-1, 24}) {
        add("AsfList type", kRange, [=] { int t[2] = {0, bad}, val[2] = {0, 0}; AsfListRecord r{2, t, val}; return MFW_AsfList(&r); });
    }
    for (int bad : {-1, 2}) {
        add("AsfList value", kRange, [=] { int t[2] = {0, 1}, val[2] = {0, bad}; AsfListRecord r{2, t, val}; return MFW_AsfList(&r); });
    }
    for (int bad : {-1, 188}) {
        add("MFElementList entry", kRange, [=] { int e[2] = {0, bad}; ElementListRecord r{2, e}; return MFW_MFElementList(&r); });
    }
    for (int bad : {-1, 7, 9}) {
        add("BitonalTile compression type", kRange, [=, &v] { BitonalTileRecord r{0, bad, 0, {}, {}, &v.member, 0, v.data}; return MFW_BitonalTile(&r); });
        add("Tile compression type", kRange, [=, &v] { TileRecord r{0, bad, 0, 8, &v.member, 0, v.data}; return MFW_Tile(&r); });
    }
    for (int bad : {0, 7, 23}) {
        add("StructureAttribute first member type", MFW_ERR_SDR_TYPE, [=] {
            SdrMember m{bad, 0, 1, nullptr};
            StructureAttributeRecord r{S("x"), 1, &m};
            return MFW_StructureAttribute(&r);
        });
    }
    add("MFElementList of ENDMFDEFAULTS alone", kCount, [] { int e[1] = {29}; ElementListRecord r{1, e}; return MFW_MFElementList(&r); }, MFW_ENCODING_BINARY);
    add("Poly with an incremental form", MFW_ERR_CLEARTEXT_ONLY, [&] { PointListRecord r{3, 0, v.points}; return MFW_Poly(MFW_EL_INCRLINE, &r); }, MFW_ENCODING_BINARY);
    add("PolySet with an incremental form", MFW_ERR_CLEARTEXT_ONLY, [&] { PolySetRecord r{3, 0, v.vertices}; return MFW_PolySet(MFW_EL_INCRPOLYGONSET, &r); }, MFW_ENCODING_BINARY);
    add("CellArray precision 12", MFW_ERR_CELL_PRECISION, [&] { CellArrayRecord r = v.Cells(); r.precision = 12; return MFW_CellArray(&r); }, MFW_ENCODING_CLEARTEXT);
    add("Tile with data", MFW_ERR_CELL_PRECISION, [&] { TileRecord r{0, 2, 0, 8, &v.member, 4, v.data}; return MFW_Tile(&r); }, MFW_ENCODING_CLEARTEXT);
    add("CellArray of half a value", MFW_ERR_LAYOUT, [&] { CellArrayRecord r = v.Cells(); r.precision = 16; r.byte_count = 5; return MFW_CellArray(&r); }, MFW_ENCODING_CLEARTEXT);

    // Counts below what a list needs, and negative counts and lengths.
    for (int bad : {0, -1, INT_MIN}) {
        add("StringList count", kCount, [=, &v] { StringListRecord r{bad, v.strings}; return MFW_StringList(MFW_EL_FONTLIST, &r); });
        add("CharSetList count", kCount, [=, &v] { CharSetListRecord r{bad, v.types, v.strings}; return MFW_CharSetList(&r); });
        add("MFElementList count", kCount, [=, &v] { ElementListRecord r{bad, v.elements}; return MFW_MFElementList(&r); });
        add("AsfList count", kCount, [=, &v] { AsfListRecord r{bad, v.asf_types, v.asf_values}; return MFW_AsfList(&r); });
    }
    for (int bad : {-1, INT_MIN}) {
        add("NoOp byte count", kCount, [=] { return MFW_NoOp(bad); }, MFW_ENCODING_BINARY);
        add("Poly count", kCount, [=, &v] { PointListRecord r{bad, 0, v.points}; return MFW_Poly(MFW_EL_LINE, &r); });
        add("PolySet count", kCount, [=, &v] { PolySetRecord r{bad, 0, v.vertices}; return MFW_PolySet(MFW_EL_POLYGONSET, &r); });
        add("PolyBezier count", kCount, [=, &v] { PolyBezierRecord r{1, bad, v.points}; return MFW_PolyBezier(&r); });
        add("Gdp count", kCount, [=, &v] { GdpRecord r{1, bad, v.points, S("")}; return MFW_Gdp(&r); });
        add("ColorTable count", kCount, [=, &v] { ColorTableRecord r{0, bad, v.colours}; return MFW_ColorTable(&r); });
        add("CellArray byte count", kCount, [=, &v] { CellArrayRecord r = v.Cells(); r.byte_count = bad; return MFW_CellArray(&r); });
        add("PatternTable byte count", kCount, [=, &v] { PatternTableRecord r{0, 1, 2, 2, 8, bad, v.data}; return MFW_PatternTable(&r); });
        add("Tile byte count", kCount, [=, &v] { TileRecord r{0, 2, 0, 8, &v.member, bad, v.data}; return MFW_Tile(&r); });
        add("BitonalTile byte count", kCount, [=, &v] { BitonalTileRecord r{0, 2, 0, {}, {}, &v.member, bad, v.data}; return MFW_BitonalTile(&r); });
        add("String length", kCount, [=] { CgmString s{bad, "x"}; return MFW_String(MFW_EL_BEGMF, &s); });
        add("Text length", kCount, [=] { TextRecord r{P(0, 0), 1, CgmString{bad, "x"}}; return MFW_Text(&r); });
        add("Message length", kCount, [=] { MessageRecord r{1, CgmString{bad, "x"}}; return MFW_Message(&r); });
        add("StringList second length", kCount, [=] { CgmString s[2] = {S("a"), CgmString{bad, "x"}}; StringListRecord r{2, s}; return MFW_StringList(MFW_EL_FONTLIST, &r); });
        add("StructureAttribute member count", kCount, [=, &v] { StructureAttributeRecord r{S("x"), bad, &v.member}; return MFW_StructureAttribute(&r); });
        add("StructureAttribute nested count", kCount, [=, &v] {
            SdrMember inner{6, bad, 0, v.ints};
            SdrMember outer{1, 1, 0, &inner};
            StructureAttributeRecord r{S("x"), 1, &outer};
            return MFW_StructureAttribute(&r);
        });
    }

    // Null records, and null arrays behind a count.
    add("String", kCount, [] { return MFW_String(MFW_EL_BEGMF, nullptr); });
    add("String text", kCount, [] { CgmString s{3, nullptr}; return MFW_String(MFW_EL_BEGMF, &s); });
    add("StringList", kCount, [] { return MFW_StringList(MFW_EL_FONTLIST, nullptr); });
    add("StringList strings", kCount, [] { StringListRecord r{2, nullptr}; return MFW_StringList(MFW_EL_FONTLIST, &r); });
    add("CharSetList", kCount, [] { return MFW_CharSetList(nullptr); });
    add("CharSetList names", kCount, [&] { CharSetListRecord r{2, v.types, nullptr}; return MFW_CharSetList(&r); });
    add("CharSetList types", kCount, [&] { CharSetListRecord r{2, nullptr, v.strings}; return MFW_CharSetList(&r); });
    add("MFElementList", kCount, [] { return MFW_MFElementList(nullptr); });
    add("MFElementList entries", kCount, [] { ElementListRecord r{2, nullptr}; return MFW_MFElementList(&r); });
    add("Poly", kCount, [] { return MFW_Poly(MFW_EL_LINE, nullptr); });
    add("Poly points", kCount, [] { PointListRecord r{3, 0, nullptr}; return MFW_Poly(MFW_EL_LINE, &r); });
    add("PolySet", kCount, [] { return MFW_PolySet(MFW_EL_POLYGONSET, nullptr); });
    add("PolySet vertices", kCount, [] { PolySetRecord r{3, 0, nullptr}; return MFW_PolySet(MFW_EL_POLYGONSET, &r); });
    add("PolyBezier", kCount, [] { return MFW_PolyBezier(nullptr); });
    add("Rect", kCount, [] { return MFW_Rect(MFW_EL_RECT, nullptr); });
    add("Circle", kCount, [] { return MFW_Circle(nullptr); });
    add("Arc3Pt", kCount, [] { return MFW_Arc3Pt(nullptr); });
    add("Arc3PtClose", kCount, [] { return MFW_Arc3PtClose(nullptr); });
    add("ArcCenter", kCount, [] { return MFW_ArcCenter(nullptr); });
    add("ArcCenterClose", kCount, [] { return MFW_ArcCenterClose(nullptr); });
    add("Ellipse", kCount, [] { return MFW_Ellipse(nullptr); });
    add("EllipticalArc", kCount, [] { return MFW_EllipticalArc(nullptr); });
    add("EllipticalArcClose", kCount, [] { return MFW_EllipticalArcClose(nullptr); });
    add("Text", kCount, [] { return MFW_Text(nullptr); });
    add("AppendText", kCount, [] { return MFW_AppendText(nullptr); });
    add("RestrictedText", kCount, [] { return MFW_RestrictedText(nullptr); });
    add("Gdp", kCount, [] { return MFW_Gdp(nullptr); });
    add("Gdp data", kCount, [&] { GdpRecord r{1, 3, v.points, CgmString{2, nullptr}}; return MFW_Gdp(&r); });
    add("Color", kCount, [] { return MFW_Color(MFW_EL_LINECOLR, nullptr); });
    add("ColorExtent minimum", kCount, [] { RgbValue c{}; return MFW_ColorExtent(nullptr, &c); });
    add("ColorExtent maximum", kCount, [] { RgbValue c{}; return MFW_ColorExtent(&c, nullptr); });
    add("ColorTable", kCount, [] { return MFW_ColorTable(nullptr); });
    add("ColorTable colours", kCount, [] { ColorTableRecord r{0, 2, nullptr}; return MFW_ColorTable(&r); });
    add("Width", kCount, [] { return MFW_Width(MFW_EL_LINEWIDTH, nullptr); });
    add("Orient", kCount, [] { return MFW_Orient(MFW_EL_CHARORI, nullptr); });
    add("TextAlign", kCount, [] { return MFW_TextAlign(nullptr); });
    add("CharHeight", kCount, [] { return MFW_CharHeight(nullptr); });
    add("FillRefPoint", kCount, [] { return MFW_FillRefPoint(nullptr); });
    add("AsfList", kCount, [] { return MFW_AsfList(nullptr); });
    add("AsfList types", kCount, [&] { AsfListRecord r{2, nullptr, v.asf_values}; return MFW_AsfList(&r); });
    add("AsfList values", kCount, [&] { AsfListRecord r{2, v.asf_types, nullptr}; return MFW_AsfList(&r); });
    add("TransparentCellColor", kCount, [] { return MFW_TransparentCellColor(nullptr); });
    add("CellArray", kCount, [] { return MFW_CellArray(nullptr); });
    add("CellArray data", kCount, [&] { CellArrayRecord r = v.Cells(); r.data = nullptr; return MFW_CellArray(&r); });
    add("PatternTable", kCount, [] { return MFW_PatternTable(nullptr); });
    add("PatternTable data", kCount, [] { PatternTableRecord r{0, 1, 2, 2, 8, 4, nullptr}; return MFW_PatternTable(&r); });
    add("BeginTileArray", kCount, [] { return MFW_BeginTileArray(nullptr); });
    add("BitonalTile", kCount, [] { return MFW_BitonalTile(nullptr); });
    add("BitonalTile parameters", kCount, [&] { BitonalTileRecord r{0, 2, 0, {}, {}, nullptr, 0, v.data}; return MFW_BitonalTile(&r); });
    add("Tile", kCount, [] { return MFW_Tile(nullptr); });
    add("Tile parameters", kCount, [&] { TileRecord r{0, 2, 0, 8, nullptr, 0, v.data}; return MFW_Tile(&r); });
    add("BeginStructure", kCount, [] { return MFW_BeginStructure(nullptr); });
    add("StructureAttribute", kCount, [] { return MFW_StructureAttribute(nullptr); });
    add("StructureAttribute members", kCount, [] { StructureAttributeRecord r{S("x"), 2, nullptr}; return MFW_StructureAttribute(&r); });
    add("StructureAttribute member data", kCount, [] {
        SdrMember m{6, 2, 0, nullptr};
        StructureAttributeRecord r{S("x"), 1, &m};
        return MFW_StructureAttribute(&r);
    });
    add("EscAppl", kCount, [] { return MFW_EscAppl(MFW_EL_ESCAPE, nullptr); });
    add("Message", kCount, [] { return MFW_Message(nullptr); });

    // Element indices that name no element: outside the table, and the
    // element-set names of the metafile element list.
    for (int e : {-1, 189, INT_MIN, INT_MAX, 96, 97, 181, 182, 183, 184, 185}) {
        add("Term index", kRange, [=] { return MFW_Term(e); });
        add("String index", kRange, [=, &v] { return MFW_String(e, &v.strings[0]); });
        add("StringList index", kRange, [=, &v] { StringListRecord r{2, v.strings}; return MFW_StringList(e, &r); });
        add("Integer index", kRange, [=] { return MFW_Integer(e, 1); });
        add("IntPrec index", kRange, [=] { return MFW_IntPrec(e, 16, 0); });
        add("RealPrecision index", kRange, [=] { return MFW_RealPrecision(e, 1, 16, 16); });
        add("Mode index", kRange, [=] { return MFW_Mode(e, 0); });
        add("Poly index", kRange, [=, &v] { PointListRecord r{3, 0, v.points}; return MFW_Poly(e, &r); });
        add("PolySet index", kRange, [=, &v] { PolySetRecord r{3, 0, v.vertices}; return MFW_PolySet(e, &r); });
        add("Rect index", kRange, [=, &v] { return MFW_Rect(e, v.points); });
        add("Color index", kRange, [=] { ColourValue c{0, 1, 0, 0}; return MFW_Color(e, &c); });
        add("Real index", kRange, [=] { return MFW_Real(e, 1.0); });
        add("OffOn index", kRange, [=] { return MFW_OffOn(e, 0); });
        add("Orient index", kRange, [=, &v] { return MFW_Orient(e, v.points); });
        add("EscAppl index", kRange, [=] { EscApplRecord r{1, S("d")}; return MFW_EscAppl(e, &r); });
        add("Width index", kRange, [=] { WidthRecord r{0, {}}; return MFW_Width(e, &r); });
    }
    // MFW_Width takes its three width elements only.
    add("Width of LINECOLR", kRange, [] { WidthRecord r{0, {}}; return MFW_Width(MFW_EL_LINECOLR, &r); });
    // The incremental forms and ENDMFDEFAULTS have no binary element.
    const int kBinary = MFW_ENCODING_BINARY, kOnly = MFW_ERR_CLEARTEXT_ONLY;
    for (int e : {29, 46, 48, 50, 52, 54, 116}) {
        add("Term of a clear-text element", kOnly, [=] { return MFW_Term(e); }, kBinary);
        add("String of a clear-text element", kOnly, [=, &v] { return MFW_String(e, &v.strings[0]); }, kBinary);
        add("StringList of a clear-text element", kOnly, [=, &v] { StringListRecord r{2, v.strings}; return MFW_StringList(e, &r); }, kBinary);
        add("Integer of a clear-text element", kOnly, [=] { return MFW_Integer(e, 1); }, kBinary);
        add("IntPrec of a clear-text element", kOnly, [=] { return MFW_IntPrec(e, 16, 0); }, kBinary);
        add("RealPrecision of a clear-text element", kOnly, [=] { return MFW_RealPrecision(e, 1, 16, 16); }, kBinary);
        add("Mode of a clear-text element", kOnly, [=] { return MFW_Mode(e, 0); }, kBinary);
        add("Poly of a clear-text element", kOnly, [=, &v] { PointListRecord r{3, 0, v.points}; return MFW_Poly(e, &r); }, kBinary);
        add("PolySet of a clear-text element", kOnly, [=, &v] { PolySetRecord r{3, 0, v.vertices}; return MFW_PolySet(e, &r); }, kBinary);
        add("Rect of a clear-text element", kOnly, [=, &v] { return MFW_Rect(e, v.points); }, kBinary);
        add("Color of a clear-text element", kOnly, [=] { ColourValue c{0, 1, 0, 0}; return MFW_Color(e, &c); }, kBinary);
        add("Real of a clear-text element", kOnly, [=] { return MFW_Real(e, 1.0); }, kBinary);
        add("OffOn of a clear-text element", kOnly, [=] { return MFW_OffOn(e, 0); }, kBinary);
        add("Orient of a clear-text element", kOnly, [=, &v] { return MFW_Orient(e, v.points); }, kBinary);
        add("EscAppl of a clear-text element", kOnly, [=] { EscApplRecord r{1, S("d")}; return MFW_EscAppl(e, &r); }, kBinary);
    }

    // Clear text has no token for a real that is not finite.
    const int kText = MFW_ENCODING_CLEARTEXT, kReal = MFW_ERR_FORMAT_REAL;
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL}) {
        add("Real not finite", kReal, [=] { return MFW_Real(MFW_EL_CHAREXPAN, bad); }, kText);
        add("ScaleMode factor not finite", kReal, [=] { return MFW_ScaleMode(1, bad); }, kText);
        add("RealPrecision bound not finite", kReal, [=] { return MFW_RealPrecision(MFW_EL_REALPREC, -1, bad, 4); }, kText);
        add("TextAlign continuous value not finite", kReal, [=] { TextAlignRecord r{4, 6, 0.5, bad}; return MFW_TextAlign(&r); }, kText);
        add("BeginTileArray cell size not finite", kReal, [=, &v] { BeginTileArrayRecord r = v.Tiles(); r.cell_size_line = bad; return MFW_BeginTileArray(&r); }, kText);
        add("Width in the scaled mode not finite", kReal, [=] { WidthRecord r{0, {}}; r.width.real = bad; return MFW_Width(MFW_EL_LINEWIDTH, &r); }, kText);
        add("StructureAttribute real member not finite", kReal, [=] {
            double reals[2] = {1.0, bad};
            SdrMember m{12, 2, 0, reals};
            StructureAttributeRecord r{S("x"), 1, &m};
            return MFW_StructureAttribute(&r);
        }, kText);
    }

    // A binary fixed-point real holds only finite values whose whole part
    // fits its signed half (the default form, 16 + 16: -32768 <= x <
    // 32768); anything else would wrap to another number.
    const int kBin = MFW_ENCODING_BINARY;
    auto real_vdcs = [] { mfw::g_state.active_record->vdc_type = 1; };
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL, 1e300, 32768.0, -40000.5}) {
        add("Real outside the fixed form", kReal, [=] { return MFW_Real(MFW_EL_CHAREXPAN, bad); }, kBin);
        add("TextAlign continuous value outside the fixed form", kReal, [=] { TextAlignRecord r{4, 6, bad, 0.5}; return MFW_TextAlign(&r); }, kBin);
        add("BeginTileArray cell size outside the fixed form", kReal, [=, &v] { BeginTileArrayRecord r = v.Tiles(); r.cell_size_path = bad; return MFW_BeginTileArray(&r); }, kBin);
        add("Width in the scaled mode outside the fixed form", kReal, [=] { WidthRecord r{0, {}}; r.width.real = bad; return MFW_Width(MFW_EL_EDGEWIDTH, &r); }, kBin);
        add("StructureAttribute real member outside the fixed form", kReal, [=] {
            double reals[2] = {1.0, bad};
            SdrMember inner{12, 2, 0, reals};
            SdrMember m{1, 1, 0, &inner};
            StructureAttributeRecord r{S("x"), 1, &m};
            return MFW_StructureAttribute(&r);
        }, kBin);
        add("Tile real parameter outside the fixed form", kReal, [=, &v] {
            double reals[1] = {bad};
            SdrMember m{12, 1, 0, reals};
            TileRecord r{0, 2, 0, 8, &m, 8, v.data};
            return MFW_Tile(&r);
        }, kBin);
        // Real VDCs of the default VDC real precision, fixed 16 + 16.
        add("Poly real VDC outside the fixed form", kReal, [=] {
            real_vdcs();
            VdcPoint p[3] = {R(0, 0), R(1, 1), R(2, bad)};
            PointListRecord r{3, 0, p};
            return MFW_Poly(MFW_EL_LINE, &r);
        }, kBin);
        add("PolySet real VDC outside the fixed form", kReal, [=] {
            real_vdcs();
            PolySetVertex vertices[2] = {{R(0, 0), 1}, {R(bad, 1), 3}};
            PolySetRecord r{2, 0, vertices};
            return MFW_PolySet(MFW_EL_POLYGONSET, &r);
        }, kBin);
        add("Circle real radius outside the fixed form", kReal, [=] {
            real_vdcs();
            CircleRecord r{R(0, 0), {}};
            r.radius.real = bad;
            return MFW_Circle(&r);
        }, kBin);
        add("CharHeight real VDC outside the fixed form", kReal, [=] {
            real_vdcs();
            VdcValue h;
            h.real = bad;
            return MFW_CharHeight(&h);
        }, kBin);
        add("Text real position outside the fixed form", kReal, [=] {
            real_vdcs();
            TextRecord r{R(bad, 0), 1, S("t")};
            return MFW_Text(&r);
        }, kBin);
        add("StructureAttribute VDC member outside the fixed form", kReal, [=] {
            real_vdcs();
            VdcValue vdcs[2];
            vdcs[0].real = 0.5;
            vdcs[1].real = bad;
            SdrMember m{16, 2, 0, vdcs};
            StructureAttributeRecord r{S("x"), 1, &m};
            return MFW_StructureAttribute(&r);
        }, kBin);
    }
    // 32 + 32 holds the 16-bit whole part's overflow, not its own.
    for (double bad : {2147483648.0, -2147483649.0, std::numeric_limits<double>::quiet_NaN()}) {
        add("Real outside fixed 32 + 32", kReal, [=] {
            mfw::g_state.active_record->real_precision = 1;
            return MFW_Real(MFW_EL_CHAREXPAN, bad);
        }, kBin);
        add("Rect real VDC outside fixed 32 + 32", kReal, [=] {
            real_vdcs();
            mfw::g_state.active_record->vdc_real_precision = 1;
            VdcPoint corners[2] = {R(0, 0), R(bad, 40000.0)};
            return MFW_Rect(MFW_EL_RECT, corners);
        }, kBin);
    }
    return rows;
}

// Adds Expect, which runs one row on a metafile of its own, so that a row cannot disturb the next.
// It relies on the counting hooks that LibraryTest installs.
class BadInput : public MetafileTest {
protected:
    // BEGMF, the call, ENDMF: the refused call must leave exactly the bytes
    // of BEGMF and ENDMF alone, and stage and allocate nothing.
    void Expect(const Row &row, int encoding) {
        // Rows share the checks below, so the trace is what tells which row and which encoding a
        // failure belongs to.
        SCOPED_TRACE(testing::Message() << row.what << (encoding == MFW_ENCODING_BINARY ? " (binary)" : " (clear text)"));
        Open(encoding);
        // Puts known bytes in the buffer first, so that the refused call meets a metafile in use
        // and not an empty one.
        ASSERT_EQ(MFW_Term(MFW_EL_BEGMF), 0);
        mfw::FileRecord &file = *mfw::g_state.handle_table[handle_];
        // The positions and the allocation count are taken after Open and BEGMF, because those may
        // change them; from here on, any difference comes from the refused call.
        const uint8_t *buffered = file.buffer_pos;
        const uint8_t *staged = file.staging_pos;
        int staging = file.staging;
        int allocations = Hooks().alloc_calls;
        EXPECT_EQ(row.call(), 1);
        // Read straight after the call, before another library call can change the last error.
        EXPECT_EQ(MFW_GetLastError(), row.code);
        EXPECT_EQ(file.buffer_pos, buffered) << "a refused call wrote";
        EXPECT_EQ(file.staging_pos, staged) << "a refused call staged";
        EXPECT_EQ(file.staging, staging);
        EXPECT_EQ(Hooks().alloc_calls, allocations) << "a refused call allocated";
        // ENDMF must still succeed: a refusal leaves the metafile usable and no element half open.
        ASSERT_EQ(MFW_Term(MFW_EL_ENDMF), 0);
        std::string bytes = Finish();
        // 00 20 and 00 40 are class 0 with ids 1 and 2 and a length of 0. A stray byte between
        // them, or a missing one, changes the comparison.
        EXPECT_EQ(bytes, encoding == MFW_ENCODING_BINARY ? Unhex("00 20 00 40") : std::string("BEGMF;\nENDMF;\n"));
    }
};

TEST_F(BadInput, EveryRowIsRefusedAndWritesNothing) {
    WritesMalformed("a stream cut short, or bytes written around a failing write: prefixes of a metafile");
    Valid valid;
    std::vector<Row> rows = Rows(valid);
    int checked = 0;
    for (const Row &row : rows) {
        for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
            if (row.encoding != kBoth && row.encoding != encoding) continue;
            Expect(row, encoding);
            ++checked;
        }
    }
    RecordProperty("bad_input_rows", static_cast<int>(rows.size()));
    RecordProperty("bad_input_checks", checked);
}

// The hostile call of every registered export, for each element it is meant
// for, is refused with its code and writes, stages and allocates nothing.
TEST_F(BadInput, EveryRegisteredExportRefusesItsHostileCall) {
    WritesMalformed("a stream cut short, or bytes written around a failing write: prefixes of a metafile");
    for (size_t i = 0; i < ExportCount(); ++i) {
        const ExportEntry &entry = Exports()[i];
        if (!entry.hostile) continue;
        for (int k = 0; k < entry.element_count; ++k) {
            const int element = entry.elements[k];
            Row row{entry.name, entry.hostile_code, [&entry, element] { return entry.hostile(element); },
                    entry.hostile_encoding};
            for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT})
                if (row.encoding == kBoth || row.encoding == encoding) Expect(row, encoding);
        }
    }
}

// With no metafile active, whether none was made active yet or the active
// one was closed, every element export refuses with 3007 and the metafiles
// that are open receive nothing.
TEST_F(BadInput, NoActiveMetafile) {
    MemStream other;
    // Open but never made active. The calls below must not fall back on it just because it is the
    // one metafile there is.
    int open = MFW_CreateRemoteCgmFile(other.file(), MFW_ENCODING_BINARY);
    ASSERT_GE(open, 0);
    // The first pass has had no active metafile at all, the second has just closed the active one.
    // A handle that stayed active after its close would show in the second pass.
    for (bool closed_active : {false, true}) {
        if (closed_active) {
            // Lives to the end of the block, past the close, because the library writes to the
            // stream until then.
            MemStream gone;
            int h = MFW_CreateRemoteCgmFile(gone.file(), MFW_ENCODING_CLEARTEXT);
            ASSERT_EQ(MFW_SetActiveHandle(h), 0);
            ASSERT_EQ(MFW_CloseCgmFile(h), 0);
        }
        // Taken after the metafile of the second pass was created and closed, so that its
        // allocations are not charged to the refused calls.
        int allocations = Hooks().alloc_calls;
        std::vector<std::function<int()>> calls = EveryElementExport();
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i](), 1) << Exports()[i].name;
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NOT_OPEN) << Exports()[i].name;
        }
        EXPECT_EQ(Hooks().alloc_calls, allocations);
    }
    const mfw::FileRecord &file = *mfw::g_state.handle_table[open];
    // Checked before the close, since closing flushes the buffer: an equal position shows that
    // nothing was even buffered. The empty stream below confirms it from outside.
    EXPECT_EQ(file.buffer_pos, file.buffer_start);
    EXPECT_EQ(MFW_CloseCgmFile(open), 0);
    EXPECT_TRUE(other.bytes().empty());
}

// The same exports are all accepted on an active metafile, so the refusals
// above are about the missing metafile and not the records.
TEST_F(BadInput, EveryExportAcceptsItsValidRecord) {
    for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
        Open(encoding);
        std::vector<std::function<int()>> calls = EveryElementExport();
        // The calls run one after another on the same metafile, in registry order, so whatever one
        // element changes in its state holds for those after it. The checker then reads the
        // sequence as a whole.
        for (size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i](), 0) << Exports()[i].name << " code " << MFW_GetLastError();
        // Finish closes the metafile and may run only once per Open. The conditional evaluates
        // just one of its two calls.
        CheckResult r = encoding == MFW_ENCODING_BINARY ? CheckBinary(Finish()) : CheckClearText(Finish());
        EXPECT_TRUE(r.ok) << r.error;
    }
}

// A handle outside the table and a handle whose slot is empty are different errors, so each row
// carries its code.
struct HandleRow {
    const char *what;
    int handle;
    int code;
};

TEST_F(BadInput, BadHandles) {
    MemStream stream;
    int h = MFW_CreateRemoteCgmFile(stream.file(), MFW_ENCODING_BINARY);
    // The row "closed" uses the number 0, so the test depends on the first metafile getting that
    // handle.
    ASSERT_EQ(h, 0);
    ASSERT_EQ(MFW_CloseCgmFile(h), 0);
    const HandleRow rows[] = {
        {"below the table", -1, MFW_ERR_BAD_HANDLE},
        {"past the table", 10, MFW_ERR_BAD_HANDLE},
        {"far past the table", INT_MAX, MFW_ERR_BAD_HANDLE},
        {"far below", INT_MIN, MFW_ERR_BAD_HANDLE},
        {"closed", 0, MFW_ERR_NOT_OPEN},
        {"never opened", 9, MFW_ERR_NOT_OPEN},
    };
    // Activating and closing must agree on the code for the same handle. The last check tries to
    // write an element: it fails only if the refused activation left no metafile active.
    for (const HandleRow &row : rows) {
        SCOPED_TRACE(row.what);
        int allocations = Hooks().alloc_calls;
        EXPECT_EQ(MFW_SetActiveHandle(row.handle), 1);
        EXPECT_EQ(MFW_GetLastError(), row.code);
        EXPECT_EQ(MFW_CloseCgmFile(row.handle), 1);
        EXPECT_EQ(MFW_GetLastError(), row.code);
        EXPECT_EQ(Hooks().alloc_calls, allocations);
        EXPECT_EQ(MFW_Term(MFW_EL_ENDPIC), 1) << "a refused handle became active";
    }
    EXPECT_TRUE(stream.bytes().empty());
}

TEST_F(BadInput, RefusedOpens) {
    // Ten streams fill the handle table and the eleventh serves the refused opens. The array is
    // declared first because the library holds the streams until MFW_Terminate below.
    MemStream streams[11];
    // Handles are given out from 0 upwards, and with 9 taken no slot is free.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(MFW_CreateRemoteCgmFile(streams[i].file(), MFW_ENCODING_BINARY), i);
    int allocations = Hooks().alloc_calls;
    ScopedTempPath scoped("eleventh.cgm");
    const std::string &path = scoped.str();
    std::remove(path.c_str());
    // The rows run while the table is full, yet a bad encoding and a null stream report their own
    // codes. Those arguments are therefore tested before a free slot is looked for, and the order
    // of the tests must stay so.
    struct OpenRow {
        const char *what;
        std::function<int()> open;
        int code;
    } rows[] = {
        {"eleventh remote open", [&] { return MFW_CreateRemoteCgmFile(streams[10].file(), MFW_ENCODING_BINARY); }, MFW_ERR_NO_HANDLE},
        {"eleventh named open", [&] { return MFW_CreateCgmFile(path.c_str(), MFW_ENCODING_CLEARTEXT); }, MFW_ERR_NO_HANDLE},
        {"encoding 1", [&] { return MFW_CreateRemoteCgmFile(streams[10].file(), 1); }, MFW_ERR_ENCODING},
        {"encoding 4", [&] { return MFW_CreateCgmFile(path.c_str(), 4); }, MFW_ERR_ENCODING},
        {"null stream", [] { return MFW_CreateRemoteCgmFile(nullptr, MFW_ENCODING_BINARY); }, MFW_ERR_NO_STREAM},
    };
    for (const OpenRow &row : rows) {
        EXPECT_EQ(row.open(), -1) << row.what;
        EXPECT_EQ(MFW_GetLastError(), row.code) << row.what;
    }
    EXPECT_EQ(Hooks().alloc_calls, allocations);
    // Mode "rb" does not create a file, so a null result proves that the refused named opens left
    // none behind. The refusal has to come before the library opens the path for writing.
    FILE *created = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(created, nullptr) << "a refused open created its file";
    if (created) std::fclose(created);
    // Gives up the ten open metafiles, which empties the table. The library must be initialised
    // again before the calls below, with the same hooks so that TearDown can still balance the
    // blocks.
    MFW_Terminate();
    // With a slot free again, the other refusals stand on their own.
    ASSERT_EQ(MFW_Initialize(&CountingAlloc, &CountingRelease), 0);
    // Taken anew, so that whatever MFW_Initialize allocated does not count against the opens that
    // follow.
    allocations = Hooks().alloc_calls;
    EXPECT_EQ(MFW_CreateCgmFile(nullptr, MFW_ENCODING_BINARY), -1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NO_STREAM);
    // The folder does not exist, so opening the file fails. That gives the same code as a null
    // name and must happen before any block is allocated, as the count below checks.
    EXPECT_EQ(MFW_CreateCgmFile("/nonexistent-directory/x.cgm", MFW_ENCODING_BINARY), -1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NO_STREAM);
    EXPECT_EQ(MFW_CreateRemoteCgmFile(streams[10].file(), 7), -1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_ENCODING);
    EXPECT_EQ(Hooks().alloc_calls, allocations);
    // One value below and one above what is accepted; the level has an error code of its own.
    EXPECT_EQ(MFW_SetDebug(-1), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_DEBUG_LEVEL);
    EXPECT_EQ(MFW_SetDebug(8), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_DEBUG_LEVEL);
    // The ten metafiles were ended without an element, so their streams stay empty, and so does
    // the eleventh that was only ever refused.
    for (MemStream &s : streams) EXPECT_TRUE(s.bytes().empty());
}

constexpr int kBin = MFW_ENCODING_BINARY;
constexpr int kText = MFW_ENCODING_CLEARTEXT;

// ---------------------------------------------------------------------------
// A refused call leaves every caller record as it was.

class RefusedCallTest : public LibraryTest {};

// The probe of a binary list longer than one partition must not shorten
// strings: only the strings the element really reaches are shortened.
TEST_F(RefusedCallTest, ProbeOfALongStringListShortensNothing) {
    struct Case {
        const char *name;
        std::vector<int> lengths;
        bool failing_stream;
        int code;
        std::vector<int> after;
    } cases[] = {
        // The stream fails while the second string goes out: the third one
        // is never reached.
        {"failing stream", {40000, 40000, 40000}, true, MFW_ERR_WRITE, {32704, 32704, 40000}},
        // The second string's length would straddle the first cut.
        {"refused for its layout", {32699, 40000, 40000}, false, MFW_ERR_LAYOUT, {32699, 40000, 40000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        for (size_t i = 0; i < c.lengths.size(); ++i) texts.emplace_back(c.lengths[i], static_cast<char>('a' + i));
        std::vector<CgmString> strings;
        for (const std::string &t : texts) strings.push_back(S(t));
        StringListRecord list{static_cast<int>(strings.size()), strings.data()};
        LimitedStream failing(0, LimitedStream::kShort);
        MemStream memory;
        int h = MFW_CreateRemoteCgmFile(c.failing_stream ? failing.file() : memory.file(), kBin);
        ASSERT_EQ(MFW_SetActiveHandle(h), 0);
        EXPECT_EQ(MFW_StringList(MFW_EL_FONTLIST, &list), 1);
        EXPECT_EQ(MFW_GetLastError(), c.code);
        for (size_t i = 0; i < strings.size(); ++i) EXPECT_EQ(strings[i].length, c.after[i]) << "string " << i;
        MFW_CloseCgmFile(h);
        if (!c.failing_stream) {
            EXPECT_EQ(memory.bytes(), "");
        }
    }
}

TEST_F(RefusedCallTest, RefusedRecordsKeepTheirCategories) {
    static int small[] = {1, 2};
    static std::vector<int> many(20000, 7);
    struct Case {
        const char *name;
        int encoding;
        int code;
        std::function<int(SdrMember *members)> call;
    } cases[] = {
        // Clear text: the size walk finds the record too long for staging.
        {"clear-text record too long", kText, MFW_ERR_STAGING_FULL,
         [](SdrMember *members) {
             StructureAttributeRecord r{S("A"), 3, members};
             return MFW_StructureAttribute(&r);
         }},
        // Binary: more than one string can carry.
        {"binary record too long", kBin, MFW_ERR_LAYOUT,
         [](SdrMember *members) {
             StructureAttributeRecord r{S("A"), 3, members};
             return MFW_StructureAttribute(&r);
         }},
        {"tile parameters too long", kBin, MFW_ERR_LAYOUT,
         [](SdrMember *members) {
             TileRecord r{0, 2, 0, 8, &members[2], 0, nullptr};
             return MFW_Tile(&r);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SdrMember inner{6, 2, -7, small};
        SdrMember nested{1, 1, -7, &inner};
        SdrMember long_member{6, 20000, -7, many.data()};
        SdrMember holder{1, 1, -7, &long_member};
        SdrMember members[3] = {{6, 2, -7, small}, nested, holder};
        members[1].data = &inner;
        std::string out = Capture(c.encoding, [&] {
            EXPECT_EQ(c.call(members), 1);
            EXPECT_EQ(MFW_GetLastError(), c.code);
        });
        EXPECT_EQ(out, "");
        for (const SdrMember *m : {&members[0], &members[1], &members[2], &inner, &long_member})
            EXPECT_EQ(m->category, -7);
    }
}

TEST_F(RefusedCallTest, BitonalTileCountIsZeroedOnlyWhenTheTileIsWritten) {
    SdrMember bad{6, -1, 0, nullptr}, good{6, 0, 0, nullptr};
    unsigned char data[100] = {};
    for (int encoding : {kBin, kText}) {
        BitonalTileRecord refused{0, 1, 0, {0, 0, 0, 0}, {0, 1, 0, 0}, &bad, 100, data};
        BitonalTileRecord written{0, 1, 0, {0, 0, 0, 0}, {0, 1, 0, 0}, &good, 100, data};
        std::string out = Capture(encoding, [&] {
            EXPECT_EQ(MFW_BitonalTile(&refused), 1);
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_COUNT);
            EXPECT_EQ(refused.byte_count, 100);
            EXPECT_EQ(MFW_BitonalTile(&written), 0) << MFW_GetLastError();
            EXPECT_EQ(written.byte_count, 0);
        });
        EXPECT_EQ(encoding == kBin ? Hex(out) : out,
                  encoding == kBin ? "43 8B 00 01 00 00 00 01 04 00 06 00 00 00" : "BITONALTILE 1 0 0 1 \" 6 0\";\n");
    }
}

}  // namespace
