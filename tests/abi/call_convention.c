/* A C caller built apart from the library, as a user's program is: it loads
 * the shared library at run time and calls it only through pointers typed
 * with MFW_CALL, and the library calls back through MFW_CALL hooks. A
 * calling convention that differs on either side (cdecl against stdcall on
 * 32-bit Windows) unbalances the stack or garbles the arguments, and the
 * metafile comes out wrong or the program dies.
 * Usage: call_convention <shared library> <scratch file> */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cgmwriter.h"

#ifdef _WIN32
#include <windows.h>
#define OPEN_LIBRARY(path) ((void *)LoadLibraryA(path))
#define FIND(library, name) ((void *)GetProcAddress((HMODULE)(library), name))
#else
#include <dlfcn.h>
/* RTLD_NOW resolves the library's symbols at load, so an unresolved one fails here and not in the
   middle of a round. */
#define OPEN_LIBRARY(path) dlopen(path, RTLD_NOW)
#define FIND(library, name) dlsym(library, name)
#endif

/* MFW_CALL belongs to each pointer type, so the compiler sets up every call below by that
   convention. A typedef that differs from the export's real signature would not be caught at
   compile time, because Find returns an untyped pointer. */
typedef int (MFW_CALL *InitializeFn)(MFW_AllocHook, MFW_ReleaseHook);
typedef int (MFW_CALL *VoidFn)(void);
typedef int (MFW_CALL *IntFn)(int);
typedef int (MFW_CALL *CreateFn)(const char *, int);
typedef int (MFW_CALL *StringFn)(int, CgmString *);
typedef int (MFW_CALL *IntIntFn)(int, int);
typedef int (MFW_CALL *IntPrecFn)(int, int, int);
typedef int (MFW_CALL *RealPrecisionFn)(int, double, double, int);
typedef int (MFW_CALL *ScaleModeFn)(int, double);
typedef int (MFW_CALL *RectFn)(int, const VdcPoint *);
typedef int (MFW_CALL *RealFn)(int, double);
typedef int (MFW_CALL *PolyFn)(int, const PointListRecord *);

/* Blocks handed out and not yet returned; it must be back at zero after the last round. g_allocs
   only grows, and shows that the hooks were called at all. */
static long g_live;
static int g_allocs;

static void *MFW_CALL Alloc(int byte_count) {
    ++g_live;
    ++g_allocs;
    return malloc((size_t)byte_count);
}

static void MFW_CALL Release(void *block) {
    --g_live;
    free(block);
}

static void *g_library;

/* Exits on a missing export, so the pointers in main are never null when called. */
static void *Find(const char *name) {
    void *f = FIND(g_library, name);
    if (!f) {
        printf("%s not found\n", name);
        exit(1);
    }
    return f;
}

/* The clear text one round must produce, in call order. Number formats are part of the check: 0.25
   comes out as 0.250 and 1.5 as 1.50. */
static const char kExpected[] =
    "BEGMF \"conv\";\n"
    "MFVERSION 3;\n"
    "REALPREC -511.0 511.0 4;\n"
    "SCALEMODE METRIC 0.250;\n"
    "BEGPIC \"p\";\n"
    "VDCEXT 0 0 640 480;\n"
    "BEGPICBODY;\n"
    "CHAREXPAN 1.50;\n"
    "LINE 1 2 3 4 -5 6;\n"
    "ENDPIC;\n"
    "ENDMF;\n";

/* Returns 2 for a wrong argument count, 1 for any failure and 0 on success. The rounds check
   return values; the block counts and the file's bytes are checked once, after the loop. */
