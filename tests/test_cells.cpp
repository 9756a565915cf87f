// Cell arrays, pattern tables, tile arrays and tiles in both encodings.
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "check/checker.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

// The cases below pass these two constants straight to Capture as the encoding. Expected also
// branches on kBin, so a value other than kBin has its expected string taken literally rather than
// as hex.
constexpr int kBin = MFW_ENCODING_BINARY;
constexpr int kText = MFW_ENCODING_CLEARTEXT;

// Looks up the record of the file that is active at the moment of the call. It dereferences a
// table entry, so it must run while a metafile is open, which is why RunCall calls it inside the
// Capture body.
mfw::FileRecord &Active() { return *mfw::g_state.handle_table[mfw::g_state.active_handle]; }

// Gives the record builders a pointer into the string's own buffer, without a copy. The string
// must therefore outlive the record and stay unmodified; a temporary passed here would leave the
// record's data pointer dangling once the statement ends.
const unsigned char *Data(const std::string &bytes) {
    return reinterpret_cast<const unsigned char *>(bytes.data());
}

// The worked cell array: P (0, 0), Q (10, 10), R (10, 0), 2 by 2 cells.
CellArrayRecord Cells(int precision, const std::string &data) {
    // Value initialisation zeroes the members not set below, among them colour_mode and
    // row_alignment. Tests rely on that: with alignment 0, two 8-bit cells make a row of two bytes
    // and no fill.
    CellArrayRecord r{};
    r.p = P(0, 0);
    r.q = P(10, 10);
    r.r = P(10, 0);
    r.nx = 2;
    r.ny = 2;
    r.precision = precision;
    r.representation_mode = 1;
    // The count follows the data rather than nx, ny and precision, so a test can make the two
    // disagree, for example by passing five bytes as 16-bit cells.
    r.byte_count = static_cast<int>(data.size());
    r.data = Data(data);
    return r;
}

// Builds a pattern of two rows. In the worked example nx is 3 at 8 bits, and the data hold 01 02
// 03 00 and 04 05 06 00: the fourth byte of a row is fill, which binary output keeps and clear
// text drops.
PatternTableRecord Pattern(int nx, int precision, const std::string &data) {
    PatternTableRecord r{};
    r.index = 1;
    r.nx = nx;
    r.ny = 2;
    r.precision = precision;
    r.byte_count = static_cast<int>(data.size());
    r.data = Data(data);
    return r;
}

// Neighbouring fields get different values, so swapping two of them changes the expected output.
// The two directions are arguments because they are range checked and are written differently per
// encoding: cell path 2 appears as 180 in clear text and line progression 1 as 270.
BeginTileArrayRecord TileArray(int cell_path, int line_progression) {
    BeginTileArrayRecord r{};
    r.position = P(5, 6);
    r.cell_path = cell_path;
    r.line_progression = line_progression;
    r.tiles_path = 2;
    r.tiles_line = 3;
    r.cells_path = 4;
    r.cells_line = 5;
    // The sizes are written in binary as 32-bit fixed point, a 16-bit whole part and then a 16-bit
    // fraction: 1.5 becomes 00 01 80 00 and 2.0 becomes 00 02 00 00.
    r.cell_size_path = 1.5;
    r.cell_size_line = 2.0;
    r.image_offset_path = 0;
    r.image_offset_line = 1;
    r.image_cells_path = 8;
    r.image_cells_line = 15;
    return r;
}

// Compression parameters of no values (binary record 04 00 06 00 00).
SdrMember NoParameters() { return SdrMember{6, 0, 0, nullptr}; }

// Builds a tile with indexed colours, background 0 and foreground 1. The record borrows both the
// parameters and the data, so the caller keeps them alive until the call returns. MFW_BitonalTile
// may also change byte_count in the record, so a test that shares a record between calls has to
// allow for that.
BitonalTileRecord Bitonal(int compression, SdrMember *parameters, const std::string &data) {
    BitonalTileRecord r{};
    r.colour_flag = 0;
    r.compression_type = compression;
    r.background = ColourValue{7, 0, 0, 0};  // own flag is not read
    r.foreground = ColourValue{7, 1, 0, 0};
    r.parameters = parameters;
    r.byte_count = static_cast<int>(data.size());
    r.data = Data(data);
    return r;
}

