// Binary encoding of the typed parameter writers, checked as whole elements
// captured from a real stream.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "encoding/framing.h"
#include "encoding/writers.h"
#include "frame/frame.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

// The table slot is dereferenced without a check, so a file must be open and active at the time of
// the call. OneElement meets this by calling it inside Capture's callback.
mfw::FileRecord &Active() { return *mfw::g_state.handle_table[mfw::g_state.active_handle]; }

// Header of element 0 ("LINE", class 4, id 1) with `declared` parameter bytes.
std::string LineHeader(int32_t declared) {
    // The first 16-bit word packs the class in 4 bits, the id in 7 and the length in 5: class 4
    // and id 1 give 0x4020, so 23 bytes make 40 37.
    std::string h;
    if (declared <= 30) {
        h += static_cast<char>(0x40);
        h += static_cast<char>(0x20 | declared);
    } else {
        // A length field of 31 announces a separate 16-bit length word, which is why the short
        // form ends at 30. 300 bytes give 40 3F 01 2C. The top bit of that word marks a further
        // partition, so this helper suits single-partition elements only; tests that split an
        // element spell out their headers.
        h += "\x40\x3F";
        h += static_cast<char>(declared >> 8);
        h += static_cast<char>(declared & 0xFF);
    }
    return h;
}

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    // The sequence starts 03 0A 11 and repeats every 251 bytes. As 32704 is not a multiple of 251,
    // the data after a partition boundary is out of step with the data before it, so a dropped or
    // repeated partition shows up in the comparison.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) % 251);
    return s;
}

// One binary metafile holding one element 0 of `declared` bytes whose
// parameters `body(file, ctx)` writes; `result` gets the body's result and
// g_error the last-error code it left. EndElement runs only when the body
// succeeded.
int32_t g_error = MFW_NO_ERROR;

template <class Body>
std::string OneElement(int32_t declared, int &result, Body &&body) {
    // The captured bytes start at the element's own header, so the expected strings hold nothing
    // before it.
    return Capture(2, [&] {
        mfw::FileRecord &f = Active();
        mfw::ElementContext ctx = mfw::MakeContext(f, 0, declared);
        // Inside the lambda a failed ASSERT leaves just the lambda. The body is then skipped and
        // result keeps the caller's earlier value, which is why callers start it at -1.
        ASSERT_EQ(mfw::BeginElement(ctx), 0);
        result = body(f, ctx);
        // Saved before EndElement and the end of the capture, as later library calls could replace
        // the code the body left.
        g_error = mfw::g_state.last_error;
        if (result == 0) {
            EXPECT_EQ(mfw::EndElement(ctx), 0);
        }
    });
}

class BinaryWritersTest : public LibraryTest {};

