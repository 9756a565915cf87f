// Run-length cell lists (binary cell representation mode 0): written with
// MFW_CellArray, read back as the packed rows of the same cells at every
// precision, dumped, drawn and converted both ways; and each fault of a
// corrupt list reported with its place.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cgmreader.h"
#include "cgmwriter.h"
#include "support/readback.h"
#include "support/support.h"
#ifndef _WIN32
#include <sys/wait.h>

#include "support/temp_path.h"
#endif

namespace {

using cgmtest::Hex;
using cgmtest::Unhex;

struct RunCase {
    const char *name;
    int bits;          // local colour precision
    bool direct;       // colour selection mode direct: three components a cell
    int integer_bits;  // integer precision: the width of the run counts
    int nx, ny;
    const char *runs;    // the run-length rows
    const char *packed;  // the same cells as packed rows
    const char *cells;   // the cells as clear text writes them
};

// Fields of fewer than 8 bits are packed without regard to octets; each row
// starts on a 16-bit boundary.
const RunCase kCases[] = {
    {"1-bit", 1, false, 16, 10, 1, "00 03 80 03 00 00 60 00", "E0 40", "1 1 1 0 0 0 0 0 0 1"},
    {"2-bit", 2, false, 16, 5, 2, "00 02 C0 00 50 00 28 00 00 05 00 00", "F6 80 00 00", "3 3 1 2 2 0 0 0 0 0"},
    {"4-bit", 4, false, 16, 5, 2, "00 03 F0 00 11 00 01 20 00 05 90 00", "FF F1 20 00 99 99 90 00",
     "15 15 15 1 2 9 9 9 9 9"},
    {"4-bit, 32-bit counts", 4, false, 32, 3, 1, "00 00 00 03 30 00", "33 30", "3 3 3"},
    {"8-bit", 8, false, 16, 3, 2, "00 02 05 00 01 07 00 03 09 00", "05 05 07 00 09 09 09 00", "5 5 7 9 9 9"},
    {"8-bit, 8-bit counts", 8, false, 8, 3, 2, "02 05 01 07 03 09", "05 05 07 00 09 09 09 00", "5 5 7 9 9 9"},
    {"16-bit", 16, false, 16, 3, 1, "00 02 12 34 00 01 00 01", "12 34 12 34 00 01", "4660 4660 1"},
    {"24-bit", 24, false, 16, 2, 1, "00 01 AB CD EF 00 01 00 00 01", "AB CD EF 00 00 01", "11259375 1"},
    {"32-bit, 32-bit counts", 32, false, 32, 2, 2,
     "00 00 00 02 DE AD BE EF 00 00 00 01 00 00 00 07 00 00 00 01 00 00 00 08",
     "DE AD BE EF DE AD BE EF 00 00 00 07 00 00 00 08", "-559038737 -559038737 7 8"},
    {"direct 8-bit", 8, true, 16, 3, 1, "00 02 FF 00 00 00 01 00 00 FF", "FF 00 00 FF 00 00 00 00 FF 00",
     "255 0 0 255 0 0 0 0 255"},
    {"direct 16-bit", 16, true, 16, 2, 1, "00 02 00 01 00 02 00 03", "00 01 00 02 00 03 00 01 00 02 00 03",
     "1 2 3 1 2 3"},
    {"direct 32-bit", 32, true, 16, 1, 1, "00 01 00 00 00 01 00 00 00 02 00 00 00 03",
     "00 00 00 01 00 00 00 02 00 00 00 03", "1 2 3"},
};

// A metafile of one picture holding one cell array of `c`, its data `data`
// in representation mode `mode`.
std::string Metafile(int encoding, const RunCase &c, int mode, const std::string &data) {
    return cgmtest::Capture(encoding, [&] {
        CgmString name = cgmtest::S("rl");
        EXPECT_EQ(MFW_String(MFW_EL_BEGMF, &name), 0);
        EXPECT_EQ(MFW_Integer(MFW_EL_MFVERSION, 1), 0);
        if (c.integer_bits != 16) {
            const long long top = (1ll << (c.integer_bits - 1)) - 1;
            const int first = encoding == MFW_ENCODING_BINARY ? c.integer_bits : static_cast<int>(-top - 1);
            const int second = encoding == MFW_ENCODING_BINARY ? 0 : static_cast<int>(top);
            EXPECT_EQ(MFW_IntPrec(MFW_EL_INTEGERPREC, first, second), 0);
        }
        CgmString picture = cgmtest::S("p");
        EXPECT_EQ(MFW_String(MFW_EL_BEGPIC, &picture), 0);
        if (c.direct) {
            EXPECT_EQ(MFW_Mode(MFW_EL_COLRMODE, 1), 0);
        }
        EXPECT_EQ(MFW_Term(MFW_EL_BEGPICBODY), 0);
        CellArrayRecord r{};
        r.colour_mode = c.direct ? 1 : 0;
        r.p = cgmtest::P(0, 0);
        r.q = cgmtest::P(10, 10);
        r.r = cgmtest::P(10, 0);
        r.nx = c.nx;
        r.ny = c.ny;
        r.precision = c.bits;
        r.representation_mode = mode;
        r.byte_count = static_cast<int>(data.size());
        r.data = reinterpret_cast<const unsigned char *>(data.data());
        r.row_alignment = 1;
        EXPECT_EQ(MFW_CellArray(&r), 0) << c.name;
        EXPECT_EQ(MFW_Term(MFW_EL_ENDPIC), 0);
        EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 0);
    });
}

