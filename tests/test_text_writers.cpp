// Clear-text encoding of the typed parameter writers, checked as whole lines
// captured from a real stream.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "encoding/enum_lists.h"
#include "encoding/framing.h"
#include "encoding/writers.h"
#include "frame/frame.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

mfw::FileRecord &Active() { return *mfw::g_state.handle_table[mfw::g_state.active_handle]; }

int g_result = -1;
int32_t g_error = MFW_NO_ERROR;
int32_t g_column = -1;

// A clear-text metafile holding one element 0 ("LINE") whose parameters
// `body(file, ctx)` writes. g_result, g_error and g_column keep the body's
// result, its last-error code and the column it left; the element is closed
// only when the body succeeded.
template <class Body>
std::string OneElement(Body &&body) {
    return Capture(3, [&] {
        mfw::FileRecord &f = Active();
        mfw::ElementContext ctx = mfw::MakeContext(f, 0);
        ASSERT_EQ(mfw::BeginElement(ctx), 0);
        g_result = body(f, ctx);
        g_error = mfw::g_state.last_error;
        g_column = ctx.column;
        if (g_result == 0) {
            EXPECT_EQ(mfw::EndElement(ctx), 0);
        }
    });
}

std::string Printed(double value, int digits) {
    int n = std::snprintf(nullptr, 0, "%.*f", digits, value);
    std::string s(static_cast<size_t>(n), '\0');
    std::snprintf(s.data(), s.size() + 1, "%.*f", digits, value);
    return s;
}

class TextWritersTest : public LibraryTest {};

TEST_F(TextWritersTest, RealsUseTheFileDigitsAndLoseTrailingZeros) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double value; int32_t digits; const char *text; } cases[] = {
        {1.5, 4, "1.50"},
        {2, 4, "2.0"},
        {0.25, 4, "0.250"},
        {100, 4, "100.0"},
        {0.00001, 4, "0.0"},
        {-3.14159, 4, "-3.1416"},
        {7, 1, "7.0"},
        {100, 0, "100"},
        {1.25, 2, "1.25"},
        {1000, 0, "1000"},
        {-0.0, 4, "-0.0"},
        {-0.00001, 2, "-0.0"},
        {0.5, 0, "0"},       // halfway cases round to even, as printf does
        {1.5, 0, "2"},
        {2.5, 0, "2"},
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {1.5, -1, "1.50"},   // a negative setting formats with 6 digits
        {0.1234567, -7, "0.123457"},
        {1e15, 3, "1000000000000000.0"},
    };
    for (const Case &c : cases) {
        std::string out = OneElement([&](mfw::FileRecord &f, mfw::ElementContext &ctx) {
            f.real_digits = c.digits;
            return mfw::WriteReal(ctx, mfw::kRealKind, c.value);
        });
        EXPECT_EQ(g_result, 0);
        EXPECT_EQ(out, std::string("LINE ") + c.text + ";\n") << c.value << " / " << c.digits;
    }
    // The clear text has no token for an infinity or a NaN.
    for (double bad : {inf, -inf, nan, -nan}) {
        std::string out = OneElement([&](mfw::FileRecord &, mfw::ElementContext &ctx) {
            return mfw::WriteReal(ctx, mfw::kRealKind, bad);
        });
        EXPECT_EQ(g_result, 1) << bad;
        EXPECT_EQ(g_error, MFW_ERR_FORMAT_REAL) << bad;
        EXPECT_EQ(out, "LINE") << bad;
    }
}

