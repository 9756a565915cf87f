#include "check/exports_registry.h"

#include <cstring>

#include "cgmwriter.h"

namespace cgmtest {

namespace {

// VDC cells with every byte set: a test that reads them as reals (real VDCs)
// reads the same value each time. ({} sets only the integer of a union.)
VdcValue V(int value) {
    VdcValue v;
    std::memset(&v, 0, sizeof v);
    v.integer = value;
    return v;
}

VdcPoint Pt(int x, int y) { return VdcPoint{V(x), V(y)}; }

// A record of VDC cells, every byte zero.
template <class Record>
Record Zeroed() {
    Record r;
    std::memset(&r, 0, sizeof r);
    return r;
}

CgmString Str(const char *text) { return CgmString{static_cast<int>(std::strlen(text)), text}; }

}  // namespace

ValidRecords::ValidRecords()
    : points{Pt(0, 0), Pt(10, 0), Pt(10, 10), Pt(0, 10), Pt(5, 5)},
      vertices{{Pt(0, 0), 1}, {Pt(10, 0), 1}, {Pt(10, 10), 3}},
      strings{Str("a"), Str("b")},
      types{0, 1},
      elements{0, 1},
      asf_types{0, 19},
      asf_values{0, 1},
      colours{{1, 2, 3}, {4, 5, 6}},
      data{1, 2, 3, 4, 5, 6, 7, 8},
      ints{5, 7},
      member{6, 2, 0, ints} {}

CellArrayRecord ValidRecords::Cells() const {
    CellArrayRecord r = Zeroed<CellArrayRecord>();
    r.p = Pt(0, 0), r.q = Pt(2, 2), r.r = Pt(2, 0);
    r.nx = 2, r.ny = 2, r.precision = 8, r.representation_mode = 1;
    r.byte_count = 4, r.data = data, r.row_alignment = 0;
    return r;
}

BeginTileArrayRecord ValidRecords::Tiles() const {
    BeginTileArrayRecord r = Zeroed<BeginTileArrayRecord>();
    r.cell_path = 0, r.line_progression = 0, r.tiles_path = r.tiles_line = 1;
    r.cells_path = r.cells_line = 8, r.cell_size_path = r.cell_size_line = 1.0;
    return r;
}

namespace {

// The records the calls point into; the library writes none of them except
// structured-data categories, which it sets to the same values every time.
ValidRecords d;
CellArrayRecord Cells() { return d.Cells(); }
BeginTileArrayRecord Tiles() { return d.Tiles(); }

const int kTerm[] = {MFW_EL_ENDPIC, MFW_EL_BEGPICBODY, MFW_EL_ENDTILEARRAY, MFW_EL_BEGAPSBODY, MFW_EL_ENDAPS};
const int kString[] = {MFW_EL_BEGMF, MFW_EL_MFDESC, MFW_EL_BEGPIC};
const int kStringList[] = {MFW_EL_FONTLIST};
const int kInteger[] = {MFW_EL_MFVERSION, MFW_EL_MAXCOLRINDEX, MFW_EL_LINEINDEX, MFW_EL_LINETYPE};
const int kIntPrec[] = {MFW_EL_INTEGERPREC, MFW_EL_VDCINTEGERPREC};
const int kRealPrec[] = {MFW_EL_REALPREC, MFW_EL_VDCREALPREC};
const int kMode[] = {MFW_EL_COLRMODE, MFW_EL_LINEWIDTHMODE, MFW_EL_MARKERSIZEMODE, MFW_EL_EDGEWIDTHMODE};
const int kPoly[] = {MFW_EL_LINE, MFW_EL_POLYGON, MFW_EL_MARKER, MFW_EL_DISJTLINE};
const int kPolySet[] = {MFW_EL_POLYGONSET};
const int kRect[] = {MFW_EL_RECT, MFW_EL_VDCEXT, MFW_EL_CLIPRECT};
const int kColour[] = {MFW_EL_LINECOLR, MFW_EL_FILLCOLR, MFW_EL_EDGECOLR, MFW_EL_TEXTCOLR, MFW_EL_BACKCOLR};
const int kWidth[] = {MFW_EL_LINEWIDTH, MFW_EL_MARKERSIZE, MFW_EL_EDGEWIDTH};
const int kReal[] = {MFW_EL_CHAREXPAN, MFW_EL_CHARSPACE};
const int kOffOn[] = {MFW_EL_CLIP, MFW_EL_TRANSPARENCY, MFW_EL_EDGEVIS};
const int kOrient[] = {MFW_EL_CHARORI};
const int kEscAppl[] = {MFW_EL_ESCAPE, MFW_EL_APPLDATA};
// Exports that write one element of their own take no index; the calls
// ignore the one they are given.
const int kOwn[] = {-1};

constexpr int kRange = MFW_ERR_RANGE, kCount = MFW_ERR_COUNT;

using Call = int (*)(int);

template <size_t N>
ExportEntry Entry(const char *name, const int (&elements)[N], Call valid, Call hostile, int code, int encoding) {
    return ExportEntry{name, elements, static_cast<int>(N), valid, hostile, code, encoding};
}

const ExportEntry kExports[] = {
    Entry("Term", kTerm, [](int e) { return MFW_Term(e); }, [](int) { return MFW_Term(-1); }, kRange, 0),
    Entry("String", kString, [](int e) { return MFW_String(e, &d.strings[0]); },
              [](int e) { return MFW_String(e, nullptr); }, kCount, 0),
    Entry("StringList", kStringList,
              [](int e) { StringListRecord r{2, d.strings}; return MFW_StringList(e, &r); },
              [](int e) { return MFW_StringList(e, nullptr); }, kCount, 0),
    Entry("Integer", kInteger, [](int e) { return MFW_Integer(e, 1); }, [](int) { return MFW_Integer(-1, 1); },
              kRange, 0),
    Entry("IntPrec", kIntPrec, [](int e) { return MFW_IntPrec(e, 16, 0); },
              [](int) { return MFW_IntPrec(-1, 16, 0); }, kRange, 0),
    Entry("IndexPrec", kOwn, [](int) { return MFW_IndexPrec(16, 0); }, nullptr, 0, 0),
    Entry("RealPrecision", kRealPrec, [](int e) { return MFW_RealPrecision(e, 1, 16, 16); },
              [](int) { return MFW_RealPrecision(-1, 1, 16, 16); }, kRange, 0),
    Entry("VdcType", kOwn, [](int) { return MFW_VdcType(0); }, [](int) { return MFW_VdcType(2); }, kRange, 0),
    Entry("Mode", kMode, [](int e) { return MFW_Mode(e, 0); }, [](int e) { return MFW_Mode(e, 2); }, kRange, 0),
    Entry("ScaleMode", kOwn, [](int) { return MFW_ScaleMode(0, 1.0); },
              [](int) { return MFW_ScaleMode(2, 1.0); }, kRange, 0),
    Entry("CharCodeAnnounce", kOwn, [](int) { return MFW_CharCodeAnnounce(0); },
              [](int) { return MFW_CharCodeAnnounce(4); }, kRange, 0),
    Entry("CharSetList", kOwn,
              [](int) { CharSetListRecord r{2, d.types, d.strings}; return MFW_CharSetList(&r); },
              [](int) { return MFW_CharSetList(nullptr); }, kCount, 0),
    Entry("MFElementList", kOwn,
              [](int) { ElementListRecord r{2, d.elements}; return MFW_MFElementList(&r); },
              [](int) { return MFW_MFElementList(nullptr); }, kCount, 0),
    // A replacement is opened and closed by the two calls in turn.
    Entry("BeginMFDefaults", kOwn, [](int) { return MFW_BeginMFDefaults(); }, nullptr, 0, 0),
    Entry("EndMFDefaults", kOwn, [](int) { return MFW_EndMFDefaults(); }, nullptr, 0, 0),
    Entry("Poly", kPoly, [](int e) { PointListRecord r{3, 0, d.points}; return MFW_Poly(e, &r); },
              [](int e) { return MFW_Poly(e, nullptr); }, kCount, 0),
    Entry("PolySet", kPolySet, [](int e) { PolySetRecord r{3, 0, d.vertices}; return MFW_PolySet(e, &r); },
              [](int e) { return MFW_PolySet(e, nullptr); }, kCount, 0),
    Entry("PolyBezier", kOwn, [](int) { PolyBezierRecord r{1, 3, d.points}; return MFW_PolyBezier(&r); },
              [](int) { return MFW_PolyBezier(nullptr); }, kCount, 0),
    Entry("Rect", kRect, [](int e) { return MFW_Rect(e, d.points); }, [](int e) { return MFW_Rect(e, nullptr); },
              kCount, 0),
    Entry("Circle", kOwn, [](int) { CircleRecord r{Pt(1, 1), V(0)}; return MFW_Circle(&r); },
              [](int) { return MFW_Circle(nullptr); }, kCount, 0),
    Entry("Arc3Pt", kOwn, [](int) { return MFW_Arc3Pt(d.points); }, [](int) { return MFW_Arc3Pt(nullptr); },
              kCount, 0),
    Entry("Arc3PtClose", kOwn,
              [](int) { Arc3PtCloseRecord r{Pt(0, 0), Pt(1, 1), Pt(2, 0), 0}; return MFW_Arc3PtClose(&r); },
              [](int) { Arc3PtCloseRecord r{Pt(0, 0), Pt(1, 1), Pt(2, 0), 2}; return MFW_Arc3PtClose(&r); }, kRange,
              0),
    Entry("ArcCenter", kOwn,
              [](int) { ArcCenterRecord r{Pt(0, 0), Pt(1, 0), Pt(0, 1), V(0)}; return MFW_ArcCenter(&r); },
              [](int) { return MFW_ArcCenter(nullptr); }, kCount, 0),
    Entry("ArcCenterClose", kOwn,
              [](int) { ArcCenterCloseRecord r{Pt(0, 0), Pt(1, 0), Pt(0, 1), V(0), 0}; return MFW_ArcCenterClose(&r); },
              [](int) { return MFW_ArcCenterClose(nullptr); }, kCount, 0),
    Entry("Ellipse", kOwn, [](int) { return MFW_Ellipse(d.points); }, [](int) { return MFW_Ellipse(nullptr); },
              kCount, 0),
    Entry("EllipticalArc", kOwn, [](int) { VdcPoint p[5] = {Pt(0, 0), Pt(0, 0), Pt(0, 0), Pt(0, 0), Pt(0, 0)}; return MFW_EllipticalArc(p); },
              [](int) { return MFW_EllipticalArc(nullptr); }, kCount, 0),
    Entry("EllipticalArcClose", kOwn, [](int) { EllipticalArcCloseRecord r = Zeroed<EllipticalArcCloseRecord>(); return MFW_EllipticalArcClose(&r); },
              [](int) { return MFW_EllipticalArcClose(nullptr); }, kCount, 0),
    Entry("Text", kOwn, [](int) { TextRecord r{Pt(0, 0), 1, Str("t")}; return MFW_Text(&r); },
              [](int) { TextRecord r{Pt(0, 0), 2, Str("t")}; return MFW_Text(&r); }, kRange, 0),
    Entry("AppendText", kOwn, [](int) { AppendTextRecord r{1, Str("t")}; return MFW_AppendText(&r); },
              [](int) { return MFW_AppendText(nullptr); }, kCount, 0),
    Entry("RestrictedText", kOwn,
              [](int) { RestrictedTextRecord r{V(0), V(0), Pt(0, 0), 1, Str("t")}; return MFW_RestrictedText(&r); },
              [](int) { RestrictedTextRecord r{V(0), V(0), Pt(0, 0), 1, CgmString{-1, "t"}}; return MFW_RestrictedText(&r); },
              kCount, 0),
    Entry("Gdp", kOwn, [](int) { GdpRecord r{1, 3, d.points, Str("")}; return MFW_Gdp(&r); },
              [](int) { GdpRecord r{1, -1, d.points, Str("")}; return MFW_Gdp(&r); }, kCount, 0),
    Entry("Color", kColour, [](int e) { ColourValue c{0, 1, 0, 0}; return MFW_Color(e, &c); },
              [](int e) { return MFW_Color(e, nullptr); }, kCount, 0),
    Entry("ColorExtent", kOwn,
              [](int) { RgbValue a{0, 0, 0}, b{255, 255, 255}; return MFW_ColorExtent(&a, &b); },
              [](int) { RgbValue a{0, 0, 0}; return MFW_ColorExtent(&a, nullptr); }, kCount, 0),
    Entry("ColorTable", kOwn, [](int) { ColorTableRecord r{0, 2, d.colours}; return MFW_ColorTable(&r); },
              [](int) { ColorTableRecord r{0, 2, nullptr}; return MFW_ColorTable(&r); }, kCount, 0),
    Entry("Width", kWidth, [](int e) { WidthRecord r{0, V(0)}; return MFW_Width(e, &r); },
              [](int e) { return MFW_Width(e, nullptr); }, kCount, 0),
    Entry("Real", kReal, [](int e) { return MFW_Real(e, 1.0); }, [](int) { return MFW_Real(-1, 1.0); }, kRange,
              0),
    Entry("OffOn", kOffOn, [](int e) { return MFW_OffOn(e, 1); }, [](int e) { return MFW_OffOn(e, 2); }, kRange,
              0),
    Entry("Orient", kOrient, [](int e) { return MFW_Orient(e, d.points); },
              [](int e) { return MFW_Orient(e, nullptr); }, kCount, 0),
    Entry("InteriorStyle", kOwn, [](int) { return MFW_InteriorStyle(1); },
              [](int) { return MFW_InteriorStyle(5); }, kRange, 0),
    Entry("TextAlign", kOwn, [](int) { TextAlignRecord r{0, 0, 0, 0}; return MFW_TextAlign(&r); },
              [](int) { TextAlignRecord r{5, 0, 0, 0}; return MFW_TextAlign(&r); }, kRange, 0),
    Entry("TextPath", kOwn, [](int) { return MFW_TextPath(0); }, [](int) { return MFW_TextPath(4); }, kRange, 0),
    Entry("TextPrec", kOwn, [](int) { return MFW_TextPrec(0); }, [](int) { return MFW_TextPrec(3); }, kRange, 0),
    Entry("CharHeight", kOwn, [](int) { VdcValue h = V(0); return MFW_CharHeight(&h); },
              [](int) { return MFW_CharHeight(nullptr); }, kCount, 0),
    Entry("FillRefPoint", kOwn, [](int) { return MFW_FillRefPoint(d.points); },
              [](int) { return MFW_FillRefPoint(nullptr); }, kCount, 0),
    Entry("AsfList", kOwn, [](int) { AsfListRecord r{2, d.asf_types, d.asf_values}; return MFW_AsfList(&r); },
              [](int) { int t[2] = {0, 24}; AsfListRecord r{2, t, d.asf_values}; return MFW_AsfList(&r); }, kRange,
              0),
    Entry("TransparentCellColor", kOwn,
              [](int) { TransparentCellColorRecord r{1, {0, 1, 0, 0}}; return MFW_TransparentCellColor(&r); },
              [](int) { TransparentCellColorRecord r{2, {0, 1, 0, 0}}; return MFW_TransparentCellColor(&r); },
              kRange, 0),
    // Clear text has no no-op element and takes any count.
    Entry("NoOp", kOwn, [](int) { return MFW_NoOp(2); }, [](int) { return MFW_NoOp(-1); }, kCount,
              MFW_ENCODING_BINARY),
    Entry("CellArray", kOwn, [](int) { CellArrayRecord r = Cells(); return MFW_CellArray(&r); },
              [](int) { CellArrayRecord r = Cells(); r.data = nullptr; return MFW_CellArray(&r); }, kCount, 0),
    Entry("PatternTable", kOwn,
              [](int) { PatternTableRecord r{0, 1, 2, 2, 8, 4, d.data}; return MFW_PatternTable(&r); },
              [](int) { return MFW_PatternTable(nullptr); }, kCount, 0),
    Entry("BeginTileArray", kOwn, [](int) { BeginTileArrayRecord r = Tiles(); return MFW_BeginTileArray(&r); },
              [](int) { BeginTileArrayRecord r = Tiles(); r.cell_path = 4; return MFW_BeginTileArray(&r); }, kRange,
              0),
    Entry("BitonalTile", kOwn,
              [](int) { BitonalTileRecord r{0, 2, 0, {}, {}, &d.member, 0, d.data}; return MFW_BitonalTile(&r); },
              [](int) { BitonalTileRecord r{0, 7, 0, {}, {}, &d.member, 0, d.data}; return MFW_BitonalTile(&r); },
              kRange, 0),
    Entry("Tile", kOwn, [](int) { TileRecord r{0, 2, 0, 8, &d.member, 0, d.data}; return MFW_Tile(&r); },
              [](int) { TileRecord r{0, 2, 0, 8, nullptr, 0, d.data}; return MFW_Tile(&r); }, kCount, 0),
    Entry("BeginStructure", kOwn,
              [](int) { BeginStructureRecord r{Str("a"), Str("b"), 0}; return MFW_BeginStructure(&r); },
              [](int) { BeginStructureRecord r{Str("a"), Str("b"), 2}; return MFW_BeginStructure(&r); }, kRange, 0),
    Entry("StructureAttribute", kOwn,
              [](int) { StructureAttributeRecord r{Str("x"), 1, &d.member}; return MFW_StructureAttribute(&r); },
              [](int) { StructureAttributeRecord r{Str("x"), 2, nullptr}; return MFW_StructureAttribute(&r); },
              kCount, 0),
    Entry("EscAppl", kEscAppl, [](int e) { EscApplRecord r{1, Str("d")}; return MFW_EscAppl(e, &r); },
              [](int e) { return MFW_EscAppl(e, nullptr); }, kCount, 0),
    Entry("Message", kOwn, [](int) { MessageRecord r{0, Str("m")}; return MFW_Message(&r); },
              [](int) { MessageRecord r{2, Str("m")}; return MFW_Message(&r); }, kRange, 0),
};

}  // namespace

const ExportEntry *Exports() { return kExports; }
size_t ExportCount() { return sizeof kExports / sizeof kExports[0]; }

}  // namespace cgmtest
