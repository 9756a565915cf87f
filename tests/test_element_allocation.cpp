// Element calls allocate nothing: every export, with short records and long
// ones (partitions, cut texts, the probe run of long elements, the defaults
// replacement's staging, nested structured data, real VDCs), in both
// encodings, through counting allocation hooks. The one allocation the
// library documents is the clear-text copy of a string that holds both kinds
// of quote: exactly one block of the doubled length, given back before the
// call returns.
#include <functional>
#include <string>
#include <vector>

#include "check/checker.h"
#include "frame/frame.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

// Must differ from both MFW_ENCODING constants. The loops compare against it before they skip an
// entry, so if it were equal to one of them, the entries meant for that encoding alone would run
// in both.
constexpr int kBoth = 0;

// One step of the sample metafile. The name appears only in failure messages, and several steps
// may share it, for example the binary and the clear-text form of INTEGERPREC.
struct Call {
    const char *name;
    std::function<int()> call;
    int encoding = kBoth;  // kBoth, or the one encoding the call is made in
};

// Caller data for the calls below.
struct Data {
    std::vector<VdcPoint> long_line;
    std::vector<unsigned char> cells;
    std::string long_text = std::string(40000, 't');
    VdcPoint points[5] = {P(0, 0), P(100, 0), P(100, 100), P(0, 100), P(50, 50)};
    VdcPoint reals[3] = {R(0.5, 0.25), R(10.75, 0), R(10, 10.5)};
    PolySetVertex vertices[3] = {{P(0, 0), 1}, {P(10, 0), 1}, {P(10, 10), 3}};
    CgmString strings[2] = {S("Helvetica"), S("it's")};
    int charset_types[2] = {0, 1};
    int elements[1] = {MFW_EL_DRAWINGPLUS};
    int asf_types[3] = {0, 19, 23};
    int asf_values[3] = {0, 1, 0};
    RgbValue colours[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    unsigned char tile_data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int ints[2] = {5, 7};
    double doubles[2] = {1.5, -2.25};
    CgmString member_strings[2] = {S("one"), S("two")};
    SdrMember inner[2] = {{6, 2, 0, ints}, {12, 2, 0, doubles}};
    SdrMember members[3] = {{1, 2, 0, inner}, {13, 2, 0, member_strings}, {6, 2, 0, ints}};
    SdrMember no_parameters = {6, 0, 0, nullptr};

    // Both sizes are chosen to exceed one partition. At the default 16-bit coordinates, 20000
    // points need 20000 * 2 * 2 = 80000 bytes, and 300 by 100 cells of three colour bytes need
    // 90000. A partition can hold at most 32767.
    Data() : long_line(20000), cells(3 * 300 * 100) {
        // The remainders keep coordinates inside the 16-bit range, even if the line is made longer
        // than 30000 points. Larger values would not fit the default VDC integer precision.
        for (size_t i = 0; i < long_line.size(); ++i) long_line[i] = P(static_cast<int>(i % 30000), static_cast<int>(i % 7));
        // The cast keeps the low eight bits, so the pattern wraps: cell byte 37 is 259 - 256 = 3.
        // Neighbouring bytes differ.
        for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<unsigned char>(i * 7);
    }
    // Only the record is returned by value. Its data pointer still refers to the cells vector, so
    // it may not be used after this object is gone. The dimensions must match the vector: nx * ny
    // * 3 is 90000, the byte_count, at 8 bits per component and with rows aligned to single bytes.
    CellArrayRecord Cells() const {
        CellArrayRecord r{};
        r.colour_mode = 1, r.p = P(0, 100), r.q = P(300, 0), r.r = P(300, 100);
        r.nx = 300, r.ny = 100, r.precision = 8, r.representation_mode = 1;
        r.byte_count = static_cast<int>(cells.size()), r.data = cells.data(), r.row_alignment = 1;
        return r;
    }
};

// A whole metafile, one call per export at least, in an order both
// encodings accept.
std::vector<Call> Metafile(Data &d) {
    // The order of the list matters. Descriptor elements precede the first picture, the picture's
    // modes precede BEGPICBODY, and the switch to real VDCs comes near the end, because the points
    // before it fill in the integer members. Some elements differ by encoding: INTEGERPREC takes a
    // width in binary but a range in clear text. Records and strings are mostly built inside the
    // lambdas, so a text that one call shortens is whole again for the next encoding.
    const int kBinary = MFW_ENCODING_BINARY, kText = MFW_ENCODING_CLEARTEXT;
    return {
        {"BEGMF", [&] { return MFW_String(MFW_EL_BEGMF, &d.strings[1]); }},
        {"MFVERSION", [] { return MFW_Integer(MFW_EL_MFVERSION, 4); }},
        {"MFDESC", [] { CgmString s = S("a \"quoted\" description"); return MFW_String(MFW_EL_MFDESC, &s); }},
        {"MFELEMLIST", [&] { ElementListRecord r{1, d.elements}; return MFW_MFElementList(&r); }},
        {"INTEGERPREC", [] { return MFW_IntPrec(MFW_EL_INTEGERPREC, 16, 0); }, kBinary},
        {"INTEGERPREC", [] { return MFW_IntPrec(MFW_EL_INTEGERPREC, -32768, 32767); }, kText},
        {"REALPREC", [] { return MFW_RealPrecision(MFW_EL_REALPREC, 0, 12, 52); }},
        {"INDEXPREC", [] { return MFW_IndexPrec(16, 0); }},
        {"COLRPREC", [] { return MFW_Integer(MFW_EL_COLRPREC, 8); }, kBinary},
        {"MAXCOLRINDEX", [] { return MFW_Integer(MFW_EL_MAXCOLRINDEX, 255); }},
        {"COLRVALUEEXT", [] { RgbValue a{0, 0, 0}, b{255, 255, 255}; return MFW_ColorExtent(&a, &b); }},
        {"FONTLIST", [&] { StringListRecord r{2, d.strings}; return MFW_StringList(MFW_EL_FONTLIST, &r); }},
        {"CHARSETLIST", [&] { CharSetListRecord r{2, d.charset_types, d.strings}; return MFW_CharSetList(&r); }},
        {"CHARCODING", [] { return MFW_CharCodeAnnounce(1); }},
        {"BEGMFDEFAULTS", [] { return MFW_BeginMFDefaults(); }},
        {"LINEWIDTH staged", [] { WidthRecord r{0, {}}; r.width.real = 2.0; return MFW_Width(MFW_EL_LINEWIDTH, &r); }},
        {"LINE staged", [&] { PointListRecord r{3, 0, d.points}; return MFW_Poly(MFW_EL_LINE, &r); }},
        {"ENDMFDEFAULTS", [] { return MFW_EndMFDefaults(); }},
        {"BEGPIC", [] { CgmString s = S("picture"); return MFW_String(MFW_EL_BEGPIC, &s); }},
        {"SCALEMODE", [] { return MFW_ScaleMode(1, 0.25); }},
        {"COLRMODE", [] { return MFW_Mode(MFW_EL_COLRMODE, 1); }},
        {"LINEWIDTHMODE", [] { return MFW_Mode(MFW_EL_LINEWIDTHMODE, 0); }},
        {"VDCEXT", [&] { VdcPoint e[2] = {P(0, 0), P(30000, 30000)}; return MFW_Rect(MFW_EL_VDCEXT, e); }},
        {"BACKCOLR", [] { ColourValue c{1, 255, 255, 255}; return MFW_Color(MFW_EL_BACKCOLR, &c); }},
        {"BEGPICBODY", [] { return MFW_Term(MFW_EL_BEGPICBODY); }},
        {"LINE", [&] { PointListRecord r{5, 0, d.points}; return MFW_Poly(MFW_EL_LINE, &r); }},
        {"LINE in partitions", [&] { PointListRecord r{20000, 0, d.long_line.data()}; return MFW_Poly(MFW_EL_LINE, &r); }},
        {"INCRLINE", [&] { PointListRecord r{5, 0, d.points}; return MFW_Poly(MFW_EL_INCRLINE, &r); }, kText},
        {"POLYGONSET", [&] { PolySetRecord r{3, 0, d.vertices}; return MFW_PolySet(MFW_EL_POLYGONSET, &r); }},
        {"POLYBEZIER", [&] { PolyBezierRecord r{2, 4, d.points}; return MFW_PolyBezier(&r); }},
        {"RECT", [&] { return MFW_Rect(MFW_EL_RECT, d.points); }},
        {"CIRCLE", [] { CircleRecord r{P(10, 10), {}}; r.radius.integer = 5; return MFW_Circle(&r); }},
        {"ARC3PT", [&] { return MFW_Arc3Pt(d.points); }},
        {"ARC3PTCLOSE", [] { Arc3PtCloseRecord r{P(0, 0), P(1, 1), P(2, 0), 1}; return MFW_Arc3PtClose(&r); }},
        {"ARCCTR", [] { ArcCenterRecord r{P(0, 0), P(1, 0), P(0, 1), {}}; return MFW_ArcCenter(&r); }},
        {"ARCCTRCLOSE", [] { ArcCenterCloseRecord r{P(0, 0), P(1, 0), P(0, 1), {}, 0}; return MFW_ArcCenterClose(&r); }},
        {"ELLIPSE", [&] { return MFW_Ellipse(d.points); }},
        {"ELLIPARC", [&] { return MFW_EllipticalArc(d.points); }},
        {"ELLIPARCCLOSE", [] { EllipticalArcCloseRecord r{}; r.close_type = 1; return MFW_EllipticalArcClose(&r); }},
        {"TEXT", [] { TextRecord r{P(0, 0), 0, S("not final")}; return MFW_Text(&r); }},
        {"APNDTEXT", [] { AppendTextRecord r{1, S(" and final")}; return MFW_AppendText(&r); }},
        {"TEXT cut", [&] { TextRecord r{P(0, 0), 1, S(d.long_text)}; return MFW_Text(&r); }},
        {"RESTRTEXT", [] { RestrictedTextRecord r{{}, {}, P(5, 5), 1, S("S12")}; return MFW_RestrictedText(&r); }},
        {"GDP", [&] { GdpRecord r{7, 3, d.points, S("gdp data")}; return MFW_Gdp(&r); }},
        {"LINECOLR", [] { ColourValue c{1, 10, 20, 30}; return MFW_Color(MFW_EL_LINECOLR, &c); }},
        {"COLRTABLE", [&] { ColorTableRecord r{1, 3, d.colours}; return MFW_ColorTable(&r); }},
        {"EDGEWIDTH", [] { WidthRecord r{0, {}}; r.width.integer = 3; return MFW_Width(MFW_EL_EDGEWIDTH, &r); }},
        {"CHAREXPAN", [] { return MFW_Real(MFW_EL_CHAREXPAN, 1.25); }},
        {"CLIP", [] { return MFW_OffOn(MFW_EL_CLIP, 0); }},
        {"CHARORI", [&] { return MFW_Orient(MFW_EL_CHARORI, d.points + 1); }},
        {"INTSTYLE", [] { return MFW_InteriorStyle(1); }},
        {"TEXTALIGN", [] { TextAlignRecord r{4, 6, 0.5, 0.25}; return MFW_TextAlign(&r); }},
        {"TEXTPATH", [] { return MFW_TextPath(2); }},
        {"TEXTPREC", [] { return MFW_TextPrec(2); }},
        {"CHARHEIGHT", [] { VdcValue h{}; h.integer = 12; return MFW_CharHeight(&h); }},
        {"FILLREFPT", [&] { return MFW_FillRefPoint(d.points); }},
        {"ASF", [&] { AsfListRecord r{3, d.asf_types, d.asf_values}; return MFW_AsfList(&r); }},
        {"TRANSPCELLCOLR", [] { TransparentCellColorRecord r{1, {1, 1, 2, 3}}; return MFW_TransparentCellColor(&r); }},
        {"NOOP", [] { return MFW_NoOp(6); }},
        {"CELLARRAY in partitions", [&] { CellArrayRecord r = d.Cells(); return MFW_CellArray(&r); }},
        {"PATTABLE", [&] { PatternTableRecord r{1, 1, 1, 2, 8, 6, d.tile_data}; return MFW_PatternTable(&r); }},
        {"BEGTILEARRAY", [] {
             BeginTileArrayRecord r{};
             r.tiles_path = r.tiles_line = 1, r.cells_path = r.cells_line = 8;
             r.cell_size_path = r.cell_size_line = 1.0;
             return MFW_BeginTileArray(&r);
         }},
        {"BITONALTILE", [&] {
             // The compression parameters are passed as a member with count 0 and a null data
             // pointer, which stands for an empty record. The tile calls of both encodings share
             // it.
             BitonalTileRecord r{1, 2, 0, {0, 0, 0, 0}, {0, 255, 255, 255}, &d.no_parameters, 8, d.tile_data};
             return MFW_BitonalTile(&r);
         }, kBinary},
        {"TILE", [&] { TileRecord r{0, 2, 0, 8, &d.no_parameters, 8, d.tile_data}; return MFW_Tile(&r); }, kBinary},
        // The clear text has no form for compressed tile data.
        {"BITONALTILE", [&] {
             BitonalTileRecord r{1, 0, 0, {0, 0, 0, 0}, {0, 255, 255, 255}, &d.no_parameters, 0, d.tile_data};
             return MFW_BitonalTile(&r);
         }, kText},
        {"TILE", [&] { TileRecord r{0, 0, 0, 8, &d.no_parameters, 0, d.tile_data}; return MFW_Tile(&r); }, kText},
        {"ENDTILEARRAY", [] { return MFW_Term(MFW_EL_ENDTILEARRAY); }},
        {"BEGAPS", [] { BeginStructureRecord r{S("aps 1"), S("layer"), 1}; return MFW_BeginStructure(&r); }},
        {"APSATTR", [&] { StructureAttributeRecord r{S("attributes"), 3, d.members}; return MFW_StructureAttribute(&r); }},
        {"BEGAPSBODY", [] { return MFW_Term(MFW_EL_BEGAPSBODY); }},
        {"ENDAPS", [] { return MFW_Term(MFW_EL_ENDAPS); }},
        {"ESCAPE", [] { EscApplRecord r{12, S("escape data")}; return MFW_EscAppl(MFW_EL_ESCAPE, &r); }},
        {"MESSAGE", [] { MessageRecord r{1, S("message")}; return MFW_Message(&r); }},
        {"VDCTYPE real", [] { return MFW_VdcType(1); }},
        {"LINE real", [&] { PointListRecord r{3, 0, d.reals}; return MFW_Poly(MFW_EL_LINE, &r); }},
        {"RECT real", [&] { return MFW_Rect(MFW_EL_RECT, d.reals); }},
        {"ENDPIC", [] { return MFW_Term(MFW_EL_ENDPIC); }},
        {"ENDMF", [] { return MFW_Term(MFW_EL_ENDMF); }},
    };
}

class ElementAllocation : public MetafileTest {};

TEST_F(ElementAllocation, NoElementCallAllocates) {
    WritesMalformed("cell data of lengths that are no whole rows of the cells");
    Data data;
    std::vector<Call> calls = Metafile(data);
    for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
        SCOPED_TRACE(encoding == MFW_ENCODING_BINARY ? "binary" : "clear text");
        Open(encoding);
        for (const Call &c : calls) {
            if (c.encoding != kBoth && c.encoding != encoding) continue;
            int before = Hooks().alloc_calls;
            EXPECT_EQ(c.call(), 0) << c.name << ": " << MFW_GetLastError();
            EXPECT_EQ(Hooks().alloc_calls, before) << c.name << " allocated";
        }
        CheckResult check = CheckMetafile(Finish(), encoding);
        EXPECT_TRUE(check.ok) << check.error;
    }
}

