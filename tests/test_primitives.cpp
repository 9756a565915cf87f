// Graphical primitives in both encodings: parameter order and binary
// lengths, refused arguments, long lists and length limits.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "check/checker.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

class PrimitiveTest : public MetafileTest {};

// One element per export, with the file defaults (16-bit integer VDCs).
const WrittenCase kWritten[] = {
    {"line", [] { VdcPoint p[] = {P(1, 2), P(3, 4)}; PointListRecord r = {2, 0, p}; return MFW_Poly(MFW_EL_LINE, &r); },
     "40 28 00 01 00 02 00 03 00 04", "LINE 1 2 3 4;\n"},
    {"empty line", [] { PointListRecord r = {0, 0, nullptr}; return MFW_Poly(MFW_EL_LINE, &r); }, "40 20", "LINE;\n"},
    {"marker", [] { VdcPoint p[] = {P(5, -1)}; PointListRecord r = {1, 7, p}; return MFW_Poly(MFW_EL_MARKER, &r); },
     "40 64 00 05 FF FF", "MARKER 5 -1;\n"},
    {"polygon set",
     [] {
         PolySetVertex v[] = {{P(0, 0), 1}, {P(10, 0), 3}};
         PolySetRecord r = {2, 0, v};
         return MFW_PolySet(MFW_EL_POLYGONSET, &r);
     },
     "41 0C 00 00 00 00 00 01 00 0A 00 00 00 03", "POLYGONSET 0 0 VIS 10 0 CLOSEVIS;\n"},
    {"polybezier",
     [] {
         VdcPoint p[] = {P(0, 0), P(1, 1), P(2, 2), P(3, 3)};
         PolyBezierRecord r = {2, 4, p};
         return MFW_PolyBezier(&r);
     },
     "43 52 00 02 00 00 00 00 00 01 00 01 00 02 00 02 00 03 00 03", "POLYBEZIER 2 0 0 1 1 2 2 3 3;\n"},
    {"rectangle", [] { VdcPoint c[] = {P(0, 0), P(100, 50)}; return MFW_Rect(MFW_EL_RECT, c); },
     "41 68 00 00 00 00 00 64 00 32", "RECT 0 0 100 50;\n"},
    {"clip rectangle", [] { VdcPoint c[] = {P(-1, -2), P(3, 4)}; return MFW_Rect(MFW_EL_CLIPRECT, c); },
     "30 A8 FF FF FF FE 00 03 00 04", "CLIPRECT -1 -2 3 4;\n"},
    {"circle", [] { CircleRecord c = {P(10, 20), {5}}; return MFW_Circle(&c); }, "41 86 00 0A 00 14 00 05",
     "CIRCLE 10 20 5;\n"},
    {"arc by three points", [] { VdcPoint p[] = {P(0, 0), P(1, 1), P(2, 0)}; return MFW_Arc3Pt(p); },
     "41 AC 00 00 00 00 00 01 00 01 00 02 00 00", "ARC3PT 0 0 1 1 2 0;\n"},
    {"closed arc by three points",
     [] { Arc3PtCloseRecord a = {P(0, 0), P(1, 1), P(2, 0), 1}; return MFW_Arc3PtClose(&a); },
     "41 CE 00 00 00 00 00 01 00 01 00 02 00 00 00 01", "ARC3PTCLOSE 0 0 1 1 2 0 CHORD;\n"},
    {"arc by centre", [] { ArcCenterRecord a = {P(0, 0), P(1, 0), P(0, 1), {10}}; return MFW_ArcCenter(&a); },
     "41 EE 00 00 00 00 00 01 00 00 00 00 00 01 00 0A", "ARCCTR 0 0 1 0 0 1 10;\n"},
    {"closed arc by centre",
     [] { ArcCenterCloseRecord a = {P(0, 0), P(1, 0), P(0, 1), {10}, 0}; return MFW_ArcCenterClose(&a); },
     "42 10 00 00 00 00 00 01 00 00 00 00 00 01 00 0A 00 00", "ARCCTRCLOSE 0 0 1 0 0 1 10 PIE;\n"},
    {"ellipse", [] { VdcPoint p[] = {P(0, 0), P(2, 0), P(0, 1)}; return MFW_Ellipse(p); },
     "42 2C 00 00 00 00 00 02 00 00 00 00 00 01", "ELLIPSE 0 0 2 0 0 1;\n"},
    {"elliptical arc",
     [] { VdcPoint p[] = {P(0, 0), P(2, 0), P(0, 1), P(1, 0), P(0, 1)}; return MFW_EllipticalArc(p); },
     "42 54 00 00 00 00 00 02 00 00 00 00 00 01 00 01 00 00 00 00 00 01", "ELLIPARC 0 0 2 0 0 1 1 0 0 1;\n"},
    {"closed elliptical arc",
     [] {
         EllipticalArcCloseRecord a = {P(0, 0), P(2, 0), P(0, 1), P(1, 0), P(0, 1), 1};
         return MFW_EllipticalArcClose(&a);
     },
     "42 76 00 00 00 00 00 02 00 00 00 00 00 01 00 01 00 00 00 00 00 01 00 01",
     "ELLIPARCCLOSE 0 0 2 0 0 1 1 0 0 1 CHORD;\n"},
    {"text, with its pad byte", [] { TextRecord t = {P(10, 20), 1, S("AB", 2)}; return MFW_Text(&t); },
     "40 89 00 0A 00 14 00 01 02 41 42 00", "TEXT 10 20 FINAL \"AB\";\n"},
    {"append text", [] { AppendTextRecord t = {0, S("C", 1)}; return MFW_AppendText(&t); }, "40 C4 00 00 01 43",
     "APNDTEXT NOTFINAL \"C\";\n"},
    {"restricted text",
     [] {
         RestrictedTextRecord t = {{100}, {20}, P(1, 2), 1, S("Hi", 2)};
         return MFW_RestrictedText(&t);
     },
     "40 AD 00 64 00 14 00 01 00 02 00 01 02 48 69 00", "RESTRTEXT 100 20 1 2 FINAL \"Hi\";\n"},
    // The point count is a parameter of the binary form only.
    {"gdp",
     [] {
         VdcPoint p[] = {P(0, 0), P(10, 10)};
         GdpRecord g = {1, 2, p, S("", 0)};
         return MFW_Gdp(&g);
     },
     "41 4D 00 01 00 02 00 00 00 00 00 0A 00 0A 00 00", "GDP 1 0 0 10 10 \"\";\n"},
    {"gdp without points",
     [] {
         GdpRecord g = {-3, 0, nullptr, S("xy", 2)};
         return MFW_Gdp(&g);
     },
     "41 47 FF FD 00 00 02 78 79 00", "GDP -3 \"xy\";\n"},
};

