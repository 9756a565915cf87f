// Element framing: binary command headers, partitions and pad bytes;
// clear-text keywords and terminators; MFW_Term.
#include <cmath>
#include <limits>
#include <string>

#include "encoding/framing.h"
#include "check/checker.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

// Raw parameter bytes through the partition accounting, as the run writers
// use it: fill the current partition, then ask for the next.
int WriteRaw(mfw::ElementContext &ctx, size_t n, char fill) {
    std::string chunk(mfw::params::kPartitionMaxBytes, fill);
    while (n > 0) {
        if (mfw::EnsurePartitionRoom(ctx)) return 1;
        size_t k = std::min(n, static_cast<size_t>(ctx.partition_left));
        if (mfw::WriteBytes(*ctx.output, chunk.data(), k)) return 1;
        ctx.partition_left -= static_cast<int32_t>(k);
        ctx.accounted += static_cast<int32_t>(k);
        n -= k;
    }
    return 0;
}

class FramingTest : public MetafileTest {
protected:
    mfw::FileRecord &file() { return *mfw::g_state.handle_table[handle_]; }
    // The whole binary element `element` with `length` parameter bytes of 'p'.
    std::string Element(int element, int32_t length) {
        Open(MFW_ENCODING_BINARY);
        mfw::ElementContext ctx = mfw::MakeContext(file(), element, length);
        EXPECT_EQ(mfw::BeginElement(ctx), 0);
        EXPECT_EQ(WriteRaw(ctx, static_cast<size_t>(length), 'p'), 0);
        EXPECT_EQ(mfw::EndElement(ctx), 0);
        return Finish();
    }
};

// Expected element: header and partition headers in hex, with "<n>" for n
// parameter bytes.
std::string Expand(const std::string &pattern) {
    std::string out, hex;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '<') {
            out += Unhex(hex);
            hex.clear();
            size_t end = pattern.find('>', i);
            out += std::string(std::stoul(pattern.substr(i + 1, end - i - 1)), 'p');
            i = end;
        } else {
            hex += pattern[i];
        }
    }
    return out + Unhex(hex);
}

TEST_F(FramingTest, BinaryHeadersPartitionsAndPad) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    struct Case { int element; int32_t length; const char *expected; } cases[] = {
        {MFW_EL_ENDMF, 0, "00 40"},
        {MFW_EL_LINE, 5, "40 25 <5> 00"},
        {MFW_EL_LINE, 30, "40 3E <30>"},
        {MFW_EL_LINE, 31, "40 3F 00 1F <31> 00"},
        {MFW_EL_LINE, 40, "40 3F 00 28 <40>"},
        {MFW_EL_LINE, 32767, "40 3F 7F FF <32767> 00"},
        {MFW_EL_LINE, 32768, "40 3F FF C0 <32704> 00 40 <64>"},
        {MFW_EL_LINE, 40000, "40 3F FF C0 <32704> 1C 80 <7296>"},
        {MFW_EL_LINE, 65536, "40 3F FF C0 <32704> FF C0 <32704> 00 80 <128>"},
        {MFW_EL_LINE, 65409, "40 3F FF C0 <32704> 7F C1 <32705> 00"},
    };
    for (const Case &c : cases) {
        std::string got = Element(c.element, c.length);
        EXPECT_EQ(got.size(), Expand(c.expected).size()) << c.length;
        EXPECT_TRUE(got == Expand(c.expected)) << c.length << ": starts " << Hex(got.substr(0, 8));
    }
}

TEST_F(FramingTest, DataBeyondTheDeclaredLengthFails) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    for (int32_t declared : {0, 6, 32768}) {
        Open(MFW_ENCODING_BINARY);
        mfw::ElementContext ctx = mfw::MakeContext(file(), MFW_EL_LINE, declared);
        ASSERT_EQ(mfw::BeginElement(ctx), 0);
        ASSERT_EQ(WriteRaw(ctx, static_cast<size_t>(declared), 'p'), 0);
        size_t before = static_cast<size_t>(file().buffer_pos - file().buffer_start);
        EXPECT_EQ(mfw::EnsurePartitionRoom(ctx), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_LAYOUT);
        EXPECT_EQ(static_cast<size_t>(file().buffer_pos - file().buffer_start), before) << "nothing written";
        Finish();
    }
}

TEST_F(FramingTest, ClearTextKeywordAndTerminator) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    Open(MFW_ENCODING_CLEARTEXT);
    mfw::ElementContext ctx = mfw::MakeContext(file(), MFW_EL_EDGETYPEINITOFFSET);
    ASSERT_EQ(mfw::BeginElement(ctx), 0);
    EXPECT_EQ(ctx.column, 18);
    ASSERT_EQ(mfw::EndElement(ctx), 0);
    EXPECT_EQ(Finish(), "EDGETYPEINITOFFSET;\n");
}

TEST_F(FramingTest, TermInBothEncodings) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    struct Case { int element; const char *binary; const char *text; } cases[] = {
        {MFW_EL_ENDMF, "00 40", "ENDMF;\n"},
        {MFW_EL_BEGPICBODY, "00 80", "BEGPICBODY;\n"},
        {MFW_EL_ENDPIC, "00 A0", "ENDPIC;\n"},
        {MFW_EL_ENDTILEARRAY, "02 80", "ENDTILEARRAY;\n"},
        {MFW_EL_BEGPIC, "00 60", "BEGPIC;\n"},
    };
    for (const Case &c : cases) {
        Open(MFW_ENCODING_BINARY);
        EXPECT_EQ(MFW_Term(c.element), 0);
        EXPECT_EQ(MFW_GetLastError(), -1);
        EXPECT_EQ(Hex(Finish()), c.binary);
        Open(MFW_ENCODING_CLEARTEXT);
        EXPECT_EQ(MFW_Term(c.element), 0);
        EXPECT_EQ(Finish(), c.text);
    }
}