TEST_F(TextWritersTest, RealsOfAnyLengthAreWrittenWhole) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    // Kind 5 and real VDCs take the VDC digits, every other kind the real
    // digits; a text far past the line is one token on a line of its own.
    struct Case { double value; int32_t digits; } cases[] = {
        {1e308, 4}, {-1.7976931348623157e308, 20}, {0.1, 1000}, {4.9e-324, 1100},
        {-1.0 / 3.0, 5000}, {1e308, 1000000}, {0.1, std::numeric_limits<int32_t>::max()},
    };
    for (const Case &c : cases) {
        // Whatever the setting, digits past the exact value are zeros, so the
        // expected text is printf's with a setting that shows them all.
        int shown = c.digits < 1100 ? c.digits : 1100;
        std::string text = Printed(c.value, shown);
        while (text.size() > 2 && text.substr(text.size() - 2) == "00") text.pop_back();
        for (int way = 0; way < 3; ++way) {
            std::string out = OneElement([&](mfw::FileRecord &f, mfw::ElementContext &ctx) {
                f.real_digits = way == 0 ? c.digits : 3;
                f.vdc_real_digits = way == 0 ? 3 : c.digits;
                if (way == 0) return mfw::WriteReal(ctx, 0, c.value);
                if (way == 1) return mfw::WriteReal(ctx, mfw::kVdcRealKind, c.value);
                f.vdc_type = 1;
                VdcValue v{};
                v.real = c.value;
                return mfw::WriteVdc(ctx, v);
            });
            EXPECT_EQ(g_result, 0);
            const bool breaks = 4 + 1 + text.size() > 80;
            EXPECT_TRUE(out == (breaks ? "LINE\n " : "LINE ") + text + ";\n")
                << c.value << " / " << c.digits << " way " << way;
            EXPECT_EQ(g_column, static_cast<int32_t>((breaks ? 1 : 5) + text.size()));
        }
    }
}

TEST_F(TextWritersTest, IntegersColoursVdcsAndKeywords) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    std::string out = OneElement([&](mfw::FileRecord &f, mfw::ElementContext &ctx) {
        if (mfw::WriteInt(ctx, 0, std::numeric_limits<int32_t>::min())) return 1;  // kind not consulted
        if (mfw::WriteInt(ctx, 11, std::numeric_limits<int32_t>::max())) return 1;
        if (mfw::WriteInt(ctx, 3, 0)) return 1;
        if (mfw::WriteColour(ctx, 0, 3, 3, 7, 8)) return 1;
        if (mfw::WriteColour(ctx, 1, 255, 255, 128, 0)) return 1;
        VdcPoint p{};
        p.x.integer = 10;
        p.y.integer = -1;
        if (mfw::WritePoint(ctx, p)) return 1;
        f.vdc_type = 1;
        p.x.real = 0.5;
        p.y.real = -2;
        if (mfw::WritePoint(ctx, p)) return 1;
        if (mfw::WriteEnum(ctx, mfw::enums::kOffOn, 0)) return 1;
        return mfw::WriteEnum(ctx, mfw::enums::kOffOn, 1);
    });
    EXPECT_EQ(g_result, 0);
    EXPECT_EQ(out, "LINE -2147483648 2147483647 0 3 255 128 0 10 -1 0.50 -2.0 OFF ON;\n");

    out = OneElement([&](mfw::FileRecord &, mfw::ElementContext &ctx) {
        if (mfw::text::WriteKeyword(ctx, "ALL", 3)) return 1;
        return mfw::text::WriteKeyword(ctx, "", 0);
    });
    EXPECT_EQ(g_result, 0);
    EXPECT_EQ(out, "LINE ALL ;\n");
}

