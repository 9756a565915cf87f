/* A heat map: an indexed cell array of 32 x 18 cells over a colour ramp of
 * 32 table entries, framed, with a colour bar (a second cell array) and its
 * labels. */
#include <stdio.h>

#include "gallery.h"

#define NX 32
#define NY 18
#define LEVELS 32

/* A smooth field with two hills, 0..LEVELS-1, in integers only. */
static int level(int i, int j) {
    long d1 = (long)(i - 9) * (i - 9) + (long)(j - 11) * (j - 11) * 2;
    long d2 = (long)(i - 23) * (i - 23) * 2 + (long)(j - 6) * (j - 6) * 3;
    long v = 1200 / (40 + d1) + 900 / (30 + d2);
    v = v * (LEVELS - 1) / 40;
    return (int)(v > LEVELS - 1 ? LEVELS - 1 : v);
}

/* Dark blue through cyan and yellow to red. */
static RgbValue ramp(int k) {
    RgbValue c;
    int t = k * 255 * 3 / (LEVELS - 1); /* 0..765 */
    if (t < 255) {
        c.red = 20;
        c.green = 30 + t * 190 / 255;
        c.blue = 140 + t * 115 / 255;
    } else if (t < 510) {
        t -= 255;
        c.red = 20 + t * 230 / 255;
        c.green = 220 + t * 20 / 255;
        c.blue = 255 - t * 215 / 255;
    } else {
        t -= 510;
        c.red = 250 - t * 40 / 255;
        c.green = 240 - t * 210 / 255;
        c.blue = 40 - t * 20 / 255;
    }
    return c;
}

int draw_heat_map(void) {
    static unsigned char field[NX * NY];
    static unsigned char bar[2 * LEVELS];
    RgbValue colours[LEVELS];
    CellArrayRecord cells;
    char label[16];
    int i, j;

    for (i = 0; i < LEVELS; ++i) colours[i] = ramp(i);
    /* rows from the top: one byte per cell (8-bit colour indices); an even
     * count per row keeps every row on a 16-bit boundary, as ISO/IEC 8632-3
     * asks */
    for (j = 0; j < NY; ++j)
        for (i = 0; i < NX; ++i) field[j * NX + i] = (unsigned char)(C_RAMP + level(i, NY - 1 - j));
    for (j = 0; j < LEVELS; ++j) bar[2 * j] = bar[2 * j + 1] = (unsigned char)(C_RAMP + j);

    TRY(begin_metafile("heat map", 1, MFW_EL_DRAWINGPLUS, "cgmwriter gallery: a heat map with a colour bar"));
    TRY(begin_picture("heat map", 1600, 900));
    TRY(load_colour_table(C_RAMP, LEVELS, colours));

    /* P is the first cell's corner, Q the opposite corner, R the end of the
     * first row */
    cells.colour_mode = 0;
    cells.p = pt(120, 790);
    cells.q = pt(1240, 160);
    cells.r = pt(1240, 790);
    cells.nx = NX;
    cells.ny = NY;
    cells.precision = 8;
    cells.representation_mode = 1;
    cells.byte_count = (int)sizeof field;
    cells.data = field;
    cells.row_alignment = 1;
    TRY(MFW_CellArray(&cells));
    TRY(fill(4, C_WHITE, 1, C_BLACK)); /* EMPTY interior, visible edge: a frame */
    TRY(MFW_Integer(MFW_EL_EDGETYPE, 1));
    TRY(width(MFW_EL_EDGEWIDTH, 3));
    TRY(rect(120, 160, 1240, 790));

    /* colour bar: two cells wide, one row per level, from the bottom up */
    cells.p = pt(1320, 160);
    cells.q = pt(1380, 790);
    cells.r = pt(1380, 160);
    cells.nx = 2;
    cells.ny = LEVELS;
    cells.byte_count = (int)sizeof bar;
    cells.data = bar;
    TRY(MFW_CellArray(&cells));
    TRY(rect(1320, 160, 1380, 790));

    TRY(text_style(C_BLACK, 28));
    TRY(colour(MFW_EL_LINECOLR, C_BLACK));
    TRY(MFW_Integer(MFW_EL_LINETYPE, 1));
    TRY(width(MFW_EL_LINEWIDTH, 2));
    for (i = 0; i <= 4; ++i) {
        int y = 160 + i * (790 - 160) / 4;
        TRY(line(1380, y, 1400, y));
        sprintf(label, "%d%%", i * 25);
        TRY(text(1460, y + 14, 2, 1, label));
    }
    for (i = 0; i <= 4; ++i) {
        sprintf(label, "%d", i * 8);
        TRY(text(120 + i * 280, 145, 2, 1, label));
    }
    TRY(text(680, 95, 2, 1, "distance (km)"));
    TRY(text(1350, 862, 2, 1, "density"));
    TRY(text_style(C_NAVY, 44));
    TRY(text(680, 880, 2, 1, "Two hills, 32 x 18 cells"));
    TRY(MFW_Term(MFW_EL_ENDPIC));
    TRY(MFW_Term(MFW_EL_ENDMF));
    return 0;
}