TEST_F(BinaryWritersTest, IntegersTakeTheLowBytesOfTheirKindBigEndian) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    using P = int32_t mfw::FileRecord::*;
    struct Case {
        int32_t kind;
        P precision;  // null: the kind has a fixed width
        int32_t code;
        int32_t value;
        const char *bytes;
    } cases[] = {
        {0, nullptr, 0, 300, "2C"},
        {0, nullptr, 0, 255, "FF"},
        {4, nullptr, 0, -1, "FF"},
        {4, nullptr, 0, -128, "80"},
        {1, nullptr, 0, 1000, "03 E8"},
        {1, nullptr, 0, 70000, "11 70"},
        {5, nullptr, 0, -2, "FF FE"},
        {11, nullptr, 0, 1, "00 01"},
        {2, nullptr, 0, 70000, "01 11 70"},
        {6, nullptr, 0, -2, "FF FF FE"},
        {6, nullptr, 0, -1, "FF FF FF"},
        {3, nullptr, 0, 1, "00 00 00 01"},
        {3, nullptr, 0, -1, "FF FF FF FF"},
        {7, nullptr, 0, std::numeric_limits<int32_t>::min(), "80 00 00 00"},
        {7, nullptr, 0, std::numeric_limits<int32_t>::max(), "7F FF FF FF"},
        {8, &mfw::FileRecord::colour_precision, 0, 255, "FF"},
        {8, &mfw::FileRecord::colour_precision, 3, 255, "00 00 00 FF"},
        {9, &mfw::FileRecord::colour_index_precision, 1, 300, "01 2C"},
        {10, &mfw::FileRecord::index_precision, 2, 70000, "01 11 70"},
        {12, &mfw::FileRecord::integer_precision, 3, -2, "FF FF FF FE"},
        {12, &mfw::FileRecord::integer_precision, 0, 300, "2C"},
        {13, &mfw::FileRecord::vdc_integer_precision, 2, -2, "FF FF FE"},
        {13, &mfw::FileRecord::vdc_integer_precision, 1, 70000, "11 70"},
    };
    for (const Case &c : cases) {
        std::string value = Unhex(c.bytes);
        int32_t n = static_cast<int32_t>(value.size());
        int result = -1;
        std::string out = OneElement(n, result, [&](mfw::FileRecord &f, mfw::ElementContext &ctx) {
            if (c.precision) f.*c.precision = c.code;
            EXPECT_EQ(mfw::IntSize(f, c.kind), n);
            int r = mfw::WriteInt(ctx, c.kind, c.value);
            EXPECT_EQ(ctx.accounted, n);
            EXPECT_EQ(ctx.partition_left, 0);
            return r;
        });
        EXPECT_EQ(result, 0);
        std::string pad = n & 1 ? std::string(1, '\0') : std::string();
        EXPECT_EQ(Hex(out), Hex(LineHeader(n) + value + pad)) << "kind " << c.kind << " value " << c.value;
    }
}

TEST_F(BinaryWritersTest, SizesAnswerZeroWithTheirCodeForBadKindsAndCodes) {
    MemStream s;
    int h = MFW_CreateRemoteCgmFile(s.file(), 2);
    ASSERT_GE(h, 0);
    mfw::FileRecord &f = *mfw::g_state.handle_table[h];
    struct Case { int32_t kind; int32_t code; int32_t size; int32_t error; } ints[] = {
        {0, 0, 1, MFW_NO_ERROR}, {11, 0, 2, MFW_NO_ERROR}, {13, 3, 4, MFW_NO_ERROR},
        {-1, 0, 0, MFW_ERR_VALUE_KIND}, {15, 0, 0, MFW_ERR_VALUE_KIND}, {14, 0, 2, MFW_NO_ERROR},
        {13, 4, 0, MFW_ERR_VALUE_KIND}, {13, -1, 0, MFW_ERR_VALUE_KIND},
    };
    for (const Case &c : ints) {
        f.vdc_integer_precision = c.code;
        mfw::ClearError();
        EXPECT_EQ(mfw::IntSize(f, c.kind), c.size) << c.kind << "/" << c.code;
        EXPECT_EQ(mfw::g_state.last_error, c.error) << c.kind << "/" << c.code;
    }
    Case reals[] = {
        {0, 0, 4, MFW_NO_ERROR}, {1, 0, 8, MFW_NO_ERROR}, {2, 0, 4, MFW_NO_ERROR}, {3, 0, 8, MFW_NO_ERROR},
        {4, 1, 8, MFW_NO_ERROR}, {4, 2, 4, MFW_NO_ERROR}, {4, 4, 0, MFW_ERR_REAL_FORM},
        {6, 0, 0, MFW_ERR_REAL_FORM}, {-1, 0, 0, MFW_ERR_REAL_FORM},
    };
    for (const Case &c : reals) {
        f.real_precision = c.code;
        mfw::ClearError();
        EXPECT_EQ(mfw::RealSize(f, c.kind), c.size) << c.kind << "/" << c.code;
        EXPECT_EQ(mfw::g_state.last_error, c.error) << c.kind << "/" << c.code;
    }
    EXPECT_EQ(MFW_CloseCgmFile(h), 0);
}