TEST_F(TextWritersTest, TokensBreakBeforePassingColumn80) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    struct Case { int32_t column; int32_t value; const char *text; int32_t after; } cases[] = {
        {74, 123456, "\n 123456", 7},
        {74, 12345, " 12345", 80},
        {79, 1, "\n 1", 2},
        {78, 1, " 1", 80},
    };
    for (const Case &c : cases) {
        std::string out = OneElement([&](mfw::FileRecord &, mfw::ElementContext &ctx) {
            ctx.column = c.column;
            return mfw::WriteInt(ctx, 0, c.value);
        });
        EXPECT_EQ(out, "LINE" + std::string(c.text) + ";\n") << c.column;
        EXPECT_EQ(g_column, c.after) << c.column;
    }

    // Tokens fill real lines: 4 + 15 * 5 = 79, the next 5-wide one breaks.
    std::string out = OneElement([&](mfw::FileRecord &, mfw::ElementContext &ctx) {
        for (int i = 0; i < 17; ++i)
            if (mfw::WriteInt(ctx, 0, 1000 + i)) return 1;
        return 0;
    });
    EXPECT_EQ(out,
              "LINE 1000 1001 1002 1003 1004 1005 1006 1007 1008 1009 1010 1011 1012 1013 1014\n"
              " 1015 1016;\n");
    EXPECT_EQ(g_column, 10);

    // A token on an empty line never breaks, however wide.
    const std::string wide(100, 'x');
    out = OneElement([&](mfw::FileRecord &, mfw::ElementContext &ctx) {
        ctx.column = 0;
        return mfw::text::WriteKeyword(ctx, wide.data(), 100);
    });
    EXPECT_EQ(out, "LINE " + wide + ";\n");
    EXPECT_EQ(g_column, 101);
}

TEST_F(TextWritersTest, TextWidthIsMeasuredUpToItsFirstLineFeed) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    std::string plain(78, 'a');
    std::string fed = plain;
    fed[9] = '\n';
    struct Case { const std::string *text; const char *lead; } cases[] = {{&plain, "\n \""}, {&fed, " \""}};
    for (const Case &c : cases) {
        CgmString s{78, c.text->data()};
        std::string out = OneElement([&](mfw::FileRecord &, mfw::ElementContext &ctx) {
            ctx.column = 10;
            return mfw::WriteString(ctx, s);
        });
        EXPECT_EQ(g_result, 0);
        EXPECT_EQ(out, "LINE" + std::string(c.lead) + *c.text + "\";\n");
        EXPECT_EQ(g_column, c.text == &fed ? 91 : 81);
    }
    // An apostrophe-quoted text with a line feed: the closing delimiter is
    // not measured either (9 + 1 + 1 + 69 + 1 = 81 would break).
    std::string quoted = std::string(69, 'b') + "\n\"";
    CgmString s{static_cast<int32_t>(quoted.size()), quoted.data()};
    std::string out = OneElement([&](mfw::FileRecord &, mfw::ElementContext &ctx) {
        ctx.column = 9;
        return mfw::WriteString(ctx, s);
    });
    EXPECT_EQ(out, "LINE '" + quoted + "';\n");
}

TEST_F(TextWritersTest, StringDelimiters) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    struct Case { const char *text; const char *written; } cases[] = {
        {"61 62 63", "20 22 61 62 63 22"},
        {"", "20 22 22"},
        {"61 22 62", "20 27 61 22 62 27"},
        {"69 74 27 73", "20 22 69 74 27 73 22"},
        {"61 27 62 22 63", "20 27 61 27 27 62 22 63 27"},
        {"27 27 22", "20 22 27 27 22 22 22"},
        {"22 27 22 27", "20 27 22 27 27 22 27 27 27"},  // equal counts: apostrophe
        {"27 22 22 22 27", "20 27 27 27 22 22 22 27 27 27"},
        {"22 27 27 27", "20 22 22 22 27 27 27 22"},
    };
    for (const Case &c : cases) {
        std::string text = Unhex(c.text);
        CgmString s{static_cast<int32_t>(text.size()), text.data()};
        std::string out = OneElement([&](mfw::FileRecord &, mfw::ElementContext &ctx) {
            return mfw::WriteString(ctx, s);
        });
        EXPECT_EQ(g_result, 0);
        EXPECT_EQ(Hex(out), Hex("LINE" + Unhex(c.written) + ";\n")) << c.text;
        EXPECT_EQ(s.length, static_cast<int32_t>(text.size()));
        EXPECT_EQ(g_column, 4 + static_cast<int32_t>(Unhex(c.written).size()));
    }
    EXPECT_EQ(Hooks().alloc_calls, 9 * 3 + 5);  // one copy per doubled case
    EXPECT_EQ(Hooks().release_calls, 9 * 3 + 5);
}

