// Precisions that differ from the defaults and from each other: every kind
// of value follows its own precision (index 8 bits, integer 32, colour index
// 24, direct colour 16) and only its own, and a precision set back to a
// smaller width takes effect for what follows. Also: fixed-point reals of
// odd fractions, every enumerated value, the binary expansion of the aspect
// source flag groups, exact boundaries, and what a stream is handed.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "check/checker.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

constexpr int kBin = MFW_ENCODING_BINARY;
constexpr int kText = MFW_ENCODING_CLEARTEXT;

// The record of the active handle, looked up anew at each call. It needs an open, active metafile,
// so the tests call it inside a Capture body.
mfw::FileRecord &Active() { return *mfw::g_state.handle_table[mfw::g_state.active_handle]; }

// The four precision elements of each encoding, then `body`; returns what
// `body` wrote (hex for binary, the text itself for clear text).
std::string AfterPrecisions(int encoding, const std::function<int()> &body) {
    // This first run writes the four precision elements and then the body into one metafile, so
    // the body starts with the new widths in force.
    std::string out = Capture(encoding, [&] {
        const bool binary = encoding == kBin;
        // Binary takes a width in bits and clear text takes the value bounds, so 8 bits is written
        // as -128 to 127 there.
        EXPECT_EQ(binary ? MFW_IndexPrec(8, 0) : MFW_IndexPrec(-128, 127), 0);
        // The lower bound is spelled -2147483647 - 1 because 2147483648 does not fit an int before
        // the minus sign is applied.
        EXPECT_EQ(binary ? MFW_IntPrec(MFW_EL_INTEGERPREC, 32, 0)
                         : MFW_IntPrec(MFW_EL_INTEGERPREC, -2147483647 - 1, 2147483647), 0);
        // Colour precisions have one argument: the bits in binary, the largest value in clear
        // text. 24 bits give 16777215 and 16 bits give 65535.
        EXPECT_EQ(MFW_Integer(MFW_EL_COLRINDEXPREC, binary ? 24 : 16777215), 0);
        EXPECT_EQ(MFW_Integer(MFW_EL_COLRPREC, binary ? 16 : 65535), 0);
        mfw::FileRecord &f = Active();
        // The record stores a width as its byte count less one: 8 bits is 0, 16 is 1, 24 is 2 and
        // 32 is 3. The index and integer fields are checked for binary alone, the colour fields
        // for both encodings.
        if (binary) {
            EXPECT_EQ(f.index_precision, 0);
            EXPECT_EQ(f.integer_precision, 3);
        }
        EXPECT_EQ(f.colour_index_precision, 2);
        EXPECT_EQ(f.colour_precision, 1);
        EXPECT_EQ(body(), 0) << MFW_GetLastError();
    });
    // The second run writes the same four elements with no body, which gives the length of the
    // prefix to cut off. Its calls must stay identical to those above, or the cut lands in the
    // wrong place.
    std::string precisions = Capture(encoding, [&] {
        const bool binary = encoding == kBin;
        // The results are ignored here, since the first run has already checked the same calls.
        binary ? MFW_IndexPrec(8, 0) : MFW_IndexPrec(-128, 127);
        binary ? MFW_IntPrec(MFW_EL_INTEGERPREC, 32, 0) : MFW_IntPrec(MFW_EL_INTEGERPREC, -2147483647 - 1, 2147483647);
        MFW_Integer(MFW_EL_COLRINDEXPREC, binary ? 24 : 16777215);
        MFW_Integer(MFW_EL_COLRPREC, binary ? 16 : 65535);
    });
    // Cut the raw bytes before turning them into hex, so that the prefix length counts bytes in
    // both encodings.
    out = out.substr(precisions.size());
    return encoding == kBin ? Hex(out) : out;
}

// Shared cell data. The pattern table takes the first two bytes; the cell array starts at the
// second byte and takes three, 02 00 00.
const unsigned char kTwo[] = {1, 2, 0, 0};

struct InterplayCase {
    const char *name;
    // Called once for each encoding by way of AfterPrecisions, so a case must give the same result
    // when it is run again.
    std::function<int()> call;
    const char *binary;
    const char *text;
};

class PrecisionInterplayTest : public LibraryTest {};

