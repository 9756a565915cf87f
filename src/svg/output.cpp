// The renderer's output: the buffer, numbers, escaping, character sets and
// base64.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "svg/svg.h"

namespace mfr::svg {

void Out::Flush() {
    if (used_ && !failed_) {
        if (!write_(buffer_, used_, user_)) failed_ = true;
        else written_ += used_;
    }
    used_ = 0;
}

void Out::Raw(std::string_view s) {
    if (capture_) {
        capture_->append(s);
        return;
    }
    while (!s.empty()) {
        if (used_ == sizeof buffer_) Flush();
        const size_t n = std::min(s.size(), sizeof buffer_ - used_);
        std::memcpy(buffer_ + used_, s.data(), n);
        used_ += n;
        s.remove_prefix(n);
    }
}

void Out::Int(int64_t v) {
    char digits[24];
    int n = 0;
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) Ch('-');
    while (n) Ch(digits[--n]);
}

void Out::Num(double v) { Num(v, decimals); }

void Out::Num(double v, int places) {
    static constexpr double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (places < 0) places = 0;
    if (places > 9) places = 9;
    if (!std::isfinite(v)) {
        Ch('0');
        return;
    }
    const double scaled = v * kScale[places];
    if (std::fabs(scaled) >= 9e15) {
        char text[40];
        std::snprintf(text, sizeof text, "%.9g", v);
        Raw(text);
        return;
    }
    int64_t whole = static_cast<int64_t>(std::llround(scaled));
    if (whole == 0) {
        Ch('0');
        return;
    }
    if (whole < 0) {
        Ch('-');
        whole = -whole;
    }
    const int64_t unit = static_cast<int64_t>(kScale[places]);
    Int(whole / unit);
    int64_t fraction = whole % unit;
    if (!fraction) return;
    int digits = places;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    char text[12];
    for (int k = digits - 1; k >= 0; --k) {
        text[k] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    Ch('.');
    Raw(std::string_view(text, static_cast<size_t>(digits)));
}

void Out::Esc(std::string_view s) {
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char *with = nullptr;
        switch (s[i]) {
            case '&': with = "&amp;"; break;
            case '<': with = "&lt;"; break;
            case '>': with = "&gt;"; break;
            case '"': with = "&quot;"; break;
            case '\'': with = "&#39;"; break;
            default: continue;
        }
        Raw(s.substr(start, i - start));
        Raw(with);
        start = i + 1;
    }
    Raw(s.substr(start));
}

void Out::Attr(std::string_view name, std::string_view utf8) {
    Ch(' ');
    Raw(name);
    Raw("=\"");
    Esc(utf8);
    Ch('"');
}

void Out::Element(std::string_view tag, std::string_view utf8) {
    Ch('<');
    Raw(tag);
    Ch('>');
    Esc(utf8);
    Raw("</");
    Raw(tag);
    Raw(">\n");
}

void Out::Hex(uint32_t rgb) {
    static const char kDigits[] = "0123456789abcdef";
    char text[7] = {'#'};
    for (int k = 0; k < 6; ++k) text[1 + k] = kDigits[(rgb >> (20 - 4 * k)) & 15];
    Raw(std::string_view(text, 7));
}

