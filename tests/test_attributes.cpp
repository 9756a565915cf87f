// Attribute elements in both encodings: colours, widths and their modes,
// single values, aspect source flags and the no-op element.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "check/checker.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

// Checks the attribute calls against exact output, as hex bytes in binary and as text lines in
// clear text. Rows that need one call and one result sit in two tables, which the fixture's
// ExpectWritten and ExpectRefused run; the other tests cover width modes, partition cuts, flag
// groups and a failed write. Those open a metafile with Run, Open or a direct create call, may
// change its FileRecord before the call under test, and compare the bytes it leaves. A precision
// or VDC type set in the record writes no element, so the output holds the tested element alone.
VdcValue Real(double value) {
    VdcValue v;
    v.real = value;
    return v;
}

// Sets `integer` and leaves `real` alone, so the value suits a metafile whose vdc_type is 0. Rows
// that set vdc_type to 1 and rows with a scaled width take Real instead.
VdcValue Int(int value) {
    VdcValue v;
    v.integer = value;
    return v;
}

using Prepare = FileSetup;

// Adds nothing to MetafileTest but a suite name. No metafile is open when a test body starts; Open
// or Run creates it.
class AttributeTest : public MetafileTest {};

// The first binary word packs the class in 4 bits, the element id in 7 and the byte count in 5. 50
// 81 is class 5, id 4, length 1: the index 05 follows, then a pad byte 00 that the length leaves
// out. A row's last field adjusts the metafile before the call, as for the 16-bit index 300,
// written 01 2C.
const WrittenCase kWritten[] = {
    {"indexed line colour", [] { ColourValue c = {0, 5, 0, 0}; return MFW_Color(MFW_EL_LINECOLR, &c); }, "50 81 05 00",
     "LINECOLR 5;\n", nullptr},
    {"background colour forced direct",
     [] { ColourValue c = {0, 255, 128, 0}; return MFW_Color(MFW_EL_BACKCOLR, &c); }, "20 E3 FF 80 00 00",
     "BACKCOLR 255 128 0;\n", nullptr},
    {"direct fill colour", [] { ColourValue c = {1, 1, 2, 3}; return MFW_Color(MFW_EL_FILLCOLR, &c); },
     "52 E3 01 02 03 00", "FILLCOLR 1 2 3;\n", nullptr},
    {"any non-zero flag is direct", [] { ColourValue c = {-7, 9, 8, 7}; return MFW_Color(MFW_EL_SYMBOLCOLR, &c); },
     "56 23 09 08 07 00", "SYMBOLCOLR 9 8 7;\n", nullptr},
    {"16-bit colour index", [] { ColourValue c = {0, 300, 1, 1}; return MFW_Color(MFW_EL_MARKERCOLR, &c); },
     "51 02 01 2C", "MARKERCOLR 300;\n", [](mfw::FileRecord &f) { f.colour_index_precision = 1; }},
    {"colour extent",
     [] {
         // Two colours of three one-byte components make the length 6 in 11 46. It is even, so no
         // pad byte follows.
         RgbValue lo = {0, 0, 0}, hi = {255, 255, 255};
         return MFW_ColorExtent(&lo, &hi);
     },
     "11 46 00 00 00 FF FF FF", "COLRVALUEEXT 0 0 0 255 255 255;\n", nullptr},
    {"colour table",
     [] {
         RgbValue c[] = {{255, 0, 0}, {0, 255, 0}};
         // The start index 16 becomes the byte 10, and the count is not written: a reader derives
         // it from the length. Here that is 1 + 2 * 3 = 7, the low bits of 54 47, and the last 00
         // is padding.
         ColorTableRecord t = {16, 2, c};
         return MFW_ColorTable(&t);
     },
     "54 47 10 FF 00 00 00 FF 00 00", "COLRTABLE 16 255 0 0 0 255 0;\n", nullptr},
    {"empty colour table", [] { ColorTableRecord t = {3, 0, nullptr}; return MFW_ColorTable(&t); }, "54 41 03 00",
     "COLRTABLE 3;\n", nullptr},
    {"character expansion", [] { return MFW_Real(MFW_EL_CHAREXPAN, 1.5); }, "51 84 00 01 80 00", "CHAREXPAN 1.50;\n",
     nullptr},
    {"line type offset", [] { return MFW_Real(MFW_EL_LINETYPEINITOFFSET, -1.25); }, "55 04 FF FE C0 00",
     "LINETYPEINITOFFSET -1.250;\n", nullptr},
    {"clip on", [] { return MFW_OffOn(MFW_EL_CLIP, 1); }, "30 C2 00 01", "CLIP ON;\n", nullptr},
    {"edge visibility off", [] { return MFW_OffOn(MFW_EL_EDGEVIS, 0); }, "53 C2 00 00", "EDGEVIS OFF;\n", nullptr},
    {"character orientation",
     [] { VdcPoint v[] = {P(0, 1), P(1, 0)}; return MFW_Orient(MFW_EL_CHARORI, v); }, "52 08 00 00 00 01 00 01 00 00",
     "CHARORI 0 1 1 0;\n", nullptr},
    {"interior style", [] { return MFW_InteriorStyle(4); }, "52 C2 00 04", "INTSTYLE EMPTY;\n", nullptr},
    {"text alignment",
     [] { TextAlignRecord a = {2, 3, 0.0, 0.0}; return MFW_TextAlign(&a); },
     "52 4C 00 02 00 03 00 00 00 00 00 00 00 00", "TEXTALIGN CTR HALF 0.0 0.0;\n", nullptr},
    // The continuous values are of the real precision, not the VDC one.
    {"text alignment with real VDCs",
     [] { TextAlignRecord a = {4, 6, 0.5, 1.0}; return MFW_TextAlign(&a); },
     "52 4C 00 04 00 06 00 00 80 00 00 01 00 00", "TEXTALIGN CONTHORIZ CONTVERT 0.50 1.0;\n",
     [](mfw::FileRecord &f) { f.vdc_type = 1; f.vdc_real_precision = 3; f.vdc_real_digits = 1; }},
    {"text path", [] { return MFW_TextPath(3); }, "52 22 00 03", "TEXTPATH DOWN;\n", nullptr},
    {"text precision", [] { return MFW_TextPrec(2); }, "51 62 00 02", "TEXTPREC STROKE;\n", nullptr},
    {"character height", [] { VdcValue h = Int(12); return MFW_CharHeight(&h); }, "51 E2 00 0C", "CHARHEIGHT 12;\n",
     nullptr},
    {"fill reference point", [] { VdcPoint p = P(3, 4); return MFW_FillRefPoint(&p); }, "53 E4 00 03 00 04",
     "FILLREFPT 3 4;\n", nullptr},
    {"transparent cell colour, indexed",
     [] { TransparentCellColorRecord t = {1, {0, 4, 0, 0}}; return MFW_TransparentCellColor(&t); },
     "32 83 00 01 04 00", "TRANSPCELLCOLR ON 4;\n", nullptr},
    {"transparent cell colour, direct",
     [] { TransparentCellColorRecord t = {0, {1, 1, 2, 3}}; return MFW_TransparentCellColor(&t); },
     "32 85 00 00 01 02 03 00", "TRANSPCELLCOLR OFF 1 2 3;\n", nullptr},
    {"aspect source flags (19, 1), (11, 0)",
     [] {
         // Type 19 is a group and becomes the flags 0, 1 and 2 with its value 1; type 11 stays
         // single with value 0. Four pairs of 4 bytes give the length 16 in 54 70, while clear
         // text keeps the two pairs as given.
         int types[] = {19, 11}, values[] = {1, 0};
         AsfListRecord l = {2, types, values};
         return MFW_AsfList(&l);
     },
     "54 70 00 00 00 01 00 01 00 01 00 02 00 01 00 0B 00 00", "ASF ALLLINE BUNDLED INTSTYLE INDIV;\n", nullptr},
    {"no-op of 3 bytes", [] { return MFW_NoOp(3); }, "00 03 00 00 00 00", "", nullptr},
    {"no-op of 0 bytes", [] { return MFW_NoOp(0); }, "00 00", "", nullptr},
};

