/* Shared helpers of the gallery pictures. Each picture is one whole metafile
 * written into the active metafile; it returns 0, or the MFW_ERR_ code of the
 * first call that failed. */
#ifndef GALLERY_H
#define GALLERY_H

#include "cgmwriter.h"

#define TRY(call) do { if ((call) != 0) return MFW_GetLastError(); } while (0)

/* The colour table every picture loads (indices 0..15), so that no colour is
 * left to a viewer's defaults. Heat map ramps use 16 and up. */
enum {
    C_WHITE, C_BLACK, C_GREY, C_LIGHTGREY, C_BLUE, C_ORANGE, C_GREEN, C_PALEGREEN,
    C_PALEBLUE, C_RED, C_PURPLE, C_YELLOW, C_CREAM, C_NAVY, C_BROWN, C_PINK,
    C_RAMP
};
#define GALLERY_MAX_COLOUR 63

/* The encoding of the metafile being drawn: the few descriptor calls whose
 * arguments differ by encoding read it. */
extern int gallery_encoding;

CgmString str(const char *text);
VdcPoint pt(int x, int y);
VdcPoint ptr(double x, double y);
ColourValue ix(int index);

/* BEGMF, MFVERSION, MFDESC, MFELEMLIST, MAXCOLRINDEX and FONTLIST. */
int begin_metafile(const char *name, int version, int element_set, const char *description);
/* BEGPIC, COLRMODE indexed, absolute line and edge widths, the VDC extent
 * (integer VDCs), a white background, BEGPICBODY and the colour table. */
int begin_picture(const char *name, int width, int height);
/* The colour table of indices 0..15. */
int begin_colours(void);
int load_colour_table(int first, int count, const RgbValue *colours);

int colour(int element, int index);
int width(int element, int vdc_width);
int line(int x0, int y0, int x1, int y1);
/* TEXTALIGN (horizontal 1 left, 2 centre, 3 right; vertical 1 top, 3 half,
 * 5 bottom), then TEXT. The pictures place every string centre/top: the one
 * alignment LibreOffice Impress draws as the standard says (it centres every
 * string and hangs it below its point whatever the alignment, and misplaces
 * vertical half). */
int text(int x, int y, int horizontal, int vertical, const char *s);
int text_style(int index, int height);
/* RECT with the current fill and edge attributes. */
int rect(int x0, int y0, int x1, int y1);
int fill(int style, int fill_index, int edge_visible, int edge_index);

int draw_line_chart(void);
int draw_drawing(void);
int draw_heat_map(void);
int draw_real_vdc(void);
int draw_hotspot(void);

#endif
