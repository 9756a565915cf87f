/*
 * cgmwriter_webcgm.hpp: intelligent graphics over the C++ wrapper. A
 * Document is one metafile written under a profile (WebCGM 2.1, 2.0, 1.0,
 * S1000D, version 1, LibreOffice): every call it makes passes a gate that
 * applies the profile's rules (cgmreader's rule table, the one `cgm check
 * --profile` applies) before anything is written, and it writes what the
 * profile requires by itself. Its scopes are the WebCGM application
 * structures, with typed attributes.
 *
 *     cgm::webcgm::Options o;                    // webcgm-2.1, binary
 *     o.name = "pump"; o.source = "pump.cpp";
 *     o.companion = o.index = true;              // pump.xcf and pump.json beside
 *     cgm::webcgm::Document doc("pump.cgm", o);
 *     auto pic = doc.picture("pump", cgm::point(0, 0), cgm::point(1600, 900));
 *     auto parts = pic.layer("parts").layer_name("Parts");
 *     auto impeller = parts.grobject("part-3");
 *     impeller.name("Impeller").screentip("3  Impeller, bronze")
 *             .region(cgm::webcgm::Region::polygon({cgm::point(10, 10), ...}))
 *             .link("parts.html#item-3", "Parts list, item 3", "_self");
 *     doc.metafile().polygon({...});             // drawn inside the grobject
 *     impeller.end();                            // or at the end of its scope
 *     ...
 *     doc.close();                               // END PICTURE, END METAFILE, the side files
 *
 * - A call that breaks a rule throws RuleError, which names the rule (its id
 *   in the table, "A6", and its message), before anything of it is written:
 *   the file is as if the call had not been made, and the document goes on.
 *   The gate refuses warnings too, unless Options::allow names them.
 * - A structure's BEGIN APPLICATION STRUCTURE, its attributes and its BEGIN
 *   APPLICATION STRUCTURE BODY are written together when its body begins
 *   (the first element drawn or structure begun inside it, or its end); each
 *   attribute is judged when it is given, with the structure as it stands.
 * - Strings are UTF-8. Under profiles with a WebCGM edition they are written
 *   as UTF-8, declared by a CHARACTER SET LIST of one entry, COMPLETECODE
 *   with the tail of ESC 2/5 2/15 4/9 (rule M12); under version1 and
 *   libreoffice (or with Options::unicode false) as ISO Latin-1, and a
 *   character outside it is refused (rule C12). Strings given straight to
 *   metafile() are written as they are.
 * - Link with -lcgmreader -lcgmwriter, and -lz for gzip output.
 */
#ifndef CGMWRITER_WEBCGM_HPP
#define CGMWRITER_WEBCGM_HPP

#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cgmreader.h"
#include "cgmwriter.hpp"