TEST_F(PrimitiveTest, EveryExportInBothEncodings) { ExpectWritten(kWritten); }

TEST_F(PrimitiveTest, IncrementalFormsOnlyInClearText) {
    struct Case { int element; const char *text; } cases[] = {
        {MFW_EL_INCRLINE, "INCRLINE 1 2 3 4;\n"},
        {MFW_EL_INCRDISJTLINE, "INCRDISJTLINE 1 2 3 4;\n"},
        {MFW_EL_INCRMARKER, "INCRMARKER 1 2 3 4;\n"},
        {MFW_EL_INCRPOLYGON, "INCRPOLYGON 1 2 3 4;\n"},
    };
    // Points go out as given: the library forms no differences.
    VdcPoint p[] = {P(1, 2), P(3, 4)};
    PointListRecord points = {2, 0, p};
    for (const Case &c : cases) {
        std::string binary = Run(MFW_ENCODING_BINARY, [&] {
            EXPECT_EQ(MFW_Poly(c.element, &points), 1);
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_CLEARTEXT_ONLY);
        });
        EXPECT_EQ(binary, "") << c.element;
        EXPECT_EQ(Run(MFW_ENCODING_CLEARTEXT, [&] { EXPECT_EQ(MFW_Poly(c.element, &points), 0); }), c.text);
    }
    PolySetVertex v[] = {{P(1, 2), 0}, {P(3, 4), 2}};
    PolySetRecord set = {2, 0, v};
    std::string binary = Run(MFW_ENCODING_BINARY, [&] {
        EXPECT_EQ(MFW_PolySet(MFW_EL_INCRPOLYGONSET, &set), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_CLEARTEXT_ONLY);
    });
    EXPECT_EQ(binary, "");
    EXPECT_EQ(Run(MFW_ENCODING_CLEARTEXT, [&] { EXPECT_EQ(MFW_PolySet(MFW_EL_INCRPOLYGONSET, &set), 0); }),
              "INCRPOLYGONSET 1 2 INVIS 3 4 CLOSEINVIS;\n");
}

