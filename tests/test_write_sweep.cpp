// Write failures inside elements. Each call below writes one element; the
// main buffer is filled beforehand so that it runs full at every byte of the
// element in turn, on a stream that refuses everything. The call must then
// fail with MFW_ERR_WRITE (or, when the element fit, succeed), and what it
// left buffered must be the start of its element exactly: no parameter lost
// between two others, none written twice, nothing after the failure. Then
// (where a stream can be mended: glibc's fopencookie) the caller mends the
// stream and makes the call again: when the failure
// came before the element's first byte the repeat writes it and the file is
// exact; when it cut the element, the metafile is broken and the repeat and
// the close fail with MFW_ERR_BROKEN, the file ending in the cut element.
// Clear-text structured data records are also given every staging room.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "check/checker.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

constexpr int kBin = MFW_ENCODING_BINARY;
constexpr int kText = MFW_ENCODING_CLEARTEXT;

// Reaches the library's own record behind the active handle, so a test can read the buffer and set
// state directly. Nothing is checked on the way: MFW_SetActiveHandle must have succeeded first,
// and the reference belongs to that one open metafile.
mfw::FileRecord &Active() { return *mfw::g_state.handle_table[mfw::g_state.active_handle]; }

// The setups assign fields instead of calling MFW_VdcType and the like, since such a call would
// write an element of its own ahead of the one being measured.
void RealVdc(mfw::FileRecord &f) { f.vdc_type = 1; }
void Wide(mfw::FileRecord &f) {
    // Every width differs from the defaults and from each other.
    f.colour_precision = 1, f.colour_index_precision = 2, f.index_precision = 3;
    f.integer_precision = 2, f.vdc_integer_precision = 3, f.real_precision = 1, f.vdc_real_precision = 3;
}
void ScaledWidths(mfw::FileRecord &f) { f.line_width_mode = 1, f.marker_size_mode = 1, f.edge_width_mode = 1; }
void AbsoluteWidths(mfw::FileRecord &f) { f.line_width_mode = 0, f.marker_size_mode = 0, f.edge_width_mode = 0; }
void DirectColour(mfw::FileRecord &f) { f.colour_selection_mode = 1; }

// One element call, with the state it needs. The sweeps run `call` again for every fill level or
// staging room, so it must be repeatable: the lambdas capture nothing and build their records
// afresh each time. It works on whichever metafile is active and returns 0 on success.
struct SweepCase {
    const char *name;
    std::function<int()> call;
    // Runs after the metafile is made active and before `call`; null leaves the record as the
    // library created it.
    FileSetup setup = nullptr;
};

// Cell data shared by the array, pattern and tile cases. Twenty values are given and the language
// sets the other 44 to zero. It has static lifetime, so records can point at it freely.
const unsigned char kCells[64] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// A cell array of nx by ny cells of `precision` over the first `byte_count`
// bytes of kCells, rows aligned by `alignment`.
int CellArray(int nx, int ny, int precision, int byte_count, int alignment) {
    CellArrayRecord r{};
    r.p = P(0, 0), r.q = P(nx, ny), r.r = P(nx, 0);
    r.nx = nx, r.ny = ny, r.precision = precision, r.representation_mode = 1;
    r.byte_count = byte_count, r.data = kCells, r.row_alignment = alignment;
    return MFW_CellArray(&r);
}

