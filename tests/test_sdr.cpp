// Structured data records: member layouts by data type, nesting and its
// delimiters, length prefixes, bounds on what a record may hold, and the
// state a failed record leaves behind.
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "elements/element_common.h"
#include "encoding/sdr.h"
#include "frame/frame.h"
#include "check/checker.h"
#include "support/sdr_text.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

// The category comes last here, though it is the third field of SdrMember, so that most cases can
// leave it out. The default -7 also lets a test see whether a call has stored a category of its
// own.
SdrMember M(int data_type, int count, void *data, int category = -7) {
    return SdrMember{data_type, count, category, data};
}

// A record written as the only parameter of an APSATTR element, the way
// every element writer places one.
class SdrTest : public MetafileTest {
protected:
    // Looks the record up through handle_ on each call, so a metafile must be open and handle_
    // must name it.
    mfw::FileRecord &file() { return *mfw::g_state.handle_table[handle_]; }

    int WriteRecord(SdrMember *members, int count) {
        mfw::FileRecord &f = file();
        int64_t members_bytes = 0;
        if (mfw::PrepareSdrRecord(f, members, count, members_bytes)) return 1;
        return mfw::WriteElement(f, MFW_EL_APSATTR, [&](auto &ctx) {
            return mfw::WriteSdrRecord(ctx, members, count, members_bytes);
        });
    }

    // Each call writes a metafile of its own and returns what Finish yields. A failed write is
    // reported by EXPECT, so Finish is still reached.
    std::string Record(int encoding, SdrMember *members, int count) {
        Open(encoding);
        EXPECT_EQ(WriteRecord(members, count), 0) << MFW_GetLastError();
        return Finish();
    }
};

// Whole binary APSATTR element around the parameter bytes `params`.
std::string BinaryElement(const std::string &params) {
    std::string out;
    size_t n = params.size();
    // The low five bits of the second byte hold a length of up to 30; the value 31 there announces
    // a 16-bit length behind it. Ten parameter bytes give 90 2A, while 259 give 90 3F 01 03.
    if (n <= 30) {
        out += static_cast<char>(0x90);
        out += static_cast<char>(0x20 | n);
    } else {
        out += "\x90\x3F";
        // The top bit of this word is the continuation flag of a CGM partition, so n must not
        // exceed 32767. The largest caller passes 32707 bytes: a 3-byte prefix and 32704 bytes of
        // members.
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n & 0xFF);
    }
    out += params;
    // The pad byte is not counted in the length. It keeps the next element on an even offset.
    if (n & 1) out += '\0';
    return out;
}

// Not const, because SdrMember takes its data as a plain void pointer. Several tests share these
// values.
int kFiveSeven[] = {5, 7};