TEST_F(BinaryWritersTest, BadKindsWriteNothing) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    struct Case { bool real; int32_t kind; int32_t error; } cases[] = {
        {false, 15, MFW_ERR_VALUE_KIND}, {false, -3, MFW_ERR_VALUE_KIND}, {false, 12, MFW_ERR_VALUE_KIND},
        {true, 7, MFW_ERR_REAL_FORM}, {true, 4, MFW_ERR_REAL_FORM},
    };
    for (const Case &c : cases) {
        int result = -1;
        std::string out = OneElement(8, result, [&](mfw::FileRecord &f, mfw::ElementContext &ctx) {
            f.integer_precision = 5;
            f.real_precision = 9;
            return c.real ? mfw::WriteReal(ctx, c.kind, 1.0) : mfw::WriteInt(ctx, c.kind, 1);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(g_error, c.error) << c.kind;
        EXPECT_EQ(Hex(out), "40 28") << c.kind;
    }
}

TEST_F(BinaryWritersTest, RealsInEachForm) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { int32_t kind; int32_t file_code; double value; const char *bytes; } cases[] = {
        {0, 0, 0.0, "00 00 00 00"},
        {0, 0, -0.5, "FF FF 80 00"},
        {0, 0, -1.25, "FF FE C0 00"},
        {0, 0, 2.5, "00 02 80 00"},
        {0, 0, 1.5, "00 01 80 00"},
        {0, 0, 32767.75, "7F FF C0 00"},
        {0, 0, -32768.0, "80 00 00 00"},
        {0, 0, 32768.0 - 1.0 / 65536, "7F FF FF FF"},  // the largest 16 + 16 holds
        {1, 0, 1.5, "00 00 00 01 80 00 00 00"},
        {1, 0, -0.5, "FF FF FF FF 80 00 00 00"},
        {1, 0, -1.25, "FF FF FF FE C0 00 00 00"},
        {1, 0, 0.0, "00 00 00 00 00 00 00 00"},
        {1, 0, -2147483648.0, "80 00 00 00 00 00 00 00"},
        {1, 0, 2147483647.75, "7F FF FF FF C0 00 00 00"},
        {1, 0, 40000.0, "00 00 9C 40 00 00 00 00"},
        {2, 0, 1.0, "3F 80 00 00"},
        {2, 0, 0.1, "3D CC CC CD"},
        {2, 0, -2.0, "C0 00 00 00"},
        {2, 0, 1e300, "7F 80 00 00"},  // past the single range: infinity
        {2, 0, -1e300, "FF 80 00 00"},
        {2, 0, 1e-50, "00 00 00 00"},
        // The IEEE forms have NaN and the infinities.
        {2, 0, nan, "7F C0 00 00"},
        {2, 0, -inf, "FF 80 00 00"},
        {3, 0, inf, "7F F0 00 00 00 00 00 00"},
        {3, 0, 1.0, "3F F0 00 00 00 00 00 00"},
        {3, 0, -2.0, "C0 00 00 00 00 00 00 00"},
        {3, 0, 0.1, "3F B9 99 99 99 99 99 9A"},
        // Kinds 4 and 5 follow the file's real and VDC real precision.
        {4, 0, -0.5, "FF FF 80 00"},
        {4, 3, 1.0, "3F F0 00 00 00 00 00 00"},
        {5, 1, 1.5, "00 00 00 01 80 00 00 00"},
        {5, 2, 1.0, "3F 80 00 00"},
    };
    for (const Case &c : cases) {
        std::string value = Unhex(c.bytes);
        int32_t n = static_cast<int32_t>(value.size());
        int result = -1;
        std::string out = OneElement(n, result, [&](mfw::FileRecord &f, mfw::ElementContext &ctx) {
            f.real_precision = c.file_code;
            f.vdc_real_precision = c.file_code;
            EXPECT_EQ(mfw::RealSize(f, c.kind), n);
            return mfw::WriteReal(ctx, c.kind, c.value);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Hex(out), Hex(LineHeader(n) + value)) << "kind " << c.kind << " value " << c.value;
    }
}

// A fixed-point form holds only finite values whose whole part fits its
// signed half; anything else would wrap to another number. Refused with
// MFW_ERR_FORMAT_REAL, nothing of the value written.
TEST_F(BinaryWritersTest, RealsAFixedFormCannotHoldAreRefused) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { int32_t kind; int32_t file_code; double value; } cases[] = {
        {0, 0, 32768.0}, {0, 0, -32768.0 - 1.0 / 65536}, {0, 0, 40000.0}, {0, 0, -40000.5},
        {0, 0, 1e300}, {0, 0, nan}, {0, 0, inf}, {0, 0, -inf},
        {1, 0, 2147483648.0}, {1, 0, -2147483649.0}, {1, 0, 1e300}, {1, 0, nan}, {1, 0, -inf},
        {4, 0, 1e6}, {4, 1, nan}, {5, 0, -1e6}, {5, 1, inf},
    };
    for (const Case &c : cases) {
        int result = -1;
        std::string out = OneElement(8, result, [&](mfw::FileRecord &f, mfw::ElementContext &ctx) {
            f.real_precision = c.file_code;
            f.vdc_real_precision = c.file_code;
            EXPECT_EQ(mfw::CheckReal(f, c.kind, c.value), 1);
            return mfw::WriteReal(ctx, c.kind, c.value);
        });
        EXPECT_EQ(result, 1) << c.kind << " " << c.value;
        EXPECT_EQ(g_error, MFW_ERR_FORMAT_REAL);
        EXPECT_EQ(Hex(out), "40 28") << "kind " << c.kind << " value " << c.value;
    }
}

