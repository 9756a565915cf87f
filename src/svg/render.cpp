// The renderer: one picture of a metafile, read element by element through
// the reader's C interface, drawn as SVG 1.1 as ISO/IEC 8632-1 defines the
// picture (not as one viewer draws it), streamed to the caller as it goes.
//
// What it keeps: the state (metafile descriptor, the defaults replacement,
// the picture's attributes, colour table, pattern table and bundles), the
// text of one TEXT ... APPEND TEXT run, the outline of one closed figure,
// and the names of the segments defined. Nothing grows with the number of
// primitives.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cgmwriter.h"  // the MFW_EL_ element indices MFR_Element.element holds
#include "svg/svg.h"

namespace mfr::svg {

namespace {

constexpr double kPi = 3.14159265358979323846;

// What ISO/IEC 8632-1 leaves to the device, chosen once, as fractions of the
// longer side of the VDC extent (documented in cgmreader.h).
constexpr double kNominalLineWidth = 1.0 / 1000;  // nominal line and edge width (SCALED widths)
constexpr double kNominalMarkerSize = 1.0 / 100;  // nominal marker size (SCALED sizes)
constexpr double kHatchSpacing = 1.0 / 100;       // between the lines of a hatch
constexpr double kDefaultCharHeight = 1.0 / 100;  // CHARACTER HEIGHT before one is set
constexpr double kDefaultPatternBox = 1.0 / 50;   // PATTERN SIZE before one is set
constexpr double kDashUnit = 1.0 / 500;           // the shortest dash unit
constexpr double kDefaultPixels = 800;            // an abstract picture's longer side, CSS pixels
constexpr double kPixelsPerMm = 96 / 25.4;

// Caps on what a hostile file can make the renderer keep.
constexpr size_t kMaxPendingText = 1 << 20;     // bytes of one TEXT ... APPEND TEXT run
constexpr size_t kMaxFigure = 16 << 20;         // path data of one closed figure
constexpr size_t kMaxPatternBytes = 16 << 20;   // cells of every pattern table entry
constexpr size_t kMaxSparseColours = 1 << 16;   // colour table entries at indices of 65536 and above
constexpr size_t kMaxTableEntries = 4096;       // bundles, hatch and line type definitions, contexts
constexpr size_t kMaxSegments = 1 << 16;
constexpr size_t kMaxWarnings = 200;
constexpr uint64_t kMaxImageCells = uint64_t{1} << 27;
constexpr uint64_t kMaxPictureCells = uint64_t{1} << 28;

// ---------------------------------------------------------------------------
// Values of the current element

struct Values {
    std::vector<MFR_Value> v;
    size_t size() const { return v.size(); }
    const MFR_Value &operator[](size_t k) const { return v[k]; }
    bool Has(size_t k) const { return k < v.size(); }
    int32_t Int(size_t k, int32_t otherwise = 0) const { return k < v.size() ? v[k].i[0] : otherwise; }
    // A number of any kind: integer, real, VDC, size, viewport coordinate.
    double Num(size_t k, double otherwise = 0) const {
        if (k >= v.size()) return otherwise;
        const MFR_Value &x = v[k];
        switch (x.kind) {
            case MFR_VALUE_REAL: return x.r[0];
            case MFR_VALUE_VDC: case MFR_VALUE_VC: return x.i[1] ? x.r[0] : x.i[0];
            default: return x.i[0];
        }
    }
    bool IsPoint(size_t k) const { return k < v.size() && v[k].kind == MFR_VALUE_POINT; }
    Pt Point(size_t k) const {
        if (!IsPoint(k)) return {};
        const MFR_Value &x = v[k];
        return x.i[1] ? Pt{x.r[0], x.r[1]} : Pt{static_cast<double>(x.i[0]), static_cast<double>(x.i[2])};
    }
    std::string_view Text(size_t k) const {
        if (k >= v.size() || !v[k].text) return {};
        return std::string_view(v[k].text, v[k].length);
    }
};

// ---------------------------------------------------------------------------
// State

struct Colour {
    bool direct = false;
    int32_t index = 1;
    int32_t c[4] = {0, 0, 0, 0};
};

Colour ColourOf(const MFR_Value &v) {
    Colour c;
    if (v.kind == MFR_VALUE_COLOUR) {
        c.direct = true;
        for (int k = 0; k < 4 && k < v.count; ++k) c.c[k] = v.i[k];
    } else {
        c.index = v.i[0];
    }
    return c;
}

struct LineBundle {
    int32_t type = 1;
    double width = 1;
    Colour colour;
};
struct MarkerBundle {
    int32_t type = 3;
    double size = 1;
    Colour colour;
};
struct TextBundle {
    int32_t font = 1, precision = 0;
    double expansion = 1, spacing = 0;
    Colour colour;
};
struct FillBundle {
    int32_t style = 0;
    Colour colour;
    int32_t hatch = 1, pattern = 1;
};

// The aspects of ASPECT SOURCE FLAGS, numbered as ISO/IEC 8632-3 does.
enum Aspect {
    kLineTypeAsf, kLineWidthAsf, kLineColourAsf, kMarkerTypeAsf, kMarkerSizeAsf, kMarkerColourAsf, kTextFontAsf,
    kTextPrecisionAsf, kCharExpansionAsf, kCharSpacingAsf, kTextColourAsf, kInteriorStyleAsf, kFillColourAsf,
    kHatchIndexAsf, kPatternIndexAsf, kEdgeTypeAsf, kEdgeWidthAsf, kEdgeColourAsf
};

struct Attributes {
    LineBundle line;
    int32_t line_index = 1, line_cap = 1, line_join = 1;
    double line_offset = 0;
    MarkerBundle marker;
    int32_t marker_index = 1;
    TextBundle text;
    int32_t text_index = 1;
    double char_height = -1;  // below 0: the default
    Pt up{0, 1}, base{1, 0};
    int32_t path = 0, halign = 0, valign = 0;
    double cont_h = 0, cont_v = 0;
    int32_t charset = 1, restricted_type = 1;
    FillBundle fill;
    int32_t fill_index = 1;
    bool fill_ref_set = false;
    Pt fill_ref;
    bool pattern_size_set = false;
    Pt pattern_h, pattern_w;
    LineBundle edge;
    int32_t edge_index = 1, edge_cap = 1, edge_join = 1;
    double edge_offset = 0;
    bool edge_visible = false;
    double mitre_limit = 32;
    bool clip = true, clip_set = false;
    Pt clip0, clip1;
    bool transparency = true;
    Colour aux{false, 0, {0, 0, 0, 0}};
    bool transparent_cell = false;
    Colour transparent_cell_colour;
    uint32_t bundled = 0;  // Aspect bits
};

class ColourTable {
public:
    void Set(uint32_t index, uint32_t rgb) {
        if (index < 65536) {
            if (dense_.size() <= index) dense_.resize(index + 1, 0);
            dense_[index] = rgb | kSet;
        } else if (sparse_.size() < kMaxSparseColours || sparse_.count(index)) {
            sparse_[index] = rgb;
        }
    }
    bool Get(uint32_t index, uint32_t &rgb) const {
        if (index < dense_.size() && (dense_[index] & kSet)) {
            rgb = dense_[index] & 0xFFFFFF;
            return true;
        }
        if (index >= 65536) {
            auto it = sparse_.find(index);
            if (it != sparse_.end()) {
                rgb = it->second;
                return true;
            }
        }
        return false;
    }
    uint64_t generation = 0;

private:
    static constexpr uint32_t kSet = 1u << 24;
    std::vector<uint32_t> dense_;
    std::unordered_map<uint32_t, uint32_t> sparse_;
};

struct Pattern {
    int32_t nx = 0, ny = 0, bits = 8;
    bool direct = false;
    std::string cells;
    uint64_t generation = 0;
};
struct HatchDefinition {
    int32_t style = 0;  // 0 parallel, 1 crosshatch
    Pt d1, d2;
    double cycle = 0;
    int32_t lines = 1;
};
struct DashDefinition {
    double repeat = 0;
    std::vector<int32_t> dashes;
};

// Everything BEGIN PICTURE sets back to the defaults (those of the standard,
// changed by the metafile defaults replacement).
struct Picture {
    int32_t scale_mode = 0;
    double scale_factor = 1;
    int32_t colour_mode = 0;
    int32_t size_mode[4] = {1, 1, 1, 1};  // line, marker, edge, interior: 0 abs, 1 scaled, 2 fractional, 3 mm
    bool extent_set = false;
    Pt ext0, ext1;
    bool back_set = false;
    Colour back;
    Attributes a;
    ColourTable table;
    std::map<int32_t, Pattern> patterns;
    size_t pattern_bytes = 0;
    std::map<int32_t, HatchDefinition> hatches;
    std::map<int32_t, DashDefinition> dashes;
    std::map<int32_t, LineBundle> line_bundles, edge_bundles;
    std::map<int32_t, MarkerBundle> marker_bundles;
    std::map<int32_t, TextBundle> text_bundles;
    std::map<int32_t, FillBundle> fill_bundles;
};

enum SizeKind { kLineSize = 0, kMarkerSize = 1, kEdgeSize = 2, kInteriorSize = 3 };

struct Stroke {
    uint32_t rgb = 0;
    double width = 1;
    int32_t type = 1, cap = 1, join = 1;
    double offset = 0;
};

struct Paint {
    enum Kind { kNone, kColour, kUrl, kHollow } kind = kNone;
    uint32_t rgb = 0;
    int id = 0;
};

struct TextPiece {
    std::string text;  // UTF-8
    int32_t font = 1;
    double height = 1, expansion = 1, spacing = 0;
    uint32_t rgb = 0;
};

enum class Group { kAps, kLink, kSegment, kClip, kTiles };

struct PendingAps {
    std::string id, type, name, tip, link, link_title, target, layer, layer_description, visibility,
        interactivity, content;
    std::string region;  // path data
    int links = 0;
};

int MFR_CALL Discard(const char *, size_t, void *) { return 1; }

// ---------------------------------------------------------------------------

class Renderer {
public:
    Renderer(MFR_Reader *reader, const MFR_SvgOptions &options, MFR_WriteFunction write, void *user)
        : reader_(reader), options_(options), out_(write ? write : Discard, user), png_(out_, png_buffer_) {}

    int Run(MFR_WarningFunction warn, void *user);

private:
    // Reading and state.
    void Dispatch(const MFR_Element &e);
    void Metafile(int32_t element);
    void Apply(Picture &p, int32_t element);
    void Body(int32_t element);
    void Warn(const std::string &message);
    Charset CharsetOf(int32_t index) const;
    std::string Decode(std::string_view bytes, int32_t font) const;

    // Colours and sizes.
    uint32_t Rgb(const Colour &c, bool quiet = false);
    void Missing(int32_t index);
    uint32_t DirectRgb(const int32_t *c) const;
    uint32_t Background() const;
    double Size(double value, SizeKind kind) const;
    Stroke StrokeOf(bool edge);
    void Matrix(Pt column_x, Pt column_y, Pt origin);
    void RectPath(Pt a, Pt b);
    template <class At> void Curves(size_t n, At at);
    void ImageHead(Pt origin, Pt across, Pt down);
    void CloseGroup();
    void WriteStroke(const Stroke &s);
    Paint PrepareFill();
    void WritePaint(const Paint &p);
    int HatchPattern(int32_t index, uint32_t rgb);
    int TablePattern(int32_t index);
    bool Bundled(Aspect a) const { return (pic_.a.bundled >> a) & 1; }

    // Output.
    void Start();
    void Finish();
    void Ready();
    void CloseClip();
    void CloseTo(Group kind);
    void PathStart();
    void WritePoints(size_t first, size_t count, bool incremental, char command, bool close);
    template <class Outline> void Area(Outline outline, bool edges = true);
    template <class Outline> void Line(Outline outline);
    void Markers(size_t first, size_t count, bool incremental);
    void PolygonSet(bool incremental);
    void Bezier();
    void CellArray();
    void Image(Pt origin, Pt across, Pt down, uint32_t nx, uint32_t ny, const uint8_t *cells, size_t length,
               int bits, bool direct, int32_t local_precision_bits, int32_t row_padding,
               const Colour *bitonal);
    void Tile(bool bitonal);
    void EmbeddedImage(Pt origin, Pt across, Pt down, const char *mime, std::string_view data);
    void Text(int32_t element);
    void FlushText();
    void BeginAps();
    void ApsAttribute();
    void ApsBody();
    void EndAps();
    void Segment(int32_t element);

    MFR_Reader *reader_;
    MFR_SvgOptions options_;
    Out out_;
    std::vector<uint8_t> png_buffer_;
    Png png_;
    Values v_;
    std::vector<uint8_t> row_;

    // The metafile.
    int32_t encoding_ = 0;
    int32_t vdc_type_ = 0;
    int32_t colour_bits_ = 8, colour_index_bits_ = 8;
    bool colour_extent_set_ = false;
    int32_t colour_min_[4] = {0, 0, 0, 0}, colour_max_[4] = {255, 255, 255, 255};
    int32_t colour_model_ = 1;
    std::vector<std::string> fonts_;
    std::vector<Charset> charsets_;
    std::string metafile_name_, description_;

    // Pictures.
    Picture defaults_, pic_;
    int32_t pictures_ = 0;
    bool in_picture_ = false, started_ = false, done_ = false;
    std::string picture_name_;
    Map map_;
    double longer_ = 1, width_ = 1;  // the VDC extent's longer side and width
    double vdc_per_mm_ = 1;
    Pt ext_lo_, ext_hi_;

    // Output in progress.
    std::vector<Group> open_;
    int clip_id_ = 0;  // the clip group open, 0 none
    Pt clip_lo_, clip_hi_;
    int ids_ = 0;
    std::map<std::string, int> fill_defs_;
    std::vector<TextPiece> text_;
    size_t text_bytes_ = 0;
    Attributes text_attributes_;
    Pt text_point_;
    bool text_restricted_ = false;
    double text_box_w_ = 0, text_box_h_ = 0;
    bool in_figure_ = false, figure_open_ = false;
    std::string figure_;
    bool aps_pending_ = false;
    PendingAps aps_;
    std::unordered_set<int32_t> segments_;
    std::map<int32_t, Attributes> contexts_;
    // Tile array.
    bool tiles_ = false;
    Pt tile_origin_, tile_path_, tile_line_;
    int32_t tiles_path_ = 0, tiles_line_ = 0, cells_path_ = 0, cells_line_ = 0, tile_next_ = 0;
    double cell_path_ = 0, cell_line_ = 0;