TEST_F(PrecisionInterplayTest, EachValueFollowsItsOwnPrecision) {
    WritesMalformed("precisions and record fields set on the metafile's record alone, or of widths the standard does not have");
    static int ints[] = {-2, 70000};
    static int rgb[] = {1, 2, 3};
    static SdrMember members[] = {{2, 1, 0, ints}, {3, 1, 0, rgb}, {11, 1, 0, ints}, {6, 2, 0, ints}, {17, 1, 0, rgb}};
    const InterplayCase cases[] = {
        {"index", [] { return MFW_Integer(MFW_EL_LINEINDEX, 3); }, "50 21 03 00",
         "LINEINDEX 3;\n"},
        {"version, an integer", [] { return MFW_Integer(MFW_EL_MFVERSION, 1); }, "10 24 00 00 00 01",
         "MFVERSION 1;\n"},
        {"largest colour index", [] { return MFW_Integer(MFW_EL_MAXCOLRINDEX, 255); }, "11 23 00 00 FF 00",
         "MAXCOLRINDEX 255;\n"},
        {"indexed colour", [] { ColourValue c{0, 3, 0, 0}; return MFW_Color(MFW_EL_LINECOLR, &c); }, "50 83 00 00 03 00",
         "LINECOLR 3;\n"},
        {"direct colour", [] { ColourValue c{1, 1, 2, 3}; return MFW_Color(MFW_EL_FILLCOLR, &c); }, "52 E6 00 01 00 02 00 03",
         "FILLCOLR 1 2 3;\n"},
        {"colour table", [] { RgbValue c[2] = {{255, 0, 0}, {0, 255, 0}}; ColorTableRecord r{16, 2, c}; return MFW_ColorTable(&r); }, "54 4F 00 00 10 00 FF 00 00 00 00 00 00 00 FF 00 00 00",
         "COLRTABLE 16 255 0 0 0 255 0;\n"},
        {"colour extent", [] { RgbValue lo{0, 0, 0}, hi{255, 255, 255}; return MFW_ColorExtent(&lo, &hi); }, "11 4C 00 00 00 00 00 00 00 FF 00 FF 00 FF",
         "COLRVALUEEXT 0 0 0 255 255 255;\n"},
        {"transparent cell colour", [] { TransparentCellColorRecord r{1, {0, 7, 0, 0}}; return MFW_TransparentCellColor(&r); }, "32 85 00 01 00 00 07 00",
         "TRANSPCELLCOLR ON 7;\n"},
        {"background colour", [] { ColourValue c{0, 1, 2, 3}; return MFW_Color(MFW_EL_BACKCOLR, &c); }, "20 E6 00 01 00 02 00 03",
         "BACKCOLR 1 2 3;\n"},
        {"element list", [] { int e[] = {0, 1}; ElementListRecord r{2, e}; return MFW_MFElementList(&r); }, "11 68 00 00 00 02 04 01 04 07",
         "MFELEMLIST \"LINE POLYGON\";\n"},
        {"cell array", [] {
             CellArrayRecord r{};
             r.q = P(1, 1), r.r = P(1, 0), r.nx = 2, r.ny = 1, r.precision = 0, r.representation_mode = 1;
             r.byte_count = 3, r.data = kTwo + 1, r.row_alignment = 0;
             return MFW_CellArray(&r);
         }, "41 3D 00 00 00 00 00 01 00 01 00 01 00 00 00 00 00 02 00 00 00 01 00 00 00 00 00 01 02 00 00 00",
         "CELLARRAY 0 0 1 1 1 0 2 1 16777215 131072;\n"},
        {"pattern table", [] { PatternTableRecord r{0, 1, 1, 1, 8, 2, kTwo}; return MFW_PatternTable(&r); }, "54 0F 01 00 00 00 01 00 00 00 01 00 00 00 08 01 02 00",
         "PATTABLE 1 1 1 255 1;\n"},
        {"tile array", [] {
             BeginTileArrayRecord r{};
             r.cell_path = 1, r.line_progression = 1, r.tiles_path = 2, r.tiles_line = 3, r.cells_path = 4,
             r.cells_line = 5, r.cell_size_path = 1.0, r.cell_size_line = 2.0, r.image_cells_path = 6;
             return MFW_BeginTileArray(&r);
         }, "02 7F 00 30 00 00 00 00 00 01 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 01 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 06 00 00 00 00",
         "BEGTILEARRAY 0 0 90 270 2 3 4 5 1.0 2.0 0 0 6 0;\n"},
        {"bitonal tile", [] {
             SdrMember none{6, 0, 0, nullptr};
             BitonalTileRecord r{0, 0, 1, {0, 2, 0, 0}, {0, 3, 0, 0}, &none, 0, nullptr};
             return MFW_BitonalTile(&r);
         }, "43 91 00 00 00 00 01 00 00 02 00 00 03 05 06 00 00 00 00 00",
         "BITONALTILE 0 1 2 3 \" 6 0\";\n"},
        {"tile", [] {
             SdrMember none{6, 0, 0, nullptr};
             TileRecord r{0, 2, 1, 16, &none, 0, nullptr};
             return MFW_Tile(&r);
         }, "43 AF 02 00 00 00 01 00 00 00 10 05 06 00 00 00 00 00",
         "TILE 2 1 65535 \" 6 0\";\n"},
        {"escape", [] { EscApplRecord r{-5, S("A")}; return MFW_EscAppl(MFW_EL_ESCAPE, &r); }, "60 26 FF FF FF FB 01 41",
         "ESCAPE -5 \"A\";\n"},
        {"generalized drawing primitive", [] { VdcPoint p[1] = {P(1, 2)}; GdpRecord r{7, 1, p, S("")}; return MFW_Gdp(&r); }, "41 4D 00 00 00 07 00 00 00 01 00 01 00 02 00 00",
         "GDP 7 1 2 \"\";\n"},
        {"polybezier", [] { VdcPoint p[4] = {P(0, 0), P(1, 2), P(3, 4), P(5, 6)}; PolyBezierRecord r{2, 4, p}; return MFW_PolyBezier(&r); }, "43 51 02 00 00 00 00 00 01 00 02 00 03 00 04 00 05 00 06 00",
         "POLYBEZIER 2 0 0 1 2 3 4 5 6;\n"},
        {"structured data", [] { StructureAttributeRecord r{S(""), 5, members}; return MFW_StructureAttribute(&r); }, "90 3F 00 2F 00 2D 02 00 00 00 01 FF FF FE 03 00 00 00 01 00 01 00 02 00 03 0B 00 00 00 01 FE 06 00 00 00 02 FF FF FF FE 00 01 11 70 11 00 00 00 01 00 01 00",
         "APSATTR \"\" \" 2 1 -2 3 1 1 2 3 11 1 -2 6 2 -2 70000 17 1 1\";\n"},
        {"widths set back", [] {
             bool text = Active().encoding == kText;
             if (MFW_IntPrec(MFW_EL_INTEGERPREC, text ? -128 : 8, 127) || MFW_IndexPrec(text ? -32768 : 16, 32767) ||
                 MFW_Integer(MFW_EL_COLRINDEXPREC, text ? 255 : 8) || MFW_Integer(MFW_EL_COLRPREC, text ? 255 : 8))
                 return 1;
             ColourValue indexed{0, 3, 0, 0}, direct{1, 1, 2, 3};
             return MFW_Integer(MFW_EL_MFVERSION, 1) || MFW_Integer(MFW_EL_LINEINDEX, 3) ||
                            MFW_Color(MFW_EL_LINECOLR, &indexed) || MFW_Color(MFW_EL_FILLCOLR, &direct)
                        ? 1
                        : 0;
         }, "10 84 00 00 00 08 10 C1 10 00 11 01 08 00 10 E1 08 00 10 21 01 00 50 22 00 03 50 81 03 00 52 E3 01 02 03 00",
         "INTEGERPREC -128 127;\nINDEXPREC -32768 32767;\nCOLRINDEXPREC 255;\nCOLRPREC 255;\nMFVERSION 1;\nLINEINDEX 3;\nLINECOLR 3;\nFILLCOLR 1 2 3;\n"},
    };
    for (const InterplayCase &c : cases) {
        EXPECT_EQ(AfterPrecisions(kBin, c.call), c.binary) << c.name;
        EXPECT_EQ(AfterPrecisions(kText, c.call), c.text) << c.name;
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Every value of every enumerated parameter: its keyword in clear text and
// its code (two bytes) in binary, from the same call.

struct EnumCase {
    // A case fixes everything around a single enumerated parameter, so the expected output for
    // value v is the text before, the keyword or code of v, and the text after.
    const char *name;
    std::vector<const char *> keywords;  // value v is keywords[v]
    std::function<int(int)> call;
    const char *text_before, *text_after;      // around the keyword
    const char *binary_before, *binary_after;  // hex around the code
};

class EnumeratedValueTest : public LibraryTest {};

TEST_F(EnumeratedValueTest, EveryValueOfEveryList) {
    const EnumCase cases[] = {
        {"VDC type", {"INTEGER", "REAL"}, [](int v) { return MFW_VdcType(v); }, "VDCTYPE ", ";\n", "10 62", ""},
        {"colour selection mode", {"INDEXED", "DIRECT"}, [](int v) { return MFW_Mode(MFW_EL_COLRMODE, v); },
         "COLRMODE ", ";\n", "20 42", ""},
        {"line width mode", {"ABS", "SCALED"}, [](int v) { return MFW_Mode(MFW_EL_LINEWIDTHMODE, v); },
         "LINEWIDTHMODE ", ";\n", "20 62", ""},
        {"marker size mode", {"ABS", "SCALED"}, [](int v) { return MFW_Mode(MFW_EL_MARKERSIZEMODE, v); },
         "MARKERSIZEMODE ", ";\n", "20 82", ""},
        {"edge width mode", {"ABS", "SCALED"}, [](int v) { return MFW_Mode(MFW_EL_EDGEWIDTHMODE, v); },
         "EDGEWIDTHMODE ", ";\n", "20 A2", ""},
        {"scaling mode", {"ABSTRACT", "METRIC"}, [](int v) { return MFW_ScaleMode(v, 1.0); }, "SCALEMODE ",
         " 1.0;\n", "20 26", "3F 80 00 00"},
        {"character coding", {"BASIC7BIT", "BASIC8BIT", "EXTD7BIT", "EXTD8BIT"},
         [](int v) { return MFW_CharCodeAnnounce(v); }, "CHARCODING ", ";\n", "11 E2", ""},
        {"character set type", {"STD94", "STD96", "STD94MULTIBYTE", "STD96MULTIBYTE", "COMPLETECODE"},
         [](int v) {
             int types[] = {v};
             CgmString names[] = {S("B")};
             CharSetListRecord r{1, types, names};
             return MFW_CharSetList(&r);
         },
         "CHARSETLIST ", " \"B\";\n", "11 C4", "01 42"},
        {"off and on", {"OFF", "ON"}, [](int v) { return MFW_OffOn(MFW_EL_CLIP, v); }, "CLIP ", ";\n", "30 C2", ""},
        {"interior style", {"HOLLOW", "SOLID", "PAT", "HATCH", "EMPTY"}, [](int v) { return MFW_InteriorStyle(v); },
         "INTSTYLE ", ";\n", "52 C2", ""},
        {"text path", {"RIGHT", "LEFT", "UP", "DOWN"}, [](int v) { return MFW_TextPath(v); }, "TEXTPATH ", ";\n",
         "52 22", ""},
        {"text precision", {"STRING", "CHAR", "STROKE"}, [](int v) { return MFW_TextPrec(v); }, "TEXTPREC ", ";\n",
         "51 62", ""},
        {"horizontal alignment", {"NORMHORIZ", "LEFT", "CTR", "RIGHT", "CONTHORIZ"},
         [](int v) { TextAlignRecord r{v, 0, 0.0, 0.0}; return MFW_TextAlign(&r); }, "TEXTALIGN ",
         " NORMVERT 0.0 0.0;\n", "52 4C", "00 00 00 00 00 00 00 00 00 00"},
        {"vertical alignment", {"NORMVERT", "TOP", "CAP", "HALF", "BASE", "BOTTOM", "CONTVERT"},
         [](int v) { TextAlignRecord r{0, v, 0.0, 0.0}; return MFW_TextAlign(&r); }, "TEXTALIGN NORMHORIZ ",
         " 0.0 0.0;\n", "52 4C 00 00", "00 00 00 00 00 00 00 00"},
        {"final flag", {"NOTFINAL", "FINAL"}, [](int v) { AppendTextRecord r{v, S("A")}; return MFW_AppendText(&r); },
         "APNDTEXT ", " \"A\";\n", "40 C4", "01 41"},
        {"close type", {"PIE", "CHORD"},
         [](int v) { Arc3PtCloseRecord r{P(0, 0), P(1, 1), P(2, 0), v}; return MFW_Arc3PtClose(&r); },
         "ARC3PTCLOSE 0 0 1 1 2 0 ", ";\n", "41 CE 00 00 00 00 00 01 00 01 00 02 00 00", ""},
        {"edge out", {"INVIS", "VIS", "CLOSEINVIS", "CLOSEVIS"},
         [](int v) {
             PolySetVertex vertex[1] = {{P(1, 2), v}};
             PolySetRecord r{1, 0, vertex};
             return MFW_PolySet(MFW_EL_POLYGONSET, &r);
         },
         "POLYGONSET 1 2 ", ";\n", "41 06 00 01 00 02", ""},
        {"aspect source flag value", {"INDIV", "BUNDLED"},
         [](int v) { int t[] = {0}, f[] = {v}; AsfListRecord r{1, t, f}; return MFW_AsfList(&r); }, "ASF LINETYPE ",
         ";\n", "54 64 00 00", ""},
        {"cell path direction", {"0", "90", "180", "270"},
         [](int v) {
             BeginTileArrayRecord r{};
             r.cell_path = v;
             return MFW_BeginTileArray(&r);
         },
         "BEGTILEARRAY 0 0 ", " 90 0 0 0 0 0.0 0.0 0 0 0 0;\n", "02 7F 00 20 00 00 00 00",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"line progression direction", {"90", "270"},
         [](int v) {
             BeginTileArrayRecord r{};
             r.line_progression = v;
             return MFW_BeginTileArray(&r);
         },
         "BEGTILEARRAY 0 0 0 ", " 0 0 0 0 0.0 0.0 0 0 0 0;\n", "02 7F 00 20 00 00 00 00 00 00",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"inheritance", {"STLIST", "APS"},
         [](int v) { BeginStructureRecord r{S("A"), S("B"), v}; return MFW_BeginStructure(&r); }, "BEGAPS \"A\" \"B\" ",
         ";\n", "02 A6 01 41 01 42", ""},
        {"message action", {"NOACTION", "ACTION"},
         [](int v) { MessageRecord r{v, S("M")}; return MFW_Message(&r); }, "MESSAGE ", " \"M\";\n", "70 24", "01 4D"},
    };
    for (const EnumCase &c : cases) {
        for (size_t v = 0; v < c.keywords.size(); ++v) {
            SCOPED_TRACE(testing::Message() << c.name << " " << v);
            const int value = static_cast<int>(v);
            std::string text = Capture(kText, [&] { EXPECT_EQ(c.call(value), 0) << MFW_GetLastError(); });
            EXPECT_EQ(text, std::string(c.text_before) + c.keywords[v] + c.text_after);
            std::string binary = Hex(Capture(kBin, [&] { EXPECT_EQ(c.call(value), 0) << MFW_GetLastError(); }));
            std::string code = "00 0" + std::to_string(v);
            std::string want = std::string(c.binary_before) + " " + code + (*c.binary_after ? " " : "") + c.binary_after;
            // A parameter list of odd length ends in a pad byte.
            if (binary.size() == want.size() + 3) want += " 00";
            EXPECT_EQ(binary, want);
        }
        // One past the last value is refused in both encodings.
        for (int encoding : {kBin, kText}) {
            std::string out = Capture(encoding, [&] {
                EXPECT_EQ(c.call(static_cast<int>(c.keywords.size())), 1) << c.name;
                EXPECT_EQ(MFW_GetLastError(), MFW_ERR_RANGE) << c.name;
            });
            EXPECT_EQ(out, "") << c.name;
        }
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Fixed-point reals whose fractions have no short binary form, and whole
// parts at the bottom of their range.

class FixedPointTest : public LibraryTest {};

TEST_F(FixedPointTest, OddFractionsInBothFixedForms) {
    struct Case {
        double value;
        const char *fixed16;  // whole part 16 bits, fraction 16 bits
        const char *fixed32;  // 32 + 32
    } cases[] = {
        {1.0 / 3.0, "00 00 55 55", "00 00 00 00 55 55 55 55"},
        {-0.1, "FF FF E6 66", "FF FF FF FF E6 66 66 66"},
        {-32767.99, "80 00 02 8F", "FF FF 80 00 02 8F 5C 28"},
        {-32768.0 + 1.0 / 65536.0, "80 00 00 01", "FF FF 80 00 00 01 00 00"},
        // Past the 16-bit whole part: refused there, held by 32 + 32.
        {-2147483647.5, nullptr, "80 00 00 00 80 00 00 00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        std::string narrow = Hex(Capture(kBin, [&] {
            EXPECT_EQ(MFW_Real(MFW_EL_CHAREXPAN, c.value), c.fixed16 ? 0 : 1);
            EXPECT_EQ(MFW_GetLastError(), c.fixed16 ? MFW_NO_ERROR : MFW_ERR_FORMAT_REAL);
        }));
        EXPECT_EQ(narrow, c.fixed16 ? std::string("51 84 ") + c.fixed16 : std::string());
        std::string wide = Hex(Capture(kBin, [&] {
            EXPECT_EQ(MFW_RealPrecision(MFW_EL_REALPREC, 1, 32, 32), 0);
            EXPECT_EQ(MFW_Real(MFW_EL_CHAREXPAN, c.value), 0);
        }));
        EXPECT_EQ(wide, std::string("10 A6 00 01 00 20 00 20 51 88 ") + c.fixed32);
    }
}

// The IEEE forms have NaN and the infinities, and write them (ISO/IEC
// 8632-3 allows them in floating point); only the fixed-point forms refuse.
TEST_F(FixedPointTest, IeeeFormsWriteValuesNoFixedFormHolds) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        const char *single;  // IEEE single, after REALPREC (0, 9, 23)
        const char *dbl;     // IEEE double, after REALPREC (0, 12, 52)
    } cases[] = {
        {inf, "7F 80 00 00", "7F F0 00 00 00 00 00 00"},
        {-inf, "FF 80 00 00", "FF F0 00 00 00 00 00 00"},
        {nan, "7F C0 00 00", "7F F8 00 00 00 00 00 00"},
        {40000.5, "47 1C 40 80", "40 E3 88 10 00 00 00 00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Hex(Capture(kBin, [&] {
                      EXPECT_EQ(MFW_RealPrecision(MFW_EL_REALPREC, 0, 9, 23), 0);
                      EXPECT_EQ(MFW_Real(MFW_EL_CHAREXPAN, c.value), 0);
                  })),
                  std::string("10 A6 00 00 00 09 00 17 51 84 ") + c.single);
        EXPECT_EQ(Hex(Capture(kBin, [&] {
                      EXPECT_EQ(MFW_RealPrecision(MFW_EL_VDCREALPREC, 0, 12, 52), 0);
                      EXPECT_EQ(MFW_VdcType(1), 0);
                      VdcValue h;
                      h.real = c.value;
                      EXPECT_EQ(MFW_CharHeight(&h), 0);
                  })),
                  std::string("30 46 00 00 00 0C 00 34 10 62 00 01 51 E8 ") + c.dbl);
    }
}