// Leaves row_padding at zero; the 32-bit case in Tiles sets it to 1 to show where it lands in the
// output, between the compression type and the precision.
TileRecord Tile(int compression, int precision, SdrMember *parameters, const std::string &data) {
    TileRecord r{};
    r.compression_type = compression;
    r.precision = precision;
    r.parameters = parameters;
    r.byte_count = static_cast<int>(data.size());
    r.data = Data(data);
    return r;
}

// The starting result of -1 is neither the 0 of an accepted call nor the 1 of a refused one, so a
// call that never ran fails both kinds of test.
struct Outcome {
    int result = -1;
    int error = 0;
    std::string bytes;
};

// One call on a fresh metafile; `setup` may adjust the file's precisions.
Outcome RunCall(int encoding, const std::function<int()> &call,
            const std::function<void(mfw::FileRecord &)> &setup = nullptr) {
    Outcome o;
    // Capture has to run the lambda before it returns, since the lambda fills the other two
    // members of the same local by reference. What it returns is compared with the bytes of a
    // single element, with no surrounding metafile elements in the expected strings.
    o.bytes = Capture(encoding, [&] {
        // The setup comes after the file is open, because Active needs its record, and before the
        // call, which takes its precisions from that record.
        if (setup) setup(Active());
        o.result = call();
        // Read straight after the call, so that no other library call can come in between and
        // replace the error code.
        o.error = MFW_GetLastError();
    });
    return o;
}

// The expected output: hex for binary, the literal line for clear text.
std::string Expected(int encoding, const std::string &text) { return encoding == kBin ? Unhex(text) : text; }

class CellsTest : public LibraryTest {};

TEST_F(CellsTest, WorkedExamples) {
    // The buffers are locals declared ahead of the table because the lambdas capture them by
    // reference and the records point into them; they have to live until the loop has finished.
    const std::string cells = Unhex("01 02 03 04");
    const std::string pattern = Unhex("01 02 03 00 04 05 06 00");
    const std::string bits = Unhex("A5 C0 FF 00");
    SdrMember none = NoParameters();
    const std::string tile_data = Unhex("F0 0F");
    // A case holds a function rather than a record, so the record is built anew at the moment of
    // the call and nothing the library writes into it carries over to another case.
    struct Case {
        const char *name;
        int encoding;
        std::function<int()> call;
        const char *expected;
    } cases[] = {
        {"cell array", kBin, [&] { CellArrayRecord r = Cells(8, cells); return MFW_CellArray(&r); },
         "41 38 00 00 00 00 00 0A 00 0A 00 0A 00 00 00 02 00 02 00 08 00 01 01 02 03 04"},
        {"cell array", kText, [&] { CellArrayRecord r = Cells(8, cells); return MFW_CellArray(&r); },
         "CELLARRAY 0 0 10 10 10 0 2 2 255 1 2 3 4;\n"},
        {"pattern table", kBin, [&] { PatternTableRecord r = Pattern(3, 8, pattern); return MFW_PatternTable(&r); },
         "54 10 00 01 00 03 00 02 00 08 01 02 03 00 04 05 06 00"},
        {"pattern table", kText, [&] { PatternTableRecord r = Pattern(3, 8, pattern); return MFW_PatternTable(&r); },
         "PATTABLE 1 3 2 255 1 2 3 4 5 6;\n"},
        // Rows of ten one-bit cells are aligned to 16 bits.
        {"pattern of bits", kText, [&] { PatternTableRecord r = Pattern(10, 1, bits); return MFW_PatternTable(&r); },
         "PATTABLE 1 10 2 1 1 0 1 0 0 1 0 1 1 1 1 1 1 1 1 1 1 1 0 0;\n"},
        {"tile array", kBin, [] { BeginTileArrayRecord r = TileArray(2, 1); return MFW_BeginTileArray(&r); },
         "02 7F 00 20 00 05 00 06 00 02 00 01 00 02 00 03 00 04 00 05 00 01 80 00 00 02 00 00"
         " 00 00 00 01 00 08 00 0F"},
        {"tile array", kText, [] { BeginTileArrayRecord r = TileArray(2, 1); return MFW_BeginTileArray(&r); },
         "BEGTILEARRAY 5 6 180 270 2 3 4 5 1.50 2.0 0 1 8 15;\n"},
        {"bitonal tile", kBin,
         [&] { BitonalTileRecord r = Bitonal(5, &none, tile_data); return MFW_BitonalTile(&r); },
         "43 8D 00 05 00 00 00 01 04 00 06 00 00 F0 0F 00"},
    };
    for (const Case &c : cases) {
        Outcome o = RunCall(c.encoding, c.call);
        EXPECT_EQ(o.result, 0) << c.name << " " << c.encoding;
        EXPECT_EQ(o.error, MFW_NO_ERROR) << c.name << " " << c.encoding;
        // Both sides are turned into hex, clear text too, so that a failure shows unprintable
        // bytes and stray spaces instead of hiding them.
        EXPECT_EQ(Hex(o.bytes), Hex(Expected(c.encoding, c.expected))) << c.name << " " << c.encoding;
    }
}