TEST_F(AttributeTest, EveryExportInBothEncodings) {
    WritesMalformed("elements written by a call of another parameter shape than the element has");
    ExpectWritten(kWritten);
}

// Scaled widths are reals of the real precision, absolute ones VDCs.
TEST_F(AttributeTest, WidthFollowsItsMode) {
    WritesMalformed("widths written after the mode is set on the metafile's record alone");
    struct Case {
        int element;
        int mode;
        int vdc_type;
        VdcValue width;
        const char *binary;
        const char *text;
    } cases[] = {
        {MFW_EL_LINEWIDTH, 1, 0, Real(2.5), "50 64 00 02 80 00", "LINEWIDTH 2.50;\n"},
        {MFW_EL_MARKERSIZE, 0, 0, Int(5), "50 E2 00 05", "MARKERSIZE 5;\n"},
        {MFW_EL_MARKERSIZE, 0, 1, Real(2.5), "50 E8 40 04 00 00 00 00 00 00", "MARKERSIZE 2.50;\n"},
        {MFW_EL_EDGEWIDTH, 1, 1, Real(0.25), "53 84 00 00 40 00", "EDGEWIDTH 0.250;\n"},
        {MFW_EL_EDGEWIDTH, 0, 1, Real(0.25), "53 88 3F D0 00 00 00 00 00 00", "EDGEWIDTH 0.250;\n"},
        {MFW_EL_LINEWIDTH, 0, 0, Int(-3), "50 62 FF FD", "LINEWIDTH -3;\n"},
    };
    for (const Case &c : cases) {
        for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
            Open(encoding);
            file().line_width_mode = file().marker_size_mode = file().edge_width_mode = 1 - c.mode;
            if (c.element == MFW_EL_LINEWIDTH) file().line_width_mode = c.mode;
            if (c.element == MFW_EL_MARKERSIZE) file().marker_size_mode = c.mode;
            if (c.element == MFW_EL_EDGEWIDTH) file().edge_width_mode = c.mode;
            file().vdc_type = c.vdc_type;
            file().vdc_real_precision = 3;
            WidthRecord w = {99.0, c.width};
            EXPECT_EQ(MFW_Width(c.element, &w), 0);
            std::string out = Finish();
            if (encoding == MFW_ENCODING_BINARY)
                EXPECT_EQ(Hex(out), c.binary) << c.element << " mode " << c.mode;
            else
                EXPECT_EQ(out, c.text) << c.element << " mode " << c.mode;
        }
    }
}

