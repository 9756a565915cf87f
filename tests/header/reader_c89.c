/* cgmreader.h stays valid C89 and C99 for every caller. */
#include "cgmreader.h"

int reader_header_compiles(void) {
    MFR_Options options = {0, 1, 0, 0.0, 0};
    MFR_Element element;
    MFR_Value value;
    MFR_Fault fault;
    MFR_Summary summary;
    (void)element;
    (void)value;
    (void)fault;
    (void)summary;
    return options.skip_values + MFR_RuleCount();
}