// The cell value of the metafile's CELLARRAY, and its faults.
struct ReadCells {
    MFR_Value cells{};
    std::string bytes;
    std::vector<std::string> faults;
};

ReadCells Read(const std::string &metafile, const MFR_Options *options = nullptr) {
    ReadCells out;
    MFR_Reader *r = MFR_OpenMemory(metafile.data(), metafile.size(), options);
    MFR_Element e;
    while (MFR_Next(r, &e) == 1)
        if (e.element == MFW_EL_CELLARRAY && e.value_count > 0 && MFR_GetValue(r, e.value_count - 1, &out.cells) &&
            out.cells.text)
            out.bytes.assign(out.cells.text, out.cells.length);
    MFR_Fault f;
    for (int k = 0; MFR_GetFault(r, k, &f); ++k)
        out.faults.push_back(std::string(MFR_FaultName(f.code)) + " at " + std::to_string(f.offset) + ": " + f.message);
    MFR_Close(r);
    return out;
}

int MFR_CALL Append(const char *bytes, size_t n, void *user) {
    static_cast<std::string *>(user)->append(bytes, n);
    return 1;
}

std::string Svg(const std::string &metafile) {
    std::string svg;
    MFR_Reader *r = MFR_OpenMemory(metafile.data(), metafile.size(), nullptr);
    EXPECT_EQ(MFR_RenderSvg(r, nullptr, Append, nullptr, &svg), MFR_SVG_OK);
    MFR_Close(r);
    return svg;
}

class RunLengthTest : public cgmtest::LibraryTest {};

// Each precision: the reader hands over the packed rows and says they were
// run-length; drawn as the packed array; clear text of the cells (the file
// the library writes from the packed calls, where clear text has the
// precision); binary back to the same run-length rows, byte for byte.
TEST_F(RunLengthTest, EveryPrecisionReadsAsItsPackedCells) {
    for (const RunCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string runs = Metafile(MFW_ENCODING_BINARY, c, 0, Unhex(c.runs));
        const std::string packed = Metafile(MFW_ENCODING_BINARY, c, 1, Unhex(c.packed));
        const ReadCells got = Read(runs);
        EXPECT_TRUE(got.faults.empty()) << got.faults[0];
        EXPECT_EQ(Hex(got.bytes), c.packed);
        EXPECT_EQ(got.cells.count, 1);
        EXPECT_EQ(got.cells.i[0], c.nx);
        EXPECT_EQ(got.cells.i[1], c.ny);
        EXPECT_EQ(got.cells.i[2], c.bits);
        EXPECT_EQ(Read(packed).cells.count, 0);
        EXPECT_EQ(Svg(runs), Svg(packed));

        const std::string text = cgmtest::Converted(runs, MFW_ENCODING_CLEARTEXT);
        EXPECT_EQ(text, cgmtest::Converted(packed, MFW_ENCODING_CLEARTEXT));
        const std::string precision = c.bits == 32 ? "-1" : std::to_string((1ll << (c.bits < 8 && c.bits > 1 ? 8 : c.bits)) - 1);
        EXPECT_NE(text.find(" " + std::to_string(c.ny) + " " + precision + " " + c.cells + ";"), std::string::npos) << text;
        if (c.bits != 2 && c.bits != 4) {
            EXPECT_EQ(text, Metafile(MFW_ENCODING_CLEARTEXT, c, 1, Unhex(c.packed)));
        }
        EXPECT_EQ(Hex(cgmtest::Converted(runs, MFW_ENCODING_BINARY)), Hex(runs));
    }
}

// The converter writes the longest runs: runs of one colour that the file
// splits are joined.
TEST_F(RunLengthTest, BinaryConversionJoinsRunsOfOneColour) {
    RunCase c = kCases[5];
    c.nx = 100;
    c.ny = 1;
    const std::string joined = Metafile(MFW_ENCODING_BINARY, c, 0, Unhex("64 05"));
    // The same element with the run split (not captured: a stream the suite
    // writes converts to itself): its short-form length 2 more.
    std::string split = joined;
    const size_t list = split.find(Unhex("64 05"), 20);
    ASSERT_EQ(Hex(split.substr(list - 19, 2)), "41 33");  // CELLARRAY of 19 octets
    split.replace(list, 2, Unhex("32 05 32 05"));
    split[list - 18] = '\x35';
    EXPECT_EQ(Hex(cgmtest::Converted(split, MFW_ENCODING_BINARY)), Hex(joined));
}

struct RunFault {
    const char *name;
    int form;    // the kCases row whose precisions the list is read at
    int nx;      // cells a row (2 rows)
    const char *runs;
    int code;
    int offset;  // from the first octet of the list
    const char *says;
};