// Before any width mode element every width is scaled (ISO/IEC 8632-1's
// default): a real of the real precision, the edge width's too.
TEST_F(AttributeTest, WidthsAreScaledRealsBeforeAnyModeElement) {
    const WidthRecord w = {0.0, Real(2.5)};
    const struct {
        int element;
        const char *binary;
        const char *text;
    } cases[] = {
        {MFW_EL_LINEWIDTH, "50 64 00 02 80 00", "LINEWIDTH 2.50;\n"},
        {MFW_EL_MARKERSIZE, "50 E4 00 02 80 00", "MARKERSIZE 2.50;\n"},
        {MFW_EL_EDGEWIDTH, "53 84 00 02 80 00", "EDGEWIDTH 2.50;\n"},
    };
    for (const auto &c : cases) {
        Open(MFW_ENCODING_BINARY);
        EXPECT_EQ(MFW_Width(c.element, &w), 0);
        EXPECT_EQ(Hex(Finish()), c.binary);
        Open(MFW_ENCODING_CLEARTEXT);
        EXPECT_EQ(MFW_Width(c.element, &w), 0);
        EXPECT_EQ(Finish(), c.text);
    }
}

TEST_F(AttributeTest, WidthOfAnotherElementIsRefused) {
    WidthRecord w = {0.0, Real(1.0)};
    // LINECOLR and LINE are elements without a width mode, -1 and 1000 are no elements at all; the
    // four get the same range code.
    for (int element : {MFW_EL_LINECOLR, MFW_EL_LINE, -1, 1000}) {
        std::string out = Run(MFW_ENCODING_BINARY, [&] {
            EXPECT_EQ(MFW_Width(element, &w), 1);
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_RANGE);
        });
        EXPECT_EQ(out, "") << element;
    }
}

