// Elements without parameters.
#include "elements/element_common.h"

using namespace mfw;

// Beside the element table, which is shared with the reader and knows
// nothing of the writer's last-error code.
int mfw::CheckElementIndex(int32_t element) { return BadElementIndex(element) ? Fail(MFW_ERR_RANGE) : 0; }

extern "C" MFW_API int MFW_CALL MFW_Term(int element) {
    FileRecord *file = ActiveRecordForElement(element);
    if (!file) return 1;
    if (WriteEmptyElement(*file, element)) return 1;
    // ENDMF hands the whole metafile to the stream before the caller closes
    // it; a failed flush keeps the bytes buffered and is reported.
    if (element == MFW_EL_ENDMF) return FlushBuffer(*file);
    return 0;
}
