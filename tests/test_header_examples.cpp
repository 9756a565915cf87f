// Every example in the doc comments of include/cgmwriter.h, extracted from
// the header at build time (cmake/header_examples.cmake), and the bytes and
// clear-text lines the comments show: an example and its bytes live in the
// header alone.
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "header_examples.h"
#include "check/checker.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

class HeaderExamples : public MetafileTest {};

// Each example runs on a fresh metafile of each encoding, its lines marked
// for one encoding in that one only.
TEST_F(HeaderExamples, ElementCallsWriteWhatTheCommentsShow) {
    ASSERT_GT(cgmw_header_example_count, 0);
    for (int i = 0; i < cgmw_header_example_count; ++i) {
        const CgmwHeaderExample &e = cgmw_header_examples[i];
        SCOPED_TRACE(e.name);
        const std::string bytes = Run(MFW_ENCODING_BINARY, [&] { EXPECT_EQ(e.call(MFW_ENCODING_BINARY), 0); });
        EXPECT_EQ(Hex(bytes), e.binary);
        CheckResult checked = CheckBinary(bytes);
        EXPECT_TRUE(checked.ok) << checked.error;
        const std::string text = Run(MFW_ENCODING_CLEARTEXT, [&] { EXPECT_EQ(e.call(MFW_ENCODING_CLEARTEXT), 0); });
        EXPECT_EQ(text, e.text);
        checked = CheckClearText(text);
        EXPECT_TRUE(checked.ok) << checked.error;
    }
}

// The extraction found every example the header shows bytes for, and each
// export with an element example has one.
TEST_F(HeaderExamples, EveryExampleOfTheHeaderIsExtracted) {
    std::ifstream in(std::string(CGMW_INCLUDE_DIR) + "/cgmwriter.h");
    const std::string header((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int shown = 0;
    for (size_t at = header.find("@endcode\n * Binary `"); at != std::string::npos;
         at = header.find("@endcode\n * Binary `", at + 1))
        ++shown;
    EXPECT_EQ(cgmw_header_example_count, shown);
    for (int i = 0; i < cgmw_header_example_count; ++i)
        EXPECT_NE(header.find(std::string("MFW_CALL ") + cgmw_header_examples[i].name + "("), std::string::npos)
            << cgmw_header_examples[i].name;
}

// The lifecycle examples: what each call of constant arguments returns,
// and the code it leaves, as its comment says. (Calls that take the
// example's own variables are left to the element examples above.)
TEST(HeaderLifecycleExamples, CallsReturnWhatTheCommentsShow) {
    std::set<std::string> exports;
    for (int i = 0; i < cgmw_lifecycle_step_count;) {
        const int example = cgmw_lifecycle_steps[i].example;
        ASSERT_EQ(MFW_Initialize(nullptr, nullptr), 0);
        for (; i < cgmw_lifecycle_step_count && cgmw_lifecycle_steps[i].example == example; ++i) {
            const CgmwLifecycleStep &step = cgmw_lifecycle_steps[i];
            const int result = step.run();
            if (!step.checked) continue;
            EXPECT_EQ(result, step.result) << step.call;
            if (step.code) {
                EXPECT_EQ(MFW_GetLastError(), step.code) << step.call;
            }
            const std::string call = step.call;
            exports.insert(call.substr(0, call.find('(')));
        }
    }
    MFW_Terminate();
    for (const char *name : {"MFW_Initialize", "MFW_Terminate", "MFW_CreateCgmFile", "MFW_CreateRemoteCgmFile",
                             "MFW_SetActiveHandle", "MFW_GetLastError", "MFW_SetDebug"})
        EXPECT_TRUE(exports.count(name)) << name;
}

// The lifecycle examples that use variables of their own (a handle, a
// version buffer), which the extraction leaves out, made by hand.
TEST_F(HeaderExamples, LifecycleExamplesWithTheirOwnVariables) {
    char v[4];
    EXPECT_EQ(MFW_GetVersion(v), 0);
    // The comment names the release: it must be the one the library reports.
    std::ifstream header(std::string(CGMW_INCLUDE_DIR) + "/cgmwriter.h");
    const std::string text((std::istreambuf_iterator<char>(header)), std::istreambuf_iterator<char>());
    std::smatch shown;
    ASSERT_TRUE(std::regex_search(text, shown, std::regex("MFW_GetVersion\\(v\\); +// 0; v holds \"([0-9.]+)\"")));
    EXPECT_EQ(std::string(v, 4), shown[1].str() + std::string(1, '\0'));
    MemStream stream;
    int h = MFW_CreateRemoteCgmFile(stream.file(), MFW_ENCODING_CLEARTEXT);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(MFW_CloseCgmFile(h), 0);
    EXPECT_EQ(MFW_CloseCgmFile(h), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NOT_OPEN);
}

}  // namespace
