// Every example in the doc comments of include/cgmwriter.h, made with the
// same calls, and the bytes and clear-text lines the comments show. When an
// example changes, its comment changes with it.
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "support/checker.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

// One example: its calls, and what they write on a fresh metafile of each
// encoding (hex bytes; clear text). A null expectation: the example is for
// the other encoding only.
struct Example {
    const char *name;
    int (*call)();
    const char *binary;
    const char *text;
};

const Example kExamples[] = {
    {"MFW_Term", [] { return MFW_Term(MFW_EL_ENDPIC); }, "00 A0", "ENDPIC;\n"},
    {"MFW_String", [] { CgmString name = {7, "drawing"}; return MFW_String(MFW_EL_BEGMF, &name); }, "00 28 07 64 72 61 77 69 6E 67", "BEGMF \"drawing\";\n"},
    {"MFW_StringList",
     [] {
         CgmString fonts[2] = {{9, "Helvetica"}, {5, "Times"}};
         StringListRecord list = {2, fonts};
         return MFW_StringList(MFW_EL_FONTLIST, &list);
     },
     "11 B0 09 48 65 6C 76 65 74 69 63 61 05 54 69 6D 65 73", "FONTLIST \"Helvetica\" \"Times\";\n"},
    {"MFW_Integer", [] { return MFW_Integer(MFW_EL_MAXCOLRINDEX, 63); }, "11 21 3F 00", "MAXCOLRINDEX 63;\n"},
    {"MFW_IntPrec binary", [] { return MFW_IntPrec(MFW_EL_INTEGERPREC, 32, 0); }, "10 82 00 20", nullptr},
    {"MFW_IntPrec clear text", [] { return MFW_IntPrec(MFW_EL_INTEGERPREC, -32768, 32767); }, nullptr, "INTEGERPREC -32768 32767;\n"},
    {"MFW_IndexPrec binary", [] { return MFW_IndexPrec(8, 0); }, "10 C2 00 08", nullptr},
    {"MFW_IndexPrec clear text", [] { return MFW_IndexPrec(0, 255); }, nullptr, "INDEXPREC 0 255;\n"},
    {"MFW_RealPrecision binary", [] { return MFW_RealPrecision(MFW_EL_VDCREALPREC, 0, 12, 52); }, "30 46 00 00 00 0C 00 34", nullptr},
    {"MFW_RealPrecision clear text", [] { return MFW_RealPrecision(MFW_EL_VDCREALPREC, -1000.0, 1000.0, 3); },
     nullptr, "VDCREALPREC -1000.0 1000.0 3;\n"},
    {"MFW_VdcType", [] { return MFW_VdcType(1); }, "10 62 00 01", "VDCTYPE REAL;\n"},
    {"MFW_Mode", [] { return MFW_Mode(MFW_EL_COLRMODE, 1); }, "20 42 00 01", "COLRMODE DIRECT;\n"},
    {"MFW_ScaleMode", [] { return MFW_ScaleMode(1, 0.5); }, "20 26 00 01 3F 00 00 00", "SCALEMODE METRIC 0.50;\n"},
    {"MFW_CharCodeAnnounce", [] { return MFW_CharCodeAnnounce(1); }, "11 E2 00 01", "CHARCODING BASIC8BIT;\n"},
    {"MFW_CharSetList",
     [] {
         int types[1] = {0};
         CgmString tails[1] = {{1, "B"}};
         CharSetListRecord list = {1, types, tails};
         return MFW_CharSetList(&list);
     },
     "11 C4 00 00 01 42", "CHARSETLIST STD94 \"B\";\n"},
    {"MFW_MFElementList",
     [] {
         int sets[1] = {MFW_EL_DRAWINGPLUS};
         ElementListRecord list = {1, sets};
         return MFW_MFElementList(&list);
     },
     "11 66 00 01 FF FF 00 01", "MFELEMLIST \"DRAWINGPLUS\";\n"},
    {"MFW_BeginMFDefaults, MFW_EndMFDefaults",
     [] {
         if (MFW_BeginMFDefaults() || MFW_Integer(MFW_EL_LINEINDEX, 2)) return 1;
         return MFW_EndMFDefaults();
     },
     "11 84 50 22 00 02", "BEGMFDEFAULTS;\nLINEINDEX 2;\nENDMFDEFAULTS;\n"},
    {"MFW_Poly",
     [] {
         VdcPoint p[2] = {{{0}, {0}}, {{100}, {50}}};
         PointListRecord line = {2, 0, p};
         return MFW_Poly(MFW_EL_LINE, &line);
     },
     "40 28 00 00 00 00 00 64 00 32", "LINE 0 0 100 50;\n"},
    {"MFW_PolySet",
     [] {
         PolySetVertex v[3] = {{{{0}, {0}}, 1}, {{{100}, {0}}, 1}, {{{50}, {80}}, 3}};
         PolySetRecord set = {3, 0, v};
         return MFW_PolySet(MFW_EL_POLYGONSET, &set);
     },
     "41 12 00 00 00 00 00 01 00 64 00 00 00 01 00 32 00 50 00 03", "POLYGONSET 0 0 VIS 100 0 VIS 50 80 CLOSEVIS;\n"},
    {"MFW_PolyBezier",
     [] {
         VdcPoint p[4] = {{{0}, {0}}, {{10}, {20}}, {{30}, {20}}, {{40}, {0}}};
         PolyBezierRecord curve = {1, 4, p};
         return MFW_PolyBezier(&curve);
     },
     "43 52 00 01 00 00 00 00 00 0A 00 14 00 1E 00 14 00 28 00 00", "POLYBEZIER 1 0 0 10 20 30 20 40 0;\n"},
    {"MFW_Rect",
     [] {
         VdcPoint corners[2] = {{{0}, {0}}, {{1600}, {900}}};
         return MFW_Rect(MFW_EL_VDCEXT, corners);
     },
     "20 C8 00 00 00 00 06 40 03 84", "VDCEXT 0 0 1600 900;\n"},
    {"MFW_Circle",
     [] {
         CircleRecord c = {{{100}, {200}}, {50}};
         return MFW_Circle(&c);
     },
     "41 86 00 64 00 C8 00 32", "CIRCLE 100 200 50;\n"},
    {"MFW_Arc3Pt",
     [] {
         VdcPoint p[3] = {{{0}, {0}}, {{50}, {50}}, {{100}, {0}}};
         return MFW_Arc3Pt(p);
     },
     "41 AC 00 00 00 00 00 32 00 32 00 64 00 00", "ARC3PT 0 0 50 50 100 0;\n"},
    {"MFW_Arc3PtClose",
     [] {
         Arc3PtCloseRecord a = {{{0}, {0}}, {{50}, {50}}, {{100}, {0}}, 1};
         return MFW_Arc3PtClose(&a);
     },
     "41 CE 00 00 00 00 00 32 00 32 00 64 00 00 00 01", "ARC3PTCLOSE 0 0 50 50 100 0 CHORD;\n"},
    {"MFW_ArcCenter",
     [] {
         ArcCenterRecord a = {{{0}, {0}}, {{1}, {0}}, {{0}, {1}}, {100}};
         return MFW_ArcCenter(&a);
     },
     "41 EE 00 00 00 00 00 01 00 00 00 00 00 01 00 64", "ARCCTR 0 0 1 0 0 1 100;\n"},
    {"MFW_ArcCenterClose",
     [] {
         ArcCenterCloseRecord a = {{{0}, {0}}, {{1}, {0}}, {{0}, {1}}, {100}, 0};
         return MFW_ArcCenterClose(&a);
     },
     "42 10 00 00 00 00 00 01 00 00 00 00 00 01 00 64 00 00", "ARCCTRCLOSE 0 0 1 0 0 1 100 PIE;\n"},
    {"MFW_Ellipse",
     [] {
         VdcPoint p[3] = {{{0}, {0}}, {{100}, {0}}, {{0}, {50}}};
         return MFW_Ellipse(p);
     },
     "42 2C 00 00 00 00 00 64 00 00 00 00 00 32", "ELLIPSE 0 0 100 0 0 50;\n"},
    {"MFW_EllipticalArc",
     [] {
         VdcPoint p[5] = {{{0}, {0}}, {{100}, {0}}, {{0}, {50}}, {{1}, {0}}, {{0}, {1}}};
         return MFW_EllipticalArc(p);
     },
     "42 54 00 00 00 00 00 64 00 00 00 00 00 32 00 01 00 00 00 00 00 01", "ELLIPARC 0 0 100 0 0 50 1 0 0 1;\n"},
    {"MFW_EllipticalArcClose",
     [] {
         EllipticalArcCloseRecord a = {{{0}, {0}}, {{100}, {0}}, {{0}, {50}}, {{1}, {0}}, {{0}, {1}}, 0};
         return MFW_EllipticalArcClose(&a);
     },
     "42 76 00 00 00 00 00 64 00 00 00 00 00 32 00 01 00 00 00 00 00 01 00 00", "ELLIPARCCLOSE 0 0 100 0 0 50 1 0 0 1 PIE;\n"},
    {"MFW_Text",
     [] {
         TextRecord t = {{{10}, {20}}, 1, {2, "Hi"}};
         return MFW_Text(&t);
     },
     "40 89 00 0A 00 14 00 01 02 48 69 00", "TEXT 10 20 FINAL \"Hi\";\n"},
    {"MFW_AppendText",
     [] {
         AppendTextRecord t = {1, {6, " there"}};
         return MFW_AppendText(&t);
     },
     "40 C9 00 01 06 20 74 68 65 72 65 00", "APNDTEXT FINAL \" there\";\n"},
    {"MFW_RestrictedText",
     [] {
         RestrictedTextRecord t = {{200}, {40}, {{10}, {20}}, 1, {2, "Hi"}};
         return MFW_RestrictedText(&t);
     },
     "40 AD 00 C8 00 28 00 0A 00 14 00 01 02 48 69 00", "RESTRTEXT 200 40 10 20 FINAL \"Hi\";\n"},
    {"MFW_Gdp",
     [] {
         VdcPoint p[1] = {{{5}, {5}}};
         GdpRecord g = {7, 1, p, {2, "AB"}};
         return MFW_Gdp(&g);
     },
     "41 4B 00 07 00 01 00 05 00 05 02 41 42 00", "GDP 7 5 5 \"AB\";\n"},
    {"MFW_Color",
     [] {
         ColourValue index3 = {0, 3, 0, 0};
         return MFW_Color(MFW_EL_FILLCOLR, &index3);
     },
     "52 E1 03 00", "FILLCOLR 3;\n"},
    {"MFW_ColorExtent",
     [] {
         RgbValue lowest = {0, 0, 0}, highest = {255, 255, 255};
         return MFW_ColorExtent(&lowest, &highest);
     },
     "11 46 00 00 00 FF FF FF", "COLRVALUEEXT 0 0 0 255 255 255;\n"},
    {"MFW_ColorTable",
     [] {
         RgbValue colours[2] = {{255, 255, 255}, {0, 0, 0}};
         ColorTableRecord table = {0, 2, colours};
         return MFW_ColorTable(&table);
     },
     "54 47 00 FF FF FF 00 00 00 00", "COLRTABLE 0 255 255 255 0 0 0;\n"},
    {"MFW_Width",
     [] {
         WidthRecord w = {0.0, {.real = 2.0}};
         return MFW_Width(MFW_EL_LINEWIDTH, &w);
     },
     "50 64 00 02 00 00", "LINEWIDTH 2.0;\n"},
    {"MFW_Real", [] { return MFW_Real(MFW_EL_CHAREXPAN, 1.5); }, "51 84 00 01 80 00", "CHAREXPAN 1.50;\n"},
    {"MFW_OffOn", [] { return MFW_OffOn(MFW_EL_EDGEVIS, 1); }, "53 C2 00 01", "EDGEVIS ON;\n"},
    {"MFW_Orient",
     [] {
         VdcPoint up_base[2] = {{{0}, {1}}, {{1}, {0}}};
         return MFW_Orient(MFW_EL_CHARORI, up_base);
     },
     "52 08 00 00 00 01 00 01 00 00", "CHARORI 0 1 1 0;\n"},
    {"MFW_InteriorStyle", [] { return MFW_InteriorStyle(1); }, "52 C2 00 01", "INTSTYLE SOLID;\n"},
    {"MFW_TextAlign",
     [] {
         TextAlignRecord a = {2, 1, 0.0, 0.0};
         return MFW_TextAlign(&a);
     },
     "52 4C 00 02 00 01 00 00 00 00 00 00 00 00", "TEXTALIGN CTR TOP 0.0 0.0;\n"},
    {"MFW_TextPath", [] { return MFW_TextPath(2); }, "52 22 00 02", "TEXTPATH UP;\n"},
    {"MFW_TextPrec", [] { return MFW_TextPrec(2); }, "51 62 00 02", "TEXTPREC STROKE;\n"},
    {"MFW_CharHeight",
     [] {
         VdcValue h = {30};
         return MFW_CharHeight(&h);
     },
     "51 E2 00 1E", "CHARHEIGHT 30;\n"},
    {"MFW_FillRefPoint",
     [] {
         VdcPoint p = {{10}, {20}};
         return MFW_FillRefPoint(&p);
     },
     "53 E4 00 0A 00 14", "FILLREFPT 10 20;\n"},
    {"MFW_AsfList",
     [] {
         int types[2] = {0, 2}, values[2] = {1, 0};
         AsfListRecord list = {2, types, values};
         return MFW_AsfList(&list);
     },
     "54 68 00 00 00 01 00 02 00 00", "ASF LINETYPE BUNDLED LINECOLR INDIV;\n"},
    {"MFW_TransparentCellColor",
     [] {
         TransparentCellColorRecord t = {1, {0, 5, 0, 0}};
         return MFW_TransparentCellColor(&t);
     },
     "32 83 00 01 05 00", "TRANSPCELLCOLR ON 5;\n"},
    {"MFW_NoOp", [] { return MFW_NoOp(4); }, "00 04 00 00 00 00", ""},
    {"MFW_CellArray",
     [] {
         static const unsigned char cells[4] = {1, 2, 3, 4};
         CellArrayRecord r = {0, {{0}, {10}}, {{20}, {0}}, {{20}, {10}}, 2, 2, 8, 1, 4, cells, 0};
         return MFW_CellArray(&r);
     },
     "41 38 00 00 00 0A 00 14 00 00 00 14 00 0A 00 02 00 02 00 08 00 01 01 02 03 04", "CELLARRAY 0 10 20 0 20 10 2 2 255 1 2 3 4;\n"},
    {"MFW_PatternTable",
     [] {
         static const unsigned char pattern[4] = {1, 2, 3, 4};
         PatternTableRecord r = {0, 1, 2, 2, 8, 4, pattern};
         return MFW_PatternTable(&r);
     },
     "54 0C 00 01 00 02 00 02 00 08 01 02 03 04", "PATTABLE 1 2 2 255 1 2 3 4;\n"},
    {"MFW_BeginTileArray",
     [] {
         BeginTileArrayRecord r = {0.0, {{0}, {0}}, 0, 1, 2, 1, 64, 64, 1.0, 1.0, 0, 0, 128, 64};
         return MFW_BeginTileArray(&r);
     },
     "02 7F 00 20 00 00 00 00 00 00 00 01 00 02 00 01 00 40 00 40 00 01 00 00 00 01 00 00 00 00 00 00 00 80 00 40", "BEGTILEARRAY 0 0 0 270 2 1 64 64 1.0 1.0 0 0 128 64;\n"},
    {"MFW_BitonalTile",
     [] {
         SdrMember none = {6, 0, 0, NULL};
         BitonalTileRecord r = {0, 0, 1, {0, 0, 0, 0}, {0, 1, 0, 0}, &none, 0, NULL};
         return MFW_BitonalTile(&r);
     },
     "43 8B 00 00 00 01 00 01 04 00 06 00 00 00", "BITONALTILE 0 1 0 1 \" 6 0\";\n"},
    {"MFW_Tile",
     [] {
         SdrMember none = {6, 0, 0, NULL};
         TileRecord r = {0, 2, 1, 8, &none, 0, NULL};
         return MFW_Tile(&r);
     },
     "43 AB 00 02 00 01 00 08 04 00 06 00 00 00", "TILE 2 1 255 \" 6 0\";\n"},
    {"MFW_BeginStructure",
     [] {
         BeginStructureRecord s = {{8, "hotspot1"}, {8, "grobject"}, 0};
         return MFW_BeginStructure(&s);
     },
     "02 B4 08 68 6F 74 73 70 6F 74 31 08 67 72 6F 62 6A 65 63 74 00 00", "BEGAPS \"hotspot1\" \"grobject\" STLIST;\n"},
    {"MFW_StructureAttribute",
     [] {
         int values[2] = {5, 7};
         SdrMember m[1] = {{6, 2, 0, values}};
         StructureAttributeRecord a = {{6, "region"}, 1, m};
         return MFW_StructureAttribute(&a);
     },
     "90 30 06 72 65 67 69 6F 6E 08 00 06 00 02 00 05 00 07", "APSATTR \"region\" \" 6 2 5 7\";\n"},
    {"MFW_EscAppl",
     [] {
         EscApplRecord r = {5, {2, "AB"}};
         return MFW_EscAppl(MFW_EL_ESCAPE, &r);
     },
     "60 25 00 05 02 41 42 00", "ESCAPE 5 \"AB\";\n"},
    {"MFW_Message",
     [] {
         MessageRecord m = {1, {2, "Hi"}};
         return MFW_Message(&m);
     },
     "70 25 00 01 02 48 69 00", "MESSAGE ACTION \"Hi\";\n"},
};