namespace cgm::webcgm {

/* A call refused by a rule of the profile: rule() is its id in the table
 * ("M2"), what() "M2: <the rule's message>: <what the call did>". */
class RuleError : public std::runtime_error {
public:
    RuleError(std::string rule, const std::string &message)
        : std::runtime_error(rule + ": " + message), rule_(std::move(rule)) {}
    const std::string &rule() const noexcept { return rule_; }

private:
    std::string rule_;
};

/* The gate of one metafile (cgmreader's MFR_Gate): judges each call before
 * it is made and throws RuleError for one that breaks the profile. */
class Gate : public CallGate {
public:
    Gate(const std::string &profile, Encoding encoding)
        : gate_(MFR_GateOpen(profile.c_str(), static_cast<int>(encoding))) {
        if (!gate_) throw std::invalid_argument("cgm::webcgm: unknown profile '" + profile + "'");
    }
    ~Gate() override { MFR_GateClose(gate_); }
    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;
    /* Lets one warning rule through ("L15"); false for no warning of the profile. */
    bool allow(const std::string &rule) { return MFR_GateAllow(gate_, rule.c_str()) == 1; }
    void mark() override { MFR_GateMark(gate_); }
    void rollback() override { MFR_GateRollback(gate_); }
    void admit(const Call &call) override {
        MFR_Call c{};
        c.function = call.function;
        for (int k = 0; k < 4; ++k) {
            c.ints[k] = call.ints[k];
            c.reals[k] = call.reals[k];
            c.pointers[k] = call.pointers[k];
        }
        MFR_Fault why{};
        if (MFR_GateCall(gate_, &c, &why) == 1) throw RuleError(why.rule, why.message);
    }
    /* The rules on the whole file (at its end). */
    void finish(bool gzip = false) {
        MFR_Fault why{};
        if (MFR_GateFinish(gate_, gzip ? 1 : 0, &why) == 1) throw RuleError(why.rule, why.message);
    }

private:
    MFR_Gate *gate_;
};

/* A region (rule A6): the area a viewer picks the object by. */
struct Region {
    int shape = 1;  // 1 rectangle, 2 ellipse, 3 polygon, 4 continuous polybezier
    std::vector<Point> points;
    static Region rectangle(Point a, Point b) { return Region{1, {a, b}}; }
    /* The centre and the end points of two conjugate diameters. */
    static Region ellipse(Point centre, Point first, Point second) { return Region{2, {centre, first, second}}; }
    static Region polygon(std::vector<Point> vertices) { return Region{3, std::move(vertices)}; }
    /* 3n + 1 control points of continuous Bezier curves. */
    static Region polybezier(std::vector<Point> points) { return Region{4, std::move(points)}; }
};

/* A link (rule A5): the target, a title, and a behaviour ("" for the
 * viewer's own, "_blank", "_self", "_parent", "_top", "_replace" or a frame
 * name). */
struct Link {
    std::string uri, title, behaviour;
};

struct Options {
    std::string profile = "webcgm-2.1";  // also webcgm-2.0, webcgm-1.0, s1000d, version1, libreoffice, ""
    Encoding encoding = Encoding::Binary;
    std::string name = "metafile";  // BEGIN METAFILE's identifier; s1000d: the ICN (ICN-07GB6-BIKECI0001-001-01)
    std::string source = "cgmwriter";  // the Source phrase of the description
    std::string date;  // its Date phrase, YYYYMMDD; empty: today (UTC)
    bool monochrome = false;  // ColourClass:monochrome
    std::vector<std::string> fonts = {"Helvetica"};  // FONT LIST (WebCGM: of the 13 core fonts)
    int unicode = -1;  // 1 UTF-8 with its declaration, 0 ISO Latin-1, -1 the profile's (UTF-8 under WebCGM)
    bool gzip = false;  // compress the file (WebCGM 2.1 and S1000D only: .cgz)
    bool companion = false;  // the companion file (XCF) beside: the path's stem and .xcf
    bool index = false;      // a JSON index of the hotspots beside: the path's stem and .json
    std::vector<std::string> allow;  // warning rules let through ("L15")
};

class Document;

/* One application structure, open from its creation to end() (or the end
 * of its scope). Attribute methods return the structure for chaining. */
class Structure {
public:
    Structure(Structure &&other) noexcept : doc_(std::exchange(other.doc_, nullptr)), frame_(other.frame_) {}
    Structure(const Structure &) = delete;
    Structure &operator=(const Structure &) = delete;
    Structure &operator=(Structure &&) = delete;
    ~Structure();

    Structure &name(std::string_view text) { return string("name", text); }
    Structure &screentip(std::string_view text) { return string("screentip", text); }
    Structure &content(std::string_view text) { return string("content", text); }
    Structure &layer_name(std::string_view text) { return string("layername", text); }
    Structure &layer_desc(std::string_view text) { return string("layerdesc", text); }
    Structure &visibility(bool on) { return string("visibility", on ? "on" : "off"); }
    Structure &interactivity(bool on) { return string("interactivity", on ? "on" : "off"); }
    Structure &region(const Region &region);
    Structure &view_context(Point first, Point second);
    Structure &link(std::string uri, std::string title = "", std::string behaviour = "");