// ---------------------------------------------------------------------------
// A precision element refused for lack of staging room changes nothing.

class RefusedPrecisionTest : public LibraryTest {};

// The test leaves three bytes of staging room and then tries elements that need at least four, a
// two-byte header and two bytes of parameters.
TEST_F(RefusedPrecisionTest, RefusedForStagingRoomChangesNoState) {
    using Field = int32_t mfw::FileRecord::*;
    // The pointer to a member names the state that each call would set, so one loop can check them
    // all.
    struct Case {
        const char *name;
        std::function<int()> call;
        Field field;
    } cases[] = {
        {"integer precision", [] { return MFW_IntPrec(MFW_EL_INTEGERPREC, 32, 0); }, &mfw::FileRecord::integer_precision},
        {"VDC integer precision", [] { return MFW_IntPrec(MFW_EL_VDCINTEGERPREC, 32, 0); },
         &mfw::FileRecord::vdc_integer_precision},
        {"index precision", [] { return MFW_IndexPrec(32, 0); }, &mfw::FileRecord::index_precision},
        {"colour precision", [] { return MFW_Integer(MFW_EL_COLRPREC, 32); }, &mfw::FileRecord::colour_precision},
        {"colour index precision", [] { return MFW_Integer(MFW_EL_COLRINDEXPREC, 32); },
         &mfw::FileRecord::colour_index_precision},
        {"real precision", [] { return MFW_RealPrecision(MFW_EL_REALPREC, 0, 12, 52); }, &mfw::FileRecord::real_precision},
        {"VDC real precision", [] { return MFW_RealPrecision(MFW_EL_VDCREALPREC, 0, 12, 52); },
         &mfw::FileRecord::vdc_real_precision},
        {"VDC type", [] { return MFW_VdcType(1); }, &mfw::FileRecord::vdc_type},
        {"line width mode", [] { return MFW_Mode(MFW_EL_LINEWIDTHMODE, 0); }, &mfw::FileRecord::line_width_mode},
    };
    const std::string big(32704, 'b');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = Capture(kBin, [&] {
            // Between begin and end the elements are staged and not sent to the stream, so the
            // room for them is limited and a call can be refused for lack of it.
            ASSERT_EQ(MFW_BeginMFDefaults(), 0);
            // 46 letters need a count byte, which makes 47 parameter bytes. With the long header
            // of 4 and a pad byte that is 52, and 32712 + 52 = 32764.
            const std::string rest = big.substr(0, 46);
            CgmString text = S(big), more = S(rest);
            ASSERT_EQ(MFW_String(MFW_EL_MFDESC, &text), 0);  // 32712 bytes staged
            ASSERT_EQ(MFW_String(MFW_EL_MFDESC, &more), 0);  // 32764, 3 left
            mfw::FileRecord &f = Active();
            // A full copy, taken after the filling and right before the refused call, so that any
            // difference comes from that call.
            const mfw::FileRecord before = f;
            EXPECT_EQ(c.call(), 1);
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_STAGING_FULL);
            // Checked by itself first, so that a failure names the setting; the comparison of the
            // whole record below also catches changes elsewhere, such as in the staging position.
            EXPECT_EQ(f.*c.field, before.*c.field);
            EXPECT_EQ(std::memcmp(&f, &before, sizeof f), 0) << "the record changed";
            // The refusal must leave the replacement usable: it still ends normally and writes
            // what was staged before.
            EXPECT_EQ(MFW_EndMFDefaults(), 0);
        });
        // The 4 is the long-form header of the replacement. A partly staged precision element
        // would make the output longer.
        EXPECT_EQ(out.size(), 4u + 32764u);  // the replacement holds the two strings only
    }
}

