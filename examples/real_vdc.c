/* Real VDCs in IEEE double precision: a damped wave, its envelope and a
 * marked peak whose coordinates are printed to eight decimals, in a VDC
 * extent of -8..8 by -4.5..4.5. */
#include <math.h>
#include <stdio.h>

#include "gallery.h"

#define SAMPLES 641

static double wave(double x) { return 3.5 * sin(2.0 * x) * exp(-fabs(x) / 4.0); }
static double envelope(double x) { return 3.5 * exp(-fabs(x) / 4.0); }

static int real_line(double x0, double y0, double x1, double y1) {
    VdcPoint p[2];
    PointListRecord r;
    p[0] = ptr(x0, y0);
    p[1] = ptr(x1, y1);
    r.count = 2;
    r.reserved = 0;
    r.points = p;
    TRY(MFW_Poly(MFW_EL_LINE, &r));
    return 0;
}

static int real_width(int element, double w) {
    WidthRecord r;
    r.reserved = 0.0;
    r.width.real = w;
    TRY(MFW_Width(element, &r));
    return 0;
}

static int real_text(double x, double y, const char *s) {
    TextAlignRecord align;
    TextRecord t;
    align.horizontal = 2; /* centre, top: see gallery.h */
    align.vertical = 1;
    align.continuous_horizontal = align.continuous_vertical = 0.0;
    TRY(MFW_TextAlign(&align));
    t.position = ptr(x, y);
    t.final_flag = 1;
    t.text = str(s);
    TRY(MFW_Text(&t));
    return 0;
}

static int text_height(double h) {
    VdcValue v;
    v.real = h;
    TRY(MFW_CharHeight(&v));
    return 0;
}

int draw_real_vdc(void) {
    static VdcPoint curve[SAMPLES];
    PointListRecord poly;
    CgmString picture = str("real VDC");
    VdcPoint extent[2];
    ColourValue white;
    CircleRecord peak;
    char label[64];
    int i, sign;
    double peak_x = 0.0, peak_y = -1.0;

    TRY(begin_metafile("real VDC", 1, MFW_EL_DRAWINGPLUS, "cgmwriter gallery: real VDCs, IEEE double precision"));
    TRY(MFW_VdcType(1));
    /* every VDC an IEEE 754 double (binary: floating point, 12-bit exponent,
     * 52-bit fraction; clear text states the range and writes 15 digits
     * after the point), the VDC extent included: so it is set in the
     * metafile defaults replacement, ahead of the first picture */
    TRY(MFW_BeginMFDefaults());
    if (gallery_encoding == MFW_ENCODING_BINARY)
        TRY(MFW_RealPrecision(MFW_EL_VDCREALPREC, 0, 12, 52));
    else
        TRY(MFW_RealPrecision(MFW_EL_VDCREALPREC, -8.0, 8.0, 15));
    TRY(MFW_EndMFDefaults());
    TRY(MFW_String(MFW_EL_BEGPIC, &picture));
    TRY(MFW_Mode(MFW_EL_COLRMODE, 0));
    TRY(MFW_Mode(MFW_EL_LINEWIDTHMODE, 0));
    TRY(MFW_Mode(MFW_EL_EDGEWIDTHMODE, 0));
    extent[0] = ptr(-8.0, -4.5);
    extent[1] = ptr(8.0, 4.5);
    TRY(MFW_Rect(MFW_EL_VDCEXT, extent));
    white.is_direct = 1;
    white.c0 = white.c1 = white.c2 = 255;
    TRY(MFW_Color(MFW_EL_BACKCOLR, &white));
    TRY(MFW_Term(MFW_EL_BEGPICBODY));
    TRY(begin_colours());

    /* axes and tick marks */
    TRY(colour(MFW_EL_LINECOLR, C_GREY));
    TRY(MFW_Integer(MFW_EL_LINETYPE, 1));
    TRY(real_width(MFW_EL_LINEWIDTH, 0.02));
    TRY(real_line(-7.5, 0.0, 7.5, 0.0));
    TRY(real_line(0.0, -3.9, 0.0, 3.9));
    TRY(colour(MFW_EL_TEXTCOLR, C_BLACK));
    TRY(text_height(0.26));
    for (i = -6; i <= 6; i += 2) {
        TRY(real_line(i, -0.1, i, 0.1));
        if (i == 0) continue;
        sprintf(label, "%d", i);
        TRY(real_text(i, -0.2, label));
    }

    /* the envelope, dashed, above and below */
    TRY(colour(MFW_EL_LINECOLR, C_ORANGE));
    TRY(MFW_Integer(MFW_EL_LINETYPE, 2));
    TRY(real_width(MFW_EL_LINEWIDTH, 0.03));
    poly.count = SAMPLES;
    poly.reserved = 0;
    poly.points = curve;
    for (sign = 1; sign >= -1; sign -= 2) {
        for (i = 0; i < SAMPLES; ++i) {
            double x = -7.5 + 15.0 * i / (SAMPLES - 1);
            curve[i] = ptr(x, sign * envelope(x));
        }
        TRY(MFW_Poly(MFW_EL_LINE, &poly));
    }

    /* the wave */
    TRY(colour(MFW_EL_LINECOLR, C_BLUE));
    TRY(MFW_Integer(MFW_EL_LINETYPE, 1));
    TRY(real_width(MFW_EL_LINEWIDTH, 0.05));
    for (i = 0; i < SAMPLES; ++i) {
        double x = -7.5 + 15.0 * i / (SAMPLES - 1);
        curve[i] = ptr(x, wave(x));
        if (x > 0 && curve[i].y.real > peak_y) {
            peak_x = x;
            peak_y = curve[i].y.real;
        }
    }
    TRY(MFW_Poly(MFW_EL_LINE, &poly));

    /* the highest sample right of 0, ringed, with its exact coordinates */
    TRY(fill(4, C_WHITE, 1, C_RED)); /* EMPTY interior, red edge */
    TRY(MFW_Integer(MFW_EL_EDGETYPE, 1));
    TRY(real_width(MFW_EL_EDGEWIDTH, 0.03));
    peak.centre = ptr(peak_x, peak_y);
    peak.radius.real = 0.15;
    TRY(MFW_Circle(&peak));
    sprintf(label, "(%.8f, %.8f)", peak_x, peak_y);
    TRY(colour(MFW_EL_TEXTCOLR, C_RED));
    TRY(real_text(peak_x + 2.9, peak_y + 0.5, label));

    TRY(colour(MFW_EL_TEXTCOLR, C_NAVY));
    TRY(text_height(0.4));
    TRY(real_text(0.0, 4.4, "y = 3.5 sin(2x) exp(-|x|/4), 641 doubles"));
    TRY(MFW_Term(MFW_EL_ENDPIC));
    TRY(MFW_Term(MFW_EL_ENDMF));
    return 0;
}