    Structure layer(std::string id);
    Structure grobject(std::string id);
    Structure para(std::string id);
    Structure subpara(std::string id);
    Structure grnode(std::string id);
    /* Writes what is pending, then END APPLICATION STRUCTURE. */
    void end();
    const std::string &id() const;

private:
    friend class Document;
    Structure(Document *doc, size_t frame) : doc_(doc), frame_(frame) {}
    Structure &string(const char *attribute, std::string_view text);
    Document &open_document() const;
    Document *doc_;
    size_t frame_;
};

/* The picture, open from Document::picture() to end() (or its scope's end). */
class Picture {
public:
    Picture(Picture &&other) noexcept : doc_(std::exchange(other.doc_, nullptr)) {}
    Picture(const Picture &) = delete;
    Picture &operator=(const Picture &) = delete;
    Picture &operator=(Picture &&) = delete;
    ~Picture();
    Structure layer(std::string id);
    Structure grobject(std::string id);
    Structure para(std::string id);
    Structure grnode(std::string id);
    /* Writes what is pending, then END PICTURE. */
    void end();

private:
    friend class Document;
    explicit Picture(Document *doc) : doc_(doc) {}
    Document *doc_;
};

namespace detail {

inline std::string json(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
        else if (c < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            out += b;
        } else out += static_cast<char>(c);
    }
    return out + "\"";
}

inline std::string xml(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

inline std::string number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.10g", v);
    return b;
}

// UTF-8 to ISO Latin-1; false for a character outside it or bytes that are
// not UTF-8.
inline bool latin1(std::string_view in, std::string &out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < in.size() &&
                   (static_cast<unsigned char>(in[i + 1]) & 0xC0) == 0x80) {
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(in[++i]) & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}

inline bool utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!n || i + n > s.size() || (n == 2 && c < 0xC2)) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

inline std::string today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    char b[16];
    std::strftime(b, sizeof b, "%Y%m%d", &tm);
    return b;
}

// The profile's row in cgmreader's tables, -1 for none.
inline int profile_row(const std::string &profile) {
    for (int i = 0; MFR_ProfileValue(MFR_VALUES_PROFILES, i); ++i)
        if (profile == MFR_ProfileValue(MFR_VALUES_PROFILES, i)) return i;
    return -1;
}

inline std::string stem(const std::string &path);
inline bool gzip_file(const std::string &from, const std::string &to);
#ifdef CGMWRITER_WEBCGM_GZIP
constexpr bool kGzip = true;
#else
constexpr bool kGzip = false;
#endif

// The options, checked before anything is opened.
inline Options checked(Options o) {
    const int row = profile_row(o.profile);
    if (row < 0 && !o.profile.empty()) throw std::invalid_argument("cgm::webcgm: unknown profile '" + o.profile + "'");
    const std::string edition = row >= 0 ? MFR_ProfileValue(MFR_VALUES_EDITIONS, row) : "";
    if (o.gzip && edition != "2.1")
        throw RuleError("M14", "gzip-compressed metafiles are WebCGM 2.1's only: not under '" + o.profile + "'");
    if (o.gzip && !kGzip)
        throw std::invalid_argument("cgm::webcgm: gzip output needs CGMWRITER_WEBCGM_GZIP defined and zlib linked");
    return o;
}

}  // namespace detail

/* One metafile written under a profile. */
class Document : private CallGate {
public:
    Document(std::string path, Options options = Options())
        : options_(detail::checked(std::move(options))),
          path_(std::move(path)),
          gate_(options_.profile, options_.encoding),
          metafile_(options_.gzip ? path_ + ".part" : path_, options_.encoding) {
        const int row = detail::profile_row(options_.profile);
        edition_ = row >= 0 ? MFR_ProfileValue(MFR_VALUES_EDITIONS, row) : "";
        for (const std::string &rule : options_.allow)
            if (!gate_.allow(rule)) throw std::invalid_argument("cgm::webcgm: " + rule + " is no warning of " + options_.profile);
        unicode_ = options_.unicode >= 0 ? options_.unicode == 1 : !edition_.empty();
        metafile_.set_gate(this);
        begin();
    }
    ~Document() {
        if (open_) {
            // Not closed: the file is left as it stands (no END METAFILE).
            metafile_.set_gate(nullptr);
        }
    }
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    /* The metafile, every call of which passes the gate; elements drawn
     * through it go into the innermost open structure. */
    Metafile &metafile() { return metafile_; }
    const Options &options() const { return options_; }

