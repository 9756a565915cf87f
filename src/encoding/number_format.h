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

// The digit table: the digits of every number 0 to 9999, packed into a word
// (the first digit in the low byte), and how many there are. Every integer
// is formed from it four digits at a time, and a short integer token is one
// entry (see TokenRun): looked up, a token costs a load where forming its
// digits costs a chain of multiplications that the clear text's integer
// runs would wait on (twice the time of a polyline, measured).
struct DigitTable {
    uint32_t chars[10000];
    uint8_t count[10000];
    constexpr DigitTable() : chars{}, count{} {
        for (uint32_t v = 0; v < 10000; ++v) {
            uint32_t packed = 0, n = 0;
            const uint32_t decimal[4] = {v / 1000, v / 100 % 10, v / 10 % 10, v % 10};
            for (uint32_t d = v >= 1000 ? 0 : v >= 100 ? 1 : v >= 10 ? 2 : 3; d < 4; ++d)
                packed |= ('0' + decimal[d]) << (8 * n++);
            chars[v] = packed;
            count[v] = static_cast<uint8_t>(n);
        }
    }
};
extern const DigitTable kDigits;

// The digit counter: decimal digits of a magnitude, 1 to 10, from the
// table. Counted first, so that a number can be formed in place, right to
// left, straight into the output.
inline uint32_t DigitCount(uint32_t magnitude) {
    if (magnitude < 10000) return kDigits.count[magnitude];
    if (magnitude < 100000000) return 4 + kDigits.count[magnitude / 10000];
    return 8 + kDigits.count[magnitude / 100000000];
}

inline uint32_t Magnitude(int32_t value) {
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

// The digits of a magnitude below 10000 packed into a word, the first in
// the low byte, and how many there are: one entry of the table.
struct SmallDigits {
    uint32_t chars;
    uint32_t count;
};
MFW_INLINE SmallDigits SmallDigitsOf(uint32_t magnitude) {
    return SmallDigits{kDigits.chars[magnitude], kDigits.count[magnitude]};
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