// Nor when the stream stops taking bytes part-way: the calls that fail for
// it allocate nothing either.
TEST_F(ElementAllocation, NoneWhenTheStreamFails) {
    CGMW_NEEDS_WRITE_HOOKS();
    Data data;
    std::vector<Call> calls = Metafile(data);
    for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
        SCOPED_TRACE(encoding == MFW_ENCODING_BINARY ? "binary" : "clear text");
        // The limit lies in the middle of the work. The long line alone needs 80000 bytes in
        // binary, so elements before it can succeed while the stream runs dry during the
        // partitions. Later calls then start with a stream that has already failed.
        LimitedStream stream(50000, LimitedStream::kShort);
        // Open works with the fixture's own stream, so the metafile is created on the limited one
        // directly. That is also why the handle is local and closed by hand below.
        int h = MFW_CreateRemoteCgmFile(stream.file(), encoding);
        ASSERT_EQ(MFW_SetActiveHandle(h), 0);
        int failed = 0;
        for (const Call &c : calls) {
            if (c.encoding != kBoth && c.encoding != encoding) continue;
            int before = Hooks().alloc_calls;
            // A call returns 0 or 1, so the sum is the number of failures. Which calls fail is
            // left open, since output is buffered and an error may surface only in a later call.
            failed += c.call();
            EXPECT_EQ(Hooks().alloc_calls, before) << c.name << " allocated";
        }
        // Without this check a limit that became too generous would turn the test into a
        // repetition of the previous one and it would still pass.
        EXPECT_GT(failed, 0) << "the stream never failed";
        MFW_CloseCgmFile(h);
    }
}

