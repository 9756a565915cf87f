// An exploded assembly drawing of a centrifugal pump as intelligent
// graphics: each of its twelve parts is a grobject with a name, a screentip,
// a region and a link to its row of the parts list, on a geometry layer;
// the leader lines and the item balloons are on a callouts layer, each
// balloon a hotspot too. Written under webcgm-2.1 (with its companion file,
// its JSON index and a gzip-compressed copy) and under s1000d (the ICN as
// the metafile's identifier). examples/pump.py writes the same files.
//
// Usage: cgm_pump [folder]
#include <cstdio>
#include <string>
#include <vector>

#include "cgmwriter_webcgm.hpp"

namespace {

using cgm::point;
using cgm::Point;
namespace web = cgm::webcgm;

enum Shape { kRect, kCircle, kEllipse, kPolygon };

struct Part {
    int item;
    const char *name, *material;
    Shape shape;
    std::vector<int> v;  // rect x0 y0 x1 y1; circle cx cy r; ellipse cx cy rx ry; polygon x y ...
    int red, green, blue;
    int balloon_x, balloon_y;  // the item balloon; its leader runs to the part's anchor
    int anchor_x, anchor_y;
};

const std::vector<Part> kParts = {
    {1, "Volute casing", "cast iron", kCircle, {230, 430, 150}, 170, 178, 190, 230, 760, 230, 580},
    {2, "Impeller", "bronze", kEllipse, {470, 430, 32, 135}, 205, 150, 80, 470, 760, 470, 565},
    {3, "Casing cover", "cast iron", kRect, {560, 280, 600, 580}, 150, 160, 172, 580, 110, 580, 280},
    {4, "O-ring", "NBR", kEllipse, {652, 430, 12, 100}, 40, 40, 40, 652, 760, 652, 530},
    {5, "Mechanical seal", "carbon / SiC", kRect, {700, 375, 760, 485}, 95, 140, 190, 730, 110, 730, 375},
    {6, "Bearing housing", "cast iron", kPolygon, {820, 340, 1040, 360, 1040, 500, 820, 520}, 150, 165, 180, 930, 760,
     930, 515},
    {7, "Ball bearings (2)", "steel", kRect, {1080, 385, 1160, 475}, 120, 120, 130, 1120, 760, 1120, 475},
    {8, "Shaft", "stainless steel", kRect, {700, 238, 1250, 262}, 110, 115, 125, 975, 110, 975, 238},
    {9, "Key", "steel", kRect, {1200, 262, 1240, 274}, 60, 60, 70, 1300, 180, 1240, 268},
    {10, "Coupling", "cast iron", kRect, {1290, 360, 1360, 500}, 90, 120, 160, 1325, 760, 1325, 500},
    {11, "Motor adapter", "aluminium", kPolygon, {1400, 330, 1540, 300, 1540, 560, 1400, 530}, 175, 185, 200, 1470,
     760, 1470, 545},
    {12, "Casing bolts M12 (4)", "steel A4", kRect, {150, 640, 310, 660}, 70, 70, 80, 110, 760, 150, 650},
};

constexpr int kBalloon = 28;  // balloon radius

std::string Item(const Part &p) { return std::to_string(p.item); }

// The part's outline as the region a viewer picks it by.
web::Region RegionOf(const Part &p) {
    const auto &v = p.v;
    switch (p.shape) {
        case kRect: return web::Region::rectangle(point(v[0], v[1]), point(v[2], v[3]));
        case kCircle: return web::Region::ellipse(point(v[0], v[1]), point(v[0] + v[2], v[1]), point(v[0], v[1] + v[2]));
        case kEllipse: return web::Region::ellipse(point(v[0], v[1]), point(v[0] + v[2], v[1]), point(v[0], v[1] + v[3]));
        case kPolygon: {
            std::vector<Point> points;
            for (size_t k = 0; k + 1 < v.size(); k += 2) points.push_back(point(v[k], v[k + 1]));
            return web::Region::polygon(points);
        }
    }
    return web::Region{};
}

void Draw(cgm::Metafile &m, const Part &p) {
    const auto &v = p.v;
    m.colour(cgm::Element::FILLCOLR, cgm::Colour::rgb(p.red, p.green, p.blue));
    switch (p.shape) {
        case kRect: m.rectangle(point(v[0], v[1]), point(v[2], v[3])); break;
        case kCircle: m.circle(point(v[0], v[1]), cgm::vdc(v[2])); break;
        case kEllipse: m.ellipse(point(v[0], v[1]), point(v[0] + v[2], v[1]), point(v[0], v[1] + v[3])); break;
        case kPolygon: {
            std::vector<Point> points;
            for (size_t k = 0; k + 1 < v.size(); k += 2) points.push_back(point(v[k], v[k + 1]));
            m.polygon(points);
            break;
        }
    }
}

void Write(const std::string &path, web::Options o) {
    web::Document doc(path, o);
    cgm::Metafile &m = doc.metafile();
    auto picture = doc.picture("pump", point(0, 0), point(1600, 900));
    m.interior_style(cgm::InteriorStyle::Solid);
    m.off_on(cgm::Element::EDGEVIS, true);
    m.colour(cgm::Element::EDGECOLR, cgm::Colour::rgb(30, 40, 60));
    m.colour(cgm::Element::LINECOLR, cgm::Colour::rgb(30, 40, 60));
    m.colour(cgm::Element::TEXTCOLR, cgm::Colour::rgb(20, 30, 50));
    m.text_align(cgm::HorizontalAlign::Centre, cgm::VerticalAlign::Top);
    m.char_height(cgm::vdc(34));
    doc.text(point(800, 880), "Centrifugal pump CP-80: exploded view");
    {
        auto geometry = picture.layer("geometry");
        geometry.layer_name("Parts").layer_desc("The pump's parts, each linked to its row of the parts list");
        // The pump's axis, a thin centre line through the parts.
        m.colour(cgm::Element::LINECOLR, cgm::Colour::rgb(150, 160, 175));
        m.line({point(60, 430), point(1570, 430)});
        m.colour(cgm::Element::LINECOLR, cgm::Colour::rgb(30, 40, 60));
        for (const Part &p : kParts) {
            auto part = geometry.grobject("part-" + Item(p));
            part.name(p.name)
                .screentip(Item(p) + "  " + p.name + ", " + p.material)
                .region(RegionOf(p))
                .link("parts-list.html#item-" + Item(p), std::string("Parts list, item ") + Item(p), "_self");
            Draw(m, p);
        }
    }
    auto callouts = picture.layer("callouts");
    callouts.layer_name("Item numbers");
    m.char_height(cgm::vdc(30));
    for (const Part &p : kParts) {
        auto balloon = callouts.grobject("balloon-" + Item(p));
        balloon.screentip(std::string("Item ") + Item(p) + ": " + p.name)
            .region(web::Region::ellipse(point(p.balloon_x, p.balloon_y), point(p.balloon_x + kBalloon, p.balloon_y),
                                         point(p.balloon_x, p.balloon_y + kBalloon)))
            .link("parts-list.html#item-" + Item(p), std::string("Parts list, item ") + Item(p), "_self");
        // The leader from the balloon's edge to the part.
        const int from_y = p.balloon_y + (p.anchor_y > p.balloon_y ? kBalloon : -kBalloon);
        m.line({point(p.balloon_x, from_y), point(p.anchor_x, p.anchor_y)});
        m.colour(cgm::Element::FILLCOLR, cgm::Colour::rgb(255, 255, 255));
        m.circle(point(p.balloon_x, p.balloon_y), cgm::vdc(kBalloon));
        // Its top 12 above the middle: the digits stand in the balloon.
        doc.text(point(p.balloon_x, p.balloon_y + 12), Item(p));
    }
    callouts.end();
    picture.end();
    doc.close();
}

}  // namespace

int main(int argc, char **argv) {
    const std::string dir = argc > 1 ? std::string(argv[1]) + "/" : std::string();
    try {
        web::Options o;
        o.name = "pump CP-80";
        o.source = "cgmwriter examples/pump.cpp";
        o.date = "20240601";
        o.companion = o.index = true;
        Write(dir + "pump-webcgm.cgm", o);
        o.companion = o.index = false;
#ifdef CGMWRITER_WEBCGM_GZIP
        o.gzip = true;
        Write(dir + "pump-webcgm.cgz", o);
        o.gzip = false;
#endif
        o.profile = "s1000d";
        o.name = "ICN-0AB12-PUMPCP80EXP-001-01";
        o.companion = o.index = true;
        Write(dir + "pump-s1000d.cgm", o);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pump: %s\n", e.what());
        return 1;
    }
    return 0;
}
