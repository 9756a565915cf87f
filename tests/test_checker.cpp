// The independent metafile checker: hand-made byte strings that are and are
// not well framed, and the library's own framing run through it.
#include <string>

#include "encoding/framing.h"
#include "check/checker.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

// The error is a fragment to be found inside the checker's message, so the wording around it is
// free to vary. The element count is what was read before the walk stopped, and a failure does not
// reset it: "00 40 00" gives one ENDMF and then fails on the single byte left over.
struct BinaryCase {
    const char *hex;
    const char *error;  // nullptr: well formed
    int elements;
};

TEST(Checker, BinaryFraming) {
    // A command header is 16 bits: four of class, seven of id, five of length. 10 62 is 0001
    // 0000011 00010, so class 1, id 3, two bytes of data. A length of 31, as in 40 3F, says that
    // 16-bit partition headers follow: 80 02 announces two bytes with another partition after
    // them, 00 01 one byte and the end. Data of odd length needs a zero pad byte.
    const BinaryCase cases[] = {
        {"", nullptr, 0},
        {"00 40", nullptr, 1},                               // ENDMF
        {"10 62 00 01  00 40", nullptr, 2},                  // VDCTYPE 1, ENDMF
        {"00 25 41 42 43 44 45 00", nullptr, 1},             // 5 bytes and the pad
        {"40 3F 80 02 AA BB 00 01 CC 00", nullptr, 1},       // two partitions, pad
        {"11 84 10 62 00 01", nullptr, 1},                   // defaults replacement
        {"00", "command header cut short", 0},
        {"00 40 00", "command header cut short", 1},
        {"00 25 41 42", "cut short", 0},
        {"00 25 41 42 43 44 45", "pad byte missing", 0},
        {"00 25 41 42 43 44 45 FF", "pad byte not zero", 0},
        {"40 3F 00", "partition header cut short", 0},
        {"40 3F 80 02 AA BB", "partition header cut short", 0},
        {"40 3F 80 01 AA 00 01 BB 00", "odd partition followed by another", 0},
        {"A0 20", "no element class 10 id 1", 0},
        {"40 00", "no element class 4 id 0", 0},             // incremental forms are clear text only
        {"10 00", "no element class 1 id 0", 0},             // so is ENDMFDEFAULTS
        {"01 40", "no element class 0 id 10", 0},
        {"11 83 10 62 00 00", "inside the defaults replacement", 0},
    };
    for (const BinaryCase &c : cases) {
        CheckResult r = CheckBinary(Unhex(c.hex));
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(r.ok, c.error == nullptr) << Describe(r);
        if (c.error) {
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
        // Elements nested in a defaults replacement are not counted here, hence 1 for the 11 84
        // row. In the 11 83 row the outer length of 3 leaves the inner 10 62 only one of its two
        // data bytes, so the outer element is not counted either.
        EXPECT_EQ(static_cast<int>(r.elements.size()), c.elements);
        // The walk the fuzz driver runs on every call judges alike.
        CheckResult framing = CheckFraming(Unhex(c.hex), MFW_ENCODING_BINARY);
        EXPECT_EQ(framing.ok, r.ok);
        // Messages are compared whole here, not by fragment, so both walks must word a fault
        // identically.
        EXPECT_EQ(framing.error, r.error);
    }
}

TEST(Checker, BinaryReportsClassIdAndJoinedParameters) {
    // Three elements back to back: a line of 10 bytes in two partitions, a defaults replacement of
    // 6 and a circle of 8.
    CheckResult r = CheckBinary(Unhex("40 3F 80 02 AA BB 00 01 CC 00  11 84 10 62 00 01  41 86 00 01 00 02 00 03"));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.elements.size(), 3u);
    const CheckedElement &line = r.elements[0];
    EXPECT_EQ(line.element_class, 4);
    EXPECT_EQ(line.id, 1);
    EXPECT_EQ(Hex(line.params), "AA BB CC");
    EXPECT_EQ(line.partitions, 2);
    // The size covers all the bytes an element takes in the stream: the command header, two
    // partition headers, three data bytes and the pad, 2 + 4 + 3 + 1 = 10. The next element
    // therefore starts at offset 10.
    EXPECT_EQ(line.size, 10u);
    const CheckedElement &defaults = r.elements[1];
    EXPECT_EQ(defaults.offset, 10u);
    ASSERT_EQ(defaults.nested.size(), 1u);
    EXPECT_EQ(defaults.nested[0].element_class, 1);
    EXPECT_EQ(defaults.nested[0].id, 3);
    EXPECT_EQ(Hex(defaults.nested[0].params), "00 01");
    EXPECT_EQ(r.elements[2].id, 12);  // CIRCLE
    EXPECT_EQ(Hex(r.elements[2].params), "00 01 00 02 00 03");
}

