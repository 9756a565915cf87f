// The SVG renderer's parts: the output (a buffer handed to the caller's write
// function), strings into UTF-8 and XML, numbers, base64, PNG images, the
// shapes of ISO/IEC 8632-1 as path data, the fonts' metrics, and the HTML
// page around a picture. The renderer itself (render.cpp) reads a metafile
// through the reader's C interface only (cgmreader.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cgmreader.h"

namespace mfr::svg {

// ---------------------------------------------------------------------------
// Output (output.cpp)

// Everything written goes through one 64 KiB buffer to the caller's write
// function; a capture string takes the bytes instead while one is set (the
// outline of a closed figure, which is drawn only at its end).
class Out {
public:
    Out(MFR_WriteFunction write, void *user) : write_(write), user_(user) {}
    void Raw(std::string_view s);
    void Ch(char c) {
        if (capture_) {
            capture_->push_back(c);
            return;
        }
        if (used_ == sizeof buffer_) Flush();
        buffer_[used_++] = c;
    }
    void Int(int64_t v);
    // A coordinate or length: at most `decimals` decimals, trailing zeros
    // dropped ("12", "12.5", "-0.25").
    void Num(double v);
    void Num(double v, int decimals);
    // Text for XML content or a double-quoted attribute, already UTF-8.
    void Esc(std::string_view utf8);
    // ` name="text"`, the text escaped.
    void Attr(std::string_view name, std::string_view utf8);
    // `<tag>text</tag>` and a line feed, the text escaped.
    void Element(std::string_view tag, std::string_view utf8);
    // "#rrggbb".
    void Hex(uint32_t rgb);
    // Bytes as base64, in pieces; End writes the final group.
    void Base64(const uint8_t *bytes, size_t n);
    void Base64End();
    void Flush();
    bool failed() const { return failed_; }
    uint64_t written() const { return written_; }
    void Capture(std::string *into) { capture_ = into; }
    int decimals = 2;

private:
    MFR_WriteFunction write_;
    void *user_;
    std::string *capture_ = nullptr;
    char buffer_[1 << 16];
    size_t used_ = 0;
    uint64_t written_ = 0;
    bool failed_ = false;
    uint8_t b64_[3] = {0, 0, 0};
    int b64_used_ = 0;
};

// The character sets a string may be in: ISO 8859-1 (the default of WebCGM,
// read with the Windows-1252 graphics in 0x80..0x9F, as old files hold them),
// UTF-8 and UTF-16 (big-endian), declared by CHARACTER SET LIST.
enum class Charset { kLatin1, kUtf8, kUtf16 };

// The bytes of a string as UTF-8 that XML can hold: control characters
// become their visible pictures (U+2400..U+2421), and what cannot be decoded
// U+FFFD.
void AppendUtf8(std::string &out, const char *bytes, size_t n, Charset charset);
// Appends a code point as UTF-8.
void AppendCodePoint(std::string &out, uint32_t cp);
// The next code point of valid UTF-8 at s[i] (advancing i).
uint32_t NextCodePoint(std::string_view s, size_t &i);
// A message made printable for a terminal: non-ASCII and control bytes as \xNN.
std::string Printable(std::string_view s, size_t limit = 120);

// ---------------------------------------------------------------------------
// Images (raster.cpp)

// A PNG image, written through the output's base64: RGB (colour type 2),
// RGBA (6) or 8-bit palette (3, with its tRNS). The image data is a zlib
// stream of stored deflate blocks: valid for every PNG reader, and made
// without a compression library.
class Png {
public:
    Png(Out &out, std::vector<uint8_t> &buffer) : out_(out), buffer_(buffer) {}
    void Begin(uint32_t width, uint32_t height, int colour_type, const uint8_t *palette = nullptr,
               int palette_entries = 0, const uint8_t *alpha = nullptr, int alpha_entries = 0);
    // One row of width * (3, 4 or 1) bytes.
    void Row(const uint8_t *pixels);
    void End();

private:
    void Chunk(const char *type, const uint8_t *data, size_t n);
    void Block(bool final);
    Out &out_;
    std::vector<uint8_t> &buffer_;
    size_t row_bytes_ = 0;
    bool first_block_ = true;
    uint32_t adler_a_ = 1, adler_b_ = 0;
};

// The value of cell k of a packed row of `bits`-bit values (1, 2, 4, 8, 16,
// 24 or 32 bits, most significant first).
uint32_t CellValue(const uint8_t *row, uint64_t k, int bits);

// ---------------------------------------------------------------------------
// Shapes (geometry.cpp)

struct Pt {
    double x = 0, y = 0;
};
inline Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
inline Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
inline Pt operator*(double k, Pt a) { return {k * a.x, k * a.y}; }

// VDC to SVG user units: the same lengths, y turned downwards (and either
// axis turned when the VDC extent runs backwards along it).
struct Map {
    double sx = 1, sy = 1;
    Pt operator()(Pt p) const { return {sx * p.x, -sy * p.y}; }
    // Whether the map turns the sense of rotation (it always turns y).
    bool Mirrors() const { return sx * sy > 0; }
};

// Writes "x,y" of a point (mapped).
void Point(Out &out, const Map &map, Pt p);
// Path data of the arc of the ellipse c + a cos t + b sin t from t0 to t1
// (t1 below t0: the other way round), as cubic Bezier pieces of at most a
// quarter turn; begins with M (move) or L.
void Arc(Out &out, const Map &map, Pt c, Pt a, Pt b, double t0, double t1, bool move);
// The centre of the circle through three points; false when they are on
// one line.
bool CircleThrough(Pt p1, Pt p2, Pt p3, Pt &centre);
// The angle of the direction v in the frame of the conjugate diameters a, b
// (the parameter t of c + a cos t + b sin t that lies along v).
double ParameterOf(Pt a, Pt b, Pt v);
// The semi-axes and the rotation (degrees, of the first axis from +x) of
// the ellipse of conjugate diameters a, b.
void Axes(Pt a, Pt b, double &rx, double &ry, double &degrees);
// A B-spline of order k (points, knots, weights or none) as a polyline of
// path data (L after the first point, M first), between parameters t0, t1.
void Spline(Out &out, const Map &map, int order, const std::vector<Pt> &points, const std::vector<double> &knots,
            const std::vector<double> &weights, double t0, double t1);
// The hyperbolic arc c + a cosh t + b sinh t from the direction v0 to v1,
// as a polyline; false when a direction does not meet the branch.
bool Hyperbola(Out &out, const Map &map, Pt c, Pt a, Pt b, Pt v0, Pt v1);

// ---------------------------------------------------------------------------
// Fonts (text.cpp)

// One of the standard text faces: the family (0 sans, 1 serif, 2 mono) with
// bold and italic bits, and its metrics in thousandths of an em.
struct Face {
    const char *name;
    int cap, top, bottom;
    uint16_t widths[224];  // code points 32..255
};
const Face &FaceOf(int family, bool bold, bool italic);
// The face a FONT LIST name stands for: its family and style from the
// words in it ("Times-BoldItalic", "Courier New", "Helvetica").
void FaceFromName(std::string_view name, int &family, bool &bold, bool &italic);
// The advance of a code point, thousandths of an em.
int Advance(const Face &face, uint32_t cp);
// The font-family list of a face, with the file's own name first when it
// is none of the standard ones (only letters, digits, blanks and - _ kept).
std::string FamilyList(std::string_view name, int family);
// The Unicode character of a byte of the Symbol font's encoding (Greek
// letters and mathematical signs), 0 for none.
uint32_t SymbolCharacter(uint8_t byte);

// ---------------------------------------------------------------------------
// The HTML page (page.cpp)

// The page before the picture's SVG: the policy that lets no script or
// request through but the page's own script, the style, the title, the
// layer list and the tip.
void PageHead(Out &out, const std::string &title_utf8);
// The page after the SVG: the panel with the title and the layer list, the
// tip, and the script (hover highlight, tips, layer switches).
void PageTail(Out &out, const std::string &title_utf8);
// SHA-256 of bytes, as base64 (for the page's script-src hash).
std::string Sha256Base64(std::string_view bytes);
// A link the page may follow: http, https, mailto, a relative path or a
// fragment; whitespace trimmed. False (and `safe` empty) for anything else.
bool SafeLink(std::string_view uri, std::string &safe);
// A link's behaviour (WebCGM: _blank, _self, _parent, _top, _replace, or a
// frame name) as an SVG target; empty for the page itself.
std::string LinkTarget(std::string_view behaviour);

}  // namespace mfr::svg