// Byte cell values are looked up as whole tokens; 100 is the first of three
// digits. Four values in a row go out together, one alone by itself.
TEST_F(CellsTest, ByteValuesAroundAHundredAreWrittenWhole) {
    const std::string four = Unhex("64 63 0A 09"), one = Unhex("64");
    CellArrayRecord row = Cells(8, four);
    row.nx = 4, row.ny = 1;
    CellArrayRecord single = Cells(8, one);
    single.nx = 1, single.ny = 1;
    EXPECT_EQ(RunCall(kText, [&] { return MFW_CellArray(&row); }).bytes,
              "CELLARRAY 0 0 10 10 10 0 4 1 255 100 99 10 9;\n");
    EXPECT_EQ(RunCall(kText, [&] { return MFW_CellArray(&single); }).bytes,
              "CELLARRAY 0 0 10 10 10 0 1 1 255 100;\n");
}

// The precision parameter each encoding writes, and the value size the
// clear-text data follow from it.
TEST_F(CellsTest, LocalColourPrecision) {
    WritesMalformed("precisions and record fields set on the metafile's record alone, or of widths the standard does not have");
    struct Case {
        int encoding;
        int precision;
        int colour_code;        // the file's colour precision code
        int colour_index_code;  // what indexed cells of precision 0 take
        int colour_mode;
        int nx, alignment;
        const char *data;
        const char *expected;
    } cases[] = {
        {kBin, 0, 0, 0, 0, 2, 0, "01 02 03 04",
         "41 38 00 00 00 00 00 0A 00 0A 00 0A 00 00 00 02 00 02 00 00 00 01 01 02 03 04"},
        {kBin, 0, 3, 3, 0, 2, 0, "01 02 03 04",
         "41 38 00 00 00 00 00 0A 00 0A 00 0A 00 00 00 02 00 02 00 00 00 01 01 02 03 04"},
        {kBin, 12, 0, 0, 0, 2, 0, "01 02 03 04",
         "41 38 00 00 00 00 00 0A 00 0A 00 0A 00 00 00 02 00 02 00 0C 00 01 01 02 03 04"},
        {kBin, 1, 0, 0, 0, 2, 0, "A5",
         "41 35 00 00 00 00 00 0A 00 0A 00 0A 00 00 00 02 00 02 00 01 00 01 A5 00"},
        {kText, 0, 3, 0, 0, 2, 0, "01 02 03 FF", "CELLARRAY 0 0 10 10 10 0 2 2 255 1 2 3 255;\n"},
        {kText, 0, 3, 1, 0, 2, 0, "00 01 00 02 01 00 FF FF", "CELLARRAY 0 0 10 10 10 0 2 2 65535 1 2 256 65535;\n"},
        {kText, 0, 0, 2, 0, 2, 0, "00 00 01 00 00 02 01 02 03 FF FF FF",
         "CELLARRAY 0 0 10 10 10 0 2 2 16777215 1 2 66051 16777215;\n"},
        {kText, 0, 0, 3, 0, 2, 0, "FF FF FF FF 00 00 00 01 80 00 00 00 7F FF FF FF",
         "CELLARRAY 0 0 10 10 10 0 2 2 -1 -1 1 -2147483648 2147483647;\n"},
        {kText, 16, 0, 0, 0, 2, 0, "00 01 00 02 01 00 FF FF", "CELLARRAY 0 0 10 10 10 0 2 2 65535 1 2 256 65535;\n"},
        {kText, 24, 3, 0, 0, 2, 0, "00 00 01 00 00 02 01 02 03 FF FF FF",
         "CELLARRAY 0 0 10 10 10 0 2 2 16777215 1 2 66051 16777215;\n"},
        {kText, 32, 0, 0, 0, 2, 0, "FF FF FF FF 00 00 00 01 80 00 00 00 7F FF FF FF",
         "CELLARRAY 0 0 10 10 10 0 2 2 -1 -1 1 -2147483648 2147483647;\n"},
        // One bit per cell, most significant first; rows of 10 aligned to 16.
        {kText, 1, 0, 0, 0, 10, 1, "A5 C0 FF 00",
         "CELLARRAY 0 0 10 10 10 0 10 2 1 1 0 1 0 0 1 0 1 1 1 1 1 1 1 1 1 1 1 0 0;\n"},
        // An alignment code outside 0..3 counts as none: the rows follow one
        // another without fill.
        {kText, 1, 0, 0, 0, 10, 9, "A5 C0",
         "CELLARRAY 0 0 10 10 10 0 10 2 1 1 0 1 0 0 1 0 1 1 1 0 0 0 0 0 0;\n"},
        {kText, 8, 0, 0, 0, 3, -1, "01 02 03 04 05 06", "CELLARRAY 0 0 10 10 10 0 3 2 255 1 2 3 4 5 6;\n"},
        // Direct colour: two cells are six values, filled to eight (32 bits).
        {kText, 8, 0, 0, 1, 2, 3, "01 02 03 04 05 06 00 00 07 08 09 0A 0B 0C 00 00",
         "CELLARRAY 0 0 10 10 10 0 2 2 255 1 2 3 4 5 6 7 8 9 10 11 12;\n"},
        // Three values a cell for the widest row a record can name.
        {kText, 8, 0, 0, 1, 2147483647, 3, "01 02 03", "CELLARRAY 0 0 10 10 10 0 2147483647 2 255 1 2 3;\n"},
        {kBin, 8, 0, 0, 1, 2, 3, "01 02 03 04 05 06 00 00 07 08 09 0A 0B 0C 00 00",
         "41 3F 00 24 00 00 00 00 00 0A 00 0A 00 0A 00 00 00 02 00 02 00 08 00 01"
         " 01 02 03 04 05 06 00 00 07 08 09 0A 0B 0C 00 00"},
    };
    for (const Case &c : cases) {
        std::string data = Unhex(c.data);
        Outcome o = RunCall(
            c.encoding,
            [&] {
                CellArrayRecord r = Cells(c.precision, data);
                r.colour_mode = c.colour_mode;
                r.nx = c.nx;
                r.row_alignment = c.alignment;
                return MFW_CellArray(&r);
            },
            [&](mfw::FileRecord &file) {
                file.colour_precision = c.colour_code;
                file.colour_index_precision = c.colour_index_code;
            });
        std::string where = std::to_string(c.encoding) + " precision " + std::to_string(c.precision);
        EXPECT_EQ(o.result, 0) << where;
        EXPECT_EQ(Hex(o.bytes), Hex(Expected(c.encoding, c.expected))) << where;
    }
}