// ---------------------------------------------------------------------------
// What the stream is handed: one write per flush, of the sizes the buffer
// rules give, and failures at the end of the metafile and at close.

class RecordingStream {
public:
    RecordingStream() {
#if CGMW_HAVE_WRITE_HOOKS
        // Zeroed, so the read, seek and close hooks stay null and the stream has just the write
        // hook.
        cookie_io_functions_t io = {};
        io.write = &RecordingStream::Write;
        file_ = fopencookie(this, "wb", io);
        // Without stdio's own buffer a write by the library reaches the hook directly, so the
        // recorded sizes are those of the library. This must come before any output on the stream.
        std::setvbuf(file_, nullptr, _IONBF, 0);
#endif
    }
    ~RecordingStream() {
        // Closed in the destructor's body, while the vector and the string that the hook writes to
        // still exist. The pointer stays null where there are no write hooks.
        if (file_) std::fclose(file_);
    }
    // The object keeps ownership and closes the stream itself, so closing the metafile must leave
    // it open.
    FILE *file() const { return file_; }
    // The size of each accepted write, in order of arrival; a refused one leaves no entry.
    std::vector<size_t> chunks;
    std::string bytes;
    // Set by a test to make later writes fail.
    bool refuse = false;

private:
    // Static, because the C interface passes no object; the cookie given to fopencookie carries it
    // instead.
    static ssize_t Write(void *cookie, const char *data, size_t size) {
        auto *self = static_cast<RecordingStream *>(cookie);
        // A cookie write function reports an error by returning 0, and stdio then sets the
        // stream's error indicator.
        if (self->refuse) return 0;
        self->chunks.push_back(size);
        self->bytes.append(data, size);
        return static_cast<ssize_t>(size);
    }
    FILE *file_ = nullptr;
};

