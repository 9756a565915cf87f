// `check`: the consistency rules every metafile is held to, and the rules of
// a profile, evaluated element by element over a strict read. The rules are
// the rows of src/profiles/rules.inc, the values they name those of
// src/profiles/data.h; each is tested here under its id. Every fault is
// reported at the element that shows it where one does, so that the gate
// (gate.h) can refuse that element before it is written.
#include "reader/check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "profiles/data.h"

namespace mfr {

using namespace rules;
namespace pd = profiles;

int ElementVersion(int32_t e) {
    switch (e) {
        case MFW_EL_BEGSEG: case MFW_EL_ENDSEG: case MFW_EL_BEGFIGURE: case MFW_EL_ENDFIGURE: case MFW_EL_NAMEPREC:
        case MFW_EL_MAXVDCEXT: case MFW_EL_SEGPRIEXT: case MFW_EL_DEVVP: case MFW_EL_DEVVPMODE: case MFW_EL_DEVVPMAP:
        case MFW_EL_LINEREP: case MFW_EL_MARKERREP: case MFW_EL_TEXTREP: case MFW_EL_FILLREP: case MFW_EL_EDGEREP:
        case MFW_EL_LINECLIPMODE: case MFW_EL_MARKERCLIPMODE: case MFW_EL_EDGECLIPMODE: case MFW_EL_NEWREGION:
        case MFW_EL_SAVEPRIMCONT: case MFW_EL_RESPRIMCONT: case MFW_EL_PROTREGION: case MFW_EL_GENTEXTPATHMODE:
        case MFW_EL_ARCCTRREV: case MFW_EL_CONNEDGE: case MFW_EL_PICKID: case MFW_EL_COPYSEG: case MFW_EL_INHFILTER:
        case MFW_EL_CLIPINH: case MFW_EL_SEGTRAN: case MFW_EL_SEGHIGHL: case MFW_EL_SEGDISPPRI:
        case MFW_EL_SEGPICKPRI:
            return 2;
        case MFW_EL_BEGPROTREGION: case MFW_EL_ENDPROTREGION: case MFW_EL_BEGCOMPOLINE: case MFW_EL_ENDCOMPOLINE:
        case MFW_EL_BEGCOMPOTEXTPATH: case MFW_EL_ENDCOMPOTEXTPATH: case MFW_EL_BEGTILEARRAY:
        case MFW_EL_ENDTILEARRAY: case MFW_EL_COLRMODEL: case MFW_EL_COLRCALIB: case MFW_EL_FONTPROP:
        case MFW_EL_GLYPHMAP: case MFW_EL_SYMBOLLIBLIST: case MFW_EL_PICDIR: case MFW_EL_INTSTYLEMODE:
        case MFW_EL_LINEEDGETYPEDEF: case MFW_EL_HATCHSTYLEDEF: case MFW_EL_GEOPATDEF: case MFW_EL_MITRELIMIT:
        case MFW_EL_TRANSPCELLCOLR: case MFW_EL_HYPERBARC: case MFW_EL_PARABARC: case MFW_EL_NUB: case MFW_EL_NURB:
        case MFW_EL_POLYBEZIER: case MFW_EL_SYMBOL: case MFW_EL_INCRSYMBOL: case MFW_EL_BITONALTILE: case MFW_EL_TILE:
        case MFW_EL_LINECAP: case MFW_EL_LINEJOIN: case MFW_EL_LINETYPECONT: case MFW_EL_LINETYPEINITOFFSET:
        case MFW_EL_TEXTSCORETYPE: case MFW_EL_RESTRTEXTTYPE: case MFW_EL_INTERPINT: case MFW_EL_EDGECAP:
        case MFW_EL_EDGEJOIN: case MFW_EL_EDGETYPECONT: case MFW_EL_EDGETYPEINITOFFSET: case MFW_EL_SYMBOLLIBINDEX:
        case MFW_EL_SYMBOLCOLR: case MFW_EL_SYMBOLSIZE: case MFW_EL_SYMBOLORI:
            return 3;
        case MFW_EL_BEGAPS: case MFW_EL_BEGAPSBODY: case MFW_EL_ENDAPS: case MFW_EL_APSATTR: case MFW_EL_APSDIR:
        case MFW_EL_SYMBOLLIST: case MFW_EL_SYMBOLINDEX: case MFW_EL_OBSAPSATTR:
            return 4;
        default:
            return 1;
    }
}

namespace {

// The version an element-set name of the element list stands for.
int SetVersion(int32_t e) {
    switch (e) {
        case MFW_EL_DRAWINGSET: case MFW_EL_DRAWINGPLUS: return 1;
        case MFW_EL_VERSION2: case MFW_EL_EXTDPRIM: case MFW_EL_VERSION2GKSM: return 2;
        case MFW_EL_VERSION3: return 3;
        case MFW_EL_VERSION4: return 4;
        default: return 0;
    }
}

bool IsMetafileDescriptor(int32_t e) { return e >= 0 && mfw::ElementTable[e].element_class == 1; }
bool IsPictureDescriptor(int32_t e) { return e >= 0 && mfw::ElementTable[e].element_class == 2; }
bool IsDelimiter(int32_t e) { return e >= 0 && mfw::ElementTable[e].element_class == 0; }

// Coordinates of a point or a VDC value, integer or real.
double X(const Value &v) { return v.i[1] == 1 ? v.r[0] : v.i[0]; }
double Y(const Value &v) { return v.i[1] == 1 ? v.r[1] : v.i[2]; }

// A coordinate in a message: integers without a fraction.
std::string Num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.10g", v);
    return b;
}

// The box around what a primitive draws, from its points; false for the
// primitives it is not worked out for (text, markers, arcs of circles, GDPs).
bool DrawnBox(const Element &e, double box[4]) {
    const auto &v = e.values;
    box[0] = box[1] = HUGE_VAL;
    box[2] = box[3] = -HUGE_VAL;
    auto add = [box](double x, double y) {
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
    };
    switch (e.element) {
        case MFW_EL_LINE: case MFW_EL_DISJTLINE: case MFW_EL_POLYGON: case MFW_EL_POLYGONSET:
        case MFW_EL_POLYBEZIER: case MFW_EL_RECT:
            for (const Value &p : v)
                if (p.kind == MFR_VALUE_POINT) add(X(p), Y(p));
            break;
        case MFW_EL_CELLARRAY:  // the parallelogram P, R, Q and its fourth corner
            if (v.size() < 3) return false;
            for (int k = 0; k < 3; ++k) add(X(v[k]), Y(v[k]));
            add(X(v[0]) + X(v[1]) - X(v[2]), Y(v[0]) + Y(v[1]) - Y(v[2]));
            break;
        case MFW_EL_CIRCLE:
            if (v.size() < 2) return false;
            add(X(v[0]) - std::fabs(X(v[1])), Y(v[0]) - std::fabs(X(v[1])));
            add(X(v[0]) + std::fabs(X(v[1])), Y(v[0]) + std::fabs(X(v[1])));
            break;
        case MFW_EL_ELLIPSE: case MFW_EL_ELLIPARC: case MFW_EL_ELLIPARCCLOSE: {  // the whole ellipse
            if (v.size() < 3) return false;
            const double ax = X(v[1]) - X(v[0]), ay = Y(v[1]) - Y(v[0]);
            const double bx = X(v[2]) - X(v[0]), by = Y(v[2]) - Y(v[0]);
            const double w = std::hypot(ax, bx), h = std::hypot(ay, by);
            add(X(v[0]) - w, Y(v[0]) - h);
            add(X(v[0]) + w, Y(v[0]) + h);
            break;
        }
        default:
            return false;
    }
    return box[0] <= box[2];
}

std::string Lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

Checker::Checker(int profiles, int32_t encoding, Sink sink)
    : profiles_(profiles | MFR_PROFILE_ANY), encoding_(encoding), sink_(std::move(sink)) {}

bool Checker::On(int rule) const { return (kRules[rule].profiles & profiles_) != 0; }

void Checker::Report(int rule, const Element &e, const std::string &detail, bool file_level) {
    if (!On(rule)) return;
    std::string message = kRules[rule].message;
    if (!detail.empty()) message += ": " + detail;
    sink_(rule, file_level ? nullptr : &e, message);
}

std::string Checker::ValueText(const Element &e, const Value &v) {
    return std::string(e.text.data() + v.text_offset, v.text_length);
}

// M3 at the first use that mixes defined and undefined indices; L12 at the
// first undefined one.
void Checker::UseColourIndex(const Element &e, int32_t index) {
    const bool defined = index >= 0 && index < 65536 && defined_.size() > static_cast<size_t>(index) &&
                         defined_[static_cast<size_t>(index)];
    (defined ? used_defined_ : used_undefined_) = true;
    if (used_defined_ && used_undefined_ && !mixed_reported_) {
        mixed_reported_ = true;
        Report(M3, e, "colour index " + std::to_string(index) + (defined ? " is set, and one used before is not" : " is not set"));
    }
    if (!defined && !undefined_reported_) {
        undefined_reported_ = true;
        Report(L12, e, "colour index " + std::to_string(index));
    }
}

// At the first picture the metafile descriptor is whole: the rules on it.
void Checker::DescriptorsDone(const Element *at) {
    if (descriptors_done_) return;
    descriptors_done_ = true;
    const Element none;
    const Element &e = at ? *at : none;
    if (!have_list_) Report(M15, e, "no METAFILE ELEMENT LIST", !at);
    const char *edition = pd::Edition(profiles_);
    if (!edition) return;
    const std::string d = Lower(description_);
    std::string missing;
    for (int k = 0; k < pd::kPhraseCount; ++k) {
        if (!pd::kPhrases[k].required) continue;
        std::string phrase = std::string(pd::kPhrases[k].key) + ":";
        if (std::string(pd::kPhrases[k].key) == "ProfileId") phrase += "WebCGM";
        if (std::string(pd::kPhrases[k].key) == "ProfileEd") phrase += edition;
        if (d.find(Lower(phrase)) == std::string::npos) missing += " " + phrase;
    }
    if (!missing.empty()) Report(M9, e, have_description_ ? "missing" + missing : "no METAFILE DESCRIPTION", !at);
}

void Checker::OnElement(const Element &e, const State &before, const State &after) {
    const int32_t x = e.element;
    const bool first = count_ == 0;
    ++count_;
    const auto &v = e.values;
    if (first && x != MFW_EL_BEGMF) Report(C1, e, "the first element is " + e.keyword);
    if (first && encoding_ == MFR_ENCODING_CLEARTEXT) {
        Report(M1, e, "clear text");
        Report(L1, e, "clear text");
    }
    if (ended_) Report(C2, e, e.keyword + " after END METAFILE");
    if (x < 0) {
        Report(M4, e, "an unknown element");
        return;
    }
    if (partitions_note_ == false && e.partitions > 1 && encoding_ == MFR_ENCODING_BINARY) {
        partitions_note_ = true;
        Report(L14, e, e.keyword + " of " + std::to_string(e.parameter_bytes) + " parameter bytes");
    }
    // Versions and the element list.
    const int version = ElementVersion(x);
    if (version > declared_version_ && !IsDelimiter(x) && x != MFW_EL_MFVERSION)
        Report(C9, e, e.keyword + " is a version " + std::to_string(version) + " element; METAFILE VERSION is " +
                          std::to_string(declared_version_));
    for (int k = 0; k < pd::kForbiddenCount; ++k)
        if (pd::kForbidden[k].element == x && (pd::kForbidden[k].profiles & profiles_))
            Report(pd::kForbidden[k].rule, e, e.keyword);
    // A primitive makes the structures it stands in pickable (A11).
    if (x >= 0 && mfw::ElementTable[x].element_class == 4)
        for (Frame &f : frames_) f.drew = true;
    if (version > 1) Report(V2, e, e.keyword + " is a version " + std::to_string(version) + " element");
    if (have_list_ && mfw::ElementTable[x].element_class >= 2 && !listed_.count(x) && version > list_version_)
        Report(C10, e, e.keyword);
    // Structure of the metafile.
    if (e.depth > 0) {
        if (IsDelimiter(x) || mfw::ElementTable[x].element_class == 4 || mfw::ElementTable[x].element_class == 9 ||
            x == MFW_EL_ENDMFDEFAULTS)
            if (x != MFW_EL_ENDMFDEFAULTS) Report(C11, e, e.keyword);
    } else if (x == MFW_EL_BEGMF || x == MFW_EL_ENDMF || x == MFW_EL_ENDMFDEFAULTS || x == MFW_EL_NOOP ||
               x == MFW_EL_BEGMFDEFAULTS) {
    } else if (IsMetafileDescriptor(x)) {
        if (pictures_ > 0) Report(C3, e, e.keyword);
    } else if (IsPictureDescriptor(x)) {
        if (place_ != kPictureDescriptor) Report(C4, e, e.keyword);
    } else if (!IsDelimiter(x) && x != MFW_EL_ESCAPE && x != MFW_EL_MESSAGE && x != MFW_EL_APPLDATA) {
        if (place_ != kBody && !(mfw::ElementTable[x].element_class == 3 && place_ == kPictureDescriptor) &&
            !(mfw::ElementTable[x].element_class == 5 && place_ == kPictureDescriptor))
            Report(C5, e, e.keyword);
    }
    switch (x) {
        case MFW_EL_BEGMF:
            if (!v.empty() && !pd::IcnForm(ValueText(e, v[0]))) Report(S1, e, "'" + ValueText(e, v[0]) + "'");
            break;
        case MFW_EL_ENDMF:
            if (place_ != kMetafile) Report(C6, e, "END METAFILE inside a picture");
            if (!frames_.empty())
                Report(C7, e, std::to_string(frames_.size()) + " structures still open at END METAFILE");
            if (pictures_ == 0) {
                Report(M2, e, "no picture");
                Report(M10, e, "no picture");
            }
            ended_ = true;
            break;
        case MFW_EL_MFVERSION:
            if (!v.empty()) {
                declared_version_ = v[0].i[0];
                if (v[0].i[0] != 1) Report(V1, e, "METAFILE VERSION " + std::to_string(v[0].i[0]));
            }
            break;
        case MFW_EL_MFDESC:
            if (!v.empty()) description_ = ValueText(e, v[0]);
            have_description_ = true;
            break;
        case MFW_EL_MFELEMLIST:
            have_list_ = true;
            for (const Value &item : v)
                if (item.kind == MFR_VALUE_ELEMENT) {
                    if (SetVersion(item.i[2])) list_version_ = std::max(list_version_, SetVersion(item.i[2]));
                    else if (item.i[2] >= 0) listed_.insert(item.i[2]);
                    if (item.i[2] != MFW_EL_DRAWINGSET && item.i[2] != MFW_EL_DRAWINGPLUS && SetVersion(item.i[2]))
                        Report(V3, e, std::string("the element set ") + mfw::ElementTable[item.i[2]].keyword);
                }
            break;
        case MFW_EL_MAXCOLRINDEX:
            if (!v.empty()) {
                const int32_t m = v[0].i[0];
                if (m == 0 || m > pd::kLoMaxColourIndex || (before.colour_index_bytes == 1 && m >= pd::kLoSignedByte))
                    Report(L4, e, std::to_string(m));
                if (m > 255) Report(M15, e, "MAXIMUM COLOUR INDEX " + std::to_string(m));
            }
            break;
        case MFW_EL_VDCINTEGERPREC: {
            const int32_t bytes = after.vdc_integer_bytes;
            if (bytes != 2 && bytes != 4) {
                Report(L7, e, "VDC integer precision of " + std::to_string(8 * bytes) + " bits");
                Report(M15, e, "VDC integer precision of " + std::to_string(8 * bytes) + " bits");
            }
            break;
        }
        case MFW_EL_FONTLIST:
            for (const Value &f : v) {
                if (f.kind != MFR_VALUE_STRING) continue;
                if (f.text_length > pd::kLoMaxString)
                    Report(L3, e, "a font name of " + std::to_string(f.text_length) + " bytes");
                if (!pd::CoreFont(ValueText(e, f))) Report(M13, e, "'" + ValueText(e, f) + "'");
            }
            break;
        case MFW_EL_CHARSETLIST:
            utf8_ = v.size() >= 2 && v[0].i[0] == pd::kCompleteCode && ValueText(e, v[1]) == pd::kUnicodeTails[0];
            for (size_t k = 0; k + 1 < v.size(); k += 2)
                if (v[k].i[0] == pd::kCompleteCode) {
                    const std::string tail = ValueText(e, v[k + 1]);
                    if (tail != pd::kUnicodeTails[0] && tail != pd::kUnicodeTails[1]) {
                        Report(M5, e, "COMPLETECODE with the tail '" + tail + "'");
                        Report(M12, e, "COMPLETECODE with the tail '" + tail + "'");
                    }
                }
            break;
        case MFW_EL_BEGPIC:
            if (place_ != kMetafile) {
                Report(C6, e, "BEGIN PICTURE inside a picture");
                Report(L9, e, "BEGIN PICTURE inside a picture");
            }
            DescriptorsDone(&e);
            place_ = kPictureDescriptor;
            if (++pictures_ > 1 && (profiles_ & pd::kWebCgm2x))
                Report(M2, e, "picture " + std::to_string(pictures_) + ": WebCGM " + pd::Edition(profiles_) +
                                  " has exactly one");
            ids_ = std::make_shared<std::set<std::string>>();
            have_background_ = false;
            clip_ = default_clip_;
            break;
        case MFW_EL_BEGPICBODY:
            if (place_ != kPictureDescriptor) Report(C6, e, "BEGIN PICTURE BODY outside a picture descriptor");
            else if (!have_background_) Report(L17, e, "no BACKGROUND COLOUR: the page is black");
            place_ = kBody;
            break;
        case MFW_EL_ENDPIC:
            if (place_ == kMetafile) {
                Report(C6, e, "END PICTURE without BEGIN PICTURE");
                Report(L9, e, "END PICTURE without BEGIN PICTURE");
            }
            if (!frames_.empty())
                Report(C7, e, std::to_string(frames_.size()) + " structures still open at END PICTURE");
            if (tiles_open_) Report(C8, e, "a tile array still open at END PICTURE");
            frames_.clear();
            tiles_open_ = false;
            place_ = kMetafile;
            break;
        case MFW_EL_VDCEXT:
            if (v.size() >= 2) {
                const bool real = v[0].i[1] == 1;
                const double x0 = real ? v[0].r[0] : v[0].i[0], y0 = real ? v[0].r[1] : v[0].i[2];
                const double x1 = real ? v[1].r[0] : v[1].i[0], y1 = real ? v[1].r[1] : v[1].i[2];
                vdc_side_ = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
                if (x0 == x1 || y0 == y1) Report(L8, e, "");
                else if (std::abs(y1 - y0) > std::abs(x1 - x0) * 9.0 / 16.0 * 1.001)
                    Report(L13, e, "the extent is " + std::to_string(std::abs(x1 - x0)) + " by " +
                                       std::to_string(std::abs(y1 - y0)));
            }
            break;
        case MFW_EL_CLIP:
            if (!v.empty()) (e.depth > 0 ? default_clip_ : clip_).on = v[0].i[0] == 1;
            break;
        case MFW_EL_CLIPRECT:
            if (v.size() >= 2) {
                Clip &c = e.depth > 0 ? default_clip_ : clip_;
                c.set = true;
                c.x0 = std::min(X(v[0]), X(v[1])), c.x1 = std::max(X(v[0]), X(v[1]));
                c.y0 = std::min(Y(v[0]), Y(v[1])), c.y1 = std::max(Y(v[0]), Y(v[1]));
            }
            break;
        case MFW_EL_BACKCOLR:
            have_background_ = true;
            if (!v.empty() && v[0].kind == MFR_VALUE_COLOUR && v[0].i[2] != v[0].i[0])
                Report(L17, e, "(" + std::to_string(v[0].i[0]) + ", " + std::to_string(v[0].i[1]) + ", " +
                                   std::to_string(v[0].i[2]) + ") shows as (" + std::to_string(v[0].i[0]) + ", " +
                                   std::to_string(v[0].i[1]) + ", " + std::to_string(v[0].i[0]) + ")");
            break;
        case MFW_EL_LINEWIDTHMODE: case MFW_EL_MARKERSIZEMODE: case MFW_EL_EDGEWIDTHMODE:
            if (!v.empty() && v[0].i[0] > 1) Report(V3, e, "width mode " + ValueText(e, v[0]));
            break;
        case MFW_EL_INTSTYLE:
            if (!v.empty() && v[0].i[0] > 4) Report(V3, e, "interior style " + ValueText(e, v[0]));
            break;
        case MFW_EL_COLRTABLE:
            if (!v.empty()) {
                const int64_t start = v[0].i[0];
                const int64_t last = start + static_cast<int64_t>(v.size()) - 2;
                if (before.colour_index_bytes == 1 && (start >= 128 || last > 255))
                    Report(L5, e, "entries " + std::to_string(start) + " to " + std::to_string(last));
                for (int64_t k = start < 0 ? 0 : start; k <= last && k < 65536; ++k)
                    if (k >= 0) {
                        if (defined_.size() <= static_cast<size_t>(k)) defined_.resize(static_cast<size_t>(k) + 1);
                        defined_[static_cast<size_t>(k)] = true;
                    }
            }
            break;
        case MFW_EL_APNDTEXT: Report(L2, e, ""); break;
        case MFW_EL_TEXT: case MFW_EL_RESTRTEXT:
            for (const Value &s : v)
                if (s.kind == MFR_VALUE_STRING && s.text_length > pd::kLoMaxString)
                    Report(L3, e, "a text of " + std::to_string(s.text_length) + " bytes");
            break;
        case MFW_EL_APPLDATA:
            if (e.parameter_bytes < static_cast<uint64_t>(pd::kLoMinApplData) && encoding_ == MFR_ENCODING_BINARY)
                Report(L6, e, std::to_string(e.parameter_bytes) + " parameter bytes");
            break;
        case MFW_EL_CHARORI:
            if (v.size() >= 4) {
                const bool real = v[2].i[1] == 1;
                const double bx = real ? v[2].r[0] : v[2].i[0], by = real ? v[3].r[0] : v[3].i[0];
                if (by != 0 || bx <= 0) Report(L10, e, "base vector (" + std::to_string(bx) + ", " + std::to_string(by) + ")");
            }
            break;
        case MFW_EL_CELLARRAY:
            if (before.colour_mode == 1) Report(L11, e, "");
            break;
        case MFW_EL_TEXTALIGN:
            if (v.size() >= 2 && (v[0].i[0] != 0 || v[1].i[0] != 0)) Report(L15, e, "");
            break;
        case MFW_EL_MARKER: Report(L16, e, "MARKER"); break;
        case MFW_EL_LINETYPE: case MFW_EL_EDGETYPE:
            if (!v.empty() && v[0].i[0] != 1) Report(L16, e, e.keyword + " " + std::to_string(v[0].i[0]));
            break;
        case MFW_EL_BEGTILEARRAY:
            if (tiles_open_) Report(C8, e, "a tile array inside another");
            tiles_open_ = true;
            break;
        case MFW_EL_ENDTILEARRAY:
            if (!tiles_open_) Report(C8, e, "END TILE ARRAY without BEGIN TILE ARRAY");
            tiles_open_ = false;
            break;
        case MFW_EL_BITONALTILE: case MFW_EL_TILE:
            if (!tiles_open_) Report(C8, e, e.keyword + " outside a tile array");
            if (!v.empty()) {
                const int32_t type = v[0].i[0];
                const pd::Compression c = pd::TileCompression(x, type);
                if (c == pd::kCompressionDeprecated) Report(M7, e, e.keyword + " compression type " + std::to_string(type));
                if (c == pd::kCompressionForeign) Report(M11, e, "compression type " + std::to_string(type));
            }
            break;
        case MFW_EL_BEGAPS: OnStructure(e); break;
        case MFW_EL_BEGAPSBODY:
            if (frames_.empty()) Report(C7, e, "BEGIN APPLICATION STRUCTURE BODY without BEGIN APPLICATION STRUCTURE");
            else if (frames_.back().body) Report(C7, e, "a second BEGIN APPLICATION STRUCTURE BODY");
            else frames_.back().body = true;
            break;
        case MFW_EL_ENDAPS:
            if (frames_.empty()) {
                Report(C7, e, "END APPLICATION STRUCTURE without BEGIN APPLICATION STRUCTURE");
            } else {
                const Frame f = frames_.back();
                frames_.pop_back();
                if (f.link && !f.region && !f.drew)
                    Report(A11, e, "a linkuri, no region and nothing drawn in its body");
            }
            break;
        case MFW_EL_APSATTR: OnAttribute(e); break;
        default: break;
    }
    if (utf8_ && (x == MFW_EL_TEXT || x == MFW_EL_RESTRTEXT || x == MFW_EL_APNDTEXT || x == MFW_EL_APSATTR))
        for (const Value &s : v)
            if (s.kind == MFR_VALUE_STRING && !pd::Utf8(ValueText(e, s))) {
                Report(C12, e, "a string that is not UTF-8");
                break;
            }
    if (e.depth == 0 && mfw::ElementTable[x].element_class == 4) OnPrimitive(e);
    // Colours by index, for the colour rules.
    if (x == MFW_EL_LINECOLR || x == MFW_EL_FILLCOLR || x == MFW_EL_EDGECOLR || x == MFW_EL_TEXTCOLR ||
        x == MFW_EL_MARKERCOLR || x == MFW_EL_AUXCOLR)
        if (!v.empty() && v[0].kind == MFR_VALUE_COLOUR_INDEX) UseColourIndex(e, v[0].i[0]);
}

// What LibreOffice 7.4 refuses in a primitive's geometry, or draws otherwise.
void Checker::OnPrimitive(const Element &e) {
    const auto &v = e.values;
    const int32_t x = e.element;
    if (x == MFW_EL_CELLARRAY && v.size() >= 3 && (Y(v[2]) != Y(v[0]) || X(v[2]) <= X(v[0])))
        Report(L19, e, "P (" + Num(X(v[0])) + ", " + Num(Y(v[0])) + "), R (" + Num(X(v[2])) + ", " + Num(Y(v[2])) + ")");
    if (x == MFW_EL_CELLARRAY)
        for (const Value &c : v)
            if (c.kind == MFR_VALUE_CELLS && !c.i[3] && c.i[2] != pd::kLoCellBits)
                Report(L22, e, std::to_string(c.i[2]) + "-bit cells");
    if (x == MFW_EL_CELLARRAY)
        for (const Value &c : v)
            if (c.kind == MFR_VALUE_CELLS && c.count == 1) Report(L24, e, "run-length cells");
    if ((x == MFW_EL_ELLIPSE || x == MFW_EL_ELLIPARC || x == MFW_EL_ELLIPARCCLOSE) && v.size() >= 3) {
        const double ax = X(v[1]) - X(v[0]), ay = Y(v[1]) - Y(v[0]), bx = X(v[2]) - X(v[0]);
        if (ay != 0 || ax < 0)
            Report(L20, e, "the first conjugate diameter (" + Num(ax) + ", " + Num(ay) + ")");
        else if (bx != 0)
            Report(L21, e, "the second conjugate diameter leans by " + Num(bx) + " along x");
    }
    double box[4];
    if (clip_.on && clip_.set && !clip_reported_ && On(L18) && DrawnBox(e, box)) {
        const double slack = pd::kLoClipSlack * vdc_side_;
        if (box[0] < clip_.x0 - slack || box[1] < clip_.y0 - slack || box[2] > clip_.x1 + slack ||
            box[3] > clip_.y1 + slack) {
            clip_reported_ = true;
            Report(L18, e, e.keyword + " reaches outside the clip rectangle");
        }
    }
}

void Checker::OnStructure(const Element &e) {
    const auto &v = e.values;
    ++aps_total_;
    if (declared_version_ != 4 && !version_reported_) {
        version_reported_ = true;
        Report(M8, e, "METAFILE VERSION " + std::to_string(declared_version_));
    }
    Frame f;
    if (v.size() >= 3) {
        const std::string id = ValueText(e, v[0]);
        const std::string type = ValueText(e, v[1]);
        if (id.empty()) Report(A10, e, "an empty identifier");
        else if (ids_->count(id)) Report(A10, e, "'" + id + "'");
        else {
            if (ids_.use_count() > 1) ids_ = std::make_shared<std::set<std::string>>(*ids_);
            ids_->insert(id);
        }
        f.type = pd::ApsTypeOf(type);
        if (f.type < 0 || !(pd::kApsTypes[f.type].profiles & profiles_)) {
            Report(A1, e, "'" + type + "'");
            f.type = -1;
        } else {
            const int parent = frames_.empty() ? -2 : frames_.back().type;
            const pd::ApsTypeRow &row = pd::kApsTypes[f.type];
            const bool fits = parent == -2 ? row.top : parent < 0 || (row.parents & (1 << parent));
            if (!fits)
                Report(A4, e, parent == -2 ? "a " + type + " outside every structure"
                                           : "a " + type + " inside a " + pd::kApsTypes[parent].name);
        }
        if (v[2].i[0] != 0) Report(A12, e, "");
    }
    if (!frames_.empty() && !frames_.back().body)
        Report(C7, e, "a structure begins inside another before its BEGIN APPLICATION STRUCTURE BODY");
    frames_.push_back(f);
}

namespace {

// The top-level members of a structured data record: data type, count and
// their elements.
struct Member {
    int32_t type = 0, count = 0;
    std::vector<const Value *> elements;
};

std::vector<Member> MembersOf(const std::vector<Value> &v, size_t from) {
    std::vector<Member> out;
    if (from >= v.size() || v[from].kind != MFR_VALUE_SDR) return out;
    const int32_t depth = v[from].depth;
    for (size_t k = from + 1; k < v.size(); ++k) {
        if (v[k].kind == MFR_VALUE_MEMBER && v[k].depth == depth) {
            out.push_back(Member{v[k].i[0], v[k].i[1], {}});
        } else if (!out.empty() && v[k].depth == depth + 1) {
            out.back().elements.push_back(&v[k]);
        }
    }
    return out;
}

bool StringMember(const Member &m) { return (m.type == 13 || m.type == 14) && m.elements.size() == static_cast<size_t>(m.count); }

}  // namespace

void Checker::OnAttribute(const Element &e) {
    const auto &v = e.values;
    if (frames_.empty()) Report(C7, e, "an APPLICATION STRUCTURE ATTRIBUTE outside a structure");
    else if (frames_.back().body) Report(C7, e, "an APPLICATION STRUCTURE ATTRIBUTE after BEGIN APPLICATION STRUCTURE BODY");
    if (v.empty()) return;
    const std::string name = ValueText(e, v[0]);
    Frame *f = frames_.empty() ? nullptr : &frames_.back();
    if (f && f->type == pd::kGrnode) {
        Report(A3, e, "'" + name + "'");
        return;
    }
    const int a = pd::AttributeOf(name);
    if (a < 0 || !(pd::kAttributes[a].profiles & profiles_)) {
        Report(A2, e, "'" + name + "'");
        return;
    }
    const pd::AttributeRow &row = pd::kAttributes[a];
    if (f && f->type >= 0 && !(row.types & (1 << f->type))) {
        Report(A2, e, "'" + name + "' on a " + pd::kApsTypes[f->type].name);
        return;
    }
    if (f) {
        if ((f->attributes & (1u << a)) && !row.repeats) Report(A13, e, "'" + name + "'");
        f->attributes |= 1u << a;
    }
    const std::vector<Member> m = MembersOf(v, 1);
    auto text = [&](const Value *s) { return ValueText(e, *s); };
    switch (row.form) {
        case pd::kFormLink:
            if (f) f->link = true;
            if (m.size() != 1 || !StringMember(m[0]) || m[0].count != pd::kLinkStrings)
                Report(A5, e, "not one member of three strings");
            else if (text(m[0].elements[0]).empty())
                Report(A5, e, "an empty URI");
            else if (!pd::BehaviourAllowed(text(m[0].elements[2])))
                Report(A5, e, "behaviour '" + text(m[0].elements[2]) + "'");
            break;
        case pd::kFormRegion: {
            if (f) f->region = true;
            const bool shape = m.size() == 2 && m[0].type == 11 && m[0].count == 1 && m[0].elements.size() == 1 &&
                               m[1].type == 16;
            if (!shape) {
                Report(A6, e, "not an index member and a VDC member");
                break;
            }
            const int index = m[0].elements[0]->i[0];
            if (index < 1 || index > 4) Report(A6, e, "region type " + std::to_string(index));
            else if (!pd::RegionCoordinatesFit(index, m[1].count))
                Report(A6, e, std::string("a ") + pd::kRegions[index - 1].name + " of " + std::to_string(m[1].count) +
                                  " coordinates");
            break;
        }
        case pd::kFormViewContext:
            if (m.size() != 1 || m[0].type != 16 || m[0].count != pd::kViewContextCoordinates)
                Report(A7, e, "not one VDC member of 4 coordinates");
            break;
        case pd::kFormString:
            if (m.size() != 1 || !StringMember(m[0]) || m[0].count != 1) Report(A8, e, "'" + name + "'");
            break;
        case pd::kFormOnOff: {
            const bool one = m.size() == 1 && StringMember(m[0]) && m[0].count == 1;
            const std::string value = one ? text(m[0].elements[0]) : std::string();
            if (!one || (value != pd::kOnOff[0] && value != pd::kOnOff[1]))
                Report(A9, e, one ? "'" + name + "' " + value : "'" + name + "' is not one string");
            break;
        }
    }
}

void Checker::Finish(bool gzip, bool read) {
    Element none;
    if (gzip) {
        Report(M14, none, "", true);
        Report(L23, none, "", true);
    }
    if (!read) return;
    if (count_ == 0) Report(C1, none, "the file holds no element", true);
    else if (!ended_) Report(C2, none, "the input ends before END METAFILE", true);
    if (place_ != kMetafile) Report(C6, none, "the last picture is not closed", true);
    // What ends without END METAFILE was not seen at an element.
    if (!ended_ && pictures_ == 0) {
        Report(M2, none, "no picture", true);
        Report(M10, none, "no picture", true);
    }
    DescriptorsDone(nullptr);
}

}  // namespace mfr
