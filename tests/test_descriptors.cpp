// Descriptor, precision and control elements, and the metafile defaults
// replacement, in both encodings.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "check/checker.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

using Call = std::function<int()>;

// Fixture for the tests below. A test hands Binary or Text a body of MFW calls and compares the
// finished output with a literal, while file() shows the body the record those calls work on. The
// record decides how later elements are written, so a test usually checks both: the bytes of an
// element, and the field that it leaves behind for the next one.
class DescriptorTest : public MetafileTest {
protected:
    // Looked up anew on each use through handle_, so handle_ must name an open metafile. Tests
    // that bypass Open and create their own stream therefore assign handle_ themselves before they
    // call this.
    mfw::FileRecord &file() { return *mfw::g_state.handle_table[handle_]; }
    // Everything one metafile of the encoding holds after `body` ran: hex for
    // binary, the text itself for clear text.
    std::string Binary(const std::function<void()> &body) {
        // Open has to run before the body, which needs an active metafile. Each run starts from a
        // new record with default precisions, which is why expected strings contain only the
        // elements of their own body, and why the cases of a table don't influence each other.
        Open(MFW_ENCODING_BINARY);
        body();
        return Hex(Finish());
    }
    std::string Text(const std::function<void()> &body) {
        Open(MFW_ENCODING_CLEARTEXT);
        body();
        return Finish();
    }
    // A call that must succeed, with the last-error code cleared.
    static void Ok(int result) {
        // Checking the code as well as the result proves that success clears an earlier error:
        // some tests call Ok directly after a refused call. The function is static so that lambdas
        // without a capture can use it.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(MFW_GetLastError(), MFW_NO_ERROR);
    }
};

// The caller's text must outlive the CgmString.

TEST_F(DescriptorTest, IntegerPrecisionTakesEffectAfterItsElement) {
    // The precision element is still written with the old 16-bit width: 10 82 announces two bytes
    // and 00 20 is 32. Only the following integer has four bytes, 10 24 and then 00 00 00 01.
    // Updating the record before writing the parameter would widen the first element too, and a
    // reader could not follow it.
    EXPECT_EQ(Binary([&] {
                  Ok(MFW_IntPrec(MFW_EL_INTEGERPREC, 32, 0));
                  EXPECT_EQ(file().integer_precision, 3);
                  Ok(MFW_Integer(MFW_EL_MFVERSION, 1));
              }),
              "10 82 00 20 10 24 00 00 00 01");
    // Clear text writes both bounds as they are given. The lowest int is spelled -2147483647 - 1
    // because 2147483648 does not fit an int before the minus sign is applied.
    EXPECT_EQ(Text([&] {
                  Ok(MFW_IntPrec(MFW_EL_INTEGERPREC, -2147483647 - 1, 2147483647));
                  Ok(MFW_Integer(MFW_EL_MFVERSION, 1));
              }),
              "INTEGERPREC -2147483648 2147483647;\nMFVERSION 1;\n");
}

// Each setter, the bytes of its element, and the record field it leaves.
TEST_F(DescriptorTest, PrecisionSettersWriteAsGivenAndSetOnlyKnownWidths) {
    WritesMalformed("precisions and record fields set on the metafile's record alone, or of widths the standard does not have");
    using Field = int32_t mfw::FileRecord::*;
    struct Case { Call call; const char *binary; const char *text; Field field; int32_t after; } cases[] = {
        {[] { return MFW_IntPrec(MFW_EL_INTEGERPREC, 12, 99); }, "10 82 00 0C", "INTEGERPREC 12 99;\n",
         &mfw::FileRecord::integer_precision, 1},
        {[] { return MFW_IntPrec(MFW_EL_VDCINTEGERPREC, 8, -7); }, "30 22 00 08", "VDCINTEGERPREC 8 -7;\n",
         &mfw::FileRecord::vdc_integer_precision, 0},
        {[] { return MFW_IntPrec(MFW_EL_VDCINTEGERPREC, 20, 0); }, "30 22 00 14", "VDCINTEGERPREC 20 0;\n",
         &mfw::FileRecord::vdc_integer_precision, 1},
        {[] { return MFW_IndexPrec(24, 5); }, "10 C2 00 18", "INDEXPREC 24 5;\n", &mfw::FileRecord::index_precision, 2},
        {[] { return MFW_IndexPrec(-8, 5); }, "10 C2 FF F8", "INDEXPREC -8 5;\n", &mfw::FileRecord::index_precision, 1},
        {[] { return MFW_Integer(MFW_EL_COLRPREC, 16); }, "10 E2 00 10", "COLRPREC 16;\n",
         &mfw::FileRecord::colour_precision, 1},
        {[] { return MFW_Integer(MFW_EL_COLRPREC, 255); }, "10 E2 00 FF", "COLRPREC 255;\n",
         &mfw::FileRecord::colour_precision, 0},
        {[] { return MFW_Integer(MFW_EL_COLRINDEXPREC, 32); }, "11 02 00 20", "COLRINDEXPREC 32;\n",
         &mfw::FileRecord::colour_index_precision, 3},
        // The width of the value follows the element: colour index precision
        // for the largest colour index, index precision for the rest.
        {[] { return MFW_Integer(MFW_EL_MAXCOLRINDEX, 200); }, "11 21 C8 00", "MAXCOLRINDEX 200;\n",
         &mfw::FileRecord::colour_index_precision, 0},
        {[] { return MFW_Integer(MFW_EL_LINEINDEX, 3); }, "50 22 00 03", "LINEINDEX 3;\n",
         &mfw::FileRecord::index_precision, 1},
        {[] { return MFW_Integer(MFW_EL_BEGPIC, 5); }, "00 62 00 05", "BEGPIC 5;\n",
         &mfw::FileRecord::integer_precision, 1},
        // Names of structured data records have a precision of their own.
        {[] { return MFW_IntPrec(MFW_EL_NAMEPREC, 24, 0); }, "12 02 00 18", "NAMEPREC 24 0;\n",
         &mfw::FileRecord::name_precision, 2},
        {[] { return MFW_IntPrec(MFW_EL_NAMEPREC, 24, 0); }, "12 02 00 18", "NAMEPREC 24 0;\n",
         &mfw::FileRecord::integer_precision, 1},
        // Any other element: written as asked, no precision changes.
        {[] { return MFW_IntPrec(MFW_EL_MAXVDCEXT, 32, 1); }, "12 22 00 20", "MAXVDCEXT 32 1;\n",
         &mfw::FileRecord::integer_precision, 1},
        {[] { return MFW_IntPrec(MFW_EL_MAXVDCEXT, 32, 1); }, "12 22 00 20", "MAXVDCEXT 32 1;\n",
         &mfw::FileRecord::vdc_integer_precision, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Binary([&] {
                      Ok(c.call());
                      EXPECT_EQ(file().*c.field, c.after) << c.binary;
                  }),
                  c.binary);
        EXPECT_EQ(Text([&] { Ok(c.call()); }), c.text);
    }
}