class StreamChunkTest : public LibraryTest {};

// The buffer holds 32767 bytes. In the first case the header of 4 and 32763 zeros fill it, so the
// pad byte forces a flush of 32767; the pad and the two bytes of ENDMF then leave together as 3.
TEST_F(StreamChunkTest, ChunkSizesFollowTheBufferRules) {
    CGMW_NEEDS_WRITE_HOOKS();
    struct Case {
        const char *name;
        std::function<void()> body;
        std::vector<size_t> chunks;
    } cases[] = {
        // 32768 bytes: the buffer fills exactly, the pad byte flushes it.
        {"an element one byte longer than the buffer", [] { EXPECT_EQ(MFW_NoOp(32763), 0); }, {32767, 3}},
        // 32752 bytes leave 15 free: the next write flushes first.
        {"fifteen bytes free",
         [] {
             // BEGMF with one letter takes 4 bytes: the header, a count byte and the letter.
             CgmString n = S("x");
             EXPECT_EQ(MFW_String(MFW_EL_BEGMF, &n), 0);
             // With a long header of 4 the total is 4 + 4 + 32744 = 32752. The two bytes of ENDMF
             // would fit in the remaining 15, but the buffer is sent first all the same.
             EXPECT_EQ(MFW_NoOp(32744), 0);
         },
         {32752, 2}},
        // Seventeen free: ENDMF still goes into the buffer, one flush after it.
        {"seventeen bytes free",
         [] {
             CgmString n = S("x");
             EXPECT_EQ(MFW_String(MFW_EL_BEGMF, &n), 0);
             // Two bytes less than in the case before: 4 + 4 + 32742 = 32750, so ENDMF joins the
             // buffer and a single write of 32752 follows.
             EXPECT_EQ(MFW_NoOp(32742), 0);
         },
         {32752}},
        {"nothing but ENDMF", [] {}, {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the metafile is created, since the library writes to this stream until
        // the close.
        RecordingStream stream;
        int h = MFW_CreateRemoteCgmFile(stream.file(), kBin);
        ASSERT_EQ(MFW_SetActiveHandle(h), 0);
        c.body();
        EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 0);
        // Compared before the close, which shows that ENDMF itself sends out what is buffered.
        EXPECT_EQ(stream.chunks, c.chunks);
        EXPECT_EQ(MFW_CloseCgmFile(h), 0);
        EXPECT_EQ(stream.chunks, c.chunks) << "the close wrote again";
    }
}

TEST_F(StreamChunkTest, LibraryFileOnAFailingDeviceReportsTheLossAtEndMetafile) {
    // /dev/full is a Linux device on which a write fails for lack of space, although opening it
    // succeeds. The test is skipped where it does not exist.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    for (int encoding : {kBin, kText}) {
        int h = MFW_CreateCgmFile("/dev/full", encoding);
        ASSERT_GE(h, 0);
        ASSERT_EQ(MFW_SetActiveHandle(h), 0);
        CgmString n = S("full");
        // This succeeds because the bytes only go into the buffer; the failing device is first met
        // when ENDMF flushes.
        EXPECT_EQ(MFW_String(MFW_EL_BEGMF, &n), 0);
        EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
        // The close reports the loss as well, so a caller who ignored the result of ENDMF still
        // learns of it.
        EXPECT_EQ(MFW_CloseCgmFile(h), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
    }
}

// All bytes went out before the stream's error indicator was set (by the
// caller's own use of it): the close has nothing to write, makes no write,
// succeeds, and leaves the indicator to its owner.
TEST_F(StreamChunkTest, CloseWithNothingBufferedOnAStreamInError) {
    CGMW_NEEDS_WRITE_HOOKS();
    RecordingStream stream;
    int h = MFW_CreateRemoteCgmFile(stream.file(), kBin);
    ASSERT_EQ(MFW_SetActiveHandle(h), 0);
    EXPECT_EQ(MFW_Term(MFW_EL_BEGMF), 0);
    EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 0);
    // Set after ENDMF has flushed, so the metafile's four bytes are already recorded.
    stream.refuse = true;
    // The stream is unbuffered, so a single character goes straight to the refusing hook and sets
    // the error indicator.
    EXPECT_EQ(std::fputc('x', stream.file()), EOF);
    ASSERT_TRUE(std::ferror(stream.file()));
    const std::vector<size_t> before = stream.chunks;
    EXPECT_EQ(MFW_CloseCgmFile(h), 0);
    EXPECT_EQ(stream.chunks, before);
    EXPECT_EQ(Hex(stream.bytes), "00 20 00 40");
    EXPECT_TRUE(std::ferror(stream.file()));
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The aspect source flag groups: one pair per flag of the group in binary,
// the group's keyword in clear text.

class AsfGroupTest : public LibraryTest {};

TEST_F(AsfGroupTest, EachGroupExpandsIntoItsPairsInBinary) {
    struct Case {
        int type;
        const char *keyword;
        // The first and last flag type of the group, both included: ALLTEXT runs from 6 to 10 and
        // gives five pairs.
        int first, last;
    } cases[] = {{18, "ALL", 0, 17},     {19, "ALLLINE", 0, 2},  {20, "ALLMARKER", 3, 5},
                 {21, "ALLTEXT", 6, 10}, {22, "ALLFILL", 11, 14}, {23, "ALLEDGE", 15, 17}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyword);
        int types[] = {c.type}, values[] = {1};
        AsfListRecord r{1, types, values};
        std::string pairs;
        // The braces build the string from single characters, so the zero bytes are kept. A pair
        // is the type and the value 1 in two bytes each, so type 6 gives 00 06 00 01.
        for (int t = c.first; t <= c.last; ++t) pairs += std::string{0, static_cast<char>(t), 0, 1};
        // Up to 30 bytes fit the short header: the three pairs of ALLLINE are 12 bytes, so 54 6C.
        // ALL has 18 pairs or 72 bytes and needs the long form, 54 7F 00 48.
        std::string header = pairs.size() <= 30 ? std::string{0x54, static_cast<char>(0x60 | pairs.size())}
                                                : std::string{0x54, 0x7F, 0, static_cast<char>(pairs.size())};
        EXPECT_EQ(Hex(Capture(kBin, [&] { EXPECT_EQ(MFW_AsfList(&r), 0); })), Hex(header + pairs));
        EXPECT_EQ(Capture(kText, [&] { EXPECT_EQ(MFW_AsfList(&r), 0); }), std::string("ASF ") + c.keyword + " BUNDLED;\n");
    }
}

