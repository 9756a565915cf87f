// The reader: faults made from valid metafiles by changing a few bytes, each
// reported with its kind and place; the cgm tool's conversion over the
// gallery; the rule table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cgmreader.h"
#include "support/readback.h"
#include "support/support.h"
#ifndef _WIN32
#include <sys/wait.h>

#include "support/temp_path.h"
#endif

namespace {

using cgmtest::Unhex;

struct Found {
    int code = 0;
    unsigned long long offset = 0;
    int line = 0, column = 0;
    int count = 0;
};

Found FirstFault(const std::string &bytes) {
    Found found;
    MFR_Reader *r = MFR_OpenMemory(bytes.data(), bytes.size(), nullptr);
    while (MFR_Next(r, nullptr) == 1) {
    }
    MFR_Fault f;
    found.count = MFR_FaultCount(r);
    if (MFR_GetFault(r, 0, &f)) {
        found.code = f.code;
        found.offset = f.offset;
        found.line = f.line;
        found.column = f.column;
    }
    MFR_Close(r);
    return found;
}

// BEGMF "ab"; MFVERSION 1; BEGPIC "p"; VDCEXT; BEGPICBODY; LINE of two
// points; TEXT (odd length, padded); ENDPIC; ENDMF.
const std::string kBinary = Unhex(
    "00 23 02 61 62 00"           //  0 BEGMF "ab" (3 bytes, pad)
    "10 22 00 01"                 //  6 MFVERSION 1
    "00 62 01 70"                 // 10 BEGPIC "p"
    "20 C8 00 00 00 00 00 64 00 64"  // 14 VDCEXT 0 0 100 100
    "00 80"                       // 24 BEGPICBODY
    "40 28 00 00 00 00 00 0A 00 0A"  // 26 LINE (0,0) (10,10)
    "40 89 00 0A 00 14 00 01 02 48 69 00"  // 36 TEXT 10 20 FINAL "Hi" (9 bytes, pad)
    "00 A0"                       // 48 ENDPIC
    "00 40");                     // 50 ENDMF

const char kText[] =
    "BEGMF \"ab\";\n"
    "MFVERSION 1;\n"
    "BEGPIC \"p\";\n"
    "VDCEXT 0 0 100 100;\n"
    "BEGPICBODY;\n"
    "LINE 0 0 10 10;\n"
    "TEXT 10 20 FINAL \"Hi\";\n"
    "ENDPIC;\n"
    "ENDMF;\n";

// After an element that lost its terminator the next one is read whole.
TEST(Reader, ElementAfterAMissingTerminatorIsRead) {
    std::string text = kText;
    text.erase(text.find("10 10;") + 5, 1);
    MFR_Reader *r = MFR_OpenMemory(text.data(), text.size(), nullptr);
    MFR_Element e;
    std::string names;
    while (MFR_Next(r, &e) == 1) names += std::string(e.keyword) + " ";
    MFR_Close(r);
    EXPECT_EQ(names, "BEGMF MFVERSION BEGPIC VDCEXT BEGPICBODY LINE TEXT ENDPIC ENDMF ");
}

// Clear text's incremental forms become the binary elements of absolute
// points: the first point as it stands, each further one the sum so far.
class ReaderConvertTest : public cgmtest::LibraryTest {};

TEST_F(ReaderConvertTest, IncrementalFormsBecomeAbsolutePoints) {
    std::string text = kText;
    text.replace(text.find("LINE 0 0 10 10;"), 15, "INCRLINE 5 5 10 0 0 10;");
    const std::string converted = cgmtest::Converted(text, MFW_ENCODING_BINARY);
    const std::vector<std::string> elements = cgmtest::DecodedElements(converted);
    ASSERT_GT(elements.size(), 5u);
    EXPECT_EQ(elements[5], "LINE 5,5 15,5 15,15");
}

TEST(Reader, ValidMetafilesReadCleanly) {
    EXPECT_EQ(FirstFault(kBinary).count, 0);
    EXPECT_EQ(FirstFault(kText).count, 0);
    EXPECT_EQ(cgmtest::DecodedElements(kBinary), cgmtest::DecodedElements(kText));
}

struct Corruption {
    const char *name;
    std::string bytes;
    int code;
    unsigned long long offset;  // binary
    int line, column;           // clear text
};

std::string Patch(std::string s, size_t at, const std::string &with, size_t remove = 0) {
    s.erase(at, remove);
    s.insert(at, with);
    return s;
}

TEST(Reader, CorruptionsAreReportedWithTheirPlace) {
    const std::string t = kText;
    const Corruption cases[] = {
        // Binary.
        {"long-form length one short", Patch(kBinary, 26, Unhex("40 3F 00 07 00 00 00 00 00 0A 00 0A"), 10),
         MFR_FAULT_LENGTH, 36, 0, 0},  // the second point's y does not fit
        {"pad octet missing", Patch(kBinary, 5, "", 1), MFR_FAULT_PAD_MISSING, 5, 0, 0},
        {"pad octet counted", Patch(kBinary, 36, Unhex("40 8A"), 2), MFR_FAULT_PAD_COUNTED, 47, 0, 0},
        {"partition of odd length continued", Patch(kBinary, 26, Unhex("40 3F 80 03 00 00 00 00 07 00 00 00 0A 00 0A"), 10),
         MFR_FAULT_PARTITION, 33, 0, 0},
        {"truncated", kBinary.substr(0, 42), MFR_FAULT_TRUNCATED, 42, 0, 0},  // where the input ends
        {"unknown element", Patch(kBinary, 24, Unhex("F0 00"), 2), MFR_FAULT_UNKNOWN_ELEMENT, 24, 0, 0},
        {"enumerated value out of range", Patch(kBinary, 42, Unhex("00 05"), 2), MFR_FAULT_RANGE, 42, 0, 0},
        {"string past its element", Patch(kBinary, 44, Unhex("09"), 1), MFR_FAULT_STRING, 44, 0, 0},
        {"precision of no width", Patch(kBinary, 6, Unhex("10 82 00 0C"), 4), MFR_FAULT_RANGE, 6, 0, 0},
        // Clear text.
        {"unknown keyword", Patch(t, t.find("BEGPICBODY"), "BEGPICBODDY", 10), MFR_FAULT_KEYWORD, 0, 5, 1},
        {"missing terminator", Patch(t, t.find("10 10;") + 5, "", 1), MFR_FAULT_TERMINATOR, 0, 7, 1},
        {"unterminated string", Patch(t, t.find("\"Hi\"") + 3, "", 1), MFR_FAULT_UNTERMINATED, 0, 7, 18},  // where the string opens
        {"too few parameters", Patch(t, t.find(" 10 10;"), "", 3), MFR_FAULT_COUNT, 0, 6, 12},
        {"too many parameters", Patch(t, t.find("100 100;") + 7, " 5", 0), MFR_FAULT_COUNT, 0, 4, 20},
        {"malformed number", Patch(t, t.find("10 20"), "1x0", 2), MFR_FAULT_NUMBER, 0, 7, 6},
        {"unknown enumeration keyword", Patch(t, t.find("FINAL"), "FINISHED", 5), MFR_FAULT_KEYWORD, 0, 7, 12},
    };
    for (const Corruption &c : cases) {
        const Found f = FirstFault(c.bytes);
        EXPECT_EQ(f.code, c.code) << c.name << ": " << MFR_FaultName(f.code);
        if (c.line) {
            EXPECT_EQ(f.line, c.line) << c.name;
            EXPECT_EQ(f.column, c.column) << c.name;
        } else {
            EXPECT_EQ(f.offset, c.offset) << c.name;
        }
    }
}

// A declared length far past the input allocates nothing of its size, and
// ends in a truncation fault.
TEST(Reader, HugeDeclaredLengthsAllocateOnlyWhatIsThere) {
    std::string bytes = Unhex("00 22 01 61 ") + Unhex("40 3F FF FF") + std::string(100, 'x');
    const Found f = FirstFault(bytes);
    EXPECT_GE(f.count, 1);
    MFR_Options options{};
    options.max_memory = 1024;
    MFR_Reader *r = MFR_OpenMemory(bytes.data(), bytes.size(), &options);
    while (MFR_Next(r, nullptr) == 1) {
    }
    MFR_Close(r);
}

// The reader's fuzz corpus, replayed in both encodings and checked against
// a profile, as the fuzz targets run it.
TEST(Reader, FuzzCorpusReplays) {
    const std::filesystem::path dir = std::filesystem::path(CGMW_SOURCE_DIR) / "fuzz" / "reader-corpus";
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (int encoding : {MFR_ENCODING_BINARY, MFR_ENCODING_CLEARTEXT}) {
            MFR_Options options{};
            options.encoding = encoding;
            options.max_memory = 1 << 20;
            MFR_Reader *r = MFR_OpenMemory(data.data(), data.size(), &options);
            while (MFR_Next(r, nullptr) == 1) {
            }
            MFR_Close(r);
            EXPECT_LE(MFR_CheckMemory(data.data(), data.size(), "webcgm-2.1", &options, nullptr, nullptr, nullptr), 1);
        }
        ++files;
    }
    EXPECT_GT(files, 0);
}