TEST_F(DescriptorTest, BinaryRealPrecisionTriples) {
    WritesMalformed("precisions and record fields set on the metafile's record alone, or of widths the standard does not have");
    using Field = int32_t mfw::FileRecord::*;
    const Field real = &mfw::FileRecord::real_precision, vdc = &mfw::FileRecord::vdc_real_precision;
    const double nan = std::nan("");
    struct Case { int element; double a, b; int c; const char *bytes; Field field; int32_t after; } cases[] = {
        {MFW_EL_REALPREC, 0.0, 9.0, 23, "10 A6 00 00 00 09 00 17", real, 2},
        {MFW_EL_REALPREC, 0.0, 9.0, 24, "10 A6 00 00 00 09 00 18", real, 0},
        {MFW_EL_REALPREC, 0.0, 12.0, 52, "10 A6 00 00 00 0C 00 34", real, 3},
        {MFW_EL_REALPREC, 1.0, 32.0, 32, "10 A6 00 01 00 20 00 20", real, 1},
        {MFW_EL_VDCREALPREC, 0.0, 12.0, 52, "30 46 00 00 00 0C 00 34", vdc, 3},
        {MFW_EL_VDCREALPREC, 0.0, 12.0, 52, "30 46 00 00 00 0C 00 34", real, 0},
        // Truncated toward zero before the triple is looked at.
        {MFW_EL_REALPREC, 0.9, 9.99, 23, "10 A6 00 00 00 09 00 17", real, 2},
        {MFW_EL_REALPREC, -0.9, 9.0, 23, "10 A6 00 00 00 09 00 17", real, 2},
        {MFW_EL_REALPREC, -1.5, 9.0, 23, "10 A6 FF FF 00 09 00 17", real, 0},
        // Doubles no integer can hold saturate; NaN counts as 0.
        {MFW_EL_REALPREC, 1e300, nan, 23, "10 A6 FF FF 00 00 00 17", real, 0},
        {MFW_EL_REALPREC, nan, -1e300, 23, "10 A6 00 00 00 00 00 17", real, 0},
        {MFW_EL_REALPREC, 65536.0, 9.0, 23, "10 A6 00 00 00 09 00 17", real, 0},
        // A triple one field off a fixed form leaves the form as it was.
        {MFW_EL_REALPREC, 1.0, 16.0, 32, "10 A6 00 01 00 10 00 20", real, 0},
        {MFW_EL_REALPREC, 1.0, 32.0, 16, "10 A6 00 01 00 20 00 10", real, 0},
        {MFW_EL_REALPREC, 1.0, 12.0, 52, "10 A6 00 01 00 0C 00 34", real, 0},
        {MFW_EL_VDCREALPREC, 1.0, 16.0, 16, "30 46 00 01 00 10 00 10", vdc, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Binary([&] {
                      Ok(MFW_RealPrecision(c.element, c.a, c.b, c.c));
                      EXPECT_EQ(file().*c.field, c.after) << c.bytes;
                      EXPECT_EQ(file().real_digits, 4);
                  }),
                  c.bytes);
    }
}

TEST_F(DescriptorTest, ClearTextRealPrecisionSetsDigitsAfterItsElement) {
    // The mirror image of the binary case: here the last argument becomes real_digits, and
    // real_precision keeps its 0. The scale factor that follows already has the six digits,
    // 0.123456.
    EXPECT_EQ(Text([&] {
                  Ok(MFW_RealPrecision(MFW_EL_REALPREC, -32767.0, 32767.0, 6));
                  EXPECT_EQ(file().real_digits, 6);
                  EXPECT_EQ(file().real_precision, 0);
                  Ok(MFW_ScaleMode(1, 0.123456));
                  // The VDC real precision still writes its bounds with the
                  // real digits.
                  Ok(MFW_RealPrecision(MFW_EL_VDCREALPREC, 0.1234567, 1.0, 2));
                  // The two digit counts are separate. The element sets the VDC count to 2, but
                  // its own bound 0.1234567 comes out as 0.123457, rounded to the six real digits,
                  // and those stay in force afterwards.
                  EXPECT_EQ(file().vdc_real_digits, 2);
                  EXPECT_EQ(file().real_digits, 6);
              }),
              "REALPREC -32767.0 32767.0 6;\n"
              "SCALEMODE METRIC 0.123456;\n"
              "VDCREALPREC 0.123457 1.0 2;\n");
}