TEST_F(FramingTest, EndMetafileReachesTheStreamBeforeClose) {
    Open(MFW_ENCODING_CLEARTEXT);
    MFW_Term(MFW_EL_BEGPICBODY);
    EXPECT_EQ(stream().bytes(), "");
    EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 0);
    EXPECT_EQ(stream().bytes(), "BEGPICBODY;\nENDMF;\n");
    Finish();
}

TEST_F(FramingTest, TermRefusesIndicesOutsideTheElementsAndWritesNothing) {
    Open(MFW_ENCODING_BINARY);
    for (int bad : {-1, 189, 96, 97, 181, 182, 183, 184, 185, 1 << 30}) {
        EXPECT_EQ(MFW_Term(bad), 1) << bad;
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_RANGE);
    }
    EXPECT_EQ(Finish(), "");
}

TEST_F(FramingTest, FailedFlushAfterEndMetafileIsReported) {
    CGMW_NEEDS_WRITE_HOOKS();
    LimitedStream s(1, LimitedStream::kShort);
    int h = MFW_CreateRemoteCgmFile(s.file(), 2);
    MFW_SetActiveHandle(h);
    EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
    mfw::FileRecord &f = *mfw::g_state.handle_table[h];
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char *>(f.buffer_start), f.buffer_pos - f.buffer_start)), "40")
        << "what the stream did not take stays buffered";
    s.recover(100);
    EXPECT_EQ(MFW_CloseCgmFile(h), 0);
    EXPECT_EQ(Hex(s.accepted()), "00 40");
}

}  // namespace

namespace {

// A list of strings of n bytes each: each takes 3 + n bytes, FF and a 2-byte
// length first. With n = 391 the first partition cut (after 32704 bytes)
// falls between the two length bytes of the 84th string, so the element
// cannot be written whole and is refused before any byte of it; with n = 392
// every cut falls inside a text, which may be split.
TEST_F(FramingTest, LongElementWhoseCutWouldSplitAValueIsRefusedWhole) {
    for (int n : {391, 392}) {
        std::string text(static_cast<size_t>(n), 't');
        std::vector<CgmString> strings(84, CgmString{n, text.data()});
        StringListRecord list = {84, strings.data()};
        Open(MFW_ENCODING_BINARY);
        ASSERT_EQ(MFW_Term(MFW_EL_BEGPICBODY), 0);
        int result = MFW_StringList(MFW_EL_FONTLIST, &list);
        int code = MFW_GetLastError();
        ASSERT_EQ(MFW_Term(MFW_EL_ENDPIC), 0);
        std::string out = Finish();
        CheckResult check = CheckBinary(out);
        ASSERT_TRUE(check.ok) << check.error;
        if (n == 391) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(code, MFW_ERR_LAYOUT);
            EXPECT_EQ(Hex(out), "00 80 00 A0") << "nothing of the refused element was written";
        } else {
            EXPECT_EQ(result, 0);
            ASSERT_EQ(check.elements.size(), 3u);
            EXPECT_EQ(check.elements[1].partitions, 2);
            EXPECT_EQ(check.elements[1].params.size(), 84u * 395u);
        }
    }
}

}  // namespace

namespace {

// A value the clear text cannot express is found before the element begins:
// an infinite real, or a NaN among real VDC points, writes nothing. The binary
// encoding writes the IEEE bits.
TEST_F(FramingTest, ClearTextElementWithANonFiniteRealWritesNothing) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    const double inf = std::numeric_limits<double>::infinity();
    Open(MFW_ENCODING_CLEARTEXT);
    EXPECT_EQ(MFW_Real(MFW_EL_CHAREXPAN, -inf), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_FORMAT_REAL);
    file().vdc_type = 1;
    VdcPoint points[3] = {};
    points[2].y.real = std::nan("");
    PointListRecord line = {3, 0, points};
    EXPECT_EQ(MFW_Poly(MFW_EL_LINE, &line), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_FORMAT_REAL);
    EXPECT_EQ(Finish(), "");

    Open(MFW_ENCODING_BINARY);
    file().real_precision = 3;
    EXPECT_EQ(MFW_Real(MFW_EL_CHAREXPAN, -inf), 0);
    EXPECT_EQ(Hex(Finish()), "51 88 FF F0 00 00 00 00 00 00");
}

// The incremental forms and ENDMFDEFAULTS have no binary form: refused
// whatever export names them.
TEST_F(FramingTest, ClearTextOnlyElementsAreRefusedInBinary) {
    Open(MFW_ENCODING_BINARY);
    for (int element : {MFW_EL_INCRLINE, MFW_EL_INCRDISJTLINE, MFW_EL_INCRMARKER, MFW_EL_INCRPOLYGON,
                        MFW_EL_INCRPOLYGONSET, MFW_EL_INCRSYMBOL, MFW_EL_ENDMFDEFAULTS}) {
        EXPECT_EQ(MFW_Term(element), 1) << element;
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_CLEARTEXT_ONLY) << element;
        EXPECT_EQ(MFW_Integer(element, 1), 1) << element;
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_CLEARTEXT_ONLY) << element;
    }
    EXPECT_EQ(Finish(), "");
    Open(MFW_ENCODING_CLEARTEXT);
    EXPECT_EQ(MFW_Term(MFW_EL_INCRSYMBOL), 0);
    EXPECT_EQ(Finish(), "INCRSYMBOL;\n");
}

}  // namespace
