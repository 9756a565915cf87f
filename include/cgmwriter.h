/*
 * cgmwriter: writes Computer Graphics Metafiles (ISO/IEC 8632), one element
 * per call, in the binary encoding (encoding type 2, ISO/IEC 8632-3) or the
 * clear-text encoding (encoding type 3, ISO/IEC 8632-4).
 *
 * Typical use:
 *
 *     MFW_Initialize(NULL, NULL);
 *     h = MFW_CreateCgmFile("out.cgm", MFW_ENCODING_BINARY);
 *     MFW_SetActiveHandle(h);
 *     ... one MFW_ call per element, BEGMF first, ENDMF last ...
 *     MFW_CloseCgmFile(h);
 *     MFW_Terminate();
 *
 * Conventions that hold for every function below:
 *  - Element functions, MFW_CloseCgmFile, MFW_SetActiveHandle, MFW_SetDebug
 *    and MFW_GetVersion return 0 on success and 1 on failure.
 *  - After a failure MFW_GetLastError() returns one of the MFW_ERR_ codes;
 *    after a success it returns -1. Every call except MFW_GetLastError and
 *    MFW_GetVersion clears the code first.
 *  - Element calls take no handle: they write to the metafile made active
 *    last with MFW_SetActiveHandle. With none active, or before
 *    MFW_Initialize, they write nothing and fail with MFW_ERR_NOT_OPEN.
 *  - Arguments are checked before anything is written: a call refused for
 *    its arguments (enumerated value out of range, bad count, null record,
 *    bad element index) writes nothing. A call that fails later, for lack
 *    of a resource (stream, memory, staging room) may leave its own element
 *    unfinished; nothing written before it is touched.
 *  - Output is buffered (32767 bytes per metafile) and handed to the stream
 *    when the buffer fills, after MFW_EL_ENDMF and at close. When the stream
 *    takes fewer bytes than offered, the call fails with MFW_ERR_WRITE and
 *    the bytes it did not take stay buffered: no byte ever reaches the
 *    stream twice. While the stream's error indicator is set, nothing more is
 *    handed to it; a caller who has mended the cause may clearerr() its own
 *    stream, and the next flush carries on exactly where the stream stopped.
 *    When the stream failed without telling how much it took (stdio's error
 *    indicator set on a full count), it is given nothing more at all. Either
 *    way the file holds an exact prefix of the metafile.
 *  - Binary elements longer than 32767 parameter bytes are cut into
 *    partitions of 32704 bytes, and a value is never split across a cut. An
 *    element whose cuts would fall inside a value (24-bit precisions, a long
 *    string's length after an odd offset and the like) is refused with
 *    MFW_ERR_LAYOUT before anything is written, as is one whose parameters
 *    would exceed 2^31-1 bytes.
 *  - Element indices are the MFW_EL_ constants below. Every function that
 *    takes one refuses an index outside 0..188 or an element-set name
 *    (MFW_ERR_RANGE), and on a binary metafile an element that only the
 *    clear text has (MFW_ERR_CLEARTEXT_ONLY). It does not check that the
 *    element has the function's parameter shape: that is the caller's part.
 *  - Caller records are only read, except where a function says otherwise.
 *  - The library keeps process-wide state and takes no lock: use it from one
 *    thread at a time.
 *
 * The header is valid C89, C99 and C++.
 */
#ifndef CGMWRITER_H
#define CGMWRITER_H

/* The release this header belongs to (MFW_GetVersion() reports "MAJOR.MINOR";
 * the shared library's soname carries MAJOR). */
#define CGMW_VERSION_MAJOR 6
#define CGMW_VERSION_MINOR 0
#define CGMW_VERSION_PATCH 0
#define CGMW_VERSION_STRING "6.0.0"

#include <stdio.h>

#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(MFW_BUILDING_LIBRARY)
#    define MFW_API __declspec(dllexport)
#  else
#    define MFW_API __declspec(dllimport)
#  endif
#  define MFW_CALL __cdecl
#elif defined(__GNUC__) && __GNUC__ >= 4
#  define MFW_API __attribute__((visibility("default")))
#  define MFW_CALL
#else
#  define MFW_API
#  define MFW_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Encodings, results and last-error codes
 * ---------------------------------------------------------------------- */

#define MFW_ENCODING_BINARY    2 /* ISO/IEC 8632-3 */
#define MFW_ENCODING_CLEARTEXT 3 /* ISO/IEC 8632-4 */

#define MFW_MAX_FILES 10 /* handles are 0 .. 9 */

#define MFW_NO_ERROR -1
#define MFW_ERR_DEBUG_LEVEL      3000 /* debug level outside 0..7 */
#define MFW_ERR_NO_MEMORY        3001 /* a memory block cannot be obtained */
#define MFW_ERR_NO_STREAM        3002 /* file cannot be opened, or null stream/name */
#define MFW_ERR_WRITE            3003 /* the stream took fewer bytes than offered, or a final flush/close failed */
#define MFW_ERR_ENCODING         3004 /* encoding type other than 2 or 3 */
#define MFW_ERR_NO_HANDLE        3005 /* all ten handles are in use */
#define MFW_ERR_BAD_HANDLE       3006 /* handle outside 0..9 */
#define MFW_ERR_NOT_OPEN         3007 /* handle not open, or no active metafile */
#define MFW_ERR_VALUE_KIND       3008 /* internal: value kind or precision code out of range */
#define MFW_ERR_LAYOUT           3009 /* parameter data do not fit the element's layout */
#define MFW_ERR_REAL_FORM        3010 /* internal: real form code out of range */
#define MFW_ERR_FORMAT_INTEGER   3011 /* formatting an integer produced no text */
#define MFW_ERR_FORMAT_REAL      3012 /* a real has no clear-text form: not finite (checked before writing) */
#define MFW_ERR_RANGE            3013 /* an enumerated or selector argument outside its range */
#define MFW_ERR_STAGING_FULL     3014 /* the staging buffer cannot take the bytes */
#define MFW_ERR_CLEARTEXT_ONLY   3015 /* a clear-text-only element (incremental forms, ENDMFDEFAULTS) asked of a binary metafile */
#define MFW_ERR_COUNT            3016 /* a list with fewer than one entry, a negative count, or a null record */
#define MFW_ERR_SDR_TYPE         3017 /* a structured data member type not in 1..6, 8..22 */
#define MFW_ERR_CELL_PRECISION   3018 /* cell colour data the clear-text encoding cannot express */