TEST_F(TextWritersTest, DoublingCopyFailsCleanly) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    // The three blocks of the metafile are calls 1 to 3; the copy is the 4th.
    ResetHooks(4);
    std::string text = "a'b\"c";
    CgmString s{5, text.data()};
    std::string out = OneElement([&](mfw::FileRecord &, mfw::ElementContext &ctx) {
        return mfw::WriteString(ctx, s);
    });
    EXPECT_EQ(g_result, 1);
    EXPECT_EQ(g_error, MFW_ERR_NO_MEMORY);
    EXPECT_EQ(g_column, 4);
    EXPECT_EQ(out, "LINE");
    EXPECT_EQ(Hooks().failed_calls, 1);

    // A failing write of the copy still releases it and keeps its own code.
    out = OneElement([&](mfw::FileRecord &f, mfw::ElementContext &ctx) {
        f.staging = 1;
        uint8_t *saved = f.staging_pos;
        f.staging_pos = f.staging_end - 3;  // room for the blank, ' and one byte
        int r = mfw::WriteString(ctx, s);
        f.staging_pos = saved;
        f.staging = 0;
        return r;
    });
    EXPECT_EQ(g_result, 1);
    EXPECT_EQ(g_error, MFW_ERR_STAGING_FULL);
    EXPECT_EQ(out, "LINE");
    EXPECT_EQ(Hooks().alloc_calls, Hooks().release_calls + Hooks().failed_calls);
}

TEST_F(TextWritersTest, BadTextsAndEnumsWriteNothing) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    std::string text = "abc";
    struct Case { int which; int32_t length; const char *data; int32_t error; } cases[] = {
        {0, -1, text.data(), MFW_ERR_COUNT},
        {0, 3, nullptr, MFW_ERR_COUNT},
        {1, -5, text.data(), MFW_ERR_COUNT},
        {2, 2, nullptr, MFW_ERR_RANGE},   // value past the list
        {2, -1, nullptr, MFW_ERR_RANGE},
    };
    for (const Case &c : cases) {
        std::string out = OneElement([&](mfw::FileRecord &, mfw::ElementContext &ctx) {
            CgmString s{c.length, c.data};
            if (c.which == 0) return mfw::WriteString(ctx, s);
            if (c.which == 1) return mfw::text::WriteKeyword(ctx, c.data, c.length);
            return mfw::WriteEnum(ctx, mfw::enums::kOffOn, c.length);
        });
        EXPECT_EQ(g_result, 1);
        EXPECT_EQ(g_error, c.error) << c.which << "/" << c.length;
        EXPECT_EQ(out, "LINE") << c.which << "/" << c.length;
    }
}

TEST_F(TextWritersTest, CellRows) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    struct Case {
        const char *data;
        int32_t value_bytes, values_per_row, alignment;
        int result;
        int32_t error;
        const char *written;
    } cases[] = {
        {"01 02 03 00 04 05 06 00", 1, 3, 1, 0, MFW_NO_ERROR, " 1 2 3 4 5 6"},
        {"A5 C0 FF 00", -1, 10, 1, 0, MFW_NO_ERROR, " 1 0 1 0 0 1 0 1 1 1 1 1 1 1 1 1 1 1 0 0"},
        {"01 02 03", 3, 1, 0, 0, MFW_NO_ERROR, " 66051"},
        {"FF FF FF FF", 4, 1, 0, 0, MFW_NO_ERROR, " -1"},
        {"FF FF FF", 3, 1, 3, 0, MFW_NO_ERROR, " 16777215"},
        {"00 05 00 06 00 07 00 08", 2, 3, 1, 0, MFW_NO_ERROR, " 5 6 7"},   // row of 4 values
        {"01 02 03 04", 1, 3, 9, 0, MFW_NO_ERROR, " 1 2 3 4"},             // no fill
        {"01 02 03 04 05", 2, 2, 1, 1, MFW_ERR_LAYOUT, ""},
        {"01", 1, 0, 1, 1, MFW_ERR_CELL_PRECISION, ""},
        {"01", 1, -3, 1, 1, MFW_ERR_CELL_PRECISION, ""},
        {"01", 5, 1, 1, 1, MFW_ERR_CELL_PRECISION, ""},
        {"01", 0, 1, 1, 1, MFW_ERR_CELL_PRECISION, ""},
        {"", 2, 0, 1, 0, MFW_NO_ERROR, ""},                                // 0 bytes: nothing
    };
    for (const Case &c : cases) {
        std::string data = Unhex(c.data);
        std::string out = OneElement([&](mfw::FileRecord &, mfw::ElementContext &ctx) {
            return mfw::WriteCellData(ctx, reinterpret_cast<const uint8_t *>(data.data()),
                                      static_cast<uint32_t>(data.size()), c.value_bytes, c.values_per_row,
                                      c.alignment);
        });
        EXPECT_EQ(g_result, c.result) << c.data;
        EXPECT_EQ(g_error, c.error) << c.data;
        EXPECT_EQ(out, "LINE" + std::string(c.written) + (c.result ? "" : ";\n")) << c.data;
    }
}

}  // namespace

