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
#ifdef CGMW_HAVE_ZLIB
#include <zlib.h>
#endif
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

// Every fault of a read: kind, severity, offset and message.
struct Reported {
    int code, severity;
    unsigned long long offset;
    std::string message;
};

std::vector<Reported> AllFaults(MFR_Reader *r, int *elements = nullptr) {
    int n = 0;
    while (MFR_Next(r, nullptr) == 1) ++n;
    if (elements) *elements = n;
    std::vector<Reported> out;
    MFR_Fault f;
    for (int i = 0; MFR_GetFault(r, i, &f); ++i) out.push_back({f.code, f.severity, f.offset, f.message});
    MFR_Close(r);
    return out;
}

// The rules a check reports, in order.
std::vector<std::string> RulesChecked(const std::string &bytes, const char *profile, int *status = nullptr) {
    std::vector<std::string> rules;
    auto collect = [](const MFR_Fault *f, void *user) {
        static_cast<std::vector<std::string> *>(user)->push_back(*f->rule ? f->rule : MFR_FaultName(f->code));
    };
    const int s = MFR_CheckMemory(bytes.data(), bytes.size(), profile, nullptr, collect, &rules, nullptr);
    if (status) *status = s;
    return rules;
}

#ifdef CGMW_HAVE_ZLIB
// One gzip member of `bytes` (RFC 1952), as gzip writes it.
std::string Gzip(const std::string &bytes, int level = 9) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}
#endif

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

// The ranges and digits the library writes for the four binary real forms
// become those forms again, the fixed ones down to their smallest whole
// part.
TEST_F(ReaderConvertTest, RealPrecisionRangesBecomeTheirBinaryForms) {
    struct Case {
        const char *range;
        const char *binary;
    } cases[] = {
        {"-32768 32767 4", "REALPREC 3:1,0 1:16,0 1:16,0"},
        {"-2147483648 2147483647 9", "REALPREC 3:1,0 1:32,0 1:32,0"},
        {"-1e9 1e9 6", "REALPREC 3:0,0 1:9,0 1:23,0"},
        {"-1e15 1e15 15", "REALPREC 3:0,0 1:12,0 1:52,0"},
        {"-32769 32767 4", "REALPREC 3:1,0 1:32,0 1:32,0"},
    };
    for (const Case &c : cases) {
        std::string text = kText;
        text.insert(text.find("BEGPIC"), std::string("REALPREC ") + c.range + ";\n");
        const std::vector<std::string> elements =
            cgmtest::DecodedElements(cgmtest::Converted(text, MFW_ENCODING_BINARY));
        ASSERT_GT(elements.size(), 2u) << c.range;
        EXPECT_EQ(elements[2], c.binary) << c.range;
    }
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

// The tool's output (standard error too, unless `errors` is false).
std::string RunTool(const std::string &arguments, int &status, bool errors = true) {
    const std::string command = std::string(CGMW_CGM_PROGRAM) + " " + arguments + (errors ? " 2>&1" : " 2>/dev/null");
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
#ifdef CGMR_HAVE_ZLIB
    // A gzip-compressed copy, whatever its name: every command reads it as
    // the metafile it holds.
    const std::string zipped = (dir / "good.cgz").string();
    std::ofstream(zipped, std::ios::binary) << Gzip(kBinary);
    for (const char *command : {"dump --offsets", "info", "info --json", "check --json"}) {
        std::string plain = RunTool(std::string(command) + " " + good, status);
        EXPECT_EQ(status, 0) << command;
        for (size_t at; (at = plain.find(good)) != std::string::npos;) plain.replace(at, good.size(), zipped);
        EXPECT_EQ(RunTool(std::string(command) + " " + zipped, status), plain) << command;
        EXPECT_EQ(status, 0) << command;
    }
    out = RunTool("check --profile webcgm-2.0 " + zipped, status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("error profile M14: a gzip-compressed file"), std::string::npos) << out;
    const std::string converted = (dir / "good.cgmt").string(), direct = (dir / "direct.cgmt").string();
    RunTool("convert " + zipped + " " + converted, status);
    EXPECT_EQ(status, 0);
    RunTool("convert " + good + " " + direct, status);
    EXPECT_EQ(ReadFile(converted), ReadFile(direct));
    std::ofstream(zipped, std::ios::binary | std::ios::trunc) << Gzip(kBinary).substr(0, 20);
    out = RunTool("check " + zipped, status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("offset 20: error compressed: the gzip-compressed input is truncated"), std::string::npos) << out;
#endif
}

// Every command of the usage prints its own help for --help and -h, on
// standard output, and exits 0.
TEST(Reader, EveryToolCommandPrintsItsHelp) {
    int status = 0;
    const std::string usage = RunTool("--help", status);
    ASSERT_EQ(status, 0);
    std::set<std::string> commands;
    for (size_t at = usage.find("\n  cgm "); at != std::string::npos; at = usage.find("\n  cgm ", at + 1)) {
        const size_t from = at + 7, to = usage.find_first_of(" \n", from);
        commands.insert(usage.substr(from, to - from));
    }
    EXPECT_GE(commands.size(), 5u) << usage;
    for (const std::string &command : commands)
        for (const char *flag : {"--help", "-h"}) {
            SCOPED_TRACE(command + " " + flag);
            const std::string out = RunTool(command + " " + flag, status, false);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(out.rfind("usage: cgm " + command, 0), 0u) << out;
        }
}
#endif

#ifdef CGMR_HAVE_ZLIB
// Gzip-compressed input, from memory and from a file, reads as the metafile
// it holds: the same elements, values and offsets, whatever the members.
TEST(Reader, GzipInputReadsAsItsMetafile) {
    // A clear-text metafile whose compressed form passes the reader's first
    // window and its later chunks: messages of pseudo-random digits.
    std::string large = "BEGMF \"ab\";\nMFVERSION 1;\nBEGPIC \"p\";\nBEGPICBODY;\n";
    uint32_t seed = 12345;
    for (int k = 0; k < 45000; ++k) {
        large += "MESSAGE NOACTION \"";
        for (int c = 0; c < 48; ++c) {
            seed = seed * 1664525u + 1013904223u;
            large += "0123456789abcdef"[seed >> 28];
        }
        large += "\";\n";
    }
    large += "ENDPIC;\nENDMF;\n";
    const std::string zipped_large = Gzip(large);
    ASSERT_GT(zipped_large.size(), size_t{5} << 18);  // 1 MiB of window, then chunks of 64 KiB
    const struct {
        const char *name;
        std::string plain, zipped;
    } cases[] = {
        {"binary, one member", kBinary, Gzip(kBinary)},
        {"clear text, one member", kText, Gzip(kText)},
        {"two members, split inside an element", kBinary, Gzip(kBinary.substr(0, 31)) + Gzip(kBinary.substr(31))},
        {"an empty member first", kBinary, Gzip("") + Gzip(kBinary)},
        {"stored, not deflated", kBinary, Gzip(kBinary, 0)},
        {"zero octets after the last member", kBinary, Gzip(kBinary) + std::string(9, '\0')},
        {"larger than the reader's window", large, zipped_large},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cgmtest::DecodedElements(c.zipped), cgmtest::DecodedElements(c.plain));
        EXPECT_TRUE(AllFaults(MFR_OpenMemory(c.zipped.data(), c.zipped.size(), nullptr)).empty());
#ifndef _WIN32
        // From the file: the offsets of the decompressed metafile.
        cgmtest::ScopedTempPath temp("reader_gzip");
        std::vector<unsigned long long> offsets[2];
        const std::string *inputs[2] = {&c.zipped, &c.plain};
        for (int k = 0; k < 2; ++k) {
            std::ofstream(temp.str(), std::ios::binary | std::ios::trunc) << *inputs[k];
            MFR_Reader *r = MFR_Open(temp.str().c_str(), nullptr);
            ASSERT_NE(r, nullptr);
            MFR_Element e;
            while (MFR_Next(r, &e) == 1) offsets[k].push_back(e.offset * 100000u + static_cast<unsigned>(e.line));
            EXPECT_EQ(MFR_FaultCount(r), 0);
            MFR_Close(r);
        }
        EXPECT_EQ(offsets[0], offsets[1]);
        EXPECT_GE(offsets[0].size(), 9u);
#endif
    }
}