/* ------------------------------------------------------------------------
 * Element indices. They are part of the interface: functions that take an
 * element index take one of these. The element-set names (class -1:
 * DRAWINGSET, DRAWINGPLUS, VERSION2, EXTDPRIM, VERSION2GKSM, VERSION3,
 * VERSION4) are entries of the metafile element list only, never elements.
 * ---------------------------------------------------------------------- */

#define MFW_EL_LINE                 0
#define MFW_EL_POLYGON              1
#define MFW_EL_TEXT                 2
#define MFW_EL_RESTRTEXT            3
#define MFW_EL_ELLIPSE              4
#define MFW_EL_ELLIPARC             5
#define MFW_EL_LINETYPE             6
#define MFW_EL_LINEWIDTH            7
#define MFW_EL_LINECOLR             8
#define MFW_EL_INTSTYLE             9
#define MFW_EL_FILLCOLR             10
#define MFW_EL_EDGECOLR             11
#define MFW_EL_BEGMF                12
#define MFW_EL_ENDMF                13
#define MFW_EL_BEGPIC               14
#define MFW_EL_BEGPICBODY           15
#define MFW_EL_ENDPIC               16
#define MFW_EL_MFVERSION            17
#define MFW_EL_MFDESC               18
#define MFW_EL_VDCTYPE              19
#define MFW_EL_INTEGERPREC          20
#define MFW_EL_REALPREC             21
#define MFW_EL_INDEXPREC            22
#define MFW_EL_COLRPREC             23
#define MFW_EL_COLRINDEXPREC        24
#define MFW_EL_MAXCOLRINDEX         25
#define MFW_EL_COLRVALUEEXT         26
#define MFW_EL_MFELEMLIST           27
#define MFW_EL_BEGMFDEFAULTS        28
#define MFW_EL_ENDMFDEFAULTS        29
#define MFW_EL_FONTLIST             30
#define MFW_EL_CHARSETLIST          31
#define MFW_EL_CHARCODING           32
#define MFW_EL_SCALEMODE            33
#define MFW_EL_COLRMODE             34
#define MFW_EL_LINEWIDTHMODE        35
#define MFW_EL_MARKERSIZEMODE       36
#define MFW_EL_EDGEWIDTHMODE        37
#define MFW_EL_VDCEXT               38
#define MFW_EL_BACKCOLR             39
#define MFW_EL_VDCINTEGERPREC       40
#define MFW_EL_VDCREALPREC          41
#define MFW_EL_AUXCOLR              42
#define MFW_EL_TRANSPARENCY         43
#define MFW_EL_CLIPRECT             44
#define MFW_EL_CLIP                 45
#define MFW_EL_INCRLINE             46
#define MFW_EL_DISJTLINE            47
#define MFW_EL_INCRDISJTLINE        48
#define MFW_EL_MARKER               49
#define MFW_EL_INCRMARKER           50
#define MFW_EL_APNDTEXT             51
#define MFW_EL_INCRPOLYGON          52
#define MFW_EL_POLYGONSET           53
#define MFW_EL_INCRPOLYGONSET       54
#define MFW_EL_CELLARRAY            55
#define MFW_EL_GDP                  56
#define MFW_EL_RECT                 57
#define MFW_EL_CIRCLE               58
#define MFW_EL_ARC3PT               59
#define MFW_EL_ARC3PTCLOSE          60
#define MFW_EL_ARCCTR               61
#define MFW_EL_ARCCTRCLOSE          62
#define MFW_EL_ELLIPARCCLOSE        63
#define MFW_EL_LINEINDEX            64
#define MFW_EL_MARKERINDEX          65
#define MFW_EL_MARKERTYPE           66
#define MFW_EL_MARKERSIZE           67
#define MFW_EL_MARKERCOLR           68
#define MFW_EL_TEXTINDEX            69
#define MFW_EL_TEXTFONTINDEX        70
#define MFW_EL_TEXTPREC             71
#define MFW_EL_CHAREXPAN            72
#define MFW_EL_CHARSPACE            73
#define MFW_EL_TEXTCOLR             74
#define MFW_EL_CHARHEIGHT           75
#define MFW_EL_CHARORI              76
#define MFW_EL_TEXTPATH             77
#define MFW_EL_TEXTALIGN            78
#define MFW_EL_CHARSETINDEX         79
#define MFW_EL_ALTCHARSETINDEX      80
#define MFW_EL_FILLINDEX            81
#define MFW_EL_HATCHINDEX           82
#define MFW_EL_PATINDEX             83
#define MFW_EL_EDGEINDEX            84
#define MFW_EL_EDGETYPE             85
#define MFW_EL_EDGEWIDTH            86
#define MFW_EL_EDGEVIS              87
#define MFW_EL_FILLREFPT            88
#define MFW_EL_PATTABLE             89
#define MFW_EL_PATSIZE              90
#define MFW_EL_COLRTABLE            91
#define MFW_EL_ASF                  92
#define MFW_EL_ESCAPE               93
#define MFW_EL_MESSAGE              94
#define MFW_EL_APPLDATA             95
#define MFW_EL_DRAWINGSET           96
#define MFW_EL_DRAWINGPLUS          97
#define MFW_EL_NOOP                 98
#define MFW_EL_BEGAPS               99
#define MFW_EL_BEGAPSBODY           100
#define MFW_EL_ENDAPS               101
#define MFW_EL_APSATTR              102
#define MFW_EL_BEGTILEARRAY         103
#define MFW_EL_ENDTILEARRAY         104
#define MFW_EL_BITONALTILE          105
#define MFW_EL_TILE                 106
#define MFW_EL_TRANSPCELLCOLR       107
#define MFW_EL_ARCCTRREV            108
#define MFW_EL_CONNEDGE             109
#define MFW_EL_HYPERBARC            110
#define MFW_EL_PARABARC             111
#define MFW_EL_NUB                  112
#define MFW_EL_NURB                 113
#define MFW_EL_POLYBEZIER           114
#define MFW_EL_SYMBOL               115
#define MFW_EL_INCRSYMBOL           116
#define MFW_EL_BEGSEG               117
#define MFW_EL_ENDSEG               118
#define MFW_EL_BEGFIGURE            119
#define MFW_EL_ENDFIGURE            120
#define MFW_EL_BEGPROTREGION        121
#define MFW_EL_ENDPROTREGION        122
#define MFW_EL_BEGCOMPOLINE         123
#define MFW_EL_ENDCOMPOLINE         124
#define MFW_EL_BEGCOMPOTEXTPATH     125
#define MFW_EL_ENDCOMPOTEXTPATH     126
#define MFW_EL_NAMEPREC             127
#define MFW_EL_MAXVDCEXT            128
#define MFW_EL_SEGPRIEXT            129
#define MFW_EL_COLRMODEL            130
#define MFW_EL_COLRCALIB            131
#define MFW_EL_FONTPROP             132
#define MFW_EL_GLYPHMAP             133
#define MFW_EL_SYMBOLLIBLIST        134
#define MFW_EL_DEVVP                135
#define MFW_EL_DEVVPMODE            136
#define MFW_EL_DEVVPMAP             137
#define MFW_EL_LINEREP              138
#define MFW_EL_MARKERREP            139
#define MFW_EL_TEXTREP              140
#define MFW_EL_FILLREP              141
#define MFW_EL_EDGEREP              142
#define MFW_EL_INTSTYLEMODE         143
#define MFW_EL_LINEEDGETYPEDEF      144
#define MFW_EL_HATCHSTYLEDEF        145
#define MFW_EL_GEOPATDEF            146
#define MFW_EL_LINECLIPMODE         147
#define MFW_EL_MARKERCLIPMODE       148
#define MFW_EL_EDGECLIPMODE         149
#define MFW_EL_NEWREGION            150
#define MFW_EL_SAVEPRIMCONT         151
#define MFW_EL_RESPRIMCONT          152
#define MFW_EL_PROTREGION           153
#define MFW_EL_GENTEXTPATHMODE      154
#define MFW_EL_MITRELIMIT           155
#define MFW_EL_PICKID               156
#define MFW_EL_LINECAP              157
#define MFW_EL_LINEJOIN             158
#define MFW_EL_LINETYPECONT         159
#define MFW_EL_LINETYPEINITOFFSET   160
#define MFW_EL_TEXTSCORETYPE        161
#define MFW_EL_RESTRTEXTTYPE        162
#define MFW_EL_INTERPINT            163
#define MFW_EL_EDGECAP              164
#define MFW_EL_EDGEJOIN             165
#define MFW_EL_EDGETYPECONT         166
#define MFW_EL_EDGETYPEINITOFFSET   167
#define MFW_EL_SYMBOLLIBINDEX       168
#define MFW_EL_SYMBOLCOLR           169
#define MFW_EL_SYMBOLSIZE           170
#define MFW_EL_SYMBOLORI            171
#define MFW_EL_COPYSEG              172
#define MFW_EL_INHFILTER            173
#define MFW_EL_CLIPINH              174
#define MFW_EL_SEGTRAN              175
#define MFW_EL_SEGHIGHL             176
#define MFW_EL_SEGDISPPRI           177
#define MFW_EL_SEGPICKPRI           178
#define MFW_EL_PICDIR               179
#define MFW_EL_APSDIR               180
#define MFW_EL_VERSION2             181
#define MFW_EL_EXTDPRIM             182
#define MFW_EL_VERSION2GKSM         183
#define MFW_EL_VERSION3             184
#define MFW_EL_VERSION4             185
#define MFW_EL_SYMBOLLIST           186
#define MFW_EL_SYMBOLINDEX          187
#define MFW_EL_OBSAPSATTR           188
#define MFW_ELEMENT_COUNT           189

