/* A technical drawing: a hatched plate with a hole (a polygon set), bolt
 * holes (circles), a slot (an ellipse), centre and dimension lines, the six
 * hatch styles, open and closed arcs and elliptical arcs, and a title block.
 * Every filled shape shows its edge. */
#include <stdio.h>

#include "gallery.h"

/* An edge_out of 1 draws the edge to the next vertex; 3 draws it back to the first vertex of the
   contour and so ends the contour. The result is always 0, so callers ignore it. */
static int vertex(PolySetVertex *v, int x, int y, int edge_out) {
    v->point = pt(x, y);
    v->edge_out = edge_out;
    return 0;
}

static int plate(void) {
    /* outer outline with chamfered corners, then a hexagonal hole */
    static const int outer[8][2] = {{160, 150}, {740, 150}, {800, 210}, {800, 690},
                                    {740, 750}, {160, 750}, {100, 690}, {100, 210}};
    static const int hole[6][2] = {{390, 350}, {510, 350}, {570, 450}, {510, 550}, {390, 550}, {330, 450}};
    PolySetVertex v[14];
    PolySetRecord set;
    int i;
    /* The hole follows the outline in the same array, from index 8. The 3 on v[7] closes the
       outline from (100, 210) back to (160, 150); with a 1 there it would run on into the hole. */
    for (i = 0; i < 8; ++i) vertex(&v[i], outer[i][0], outer[i][1], i == 7 ? 3 : 1);
    for (i = 0; i < 6; ++i) vertex(&v[8 + i], hole[i][0], hole[i][1], i == 5 ? 3 : 1);
    set.count = 14;
    set.reserved = 0;
    set.vertices = v;
    TRY(MFW_InteriorStyle(3));
    TRY(MFW_Integer(MFW_EL_HATCHINDEX, 4));
    TRY(colour(MFW_EL_FILLCOLR, C_GREY));
    TRY(MFW_OffOn(MFW_EL_EDGEVIS, 1));
    TRY(colour(MFW_EL_EDGECOLR, C_BLACK));
    TRY(MFW_PolySet(MFW_EL_POLYGONSET, &set));
    return 0;
}

static int holes(void) {
    static const int centres[4][2] = {{200, 250}, {700, 250}, {200, 650}, {700, 650}};
    CircleRecord c;
    VdcPoint slot[3];
    int i;
    /* These white discs only cover the hatching, unlike the hexagon, which is part of the polygon
       set, so plate() must be drawn first. */
    TRY(fill(1, C_WHITE, 1, C_BLACK));
    for (i = 0; i < 4; ++i) {
        c.centre = pt(centres[i][0], centres[i][1]);
        c.radius.integer = 40;
        TRY(MFW_Circle(&c));
    }
    /* a slot: centre, then the ends of the two conjugate diameters */
    TRY(fill(1, C_PALEBLUE, 1, C_BLACK));
    /* Half-diameters of 130 and 40 make the slot span x 320..580 and y 620..700, clear of the
       hexagon, whose top is at 550. */
    slot[0] = pt(450, 660);
    slot[1] = pt(580, 660);
    slot[2] = pt(450, 700);
    TRY(MFW_Ellipse(slot));
    return 0;
}

/* The tip is at (x, y) and the base dx away, so the sign of dx sets the direction: arrow(100, 100,
   40) has its base at x = 140 and points left. Colours come from the last fill(). */
static int arrow(int x, int y, int dx) {
    VdcPoint p[3];
    PointListRecord r;
    p[0] = pt(x, y);
    p[1] = pt(x + dx, y + 12);
    p[2] = pt(x + dx, y - 12);
    r.count = 3;
    r.reserved = 0;
    r.points = p;
    TRY(MFW_Poly(MFW_EL_POLYGON, &r));
    return 0;
}

static int construction_lines(void) {
    TRY(colour(MFW_EL_LINECOLR, C_RED));
    TRY(MFW_Integer(MFW_EL_LINETYPE, 4)); /* dash-dot: centre lines */
    TRY(width(MFW_EL_LINEWIDTH, 2));
    /* The centre lines cross at (450, 450), the middle of the plate, and run 30 units past its
       outline at each end. */
    TRY(line(450, 120, 450, 780));
    TRY(line(70, 450, 830, 450));
    /* dimension line with arrowheads, and its figure */
    TRY(colour(MFW_EL_LINECOLR, C_NAVY));
    /* The line type stays set until changed; without this the dimension lines would be dash-dot
       too. */
    TRY(MFW_Integer(MFW_EL_LINETYPE, 1));
    TRY(line(100, 100, 800, 100));
    TRY(line(100, 90, 100, 140));
    TRY(line(800, 90, 800, 140));
    TRY(fill(1, C_NAVY, 1, C_NAVY));
    TRY(arrow(100, 100, 40));
    TRY(arrow(800, 100, -40));
    TRY(text_style(C_NAVY, 28));
    TRY(text(450, 90, 2, 1, "700"));
    return 0;
}

static int hatches(void) {
    char label[8];
    int i;
    TRY(text_style(C_BLACK, 28));
    TRY(text(1225, 822, 2, 1, "hatch styles 1 to 6"));
    TRY(MFW_InteriorStyle(3));
    TRY(colour(MFW_EL_FILLCOLR, C_BLUE));
    for (i = 0; i < 6; ++i) {
        int x = 920 + i * 105;
        TRY(MFW_Integer(MFW_EL_HATCHINDEX, i + 1));
        TRY(rect(x, 650, x + 90, 750));
        sprintf(label, "%d", i + 1);
        TRY(text(x + 45, 640, 2, 1, label));
    }
    return 0;
}