std::vector<SweepCase> Cases() {
    std::vector<SweepCase> c;
    auto add = [&](const char *name, std::function<int()> call, FileSetup setup = nullptr) {
        c.push_back(SweepCase{name, std::move(call), setup});
    };
    for (FileSetup setup : {static_cast<FileSetup>(nullptr), &RealVdc, &Wide}) {
        add("BEGMF", [] { CgmString n = S("it's \"named\""); return MFW_String(MFW_EL_BEGMF, &n); }, setup);
        add("FONTLIST", [] {
            CgmString fonts[] = {S("Hershey"), S("it's"), S("")};
            StringListRecord r{3, fonts};
            return MFW_StringList(MFW_EL_FONTLIST, &r);
        }, setup);
        add("MFVERSION", [] { return MFW_Integer(MFW_EL_MFVERSION, 4); }, setup);
        add("MAXCOLRINDEX", [] { return MFW_Integer(MFW_EL_MAXCOLRINDEX, 255); }, setup);
        add("INTEGERPREC", [] { return MFW_IntPrec(MFW_EL_INTEGERPREC, 16, 32767); }, setup);
        add("INDEXPREC", [] { return MFW_IndexPrec(16, 32767); }, setup);
        add("REALPREC", [] { return MFW_RealPrecision(MFW_EL_REALPREC, 1, 16, 16); }, setup);
        add("VDCREALPREC", [] { return MFW_RealPrecision(MFW_EL_VDCREALPREC, 0, 12, 52); }, setup);
        add("VDCTYPE", [] { return MFW_VdcType(1); }, setup);
        add("COLRMODE", [] { return MFW_Mode(MFW_EL_COLRMODE, 1); }, setup);
        add("LINEWIDTHMODE", [] { return MFW_Mode(MFW_EL_LINEWIDTHMODE, 0); }, setup);
        add("SCALEMODE", [] { return MFW_ScaleMode(1, 0.5); }, setup);
        add("CHARCODING", [] { return MFW_CharCodeAnnounce(2); }, setup);
        add("CHARSETLIST", [] {
            int types[] = {0, 4, 2};
            CgmString names[] = {S("B"), S(""), S("it's")};
            CharSetListRecord r{3, types, names};
            return MFW_CharSetList(&r);
        }, setup);
        add("MFELEMLIST one", [] { int e[] = {MFW_EL_DRAWINGSET}; ElementListRecord r{1, e}; return MFW_MFElementList(&r); }, setup);
        add("MFELEMLIST several", [] {
            int e[] = {0, MFW_EL_ENDMFDEFAULTS, 1, MFW_EL_VERSION2};
            ElementListRecord r{4, e};
            return MFW_MFElementList(&r);
        }, setup);
        add("LINE", [] { VdcPoint p[] = {P(0, 0), P(1, 2), P(3, 4), P(5, 6)}; PointListRecord r{4, 0, p}; return MFW_Poly(MFW_EL_LINE, &r); }, setup);
        add("POLYGONSET", [] {
            PolySetVertex v[3] = {{P(0, 0), 1}, {P(10, 0), 1}, {P(10, 10), 3}};
            PolySetRecord r{3, 0, v};
            return MFW_PolySet(MFW_EL_POLYGONSET, &r);
        }, setup);
        add("POLYBEZIER", [] { VdcPoint p[4] = {P(0, 0), P(1, 2), P(3, 4), P(5, 6)}; PolyBezierRecord r{2, 4, p}; return MFW_PolyBezier(&r); }, setup);
        add("RECT", [] { VdcPoint r[2] = {P(0, 0), P(10, 10)}; return MFW_Rect(MFW_EL_RECT, r); }, setup);
        add("CIRCLE", [] { CircleRecord r{P(50, 50), {}}; r.radius.integer = 20; return MFW_Circle(&r); }, setup);
        add("ARC3PT", [] { VdcPoint p[3] = {P(0, 0), P(5, 5), P(10, 0)}; return MFW_Arc3Pt(p); }, setup);
        add("ARC3PTCLOSE", [] { Arc3PtCloseRecord r{P(0, 0), P(5, 5), P(10, 0), 1}; return MFW_Arc3PtClose(&r); }, setup);
        add("ARCCTR", [] { ArcCenterRecord r{P(0, 0), P(1, 0), P(0, 1), {}}; r.radius.integer = 5; return MFW_ArcCenter(&r); }, setup);
        add("ARCCTRCLOSE", [] { ArcCenterCloseRecord r{P(0, 0), P(1, 0), P(0, 1), {}, 0}; r.radius.integer = 5; return MFW_ArcCenterClose(&r); }, setup);
        add("ELLIPSE", [] { VdcPoint p[3] = {P(0, 0), P(10, 0), P(0, 5)}; return MFW_Ellipse(p); }, setup);
        add("ELLIPARC", [] { VdcPoint p[5] = {P(0, 0), P(10, 0), P(0, 5), P(1, 0), P(0, 1)}; return MFW_EllipticalArc(p); }, setup);
        add("ELLIPARCCLOSE", [] { EllipticalArcCloseRecord r{P(0, 0), P(10, 0), P(0, 5), P(1, 0), P(0, 1), 1}; return MFW_EllipticalArcClose(&r); }, setup);
        add("TEXT", [] { TextRecord r{P(10, 20), 0, S("it's \"here\"")}; return MFW_Text(&r); }, setup);
        add("APNDTEXT", [] { AppendTextRecord r{1, S("AB")}; return MFW_AppendText(&r); }, setup);
        add("RESTRTEXT", [] {
            RestrictedTextRecord r{{}, {}, P(1, 1), 1, S("r")};
            r.delta_width.integer = 5, r.delta_height.integer = 6;
            return MFW_RestrictedText(&r);
        }, setup);
        add("GDP", [] { VdcPoint p[2] = {P(0, 0), P(10, 10)}; GdpRecord r{1, 2, p, S("data")}; return MFW_Gdp(&r); }, setup);
        add("LINECOLR indexed", [] { ColourValue c{0, 3, 0, 0}; return MFW_Color(MFW_EL_LINECOLR, &c); }, setup);
        add("FILLCOLR direct", [] { ColourValue c{1, 3, 4, 5}; return MFW_Color(MFW_EL_FILLCOLR, &c); }, setup);
        add("BACKCOLR", [] { ColourValue c{1, 255, 255, 255}; return MFW_Color(MFW_EL_BACKCOLR, &c); }, setup);
        add("COLRVALUEEXT", [] { RgbValue lo{0, 0, 0}, hi{255, 255, 255}; return MFW_ColorExtent(&lo, &hi); }, setup);
        add("COLRTABLE", [] { RgbValue c[2] = {{255, 0, 0}, {0, 255, 0}}; ColorTableRecord r{16, 2, c}; return MFW_ColorTable(&r); }, setup);
        add("LINEWIDTH", [] { WidthRecord r{0, {}}; r.width.real = 2.5; return MFW_Width(MFW_EL_LINEWIDTH, &r); }, setup);
        add("CHAREXPAN", [] { return MFW_Real(MFW_EL_CHAREXPAN, 1.5); }, setup);
        add("CLIP", [] { return MFW_OffOn(MFW_EL_CLIP, 1); }, setup);
        add("CHARORI", [] { VdcPoint v[2] = {P(0, 1), P(1, 0)}; return MFW_Orient(MFW_EL_CHARORI, v); }, setup);
        add("INTSTYLE", [] { return MFW_InteriorStyle(1); }, setup);
        add("TEXTALIGN", [] { TextAlignRecord r{4, 6, 0.25, 0.75}; return MFW_TextAlign(&r); }, setup);
        add("TEXTPATH", [] { return MFW_TextPath(2); }, setup);
        add("TEXTPREC", [] { return MFW_TextPrec(2); }, setup);
        add("CHARHEIGHT", [] { VdcValue h = {}; h.integer = 12; return MFW_CharHeight(&h); }, setup);
        add("FILLREFPT", [] { VdcPoint p = P(3, 4); return MFW_FillRefPoint(&p); }, setup);
        add("ASF", [] { int t[] = {19, 11, 0, 23}, v[] = {1, 0, 1, 0}; AsfListRecord r{4, t, v}; return MFW_AsfList(&r); }, setup);
        add("TRANSPCELLCOLR", [] { TransparentCellColorRecord r{1, {0, 7, 0, 0}}; return MFW_TransparentCellColor(&r); }, setup);
        add("NOOP", [] { return MFW_NoOp(40); }, setup);
        add("CELLARRAY", [] { return CellArray(4, 4, 8, 16, 0); }, setup);
        add("CELLARRAY bits", [] { return CellArray(10, 2, 1, 4, 1); }, setup);
        add("PATTABLE", [] { PatternTableRecord r{0, 1, 4, 2, 8, 8, kCells}; return MFW_PatternTable(&r); }, setup);
        add("BEGTILEARRAY", [] {
            BeginTileArrayRecord r{};
            r.position = P(0, 0), r.cell_path = 3, r.line_progression = 1;
            r.tiles_path = r.tiles_line = 1, r.cells_path = r.cells_line = 8;
            r.cell_size_path = r.cell_size_line = 1.0;
            r.image_cells_path = r.image_cells_line = 8;
            return MFW_BeginTileArray(&r);
        }, setup);
        add("BITONALTILE", [] {
            int values[] = {5, 7};
            SdrMember parameters{6, 2, 0, values};
            BitonalTileRecord r{1, 5, 0, {0, 1, 2, 3}, {0, 4, 5, 6}, &parameters, 0, kCells};
            return MFW_BitonalTile(&r);
        }, setup);
        add("TILE", [] {
            int values[] = {5, 7};
            SdrMember inner{6, 2, 0, values};
            SdrMember parameters{1, 1, 0, &inner};
            TileRecord r{0, 2, 0, 8, &parameters, 0, kCells};
            return MFW_Tile(&r);
        }, setup);
        add("BEGAPS", [] { BeginStructureRecord r{S("A"), S("B"), 1}; return MFW_BeginStructure(&r); }, setup);
        add("APSATTR", [] {
            int ints[] = {5, 7};
            double reals[] = {1.5, -2.25};
            VdcValue vdcs[2] = {};
            int rgb[] = {1, 2, 3};
            CgmString strings[] = {S("it's \"a\""), S("b")};
            SdrMember inner{6, 2, 0, ints};
            SdrMember deeper{1, 1, 0, &inner};
            SdrMember members[] = {{1, 1, 0, &deeper}, {13, 2, 0, strings}, {12, 2, 0, reals},
                                   {16, 2, 0, vdcs},   {3, 1, 0, rgb},      {12, 0, 0, nullptr}};
            StructureAttributeRecord r{S("X"), 6, members};
            return MFW_StructureAttribute(&r);
        }, setup);
        // Four levels deep, strings with both kinds of quote at the bottom
        // and beside: doubled where they are staged, and the nested
        // records' own delimiters doubled from the fourth level on.
        add("APSATTR deep", [] {
            static CgmString strings[] = {S("it's \"both\""), S("''\"\"")};
            SdrMember leaf{13, 2, 0, strings};
            SdrMember third{1, 1, 0, &leaf};
            SdrMember second{1, 1, 0, &third};
            SdrMember first{1, 1, 0, &second};
            SdrMember members[] = {{1, 1, 0, &first}, {13, 2, 0, strings}};
            StructureAttributeRecord r{S("it's \"deep\""), 2, members};
            return MFW_StructureAttribute(&r);
        }, setup);
        add("TEXT long", [] {
            static const std::string text(300, 'x');
            TextRecord r{P(10, 20), 1, S(text)};
            return MFW_Text(&r);
        }, setup);
        add("CELLARRAY three a row", [] { return CellArray(3, 4, 8, 16, 1); }, setup);
        add("CELLARRAY 16 bits", [] { return CellArray(3, 2, 16, 16, 2); }, setup);
        add("ESCAPE", [] { EscApplRecord r{5, S("AB")}; return MFW_EscAppl(MFW_EL_ESCAPE, &r); }, setup);
        add("MESSAGE", [] { MessageRecord r{1, S("Hi")}; return MFW_Message(&r); }, setup);
        add("ENDPIC", [] { return MFW_Term(MFW_EL_ENDPIC); }, setup);
    }
    add("LINEWIDTH scaled", [] { WidthRecord r{0, {}}; r.width.real = 2.5; return MFW_Width(MFW_EL_LINEWIDTH, &r); }, &ScaledWidths);
    add("EDGEWIDTH absolute", [] { WidthRecord r{0, {}}; r.width.integer = 3; return MFW_Width(MFW_EL_EDGEWIDTH, &r); }, &AbsoluteWidths);
    add("MARKERSIZE absolute", [] { WidthRecord r{0, {}}; r.width.integer = 3; return MFW_Width(MFW_EL_MARKERSIZE, &r); }, &AbsoluteWidths);
    add("TRANSPCELLCOLR direct", [] { TransparentCellColorRecord r{1, {1, 7, 8, 9}}; return MFW_TransparentCellColor(&r); }, &DirectColour);
    add("BITONALTILE direct", [] {
        SdrMember parameters{6, 0, 0, nullptr};
        BitonalTileRecord r{1, 5, 0, {0, 1, 2, 3}, {0, 4, 5, 6}, &parameters, 0, kCells};
        return MFW_BitonalTile(&r);
    }, &DirectColour);
    return c;
}