namespace {

#if CGMW_HAVE_WRITE_HOOKS
// An unbuffered stream that keeps every write the library hands it, so that
// two runs can be compared write by write.
class WriteLog {
public:
    WriteLog() {
        cookie_io_functions_t io = {};
        io.write = &WriteLog::Write;
        file_ = fopencookie(this, "wb", io);
        std::setvbuf(file_, nullptr, _IONBF, 0);
    }
    ~WriteLog() {
        if (file_) std::fclose(file_);
    }
    WriteLog(const WriteLog &) = delete;
    WriteLog &operator=(const WriteLog &) = delete;
    FILE *file() const { return file_; }
    std::vector<std::string> writes;

private:
    static ssize_t Write(void *cookie, const char *bytes, size_t size) {
        static_cast<WriteLog *>(cookie)->writes.emplace_back(bytes, size);
        return static_cast<ssize_t>(size);
    }
    FILE *file_ = nullptr;
};

// The writes a stream receives for `fill` filler bytes and then one element
// that `body(file, ctx)` writes.
template <class Body>
std::vector<std::string> WritesAfter(size_t fill, Body &&body) {
    WriteLog log;
    int h = MFW_CreateRemoteCgmFile(log.file(), 3);
    EXPECT_GE(h, 0);
    EXPECT_EQ(MFW_SetActiveHandle(h), 0);
    mfw::FileRecord &f = Active();
    const std::string filler(fill, '.');
    EXPECT_EQ(mfw::WriteBytes(f, filler.data(), fill), 0);
    mfw::ElementContext ctx = mfw::MakeContext(f, 0);
    EXPECT_EQ(mfw::BeginElement(ctx), 0);
    EXPECT_EQ(body(f, ctx), 0);
    EXPECT_EQ(mfw::EndElement(ctx), 0);
    EXPECT_EQ(MFW_CloseCgmFile(h), 0);
    return log.writes;
}
#endif

// A line of clear text as the encoding lays it out: each token behind a
// line feed when it would pass column 80 of a line that holds something.
struct Layout {
    int64_t column = 4;  // "LINE"
    // The bytes of the next token of `width` columns: the feed and `text`.
    std::string Next(const std::string &text, int64_t width) {
        std::string out;
        if (column > 0 && column + width > 80) {
            out = "\n";
            column = 0;
        }
        column += static_cast<int64_t>(text.size());
        return out + text;
    }
};

}  // namespace