/* ------------------------------------------------------------------------
 * Shared cell types
 * ---------------------------------------------------------------------- */

/* A VDC (virtual device coordinate) value: read as `integer` while the
 * active metafile's VDC type is integer (the default), as `real` once
 * MFW_VdcType(1) has been written. Always 8 bytes. */
typedef union VdcValue {
    int integer;
    double real;
} VdcValue;

/* A point, or a vector (dx, dy). */
typedef struct VdcPoint {
    VdcValue x;
    VdcValue y;
} VdcPoint;

/* A colour: is_direct 0 makes c0 a colour index; any other value makes
 * c0, c1, c2 the red, green and blue components. */
typedef struct ColourValue {
    int is_direct;
    int c0;
    int c1;
    int c2;
} ColourValue;

/* A counted string, not NUL-terminated. In the binary encoding a string is
 * at most 32704 bytes: a longer one is cut, and its `length` is set to 32704
 * by the call that writes it. */
typedef struct CgmString {
    int length;
    const char *text;
} CgmString;

/* One member of a structured data record (ISO/IEC 8632-1 SDR): a data type
 * 1..22, a count, and `count` data elements at `data`, laid out by the
 * member's category:
 *   0 SdrMember (one nested record per element)   1 int (signed)
 *   2 int (unsigned)    3 three ints (r, g, b)    4 double
 *   5 CgmString         6 VdcValue
 * The library writes `category` for data types 1..6 and 8..22; for data type
 * 7 (and any type outside 1..22) the caller sets it. Member arrays must
 * therefore be writable. */