TEST_F(DescriptorTest, ScaleFactorIsFloatingPointOfTheRealPrecisionsWidth) {
    // The first two rows select fixed point reals, the last two floating point. The scale factor
    // ignores that choice and takes over only the total width: 16 + 16 bits give the four-byte 3F
    // 00 00 00 for 0.5, and 32 + 32 bits give the eight-byte 3F E0 followed by zeros. The header
    // length changes with it, from 6 to 10, including two bytes for the mode.
    struct Case { double a, b; int c; const char *scale; } cases[] = {
        {1, 16, 16, "20 26 00 01 3F 00 00 00"},
        {1, 32, 32, "20 2A 00 01 3F E0 00 00 00 00 00 00"},
        {0, 9, 23, "20 26 00 01 3F 00 00 00"},
        {0, 12, 52, "20 2A 00 01 3F E0 00 00 00 00 00 00"},
    };
    for (const Case &c : cases) {
        std::string got = Binary([&] {
            Ok(MFW_RealPrecision(MFW_EL_REALPREC, c.a, c.b, c.c));
            Ok(MFW_ScaleMode(1, 0.5));
        });
        // Skips the precision element in front: its 8 bytes take three characters each in the hex
        // text, two digits and a space, which makes 24.
        EXPECT_EQ(got.substr(24), c.scale) << c.b;
    }
    EXPECT_EQ(Binary([] { Ok(MFW_ScaleMode(0, 1.0)); }), "20 26 00 00 3F 80 00 00");
    EXPECT_EQ(Text([] { Ok(MFW_ScaleMode(0, 2.5)); }), "SCALEMODE ABSTRACT 2.50;\n");
}

TEST_F(DescriptorTest, ModesAndVdcType) {
    WritesMalformed("precisions and record fields set on the metafile's record alone, or of widths the standard does not have");
    using Field = int32_t mfw::FileRecord::*;
    struct Case { int element, value; const char *binary, *text; Field field; } cases[] = {
        {MFW_EL_COLRMODE, 1, "20 42 00 01", "COLRMODE DIRECT;\n", &mfw::FileRecord::colour_selection_mode},
        {MFW_EL_LINEWIDTHMODE, 0, "20 62 00 00", "LINEWIDTHMODE ABS;\n", &mfw::FileRecord::line_width_mode},
        {MFW_EL_MARKERSIZEMODE, 0, "20 82 00 00", "MARKERSIZEMODE ABS;\n", &mfw::FileRecord::marker_size_mode},
        {MFW_EL_EDGEWIDTHMODE, 0, "20 A2 00 00", "EDGEWIDTHMODE ABS;\n", &mfw::FileRecord::edge_width_mode},
        {MFW_EL_EDGEWIDTHMODE, 1, "20 A2 00 01", "EDGEWIDTHMODE SCALED;\n", &mfw::FileRecord::edge_width_mode},
        // The device viewport's mode decides how viewport coordinates are
        // written (the clear-text keyword is the width modes').
        {MFW_EL_DEVVPMODE, 1, "21 22 00 01", "DEVVPMODE SCALED;\n", &mfw::FileRecord::device_viewport_mode},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Binary([&] {
                      Ok(MFW_Mode(c.element, c.value));
                      EXPECT_EQ(file().*c.field, c.value) << c.text;
                  }),
                  c.binary);
        EXPECT_EQ(Text([&] { Ok(MFW_Mode(c.element, c.value)); }), c.text);
    }
    // Any other element is written as asked and sets no mode.
    EXPECT_EQ(Binary([&] {
                  Ok(MFW_Mode(MFW_EL_CLIP, 1));
                  EXPECT_EQ(file().colour_selection_mode, 0);
                  EXPECT_EQ(file().line_width_mode, 1);
                  EXPECT_EQ(file().device_viewport_mode, 0);
              }),
              "30 C2 00 01");
    EXPECT_EQ(Binary([&] {
                  Ok(MFW_VdcType(1));
                  EXPECT_EQ(file().vdc_type, 1);
                  VdcPoint corners[2];
                  corners[0].x.real = 0.0;
                  corners[0].y.real = 0.0;
                  corners[1].x.real = 1.0;
                  corners[1].y.real = -0.5;
                  Ok(MFW_Rect(MFW_EL_VDCEXT, corners));
              }),
              "10 62 00 01 20 D0 00 00 00 00 00 00 00 00 00 01 00 00 FF FF 80 00");
    EXPECT_EQ(Text([] { Ok(MFW_VdcType(1)); }), "VDCTYPE REAL;\n");
    EXPECT_EQ(Text([] { Ok(MFW_VdcType(0)); }), "VDCTYPE INTEGER;\n");
}

TEST_F(DescriptorTest, CharacterCodingAndCharacterSetList) {
    EXPECT_EQ(Binary([] { Ok(MFW_CharCodeAnnounce(2)); }), "11 E2 00 02");
    EXPECT_EQ(Text([] { Ok(MFW_CharCodeAnnounce(3)); }), "CHARCODING EXTD8BIT;\n");
    // The two arrays run in parallel: types[i] goes with names[i]. In binary each pair is a
    // two-byte type, a length byte and the text, so 0 with "B" is 00 00 01 42, and two pairs fill
    // the 8 bytes in the header.
    int types[] = {0, 4};
    CgmString names[] = {S("B"), S("@")};
    CharSetListRecord list = {2, types, names};
    EXPECT_EQ(Binary([&] { Ok(MFW_CharSetList(&list)); }), "11 C8 00 00 01 42 00 04 01 40");
    EXPECT_EQ(Text([&] { Ok(MFW_CharSetList(&list)); }), "CHARSETLIST STD94 \"B\" COMPLETECODE \"@\";\n");
}

