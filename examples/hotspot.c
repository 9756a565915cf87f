/* Application structures: three buttons, each a hotspot structure (BEGAPS
 * ... ENDAPS) with its name, region and link as structure attributes; a
 * message; and a metafile defaults replacement that sets the interior style
 * and the edge visibility every button uses. */
#include "gallery.h"

typedef struct Button {
    const char *id;
    const char *label;
    const char *uri;
    int x0, y0, x1, y1;
    int colour;
} Button;

static const Button kButtons[3] = {
    {"hotspot-manual", "Manual", "https://example.invalid/manual", 150, 430, 550, 580, C_PALEBLUE},
    {"hotspot-gallery", "Gallery", "https://example.invalid/gallery", 600, 430, 1000, 580, C_PALEGREEN},
    {"hotspot-source", "Source", "https://example.invalid/source", 1050, 430, 1450, 580, C_CREAM}};

static int attribute(const char *type, int count, SdrMember *members) {
    StructureAttributeRecord r;
    r.attribute_type = str(type);
    r.member_count = count;
    r.members = members;
    TRY(MFW_StructureAttribute(&r));
    return 0;
}

static int button(const Button *b) {
    BeginStructureRecord begin;
    CgmString name[1], link[3];
    int region_type[1] = {1}; /* rectangle */
    VdcValue corners[4];
    SdrMember member[2];

    begin.identifier = str(b->id);
    begin.type = str("grobject");
    begin.inheritance = 0; /* STLIST */
    TRY(MFW_BeginStructure(&begin));

    name[0] = str(b->label);
    member[0].data_type = 14; /* fixed string */
    member[0].count = 1;
    member[0].category = 0;
    member[0].data = name;
    TRY(attribute("name", 1, member));

    member[0].data_type = 5; /* enumerated: the region's shape */
    member[0].count = 1;
    member[0].data = region_type;
    corners[0].integer = b->x0;
    corners[1].integer = b->y0;
    corners[2].integer = b->x1;
    corners[3].integer = b->y1;
    member[1].data_type = 16; /* VDC */
    member[1].count = 4;
    member[1].category = 0;
    member[1].data = corners;
    TRY(attribute("region", 2, member));

    link[0] = str(b->uri);
    link[1] = str(b->label);
    link[2] = str("_replace");
    member[0].data_type = 14;
    member[0].count = 3;
    member[0].data = link;
    TRY(attribute("linkuri", 1, member));

    TRY(MFW_Term(MFW_EL_BEGAPSBODY));
    /* fill style and edge visibility come from the defaults replacement */
    TRY(colour(MFW_EL_FILLCOLR, b->colour));
    TRY(rect(b->x0, b->y0, b->x1, b->y1));
    /* Its top 36 above the middle: the capitals stand in the middle of the
     * button, where readers honour TOP and in LibreOffice, which draws them
     * a little below the point and a fifth larger. */
    TRY(text((b->x0 + b->x1) / 2, (b->y0 + b->y1) / 2 + 36, 2, 1, b->label));
    TRY(MFW_Term(MFW_EL_ENDAPS));
    return 0;
}

/* The replacement's elements: in binary they are collected and written as
 * one BEGMFDEFAULTS element, in clear text between BEGMFDEFAULTS and
 * ENDMFDEFAULTS. */
static int defaults(void) {
    TRY(MFW_BeginMFDefaults());
    TRY(MFW_InteriorStyle(1));
    TRY(MFW_OffOn(MFW_EL_EDGEVIS, 1));
    TRY(MFW_Integer(MFW_EL_EDGETYPE, 1));
    TRY(MFW_Integer(MFW_EL_LINETYPE, 1));
    TRY(MFW_EndMFDefaults());
    return 0;
}

int draw_hotspot(void) {
    MessageRecord message;
    int i;
    TRY(begin_metafile("hotspots", 4, MFW_EL_VERSION4, "cgmwriter gallery: hotspot application structures"));
    TRY(defaults());
    TRY(begin_picture("hotspots", 1600, 900));
    message.action = 0; /* no action asked of the reader */
    message.text = str("Three hotspots: Manual, Gallery, Source");
    TRY(MFW_Message(&message));

    /* the defaults replacement gave solid fill and visible solid edges; the
     * colours follow the colour table, widths follow the width modes */
    TRY(colour(MFW_EL_EDGECOLR, C_NAVY));
    TRY(width(MFW_EL_EDGEWIDTH, 4));
    TRY(text_style(C_NAVY, 48));
    for (i = 0; i < 3; ++i) TRY(button(&kButtons[i]));

    TRY(text_style(C_BLACK, 30));
    TRY(text(800, 360, 2, 1, "Each button is an application structure (BEGAPS ... ENDAPS)"));
    TRY(text(800, 310, 2, 1, "with name, region and link attributes for a reader to act on."));
    TRY(text_style(C_GREY, 26));
    TRY(text(800, 220, 2, 1, "Solid fill and visible edges: the metafile defaults replacement"));
    TRY(text(800, 175, 2, 1, "Also in the file: a MESSAGE element for the reader's operator"));
    TRY(text_style(C_NAVY, 44));
    TRY(text(800, 760, 2, 1, "Hotspots"));
    TRY(MFW_Term(MFW_EL_ENDPIC));
    TRY(MFW_Term(MFW_EL_ENDMF));
    return 0;
}