VdcPoint g_points[3] = {};

const RefusedCase kRefused[] = {
    {"text final flag 2", [] { TextRecord t = {P(0, 0), 2, S("A", 1)}; return MFW_Text(&t); }, MFW_ERR_RANGE},
    {"append text final flag -1", [] { AppendTextRecord t = {-1, S("A", 1)}; return MFW_AppendText(&t); },
     MFW_ERR_RANGE},
    {"restricted text final flag 2",
     [] { RestrictedTextRecord t = {{1}, {1}, P(0, 0), 2, S("A", 1)}; return MFW_RestrictedText(&t); },
     MFW_ERR_RANGE},
    {"close type 2", [] { Arc3PtCloseRecord a = {P(0, 0), P(1, 1), P(2, 0), 2}; return MFW_Arc3PtClose(&a); },
     MFW_ERR_RANGE},
    {"close type -1",
     [] { ArcCenterCloseRecord a = {P(0, 0), P(1, 0), P(0, 1), {1}, -1}; return MFW_ArcCenterClose(&a); },
     MFW_ERR_RANGE},
    {"elliptical close type 2",
     [] {
         EllipticalArcCloseRecord a = {P(0, 0), P(2, 0), P(0, 1), P(1, 0), P(0, 1), 2};
         return MFW_EllipticalArcClose(&a);
     },
     MFW_ERR_RANGE},
    // Every flag is checked before the first vertex is written.
    {"edge-out flag 4 on the third vertex",
     [] {
         PolySetVertex v[] = {{P(0, 0), 1}, {P(1, 0), 1}, {P(1, 1), 4}};
         PolySetRecord r = {3, 0, v};
         return MFW_PolySet(MFW_EL_POLYGONSET, &r);
     },
     MFW_ERR_RANGE},
    {"edge-out flag -1 on the last vertex",
     [] {
         PolySetVertex v[] = {{P(0, 0), 1}, {P(1, 0), -1}};
         PolySetRecord r = {2, 0, v};
         return MFW_PolySet(MFW_EL_POLYGONSET, &r);
     },
     MFW_ERR_RANGE},
    {"element past the table", [] { PointListRecord r = {0, 0, nullptr}; return MFW_Poly(MFW_ELEMENT_COUNT, &r); },
     MFW_ERR_RANGE},
    {"element-set name", [] { return MFW_Rect(MFW_EL_DRAWINGSET, g_points); }, MFW_ERR_RANGE},
    {"negative element", [] { PolySetRecord r = {0, 0, nullptr}; return MFW_PolySet(-1, &r); }, MFW_ERR_RANGE},
    {"negative point count", [] { PointListRecord r = {-1, 0, g_points}; return MFW_Poly(MFW_EL_LINE, &r); },
     MFW_ERR_COUNT},
    {"negative vertex count",
     [] {
         PolySetVertex v[] = {{P(0, 0), 1}};
         PolySetRecord r = {-2, 0, v};
         return MFW_PolySet(MFW_EL_POLYGONSET, &r);
     },
     MFW_ERR_COUNT},
    {"negative bezier count", [] { PolyBezierRecord r = {1, -4, g_points}; return MFW_PolyBezier(&r); },
     MFW_ERR_COUNT},
    {"negative gdp count", [] { GdpRecord g = {1, INT_MIN, g_points, S("", 0)}; return MFW_Gdp(&g); },
     MFW_ERR_COUNT},
    {"points missing", [] { PointListRecord r = {2, 0, nullptr}; return MFW_Poly(MFW_EL_LINE, &r); },
     MFW_ERR_COUNT},
    {"negative text length", [] { TextRecord t = {P(0, 0), 1, S("A", -1)}; return MFW_Text(&t); }, MFW_ERR_COUNT},
    {"text missing", [] { AppendTextRecord t = {1, S(nullptr, 3)}; return MFW_AppendText(&t); }, MFW_ERR_COUNT},
    {"negative data record length", [] { GdpRecord g = {1, 0, nullptr, S("", -5)}; return MFW_Gdp(&g); },
     MFW_ERR_COUNT},
    {"null point list", [] { return MFW_Poly(MFW_EL_LINE, nullptr); }, MFW_ERR_COUNT},
    {"null polygon set", [] { return MFW_PolySet(MFW_EL_POLYGONSET, nullptr); }, MFW_ERR_COUNT},
    {"null bezier", [] { return MFW_PolyBezier(nullptr); }, MFW_ERR_COUNT},
    {"null corners", [] { return MFW_Rect(MFW_EL_RECT, nullptr); }, MFW_ERR_COUNT},
    {"null circle", [] { return MFW_Circle(nullptr); }, MFW_ERR_COUNT},
    {"null arc points", [] { return MFW_Arc3Pt(nullptr); }, MFW_ERR_COUNT},
    {"null closed arc", [] { return MFW_Arc3PtClose(nullptr); }, MFW_ERR_COUNT},
    {"null centre arc", [] { return MFW_ArcCenter(nullptr); }, MFW_ERR_COUNT},
    {"null closed centre arc", [] { return MFW_ArcCenterClose(nullptr); }, MFW_ERR_COUNT},
    {"null ellipse", [] { return MFW_Ellipse(nullptr); }, MFW_ERR_COUNT},
    {"null elliptical arc", [] { return MFW_EllipticalArc(nullptr); }, MFW_ERR_COUNT},
    {"null closed elliptical arc", [] { return MFW_EllipticalArcClose(nullptr); }, MFW_ERR_COUNT},
    {"null text", [] { return MFW_Text(nullptr); }, MFW_ERR_COUNT},
    {"null append text", [] { return MFW_AppendText(nullptr); }, MFW_ERR_COUNT},
    {"null restricted text", [] { return MFW_RestrictedText(nullptr); }, MFW_ERR_COUNT},
    {"null gdp", [] { return MFW_Gdp(nullptr); }, MFW_ERR_COUNT},
};