TEST_F(SdrTest, MembersOfEachLayoutInBothEncodings) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    static int one_255[] = {1, 255};
    static int three[] = {3};
    static int rgb[] = {1, 2, 3, 4, 5, 6};
    static int enums[] = {1, 2};
    static int words[] = {1};
    static double real[] = {1.5};
    static CgmString text[] = {{2, "ab"}};
    static CgmString no_text[] = {{0, nullptr}};
    static VdcValue vdc[] = {{10}};
    struct Case {
        const char *name;
        SdrMember member;
        const char *params;  // binary parameter bytes of the record
        const char *text;    // clear-text parameter of the record
    } cases[] = {
        {"integer", M(6, 2, kFiveSeven), "08 00 06 00 02 00 05 00 07", " \" 6 2 5 7\""},
        {"count 0", M(6, 0, nullptr), "04 00 06 00 00", " \" 6 0\""},
        {"type 7 by category 1", M(7, 1, three, MFW_SDR_SIGNED), "06 00 07 00 01 00 03", " \" 7 1 3\""},
        {"type 7 by category 9", M(7, 2, three, 9), "04 00 07 00 02", " \" 7 2\""},
        {"type 3, two colours", M(3, 2, rgb), "0A 00 03 00 02 01 02 03 04 05 06", " \" 3 2 1 2 3 4 5 6\""},
        {"type 5 enumerated", M(5, 2, enums), "08 00 05 00 02 00 01 00 02", " \" 5 2 1 2\""},
        {"type 18 one byte", M(18, 2, one_255), "06 00 12 00 02 01 FF", " \" 18 2 1 255\""},
        {"type 20 bit stream", M(20, 1, words), "06 00 14 00 01 00 01", " \" 20 1 1\""},
        {"type 21 colour list", M(21, 1, words), "06 00 15 00 01 00 01", " \" 21 1 1\""},
        {"type 22 16-bit", M(22, 1, words), "06 00 16 00 01 00 01", " \" 22 1 1\""},
        {"type 12 real", M(12, 1, real), "08 00 0C 00 01 00 01 80 00", " \" 12 1 1.50\""},
        {"type 13 string", M(13, 1, text), "07 00 0D 00 01 02 61 62", " ' 13 1 \"ab\"'"},
        {"type 16 VDC", M(16, 1, vdc), "06 00 10 00 01 00 0A", " \" 16 1 10\""},
        // Types of no category of their own, below 1 and above 22, are
        // written by the caller's category, as type 7 is.
        {"type 0 by category 1", M(0, 1, three, MFW_SDR_SIGNED), "06 00 00 00 01 00 03", " \" 0 1 3\""},
        {"type 30 by category 2", M(30, 1, three, MFW_SDR_UNSIGNED), "06 00 1E 00 01 00 03", " \" 30 1 3\""},
        {"type 13, an empty string without text", M(13, 1, no_text), "05 00 0D 00 01 00", " ' 13 1 \"\"'"},
    };
    for (const Case &c : cases) {
        SdrMember member = c.member;
        EXPECT_EQ(Hex(Record(MFW_ENCODING_BINARY, &member, 1)), Hex(BinaryElement(Unhex(c.params)))) << c.name;
        member = c.member;
        EXPECT_EQ(Record(MFW_ENCODING_CLEARTEXT, &member, 1), std::string("APSATTR") + c.text + ";\n") << c.name;
    }
}

