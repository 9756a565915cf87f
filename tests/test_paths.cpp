// The fast paths of an element against the general ones. A short binary
// element that the buffer holds with the flush margin to spare is stored
// straight into the buffer (the direct run); clear-text tokens are formed in
// place where the buffer has room. Anywhere else (the buffer too full, so
// that it flushes in the middle of the element; a binary defaults
// replacement, which stages the element) the general path writes it. Every
// registered export must write the same element either way, at every
// precision and VDC type a metafile can have.
#include <string>
#include <vector>

#include "frame/frame.h"
#include "check/checker.h"
#include "check/exports_registry.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

constexpr int kBin = MFW_ENCODING_BINARY;
constexpr int kText = MFW_ENCODING_CLEARTEXT;

// The precisions and modes an element is written under. Each binary width
// differs from the defaults somewhere; the clear text reads only the VDC
// type and the digits of reals.
struct Precisions {
    const char *name;
    FileSetup setup;
};

const Precisions kPrecisions[] = {
    {"defaults", nullptr},
    {"8 bits everywhere, IEEE single reals",
     [](mfw::FileRecord &f) {
         f.colour_precision = f.colour_index_precision = f.index_precision = 0;
         f.integer_precision = f.vdc_integer_precision = f.name_precision = 0;
         f.real_precision = f.vdc_real_precision = 2;
     }},
    {"24 and 32 bits, fixed 32 + 32 reals",
     [](mfw::FileRecord &f) {
         f.colour_precision = 1, f.colour_index_precision = 2, f.index_precision = 3;
         f.integer_precision = 2, f.vdc_integer_precision = 3, f.real_precision = 1;
     }},
    {"real VDCs, fixed 16 + 16", [](mfw::FileRecord &f) { f.vdc_type = 1; }},
    {"real VDCs, fixed 32 + 32, no digits",
     [](mfw::FileRecord &f) {
         f.vdc_type = 1, f.vdc_real_precision = 1;
         f.real_digits = f.vdc_real_digits = 0;
     }},
    {"real VDCs, IEEE double, many digits",
     [](mfw::FileRecord &f) {
         f.vdc_type = 1, f.vdc_real_precision = 3, f.real_precision = 3;
         f.real_digits = f.vdc_real_digits = 12;
     }},
    {"direct colour, absolute widths",
     [](mfw::FileRecord &f) {
         f.colour_selection_mode = 1;
         f.line_width_mode = f.marker_size_mode = f.edge_width_mode = 0;
     }},
};

class PathTest : public MetafileTest {
protected:
    // BEGMF, then `filler` bytes put straight into the buffer, then `call`.
    // `begin` gets where the element starts in the output.
    template <class Call>
    std::string Write(int encoding, const Precisions &s, Call &&call, size_t room_left, size_t &begin,
                      std::string &filler) {
        return Run(encoding, [&] {
            CgmString name = {1, "m"};
            ASSERT_EQ(MFW_String(MFW_EL_BEGMF, &name), 0);
            begin = static_cast<size_t>(file().buffer_pos - file().buffer_start);
            if (room_left != SIZE_MAX) {
                filler.assign(mfw::kBufferUsed - begin - room_left, '\x5A');
                ASSERT_EQ(mfw::WriteBytes(file(), filler.data(), filler.size()), 0);
            }
            EXPECT_EQ(call(), 0) << MFW_GetLastError();
        }, s.setup);
    }
    std::string Write(int encoding, const Precisions &s, const ExportEntry &entry, size_t room_left, size_t &begin,
                      std::string &filler) {
        return Write(encoding, s, [&] { return entry.valid(entry.elements[0]); }, room_left, begin, filler);
    }

    // Writes the call once with the buffer empty (the reference), then with
    // every room around the element left in the buffer: each output is the
    // reference with the filler in front of the element. Returns the rooms
    // checked.
    template <class Call>
    size_t ExpectSameWhereverTheBufferStands(int encoding, const Precisions &s, Call &&call) {
        size_t begin = 0, checks = 0;
        std::string none;
        const std::string reference = Write(encoding, s, call, SIZE_MAX, begin, none);
        EXPECT_TRUE(CheckMetafile(reference + (encoding == kBin ? Unhex("00 40") : "ENDMF;\n"), encoding).ok);
        const size_t element = reference.size() - begin;
        for (size_t room : RoomsAround(element)) {
            if (room > mfw::kBufferUsed - begin) continue;  // more than the buffer holds
            std::string filler;
            size_t at = 0;
            const std::string out = Write(encoding, s, call, room, at, filler);
            const bool same = out == reference.substr(0, begin) + filler + reference.substr(begin);
            EXPECT_TRUE(same) << "room " << room;
            if (!same) return checks;
            ++checks;
        }
        return checks;
    }
};

TEST_F(PathTest, EveryExportWritesTheSameElementWhereverTheBufferStandsAtEveryPrecision) {
    WritesMalformed("precisions and record fields set on the metafile's record alone, or of widths the standard does not have");
    size_t checks = 0;
    for (const Precisions &s : kPrecisions) {
        for (int encoding : {kBin, kText}) {
            for (size_t i = 0; i < ExportCount(); ++i) {
                const ExportEntry &entry = Exports()[i];
                SCOPED_TRACE(testing::Message() << entry.name << ", " << s.name
                                                << (encoding == kBin ? ", binary" : ", clear text"));
                const size_t before = checks;
                checks += ExpectSameWhereverTheBufferStands(
                    encoding, s, [&] { return entry.valid(entry.elements[0]); });
                ASSERT_FALSE(HasFailure()) << "after " << checks - before << " rooms";
            }
        }
    }
    RecordProperty("path_checks", static_cast<int>(checks));
}