// Each fault of a list and its place: the octet of the field at fault. A
// pad left out shows where the octet read as the pad is not zero.
TEST_F(RunLengthTest, CorruptListsAreReportedWithTheirPlace) {
    cgmtest::WritesMalformed("corrupt run-length lists on purpose");
    const RunFault faults[] = {
        {"a run count of zero", 4, 3, "00 00 05 00 00 03 05 00 00 03 09 00", MFR_FAULT_RANGE, 0, "a run count of 0 in row 1"},
        {"a negative run count", 4, 3, "00 03 05 00 FF FF 09 00", MFR_FAULT_RANGE, 4, "a run count of -1 in row 2"},
        {"runs past nx", 4, 3, "00 02 05 00 02 07 00 03 09 00", MFR_FAULT_RANGE, 3, "passes the 3 cells of row 1"},
        {"a row that ends short", 4, 3, "00 03 05 00 00 02 09", MFR_FAULT_LENGTH, 7, "row 2 of 2, after 2 of 3 cells"},
        {"a wrong row pad", 4, 3, "00 03 05 FF 00 03 09 00", MFR_FAULT_LENGTH, 3, "after row 1 of 2 is not zero"},
        {"a row pad left out", 4, 300, "01 2C 05 01 2C 09 00", MFR_FAULT_LENGTH, 3, "after row 1 of 2 is not zero"},
        {"a pad of 13 bits not zero", 0, 10, "00 03 80 03 00 00 61 00 00 0A 00 00", MFR_FAULT_LENGTH, 6, "after row 1 of 2 is not zero"},
        {"the last pad missing", 4, 3, "00 03 05 00 00 03 09", MFR_FAULT_LENGTH, 7, "is missing"},
        {"octets after the last row", 4, 3, "00 03 05 00 00 03 09 00 00 01", MFR_FAULT_LENGTH, 8, "2 octets follow the 2 rows"},
        {"the element pad counted", 5, 3, "03 05 03 09 00", MFR_FAULT_PAD_COUNTED, 4, "counts the pad octet"},
    };
    for (const RunFault &f : faults) {
        SCOPED_TRACE(f.name);
        RunCase c = kCases[f.form];
        c.nx = f.nx;
        c.ny = 2;
        const std::string list = Unhex(f.runs);
        const std::string bytes = Metafile(MFW_ENCODING_BINARY, c, 0, list);
        const size_t at = bytes.find(list);
        ASSERT_NE(at, std::string::npos);
        MFR_Reader *r = MFR_OpenMemory(bytes.data(), bytes.size(), nullptr);
        while (MFR_Next(r, nullptr) == 1) {
        }
        MFR_Fault fault;
        ASSERT_TRUE(MFR_GetFault(r, 0, &fault));
        EXPECT_EQ(fault.code, f.code) << fault.message;
        EXPECT_EQ(fault.offset, at + static_cast<size_t>(f.offset)) << fault.message;
        EXPECT_NE(std::string(fault.message).find(f.says), std::string::npos) << fault.message;
        MFR_Close(r);
    }
}

// A run of 2^31 - 1 cells in a file of a few octets: the cells past the
// memory cap are not kept (a warning), nothing of their size is allocated,
// and the list is still checked.
TEST_F(RunLengthTest, HugeRunsStayWithinTheMemoryCap) {
    cgmtest::WritesMalformed("a run past its row on purpose");
    RunCase c = kCases[4];
    c.nx = INT_MAX;
    c.ny = 1;
    c.integer_bits = 32;
    MFR_Options options{};
    options.max_memory = 1 << 20;
    const ReadCells kept = Read(Metafile(MFW_ENCODING_BINARY, c, 0, Unhex("7F FF FF FF 05 00")), &options);
    ASSERT_EQ(kept.faults.size(), 1u);
    EXPECT_NE(kept.faults[0].find("limit"), std::string::npos) << kept.faults[0];
    c.nx = 1000;
    const ReadCells overrun = Read(Metafile(MFW_ENCODING_BINARY, c, 0, Unhex("7F FF FF FF 05 00")), &options);
    ASSERT_FALSE(overrun.faults.empty());
    EXPECT_NE(overrun.faults[0].find("passes the 1000 cells"), std::string::npos) << overrun.faults[0];
}

#ifndef _WIN32
// `cgm dump` shows run-length cells as the cells.
TEST_F(RunLengthTest, DumpShowsTheCells) {
    cgmtest::ScopedTempPath temp("run_length_dump");
    std::filesystem::create_directories(temp.str());
    for (const RunCase &c : {kCases[0], kCases[9]}) {
        const std::string path = (std::filesystem::path(temp.str()) / "rl.cgm").string();
        std::ofstream(path, std::ios::binary) << Metafile(MFW_ENCODING_BINARY, c, 0, Unhex(c.runs));
        FILE *pipe = popen((std::string(CGMW_CGM_PROGRAM) + " dump " + path).c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
        EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0) << out;
        EXPECT_NE(out.find(std::string(" ") + c.cells + ";"), std::string::npos) << out;
    }
}
#endif

}  // namespace