TEST_F(DescriptorTest, ElementListInBothEncodings) {
    struct Case { std::vector<int> entries; const char *binary; const char *text; } cases[] = {
        {{MFW_EL_DRAWINGSET}, "11 66 00 01 FF FF 00 00", "MFELEMLIST \"DRAWINGSET\";\n"},
        {{MFW_EL_LINE, MFW_EL_ENDMFDEFAULTS, MFW_EL_POLYGON}, "11 6A 00 02 00 04 00 01 00 04 00 07",
         "MFELEMLIST \"LINE ENDMFDEFAULTS POLYGON\";\n"},
        {{MFW_EL_LINE, MFW_EL_POLYGON}, "11 6A 00 02 00 04 00 01 00 04 00 07", "MFELEMLIST \"LINE POLYGON\";\n"},
        {{MFW_EL_SYMBOLINDEX}, "11 66 00 01 00 05 00 34", "MFELEMLIST \"SYMBOLINDEX\";\n"},
        // An incremental form is listed in binary as the element it is a
        // notation of (4, 0 would name no element).
        {{MFW_EL_INCRLINE}, "11 66 00 01 00 04 00 01", "MFELEMLIST \"INCRLINE\";\n"},
        {{MFW_EL_INCRDISJTLINE, MFW_EL_INCRMARKER, MFW_EL_INCRPOLYGON, MFW_EL_INCRPOLYGONSET, MFW_EL_INCRSYMBOL},
         "11 76 00 05 00 04 00 02 00 04 00 03 00 04 00 07 00 04 00 08 00 04 00 1B",
         "MFELEMLIST \"INCRDISJTLINE INCRMARKER INCRPOLYGON INCRPOLYGONSET INCRSYMBOL\";\n"},
        // A run of names breaks between names, never inside one.
        {{MFW_EL_DRAWINGPLUS, MFW_EL_VERSION2, MFW_EL_EXTDPRIM, MFW_EL_VERSION2GKSM, MFW_EL_VERSION3,
          MFW_EL_VERSION4, MFW_EL_DRAWINGSET, MFW_EL_SYMBOLLIST},
         "11 7F 00 22 00 08 FF FF 00 01 FF FF 00 02 FF FF 00 03 FF FF 00 04 FF FF 00 05 FF FF 00 06 "
         "FF FF 00 00 00 01 00 19",
         "MFELEMLIST \"DRAWINGPLUS VERSION2 EXTDPRIM VERSION2GKSM VERSION3 VERSION4\n"
         " DRAWINGSET SYMBOLLIST\";\n"},
    };
    for (const Case &c : cases) {
        ElementListRecord list = {static_cast<int>(c.entries.size()), c.entries.data()};
        EXPECT_EQ(Binary([&] { Ok(MFW_MFElementList(&list)); }), c.binary);
        EXPECT_EQ(Text([&] { Ok(MFW_MFElementList(&list)); }), c.text);
    }
    // The count and the pairs follow the current precisions.
    int pair[] = {MFW_EL_LINE, MFW_EL_DRAWINGSET};
    ElementListRecord list = {2, pair};
    EXPECT_EQ(Binary([&] {
                  Ok(MFW_IndexPrec(8, 0));
                  Ok(MFW_IntPrec(MFW_EL_INTEGERPREC, 32, 0));
                  Ok(MFW_MFElementList(&list));
              }),
              "10 C2 00 08 10 82 00 20 11 68 00 00 00 02 04 01 FF 00");
}

TEST_F(DescriptorTest, ElementListOfOnlyEndDefaultsIsBinaryOnlyFault) {
    int only[] = {MFW_EL_ENDMFDEFAULTS, MFW_EL_ENDMFDEFAULTS};
    // Dropping the entries that binary can't express would leave a count of 0, so the call is
    // refused just like an empty list, before a header goes out. Two entries are tried as well,
    // because the check has to look at what remains and not at the count the caller gave.
    for (int count : {1, 2}) {
        ElementListRecord list = {count, only};
        EXPECT_EQ(Binary([&] {
                      EXPECT_EQ(MFW_MFElementList(&list), 1);
                      EXPECT_EQ(MFW_GetLastError(), MFW_ERR_COUNT);
                  }),
                  "");
    }
    ElementListRecord list = {1, only};
    EXPECT_EQ(Text([&] { Ok(MFW_MFElementList(&list)); }), "MFELEMLIST \"ENDMFDEFAULTS\";\n");
}

TEST_F(DescriptorTest, StringsAndStringLists) {
    CgmString abc = S("abc");
    EXPECT_EQ(Binary([&] { Ok(MFW_String(MFW_EL_BEGMF, &abc)); }), "00 24 03 61 62 63");
    EXPECT_EQ(Text([&] { Ok(MFW_String(MFW_EL_BEGMF, &abc)); }), "BEGMF \"abc\";\n");
    // A null text is accepted when the length is 0. Binary still writes the length byte 00, which
    // makes the parameter length 1, and then a pad byte to reach an even size. A null text with a
    // positive length is refused, as the table of bad arguments shows.
    CgmString empty = {0, nullptr};
    EXPECT_EQ(Binary([&] { Ok(MFW_String(MFW_EL_BEGPIC, &empty)); }), "00 61 00 00");
    EXPECT_EQ(Text([&] { Ok(MFW_String(MFW_EL_BEGPIC, &empty)); }), "BEGPIC \"\";\n");

    CgmString fonts[] = {S("Hershey"), S("Times")};
    StringListRecord list = {2, fonts};
    // The strings follow each other without a count in front. The header length 14 is the sum of
    // both length bytes and texts, 1 + 7 + 1 + 5.
    EXPECT_EQ(Binary([&] { Ok(MFW_StringList(MFW_EL_FONTLIST, &list)); }),
              "11 AE 07 48 65 72 73 68 65 79 05 54 69 6D 65 73");
    EXPECT_EQ(Text([&] { Ok(MFW_StringList(MFW_EL_FONTLIST, &list)); }), "FONTLIST \"Hershey\" \"Times\";\n");
}

