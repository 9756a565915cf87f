// The text faces: which standard face a font name stands for, its metrics
// (font_metrics.inc), the CSS family list that finds it in a browser, and
// the Symbol font's characters.
#include <cctype>
#include <string>

#include "svg/svg.h"

namespace mfr::svg {

namespace {

// sans, sans bold, sans italic, sans bold italic, then serif, then mono.
const Face kFaces[12] = {
#include "svg/font_metrics.inc"
};

std::string Lower(std::string_view s) {
    std::string out;
    for (char c : s) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

bool Has(const std::string &s, const char *word) { return s.find(word) != std::string::npos; }

}  // namespace

const Face &FaceOf(int family, bool bold, bool italic) {
    return kFaces[4 * (family < 0 || family > 2 ? 0 : family) + (bold ? 1 : 0) + (italic ? 2 : 0)];
}

void FaceFromName(std::string_view name, int &family, bool &bold, bool &italic) {
    const std::string s = Lower(name);
    family = Has(s, "courier") || Has(s, "mono") || Has(s, "typewriter") || Has(s, "fixed") ? 2
             : Has(s, "times") || Has(s, "roman") || Has(s, "symbol") || Has(s, "georgia") || Has(s, "garamond") ||
                     Has(s, "bookman") || Has(s, "palatino") || Has(s, "century") ||
                     (Has(s, "serif") && !Has(s, "sans"))
                 ? 1
                 : 0;
    bold = Has(s, "bold") || Has(s, "black") || Has(s, "heavy") || Has(s, "demi");
    italic = Has(s, "italic") || Has(s, "oblique") || Has(s, "slant");
}

int Advance(const Face &face, uint32_t cp) {
    if (cp >= 32 && cp <= 255 && !(cp >= 127 && cp < 160)) return face.widths[cp - 32];
    return face.widths[127 - 32];  // the face's usual width
}

std::string FamilyList(std::string_view name, int family) {
    static const char *const kGeneric[3] = {
        "Helvetica, Arial, 'Liberation Sans', 'Nimbus Sans', sans-serif",
        "'Times New Roman', Times, 'Liberation Serif', 'Nimbus Roman', serif",
        "'Courier New', Courier, 'Liberation Mono', 'Nimbus Mono PS', monospace"};
    // The name without its style: "Times-BoldItalic" is Times.
    std::string base;
    for (char c : name) {
        if (c == '-' || c == ',') break;
        if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '_') base.push_back(c);
    }
    while (!base.empty() && base.back() == ' ') base.pop_back();
    const std::string lower = Lower(base);
    static const char *const kStandard[] = {"", "helvetica", "arial", "times", "times new roman", "times roman",
                                            "courier", "courier new", "symbol", "sans", "serif", "mono",
                                            "sansserif", "monospace", "sans serif"};
    for (const char *s : kStandard)
        if (lower == s) return kGeneric[family];
    return "'" + base + "', " + kGeneric[family];
}

uint32_t SymbolCharacter(uint8_t byte) {
    // The Symbol encoding from 0x20 (ASCII punctuation where it keeps it).
    static const uint16_t kLow[95] = {
        0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C,
        0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039,
        0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6,
        0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3,
        0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, 0x203E,
        0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC,
        0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6,
        0x007B, 0x007C, 0x007D, 0x223C};
    // From 0xA1 to 0xE5: letters, arrows and the mathematical signs.
    static const uint16_t kHigh[69] = {
        0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191,
        0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261,
        0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
        0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122,
        0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329,
        0x00AE, 0x00A9, 0x2122, 0x2211};
    if (byte >= 0x20 && byte <= 0x7E) return kLow[byte - 0x20];
    if (byte >= 0xA1 && byte <= 0xE5) return kHigh[byte - 0xA1];
    if (byte == 0xF1) return 0x232A;
    if (byte == 0xF2) return 0x222B;
    return 0;
}

}  // namespace mfr::svg