// At namespace scope because the table's lambdas must convert to plain function pointers, which
// rules out captures. Its two entries are far fewer than some counts passed with it, so those
// calls must be refused before a colour is read.
RgbValue g_colours[2] = {};

// Several rows put the bad entry last, as in the types 0, 18, 24. Since nothing may be written,
// the whole list has to be checked before the header goes out. Values and elements out of range
// give MFW_ERR_RANGE; null records, missing arrays and bad counts give MFW_ERR_COUNT.
const RefusedCase kRefused[] = {
    {"off/on value 2", [] { return MFW_OffOn(MFW_EL_CLIP, 2); }, MFW_ERR_RANGE},
    {"off/on value -1", [] { return MFW_OffOn(MFW_EL_TRANSPARENCY, -1); }, MFW_ERR_RANGE},
    {"interior style 5", [] { return MFW_InteriorStyle(5); }, MFW_ERR_RANGE},
    {"horizontal alignment 5", [] { TextAlignRecord a = {5, 0, 0, 0}; return MFW_TextAlign(&a); }, MFW_ERR_RANGE},
    {"vertical alignment 7", [] { TextAlignRecord a = {0, 7, 0, 0}; return MFW_TextAlign(&a); }, MFW_ERR_RANGE},
    {"text path 4", [] { return MFW_TextPath(4); }, MFW_ERR_RANGE},
    {"text precision -1", [] { return MFW_TextPrec(-1); }, MFW_ERR_RANGE},
    {"cell colour indicator 2",
     [] { TransparentCellColorRecord t = {2, {0, 1, 0, 0}}; return MFW_TransparentCellColor(&t); }, MFW_ERR_RANGE},
    {"empty flag list", [] { int t[] = {0}, v[] = {0}; AsfListRecord l = {0, t, v}; return MFW_AsfList(&l); },
     MFW_ERR_COUNT},
    {"negative flag count", [] { int t[] = {0}, v[] = {0}; AsfListRecord l = {-1, t, v}; return MFW_AsfList(&l); },
     MFW_ERR_COUNT},
    {"flag arrays missing", [] { AsfListRecord l = {1, nullptr, nullptr}; return MFW_AsfList(&l); }, MFW_ERR_COUNT},
    {"flag type 24 last",
     [] { int t[] = {0, 18, 24}, v[] = {0, 1, 0}; AsfListRecord l = {3, t, v}; return MFW_AsfList(&l); },
     MFW_ERR_RANGE},
    {"flag type -1", [] { int t[] = {-1}, v[] = {0}; AsfListRecord l = {1, t, v}; return MFW_AsfList(&l); },
     MFW_ERR_RANGE},
    {"flag value 2 last",
     [] { int t[] = {1, 2}, v[] = {1, 2}; AsfListRecord l = {2, t, v}; return MFW_AsfList(&l); }, MFW_ERR_RANGE},
    {"negative colour table count", [] { ColorTableRecord t = {0, -1, g_colours}; return MFW_ColorTable(&t); },
     MFW_ERR_COUNT},
    {"colour table entries missing", [] { ColorTableRecord t = {0, 2, nullptr}; return MFW_ColorTable(&t); },
     MFW_ERR_COUNT},
    {"colour element past the table", [] { ColourValue c = {0, 1, 0, 0}; return MFW_Color(MFW_ELEMENT_COUNT, &c); },
     MFW_ERR_RANGE},
    {"real element -1", [] { return MFW_Real(-1, 1.0); }, MFW_ERR_RANGE},
    {"off/on element-set name", [] { return MFW_OffOn(MFW_EL_DRAWINGPLUS, 1); }, MFW_ERR_RANGE},
    {"orientation element 200", [] { VdcPoint v[2] = {}; return MFW_Orient(200, v); }, MFW_ERR_RANGE},
    {"null colour", [] { return MFW_Color(MFW_EL_LINECOLR, nullptr); }, MFW_ERR_COUNT},
    {"null extent minimum", [] { return MFW_ColorExtent(nullptr, g_colours); }, MFW_ERR_COUNT},
    {"null extent maximum", [] { return MFW_ColorExtent(g_colours, nullptr); }, MFW_ERR_COUNT},
    {"null colour table", [] { return MFW_ColorTable(nullptr); }, MFW_ERR_COUNT},
    {"null width", [] { return MFW_Width(MFW_EL_LINEWIDTH, nullptr); }, MFW_ERR_COUNT},
    {"null vectors", [] { return MFW_Orient(MFW_EL_CHARORI, nullptr); }, MFW_ERR_COUNT},
    {"null alignment", [] { return MFW_TextAlign(nullptr); }, MFW_ERR_COUNT},
    {"null height", [] { return MFW_CharHeight(nullptr); }, MFW_ERR_COUNT},
    {"null reference point", [] { return MFW_FillRefPoint(nullptr); }, MFW_ERR_COUNT},
    {"null flag list", [] { return MFW_AsfList(nullptr); }, MFW_ERR_COUNT},
    {"null cell colour", [] { return MFW_TransparentCellColor(nullptr); }, MFW_ERR_COUNT},
};