// Files of GNU plotutils and NCAR Graphics (tests/data/other-writers) read
// without an error; NCAR's carry non-zero pad octets, which are warned of.
TEST(Reader, OtherWritersFilesRead) {
    const std::filesystem::path dir = std::filesystem::path(CGMW_SOURCE_DIR) / "tests" / "data" / "other-writers";
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // The scripts that make the files and the pictures their writers draw.
        if (name.size() > 3 && (name.compare(name.size() - 3, 3, ".sh") == 0 || name.compare(name.size() - 4, 4, ".png") == 0))
            continue;
        MFR_Summary summary;
        std::vector<std::string> warnings;
        auto collect = [](const MFR_Fault *f, void *user) {
            static_cast<std::vector<std::string> *>(user)->push_back(MFR_FaultName(f->code) + std::string(": ") +
                                                                     f->message);
        };
        EXPECT_EQ(MFR_Check(entry.path().string().c_str(), nullptr, nullptr, collect, &warnings, &summary), 0) << name;
        EXPECT_EQ(summary.errors, 0) << name;
        EXPECT_GT(summary.elements, 100) << name;
        if (name.rfind("ncl-", 0) == 0) {
            ASSERT_FALSE(warnings.empty()) << name;
            EXPECT_NE(warnings[0].find("pad octet"), std::string::npos) << warnings[0];
        } else {
            EXPECT_EQ(summary.warnings, 0) << name;
        }
        ++files;
    }
    EXPECT_EQ(files, 7);
}

