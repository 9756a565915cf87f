// The shared library exports the MFW_ functions and nothing else; on
// Windows the DLL's export table holds them by their plain names (no
// leading underscore, no @n suffix), as C callers and GetProcAddress expect.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// The names in the export directory of the DLL as loaded.
std::set<std::string> ExportedSymbols() {
    std::set<std::string> names;
    // LoadLibrary wants backslashes in a path, so any forward slashes in the configured path are
    // converted first.
    std::string path = std::filesystem::path(CGMW_SHARED_LIBRARY).make_preferred().string();
    HMODULE dll = LoadLibraryA(path.c_str());
    if (!dll) return names;
    // The module handle is the address the image is mapped at, so every RVA below becomes a
    // pointer by adding it to base.
    const auto *base = reinterpret_cast<const unsigned char *>(dll);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (entry.Size) {
        const auto *exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + entry.VirtualAddress);
        const auto *name_rvas = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
        for (DWORD i = 0; i < exports->NumberOfNames; ++i)
            names.insert(reinterpret_cast<const char *>(base + name_rvas[i]));
    }
    // The names were copied into strings above, since pointers into the image die with this call.
    FreeLibrary(dll);
    return names;
}
#else
std::set<std::string> ExportedSymbols() {
    // -D reads the dynamic symbol table, and --defined-only drops the symbols the library merely
    // imports.
    std::string cmd = std::string("nm -D --defined-only ") + CGMW_SHARED_LIBRARY;
    std::set<std::string> names;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        // A line reads like "0000000000001139 T MFW_Text": the name follows the last space and the
        // type letter stands just before it.
        size_t sp = s.rfind(' ');
        if (sp == std::string::npos) continue;
        char type = sp >= 1 ? s[sp - 1] : '?';
        // Local symbols, such as type t, are skipped; the lowercase i and u are kept because nm
        // uses them for indirect and unique global symbols.
        if (std::string("TDBRWVGSiu").find(type) != std::string::npos)
            names.insert(s.substr(sp + 1));
    }
    pclose(p);
    return names;
}
#endif

TEST(Exports, OnlyMfwFunctionsAreExported) {
    std::set<std::string> names = ExportedSymbols();
    // With an empty set the loop below would pass without checking anything.
    ASSERT_FALSE(names.empty()) << "no exported symbols found in " << CGMW_SHARED_LIBRARY;
    for (const std::string &name : names) EXPECT_EQ(name.rfind("MFW_", 0), 0u) << name;
}

// Every function the public header declares is exported.
TEST(Exports, EveryDeclaredFunctionIsExported) {
    std::set<std::string> names = ExportedSymbols();
    std::ifstream header(std::string(CGMW_INCLUDE_DIR) + "/cgmwriter.h");
    ASSERT_TRUE(header);
    // Matching runs line by line, so a declaration counts only if everything up to its opening
    // parenthesis is on one line.
    std::regex declaration(R"(MFW_API\s+int\s+MFW_CALL\s+(MFW_\w+)\s*\()");
    std::string line;
    size_t declared = 0;
    while (std::getline(header, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, declaration)) continue;
        ++declared;
        EXPECT_TRUE(names.count(m[1].str())) << m[1].str();
    }
    // Names are unique in the set, so a second declaration raises only the left side, and an
    // undeclared export only the right.
    EXPECT_EQ(declared, names.size()) << "exported but not declared, or declared twice";
}

// The README's table of error codes is the header's: every code, its name,
// in the header's order, and nothing else.
TEST(Exports, ReadmeErrorTableIsTheHeaders) {
    const std::string readme = cgmtest::ProjectFile("README.md");
    std::regex row(R"(\| (\d{4}) \| `(MFW_ERR_\w+)` \|)");
    std::vector<std::pair<int, std::string>> table;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), row); it != std::sregex_iterator(); ++it)
        table.emplace_back(std::stoi((*it)[1].str()), (*it)[2].str());
    EXPECT_EQ(table, cgmtest::HeaderErrorCodes());
}

}  // namespace
