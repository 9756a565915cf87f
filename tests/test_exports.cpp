// The shared library exports the MFW_ functions and nothing else.
#include <cstdio>
#include <fstream>
#include <regex>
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
        if (std::string("TDBRWVGSiu").find(type) != std::string::npos)
            names.insert(s.substr(sp + 1));
    }
    pclose(p);
    return names;
}

TEST(Exports, OnlyMfwFunctionsAreExported) {
    std::set<std::string> names = ExportedSymbols();
    ASSERT_FALSE(names.empty()) << "nm found no symbols in " << CGMW_SHARED_LIBRARY;
    for (const std::string &name : names) EXPECT_EQ(name.rfind("MFW_", 0), 0u) << name;
}

// Every function the public header declares is exported.
TEST(Exports, EveryDeclaredFunctionIsExported) {
    std::set<std::string> names = ExportedSymbols();
    std::ifstream header(std::string(CGMW_INCLUDE_DIR) + "/cgmwriter.h");
    ASSERT_TRUE(header);
    std::regex declaration(R"(MFW_API\s+int\s+MFW_CALL\s+(MFW_\w+)\s*\()");
    std::string line;
    size_t declared = 0;
    while (std::getline(header, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, declaration)) continue;
        ++declared;
        EXPECT_TRUE(names.count(m[1].str())) << m[1].str();
    }
    EXPECT_EQ(declared, names.size()) << "exported but not declared, or declared twice";
}

}  // namespace