// A compressed stream that is cut short or damaged is a fault at the
// compressed octet where it goes wrong, after the elements read before it;
// octets after the last member that are no member are warned of.
TEST(Reader, BrokenGzipIsAFaultAtItsCompressedOctet) {
    const std::string zipped = Gzip(kBinary);
    std::string bad_crc = zipped, bad_data = zipped;
    bad_crc[bad_crc.size() - 8] = static_cast<char>(bad_crc[bad_crc.size() - 8] ^ 0x55);
    bad_data[14] = static_cast<char>(0xFF);  // inside the deflate stream (after the 10-octet header)
    const struct {
        const char *name;
        std::string bytes;
        int severity;
        unsigned long long lowest, highest;  // where the compressed fault may be
        const char *says;
        bool elements_read;                  // all 9 before the fault
    } cases[] = {
        {"cut inside the deflate stream", zipped.substr(0, zipped.size() - 12), MFR_ERROR, zipped.size() - 12,
         zipped.size() - 12, "truncated", false},
        {"cut inside the trailer", zipped.substr(0, zipped.size() - 3), MFR_ERROR, zipped.size() - 3, zipped.size() - 3,
         "truncated", true},
        {"wrong check value", bad_crc, MFR_ERROR, 10, zipped.size(), "corrupt", true},
        {"damaged deflate data", bad_data, MFR_ERROR, 10, zipped.size(), "corrupt", false},
        {"unknown compression method", Unhex("1F 8B 07 00 00 00 00 00 00 03") + zipped.substr(10), MFR_ERROR, 0, 10,
         "corrupt", false},
        {"trailing octets that are no member", zipped + "junk", MFR_WARNING, zipped.size(), zipped.size(), "ignored",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int elements = 0;
        const std::vector<Reported> faults = AllFaults(MFR_OpenMemory(c.bytes.data(), c.bytes.size(), nullptr), &elements);
        auto compressed = std::find_if(faults.begin(), faults.end(),
                                       [](const Reported &f) { return f.code == MFR_FAULT_COMPRESSED; });
        ASSERT_NE(compressed, faults.end());
        EXPECT_EQ(compressed->severity, c.severity);
        EXPECT_GE(compressed->offset, c.lowest);
        EXPECT_LE(compressed->offset, c.highest);
        EXPECT_NE(compressed->message.find(c.says), std::string::npos) << compressed->message;
        EXPECT_NE(compressed->message.find("compressed octet " + std::to_string(compressed->offset)), std::string::npos)
            << compressed->message;
        if (c.elements_read) {
            EXPECT_EQ(elements, 9);
        }
        int status = -1;
        const std::vector<std::string> rules = RulesChecked(c.bytes, nullptr, &status);
        EXPECT_EQ(status, c.severity == MFR_ERROR ? 1 : 0);
        if (std::string(c.name) == "unknown compression method") {
            // Nothing decompressed: no rule is held against contents never read.
            EXPECT_EQ(rules, std::vector<std::string>{"compressed"});
        }
    }
}

// A decompression bomb costs the reader no more memory than a long file
// does, and the caller's time cap stops it: 1 GiB of NOOP elements in 1 MiB
// of repeated members.
TEST(Reader, DecompressionBombStopsAtTheTimeCap) {
    std::string bomb = Gzip(kBinary.substr(0, 6));  // BEGMF "ab"
    const std::string zeros = Gzip(std::string(4 << 20, '\0'));
    for (int k = 0; k < 256; ++k) bomb += zeros;
    MFR_Options options{};
    options.max_seconds = 0.2;
    options.skip_values = 1;
    int elements = 0;
    const std::vector<Reported> faults = AllFaults(MFR_OpenMemory(bomb.data(), bomb.size(), &options), &elements);
    ASSERT_FALSE(faults.empty());
    EXPECT_EQ(faults.back().code, MFR_FAULT_LIMIT);
    EXPECT_GT(elements, 1);
    EXPECT_LT(elements, 256 << 21);
}
#else
// Without zlib, compressed input is one clear fault, and nothing is read.
TEST(Reader, GzipInputWithoutZlibIsOneClearFault) {
    const std::string bytes = Unhex("1F 8B 08 00 00 00 00 00 00 03") + kBinary;
    const std::vector<Reported> faults = AllFaults(MFR_OpenMemory(bytes.data(), bytes.size(), nullptr));
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].code, MFR_FAULT_COMPRESSED);
    EXPECT_EQ(faults[0].severity, MFR_ERROR);
    EXPECT_NE(faults[0].message.find("built without zlib"), std::string::npos) << faults[0].message;
    int status = -1;
    EXPECT_EQ(RulesChecked(bytes, nullptr, &status), std::vector<std::string>{"compressed"});
    EXPECT_EQ(status, 1);
}
#endif

