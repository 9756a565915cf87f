// Clear-text encoding of the typed parameter writers, checked as whole lines
// captured from a real stream.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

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
