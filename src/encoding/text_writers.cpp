// Clear-text encoding (ISO/IEC 8632-4) of the typed parameter writers.
#include "encoding/writers.h"

namespace mfw::text {
int WriteInt(ElementContext &, int32_t) { return Fail(MFW_ERR_FORMAT_INTEGER); }
int WriteReal(ElementContext &, int32_t, double) { return Fail(MFW_ERR_FORMAT_REAL); }
int WriteEnum(ElementContext &, const EnumList &, int32_t) { return Fail(MFW_ERR_FORMAT_INTEGER); }
int WriteString(ElementContext &, const CgmString &) { return Fail(MFW_ERR_FORMAT_INTEGER); }
int WriteCellData(ElementContext &, const uint8_t *, uint32_t, int32_t, int32_t, int32_t) { return Fail(MFW_ERR_CELL_PRECISION); }
int WriteKeyword(ElementContext &, const char *, int32_t) { return Fail(MFW_ERR_FORMAT_INTEGER); }
}  // namespace mfw::text
