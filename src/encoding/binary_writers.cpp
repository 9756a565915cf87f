// Binary encoding (ISO/IEC 8632-3) of the typed parameter writers.
#include "encoding/writers.h"

namespace mfw {

int32_t IntSize(const FileRecord &file, int32_t kind) { (void)file; (void)kind; return Fail(MFW_ERR_VALUE_KIND), 0; }
int32_t RealSize(const FileRecord &file, int32_t kind) { (void)file; (void)kind; return Fail(MFW_ERR_REAL_FORM), 0; }

namespace binary {
int WriteInt(ElementContext &, int32_t, int32_t) { return Fail(MFW_ERR_VALUE_KIND); }
int WriteReal(ElementContext &, int32_t, double) { return Fail(MFW_ERR_REAL_FORM); }
int WriteString(ElementContext &, CgmString &) { return Fail(MFW_ERR_LAYOUT); }
int WriteCellData(ElementContext &, const uint8_t *, uint32_t) { return Fail(MFW_ERR_LAYOUT); }
}  // namespace binary
}  // namespace mfw