TEST_F(CellsTest, Tiles) {
    WritesMalformed("records written into elements whose parameters hold none, or members of the reserved data type 7");
    SdrMember none = NoParameters();
    int values[] = {5, 7};
    SdrMember two = {6, 2, 0, values};  // binary record 08 00 06 00 02 00 05 00 07
    const std::string hundred(100, '\x5A'), three = Unhex("01 02 03"), two_bytes = Unhex("AB CD"), empty;
    auto bitonal_direct = [&](int &n) {
        BitonalTileRecord r = Bitonal(0, &none, empty);
        r.colour_flag = 1;
        r.background = ColourValue{0, 10, 20, 30};
        r.foreground = ColourValue{0, 40, 50, 60};
        int rc = MFW_BitonalTile(&r);
        n = r.byte_count;
        return rc;
    };
    struct Case {
        const char *name;
        int encoding;
        std::function<int(int &count_after)> call;
        int count_after;
        const char *expected;
    } cases[] = {
        // Compression types 0 and 1 carry no data: the count becomes 0.
        {"bitonal type 1", kBin,
         [&](int &n) { BitonalTileRecord r = Bitonal(1, &none, hundred); int rc = MFW_BitonalTile(&r); n = r.byte_count; return rc; },
         0, "43 8B 00 01 00 00 00 01 04 00 06 00 00 00"},
        {"bitonal type 1", kText,
         [&](int &n) { BitonalTileRecord r = Bitonal(1, &none, hundred); int rc = MFW_BitonalTile(&r); n = r.byte_count; return rc; },
         0, "BITONALTILE 1 0 0 1 \" 6 0\";\n"},
        {"bitonal direct", kBin,
         bitonal_direct,
         0, "43 8F 00 00 00 00 0A 14 1E 28 32 3C 04 00 06 00 00 00"},
        {"bitonal direct", kText,
         bitonal_direct,
         0, "BITONALTILE 0 0 10 20 30 40 50 60 \" 6 0\";\n"},
        {"tile type 8", kBin,
         [&](int &n) { TileRecord r = Tile(8, 8, &two, three); int rc = MFW_Tile(&r); n = r.byte_count; return rc; },
         3, "43 B2 00 08 00 00 00 08 08 00 06 00 02 00 05 00 07 01 02 03"},
        // MFW_Tile keeps the data of type 0; precision 1 is fine in binary.
        {"tile type 0 of bits", kBin,
         [&](int &n) { TileRecord r = Tile(0, 1, &none, two_bytes); int rc = MFW_Tile(&r); n = r.byte_count; return rc; },
         2, "43 AD 00 00 00 00 00 01 04 00 06 00 00 AB CD 00"},
        {"tile without data", kText,
         [&](int &n) { TileRecord r = Tile(8, 0, &two, empty); int rc = MFW_Tile(&r); n = r.byte_count; return rc; },
         0, "TILE 8 0 255 \" 6 2 5 7\";\n"},
        {"tile of 32 bits", kText,
         [&](int &n) { TileRecord r = Tile(2, 32, &none, empty); r.row_padding = 1; int rc = MFW_Tile(&r); n = r.byte_count; return rc; },
         0, "TILE 2 1 -1 \" 6 0\";\n"},
    };
    for (const Case &c : cases) {
        int count_after = -1;
        Outcome o = RunCall(c.encoding, [&] { return c.call(count_after); });
        EXPECT_EQ(o.result, 0) << c.name << " " << c.encoding;
        EXPECT_EQ(o.error, MFW_NO_ERROR) << c.name << " " << c.encoding;
        EXPECT_EQ(count_after, c.count_after) << c.name << " " << c.encoding;
        EXPECT_EQ(Hex(o.bytes), Hex(Expected(c.encoding, c.expected))) << c.name << " " << c.encoding;
    }
}