// The tests compare a hindered run with the bytes the same call gives on an unhindered stream.
// They therefore show where output stops, not whether the encoding itself is right.
class WriteSweepTest : public LibraryTest {
protected:
    // The element a call writes on a metafile of its own.
    static std::string Element(int encoding, const SweepCase &c) {
        MemStream stream;
        int h = MFW_CreateRemoteCgmFile(stream.file(), encoding);
        EXPECT_EQ(MFW_SetActiveHandle(h), 0);
        if (c.setup) c.setup(Active());
        EXPECT_EQ(c.call(), 0) << c.name << ": " << MFW_GetLastError();
        // Closing comes before reading the stream, because bytes may wait in the library's buffer
        // until then.
        EXPECT_EQ(MFW_CloseCgmFile(h), 0);
        return stream.bytes();
    }
};

TEST_F(WriteSweepTest, StreamRefusingAtEveryByteOfEveryElement) {
    WritesMalformed("a stream cut short, or bytes written around a failing write: prefixes of a metafile");
    for (const SweepCase &c : Cases()) {
        for (int encoding : {kBin, kText}) {
            const std::string element = Element(encoding, c);
            if (element.empty()) continue;  // no such element in this encoding
            const size_t used = static_cast<size_t>(mfw::kBufferUsed);
            const size_t first = element.size() + mfw::kFlushMargin + 1 < used ? used - element.size() - mfw::kFlushMargin - 1 : 0;
            size_t failures = 0, cuts = 0;
            for (size_t fill = first; fill <= used; ++fill) {
                SCOPED_TRACE(testing::Message() << c.name << " in encoding " << encoding << " after " << fill << " bytes");
                LimitedStream refusing(0, LimitedStream::kShort);
                int h = MFW_CreateRemoteCgmFile(refusing.file(), encoding);
                ASSERT_EQ(MFW_SetActiveHandle(h), 0);
                mfw::FileRecord &f = Active();
                if (c.setup) c.setup(f);
                std::string filler(fill, 'f');
                ASSERT_EQ(mfw::WriteBytes(f, filler.data(), filler.size()), 0);
                int result = c.call();
                const std::string buffered(reinterpret_cast<const char *>(f.buffer_start) + fill,
                                           static_cast<size_t>(f.buffer_pos - f.buffer_start) - fill);
                if (result == 0) {
                    EXPECT_TRUE(buffered == element) << Hex(buffered);
                    MFW_CloseCgmFile(h);
                    continue;
                }
                ++failures;
                EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
                EXPECT_LT(buffered.size(), element.size() + (c.name == std::string("ENDPIC") ? 1 : 0));
                EXPECT_TRUE(element.compare(0, buffered.size(), buffered) == 0) << Hex(buffered);
                const bool cut = !buffered.empty();
                cuts += cut;
                if (!CGMW_HAVE_WRITE_HOOKS) {
                    // No stream here recovers (see LimitedStream).
                    MFW_CloseCgmFile(h);
                    continue;
                }
                // The mend.
                refusing.recover(size_t{1} << 20);
                EXPECT_EQ(c.call(), cut ? 1 : 0);
                EXPECT_EQ(MFW_GetLastError(), cut ? MFW_ERR_BROKEN : MFW_NO_ERROR);
                EXPECT_EQ(MFW_CloseCgmFile(h), cut ? 1 : 0);
                EXPECT_EQ(MFW_GetLastError(), cut ? MFW_ERR_BROKEN : MFW_NO_ERROR);
                EXPECT_TRUE(refusing.accepted() == filler + (cut ? buffered : element))
                    << refusing.accepted().size() << " bytes taken";
            }
            EXPECT_GT(failures, cuts) << c.name << ": no failure came before the element";
            // An element without parameters goes out in one write, and is
            // never cut; every other one is somewhere.
            if (c.name == std::string("ENDPIC")) {
                EXPECT_EQ(cuts, 0u) << c.name << ": cut";
            } else {
                EXPECT_GT(cuts, 0u) << c.name << ": no failure cut the element";
            }
        }
    }
}

