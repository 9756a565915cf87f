// The public header compiles as C++ and its functions link from the shared
// library with C names.
#include "cgmwriter.h"

#include <cstdio>

static_assert(sizeof(VdcValue) == 8, "VdcValue is an 8-byte cell");
static_assert(sizeof(VdcPoint) == 16, "VdcPoint is two cells");
static_assert(sizeof(ColourValue) == 16, "ColourValue is four 32-bit integers");

int main() {
    if (MFW_Initialize(nullptr, nullptr) != 0) return 1;
    char version[4] = {};
    if (MFW_GetVersion(version) != 0 || version[0] != '6') return 2;
    FILE *f = std::tmpfile();
    int h = MFW_CreateRemoteCgmFile(f, MFW_ENCODING_BINARY);
    if (h != 0 || MFW_SetActiveHandle(h) != 0) return 3;
    if (MFW_Term(MFW_EL_ENDMF) != 0) return 4;
    if (MFW_CloseCgmFile(h) != 0) return 5;
    if (std::ftell(f) != 2) return 6;
    std::fclose(f);
    return MFW_Terminate();
}