// ISO/IEC 8632-3 gives a viewport coordinate (data type 15) the form of
// the device viewport mode (DEVVPMODE): a real of the real precision
// while it is a fraction of the drawing surface (the default), an integer of
// the integer precision in millimetres or device coordinates. A name (data
// type 4) has the name precision, 16 bits unless NAMEPREC says otherwise.
// The caller's record is read, and its category written, by that form.
TEST_F(SdrTest, ViewportCoordinatesAndNamesFollowTheMetafile) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    static double fractions[] = {0.25, 0.5};
    static int device[] = {300, -2};
    static int name[] = {7};
    struct Case {
        const char *name;
        std::function<int()> before;  // the descriptor elements, or null
        int data_type;
        void *data;
        int category;        // the category written back
        const char *params;  // the record's binary bytes
        const char *text;    // its clear-text token
        FileSetup setup = nullptr;
    } cases[] = {
        {"VC, fraction of the surface", nullptr, 15, fractions, MFW_SDR_REAL,
         "0C 00 0F 00 02 00 00 40 00 00 00 80 00", " \" 15 2 0.250 0.50\""},
        {"VC, fraction, IEEE double", [] { return MFW_RealPrecision(MFW_EL_REALPREC, 0, 12, 52); }, 15, fractions,
         MFW_SDR_REAL, "14 00 0F 00 02 3F D0 00 00 00 00 00 00 3F E0 00 00 00 00 00 00", nullptr},
        {"VC, millimetres", [] { return MFW_Mode(MFW_EL_DEVVPMODE, 1); }, 15, device, MFW_SDR_SIGNED,
         "08 00 0F 00 02 01 2C FF FE", " \" 15 2 300 -2\""},
        {"VC, millimetres, 32-bit integers",
         [] { return MFW_Mode(MFW_EL_DEVVPMODE, 1) || MFW_IntPrec(MFW_EL_INTEGERPREC, 32, 0); }, 15, device,
         MFW_SDR_SIGNED, "0E 00 0F 00 00 00 02 00 00 01 2C FF FF FF FE", nullptr},
        {"VC, device coordinates", nullptr, 15, device, MFW_SDR_SIGNED, "08 00 0F 00 02 01 2C FF FE",
         " \" 15 2 300 -2\"", [](mfw::FileRecord &f) { f.device_viewport_mode = 2; }},
        {"VC, back to fractions",
         [] { return MFW_Mode(MFW_EL_DEVVPMODE, 1) || MFW_Mode(MFW_EL_DEVVPMODE, 0); }, 15, fractions,
         MFW_SDR_REAL, "0C 00 0F 00 02 00 00 40 00 00 00 80 00", " \" 15 2 0.250 0.50\""},
        {"name, 16 bits", nullptr, 4, name, MFW_SDR_SIGNED, "06 00 04 00 01 00 07", " \" 4 1 7\""},
        {"name, 32 bits", [] { return MFW_IntPrec(MFW_EL_NAMEPREC, 32, 0); }, 4, name, MFW_SDR_SIGNED,
         "08 00 04 00 01 00 00 00 07", nullptr},
        {"name, 8 bits", [] { return MFW_IntPrec(MFW_EL_NAMEPREC, 8, 0); }, 4, name, MFW_SDR_SIGNED,
         "05 00 04 00 01 07", nullptr},
        // The integer precision is not the name's.
        {"name, 32-bit integers", [] { return MFW_IntPrec(MFW_EL_INTEGERPREC, 32, 0); }, 4, name, MFW_SDR_SIGNED,
         "08 00 04 00 00 00 01 00 07", nullptr},
    };
    for (const Case &c : cases) {
        for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
            const bool binary = encoding == MFW_ENCODING_BINARY;
            if (!binary && !c.text) continue;  // precisions of the binary encoding
            SCOPED_TRACE(testing::Message() << c.name << (binary ? " (binary)" : " (clear text)"));
            std::string before;
            if (c.before) {
                before = Run(encoding, [&] { EXPECT_EQ(c.before(), 0) << MFW_GetLastError(); }, c.setup);
            }
            SdrMember member = M(c.data_type, 2, c.data);
            if (c.data == name) member.count = 1;
            const std::string out = Run(encoding, [&] {
                if (c.before) {
                    EXPECT_EQ(c.before(), 0);
                }
                StructureAttributeRecord r{S(""), 1, &member};
                EXPECT_EQ(MFW_StructureAttribute(&r), 0) << MFW_GetLastError();
            }, c.setup);
            ASSERT_EQ(out.compare(0, before.size(), before), 0);
            const std::string element = out.substr(before.size());
            if (binary) {
                EXPECT_EQ(Hex(element), Hex(BinaryElement(Unhex("00 " + std::string(c.params)))));
            } else {
                EXPECT_EQ(element, std::string("APSATTR \"\"") + c.text + ";\n");
            }
            EXPECT_EQ(member.category, c.category);
        }
    }
}

// A viewport coordinate that is a real is held to the reals' rules: a
// binary fixed-point form refuses what it cannot hold, clear text what is
// not finite. Nothing is written.
TEST_F(SdrTest, RealViewportCoordinatesTheFormCannotHoldAreRefused) {
    static double too_large[] = {0.5, 40000.0};
    static double not_finite[] = {0.5, std::numeric_limits<double>::infinity()};
    for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
        SdrMember member = M(15, 2, encoding == MFW_ENCODING_BINARY ? too_large : not_finite);
        const std::string out = Run(encoding, [&] {
            StructureAttributeRecord r{S(""), 1, &member};
            EXPECT_EQ(MFW_StructureAttribute(&r), 1);
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_FORMAT_REAL);
        });
        EXPECT_EQ(out, "");
        EXPECT_EQ(member.category, -7) << "a refused record changes no category";
    }
}

// A string holding both kinds of quote inside a record is doubled where it
// is staged, and breaks the line like any token: here the ten values bring
// the staged column to 80, so it starts a new line. The record's own string
// then holds four apostrophes and one double quote: it is delimited by
// double quotes, the staged one doubled, and is itself too wide for the
// line it would start on.
TEST_F(SdrTest, StagedStringWithBothQuotesBreaksTheLineAndIsDoubledInPlace) {
    static int values[10] = {10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000};
    static CgmString both[] = {{6, "a'b\"c!"}};
    SdrMember members[2] = {M(6, 10, values), M(13, 1, both)};
    both[0].length = 5;  // a'b"c
    const std::string out = Capture(MFW_ENCODING_CLEARTEXT, [&] {
        StructureAttributeRecord r{S(""), 2, members};
        EXPECT_EQ(MFW_StructureAttribute(&r), 0) << MFW_GetLastError();
    });
    EXPECT_EQ(out, "APSATTR \"\"\n \" 6 10 10000 10000 10000 10000 10000 10000 10000 10000 10000 10000 13 1\n"
                   " 'a''b\"\"c'\";\n");
}