typedef struct SdrMember {
    int data_type;
    int count;
    int category;
    void *data;
} SdrMember;

#define MFW_SDR_NESTED   0
#define MFW_SDR_SIGNED   1
#define MFW_SDR_UNSIGNED 2
#define MFW_SDR_COLOUR   3
#define MFW_SDR_REAL     4
#define MFW_SDR_STRING   5
#define MFW_SDR_VDC      6

/* Allocation hooks for MFW_Initialize. */
typedef void *(MFW_CALL *MFW_AllocHook)(int byte_count);
typedef void (MFW_CALL *MFW_ReleaseHook)(void *block);

/* ------------------------------------------------------------------------
 * Lifecycle
 * ---------------------------------------------------------------------- */

/* Initialises the library; call it before anything but MFW_GetLastError and
 * MFW_GetVersion. alloc_hook and release_hook may each be NULL (the C heap's
 * malloc/free then serves). A second call closes every metafile still open
 * first, exactly as MFW_Terminate does (their blocks go back through the
 * hooks they came from), then installs the new hooks. No metafile is active
 * afterwards. Returns 0.
 *
 *     MFW_Initialize(NULL, NULL);
 */
MFW_API int MFW_CALL MFW_Initialize(MFW_AllocHook alloc_hook, MFW_ReleaseHook release_hook);

/* Closes every open metafile in handle order (each one's buffer is written
 * out; a caller's stream is flushed and left open), removes the hooks and
 * leaves no metafile active. Returns 0, even when a final write failed. */
MFW_API int MFW_CALL MFW_Terminate(void);

/* Creates (or truncates) the named file and opens a metafile on it in the
 * given encoding (MFW_ENCODING_BINARY or MFW_ENCODING_CLEARTEXT). The new
 * metafile is not made active. Costs two 32768-byte blocks and one record.
 * Returns the handle 0..9, or -1 with MFW_ERR_ENCODING (checked first,
 * nothing is created), MFW_ERR_NO_HANDLE (ten are open, nothing is
 * created), MFW_ERR_NO_STREAM (name is NULL or the file cannot be opened)
 * or MFW_ERR_NO_MEMORY (the file then stays on disk, empty).
 *
 *     int h = MFW_CreateCgmFile("drawing.cgm", MFW_ENCODING_BINARY);
 *     if (h < 0 || MFW_SetActiveHandle(h)) return MFW_GetLastError();
 */
MFW_API int MFW_CALL MFW_CreateCgmFile(const char *file_name, int encoding);

/* As MFW_CreateCgmFile, on a stream the caller has opened (for writing, in
 * binary mode). The library writes at the stream's current position, flushes
 * it at close and never closes it. Returns the handle, or -1 with
 * MFW_ERR_ENCODING, MFW_ERR_NO_STREAM (stream is NULL), MFW_ERR_NO_HANDLE or
 * MFW_ERR_NO_MEMORY. */
MFW_API int MFW_CALL MFW_CreateRemoteCgmFile(FILE *stream, int encoding);

/* Writes out the metafile's buffered bytes, releases its blocks and empties
 * the handle; the library's own stream is closed, a caller's stream is
 * flushed and left open. Closing the active metafile leaves none active.
 * Returns 0, or 1 with MFW_ERR_BAD_HANDLE (outside 0..9), MFW_ERR_NOT_OPEN
 * (nothing changes), or MFW_ERR_WRITE when the last write, the flush or the
 * close of the stream failed: the handle is released all the same, but the
 * file is incomplete. Bytes staged for an unfinished defaults replacement
 * are dropped. */
MFW_API int MFW_CALL MFW_CloseCgmFile(int handle);

/* Makes an open metafile the one every element call writes to. Returns 0, or
 * 1 with MFW_ERR_BAD_HANDLE or MFW_ERR_NOT_OPEN (the active metafile stays
 * as it was). */
MFW_API int MFW_CALL MFW_SetActiveHandle(int handle);

/* Returns the code of the last failing call (3000..3018), or -1 when the last
 * call succeeded. Does not change it. */
MFW_API int MFW_CALL MFW_GetLastError(void);

/* Copies the four bytes "6.0\0" to the 4-byte cell at `version`. Returns 0,
 * or 1 for a NULL address. Leaves the last-error code alone. */
MFW_API int MFW_CALL MFW_GetVersion(void *version);

/* Stores a debug level 0..7 (nothing reads it; the library never prints).
 * Returns 0, or 1 with MFW_ERR_DEBUG_LEVEL. */
MFW_API int MFW_CALL MFW_SetDebug(int level);

/* ------------------------------------------------------------------------
 * Elements without parameters
 * ---------------------------------------------------------------------- */

/* Writes an element with an empty parameter list: MFW_EL_ENDMF,
 * MFW_EL_BEGPICBODY, MFW_EL_ENDPIC, MFW_EL_BEGAPSBODY, MFW_EL_ENDAPS,
 * MFW_EL_ENDTILEARRAY and the like. After MFW_EL_ENDMF the whole metafile is
 * handed to the stream. Returns 0, or 1 with MFW_ERR_RANGE (index outside
 * 0..188, or an element-set name), MFW_ERR_CLEARTEXT_ONLY (an incremental
 * form or MFW_EL_ENDMFDEFAULTS on a binary metafile), MFW_ERR_NOT_OPEN,
 * MFW_ERR_WRITE (also when
 * only the flush after ENDMF failed; the element's bytes then stay buffered
 * and go out at the next successful flush) or MFW_ERR_STAGING_FULL.
 *
 *     MFW_Term(MFW_EL_ENDPIC);
 *     MFW_Term(MFW_EL_ENDMF);
 */
