// One version everywhere: the header's macros, MFW_GetVersion(), the CMake
// project version and the shared library's soname.
#include <cstring>
#include <string>

#include "support/support.h"

namespace {

TEST(Version, MacrosReportAndSonameAgree) {
    const std::string parts = std::to_string(CGMW_VERSION_MAJOR) + "." + std::to_string(CGMW_VERSION_MINOR) + "." +
                              std::to_string(CGMW_VERSION_PATCH);
    EXPECT_EQ(parts, CGMW_VERSION_STRING);
    EXPECT_EQ(parts, CGMW_PROJECT_VERSION);

    char reported[4] = {'x', 'x', 'x', 'x'};
    ASSERT_EQ(MFW_GetVersion(reported), 0);
    const std::string major_minor = std::to_string(CGMW_VERSION_MAJOR) + "." + std::to_string(CGMW_VERSION_MINOR);
    EXPECT_EQ(std::string(reported, 4), major_minor + std::string(1, '\0'));
#ifdef CGMW_SONAME
    EXPECT_EQ(std::string(CGMW_SONAME), "libcgmwriter.so." + std::to_string(CGMW_VERSION_MAJOR));
#endif
}

}  // namespace