// Each rule fires on the file that breaks it, and not on the gallery's.
TEST(Reader, ProfileRulesFire) {
    const std::string head = "BEGMF \"m\";\nMFVERSION 1;\nMFELEMLIST \"DRAWINGPLUS\";\n";
    const std::string pic = "BEGPIC \"p\";\nVDCEXT 0 0 1600 900;\nBACKCOLR 255 255 255;\nBEGPICBODY;\n";
    const std::string end = "ENDPIC;\nENDMF;\n";
    struct Case {
        const char *profile;
        std::string text;
        const char *rule;
    } cases[] = {
        {"", "MFVERSION 1;\n" + head + pic + end, "C1"},
        {"", head + pic + "ENDPIC;\n", "C2"},
        {"", head + pic + "ENDPIC;\nMFDESC \"late\";\n" + "ENDMF;\n", "C3"},
        {"", head + pic + "COLRMODE DIRECT;\n" + end, "C4"},
        {"", head + "LINE 0 0 1 1;\n" + pic + end, "C5"},
        {"", head + pic + pic + end, "C6"},
        {"", head + pic + "ENDAPS;\n" + end, "C7"},
        {"", head + pic + "LINECAP 1 1;\n" + end, "C9"},
        {"", "BEGMF \"m\";\nMFVERSION 3;\nMFELEMLIST \"LINE\";\n" + pic + "POLYGON 0 0 1 1 1 0;\n" + end, "C10"},
        {"version1", "BEGMF \"m\";\nMFVERSION 2;\n" + pic + end, "V1"},
        {"libreoffice", head + pic + end, "L1"},
        {"libreoffice", head + pic + "APNDTEXT FINAL \"x\";\n" + end, "L2"},
        {"libreoffice", head + pic + "CHARORI 0 1 0 1;\n" + end, "L10"},
        {"libreoffice", head + pic + "MARKER 0 0;\n" + end, "L16"},
        {"webcgm-2.1", head + pic + end + "", "M1"},
        {"webcgm-2.1", head + pic + "ENDPIC;\n" + pic + end, "M2"},
        {"webcgm-2.1", head + pic + end, "M9"},
        {"webcgm-2.1", head + pic + "BEGAPS \"a\" \"widget\" STLIST;\nBEGAPSBODY;\nENDAPS;\n" + end, "A1"},
        {"webcgm-2.1", head + pic + "BEGAPS \"a\" \"layer\" STLIST;\nAPSATTR \"colour\" \" 13 1 'x'\";\nBEGAPSBODY;\nENDAPS;\n" + end, "A2"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> rules;
        auto collect = [](const MFR_Fault *f, void *user) {
            static_cast<std::vector<std::string> *>(user)->push_back(f->rule);
        };
        MFR_CheckMemory(c.text.data(), c.text.size(), c.profile, nullptr, collect, &rules, nullptr);
        EXPECT_NE(std::find(rules.begin(), rules.end(), std::string(c.rule)), rules.end()) << c.rule;
    }
}

// LibreOffice 7.4's geometry limits, as measured with it: what it draws as it
// should breaks none of the rules, each refusal and misdrawing breaks its own.
TEST(Reader, LibreOfficeGeometryRulesFireWhereTheViewerFails) {
    const std::string head = "BEGMF \"m\";\nMFVERSION 3;\nMFELEMLIST \"DRAWINGPLUS\";\nBEGPIC \"p\";\n"
                             "VDCEXT 0 0 1600 900;\nBACKCOLR 255 255 255;\nBEGPICBODY;\n";
    const std::string end = "ENDPIC;\nENDMF;\n";
    const std::string clip = "CLIPRECT 100 100 500 400;\n";
    const struct {
        std::string body;
        const char *rule;  // "" for none of L18 to L22
    } cases[] = {
        {"CELLARRAY 500 250 1100 700 1100 250 2 1 255 1 2;\n", ""},  // rows along +x, going up
        {"CELLARRAY 500 700 1100 250 1100 700 2 1 255 1 2;\n", ""},  // and going down
        {"CELLARRAY 1100 250 500 700 500 250 2 1 255 1 2;\n", "L19"},  // rows along -x
        {"CELLARRAY 500 250 1100 700 500 700 2 1 255 1 2;\n", "L19"},  // rows along +y
        {"CELLARRAY 500 250 1100 700 1100 251 2 1 255 1 2;\n", "L19"},  // a unit off the axis
        {"CELLARRAY 500 250 1100 700 1100 250 2 1 65535 1 2;\n", "L22"},
        {"ELLIPSE 800 450 1100 450 800 600;\n", ""},
        {"ELLIPSE 800 450 1100 450 800 300;\n", ""},
        {"ELLIPSE 800 450 800 450 1100 450;\n", "L21"},  // no first diameter: drawn as an upright line
        {"ELLIPSE 800 450 500 450 800 600;\n", "L20"},
        {"ELLIPSE 800 450 800 600 1100 450;\n", "L20"},
        {"ELLIPSE 800 450 1100 455 800 600;\n", "L20"},
        {"ELLIPSE 800 450 1100 450 700 600;\n", "L21"},
        {"ELLIPARCCLOSE 800 450 1100 450 800 600 1 0 0 1 PIE;\n", ""},
        {"ELLIPARCCLOSE 800 450 800 600 1100 450 1 0 0 1 PIE;\n", "L20"},
        {"ELLIPARC 800 450 1100 450 700 600 1 0 0 1;\n", "L21"},
        {clip + "LINE 100 100 500 400;\nRECT 200 200 300 300;\n", ""},
        {clip + "LINE 98 100 503 400;\n", ""},  // within 0.2% of the extent
        {clip + "LINE 90 100 500 400;\n", "L18"},
        {clip + "CIRCLE 300 300 150;\n", "L18"},
        {clip + "CELLARRAY 100 100 520 400 520 100 2 1 255 1 2;\n", "L18"},
        {clip + "CLIP OFF;\nLINE 0 0 1600 900;\n", ""},
        {"LINE 0 0 1600 900;\n", ""},  // no clip rectangle: the VDC extent
    };
    for (const auto &c : cases) {
        const std::string text = head + c.body + end;
        std::vector<std::string> rules;
        auto collect = [](const MFR_Fault *f, void *user) {
            const std::string id = f->rule ? f->rule : "";
            if (id == "L18" || id == "L19" || id == "L20" || id == "L21" || id == "L22")
                static_cast<std::vector<std::string> *>(user)->push_back(id);
        };
        MFR_CheckMemory(text.data(), text.size(), "libreoffice", nullptr, collect, &rules, nullptr);
        EXPECT_EQ(rules, (*c.rule ? std::vector<std::string>{c.rule} : std::vector<std::string>{})) << c.body;
    }
}

TEST(Reader, RuleTableIsWhole) {
    std::set<std::string> ids;
    for (int i = 0; i < MFR_RuleCount(); ++i) {
        const MFR_Rule *rule = MFR_GetRule(i);
        ASSERT_NE(rule, nullptr);
        EXPECT_TRUE(ids.insert(rule->id).second) << rule->id;
        EXPECT_NE(rule->profiles, 0) << rule->id;
        EXPECT_TRUE(rule->severity == MFR_ERROR || rule->severity == MFR_WARNING);
        EXPECT_GT(std::strlen(rule->message), 0u);
        EXPECT_GT(std::strlen(rule->tests), 0u);
    }
    for (const char *p : {"version1", "libreoffice", "webcgm-1.0", "webcgm-2.0", "webcgm-2.1"})
        EXPECT_NE(MFR_ProfileBit(p), 0) << p;
    EXPECT_EQ(MFR_ProfileBit("webcgm-3.0"), 0);
}

#ifndef _WIN32
std::string ReadFile(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every gallery picture, converted by `cgm convert` each way, is the file the
// library writes in the other encoding, but for the elements that state
// precisions in encoding-specific terms and (clear text to binary) the reals
// of real-vdc, which clear text holds to 15 digits only.
TEST(Reader, ConvertingTheGalleryGivesTheOtherEncodingsFiles) {
    cgmtest::ScopedTempPath temp("reader_gallery");
    const std::filesystem::path dir_path(temp.str());
    std::filesystem::create_directories(dir_path);
    ASSERT_EQ(std::system((std::string(CGMW_GALLERY_PROGRAM) + " " + dir_path.string() + " >/dev/null").c_str()), 0);
    for (const char *name : {"line-chart", "drawing", "heat-map", "hotspot", "real-vdc"}) {
        const std::filesystem::path bin = dir_path / (std::string(name) + "-binary.cgm");
        const std::filesystem::path text = dir_path / (std::string(name) + "-cleartext.cgm");
        const std::filesystem::path to_text = dir_path / (std::string(name) + "-to-text.cgm");
        const std::filesystem::path to_bin = dir_path / (std::string(name) + "-to-binary.cgm");
        ASSERT_EQ(std::system((std::string(CGMW_CGM_PROGRAM) + " convert " + bin.string() + " " + to_text.string()).c_str()), 0)
            << name;
        ASSERT_EQ(std::system((std::string(CGMW_CGM_PROGRAM) + " convert " + text.string() + " " + to_bin.string()).c_str()), 0)
            << name;
        const bool reals = std::string(name) == "real-vdc";
        if (!reals) {
            EXPECT_EQ(ReadFile(to_text), ReadFile(text)) << name;
            EXPECT_EQ(ReadFile(to_bin), ReadFile(bin)) << name;
            continue;
        }
        // Line by line, VDCREALPREC apart.
        std::istringstream a(ReadFile(to_text)), b(ReadFile(text));
        std::string la, lb;
        int differing = 0;
        while (std::getline(a, la) && std::getline(b, lb))
            if (la != lb) {
                ++differing;
                EXPECT_EQ(la.rfind("VDCREALPREC", 0), 0u) << la;
            }
        EXPECT_EQ(differing, 1);
        // The binary from clear text holds the reals clear text holds.
        EXPECT_EQ(cgmtest::ReaderFaults(ReadFile(to_bin)).size(), 0u);
        EXPECT_EQ(cgmtest::DecodedElements(ReadFile(to_bin)).size(), cgmtest::DecodedElements(ReadFile(bin)).size());
    }
}

std::string RunTool(const std::string &arguments, int &status) {
    const std::string command = std::string(CGMW_CGM_PROGRAM) + " " + arguments + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (pipe && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    const int raw = pipe ? pclose(pipe) : -1;
    status = raw >= 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// The tool's commands, their exit statuses and their reports.
TEST(Reader, ToolCommands) {
    cgmtest::ScopedTempPath temp("reader_tool");
    const std::filesystem::path dir(temp.str());
    std::filesystem::create_directories(dir);
    const std::string good = (dir / "good.cgm").string(), bad = (dir / "bad.cgm").string();
    std::ofstream(good, std::ios::binary) << kBinary;
    std::ofstream(bad, std::ios::binary) << kBinary.substr(0, 42);
    int status = 0;
    std::string out = RunTool("check " + good, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("binary, 9 elements, 0 errors"), std::string::npos) << out;
    out = RunTool("check " + good + " " + bad, status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("offset 42: error truncated in TEXT"), std::string::npos) << out;
    out = RunTool("check --json " + bad, status);
    EXPECT_EQ(out.rfind("[{\"file\":", 0), 0u) << out;
    EXPECT_NE(out.find("\"kind\":\"truncated\""), std::string::npos) << out;
    RunTool("check " + (dir / "none.cgm").string(), status);
    EXPECT_EQ(status, 2);
    RunTool("check --profile webcgm-9 " + good, status);
    EXPECT_EQ(status, 2);
    out = RunTool("dump --offsets " + good, status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("        36  TEXT 10 20 FINAL \"Hi\";"), std::string::npos) << out;
    out = RunTool("info " + good, status);
    EXPECT_NE(out.find("\"p\", VDC extent 0 0 100 100"), std::string::npos) << out;
    // svg: to a file, to standard output, as a page; faults drawn and
    // reported; nothing left behind when nothing could be drawn.
    const std::string svg = (dir / "good.svg").string(), none = (dir / "none.svg").string();
    out = RunTool("svg " + good + " " + svg, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(ReadFile(svg).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_NE(ReadFile(svg).find(">Hi</text>\n</g>\n</svg>\n"), std::string::npos) << ReadFile(svg);
    out = RunTool("svg " + good + " --html --width 400", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.rfind("<!DOCTYPE html>", 0), 0u) << out;
    EXPECT_NE(out.find("width=\"400\" height=\"400\""), std::string::npos) << out;
    out = RunTool("svg " + bad + " " + svg, status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("offset 42: error truncated"), std::string::npos) << out;
    EXPECT_NE(out.find("cgm svg: warning: the metafile ends inside the picture"), std::string::npos) << out;
    out = RunTool("svg " + good + " " + none + " --picture 2", status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("holds no picture 2"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(none));
    RunTool("svg " + (dir / "none.cgm").string() + " " + none, status);
    EXPECT_EQ(status, 2);
    out = RunTool("svg " + good + " " + (dir / "no-folder" / "x.svg").string(), status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("cannot be written"), std::string::npos) << out;
    RunTool("svg " + good + " --width 0", status);
    EXPECT_EQ(status, 2);
    for (const char *command : {"check", "dump", "convert", "info", "svg"}) {
        out = RunTool(std::string(command) + " --help", status);
        EXPECT_EQ(status, 0) << command;
        EXPECT_EQ(out.rfind(std::string("usage: cgm ") + command, 0), 0u) << out;
    }
}
#endif

// The caller's caps: time (reading stops with a limit fault) and memory (an
// element's values past the cap are checked, not kept).
TEST(Reader, CallerCapsMemoryAndTime) {
    MFR_Options options{};
    options.max_seconds = 1e-12;
    Found f;
    MFR_Reader *r = MFR_OpenMemory(kBinary.data(), kBinary.size(), &options);
    int read = 0;
    while (MFR_Next(r, nullptr) == 1) ++read;
    MFR_Fault fault;
    ASSERT_TRUE(MFR_GetFault(r, 0, &fault));
    EXPECT_EQ(fault.code, MFR_FAULT_LIMIT);
    MFR_Close(r);
    EXPECT_LT(read, 9);
    options = MFR_Options{};
    options.max_memory = 64;
    r = MFR_OpenMemory(kBinary.data(), kBinary.size(), &options);
    MFR_Element e;
    bool dropped = false;
    while (MFR_Next(r, &e) == 1) dropped |= e.element == MFW_EL_LINE && e.value_count < 2;
    EXPECT_TRUE(dropped);
    MFR_Close(r);
    (void)f;
}

}  // namespace

// The inheritance flag of BEGIN APPLICATION STRUCTURE is written APS; PIC,
// which earlier releases wrote, is read as APS with a warning.
TEST(Reader, InheritanceFlagApsAndOldPic) {
    for (const char *flag : {"APS", "PIC"}) {
        const std::string text = std::string("BEGMF \"m\";\nMFVERSION 4;\nBEGPIC \"p\";\nBEGPICBODY;\nBEGAPS \"a\" \"grobject\" ") +
                                 flag + ";\nBEGAPSBODY;\nENDAPS;\nENDPIC;\nENDMF;\n";
        MFR_Reader *r = MFR_OpenMemory(text.data(), text.size(), nullptr);
        ASSERT_NE(r, nullptr);
        MFR_Element e;
        std::string read;
        while (MFR_Next(r, &e) == 1) {
            MFR_Value v;
            if (e.element == MFW_EL_BEGAPS && MFR_GetValue(r, 2, &v)) read.assign(v.text, v.length);
        }
        EXPECT_EQ(read, "APS") << flag;
        MFR_Fault f;
        const bool warned = MFR_GetFault(r, 0, &f) && f.code == MFR_FAULT_DEPRECATED && f.severity == MFR_WARNING;
        EXPECT_EQ(warned, std::string(flag) == "PIC") << flag;
        MFR_Close(r);
    }
}