TEST_F(SdrTest, CategoryIsWrittenOnlyWhereTheDataTypeHasOne) {
    Open(MFW_ENCODING_BINARY);
    // Three cases: type 2 has a category of its own that replaces the 99, type 6 with count 0
    // keeps what it was given, and type 7 takes the caller's 1.
    SdrMember own = M(2, 1, kFiveSeven, 99), empty = M(6, 0, nullptr, 99), caller = M(7, 1, kFiveSeven, 1);
    // Measuring a member also stores its category, which is why the members are read back after
    // each call. Type and count take 4 bytes; one type 2 value adds 1, and one type 7 value of
    // category 1 adds 2.
    EXPECT_EQ(mfw::SdrMemberLength(file(), own), 5);
    EXPECT_EQ(own.category, MFW_SDR_UNSIGNED);
    EXPECT_EQ(mfw::SdrMemberLength(file(), empty), 4);
    EXPECT_EQ(empty.category, 99);
    EXPECT_EQ(mfw::SdrMemberLength(file(), caller), 6);
    EXPECT_EQ(caller.category, 1);
    Finish();
}

TEST_F(SdrTest, NestedRecordsAlternateTheirDelimitersByDepth) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    SdrMember inner = M(6, 2, kFiveSeven);
    SdrMember middle = M(1, 1, &inner);
    SdrMember outer = M(1, 1, &middle);
    EXPECT_EQ(Hex(Record(MFW_ENCODING_BINARY, &middle, 1)),
              Hex(BinaryElement(Unhex("0D 00 01 00 01 08 00 06 00 02 00 05 00 07"))));
    EXPECT_EQ(Record(MFW_ENCODING_CLEARTEXT, &middle, 1), "APSATTR ' 1 1 \" 6 2 5 7\"';\n");
    EXPECT_EQ(Hex(Record(MFW_ENCODING_BINARY, &outer, 1)),
              Hex(BinaryElement(Unhex("12 00 01 00 01 0D 00 01 00 01 08 00 06 00 02 00 05 00 07"))));
    // Staged: ` 1 1 " 1 1 ' 6 2 5 7'"`, both quotes twice, so the outer
    // string takes apostrophes and doubles the staged ones.
    EXPECT_EQ(Record(MFW_ENCODING_CLEARTEXT, &outer, 1), "APSATTR ' 1 1 \" 1 1 '' 6 2 5 7''\"';\n");
    EXPECT_EQ(inner.category, MFW_SDR_SIGNED);
    EXPECT_EQ(middle.category, MFW_SDR_NESTED);
}

TEST_F(SdrTest, ClearTextRecordBreaksItsStagedLinesLikeAnyTokens) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    std::vector<int> values(20, 1000);
    SdrMember member = M(6, 20, values.data());
    std::string first, second;
    for (int i = 0; i < 13; ++i) first += " 1000";
    for (int i = 0; i < 7; ++i) second += " 1000";
    // The 14th value would end on column 82 of the element's line; the
    // column left after the record decides that the string starts a line.
    std::string out = Record(MFW_ENCODING_CLEARTEXT, &member, 1);
    EXPECT_EQ(out, "APSATTR\n \" 6 20" + first + "\n" + second + "\";\n");
    CheckResult result = CheckClearText(out);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.elements[0].tokens.size(), 1u);
    EXPECT_EQ(result.elements[0].tokens[0].text, " 6 20" + first + "\n" + second);
}

// A staged string is written by the text token's slow path (staging
// forms nothing in place), which counts both of its quotes: 24 strings of
// three letters take 6 columns each, and the lines break at 80.
TEST_F(SdrTest, StagedStringsBreakTheirLinesCountingBothQuotes) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    std::vector<CgmString> strings(24, S("abc"));
    SdrMember member = M(13, 24, strings.data());
    std::string eleven, thirteen;
    for (int i = 0; i < 11; ++i) eleven += " \"abc\"";
    for (int i = 0; i < 13; ++i) thirteen += " \"abc\"";
    // Staged from column 7 (APSATTR): 13 after the type and count, eleven
    // strings to column 79, a line feed before the twelfth. The record's
    // string, whose first line is 75 columns wide, starts a line itself.
    const std::string out = Record(MFW_ENCODING_CLEARTEXT, &member, 1);
    EXPECT_EQ(out, "APSATTR\n ' 13 24" + eleven + "\n" + thirteen + "';\n");
}