MFW_API int MFW_CALL MFW_Term(int element);

/* ------------------------------------------------------------------------
 * Descriptor, precision and control elements
 *
 * Precision and mode elements change how every later element of the same
 * metafile is encoded; the change takes effect once the element is written.
 * A count below 1 in a list record, and a NULL record, give MFW_ERR_COUNT;
 * so do a NULL array in a list record, a string with a negative length, and
 * a string with a NULL text and a positive length. An element index outside
 * 0..188, or an element-set name, gives MFW_ERR_RANGE.
 * ---------------------------------------------------------------------- */

typedef struct StringListRecord {
    int count;
    CgmString *strings;
} StringListRecord;

typedef struct ElementListRecord {
    int count;
    const int *elements; /* MFW_EL_ indices 0..187 */
} ElementListRecord;

typedef struct CharSetListRecord {
    int count;
    const int *types;     /* 0 STD94, 1 STD96, 2 STD94MULTIBYTE, 3 STD96MULTIBYTE, 4 COMPLETECODE */
    CgmString *names;     /* designation sequence tails, one per type */
} CharSetListRecord;

/* An element whose one parameter is a string: MFW_EL_BEGMF, MFW_EL_BEGPIC,
 * MFW_EL_MFDESC and the like.
 *
 *     CgmString name = { 7, "drawing" };
 *     MFW_String(MFW_EL_BEGMF, &name);
 */
MFW_API int MFW_CALL MFW_String(int element, CgmString *string);

/* An element whose parameters are a list of strings: MFW_EL_FONTLIST. */
MFW_API int MFW_CALL MFW_StringList(int element, StringListRecord *list);

/* An element whose one parameter is an integer: MFW_EL_MFVERSION (version),
 * MFW_EL_COLRPREC and MFW_EL_COLRINDEXPREC (bits in binary: 8, 16, 24 or 32
 * also set the precision; the largest value in clear text), MFW_EL_MAXCOLRINDEX,
 * and index elements such as MFW_EL_LINEINDEX. */
MFW_API int MFW_CALL MFW_Integer(int element, int value);

/* MFW_EL_INTEGERPREC or MFW_EL_VDCINTEGERPREC. Binary: `first` is the width
 * in bits (8, 16, 24 or 32 set the precision; `second` is ignored). Clear
 * text: the smallest and largest value, both written. */
MFW_API int MFW_CALL MFW_IntPrec(int element, int first, int second);

/* MFW_EL_INDEXPREC, with the arguments of MFW_IntPrec. */
MFW_API int MFW_CALL MFW_IndexPrec(int first, int second);

/* MFW_EL_REALPREC or MFW_EL_VDCREALPREC. Binary: a is the form (0 floating,
 * 1 fixed), b the exponent or whole-part width, c the fraction width, in
 * bits, a and b truncated toward zero (saturating; NaN counts as 0);
 * (0,9,23), (0,12,52), (1,16,16) and (1,32,32) select the form of later
 * reals. Clear text: the smallest and largest real, and the digits written
 * after the decimal point of later reals (a negative count prints 6). */
MFW_API int MFW_CALL MFW_RealPrecision(int element, double a, double b, int c);

/* MFW_EL_VDCTYPE: 0 integer, 1 real. Else MFW_ERR_RANGE. */
MFW_API int MFW_CALL MFW_VdcType(int type);

/* MFW_EL_COLRMODE (0 indexed, 1 direct), MFW_EL_LINEWIDTHMODE,
 * MFW_EL_MARKERSIZEMODE, MFW_EL_EDGEWIDTHMODE (0 absolute, 1 scaled).
 * A value other than 0 or 1 gives MFW_ERR_RANGE. */
MFW_API int MFW_CALL MFW_Mode(int element, int value);

/* MFW_EL_SCALEMODE: mode 0 abstract, 1 metric, and the metric scale factor. */
MFW_API int MFW_CALL MFW_ScaleMode(int mode, double factor);

/* MFW_EL_CHARCODING: 0 BASIC7BIT, 1 BASIC8BIT, 2 EXTD7BIT, 3 EXTD8BIT. */
MFW_API int MFW_CALL MFW_CharCodeAnnounce(int code);

/* MFW_EL_CHARSETLIST. Every type is checked (MFW_ERR_RANGE) first. */
MFW_API int MFW_CALL MFW_CharSetList(CharSetListRecord *list);

/* MFW_EL_MFELEMLIST. Entries are element indices 0..187 (MFW_ERR_RANGE
 * otherwise), element-set names included. The binary list leaves
 * MFW_EL_ENDMFDEFAULTS out (a list of nothing else gives MFW_ERR_COUNT).
 *
 *     int list[] = { MFW_EL_DRAWINGSET };
 *     ElementListRecord r = { 1, list };  MFW_MFElementList(&r);
 */
MFW_API int MFW_CALL MFW_MFElementList(ElementListRecord *list);

/* Opens a metafile defaults replacement. Binary: the elements that follow are
 * collected (at most 32767 bytes; an element that would not fit is refused
 * whole with MFW_ERR_STAGING_FULL) and written by MFW_EndMFDefaults as one
 * BEGMFDEFAULTS element. Clear text: writes BEGMFDEFAULTS; the elements that
 * follow are written as usual. In binary a replacement cannot begin while
 * another is open, or while the elements of one whose MFW_EndMFDefaults
 * failed still wait: MFW_ERR_STAGING_FULL, and the collected elements stay
 * as they are. */
MFW_API int MFW_CALL MFW_BeginMFDefaults(void);

/* Closes the metafile defaults replacement (see MFW_BeginMFDefaults). Binary:
 * writes BEGMFDEFAULTS holding the collected elements; when that fails they
 * stay collected and the next MFW_EndMFDefaults writes them; with none
 * collected and none open it writes an empty BEGMFDEFAULTS. Clear text:
 * writes ENDMFDEFAULTS. */
