/* A line chart: axes with tick marks and labels, grid lines, three data
 * series as polylines of different colours, line types and widths with
 * markers, a filled area under one of them, and a legend box. */
#include <stdio.h>

#include "gallery.h"

#define X0 170
#define Y0 150
#define XSTEP 130 /* VDC units per step of x */
#define YUNIT 6   /* VDC units per unit of y: 0..100 spans 600 */

static const int kSeries[3][11] = {
    {20, 34, 30, 49, 45, 61, 57, 70, 66, 79, 88},
    {62, 56, 63, 48, 53, 41, 45, 35, 38, 30, 24},
    {8, 15, 13, 22, 20, 27, 25, 33, 38, 43, 47}};
/* colour, line type (1 solid, 2 dash, 4 dash-dot), width, marker type
 * (4 circle, 2 plus, 5 cross) */
static const int kStyle[3][4] = {{C_BLUE, 1, 6, 4}, {C_ORANGE, 2, 4, 2}, {C_GREEN, 4, 4, 5}};
static const char *const kNames[3] = {"rising: series A", "falling: series B", "slow: series C"};

static int style_series(int s) {
    TRY(colour(MFW_EL_LINECOLR, kStyle[s][0]));
    TRY(MFW_Integer(MFW_EL_LINETYPE, kStyle[s][1]));
    TRY(width(MFW_EL_LINEWIDTH, kStyle[s][2]));
    TRY(colour(MFW_EL_MARKERCOLR, kStyle[s][0]));
    TRY(MFW_Integer(MFW_EL_MARKERTYPE, kStyle[s][3]));
    TRY(width(MFW_EL_MARKERSIZE, 22));
    return 0;
}

int draw_line_chart(void) {
    VdcPoint points[13];
    PointListRecord poly;
    char label[16];
    int i, s;

    TRY(begin_metafile("line chart", 1, MFW_EL_DRAWINGPLUS, "cgmwriter gallery: a line chart of three series"));
    TRY(begin_picture("line chart", 1600, 900));

    /* area under series C, drawn first so that lines and grid stay on top */
    for (i = 0; i <= 10; ++i) points[i] = pt(X0 + i * XSTEP, Y0 + kSeries[2][i] * YUNIT);
    points[11] = pt(X0 + 10 * XSTEP, Y0);
    points[12] = pt(X0, Y0);
    poly.count = 13;
    poly.reserved = 0;
    poly.points = points;
    TRY(fill(1, C_PALEGREEN, 0, C_PALEGREEN));
    TRY(MFW_Poly(MFW_EL_POLYGON, &poly));

    /* grid lines, tick marks and labels */
    TRY(text_style(C_BLACK, 28));
    TRY(colour(MFW_EL_LINECOLR, C_LIGHTGREY));
    TRY(MFW_Integer(MFW_EL_LINETYPE, 1));
    TRY(width(MFW_EL_LINEWIDTH, 2));
    for (i = 1; i <= 5; ++i) TRY(line(X0, Y0 + i * 20 * YUNIT, X0 + 10 * XSTEP, Y0 + i * 20 * YUNIT));
    TRY(colour(MFW_EL_LINECOLR, C_BLACK));
    TRY(width(MFW_EL_LINEWIDTH, 3));
    for (i = 0; i <= 10; ++i) {
        TRY(line(X0 + i * XSTEP, Y0, X0 + i * XSTEP, Y0 - 16));
        sprintf(label, "%d", i);
        TRY(text(X0 + i * XSTEP, Y0 - 24, 2, 1, label));
    }
    for (i = 0; i <= 5; ++i) {
        TRY(line(X0, Y0 + i * 20 * YUNIT, X0 - 16, Y0 + i * 20 * YUNIT));
        sprintf(label, "%d", i * 20);
        TRY(text(X0 - 50, Y0 + i * 20 * YUNIT + 14, 2, 1, label));
    }
    /* the axes */
    TRY(line(X0, Y0, X0 + 10 * XSTEP + 30, Y0));
    TRY(line(X0, Y0, X0, Y0 + 100 * YUNIT + 30));
    TRY(text(X0 + 5 * XSTEP, 72, 2, 1, "time (s)"));
    TRY(text(X0, Y0 + 100 * YUNIT + 80, 2, 1, "value"));

    /* the three series, with a marker at each data point */
    for (s = 0; s < 3; ++s) {
        for (i = 0; i <= 10; ++i) points[i] = pt(X0 + i * XSTEP, Y0 + kSeries[s][i] * YUNIT);
        poly.count = 11;
        TRY(style_series(s));
        TRY(MFW_Poly(MFW_EL_LINE, &poly));
        TRY(MFW_Poly(MFW_EL_MARKER, &poly));
    }

    /* legend box in the free upper left corner */
    TRY(fill(1, C_WHITE, 1, C_BLACK));
    TRY(MFW_Integer(MFW_EL_EDGETYPE, 1));
    TRY(width(MFW_EL_EDGEWIDTH, 2));
    TRY(rect(X0 + 30, 580, X0 + 470, 770));
    for (s = 0; s < 3; ++s) {
        int y = 735 - s * 60;
        TRY(style_series(s));
        TRY(line(X0 + 50, y, X0 + 150, y));
        points[0] = pt(X0 + 100, y);
        poly.count = 1;
        TRY(MFW_Poly(MFW_EL_MARKER, &poly));
        TRY(text_style(C_BLACK, 28));
        TRY(text(X0 + 315, y + 14, 2, 1, kNames[s]));
    }

    TRY(text_style(C_NAVY, 44));
    TRY(text(800, 880, 2, 1, "Three series, one chart"));
    TRY(MFW_Term(MFW_EL_ENDPIC));
    TRY(MFW_Term(MFW_EL_ENDMF));
    return 0;
}