// ---------------------------------------------------------------------------
// Exact boundaries.

class BoundaryTest : public LibraryTest {};

// A member, or a nested record, of 254 bytes takes a one-byte length; of 255
// and 256 the long form.
TEST_F(BoundaryTest, RecordLengthsAroundTheLongForm) {
    // Large enough for the longest case, which reads 252 values. Each is held in an int but
    // written as one byte.
    static std::vector<int> bytes(300, 1);
    struct Case {
        int size;
        // The expected length field in hex. Its number of bytes is found from the string: "FE" has
        // 2 characters, 2 / 3 + 1 = 1, and "FF 00 FF" has 8, which gives 3.
        const char *prefix;
    } cases[] = {{254, "FE"}, {255, "FF 00 FF"}, {256, "FF 01 00"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        // Data type 8 takes one byte per element after a 2-byte type and a
        // 2-byte count.
        SdrMember member{8, c.size - 4, 0, bytes.data()};
        std::string flat = Capture(kBin, [&] {
            StructureAttributeRecord r{S(""), 1, &member};
            EXPECT_EQ(MFW_StructureAttribute(&r), 0) << MFW_GetLastError();
        });
        // Header (4), the empty attribute type (1), then the record's length.
        EXPECT_EQ(Hex(flat.substr(5, std::string(c.prefix).size() / 3 + 1)), c.prefix);
        // Type 1 makes the member a container whose data pointer leads to another member, so the
        // same inner record is written one level deeper.
        SdrMember outer{1, 1, 0, &member};
        std::string nested = Capture(kBin, [&] {
            StructureAttributeRecord r{S(""), 1, &outer};
            EXPECT_EQ(MFW_StructureAttribute(&r), 0) << MFW_GetLastError();
        });
        // After the outer record's length: type 1 and count 1, then the
        // nested record's own length.
        const size_t outer_prefix = c.size + 4 + 1 < 255 ? 1 : 3;
        // The outer record is at least 4 + 1 + 254 = 259 bytes, so its own length takes the long
        // form in all three cases and its type starts at offset 8.
        EXPECT_EQ(Hex(nested.substr(5 + outer_prefix, 4)), "00 01 00 01");
        EXPECT_EQ(Hex(nested.substr(9 + outer_prefix, std::string(c.prefix).size() / 3 + 1)), c.prefix);
    }
}

// An element of 32704 + 32767 parameter bytes: one cut, then a last
// partition of exactly 32767 bytes and its pad byte.
TEST_F(BoundaryTest, LastPartitionOfExactly32767Bytes) {
    std::string out = Capture(kBin, [] { EXPECT_EQ(MFW_NoOp(32704 + 32767), 0) << MFW_GetLastError(); });
    ASSERT_EQ(out.size(), 4u + 32704u + 2u + 32767u + 1u);
    // 00 1F marks the long form. In FF C0 the top bit says that another partition follows, and the
    // other 15 bits give 32704.
    EXPECT_EQ(Hex(out.substr(0, 4)), "00 1F FF C0");
    // The top bit is clear, so this is the last partition, and 7F FF is its length of 32767.
    EXPECT_EQ(Hex(out.substr(4 + 32704, 2)), "7F FF");
    // The parameters of a no-op are zeros, so the first other byte after the header must be the
    // second partition's length word.
    EXPECT_EQ(out.find_first_not_of('\0', 4), 4 + 32704u);
    // From there to the end, the pad byte included, there must be zeros only.
    EXPECT_EQ(out.find_first_not_of('\0', 4 + 32704 + 2), std::string::npos);
}

// With exactly 16 bytes free a longer write fills the buffer, flushes it
// whole, and keeps the rest.
TEST_F(BoundaryTest, SixteenFreeThenALongerWrite) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    MemStream stream;
    int h = MFW_CreateRemoteCgmFile(stream.file(), kBin);
    mfw::FileRecord &f = *mfw::g_state.handle_table[h];
    std::string fill(mfw::kBufferUsed - 16, 'a'), longer(20, 'b');
    ASSERT_EQ(mfw::WriteBytes(f, fill.data(), fill.size()), 0);
    ASSERT_EQ(mfw::WriteBytes(f, longer.data(), longer.size()), 0);
    EXPECT_EQ(stream.bytes(), fill + std::string(16, 'b'));
    EXPECT_EQ(f.buffer_pos - f.buffer_start, 4);
    EXPECT_EQ(MFW_CloseCgmFile(h), 0);
    EXPECT_EQ(stream.bytes(), fill + longer);
}