TEST_F(DescriptorTest, OverlongBinaryStringDeclaresWhatIsWritten) {
    std::string text(40000, 'x');
    CgmString s = S(text);
    Open(MFW_ENCODING_BINARY);
    Ok(MFW_String(MFW_EL_MFDESC, &s));
    // The cut is reported through the caller's own record: length drops from 40000 to 32704.
    // Callers that reuse a CgmString therefore see the shortened value.
    EXPECT_EQ(s.length, 32704);
    std::string got = Finish();
    // The numbers must agree with each other: FF introduces a long string, 7F C0 is its length
    // 32704, and 7F C3 is the parameter length 32707, three bytes more. Since 32707 is odd, one
    // zero byte follows the text, which accounts for the final 1 in the size below.
    EXPECT_EQ(Hex(got.substr(0, 7)), "10 5F 7F C3 FF 7F C0");
    EXPECT_EQ(got.size(), 4u + 3u + 32704u + 1u);
    EXPECT_EQ(got.substr(7, 32704), text.substr(0, 32704));
    EXPECT_EQ(got.back(), '\0');
}

// Every refusal comes before the element: nothing is written in either
// encoding, and the record is left alone.
TEST_F(DescriptorTest, BadArgumentsAreRefusedBeforeAnythingIsWritten) {
    // These are static so that the lambdas of the table can use them without a capture. The arrays
    // put a valid entry before the bad one, so that a writer which checked entries only while
    // writing them would already have emitted something.
    static std::string abc_text = "abc";
    static CgmString good = S(abc_text), negative = {-1, "abc"}, missing = {3, nullptr};
    static CgmString with_bad[] = {S(abc_text), {-5, "x"}};
    static int types_bad[] = {0, 5}, types_neg[] = {-1}, types_ok[] = {0, 1};
    static CgmString names[] = {S("B"), S("A")};
    static int elements_188[] = {MFW_EL_LINE, MFW_EL_OBSAPSATTR}, elements_neg[] = {-1}, elements_ok[] = {0};
    struct Case { const char *what; Call call; int code; } cases[] = {
        {"VdcType 2", [] { return MFW_VdcType(2); }, MFW_ERR_RANGE},
        {"VdcType -1", [] { return MFW_VdcType(-1); }, MFW_ERR_RANGE},
        {"Mode 35 2", [] { return MFW_Mode(MFW_EL_LINEWIDTHMODE, 2); }, MFW_ERR_RANGE},
        {"Mode 34 -1", [] { return MFW_Mode(MFW_EL_COLRMODE, -1); }, MFW_ERR_RANGE},
        {"Mode 189", [] { return MFW_Mode(189, 0); }, MFW_ERR_RANGE},
        {"Mode set", [] { return MFW_Mode(MFW_EL_VERSION3, 0); }, MFW_ERR_RANGE},
        {"ScaleMode 2", [] { return MFW_ScaleMode(2, 1.0); }, MFW_ERR_RANGE},
        {"CharCode 4", [] { return MFW_CharCodeAnnounce(4); }, MFW_ERR_RANGE},
        {"CharCode -1", [] { return MFW_CharCodeAnnounce(-1); }, MFW_ERR_RANGE},
        {"String -1", [] { return MFW_String(-1, &good); }, MFW_ERR_RANGE},
        {"String set", [] { return MFW_String(MFW_EL_DRAWINGSET, &good); }, MFW_ERR_RANGE},
        {"String null", [] { return MFW_String(MFW_EL_BEGMF, nullptr); }, MFW_ERR_COUNT},
        {"String negative", [] { return MFW_String(MFW_EL_BEGMF, &negative); }, MFW_ERR_COUNT},
        {"String no text", [] { return MFW_String(MFW_EL_BEGMF, &missing); }, MFW_ERR_COUNT},
        {"Integer 189", [] { return MFW_Integer(189, 1); }, MFW_ERR_RANGE},
        {"IntPrec set", [] { return MFW_IntPrec(MFW_EL_DRAWINGPLUS, 32, 0); }, MFW_ERR_RANGE},
        {"RealPrec -5", [] { return MFW_RealPrecision(-5, 0, 9, 23); }, MFW_ERR_RANGE},
        {"StringList null", [] { return MFW_StringList(MFW_EL_FONTLIST, nullptr); }, MFW_ERR_COUNT},
        {"StringList 0",
         [] {
             StringListRecord r = {0, with_bad};
             return MFW_StringList(MFW_EL_FONTLIST, &r);
         },
         MFW_ERR_COUNT},
        {"StringList -1",
         [] {
             StringListRecord r = {-1, with_bad};
             return MFW_StringList(MFW_EL_FONTLIST, &r);
         },
         MFW_ERR_COUNT},
        {"StringList no array",
         [] {
             StringListRecord r = {1, nullptr};
             return MFW_StringList(MFW_EL_FONTLIST, &r);
         },
         MFW_ERR_COUNT},
        {"StringList bad member",
         [] {
             StringListRecord r = {2, with_bad};
             return MFW_StringList(MFW_EL_FONTLIST, &r);
         },
         MFW_ERR_COUNT},
        {"StringList 189",
         [] {
             // The count of 1 hides the bad second member, so the element number is the only thing
             // left to refuse and the code must be MFW_ERR_RANGE.
             StringListRecord r = {1, with_bad};
             return MFW_StringList(189, &r);
         },
         MFW_ERR_RANGE},
        {"CharSetList null", [] { return MFW_CharSetList(nullptr); }, MFW_ERR_COUNT},
        {"CharSetList 0",
         [] {
             CharSetListRecord r = {0, types_ok, names};
             return MFW_CharSetList(&r);
         },
         MFW_ERR_COUNT},
        {"CharSetList -2",
         [] {
             CharSetListRecord r = {-2, types_ok, names};
             return MFW_CharSetList(&r);
         },
         MFW_ERR_COUNT},
        {"CharSetList no names",
         [] {
             CharSetListRecord r = {2, types_ok, nullptr};
             return MFW_CharSetList(&r);
         },
         MFW_ERR_COUNT},
        {"CharSetList second type 5",
         [] {
             // The first type is valid and so are both names. The refusal can come only from the
             // second type, which means the whole list is examined before output starts.
             CharSetListRecord r = {2, types_bad, names};
             return MFW_CharSetList(&r);
         },
         MFW_ERR_RANGE},
        {"CharSetList type -1",
         [] {
             CharSetListRecord r = {1, types_neg, names};
             return MFW_CharSetList(&r);
         },
         MFW_ERR_RANGE},
        {"CharSetList bad name",
         [] {
             CharSetListRecord r = {2, types_ok, with_bad};
             return MFW_CharSetList(&r);
         },
         MFW_ERR_COUNT},
        {"ElementList null", [] { return MFW_MFElementList(nullptr); }, MFW_ERR_COUNT},
        {"ElementList 0",
         [] {
             ElementListRecord r = {0, elements_ok};
             return MFW_MFElementList(&r);
         },
         MFW_ERR_COUNT},
        {"ElementList -1",
         [] {
             ElementListRecord r = {-1, elements_ok};
             return MFW_MFElementList(&r);
         },
         MFW_ERR_COUNT},
        {"ElementList no array",
         [] {
             ElementListRecord r = {1, nullptr};
             return MFW_MFElementList(&r);
         },
         MFW_ERR_COUNT},
        {"ElementList 188",
         [] {
             ElementListRecord r = {2, elements_188};
             return MFW_MFElementList(&r);
         },
         MFW_ERR_RANGE},
        {"ElementList -1 entry",
         [] {
             ElementListRecord r = {1, elements_neg};
             return MFW_MFElementList(&r);
         },
         MFW_ERR_RANGE},
    };
    for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
        for (const Case &c : cases) {
            Open(encoding);
            // A byte copy of the entire record covers buffer and staging positions, precisions and
            // modes at once, so a field added later is compared without a change here. The copy is
            // taken after Open, because opening sets up the record.
            unsigned char before[sizeof(mfw::FileRecord)];
            std::memcpy(before, &file(), sizeof before);
            EXPECT_EQ(c.call(), 1) << c.what;
            EXPECT_EQ(MFW_GetLastError(), c.code) << c.what;
            EXPECT_EQ(0, std::memcmp(before, &file(), sizeof before)) << c.what;
            EXPECT_EQ(Finish(), "") << c.what << " " << encoding;
        }
    }
    // The valid first member was part of several refused lists. Its length must still be 3, as a
    // refused call may not alter the caller's strings either.
    EXPECT_EQ(with_bad[0].length, 3);
}