MFW_API int MFW_CALL MFW_EndMFDefaults(void);

/* ------------------------------------------------------------------------
 * Graphical primitives
 *
 * A negative count or string length, a NULL record, or NULL points or text
 * behind a positive count give MFW_ERR_COUNT; an enumerated field out of
 * range gives MFW_ERR_RANGE; both before anything is written.
 * ---------------------------------------------------------------------- */

typedef struct PointListRecord {
    int count;
    int reserved; /* not read */
    const VdcPoint *points;
} PointListRecord;

typedef struct PolyBezierRecord {
    int continuity; /* 1 discontinuous, 2 continuous */
    int count;
    const VdcPoint *points;
} PolyBezierRecord;

typedef struct PolySetVertex {
    VdcPoint point;
    int edge_out; /* 0 invisible, 1 visible, 2 close invisible, 3 close visible */
} PolySetVertex;

typedef struct PolySetRecord {
    int count;
    int reserved; /* not read */
    const PolySetVertex *vertices;
} PolySetRecord;

typedef struct CircleRecord {
    VdcPoint centre;
    VdcValue radius;
} CircleRecord;

typedef struct Arc3PtCloseRecord {
    VdcPoint start;
    VdcPoint intermediate;
    VdcPoint end;
    int close_type; /* 0 pie, 1 chord */
} Arc3PtCloseRecord;

typedef struct ArcCenterRecord {
    VdcPoint centre;
    VdcPoint start_vector;
    VdcPoint end_vector;
    VdcValue radius;
} ArcCenterRecord;

typedef struct ArcCenterCloseRecord {
    VdcPoint centre;
    VdcPoint start_vector;
    VdcPoint end_vector;
    VdcValue radius;
    int close_type; /* 0 pie, 1 chord */
} ArcCenterCloseRecord;

typedef struct EllipticalArcCloseRecord {
    VdcPoint centre;
    VdcPoint first_cdp;  /* end point of the first conjugate diameter */
    VdcPoint second_cdp; /* end point of the second conjugate diameter */
    VdcPoint start_vector;
    VdcPoint end_vector;
    int close_type; /* 0 pie, 1 chord */
} EllipticalArcCloseRecord;

typedef struct TextRecord {
    VdcPoint position;
    int final_flag; /* 0 not final, 1 final */
    CgmString text;
} TextRecord;

typedef struct AppendTextRecord {
    int final_flag;
    CgmString text;
} AppendTextRecord;

typedef struct RestrictedTextRecord {
    VdcValue delta_width;
    VdcValue delta_height;
    VdcPoint position;
    int final_flag;
    CgmString text;
} RestrictedTextRecord;

typedef struct GdpRecord {
    int identifier;
    int count;
    const VdcPoint *points;
    CgmString data;
} GdpRecord;

/* MFW_EL_LINE, MFW_EL_POLYGON, MFW_EL_DISJTLINE, MFW_EL_MARKER; in clear text
 * also MFW_EL_INCRLINE, MFW_EL_INCRPOLYGON, MFW_EL_INCRDISJTLINE and
 * MFW_EL_INCRMARKER (binary: MFW_ERR_CLEARTEXT_ONLY). Points are written as
 * given.
 *
 *     VdcPoint p[2]; p[0].x.integer = 0; ... 
 *     PointListRecord r = { 2, 0, p };  MFW_Poly(MFW_EL_LINE, &r);
 */
MFW_API int MFW_CALL MFW_Poly(int element, const PointListRecord *points);

/* MFW_EL_POLYGONSET; in clear text also MFW_EL_INCRPOLYGONSET. Every edge-out
 * flag is checked (0..3) before anything is written. */
MFW_API int MFW_CALL MFW_PolySet(int element, const PolySetRecord *set);

/* MFW_EL_POLYBEZIER. */
MFW_API int MFW_CALL MFW_PolyBezier(const PolyBezierRecord *curve);

/* An element of two VDC points: MFW_EL_RECT, MFW_EL_VDCEXT, MFW_EL_CLIPRECT,
 * MFW_EL_MAXVDCEXT. `corners` points at two consecutive points. */
MFW_API int MFW_CALL MFW_Rect(int element, const VdcPoint *corners);

/* MFW_EL_CIRCLE. */
MFW_API int MFW_CALL MFW_Circle(const CircleRecord *circle);

/* MFW_EL_ARC3PT: three consecutive points, start, intermediate, end. */
MFW_API int MFW_CALL MFW_Arc3Pt(const VdcPoint *points);

/* MFW_EL_ARC3PTCLOSE. */
MFW_API int MFW_CALL MFW_Arc3PtClose(const Arc3PtCloseRecord *arc);

/* MFW_EL_ARCCTR. */
MFW_API int MFW_CALL MFW_ArcCenter(const ArcCenterRecord *arc);

/* MFW_EL_ARCCTRCLOSE. */
MFW_API int MFW_CALL MFW_ArcCenterClose(const ArcCenterCloseRecord *arc);

/* MFW_EL_ELLIPSE: three consecutive points, centre and the end points of the
 * two conjugate diameters. */
MFW_API int MFW_CALL MFW_Ellipse(const VdcPoint *points);

/* MFW_EL_ELLIPARC: the three points of MFW_Ellipse, then start and end vector. */
MFW_API int MFW_CALL MFW_EllipticalArc(const VdcPoint *points);

/* MFW_EL_ELLIPARCCLOSE. */
MFW_API int MFW_CALL MFW_EllipticalArcClose(const EllipticalArcCloseRecord *arc);

/* MFW_EL_TEXT. In binary a text longer than 32704 bytes is cut, and its
 * length field set to 32704. */
MFW_API int MFW_CALL MFW_Text(TextRecord *text);

