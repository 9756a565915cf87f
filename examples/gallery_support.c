/*
 * Wraps the writer's record-based calls in short functions that take plain numbers and strings. A
 * picture calls begin_metafile(), then begin_picture(), which also loads the shared colours, and
 * then draws; it writes the end elements itself. Attributes set by colour(), width(), text_style()
 * and fill() stay in force for the shapes that follow. Each function that writes returns 0 or the
 * writer's last error, so failures pass up through TRY.
 */
#include <string.h>

#include "gallery.h"

/* Borrows the text without copying it, so the string must outlive the use of the result. */
CgmString str(const char *text) {
    CgmString s;
    s.length = (int)strlen(text);
    s.text = text;
    return s;
}

VdcPoint pt(int x, int y) {
    VdcPoint p;
    p.x.integer = x;
    p.y.integer = y;
    return p;
}

VdcPoint ptr(double x, double y) {
    VdcPoint p;
    p.x.real = x;
    p.y.real = y;
    return p;
}

ColourValue ix(int index) {
    ColourValue c;
    c.is_direct = 0;
    c.c0 = index;
    c.c1 = c.c2 = 0;
    return c;
}

/* The rows follow the order of the C_ constants, since a constant is used directly as the table
   index. */
static const RgbValue kPalette[C_RAMP] = {
    {255, 255, 255}, {0, 0, 0},       {110, 110, 110}, {215, 215, 215},
    {31, 100, 200},  {235, 120, 20},  {30, 150, 70},   {190, 230, 195},
    {205, 225, 250}, {210, 40, 40},   {120, 60, 170},  {245, 200, 40},
    {252, 248, 230}, {20, 35, 90},    {140, 90, 40},   {240, 170, 190}};

int begin_metafile(const char *name, int version, int element_set, const char *description) {
    CgmString begmf = str(name), desc = str(description), font = str("Helvetica");
    StringListRecord fonts;
    int set[1];
    ElementListRecord elements;
    fonts.count = 1;
    fonts.strings = &font;
    set[0] = element_set;
    elements.count = 1;
    elements.elements = set;
    TRY(MFW_String(MFW_EL_BEGMF, &begmf));
    TRY(MFW_Integer(MFW_EL_MFVERSION, version));
    TRY(MFW_String(MFW_EL_MFDESC, &desc));
    TRY(MFW_MFElementList(&elements));
    /* The limit must cover the highest index loaded: the heat map's 32 ramp colours from 16 end at
       47, below 63. */
    TRY(MFW_Integer(MFW_EL_MAXCOLRINDEX, GALLERY_MAX_COLOUR));
    TRY(MFW_StringList(MFW_EL_FONTLIST, &fonts));
    return 0;
}

int load_colour_table(int first, int count, const RgbValue *colours) {
    ColorTableRecord table;
    table.start_index = first;
    table.count = count;
    table.colours = colours;
    TRY(MFW_ColorTable(&table));
    return 0;
}

int begin_picture(const char *name, int w, int h) {
    CgmString picture = str(name);
    VdcPoint extent[2];
    ColourValue white;
    TRY(MFW_String(MFW_EL_BEGPIC, &picture));
    TRY(MFW_Mode(MFW_EL_COLRMODE, 0));
    TRY(MFW_Mode(MFW_EL_LINEWIDTHMODE, 0));
    TRY(MFW_Mode(MFW_EL_EDGEWIDTHMODE, 0));
    TRY(MFW_Mode(MFW_EL_MARKERSIZEMODE, 0));
    extent[0] = pt(0, 0);
    extent[1] = pt(w, h);
    TRY(MFW_Rect(MFW_EL_VDCEXT, extent));
    /* The background colour is given as direct RGB even though the picture uses indexed colour, so
       it does not depend on the colour table, which is loaded only after BEGPICBODY. */
    white.is_direct = 1;
    white.c0 = white.c1 = white.c2 = 255;
    TRY(MFW_Color(MFW_EL_BACKCOLR, &white));
    TRY(MFW_Term(MFW_EL_BEGPICBODY));
    TRY(begin_colours());
    return 0;
}

int begin_colours(void) {
    TRY(load_colour_table(0, C_RAMP, kPalette));
    return 0;
}

int colour(int element, int index) {
    ColourValue c = ix(index);
    TRY(MFW_Color(element, &c));
    return 0;
}

/* The value is in VDC units because begin_picture() sets the line and edge width modes to
   absolute. */
int width(int element, int vdc_width) {
    WidthRecord w;
    w.reserved = 0.0;
    w.width.integer = vdc_width;
    TRY(MFW_Width(element, &w));
    return 0;
}

int line(int x0, int y0, int x1, int y1) {
    VdcPoint p[2];
    PointListRecord r;
    p[0] = pt(x0, y0);
    p[1] = pt(x1, y1);
    r.count = 2;
    r.reserved = 0;
    r.points = p;
    TRY(MFW_Poly(MFW_EL_LINE, &r));
    return 0;
}

int text(int x, int y, int horizontal, int vertical, const char *s) {
    TextAlignRecord align;
    TextRecord t;
    align.horizontal = horizontal;
    align.vertical = vertical;
    align.continuous_horizontal = align.continuous_vertical = 0.0;
    TRY(MFW_TextAlign(&align));
    t.position = pt(x, y);
    /* Marks the string as complete, with no appended text to follow. */
    t.final_flag = 1;
    t.text = str(s);
    TRY(MFW_Text(&t));
    return 0;
}

int text_style(int index, int height) {
    VdcValue h;
    h.integer = height;
    TRY(colour(MFW_EL_TEXTCOLR, index));
    TRY(MFW_CharHeight(&h));
    return 0;
}

int rect(int x0, int y0, int x1, int y1) {
    VdcPoint c[2];
    c[0] = pt(x0, y0);
    c[1] = pt(x1, y1);
    TRY(MFW_Rect(MFW_EL_RECT, c));
    return 0;
}

/* Sets the edge as well as the interior, so a later shape that needs another edge must change it. */
int fill(int style, int fill_index, int edge_visible, int edge_index) {
    TRY(MFW_InteriorStyle(style));
    TRY(colour(MFW_EL_FILLCOLR, fill_index));
    TRY(MFW_OffOn(MFW_EL_EDGEVIS, edge_visible));
    TRY(colour(MFW_EL_EDGECOLR, edge_index));
    return 0;
}