// Every failure the arguments decide is found before the element begins, in
// clear text too, so nothing of a refused element reaches the file.
TEST_F(CellsTest, RefusedCallsWriteNothing) {
    SdrMember none = NoParameters();
    const std::string four = Unhex("01 02 03 04");
    const std::string five = Unhex("01 02 03 04 05"), two = Unhex("01 02"), tile = Unhex("F0 0F"), empty;
    // The codes fall into groups: MFW_ERR_COUNT for null pointers and negative counts,
    // MFW_ERR_RANGE for enumerated values out of range, MFW_ERR_CELL_PRECISION for what clear text
    // cannot express, and MFW_ERR_LAYOUT for byte counts that do not fit. Five bytes are not whole
    // 16-bit values and four are not whole 24-bit ones. The oversized length case adds 20
    // parameter bytes to 2147483647 and must be refused before the data are read, as the buffer
    // holds four bytes.
    struct Case {
        const char *name;
        int encoding;
        std::function<int()> call;
        int code;
    } cases[] = {
        {"null cell array", kBin, [] { return MFW_CellArray(nullptr); }, MFW_ERR_COUNT},
        {"null pattern", kText, [] { return MFW_PatternTable(nullptr); }, MFW_ERR_COUNT},
        {"null tile array", kBin, [] { return MFW_BeginTileArray(nullptr); }, MFW_ERR_COUNT},
        {"null bitonal tile", kText, [] { return MFW_BitonalTile(nullptr); }, MFW_ERR_COUNT},
        {"null tile", kBin, [] { return MFW_Tile(nullptr); }, MFW_ERR_COUNT},
        {"negative nx", kBin, [&] { CellArrayRecord r = Cells(8, four); r.nx = -1; return MFW_CellArray(&r); }, MFW_ERR_COUNT},
        {"negative ny", kText, [&] { CellArrayRecord r = Cells(8, four); r.ny = -2; return MFW_CellArray(&r); }, MFW_ERR_COUNT},
        {"negative cell bytes", kBin, [&] { CellArrayRecord r = Cells(8, four); r.byte_count = -1; return MFW_CellArray(&r); }, MFW_ERR_COUNT},
        {"cells without data", kBin, [&] { CellArrayRecord r = Cells(8, four); r.data = nullptr; return MFW_CellArray(&r); }, MFW_ERR_COUNT},
        {"negative pattern nx", kBin, [&] { PatternTableRecord r = Pattern(-3, 8, four); return MFW_PatternTable(&r); }, MFW_ERR_COUNT},
        {"negative pattern bytes", kText, [&] { PatternTableRecord r = Pattern(3, 8, four); r.byte_count = -4; return MFW_PatternTable(&r); }, MFW_ERR_COUNT},
        {"negative tile bytes", kBin, [&] { TileRecord r = Tile(2, 8, &none, empty); r.byte_count = -1; return MFW_Tile(&r); }, MFW_ERR_COUNT},
        {"tile without parameters", kBin, [&] { TileRecord r = Tile(2, 8, nullptr, empty); return MFW_Tile(&r); }, MFW_ERR_COUNT},
        {"bitonal without parameters", kText, [&] { BitonalTileRecord r = Bitonal(2, nullptr, empty); return MFW_BitonalTile(&r); }, MFW_ERR_COUNT},
        {"declared length past 32 bits", kBin,
         [&] { CellArrayRecord r = Cells(8, four); r.byte_count = std::numeric_limits<int>::max(); return MFW_CellArray(&r); },
         MFW_ERR_LAYOUT},
        {"cell path 4", kBin, [] { BeginTileArrayRecord r = TileArray(4, 0); return MFW_BeginTileArray(&r); }, MFW_ERR_RANGE},
        {"cell path -1", kText, [] { BeginTileArrayRecord r = TileArray(-1, 0); return MFW_BeginTileArray(&r); }, MFW_ERR_RANGE},
        {"line progression 2", kBin, [] { BeginTileArrayRecord r = TileArray(0, 2); return MFW_BeginTileArray(&r); }, MFW_ERR_RANGE},
        {"tile type 7", kBin, [&] { TileRecord r = Tile(7, 8, &none, empty); return MFW_Tile(&r); }, MFW_ERR_RANGE},
        {"tile type 9", kText, [&] { TileRecord r = Tile(9, 8, &none, empty); return MFW_Tile(&r); }, MFW_ERR_RANGE},
        {"bitonal type -1", kBin, [&] { BitonalTileRecord r = Bitonal(-1, &none, empty); return MFW_BitonalTile(&r); }, MFW_ERR_RANGE},
        // What only clear text cannot express.
        {"cell precision 12", kText, [&] { CellArrayRecord r = Cells(12, four); return MFW_CellArray(&r); }, MFW_ERR_CELL_PRECISION},
        {"pattern precision 7", kText, [&] { PatternTableRecord r = Pattern(2, 7, four); return MFW_PatternTable(&r); }, MFW_ERR_CELL_PRECISION},
        {"tile precision 1", kText, [&] { TileRecord r = Tile(2, 1, &none, empty); return MFW_Tile(&r); }, MFW_ERR_CELL_PRECISION},
        {"tile precision 12", kText, [&] { TileRecord r = Tile(2, 12, &none, empty); return MFW_Tile(&r); }, MFW_ERR_CELL_PRECISION},
        {"tile with data", kText, [&] { TileRecord r = Tile(2, 8, &none, two); return MFW_Tile(&r); }, MFW_ERR_CELL_PRECISION},
        {"bitonal with data", kText, [&] { BitonalTileRecord r = Bitonal(5, &none, tile); return MFW_BitonalTile(&r); }, MFW_ERR_CELL_PRECISION},
        {"cells in rows of none", kText, [&] { CellArrayRecord r = Cells(1, four); r.nx = 0; return MFW_CellArray(&r); }, MFW_ERR_CELL_PRECISION},
        {"odd bytes of 16 bits", kText, [&] { CellArrayRecord r = Cells(16, five); return MFW_CellArray(&r); }, MFW_ERR_LAYOUT},
        {"pattern bytes of 24 bits", kText, [&] { PatternTableRecord r = Pattern(2, 24, four); return MFW_PatternTable(&r); }, MFW_ERR_LAYOUT},
    };
    for (const Case &c : cases) {
        Outcome o = RunCall(c.encoding, c.call);
        EXPECT_EQ(o.result, 1) << c.name;
        EXPECT_EQ(o.error, c.code) << c.name;
        // The captured output must be empty, so an element header written ahead of a failed check
        // would show up here even if the code and result were right.
        EXPECT_EQ(Hex(o.bytes), empty) << c.name;
    }
}

