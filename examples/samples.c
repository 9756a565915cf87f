/* Writes a sample drawing as a metafile in each encoding and prints where
 * the files are.
 *
 * Usage: cgm_samples [output directory]   (default: the current directory) */
#include <stdio.h>
#include <string.h>

#include "cgmwriter.h"

/* Writes the same drawing twice, once per encoding, with the encoding chosen only when the file is
   created. The library keeps an active metafile, so the drawing calls carry no handle:
   write_sample creates a file, makes it active, runs draw and then closes it. The small builders
   at the top turn C values into the records those calls take by pointer. Both files are written
   between MFW_Initialize and MFW_Terminate, and a failure surfaces as an error code on stderr and
   a nonzero exit status. */
static CgmString str(const char *text) {
    CgmString s;
    s.length = (int)strlen(text);
    s.text = text;
    return s;
}

static VdcPoint pt(int x, int y) {
    VdcPoint p;
    p.x.integer = x;
    p.y.integer = y;
    return p;
}

/* Marks the colour as direct, which has to agree with the colour mode 1 that draw sets before its
   first colour. */
static ColourValue rgb(int r, int g, int b) {
    ColourValue c;
    c.is_direct = 1;
    c.c0 = r;
    c.c1 = g;
    c.c2 = b;
    return c;
}

/* One picture: a frame, a filled polygon, a circle, a polyline, a cell array
 * and a caption, on a 1000 x 1000 integer VDC extent. Returns the first
 * failing call's error code, or 0. */
static int draw(void) {
    CgmString begmf = str("cgmwriter sample");
    CgmString desc = str("sample drawing written by cgm_samples");
    CgmString fonts[1];
    StringListRecord font_list;
    int elements[1];
    ElementListRecord element_list;
    CgmString picture = str("picture 1");
    VdcPoint extent[2], frame[2], triangle[3], wave[9];
    PointListRecord poly;
    CircleRecord circle;
    WidthRecord width;
    ColourValue colour;
    VdcValue height;
    TextRecord caption;
    CellArrayRecord cells;
    /* two rows of three RGB cells, each row filled to a 16-bit boundary */
    static const unsigned char cell_data[] = {
        255, 0, 0,   0, 255, 0,   0, 0, 255,   0,
        255, 255, 0, 0, 255, 255, 255, 0, 255, 0 };
    int i;

    fonts[0] = str("Helvetica");
    font_list.count = 1;
    font_list.strings = fonts;
    elements[0] = MFW_EL_DRAWINGPLUS;
    element_list.count = 1;
    element_list.elements = elements;

/* The last error is read straight after the failing call, before another call can replace it.
   Returning here leaves the metafile open; write_sample closes it. */
#define TRY(call) do { if ((call) != 0) return MFW_GetLastError(); } while (0)
    TRY(MFW_String(MFW_EL_BEGMF, &begmf));
    TRY(MFW_Integer(MFW_EL_MFVERSION, 1));
    TRY(MFW_String(MFW_EL_MFDESC, &desc));
    TRY(MFW_MFElementList(&element_list));
    TRY(MFW_StringList(MFW_EL_FONTLIST, &font_list));
    TRY(MFW_String(MFW_EL_BEGPIC, &picture));
    TRY(MFW_Mode(MFW_EL_COLRMODE, 1));
    TRY(MFW_Mode(MFW_EL_LINEWIDTHMODE, 0));
    extent[0] = pt(0, 0);
    extent[1] = pt(1000, 1000);
    TRY(MFW_Rect(MFW_EL_VDCEXT, extent));
    colour = rgb(255, 255, 255);
    TRY(MFW_Color(MFW_EL_BACKCOLR, &colour));
    TRY(MFW_Term(MFW_EL_BEGPICBODY));

    /* frame */
    colour = rgb(0, 0, 0);
    TRY(MFW_Color(MFW_EL_LINECOLR, &colour));
    width.reserved = 0.0;
    /* Line width mode 0 is absolute, so this is 4 VDC units on the 1000-unit extent, given through
       the integer member like the coordinates. */
    width.width.integer = 4;
    TRY(MFW_Width(MFW_EL_LINEWIDTH, &width));
    TRY(MFW_InteriorStyle(0));
    frame[0] = pt(20, 20);
    frame[1] = pt(980, 980);
    TRY(MFW_Rect(MFW_EL_RECT, frame));

    /* filled triangle */
    TRY(MFW_InteriorStyle(1));
    colour = rgb(30, 120, 220);
    TRY(MFW_Color(MFW_EL_FILLCOLR, &colour));
    triangle[0] = pt(100, 100);
    triangle[1] = pt(450, 100);
    triangle[2] = pt(275, 420);
    poly.count = 3;
    poly.reserved = 0;
    poly.points = triangle;
    TRY(MFW_Poly(MFW_EL_POLYGON, &poly));

    /* circle */
    colour = rgb(230, 60, 40);
    TRY(MFW_Color(MFW_EL_FILLCOLR, &colour));
    circle.centre = pt(720, 260);
    circle.radius.integer = 160;
    TRY(MFW_Circle(&circle));

    /* polyline */
    colour = rgb(20, 150, 60);
    TRY(MFW_Color(MFW_EL_LINECOLR, &colour));
    /* Even points sit low and odd ones high: (100, 520), (200, 650), and so on to (900, 520). */
    for (i = 0; i < 9; ++i) wave[i] = pt(100 + i * 100, (i % 2) ? 650 : 520);
    poly.count = 9;
    poly.points = wave;
    TRY(MFW_Poly(MFW_EL_LINE, &poly));

    /* cell array: 3 x 2 cells of direct colour, rows aligned to 16 bits */
    cells.colour_mode = 1;
    /* p and q are opposite corners and r ends the first row, so rows run left to right from the
       top. The 240 x 160 area gives cells of 80 x 80. */
    cells.p = pt(700, 900);
    cells.q = pt(940, 740);
    cells.r = pt(940, 900);
    cells.nx = 3;
    cells.ny = 2;
    cells.precision = 8;
    cells.representation_mode = 1;
    /* Each row is 3 cells of 3 bytes plus 1 padding byte, 10 in all, so two rows make 20. */
    cells.byte_count = (int)sizeof cell_data;
    cells.data = cell_data;
    cells.row_alignment = 1;
    TRY(MFW_CellArray(&cells));

    /* caption */
    colour = rgb(0, 0, 0);
    TRY(MFW_Color(MFW_EL_TEXTCOLR, &colour));
    height.integer = 60;
    TRY(MFW_CharHeight(&height));
    caption.position = pt(100, 820);
    caption.final_flag = 1;
    caption.text = str("cgmwriter");
    TRY(MFW_Text(&caption));

    TRY(MFW_Term(MFW_EL_ENDPIC));
    TRY(MFW_Term(MFW_EL_ENDMF));
#undef TRY
    return 0;
}