TEST_F(PrimitiveTest, RefusedArgumentsWriteNothing) { ExpectRefused(kRefused); }

TEST(PrimitiveState, NoActiveMetafile) {
    MFW_Initialize(nullptr, nullptr);
    VdcPoint c[] = {P(0, 0), P(1, 1)};
    EXPECT_EQ(MFW_Rect(MFW_EL_RECT, c), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NOT_OPEN);
    MFW_Terminate();
}

// Parameters past 2^31-1 bytes cannot be declared: refused, never wrapped.
TEST_F(PrimitiveTest, LengthBeyondThirtyTwoBitsIsRefused) {
    const RefusedCase cases[] = {
        {"line", [] { PointListRecord r = {INT_MAX, 0, g_points}; return MFW_Poly(MFW_EL_LINE, &r); },
         MFW_ERR_LAYOUT},
        {"line of 2^29 points", [] { PointListRecord r = {1 << 29, 0, g_points}; return MFW_Poly(MFW_EL_LINE, &r); },
         MFW_ERR_LAYOUT},
        {"bezier", [] { PolyBezierRecord r = {1, INT_MAX, g_points}; return MFW_PolyBezier(&r); }, MFW_ERR_LAYOUT},
        {"gdp", [] { GdpRecord g = {1, INT_MAX / 2, g_points, S("", 0)}; return MFW_Gdp(&g); }, MFW_ERR_LAYOUT},
    };
    for (const RefusedCase &r : cases) {
        std::string out = Run(MFW_ENCODING_BINARY, [&] {
            EXPECT_EQ(r.call(), 1) << r.name;
            EXPECT_EQ(MFW_GetLastError(), r.code) << r.name;
        });
        EXPECT_EQ(out, "") << r.name;
    }
}

