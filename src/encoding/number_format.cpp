#include "encoding/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace mfw {

// Built at compile time, a table of the library's own: the digit table of
// the integer to_chars is a header template's, which would become a public
// symbol of the library.
constexpr DigitTable kDigits;

size_t FormatFixed(char *out, size_t size, double value, int32_t precision) {
    if (precision < 0) return 0;
    if (!std::isfinite(value)) {
        // Spelled out rather than left to to_chars, whose spelling of a
        // negative NaN is not the C runtime's everywhere.
        const char *text = std::isnan(value) ? (std::signbit(value) ? "-nan" : "nan")
                                             : (std::signbit(value) ? "-inf" : "inf");
        size_t n = std::strlen(text);
        if (n > size) return 0;
        std::memcpy(out, text, n);
        return n;
    }
    // to_chars is locale-independent and, like glibc's printf, rounds the
    // exact binary value correctly (ties to even).
    std::to_chars_result r = std::to_chars(out, out + size, value, std::chars_format::fixed, precision);
    return r.ec == std::errc() ? static_cast<size_t>(r.ptr - out) : 0;
}

size_t FormatReal(char *out, double value, int32_t digits) {
    if (digits < 0) digits = 6;
    // Beyond the exact digits only zeros follow, which the trimming would
    // take off again: one of them is kept so that the trim ends the same way.
    if (digits > kExactFractionDigits + 1) digits = kExactFractionDigits + 1;
    size_t n = FormatFixed(out, kRealTextMax, value, digits);
    // Only a finite value with fraction digits has a point to trim after.
    if (digits == 0 || !std::isfinite(value)) return n;
    while (n > 2 && out[n - 1] == '0' && out[n - 2] == '0') --n;
    return n;
}

}  // namespace mfw