static int write_sample(const char *path, int encoding) {
    int h = MFW_CreateCgmFile(path, encoding);
    int code;
    if (h < 0) {
        fprintf(stderr, "cannot create %s: error %d\n", path, MFW_GetLastError());
        return 1;
    }
    code = MFW_SetActiveHandle(h) == 0 ? draw() : MFW_GetLastError();
    /* Closing happens even after a failed draw, and its error counts only if drawing succeeded, so
       the first failure is the one reported. */
    if (MFW_CloseCgmFile(h) != 0 && code == 0) code = MFW_GetLastError();
    if (code != 0) {
        fprintf(stderr, "cannot write %s: error %d\n", path, code);
        return 1;
    }
    printf("%s\n", path);
    return 0;
}

int main(int argc, char **argv) {
    const char *dir = argc > 1 ? argv[1] : ".";
    char binary[4096], text[4096];
    int failed = 0;
    /* The longer suffix takes 21 characters and a terminator, so the longest accepted name, 4064,
       needs 4086 of the 4096 bytes. */
    if (strlen(dir) > sizeof binary - 32) {
        fprintf(stderr, "directory name too long\n");
        return 2;
    }
    sprintf(binary, "%s/sample-binary.cgm", dir);
    sprintf(text, "%s/sample-cleartext.cgm", dir);
    MFW_Initialize(NULL, NULL);
    /* The |= does not short-circuit, so the clear-text file is attempted even when the binary one
       fails. */
    failed |= write_sample(binary, MFW_ENCODING_BINARY);
    failed |= write_sample(text, MFW_ENCODING_CLEARTEXT);
    MFW_Terminate();
    return failed;
}