// Every integer the digit table holds, and the first ones past either end
// of it and of a point's short path, as "%ld" prints them with the line
// feeds of the encoding: in points (both coordinates at once), one by one,
// and in colours of three, across many buffer flushes.
TEST_F(TextWritersTest, EveryShortIntegerTokenMatchesPrintf) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    std::vector<int32_t> values;
    for (int32_t v = -10001; v <= 10001; ++v) values.push_back(v);
    for (int32_t v : {-8192, -8191, 8192, 8193, -99999, 99999, -100000, 100000}) values.push_back(v);
    std::vector<VdcPoint> points;
    for (size_t k = 0; k < values.size(); ++k) points.push_back(P(values[k], values[(k * 7919 + 11) % values.size()]));
    const std::string got = OneElement([&](mfw::FileRecord &, mfw::ElementContext &ctx) {
        if (mfw::WritePoints(ctx, points.data(), static_cast<int32_t>(points.size()))) return 1;
        for (int32_t v : values)
            if (mfw::WriteInt(ctx, 0, v)) return 1;
        for (size_t k = 0; k + 2 < values.size(); k += 3)
            if (mfw::WriteColour(ctx, 1, 0, values[k], values[k + 1], values[k + 2])) return 1;
        return 0;
    });
    ASSERT_EQ(g_result, 0);
    Layout line;
    std::string expected = "LINE";
    auto number = [&](int64_t v) {
        const std::string token = " " + std::to_string(v);
        expected += line.Next(token, static_cast<int64_t>(token.size()));
    };
    for (const VdcPoint &p : points) {
        number(p.x.integer);
        number(p.y.integer);
    }
    for (int32_t v : values) number(v);
    for (size_t k = 0; k + 2 < values.size(); ++k)
        if (k % 3 == 0) {
            number(values[k]);
            number(values[k + 1]);
            number(values[k + 2]);
        }
    EXPECT_EQ(got, expected + ";\n");
}

