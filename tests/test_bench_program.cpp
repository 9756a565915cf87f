// The whole-process benchmark program draws exactly its pictures, in small
// sizes and both encodings: each output passes the independent checker, its
// size is the one reported, and the picture holds the elements and the
// points the workload defines.
#ifdef CGMW_BENCH_PROGRAM
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "check/checker.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program's own line of output, or "" when it failed.
std::string RunProgram(const std::string &arguments) {
    std::string command = std::string("'") + CGMW_BENCH_PROGRAM + "' " + arguments;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char chunk[256];
    while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, got);
    return pclose(pipe) == 0 ? out : "";
}

// The element's name: its clear-text keyword, or for binary the keyword of
// the few class and id pairs the pictures use.
std::string Name(const CheckedElement &e) {
    if (!e.keyword.empty()) return e.keyword;
    struct Known { int element_class, id; const char *name; };
    static const Known kKnown[] = {{4, 1, "LINE"}, {4, 5, "RESTRTEXT"}, {4, 9, "CELLARRAY"},
                                   {4, 11, "RECT"}, {5, 4, "LINECOLR"}, {5, 14, "TEXTCOLR"},
                                   {5, 15, "CHARHEIGHT"}, {5, 22, "INTSTYLE"}, {5, 29, "EDGECOLR"},
                                   {5, 30, "EDGEVIS"}};
    for (const Known &k : kKnown)
        if (k.element_class == e.element_class && k.id == e.id) return k.name;
    return "class " + std::to_string(e.element_class) + " id " + std::to_string(e.id);
}

// A LINE element's coordinates, in order.
std::vector<int> Coordinates(const CheckedElement &e) {
    std::vector<int> values;
    if (e.keyword.empty()) {
        for (size_t i = 0; i + 1 < e.params.size(); i += 2)
            values.push_back(static_cast<int16_t>(static_cast<uint8_t>(e.params[i]) << 8 |
                                                  static_cast<uint8_t>(e.params[i + 1])));
    } else {
        for (const TextToken &t : e.tokens) values.push_back(std::atoi(t.text.c_str()));
    }
    return values;
}

int Vdc(long user) { return static_cast<int>(-8191 + (user * 16382 + 15000) / 30000); }

struct Case {
    const char *workload;
    long n;
    const char *side;  // cell side argument, "" for the default
    long read;         // bytes of caller data the drawing calls are handed, but for mixed's texts
};

TEST(BenchProgram, DrawsItsWorkloadsAsWellFormedMetafiles) {
    // read: points and colours are 16 bytes; a mixed step hands three
    // colours, 12 points, the text's box and position (32) and "S<i>".
    const Case cases[] = {{"lines", 64, "", 64 * 10 * 16},
                          {"mixed", 400, "", 400 * (3 * 16 + 12 * 16 + 32)},
                          {"points", 1000, "", 1000 * 16},
                          {"cells", 2, "16", 2 * 16 * 16 * 3}};
    const std::string path = ::testing::TempDir() + "cgmw_bench_" + std::to_string(getpid()) + ".cgm";
    for (const Case &c : cases) {
        for (const char *encoding : {"binary", "text"}) {
            SCOPED_TRACE(std::string(c.workload) + " " + encoding);
            std::string out = RunProgram(std::string(c.workload) + " " + encoding + " " + std::to_string(c.n) + " '" +
                                         path + "' " + c.side);
            std::string bytes = ReadFile(path);
            std::remove(path.c_str());
            ASSERT_NE(out, "") << "the program failed";
            EXPECT_NE(out.find(" bytes=" + std::to_string(bytes.size()) + " "), std::string::npos) << out;
            long read_bytes = c.read;
            if (std::string(c.workload) == "mixed")
                for (long i = 0; i < c.n; ++i) read_bytes += static_cast<long>(("S" + std::to_string(i)).size());
            char read[48];
            std::snprintf(read, sizeof read, " read_kib=%.0f\n", read_bytes / 1024.0);
            EXPECT_NE(out.find(read), std::string::npos) << out;
            CheckResult check = CheckMetafile(bytes, encoding[0] == 'b' ? MFW_ENCODING_BINARY : MFW_ENCODING_CLEARTEXT);
            ASSERT_TRUE(check.ok) << check.error;

            // The drawing: everything after the picture's default line colour.
            std::vector<std::string> names;
            std::vector<std::vector<int>> lines;
            size_t first = 0;
            while (first < check.elements.size() && Name(check.elements[first]) != "LINECOLR") ++first;
            for (size_t k = first + 1; k + 2 < check.elements.size(); ++k) {
                names.push_back(Name(check.elements[k]));
                if (names.back() == "LINE") lines.push_back(Coordinates(check.elements[k]));
            }
            std::vector<std::string> want;
            std::vector<std::vector<int>> want_lines;
            std::string workload = c.workload;
            if (workload == "mixed") want = {"INTSTYLE", "EDGEVIS", "CHARHEIGHT"};
            for (long i = 0; i < (workload == "points" ? 1 : c.n); ++i) {
                if (workload == "cells") {
                    want.push_back("CELLARRAY");
                    continue;
                }
                std::vector<int> line;
                for (long j = 0; j < (workload == "points" ? c.n : 10); ++j) {
                    if (workload == "points") {
                        line.push_back(Vdc(7 * j % 30001));
                        line.push_back(Vdc(13 * j % 30001));
                    } else {
                        line.push_back(Vdc((97 * i + 3001 * j) % 30001));
                        line.push_back(Vdc((89 * i + 1999 * j + 7 * j * j) % 30001));
                    }
                }
                want_lines.push_back(line);
                if (workload == "mixed")
                    for (const char *name : {"LINECOLR", "LINE", "RECT", "EDGECOLR", "TEXTCOLR", "RESTRTEXT"})
                        want.push_back(name);
                else
                    want.push_back("LINE");
            }
            EXPECT_EQ(names, want);
            EXPECT_EQ(lines, want_lines);
        }
    }
}

}  // namespace
#endif