TEST_F(DescriptorTest, WithoutActiveMetafileNothingIsWritten) {
    CgmString s = S("x");
    int one[] = {0};
    ElementListRecord elements = {1, one};
    Call calls[] = {
        [&] { return MFW_String(MFW_EL_BEGMF, &s); },
        [] { return MFW_Integer(MFW_EL_MFVERSION, 1); },
        [] { return MFW_IndexPrec(8, 0); },
        [] { return MFW_VdcType(1); },
        [&] { return MFW_MFElementList(&elements); },
        [] { return MFW_BeginMFDefaults(); },
        [] { return MFW_EndMFDefaults(); },
    };
    // Opening and closing first leaves a real stream to inspect but no active metafile. The calls
    // must fail with MFW_ERR_NOT_OPEN, and the stream must still be empty at the end.
    Open(MFW_ENCODING_BINARY);
    MFW_CloseCgmFile(handle_);
    for (const Call &call : calls) {
        EXPECT_EQ(call(), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NOT_OPEN);
    }
    EXPECT_EQ(stream().bytes(), "");
}

TEST_F(DescriptorTest, DefaultsReplacementInBothEncodings) {
    EXPECT_EQ(Binary([] {
                  Ok(MFW_BeginMFDefaults());
                  Ok(MFW_EndMFDefaults());
              }),
              "11 80");
    // In binary the replacement is one element whose length must stand before its contents, so the
    // elements in between are collected first. The VDC type takes four bytes, 10 62 00 01, and
    // only EndMFDefaults can write 11 84 in front of them. The record changes as soon as the
    // element is staged, so that following elements are encoded to match.
    EXPECT_EQ(Binary([&] {
                  Ok(MFW_BeginMFDefaults());
                  Ok(MFW_VdcType(1));
                  EXPECT_EQ(file().vdc_type, 1);
                  EXPECT_EQ(file().buffer_pos, file().buffer_start) << "staged, not written";
                  Ok(MFW_EndMFDefaults());
                  EXPECT_EQ(file().staging, 0);
                  EXPECT_EQ(file().staging_pos, file().staging_start);
              }),
              "11 84 10 62 00 01");
    EXPECT_EQ(Text([&] {
                  Ok(MFW_BeginMFDefaults());
                  // Clear text needs no length up front. Begin and end are elements of their own
                  // and the ones between go straight to the output, so staging is never switched
                  // on.
                  EXPECT_EQ(file().staging, 0);
                  Ok(MFW_Mode(MFW_EL_LINEWIDTHMODE, 0));
                  Ok(MFW_EndMFDefaults());
              }),
              "BEGMFDEFAULTS;\nLINEWIDTHMODE ABS;\nENDMFDEFAULTS;\n");
}

