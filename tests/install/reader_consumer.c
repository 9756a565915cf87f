/* An outside program of the reader: reads a small binary metafile from
 * memory, checks it and draws it as SVG, through the installed cgmreader. */
#include <stdio.h>
#include <string.h>

#include "cgmreader.h"

static char svg[4096];
static size_t svg_length;

static int MFR_CALL keep(const char *bytes, size_t n, void *user) {
    (void)user;
    if (svg_length + n >= sizeof svg) return 0;
    memcpy(svg + svg_length, bytes, n);
    svg_length += n;
    return 1;
}

int main(void) {
    /* BEGMF "a"; ENDMF */
    static const unsigned char metafile[] = {0x00, 0x22, 0x01, 0x61, 0x00, 0x40};
    /* BEGMF "a"; BEGPIC "p"; BEGPICBODY; ENDPIC; ENDMF */
    static const unsigned char picture[] = {0x00, 0x22, 0x01, 0x61, 0x00, 0x62, 0x01, 0x70,
                                            0x00, 0x80, 0x00, 0xA0, 0x00, 0x40};
    MFR_Reader *r = MFR_OpenMemory(metafile, sizeof metafile, NULL);
    MFR_Element e;
    int elements = 0;
    MFR_Summary summary;
    while (MFR_Next(r, &e) == 1) ++elements;
    MFR_Close(r);
    if (elements != 2) return 1;
    if (MFR_CheckMemory(metafile, sizeof metafile, NULL, NULL, NULL, NULL, &summary) != 0) return 1;
    r = MFR_OpenMemory(picture, sizeof picture, NULL);
    if (MFR_RenderSvg(r, NULL, keep, NULL, NULL) != MFR_SVG_OK || strncmp(svg, "<?xml", 5) != 0) return 1;
    MFR_Close(r);
    printf("reader %s read %d elements, %d errors; drew %lu bytes of SVG\n", MFR_Version(), elements, summary.errors,
           (unsigned long)svg_length);
    return 0;
}