TEST_F(SdrTest, LengthPrefixesAtTheirLimits) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    struct Case { int members_bytes; const char *prefix; } cases[] = {
        {254, "FE"}, {255, "FF 00 FF"}, {32704, "FF 7F C0"},
    };
    for (const Case &c : cases) {
        std::vector<int> values(c.members_bytes - 4);
        for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int>(i);
        SdrMember member = M(18, static_cast<int>(values.size()), values.data());
        std::string params = Unhex(c.prefix) + Unhex("00 12") + static_cast<char>(values.size() >> 8) +
                             static_cast<char>(values.size() & 0xFF);
        for (int v : values) params += static_cast<char>(v & 0xFF);
        EXPECT_EQ(Hex(Record(MFW_ENCODING_BINARY, &member, 1)), Hex(BinaryElement(params))) << c.members_bytes;
    }
}

TEST_F(SdrTest, NestedRecordOf300BytesHasItsOwnLongPrefix) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    std::vector<int> values(296, 0x41);
    SdrMember inner = M(18, 296, values.data());
    SdrMember outer = M(1, 1, &inner);
    std::string params = Unhex("FF 01 33 00 01 00 01 FF 01 2C 00 12 01 28") + std::string(296, 'A');
    EXPECT_EQ(Hex(Record(MFW_ENCODING_BINARY, &outer, 1)), Hex(BinaryElement(params)));
}

TEST_F(SdrTest, RecordsThatCannotBeWrittenAreRefusedBeforeAnything) {
    static std::vector<int> big(32701, 1);
    static CgmString bad_string[] = {{-1, "x"}};
    static SdrMember negative = M(6, -1, kFiveSeven);
    // The member's data is the member itself, so following it has no natural end; the walk has to
    // stop at a size limit.
    static SdrMember cycle = M(1, 1, &cycle);
    // Both members hold this same pair, so the number to visit doubles with each level and passes
    // a million after 20. The limit must therefore cut the walk short on running size, not just on
    // depth.
    static SdrMember fan_children[2] = {M(1, 2, fan_children), M(1, 2, fan_children)};
    struct Case {
        const char *name;
        SdrMember member;
        // An oversized record meets a different limit in each encoding, while a bad count or null
        // data gives the same code in both.
        int binary_code, text_code;
    } cases[] = {
        {"32705 bytes", M(18, 32701, big.data()), MFW_ERR_LAYOUT, MFW_ERR_STAGING_FULL},
        {"negative count", M(6, -1, kFiveSeven), MFW_ERR_COUNT, MFW_ERR_COUNT},
        {"nested negative count", M(1, 1, &negative), MFW_ERR_COUNT, MFW_ERR_COUNT},
        {"null data", M(6, 1, nullptr), MFW_ERR_COUNT, MFW_ERR_COUNT},
        {"negative string length", M(13, 1, bad_string), MFW_ERR_COUNT, MFW_ERR_COUNT},
        {"self-nesting cycle", M(1, 1, &cycle), MFW_ERR_LAYOUT, MFW_ERR_STAGING_FULL},
        {"doubling cycle", M(1, 2, fan_children), MFW_ERR_LAYOUT, MFW_ERR_STAGING_FULL},
    };
    for (const Case &c : cases) {
        for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
            int code = encoding == MFW_ENCODING_BINARY ? c.binary_code : c.text_code;
            SdrMember member = c.member;
            Open(encoding);
            EXPECT_EQ(WriteRecord(&member, 1), 1) << c.name;
            EXPECT_EQ(MFW_GetLastError(), code) << c.name;
            EXPECT_EQ(file().staging, 0);
            // Empty output shows that the refusal came before the element header was written.
            EXPECT_EQ(Finish(), "") << c.name;
        }
    }
    SdrMember members[] = {M(6, 1, kFiveSeven), M(6, 1, kFiveSeven)};
    Open(MFW_ENCODING_BINARY);
    // The count and the array of the record itself are checked in the same way as those of a
    // member.
    EXPECT_EQ(WriteRecord(members, -1), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_COUNT);
    EXPECT_EQ(WriteRecord(nullptr, 2), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_COUNT);
    EXPECT_EQ(Finish(), "");
}

