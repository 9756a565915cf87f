// Intelligent graphics: the gate and the checker on every rule of the table,
// the typed WebCGM layer's refusals (each leaving the file as if the call
// had not been made), its attributes read back, and the example's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifdef CGMW_HAVE_ZLIB
#include <zlib.h>
#define CGMWRITER_WEBCGM_GZIP
#endif
#include "cgmreader.hpp"
#include "cgmwriter_webcgm.hpp"
#include "support/readback.h"
#include "support/temp_path.h"

namespace {

using cgm::Element;
using cgm::point;
namespace web = cgm::webcgm;

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> RulesReported(const std::string &bytes, const std::string &profile) {
    std::vector<std::string> rules;
    auto collect = [](const MFR_Fault *f, void *user) {
        static_cast<std::vector<std::string> *>(user)->push_back(f->rule);
    };
    MFR_CheckMemory(bytes.data(), bytes.size(), profile.c_str(), nullptr, collect, &rules, nullptr);
    return rules;
}

// ---- the rule table walk

struct Writer {
    cgm::Metafile &m;
    std::string profile;
    void descriptors(int version = 4, std::vector<Element> list = {Element::DRAWINGPLUS, Element::VERSION4},
                     bool description = true) {
        m.begin_metafile(profile == "s1000d" ? "ICN-0AB12-PUMPCP80EXP-001-01" : "m");
        m.integer(Element::MFVERSION, profile == "version1" ? 1 : version);
        char d[256];
        if (description && MFR_ProfileDescription(profile.c_str(), "test", "20240601", 0, d, sizeof d))
            m.string(Element::MFDESC, d);
        if (profile == "version1") list = {Element::DRAWINGPLUS};
        if (!list.empty()) m.element_list(list);
        m.font_list({"Helvetica"});
    }
    void picture() {
        m.begin_picture("p");
        m.vdc_extent(point(0, 0), point(1600, 900));
        m.colour(Element::BACKCOLR, cgm::Colour::rgb(255, 255, 255));
        m.begin_picture_body();
    }
    void all() {
        descriptors();
        picture();
    }
    void attribute(const char *name, std::vector<SdrMember> members) {
        m.structure_attribute(name, members.data(), static_cast<int>(members.size()));
    }
};

struct Walk {
    const char *rule;
    const char *profile;
    std::function<void(Writer &)> calls;  // up to the call that breaks the rule
    bool at_finish = false;               // the whole file breaks it, at its end
    bool gzip = false;
    cgm::Encoding encoding = cgm::Encoding::Binary;
};

CgmString S(const char *s) { return CgmString{static_cast<int>(std::strlen(s)), s}; }

// One row of two indexed cells of 8 bits (16-bit cells: the first two bytes).
cgm::CellArray IndexedCells(cgm::Point p, cgm::Point q, cgm::Point r) {
    static const unsigned char data[4] = {1, 2, 0, 0};
    cgm::CellArray c;
    c.p = p, c.q = q, c.r = r;
    c.nx = 2;
    c.ny = 1;
    c.precision = 8;
    c.data = cgm::View<unsigned char>(data, 2);
    return c;
}

std::vector<Walk> Walks() {
    static CgmString two[2] = {S("a"), S("b")}, three[3] = {S("#1"), S(""), S("_self")}, maybe[1] = {S("maybe")},
                     one[1] = {S("x")};
    static int rectangle[1] = {1}, polygon[1] = {3};
    static VdcValue coords[6] = {{0}, {0}, {10}, {10}, {20}, {0}};
    static unsigned char cells[4] = {1, 2, 3, 0};
    static int zero = 0;
    auto tile = [](Writer &w, int compression) {
        BeginTileArrayRecord a{};
        a.tiles_path = a.tiles_line = 1;
        a.cells_path = a.cells_line = 8;
        a.image_cells_path = a.image_cells_line = 8;
        w.m.begin_tile_array(a);
        SdrMember p{6, 1, 0, &zero};
        TileRecord t{0, compression, 0, 0, &p, 0, nullptr};
        w.m.tile(t);
    };
    auto begaps = [](Writer &w, const char *id, const char *type) {
        w.m.begin_structure(id, type, cgm::Inheritance::StateList);
    };
    return {
        {"C1", "", [](Writer &w) { w.m.term(Element::ENDPIC); }},
        {"C2", "", [](Writer &w) { w.all(); w.m.end_picture(); }, true},
        {"C3", "", [](Writer &w) { w.all(); w.m.end_picture(); w.m.string(Element::MFDESC, "late"); }},
        {"C4", "", [](Writer &w) { w.all(); w.m.colour_mode(cgm::ColourMode::Direct); }},
        {"C5", "", [](Writer &w) { w.descriptors(); w.m.line({point(0, 0), point(1, 1)}); }},
        {"C6", "", [](Writer &w) { w.all(); w.m.begin_picture("q"); }},
        {"C7", "", [](Writer &w) { w.all(); w.m.term(Element::ENDAPS); }},
        {"C8", "", [](Writer &w) { w.all(); w.m.end_tile_array(); }},
        {"C9", "", [](Writer &w) { w.descriptors(1, {}); w.picture(); w.m.real(Element::MITRELIMIT, 2.0); }},
        {"C10", "", [](Writer &w) { w.descriptors(1, {Element::LINE}); w.picture(); w.m.polygon({point(0, 0), point(1, 0), point(1, 1)}); }},
        {"C11", "", [](Writer &w) {
             w.descriptors();
             w.m.begin_defaults();
             w.m.line({point(0, 0), point(1, 1)});
             w.m.end_defaults();
         }},
        {"C12", "", [](Writer &w) {
             w.descriptors();
             w.m.char_set_list({{cgm::CharSetType::CompleteCode, "%/I"}});
             w.picture();
             w.m.text(point(0, 0), "\xFF\xFE");
         }},
        {"V1", "version1", [](Writer &w) { w.m.begin_metafile("m"); w.m.integer(Element::MFVERSION, 2); }},
        {"V2", "version1", [](Writer &w) { w.all(); w.m.poly_bezier(cgm::Continuity::Discontinuous, {point(0, 0), point(1, 1), point(2, 0), point(3, 1)}); }},
        {"V3", "version1", [](Writer &w) {
             w.m.begin_metafile("m");
             w.m.integer(Element::MFVERSION, 1);
             w.m.element_list({Element::DRAWINGPLUS, Element::VERSION2});
         }},
        {"L1", "libreoffice", [](Writer &w) { w.m.begin_metafile("m"); }, false, false, cgm::Encoding::ClearText},
        {"L2", "libreoffice", [](Writer &w) { w.all(); w.m.text(point(0, 0), "a", false); w.m.append_text("b"); }},
        {"L3", "libreoffice", [](Writer &w) { w.all(); w.m.text(point(0, 0), std::string(128, 'a')); }},
        {"L4", "libreoffice", [](Writer &w) { w.descriptors(); w.m.integer(Element::MAXCOLRINDEX, 0); }},
        {"L5", "libreoffice", [](Writer &w) {
             w.descriptors();
             w.m.integer(Element::COLRINDEXPREC, 8);
             w.picture();
             w.m.colour_table(200, {RgbValue{1, 2, 3}});
         }},
        {"L6", "libreoffice", [](Writer &w) { w.all(); w.m.escape(Element::APPLDATA, 1, ""); }},
        {"L7", "libreoffice", [](Writer &w) { w.all(); w.m.int_prec(Element::VDCINTEGERPREC, 24); }},
        {"L8", "libreoffice", [](Writer &w) { w.descriptors(); w.m.begin_picture("p"); w.m.vdc_extent(point(0, 0), point(0, 900)); }},
        {"L9", "libreoffice", [](Writer &w) { w.all(); w.m.begin_picture("q"); }},
        {"L10", "libreoffice", [](Writer &w) { w.all(); w.m.orientation(Element::CHARORI, point(0, 1), point(0, 1)); }},
        {"L11", "libreoffice", [](Writer &w) {
             w.descriptors();
             w.m.begin_picture("p");
             w.m.colour_mode(cgm::ColourMode::Direct);
             w.m.vdc_extent(point(0, 0), point(1600, 900));
             w.m.colour(Element::BACKCOLR, cgm::Colour::rgb(255, 255, 255));
             w.m.begin_picture_body();
             cgm::CellArray c;
             c.colour_mode = cgm::ColourMode::Direct;
             c.p = point(0, 0), c.q = point(10, 10), c.r = point(10, 0);
             c.nx = c.ny = 1;
             c.precision = 8;
             c.data = cgm::View<unsigned char>(cells, 4);
             w.m.cell_array(c);
         }},
        {"L12", "libreoffice", [](Writer &w) { w.all(); w.m.colour(Element::LINECOLR, cgm::Colour::index(5)); }},
        {"L13", "libreoffice", [](Writer &w) { w.descriptors(); w.m.begin_picture("p"); w.m.vdc_extent(point(0, 0), point(1600, 1600)); }},
        {"L14", "libreoffice", [](Writer &w) {
             w.all();
             std::vector<cgm::Point> line;
             for (int k = 0; k < 10000; ++k) line.push_back(point(k % 1600, k % 900));
             w.m.line(line);
         }},
        {"L15", "libreoffice", [](Writer &w) { w.all(); w.m.text_align(cgm::HorizontalAlign::Centre, cgm::VerticalAlign::Top); }},
        {"L16", "libreoffice", [](Writer &w) { w.all(); w.m.marker({point(1, 1)}); }},
        {"L17", "libreoffice", [](Writer &w) {
             w.descriptors();
             w.m.begin_picture("p");
             w.m.vdc_extent(point(0, 0), point(1600, 900));
             w.m.begin_picture_body();
         }},
        {"L18", "libreoffice", [](Writer &w) {
             w.all();
             w.m.clip_rectangle(point(100, 100), point(500, 400));
             w.m.line({point(100, 100), point(500, 400)});  // inside: drawn as it should be
             w.m.line({point(90, 100), point(500, 400)});
         }},
        {"L19", "libreoffice", [](Writer &w) { w.all(); w.m.cell_array(IndexedCells(point(0, 10), point(10, 0), point(0, 0))); }},
        {"L20", "libreoffice", [](Writer &w) { w.all(); w.m.ellipse(point(800, 450), point(800, 600), point(1100, 450)); }},
        {"L21", "libreoffice", [](Writer &w) {
             w.all();
             w.m.ellipse(point(800, 450), point(1100, 450), point(800, 300));  // along the axes: drawn
             w.m.elliptical_arc(point(800, 450), point(1100, 450), point(700, 600), point(1, 0), point(0, 1));
         }},
        {"L22", "libreoffice", [](Writer &w) {
             w.all();
             cgm::CellArray c = IndexedCells(point(0, 0), point(10, 10), point(10, 0));
             c.nx = 1;  // one 16-bit cell
             c.precision = 16;
             w.m.cell_array(c);
         }},
        {"L23", "libreoffice", [](Writer &w) { w.all(); w.m.end_picture(); w.m.end_metafile(); }, true, true},
        {"L24", "libreoffice", [](Writer &w) {
             w.all();
             static const unsigned char rows[4] = {0, 2, 1, 0};  // one run of two cells of colour 1, padded
             cgm::CellArray c = IndexedCells(point(0, 0), point(10, 10), point(10, 0));
             c.representation_mode = 0;
             c.data = cgm::View<unsigned char>(rows, 4);
             w.m.cell_array(c);
         }},
        {"M1", "webcgm-2.1", [](Writer &w) { w.m.begin_metafile("m"); }, false, false, cgm::Encoding::ClearText},
        {"M2", "webcgm-2.1", [](Writer &w) { w.all(); w.m.end_picture(); w.m.begin_picture("q"); }},
        {"M3", "webcgm-2.1", [](Writer &w) {
             w.descriptors();
             w.m.begin_picture("p");
             w.m.vdc_extent(point(0, 0), point(1600, 900));
             w.m.begin_picture_body();
             w.m.colour_table(0, {RgbValue{255, 255, 255}});
             w.m.colour(Element::LINECOLR, cgm::Colour::index(0));
             w.m.colour(Element::LINECOLR, cgm::Colour::index(5));
         }},
        {"M4", "webcgm-2.1", [](Writer &w) { w.all(); w.m.escape(Element::ESCAPE, 1, "x"); }},
        {"M5", "webcgm-2.1", [](Writer &w) { w.descriptors(); w.m.char_set_list({{cgm::CharSetType::CompleteCode, "%/B"}}); }},
        {"M6", "webcgm-2.1", [](Writer &w) { w.all(); w.m.colour(Element::SYMBOLCOLR, cgm::Colour::rgb(0, 0, 0)); }},
        {"M7", "webcgm-2.1", [tile](Writer &w) { w.all(); tile(w, 0); }},
        {"M8", "webcgm-2.1", [begaps](Writer &w) { w.descriptors(3); w.picture(); begaps(w, "a", "grobject"); }},
        {"M9", "webcgm-2.1", [](Writer &w) { w.descriptors(4, {Element::DRAWINGPLUS, Element::VERSION4}, false); w.m.begin_picture("p"); }},
        {"M10", "webcgm-2.1", [](Writer &w) { w.all(); w.m.term(Element::BEGSEG); }},
        {"M11", "webcgm-2.1", [tile](Writer &w) { w.all(); tile(w, 5); }},
        {"M12", "webcgm-1.0", [](Writer &w) { w.descriptors(); w.m.char_set_list({{cgm::CharSetType::CompleteCode, "%/B"}}); }},
        {"M13", "webcgm-2.1", [](Writer &w) { w.m.begin_metafile("m"); w.m.font_list({"Arial"}); }},
        {"M14", "webcgm-2.0", [](Writer &w) { w.all(); w.m.end_picture(); w.m.end_metafile(); }, true, true},
        {"M15", "webcgm-2.1", [](Writer &w) { w.descriptors(4, {}); w.m.begin_picture("p"); }},
        {"A1", "webcgm-2.1", [begaps](Writer &w) { w.all(); begaps(w, "a", "widget"); }},
        {"A2", "webcgm-2.1", [begaps](Writer &w) { w.all(); begaps(w, "a", "grobject"); w.attribute("colour", {{14, 1, 0, one}}); }},
        {"A3", "webcgm-2.1", [begaps](Writer &w) { w.all(); begaps(w, "a", "grnode"); w.attribute("name", {{14, 1, 0, one}}); }},
        {"A4", "webcgm-2.1", [begaps](Writer &w) { w.all(); begaps(w, "a", "grobject"); w.m.term(Element::BEGAPSBODY); begaps(w, "b", "layer"); }},
        {"A5", "webcgm-2.1", [begaps](Writer &w) { w.all(); begaps(w, "a", "grobject"); w.attribute("linkuri", {{14, 2, 0, two}}); }},
        {"A6", "webcgm-2.1", [begaps](Writer &w) {
             w.all();
             begaps(w, "a", "grobject");
             w.attribute("region", {{11, 1, 0, polygon}, {16, 4, 0, coords}});
         }},
        {"A7", "webcgm-2.1", [begaps](Writer &w) { w.all(); begaps(w, "a", "grobject"); w.attribute("viewcontext", {{16, 6, 0, coords}}); }},
        {"A8", "webcgm-2.1", [begaps](Writer &w) { w.all(); begaps(w, "a", "grobject"); w.attribute("name", {{14, 2, 0, two}}); }},
        {"A9", "webcgm-2.1", [begaps](Writer &w) { w.all(); begaps(w, "a", "grobject"); w.attribute("visibility", {{14, 1, 0, maybe}}); }},
        {"A10", "webcgm-2.1", [begaps](Writer &w) {
             w.all();
             begaps(w, "a", "grobject");
             w.m.term(Element::BEGAPSBODY);
             w.m.term(Element::ENDAPS);
             begaps(w, "a", "grobject");
         }},
        {"A11", "webcgm-2.1", [begaps](Writer &w) {
             w.all();
             begaps(w, "a", "grobject");
             w.attribute("linkuri", {{14, 3, 0, three}});
             w.m.term(Element::BEGAPSBODY);
             w.m.term(Element::ENDAPS);
         }},
        {"A12", "webcgm-2.1", [](Writer &w) { w.all(); w.m.begin_structure("a", "grobject", cgm::Inheritance::Aps); }},
        {"A13", "webcgm-2.1", [begaps](Writer &w) {
             w.all();
             begaps(w, "a", "grobject");
             w.attribute("region", {{11, 1, 0, rectangle}, {16, 4, 0, coords}});
             w.attribute("region", {{11, 1, 0, rectangle}, {16, 4, 0, coords}});
         }},
        {"S1", "s1000d", [](Writer &w) { w.m.begin_metafile("pump"); }},
    };
}

// Each rule of the table: the gate refuses the call that breaks it (naming
// the rule), and the checker reports the same calls written without the gate.
TEST(WebCgm, EveryRuleIsRefusedByTheGateAndReportedByTheChecker) {
    cgmtest::ScopedTempPath temp("webcgm_walk");
    std::map<std::string, Walk> walks;
    for (Walk &w : Walks()) walks.emplace(w.rule, w);
    for (int i = 0; i < MFR_RuleCount(); ++i) {
        const std::string rule = MFR_GetRule(i)->id;
        SCOPED_TRACE(rule);
        auto found = walks.find(rule);
        ASSERT_NE(found, walks.end()) << "no case for rule " << rule;
        const Walk &w = found->second;
        // Through the gate.
        {
            cgm::Metafile m(temp.str(), w.encoding);
            web::Gate gate(w.profile, w.encoding);
            m.set_gate(&gate);
            Writer writer{m, w.profile};
            std::string refused;
            try {
                w.calls(writer);
                if (w.at_finish) gate.finish(w.gzip);
            } catch (const web::RuleError &e) {
                refused = e.rule();
            }
            EXPECT_EQ(refused, rule);
        }
        // Without it, then checked.
        {
            cgm::Metafile m(temp.str(), w.encoding);
            Writer writer{m, w.profile};
            w.calls(writer);
            m.close();
        }
        std::string bytes = ReadAll(temp.str());
#ifdef CGMW_HAVE_ZLIB
        if (w.gzip) {
            gzFile out = gzopen(temp.str().c_str(), "wb");
            gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
            gzclose(out);
            bytes = ReadAll(temp.str());
        }
#else
        if (w.gzip) bytes.insert(0, "\x1F\x8B");  // what the checker tells a gzip file by
#endif
        const std::vector<std::string> rules = RulesReported(bytes, w.profile);
        EXPECT_NE(std::find(rules.begin(), rules.end(), rule), rules.end());
    }
}

// ---- the typed layer

web::Options Small(std::string profile = "webcgm-2.1") {
    web::Options o;
    o.profile = std::move(profile);
    o.name = o.profile == "s1000d" ? "ICN-0AB12-PUMPCP80EXP-001-01" : "small";
    o.date = "20240601";
    return o;
}

// A hostile call: `go` false runs what comes before the refused call only.
using Hostile = std::function<void(web::Document &, web::Structure &, bool go)>;

// A document with one layer and one grobject; `hostile` runs where the
// grobject's attributes are given, and must be refused with `rule`.
std::string SmallDocument(const std::string &path, const web::Options &o, const Hostile &hostile, bool go,
                          std::string *refused) {
    web::Document doc(path, o);
    auto pic = doc.picture("p", point(0, 0), point(1600, 900));
    auto layer = pic.layer("geometry");
    layer.layer_name("Geometry");
    auto part = layer.grobject("part-1");
    part.name("Part").region(web::Region::rectangle(point(10, 10), point(100, 100)));
    part.link("parts.html#1", "Parts list", "_self");
    try {
        hostile(doc, part, go);
    } catch (const web::RuleError &e) {
        if (refused) *refused = e.rule();
    }
    doc.metafile().rectangle(point(10, 10), point(100, 100));
    part.end();
    layer.end();
    pic.end();
    doc.close();
    return ReadAll(path);
}

TEST(WebCgm, HostileCallsAreRefusedAndWriteNothing) {
    cgmtest::ScopedTempPath temp("webcgm_hostile");
    // Most calls are the refused call alone.
    auto only = [](std::function<void(web::Document &, web::Structure &)> f) -> Hostile {
        return [f](web::Document &d, web::Structure &s, bool go) {
            if (go) f(d, s);
        };
    };
    // The refused call on a new grobject inside the part.
    auto child = [](std::function<void(web::Structure &)> f) -> Hostile {
        return [f](web::Document &, web::Structure &s, bool go) {
            auto c = s.grobject("c");
            if (go) f(c);
        };
    };
    struct Case {
        const char *what, *rule;
        Hostile call;
        std::string profile = "webcgm-2.1";
    } cases[] = {
        {"a layer inside a grobject", "A4", only([](web::Document &, web::Structure &s) { s.layer("inner"); })},
        {"a subpara outside a para", "A4", only([](web::Document &, web::Structure &s) { s.subpara("sub"); })},
        {"an identifier used twice", "A10", only([](web::Document &, web::Structure &s) { s.grobject("part-1"); })},
        {"an empty identifier", "A10", only([](web::Document &, web::Structure &s) { s.grobject(""); })},
        {"a behaviour that is no frame name", "A5",
         only([](web::Document &, web::Structure &s) { s.link("#x", "", "9lives"); })},
        {"a link without a target", "A5", only([](web::Document &, web::Structure &s) { s.link("", "title", "_self"); })},
        {"a polygon region of two points", "A6", child([](web::Structure &c) {
             c.region(web::Region::polygon({point(0, 0), point(1, 1)}));
         })},
        {"an ellipse region of two points", "A6",
         child([](web::Structure &c) { c.region(web::Region{2, {point(0, 0), point(1, 1)}}); })},
        {"a polybezier region of five points", "A6", child([](web::Structure &c) {
             c.region(web::Region::polybezier({point(0, 0), point(1, 1), point(2, 0), point(3, 1), point(4, 4)}));
         })},
        {"a region of shape 7", "A6", child([](web::Structure &c) { c.region(web::Region{7, {point(0, 0), point(1, 1)}}); })},
        {"a second region", "A13",
         only([](web::Document &, web::Structure &s) { s.region(web::Region::rectangle(point(0, 0), point(5, 5))); })},
        {"a layer name on a grobject", "A2", only([](web::Document &, web::Structure &s) { s.layer_name("x"); })},
        {"content on a grobject", "A2", only([](web::Document &, web::Structure &s) { s.content("x"); })},
        {"visibility in WebCGM 1.0", "A2", only([](web::Document &, web::Structure &s) { s.visibility(false); }),
         "webcgm-1.0"},
        {"an attribute on a grnode", "A3", [](web::Document &, web::Structure &s, bool go) {
             auto node = s.grnode("node");
             if (go) node.name("x");
         }},
        {"an attribute after the body began", "C7", [](web::Document &d, web::Structure &s, bool go) {
             auto child = s.grobject("child");
             child.region(web::Region::rectangle(point(0, 0), point(5, 5)));
             d.metafile().rectangle(point(0, 0), point(5, 5));
             if (go) child.name("late");
         }},
        {"an attribute after the end", "C7", [](web::Document &, web::Structure &s, bool go) {
             auto child = s.grobject("child");
             child.region(web::Region::rectangle(point(0, 0), point(5, 5)));
             child.end();
             if (go) child.name("late");
         }},
        {"a second picture", "M2",
         only([](web::Document &d, web::Structure &) { d.picture("second", point(0, 0), point(10, 10)); })},
        {"a segment", "M10", only([](web::Document &d, web::Structure &) { d.metafile().term(Element::BEGSEG); })},
        {"a symbol-library element", "M6", only([](web::Document &d, web::Structure &) {
             d.metafile().colour(Element::SYMBOLCOLR, cgm::Colour::rgb(0, 0, 0));
         })},
        {"an escape", "M4", only([](web::Document &d, web::Structure &) { d.metafile().escape(Element::ESCAPE, 1, "x"); })},
        {"text outside Latin-1 for LibreOffice", "C12",
         only([](web::Document &d, web::Structure &) { d.text(point(0, 0), "\xE2\x82\xAC 5"); }), "libreoffice"},
        {"a screentip outside Latin-1 for LibreOffice", "C12",
         only([](web::Document &, web::Structure &s) { s.screentip("\xCE\xA9"); }), "libreoffice"},
        {"bytes that are not UTF-8", "C12", only([](web::Document &d, web::Structure &) { d.text(point(0, 0), "\xFF"); })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        web::Options o = Small(c.profile);
        o.allow = c.profile == "libreoffice" ? std::vector<std::string>{"L12"} : std::vector<std::string>{};
        std::string refused, none;
        const std::string with = SmallDocument(temp.str(), o, c.call, true, &refused);
        EXPECT_EQ(refused, c.rule);
        const std::string without = SmallDocument(temp.str(), o, c.call, false, &none);
        EXPECT_EQ(none, "");
        EXPECT_EQ(with, without);
    }
}

TEST(WebCgm, OptionsRefusedBeforeAnythingIsOpened) {
    cgmtest::ScopedTempPath temp("webcgm_options");
    web::Options o = Small("webcgm-2.0");
    o.gzip = true;
    EXPECT_THROW(web::Document(temp.str(), o), web::RuleError);
    EXPECT_FALSE(std::ifstream(temp.str()).good());
    o = Small("webcgm-3.0");
    EXPECT_THROW(web::Document(temp.str(), o), std::invalid_argument);
    o = Small();
    o.fonts = {"Arial"};
    EXPECT_THROW(web::Document(temp.str(), o), web::RuleError);
    o.allow = {"M13"};
    EXPECT_NO_THROW({
        web::Document doc(temp.str(), o);
        doc.picture("p", point(0, 0), point(1600, 900));
        doc.close();
    });
    o = Small("s1000d");
    o.name = "ICN-lower-case-001-01";
    EXPECT_THROW(web::Document(temp.str(), o), web::RuleError);
}

// Every attribute the typed layer writes reads back with the values given.
TEST(WebCgm, AttributesReadBackAsWritten) {
    cgmtest::ScopedTempPath temp("webcgm_readback");
    {
        web::Document doc(temp.str(), Small());
        auto pic = doc.picture("p", point(0, 0), point(1600, 900));
        auto layer = pic.layer("l");
        layer.layer_name("Layer \xC3\xA9").layer_desc("Desc").visibility(true).interactivity(false);
        auto g = layer.grobject("g");
        g.name("Name").screentip("Tip").view_context(point(1, 2), point(3, 4))
            .region(web::Region::polybezier({point(0, 0), point(1, 1), point(2, 0), point(3, 1)}))
            .link("a.html", "A", "_blank")
            .link("b.html", "", "frame-2");
        auto para = g.para("t");
        para.content("Text").region(web::Region::ellipse(point(5, 5), point(9, 5), point(5, 7)));
        auto sub = para.subpara("s");
        sub.screentip("Sub");
        doc.text(point(5, 5), "Text");
        sub.end();
        para.end();
        g.end();
        doc.close();
    }
    std::vector<std::string> got;
    cgm::Reader reader(temp.str());
    while (auto e = reader.next()) {
        if (e->element != MFW_EL_APSATTR && e->element != MFW_EL_BEGAPS) continue;
        std::string line;
        for (const MFR_Value &v : reader.values()) {
            if (v.kind == MFR_VALUE_STRING || v.kind == MFR_VALUE_ENUM) line += " '" + std::string(v.text ? v.text : "", v.length) + "'";
            else if (v.kind == MFR_VALUE_INT || v.kind == MFR_VALUE_VDC) line += " " + std::to_string(v.i[0]);
            else if (v.kind == MFR_VALUE_MEMBER) line += " [" + std::to_string(v.i[0]) + "x" + std::to_string(v.i[1]) + "]";
        }
        got.push_back(line);
    }
    const std::vector<std::string> want = {
        " 'l' 'layer' 'STLIST'",
        " 'layername' [14x1] 'Layer \xC3\xA9'",
        " 'layerdesc' [14x1] 'Desc'",
        " 'visibility' [14x1] 'on'",
        " 'interactivity' [14x1] 'off'",
        " 'g' 'grobject' 'STLIST'",
        " 'name' [14x1] 'Name'",
        " 'screentip' [14x1] 'Tip'",
        " 'viewcontext' [16x4] 1 2 3 4",
        " 'region' [11x1] 4 [16x8] 0 0 1 1 2 0 3 1",
        " 'linkuri' [14x3] 'a.html' 'A' '_blank'",
        " 'linkuri' [14x3] 'b.html' '' 'frame-2'",
        " 't' 'para' 'STLIST'",
        " 'content' [14x1] 'Text'",
        " 'region' [11x1] 2 [16x6] 5 5 9 5 5 7",
        " 's' 'subpara' 'STLIST'",
        " 'screentip' [14x1] 'Sub'",
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(cgm::check(temp.str(), "webcgm-2.1").faults.size(), 0u);
}

// Latin-1 profiles write ISO Latin-1 bytes and no character set list; WebCGM
// declares UTF-8 by its one CHARACTER SET LIST entry.
TEST(WebCgm, TextInTheProfilesCharacterSet) {
    cgmtest::ScopedTempPath temp("webcgm_text");
    for (const char *profile : {"webcgm-2.1", "libreoffice"}) {
        SCOPED_TRACE(profile);
        web::Options o = Small(profile);
        {
            web::Document doc(temp.str(), o);
            auto pic = doc.picture("p", point(0, 0), point(1600, 900));
            doc.text(point(800, 450), "Stra\xC3\x9F" "e");
        }
        std::string charsets, text;
        cgm::Reader reader(temp.str());
        while (auto e = reader.next()) {
            const auto v = reader.values();
            if (e->element == MFW_EL_CHARSETLIST) charsets = std::string(v[1].text, v[1].length);
            if (e->element == MFW_EL_TEXT) text = std::string(v[2].text, v[2].length);
        }
        if (std::string(profile) == "libreoffice") {
            EXPECT_EQ(charsets, "");
            EXPECT_EQ(text, "Stra\xDF" "e");
        } else {
            EXPECT_EQ(charsets, "%/I");
            EXPECT_EQ(text, "Stra\xC3\x9F" "e");
        }
    }
}

#ifndef _WIN32
// The example: whole under webcgm-2.1 and s1000d, its side files, its .cgz.
TEST(WebCgm, PumpExampleChecksAndItsSideFilesMatch) {
    cgmtest::ScopedTempPath temp("webcgm_pump");
    const std::string dir = temp.str();
    ASSERT_EQ(std::system(("mkdir -p " + dir + " && " + CGMW_PUMP_PROGRAM + " " + dir).c_str()), 0);
    for (const char *profile : {"webcgm-2.1", "s1000d"}) {
        const std::string path = dir + (std::string(profile) == "s1000d" ? "/pump-s1000d.cgm" : "/pump-webcgm.cgm");
        const cgm::Report r = cgm::check(path, profile);
        EXPECT_EQ(r.status, 0) << profile;
        EXPECT_TRUE(r.faults.empty()) << profile << ": " << (r.faults.empty() ? "" : r.faults[0].message);
    }
    const std::string json = ReadAll(dir + "/pump-webcgm.json"), xcf = ReadAll(dir + "/pump-webcgm.xcf");
    EXPECT_NE(json.find("{\"id\":\"part-2\",\"type\":\"grobject\",\"name\":\"Impeller\",\"screentip\":\"2  Impeller, bronze\","
                        "\"links\":[{\"uri\":\"parts-list.html#item-2\",\"title\":\"Parts list, item 2\",\"behaviour\":\"_self\"}],"
                        "\"region\":{\"shape\":\"ellipse\",\"points\":[[470,430],[502,430],[470,565]],"
                        "\"fractions\":[[0.29375,0.5222222222],[0.31375,0.5222222222],[0.29375,0.3722222222]]},"
                        "\"layer\":\"geometry\",\"parent\":\"geometry\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(xcf.find("  <grobject apsid=\"part-2\" screentip=\"2  Impeller, bronze\" region=\"2 470 430 502 430 470 565\">\n"
                       "    <linkuri uri=\"parts-list.html#item-2\" desc=\"Parts list, item 2\" behavior=\"_self\"/>\n"
                       "  </grobject>\n"),
              std::string::npos)
        << xcf;
    size_t hotspots = 0;
    for (size_t at = json.find("\"id\":"); at != std::string::npos; at = json.find("\"id\":", at + 1)) ++hotspots;
    EXPECT_EQ(hotspots, 24u);
#ifdef CGMW_HAVE_ZLIB
    // The .cgz holds the same metafile.
    gzFile in = gzopen((dir + "/pump-webcgm.cgz").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::string unzipped(1 << 20, '\0');
    const int n = gzread(in, unzipped.data(), static_cast<unsigned>(unzipped.size()));
    gzclose(in);
    unzipped.resize(n > 0 ? static_cast<size_t>(n) : 0);
    EXPECT_EQ(unzipped, ReadAll(dir + "/pump-webcgm.cgm"));
#endif
#ifdef CGMR_HAVE_ZLIB
    // The reader takes it as it is: clean under webcgm-2.1, the same elements.
    const cgm::Report zipped = cgm::check(dir + "/pump-webcgm.cgz", "webcgm-2.1");
    EXPECT_EQ(zipped.status, 0);
    EXPECT_TRUE(zipped.faults.empty()) << (zipped.faults.empty() ? "" : zipped.faults[0].message);
    EXPECT_EQ(zipped.summary.elements, cgm::check(dir + "/pump-webcgm.cgm", "webcgm-2.1").summary.elements);
    EXPECT_EQ(cgmtest::DecodedElements(ReadAll(dir + "/pump-webcgm.cgz")),
              cgmtest::DecodedElements(ReadAll(dir + "/pump-webcgm.cgm")));
#endif
    std::system(("rm -rf " + dir).c_str());
}
#endif

}  // namespace