    /* BEGIN PICTURE, direct colour, the VDC extent, a white background,
     * BEGIN PICTURE BODY. */
    Picture picture(const std::string &name, Point first, Point second) {
        const std::string encoded = encode(name);
        if (picture_open_) judge_next_picture(encoded);
        end_picture();
        metafile_.string(Element::BEGPIC, encoded);
        metafile_.colour_mode(ColourMode::Direct);
        metafile_.vdc_extent(first, second);
        metafile_.colour(Element::BACKCOLR, Colour::rgb(255, 255, 255));
        metafile_.begin_picture_body();
        extent_[0] = coordinate(first.cell.x, first.kind);
        extent_[1] = coordinate(first.cell.y, first.kind);
        extent_[2] = coordinate(second.cell.x, second.kind);
        extent_[3] = coordinate(second.cell.y, second.kind);
        picture_open_ = true;
        return Picture(this);
    }
    /* TEXT from a UTF-8 string, in the metafile's character set. */
    void text(Point position, std::string_view utf8, bool final = true) {
        metafile_.text(position, encode(utf8), final);
    }
    /* Ends what is open, END METAFILE, the file-level rules, then the
     * compression and the side files. Throws RuleError when a rule on the
     * whole file is broken (the metafile is closed all the same). */
    void close() {
        if (!open_) return;
        end_picture();
        metafile_.end_metafile();
        open_ = false;
        metafile_.set_gate(nullptr);
        metafile_.close();
        gate_.finish(options_.gzip);
        if (options_.gzip) {
            const bool ok = detail::gzip_file(path_ + ".part", path_);
            std::remove((path_ + ".part").c_str());
            if (!ok) throw std::runtime_error("cgm::webcgm: cannot write " + path_);
        }
        if (options_.companion) write_file(detail::stem(path_) + ".xcf", companion());
        if (options_.index) write_file(detail::stem(path_) + ".json", index());
    }

    /* The companion file's text (XCF): an entry per structure with metadata. */
    std::string companion() const;
    /* The JSON index of the structures (hotspots). */
    std::string index() const;

private:
    friend class Structure;
    friend class Picture;
    struct Attribute {
        std::string name;
        std::vector<std::string> strings;  // as written (the metafile's character set)
        std::vector<std::string> utf8;     // as given
        int shape = 0;                     // region: its index
        std::vector<Point> points;         // region, viewcontext
    };
    struct Frame {
        std::string id, type;
        std::vector<Attribute> attributes;
        bool started = false, ended = false;
        size_t parent = SIZE_MAX;
    };

    // ---- the gate
    void mark() override {}
    void admit(const Call &call) override {
        if (!starting_) start();
        gate_.mark();
        gate_.admit(call);
    }
    void rollback() override { gate_.rollback(); }