// Integer tokens, byte cell values, colours, texts and keywords are formed
// in place only where WriteBytes would have copied them straight in, so the
// stream receives the same writes as when every token goes through
// WriteBytes on its own, wherever the tokens meet the buffer's end.
TEST_F(TextWritersTest, TokensInPlaceFlushWhereWriteBytesWould) {
#if !CGMW_HAVE_WRITE_HOOKS
    GTEST_SKIP() << "needs fopencookie";
#else
    const int32_t kValues[] = {0,     1,      -1,     9,     -10,    99,         255,        8191,
                               -8191, 8192,   -9999,  10000, -10000, 123456,     -7654321,   42,
                               3,     -4096,  777,    -1,    5000,   2147483647, -2147483647 - 1,
                               99999, -65535, 65536,  -99999, 100000};
    const size_t n = sizeof kValues / sizeof kValues[0];
    std::vector<VdcPoint> points;
    for (size_t k = 0; k < n; ++k) points.push_back(P(kValues[k % n], kValues[(7 * k + 3) % n]));
    std::string cells;
    for (int i = 0; i < 90; ++i) cells += static_cast<char>((i * 37) % 256);
    const std::string bits = Unhex("A5 0F");
    const std::string quoted = "it's \"x\" ''", plain(40, 'p');

    // The library's writers.
    auto writers = [&](mfw::FileRecord &, mfw::ElementContext &ctx) {
        if (mfw::WritePoints(ctx, points.data(), static_cast<int32_t>(points.size()))) return 1;
        if (mfw::WritePoint(ctx, points[9]) || mfw::WriteColour(ctx, 1, 0, 255, 8192, -1)) return 1;
        if (mfw::WriteColour(ctx, 1, 0, 1, 2, 3) || mfw::WriteInt(ctx, 0, -77)) return 1;
        const auto *bytes = reinterpret_cast<const uint8_t *>(cells.data());
        if (mfw::WriteCellData(ctx, bytes, static_cast<uint32_t>(cells.size()), 1, 7, 1)) return 1;
        const auto *bit_bytes = reinterpret_cast<const uint8_t *>(bits.data());
        if (mfw::WriteCellData(ctx, bit_bytes, 2, -1, 13, 1)) return 1;
        CgmString a = S(quoted), b = S(plain);
        if (mfw::WriteString(ctx, a) || mfw::WriteString(ctx, b)) return 1;
        return mfw::WriteEnum(ctx, mfw::enums::kOffOn, 1);
    };
    // The same tokens, each through WriteBytes: a number in one write, a
    // keyword in two (its head, the keyword), a text in three (its head,
    // the text, its closing delimiter).
    auto reference = [&](mfw::FileRecord &f, mfw::ElementContext &) {
        Layout line;
        int failed = 0;
        auto put = [&](const std::string &text) {
            const std::string token = line.Next(text, static_cast<int64_t>(text.size()));
            failed |= mfw::WriteBytes(f, token.data(), token.size());
        };
        auto number = [&](int64_t v) { put(" " + std::to_string(v)); };
        for (const VdcPoint &p : points) {
            number(p.x.integer);
            number(p.y.integer);
        }
        for (int64_t v : {int64_t{points[9].x.integer}, int64_t{points[9].y.integer}, int64_t{255}, int64_t{8192},
                          int64_t{-1}, int64_t{1}, int64_t{2}, int64_t{3}, int64_t{-77}})
            number(v);
        for (size_t i = 0; i < cells.size(); ++i)
            if (i % 8 < 7) number(static_cast<uint8_t>(cells[i]));  // rows of 7 values in 8 bytes
        for (int i = 0; i < 13; ++i) number((static_cast<uint8_t>(bits[i / 8]) >> (7 - i % 8)) & 1);
        // "it's \"x\" ''": more apostrophes than quotes, so double quotes
        // delimit it, each doubled.
        const std::string doubled = "it's \"\"x\"\" ''";
        for (const std::string *text : {&doubled, &plain}) {
            const std::string head = line.Next(" \"", static_cast<int64_t>(text->size()) + 3);
            line.column += static_cast<int64_t>(text->size()) + 1;
            failed |= mfw::WriteBytes(f, head.data(), head.size());
            failed |= mfw::WriteBytes(f, text->data(), text->size());
            failed |= mfw::WriteBytes(f, "\"", 1);
        }
        const std::string head = line.Next(" ", 3);
        line.column += 2;
        failed |= mfw::WriteBytes(f, head.data(), head.size());
        failed |= mfw::WriteBytes(f, "ON", 2);
        return failed;
    };
    // Fills that put the buffer's end and its flush margin under every byte
    // of the element, and fills that leave it whole.
    for (size_t fill = mfw::kBufferUsed - 700; fill < static_cast<size_t>(mfw::kBufferUsed); ++fill) {
        const std::vector<std::string> got = WritesAfter(fill, writers);
        const std::vector<std::string> expected = WritesAfter(fill, reference);
        ASSERT_EQ(got, expected) << "fill " << fill;
    }
    for (size_t fill : {size_t{0}, size_t{1000}}) EXPECT_EQ(WritesAfter(fill, writers), WritesAfter(fill, reference));

    // While staging, the same bytes go to the staging buffer.
    std::string staged;
    Capture(3, [&] {
        mfw::FileRecord &f = Active();
        mfw::FileRecord saved = f;
        std::vector<uint8_t> area(1 << 16);
        f.staging = 1;
        f.staging_start = f.staging_pos = area.data();
        f.staging_end = area.data() + area.size();
        mfw::ElementContext ctx = mfw::MakeContext(f, 0);
        EXPECT_EQ(mfw::BeginElement(ctx), 0);
        EXPECT_EQ(writers(f, ctx), 0);
        EXPECT_EQ(mfw::EndElement(ctx), 0);
        staged.assign(area.data(), f.staging_pos);
        EXPECT_EQ(f.buffer_pos, f.buffer_start);  // nothing reached the main buffer
        f.staging = saved.staging;
        f.staging_start = saved.staging_start;
        f.staging_pos = saved.staging_pos;
        f.staging_end = saved.staging_end;
    });
    std::string whole;
    for (const std::string &w : WritesAfter(0, reference)) whole += w;
    EXPECT_EQ(staged, whole);
#endif
}