TEST_F(PrimitiveTest, TextLengthPrefixAt254And255Bytes) {
    struct Case { int length; const char *head; const char *tail; } cases[] = {
        {254, "40 9F 01 05 00 01 00 02 00 00 FE", "00"},  // S = 255, odd: pad byte
        {255, "40 9F 01 08 00 01 00 02 00 00 FF 00 FF", ""},  // S = 258
    };
    for (const Case &c : cases) {
        std::string body(static_cast<size_t>(c.length), 'x');
        TextRecord t = {P(1, 2), 0, S(body.data(), c.length)};
        std::string out = Run(MFW_ENCODING_BINARY, [&] { EXPECT_EQ(MFW_Text(&t), 0); });
        EXPECT_EQ(Hex(out), Hex(Unhex(c.head) + body + Unhex(c.tail))) << c.length;
    }
}

TEST_F(PrimitiveTest, CircleWithEightByteRealVdcs) {
    WritesMalformed("precisions and record fields set on the metafile's record alone, or of widths the standard does not have");
    CircleRecord circle = {R(1.0, -2.0), {}};
    circle.radius.real = 0.5;
    struct Case { int form; const char *binary; } cases[] = {
        {3, "41 98 3F F0 00 00 00 00 00 00 C0 00 00 00 00 00 00 00 3F E0 00 00 00 00 00 00"},
        {1, "41 98 00 00 00 01 00 00 00 00 FF FF FF FE 00 00 00 00 00 00 00 00 80 00 00 00"},
    };
    for (const Case &c : cases) {
        Open(MFW_ENCODING_BINARY);
        file().vdc_type = 1;
        file().vdc_real_precision = c.form;
        EXPECT_EQ(MFW_Circle(&circle), 0);
        EXPECT_EQ(Hex(Finish()), c.binary) << c.form;
    }
    std::string text = Run(MFW_ENCODING_CLEARTEXT, [&] { EXPECT_EQ(MFW_Circle(&circle), 0); },
                           [](mfw::FileRecord &f) { f.vdc_type = 1; });
    EXPECT_EQ(text, "CIRCLE 1.0 -2.0 0.50;\n");
}

// 9000 points of 16-bit VDCs are 36000 parameter bytes: a first partition of
// 32704 bytes and a second of 3296.
TEST_F(PrimitiveTest, LongPolylineCrossesPartitions) {
    std::vector<VdcPoint> points;
    std::string params;
    for (int i = 0; i < 9000; ++i) {
        points.push_back(P(i, -i));
        for (int v : {i, -i}) {
            params += static_cast<char>((v >> 8) & 0xFF);
            params += static_cast<char>(v & 0xFF);
        }
    }
    PointListRecord r = {9000, 0, points.data()};
    std::string out = Run(MFW_ENCODING_BINARY, [&] { EXPECT_EQ(MFW_Poly(MFW_EL_LINE, &r), 0); });
    std::string expected = Unhex("40 3F FF C0") + params.substr(0, 32704) + Unhex("0C E0") + params.substr(32704);
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected) << Hex(out.substr(32700, 12));
    EXPECT_TRUE(CheckBinary(out).ok) << CheckBinary(out).error;
}

// A polygon set of 32-bit VDCs puts partition boundaries between the values
// of a vertex; each value still lands whole in one partition.
TEST_F(PrimitiveTest, PolygonSetCrossesPartitions) {
    WritesMalformed("enumerated values outside their lists, written on purpose");
    std::vector<PolySetVertex> vertices;
    std::string params;
    auto put = [&params](int v, int bytes) {
        for (int b = bytes - 1; b >= 0; --b) params += static_cast<char>((v >> (8 * b)) & 0xFF);
    };
    for (int i = 0; i < 4000; ++i) {
        vertices.push_back({P(i, 7 * i), i % 4});
        put(i, 4);
        put(7 * i, 4);
        put(i % 4, 2);
    }
    PolySetRecord set = {4000, 0, vertices.data()};
    std::string out = Run(MFW_ENCODING_BINARY, [&] { EXPECT_EQ(MFW_PolySet(MFW_EL_POLYGONSET, &set), 0); },
                          [](mfw::FileRecord &f) { f.vdc_integer_precision = 3; });
    // 40000 bytes: 32704 then 7296 (0x1C80).
    std::string expected = Unhex("41 1F FF C0") + params.substr(0, 32704) + Unhex("1C 80") + params.substr(32704);
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
}

}  // namespace

