/* Writes sample metafiles, one in each encoding, and prints where they are.
 * Usage: cgm_samples [output directory]   (default: the current directory) */
#include <stdio.h>
#include <string.h>

#include "cgmwriter.h"

static int write_sample(const char *path, int encoding) {
    int h = MFW_CreateCgmFile(path, encoding);
    if (h < 0) {
        fprintf(stderr, "cannot create %s: error %d\n", path, MFW_GetLastError());
        return 1;
    }
    if (MFW_SetActiveHandle(h) != 0 || MFW_Term(MFW_EL_ENDMF) != 0) {
        fprintf(stderr, "cannot write %s: error %d\n", path, MFW_GetLastError());
        MFW_CloseCgmFile(h);
        return 1;
    }
    if (MFW_CloseCgmFile(h) != 0) {
        fprintf(stderr, "cannot finish %s: error %d\n", path, MFW_GetLastError());
        return 1;
    }
    printf("%s\n", path);
    return 0;
}

int main(int argc, char **argv) {
    const char *dir = argc > 1 ? argv[1] : ".";
    char binary[4096], text[4096];
    int failed = 0;
    if (strlen(dir) > sizeof binary - 32) {
        fprintf(stderr, "directory name too long\n");
        return 2;
    }
    sprintf(binary, "%s/sample-binary.cgm", dir);
    sprintf(text, "%s/sample-cleartext.cgm", dir);
    MFW_Initialize(NULL, NULL);
    failed |= write_sample(binary, MFW_ENCODING_BINARY);
    failed |= write_sample(text, MFW_ENCODING_CLEARTEXT);
    MFW_Terminate();
    return failed;
}