TEST_F(DescriptorTest, SecondBeginIsRefusedAndEndWithoutBeginWritesAnEmptyReplacement) {
    EXPECT_EQ(Binary([&] {
                  Ok(MFW_BeginMFDefaults());
                  Ok(MFW_VdcType(1));
                  // The refused second begin must not disturb the open replacement. The VDC type
                  // staged before it and the mode staged after it end up in the same element,
                  // whose length is 8. Ending twice is allowed: with nothing collected, the second
                  // end writes a bare header, 11 80.
                  EXPECT_EQ(MFW_BeginMFDefaults(), 1);
                  EXPECT_EQ(MFW_GetLastError(), MFW_ERR_STAGING_FULL);
                  EXPECT_EQ(file().staging, 1);
                  Ok(MFW_Mode(MFW_EL_LINEWIDTHMODE, 0));
                  Ok(MFW_EndMFDefaults());
                  Ok(MFW_EndMFDefaults());
              }),
              "11 88 10 62 00 01 20 62 00 00 11 80");
}

// Twice in a row, with nothing collected between: the second is refused
// for the replacement already open, and changes nothing.
TEST_F(DescriptorTest, BeginTwiceInARowIsRefusedWithTheStagingCode) {
    EXPECT_EQ(Binary([&] {
                  Ok(MFW_BeginMFDefaults());
                  EXPECT_EQ(MFW_BeginMFDefaults(), 1);
                  EXPECT_EQ(MFW_GetLastError(), MFW_ERR_STAGING_FULL);
                  EXPECT_EQ(file().staging, 1);
                  EXPECT_EQ(file().staging_pos, file().staging_start);
                  Ok(MFW_EndMFDefaults());
              }),
              "11 80");
}

// The room an element takes in the staging buffer counts its pad octet: a
// no-op of 32700 bytes leaves 63 (4 + 32700 staged), and one of 59 would
// take 64 with its pad. It is refused whole, and the replacement holds the
// first no-op alone.
TEST_F(DescriptorTest, StagedElementRoomCountsThePadOctet) {
    Open(MFW_ENCODING_BINARY);
    Ok(MFW_BeginMFDefaults());
    Ok(MFW_NoOp(32700));
    uint8_t *staged = file().staging_pos;
    EXPECT_EQ(file().staging_end - staged, 63);
    EXPECT_EQ(MFW_NoOp(59), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_STAGING_FULL);
    EXPECT_EQ(file().staging_pos, staged);
    Ok(MFW_EndMFDefaults());
    const std::string got = Finish();
    const std::string expected = Unhex("11 9F 7F C0  00 1F 7F BC") + std::string(32700, '\0');
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << Hex(got.substr(0, 8));
}

// While collecting, an element that does not fit the staging room is refused
// whole, so the replacement never holds part of an element.
TEST_F(DescriptorTest, ElementThatDoesNotFitTheStagingRoomIsRefusedWhole) {
    std::string big(32700, 'x'), small(60, 'y');
    CgmString big_s = S(big), small_s = S(small);
    Open(MFW_ENCODING_BINARY);
    Ok(MFW_BeginMFDefaults());
    Ok(MFW_String(MFW_EL_MFDESC, &big_s));  // 32708 bytes staged, 59 left
    // The small string would need a four-byte header, a length byte, 60 characters and a pad byte,
    // 66 bytes against the 59 that are left. The saved position shows that the refusal did not
    // leave the header behind, and the four bytes of VdcType then still find room.
    uint8_t *staged = file().staging_pos;
    EXPECT_EQ(MFW_String(MFW_EL_MFDESC, &small_s), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_STAGING_FULL);
    EXPECT_EQ(file().staging_pos, staged);
    Ok(MFW_VdcType(1));
    Ok(MFW_EndMFDefaults());
    std::string got = Finish();
    // The outer length 7F C8 is 32712, the 32708 bytes of the long string's element plus 4 for the
    // VDC type. The string's own header carries 7F BF, 32703, which is 32700 characters and the
    // three bytes that introduce them.
    std::string expected = Unhex("11 9F 7F C8  10 5F 7F BF FF 7F BC") + big + Unhex("00  10 62 00 01");
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << Hex(got.substr(0, 12));
}