// A chain of records nested in one another, each holding the next.
std::vector<SdrMember> Chain(size_t depth) {
    // Sized once, because the members point at each other inside the vector. Growing or copying it
    // would leave those pointers aimed at the old storage. The depth must be at least 1, or the
    // last index wraps around.
    std::vector<SdrMember> chain(depth);
    for (size_t i = 0; i + 1 < depth; ++i) chain[i] = M(1, 1, &chain[i + 1]);
    chain[depth - 1] = M(6, 2, kFiveSeven);
    return chain;
}

TEST_F(SdrTest, DeepNestingIsWrittenWhileItFitsAndRefusedBeyond) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    // 5 bytes a level with 16-bit index and integer precisions.
    std::vector<SdrMember> fits = Chain(2000);
    std::string out = Record(MFW_ENCODING_BINARY, fits.data(), 1);
    CheckResult result = CheckBinary(out);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.elements.size(), 1u);
    int64_t length = 8;
    for (int level = 0; level < 1999; ++level) length += 4 + (length < 255 ? 1 : 3);
    const std::string &params = result.elements[0].params;
    EXPECT_EQ(static_cast<int64_t>(params.size()), 3 + length);
    EXPECT_EQ(Hex(params.substr(0, 3)), Hex(std::string("\xFF") + static_cast<char>(length >> 8) +
                                            static_cast<char>(length & 0xFF)));
    EXPECT_EQ(Hex(params.substr(params.size() - 8)), "00 06 00 02 00 05 00 07");

    std::vector<SdrMember> too_deep = Chain(7000);
    Open(MFW_ENCODING_BINARY);
    EXPECT_EQ(WriteRecord(too_deep.data(), 1), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_LAYOUT);
    EXPECT_EQ(Finish(), "");
    Open(MFW_ENCODING_CLEARTEXT);
    EXPECT_EQ(WriteRecord(too_deep.data(), 1), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_STAGING_FULL);
    EXPECT_EQ(Finish(), "");
}

// A member that fails half-way, written with the record operations
// themselves: the element's accounting, `staging` and the staging buffer
// are as they were before the record began, and later output reaches the
// main buffer.
TEST_F(SdrTest, FailedRecordLeavesTheMetafileAsBefore) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
        Open(encoding);
        mfw::FileRecord &f = file();
        mfw::ElementContext ctx = mfw::MakeContext(f, MFW_EL_APSATTR, 40);
        ASSERT_EQ(mfw::BeginElement(ctx), 0);
        const mfw::ElementContext before = ctx;
        SdrMember bad = M(6, 1, nullptr);  // reaches the writer unchecked
        SdrMember inner = M(1, 1, &bad);
        SdrMember good = M(6, 2, kFiveSeven);
        mfw::SdrCursor cursor{0, 0, nullptr, 0, 0, 0, 0, 0};
        ASSERT_EQ(mfw::BeginSdr(ctx, cursor), 0);
        EXPECT_EQ(mfw::WriteSdrMember(ctx, cursor, good), 0);
        EXPECT_EQ(mfw::WriteSdrMember(ctx, cursor, inner), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_COUNT);
        EXPECT_EQ(cursor.depth, 0);
        EXPECT_EQ(f.staging, 0);
        EXPECT_EQ(f.staging_pos, f.staging_start);
        EXPECT_EQ(ctx.accounted, before.accounted);
        EXPECT_EQ(ctx.partition_left, before.partition_left);
        EXPECT_EQ(ctx.more_partitions, before.more_partitions);
        EXPECT_EQ(ctx.column, before.column);
        EXPECT_EQ(MFW_Term(MFW_EL_ENDPIC), 0);
        std::string out = Finish();
        EXPECT_EQ(Hex(out), encoding == MFW_ENCODING_BINARY ? "90 3F 00 28 00 A0" : Hex("APSATTRENDPIC;\n"));
    }
}