TEST_F(AttributeTest, RefusedArgumentsWriteNothing) { ExpectRefused(kRefused); }

TEST_F(AttributeTest, ColourTableBeyondThirtyTwoBitsIsRefused) {
    // With one-byte components the element would need 1 + 3 * 2^30 = 3221225473 bytes, more than a
    // signed 32-bit int can hold. The array has two entries, so the size must be refused before
    // the colours are read.
    ColorTableRecord table = {0, 1 << 30, g_colours};
    std::string out = Run(MFW_ENCODING_BINARY, [&] {
        EXPECT_EQ(MFW_ColorTable(&table), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_LAYOUT);
    });
    EXPECT_EQ(out, "");
}

// Partition cuts fall every 32704 bytes and values are never split: a table
// whose cuts would meet the middle of a component is refused whole.
TEST_F(AttributeTest, ColourTableAcrossPartitions) {
    std::vector<RgbValue> colours(5462, RgbValue{1, 2, 3});
    ColorTableRecord table = {0, 5462, colours.data()};
    // Components are two bytes wide here. After the index byte, the first partition has room for
    // 32703 bytes of components, an odd number, so the cut would leave half a component on each
    // side.
    std::string out = Run(MFW_ENCODING_BINARY, [&] {
        EXPECT_EQ(MFW_ColorTable(&table), 1);  // 1 + 6 * 5462 bytes, cut inside a component
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_LAYOUT);
    }, [](mfw::FileRecord &f) { f.colour_precision = 1; });
    EXPECT_EQ(out, "");
    // With three-byte components the 32703 bytes before the cut hold exactly 10901 of them. That
    // is 3633 colours and two components more, so a cut inside a colour is allowed as long as each
    // component stays whole.
    table.count = 3641;  // 1 + 9 * 3641 = 32770 bytes, cut after a whole component
    out = Run(MFW_ENCODING_BINARY, [&] { EXPECT_EQ(MFW_ColorTable(&table), 0); },
              [](mfw::FileRecord &f) { f.colour_precision = 2; });
    // Four bytes of header and first partition length, the full first partition, two bytes of
    // second partition length, and the 32770 - 32704 = 66 bytes left over.
    ASSERT_EQ(out.size(), 4u + 32704 + 2 + 66);
    // The low five bits of 54 5F are 31, which announces a partition length word. FF C0 is 32704
    // with the top bit set, meaning another partition follows. Then come the index 00 and the
    // first component, 00 00 01.
    EXPECT_EQ(Hex(out.substr(0, 8)), "54 5F FF C0 00 00 00 01");
    // 00 42 is 66 with the top bit clear, so this partition is the last. It resumes with the third
    // component of the colour that was cut, 00 00 03.
    EXPECT_EQ(Hex(out.substr(4 + 32704, 5)), "00 42 00 00 03");
}

