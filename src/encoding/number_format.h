// Clear-text numbers, byte for byte what the C runtime's "%ld" and "%.*lf"
// print in the C locale, whatever locale the process has set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mfw {

inline constexpr size_t kIntegerTextMax = 11;  // "-2147483648"

// The exact binary value of a double has at most 1074 fraction digits, so
// every digit after that one is 0 and no precision needs more than one more.
inline constexpr int32_t kExactFractionDigits = 1074;
// Sign, the 309 integer digits of the largest double, point, fraction.
inline constexpr size_t FixedTextMax(int32_t precision) { return 1 + 309 + 1 + static_cast<size_t>(precision); }
inline constexpr size_t kRealTextMax = FixedTextMax(kExactFractionDigits + 1);

// "%ld" of a 32-bit value into `out` (kIntegerTextMax bytes); returns the
// length, 1 to 11: every value has its text.
size_t FormatInteger(char *out, int32_t value);

// "%.*f" of `value` with `precision` (0 or more) digits into `out` of `size`
// bytes, not NUL-terminated; returns the length, 0 when it does not fit.
// NaN and infinities read "nan", "-nan", "inf", "-inf" as glibc prints them.
size_t FormatFixed(char *out, size_t size, double value, int32_t precision);

// The text of a clear-text real: "%.*f" with `digits` (negative means 6),
// then trailing zeros of the fraction cut down to one. `out` holds
// kRealTextMax bytes; returns the length, 0 if no text could be formed.
size_t FormatReal(char *out, double value, int32_t digits);

}  // namespace mfw
