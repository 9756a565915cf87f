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

// The digit table: the clear-text token of every integer from -9999 to
// 9999 packed into a word, the first character in the low byte: the blank,
// the sign when negative, the digits; its top byte holds the token's width
// (blank, sign and digits, 2 to 6). A short integer token is one load and
// one store (see TokenRun): looked up, a token costs a load where forming
// its digits costs a chain of multiplications that the clear text's integer
// runs would wait on (twice the time of a polyline, measured), and its
// sign, blank and width come with it. The digits of a magnitude below 10000
// are its entry past the blank; every integer is formed from them four
// digits at a time.
struct DigitTable {
    static constexpr int32_t kLimit = 10000;  // entries for -9999 .. 9999
    uint64_t tokens[2 * kLimit - 1];
    constexpr DigitTable() : tokens{} {
        for (int32_t v = 1 - kLimit; v < kLimit; ++v) {
            const uint32_t m = static_cast<uint32_t>(v < 0 ? -v : v);
            uint64_t packed = ' ';
            uint32_t n = 1;
            if (v < 0) packed |= uint64_t{'-'} << (8 * n++);
            const uint32_t decimal[4] = {m / 1000, m / 100 % 10, m / 10 % 10, m % 10};
            for (uint32_t d = m >= 1000 ? 0 : m >= 100 ? 1 : m >= 10 ? 2 : 3; d < 4; ++d)
                packed |= uint64_t{'0' + decimal[d]} << (8 * n++);
            tokens[v + kLimit - 1] = packed | uint64_t{n} << 56;
        }
    }
};
extern const DigitTable kDigits;

// The token of `value` (-9999 to 9999) from the digit table: its characters
// in the low bytes, its width in the top byte (SmallTokenWidth).
// Indexed from the entry of 0, so that the offset is part of the address.
MFW_INLINE uint64_t SmallToken(int32_t value) {
    const uint64_t *zero = kDigits.tokens + (DigitTable::kLimit - 1);
    return zero[value];
}
MFW_INLINE uint32_t SmallTokenWidth(uint64_t token) { return static_cast<uint32_t>(token >> 56); }

// The digit counter: decimal digits of a magnitude, 1 to 10, from the
// table. Counted first, so that a number can be formed in place, right to
// left, straight into the output.
inline uint32_t DigitCount(uint32_t magnitude) {
    if (magnitude < 10000) return SmallTokenWidth(SmallToken(static_cast<int32_t>(magnitude))) - 1;
    if (magnitude < 100000000) return 3 + SmallTokenWidth(SmallToken(static_cast<int32_t>(magnitude / 10000)));
    return 7 + SmallTokenWidth(SmallToken(static_cast<int32_t>(magnitude / 100000000)));
}

inline uint32_t Magnitude(int32_t value) {
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

// The digits of a magnitude below 10000 packed into a word, the first in
// the low byte, and how many there are: one entry of the table, past its
// blank.
struct SmallDigits {
    uint32_t chars;
    uint32_t count;
};
MFW_INLINE SmallDigits SmallDigitsOf(uint32_t magnitude) {
    const uint64_t token = SmallToken(static_cast<int32_t>(magnitude));
    return SmallDigits{static_cast<uint32_t>(token >> 8), SmallTokenWidth(token) - 1};
}

// Text length of "%ld" of `value`: 1 to 11.
inline size_t IntegerLength(int32_t value) { return DigitCount(Magnitude(value)) + (value < 0); }

// "%ld" of `value` into out[0 .. length), `length` being IntegerLength(value):
// right to left, four digits at a time, each group below the first with its
// leading zeros.
inline void PutInteger(char *out, int32_t value, size_t length) {
    uint32_t magnitude = Magnitude(value);
    char *p = out + length;
    while (magnitude >= 10000) {
        const uint32_t rest = magnitude / 10000;
        const SmallDigits group = SmallDigitsOf(magnitude - 10000 * rest);
        // The group's digits behind its leading zeros, in one word.
        const uint32_t pad = 8 * (4 - group.count);
        const uint32_t four = group.chars << pad | (0x30303030u & ((1u << pad) - 1));
        p -= 4;
        for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(four >> (8 * i));
        magnitude = rest;
    }
    const SmallDigits first = SmallDigitsOf(magnitude);
    p -= first.count;
    for (uint32_t i = 0; i < first.count; ++i) p[i] = static_cast<char>(first.chars >> (8 * i));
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