    uint64_t cells_ = 0;  // image cells drawn in the picture
    std::vector<int32_t> missing_;  // colour indices drawn but not in the table
    size_t missing_count_ = 0;
    // Warnings, each once with its count.
    std::vector<std::pair<std::string, long long>> warnings_;
    std::unordered_map<std::string, size_t> warning_index_;
};

void Renderer::Warn(const std::string &message) {
    auto it = warning_index_.find(message);
    if (it != warning_index_.end()) {
        ++warnings_[it->second].second;
        return;
    }
    if (warnings_.size() >= kMaxWarnings) return;
    warning_index_.emplace(message, warnings_.size());
    warnings_.emplace_back(message, 1);
}

// ---------------------------------------------------------------------------
// Reading

int Renderer::Run(MFR_WarningFunction warn, void *user) {
    const int32_t wanted = options_.picture > 0 ? options_.picture : 1;
    MFR_Element e;
    while (MFR_Next(reader_, &e) == 1) {
        encoding_ = MFR_Encoding(reader_);
        v_.v.resize(static_cast<size_t>(e.value_count));
        for (int k = 0; k < e.value_count; ++k) MFR_GetValue(reader_, k, &v_.v[static_cast<size_t>(k)]);
        if (done_) {
            if (e.element == MFW_EL_BEGPIC)
                Warn("the metafile holds more pictures; picture " + std::to_string(wanted) +
                     " is drawn (choose another by its number)");
            break;
        }
        if (e.element == MFW_EL_BEGPIC && e.depth == 0 && pictures_ + 1 == wanted) {
            ++pictures_;
            in_picture_ = true;
            pic_ = defaults_;
            picture_name_ = Decode(v_.Text(0), 0);
            continue;
        }
        Dispatch(e);
        if (out_.failed()) break;
    }
    if (started_ && !done_ && !out_.failed()) {
        Warn("the metafile ends inside the picture: drawn as far as it goes");
        Finish();
    }
    out_.Flush();
    if (missing_count_) {
        std::string list;
        for (size_t k = 0; k < missing_.size(); ++k) list += (k ? ", " : "") + std::to_string(missing_[k]);
        if (missing_count_ > missing_.size()) list += " and " + std::to_string(missing_count_ - missing_.size()) + " more";
        Warn("colour indices not in the colour table (" + list +
             "): 1 is drawn black, 2 to 7 red, green, blue, yellow, cyan, magenta, the others black");
    }
    if (warn)
        for (const auto &w : warnings_) {
            std::string message = w.first;
            if (w.second > 1) message += " (" + std::to_string(w.second) + " times)";
            warn(message.c_str(), user);
        }
    if (out_.failed()) return MFR_SVG_WRITE_FAILED;
    if (!started_) return MFR_SVG_NO_PICTURE;
    MFR_Fault f;
    for (int k = 0; MFR_GetFault(reader_, k, &f); ++k)
        if (f.severity == MFR_ERROR) return MFR_SVG_FAULTS;
    return MFR_SVG_OK;
}

void Renderer::Dispatch(const MFR_Element &e) {
    const int32_t el = e.element;
    if (e.depth > 0) {  // inside the metafile defaults replacement
        Apply(defaults_, el);
        return;
    }
    switch (el) {
        case MFW_EL_BEGMF: case MFW_EL_MFVERSION: case MFW_EL_MFDESC: case MFW_EL_VDCTYPE:
        case MFW_EL_INTEGERPREC: case MFW_EL_COLRPREC: case MFW_EL_COLRINDEXPREC: case MFW_EL_COLRVALUEEXT:
        case MFW_EL_FONTLIST: case MFW_EL_CHARSETLIST: case MFW_EL_COLRMODEL:
            Metafile(el);
            return;
        case MFW_EL_BEGPIC:
            ++pictures_;  // another picture than the one drawn
            return;
        case MFW_EL_BEGPICBODY:
            if (in_picture_ && !started_) Start();
            return;
        case MFW_EL_ENDPIC:
            if (in_picture_) {
                if (!started_) Start();  // a picture without a body: drawn empty
                Finish();
                done_ = true;
            }
            in_picture_ = false;
            return;
        default: break;
    }
    if (!in_picture_) return;
    if (!started_) Apply(pic_, el);
    else Body(el);
}

void Renderer::Metafile(int32_t el) {
    const Values &v = v_;
    const bool binary = encoding_ == MFR_ENCODING_BINARY;
    auto bits_of = [&](int32_t value) {
        // Binary states bits; clear text the largest value.
        if (binary) return value;
        int bits = 1;
        while (bits < 32 && (static_cast<int64_t>(1) << bits) - 1 < value) ++bits;
        return bits;
    };
    switch (el) {
        case MFW_EL_BEGMF: metafile_name_ = Decode(v.Text(0), 0); break;
        case MFW_EL_MFDESC: description_ = Decode(v.Text(0), 0); break;
        case MFW_EL_VDCTYPE: vdc_type_ = v.Int(0) == 1 ? 1 : 0; break;
        case MFW_EL_COLRPREC:
            colour_bits_ = bits_of(v.Int(0, 255));
            if (!colour_extent_set_) {
                const int64_t largest = binary ? (static_cast<int64_t>(1) << std::clamp(colour_bits_, 1, 31)) - 1
                                               : v.Int(0, 255);
                for (int k = 0; k < 4; ++k) colour_max_[k] = static_cast<int32_t>(largest);
            }
            break;
        case MFW_EL_COLRINDEXPREC: colour_index_bits_ = bits_of(v.Int(0, 255)); break;
        case MFW_EL_COLRVALUEEXT:
            if (v.size() >= 2 && v[0].kind == MFR_VALUE_COLOUR && v[1].kind == MFR_VALUE_COLOUR) {
                for (int k = 0; k < 4; ++k) {
                    colour_min_[k] = v[0].i[k];
                    colour_max_[k] = v[1].i[k];
                }
                colour_extent_set_ = true;
            }
            break;
        case MFW_EL_COLRMODEL:
            colour_model_ = v.Int(0, 1);
            if (colour_model_ == 2 || colour_model_ == 3)
                Warn("CIELAB and CIELUV colours are drawn as if they were RGB");
            break;
        case MFW_EL_FONTLIST:
            fonts_.clear();
            for (size_t k = 0; k < v.size(); ++k) fonts_.emplace_back(v.Text(k));
            break;
        case MFW_EL_CHARSETLIST:
            charsets_.clear();
            for (size_t k = 0; k + 1 < v.size(); k += 2) {
                const std::string_view tail = v.Text(k + 1);
                Charset c = Charset::kLatin1;
                if (v.Int(k) == 4) {  // COMPLETECODE
                    if (tail.find("%/I") != std::string_view::npos || tail.find("%G") != std::string_view::npos ||
                        tail.find("%/G") != std::string_view::npos)
                        c = Charset::kUtf8;
                    else if (tail.find("%/L") != std::string_view::npos || tail.find("%/@") != std::string_view::npos)
                        c = Charset::kUtf16;
                }
                charsets_.push_back(c);
            }
            break;
        default: break;
    }
}

Charset Renderer::CharsetOf(int32_t index) const {
    if (index >= 1 && static_cast<size_t>(index) <= charsets_.size()) return charsets_[static_cast<size_t>(index) - 1];
    return Charset::kLatin1;
}

std::string Renderer::Decode(std::string_view bytes, int32_t font) const {
    std::string out;
    if (font >= 1 && static_cast<size_t>(font) <= fonts_.size()) {
        std::string name = fonts_[static_cast<size_t>(font) - 1];
        for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name.find("symbol") != std::string::npos) {
            for (unsigned char c : bytes) {
                const uint32_t cp = SymbolCharacter(c);
                if (cp) AppendCodePoint(out, cp);
                else AppendUtf8(out, reinterpret_cast<const char *>(&c), 1, Charset::kLatin1);
            }
            return out;
        }
    }
    AppendUtf8(out, bytes.data(), bytes.size(), CharsetOf(pic_.a.charset));
    return out;
}

// The picture descriptor, control and attribute elements: into the
// picture's state or the defaults'.
void Renderer::Apply(Picture &p, int32_t el) {
    const Values &v = v_;
    Attributes &a = p.a;
    auto colour = [&](size_t k, Colour &c) {
        if (v.Has(k)) c = ColourOf(v[k]);
    };
    auto bounded = [&](auto &map) { return map.size() < kMaxTableEntries; };
    switch (el) {
        // Picture descriptor.
        case MFW_EL_SCALEMODE:
            p.scale_mode = v.Int(0);
            p.scale_factor = v.Num(1, 1);
            break;
        case MFW_EL_COLRMODE: p.colour_mode = v.Int(0); break;
        case MFW_EL_LINEWIDTHMODE: p.size_mode[kLineSize] = v.Int(0, 1); break;
        case MFW_EL_MARKERSIZEMODE: p.size_mode[kMarkerSize] = v.Int(0, 1); break;
        case MFW_EL_EDGEWIDTHMODE: p.size_mode[kEdgeSize] = v.Int(0, 1); break;
        case MFW_EL_INTSTYLEMODE: p.size_mode[kInteriorSize] = v.Int(0, 1); break;
        case MFW_EL_VDCEXT:
            if (v.IsPoint(1)) {
                p.extent_set = true;
                p.ext0 = v.Point(0);
                p.ext1 = v.Point(1);
            }
            break;
        case MFW_EL_BACKCOLR:
            if (v.Has(0)) {
                p.back = ColourOf(v[0]);
                p.back.direct = true;
                p.back_set = true;
            }
            break;
        case MFW_EL_DEVVP: case MFW_EL_DEVVPMAP:
            Warn("DEVICE VIEWPORT and its mapping are not drawn: the picture fills the SVG");
            break;
        case MFW_EL_LINEREP: case MFW_EL_EDGEREP:
            if (v.size() >= 4) {
                auto &bundles = el == MFW_EL_LINEREP ? p.line_bundles : p.edge_bundles;
                if (bounded(bundles) || bundles.count(v.Int(0)))
                    bundles[v.Int(0)] = LineBundle{v.Int(1), v.Num(2), ColourOf(v[3])};
            }
            break;
        case MFW_EL_MARKERREP:
            if (v.size() >= 4 && (bounded(p.marker_bundles) || p.marker_bundles.count(v.Int(0))))
                p.marker_bundles[v.Int(0)] = MarkerBundle{v.Int(1), v.Num(2), ColourOf(v[3])};
            break;
        case MFW_EL_TEXTREP:
            if (v.size() >= 6 && (bounded(p.text_bundles) || p.text_bundles.count(v.Int(0))))
                p.text_bundles[v.Int(0)] = TextBundle{v.Int(1), v.Int(2), v.Num(3, 1), v.Num(4), ColourOf(v[5])};
            break;
        case MFW_EL_FILLREP:
            if (v.size() >= 5 && (bounded(p.fill_bundles) || p.fill_bundles.count(v.Int(0))))
                p.fill_bundles[v.Int(0)] = FillBundle{v.Int(1), ColourOf(v[2]), v.Int(3), v.Int(4)};
            break;
        case MFW_EL_LINEEDGETYPEDEF:
            if (v.size() >= 2 && (bounded(p.dashes) || p.dashes.count(v.Int(0)))) {
                DashDefinition d;
                d.repeat = v.Num(1);
                for (size_t k = 2; k < v.size() && d.dashes.size() < 64; ++k) d.dashes.push_back(v.Int(k));
                p.dashes[v.Int(0)] = d;
            }
            break;
        case MFW_EL_HATCHSTYLEDEF:
            if (v.size() >= 8 && (bounded(p.hatches) || p.hatches.count(v.Int(0)))) {
                HatchDefinition h;
                h.style = v.Int(1);
                h.d1 = {v.Num(2), v.Num(3)};
                h.d2 = {v.Num(4), v.Num(5)};
                h.cycle = v.Num(6);
                h.lines = std::max(1, v.Int(7, 1));
                p.hatches[v.Int(0)] = h;
            }
            break;
        case MFW_EL_GEOPATDEF: Warn("geometric patterns are filled with the fill colour"); break;
        // Control.
        case MFW_EL_AUXCOLR: colour(0, a.aux); break;
        case MFW_EL_TRANSPARENCY: a.transparency = v.Int(0, 1) != 0; break;
        case MFW_EL_CLIPRECT:
            if (v.IsPoint(1)) {
                a.clip_set = true;
                a.clip0 = v.Point(0);
                a.clip1 = v.Point(1);
            }
            break;
        case MFW_EL_CLIP: a.clip = v.Int(0, 1) != 0; break;
        case MFW_EL_MITRELIMIT: a.mitre_limit = v.Num(0, 32); break;
        case MFW_EL_TRANSPCELLCOLR:
            a.transparent_cell = v.Int(0) != 0;
            colour(1, a.transparent_cell_colour);
            break;
        case MFW_EL_SAVEPRIMCONT:
            if (contexts_.size() < kMaxTableEntries || contexts_.count(v.Int(0))) contexts_[v.Int(0)] = a;
            break;
        case MFW_EL_RESPRIMCONT: {
            auto it = contexts_.find(v.Int(0));
            if (it != contexts_.end()) a = it->second;
            else Warn("RESTORE PRIMITIVE CONTEXT of a context never saved");
            break;
        }
        case MFW_EL_LINECLIPMODE: case MFW_EL_MARKERCLIPMODE: case MFW_EL_EDGECLIPMODE:
            if (v.Int(0) != 0) Warn("clip modes other than LOCUS are drawn as LOCUS");
            break;
        case MFW_EL_PROTREGION: Warn("protection regions are not drawn"); break;
        // Line and marker attributes.
        case MFW_EL_LINEINDEX: a.line_index = v.Int(0, 1); break;
        case MFW_EL_LINETYPE: a.line.type = v.Int(0, 1); break;
        case MFW_EL_LINEWIDTH: a.line.width = v.Num(0, 1); break;
        case MFW_EL_LINECOLR: colour(0, a.line.colour); break;
        case MFW_EL_LINECAP: a.line_cap = v.Int(0, 1); break;
        case MFW_EL_LINEJOIN: a.line_join = v.Int(0, 1); break;
        case MFW_EL_LINETYPEINITOFFSET: a.line_offset = v.Num(0); break;
        case MFW_EL_MARKERINDEX: a.marker_index = v.Int(0, 1); break;
        case MFW_EL_MARKERTYPE: a.marker.type = v.Int(0, 3); break;
        case MFW_EL_MARKERSIZE: a.marker.size = v.Num(0, 1); break;
        case MFW_EL_MARKERCOLR: colour(0, a.marker.colour); break;
        // Text attributes.
        case MFW_EL_TEXTINDEX: a.text_index = v.Int(0, 1); break;
        case MFW_EL_TEXTFONTINDEX: a.text.font = v.Int(0, 1); break;
        case MFW_EL_TEXTPREC: a.text.precision = v.Int(0); break;
        case MFW_EL_CHAREXPAN: a.text.expansion = v.Num(0, 1); break;
        case MFW_EL_CHARSPACE: a.text.spacing = v.Num(0); break;
        case MFW_EL_TEXTCOLR: colour(0, a.text.colour); break;
        case MFW_EL_CHARHEIGHT: a.char_height = std::fabs(v.Num(0, 1)); break;
        case MFW_EL_CHARORI:
            if (v.size() >= 4) {
                a.up = {v.Num(0), v.Num(1)};
                a.base = {v.Num(2), v.Num(3)};
            }
            break;
        case MFW_EL_TEXTPATH: a.path = v.Int(0); break;
        case MFW_EL_TEXTALIGN:
            a.halign = v.Int(0);
            a.valign = v.Int(1);
            a.cont_h = v.Num(2);
            a.cont_v = v.Num(3);
            break;
        case MFW_EL_CHARSETINDEX: a.charset = v.Int(0, 1); break;
        case MFW_EL_RESTRTEXTTYPE: a.restricted_type = v.Int(0, 1); break;
        // Fill and edge attributes.
        case MFW_EL_FILLINDEX: a.fill_index = v.Int(0, 1); break;
        case MFW_EL_INTSTYLE: a.fill.style = v.Int(0); break;
        case MFW_EL_FILLCOLR: colour(0, a.fill.colour); break;
        case MFW_EL_HATCHINDEX: a.fill.hatch = v.Int(0, 1); break;
        case MFW_EL_PATINDEX: a.fill.pattern = v.Int(0, 1); break;
        case MFW_EL_EDGEINDEX: a.edge_index = v.Int(0, 1); break;
        case MFW_EL_EDGETYPE: a.edge.type = v.Int(0, 1); break;
        case MFW_EL_EDGEWIDTH: a.edge.width = v.Num(0, 1); break;
        case MFW_EL_EDGECOLR: colour(0, a.edge.colour); break;
        case MFW_EL_EDGEVIS: a.edge_visible = v.Int(0) != 0; break;
        case MFW_EL_EDGECAP: a.edge_cap = v.Int(0, 1); break;
        case MFW_EL_EDGEJOIN: a.edge_join = v.Int(0, 1); break;
        case MFW_EL_EDGETYPEINITOFFSET: a.edge_offset = v.Num(0); break;
        case MFW_EL_FILLREFPT:
            a.fill_ref_set = true;
            a.fill_ref = v.Point(0);
            break;
        case MFW_EL_PATSIZE:
            if (v.size() >= 4) {
                a.pattern_size_set = true;
                a.pattern_h = {v.Num(0), v.Num(1)};
                a.pattern_w = {v.Num(2), v.Num(3)};
            }
            break;
        case MFW_EL_PATTABLE:
            if (v.size() >= 5 && v[4].kind == MFR_VALUE_CELLS) {
                Pattern pattern;
                pattern.nx = v[4].i[0];
                pattern.ny = v[4].i[1];
                pattern.bits = v[4].i[2];
                pattern.direct = v[4].i[3] != 0;
                pattern.generation = ++p.table.generation;
                const std::string_view cells = v.Text(4);
                auto old = p.patterns.find(v.Int(0));
                const size_t before = old == p.patterns.end() ? 0 : old->second.cells.size();
                if (p.pattern_bytes - before + cells.size() > kMaxPatternBytes) {
                    Warn("pattern tables past 16 MiB are not kept");
                    break;
                }
                pattern.cells.assign(cells.data(), cells.size());
                p.pattern_bytes = p.pattern_bytes - before + cells.size();
                p.patterns[v.Int(0)] = std::move(pattern);
            }
            break;
        case MFW_EL_COLRTABLE: {
            uint32_t index = static_cast<uint32_t>(v.Int(0));
            for (size_t k = 1; k < v.size(); ++k, ++index)
                if (v[k].kind == MFR_VALUE_COLOUR) p.table.Set(index, DirectRgb(v[k].i));
            ++p.table.generation;
            break;
        }
        case MFW_EL_ASF:
            for (size_t k = 0; k + 1 < v.size(); k += 2) {
                const int32_t type = v.Int(k), bundled = v.Int(k + 1);
                uint32_t bits = 0;
                if (type >= 0 && type <= 17) bits = 1u << type;
                else if (type == 506) bits = (1u << 18) - 1;                               // all
                else if (type == 507) bits = 7u << kLineTypeAsf;                           // line
                else if (type == 508) bits = 7u << kMarkerTypeAsf;                         // marker
                else if (type == 509) bits = 31u << kTextFontAsf;                          // text
                else if (type == 510) bits = 15u << kInteriorStyleAsf;                     // fill
                else if (type == 511) bits = 7u << kEdgeTypeAsf;                           // edge
                a.bundled = bundled ? a.bundled | bits : a.bundled & ~bits;
            }
            break;
        case MFW_EL_INTERPINT: Warn("interpolated interiors are filled with the fill colour"); break;
        default: break;
    }
}

// ---------------------------------------------------------------------------
// Colours, sizes, strokes and fills

uint32_t Renderer::DirectRgb(const int32_t *c) const {
    double u[4];
    for (int k = 0; k < 4; ++k) {
        const double lo = colour_min_[k], hi = colour_max_[k];
        u[k] = hi == lo ? 0 : std::clamp((c[k] - lo) / (hi - lo), 0.0, 1.0);
    }
    if (colour_model_ == 4) {  // CMYK
        for (int k = 0; k < 3; ++k) u[k] = (1 - u[k]) * (1 - u[3]);
    }
    auto byte = [](double x) { return static_cast<uint32_t>(std::lround(x * 255)); };
    return byte(u[0]) << 16 | byte(u[1]) << 8 | byte(u[2]);
}

uint32_t Renderer::Background() const { return pic_.back_set ? DirectRgb(pic_.back.c) : 0xFFFFFF; }

uint32_t Renderer::Rgb(const Colour &c, bool quiet) {
    if (c.direct) return DirectRgb(c.c);
    uint32_t rgb;
    if (c.index >= 0 && pic_.table.Get(static_cast<uint32_t>(c.index), rgb)) return rgb;
    if (c.index == 0) return Background();
    if (c.index == 1) return 0x000000;
    // The rest of the default table is the device's: the first few as the
    // usual default tables have them, the others black.
    static const uint32_t kDefaults[8] = {0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00,
                                          0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    if (!quiet) Missing(c.index);
    return c.index >= 2 && c.index < 8 ? kDefaults[c.index] : 0;
}

void Renderer::Missing(int32_t index) {
    if (std::find(missing_.begin(), missing_.end(), index) != missing_.end()) return;
    if (missing_.size() < 12) missing_.push_back(index);
    ++missing_count_;
}

double Renderer::Size(double value, SizeKind kind) const {
    const double nominal = longer_ * (kind == kMarkerSize ? kNominalMarkerSize : kNominalLineWidth);
    switch (pic_.size_mode[kind]) {
        case 0: return std::fabs(value);
        case 2: return std::fabs(value) * width_;
        case 3: return std::fabs(value) * vdc_per_mm_;
        default: return std::fabs(value) * (kind == kInteriorSize ? longer_ : nominal);
    }
}

// A line or an edge: its individual attributes, or its bundle's where the
// aspect source flags say bundled (line and edge have the same three).
Stroke Renderer::StrokeOf(bool edge) {
    const Attributes &a = pic_.a;
    const std::map<int32_t, LineBundle> &bundles = edge ? pic_.edge_bundles : pic_.line_bundles;
    const LineBundle &own = edge ? a.edge : a.line;
    const Aspect first = edge ? kEdgeTypeAsf : kLineTypeAsf;
    auto it = bundles.find(edge ? a.edge_index : a.line_index);
    const LineBundle *b = it != bundles.end() ? &it->second : nullptr;
    auto bundled = [&](int aspect) { return b && Bundled(static_cast<Aspect>(first + aspect)); };
    Stroke s;
    s.type = bundled(0) ? b->type : own.type;
    s.width = Size(bundled(1) ? b->width : own.width, edge ? kEdgeSize : kLineSize);
    s.rgb = Rgb(bundled(2) ? b->colour : own.colour);
    s.cap = edge ? a.edge_cap : a.line_cap;
    s.join = edge ? a.edge_join : a.line_join;
    s.offset = edge ? a.edge_offset : a.line_offset;
    return s;
}

// "matrix(a b c d e f)": the linear part to 6 decimals at least.
void Renderer::Matrix(Pt column_x, Pt column_y, Pt origin) {
    const double m[6] = {column_x.x, column_x.y, column_y.x, column_y.y, origin.x, origin.y};
    out_.Raw("matrix(");
    for (int k = 0; k < 6; ++k) {
        if (k) out_.Ch(' ');
        out_.Num(m[k], k < 4 ? std::max(out_.decimals, 6) : out_.decimals);
    }
    out_.Ch(')');
}

// Path data of a rectangle of corners a and b.
void Renderer::RectPath(Pt a, Pt b) {
    out_.Ch('M');
    Point(out_, map_, a);
    out_.Ch('L');
    Point(out_, map_, {b.x, a.y});
    out_.Ch('L');
    Point(out_, map_, b);
    out_.Ch('L');
    Point(out_, map_, {a.x, b.y});
    out_.Ch('Z');
}

// Cubic pieces "C p1 p2 p3" of the points 1 .. n-1 (point 0 is where the
// curve begins), whole pieces only.
template <class At> void Renderer::Curves(size_t n, At at) {
    for (size_t k = 1; k + 3 <= n; k += 3) {
        out_.Ch('C');
        for (size_t j = 0; j < 3; ++j) {
            if (j) out_.Ch(' ');
            Point(out_, map_, at(k + j));
        }
    }
}

// The opening of an image over the parallelogram origin, origin + across,
// origin + down: the unit square mapped onto it.
void Renderer::ImageHead(Pt origin, Pt across, Pt down) {
    out_.Raw("<image x=\"0\" y=\"0\" width=\"1\" height=\"1\" preserveAspectRatio=\"none\" transform=\"");
    Matrix(map_(across) - map_(Pt{0, 0}), map_(down) - map_(Pt{0, 0}), map_(origin));
    out_.Ch('"');
}

void Renderer::CloseGroup() {
    const Group g = open_.back();
    open_.pop_back();
    out_.Raw(g == Group::kLink ? "</a>\n" : "</g>\n");
}

void Renderer::WriteStroke(const Stroke &s) {
    const double least = longer_ / 4000;  // the thinnest line drawn: a width of 0 is the device's thinnest
    out_.Raw(" stroke=\"");
    out_.Hex(s.rgb);
    out_.Raw("\" stroke-width=\"");
    out_.Num(std::max(s.width, least));
    out_.Ch('"');
    // Dashes in units of the width, never shorter than a fraction of the picture.
    const double unit = std::max(s.width, longer_ * kDashUnit);
    std::vector<double> dashes;
    switch (s.type) {
        case 1: break;
        case 2: dashes = {6, 3}; break;
        case 3: dashes = {1, 2}; break;
        case 4: dashes = {6, 3, 1, 3}; break;
        case 5: dashes = {6, 3, 1, 3, 1, 3}; break;
        default: {
            auto it = pic_.dashes.find(s.type);
            if (it != pic_.dashes.end() && !it->second.dashes.empty()) {
                double total = 0;
                for (int32_t d : it->second.dashes) total += std::max(0, d);
                const double repeat = Size(it->second.repeat, kLineSize);
                const double k = total > 0 && repeat > 0 ? repeat / total : unit;
                for (int32_t d : it->second.dashes) dashes.push_back(std::max(0, d) * k / unit);
                if (dashes.size() % 2) dashes.push_back(dashes.back());
            } else {
                Warn("line type " + std::to_string(s.type) + " is neither standard nor defined: drawn solid");
            }
        }
    }
    if (!dashes.empty()) {
        out_.Raw(" stroke-dasharray=\"");
        for (size_t k = 0; k < dashes.size(); ++k) {
            if (k) out_.Ch(' ');
            out_.Num(dashes[k] * unit);
        }
        out_.Ch('"');
        if (s.offset != 0) {
            out_.Raw(" stroke-dashoffset=\"");
            out_.Num(s.offset * unit);
            out_.Ch('"');
        }
    }
    // Caps and joins: 1 is the device's choice (SVG's butt and miter).
    if (s.cap == 3) out_.Raw(" stroke-linecap=\"round\"");
    else if (s.cap == 4) out_.Raw(" stroke-linecap=\"square\"");
    else if (s.cap == 5) {
        Warn("triangle line caps are drawn square");
        out_.Raw(" stroke-linecap=\"square\"");
    }
    if (s.join == 3) out_.Raw(" stroke-linejoin=\"round\"");
    else if (s.join == 4) out_.Raw(" stroke-linejoin=\"bevel\"");
    if (pic_.a.mitre_limit != 32 && pic_.a.mitre_limit >= 1) {
        out_.Raw(" stroke-miterlimit=\"");
        out_.Num(pic_.a.mitre_limit, 3);
        out_.Ch('"');
    }
}

Paint Renderer::PrepareFill() {
    const Attributes &a = pic_.a;
    const FillBundle *b = nullptr;
    auto it = pic_.fill_bundles.find(a.fill_index);
    if (it != pic_.fill_bundles.end()) b = &it->second;
    const int32_t style = Bundled(kInteriorStyleAsf) && b ? b->style : a.fill.style;
    const Colour colour = Bundled(kFillColourAsf) && b ? b->colour : a.fill.colour;
    Paint p;
    p.rgb = Rgb(colour);
    switch (style) {
        case 0: p.kind = Paint::kHollow; break;
        case 1: p.kind = Paint::kColour; break;
        case 2: {
            const int32_t index = Bundled(kPatternIndexAsf) && b ? b->pattern : a.fill.pattern;
            p.id = TablePattern(index);
            p.kind = p.id ? Paint::kUrl : Paint::kColour;
            break;
        }
        case 3:
            p.id = HatchPattern(Bundled(kHatchIndexAsf) && b ? b->hatch : a.fill.hatch, p.rgb);
            p.kind = Paint::kUrl;
            break;
        case 4: p.kind = Paint::kNone; break;
        case 5:
            Warn("geometric patterns are filled with the fill colour");
            p.kind = Paint::kColour;
            break;
        case 6:
            Warn("interpolated interiors are filled with the fill colour");
            p.kind = Paint::kColour;
            break;
        default:
            Warn("interior style " + std::to_string(style) + " is filled solid");
            p.kind = Paint::kColour;
    }
    return p;
}

void Renderer::WritePaint(const Paint &p) {
    if (p.kind == Paint::kColour) {
        out_.Raw(" fill=\"");
        out_.Hex(p.rgb);
        out_.Ch('"');
    } else if (p.kind == Paint::kUrl) {
        out_.Raw(" fill=\"url(#cgmsvg-f");
        out_.Int(p.id);
        out_.Raw(")\"");
    }
}

// A hatch as an SVG pattern: lines of the fill colour, the nominal width
// apart by the hatch spacing, over the auxiliary colour when transparency is
// off.
int Renderer::HatchPattern(int32_t index, uint32_t rgb) {
    const Attributes &a = pic_.a;
    const bool opaque = !a.transparency;
    const uint32_t aux = opaque ? Rgb(a.aux) : 0;
    const std::string key = "h" + std::to_string(index) + ":" + std::to_string(rgb) + ":" +
                            (opaque ? std::to_string(aux) : std::string("-"));
    auto found = fill_defs_.find(key);
    if (found != fill_defs_.end()) return found->second;
    double spacing = longer_ * kHatchSpacing;
    // The directions of the lines, in VDC: horizontal, vertical, /, \ and
    // their crossings (ISO/IEC 8632-1 hatch indices 1 to 6).
    std::vector<Pt> directions;
    switch (index) {
        case 1: directions = {{1, 0}}; break;
        case 2: directions = {{0, 1}}; break;
        case 3: directions = {{1, 1}}; break;
        case 4: directions = {{1, -1}}; break;
        case 5: directions = {{1, 0}, {0, 1}}; break;
        case 6: directions = {{1, 1}, {1, -1}}; break;
        default: {
            auto it = pic_.hatches.find(index);
            if (it != pic_.hatches.end()) {
                const HatchDefinition &h = it->second;
                const Pt d = std::hypot(h.d1.x, h.d1.y) > 0 ? h.d1 : Pt{1, 0};
                directions = {d};
                if (h.style == 1) directions.push_back({-d.y, d.x});
                const double cycle = Size(h.cycle, kInteriorSize);
                if (cycle > 0) spacing = cycle / h.lines;
                Warn("hatch style definitions are drawn as evenly spaced solid lines");
            } else {
                Warn("hatch index " + std::to_string(index) + " is neither standard nor defined: drawn horizontal");
                directions = {{1, 0}};
            }
        }
    }
    const int id = ++ids_;
    if (fill_defs_.size() > 4096) fill_defs_.clear();
    fill_defs_[key] = id;
    // One tile of the pattern holds one line of each direction through its
    // middle; a slanted direction is drawn by rotating the pattern.
    const Pt d0 = map_(directions[0]);
    const double degrees = std::atan2(d0.y, d0.x) * 180 / kPi;
    const double width = std::max(longer_ * kNominalLineWidth, longer_ / 4000);
    out_.Raw("<defs><pattern id=\"cgmsvg-f");
    out_.Int(id);
    out_.Raw("\" patternUnits=\"userSpaceOnUse\" width=\"");
    out_.Num(spacing);
    out_.Raw("\" height=\"");
    out_.Num(spacing);
    out_.Raw("\"");
    const Pt ref = map_(a.fill_ref_set ? a.fill_ref : ext_lo_);
    out_.Raw(" patternTransform=\"translate(");
    out_.Num(ref.x);
    out_.Ch(' ');
    out_.Num(ref.y);
    out_.Raw(") rotate(");
    out_.Num(degrees, 3);
    out_.Raw(")\">");
    if (opaque) {
        out_.Raw("<rect width=\"");
        out_.Num(spacing);
        out_.Raw("\" height=\"");
        out_.Num(spacing);
        out_.Raw("\" fill=\"");
        out_.Hex(aux);
        out_.Raw("\"/>");
    }
    out_.Raw("<path d=\"M0,");
    out_.Num(spacing / 2);
    out_.Ch('H');
    out_.Num(spacing);
    if (directions.size() > 1) {
        // The second direction relative to the first.
        const Pt d1 = map_(directions[1]);
        const double turn = std::atan2(d1.y, d1.x) - std::atan2(d0.y, d0.x);
        if (std::fabs(std::fabs(std::remainder(turn, kPi)) - kPi / 2) < 1e-6) {
            out_.Ch('M');
            out_.Num(spacing / 2);
            out_.Raw(",0V");
            out_.Num(spacing);
        } else {
            Warn("hatch crossings at angles other than right angles are drawn at right angles");
            out_.Ch('M');
            out_.Num(spacing / 2);
            out_.Raw(",0V");
            out_.Num(spacing);
        }
    }
    out_.Raw("\" stroke=\"");
    out_.Hex(rgb);
    out_.Raw("\" stroke-width=\"");
    out_.Num(width);
    out_.Raw("\"/></pattern></defs>\n");
    return id;
}

// A pattern of the pattern table as an SVG pattern: its cells as an image
// over the pattern box (PATTERN SIZE) at the fill reference point.
int Renderer::TablePattern(int32_t index) {
    auto it = pic_.patterns.find(index);
    if (it == pic_.patterns.end() || it->second.nx <= 0 || it->second.ny <= 0) {
        Warn("pattern index " + std::to_string(index) + " is not in the pattern table: filled with the fill colour");
        return 0;
    }
    const Pattern &pattern = it->second;
    const Attributes &a = pic_.a;
    const double box = longer_ * kDefaultPatternBox;
    const Pt h = a.pattern_size_set ? Pt{Size(a.pattern_h.x, kInteriorSize) * (a.pattern_h.x < 0 ? -1 : 1),
                                         Size(a.pattern_h.y, kInteriorSize) * (a.pattern_h.y < 0 ? -1 : 1)}
                                    : Pt{0, box};
    const Pt w = a.pattern_size_set ? Pt{Size(a.pattern_w.x, kInteriorSize) * (a.pattern_w.x < 0 ? -1 : 1),
                                         Size(a.pattern_w.y, kInteriorSize) * (a.pattern_w.y < 0 ? -1 : 1)}
                                    : Pt{box, 0};
    const Pt ref = a.fill_ref_set ? a.fill_ref : ext_lo_;
    char key[160];
    std::snprintf(key, sizeof key, "p%d:%llu:%llu:%g,%g:%g,%g:%g,%g", index,
                  static_cast<unsigned long long>(pattern.generation),
                  static_cast<unsigned long long>(pic_.table.generation), h.x, h.y, w.x, w.y, ref.x, ref.y);
    auto found = fill_defs_.find(key);
    if (found != fill_defs_.end()) return found->second;
    const int id = ++ids_;
    if (fill_defs_.size() > 4096) fill_defs_.clear();
    fill_defs_[key] = id;
    // The unit square to the pattern box: its first row at the top.
    const Pt across = map_(w), down = map_(Pt{0, 0} - h), origin = map_(ref + h);
    out_.Raw("<defs><pattern id=\"cgmsvg-f");
    out_.Int(id);
    out_.Raw("\" patternUnits=\"userSpaceOnUse\" width=\"1\" height=\"1\" patternTransform=\"");
    Matrix(across, down, origin);
    out_.Raw("\">");
    Image(Pt{0, 0}, Pt{1, 0}, Pt{0, 1}, static_cast<uint32_t>(pattern.nx), static_cast<uint32_t>(pattern.ny),
          reinterpret_cast<const uint8_t *>(pattern.cells.data()), pattern.cells.size(), pattern.bits,
          pattern.direct, 0, 0, nullptr);
    out_.Raw("</pattern></defs>\n");
    return id;
}

// ---------------------------------------------------------------------------
// The picture's frame

void Renderer::Start() {
    started_ = true;
    Picture &p = pic_;
    if (!p.extent_set) {
        p.ext0 = {0, 0};
        p.ext1 = vdc_type_ == 1 ? Pt{1, 1} : Pt{32767, 32767};
    }
    if (!std::isfinite(p.ext0.x) || !std::isfinite(p.ext0.y) || !std::isfinite(p.ext1.x) || !std::isfinite(p.ext1.y) ||
        std::fabs(p.ext1.x - p.ext0.x) > 1e300 || std::fabs(p.ext1.y - p.ext0.y) > 1e300) {
        Warn("a VDC extent of no finite numbers: the default extent is drawn");
        p.ext0 = {0, 0};
        p.ext1 = vdc_type_ == 1 ? Pt{1, 1} : Pt{32767, 32767};
    }
    map_.sx = p.ext1.x < p.ext0.x ? -1 : 1;
    map_.sy = p.ext1.y < p.ext0.y ? -1 : 1;
    ext_lo_ = {std::min(p.ext0.x, p.ext1.x), std::min(p.ext0.y, p.ext1.y)};
    ext_hi_ = {std::max(p.ext0.x, p.ext1.x), std::max(p.ext0.y, p.ext1.y)};
    double w = ext_hi_.x - ext_lo_.x, h = ext_hi_.y - ext_lo_.y;
    if (!(w > 0) || !(h > 0)) {
        Warn("the VDC extent has no width or no height: drawn in a square about it");
        const double side = std::max({w, h, std::fabs(ext_lo_.x) * 1e-3, 1e-6});
        if (!(w > 0)) w = side;
        if (!(h > 0)) h = side;
        ext_hi_ = ext_lo_ + Pt{w, h};
    }
    longer_ = std::max(w, h);
    width_ = w;
    out_.decimals = std::clamp(static_cast<int>(std::ceil(5 - std::log10(longer_))), 0, 9);
    // The size: millimetres for a metric picture, else pixels.
    double width_px, height_px;
    const bool metric = p.scale_mode == 1 && p.scale_factor > 0;
    if (metric) {
        vdc_per_mm_ = 1 / p.scale_factor;
        width_px = w * p.scale_factor * kPixelsPerMm;
        height_px = h * p.scale_factor * kPixelsPerMm;
    } else {
        const double longest = options_.width > 0 ? options_.width : kDefaultPixels;
        width_px = longest * w / longer_;
        height_px = longest * h / longer_;
        vdc_per_mm_ = kPixelsPerMm * longer_ / longest;
    }
    const std::string title = !picture_name_.empty() ? picture_name_ : metafile_name_;
    if (options_.html) PageHead(out_, title);
    else out_.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out_.Raw("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"");
    if (!options_.html) out_.Raw(" xmlns:cgm=\"urn:x-cgm:aps\"");
    out_.Raw(" version=\"1.1\" width=\"");
    if (metric) {
        out_.Num(w * p.scale_factor, 3);
        out_.Raw("mm\" height=\"");
        out_.Num(h * p.scale_factor, 3);
        out_.Raw("mm\"");
    } else {
        out_.Num(width_px, 2);
        out_.Raw("\" height=\"");
        out_.Num(height_px, 2);
        out_.Ch('"');
    }
    const Pt a = map_(p.ext0), b = map_(p.ext1);
    const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    out_.Raw(" viewBox=\"");
    out_.Num(x0);
    out_.Ch(' ');
    out_.Num(y0);
    out_.Ch(' ');
    out_.Num(w);
    out_.Ch(' ');
    out_.Num(h);
    out_.Raw("\" preserveAspectRatio=\"xMidYMid meet\" xml:space=\"preserve\">\n");
    if (!title.empty()) out_.Element("title", title);
    if (!description_.empty()) out_.Element("desc", description_);
    // The fonts of FONT LIST, one class each: the family, the style, and
    // the cap height the size is measured by, so that a browser's font makes
    // its capitals CHARACTER HEIGHT tall whatever font it finds.
    // Blanks kept as they stand (xml:space on the root says so to SVG 1.1
    // readers; browsers heed it on a text element alone).
    out_.Raw("<style type=\"text/css\">svg text{white-space:pre}");
    for (size_t k = 0; k <= fonts_.size(); ++k) {
        int family = 0;
        bool bold = false, italic = false;
        const std::string name = k ? fonts_[k - 1] : std::string();
        if (k) FaceFromName(name, family, bold, italic);
        const Face &face = FaceOf(family, bold, italic);
        out_.Raw(".cgmsvg-t");
        out_.Int(static_cast<int64_t>(k));
        out_.Raw("{font-family:");
        out_.Raw(FamilyList(name, family));
        if (bold) out_.Raw(";font-weight:bold");
        if (italic) out_.Raw(";font-style:italic");
        out_.Raw(";font-size-adjust:cap-height ");
        out_.Num(face.cap / 1000.0, 3);
        out_.Ch('}');
    }
    out_.Raw("</style>\n<rect x=\"");
    out_.Num(x0);
    out_.Raw("\" y=\"");
    out_.Num(y0);
    out_.Raw("\" width=\"");
    out_.Num(w);
    out_.Raw("\" height=\"");
    out_.Num(h);
    out_.Raw("\" fill=\"");
    out_.Hex(Background());
    out_.Raw("\"/>\n<g fill=\"none\" fill-rule=\"evenodd\" stroke-miterlimit=\"32\">\n");
}

void Renderer::Finish() {
    FlushText();
    if (in_figure_) {
        Warn("a closed figure is not ended: drawn as far as it goes");
        in_figure_ = false;
        out_.Capture(nullptr);
    }
    CloseClip();
    while (!open_.empty()) CloseGroup();
    aps_pending_ = false;
    out_.Raw("</g>\n</svg>\n");
    if (options_.html) PageTail(out_, !picture_name_.empty() ? picture_name_ : metafile_name_);
}

void Renderer::CloseClip() {
    if (!open_.empty() && open_.back() == Group::kClip) CloseGroup();
    clip_id_ = 0;
}

void Renderer::CloseTo(Group kind) {
    CloseClip();
    if (std::find(open_.begin(), open_.end(), kind) == open_.end()) return;
    while (!open_.empty()) {
        const bool last = open_.back() == kind;
        CloseGroup();
        if (last) break;
    }
}

// Before a primitive: the text waiting for its end drawn, and the clip
// group of the clip rectangle in force open.
void Renderer::Ready() {
    FlushText();
    if (aps_pending_) ApsBody();
    const Attributes &a = pic_.a;
    Pt lo = ext_lo_, hi = ext_hi_;
    if (a.clip && a.clip_set) {
        lo = {std::max(lo.x, std::min(a.clip0.x, a.clip1.x)), std::max(lo.y, std::min(a.clip0.y, a.clip1.y))};
        hi = {std::min(hi.x, std::max(a.clip0.x, a.clip1.x)), std::min(hi.y, std::max(a.clip0.y, a.clip1.y))};
    }
    const bool whole = lo.x <= ext_lo_.x && lo.y <= ext_lo_.y && hi.x >= ext_hi_.x && hi.y >= ext_hi_.y;
    if (whole) {
        if (clip_id_) CloseClip();
        return;
    }
    if (clip_id_ && lo.x == clip_lo_.x && lo.y == clip_lo_.y && hi.x == clip_hi_.x && hi.y == clip_hi_.y) return;
    CloseClip();
    clip_lo_ = lo;
    clip_hi_ = hi;
    clip_id_ = ++ids_;
    const Pt p = map_(lo), q = map_(hi);
    out_.Raw("<clipPath id=\"cgmsvg-c");
    out_.Int(clip_id_);
    out_.Raw("\"><rect x=\"");
    out_.Num(std::min(p.x, q.x));
    out_.Raw("\" y=\"");
    out_.Num(std::min(p.y, q.y));
    out_.Raw("\" width=\"");
    out_.Num(std::max(0.0, std::fabs(q.x - p.x)));
    out_.Raw("\" height=\"");
    out_.Num(std::max(0.0, std::fabs(q.y - p.y)));
    out_.Raw("\"/></clipPath>\n<g clip-path=\"url(#cgmsvg-c");
    out_.Int(clip_id_);
    out_.Raw(")\">\n");
    open_.push_back(Group::kClip);
}

// ---------------------------------------------------------------------------
// Primitives

// The points values[first .. first + count) as path data: the first after
// `command` (M, or L to go on from a figure's point), the others after L;
// incremental: each after the first a displacement from the one before.
void Renderer::WritePoints(size_t first, size_t count, bool incremental, char command, bool close) {
    Pt at;
    for (size_t k = 0; k < count; ++k) {
        const Pt p = v_.Point(first + k);
        at = incremental && k ? at + p : p;
        out_.Ch(k ? 'L' : command);
        Point(out_, map_, at);
    }
    if (close && count) out_.Ch('Z');
}

void Renderer::PathStart() { out_.Raw("<path d=\""); }

// A closed area: its outline (path data) filled by the fill attributes,
// edged by the edge attributes; inside a closed figure, its outline joins
// the figure's.
template <class Outline> void Renderer::Area(Outline outline, bool edges) {
    if (in_figure_) {
        outline();
        figure_open_ = false;
        return;
    }
    Ready();
    const Paint paint = PrepareFill();
    const bool edge = edges && pic_.a.edge_visible;
    if (paint.kind == Paint::kNone && !edge) return;
    PathStart();
    outline();
    out_.Ch('"');
    WritePaint(paint);
    if (edge) {
        WriteStroke(StrokeOf(true));
    } else if (paint.kind == Paint::kHollow) {
        // HOLLOW: the boundary in the fill colour.
        Stroke s;
        s.rgb = paint.rgb;
        s.width = longer_ * kNominalLineWidth;
        WriteStroke(s);
    }
    out_.Raw("/>\n");
}

// An open line drawn with the line attributes (over the auxiliary colour in
// its gaps when transparency is off); in a figure, part of its boundary.
template <class Outline> void Renderer::Line(Outline outline) {
    if (in_figure_) {
        outline();
        figure_open_ = true;
        return;
    }
    Ready();
    const Stroke s = StrokeOf(false);
    if (!pic_.a.transparency && s.type != 1) {
        Stroke under = s;
        under.type = 1;
        under.rgb = Rgb(pic_.a.aux);
        PathStart();
        outline();
        out_.Ch('"');
        WriteStroke(under);
        out_.Raw("/>\n");
    }
    PathStart();
    outline();
    out_.Ch('"');
    WriteStroke(s);
    out_.Raw("/>\n");
}

void Renderer::Markers(size_t first, size_t count, bool incremental) {
    if (in_figure_) return;
    Ready();
    const Attributes &a = pic_.a;
    const MarkerBundle *b = nullptr;
    auto it = pic_.marker_bundles.find(a.marker_index);
    if (it != pic_.marker_bundles.end()) b = &it->second;
    int32_t type = Bundled(kMarkerTypeAsf) && b ? b->type : a.marker.type;
    const double size = Size(Bundled(kMarkerSizeAsf) && b ? b->size : a.marker.size, kMarkerSize);
    const uint32_t rgb = Rgb(Bundled(kMarkerColourAsf) && b ? b->colour : a.marker.colour);
    if (type < 1 || type > 5) {
        Warn("marker type " + std::to_string(type) + " is not a standard one: drawn as an asterisk");
        type = 3;
    }
    const double h = size / 2, line = std::max(longer_ * kNominalLineWidth, longer_ / 4000);
    const double dot = std::max(line, longer_ / 1000);
    PathStart();
    Pt at;
    for (size_t k = 0; k < count; ++k) {
        const Pt p = v_.Point(first + k);
        at = incremental && k ? at + p : p;
        const Pt c = map_(at);
        auto move = [&](double dx, double dy) {
            out_.Ch('M');
            out_.Num(c.x + dx);
            out_.Ch(',');
            out_.Num(c.y + dy);
        };
        auto rel = [&](char command, double dx, double dy) {
            out_.Ch(command);
            if (command == 'h' || command == 'v') {
                out_.Num(command == 'h' ? dx : dy);
                return;
            }
            out_.Num(dx);
            out_.Ch(',');
            out_.Num(dy);
        };
        auto circle = [&](double r) {
            move(-r, 0);
            out_.Ch('a');
            out_.Num(r);
            out_.Ch(',');
            out_.Num(r);
            out_.Raw(" 0 1 0 ");
            out_.Num(2 * r);
            out_.Raw(",0a");
            out_.Num(r);
            out_.Ch(',');
            out_.Num(r);
            out_.Raw(" 0 1 0 ");
            out_.Num(-2 * r);
            out_.Raw(",0Z");
        };
        const double d = h * std::sqrt(0.5);
        switch (type) {
            case 1: circle(dot); break;  // the smallest dot, whatever the size
            case 2:
                move(-h, 0);
                rel('h', 2 * h, 0);
                move(0, -h);
                rel('v', 0, 2 * h);
                break;
            case 3:
                move(-h, 0);
                rel('h', 2 * h, 0);
                move(0, -h);
                rel('v', 0, 2 * h);
                move(-d, -d);
                rel('l', 2 * d, 2 * d);
                move(-d, d);
                rel('l', 2 * d, -2 * d);
                break;
            case 4: circle(h); break;
            case 5:
                move(-h, -h);
                rel('l', 2 * h, 2 * h);
                move(-h, h);
                rel('l', 2 * h, -2 * h);
                break;
        }
    }
    out_.Ch('"');
    if (type == 1) {
        out_.Raw(" fill=\"");
        out_.Hex(rgb);
        out_.Raw("\"/>\n");
    } else {
        Stroke s;
        s.rgb = rgb;
        s.width = line;
        WriteStroke(s);
        out_.Raw("/>\n");
    }
}

// POLYGON SET: the area of every polygon, and the edges whose flags are
// visible, apart.
void Renderer::PolygonSet(bool incremental) {
    const size_t pairs = v_.size() / 2;
    auto outline = [&] {
        Pt at, start;
        bool open = false;
        for (size_t k = 0; k < pairs; ++k) {
            const Pt p = v_.Point(2 * k);
            at = incremental && k ? at + p : p;
            out_.Ch(open ? 'L' : 'M');
            Point(out_, map_, at);
            if (!open) start = at;
            open = true;
            const int32_t flag = v_.Int(2 * k + 1);
            if (flag >= 2) {  // CLOSEINVIS, CLOSEVIS
                out_.Ch('Z');
                open = false;
            }
        }
        if (open) out_.Ch('Z');
        (void)start;
    };
    Area(outline, false);
    if (in_figure_ || !pic_.a.edge_visible) return;
    PathStart();
    Pt at, start, previous;
    bool open = false;
    for (size_t k = 0; k < pairs; ++k) {
        const Pt p = v_.Point(2 * k);
        at = incremental && k ? at + p : p;
        if (!open) start = at;
        open = true;
        const int32_t flag = v_.Int(2 * k + 1);
        // The edge from this vertex: to the next (VIS) or back to the
        // polygon's first (CLOSEVIS); the last vertex closes to the first.
        Pt to;
        bool have_next = false;
        if (flag < 2 && k + 1 < pairs) {
            const Pt n = v_.Point(2 * k + 2);
            to = incremental ? at + n : n;
            have_next = true;
        }
        const bool visible = flag == 1 || flag == 3;
        if (visible) {
            out_.Ch('M');
            Point(out_, map_, at);
            out_.Ch('L');
            Point(out_, map_, have_next ? to : start);
        }
        if (flag >= 2) open = false;
        previous = at;
    }
    (void)previous;
    out_.Ch('"');
    WriteStroke(StrokeOf(true));
    out_.Raw("/>\n");
}

void Renderer::Bezier() {
    if (v_.size() < 2) return;
    const int32_t continuity = v_.Int(0, 1);
    const size_t n = v_.size() - 1;
    auto outline = [&] {
        const char first = in_figure_ && figure_open_ ? 'L' : 'M';
        if (continuity == 2) {
            if (n < 4) return;
            out_.Ch(first);
            Point(out_, map_, v_.Point(1));
            Curves(n, [&](size_t k) { return v_.Point(1 + k); });
        } else {
            for (size_t k = 0; k + 4 <= n; k += 4) {
                out_.Ch(k == 0 ? first : 'M');
                Point(out_, map_, v_.Point(1 + k));
                Curves(4, [&](size_t j) { return v_.Point(1 + k + j); });
            }
        }
    };
    if ((continuity == 2 && (n < 4 || (n - 1) % 3)) || (continuity != 2 && n % 4))
        Warn("POLYBEZIER points that make no whole curve piece are left out");
    Line(outline);
}

// ---------------------------------------------------------------------------
// Cell arrays and tiles

// An image of nx by ny cells over the parallelogram origin, origin + across
// (the first row), origin + down (the first column), as a PNG.
void Renderer::Image(Pt origin, Pt across, Pt down, uint32_t nx, uint32_t ny, const uint8_t *cells, size_t length,
                     int bits, bool direct, int32_t, int32_t row_padding, const Colour *bitonal) {
    if (nx == 0 || ny == 0) return;
    if ((bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
        (direct && bits < 8)) {
        Warn("cells of a colour precision of " + std::to_string(bits) + " bits are not drawn");
        return;
    }
    // Images of missing cells, or of run-length rows the reader expanded,
    // can be far larger than the file: a picture draws 2^28 cells at most,
    // an image 2^27.
    const uint64_t cells_drawn = static_cast<uint64_t>(nx) * ny;
    if (cells_drawn > kMaxImageCells || cells_ + cells_drawn > kMaxPictureCells) {
        Warn("images past 2^27 cells, or past 2^28 in a picture, are not drawn");
        return;
    }
    const int components = direct ? (colour_model_ == 4 ? 4 : 3) : 1;
    const uint64_t row_bits = static_cast<uint64_t>(nx) * static_cast<uint64_t>(bits) * components;
    uint64_t row_bytes = (row_bits + 15) / 16 * 2;  // packed rows: 16-bit aligned (ISO/IEC 8632-3)
    if (row_padding > 0) row_bytes = (row_bits + static_cast<uint64_t>(row_padding) - 1) / row_padding * row_padding / 8;
    else if (row_padding == 0 && bitonal) row_bytes = (row_bits + 7) / 8;
    if (cells && (ny - 1) * row_bytes + (row_bits + 7) / 8 > length) {
        Warn("a cell array or tile whose data is shorter than its cells is not drawn");
        return;
    }
    cells_ += cells_drawn;
    const Attributes &a = pic_.a;
    // Indexed cells of up to 8 bits as a palette image; the rest as RGB(A).
    const bool palette = !direct && bits <= 8 && !bitonal;
    uint32_t transparent_rgb = 0;
    int32_t transparent_index = -1;
    bool transparent = false;
    if (a.transparent_cell) {
        transparent = true;
        if (a.transparent_cell_colour.direct) transparent_rgb = DirectRgb(a.transparent_cell_colour.c);
        else transparent_index = a.transparent_cell_colour.index;
    }
    auto colour_of = [&](uint32_t value, bool quiet = false) -> uint32_t {
        if (bitonal) return Rgb(bitonal[value ? 1 : 0]);
        Colour c;
        c.index = static_cast<int32_t>(value);
        return Rgb(c, quiet);
    };
    bool used[256] = {};
    ImageHead(origin, across, down);
    out_.Raw(" image-rendering=\"optimizeSpeed\" style=\"image-rendering:pixelated\" xlink:href=\"data:image/png;base64,");
    if (palette) {
        uint8_t plte[768], alpha[256];
        const int entries = 1 << bits;
        int alpha_entries = 0;
        for (int k = 0; k < entries; ++k) {
            const uint32_t rgb = colour_of(static_cast<uint32_t>(k), true);
            plte[3 * k] = static_cast<uint8_t>(rgb >> 16);
            plte[3 * k + 1] = static_cast<uint8_t>(rgb >> 8);
            plte[3 * k + 2] = static_cast<uint8_t>(rgb);
            alpha[k] = 255;
        }
        if (transparent) {
            for (int k = 0; k < entries; ++k) {
                const bool clear = transparent_index >= 0 ? k == transparent_index
                                                          : (colour_of(static_cast<uint32_t>(k), true) == transparent_rgb);
                if (clear) {
                    alpha[k] = 0;
                    alpha_entries = k + 1;
                }
            }
        }
        png_.Begin(nx, ny, 3, plte, entries, alpha, alpha_entries);
    } else {
        png_.Begin(nx, ny, transparent ? 6 : 2);
    }
    const int out_bytes = palette ? 1 : transparent ? 4 : 3;
    row_.assign(static_cast<size_t>(nx) * static_cast<size_t>(out_bytes), 0);
    bool short_data = false;
    // Direct colours of the cells: components of `bits` bits, scaled by the
    // colour value extent when the precision is the file's.
    auto direct_rgb = [&](const uint32_t *c) {
        int32_t comps[4] = {0, 0, 0, 0};
        if (bits == colour_bits_) {
            for (int k = 0; k < 4; ++k) comps[k] = static_cast<int32_t>(c[k]);
            return DirectRgb(comps);
        }
        const double top = bits >= 32 ? 4294967295.0 : static_cast<double>((static_cast<uint64_t>(1) << bits) - 1);
        double x[4];
        for (int k = 0; k < 4; ++k) x[k] = c[k] / top;
        if (components == 4)
            for (int k = 0; k < 3; ++k) x[k] = (1 - x[k]) * (1 - x[3]);
        auto byte = [](double d) { return static_cast<uint32_t>(std::lround(std::clamp(d, 0.0, 1.0) * 255)); };
        return byte(x[0]) << 16 | byte(x[1]) << 8 | byte(x[2]);
    };
    auto put = [&](uint32_t col, uint32_t value, const uint32_t *comps) {
        uint8_t *p = row_.data() + static_cast<size_t>(col) * static_cast<size_t>(out_bytes);
        if (palette) {
            p[0] = static_cast<uint8_t>(value);
            used[value & 255] = true;
            return;
        }
        const uint32_t rgb = direct ? direct_rgb(comps) : colour_of(value);
        p[0] = static_cast<uint8_t>(rgb >> 16);
        p[1] = static_cast<uint8_t>(rgb >> 8);
        p[2] = static_cast<uint8_t>(rgb);
        if (out_bytes == 4) {
            const bool clear = direct || transparent_index < 0 ? rgb == transparent_rgb
                                                               : static_cast<int32_t>(value) == transparent_index;
            p[3] = clear ? 0 : 255;
        }
    };
    for (uint32_t y = 0; y < ny && !out_.failed(); ++y) {
        const uint64_t start = static_cast<uint64_t>(y) * row_bytes;
        if (start + (row_bits + 7) / 8 > length) {
            short_data = true;
            std::fill(row_.begin(), row_.end(), 0);
        } else {
            const uint8_t *row = cells + start;
            for (uint32_t x = 0; x < nx; ++x) {
                uint32_t comps[4] = {0, 0, 0, 0};
                uint32_t value = 0;
                if (direct)
                    for (int k = 0; k < components; ++k)
                        comps[k] = CellValue(row, static_cast<uint64_t>(x) * components + k, bits);
                else
                    value = CellValue(row, x, bits);
                put(x, value, comps);
            }
        }
        png_.Row(row_.data());
    }
    png_.End();
    out_.Raw("\"/>\n");
    uint32_t ignored;
    for (int k = 2; palette && k < 256; ++k)
        if (used[k] && !pic_.table.Get(static_cast<uint32_t>(k), ignored)) Missing(k);
    if (short_data) Warn("cell data shorter than its cells: the missing cells are drawn in colour 0");
}

void Renderer::CellArray() {
    if (in_figure_) return;
    if (v_.size() < 7) return;
    size_t k = v_.size() - 1;
    if (v_[k].kind != MFR_VALUE_CELLS) return;
    const MFR_Value &cells = v_[k];
    // P, Q, R, nx, ny, precision, [representation mode]; the reader hands
    // run-length rows over expanded into packed rows.
    if (cells.i[0] <= 0 || cells.i[1] <= 0) return;
    Ready();
    const Pt p = v_.Point(0), q = v_.Point(1), r = v_.Point(2);
    // The first row runs from P to R, the rows from R towards Q.
    const Pt across = r - p, down = q - r;
    if (std::fabs(across.x * down.y - across.y * down.x) == 0) {
        Warn("a cell array of no area is not drawn");
        return;
    }
    const std::string_view data = v_.Text(k);
    Image(p, across, down, static_cast<uint32_t>(cells.i[0]), static_cast<uint32_t>(cells.i[1]),
          reinterpret_cast<const uint8_t *>(data.data()), data.size(), cells.i[2], cells.i[3] != 0, 0, -1,
          nullptr);
}

void Renderer::EmbeddedImage(Pt origin, Pt across, Pt down, const char *mime, std::string_view data) {
    ImageHead(origin, across, down);
    out_.Raw(" xlink:href=\"data:");
    out_.Raw(mime);
    out_.Raw(";base64,");
    out_.Base64(reinterpret_cast<const uint8_t *>(data.data()), data.size());
    out_.Base64End();
    out_.Raw("\"/>\n");
}

// TILE and BITONAL TILE: the next tile of the tile array, in path order.
void Renderer::Tile(bool bitonal) {
    if (!tiles_) {
        Warn("a tile outside a tile array is not drawn");
        return;
    }
    Ready();
    const int32_t k = tile_next_++;
    if (tiles_path_ <= 0 || k >= tiles_path_ * std::max(1, tiles_line_)) {
        Warn("tiles past the tile array's count are not drawn");
        return;
    }
    const Pt across = (cells_path_ * cell_path_) * tile_path_, down = (cells_line_ * cell_line_) * tile_line_;
    const Pt origin = tile_origin_ + static_cast<double>(k % tiles_path_) * across +
                      static_cast<double>(k / tiles_path_) * down;
    const int32_t compression = v_.Int(0);
    const int32_t row_padding = v_.Int(1);
    Colour colours[2];
    int32_t precision = 0;
    if (bitonal) {
        if (v_.Has(3)) {
            colours[0] = ColourOf(v_[2]);
            colours[1] = ColourOf(v_[3]);
        }
    } else {
        precision = v_.Int(2);
    }
    // The data: the last value.
    const std::string_view data = v_.size() ? v_.Text(v_.size() - 1) : std::string_view();
    const bool direct = !bitonal && pic_.colour_mode == 1;
    int bits = bitonal ? 1 : precision ? precision : direct ? colour_bits_ : colour_index_bits_;
    switch (compression) {
        case 0: case 1: {  // null background, null foreground: the tile in one colour
            if (!bitonal) break;
            if (static_cast<uint64_t>(cells_path_) * static_cast<uint64_t>(cells_line_) > kMaxImageCells) {
                Warn("images past 2^27 cells, or past 2^28 in a picture, are not drawn");
                break;
            }
            const uint8_t one = compression == 1 ? 0xFF : 0;
            std::vector<uint8_t> cells(static_cast<size_t>((cells_path_ + 7) / 8) * static_cast<size_t>(cells_line_), one);
            Image(origin, across, down, static_cast<uint32_t>(cells_path_),
                  static_cast<uint32_t>(cells_line_), cells.data(), cells.size(), 1, false, 0, 0, colours);
            break;
        }
        case 5:
            Image(origin, across, down, static_cast<uint32_t>(cells_path_),
                  static_cast<uint32_t>(cells_line_), reinterpret_cast<const uint8_t *>(data.data()), data.size(),
                  bits, direct, 0, row_padding, bitonal ? colours : nullptr);
            break;
        case 7: EmbeddedImage(origin, across, down, "image/jpeg", data); break;
        case 9: EmbeddedImage(origin, across, down, "image/png", data); break;
        default:
            Warn("tiles of compression type " + std::to_string(compression) +
                 " are not decoded (only bitmaps, JPEG and PNG are): left out");
    }
}

// ---------------------------------------------------------------------------
// Text

void Renderer::Text(int32_t el) {
    size_t k = 0;
    if (el == MFW_EL_APNDTEXT) {
        if (text_.empty()) {
            Warn("APPEND TEXT without a TEXT before it is not drawn");
            return;
        }
    } else {
        FlushText();
        if (el == MFW_EL_RESTRTEXT) {
            text_restricted_ = true;
            text_box_w_ = std::fabs(v_.Num(0));
            text_box_h_ = std::fabs(v_.Num(1));
            k = 2;
        } else {
            text_restricted_ = false;
        }
        text_point_ = v_.Point(k);
        ++k;
        text_attributes_ = pic_.a;
    }
    const int32_t final = v_.Int(k);
    const std::string_view bytes = v_.Text(k + 1);
    const Attributes &a = pic_.a;
    const TextBundle *b = nullptr;
    auto it = pic_.text_bundles.find(a.text_index);
    if (it != pic_.text_bundles.end()) b = &it->second;
    TextPiece piece;
    piece.font = Bundled(kTextFontAsf) && b ? b->font : a.text.font;
    piece.expansion = Bundled(kCharExpansionAsf) && b ? b->expansion : a.text.expansion;
    piece.spacing = Bundled(kCharSpacingAsf) && b ? b->spacing : a.text.spacing;
    piece.rgb = Rgb(Bundled(kTextColourAsf) && b ? b->colour : a.text.colour);
    piece.height = a.char_height >= 0 ? a.char_height : longer_ * kDefaultCharHeight;
    if (text_bytes_ + bytes.size() <= kMaxPendingText) {
        piece.text = Decode(bytes, piece.font);
        text_bytes_ += bytes.size();
    } else {
        Warn("text runs longer than 1 MiB are cut");
    }
    text_.push_back(std::move(piece));
    if (final) FlushText();
}

void Renderer::FlushText() {
    if (text_.empty()) return;
    std::vector<TextPiece> pieces;
    pieces.swap(text_);
    text_bytes_ = 0;
    if (in_figure_) return;
    const Attributes &a = text_attributes_;
    // Each piece's face and size: the size makes the cap height CHARACTER
    // HEIGHT (the font-size-adjust of its class says the same to a browser).
    struct Laid {
        const Face *face;
        double size;  // font size, VDC
        int32_t font;
    };
    std::vector<Laid> laid;
    double width = 0, cap = 0, top = 0, bottom = 0, widest = 0, body = 0;
    size_t chars = 0;
    const double spacing_height = pieces[0].height;
    for (const TextPiece &p : pieces) {
        int family = 0;
        bool bold = false, italic = false;
        int32_t font = p.font;
        if (font >= 1 && static_cast<size_t>(font) <= fonts_.size()) {
            FaceFromName(fonts_[static_cast<size_t>(font) - 1], family, bold, italic);
        } else {
            if (!fonts_.empty() || font != 1)
                Warn("text font index " + std::to_string(font) + " is not in the font list: drawn in Helvetica");
            font = 0;
        }
        const Face &face = FaceOf(family, bold, italic);
        const double size = p.height * 1000.0 / face.cap;
        laid.push_back({&face, size, font});
        cap = std::max(cap, p.height);
        top = std::max(top, face.top * size / 1000);
        bottom = std::max(bottom, face.bottom * size / 1000);
        body = std::max(body, (face.top + face.bottom) * size / 1000);
        for (size_t i = 0; i < p.text.size();) {
            const double advance = Advance(face, NextCodePoint(p.text, i)) * size / 1000;
            width += advance;
            widest = std::max(widest, advance);
            ++chars;
        }
    }
    if (!chars) return;
    Ready();
    // The frame: x along the character base vector, y along the up vector;
    // the base/up length ratio and the expansion widen the characters.
    Pt up = a.up, base = a.base;
    double lu = std::hypot(up.x, up.y), lb = std::hypot(base.x, base.y);
    if (!(lu > 0) || !(lb > 0) || std::fabs(up.x * base.y - up.y * base.x) < 1e-12 * lu * lb) {
        up = {0, 1};
        base = {1, 0};
        lu = lb = 1;
    }
    const double expansion = pieces[0].expansion > 0 ? pieces[0].expansion : 1;
    for (const TextPiece &p : pieces)
        if (p.expansion != pieces[0].expansion || p.spacing != pieces[0].spacing) {
            Warn("appended text takes the character expansion and spacing of its first piece");
            break;
        }
    double stretch = lb / lu * expansion;
    const Pt ub = (1 / lu) * up, bb = (stretch / lb) * base;
    const double gap = pieces[0].spacing * spacing_height / stretch;  // CHARACTER SPACING, in the frame
    const int32_t path = a.path >= 0 && a.path <= 3 ? a.path : 0;
    const bool vertical = path == 2 || path == 3;
    if (vertical) width = widest;
    else width += gap * static_cast<double>(chars - 1);
    // Restricted text: the box it must fit (RESTRICTED TEXT TYPE: 1 basic,
    // 2 boxed-cap, 3 boxed-all, 4 isotropic-cap, 5 isotropic-all, 6
    // justified). The boxed and isotropic types scale the characters to the
    // box's height (cap height, or top to bottom); the isotropic ones keep
    // their shape, the others are pressed or stretched to the box's width.
    bool fit = false;
    double box_w = width;
    if (text_restricted_ && !vertical && text_box_w_ > 0) {
        box_w = text_box_w_ / stretch;
        const int32_t type = a.restricted_type;
        double k = 1;
        if (text_box_h_ > 0 && cap > 0 && (type == 2 || type == 4)) k = text_box_h_ / cap;
        if (text_box_h_ > 0 && top + bottom > 0 && (type == 3 || type == 5)) k = text_box_h_ / (top + bottom);
        if ((type == 4 || type == 5) && width * k > box_w && width > 0) k = box_w / width;
        if (k != 1 && std::isfinite(k) && k > 0) {
            for (Laid &l : laid) l.size *= k;
            width *= k, cap *= k, top *= k, bottom *= k, body *= k, widest *= k;
        }
        fit = width > box_w * (1 + 1e-9) || type == 2 || type == 3 || type == 6;
    }
    // Alignment: NORMAL first, then the offsets of the text extent.
    int32_t h = a.halign, v = a.valign;
    if (h == 0) h = path == 0 ? 1 : path == 1 ? 3 : 2;
    if (v == 0) v = path == 3 ? 1 : 4;
    const double extent_w = fit || text_restricted_ ? box_w : width;
    double hx = 0;
    if (!vertical) {
        hx = h == 1 ? 0 : h == 2 ? extent_w / 2 : h == 3 ? extent_w : h == 4 ? a.cont_h * extent_w : 0;
    } else {
        hx = h == 1 ? -widest / 2 : h == 3 ? widest / 2 : h == 4 ? -widest / 2 + a.cont_h * widest : 0;
    }
    // Vertical: where the alignment line lies above the (first) baseline.
    const double advance_v = body + pieces[0].spacing * spacing_height;
    const double n1 = static_cast<double>(chars - 1);
    double ext_top = top, ext_bottom = -bottom, cap_line = cap, base_line = 0;
    if (path == 2) {
        ext_top = n1 * advance_v + top;
        cap_line = n1 * advance_v + cap;
    } else if (path == 3) {
        ext_bottom = -n1 * advance_v - bottom;
        base_line = -n1 * advance_v;
    }
    double vy = 0;
    switch (v) {
        case 1: vy = ext_top; break;
        case 2: vy = cap_line; break;
        case 3: vy = vertical ? (ext_top + ext_bottom) / 2 : cap / 2; break;
        case 4: vy = base_line; break;
        case 5: vy = ext_bottom; break;
        case 6: vy = ext_bottom + a.cont_v * (ext_top - ext_bottom); break;
        default: vy = base_line;
    }
    // The frame into SVG user units.
    const Pt o = map_(text_point_), cx = map_(bb) - map_(Pt{0, 0}), cy = map_(Pt{0, 0} - ub) - map_(Pt{0, 0});
    out_.Raw("<text");
    const bool plain = std::fabs(cx.x - 1) < 1e-12 && std::fabs(cx.y) < 1e-12 && std::fabs(cy.x) < 1e-12 &&
                       std::fabs(cy.y - 1) < 1e-12;
    if (!plain) {
        out_.Raw(" transform=\"");
        Matrix(cx, cy, o);
        out_.Ch('"');
    }
    const double ox = plain ? o.x : 0, oy = plain ? o.y : 0;
    // One class and size on the text when every piece shares them.
    const TextPiece &p0 = pieces[0];
    out_.Raw(" class=\"cgmsvg-t");
    out_.Int(laid[0].font);
    out_.Raw("\" font-size=\"");
    out_.Num(laid[0].size);
    out_.Raw("\" fill=\"");
    out_.Hex(p0.rgb);
    out_.Ch('"');
    if (path == 0 && !fit) {
        if (h == 2 || h == 3) out_.Raw(h == 2 ? " text-anchor=\"middle\"" : " text-anchor=\"end\"");
        const double x = h == 2 || h == 3 ? (h == 2 ? extent_w / 2 : extent_w) - hx : -hx;
        out_.Raw(" x=\"");
        out_.Num(ox + x);
        out_.Raw("\" y=\"");
        out_.Num(oy + vy);
        out_.Ch('"');
        if (gap != 0) {
            out_.Raw(" letter-spacing=\"");
            out_.Num(gap);
            out_.Ch('"');
        }
    } else if (path == 0) {
        out_.Raw(" x=\"");
        out_.Num(ox - hx);
        out_.Raw("\" y=\"");
        out_.Num(oy + vy);
        out_.Raw("\" textLength=\"");
        out_.Num(box_w);
        out_.Raw(a.restricted_type == 6 ? "\" lengthAdjust=\"spacing\"" : "\" lengthAdjust=\"spacingAndGlyphs\"");
    } else if (vertical) {
        out_.Raw(" text-anchor=\"middle\"");
    }
    out_.Ch('>');
    // Positions of each character for the paths LEFT, UP and DOWN.
    double along = path == 1 ? width : 0;  // LEFT: from the right end
    size_t index = 0;
    for (size_t n = 0; n < pieces.size(); ++n) {
        const TextPiece &p = pieces[n];
        const bool own = n > 0;
        if (own) {
            out_.Raw("<tspan class=\"cgmsvg-t");
            out_.Int(laid[n].font);
            out_.Raw("\" font-size=\"");
            out_.Num(laid[n].size);
            out_.Raw("\" fill=\"");
            out_.Hex(p.rgb);
            out_.Ch('"');
        }
        if (path != 0) {
            if (!own) out_.Raw("<tspan");
            out_.Raw(" x=\"");
            size_t count = 0;
            for (size_t i = 0; i < p.text.size(); ++count) {
                const double advance = Advance(*laid[n].face, NextCodePoint(p.text, i)) * laid[n].size / 1000;
                if (count) out_.Ch(' ');
                if (path == 1) {
                    along -= advance;
                    out_.Num(ox + along - hx);
                    along -= gap;
                } else {
                    out_.Num(ox - hx);
                }
            }
            out_.Raw("\" y=\"");
            for (size_t c = 0; c < count; ++c, ++index) {
                if (c) out_.Ch(' ');
                const double baseline = path == 2 ? index * advance_v : path == 3 ? -(index * advance_v) : 0;
                out_.Num(oy + vy - baseline);
            }
            out_.Raw("\">");
        } else if (own) {
            out_.Ch('>');
        }
        out_.Esc(p.text);
        if (own || path != 0) out_.Raw("</tspan>");
    }
    out_.Raw("</text>\n");
}

// ---------------------------------------------------------------------------
// Application structures (WebCGM hotspots)

void Renderer::BeginAps() {
    FlushText();
    if (aps_pending_) ApsBody();
    aps_ = PendingAps();
    aps_.id = Decode(v_.Text(0), 0);
    aps_.type = Decode(v_.Text(1), 0);
    aps_pending_ = true;
}

void Renderer::ApsAttribute() {
    if (!aps_pending_) {
        Warn("APPLICATION STRUCTURE ATTRIBUTE outside a structure's header is left out");
        return;
    }
    const std::string name(v_.Text(0));
    // The record's strings and numbers, in order, whatever their members.
    std::vector<std::string_view> strings;
    std::vector<double> numbers;
    for (size_t k = 1; k < v_.size(); ++k) {
        const MFR_Value &x = v_[k];
        if (x.kind == MFR_VALUE_STRING) strings.push_back(v_.Text(k));
        else if (x.kind == MFR_VALUE_VDC || x.kind == MFR_VALUE_INT || x.kind == MFR_VALUE_REAL ||
                 x.kind == MFR_VALUE_ENUM || x.kind == MFR_VALUE_VC)
            numbers.push_back(v_.Num(k));
        else if (x.kind == MFR_VALUE_POINT) {
            const Pt p = v_.Point(k);
            numbers.push_back(p.x);
            numbers.push_back(p.y);
        }
    }
    auto first = [&] { return strings.empty() ? std::string() : Decode(strings[0], 0); };
    if (name == "linkuri") {
        if (strings.empty()) return;
        ++aps_.links;
        if (aps_.links > 1) {
            Warn("an object's links after its first are kept as data only");
            return;
        }
        std::string safe;
        if (!SafeLink(strings[0], safe)) {
            Warn("link \"" + Printable(strings[0]) +
                 "\" is left out: only http, https, mailto, relative links and fragments are kept");
            return;
        }
        aps_.link = Decode(safe, 0);
        if (strings.size() > 1) aps_.link_title = Decode(strings[1], 0);
        if (strings.size() > 2) aps_.target = LinkTarget(strings[2]);
        return;
    }
    // The attributes of one string.
    static const std::pair<const char *, std::string PendingAps::*> kStrings[] = {
        {"screentip", &PendingAps::tip},          {"name", &PendingAps::name},
        {"layername", &PendingAps::layer},        {"layerdesc", &PendingAps::layer_description},
        {"visibility", &PendingAps::visibility},  {"interactivity", &PendingAps::interactivity},
        {"content", &PendingAps::content}};
    for (const auto &attribute : kStrings)
        if (name == attribute.first) {
            aps_.*attribute.second = first();
            return;
        }
    if (name == "region") {
        // A shape index, then its points: 1 rectangle (2 corners), 2 ellipse
        // (centre and two conjugate diameter ends), 3 polygon, 4 polybezier.
        if (numbers.size() < 5) return;
        const int type = static_cast<int>(numbers[0]);
        std::vector<Pt> pts;
        for (size_t k = 1; k + 1 < numbers.size(); k += 2) pts.push_back({numbers[k], numbers[k + 1]});
        std::string d;
        out_.Capture(&d);
        if (type == 1 && pts.size() >= 2) {
            RectPath(pts[0], pts[1]);
        } else if (type == 2 && pts.size() >= 3) {
            Arc(out_, map_, pts[0], pts[1] - pts[0], pts[2] - pts[0], 0, 2 * kPi, true);
            out_.Ch('Z');
        } else if (type == 3 && pts.size() >= 3) {
            for (size_t k = 0; k < pts.size(); ++k) {
                out_.Ch(k ? 'L' : 'M');
                Point(out_, map_, pts[k]);
            }
            out_.Ch('Z');
        } else if (type == 4 && pts.size() >= 4) {
            out_.Ch('M');
            Point(out_, map_, pts[0]);
            Curves(pts.size(), [&](size_t k) { return pts[k]; });
            out_.Ch('Z');
        } else {
            Warn("a region of shape " + std::to_string(type) + " is left out");
        }
        out_.Capture(nullptr);
        aps_.region = d;
    } else if (name == "viewcontext") {
        // Where a viewer zooms to when the object is the target of a link:
        // not drawn.
    } else {
        Warn("structure attribute \"" + Printable(name) + "\" is kept as data only");
    }
}

void Renderer::ApsBody() {
    if (!aps_pending_) return;
    aps_pending_ = false;
    CloseClip();
    const PendingAps &s = aps_;
    const bool layer = s.type == "layer";
    const bool pick = !s.link.empty() || !s.region.empty();
    const bool tip = !s.tip.empty() || !s.link_title.empty();
    std::string id = s.id;
    if (id.empty() || id.compare(0, 7, "cgmsvg-") == 0) id = "aps-" + id;
    out_.Raw("<g");
    out_.Attr("id", id);
    out_.Raw(" class=\"");
    out_.Raw(layer ? "cgm-layer" : "cgm-aps");
    if (pick) out_.Raw(" cgm-pick");
    else if (tip) out_.Raw(" cgm-tip");
    out_.Ch('"');
    out_.Attr("cgm:type", s.type);
    const std::pair<const char *, const std::string *> data[] = {
        {"name", &s.name}, {"layername", &s.layer}, {"layerdesc", &s.layer_description}, {"content", &s.content}};
    for (const auto &d : data)
        if (!d.second->empty()) out_.Attr(std::string("cgm:") + d.first, *d.second);
    if (s.visibility == "off") out_.Raw(" visibility=\"hidden\"");
    else if (s.visibility == "on") out_.Raw(" visibility=\"visible\"");
    if (s.interactivity == "off") out_.Raw(" pointer-events=\"none\"");
    else if (!s.region.empty()) out_.Raw(" pointer-events=\"none\"");  // picked in its region alone
    else if (pick || tip) out_.Raw(" pointer-events=\"visiblePainted\"");
    out_.Raw(">\n");
    open_.push_back(Group::kAps);
    if (tip) out_.Element("title", !s.tip.empty() ? s.tip : s.link_title);
    if (!s.link.empty()) {
        out_.Raw("<a");
        out_.Attr("xlink:href", s.link);
        if (!s.link_title.empty()) out_.Attr("xlink:title", s.link_title);
        if (!s.target.empty()) out_.Attr("target", s.target);
        out_.Raw(">\n");
        open_.push_back(Group::kLink);
    }
    if (!s.region.empty()) {
        out_.Raw("<path class=\"cgm-region\" d=\"");
        out_.Raw(s.region);
        out_.Raw("\" fill=\"none\" stroke=\"none\" pointer-events=\"");
        out_.Raw(s.interactivity == "off" ? "none" : "fill");
        out_.Raw("\"/>\n");
    }
}

void Renderer::EndAps() {
    FlushText();
    if (aps_pending_) ApsBody();  // a structure with no body: its group, empty
    CloseTo(Group::kAps);
}

void Renderer::Segment(int32_t el) {
    FlushText();
    switch (el) {
        case MFW_EL_BEGSEG: {
            if (aps_pending_) ApsBody();
            CloseClip();
            const int32_t name = v_.Int(0);
            if (segments_.size() < kMaxSegments) segments_.insert(name);
            out_.Raw("<g id=\"cgmsvg-s");
            out_.Int(name);
            out_.Raw("\">\n");
            open_.push_back(Group::kSegment);
            break;
        }
        case MFW_EL_ENDSEG: CloseTo(Group::kSegment); break;
        case MFW_EL_COPYSEG: {
            const int32_t name = v_.Int(0);
            if (!segments_.count(name)) {
                Warn("COPY SEGMENT of a segment not defined is left out");
                break;
            }
            Ready();
            // The copy transformation, taken to SVG user units (the map turns y).
            const double a = v_.Num(1, 1), b = v_.Num(2), c = v_.Num(3), d = v_.Num(4), e = v_.Num(5), f = v_.Num(6);
            const double s = map_.sx * map_.sy;
            out_.Raw("<use xlink:href=\"#cgmsvg-s");
            out_.Int(name);
            out_.Raw("\" transform=\"");
            Matrix({a, -b * s}, {-c * s, d}, {map_.sx * e, -map_.sy * f});
            out_.Raw("\"/>\n");
            break;
        }
        default: Warn("segment attributes (highlighting, priorities, filters, transformations) are not drawn");
    }
}

// ---------------------------------------------------------------------------

void Renderer::Body(int32_t el) {
    const Values &v = v_;
    const size_t n = v.size();
    switch (el) {
        case MFW_EL_LINE: case MFW_EL_INCRLINE: {
            if (n < 2) return;
            const bool incr = el == MFW_EL_INCRLINE;
            Line([&] { WritePoints(0, n, incr, in_figure_ && figure_open_ ? 'L' : 'M', false); });
            return;
        }
        case MFW_EL_DISJTLINE: case MFW_EL_INCRDISJTLINE: {
            if (n < 2) return;
            const bool incr = el == MFW_EL_INCRDISJTLINE;
            Line([&] {
                Pt at;
                for (size_t k = 0; k < n / 2 * 2; ++k) {
                    const Pt p = v.Point(k);
                    at = incr && k ? at + p : p;
                    out_.Ch(k % 2 ? 'L' : 'M');
                    Point(out_, map_, at);
                }
            });
            if (n % 2) Warn("a disjoint polyline's last point without a partner is left out");
            return;
        }
        case MFW_EL_MARKER: case MFW_EL_INCRMARKER: Markers(0, n, el == MFW_EL_INCRMARKER); return;
        case MFW_EL_POLYGON: case MFW_EL_INCRPOLYGON: {
            if (n < 1) return;
            const bool incr = el == MFW_EL_INCRPOLYGON;
            Area([&] { WritePoints(0, n, incr, 'M', true); });
            return;
        }
        case MFW_EL_POLYGONSET: case MFW_EL_INCRPOLYGONSET: PolygonSet(el == MFW_EL_INCRPOLYGONSET); return;
        case MFW_EL_RECT: {
            const Pt a = v.Point(0), b = v.Point(1);
            Area([&] { RectPath(a, b); });
            return;
        }
        case MFW_EL_CIRCLE: {
            const Pt c = v.Point(0);
            const double r = std::fabs(v.Num(1));
            Area([&] {
                Arc(out_, map_, c, {r, 0}, {0, r}, 0, 2 * kPi, true);
                out_.Ch('Z');
            });
            return;
        }
        case MFW_EL_ELLIPSE: {
            const Pt c = v.Point(0), a = v.Point(1) - c, b = v.Point(2) - c;
            Area([&] {
                Arc(out_, map_, c, a, b, 0, 2 * kPi, true);
                out_.Ch('Z');
            });
            return;
        }
        case MFW_EL_ARC3PT: case MFW_EL_ARC3PTCLOSE: {
            const Pt p1 = v.Point(0), p2 = v.Point(1), p3 = v.Point(2);
            Pt c;
            const bool round = CircleThrough(p1, p2, p3, c);
            double t0 = 0, t1 = 0, r = 0;
            if (round) {
                r = std::hypot(p1.x - c.x, p1.y - c.y);
                t0 = std::atan2(p1.y - c.y, p1.x - c.x);
                const double t2 = std::atan2(p2.y - c.y, p2.x - c.x), t3 = std::atan2(p3.y - c.y, p3.x - c.x);
                auto ccw = [](double from, double to) {
                    double d = std::fmod(to - from, 2 * kPi);
                    return d < 0 ? d + 2 * kPi : d;
                };
                // Counterclockwise if p2 lies on the way from p1 to p3 that way.
                t1 = ccw(t0, t2) <= ccw(t0, t3) ? t0 + ccw(t0, t3) : t0 - (2 * kPi - ccw(t0, t3));
            }
            auto outline = [&](bool first_move) {
                if (round) {
                    Arc(out_, map_, c, {r, 0}, {0, r}, t0, t1, first_move);
                } else {
                    out_.Ch(first_move ? 'M' : 'L');
                    Point(out_, map_, p1);
                    out_.Ch('L');
                    Point(out_, map_, p3);
                }
            };
            if (el == MFW_EL_ARC3PT) {
                Line([&] { outline(!(in_figure_ && figure_open_)); });
            } else {
                const bool pie = v.Int(3) == 0;
                Area([&] {
                    outline(true);
                    if (pie && round) {
                        out_.Ch('L');
                        Point(out_, map_, c);
                    }
                    out_.Ch('Z');
                });
            }
            return;
        }
        case MFW_EL_ARCCTR: case MFW_EL_ARCCTRCLOSE: case MFW_EL_ARCCTRREV: {
            const Pt c = v.Point(0);
            const Pt s = {v.Num(1), v.Num(2)}, e = {v.Num(3), v.Num(4)};
            const double r = std::fabs(v.Num(5));
            const double t0 = std::atan2(s.y, s.x);
            double t1 = std::atan2(e.y, e.x);
            if (el == MFW_EL_ARCCTRREV) {
                while (t1 >= t0) t1 -= 2 * kPi;
            } else {
                while (t1 <= t0) t1 += 2 * kPi;
            }
            if (el == MFW_EL_ARCCTRCLOSE) {
                const bool pie = v.Int(6) == 0;
                Area([&] {
                    Arc(out_, map_, c, {r, 0}, {0, r}, t0, t1, true);
                    if (pie) {
                        out_.Ch('L');
                        Point(out_, map_, c);
                    }
                    out_.Ch('Z');
                });
            } else {
                Line([&] { Arc(out_, map_, c, {r, 0}, {0, r}, t0, t1, !(in_figure_ && figure_open_)); });
            }
            return;
        }
        case MFW_EL_ELLIPARC: case MFW_EL_ELLIPARCCLOSE: {
            const Pt c = v.Point(0), a = v.Point(1) - c, b = v.Point(2) - c;
            const double t0 = ParameterOf(a, b, {v.Num(3), v.Num(4)});
            double t1 = ParameterOf(a, b, {v.Num(5), v.Num(6)});
            while (t1 <= t0) t1 += 2 * kPi;
            if (el == MFW_EL_ELLIPARCCLOSE) {
                const bool pie = v.Int(7) == 0;
                Area([&] {
                    Arc(out_, map_, c, a, b, t0, t1, true);
                    if (pie) {
                        out_.Ch('L');
                        Point(out_, map_, c);
                    }
                    out_.Ch('Z');
                });
            } else {
                Line([&] { Arc(out_, map_, c, a, b, t0, t1, !(in_figure_ && figure_open_)); });
            }
            return;
        }
        case MFW_EL_HYPERBARC: {
            const Pt c = v.Point(0), a = v.Point(1) - c, b = v.Point(2) - c;
            const Pt s = {v.Num(3), v.Num(4)}, e = {v.Num(5), v.Num(6)};
            std::string d;
            out_.Capture(&d);
            const bool ok = Hyperbola(out_, map_, c, a, b, s, e);
            out_.Capture(nullptr);
            if (!ok) {
                Warn("a hyperbolic arc whose directions miss its branch is left out");
                return;
            }
            if (in_figure_ && figure_open_) d[0] = 'L';
            Line([&] { out_.Raw(d); });
            return;
        }
        case MFW_EL_PARABARC: {
            const Pt t = v.Point(0), s = v.Point(1), e = v.Point(2);
            Line([&] {
                out_.Ch(in_figure_ && figure_open_ ? 'L' : 'M');
                Point(out_, map_, s);
                out_.Ch('Q');
                Point(out_, map_, t);
                out_.Ch(' ');
                Point(out_, map_, e);
            });
            return;
        }
        case MFW_EL_NUB: case MFW_EL_NURB: {
            // order, count, points, knots, start, end, (weights)
            const int order = v.Int(0);
            const size_t count = static_cast<size_t>(std::max(0, v.Int(1)));
            if (count + 2 > n) return;
            std::vector<Pt> points;
            std::vector<double> knots, weights;
            for (size_t k = 0; k < count; ++k) points.push_back(v.Point(2 + k));
            size_t at = 2 + count;
            for (size_t k = 0; k < count + static_cast<size_t>(std::max(order, 0)) && at < n; ++k) knots.push_back(v.Num(at++));
            const double t0 = v.Num(at), t1 = v.Num(at + 1);
            at += 2;
            if (el == MFW_EL_NURB)
                for (size_t k = 0; k < count && at < n; ++k) weights.push_back(v.Num(at++));
            std::string d;
            out_.Capture(&d);
            Spline(out_, map_, order, points, knots, weights, t0, t1);
            out_.Capture(nullptr);
            if (d.empty()) {
                Warn("a B-spline whose order, knots or parameter range do not fit is left out");
                return;
            }
            if (in_figure_ && figure_open_) d[0] = 'L';
            Line([&] { out_.Raw(d); });
            return;
        }
        case MFW_EL_POLYBEZIER: Bezier(); return;
        case MFW_EL_TEXT: case MFW_EL_RESTRTEXT: case MFW_EL_APNDTEXT: Text(el); return;
        case MFW_EL_CELLARRAY: CellArray(); return;
        case MFW_EL_GDP: Warn("GENERALIZED DRAWING PRIMITIVE " + std::to_string(v.Int(0)) + " is not drawn"); return;
        case MFW_EL_SYMBOL: case MFW_EL_INCRSYMBOL: Warn("symbols of symbol libraries are not drawn"); return;
        case MFW_EL_BEGTILEARRAY: {
            FlushText();
            tiles_ = true;
            tile_next_ = 0;
            tile_origin_ = v.Point(0);
            const double path = v.Int(1) * kPi / 2;
            const double line = path + (v.Int(2) == 0 ? kPi / 2 : -kPi / 2);
            tile_path_ = {std::cos(path), std::sin(path)};
            tile_line_ = {std::cos(line), std::sin(line)};
            // Exact axes for the right angles.
            for (Pt *p : {&tile_path_, &tile_line_}) p->x = std::round(p->x), p->y = std::round(p->y);
            tiles_path_ = v.Int(3);
            tiles_line_ = v.Int(4);
            cells_path_ = v.Int(5);
            cells_line_ = v.Int(6);
            cell_path_ = v.Num(7);
            cell_line_ = v.Num(8);
            if (v.Int(9) || v.Int(10) || v.Int(11) != tiles_path_ * cells_path_ || v.Int(12) != tiles_line_ * cells_line_)
                Warn("a tile array's image offset and image cells are not applied: every tile is drawn whole");
            if (cells_path_ <= 0 || cells_line_ <= 0 || cells_path_ > 65536 || cells_line_ > 65536) tiles_ = false;
            return;
        }
        case MFW_EL_ENDTILEARRAY: tiles_ = false; return;
        case MFW_EL_TILE: case MFW_EL_BITONALTILE: Tile(el == MFW_EL_BITONALTILE); return;
        // Closed figures: the outlines of their primitives, filled at the end.
        case MFW_EL_BEGFIGURE:
            FlushText();
            if (in_figure_) return;
            Ready();
            in_figure_ = true;
            figure_open_ = false;
            figure_.clear();
            out_.Capture(&figure_);
            return;
        case MFW_EL_NEWREGION:
            if (in_figure_ && figure_open_) {
                out_.Ch('Z');
                figure_open_ = false;
            }
            return;
        case MFW_EL_CONNEDGE: return;  // the next piece joins the last one: figures join every piece
        case MFW_EL_ENDFIGURE: {
            if (!in_figure_) return;
            out_.Capture(nullptr);
            in_figure_ = false;
            if (figure_open_) figure_.push_back('Z');
            if (figure_.size() > kMaxFigure) {
                Warn("a closed figure of more than 16 MiB of outline is not drawn");
                return;
            }
            std::string d;
            d.swap(figure_);
            Area([&] { out_.Raw(d); });
            return;
        }
        case MFW_EL_BEGCOMPOLINE: case MFW_EL_ENDCOMPOLINE: case MFW_EL_BEGCOMPOTEXTPATH:
        case MFW_EL_ENDCOMPOTEXTPATH: case MFW_EL_BEGPROTREGION: case MFW_EL_ENDPROTREGION:
            return;
        // Structures.
        case MFW_EL_BEGAPS: BeginAps(); return;
        case MFW_EL_APSATTR: ApsAttribute(); return;
        case MFW_EL_BEGAPSBODY: FlushText(); ApsBody(); return;
        case MFW_EL_ENDAPS: EndAps(); return;
        case MFW_EL_BEGSEG: case MFW_EL_ENDSEG: case MFW_EL_COPYSEG: Segment(el); return;
        case MFW_EL_INHFILTER: case MFW_EL_CLIPINH: case MFW_EL_SEGTRAN: case MFW_EL_SEGHIGHL:
        case MFW_EL_SEGDISPPRI: case MFW_EL_SEGPICKPRI:
            Segment(el);
            return;
        case MFW_EL_MESSAGE:
            Warn("message for the operator: \"" + Printable(v.Text(1)) + "\"");
            return;
        case MFW_EL_ESCAPE: Warn("ESCAPE " + std::to_string(v.Int(0)) + " is not applied"); return;
        case MFW_EL_APPLDATA: case MFW_EL_NOOP: case MFW_EL_PICKID: return;
        default: Apply(pic_, el); return;
    }
}

}  // namespace

}  // namespace mfr::svg

extern "C" {

MFR_API int MFR_CALL MFR_RenderSvg(MFR_Reader *reader, const MFR_SvgOptions *options, MFR_WriteFunction write,
                                   MFR_WarningFunction warn, void *user) {
    if (!reader || !write) return MFR_SVG_BAD_ARGUMENT;
    MFR_SvgOptions o{};
    if (options) o = *options;
    try {
        std::unique_ptr<mfr::svg::Renderer> renderer(new (std::nothrow) mfr::svg::Renderer(reader, o, write, user));
        if (!renderer) return MFR_SVG_BAD_ARGUMENT;
        return renderer->Run(warn, user);
    } catch (...) {
        return MFR_SVG_BAD_ARGUMENT;  // out of memory
    }
}

}  // extern "C"