// The documented copy: a string holding both quote kinds, in every export
// that writes a string (a structured data record is itself written as one
// such string). Clear text takes one block per element, before its first
// byte, of the longest such text's length plus one byte per doubled
// delimiter, and gives it back within the call; binary copies nothing.
TEST_F(ElementAllocation, OnlyClearTextStringsWithBothQuotesAreCopied) {
    const std::string both = "it's a \"both\" string";  // one apostrophe, two double quotes
    const int copy_size = static_cast<int>(both.size()) + 1;  // delimited by apostrophes, one doubled
    static const std::string *text;
    text = &both;
    CgmString strings[2] = {S(both), S("plain")};
    int charset_types[2] = {0, 1};
    SdrMember member = {13, 2, 0, strings};
    VdcPoint points[1] = {P(1, 2)};
    // The blocks each call takes in clear text.
    const std::vector<int> one = {copy_size}, none = {};
    struct Copying {
        const char *name;
        std::function<int()> call;
        std::vector<int> text_blocks;
    };
    const Copying calls[] = {
        {"BEGMF", [] { CgmString s = S(*text); return MFW_String(MFW_EL_BEGMF, &s); }, one},
        {"FONTLIST", [&] { StringListRecord r{2, strings}; return MFW_StringList(MFW_EL_FONTLIST, &r); }, one},
        {"CHARSETLIST", [&] { CharSetListRecord r{2, charset_types, strings}; return MFW_CharSetList(&r); }, one},
        {"BEGPIC", [] { CgmString s = S(*text); return MFW_String(MFW_EL_BEGPIC, &s); }, one},
        {"BEGPICBODY", [] { return MFW_Term(MFW_EL_BEGPICBODY); }, none},
        {"TEXT", [] { TextRecord r{P(0, 0), 0, S(*text)}; return MFW_Text(&r); }, one},
        {"APNDTEXT", [] { AppendTextRecord r{1, S(*text)}; return MFW_AppendText(&r); }, one},
        {"RESTRTEXT", [] { RestrictedTextRecord r{{}, {}, P(0, 0), 1, S(*text)}; return MFW_RestrictedText(&r); }, one},
        {"GDP", [&] { GdpRecord r{1, 1, points, S(*text)}; return MFW_Gdp(&r); }, one},
        {"BEGAPS", [] { BeginStructureRecord r{S(*text), S("plain"), 0}; return MFW_BeginStructure(&r); }, one},
        // The member string is doubled where it is staged, in the staging
        // buffer; the record's own string, which holds both kinds now (37
        // bytes, 4 apostrophes doubled), takes the element's block.
        {"APSATTR", [&] { StructureAttributeRecord r{S("plain"), 1, &member}; return MFW_StructureAttribute(&r); },
         {41}},
        // The record's copy and the attribute type's share one block too,
        // as long as the longer: the type's here (36 bytes, one apostrophe
        // doubled), the record's (15 bytes) in the next.
        {"APSATTR, the type longer", [&] {
             CgmString small[1] = {S("x'y\"z")};
             SdrMember m{13, 1, 0, small};
             StructureAttributeRecord r{S("it's a \"type\" longer than the record"), 1, &m};
             return MFW_StructureAttribute(&r);
         }, {37}},
        {"APSATTR, the record longer", [&] {
             CgmString small[1] = {S("x'y\"z")};
             SdrMember m{13, 1, 0, small};
             StructureAttributeRecord r{S("'\""), 1, &m};
             return MFW_StructureAttribute(&r);
         }, {15}},
        // Several such strings in one element share its one block, as long
        // as the longest.
        {"FONTLIST two", [&] {
             CgmString two[3] = {S("a'b\"c"), strings[0], S("plain")};
             StringListRecord r{3, two};
             return MFW_StringList(MFW_EL_FONTLIST, &r);
         }, {copy_size}},
        {"BEGAPSBODY", [] { return MFW_Term(MFW_EL_BEGAPSBODY); }, none},
        {"ENDAPS", [] { return MFW_Term(MFW_EL_ENDAPS); }, none},
        {"ESCAPE", [] { EscApplRecord r{1, S(*text)}; return MFW_EscAppl(MFW_EL_ESCAPE, &r); }, one},
        {"MESSAGE", [] { MessageRecord r{0, S(*text)}; return MFW_Message(&r); }, one},
        {"ENDPIC", [] { return MFW_Term(MFW_EL_ENDPIC); }, none},
        {"ENDMF", [] { return MFW_Term(MFW_EL_ENDMF); }, none},
    };
    for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
        SCOPED_TRACE(encoding == MFW_ENCODING_BINARY ? "binary" : "clear text");
        Open(encoding);
        for (const Copying &c : calls) {
            size_t before = Hooks().sizes.size();
            long live = Hooks().live_blocks;
            EXPECT_EQ(c.call(), 0) << c.name << ": " << MFW_GetLastError();
            std::vector<int> taken(Hooks().sizes.begin() + static_cast<long>(before), Hooks().sizes.end());
            EXPECT_EQ(taken, encoding == MFW_ENCODING_CLEARTEXT ? c.text_blocks : none) << c.name;
            EXPECT_EQ(Hooks().live_blocks, live) << c.name << " kept a block";
        }
        CheckResult check = CheckMetafile(Finish(), encoding);
        EXPECT_TRUE(check.ok) << check.error;
    }
}