// A count of 1 with nothing behind it is refused before anything is written.
TEST_F(BoundaryTest, CountOfOneWithNoData) {
    const std::function<int()> calls[] = {
        [] { PointListRecord r{1, 0, nullptr}; return MFW_Poly(MFW_EL_LINE, &r); },
        [] { PolySetRecord r{1, 0, nullptr}; return MFW_PolySet(MFW_EL_POLYGONSET, &r); },
        [] { ColorTableRecord r{0, 1, nullptr}; return MFW_ColorTable(&r); },
        [] { AsfListRecord r{1, nullptr, nullptr}; return MFW_AsfList(&r); },
        [] { StringListRecord r{1, nullptr}; return MFW_StringList(MFW_EL_FONTLIST, &r); },
        [] { ElementListRecord r{1, nullptr}; return MFW_MFElementList(&r); },
        [] {
            CellArrayRecord r{};
            // A consistent size is given, one cell of 8 bits and one byte, so the null data
            // pointer is what gets the call refused.
            r.nx = r.ny = 1, r.precision = 8, r.byte_count = 1, r.data = nullptr;
            return MFW_CellArray(&r);
        },
        [] {
            // The member list itself is present here and the missing data lies one level deeper,
            // so the check has to look inside each member before output starts.
            SdrMember m{6, 1, 0, nullptr};
            StructureAttributeRecord r{S("A"), 1, &m};
            return MFW_StructureAttribute(&r);
        },
        [] { GdpRecord r{1, 1, nullptr, S("")}; return MFW_Gdp(&r); },
    };
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i) {
        for (int encoding : {kBin, kText}) {
            std::string out = Capture(encoding, [&] {
                EXPECT_EQ(calls[i](), 1) << i;
                EXPECT_EQ(MFW_GetLastError(), MFW_ERR_COUNT) << i;
            });
            // An empty capture shows that no header or keyword went out ahead of the refusal.
            EXPECT_EQ(out, "") << i;
        }
    }
}

// The binary real precision's form and width are reals truncated toward
// zero to 32-bit integers: at 2^31 they saturate.
TEST_F(BoundaryTest, RealsTruncatedToIntegersAtTwoToThe31) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    struct Case {
        double form, width;
        const char *bytes;
    } cases[] = {
        {2147483647.0, 2147483648.0, "FF FF FF FF"},
        {2147483647.999, 1e10, "FF FF FF FF"},
        {-2147483648.0, -2147483649.0, "00 00 00 00"},
        {-2147483648.5, -2147483647.5, "00 00 00 01"},
        {32768.0, 65536.9, "80 00 00 00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string out = Hex(Capture(kBin, [&] {
            EXPECT_EQ(MFW_RealPrecision(MFW_EL_REALPREC, c.form, c.width, 16), 0);
            EXPECT_EQ(Active().real_precision, 0);
        }));
        EXPECT_EQ(out, std::string("10 A6 ") + c.bytes + " 00 10");
    }
}

}  // namespace