TEST_F(BinaryWritersTest, VdcPointColourAndEnumFollowTheFile) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    int result = -1;
    std::string out = OneElement(23, result, [&](mfw::FileRecord &f, mfw::ElementContext &ctx) {
        VdcPoint p{};
        p.x.integer = 10;
        p.y.integer = -1;
        if (mfw::WritePoint(ctx, p)) return 1;                       // 00 0A FF FF
        if (mfw::WriteColour(ctx, 0, 3, 3, 0, 0)) return 1;          // 03
        if (mfw::WriteColour(ctx, 1, 255, 255, 128, 0)) return 1;    // FF 80 00
        if (mfw::WriteEnum(ctx, mfw::EnumList{nullptr, 0}, 1)) return 1;  // 00 01
        f.vdc_type = 1;
        f.vdc_real_precision = 2;
        VdcValue v{};
        v.real = 1.0;
        if (mfw::WriteVdc(ctx, v)) return 1;                          // 3F 80 00 00
        f.vdc_real_precision = 3;
        v.real = -2.0;
        if (mfw::WriteVdc(ctx, v)) return 1;                          // C0 00 ...
        f.vdc_type = 0;
        f.vdc_integer_precision = 0;
        v.integer = 300;
        return mfw::WriteVdc(ctx, v);                                 // 2C
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Hex(out), "40 37 00 0A FF FF 03 FF 80 00 00 01 3F 80 00 00 C0 00 00 00 00 00 00 00 2C 00");
}

TEST_F(BinaryWritersTest, StringsTakeShortOrLongPrefixAndAreCutAt32704) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    struct Case { int32_t n; const char *prefix; int32_t written; } cases[] = {
        {0, "00", 0},
        {3, "03", 3},
        {254, "FE", 254},
        {255, "FF 00 FF", 255},
        {300, "FF 01 2C", 300},
        {32704, "FF 7F C0", 32704},
        {32705, "FF 7F C0", 32704},
        {40000, "FF 7F C0", 32704},
    };
    for (const Case &c : cases) {
        std::string text = c.n == 3 ? std::string("ABC") : Pattern(static_cast<size_t>(c.n));
        CgmString s{c.n, text.data()};
        int32_t declared = static_cast<int32_t>(mfw::params::StringBytes(c.n));
        int result = -1;
        std::string out = OneElement(declared, result, [&](mfw::FileRecord &, mfw::ElementContext &ctx) {
            return mfw::WriteString(ctx, s);
        });
        EXPECT_EQ(result, 0) << c.n;
        EXPECT_EQ(s.length, c.written) << c.n;
        std::string prefix = Unhex(c.prefix);
        EXPECT_EQ(declared, static_cast<int32_t>(prefix.size()) + c.written) << c.n;
        std::string pad = declared & 1 ? std::string(1, '\0') : std::string();
        std::string expected = LineHeader(declared) + prefix + text.substr(0, static_cast<size_t>(c.written)) + pad;
        EXPECT_EQ(out.size(), expected.size()) << c.n;
        EXPECT_TRUE(out == expected) << c.n << ": " << Hex(out.substr(0, 16));
    }
}