// A refused tile leaves the caller's count alone; the file goes on as before.
TEST_F(CellsTest, RefusedBitonalTileKeepsItsCount) {
    SdrMember none = NoParameters();
    const std::string hundred(100, '\x5A');
    // Type 7 is out of range. The count of 100 must survive, so the reset that types 0 and 1 get
    // may happen only once the arguments have been accepted.
    BitonalTileRecord r = Bitonal(7, &none, hundred);
    std::string bytes = Capture(kText, [&] {
        EXPECT_EQ(MFW_BitonalTile(&r), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_RANGE);
        // A further element in the same capture shows that the refusal left the file usable, and
        // the final comparison shows that nothing was written ahead of it.
        EXPECT_EQ(MFW_Term(MFW_EL_ENDTILEARRAY), 0);
    });
    EXPECT_EQ(r.byte_count, 100);
    EXPECT_EQ(bytes, "ENDTILEARRAY;\n");
}

// Bulk data crosses partition boundaries whole, straight from the caller's
// buffer: the element is exactly its header, partitions and bytes, and the
// call allocates nothing.
TEST_F(CellsTest, LargeCellArraySpansPartitions) {
    WritesMalformed("cell data of lengths that are no whole rows of the cells");
    std::string data(100001, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    CellArrayRecord r = Cells(8, data);
    r.nx = 1000;
    r.ny = 100;
    int allocations = -1;
    std::string bytes = Capture(kBin, [&] {
        int before = Hooks().alloc_calls;
        EXPECT_EQ(MFW_CellArray(&r), 0);
        allocations = Hooks().alloc_calls - before;
    });
    EXPECT_EQ(allocations, 0);

    std::string params = Unhex("00 00 00 00 00 0A 00 0A 00 0A 00 00 03 E8 00 64 00 08 00 01") + data;
    std::string expected = Unhex("41 3F");
    for (size_t at = 0; at < params.size();) {
        size_t rest = params.size() - at;
        size_t k = rest > 32767 ? 32704 : rest;
        unsigned word = static_cast<unsigned>(k) | (rest > 32767 ? 0x8000u : 0u);
        expected += static_cast<char>(word >> 8);
        expected += static_cast<char>(word & 0xFF);
        expected += params.substr(at, k);
        at += k;
    }
    expected += '\0';  // 100021 parameter bytes: the last partition is odd
    CheckResult checked = CheckBinary(bytes);
    ASSERT_TRUE(checked.ok) << checked.error;
    ASSERT_EQ(checked.elements.size(), 1u);
    EXPECT_EQ(checked.elements[0].partitions, 4);
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(bytes == expected) << "first difference at byte "
                                   << std::mismatch(bytes.begin(), bytes.end(), expected.begin()).first - bytes.begin();
}

// A tile whose parameter record and data both run into later partitions: the
// element still carries exactly its parameters, in order.
TEST_F(CellsTest, LargeTileRecordAndDataSpanPartitions) {
    std::vector<int> values(16000);
    std::string member = Unhex("00 06 3E 80");  // data type 6, count 16000
    for (size_t i = 0; i < values.size(); ++i) {
        // The values run from -5000 to 42997, beyond both ends of a single byte and past the
        // signed 16-bit maximum. The output keeps the low 16 bits, high byte first: -5000 is
        // written as EC 78 and 42997 as A7 F5.
        values[i] = static_cast<int>(i * 3 - 5000);
        member += static_cast<char>((values[i] >> 8) & 0xFF);
        member += static_cast<char>(values[i] & 0xFF);
    }
    SdrMember parameters{6, static_cast<int>(values.size()), 0, values.data()};
    std::string data(70000, '\0');
    // The period of 253 does not divide the partition size, so data displaced by a whole partition
    // of 32704 bytes would be 67 steps out of phase and fail the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 253);
    BitonalTileRecord r = Bitonal(5, &parameters, data);
    std::string bytes = Capture(kBin, [&] { EXPECT_EQ(MFW_BitonalTile(&r), 0) << MFW_GetLastError(); });

    // 32004 member bytes take the long string prefix FF 7D 04.
    std::string params = Unhex("00 05 00 00 00 01 FF 7D 04") + member + data;
    CheckResult checked = CheckBinary(bytes);
    ASSERT_TRUE(checked.ok) << checked.error;
    ASSERT_EQ(checked.elements.size(), 1u);
    EXPECT_EQ(checked.elements[0].element_class, 4);
    EXPECT_EQ(checked.elements[0].id, 28);
    // The parameters come to 6 + 3 + 32004 + 70000 = 102013 bytes, which is three partitions of
    // 32704 and a last one of 3901.
    EXPECT_EQ(checked.elements[0].partitions, 4);
    // The checker's params are compared as one continuous run, without partition words or the pad
    // byte that the odd length of 102013 calls for.
    EXPECT_TRUE(checked.elements[0].params == params) << checked.elements[0].params.size() << " vs " << params.size();
}

// ---------------------------------------------------------------------------
// Local colour precision 0 takes the precision of what the cells hold.

class DefaultCellPrecisionTest : public LibraryTest {};

TEST_F(DefaultCellPrecisionTest, IndexedCellsTakeTheColourIndexPrecision) {
    WritesMalformed("cell data of lengths that are no whole rows of the cells");
    SdrMember none{6, 0, 0, nullptr};
    struct Case {
        int colour_largest, index_largest;  // clear text
        int colour_bits, index_bits;        // binary
        int direct;                         // cell colour mode and COLRMODE
        const char *data;                   // one row: two indexes or one colour
        const char *text;                   // the four elements after the precisions
    } cases[] = {
        {65535, 255, 16, 8, 0, "01 02",
         "COLRMODE INDEXED;\n"
         "CELLARRAY 0 0 1 1 1 0 2 1 255 1 2;\n"
         "PATTABLE 1 2 1 255 1 2;\n"
         "TILE 0 0 255 \" 6 0\";\n"},
        {65535, 255, 16, 8, 1, "01 02 03 04 05 06 00 00",
         "COLRMODE DIRECT;\n"
         "CELLARRAY 0 0 1 1 1 0 1 1 65535 258 772 1286;\n"
         "PATTABLE 1 1 1 65535 258 772 1286;\n"
         "TILE 0 0 65535 \" 6 0\";\n"},
        {255, 16777215, 8, 24, 0, "01 02 03 04 05 06",
         "COLRMODE INDEXED;\n"
         "CELLARRAY 0 0 1 1 1 0 2 1 16777215 66051 263430;\n"
         "PATTABLE 1 2 1 16777215 66051 263430;\n"
         "TILE 0 0 16777215 \" 6 0\";\n"},
        {255, 16777215, 8, 24, 1, "01 02 03 00",
         "COLRMODE DIRECT;\n"
         "CELLARRAY 0 0 1 1 1 0 1 1 255 1 2 3;\n"
         "PATTABLE 1 1 1 255 1 2 3;\n"
         "TILE 0 0 255 \" 6 0\";\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.colour_largest << " " << c.index_largest << " direct " << c.direct);
        const std::string data = Unhex(c.data);
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(data.data());
        const int nx = c.direct ? 1 : 2;
        for (int encoding : {kText, kBin}) {
            const bool text = encoding == kText;
            std::string out = Capture(encoding, [&] {
                EXPECT_EQ(MFW_Integer(MFW_EL_COLRPREC, text ? c.colour_largest : c.colour_bits), 0);
                EXPECT_EQ(MFW_Integer(MFW_EL_COLRINDEXPREC, text ? c.index_largest : c.index_bits), 0);
                EXPECT_EQ(MFW_Mode(MFW_EL_COLRMODE, c.direct), 0);
                CellArrayRecord cells = DirectCell(data);
                cells.colour_mode = c.direct;
                cells.nx = nx;
                // Rows aligned to 32 bits: the fill after a direct 8-bit
                // colour is the data's last byte.
                cells.row_alignment = 3;
                EXPECT_EQ(MFW_CellArray(&cells), 0) << MFW_GetLastError();
                PatternTableRecord pattern{c.direct, 1, nx, 1, 0, static_cast<int>(data.size()), bytes};
                EXPECT_EQ(MFW_PatternTable(&pattern), 0) << MFW_GetLastError();
                TileRecord tile{0, 0, 0, 0, &none, 0, nullptr};
                EXPECT_EQ(MFW_Tile(&tile), 0) << MFW_GetLastError();
            });
            if (text) {
                const std::string head = "COLRPREC " + std::to_string(c.colour_largest) + ";\nCOLRINDEXPREC " +
                                         std::to_string(c.index_largest) + ";\n";
                EXPECT_EQ(out, head + c.text);
            } else {
                // Binary writes the 0 itself and copies the data unchanged.
                CheckResult checked = CheckBinary(out);
                ASSERT_TRUE(checked.ok) << checked.error;
                EXPECT_NE(Hex(out).find("00 00 00 01 " + Hex(data)), std::string::npos) << Hex(out);
            }
        }
    }
}

// Whether fwrite's count on a stream can be trusted decides what a failure
// costs: the library's own files and a caller's unbuffered stream, yes; a
// caller's stream with stdio's buffer, no. Plain files, so that Windows'
// C runtime is asked too.

}  // namespace