constexpr int kText = MFW_ENCODING_CLEARTEXT;

// ---------------------------------------------------------------------------
// A call refused for want of a resource it needs (the copy of a string that
// holds both kinds of quote, room to stage a structured data record) finds
// out before its first byte: it writes nothing, wherever the buffer stands,
// and the metafile goes on as if the call had not been made.

class RefusedBeforeTheFirstByteTest : public LibraryTest {};

TEST_F(RefusedBeforeTheFirstByteTest, ClearTextCallsRefusedForMemoryOrStagingRoomWriteNothing) {
    WritesMalformed("a stream cut short, or bytes written around a failing write: prefixes of a metafile");
    static const char kBothQuotes[] = "it's \"here\"";
    static int values[4000];
    for (int &v : values) v = -1000000;
    struct Case {
        const char *name;
        int code;
        std::function<int()> call;
    } cases[] = {
        {"TEXT", MFW_ERR_NO_MEMORY, [] { TextRecord r{P(10, 20), 1, S(kBothQuotes)}; return MFW_Text(&r); }},
        {"MESSAGE", MFW_ERR_NO_MEMORY, [] { MessageRecord r{1, S(kBothQuotes)}; return MFW_Message(&r); }},
        {"FONTLIST, second string", MFW_ERR_NO_MEMORY, [] {
             CgmString fonts[2] = {S("plain"), S(kBothQuotes)};
             StringListRecord r{2, fonts};
             return MFW_StringList(MFW_EL_FONTLIST, &r);
         }},
        // The record's staged text holds both kinds: its copy is the one.
        {"APSATTR, the record's copy", MFW_ERR_NO_MEMORY, [] {
             CgmString strings[1] = {S(kBothQuotes)};
             SdrMember m{13, 1, 0, strings};
             StructureAttributeRecord r{S("X"), 1, &m};
             return MFW_StructureAttribute(&r);
         }},
        // 4000 tokens of 9 characters: more than the staging buffer holds.
        {"APSATTR, staged text too long", MFW_ERR_STAGING_FULL, [] {
             SdrMember m{6, 4000, 0, values};
             StructureAttributeRecord r{S("X"), 1, &m};
             return MFW_StructureAttribute(&r);
         }},
        {"TILE, staged text too long", MFW_ERR_STAGING_FULL, [] {
             SdrMember m{6, 4000, 0, values};
             TileRecord r{0, 2, 0, 8, &m, 0, nullptr};
             return MFW_Tile(&r);
         }},
    };
    for (const Case &c : cases) {
        // At the start of the buffer, and where the element would run past
        // its end and make it flush.
        for (size_t fill : {size_t{0}, size_t{mfw::kBufferUsed} - 40}) {
            SCOPED_TRACE(testing::Message() << c.name << " after " << fill << " bytes");
            MemStream stream;
            int h = MFW_CreateRemoteCgmFile(stream.file(), kText);
            ASSERT_EQ(MFW_SetActiveHandle(h), 0);
            ASSERT_EQ(MFW_Term(MFW_EL_BEGMF), 0);
            const std::string filler(fill, 'f');
            ASSERT_EQ(mfw::WriteBytes(RecordOf(h), filler.data(), filler.size()), 0);
            const uint8_t *buffered = RecordOf(h).buffer_pos;
            FailAllocations(true);
            EXPECT_EQ(c.call(), 1);
            EXPECT_EQ(MFW_GetLastError(), c.code);
            FailAllocations(false);
            EXPECT_EQ(RecordOf(h).buffer_pos, buffered) << "the refused call wrote";
            EXPECT_EQ(RecordOf(h).staging, 0);
            EXPECT_EQ(RecordOf(h).staging_pos, RecordOf(h).staging_start);
            EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 0);
            EXPECT_EQ(MFW_CloseCgmFile(h), 0);
            EXPECT_TRUE(stream.bytes() == "BEGMF;\n" + filler + "ENDMF;\n");
        }
    }
}

}  // namespace