// The writers keep every value whole inside one partition. An element whose
// partition cuts would fall inside a value is refused before anything is
// written; one whose cuts fall between values is written.
TEST_F(PrimitiveTest, PartitionCutsMustFallBetweenValues) {
    WritesMalformed("precisions and record fields set on the metafile's record alone, or of widths the standard does not have");
    std::vector<VdcPoint> points(9818, P(1, 2));
    std::vector<PolySetVertex> vertices(9818, PolySetVertex{P(1, 2), 1});
    std::string data(300, 'd');
    struct Case {
        const char *name;
        void (*setup)(mfw::FileRecord &);
        std::function<int()> call;
        int code;             // 0: written
        size_t output_bytes;  // when written
    } cases[] = {
        {"24-bit line in one partition", [](mfw::FileRecord &f) { f.vdc_integer_precision = 2; },
         [&] { PointListRecord r = {5461, 0, points.data()}; return MFW_Poly(MFW_EL_LINE, &r); }, 0, 4 + 32766},
        {"24-bit line over two partitions", [](mfw::FileRecord &f) { f.vdc_integer_precision = 2; },
         [&] { PointListRecord r = {5462, 0, points.data()}; return MFW_Poly(MFW_EL_LINE, &r); }, MFW_ERR_LAYOUT, 0},
        {"bezier after an 8-bit index", [](mfw::FileRecord &f) { f.index_precision = 0; },
         [&] { PolyBezierRecord r = {1, 8200, points.data()}; return MFW_PolyBezier(&r); }, MFW_ERR_LAYOUT, 0},
        {"polygon set cut inside its third partition", [](mfw::FileRecord &f) { f.vdc_integer_precision = 3; },
         [&] { PolySetRecord r = {9818, 0, vertices.data()}; return MFW_PolySet(MFW_EL_POLYGONSET, &r); },
         MFW_ERR_LAYOUT, 0},
        {"24-bit polygon set", [](mfw::FileRecord &f) { f.vdc_integer_precision = 2; },
         [&] { PolySetRecord r = {4200, 0, vertices.data()}; return MFW_PolySet(MFW_EL_POLYGONSET, &r); }, 0,
         4 + 32704 + 2 + 896},
        // 6 bytes of identifier and count, then points up to offset 32702.
        {"gdp cut inside the data record's length",
         [](mfw::FileRecord &f) { f.integer_precision = 2; },
         [&] { GdpRecord g = {1, 8174, points.data(), S(data.data(), 300)}; return MFW_Gdp(&g); }, MFW_ERR_LAYOUT,
         0},
        {"gdp cut inside the data record's text", [](mfw::FileRecord &f) { f.integer_precision = 2; },
         [&] { GdpRecord g = {1, 8173, points.data(), S(data.data(), 300)}; return MFW_Gdp(&g); }, 0,
         4 + 32704 + 2 + (33001 - 32704) + 1},
    };
    for (const Case &c : cases) {
        std::string out = Run(MFW_ENCODING_BINARY, [&] {
            EXPECT_EQ(c.call(), c.code ? 1 : 0) << c.name;
            EXPECT_EQ(MFW_GetLastError(), c.code ? c.code : -1) << c.name;
        }, c.setup);
        EXPECT_EQ(out.size(), c.output_bytes) << c.name;
        EXPECT_TRUE(CheckBinary(out).ok) << c.name << ": " << CheckBinary(out).error;
    }
}

// Inside a binary defaults replacement an element that the staging buffer
// cannot take whole is refused before any of it is staged.
TEST_F(PrimitiveTest, ElementTooLargeForTheDefaultsReplacement) {
    std::vector<VdcPoint> points(9000, P(1, 2));
    PointListRecord line = {9000, 0, points.data()};
    VdcPoint corners[] = {P(0, 0), P(100, 50)};
    std::string out = Run(MFW_ENCODING_BINARY, [&] {
        ASSERT_EQ(MFW_BeginMFDefaults(), 0);
        EXPECT_EQ(MFW_Poly(MFW_EL_LINE, &line), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_STAGING_FULL);
        EXPECT_EQ(MFW_Rect(MFW_EL_VDCEXT, corners), 0);
        EXPECT_EQ(MFW_EndMFDefaults(), 0);
    });
    // BEGMFDEFAULTS (class 1, id 12) holding VDCEXT alone.
    EXPECT_EQ(Hex(out), "11 8A 20 C8 00 00 00 00 00 64 00 32");
}
