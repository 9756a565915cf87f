// The shared library exports the MFW_ functions and nothing else.
#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

std::set<std::string> ExportedSymbols() {
    std::string cmd = std::string("nm -D --defined-only ") + CGMW_SHARED_LIBRARY;
    std::set<std::string> names;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        size_t sp = s.rfind(' ');
        if (sp == std::string::npos) continue;
        char type = sp >= 1 ? s[sp - 1] : '?';
        if (type == 'T' || type == 'D' || type == 'B' || type == 'R' || type == 'W' || type == 'V' || type == 'i')
            names.insert(s.substr(sp + 1));
    }
    pclose(p);
    return names;
}

TEST(Exports, OnlyMfwFunctionsAreExported) {
    std::set<std::string> names = ExportedSymbols();
    ASSERT_FALSE(names.empty()) << "nm found no symbols in " << CGMW_SHARED_LIBRARY;
    for (const std::string &name : names) EXPECT_EQ(name.rfind("MFW_", 0), 0u) << name;
    for (const char *expected : {"MFW_Initialize", "MFW_Terminate", "MFW_CreateCgmFile", "MFW_CreateRemoteCgmFile",
                                 "MFW_CloseCgmFile", "MFW_SetActiveHandle", "MFW_GetLastError", "MFW_GetVersion",
                                 "MFW_SetDebug", "MFW_Term"})
        EXPECT_TRUE(names.count(expected)) << expected;
}

}  // namespace
