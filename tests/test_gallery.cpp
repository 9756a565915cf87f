// The example programs: hello writes exactly the metafile the README shows,
// and every gallery picture, in each encoding, passes the independent checker
// and holds the same elements in both.
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "check/checker.h"
#include "support/support.h"
#include "support/temp_path.h"

namespace {

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs `program` on `argument` through the shell, its output discarded.
void RunProgram(const std::string &program, const std::string &argument) {
#ifdef _WIN32
    // cmd.exe drops the outer quotes and keeps the inner ones.
    std::string native = std::filesystem::path(program).make_preferred().string();
    std::string command = "\"\"" + native + "\" \"" + argument + "\" > NUL\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
#else
    std::string command = "'" + program + "' '" + argument + "' > /dev/null";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
#endif
}

// A binary defaults replacement is one element holding the others; clear
// text writes them between BEGMFDEFAULTS and ENDMFDEFAULTS.
size_t ClearTextCount(const cgmtest::CheckResult &binary) {
    size_t n = 0;
    for (const cgmtest::CheckedElement &e : binary.elements)
        n += e.element_class == 1 && e.id == 12 ? e.nested.size() + 2 : 1;
    return n;
}

TEST(Gallery, HelloWritesTheQuickStartMetafile) {
    cgmtest::ScopedTempPath path("hello.cgm");
    RunProgram(CGMW_HELLO_PROGRAM, path.str());
    EXPECT_EQ(cgmtest::Hex(ReadFile(path.str())),
              "00 26 05 68 65 6C 6C 6F "                               // BEGMF "hello"
              "00 66 05 68 65 6C 6C 6F "                               // BEGPIC "hello"
              "20 42 00 01 "                                           // COLRMODE direct
              "20 C8 00 00 00 00 06 40 03 84 "                         // VDCEXT 0 0 1600 900
              "20 E3 FF FF FF 00 "                                     // BACKCOLR white
              "00 80 "                                                 // BEGPICBODY
              "51 C3 00 3C A0 00 "                                     // TEXTCOLR 0 60 160
              "51 E2 00 78 "                                           // CHARHEIGHT 120
              "52 4C 00 02 00 01 00 00 00 00 00 00 00 00 "             // TEXTALIGN CTR TOP 0 0
              "40 96 03 20 01 FE 00 01 0F 48 65 6C 6C 6F 2C 20 6D 65 " // TEXT 800 510 final
              "74 61 66 69 6C 65 "                                     //   "Hello, metafile"
              "00 A0 00 40");                                          // ENDPIC ENDMF
}

TEST(Gallery, EveryPictureInBothEncodingsIsWellFormed) {
    static const char *const kPictures[] = {"line-chart", "drawing", "heat-map", "real-vdc", "hotspot"};
    cgmtest::ScopedTempPath dir("gallery");
    ASSERT_TRUE(std::filesystem::create_directories(dir.str()));
    RunProgram(CGMW_GALLERY_PROGRAM, dir.str());
    for (const char *picture : kPictures) {
        SCOPED_TRACE(picture);
        std::string base = dir.str() + "/" + picture;
        cgmtest::CheckResult binary = cgmtest::CheckMetafile(ReadFile(base + "-binary.cgm"), MFW_ENCODING_BINARY);
        ASSERT_TRUE(binary.ok) << binary.error;
        cgmtest::CheckResult text =
            cgmtest::CheckMetafile(ReadFile(base + "-cleartext.cgm"), MFW_ENCODING_CLEARTEXT);
        ASSERT_TRUE(text.ok) << text.error;
        EXPECT_EQ(ClearTextCount(binary), text.elements.size());
        EXPECT_GT(binary.elements.size(), 40u);
    }
}

}  // namespace