/* MFW_EL_APNDTEXT. */
MFW_API int MFW_CALL MFW_AppendText(AppendTextRecord *text);

/* MFW_EL_RESTRTEXT. */
MFW_API int MFW_CALL MFW_RestrictedText(RestrictedTextRecord *text);

/* MFW_EL_GDP. The point count is written in the binary encoding only. */
MFW_API int MFW_CALL MFW_Gdp(GdpRecord *gdp);

/* ------------------------------------------------------------------------
 * Attribute elements
 * ---------------------------------------------------------------------- */

typedef struct RgbValue {
    int red;
    int green;
    int blue;
} RgbValue;

typedef struct ColorTableRecord {
    int start_index;
    int count;
    const RgbValue *colours;
} ColorTableRecord;

typedef struct WidthRecord {
    double reserved; /* not read */
    VdcValue width;  /* read as a double in scaled mode, as a VDC in absolute mode */
} WidthRecord;

typedef struct TextAlignRecord {
    int horizontal; /* 0 NORMHORIZ, 1 LEFT, 2 CTR, 3 RIGHT, 4 CONTHORIZ */
    int vertical;   /* 0 NORMVERT, 1 TOP, 2 CAP, 3 HALF, 4 BASE, 5 BOTTOM, 6 CONTVERT */
    double continuous_horizontal;
    double continuous_vertical;
} TextAlignRecord;

typedef struct AsfListRecord {
    int count;
    const int *types;  /* 0..17 single flags, 18..23 ALL, ALLLINE, ALLMARKER, ALLTEXT, ALLFILL, ALLEDGE */
    const int *values; /* 0 individual, 1 bundled */
} AsfListRecord;

typedef struct TransparentCellColorRecord {
    int indicator; /* 0 off, 1 on */
    ColourValue colour;
} TransparentCellColorRecord;

/* A colour attribute: MFW_EL_LINECOLR, MFW_EL_MARKERCOLR, MFW_EL_TEXTCOLR,
 * MFW_EL_FILLCOLR, MFW_EL_EDGECOLR, MFW_EL_AUXCOLR, MFW_EL_SYMBOLCOLR, and
 * MFW_EL_BACKCOLR (always written direct, whatever the flag). */
MFW_API int MFW_CALL MFW_Color(int element, const ColourValue *colour);

/* MFW_EL_COLRVALUEEXT: the minimum and maximum direct colour. */
MFW_API int MFW_CALL MFW_ColorExtent(const RgbValue *minimum, const RgbValue *maximum);

/* MFW_EL_COLRTABLE. A negative count gives MFW_ERR_COUNT. */
MFW_API int MFW_CALL MFW_ColorTable(const ColorTableRecord *table);

/* MFW_EL_LINEWIDTH, MFW_EL_MARKERSIZE or MFW_EL_EDGEWIDTH, as a real in the
 * scaled width mode and as a VDC in the absolute one. Any other element
 * returns 1 and leaves the last-error code at -1. */
MFW_API int MFW_CALL MFW_Width(int element, const WidthRecord *width);

/* An element of one real: MFW_EL_CHAREXPAN, MFW_EL_CHARSPACE,
 * MFW_EL_MITRELIMIT, MFW_EL_LINETYPEINITOFFSET, MFW_EL_EDGETYPEINITOFFSET. */
MFW_API int MFW_CALL MFW_Real(int element, double value);

/* An off/on switch: MFW_EL_CLIP, MFW_EL_TRANSPARENCY, MFW_EL_EDGEVIS. */
MFW_API int MFW_CALL MFW_OffOn(int element, int value);

/* MFW_EL_CHARORI or MFW_EL_SYMBOLORI: up vector then base vector. */
MFW_API int MFW_CALL MFW_Orient(int element, const VdcPoint *vectors);

/* MFW_EL_INTSTYLE: 0 HOLLOW, 1 SOLID, 2 PAT, 3 HATCH, 4 EMPTY. */
MFW_API int MFW_CALL MFW_InteriorStyle(int style);

/* MFW_EL_TEXTALIGN. */
MFW_API int MFW_CALL MFW_TextAlign(const TextAlignRecord *align);

/* MFW_EL_TEXTPATH: 0 RIGHT, 1 LEFT, 2 UP, 3 DOWN. */
MFW_API int MFW_CALL MFW_TextPath(int path);

/* MFW_EL_TEXTPREC: 0 STRING, 1 CHAR, 2 STROKE. */
MFW_API int MFW_CALL MFW_TextPrec(int precision);

/* MFW_EL_CHARHEIGHT. */
MFW_API int MFW_CALL MFW_CharHeight(const VdcValue *height);

/* MFW_EL_FILLREFPT. */
MFW_API int MFW_CALL MFW_FillRefPoint(const VdcPoint *point);

/* MFW_EL_ASF. In binary the group types 18..23 are written as the single
 * flags they stand for; a list may have any length. A count below 1 gives
 * MFW_ERR_COUNT, any type outside 0..23 or value outside 0..1 MFW_ERR_RANGE. */
MFW_API int MFW_CALL MFW_AsfList(const AsfListRecord *list);

/* MFW_EL_TRANSPCELLCOLR. */
MFW_API int MFW_CALL MFW_TransparentCellColor(const TransparentCellColorRecord *colour);

/* MFW_EL_NOOP of `byte_count` zero bytes (binary only; clear text writes
 * nothing and returns 0). A negative count gives MFW_ERR_COUNT. */
MFW_API int MFW_CALL MFW_NoOp(int byte_count);

/* ------------------------------------------------------------------------
 * Cell arrays, pattern tables and tiles
 *
 * Colour data is handed over as ISO/IEC 8632-3 lays it out; in clear text
 * it is written as one integer per cell value. A precision (or tile data)
 * the clear text cannot express gives MFW_ERR_CELL_PRECISION, and a byte
 * count that is not a whole number of values MFW_ERR_LAYOUT, before anything
 * is written. A NULL record, a negative nx, ny or byte count, and a NULL data
 * pointer with a positive byte count give MFW_ERR_COUNT, also before anything
 * is written.
 * ---------------------------------------------------------------------- */