/* The upper row holds open arcs, which take the line attributes; the lower row holds closed arcs,
   which take the fill and edge attributes. */
static int arcs(void) {
    VdcPoint three[3], ellipse[5];
    ArcCenterRecord ctr;
    ArcCenterCloseRecord closed3;
    ArcCenterCloseRecord closed_ctr;
    EllipticalArcCloseRecord epie;

    TRY(colour(MFW_EL_LINECOLR, C_PURPLE));
    TRY(MFW_Integer(MFW_EL_LINETYPE, 1));
    TRY(width(MFW_EL_LINEWIDTH, 4));
    three[0] = pt(930, 460);
    three[1] = pt(1010, 540);
    three[2] = pt(1090, 460);
    TRY(MFW_Arc3Pt(three));
    ctr.centre = pt(1225, 460);
    /* The vectors give directions, not end points: the arc runs counterclockwise from 0 to 135
       degrees at the radius below. */
    ctr.start_vector = pt(1, 0);
    ctr.end_vector = pt(-1, 1);
    ctr.radius.integer = 80;
    TRY(MFW_ArcCenter(&ctr));
    ellipse[0] = pt(1440, 480);
    ellipse[1] = pt(1540, 480);
    ellipse[2] = pt(1440, 530);
    ellipse[3] = pt(1, 0);
    ellipse[4] = pt(-1, 0);
    TRY(MFW_EllipticalArc(ellipse));

    TRY(fill(1, C_ORANGE, 1, C_BLACK));
    /* A chord by centre: LibreOffice 7.4 misplaces a closed 3-point arc. */
    closed3.centre = pt(1010, 250);
    /* The arc runs from 45 to 135 degrees. Close type 1 joins its ends with a chord; the 0 used
       further down joins them to the centre as a pie slice. */
    closed3.start_vector = pt(1, 1);
    closed3.end_vector = pt(-1, 1);
    closed3.radius.integer = 110;
    closed3.close_type = 1;
    TRY(MFW_ArcCenterClose(&closed3));
    TRY(fill(1, C_GREEN, 1, C_BLACK));
    closed_ctr.centre = pt(1225, 280);
    closed_ctr.start_vector = pt(1, 0);
    closed_ctr.end_vector = pt(-1, 1);
    closed_ctr.radius.integer = 80;
    closed_ctr.close_type = 0;
    TRY(MFW_ArcCenterClose(&closed_ctr));
    TRY(fill(1, C_YELLOW, 1, C_BLACK));
    epie.centre = pt(1440, 280);
    epie.first_cdp = pt(1540, 280);
    epie.second_cdp = pt(1440, 330);
    epie.start_vector = pt(1, 0);
    epie.end_vector = pt(0, 1);
    epie.close_type = 0;
    TRY(MFW_EllipticalArcClose(&epie));

    TRY(text_style(C_BLACK, 22));
    TRY(text(1010, 440, 2, 1, "3-point arc"));
    TRY(text(1225, 440, 2, 1, "centre arc"));
    TRY(text(1440, 440, 2, 1, "elliptical arc"));
    TRY(text(1010, 260, 2, 1, "centre chord"));
    TRY(text(1225, 260, 2, 1, "centre pie"));
    TRY(text(1440, 260, 2, 1, "elliptical pie"));
    return 0;
}

static int title_block(void) {
    TRY(fill(1, C_CREAM, 1, C_BLACK));
    TRY(width(MFW_EL_EDGEWIDTH, 3));
    TRY(rect(920, 50, 1540, 200));
    TRY(colour(MFW_EL_LINECOLR, C_BLACK));
    TRY(width(MFW_EL_LINEWIDTH, 2));
    TRY(line(920, 118, 1540, 118));
    TRY(text_style(C_BLACK, 32));
    TRY(text(1230, 190, 2, 1, "Flange plate, scale 1:2"));
    TRY(text_style(C_GREY, 26));
    TRY(text(1230, 108, 2, 1, "cgmwriter gallery, drawing 2"));
    return 0;
}

/* Later parts paint over earlier ones and inherit their attributes, so the order of the calls
   matters. When a call fails, TRY returns before the end elements are written, and closing the
   file is left to the caller. */
int draw_drawing(void) {
    TRY(begin_metafile("technical drawing", 1, MFW_EL_DRAWINGPLUS, "cgmwriter gallery: a technical drawing"));
    TRY(begin_picture("technical drawing", 1600, 900));
    TRY(MFW_Integer(MFW_EL_EDGETYPE, 1));
    TRY(width(MFW_EL_EDGEWIDTH, 3));
    TRY(plate());
    TRY(holes());
    TRY(construction_lines());
    TRY(width(MFW_EL_EDGEWIDTH, 2));
    TRY(hatches());
    TRY(arcs());
    TRY(title_block());
    TRY(text_style(C_NAVY, 40));
    TRY(text(450, 880, 2, 1, "Plate with a hole"));
    TRY(MFW_Term(MFW_EL_ENDPIC));
    TRY(MFW_Term(MFW_EL_ENDMF));
    return 0;
}