// ENDMF hands the whole metafile to the stream. When that flush fails, the
// element is either whole in the buffer (the documented mend: clear the
// stream, then close; the element is not repeated) or, when the buffer was
// too full to take it, not written at all (the call is repeated). Either way
// the metafile is not broken, and the mended file is exact. Unmended, the
// close reports the lost bytes.
TEST_F(WriteSweepTest, EndMetafileWhoseFlushFails) {
    CGMW_NEEDS_WRITE_HOOKS();
    for (int encoding : {kBin, kText}) {
        const std::string element = encoding == kBin ? Unhex("00 40") : std::string("ENDMF;\n");
        for (bool mend : {true, false}) {
            size_t whole = 0, none = 0;
            for (size_t fill = mfw::kBufferUsed - 40; fill <= size_t{mfw::kBufferUsed}; ++fill) {
                SCOPED_TRACE(testing::Message() << "encoding " << encoding << " after " << fill << " bytes"
                                                << (mend ? ", mended" : ""));
                LimitedStream refusing(0, LimitedStream::kShort);
                int h = MFW_CreateRemoteCgmFile(refusing.file(), encoding);
                ASSERT_EQ(MFW_SetActiveHandle(h), 0);
                mfw::FileRecord &f = Active();
                const std::string filler(fill, 'f');
                ASSERT_EQ(mfw::WriteBytes(f, filler.data(), filler.size()), 0);
                EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 1);
                EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
                const std::string buffered(reinterpret_cast<const char *>(f.buffer_start) + fill,
                                           static_cast<size_t>(f.buffer_pos - f.buffer_start) - fill);
                EXPECT_TRUE(buffered.empty() || buffered == element) << Hex(buffered);
                ++(buffered.empty() ? none : whole);
                if (!mend) {
                    EXPECT_EQ(MFW_CloseCgmFile(h), 1);
                    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
                    EXPECT_EQ(refusing.accepted(), "");
                    continue;
                }
                refusing.recover(size_t{1} << 20);
                if (buffered.empty()) {
                    EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 0);
                }
                EXPECT_EQ(MFW_CloseCgmFile(h), 0);
                EXPECT_TRUE(refusing.accepted() == filler + element);
            }
            EXPECT_GT(whole, 0u);
            EXPECT_GT(none, 0u);
        }
    }
}

