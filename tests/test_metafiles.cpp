// Whole metafiles compared with known-good files under tests/golden/, each
// checked by hand against the encoding rules of ISO/IEC 8632-3 and -4.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "check/checker.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

std::string Golden(const char *name) {
    std::ifstream in(std::string(CGMW_SOURCE_DIR) + "/tests/golden/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every byte of a metafile of `encoding` written by name while `body` runs.
template <class Body>
std::string WriteNamed(int encoding, Body &&body) {
    std::string path = testing::TempDir() + "cgmw_named_" + std::to_string(getpid()) + ".cgm";
    int h = MFW_CreateCgmFile(path.c_str(), encoding);
    EXPECT_GE(h, 0);
    EXPECT_EQ(MFW_SetActiveHandle(h), 0);
    body();
    EXPECT_EQ(MFW_CloseCgmFile(h), 0);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::remove(path.c_str());
    return bytes;
}

// One picture with a defaults replacement that widens integer VDCs, so that
// the VDC extent after it follows the new precision. The precision elements
// take bits in binary and value bounds in clear text.
void WritePicture(int encoding) {
    bool binary = encoding == MFW_ENCODING_BINARY;
    CgmString name = {4, "demo"}, description = {16, "cgmwriter sample"}, picture = {2, "p1"};
    CgmString fonts[] = {{7, "Hershey"}, {5, "Times"}};
    StringListRecord font_list = {2, fonts};
    int elements[] = {MFW_EL_DRAWINGSET};
    ElementListRecord element_list = {1, elements};
    VdcPoint extent[2];
    extent[0].x.integer = 0;
    extent[0].y.integer = 0;
    extent[1].x.integer = 1000;
    extent[1].y.integer = 1000;

    EXPECT_EQ(MFW_String(MFW_EL_BEGMF, &name), 0);
    EXPECT_EQ(MFW_Integer(MFW_EL_MFVERSION, 1), 0);
    EXPECT_EQ(MFW_String(MFW_EL_MFDESC, &description), 0);
    EXPECT_EQ(MFW_MFElementList(&element_list), 0);
    EXPECT_EQ(MFW_StringList(MFW_EL_FONTLIST, &font_list), 0);
    EXPECT_EQ(MFW_BeginMFDefaults(), 0);
    EXPECT_EQ(binary ? MFW_IntPrec(MFW_EL_VDCINTEGERPREC, 32, 0)
                     : MFW_IntPrec(MFW_EL_VDCINTEGERPREC, -2147483647 - 1, 2147483647),
              0);
    EXPECT_EQ(MFW_EndMFDefaults(), 0);
    EXPECT_EQ(MFW_String(MFW_EL_BEGPIC, &picture), 0);
    EXPECT_EQ(MFW_Rect(MFW_EL_VDCEXT, extent), 0);
    EXPECT_EQ(MFW_Term(MFW_EL_BEGPICBODY), 0);
    EXPECT_EQ(MFW_Term(MFW_EL_ENDPIC), 0);
    EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 0);
}

class MetafilesTest : public LibraryTest {};

TEST_F(MetafilesTest, WholePictureMatchesTheKnownGoodFiles) {
    struct Case { int encoding; const char *golden; } cases[] = {
        {MFW_ENCODING_BINARY, "metafile_binary.cgm"},
        {MFW_ENCODING_CLEARTEXT, "metafile_cleartext.cgm"},
    };
    for (const Case &c : cases) {
        std::string got = Capture(c.encoding, [&] { WritePicture(c.encoding); });
        std::string expected = Golden(c.golden);
        // The known-good file must stand up to the independent checker too.
        CheckResult check = CheckMetafile(expected, c.encoding);
        EXPECT_TRUE(check.ok) << c.golden << ": " << check.error;
        EXPECT_TRUE(got == expected) << c.golden << "\n got: " << Hex(got) << "\nwant: " << Hex(expected);
    }
}

// A metafile opened by name is written in binary mode on every platform (on
// Windows no CR is put before LF, and a ^Z byte is just a byte), so the file
// holds what a stream receives and what Linux writes.
TEST_F(MetafilesTest, NamedFileHoldsExactlyTheMetafilesBytes) {
    struct Case { int encoding; const char *golden; } cases[] = {
        {MFW_ENCODING_BINARY, "metafile_binary.cgm"},
        {MFW_ENCODING_CLEARTEXT, "metafile_cleartext.cgm"},
    };
    CgmString awkward = {7, "a\r\nb\x1a\nc"};
    auto control_bytes = [&] {
        EXPECT_EQ(MFW_String(MFW_EL_BEGMF, &awkward), 0);
        EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 0);
    };
    for (const Case &c : cases) {
        std::string got = WriteNamed(c.encoding, [&] { WritePicture(c.encoding); });
        std::string expected = Golden(c.golden);
        EXPECT_TRUE(got == expected) << c.golden << "\n got: " << Hex(got) << "\nwant: " << Hex(expected);
        got = WriteNamed(c.encoding, control_bytes);
        expected = Capture(c.encoding, control_bytes);
        EXPECT_TRUE(got == expected) << c.encoding << "\n got: " << Hex(got) << "\nwant: " << Hex(expected);
    }
}

}  // namespace