// The second colour of the extent is tested like the first: when its write
// fails, nothing of it and no pad byte follows the first.
TEST_F(AttributeTest, ColourExtentStopsAtAFailedSecondColour) {
    // A limit of 0 refuses each write from the start, which the Windows stream can do as well, so
    // the test needs no skip there. The stream is declared before the metafile is created and must
    // stay alive until the close below.
    LimitedStream stream(0, LimitedStream::kFail);
    int h = MFW_CreateRemoteCgmFile(stream.file(), MFW_ENCODING_BINARY);
    ASSERT_GE(h, 0);
    ASSERT_EQ(MFW_SetActiveHandle(h), 0);
    mfw::FileRecord &f = *mfw::g_state.handle_table[h];
    // 20 bytes of room: the header and the first colour fit, the second
    // colour asks for a flush that the stream refuses.
    std::memset(f.buffer_start, 0xAA, mfw::kBufferUsed);
    // Moving the position makes the filler count as buffered output, so the flush has bytes to
    // hand to the stream and can fail.
    f.buffer_pos = f.buffer_end - 20;
    RgbValue lo = {1, 2, 3}, hi = {4, 5, 6};
    EXPECT_EQ(MFW_ColorExtent(&lo, &hi), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
    // Nothing reached the stream, so the bytes are read from the buffer itself. The header 11 46
    // announces six components, but only the three of the first colour were placed after it.
    std::string tail(reinterpret_cast<const char *>(f.buffer_end - 20), 20);
    EXPECT_EQ(Hex(tail.substr(0, 5)), "11 46 01 02 03");
    EXPECT_EQ(stream.accepted(), "");
    // The result is not checked, because the stream still refuses writes. The close is needed to
    // give the metafile's blocks back before TearDown counts them.
    MFW_CloseCgmFile(h);
}

TEST_F(AttributeTest, NoOpOnlyInBinary) {
    // Clear text writes nothing for a no-op and does not test the count either: -1 succeeds and
    // leaves no error, while binary refuses it.
    std::string text = Run(MFW_ENCODING_CLEARTEXT, [] {
        EXPECT_EQ(MFW_NoOp(-1), 0);
        EXPECT_EQ(MFW_NoOp(5), 0);
        EXPECT_EQ(MFW_GetLastError(), MFW_NO_ERROR);
    });
    EXPECT_EQ(text, "");
    std::string binary = Run(MFW_ENCODING_BINARY, [] {
        EXPECT_EQ(MFW_NoOp(-1), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_COUNT);
    });
    EXPECT_EQ(binary, "");
    // 40000 zero bytes: partitions of 32704 and 7296 (0x1C80).
    binary = Run(MFW_ENCODING_BINARY, [] { EXPECT_EQ(MFW_NoOp(40000), 0); });
    // 00 1F is class 0, id 0 with the long-form length. FF C0 is 32704 with more to come, 1C 80 is
    // the final 7296. The zero runs are built by length, since a string literal would end at its
    // first zero.
    std::string expected = Unhex("00 1F FF C0") + std::string(32704, '\0') + Unhex("1C 80") + std::string(7296, '\0');
    // Compares inside EXPECT_TRUE so that a failure prints the size and not 40000 bytes.
    EXPECT_TRUE(binary == expected) << binary.size();
}

// Binary: a group type becomes the single flags it stands for, in its place.
// Clear text: every pair as given, groups by their own keywords.
TEST_F(AttributeTest, FlagGroupsExpandInBinaryOnly) {
    // Type 18 stands for the single flags 0 to 17. Eighteen pairs of 4 bytes are 72, or 0x48; that
    // is over the 30 bytes a short header can state, hence 54 7F with a length word.
    int types[] = {18}, values[] = {0};
    AsfListRecord all = {1, types, values};
    std::string binary = Run(MFW_ENCODING_BINARY, [&] { EXPECT_EQ(MFW_AsfList(&all), 0); });
    std::string pairs;
    for (int t = 0; t < 18; ++t) pairs += Unhex("00") + static_cast<char>(t) + Unhex("00 00");
    EXPECT_EQ(Hex(binary), Hex(Unhex("54 7F 00 48") + pairs));
    EXPECT_EQ(Run(MFW_ENCODING_CLEARTEXT, [&] { EXPECT_EQ(MFW_AsfList(&all), 0); }), "ASF ALL INDIV;\n");

    // Twenty groups of all flags, 360 pairs, and a repeated type stays repeated.
    std::vector<int> many_types(20, 18), many_values(20, 1);
    many_types.push_back(2);
    many_values.push_back(0);
    // The pointers are taken after the last push_back, because growing a vector may move its
    // storage.
    AsfListRecord many = {21, many_types.data(), many_values.data()};
    binary = Run(MFW_ENCODING_BINARY, [&] { EXPECT_EQ(MFW_AsfList(&many), 0); });
    std::string expected = Unhex("54 7F 05 A4");  // 361 pairs, 1444 bytes
    for (int g = 0; g < 20; ++g)
        for (int t = 0; t < 18; ++t) expected += Unhex("00") + static_cast<char>(t) + Unhex("00 01");
    // Flag 2 was already given by each group, yet the extra pair comes last with its own value:
    // the expansion neither merges nor reorders.
    expected += Unhex("00 02 00 00");
    EXPECT_TRUE(binary == expected) << binary.size();
}

TEST_F(AttributeTest, EveryFlagTypeHasItsClearTextName) {
    std::vector<int> types, values;
    for (int t = 0; t < 24; ++t) {
        // Types 0 to 17 are the single flags, 18 to 23 the groups. Alternating values let a
        // shifted name or a swapped value show: even types read INDIV, odd ones BUNDLED.
        types.push_back(t);
        values.push_back(t % 2);
    }
    AsfListRecord list = {24, types.data(), values.data()};
    std::string text = Run(MFW_ENCODING_CLEARTEXT, [&] { EXPECT_EQ(MFW_AsfList(&list), 0); });
    // Long output is broken between words and a continuation line starts with a blank. A break may
    // part a name from its value, as after FILLCOLR.
    EXPECT_EQ(text,
              "ASF LINETYPE INDIV LINEWIDTH BUNDLED LINECOLR INDIV MARKERTYPE BUNDLED\n"
              " MARKERSIZE INDIV MARKERCOLR BUNDLED TEXTFONTINDEX INDIV TEXTPREC BUNDLED\n"
              " CHAREXPAN INDIV CHARSPACE BUNDLED TEXTCOLR INDIV INTSTYLE BUNDLED FILLCOLR\n"
              " INDIV HATCHINDEX BUNDLED PATINDEX INDIV EDGETYPE BUNDLED EDGEWIDTH INDIV\n"
              " EDGECOLR BUNDLED ALL INDIV ALLLINE BUNDLED ALLMARKER INDIV ALLTEXT BUNDLED\n"
              " ALLFILL INDIV ALLEDGE BUNDLED;\n");
}

}  // namespace
