/* An outside program of the reader: reads a small binary metafile from
 * memory and checks it, through the installed cgmreader. */
#include <stdio.h>

#include "cgmreader.h"

int main(void) {
    /* BEGMF "a"; ENDMF */
    static const unsigned char metafile[] = {0x00, 0x22, 0x01, 0x61, 0x00, 0x40};
    MFR_Reader *r = MFR_OpenMemory(metafile, sizeof metafile, NULL);
    MFR_Element e;
    int elements = 0;
    MFR_Summary summary;
    while (MFR_Next(r, &e) == 1) ++elements;
    MFR_Close(r);
    if (elements != 2) return 1;
    if (MFR_CheckMemory(metafile, sizeof metafile, NULL, NULL, NULL, NULL, &summary) != 0) return 1;
    printf("reader %s read %d elements, %d errors\n", MFR_Version(), elements, summary.errors);
    return 0;
}
