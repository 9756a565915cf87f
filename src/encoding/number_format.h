// Clear-text numbers, byte for byte what the C runtime's "%ld" and "%.*lf"
// print in the C locale, whatever locale the process has set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/compiler.h"

namespace mfw {

inline constexpr size_t kIntegerTextMax = 11;  // "-2147483648"

// The exact binary value of a double has at most 1074 fraction digits, so
// every digit after that one is 0 and no precision needs more than one more.
inline constexpr int32_t kExactFractionDigits = 1074;
// Sign, the 309 integer digits of the largest double, point, fraction.
inline constexpr size_t FixedTextMax(int32_t precision) { return 1 + 309 + 1 + static_cast<size_t>(precision); }
inline constexpr size_t kRealTextMax = FixedTextMax(kExactFractionDigits + 1);

// The digit table: "00" to "99", every integer is formed from it two digits
// at a time.
extern const char kDigitPairs[201];

// The digit counter: decimal digits of a magnitude, 1 to 10. Counted first,
// so that a number can be formed in place, right to left, straight into the
// output.
inline uint32_t DigitCount(uint32_t magnitude) {
    static constexpr uint32_t kPowersOfTen[10] = {1,      10,      100,      1000,      10000,
                                                  100000, 1000000, 10000000, 100000000, 1000000000};
    // Setting the low bit changes no count (powers of ten past 1 are even)
    // and keeps 0 away from the bit scan.
    const uint32_t m = magnitude | 1;
    // 1233 / 4096 is just above log10(2): the count is the guess or one more.
    const uint32_t guess = BitWidth(m) * 1233 >> 12;
    return guess + 1 - (m < kPowersOfTen[guess]);
}

inline uint32_t Magnitude(int32_t value) {
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

// The two digits of `pair` (0..99) from the table, the first in the low byte.
MFW_INLINE uint32_t DigitPair(uint32_t pair) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(kDigitPairs) + 2 * pair;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8;
}

// The digits of a magnitude below 10000 packed into a word, the first in
// the low byte, and how many there are: what a short integer token is made
// of (see TokenRun).
struct SmallDigits {
    uint32_t chars;
    uint32_t count;
};
MFW_INLINE SmallDigits SmallDigitsOf(uint32_t magnitude) {
    const uint32_t high = magnitude / 100;
    const uint32_t four = DigitPair(high) | DigitPair(magnitude - 100 * high) << 16;
    const uint32_t count = DigitCount(magnitude);
    return SmallDigits{four >> (32 - 8 * count), count};
}

// Text length of "%ld" of `value`: 1 to 11.
inline size_t IntegerLength(int32_t value) { return DigitCount(Magnitude(value)) + (value < 0); }

// "%ld" of `value` into out[0 .. length), `length` being IntegerLength(value).
inline void PutInteger(char *out, int32_t value, size_t length) {
    uint32_t magnitude = Magnitude(value);
    char *p = out + length;
    while (magnitude >= 100) {
        uint32_t pair = magnitude % 100;
        magnitude /= 100;
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * pair, 2);
    }
    if (magnitude >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * magnitude, 2);
    } else {
        *--p = static_cast<char>('0' + magnitude);
    }
    if (value < 0) out[0] = '-';
}

// "%ld" of a 32-bit value into `out` (kIntegerTextMax bytes); returns the
// length, 1 to 11: every value has its text.
inline size_t FormatInteger(char *out, int32_t value) {
    size_t n = IntegerLength(value);
    PutInteger(out, value, n);
    return n;
}

// "%.*f" of `value` with `precision` (0 or more) digits into `out` of `size`
// bytes, not NUL-terminated; returns the length, 0 when it does not fit.
// NaN and infinities read "nan", "-nan", "inf", "-inf" as glibc prints them.
size_t FormatFixed(char *out, size_t size, double value, int32_t precision);

// The text of a clear-text real: "%.*f" with `digits` (negative means 6),
// then trailing zeros of the fraction cut down to one. `out` holds
// kRealTextMax bytes; returns the length, 0 if no text could be formed.
size_t FormatReal(char *out, double value, int32_t digits);

}  // namespace mfw