    void begin() {
        string(Element::BEGMF, options_.name);
        metafile_.integer(Element::MFVERSION, options_.profile == "version1" ? 1 : 4);
        if (!edition_.empty()) {
            char d[512];
            const std::string date = options_.date.empty() ? detail::today() : options_.date;
            if (!MFR_ProfileDescription(options_.profile.c_str(), options_.source.c_str(), date.c_str(),
                                        options_.monochrome ? 1 : 0, d, sizeof d))
                throw std::invalid_argument("cgm::webcgm: a Source with a double quote, or a Date not YYYYMMDD");
            metafile_.string(Element::MFDESC, d);
        }
        if (options_.profile == "version1") metafile_.element_list({Element::DRAWINGPLUS});
        else metafile_.element_list({Element::DRAWINGPLUS, Element::VERSION4});
        std::vector<std::string> fonts;
        for (const std::string &f : options_.fonts) fonts.push_back(encode(f));
        std::vector<std::string_view> views(fonts.begin(), fonts.end());
        if (!views.empty()) metafile_.font_list(views);
        if (unicode_) metafile_.char_set_list({{CharSetType::CompleteCode, MFR_ProfileValue(MFR_VALUES_UNICODE, 0)}});
    }
    void string(Element element, const std::string &utf8) { metafile_.string(element, encode(utf8)); }
    // A string in the metafile's character set (rule C12 when it cannot be).
    std::string encode(std::string_view utf8) const {
        if (!detail::utf8(utf8)) throw RuleError("C12", "a string that is not UTF-8");
        if (unicode_) return std::string(utf8);
        std::string out;
        if (!detail::latin1(utf8, out))
            throw RuleError("C12", "a character outside ISO Latin-1, the character set of '" + options_.profile +
                                       "': '" + std::string(utf8) + "'");
        return out;
    }
    static double coordinate(const VdcValue &v, VdcKind kind) { return kind == VdcKind::Real ? v.real : v.integer; }