// Clear-text records are staged as text whose length only the writing
// tells: every staging room from none to enough. A record that does not fit
// fails with MFW_ERR_STAGING_FULL before its element's first byte: nothing
// is written and staging is left as it was.
TEST_F(WriteSweepTest, ClearTextRecordsInEveryStagingRoom) {
    WritesMalformed("a stream cut short, or bytes written around a failing write: prefixes of a metafile");
    for (const SweepCase &c : Cases()) {
        const std::string name = c.name;
        if (name != "APSATTR" && name != "APSATTR deep" && name != "TILE" && name != "BITONALTILE") continue;
        const std::string element = Element(kText, c);
        size_t written = 0;
        for (size_t room = 0; room <= element.size(); ++room) {
            SCOPED_TRACE(testing::Message() << name << " with " << room << " bytes of staging room");
            MemStream stream;
            int h = MFW_CreateRemoteCgmFile(stream.file(), kText);
            ASSERT_EQ(MFW_SetActiveHandle(h), 0);
            mfw::FileRecord &f = Active();
            if (c.setup) c.setup(f);
            uint8_t *end = f.staging_end;
            f.staging_end = f.staging_start + room;
            int result = c.call();
            EXPECT_EQ(f.staging, 0);
            EXPECT_EQ(f.staging_pos, f.staging_start);
            f.staging_end = end;
            if (result) {
                EXPECT_EQ(MFW_GetLastError(), MFW_ERR_STAGING_FULL);
            } else {
                ++written;
            }
            EXPECT_EQ(MFW_CloseCgmFile(h), 0);
            std::string out = stream.bytes();
            EXPECT_EQ(out, result == 0 ? element : std::string()) << out;
        }
        EXPECT_GT(written, 0u);
    }
}

}  // namespace