struct TextCase {
    const char *text;
    const char *error;
};

TEST(Checker, ClearTextFraming) {
    // Separators are strict. One blank, or one line feed and a blank, goes before a token, and
    // nothing goes before the semicolon. In "LINE  1;" the second blank stands where a token must
    // start, which is why the message is about the token and not about the blank.
    const TextCase cases[] = {
        {"", nullptr},
        {"ENDMF;\n", nullptr},
        {"VDCTYPE REAL;\nENDMF;\n", nullptr},
        {"TEXT 10 20 FINAL \"AB\";\n", nullptr},
        {"MFDESC 'a''b\"c';\n", nullptr},
        {"MFDESC \"x;\ny\";\n", nullptr},          // ";" and line feed inside a string
        {"LINE 1\n 2;\n", nullptr},                // wrapped before a token
        {"LINETYPEINITOFFSET\n 1.5;\n", nullptr},  // wrapped right after the keyword
        {"CHAREXPAN 1.50 -3.1416 .5 1E5 -2;\n", nullptr},
        {"MFELEMLIST \"LINE POLYGON\n TEXT\";\n", nullptr},
        {"ENDMF;", "not followed by a line feed"},
        {"ENDMF", "not terminated"},
        {"LINE 1 2", "not terminated"},
        {"LINE  1;\n", "neither a number, a name nor a string"},
        {"LINE 1 ;\n", "neither a number, a name nor a string"},
        {"LINE,1;\n", "expected a blank"},
        {"LINE\n\n 1;\n", "expected a blank"},
        {"MFDESC \"abc;\n", "string not closed"},
        {"MFDESC \"a\"b;\n", "string runs into the next token"},
        {"1LINE;\n", "does not start with a keyword"},
        {" LINE;\n", "does not start with a keyword"},
        {"LINE -inf;\n", "neither a number, a name nor a string"},
        {"LINE 1.2.3;\n", "neither a number, a name nor a string"},
        {"LINE 1;\nENDMF", "not terminated"},
    };
    for (const TextCase &c : cases) {
        CheckResult r = CheckClearText(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(r.ok, c.error == nullptr) << Describe(r);
        if (c.error) {
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
        CheckResult framing = CheckFraming(c.text, MFW_ENCODING_CLEARTEXT);
        EXPECT_EQ(framing.ok, r.ok);
        EXPECT_EQ(framing.error, r.error);
    }
}

TEST(Checker, ClearTextReportsKeywordsAndTokens) {
    CheckResult r = CheckClearText("TEXT 10 -20 FINAL 'it''s \"x\"';\nMFELEMLIST \"LINE\n TEXT\";\n");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.elements.size(), 2u);
    const CheckedElement &text = r.elements[0];
    EXPECT_EQ(text.keyword, "TEXT");
    ASSERT_EQ(text.tokens.size(), 4u);
    EXPECT_EQ(text.tokens[0].kind, TextToken::kNumber);
    EXPECT_EQ(text.tokens[1].text, "-20");
    EXPECT_EQ(text.tokens[2].kind, TextToken::kName);
    EXPECT_EQ(text.tokens[2].text, "FINAL");
    EXPECT_EQ(text.tokens[3].kind, TextToken::kString);
    EXPECT_EQ(text.tokens[3].quote, '\'');
    // The enclosing apostrophes are dropped and the doubled one is folded into one, while the
    // double quotes are ordinary characters here and stay.
    EXPECT_EQ(text.tokens[3].text, "it's \"x\"");
    // The size includes the semicolon and the line feed: the first element takes 31 bytes, so the
    // second starts at offset 31.
    EXPECT_EQ(r.elements[1].offset, text.size);
    ASSERT_EQ(r.elements[1].tokens.size(), 1u);
    // A line feed inside a string belongs to its text and is not treated as wrapping.
    EXPECT_EQ(r.elements[1].tokens[0].text, "LINE\n TEXT");
}

TEST(Checker, WholeMetafileNeedsBegmfFirstAndEndmfLast) {
    // The second argument names the encoding, 2 for the binary strings and 3 for the clear text
    // ones. 00 20 is BEGMF without parameters, class 0 id 1.
    EXPECT_TRUE(CheckMetafile(Unhex("00 20 00 40"), 2).ok);
    EXPECT_FALSE(CheckMetafile(Unhex("00 20"), 2).ok);
    EXPECT_FALSE(CheckMetafile(Unhex("00 40"), 2).ok);
    // Empty input passes the framing tests above, but it is no whole metafile.
    EXPECT_FALSE(CheckMetafile("", 2).ok);
    EXPECT_TRUE(CheckMetafile("BEGMF \"x\";\nENDMF;\n", 3).ok);
    EXPECT_FALSE(CheckMetafile("BEGMF \"x\";\n", 3).ok);
    EXPECT_FALSE(CheckMetafile("ENDMF;\n", 3).ok);
    EXPECT_FALSE(CheckMetafile(Unhex("00 20 00"), 2).ok);
}

class CheckerOnLibrary : public MetafileTest {};

// Elements without parameters, written the way a caller writes them.
TEST_F(CheckerOnLibrary, TermElementsInBothEncodings) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    const int elements[] = {MFW_EL_BEGMF, MFW_EL_BEGPIC, MFW_EL_BEGPICBODY, MFW_EL_ENDPIC, MFW_EL_ENDMF};
    const int ids[] = {1, 3, 4, 5, 2};
    const char *keywords[] = {"BEGMF", "BEGPIC", "BEGPICBODY", "ENDPIC", "ENDMF"};
    for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
        Open(encoding);
        for (int e : elements) ASSERT_EQ(MFW_Term(e), 0);
        std::string bytes = Finish();
        CheckResult r = CheckMetafile(bytes, encoding);
        ASSERT_TRUE(r.ok) << Describe(r);
        ASSERT_EQ(r.elements.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            if (encoding == MFW_ENCODING_BINARY) {
                EXPECT_EQ(r.elements[i].element_class, 0);
                EXPECT_EQ(r.elements[i].id, ids[i]);
                EXPECT_TRUE(r.elements[i].params.empty());
            } else {
                EXPECT_EQ(r.elements[i].keyword, keywords[i]);
                EXPECT_TRUE(r.elements[i].tokens.empty());
            }
        }
    }
}