// A failed EndMFDefaults keeps the collected elements; a second call writes
// them, and a new replacement cannot begin on top of them meanwhile.
TEST_F(DescriptorTest, FailedEndKeepsTheStagedElementsForARetry) {
    CGMW_NEEDS_WRITE_HOOKS();
    // The sink accepts nothing at first, so the failure comes with the first flush. The handle is
    // stored in handle_ because file() depends on it.
    LimitedStream sink(0, LimitedStream::kShort);
    handle_ = MFW_CreateRemoteCgmFile(sink.file(), MFW_ENCODING_BINARY);
    ASSERT_EQ(MFW_SetActiveHandle(handle_), 0);
    std::string fill(mfw::kBufferUsed - 15, 'f');  // the next write flushes
    ASSERT_EQ(mfw::WriteBytes(file(), fill.data(), fill.size()), 0);
    Ok(MFW_BeginMFDefaults());
    Ok(MFW_VdcType(1));
    EXPECT_EQ(MFW_EndMFDefaults(), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
    // The staging flag is already off after the failed end, so it cannot be what blocks the next
    // begin. The collected bytes that remain are, and accepting a new replacement would mix two
    // sets of elements.
    EXPECT_EQ(file().staging, 0);
    EXPECT_EQ(MFW_BeginMFDefaults(), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_STAGING_FULL);
    sink.recover(1 << 20);
    Ok(MFW_EndMFDefaults());
    EXPECT_EQ(MFW_CloseCgmFile(handle_), 0);
    // Whatever became of the filler, the replacement went out exactly once.
    const std::string &out = sink.accepted();
    // The filler consists of 'f' only, so the first 0x11 is the header of the replacement. The
    // comparison runs to the end of the output, which also rules out a second copy written by the
    // close.
    EXPECT_EQ(Hex(out.substr(out.find('\x11'))), "11 84 10 62 00 01");
}

// The record changes once the parameters are written, even when only the
// element's terminator fails to go out, and not when an earlier step fails.
TEST_F(DescriptorTest, RecordUpdateFollowsTheParametersNotTheTerminator) {
    // The element is "VDCTYPE REAL;" and a newline, 14 bytes. With 25 bytes of kBufferUsed left,
    // the name and parameter are taken and the terminator meets the failing flush, so the field is
    // already 1. With 10 left an earlier step fails and the field keeps its 0. The call returns 1
    // in both cases.
    struct Case { size_t room; int32_t vdc_type; } cases[] = {{25, 1}, {10, 0}};
    for (const Case &c : cases) {
        LimitedStream sink(0, LimitedStream::kShort);
        handle_ = MFW_CreateRemoteCgmFile(sink.file(), MFW_ENCODING_CLEARTEXT);
        ASSERT_EQ(MFW_SetActiveHandle(handle_), 0);
        std::string fill(mfw::kBufferUsed - c.room, 'f');
        ASSERT_EQ(mfw::WriteBytes(file(), fill.data(), fill.size()), 0);
        EXPECT_EQ(MFW_VdcType(1), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
        EXPECT_EQ(file().vdc_type, c.vdc_type) << c.room;
        // The result is not checked, because the sink still refuses bytes at this point. The call
        // is here to release the handle before the next round creates another.
        MFW_CloseCgmFile(handle_);
    }
}

constexpr int kBin = MFW_ENCODING_BINARY;
constexpr int kText = MFW_ENCODING_CLEARTEXT;

// ---------------------------------------------------------------------------
// Colour precisions given in clear text as their largest value.

// One direct cell of three components, each `bytes` wide, with local colour

class PrecisionAsLargestTest : public LibraryTest {};

TEST_F(PrecisionAsLargestTest, LargestValuesSetTheColourPrecisions) {
    WritesMalformed("cell data of lengths that are no whole rows of the cells");
    struct Case {
        int largest;      // as the caller passes it
        int32_t code;     // precision code it stands for, -1: unchanged
        const char *data; // three components at that precision
        const char *line; // the cell array that follows in clear text
    } cases[] = {
        {255, 0, "01 02 03", "CELLARRAY 0 0 1 1 1 0 1 1 255 1 2 3;\n"},
        {65535, 1, "01 02 03 04 05 06", "CELLARRAY 0 0 1 1 1 0 1 1 65535 258 772 1286;\n"},
        {16777215, 2, "01 02 03 04 05 06 07 08 09", "CELLARRAY 0 0 1 1 1 0 1 1 16777215 66051 263430 460809;\n"},
        {-1, 3, "00 00 00 01 00 00 00 02 FF FF FF FF", "CELLARRAY 0 0 1 1 1 0 1 1 -1 1 2 -1;\n"},
        // Not a largest value of a width: written, the precision stays 8 bits.
        {16, -1, "01 02 03", "CELLARRAY 0 0 1 1 1 0 1 1 255 1 2 3;\n"},
        {4095, -1, "01 02 03", "CELLARRAY 0 0 1 1 1 0 1 1 255 1 2 3;\n"},
        {65534, -1, "01 02 03", "CELLARRAY 0 0 1 1 1 0 1 1 255 1 2 3;\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.largest);
        const std::string data = Unhex(c.data);
        const int32_t expected = c.code < 0 ? 0 : c.code;
        std::string text = Capture(kText, [&] {
            EXPECT_EQ(MFW_Integer(MFW_EL_COLRPREC, c.largest), 0);
            EXPECT_EQ(MFW_Integer(MFW_EL_COLRINDEXPREC, c.largest), 0);
            mfw::FileRecord &f = RecordOf(mfw::g_state.active_handle);
            EXPECT_EQ(f.colour_precision, expected);
            EXPECT_EQ(f.colour_index_precision, expected);
            CellArrayRecord cell = DirectCell(data);
            EXPECT_EQ(MFW_CellArray(&cell), 0) << MFW_GetLastError();
        });
        const std::string token = std::to_string(c.largest);
        EXPECT_EQ(text, "COLRPREC " + token + ";\nCOLRINDEXPREC " + token + ";\n" + c.line);
        // Binary takes bits: there a largest value is only written, and 16
        // means 16 bits.
        std::string binary = Capture(kBin, [&] {
            EXPECT_EQ(MFW_Integer(MFW_EL_COLRPREC, c.largest), 0);
            EXPECT_EQ(RecordOf(mfw::g_state.active_handle).colour_precision, c.largest == 16 ? 1 : 0);
        });
        EXPECT_EQ(binary.size(), 4u);
    }
}

}  // namespace
