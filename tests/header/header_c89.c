/* The public header compiles as strict C89. */
#include "cgmwriter.h"

int header_c89_check(void);
int header_c89_check(void) {
    VdcPoint p;
    CgmString s;
    p.x.integer = 1;
    p.y.real = 2.0;
    s.length = 0;
    s.text = "";
    return (int)sizeof(VdcValue) + p.x.integer + s.length + MFW_EL_CIRCLE + MFW_ERR_RANGE;
}