int main(int argc, char **argv) {
    InitializeFn initialize;
    CreateFn create;
    IntFn set_active, close_file, term;
    VoidFn terminate, last_error;
    StringFn string;
    IntIntFn integer;
    RealPrecisionFn real_precision;
    ScaleModeFn scale_mode;
    RectFn rect;
    RealFn real;
    PolyFn poly;
    CgmString name = {4, "conv"}, picture = {1, "p"};
    VdcPoint extent[2], line[3];
    PointListRecord points;
    int h, failures = 0, i;
    char got[1024];
    size_t n;
    FILE *in;

    if (argc != 3) return 2;
    g_library = OPEN_LIBRARY(argv[1]);
    if (!g_library) {
        printf("cannot load %s\n", argv[1]);
        return 1;
    }
    initialize = (InitializeFn)Find("MFW_Initialize");
    terminate = (VoidFn)Find("MFW_Terminate");
    last_error = (VoidFn)Find("MFW_GetLastError");
    create = (CreateFn)Find("MFW_CreateCgmFile");
    set_active = (IntFn)Find("MFW_SetActiveHandle");
    close_file = (IntFn)Find("MFW_CloseCgmFile");
    term = (IntFn)Find("MFW_Term");
    string = (StringFn)Find("MFW_String");
    integer = (IntIntFn)Find("MFW_Integer");
    real_precision = (RealPrecisionFn)Find("MFW_RealPrecision");
    scale_mode = (ScaleModeFn)Find("MFW_ScaleMode");
    rect = (RectFn)Find("MFW_Rect");
    real = (RealFn)Find("MFW_Real");
    poly = (PolyFn)Find("MFW_Poly");

    /* Zeroing leaves the first corner at 0 0, so setting only the second gives "VDCEXT 0 0 640
       480". */
    memset(extent, 0, sizeof extent);
    extent[1].x.integer = 640;
    extent[1].y.integer = 480;
    memset(line, 0, sizeof line);
    line[0].x.integer = 1, line[0].y.integer = 2;
    line[1].x.integer = 3, line[1].y.integer = 4;
    line[2].x.integer = -5, line[2].y.integer = 6;
    points.count = 3;
    points.reserved = 0;
    points.points = line;

    /* Many rounds: a stack unbalanced by a few bytes per call runs away. */
    for (i = 0; i < 200 && !failures; ++i) {
        /* `|=` does not short-circuit, so a failed call does not skip the later ones; the loop
           condition then ends the run after that round. */
        failures |= initialize(&Alloc, &Release) != 0;
        h = create(argv[2], MFW_ENCODING_CLEARTEXT);
        /* Here `||` does short-circuit: a negative handle is never passed to set_active. */
        failures |= h < 0 || set_active(h) != 0;
        failures |= string(MFW_EL_BEGMF, &name) != 0;
        failures |= integer(MFW_EL_MFVERSION, 3) != 0;
        failures |= real_precision(MFW_EL_REALPREC, -511.0, 511.0, 4) != 0;
        failures |= scale_mode(1, 0.25) != 0;
        failures |= string(MFW_EL_BEGPIC, &picture) != 0;
        failures |= rect(MFW_EL_VDCEXT, extent) != 0;
        failures |= term(MFW_EL_BEGPICBODY) != 0;
        failures |= real(MFW_EL_CHAREXPAN, 1.5) != 0;
        failures |= poly(MFW_EL_LINE, &points) != 0;
        failures |= term(MFW_EL_ENDPIC) != 0;
        failures |= term(MFW_EL_ENDMF) != 0;
        /* The last error is read before terminate, which clears it. It is read only if the close
           succeeded, and must then show no error. */
        failures |= close_file(h) != 0 || last_error() != MFW_NO_ERROR;
        failures |= terminate() != 0;
        if (failures) printf("round %d: a call failed, last error %d\n", i, last_error());
    }
    /* Opening a metafile takes three blocks, two buffers and the record, so 200 good rounds hand
       out at least 600. None at all means the library ignored the hooks; a nonzero balance means a
       block was kept or returned twice. */
    if (g_allocs == 0 || g_live != 0) {
        printf("hooks: %d blocks handed out, %ld not returned\n", g_allocs, g_live);
        failures = 1;
    }
    in = fopen(argv[2], "rb");
    /* Reads at most 1023 bytes, which leaves room for the terminator. If the file cannot be
       opened, n is 0 and the comparison below fails. Each round creates the file anew, so it holds
       the last round's output only. */
    n = in ? fread(got, 1, sizeof got - 1, in) : 0;
    if (in) fclose(in);
    remove(argv[2]);
    got[n] = '\0';
    /* The lengths are compared first, so output that is cut short or has extra bytes fails even
       where the shared part matches. */
    if (n != strlen(kExpected) || memcmp(got, kExpected, n) != 0) {
        printf("got:\n%s\nexpected:\n%s", got, kExpected);
        failures = 1;
    }
    return failures;
}