// The profiles judge the compression from what the reader saw: WebCGM 2.1
// and S1000D read a compressed file; 1.0, 2.0 and LibreOffice do not.
TEST(Reader, ProfilesJudgeCompression) {
#ifdef CGMW_HAVE_ZLIB
    const std::string zipped = Gzip(kBinary);
#else
    const std::string zipped = Unhex("1F 8B 08 00 00 00 00 00 00 03");
#endif
    const struct {
        const char *profile, *rule;
    } cases[] = {
        {"webcgm-1.0", "M14"}, {"webcgm-2.0", "M14"}, {"libreoffice", "L23"}, {"webcgm-2.1", nullptr}, {"s1000d", nullptr},
    };
    for (const auto &c : cases) {
        const std::vector<std::string> plain = RulesChecked(kBinary, c.profile),
                                       compressed = RulesChecked(zipped, c.profile);
        const bool reported = std::find(compressed.begin(), compressed.end(), c.rule ? c.rule : "") != compressed.end();
        EXPECT_EQ(reported, c.rule != nullptr) << c.profile;
        for (const char *rule : {"M14", "L23"})
            EXPECT_EQ(std::find(plain.begin(), plain.end(), rule), plain.end()) << c.profile << " " << rule;
#ifdef CGMR_HAVE_ZLIB
        // Everything else is what the plain metafile gets.
        std::vector<std::string> rest = compressed;
        if (c.rule) rest.erase(std::find(rest.begin(), rest.end(), c.rule));
        EXPECT_EQ(rest, plain) << c.profile;
#endif
    }
}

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