    // ---- structures
    Structure structure(const std::string &type, std::string id) { return Structure(this, open(type, std::move(id))); }
    size_t open(const std::string &type, std::string id) {
        Frame f;
        f.id = std::move(id);
        f.type = type;
        f.parent = open_frames_.empty() ? SIZE_MAX : open_frames_.back();
        frames_.push_back(std::move(f));
        open_frames_.push_back(frames_.size() - 1);
        try {
            judge();
        } catch (...) {
            open_frames_.pop_back();
            frames_.pop_back();
            throw;
        }
        return frames_.size() - 1;
    }
    void add(size_t frame, Attribute a) {
        if (frames_[frame].started || frames_[frame].ended)
            throw RuleError("C7", "application structures out of order: an attribute of '" + frames_[frame].id +
                                      "' after its body has begun");
        frames_[frame].attributes.push_back(std::move(a));
        try {
            judge();
        } catch (...) {
            frames_[frame].attributes.pop_back();
            throw;
        }
    }
    // Tries the starts of the pending structures in the gate (the last one's
    // body too when `all_bodies`), then `then`, and forgets them: a refusal
    // names the rule at the call that made it, before anything is written.
    template <class Then>
    void trial(bool all_bodies, Then then) {
        gate_.mark();
        starting_ = true;
        try {
            for (size_t k = 0; k < open_frames_.size(); ++k) {
                const Frame &f = frames_[open_frames_[k]];
                if (f.started) continue;
                gate_.admit(structure_call(f));
                for (const Attribute &a : f.attributes) {
                    Sdr sdr(a);
                    gate_.admit(attribute_call(sdr));
                }
                if (all_bodies || k + 1 < open_frames_.size()) gate_.admit(term_call(Element::BEGAPSBODY));
            }
            then();
        } catch (...) {
            starting_ = false;
            gate_.rollback();
            throw;
        }
        starting_ = false;
        gate_.rollback();
    }
    void judge() {
        trial(false, [] {});
    }
    // The end of the picture and the next one's BEGIN PICTURE.
    void judge_next_picture(const std::string &name) {
        trial(true, [&] {
            for (size_t k = 0; k < open_frames_.size(); ++k) gate_.admit(term_call(Element::ENDAPS));
            gate_.admit(term_call(Element::ENDPIC));
            const CgmString s = cgm::detail::str(name);
            Call c;
            c.function = "MFW_String";
            c.ints[0] = static_cast<int>(Element::BEGPIC);
            c.pointers[1] = &s;
            gate_.admit(c);
        });
    }
    // Writes every pending structure's start.
    void start() {
        starting_ = true;
        try {
            for (size_t k : open_frames_) {
                Frame &f = frames_[k];
                if (f.started) continue;
                metafile_.begin_structure(f.id, f.type, Inheritance::StateList);
                for (const Attribute &a : f.attributes) {
                    Sdr sdr(a);
                    metafile_.structure_attribute(sdr.name, sdr.members.data(), static_cast<int>(sdr.members.size()));
                }
                metafile_.term(Element::BEGAPSBODY);
                f.started = true;
            }
        } catch (...) {
            starting_ = false;
            throw;
        }
        starting_ = false;
    }
    void end(size_t frame) {
        if (frames_[frame].ended) return;
        while (!open_frames_.empty() && open_frames_.back() != frame) end(open_frames_.back());
        start();
        metafile_.term(Element::ENDAPS);
        frames_[frame].ended = true;
        open_frames_.pop_back();
    }
    void end_picture() {
        if (!picture_open_) return;
        while (!open_frames_.empty()) end(open_frames_.back());
        metafile_.end_picture();
        picture_open_ = false;
    }
    // An attribute's structured data record, with the storage it points into.
    struct Sdr {
        std::string name;
        std::vector<CgmString> strings;
        int shape = 0;
        std::vector<VdcValue> coordinates;
        std::vector<SdrMember> members;
        explicit Sdr(const Attribute &a) : name(a.name), shape(a.shape) {
            for (const std::string &s : a.strings) strings.push_back(CgmString{static_cast<int>(s.size()), s.data()});
            for (const Point &p : a.points) {
                coordinates.push_back(p.cell.x);
                coordinates.push_back(p.cell.y);
            }
            if (!strings.empty()) members.push_back(SdrMember{14, static_cast<int>(strings.size()), 0, strings.data()});
            if (a.shape) members.push_back(SdrMember{11, 1, 0, &shape});
            if (!a.points.empty())
                members.push_back(SdrMember{16, static_cast<int>(coordinates.size()), 0, coordinates.data()});
        }
    };
    Call structure_call(const Frame &f) {
        scratch_begin_ = BeginStructureRecord{cgm::detail::str(f.id), cgm::detail::str(f.type), 0};
        Call c;
        c.function = "MFW_BeginStructure";
        c.pointers[0] = &scratch_begin_;
        return c;
    }
    Call attribute_call(Sdr &sdr) {
        scratch_attribute_ = StructureAttributeRecord{cgm::detail::str(sdr.name), static_cast<int>(sdr.members.size()),
                                                      sdr.members.data()};
        Call c;
        c.function = "MFW_StructureAttribute";
        c.pointers[0] = &scratch_attribute_;
        return c;
    }
    static Call term_call(Element element) {
        Call c;
        c.function = "MFW_Term";
        c.ints[0] = static_cast<int>(element);
        return c;
    }
    void write_file(const std::string &path, const std::string &text) const {
        std::ofstream out(path, std::ios::binary);
        out << text;
        if (!out.flush()) throw std::runtime_error("cgm::webcgm: cannot write " + path);
    }

    Options options_;
    std::string path_, edition_;
    bool unicode_ = true;
    Gate gate_;
    Metafile metafile_;
    bool open_ = true, picture_open_ = false, starting_ = false;
    double extent_[4] = {0, 0, 1, 1};
    std::vector<Frame> frames_;
    std::vector<size_t> open_frames_;
    BeginStructureRecord scratch_begin_{};
    StructureAttributeRecord scratch_attribute_{};
};

// ---- Structure and Picture

