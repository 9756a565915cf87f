// The clear-text number formatter against the C runtime's own printf, and
// its independence of the process locale.
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "encoding/framing.h"
#include "encoding/number_format.h"
#include "encoding/writers.h"
#include "frame/frame.h"
#include "support/support.h"

using namespace cgmtest;

// Values compared per run. Sanitizer builds run a fifth of them so that
// the suite stays quick there too.
#ifndef CGMW_NUMBER_DIFF_COUNT
#if defined(__SANITIZE_ADDRESS__)
#define CGMW_NUMBER_DIFF_COUNT 200000
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CGMW_NUMBER_DIFF_COUNT 200000
#endif
#endif
#endif
#ifndef CGMW_NUMBER_DIFF_COUNT
#define CGMW_NUMBER_DIFF_COUNT 1000000
#endif

namespace {

std::string Trimmed(std::string text) {
    if (text.find('.') == std::string::npos) return text;
    while (text.size() > 2 && text[text.size() - 1] == '0' && text[text.size() - 2] == '0') text.pop_back();
    return text;
}

double FromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// A value of one of the families the writer meets: any bit pattern (every
// magnitude, subnormals, NaN and infinities included), everyday decimals,
// binary and decimal halfway cases, and integers at the limits.
double NextValue(std::mt19937_64 &rng) {
    static const double kLimits[] = {
        0.0, -0.0, 1.0, -1.0, 2147483647.0, -2147483648.0, 4294967295.0, 9007199254740991.0,
        9007199254740993.0, 9223372036854775807.0, -9223372036854775808.0, 18446744073709551615.0,
        std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::epsilon(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
    };
    uint64_t r = rng();
    switch (r % 8) {
        case 0:
        case 1: return FromBits(rng());
        case 2: {  // small and subnormal magnitudes
            uint64_t bits = rng() & 0x801FFFFFFFFFFFFFull;
            return FromBits(bits | (rng() % 64) << 52);
        }
        case 3:
        case 4: {  // everyday magnitudes
            double mantissa = static_cast<double>(rng() >> 11) * 0x1p-53;
            int exponent = static_cast<int>(rng() % 31) - 12;
            return (r & 8 ? -1 : 1) * mantissa * std::pow(10.0, exponent);
        }
        case 5: {  // exact binary ties: n + k / 2^m
            int m = static_cast<int>(rng() % 8) + 1;
            double n = static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000);
            double k = static_cast<double>(rng() % (1u << m));
            return n + k / std::ldexp(1.0, m);
        }
        case 6: {  // decimal near-ties such as 2.675 and 0.125
            int places = static_cast<int>(rng() % 6) + 1;
            double scale = std::pow(10.0, places);
            double n = static_cast<double>(static_cast<int64_t>(rng() % 20000001) - 10000000);
            return (n * 10 + 5) / (scale * 10);
        }
        default: {
            double base = kLimits[rng() % (sizeof kLimits / sizeof kLimits[0])];
            return std::isfinite(base) && base != 0 ? std::nextafter(base, (r & 16) ? 0.0 : base * 2) : base;
        }
    }
}

TEST(NumberFormat, AgreesWithPrintfOnAMillionValues) {
    std::mt19937_64 rng(20260422);
    char fixed[mfw::kRealTextMax];
    char real[mfw::kRealTextMax];
    char theirs[mfw::kRealTextMax + 1];
    long mismatches = 0;
    for (long i = 0; i < CGMW_NUMBER_DIFF_COUNT; ++i) {
        double value = NextValue(rng);
        int digits = static_cast<int>(rng() % 21);
        int n = std::snprintf(theirs, sizeof theirs, "%.*f", digits, value);
        ASSERT_GT(n, 0);
        std::string expected(theirs, static_cast<size_t>(n));
#ifdef _WIN32
        // mingw-w64's printf drops a NaN's sign; the library writes it as glibc does.
        if (std::isnan(value) && std::signbit(value) && expected[0] != '-') expected.insert(0, "-");
#endif
        std::string mine_fixed(fixed, mfw::FormatFixed(fixed, sizeof fixed, value, digits));
        std::string mine_real(real, mfw::FormatReal(real, value, digits));
        if ((mine_fixed != expected || mine_real != Trimmed(expected)) && ++mismatches <= 10)
            ADD_FAILURE() << std::hexfloat << value << " digits " << digits << ": printf " << expected
                          << ", fixed " << mine_fixed << ", real " << mine_real;

        int32_t integer = static_cast<int32_t>(static_cast<uint32_t>(rng()));
        if (i % 1000 == 0) integer = i % 2000 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
        char text[mfw::kIntegerTextMax];
        size_t k = mfw::FormatInteger(text, integer);
        n = std::snprintf(theirs, sizeof theirs, "%ld", static_cast<long>(integer));
        if (std::string(text, k) != std::string(theirs, static_cast<size_t>(n)) && ++mismatches <= 10)
            ADD_FAILURE() << "integer " << integer << ": printf " << theirs << ", mine " << std::string(text, k);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(NumberFormat, IntegersOfEveryLengthMatchPrintf) {
    // Each side of every change in the digit count, both signs, and the ends.
    std::vector<int32_t> values = {0, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    for (int64_t bound = 10; bound <= 1000000000; bound *= 10)
        for (int64_t v : {bound - 1, bound, bound + 1}) {
            values.push_back(static_cast<int32_t>(v));
            values.push_back(static_cast<int32_t>(-v));
        }
    for (int32_t value : values) {
        char mine[mfw::kIntegerTextMax], theirs[16];
        size_t k = mfw::FormatInteger(mine, value);
        int n = std::snprintf(theirs, sizeof theirs, "%ld", static_cast<long>(value));
        EXPECT_EQ(std::string(mine, k), std::string(theirs, static_cast<size_t>(n)));
    }
}

TEST(NumberFormat, LongPrecisionsMatchPrintfAfterTrimming) {
    // Past 1074 fraction digits a double has only zeros left, so these are
    // formatted with 1075 and must still agree with printf's full text.
    const double values[] = {0.1, -1.0 / 3.0, 4.9e-324, 1e308, -1.7976931348623157e308, 2.5, 0.0, 123456.789};
    const int digits[] = {21, 60, 400, 1074, 1075, 1076, 2000, 20000};
    std::string buffer(40000, '\0');
    char mine[mfw::kRealTextMax];
    for (double v : values)
        for (int d : digits) {
            int n = std::snprintf(buffer.data(), buffer.size(), "%.*f", d, v);
            ASSERT_GT(n, 0);
            size_t t = mfw::FormatReal(mine, v, d);
            EXPECT_EQ(std::string(mine, t), Trimmed(buffer.substr(0, static_cast<size_t>(n)))) << v << " / " << d;
            if (d + 1 + 309 + 2 <= static_cast<int>(sizeof mine)) {
                size_t f = mfw::FormatFixed(mine, sizeof mine, v, d);
                EXPECT_EQ(std::string(mine, f), buffer.substr(0, static_cast<size_t>(n))) << v << " / " << d;
            }
        }
    // Too small an area is refused rather than overrun.
    EXPECT_EQ(mfw::FormatFixed(mine, 5, 123456.0, 0), 0u);
    EXPECT_EQ(mfw::FormatFixed(mine, 2, -std::numeric_limits<double>::quiet_NaN(), 0), 0u);
}

class NumberLocaleTest : public LibraryTest {};

TEST_F(NumberLocaleTest, OutputIgnoresTheProcessLocale) {
    WritesMalformed("precisions and record fields set on the metafile's record alone, or of widths the standard does not have");
    // A locale with a decimal comma when the machine has one; otherwise the
    // check still runs under whatever locale can be set.
    const char *candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8",
                                "de_DE", "C.UTF-8", ""};
    const char *chosen = nullptr;
    for (const char *name : candidates)
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    ASSERT_NE(chosen, nullptr);
    const bool comma = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    RecordProperty("locale", chosen);
    if (!comma) std::printf("note: no decimal-comma locale here; ran under \"%s\"\n", chosen);

    MemStream stream;
    int h = MFW_CreateRemoteCgmFile(stream.file(), 3);
    ASSERT_GE(h, 0);
    mfw::FileRecord &f = *mfw::g_state.handle_table[h];
    f.real_digits = 3;
    mfw::ElementContext ctx = mfw::MakeContext(f, 0);
    EXPECT_EQ(mfw::BeginElement(ctx), 0);
    EXPECT_EQ(mfw::WriteReal(ctx, mfw::kRealKind, -1234.5), 0);
    EXPECT_EQ(mfw::WriteInt(ctx, 12, -1234567), 0);
    EXPECT_EQ(mfw::EndElement(ctx), 0);
    EXPECT_EQ(MFW_CloseCgmFile(h), 0);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(stream.bytes(), "LINE -1234.50 -1234567;\n");
}

}  // namespace