TEST_F(SdrTest, ClearTextRecordOverflowingTheStagingBufferIsDropped) {
    // Each value stages 8 characters: about 48000 in all, more than the
    // staging buffer holds, though the check of the members lets it by: the
    // probe of the element finds it, and nothing of the element is written.
    std::vector<int> values(6000, 1000000);
    SdrMember member = M(6, 6000, values.data());
    Open(MFW_ENCODING_CLEARTEXT);
    EXPECT_EQ(WriteRecord(&member, 1), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_STAGING_FULL);
    EXPECT_EQ(file().staging, 0);
    EXPECT_EQ(file().staging_pos, file().staging_start);
    EXPECT_EQ(MFW_Term(MFW_EL_ENDPIC), 0);
    EXPECT_EQ(Finish(), "ENDPIC;\n");
}

TEST_F(SdrTest, FailedFinalWriteStillEmptiesTheStagingBuffer) {
    CGMW_NEEDS_WRITE_HOOKS();
    LimitedStream sink(0, LimitedStream::kShort);
    handle_ = MFW_CreateRemoteCgmFile(sink.file(), MFW_ENCODING_BINARY);
    ASSERT_EQ(MFW_SetActiveHandle(handle_), 0);
    std::string fill(mfw::kBufferUsed - 100, 'f');  // the record cannot fit behind it
    ASSERT_EQ(mfw::WriteBytes(file(), fill.data(), fill.size()), 0);
    std::vector<int> values(1000, 1);
    SdrMember member = M(18, 1000, values.data());
    EXPECT_EQ(WriteRecord(&member, 1), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
    EXPECT_EQ(file().staging, 0);
    EXPECT_EQ(file().staging_pos, file().staging_start);
    // The element was cut short: the metafile is broken, and takes nothing
    // more even once the stream is mended.
    sink.recover(1 << 20);
    EXPECT_EQ(MFW_BeginMFDefaults(), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BROKEN);
    EXPECT_EQ(MFW_CloseCgmFile(handle_), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BROKEN);
    handle_ = -1;
}

// A failed EndMFDefaults keeps its elements staged for a retry; a record
// written meanwhile is staged above them and leaves them as they were.
TEST_F(SdrTest, RecordBetweenAFailedDefaultsReplacementAndItsRetry) {
    CGMW_NEEDS_WRITE_HOOKS();
    LimitedStream sink(0, LimitedStream::kShort);
    handle_ = MFW_CreateRemoteCgmFile(sink.file(), MFW_ENCODING_BINARY);
    ASSERT_EQ(MFW_SetActiveHandle(handle_), 0);
    std::string fill(mfw::kBufferUsed - 15, 'f');  // the next write flushes
    ASSERT_EQ(mfw::WriteBytes(file(), fill.data(), fill.size()), 0);
    ASSERT_EQ(MFW_BeginMFDefaults(), 0);
    ASSERT_EQ(MFW_Term(MFW_EL_NEWREGION), 0);
    ASSERT_EQ(MFW_EndMFDefaults(), 1);
    // The two bytes are the NEWREGION element, 31 40, still waiting for the retry.
    ASSERT_EQ(file().staging_pos - file().staging_start, 2);
    sink.recover(1 << 20);
    SdrMember member = M(6, 2, kFiveSeven);
    // The replacement has been ended and merely waits for its retry, so the record is accepted
    // here. The next test has one still open, and there it is refused.
    EXPECT_EQ(WriteRecord(&member, 1), 0);
    EXPECT_EQ(file().staging_pos - file().staging_start, 2);
    EXPECT_EQ(MFW_EndMFDefaults(), 0);
    EXPECT_EQ(MFW_CloseCgmFile(handle_), 0);
    handle_ = -1;
    const std::string &out = sink.accepted();
    // The filler contains no 0x90, so the first one starts the record's element. 90 29 announces 9
    // bytes, and the 00 behind them is padding. 11 82 then wraps the two staged bytes, so the
    // replacement comes out after the record although it was begun first.
    EXPECT_EQ(Hex(out.substr(out.find('\x90'))), "90 29 08 00 06 00 02 00 05 00 07 00 11 82 31 40");
}

TEST_F(SdrTest, RecordIsRefusedWhileADefaultsReplacementIsStaged) {
    Open(MFW_ENCODING_BINARY);
    ASSERT_EQ(MFW_BeginMFDefaults(), 0);
    ASSERT_EQ(MFW_Term(MFW_EL_NEWREGION), 0);
    uint8_t *staged_before = file().staging_pos;
    SdrMember member = M(6, 2, kFiveSeven);
    EXPECT_EQ(WriteRecord(&member, 1), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_STAGING_FULL);
    // The refusal must leave the replacement open and its staged bytes in place, since
    // EndMFDefaults still has to write them.
    EXPECT_EQ(file().staging, 1);
    EXPECT_EQ(file().staging_pos, staged_before);
    // BeginSdr is also called directly, to show that it refuses by itself without the steps of
    // WriteRecord. The 9 is the 8 bytes of such a member and a one-byte prefix.
    mfw::ElementContext ctx = mfw::MakeContext(file(), MFW_EL_APSATTR, 9);
    mfw::SdrCursor cursor{0, 8, nullptr, 0, 0, 0, 0, 0};
    EXPECT_EQ(mfw::BeginSdr(ctx, cursor), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_STAGING_FULL);
    EXPECT_EQ(cursor.depth, 0);
    ASSERT_EQ(MFW_EndMFDefaults(), 0);
    // The replacement and its one element come out whole, with no trace of the two refused
    // records.
    EXPECT_EQ(Hex(Finish()), "11 82 31 40");
}

constexpr int kText = MFW_ENCODING_CLEARTEXT;

// ---------------------------------------------------------------------------
// Structured data records nested deep, read back from clear text.

class NestedRecordTextTest : public LibraryTest {};

// A chain of `depth` records, the innermost holding `leaf`: level k is a
// data type 1 member whose one element is level k + 1.
struct NestedChain {
    NestedChain(int depth, const SdrMember &leaf) : levels(static_cast<size_t>(depth)) {
        levels.back() = leaf;
        for (int k = depth - 2; k >= 0; --k) levels[static_cast<size_t>(k)] = SdrMember{1, 1, 0, &levels[k + 1]};
    }
    std::vector<SdrMember> levels;
};

std::string AttributeLine(SdrMember *members, int count) {
    return Capture(kText, [&] {
        StructureAttributeRecord r{S("x"), count, members};
        EXPECT_EQ(MFW_StructureAttribute(&r), 0) << MFW_GetLastError();
    });
}

TEST_F(NestedRecordTextTest, RecordsNestedOneToEightDeepParseBack) {
    static int numbers[] = {5, -7};
    static CgmString texts[] = {S("it's \"both\""), S("''\"\""), S("")};
    const SdrMember leaves[] = {{6, 2, 0, numbers}, {13, 3, 0, texts}};
    for (const SdrMember &leaf : leaves) {
        for (int depth = 1; depth <= 8; ++depth) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << ", leaf type " << leaf.data_type);
            NestedChain chain(depth, leaf);
            // A second member beside the chain, as the outermost record may
            // hold several.
            SdrMember members[2] = {chain.levels[0], {6, 1, 0, numbers}};
            const std::string expected = DescribeMembers(members, 2);
            const std::string line = AttributeLine(members, 2);
            std::string type, parsed, error;
            ASSERT_TRUE(ParseStructureAttribute(line, type, parsed, error)) << error << "\n" << line;
            EXPECT_EQ(type, "x");
            EXPECT_EQ(parsed, expected) << line;
        }
    }
}

// Up to three levels of numbers the bytes are what they always were; from
// the fourth level on, a delimiter inside a nested string is doubled.
TEST_F(NestedRecordTextTest, BytesOfShallowRecordsAndTheFourthLevel) {
    static int values[] = {5};
    struct Case {
        int depth;
        const char *line;
    } cases[] = {
        {1, "APSATTR \"x\" \" 6 1 5\";\n"},
        {2, "APSATTR \"x\" ' 1 1 \" 6 1 5\"';\n"},
        {3, "APSATTR \"x\" ' 1 1 \" 1 1 '' 6 1 5''\"';\n"},
        {4, "APSATTR \"x\" ' 1 1 \" 1 1 '' 1 1 \"\" 6 1 5\"\"''\"';\n"},
    };
    for (const Case &c : cases) {
        NestedChain chain(c.depth, SdrMember{6, 1, 0, values});
        EXPECT_EQ(AttributeLine(chain.levels.data(), 1), c.line) << c.depth;
    }
}

}  // namespace