class HeaderExamples : public MetafileTest {};

TEST_F(HeaderExamples, ElementCallsWriteWhatTheCommentsShow) {
    for (const Example &e : kExamples) {
        if (e.binary) {
            std::string bytes = Run(MFW_ENCODING_BINARY, [&] { EXPECT_EQ(e.call(), 0) << e.name; });
            EXPECT_EQ(Hex(bytes), e.binary) << e.name;
            CheckResult checked = CheckBinary(bytes);
            EXPECT_TRUE(checked.ok) << e.name << ": " << checked.error;
        }
        if (e.text) {
            std::string text = Run(MFW_ENCODING_CLEARTEXT, [&] { EXPECT_EQ(e.call(), 0) << e.name; });
            EXPECT_EQ(text, e.text) << e.name;
            CheckResult checked = CheckClearText(text);
            EXPECT_TRUE(checked.ok) << e.name << ": " << checked.error;
        }
    }
}

// The lifecycle examples: what each call returns, and the code it leaves.
TEST_F(HeaderExamples, LifecycleCallsReturnWhatTheCommentsShow) {
    char v[4];
    EXPECT_EQ(MFW_GetVersion(v), 0);
    // The comment names the release: it must be the one the library reports.
    std::ifstream header(std::string(CGMW_INCLUDE_DIR) + "/cgmwriter.h");
    const std::string text((std::istreambuf_iterator<char>(header)), std::istreambuf_iterator<char>());
    std::smatch shown;
    ASSERT_TRUE(std::regex_search(text, shown, std::regex("MFW_GetVersion\\(v\\); +// 0; v holds \"([0-9.]+)\"")));
    EXPECT_EQ(std::string(v, 4), shown[1].str() + std::string(1, '\0'));
    EXPECT_EQ(MFW_SetDebug(0), 0);
    EXPECT_EQ(MFW_SetDebug(8), 1);
    EXPECT_EQ(MFW_GetLastError(), 3000);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_DEBUG_LEVEL);
    EXPECT_EQ(MFW_SetActiveHandle(10), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BAD_HANDLE);
    EXPECT_EQ(MFW_CreateCgmFile("drawing.cgm", 4), -1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_ENCODING);
    EXPECT_EQ(MFW_CreateRemoteCgmFile(nullptr, MFW_ENCODING_BINARY), -1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NO_STREAM);

    MemStream stream;
    int h = MFW_CreateRemoteCgmFile(stream.file(), MFW_ENCODING_CLEARTEXT);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(MFW_CloseCgmFile(h), 0);
    EXPECT_EQ(MFW_CloseCgmFile(h), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NOT_OPEN);
    EXPECT_EQ(MFW_Terminate(), 0);
    EXPECT_EQ(MFW_Initialize(nullptr, nullptr), 0);
}

}  // namespace