TEST_F(BinaryWritersTest, BadStringsWriteNothing) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    std::string text = "abc";
    CgmString cases[] = {{-1, text.data()}, {std::numeric_limits<int32_t>::min(), text.data()}, {3, nullptr}};
    for (CgmString &s : cases) {
        int result = -1;
        std::string out = OneElement(4, result, [&](mfw::FileRecord &, mfw::ElementContext &ctx) {
            return mfw::WriteString(ctx, s);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(g_error, MFW_ERR_COUNT);
        EXPECT_EQ(Hex(out), "40 24") << s.length;
    }
}

TEST_F(BinaryWritersTest, ValuesMeetingAPartitionEnd) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    // One byte left: the 2-byte value fails and leaves nothing.
    int result = -1;
    std::string out = OneElement(3, result, [&](mfw::FileRecord &, mfw::ElementContext &ctx) {
        if (mfw::WriteInt(ctx, 1, 5)) return 1;
        return mfw::WriteInt(ctx, 1, 6);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_error, MFW_ERR_LAYOUT);
    EXPECT_EQ(Hex(out), "40 23 00 05");

    // Nothing left and no further partition: 3009 for every writer.
    for (int which = 0; which < 4; ++which) {
        out = OneElement(0, result, [&](mfw::FileRecord &, mfw::ElementContext &ctx) {
            static const uint8_t cell = 1;
            CgmString s{0, ""};
            switch (which) {
                case 0: return mfw::WriteInt(ctx, 0, 1);
                case 1: return mfw::WriteReal(ctx, 3, 1.0);
                case 2: return mfw::WriteString(ctx, s);
                default: return mfw::WriteCellData(ctx, &cell, 1, 1, 1, 0);
            }
        });
        EXPECT_EQ(result, 1) << which;
        EXPECT_EQ(g_error, MFW_ERR_LAYOUT) << which;
        EXPECT_EQ(Hex(out), "40 20") << which;
    }

    // Nothing left and a further partition declared: its header comes first.
    const std::string cells = Pattern(32704);
    out = OneElement(32770, result, [&](mfw::FileRecord &, mfw::ElementContext &ctx) {
        if (mfw::WriteCellData(ctx, reinterpret_cast<const uint8_t *>(cells.data()), 32704, 1, 1, 0)) return 1;
        EXPECT_EQ(ctx.partition_left, 0);
        if (mfw::WriteInt(ctx, 1, 0x1234)) return 1;
        EXPECT_EQ(ctx.partition_left, 64);
        EXPECT_EQ(ctx.accounted, 32706);
        for (int i = 0; i < 16; ++i)
            if (mfw::WriteInt(ctx, 7, i)) return 1;
        return 0;
    });
    EXPECT_EQ(result, 0);
    std::string expected = Unhex("40 3F FF C0") + cells + Unhex("00 42 12 34");
    for (int i = 0; i < 16; ++i) expected += Unhex("00 00 00") + static_cast<char>(i);
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected) << Hex(out.substr(32706));
}