inline Structure::~Structure() {
    if (!doc_) return;
    try {
        end();
    } catch (...) {
        // The end of a scope cannot report; end() can.
    }
}
inline const std::string &Structure::id() const { return open_document().frames_[frame_].id; }
inline void Structure::end() {
    if (!doc_ || !doc_->open_) return;
    Document *d = std::exchange(doc_, nullptr);
    d->end(frame_);
}
inline Document &Structure::open_document() const {
    if (!doc_) throw RuleError("C7", "application structures out of order: an attribute after the structure's end");
    return *doc_;
}
inline Structure &Structure::string(const char *attribute, std::string_view text) {
    Document &doc = open_document();
    Document::Attribute a;
    a.name = attribute;
    a.strings.push_back(doc.encode(text));
    a.utf8.emplace_back(text);
    doc.add(frame_, std::move(a));
    return *this;
}
inline Structure &Structure::region(const Region &region) {
    Document::Attribute a;
    a.name = "region";
    a.shape = region.shape;
    a.points = region.points;
    open_document().add(frame_, std::move(a));
    return *this;
}
inline Structure &Structure::view_context(Point first, Point second) {
    Document::Attribute a;
    a.name = "viewcontext";
    a.points = {first, second};
    open_document().add(frame_, std::move(a));
    return *this;
}
inline Structure &Structure::link(std::string uri, std::string title, std::string behaviour) {
    Document &doc = open_document();
    Document::Attribute a;
    a.name = "linkuri";
    for (std::string *s : {&uri, &title, &behaviour}) {
        a.strings.push_back(doc.encode(*s));
        a.utf8.push_back(*s);
    }
    doc.add(frame_, std::move(a));
    return *this;
}
inline Structure Structure::layer(std::string id) { return open_document().structure("layer", std::move(id)); }
inline Structure Structure::grobject(std::string id) { return open_document().structure("grobject", std::move(id)); }
inline Structure Structure::para(std::string id) { return open_document().structure("para", std::move(id)); }
inline Structure Structure::subpara(std::string id) { return open_document().structure("subpara", std::move(id)); }
inline Structure Structure::grnode(std::string id) { return open_document().structure("grnode", std::move(id)); }

inline Picture::~Picture() {
    if (!doc_) return;
    try {
        end();
    } catch (...) {
    }
}
inline void Picture::end() {
    if (!doc_ || !doc_->open_) return;
    std::exchange(doc_, nullptr)->end_picture();
}
inline Structure Picture::layer(std::string id) { return doc_->structure("layer", std::move(id)); }
inline Structure Picture::grobject(std::string id) { return doc_->structure("grobject", std::move(id)); }
inline Structure Picture::para(std::string id) { return doc_->structure("para", std::move(id)); }
inline Structure Picture::grnode(std::string id) { return doc_->structure("grnode", std::move(id)); }

// ---- side files