namespace {
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

void Out::Base64(const uint8_t *bytes, size_t n) {
    size_t i = 0;
    while (b64_used_ && b64_used_ < 3 && i < n) b64_[b64_used_++] = bytes[i++];
    if (b64_used_ == 3) {
        const char group[4] = {kBase64[b64_[0] >> 2], kBase64[(b64_[0] & 3) << 4 | b64_[1] >> 4],
                               kBase64[(b64_[1] & 15) << 2 | b64_[2] >> 6], kBase64[b64_[2] & 63]};
        Raw(std::string_view(group, 4));
        b64_used_ = 0;
    }
    char text[256];
    size_t t = 0;
    for (; i + 3 <= n; i += 3) {
        const uint8_t *p = bytes + i;
        text[t++] = kBase64[p[0] >> 2];
        text[t++] = kBase64[(p[0] & 3) << 4 | p[1] >> 4];
        text[t++] = kBase64[(p[1] & 15) << 2 | p[2] >> 6];
        text[t++] = kBase64[p[2] & 63];
        if (t == sizeof text) {
            Raw(std::string_view(text, t));
            t = 0;
        }
    }
    Raw(std::string_view(text, t));
    while (i < n) b64_[b64_used_++] = bytes[i++];
}

void Out::Base64End() {
    if (!b64_used_) return;
    const uint8_t a = b64_[0], b = b64_used_ > 1 ? b64_[1] : 0;
    const char group[4] = {kBase64[a >> 2], kBase64[(a & 3) << 4 | b >> 4],
                           b64_used_ > 1 ? kBase64[(b & 15) << 2] : '=', '='};
    Raw(std::string_view(group, 4));
    b64_used_ = 0;
}

void AppendCodePoint(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

// Windows-1252's graphics in 0x80..0x9F (0: none there).
constexpr uint16_t kWindows1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// What XML 1.0 can hold, shown: C0 controls and DEL as their pictures,
// what no XML document may contain as U+FFFD.
void AppendShown(std::string &out, uint32_t cp) {
    if (cp < 0x20) cp = 0x2400 + cp;
    else if (cp == 0x7F) cp = 0x2421;
    else if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF || cp > 0x10FFFF) cp = 0xFFFD;
    AppendCodePoint(out, cp);
}

}  // namespace

uint32_t NextCodePoint(std::string_view s, size_t &i) {
    const uint8_t c = static_cast<uint8_t>(s[i++]);
    if (c < 0x80) return c;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = c & (0x3F >> more);
    for (; more > 0 && i < s.size(); --more) cp = cp << 6 | (static_cast<uint8_t>(s[i++]) & 0x3F);
    return cp;
}

void AppendUtf8(std::string &out, const char *bytes, size_t n, Charset charset) {
    const auto *p = reinterpret_cast<const uint8_t *>(bytes);
    if (charset == Charset::kUtf16) {
        for (size_t i = 0; i + 1 < n; i += 2) {
            uint32_t cp = static_cast<uint32_t>(p[i]) << 8 | p[i + 1];
            if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < n) {
                const uint32_t low = static_cast<uint32_t>(p[i + 2]) << 8 | p[i + 3];
                if (low >= 0xDC00 && low < 0xE000) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            AppendShown(out, cp);
        }
        if (n % 2) AppendShown(out, 0xFFFD);
        return;
    }
    for (size_t i = 0; i < n;) {
        const uint8_t c = p[i];
        if (c < 0x80 || charset == Charset::kLatin1) {
            ++i;
            uint32_t cp = c;
            if (c >= 0x80 && c < 0xA0) cp = kWindows1252[c - 0x80] ? kWindows1252[c - 0x80] : 0xFFFD;
            AppendShown(out, cp);
            continue;
        }
        // UTF-8: a whole, shortest sequence, else U+FFFD for its first byte.
        const int more = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? (c < 0xF0 ? 2 : -1) : c >= 0xC2 ? 1 : -1;
        uint32_t cp = 0xFFFD;
        size_t used = 1;
        if (more > 0 && i + static_cast<size_t>(more) < n) {
            uint32_t v = c & (0x3F >> more);
            bool ok = true;
            for (int k = 1; k <= more; ++k) {
                if ((p[i + static_cast<size_t>(k)] & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                v = v << 6 | (p[i + static_cast<size_t>(k)] & 0x3F);
            }
            static constexpr uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
            if (ok && v >= kLeast[more]) {
                cp = v;
                used = static_cast<size_t>(more) + 1;
            }
        }
        AppendShown(out, cp);
        i += used;
    }
}

std::string Printable(std::string_view s, size_t limit) {
    std::string out;
    for (unsigned char c : s) {
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace mfr::svg
