/* The public header compiles as strict C99. */
#include <stdint.h>
#include "cgmwriter.h"

int header_c99_check(void);
int header_c99_check(void) {
    ColourValue c = {.is_direct = 1, .c0 = 255, .c1 = 0, .c2 = 0};
    PointListRecord r = {.count = 0, .reserved = 0, .points = 0};
    return c.c0 + r.count + (int)sizeof(int32_t) + MFW_EL_ENDMF;
}