namespace detail {
inline std::string stem(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
}
inline std::string base(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace detail

inline std::string Document::companion() const {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<webcgm version=\"" +
                      (edition_.empty() ? std::string("2.1") : edition_) + "\" id=\"" + detail::xml(options_.name) +
                      "\" filename=\"" + detail::xml(detail::base(path_)) +
                      "\" xmlns=\"http://www.cgmopen.org/schema/webcgm/\">\n";
    for (const Frame &f : frames_) {
        if (f.attributes.empty() || f.type == "grnode") continue;
        std::string attributes, links;
        for (const Attribute &a : f.attributes) {
            if (a.name == "linkuri") {
                links += "    <linkuri uri=\"" + detail::xml(a.utf8[0]) + "\" desc=\"" + detail::xml(a.utf8[1]) +
                         "\" behavior=\"" + detail::xml(a.utf8[2]) + "\"/>\n";
            } else if (a.name == "region" || a.name == "viewcontext") {
                std::string v = a.shape ? std::to_string(a.shape) : std::string();
                for (const Point &p : a.points) {
                    if (!v.empty()) v += ' ';
                    v += detail::number(coordinate(p.cell.x, p.kind));
                    v += ' ';
                    v += detail::number(coordinate(p.cell.y, p.kind));
                }
                attributes += " " + a.name + "=\"" + v + "\"";
            } else if (a.name != "layername" && a.name != "layerdesc" && a.name != "content" && a.name != "name") {
                attributes += " " + a.name + "=\"" + detail::xml(a.utf8[0]) + "\"";
            }
        }
        out += "  <" + f.type + " apsid=\"" + detail::xml(f.id) + "\"" + attributes + (links.empty() ? "/>\n" : ">\n" + links + "  </" + f.type + ">\n");
    }
    return out + "</webcgm>\n";
}

inline std::string Document::index() const {
    const double w = extent_[2] - extent_[0], h = extent_[3] - extent_[1];
    std::string out = "{\"metafile\":" + detail::json(detail::base(path_)) + ",\"profile\":" +
                      detail::json(options_.profile) + ",\"vdc_extent\":[" + detail::number(extent_[0]) + "," +
                      detail::number(extent_[1]) + "," + detail::number(extent_[2]) + "," + detail::number(extent_[3]) +
                      "],\"hotspots\":[";
    bool first = true;
    for (const Frame &f : frames_) {
        std::string layer = "null", name = "null", tip = "null", links, region = "null";
        for (size_t p = f.parent; p != SIZE_MAX; p = frames_[p].parent)
            if (frames_[p].type == "layer") layer = detail::json(frames_[p].id);
        for (const Attribute &a : f.attributes) {
            if (a.name == "name") name = detail::json(a.utf8[0]);
            if (a.name == "screentip") tip = detail::json(a.utf8[0]);
            if (a.name == "linkuri")
                links += std::string(links.empty() ? "" : ",") + "{\"uri\":" + detail::json(a.utf8[0]) +
                         ",\"title\":" + detail::json(a.utf8[1]) + ",\"behaviour\":" + detail::json(a.utf8[2]) + "}";
            if (a.name == "region") {
                std::string points, fractions;
                for (const Point &p : a.points) {
                    const double x = coordinate(p.cell.x, p.kind), y = coordinate(p.cell.y, p.kind);
                    points += std::string(points.empty() ? "" : ",") + "[" + detail::number(x) + "," + detail::number(y) + "]";
                    // From the picture's top left corner, x to the right, y down.
                    fractions += std::string(fractions.empty() ? "" : ",") + "[" +
                                 detail::number(w ? (x - extent_[0]) / w : 0) + "," +
                                 detail::number(h ? (extent_[3] - y) / h : 0) + "]";
                }
                region = "{\"shape\":" + detail::json(MFR_ProfileValue(MFR_VALUES_REGIONS, a.shape - 1)) +
                         ",\"points\":[" + points + "],\"fractions\":[" + fractions + "]}";
            }
        }
        if (f.type == "layer" || f.type == "grnode") continue;
        out += std::string(first ? "" : ",") + "\n  {\"id\":" + detail::json(f.id) + ",\"type\":" + detail::json(f.type) +
               ",\"name\":" + name + ",\"screentip\":" + tip + ",\"links\":[" + links + "],\"region\":" + region +
               ",\"layer\":" + layer + ",\"parent\":" +
               (f.parent == SIZE_MAX ? std::string("null") : detail::json(frames_[f.parent].id)) + "}";
        first = false;
    }
    return out + "\n]}\n";
}

}  // namespace cgm::webcgm

#ifdef CGMWRITER_WEBCGM_GZIP
#include <zlib.h>
namespace cgm::webcgm::detail {
inline bool gzip_file(const std::string &from, const std::string &to) {
    std::FILE *in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    gzFile out = gzopen(to.c_str(), "wb9");
    bool ok = out != nullptr;
    char buffer[1 << 15];
    size_t n;
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        ok = gzwrite(out, buffer, static_cast<unsigned>(n)) == static_cast<int>(n);
    std::fclose(in);
    if (out && gzclose(out) != Z_OK) ok = false;
    return ok;
}
}  // namespace cgm::webcgm::detail
#else
namespace cgm::webcgm::detail {
// Define CGMWRITER_WEBCGM_GZIP (and link -lz) for gzip output.
inline bool gzip_file(const std::string &, const std::string &) { return false; }
}  // namespace cgm::webcgm::detail
#endif

#endif /* CGMWRITER_WEBCGM_HPP */
