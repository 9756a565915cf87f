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
    // BEGMF, then `filler` bytes put straight into the buffer, then the
    // export's call. `begin` gets where the element starts in the output.
    std::string Write(int encoding, const Precisions &s, const ExportEntry &entry, size_t room_left, size_t &begin,
                      std::string &filler) {
        return Run(encoding, [&] {
            CgmString name = {1, "m"};
            ASSERT_EQ(MFW_String(MFW_EL_BEGMF, &name), 0);
            begin = static_cast<size_t>(file().buffer_pos - file().buffer_start);
            if (room_left != SIZE_MAX) {
                filler.assign(mfw::kBufferUsed - begin - room_left, '\x5A');
                ASSERT_EQ(mfw::WriteBytes(file(), filler.data(), filler.size()), 0);
            }
            EXPECT_EQ(entry.valid(entry.elements[0]), 0) << entry.name << ": " << MFW_GetLastError();
        }, s.setup);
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
                size_t begin = 0;
                std::string none;
                const std::string reference = Write(encoding, s, entry, SIZE_MAX, begin, none);
                ASSERT_TRUE(CheckMetafile(reference + (encoding == kBin ? Unhex("00 40") : "ENDMF;\n"), encoding).ok);
                const size_t element = reference.size() - begin;
                for (size_t room : RoomsAround(element)) {
                    std::string filler;
                    size_t at = 0;
                    const std::string out = Write(encoding, s, entry, room, at, filler);
                    ASSERT_TRUE(out == reference.substr(0, begin) + filler + reference.substr(begin))
                        << "room " << room;
                    ++checks;
                }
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

}  // namespace