typedef struct CellArrayRecord {
    int colour_mode; /* 1 direct, any other value indexed */
    VdcPoint p;
    VdcPoint q;
    VdcPoint r;
    int nx;
    int ny;
    int precision; /* local colour precision in bits, 0 for the file's */
    int representation_mode;
    int byte_count;
    const unsigned char *data;
    int row_alignment; /* 0..3: rows aligned to 8, 16, 24, 32 bits */
} CellArrayRecord;

typedef struct PatternTableRecord {
    int colour_mode;
    int index;
    int nx;
    int ny;
    int precision;
    int byte_count;
    const unsigned char *data;
} PatternTableRecord;

typedef struct BeginTileArrayRecord {
    double reserved; /* not read */
    VdcPoint position;
    int cell_path;        /* 0, 90, 180, 270 degrees as 0..3 */
    int line_progression; /* 0: 90 degrees, 1: 270 degrees */
    int tiles_path;
    int tiles_line;
    int cells_path;
    int cells_line;
    double cell_size_path;
    double cell_size_line;
    int image_offset_path;
    int image_offset_line;
    int image_cells_path;
    int image_cells_line;
} BeginTileArrayRecord;

typedef struct BitonalTileRecord {
    int colour_flag; /* 0 indexed, else direct, for both colours */
    int compression_type; /* 0..6 or 8 */
    int row_padding;
    ColourValue background; /* own flag not read */
    ColourValue foreground; /* own flag not read */
    SdrMember *parameters;  /* one member: the compression parameters */
    int byte_count;         /* set to 0 by the call for compression types 0 and 1 */
    const unsigned char *data;
} BitonalTileRecord;

typedef struct TileRecord {
    int reserved; /* not read */
    int compression_type; /* 0..6 or 8 */
    int row_padding;
    int precision; /* cell colour precision in bits, 0 for the file's */
    SdrMember *parameters;
    int byte_count;
    const unsigned char *data;
} TileRecord;

/* MFW_EL_CELLARRAY. */
MFW_API int MFW_CALL MFW_CellArray(const CellArrayRecord *cells);

/* MFW_EL_PATTABLE. */
MFW_API int MFW_CALL MFW_PatternTable(const PatternTableRecord *pattern);

/* MFW_EL_BEGTILEARRAY; close the array with MFW_Term(MFW_EL_ENDTILEARRAY). */
MFW_API int MFW_CALL MFW_BeginTileArray(const BeginTileArrayRecord *array);

/* MFW_EL_BITONALTILE. Writes the record's byte_count (0 for compression
 * types 0 and 1) and the parameter members' categories.
 * While a binary defaults replacement is being collected the call is refused
 * with MFW_ERR_STAGING_FULL before anything is written. */
MFW_API int MFW_CALL MFW_BitonalTile(BitonalTileRecord *tile);

/* MFW_EL_TILE.
 * While a binary defaults replacement is being collected the call is refused
 * with MFW_ERR_STAGING_FULL before anything is written. */
MFW_API int MFW_CALL MFW_Tile(TileRecord *tile);

/* ------------------------------------------------------------------------
 * Application structures, escapes and messages
 * ---------------------------------------------------------------------- */

typedef struct BeginStructureRecord {
    CgmString identifier;
    CgmString type;
    int inheritance; /* 0 STLIST, 1 PIC */
} BeginStructureRecord;

typedef struct StructureAttributeRecord {
    CgmString attribute_type;
    int member_count;
    SdrMember *members;
} StructureAttributeRecord;

typedef struct EscApplRecord {
    int identifier;
    CgmString data;
} EscApplRecord;

typedef struct MessageRecord {
    int action; /* 0 no action, 1 action */
    CgmString text;
} MessageRecord;

/* MFW_EL_BEGAPS; continue with MFW_Term(MFW_EL_BEGAPSBODY), close with
 * MFW_Term(MFW_EL_ENDAPS). */
MFW_API int MFW_CALL MFW_BeginStructure(BeginStructureRecord *structure);

/* MFW_EL_APSATTR: the attribute type and one structured data record of the
 * members, side by side (nesting goes through members of data type 1).
 * Writes the category of each member whose data type has one. A
 * member_count of 0 writes an empty record.
 * Refused before anything is written: a first member whose data type is not
 * 1..6 or 8..22 (MFW_ERR_SDR_TYPE); a negative count, a missing member array,
 * data or string text anywhere in the record (MFW_ERR_COUNT); a binary record
 * of more than 32704 bytes, nesting included (MFW_ERR_LAYOUT); a clear-text
 * record that cannot fit the 32767-byte staging buffer, and any record while
 * a binary defaults replacement is being collected (MFW_ERR_STAGING_FULL:
 * records are not nested in a replacement; the bytes collected for it stay
 * as they were). A clear-text record whose text turns out longer than the
 * staging buffer fails with MFW_ERR_STAGING_FULL after the attribute type;
 * the record is dropped and later elements are written normally. */
MFW_API int MFW_CALL MFW_StructureAttribute(StructureAttributeRecord *attribute);

/* MFW_EL_ESCAPE or MFW_EL_APPLDATA: an identifier and a data string. Any
 * element index outside the element table, or naming an element set, is
 * refused with MFW_ERR_RANGE before anything is written. */
MFW_API int MFW_CALL MFW_EscAppl(int element, EscApplRecord *record);

/* MFW_EL_MESSAGE. */
MFW_API int MFW_CALL MFW_Message(MessageRecord *message);

#ifdef __cplusplus
}
#endif

#endif /* CGMWRITER_H */
