/* An outside program: links the installed library and writes one metafile
 * to a temporary stream (removed at exit). Exits 0 when the library is the
 * version its header announces and the metafile came out whole. */
#include <stdio.h>
#include <string.h>

#include <cgmwriter.h>

int main(void) {
    char version[4];
    CgmString name = { 8, "consumer" };
    FILE *out = tmpfile();
    long size;
    int h;
    if (!out || MFW_GetVersion(version) != 0) return 1;
    if (version[0] - '0' != CGMW_VERSION_MAJOR) return 2;
    MFW_Initialize(NULL, NULL);
    h = MFW_CreateRemoteCgmFile(out, MFW_ENCODING_BINARY);
    if (h < 0 || MFW_SetActiveHandle(h) != 0) return 3;
    if (MFW_String(MFW_EL_BEGMF, &name) != 0 || MFW_Term(MFW_EL_ENDMF) != 0) return 4;
    if (MFW_CloseCgmFile(h) != 0) return 5;
    MFW_Terminate();
    size = ftell(out);
    fclose(out);
    printf("cgmwriter %s: %ld bytes\n", CGMW_VERSION_STRING, size);
    return size == 14 ? 0 : 6; /* BEGMF "consumer" (12 bytes) and ENDMF (2) */
}