TEST_F(BinaryWritersTest, StringTextIsCutOnceAroundAPartitionHeader) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    const std::string cells = Pattern(32700);
    const std::string text = Pattern(300).substr(0, 299) + "Z";
    CgmString s{300, text.data()};
    int result = -1;
    std::string out = OneElement(32700 + 303, result, [&](mfw::FileRecord &, mfw::ElementContext &ctx) {
        if (mfw::WriteCellData(ctx, reinterpret_cast<const uint8_t *>(cells.data()), 32700, 1, 1, 0)) return 1;
        return mfw::WriteString(ctx, s);
    });
    EXPECT_EQ(result, 0);
    // FF 01 2C fills the partition up to one byte; the other 299 follow the
    // partition header 01 2B, and the odd last partition is padded.
    std::string expected = Unhex("40 3F FF C0") + cells + Unhex("FF 01 2C") + text.substr(0, 1) + Unhex("01 2B") +
                           text.substr(1) + std::string(1, '\0');
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected) << Hex(out.substr(32700));

    // A declared length short of the text: the rest does not fit the next
    // partition and is not written.
    out = OneElement(32700 + 303 - 10, result, [&](mfw::FileRecord &, mfw::ElementContext &ctx) {
        if (mfw::WriteCellData(ctx, reinterpret_cast<const uint8_t *>(cells.data()), 32700, 1, 1, 0)) return 1;
        return mfw::WriteString(ctx, s);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_error, MFW_ERR_LAYOUT);
    expected = Unhex("40 3F FF C0") + cells + Unhex("FF 01 2C") + text.substr(0, 1) + Unhex("01 21");
    EXPECT_TRUE(out == expected) << Hex(out.substr(32700));
}

TEST_F(BinaryWritersTest, CellDataIsCutAtEveryPartitionBoundary) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    const std::string cells = Pattern(70000);
    int result = -1;
    std::string out = OneElement(70000, result, [&](mfw::FileRecord &, mfw::ElementContext &ctx) {
        return mfw::WriteCellData(ctx, reinterpret_cast<const uint8_t *>(cells.data()), 70000, 1, 1, 0);
    });
    EXPECT_EQ(result, 0);
    std::string expected = Unhex("40 3F FF C0") + cells.substr(0, 32704) + Unhex("FF C0") +
                           cells.substr(32704, 32704) + Unhex("11 F0") + cells.substr(65408);
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);

    // No bytes: nothing at all, not even the header of a due partition, and
    // the clear-text arguments are not consulted.
    out = OneElement(32770, result, [&](mfw::FileRecord &, mfw::ElementContext &ctx) {
        if (mfw::WriteCellData(ctx, reinterpret_cast<const uint8_t *>(cells.data()), 32704, 1, 1, 0)) return 1;
        if (mfw::WriteCellData(ctx, nullptr, 0, 0, 0, 0)) return 1;
        EXPECT_EQ(ctx.accounted, 32704);
        return mfw::WriteCellData(ctx, reinterpret_cast<const uint8_t *>(cells.data()), 66, 7, -5, 99);
    });
    EXPECT_EQ(result, 0);
    expected = Unhex("40 3F FF C0") + cells.substr(0, 32704) + Unhex("00 42") + cells.substr(0, 66);
    EXPECT_TRUE(out == expected) << Hex(out.substr(32700));

    out = OneElement(2, result, [&](mfw::FileRecord &, mfw::ElementContext &ctx) {
        return mfw::WriteCellData(ctx, nullptr, 2, 1, 2, 0);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_error, MFW_ERR_COUNT);
    EXPECT_EQ(Hex(out), "40 22");
}

TEST_F(BinaryWritersTest, DirectColourStopsAtAFailingRed) {
    WritesMalformed("typed values and headers written outside any element's shape: fragments of no metafile");
    int result = -1;
    std::string out = OneElement(6, result, [&](mfw::FileRecord &f, mfw::ElementContext &ctx) {
        f.colour_precision = 1;
        // A full staging buffer refuses the red component's two bytes.
        f.staging = 1;
        uint8_t *saved = f.staging_pos;
        f.staging_pos = f.staging_end;
        int r = mfw::WriteColour(ctx, 1, 1, 1, 2, 3);
        f.staging_pos = saved;
        f.staging = 0;
        EXPECT_EQ(ctx.accounted, 2);  // green and blue were never attempted
        EXPECT_EQ(ctx.partition_left, 4);
        return r;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_error, MFW_ERR_STAGING_FULL);
    EXPECT_EQ(Hex(out), "40 26");
}

}  // namespace