// Inside a binary defaults replacement every element is staged, and so
// written the general way: the replacement holds the element byte for byte
// as the direct run writes it outside. Records of structured data are not
// staged inside a replacement (refused), nor are the replacement's own
// calls.
TEST_F(PathTest, EveryExportStagesTheElementItWritesDirectlyAtEveryPrecision) {
    WritesMalformed("precisions and record fields set on the metafile's record alone, or of widths the standard does not have");
    size_t staged = 0;
    for (const Precisions &s : kPrecisions) {
        for (size_t i = 0; i < ExportCount(); ++i) {
            const ExportEntry &entry = Exports()[i];
            const std::string name = entry.name;
            if (name == "BeginMFDefaults" || name == "EndMFDefaults") continue;
            SCOPED_TRACE(testing::Message() << entry.name << ", " << s.name);
            size_t begin = 0;
            std::string none;
            const std::string reference = Write(kBin, s, entry, SIZE_MAX, begin, none);
            const std::string element = reference.substr(begin);
            int result = -1, code = -1;
            const std::string out = Run(kBin, [&] {
                ASSERT_EQ(MFW_BeginMFDefaults(), 0);
                result = entry.valid(entry.elements[0]);
                code = MFW_GetLastError();
                EXPECT_EQ(MFW_EndMFDefaults(), 0);
            }, s.setup);
            if (name == "StructureAttribute" || name == "Tile" || name == "BitonalTile") {
                EXPECT_EQ(result, 1);
                EXPECT_EQ(code, MFW_ERR_STAGING_FULL);
                continue;
            }
            ASSERT_EQ(result, 0) << code;
            // One BEGMFDEFAULTS element (class 1, id 17) around the staged bytes.
            CheckResult checked = CheckBinary(out);
            ASSERT_TRUE(checked.ok) << checked.error;
            ASSERT_EQ(checked.elements.size(), 1u);
            const size_t header = element.size() <= 30 ? 2 : 4;
            ASSERT_GE(out.size(), header + element.size());
            EXPECT_TRUE(out.substr(header, element.size()) == element)
                << Hex(out) << " holds not " << Hex(element);
            ++staged;
        }
    }
    EXPECT_EQ(staged, 7 * (ExportCount() - 5));  // all but the five set apart above
}

// Elements whose parameters take the less common forms of each run: a
// string at the edge of the binary long form (254 octets in the short
// prefix, 255 in the long one), a text of both kinds of quote (the clear
// text's copy), a polyline longer than a partition (probed, then cut between
// points), cell data of no bytes. Each is written the same wherever the
// buffer stands, at every precision.
const std::string kText254(254, 'a'), kText255(255, 'b'), kText4000(4000, 'c');
std::vector<VdcPoint> ManyPoints() {
    std::vector<VdcPoint> points;
    for (int i = 0; i < 9000; ++i) points.push_back(P(i % 300, i / 300));
    return points;
}
const std::vector<VdcPoint> kManyPoints = ManyPoints();
uint8_t g_cell = 0;

struct EdgeCall {
    const char *name;
    int (*call)();
};
const EdgeCall kEdgeCalls[] = {
    {"text of 254 octets", [] { TextRecord r{P(0, 0), 1, S(kText254)}; return MFW_Text(&r); }},
    {"text of 255 octets", [] { TextRecord r{P(0, 0), 1, S(kText255)}; return MFW_Text(&r); }},
    {"text of 4000 octets", [] { TextRecord r{P(0, 0), 1, S(kText4000)}; return MFW_Text(&r); }},
    {"text of both quotes", [] { TextRecord r{P(0, 0), 1, S("it's \"so\"")}; return MFW_Text(&r); }},
    {"polyline of 9000 points",
     [] { PointListRecord r{9000, 0, kManyPoints.data()}; return MFW_Poly(MFW_EL_LINE, &r); }},
    {"cell array of no data",
     [] {
         CellArrayRecord r = {};
         r.p = P(0, 0), r.q = P(2, 2), r.r = P(2, 0);
         r.nx = 2, r.ny = 2, r.precision = 8, r.representation_mode = 1;
         r.byte_count = 0, r.data = &g_cell;
         return MFW_CellArray(&r);
     }},
};

TEST_F(PathTest, LongStringsPointsAndEmptyCellsAreWrittenTheSameWhereverTheBufferStands) {
    WritesMalformed("precisions and record fields set on the metafile's record alone, or of widths the standard does not have");
    for (const Precisions &s : kPrecisions) {
        for (int encoding : {kBin, kText}) {
            for (const EdgeCall &c : kEdgeCalls) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << s.name
                                                << (encoding == kBin ? ", binary" : ", clear text"));
                ExpectSameWhereverTheBufferStands(encoding, s, c.call);
                ASSERT_FALSE(HasFailure());
            }
        }
    }
}

}  // namespace