// The library's partitioning, parameter list by parameter list.
TEST_F(CheckerOnLibrary, PartitionedElementsFromTheFraming) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    struct Case { int32_t length; int partitions; } cases[] = {
        {0, 1}, {1, 1}, {30, 1}, {31, 1}, {32767, 1}, {32768, 2}, {40000, 2}, {65408, 2}, {65536, 3}, {100001, 4},
    };
    for (const Case &c : cases) {
        Open(MFW_ENCODING_BINARY);
        mfw::ElementContext ctx = mfw::MakeContext(*mfw::g_state.handle_table[handle_], MFW_EL_LINE, c.length);
        ASSERT_EQ(mfw::BeginElement(ctx), 0);
        std::string chunk(mfw::params::kPartitionMaxBytes, '\x5A');
        for (int32_t left = c.length; left > 0;) {
            ASSERT_EQ(mfw::EnsurePartitionRoom(ctx), 0);
            int32_t k = std::min(left, ctx.partition_left);
            ASSERT_EQ(mfw::WriteBytes(*ctx.output, chunk.data(), static_cast<size_t>(k)), 0);
            ctx.partition_left -= k;
            ctx.accounted += k;
            left -= k;
        }
        ASSERT_EQ(mfw::EndElement(ctx), 0);
        CheckResult r = CheckBinary(Finish());
        SCOPED_TRACE(c.length);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.elements.size(), 1u);
        EXPECT_EQ(r.elements[0].element_class, 4);
        EXPECT_EQ(r.elements[0].id, 1);
        EXPECT_EQ(r.elements[0].params, std::string(static_cast<size_t>(c.length), '\x5A'));
        EXPECT_EQ(r.elements[0].partitions, c.partitions);
    }
}

}  // namespace
