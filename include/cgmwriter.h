/**
 * @file cgmwriter.h
 * @brief The whole interface of cgmwriter.
 *
 * cgmwriter: writes Computer Graphics Metafiles (ISO/IEC 8632), one element
 * per call, in the binary encoding (encoding type 2, ISO/IEC 8632-3) or the
 * clear-text encoding (encoding type 3, ISO/IEC 8632-4).
 *
 * Typical use (examples/hello.c is a whole program):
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
 *  - Arguments are checked before anything is written, and so is every
 *    resource a call asks for (memory, staging room): a call refused for its
 *    arguments or resources writes nothing (see "After a failure").
 *  - Output is buffered (32767 bytes per metafile) and handed to the stream,
 *    one fwrite at a time, when the buffer fills, after MFW_EL_ENDMF and at
 *    close.
 *  - After a failure (an element call or MFW_CloseCgmFile returning 1), a
 *    caller may rely on this, and on nothing more:
 *    1. An element call that fails with any code but MFW_ERR_WRITE has
 *       written, staged and changed nothing, caller records included: the
 *       metafile is as it was before the call, and takes the next one as if
 *       the call had not been made. MFW_CloseCgmFile refused with
 *       MFW_ERR_BAD_HANDLE or MFW_ERR_NOT_OPEN changes nothing; failing with
 *       any other code it has released the metafile all the same.
 *    2. MFW_ERR_WRITE: the stream took fewer bytes than offered. No byte is
 *       handed to a stream twice: what it did not take stays buffered. If
 *       the flush that failed came before the call's element began, nothing
 *       of the element was written (MFW_Term(MFW_EL_ENDMF) writes its
 *       element whole before its flush: there the element is buffered). If
 *       it came inside the element, the element is cut short, and the
 *       metafile is broken.
 *    3. A broken metafile takes no more elements: every element call on it
 *       fails with MFW_ERR_BROKEN and writes nothing, and MFW_CloseCgmFile
 *       hands what is buffered to a stream that still takes bytes (4, 5),
 *       releases the metafile and fails with MFW_ERR_BROKEN. One call may go
 *       on where its failure left off: a binary MFW_EndMFDefaults that failed
 *       part-way, made again, writes the rest of its element; until it has,
 *       every other element call and the close fail with MFW_ERR_BROKEN.
 *    4. On an unbuffered stream (`setvbuf(stream, NULL, _IONBF, 0)` before
 *       its first write; MFW_CreateCgmFile opens its files so) fwrite's
 *       count is what the file took: the file holds exactly the first bytes
 *       of the metafile, and while the stream's error indicator is set it is
 *       given nothing. To go on, mend the cause, clearerr() the stream and
 *       make the failed call again (after MFW_EL_ENDMF, call
 *       MFW_CloseCgmFile instead): the file then comes out byte for byte as
 *       without the failure, unless the failure broke the metafile, which the
 *       repeated call reports (MFW_ERR_BROKEN). When stdio counts every byte
 *       taken yet sets the error indicator (a write that failed outright),
 *       the count cannot be trusted, and the failure is as on a buffered
 *       stream (5).
 *    5. On a buffered stream (stdio's default for streams the caller opens)
 *       stdio counts bytes copied into its own buffer as taken, and drops
 *       them when it fails to write them out: after a failure bytes may be
 *       missing from the file. The failure is reported by the call whose
 *       flush met it, or at the latest by MFW_CloseCgmFile (MFW_ERR_WRITE).
 *       It breaks the metafile, even when met before an element began, and
 *       the stream is given nothing more, even once its error indicator is
 *       cleared: the file holds a prefix of the metafile, and the metafile
 *       has to be written again. The library tells a caller's unbuffered
 *       stream with glibc, musl and Windows' msvcrt; with other C libraries
 *       it takes every caller's stream to be buffered.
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
 *  - Caller records are only read, except where a function says otherwise;
 *    those writes happen only once the element is being written, so a call
 *    refused before that leaves every caller record as it was.
 *  - The library keeps process-wide state and takes no lock: use it from one
 *    thread at a time.
 *
 * The header is valid C89, C99 and C++.
 */
#ifndef CGMWRITER_H
#define CGMWRITER_H

/** @name Version
 * The release this header belongs to. MFW_GetVersion() reports "MAJOR.MINOR"
 * of the library actually loaded; the shared library's soname carries MAJOR
 * (libcgmwriter.so.6), and a release of the same MAJOR keeps every export,
 * record layout, element index and written byte.
 * @{ */
#define CGMW_VERSION_MAJOR 6         /**< incompatible changes */
#define CGMW_VERSION_MINOR 1         /**< compatible additions */
#define CGMW_VERSION_PATCH 0         /**< fixes */
#define CGMW_VERSION_STRING "6.1.0"  /**< "MAJOR.MINOR.PATCH" */
/** @} */

#include <stdio.h>

#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(MFW_BUILDING_LIBRARY)
#    define MFW_API __declspec(dllexport)
#  elif defined(MFW_STATIC) /* linked from a static archive, not the DLL */
#    define MFW_API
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

#define MFW_ENCODING_BINARY    2 /**< ISO/IEC 8632-3 */
#define MFW_ENCODING_CLEARTEXT 3 /**< ISO/IEC 8632-4 */

#define MFW_MAX_FILES 10 /**< handles are 0 .. 9 */

#define MFW_NO_ERROR -1 /**< MFW_GetLastError() after a call that succeeded */
#define MFW_ERR_DEBUG_LEVEL      3000 /**< debug level outside 0..7 */
#define MFW_ERR_NO_MEMORY        3001 /**< a memory block cannot be obtained */
#define MFW_ERR_NO_STREAM        3002 /**< file cannot be opened, or null stream/name */
#define MFW_ERR_WRITE            3003 /**< the stream took fewer bytes than offered, or a final flush/close failed */
#define MFW_ERR_ENCODING         3004 /**< encoding type other than 2 or 3 */
#define MFW_ERR_NO_HANDLE        3005 /**< all ten handles are in use */
#define MFW_ERR_BAD_HANDLE       3006 /**< handle outside 0..9 */
#define MFW_ERR_NOT_OPEN         3007 /**< handle not open, or no active metafile */
#define MFW_ERR_VALUE_KIND       3008 /**< internal: value kind or precision code out of range */
#define MFW_ERR_LAYOUT           3009 /**< parameter data do not fit the element's layout */
#define MFW_ERR_REAL_FORM        3010 /**< internal: real form code out of range */
#define MFW_ERR_FORMAT_INTEGER   3011 /**< formatting an integer produced no text */
#define MFW_ERR_FORMAT_REAL      3012 /**< a real the metafile cannot hold: not finite in clear text; not finite or outside a binary fixed-point form (checked before writing) */
#define MFW_ERR_RANGE            3013 /**< an enumerated or selector argument outside its range */
#define MFW_ERR_STAGING_FULL     3014 /**< the staging buffer cannot take the bytes */
#define MFW_ERR_CLEARTEXT_ONLY   3015 /**< a clear-text-only element (incremental forms, ENDMFDEFAULTS) asked of a binary metafile */
#define MFW_ERR_COUNT            3016 /**< a list with fewer than one entry, a negative count, or a null record */
#define MFW_ERR_SDR_TYPE         3017 /**< a structured data member type not in 1..6, 8..22 */
#define MFW_ERR_CELL_PRECISION   3018 /**< cell colour data the clear-text encoding cannot express */
#define MFW_ERR_BROKEN           3019 /**< an earlier failure cut an element short: the metafile takes no more elements */

/* ------------------------------------------------------------------------
 * Element indices. They are part of the interface: functions that take an
 * element index take one of these. The element-set names (class -1:
 * DRAWINGSET, DRAWINGPLUS, VERSION2, EXTDPRIM, VERSION2GKSM, VERSION3,
 * VERSION4) are entries of the metafile element list only, never elements.
 * ---------------------------------------------------------------------- */

/** @name Element indices
 * One per element of ISO/IEC 8632, named by its clear-text keyword
 * (ISO/IEC 8632-4), 0 .. MFW_ELEMENT_COUNT - 1. The functions that take an
 * element index take one of these. The element-set names DRAWINGSET,
 * DRAWINGPLUS, VERSION2, EXTDPRIM, VERSION2GKSM, VERSION3 and VERSION4 are
 * entries of the metafile element list (MFW_MFElementList) only, never
 * elements; the incremental forms (MFW_EL_INCRLINE and the like) and
 * MFW_EL_ENDMFDEFAULTS exist in the clear text only.
 * @{ */
/** LINE, binary class 4, id 1. */
#define MFW_EL_LINE                 0
/** POLYGON, binary class 4, id 7. */
#define MFW_EL_POLYGON              1
/** TEXT, binary class 4, id 4. */
#define MFW_EL_TEXT                 2
/** RESTRTEXT, binary class 4, id 5. */
#define MFW_EL_RESTRTEXT            3
/** ELLIPSE, binary class 4, id 17. */
#define MFW_EL_ELLIPSE              4
/** ELLIPARC, binary class 4, id 18. */
#define MFW_EL_ELLIPARC             5
/** LINETYPE, binary class 5, id 2. */
#define MFW_EL_LINETYPE             6
/** LINEWIDTH, binary class 5, id 3. */
#define MFW_EL_LINEWIDTH            7
/** LINECOLR, binary class 5, id 4. */
#define MFW_EL_LINECOLR             8
/** INTSTYLE, binary class 5, id 22. */
#define MFW_EL_INTSTYLE             9
/** FILLCOLR, binary class 5, id 23. */
#define MFW_EL_FILLCOLR             10
/** EDGECOLR, binary class 5, id 29. */
#define MFW_EL_EDGECOLR             11
/** BEGMF, binary class 0, id 1. */
#define MFW_EL_BEGMF                12
/** ENDMF, binary class 0, id 2. */
#define MFW_EL_ENDMF                13
/** BEGPIC, binary class 0, id 3. */
#define MFW_EL_BEGPIC               14
/** BEGPICBODY, binary class 0, id 4. */
#define MFW_EL_BEGPICBODY           15
/** ENDPIC, binary class 0, id 5. */
#define MFW_EL_ENDPIC               16
/** MFVERSION, binary class 1, id 1. */
#define MFW_EL_MFVERSION            17
/** MFDESC, binary class 1, id 2. */
#define MFW_EL_MFDESC               18
/** VDCTYPE, binary class 1, id 3. */
#define MFW_EL_VDCTYPE              19
/** INTEGERPREC, binary class 1, id 4. */
#define MFW_EL_INTEGERPREC          20
/** REALPREC, binary class 1, id 5. */
#define MFW_EL_REALPREC             21
/** INDEXPREC, binary class 1, id 6. */
#define MFW_EL_INDEXPREC            22
/** COLRPREC, binary class 1, id 7. */
#define MFW_EL_COLRPREC             23
/** COLRINDEXPREC, binary class 1, id 8. */
#define MFW_EL_COLRINDEXPREC        24
/** MAXCOLRINDEX, binary class 1, id 9. */
#define MFW_EL_MAXCOLRINDEX         25
/** COLRVALUEEXT, binary class 1, id 10. */
#define MFW_EL_COLRVALUEEXT         26
/** MFELEMLIST, binary class 1, id 11. */
#define MFW_EL_MFELEMLIST           27
/** BEGMFDEFAULTS, binary class 1, id 12. */
#define MFW_EL_BEGMFDEFAULTS        28
/** ENDMFDEFAULTS, clear text only. */
#define MFW_EL_ENDMFDEFAULTS        29
/** FONTLIST, binary class 1, id 13. */
#define MFW_EL_FONTLIST             30
/** CHARSETLIST, binary class 1, id 14. */
#define MFW_EL_CHARSETLIST          31
/** CHARCODING, binary class 1, id 15. */
#define MFW_EL_CHARCODING           32
/** SCALEMODE, binary class 2, id 1. */
#define MFW_EL_SCALEMODE            33
/** COLRMODE, binary class 2, id 2. */
#define MFW_EL_COLRMODE             34
/** LINEWIDTHMODE, binary class 2, id 3. */
#define MFW_EL_LINEWIDTHMODE        35
/** MARKERSIZEMODE, binary class 2, id 4. */
#define MFW_EL_MARKERSIZEMODE       36
/** EDGEWIDTHMODE, binary class 2, id 5. */
#define MFW_EL_EDGEWIDTHMODE        37
/** VDCEXT, binary class 2, id 6. */
#define MFW_EL_VDCEXT               38
/** BACKCOLR, binary class 2, id 7. */
#define MFW_EL_BACKCOLR             39
/** VDCINTEGERPREC, binary class 3, id 1. */
#define MFW_EL_VDCINTEGERPREC       40
/** VDCREALPREC, binary class 3, id 2. */
#define MFW_EL_VDCREALPREC          41
/** AUXCOLR, binary class 3, id 3. */
#define MFW_EL_AUXCOLR              42
/** TRANSPARENCY, binary class 3, id 4. */
#define MFW_EL_TRANSPARENCY         43
/** CLIPRECT, binary class 3, id 5. */
#define MFW_EL_CLIPRECT             44
/** CLIP, binary class 3, id 6. */
#define MFW_EL_CLIP                 45
/** INCRLINE, clear text only. */
#define MFW_EL_INCRLINE             46
/** DISJTLINE, binary class 4, id 2. */
#define MFW_EL_DISJTLINE            47
/** INCRDISJTLINE, clear text only. */
#define MFW_EL_INCRDISJTLINE        48
/** MARKER, binary class 4, id 3. */
#define MFW_EL_MARKER               49
/** INCRMARKER, clear text only. */
#define MFW_EL_INCRMARKER           50
/** APNDTEXT, binary class 4, id 6. */
#define MFW_EL_APNDTEXT             51
/** INCRPOLYGON, clear text only. */
#define MFW_EL_INCRPOLYGON          52
/** POLYGONSET, binary class 4, id 8. */
#define MFW_EL_POLYGONSET           53
/** INCRPOLYGONSET, clear text only. */
#define MFW_EL_INCRPOLYGONSET       54
/** CELLARRAY, binary class 4, id 9. */
#define MFW_EL_CELLARRAY            55
/** GDP, binary class 4, id 10. */
#define MFW_EL_GDP                  56
/** RECT, binary class 4, id 11. */
#define MFW_EL_RECT                 57
/** CIRCLE, binary class 4, id 12. */
#define MFW_EL_CIRCLE               58
/** ARC3PT, binary class 4, id 13. */
#define MFW_EL_ARC3PT               59
/** ARC3PTCLOSE, binary class 4, id 14. */
#define MFW_EL_ARC3PTCLOSE          60
/** ARCCTR, binary class 4, id 15. */
#define MFW_EL_ARCCTR               61
/** ARCCTRCLOSE, binary class 4, id 16. */
#define MFW_EL_ARCCTRCLOSE          62
/** ELLIPARCCLOSE, binary class 4, id 19. */
#define MFW_EL_ELLIPARCCLOSE        63
/** LINEINDEX, binary class 5, id 1. */
#define MFW_EL_LINEINDEX            64
/** MARKERINDEX, binary class 5, id 5. */
#define MFW_EL_MARKERINDEX          65
/** MARKERTYPE, binary class 5, id 6. */
#define MFW_EL_MARKERTYPE           66
/** MARKERSIZE, binary class 5, id 7. */
#define MFW_EL_MARKERSIZE           67
/** MARKERCOLR, binary class 5, id 8. */
#define MFW_EL_MARKERCOLR           68
/** TEXTINDEX, binary class 5, id 9. */
#define MFW_EL_TEXTINDEX            69
/** TEXTFONTINDEX, binary class 5, id 10. */
#define MFW_EL_TEXTFONTINDEX        70
/** TEXTPREC, binary class 5, id 11. */
#define MFW_EL_TEXTPREC             71
/** CHAREXPAN, binary class 5, id 12. */
#define MFW_EL_CHAREXPAN            72
/** CHARSPACE, binary class 5, id 13. */
#define MFW_EL_CHARSPACE            73
/** TEXTCOLR, binary class 5, id 14. */
#define MFW_EL_TEXTCOLR             74
/** CHARHEIGHT, binary class 5, id 15. */
#define MFW_EL_CHARHEIGHT           75
/** CHARORI, binary class 5, id 16. */
#define MFW_EL_CHARORI              76
/** TEXTPATH, binary class 5, id 17. */
#define MFW_EL_TEXTPATH             77
/** TEXTALIGN, binary class 5, id 18. */
#define MFW_EL_TEXTALIGN            78
/** CHARSETINDEX, binary class 5, id 19. */
#define MFW_EL_CHARSETINDEX         79
/** ALTCHARSETINDEX, binary class 5, id 20. */
#define MFW_EL_ALTCHARSETINDEX      80
/** FILLINDEX, binary class 5, id 21. */
#define MFW_EL_FILLINDEX            81
/** HATCHINDEX, binary class 5, id 24. */
#define MFW_EL_HATCHINDEX           82
/** PATINDEX, binary class 5, id 25. */
#define MFW_EL_PATINDEX             83
/** EDGEINDEX, binary class 5, id 26. */
#define MFW_EL_EDGEINDEX            84
/** EDGETYPE, binary class 5, id 27. */
#define MFW_EL_EDGETYPE             85
/** EDGEWIDTH, binary class 5, id 28. */
#define MFW_EL_EDGEWIDTH            86
/** EDGEVIS, binary class 5, id 30. */
#define MFW_EL_EDGEVIS              87
/** FILLREFPT, binary class 5, id 31. */
#define MFW_EL_FILLREFPT            88
/** PATTABLE, binary class 5, id 32. */
#define MFW_EL_PATTABLE             89
/** PATSIZE, binary class 5, id 33. */
#define MFW_EL_PATSIZE              90
/** COLRTABLE, binary class 5, id 34. */
#define MFW_EL_COLRTABLE            91
/** ASF, binary class 5, id 35. */
#define MFW_EL_ASF                  92
/** ESCAPE, binary class 6, id 1. */
#define MFW_EL_ESCAPE               93
/** MESSAGE, binary class 7, id 1. */
#define MFW_EL_MESSAGE              94
/** APPLDATA, binary class 7, id 2. */
#define MFW_EL_APPLDATA             95
/** Element-set name DRAWINGSET (element list entry -1, 0): MFW_MFElementList only. */
#define MFW_EL_DRAWINGSET           96
/** Element-set name DRAWINGPLUS (element list entry -1, 1): MFW_MFElementList only. */
#define MFW_EL_DRAWINGPLUS          97
/** NOOP, class 0, id 0 (MFW_NoOp). */
#define MFW_EL_NOOP                 98
/** BEGAPS, binary class 0, id 21. */
#define MFW_EL_BEGAPS               99
/** BEGAPSBODY, binary class 0, id 22. */
#define MFW_EL_BEGAPSBODY           100
/** ENDAPS, binary class 0, id 23. */
#define MFW_EL_ENDAPS               101
/** APSATTR, binary class 9, id 1. */
#define MFW_EL_APSATTR              102
/** BEGTILEARRAY, binary class 0, id 19. */
#define MFW_EL_BEGTILEARRAY         103
/** ENDTILEARRAY, binary class 0, id 20. */
#define MFW_EL_ENDTILEARRAY         104
/** BITONALTILE, binary class 4, id 28. */
#define MFW_EL_BITONALTILE          105
/** TILE, binary class 4, id 29. */
#define MFW_EL_TILE                 106
/** TRANSPCELLCOLR, binary class 3, id 20. */
#define MFW_EL_TRANSPCELLCOLR       107
/** ARCCTRREV, binary class 4, id 20. */
#define MFW_EL_ARCCTRREV            108
/** CONNEDGE, binary class 4, id 21. */
#define MFW_EL_CONNEDGE             109
/** HYPERBARC, binary class 4, id 22. */
#define MFW_EL_HYPERBARC            110
/** PARABARC, binary class 4, id 23. */
#define MFW_EL_PARABARC             111
/** NUB, binary class 4, id 24. */
#define MFW_EL_NUB                  112
/** NURB, binary class 4, id 25. */
#define MFW_EL_NURB                 113
/** POLYBEZIER, binary class 4, id 26. */
#define MFW_EL_POLYBEZIER           114
/** SYMBOL, binary class 4, id 27. */
#define MFW_EL_SYMBOL               115
/** INCRSYMBOL, clear text only. */
#define MFW_EL_INCRSYMBOL           116
/** BEGSEG, binary class 0, id 6. */
#define MFW_EL_BEGSEG               117
/** ENDSEG, binary class 0, id 7. */
#define MFW_EL_ENDSEG               118
/** BEGFIGURE, binary class 0, id 8. */
#define MFW_EL_BEGFIGURE            119
/** ENDFIGURE, binary class 0, id 9. */
#define MFW_EL_ENDFIGURE            120
/** BEGPROTREGION, binary class 0, id 13. */
#define MFW_EL_BEGPROTREGION        121
/** ENDPROTREGION, binary class 0, id 14. */
#define MFW_EL_ENDPROTREGION        122
/** BEGCOMPOLINE, binary class 0, id 15. */
#define MFW_EL_BEGCOMPOLINE         123
/** ENDCOMPOLINE, binary class 0, id 16. */
#define MFW_EL_ENDCOMPOLINE         124
/** BEGCOMPOTEXTPATH, binary class 0, id 17. */
#define MFW_EL_BEGCOMPOTEXTPATH     125
/** ENDCOMPOTEXTPATH, binary class 0, id 18. */
#define MFW_EL_ENDCOMPOTEXTPATH     126
/** NAMEPREC, binary class 1, id 16. */
#define MFW_EL_NAMEPREC             127
/** MAXVDCEXT, binary class 1, id 17. */
#define MFW_EL_MAXVDCEXT            128
/** SEGPRIEXT, binary class 1, id 18. */
#define MFW_EL_SEGPRIEXT            129
/** COLRMODEL, binary class 1, id 19. */
#define MFW_EL_COLRMODEL            130
/** COLRCALIB, binary class 1, id 20. */
#define MFW_EL_COLRCALIB            131
/** FONTPROP, binary class 1, id 21. */
#define MFW_EL_FONTPROP             132
/** GLYPHMAP, binary class 1, id 22. */
#define MFW_EL_GLYPHMAP             133
/** SYMBOLLIBLIST, binary class 1, id 23. */
#define MFW_EL_SYMBOLLIBLIST        134
/** DEVVP, binary class 2, id 8. */
#define MFW_EL_DEVVP                135
/** DEVVPMODE, binary class 2, id 9. */
#define MFW_EL_DEVVPMODE            136
/** DEVVPMAP, binary class 2, id 10. */
#define MFW_EL_DEVVPMAP             137
/** LINEREP, binary class 2, id 11. */
#define MFW_EL_LINEREP              138
/** MARKERREP, binary class 2, id 12. */
#define MFW_EL_MARKERREP            139
/** TEXTREP, binary class 2, id 13. */
#define MFW_EL_TEXTREP              140
/** FILLREP, binary class 2, id 14. */
#define MFW_EL_FILLREP              141
/** EDGEREP, binary class 2, id 15. */
#define MFW_EL_EDGEREP              142
/** INTSTYLEMODE, binary class 2, id 16. */
#define MFW_EL_INTSTYLEMODE         143
/** LINEEDGETYPEDEF, binary class 2, id 17. */
#define MFW_EL_LINEEDGETYPEDEF      144
/** HATCHSTYLEDEF, binary class 2, id 18. */
#define MFW_EL_HATCHSTYLEDEF        145
/** GEOPATDEF, binary class 2, id 19. */
#define MFW_EL_GEOPATDEF            146
/** LINECLIPMODE, binary class 3, id 7. */
#define MFW_EL_LINECLIPMODE         147
/** MARKERCLIPMODE, binary class 3, id 8. */
#define MFW_EL_MARKERCLIPMODE       148
/** EDGECLIPMODE, binary class 3, id 9. */
#define MFW_EL_EDGECLIPMODE         149
/** NEWREGION, binary class 3, id 10. */
#define MFW_EL_NEWREGION            150
/** SAVEPRIMCONT, binary class 3, id 11. */
#define MFW_EL_SAVEPRIMCONT         151
/** RESPRIMCONT, binary class 3, id 12. */
#define MFW_EL_RESPRIMCONT          152
/** PROTREGION, binary class 3, id 17. */
#define MFW_EL_PROTREGION           153
/** GENTEXTPATHMODE, binary class 3, id 18. */
#define MFW_EL_GENTEXTPATHMODE      154
/** MITRELIMIT, binary class 3, id 19. */
#define MFW_EL_MITRELIMIT           155
/** PICKID, binary class 5, id 36. */
#define MFW_EL_PICKID               156
/** LINECAP, binary class 5, id 37. */
#define MFW_EL_LINECAP              157
/** LINEJOIN, binary class 5, id 38. */
#define MFW_EL_LINEJOIN             158
/** LINETYPECONT, binary class 5, id 39. */
#define MFW_EL_LINETYPECONT         159
/** LINETYPEINITOFFSET, binary class 5, id 40. */
#define MFW_EL_LINETYPEINITOFFSET   160
/** TEXTSCORETYPE, binary class 5, id 41. */
#define MFW_EL_TEXTSCORETYPE        161
/** RESTRTEXTTYPE, binary class 5, id 42. */
#define MFW_EL_RESTRTEXTTYPE        162
/** INTERPINT, binary class 5, id 43. */
#define MFW_EL_INTERPINT            163
/** EDGECAP, binary class 5, id 44. */
#define MFW_EL_EDGECAP              164
/** EDGEJOIN, binary class 5, id 45. */
#define MFW_EL_EDGEJOIN             165
/** EDGETYPECONT, binary class 5, id 46. */
#define MFW_EL_EDGETYPECONT         166
/** EDGETYPEINITOFFSET, binary class 5, id 47. */
#define MFW_EL_EDGETYPEINITOFFSET   167
/** SYMBOLLIBINDEX, binary class 5, id 48. */
#define MFW_EL_SYMBOLLIBINDEX       168
/** SYMBOLCOLR, binary class 5, id 49. */
#define MFW_EL_SYMBOLCOLR           169
/** SYMBOLSIZE, binary class 5, id 50. */
#define MFW_EL_SYMBOLSIZE           170
/** SYMBOLORI, binary class 5, id 51. */
#define MFW_EL_SYMBOLORI            171
/** COPYSEG, binary class 8, id 1. */
#define MFW_EL_COPYSEG              172
/** INHFILTER, binary class 8, id 2. */
#define MFW_EL_INHFILTER            173
/** CLIPINH, binary class 8, id 3. */
#define MFW_EL_CLIPINH              174
/** SEGTRAN, binary class 8, id 4. */
#define MFW_EL_SEGTRAN              175
/** SEGHIGHL, binary class 8, id 5. */
#define MFW_EL_SEGHIGHL             176
/** SEGDISPPRI, binary class 8, id 6. */
#define MFW_EL_SEGDISPPRI           177
/** SEGPICKPRI, binary class 8, id 7. */
#define MFW_EL_SEGPICKPRI           178
/** PICDIR, binary class 1, id 24. */
#define MFW_EL_PICDIR               179
/** APSDIR, binary class 2, id 20. */
#define MFW_EL_APSDIR               180
/** Element-set name VERSION2 (element list entry -1, 2): MFW_MFElementList only. */
#define MFW_EL_VERSION2             181
/** Element-set name EXTDPRIM (element list entry -1, 3): MFW_MFElementList only. */
#define MFW_EL_EXTDPRIM             182
/** Element-set name VERSION2GKSM (element list entry -1, 4): MFW_MFElementList only. */
#define MFW_EL_VERSION2GKSM         183
/** Element-set name VERSION3 (element list entry -1, 5): MFW_MFElementList only. */
#define MFW_EL_VERSION3             184
/** Element-set name VERSION4 (element list entry -1, 6): MFW_MFElementList only. */
#define MFW_EL_VERSION4             185
/** SYMBOLLIST, binary class 1, id 25. */
#define MFW_EL_SYMBOLLIST           186
/** SYMBOLINDEX, binary class 5, id 52. */
#define MFW_EL_SYMBOLINDEX          187
/** OBSAPSATTR, binary class 7, id 3. */
#define MFW_EL_OBSAPSATTR           188
/** The number of element indices. */
#define MFW_ELEMENT_COUNT           189
/** @} */

/* ------------------------------------------------------------------------
 * Shared cell types
 * ---------------------------------------------------------------------- */

/** A VDC (virtual device coordinate) value: read as `integer` while the
 * active metafile's VDC type is integer (the default), as `real` once
 * MFW_VdcType(1) has been written. Always 8 bytes. In C89 a brace
 * initialiser sets `integer`: `VdcValue v = { 30 };`. */
typedef union VdcValue {
    int integer; /**< the value while VDCs are integers */
    double real; /**< the value while VDCs are reals */
} VdcValue;

/** A point, or a vector (dx, dy). */
typedef struct VdcPoint {
    VdcValue x; /**< x, or dx of a vector */
    VdcValue y; /**< y, or dy of a vector */
} VdcPoint;

/** A colour: is_direct 0 makes c0 a colour index; any other value makes
 * c0, c1, c2 the red, green and blue components. */
typedef struct ColourValue {
    int is_direct; /**< 0 colour index in c0, else direct colour */
    int c0;        /**< colour index, or red */
    int c1;        /**< green (direct colour only) */
    int c2;        /**< blue (direct colour only) */
} ColourValue;

/** A counted string, not NUL-terminated. In the binary encoding a string is
 * at most 32704 bytes: a longer one is cut, and its `length` is set to 32704
 * by the call that writes it. */
typedef struct CgmString {
    int length;       /**< bytes at `text`; negative lengths are refused (MFW_ERR_COUNT) */
    const char *text; /**< the bytes, any values; may be NULL when `length` is 0 */
} CgmString;

/** One member of a structured data record (ISO/IEC 8632-1 SDR): a data type
 * 1..22, a count, and `count` data elements at `data`, laid out by the
 * member's category:
 *   0 SdrMember (one nested record per element)   1 int (signed)
 *   2 int (unsigned)    3 three ints (r, g, b)    4 double
 *   5 CgmString         6 VdcValue
 * The library writes `category` for data types 1..6 and 8..22; for data type
 * 7 (and any type outside 1..22) the caller sets it. Member arrays must
 * therefore be writable.
 *
 * Two data types take their form from the metafile, as ISO/IEC 8632-3 has
 * it. A name (4) is an int written at the name precision (16 bits, or what
 * MFW_IntPrec(MFW_EL_NAMEPREC, ...) last set). A viewport coordinate (15)
 * follows the device viewport mode (DEVVPMODE): while it is fraction of
 * the drawing surface (the default, and after MFW_Mode(MFW_EL_DEVVPMODE, 0))
 * each element is a double, written as a real of the real precision
 * (category 4); after MFW_Mode(MFW_EL_DEVVPMODE, 1) (millimetres) each is
 * an int, written at the integer precision (category 1). Lay `data` out as
 * the mode makes it: `double vc[2] = { 0.25, 0.5 };` under the default. */
typedef struct SdrMember {
    int data_type; /**< ISO/IEC 8632-1 data type: 1 SDR, 2 colour index, 3 direct colour, 4 name, 5 enumerated,
                        6 integer, 8..10 signed 8/16/32-bit, 11 index, 12 real, 13 string, 14 fixed string,
                        15 viewport coordinate (double or int, see above), 16 VDC, 17 colour component,
                        18/19/22 unsigned 8/32/16-bit, 20 bit stream, 21 colour list */
    int count;     /**< data elements at `data`; negative counts are refused (MFW_ERR_COUNT) */
    int category;  /**< MFW_SDR_ layout of `data`; written by the library for data types 1..6 and 8..22 */
    void *data;    /**< `count` elements of the category's C type */
} SdrMember;

/** @name Structured data member categories
 * The C type of one data element of an SdrMember.
 * @{ */
#define MFW_SDR_NESTED   0 /**< SdrMember: a nested record of one member */
#define MFW_SDR_SIGNED   1 /**< int */
#define MFW_SDR_UNSIGNED 2 /**< int, written unsigned */
#define MFW_SDR_COLOUR   3 /**< three ints: red, green, blue */
#define MFW_SDR_REAL     4 /**< double */
#define MFW_SDR_STRING   5 /**< CgmString */
#define MFW_SDR_VDC      6 /**< VdcValue */
/** @} */

/** Allocation hook for MFW_Initialize: returns a block of `byte_count` bytes,
 * or NULL (the call that needed it then fails with MFW_ERR_NO_MEMORY). */
typedef void *(MFW_CALL *MFW_AllocHook)(int byte_count);
/** Release hook for MFW_Initialize: takes back a block of the alloc hook. */
typedef void (MFW_CALL *MFW_ReleaseHook)(void *block);

/* ------------------------------------------------------------------------
 * Lifecycle
 * ---------------------------------------------------------------------- */

/**
 * @brief Initialises the library.
 *
 * Call it before anything but MFW_GetLastError and MFW_GetVersion. A second
 * call closes every metafile still open first, exactly as MFW_Terminate does
 * (their blocks go back through the hooks they came from), then installs the
 * new hooks. No metafile is active afterwards.
 *
 * @param alloc_hook   allocates the library's blocks; NULL: malloc
 * @param release_hook releases them; NULL: free
 * @return 0.
 *
 * @code
 * MFW_Initialize(NULL, NULL);   // returns 0
 * @endcode
 */
MFW_API int MFW_CALL MFW_Initialize(MFW_AllocHook alloc_hook, MFW_ReleaseHook release_hook);

/**
 * @brief Closes every open metafile and removes the hooks.
 *
 * Metafiles are closed in handle order (each one's buffer is written out; a
 * caller's stream is flushed and left open); no metafile is active
 * afterwards.
 *
 * @return 0, even when a final write failed (close each metafile with
 *         MFW_CloseCgmFile first to learn of that).
 *
 * @code
 * MFW_Terminate();   // returns 0
 * @endcode
 */
MFW_API int MFW_CALL MFW_Terminate(void);

/**
 * @brief Creates (or truncates) a file and opens a metafile on it.
 *
 * The new metafile is not made active. Costs two 32768-byte blocks and one
 * record, obtained through the allocation hook. The file is opened in binary
 * mode in both encodings, so on Windows too it holds exactly the metafile's
 * bytes (no CR before LF).
 *
 * @param file_name the file, opened with fopen(file_name, "wb")
 * @param encoding  MFW_ENCODING_BINARY or MFW_ENCODING_CLEARTEXT
 * @return the handle 0..9, or -1 with MFW_GetLastError():
 *   - MFW_ERR_ENCODING: encoding other than 2 or 3 (checked first, nothing is created)
 *   - MFW_ERR_NO_HANDLE: ten metafiles are open (nothing is created)
 *   - MFW_ERR_NO_STREAM: file_name is NULL, or the file cannot be opened
 *   - MFW_ERR_NO_MEMORY: a block cannot be obtained (the file then stays on disk, empty)
 *
 * @code
 * int h = MFW_CreateCgmFile("drawing.cgm", MFW_ENCODING_BINARY);   // 0 for the first one
 * if (h < 0 || MFW_SetActiveHandle(h)) return MFW_GetLastError();
 * MFW_CreateCgmFile("drawing.cgm", 4);   // -1, MFW_ERR_ENCODING
 * @endcode
 */
MFW_API int MFW_CALL MFW_CreateCgmFile(const char *file_name, int encoding);

/**
 * @brief Opens a metafile on a stream the caller has opened.
 *
 * As MFW_CreateCgmFile, on a stream open for writing in binary mode. The
 * library writes at the stream's current position, flushes it at close and
 * never closes it. The stream's mode is the caller's choice: on Windows a
 * stream opened in text mode turns every LF byte into CR LF, which breaks
 * binary metafiles and changes clear-text ones.
 *
 * @param stream   the caller's stream; it must stay open until the metafile is closed
 * @param encoding MFW_ENCODING_BINARY or MFW_ENCODING_CLEARTEXT
 * @return the handle 0..9, or -1 with MFW_ERR_ENCODING, MFW_ERR_NO_STREAM
 *         (stream is NULL), MFW_ERR_NO_HANDLE or MFW_ERR_NO_MEMORY.
 *
 * @code
 * int h = MFW_CreateRemoteCgmFile(stdout, MFW_ENCODING_CLEARTEXT);
 * MFW_CreateRemoteCgmFile(NULL, MFW_ENCODING_BINARY);   // -1, MFW_ERR_NO_STREAM
 * @endcode
 */
MFW_API int MFW_CALL MFW_CreateRemoteCgmFile(FILE *stream, int encoding);

/**
 * @brief Writes out a metafile and closes it.
 *
 * Writes out the buffered bytes, releases the metafile's blocks and empties
 * the handle; the library's own stream is closed, a caller's stream is
 * flushed and left open. Closing the active metafile leaves none active.
 * Bytes staged for an unfinished defaults replacement are dropped.
 *
 * @param handle a handle of MFW_CreateCgmFile or MFW_CreateRemoteCgmFile
 * @return 0, or 1 with MFW_GetLastError():
 *   - MFW_ERR_BAD_HANDLE: handle outside 0..9
 *   - MFW_ERR_NOT_OPEN: no metafile on the handle (nothing changes)
 *   - MFW_ERR_WRITE: the last write, the flush or the close of the stream
 *     failed: the handle is released all the same, but the file is incomplete
 *   - MFW_ERR_BROKEN: an earlier failure cut an element short (or lost bytes
 *     in stdio's buffer; see "After a failure" at the top): what was
 *     buffered is handed to the stream if it still takes bytes, the handle
 *     is released, and the file ends inside an element
 *
 * @code
 * MFW_CloseCgmFile(h);   // 0
 * MFW_CloseCgmFile(h);   // 1, MFW_ERR_NOT_OPEN
 * @endcode
 */
MFW_API int MFW_CALL MFW_CloseCgmFile(int handle);

/**
 * @brief Makes an open metafile the one every element call writes to.
 *
 * @param handle a handle of an open metafile
 * @return 0, or 1 with MFW_ERR_BAD_HANDLE (outside 0..9) or MFW_ERR_NOT_OPEN
 *         (no metafile on it); the active metafile then stays as it was.
 *
 * @code
 * MFW_SetActiveHandle(10);   // 1, MFW_ERR_BAD_HANDLE
 * @endcode
 */
MFW_API int MFW_CALL MFW_SetActiveHandle(int handle);

/**
 * @brief The code of the last failing call.
 *
 * Does not change the code, and may be called before MFW_Initialize.
 *
 * @return an MFW_ERR_ code (3000..3019), or MFW_NO_ERROR (-1) when the last
 *         call succeeded.
 *
 * @code
 * MFW_SetDebug(8);
 * MFW_GetLastError();   // 3000, MFW_ERR_DEBUG_LEVEL
 * @endcode
 */
MFW_API int MFW_CALL MFW_GetLastError(void);

/**
 * @brief The library's version, "MAJOR.MINOR" of the library loaded.
 *
 * Copies four bytes to the cell at `version`: the digits of MAJOR and MINOR
 * of the header the library was built with, a period between them, and a
 * zero byte. Leaves the last-error code alone, and may be called before
 * MFW_Initialize.
 *
 * @param version a cell of at least 4 bytes
 * @return 0, or 1 for a NULL address.
 *
 * @code
 * char v[4];
 * MFW_GetVersion(v);   // 0; v holds "6.1"
 * @endcode
 */
MFW_API int MFW_CALL MFW_GetVersion(void *version);

/**
 * @brief Stores a debug level (nothing reads it; the library never prints).
 *
 * @param level 0..7
 * @return 0, or 1 with MFW_ERR_DEBUG_LEVEL.
 *
 * @code
 * MFW_SetDebug(0);   // 0
 * MFW_SetDebug(8);   // 1, MFW_ERR_DEBUG_LEVEL
 * @endcode
 */
MFW_API int MFW_CALL MFW_SetDebug(int level);

/* ------------------------------------------------------------------------
 * Element calls
 *
 * Every function below writes one element (MFW_BeginMFDefaults and
 * MFW_EndMFDefaults: see there) into the active metafile and returns 0, or 1
 * with one of these codes, besides the ones each lists:
 *   MFW_ERR_NOT_OPEN      no metafile is active, or MFW_Initialize was not called
 *   MFW_ERR_RANGE         (functions taking an element index) an index
 *                         outside 0..188, or an element-set name
 *   MFW_ERR_CLEARTEXT_ONLY (functions taking an element index) an incremental
 *                         form or MFW_EL_ENDMFDEFAULTS on a binary metafile
 *   MFW_ERR_LAYOUT        the binary element would have a value cut by a
 *                         partition, or more than 2^31-1 parameter bytes
 *   MFW_ERR_FORMAT_REAL   a real argument the metafile cannot hold: one that
 *                         is not finite, in clear text; in binary, one that
 *                         its fixed-point form cannot hold (not finite, or
 *                         outside -32768 <= x < 32768 for 16 + 16, the
 *                         default, or -2^31 <= x < 2^31 for 32 + 32), real
 *                         VDCs and the reals of structured data records
 *                         included; the IEEE forms write every value
 *   MFW_ERR_STAGING_FULL  the element does not fit what is left of a binary
 *                         defaults replacement (32767 bytes)
 *   MFW_ERR_NO_MEMORY     (functions writing strings) a clear-text string
 *                         holding both ' and " needs a copy, and the
 *                         allocation hook gave none: the element takes one
 *                         block, as long as the longest such string with its
 *                         delimiter doubled, before its first byte, and
 *                         gives it back before the call returns
 *   MFW_ERR_WRITE         the stream took fewer bytes than offered when the
 *                         buffer was handed over
 *   MFW_ERR_BROKEN        an earlier write failure cut an element short: the
 *                         metafile takes no more elements
 * All but MFW_ERR_WRITE are found before anything is written; what each
 * failure leaves is said under "After a failure" at the top. Examples show the bytes (hex) each writes on a fresh binary
 * metafile with the default precisions (16-bit integers, indices and integer
 * VDCs, 8-bit colours and colour indices, 32-bit fixed-point reals), and the
 * line it writes on a fresh clear-text one.
 * ---------------------------------------------------------------------- */

/**
 * @brief An element without parameters.
 *
 * MFW_EL_ENDMF, MFW_EL_BEGPICBODY, MFW_EL_ENDPIC, MFW_EL_BEGAPSBODY,
 * MFW_EL_ENDAPS, MFW_EL_ENDTILEARRAY, MFW_EL_ENDSEG, MFW_EL_ENDFIGURE and
 * the other elements of no parameters; MFW_EL_ENDMFDEFAULTS in clear text
 * only. Any other index writes that element's header with no parameters.
 * After MFW_EL_ENDMF the whole metafile is handed to the stream.
 *
 * @param element the element index
 * @return 0, or 1 with the element-call codes; MFW_ERR_WRITE also when only
 *         the flush after ENDMF failed (the element is then buffered whole:
 *         once the stream is mended MFW_CloseCgmFile writes it; do not
 *         repeat the call). An element without parameters is handed over in
 *         one write, so a failure never cuts it.
 *
 * @code
 * MFW_Term(MFW_EL_ENDPIC);
 * @endcode
 * Binary `00 A0`; clear text `ENDPIC;`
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

/** A list of strings (MFW_StringList). */
typedef struct StringListRecord {
    int count;           /**< strings at `strings`, at least 1 */
    CgmString *strings;  /**< the strings; a binary string longer than 32704 bytes is cut in place */
} StringListRecord;

/** A metafile element list (MFW_MFElementList). */
typedef struct ElementListRecord {
    int count;           /**< entries at `elements`, at least 1 */
    const int *elements; /**< MFW_EL_ indices 0..187, element-set names included */
} ElementListRecord;

/** A character set list (MFW_CharSetList). */
typedef struct CharSetListRecord {
    int count;            /**< entries in `types` and `names`, at least 1 */
    const int *types;     /**< 0 STD94, 1 STD96, 2 STD94MULTIBYTE, 3 STD96MULTIBYTE, 4 COMPLETECODE */
    CgmString *names;     /**< designation sequence tails, one per type */
} CharSetListRecord;

/**
 * @brief An element whose one parameter is a string.
 *
 * MFW_EL_BEGMF, MFW_EL_BEGPIC, MFW_EL_MFDESC, MFW_EL_SYMBOLLIBLIST-like
 * lists of one and the like: the string is written as the element's one
 * string parameter. In binary a string longer than 32704 bytes is cut, and its
 * `length` set to 32704.
 *
 * @param element the element index
 * @param string  the string (its length may be changed, see above)
 * @return 0, or 1 with MFW_ERR_COUNT (NULL string, negative length, NULL
 *         text with a positive length) or an element-call code.
 *
 * @code
 * CgmString name = { 7, "drawing" };
 * MFW_String(MFW_EL_BEGMF, &name);
 * @endcode
 * Binary `00 28 07 64 72 61 77 69 6E 67`; clear text `BEGMF "drawing";`
 */
MFW_API int MFW_CALL MFW_String(int element, CgmString *string);

/**
 * @brief An element whose parameters are a list of strings: MFW_EL_FONTLIST.
 *
 * @param element the element index
 * @param list    the strings (binary: each cut to 32704 bytes in place)
 * @return 0, or 1 with MFW_ERR_COUNT (NULL list or array, count below 1, a
 *         bad string) or an element-call code.
 *
 * @code
 * CgmString fonts[2] = { { 9, "Helvetica" }, { 5, "Times" } };
 * StringListRecord list = { 2, fonts };
 * MFW_StringList(MFW_EL_FONTLIST, &list);
 * @endcode
 * Binary `11 B0 09 48 65 6C 76 65 74 69 63 61 05 54 69 6D 65 73`;
 * clear text `FONTLIST "Helvetica" "Times";`
 */
MFW_API int MFW_CALL MFW_StringList(int element, StringListRecord *list);

/**
 * @brief An element whose one parameter is an integer.
 *
 * MFW_EL_MFVERSION, MFW_EL_COLRPREC and MFW_EL_COLRINDEXPREC (integers;
 * in binary the bit widths 8, 16, 24 and 32 also set the precision of later
 * colours; in clear text the value is the largest component or index, and
 * 255, 65535, 16777215 and 4294967295 (passed as -1) set 8, 16, 24 and 32
 * bits; other values are written as given and leave the precision as it
 * was); MFW_EL_MAXCOLRINDEX (a colour index); and index elements such as
 * MFW_EL_LINEINDEX, MFW_EL_LINETYPE, MFW_EL_MARKERTYPE, MFW_EL_HATCHINDEX,
 * MFW_EL_EDGETYPE, MFW_EL_TEXTFONTINDEX (index precision).
 *
 * @param element the element index
 * @param value   the value, written in the element's precision
 * @return 0, or 1 with an element-call code.
 *
 * @code
 * MFW_Integer(MFW_EL_MAXCOLRINDEX, 63);
 * @endcode
 * Binary `11 21 3F 00`; clear text `MAXCOLRINDEX 63;`
 */
MFW_API int MFW_CALL MFW_Integer(int element, int value);

/**
 * @brief Sets the precision of integers, integer VDCs or names: MFW_EL_INTEGERPREC, MFW_EL_VDCINTEGERPREC or MFW_EL_NAMEPREC.
 *
 * Binary: `first` is the width in bits (8, 16, 24 or 32 set the precision of
 * later integers, integer VDCs or the names of structured data records;
 * `second` is ignored). Clear text: the smallest and largest value, both
 * written.
 *
 * @param element MFW_EL_INTEGERPREC, MFW_EL_VDCINTEGERPREC or MFW_EL_NAMEPREC
 * @param first   binary: bits; clear text: smallest value
 * @param second  clear text: largest value
 * @return 0, or 1 with an element-call code.
 *
 * @code
 * MFW_IntPrec(MFW_EL_INTEGERPREC, 32, 0);          // binary
 * MFW_IntPrec(MFW_EL_INTEGERPREC, -32768, 32767);  // clear text
 * @endcode
 * Binary `10 82 00 20`; clear text `INTEGERPREC -32768 32767;`
 */
MFW_API int MFW_CALL MFW_IntPrec(int element, int first, int second);

/**
 * @brief Sets the precision of indices (MFW_EL_INDEXPREC), with the arguments of MFW_IntPrec.
 *
 * @param first  binary: bits (8, 16, 24, 32 set the precision of later indices); clear text: smallest value
 * @param second clear text: largest value
 * @return 0, or 1 with an element-call code.
 *
 * @code
 * MFW_IndexPrec(8, 0);     // binary
 * MFW_IndexPrec(0, 255);   // clear text
 * @endcode
 * Binary `10 C2 00 08`; clear text `INDEXPREC 0 255;`
 */
MFW_API int MFW_CALL MFW_IndexPrec(int first, int second);

/**
 * @brief Sets the form of reals or of real VDCs: MFW_EL_REALPREC or MFW_EL_VDCREALPREC.
 *
 * Binary: a is the form (0 floating, 1 fixed), b the exponent or whole-part
 * width, c the fraction width, in bits, a and b truncated toward zero
 * (saturating; NaN counts as 0); (0,9,23), (0,12,52), (1,16,16) and
 * (1,32,32) select the form of later reals. Clear text: the smallest and
 * largest real, and the digits written after the decimal point of later
 * reals (a negative count prints 6).
 *
 * @param element MFW_EL_REALPREC or MFW_EL_VDCREALPREC
 * @param a binary: form; clear text: smallest real
 * @param b binary: exponent or whole-part bits; clear text: largest real
 * @param c binary: fraction bits; clear text: digits after the point
 * @return 0, or 1 with an element-call code.
 *
 * @code
 * MFW_RealPrecision(MFW_EL_VDCREALPREC, 0, 12, 52);          // binary: IEEE double
 * MFW_RealPrecision(MFW_EL_VDCREALPREC, -1000.0, 1000.0, 3); // clear text
 * @endcode
 * Binary `30 46 00 00 00 0C 00 34`; clear text `VDCREALPREC -1000.0 1000.0 3;`
 */
MFW_API int MFW_CALL MFW_RealPrecision(int element, double a, double b, int c);

/**
 * @brief Says whether VDCs are integers or reals from then on (MFW_EL_VDCTYPE: 0 integer, 1 real).
 *
 * From then on VdcValue cells are read as `integer` or as `real`.
 *
 * @param type 0 or 1
 * @return 0, or 1 with MFW_ERR_RANGE (type outside 0..1) or an element-call code.
 *
 * @code
 * MFW_VdcType(1);
 * @endcode
 * Binary `10 62 00 01`; clear text `VDCTYPE REAL;`
 */
MFW_API int MFW_CALL MFW_VdcType(int type);

/**
 * @brief A mode element: colour selection, or the line, marker or edge width mode.
 *
 * MFW_EL_COLRMODE (0 indexed, 1 direct), MFW_EL_LINEWIDTHMODE,
 * MFW_EL_MARKERSIZEMODE, MFW_EL_EDGEWIDTHMODE (0 absolute, 1 scaled); the
 * mode decides how later colours and widths are written. MFW_EL_DEVVPMODE
 * (0 fraction of the drawing surface, 1 millimetres) is written the same
 * way, its VC specifier alone (the clear-text keyword is the width modes',
 * and no metric scale factor follows); it decides how later viewport
 * coordinates of structured data records are written (see SdrMember).
 *
 * @param element one of the five
 * @param value   0 or 1
 * @return 0, or 1 with MFW_ERR_RANGE (value other than 0 or 1) or an element-call code.
 *
 * @code
 * MFW_Mode(MFW_EL_COLRMODE, 1);
 * @endcode
 * Binary `20 42 00 01`; clear text `COLRMODE DIRECT;`
 */
MFW_API int MFW_CALL MFW_Mode(int element, int value);

/**
 * @brief Says whether VDCs are abstract or a metric scale, and its factor (MFW_EL_SCALEMODE).
 *
 * @param mode   0 abstract, 1 metric
 * @param factor millimetres per VDC unit (metric), written as a 32-bit floating-point real in binary
 * @return 0, or 1 with MFW_ERR_RANGE (mode outside 0..1) or an element-call code.
 *
 * @code
 * MFW_ScaleMode(1, 0.5);
 * @endcode
 * Binary `20 26 00 01 3F 00 00 00`; clear text `SCALEMODE METRIC 0.50;`
 */
MFW_API int MFW_CALL MFW_ScaleMode(int mode, double factor);

/**
 * @brief Announces the character coding of the metafile's text (MFW_EL_CHARCODING).
 *
 * @param code 0 BASIC7BIT, 1 BASIC8BIT, 2 EXTD7BIT, 3 EXTD8BIT
 * @return 0, or 1 with MFW_ERR_RANGE (code outside 0..3) or an element-call code.
 *
 * @code
 * MFW_CharCodeAnnounce(1);
 * @endcode
 * Binary `11 E2 00 01`; clear text `CHARCODING BASIC8BIT;`
 */
MFW_API int MFW_CALL MFW_CharCodeAnnounce(int code);

/**
 * @brief Names the character sets the text of the metafile may use (MFW_EL_CHARSETLIST).
 *
 * @param list the types and designation tails
 * @return 0, or 1 with MFW_ERR_COUNT (NULL record or arrays, count below 1,
 *         a bad string), MFW_ERR_RANGE (any type outside 0..4, all checked
 *         first) or an element-call code.
 *
 * @code
 * int types[1] = { 0 };
 * CgmString tails[1] = { { 1, "B" } };
 * CharSetListRecord list = { 1, types, tails };
 * MFW_CharSetList(&list);
 * @endcode
 * Binary `11 C4 00 00 01 42`; clear text `CHARSETLIST STD94 "B";`
 */
MFW_API int MFW_CALL MFW_CharSetList(CharSetListRecord *list);

/**
 * @brief Lists the elements and element sets the metafile uses (MFW_EL_MFELEMLIST).
 *
 * Entries are element indices 0..187, element-set names included. The binary
 * list leaves MFW_EL_ENDMFDEFAULTS out, since that element has no binary form,
 * and names a clear-text incremental form (MFW_EL_INCRLINE and the like) by
 * the class and id of its element (MFW_EL_LINE: 4, 1), of which it is a
 * notation.
 *
 * @param list the entries
 * @return 0, or 1 with MFW_ERR_COUNT (NULL record or array, count below 1,
 *         or in binary a list of nothing but MFW_EL_ENDMFDEFAULTS),
 *         MFW_ERR_RANGE (an entry outside 0..187) or an element-call code.
 *
 * @code
 * int sets[1] = { MFW_EL_DRAWINGPLUS };
 * ElementListRecord list = { 1, sets };
 * MFW_MFElementList(&list);
 * @endcode
 * Binary `11 66 00 01 FF FF 00 01`; clear text `MFELEMLIST "DRAWINGPLUS";`
 */
MFW_API int MFW_CALL MFW_MFElementList(ElementListRecord *list);

/**
 * @brief Opens a metafile defaults replacement.
 *
 * Binary: the elements that follow are collected (at most 32767 bytes; an
 * element that would not fit is refused whole with MFW_ERR_STAGING_FULL)
 * and written by MFW_EndMFDefaults as one BEGMFDEFAULTS element. Clear text:
 * writes BEGMFDEFAULTS; the elements that follow are written as usual. In
 * binary a replacement cannot begin while another is open, or while the
 * elements of one whose MFW_EndMFDefaults failed before writing any of them
 * still wait: MFW_ERR_STAGING_FULL, and the collected elements stay as they
 * are (one that failed part-way: MFW_ERR_BROKEN, see MFW_EndMFDefaults).
 * Structure attributes and tiles are refused inside a binary replacement
 * (MFW_ERR_STAGING_FULL).
 *
 * @return 0, or 1 with MFW_ERR_STAGING_FULL (see above) or an element-call code.
 *
 * @code
 * MFW_BeginMFDefaults();
 * MFW_Integer(MFW_EL_LINEINDEX, 2);
 * MFW_EndMFDefaults();
 * @endcode
 * Binary `11 84 50 22 00 02` (one element holding LINEINDEX 2); clear text
 * `BEGMFDEFAULTS;`, `LINEINDEX 2;`, `ENDMFDEFAULTS;`
 */
MFW_API int MFW_CALL MFW_BeginMFDefaults(void);

/**
 * @brief Closes the metafile defaults replacement (see MFW_BeginMFDefaults).
 *
 * Binary: writes BEGMFDEFAULTS holding the collected elements; when that
 * fails they stay collected and the next MFW_EndMFDefaults writes them,
 * continuing exactly where the failed call stopped. Once part of the
 * element is out, every other element call, and the close, fail with
 * MFW_ERR_BROKEN until that retry has written the rest. With none collected
 * and none open it writes an empty BEGMFDEFAULTS. Clear text: writes
 * ENDMFDEFAULTS.
 *
 * @return 0, or 1 with an element-call code.
 *
 * See MFW_BeginMFDefaults for the example.
 */
MFW_API int MFW_CALL MFW_EndMFDefaults(void);

/* ------------------------------------------------------------------------
 * Graphical primitives
 *
 * A negative count or string length, a NULL record, or NULL points or text
 * behind a positive count give MFW_ERR_COUNT; an enumerated field out of
 * range gives MFW_ERR_RANGE; both before anything is written.
 * ---------------------------------------------------------------------- */

/** Points in a row (MFW_Poly). */
typedef struct PointListRecord {
    int count;              /**< points at `points`, 0 or more */
    int reserved;           /**< not read */
    const VdcPoint *points; /**< the points, written as given */
} PointListRecord;

/** A polybezier (MFW_PolyBezier). */
typedef struct PolyBezierRecord {
    int continuity;         /**< 1 discontinuous (4 points a curve), 2 continuous (3 points a curve after the first); not checked */
    int count;              /**< points at `points` */
    const VdcPoint *points; /**< the control points */
} PolyBezierRecord;

/** One vertex of a polygon set. */
typedef struct PolySetVertex {
    VdcPoint point; /**< the vertex */
    int edge_out;   /**< edge to the next vertex: 0 invisible, 1 visible, 2 close invisible, 3 close visible */
} PolySetVertex;

/** A polygon set (MFW_PolySet): polygons end at a "close" edge flag. */
typedef struct PolySetRecord {
    int count;                     /**< vertices at `vertices` */
    int reserved;                  /**< not read */
    const PolySetVertex *vertices; /**< the vertices */
} PolySetRecord;

/** A circle (MFW_Circle). */
typedef struct CircleRecord {
    VdcPoint centre; /**< the centre */
    VdcValue radius; /**< the radius */
} CircleRecord;

/** A closed three-point arc (MFW_Arc3PtClose). */
typedef struct Arc3PtCloseRecord {
    VdcPoint start;        /**< where the arc starts */
    VdcPoint intermediate; /**< a point the arc passes through */
    VdcPoint end;          /**< where the arc ends */
    int close_type;        /**< 0 pie, 1 chord */
} Arc3PtCloseRecord;

/** A circular arc by its centre (MFW_ArcCenter). */
typedef struct ArcCenterRecord {
    VdcPoint centre;       /**< the centre */
    VdcPoint start_vector; /**< direction of the start from the centre */
    VdcPoint end_vector;   /**< direction of the end from the centre */
    VdcValue radius;       /**< the radius */
} ArcCenterRecord;

/** A closed circular arc by its centre (MFW_ArcCenterClose). */
typedef struct ArcCenterCloseRecord {
    VdcPoint centre;       /**< the centre */
    VdcPoint start_vector; /**< direction of the start from the centre */
    VdcPoint end_vector;   /**< direction of the end from the centre */
    VdcValue radius;       /**< the radius */
    int close_type;        /**< 0 pie, 1 chord */
} ArcCenterCloseRecord;

/** A closed elliptical arc (MFW_EllipticalArcClose). */
typedef struct EllipticalArcCloseRecord {
    VdcPoint centre;       /**< the centre */
    VdcPoint first_cdp;    /**< end point of the first conjugate diameter */
    VdcPoint second_cdp;   /**< end point of the second conjugate diameter */
    VdcPoint start_vector; /**< direction of the start from the centre */
    VdcPoint end_vector;   /**< direction of the end from the centre */
    int close_type;        /**< 0 pie, 1 chord */
} EllipticalArcCloseRecord;

/** A text (MFW_Text). */
typedef struct TextRecord {
    VdcPoint position; /**< the text's alignment point */
    int final_flag;    /**< 0 not final (APPEND TEXT may follow), 1 final */
    CgmString text;    /**< the string; binary: cut to 32704 bytes in place */
} TextRecord;

/** An appended text (MFW_AppendText). */
typedef struct AppendTextRecord {
    int final_flag; /**< 0 not final, 1 final */
    CgmString text; /**< the string; binary: cut to 32704 bytes in place */
} AppendTextRecord;

/** A restricted text (MFW_RestrictedText). */
typedef struct RestrictedTextRecord {
    VdcValue delta_width;  /**< width of the box the text must fit */
    VdcValue delta_height; /**< height of the box */
    VdcPoint position;     /**< the text's alignment point */
    int final_flag;        /**< 0 not final, 1 final */
    CgmString text;        /**< the string; binary: cut to 32704 bytes in place */
} RestrictedTextRecord;

/** A generalized drawing primitive (MFW_Gdp). */
typedef struct GdpRecord {
    int identifier;         /**< the GDP identifier */
    int count;              /**< points at `points` */
    const VdcPoint *points; /**< the points */
    CgmString data;         /**< the data record, as a string */
} GdpRecord;

/**
 * @brief Points in a row: polyline, polygon, disjoint polyline, polymarker.
 *
 * MFW_EL_LINE, MFW_EL_POLYGON, MFW_EL_DISJTLINE, MFW_EL_MARKER; in clear text
 * also MFW_EL_INCRLINE, MFW_EL_INCRPOLYGON, MFW_EL_INCRDISJTLINE and
 * MFW_EL_INCRMARKER (binary: MFW_ERR_CLEARTEXT_ONLY). Points are written as
 * given, in the VDC type and precision of the metafile.
 *
 * @param element the element index
 * @param points  the points
 * @return 0, or 1 with MFW_ERR_COUNT or an element-call code.
 *
 * @code
 * VdcPoint p[2] = { { {0}, {0} }, { {100}, {50} } };
 * PointListRecord line = { 2, 0, p };
 * MFW_Poly(MFW_EL_LINE, &line);
 * @endcode
 * Binary `40 28 00 00 00 00 00 64 00 32`; clear text `LINE 0 0 100 50;`
 */
MFW_API int MFW_CALL MFW_Poly(int element, const PointListRecord *points);

/**
 * @brief A set of polygons drawn as one area, each vertex with its edge flag (MFW_EL_POLYGONSET; in clear text also MFW_EL_INCRPOLYGONSET).
 *
 * @param element the element index
 * @param set     the vertices and their edge flags
 * @return 0, or 1 with MFW_ERR_COUNT, MFW_ERR_RANGE (an edge-out flag outside
 *         0..3; every flag is checked before anything is written) or an
 *         element-call code.
 *
 * @code
 * PolySetVertex v[3] = { { { {0}, {0} }, 1 }, { { {100}, {0} }, 1 }, { { {50}, {80} }, 3 } };
 * PolySetRecord set = { 3, 0, v };
 * MFW_PolySet(MFW_EL_POLYGONSET, &set);
 * @endcode
 * Binary `41 12 00 00 00 00 00 01 00 64 00 00 00 01 00 32 00 50 00 03`;
 * clear text `POLYGONSET 0 0 VIS 100 0 VIS 50 80 CLOSEVIS;`
 */
MFW_API int MFW_CALL MFW_PolySet(int element, const PolySetRecord *set);

/**
 * @brief A curve of cubic Bezier segments through its control points (MFW_EL_POLYBEZIER).
 *
 * @param curve the continuity and the control points
 * @return 0, or 1 with MFW_ERR_COUNT or an element-call code (the continuity
 *         is written as given).
 *
 * @code
 * VdcPoint p[4] = { { {0}, {0} }, { {10}, {20} }, { {30}, {20} }, { {40}, {0} } };
 * PolyBezierRecord curve = { 1, 4, p };
 * MFW_PolyBezier(&curve);
 * @endcode
 * Binary `43 52 00 01 00 00 00 00 00 0A 00 14 00 1E 00 14 00 28 00 00`;
 * clear text `POLYBEZIER 1 0 0 10 20 30 20 40 0;`
 */
MFW_API int MFW_CALL MFW_PolyBezier(const PolyBezierRecord *curve);

/**
 * @brief An element of two VDC points.
 *
 * MFW_EL_RECT, MFW_EL_VDCEXT, MFW_EL_CLIPRECT, MFW_EL_MAXVDCEXT.
 *
 * @param element the element index
 * @param corners two consecutive points
 * @return 0, or 1 with MFW_ERR_COUNT (corners NULL) or an element-call code.
 *
 * @code
 * VdcPoint corners[2] = { { {0}, {0} }, { {1600}, {900} } };
 * MFW_Rect(MFW_EL_VDCEXT, corners);
 * @endcode
 * Binary `20 C8 00 00 00 00 06 40 03 84`; clear text `VDCEXT 0 0 1600 900;`
 */
MFW_API int MFW_CALL MFW_Rect(int element, const VdcPoint *corners);

/**
 * @brief A circle of a centre and a radius (MFW_EL_CIRCLE).
 *
 * @param circle the centre and radius
 * @return 0, or 1 with MFW_ERR_COUNT (NULL) or an element-call code.
 *
 * @code
 * CircleRecord c = { { {100}, {200} }, {50} };
 * MFW_Circle(&c);
 * @endcode
 * Binary `41 86 00 64 00 C8 00 32`; clear text `CIRCLE 100 200 50;`
 */
MFW_API int MFW_CALL MFW_Circle(const CircleRecord *circle);

/**
 * @brief MFW_EL_ARC3PT: a circular arc through three points.
 *
 * @param points three consecutive points: start, intermediate, end
 * @return 0, or 1 with MFW_ERR_COUNT (NULL) or an element-call code.
 *
 * @code
 * VdcPoint p[3] = { { {0}, {0} }, { {50}, {50} }, { {100}, {0} } };
 * MFW_Arc3Pt(p);
 * @endcode
 * Binary `41 AC 00 00 00 00 00 32 00 32 00 64 00 00`; clear text `ARC3PT 0 0 50 50 100 0;`
 */
MFW_API int MFW_CALL MFW_Arc3Pt(const VdcPoint *points);

/**
 * @brief A closed circular arc through three points, as a pie or a chord (MFW_EL_ARC3PTCLOSE).
 *
 * @param arc the three points and the close type
 * @return 0, or 1 with MFW_ERR_COUNT (NULL), MFW_ERR_RANGE (close type
 *         outside 0..1) or an element-call code.
 *
 * @code
 * Arc3PtCloseRecord a = { { {0}, {0} }, { {50}, {50} }, { {100}, {0} }, 1 };
 * MFW_Arc3PtClose(&a);
 * @endcode
 * Binary `41 CE 00 00 00 00 00 32 00 32 00 64 00 00 00 01`;
 * clear text `ARC3PTCLOSE 0 0 50 50 100 0 CHORD;`
 */
MFW_API int MFW_CALL MFW_Arc3PtClose(const Arc3PtCloseRecord *arc);

/**
 * @brief A circular arc of a centre, two direction vectors and a radius (MFW_EL_ARCCTR).
 *
 * @param arc centre, start and end vectors, radius
 * @return 0, or 1 with MFW_ERR_COUNT (NULL) or an element-call code.
 *
 * @code
 * ArcCenterRecord a = { { {0}, {0} }, { {1}, {0} }, { {0}, {1} }, {100} };
 * MFW_ArcCenter(&a);
 * @endcode
 * Binary `41 EE 00 00 00 00 00 01 00 00 00 00 00 01 00 64`; clear text `ARCCTR 0 0 1 0 0 1 100;`
 */
MFW_API int MFW_CALL MFW_ArcCenter(const ArcCenterRecord *arc);

/**
 * @brief A closed circular arc of a centre, two direction vectors and a radius, as a pie or a chord (MFW_EL_ARCCTRCLOSE).
 *
 * @param arc centre, start and end vectors, radius, close type
 * @return 0, or 1 with MFW_ERR_COUNT (NULL), MFW_ERR_RANGE (close type
 *         outside 0..1) or an element-call code.
 *
 * @code
 * ArcCenterCloseRecord a = { { {0}, {0} }, { {1}, {0} }, { {0}, {1} }, {100}, 0 };
 * MFW_ArcCenterClose(&a);
 * @endcode
 * Binary `42 10 00 00 00 00 00 01 00 00 00 00 00 01 00 64 00 00`;
 * clear text `ARCCTRCLOSE 0 0 1 0 0 1 100 PIE;`
 */
MFW_API int MFW_CALL MFW_ArcCenterClose(const ArcCenterCloseRecord *arc);

/**
 * @brief An ellipse of a centre and two conjugate diameter end points (MFW_EL_ELLIPSE).
 *
 * @param points three consecutive points: the centre and the end points of
 *               the two conjugate diameters
 * @return 0, or 1 with MFW_ERR_COUNT (NULL) or an element-call code.
 *
 * @code
 * VdcPoint p[3] = { { {0}, {0} }, { {100}, {0} }, { {0}, {50} } };
 * MFW_Ellipse(p);
 * @endcode
 * Binary `42 2C 00 00 00 00 00 64 00 00 00 00 00 32`; clear text `ELLIPSE 0 0 100 0 0 50;`
 */
MFW_API int MFW_CALL MFW_Ellipse(const VdcPoint *points);

/**
 * @brief An elliptical arc between two direction vectors (MFW_EL_ELLIPARC).
 *
 * @param points five consecutive points: those of MFW_Ellipse, then the
 *               start and end vectors
 * @return 0, or 1 with MFW_ERR_COUNT (NULL) or an element-call code.
 *
 * @code
 * VdcPoint p[5] = { { {0}, {0} }, { {100}, {0} }, { {0}, {50} }, { {1}, {0} }, { {0}, {1} } };
 * MFW_EllipticalArc(p);
 * @endcode
 * Binary `42 54 00 00 00 00 00 64 00 00 00 00 00 32 00 01 00 00 00 00 00 01`;
 * clear text `ELLIPARC 0 0 100 0 0 50 1 0 0 1;`
 */
MFW_API int MFW_CALL MFW_EllipticalArc(const VdcPoint *points);

/**
 * @brief A closed elliptical arc, as a pie or a chord (MFW_EL_ELLIPARCCLOSE).
 *
 * @param arc the ellipse, the start and end vectors, the close type
 * @return 0, or 1 with MFW_ERR_COUNT (NULL), MFW_ERR_RANGE (close type
 *         outside 0..1) or an element-call code.
 *
 * @code
 * EllipticalArcCloseRecord a = { { {0}, {0} }, { {100}, {0} }, { {0}, {50} }, { {1}, {0} }, { {0}, {1} }, 0 };
 * MFW_EllipticalArcClose(&a);
 * @endcode
 * Binary `42 76 00 00 00 00 00 64 00 00 00 00 00 32 00 01 00 00 00 00 00 01 00 00`;
 * clear text `ELLIPARCCLOSE 0 0 100 0 0 50 1 0 0 1 PIE;`
 */
MFW_API int MFW_CALL MFW_EllipticalArcClose(const EllipticalArcCloseRecord *arc);

/**
 * @brief A string of text at a point, final or to be continued (MFW_EL_TEXT).
 *
 * In binary a text longer than 32704 bytes is cut, and its length field set
 * to 32704.
 *
 * @param text position, final flag and string
 * @return 0, or 1 with MFW_ERR_COUNT (NULL record, bad string), MFW_ERR_RANGE
 *         (final flag outside 0..1) or an element-call code.
 *
 * @code
 * TextRecord t = { { {10}, {20} }, 1, { 2, "Hi" } };
 * MFW_Text(&t);
 * @endcode
 * Binary `40 89 00 0A 00 14 00 01 02 48 69 00`; clear text `TEXT 10 20 FINAL "Hi";`
 */
MFW_API int MFW_CALL MFW_Text(TextRecord *text);

/**
 * @brief Text that continues the string of the last TEXT element (MFW_EL_APNDTEXT).
 *
 * @param text final flag and string (binary: cut to 32704 bytes in place)
 * @return 0, or 1 with MFW_ERR_COUNT, MFW_ERR_RANGE (final flag outside 0..1)
 *         or an element-call code.
 *
 * @code
 * AppendTextRecord t = { 1, { 6, " there" } };
 * MFW_AppendText(&t);
 * @endcode
 * Binary `40 C9 00 01 06 20 74 68 65 72 65 00`; clear text `APNDTEXT FINAL " there";`
 */
MFW_API int MFW_CALL MFW_AppendText(AppendTextRecord *text);

/**
 * @brief Text at a point, fitted into a box of a given width and height (MFW_EL_RESTRTEXT).
 *
 * @param text the box, position, final flag and string (binary: cut to
 *             32704 bytes in place)
 * @return 0, or 1 with MFW_ERR_COUNT, MFW_ERR_RANGE (final flag outside 0..1)
 *         or an element-call code.
 *
 * @code
 * RestrictedTextRecord t = { {200}, {40}, { {10}, {20} }, 1, { 2, "Hi" } };
 * MFW_RestrictedText(&t);
 * @endcode
 * Binary `40 AD 00 C8 00 28 00 0A 00 14 00 01 02 48 69 00`;
 * clear text `RESTRTEXT 200 40 10 20 FINAL "Hi";`
 */
MFW_API int MFW_CALL MFW_RestrictedText(RestrictedTextRecord *text);

/**
 * @brief A generalized drawing primitive: an identifier, its points and a data string (MFW_EL_GDP).
 *
 * The point count is written in the binary encoding only.
 *
 * @param gdp identifier, points and data string (binary: cut to 32704 bytes in place)
 * @return 0, or 1 with MFW_ERR_COUNT or an element-call code.
 *
 * @code
 * VdcPoint p[1] = { { {5}, {5} } };
 * GdpRecord g = { 7, 1, p, { 2, "AB" } };
 * MFW_Gdp(&g);
 * @endcode
 * Binary `41 4B 00 07 00 01 00 05 00 05 02 41 42 00`; clear text `GDP 7 5 5 "AB";`
 */
MFW_API int MFW_CALL MFW_Gdp(GdpRecord *gdp);

/* ------------------------------------------------------------------------
 * Attribute elements
 * ---------------------------------------------------------------------- */

/** A direct colour. */
typedef struct RgbValue {
    int red;   /**< red, in the colour precision */
    int green; /**< green */
    int blue;  /**< blue */
} RgbValue;

/** Colour table entries (MFW_ColorTable). */
typedef struct ColorTableRecord {
    int start_index;         /**< colour index of the first entry */
    int count;               /**< entries at `colours`, 0 or more */
    const RgbValue *colours; /**< the entries */
} ColorTableRecord;

/** A width or size (MFW_Width). */
typedef struct WidthRecord {
    double reserved; /**< not read */
    VdcValue width;  /**< read as a double (`real`) in scaled mode, as a VDC in absolute mode */
} WidthRecord;

/** Text alignment (MFW_TextAlign). */
typedef struct TextAlignRecord {
    int horizontal; /**< 0 NORMHORIZ, 1 LEFT, 2 CTR, 3 RIGHT, 4 CONTHORIZ */
    int vertical;   /**< 0 NORMVERT, 1 TOP, 2 CAP, 3 HALF, 4 BASE, 5 BOTTOM, 6 CONTVERT */
    double continuous_horizontal; /**< fraction of the text's width, for CONTHORIZ */
    double continuous_vertical;   /**< fraction of the text's height, for CONTVERT */
} TextAlignRecord;

/** Aspect source flags (MFW_AsfList). */
typedef struct AsfListRecord {
    int count;         /**< entries in `types` and `values`, at least 1 */
    const int *types;  /**< 0..17 single flags, 18..23 ALL, ALLLINE, ALLMARKER, ALLTEXT, ALLFILL, ALLEDGE */
    const int *values; /**< 0 individual, 1 bundled */
} AsfListRecord;

/** Transparent cell colour (MFW_TransparentCellColor). */
typedef struct TransparentCellColorRecord {
    int indicator;      /**< 0 off, 1 on */
    ColourValue colour; /**< the colour cells of which are transparent */
} TransparentCellColorRecord;

/**
 * @brief A colour attribute.
 *
 * MFW_EL_LINECOLR, MFW_EL_MARKERCOLR, MFW_EL_TEXTCOLR, MFW_EL_FILLCOLR,
 * MFW_EL_EDGECOLR, MFW_EL_AUXCOLR, MFW_EL_SYMBOLCOLR, and MFW_EL_BACKCOLR
 * (always written direct, whatever the flag). The colour's own flag decides
 * its form: an index in the colour index precision, or three components in
 * the colour precision.
 *
 * @param element the element index
 * @param colour  the colour
 * @return 0, or 1 with MFW_ERR_COUNT (NULL) or an element-call code.
 *
 * @code
 * ColourValue index3 = { 0, 3, 0, 0 };
 * MFW_Color(MFW_EL_FILLCOLR, &index3);
 * @endcode
 * Binary `52 E1 03 00`; clear text `FILLCOLR 3;`
 */
MFW_API int MFW_CALL MFW_Color(int element, const ColourValue *colour);

/**
 * @brief MFW_EL_COLRVALUEEXT: the minimum and maximum direct colour.
 *
 * @param minimum the black point
 * @param maximum the white point
 * @return 0, or 1 with MFW_ERR_COUNT (either NULL) or an element-call code.
 *
 * @code
 * RgbValue lowest = { 0, 0, 0 }, highest = { 255, 255, 255 };
 * MFW_ColorExtent(&lowest, &highest);
 * @endcode
 * Binary `11 46 00 00 00 FF FF FF`; clear text `COLRVALUEEXT 0 0 0 255 255 255;`
 */
MFW_API int MFW_CALL MFW_ColorExtent(const RgbValue *minimum, const RgbValue *maximum);

/**
 * @brief Sets direct colours of the colour table from a starting index on (MFW_EL_COLRTABLE).
 *
 * @param table start index and entries
 * @return 0, or 1 with MFW_ERR_COUNT (NULL record, negative count, NULL
 *         entries behind a positive count) or an element-call code.
 *
 * @code
 * RgbValue colours[2] = { { 255, 255, 255 }, { 0, 0, 0 } };
 * ColorTableRecord table = { 0, 2, colours };
 * MFW_ColorTable(&table);
 * @endcode
 * Binary `54 47 00 FF FF FF 00 00 00 00`; clear text `COLRTABLE 0 255 255 255 0 0 0;`
 */
MFW_API int MFW_CALL MFW_ColorTable(const ColorTableRecord *table);

/**
 * @brief Line width, marker size or edge width.
 *
 * MFW_EL_LINEWIDTH, MFW_EL_MARKERSIZE or MFW_EL_EDGEWIDTH, as a real in the
 * scaled width mode (the default) and as a VDC in the absolute one (see
 * MFW_Mode). Any other element is refused with MFW_ERR_RANGE and nothing
 * is written.
 *
 * @param element one of the three
 * @param width   the width
 * @return 0, or 1 with MFW_ERR_RANGE (another element), MFW_ERR_COUNT (NULL)
 *         or an element-call code.
 *
 * @code
 * WidthRecord w = { 0.0, { .real = 2.0 } };   // C99: scaled mode reads `real`
 * MFW_Width(MFW_EL_LINEWIDTH, &w);
 * @endcode
 * Binary `50 64 00 02 00 00`; clear text `LINEWIDTH 2.0;`
 */
MFW_API int MFW_CALL MFW_Width(int element, const WidthRecord *width);

/**
 * @brief An element of one real.
 *
 * MFW_EL_CHAREXPAN, MFW_EL_CHARSPACE, MFW_EL_MITRELIMIT,
 * MFW_EL_LINETYPEINITOFFSET, MFW_EL_EDGETYPEINITOFFSET.
 *
 * @param element the element index
 * @param value   the real, in the real precision
 * @return 0, or 1 with an element-call code.
 *
 * @code
 * MFW_Real(MFW_EL_CHAREXPAN, 1.5);
 * @endcode
 * Binary `51 84 00 01 80 00`; clear text `CHAREXPAN 1.50;`
 */
MFW_API int MFW_CALL MFW_Real(int element, double value);

/**
 * @brief An off/on switch: MFW_EL_CLIP, MFW_EL_TRANSPARENCY, MFW_EL_EDGEVIS.
 *
 * @param element the element index
 * @param value   0 off, 1 on
 * @return 0, or 1 with MFW_ERR_RANGE (value outside 0..1) or an element-call code.
 *
 * @code
 * MFW_OffOn(MFW_EL_EDGEVIS, 1);
 * @endcode
 * Binary `53 C2 00 01`; clear text `EDGEVIS ON;`
 */
MFW_API int MFW_CALL MFW_OffOn(int element, int value);

/**
 * @brief The up and base vectors that orient characters or symbols: MFW_EL_CHARORI or MFW_EL_SYMBOLORI.
 *
 * @param element the element index
 * @param vectors two consecutive vectors: up, then base
 * @return 0, or 1 with MFW_ERR_COUNT (NULL) or an element-call code.
 *
 * @code
 * VdcPoint up_base[2] = { { {0}, {1} }, { {1}, {0} } };
 * MFW_Orient(MFW_EL_CHARORI, up_base);
 * @endcode
 * Binary `52 08 00 00 00 01 00 01 00 00`; clear text `CHARORI 0 1 1 0;`
 */
MFW_API int MFW_CALL MFW_Orient(int element, const VdcPoint *vectors);

/**
 * @brief How the interior of filled areas is drawn: hollow, solid, pattern, hatch or empty (MFW_EL_INTSTYLE).
 *
 * @param style 0 HOLLOW, 1 SOLID, 2 PAT, 3 HATCH, 4 EMPTY
 * @return 0, or 1 with MFW_ERR_RANGE (style outside 0..4) or an element-call code.
 *
 * @code
 * MFW_InteriorStyle(1);
 * @endcode
 * Binary `52 C2 00 01`; clear text `INTSTYLE SOLID;`
 */
MFW_API int MFW_CALL MFW_InteriorStyle(int style);

/**
 * @brief Where text stands against its point, horizontally and vertically (MFW_EL_TEXTALIGN).
 *
 * @param align horizontal and vertical alignment, continuous fractions
 * @return 0, or 1 with MFW_ERR_COUNT (NULL), MFW_ERR_RANGE (horizontal
 *         outside 0..4, vertical outside 0..6) or an element-call code.
 *
 * @code
 * TextAlignRecord a = { 2, 1, 0.0, 0.0 };   // centre, top
 * MFW_TextAlign(&a);
 * @endcode
 * Binary `52 4C 00 02 00 01 00 00 00 00 00 00 00 00`; clear text `TEXTALIGN CTR TOP 0.0 0.0;`
 */
MFW_API int MFW_CALL MFW_TextAlign(const TextAlignRecord *align);

/**
 * @brief The direction in which the characters of a string follow each other (MFW_EL_TEXTPATH).
 *
 * @param path 0 RIGHT, 1 LEFT, 2 UP, 3 DOWN
 * @return 0, or 1 with MFW_ERR_RANGE (path outside 0..3) or an element-call code.
 *
 * @code
 * MFW_TextPath(2);
 * @endcode
 * Binary `52 22 00 02`; clear text `TEXTPATH UP;`
 */
MFW_API int MFW_CALL MFW_TextPath(int path);

/**
 * @brief How closely text is to be drawn as its attributes say: string, character or stroke (MFW_EL_TEXTPREC).
 *
 * @param precision 0 STRING, 1 CHAR, 2 STROKE
 * @return 0, or 1 with MFW_ERR_RANGE (outside 0..2) or an element-call code.
 *
 * @code
 * MFW_TextPrec(2);
 * @endcode
 * Binary `51 62 00 02`; clear text `TEXTPREC STROKE;`
 */
MFW_API int MFW_CALL MFW_TextPrec(int precision);

/**
 * @brief The height of characters, in VDC (MFW_EL_CHARHEIGHT).
 *
 * @param height the character height, a VDC
 * @return 0, or 1 with MFW_ERR_COUNT (NULL) or an element-call code.
 *
 * @code
 * VdcValue h = { 30 };
 * MFW_CharHeight(&h);
 * @endcode
 * Binary `51 E2 00 1E`; clear text `CHARHEIGHT 30;`
 */
MFW_API int MFW_CALL MFW_CharHeight(const VdcValue *height);

/**
 * @brief The point patterns and hatches of filled areas are laid out from (MFW_EL_FILLREFPT).
 *
 * @param point the fill reference point
 * @return 0, or 1 with MFW_ERR_COUNT (NULL) or an element-call code.
 *
 * @code
 * VdcPoint p = { {10}, {20} };
 * MFW_FillRefPoint(&p);
 * @endcode
 * Binary `53 E4 00 0A 00 14`; clear text `FILLREFPT 10 20;`
 */
MFW_API int MFW_CALL MFW_FillRefPoint(const VdcPoint *point);

/**
 * @brief Says for each attribute whether it is taken individually or from a bundle (MFW_EL_ASF, aspect source flags).
 *
 * In binary the group types 18..23 are written as the single flags they
 * stand for; a list may have any length.
 *
 * @param list the types and their values
 * @return 0, or 1 with MFW_ERR_COUNT (count below 1, NULL record or
 *         arrays), MFW_ERR_RANGE (any type outside 0..23 or value outside
 *         0..1) or an element-call code.
 *
 * @code
 * int types[2] = { 0, 2 }, values[2] = { 1, 0 };
 * AsfListRecord list = { 2, types, values };
 * MFW_AsfList(&list);
 * @endcode
 * Binary `54 68 00 00 00 01 00 02 00 00`; clear text `ASF LINETYPE BUNDLED LINECOLR INDIV;`
 */
MFW_API int MFW_CALL MFW_AsfList(const AsfListRecord *list);

/**
 * @brief Names the colour of cells that are to be drawn transparent, and switches it on or off (MFW_EL_TRANSPCELLCOLR).
 *
 * @param colour indicator and colour
 * @return 0, or 1 with MFW_ERR_COUNT (NULL), MFW_ERR_RANGE (indicator
 *         outside 0..1) or an element-call code.
 *
 * @code
 * TransparentCellColorRecord t = { 1, { 0, 5, 0, 0 } };
 * MFW_TransparentCellColor(&t);
 * @endcode
 * Binary `32 83 00 01 05 00`; clear text `TRANSPCELLCOLR ON 5;`
 */
MFW_API int MFW_CALL MFW_TransparentCellColor(const TransparentCellColorRecord *colour);

/**
 * @brief MFW_EL_NOOP of `byte_count` zero bytes.
 *
 * Binary only; on a clear-text metafile it writes nothing and returns 0.
 *
 * @param byte_count parameter bytes, 0 or more
 * @return 0, or 1 with MFW_ERR_COUNT (negative) or an element-call code.
 *
 * @code
 * MFW_NoOp(4);
 * @endcode
 * Binary `00 04 00 00 00 00`; clear text: nothing
 */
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

/** A cell array (MFW_CellArray). */
typedef struct CellArrayRecord {
    int colour_mode; /**< 1 direct (three components a cell), any other value indexed */
    VdcPoint p;      /**< corner of the first cell */
    VdcPoint q;      /**< the opposite corner, of the last cell */
    VdcPoint r;      /**< the corner at the end of the first row */
    int nx;          /**< cells in a row */
    int ny;          /**< rows */
    int precision;   /**< local colour precision in bits (1, 8, 16, 24, 32), 0 for the file's colour precision
                          (direct cells) or colour index precision (indexed cells) */
    int representation_mode; /**< 0 run length (each row (count, colour) pairs, the count at the integer precision,
                                  bit-packed, the row padded to 16 bits), 1 packed: written as given */
    int byte_count;  /**< bytes at `data` */
    const unsigned char *data; /**< the cells as ISO/IEC 8632-3 lays them out (binary: copied unchanged, so each row
                                    must start on a 16-bit boundary) */
    int row_alignment; /**< clear text: rows in `data` are aligned to 8, 16, 24 or 32 bits (0..3) */
} CellArrayRecord;

/** A pattern table entry (MFW_PatternTable). */
typedef struct PatternTableRecord {
    int colour_mode; /**< 1 direct, any other value indexed */
    int index;       /**< pattern table index */
    int nx;          /**< cells in a row of the pattern */
    int ny;          /**< rows */
    int precision;   /**< local colour precision in bits, 0 for the file's colour precision
                          (direct cells) or colour index precision (indexed cells) */
    int byte_count;  /**< bytes at `data` */
    const unsigned char *data; /**< the cells, as for a cell array */
} PatternTableRecord;

/** The start of a tile array (MFW_BeginTileArray). */
typedef struct BeginTileArrayRecord {
    double reserved;       /**< not read */
    VdcPoint position;     /**< position of the tile array */
    int cell_path;         /**< cell path direction 0, 90, 180, 270 degrees as 0..3 */
    int line_progression;  /**< line progression direction: 0 90 degrees, 1 270 degrees */
    int tiles_path;        /**< tiles in the path direction */
    int tiles_line;        /**< tiles in the line progression direction */
    int cells_path;        /**< cells per tile in the path direction */
    int cells_line;        /**< cells per tile in the line progression direction */
    double cell_size_path; /**< cell size in the path direction */
    double cell_size_line; /**< cell size in the line progression direction */
    int image_offset_path; /**< image offset in the path direction */
    int image_offset_line; /**< image offset in the line progression direction */
    int image_cells_path;  /**< image cells in the path direction */
    int image_cells_line;  /**< image cells in the line progression direction */
} BeginTileArrayRecord;

/** A bitonal tile (MFW_BitonalTile). */
typedef struct BitonalTileRecord {
    int colour_flag;        /**< 0 indexed, else direct, for both colours */
    int compression_type;   /**< 0 null background, 1 null foreground, 2 T6, 3 T4 1-D, 4 T4 2-D, 5 bitmap, 6 run length, 8 baseline JPEG */
    int row_padding;        /**< row padding indicator */
    ColourValue background; /**< cell background colour; own flag not read */
    ColourValue foreground; /**< cell foreground colour; own flag not read */
    SdrMember *parameters;  /**< one member: the compression parameters (categories are written) */
    int byte_count;         /**< bytes at `data`; for compression types 0 and 1 set to 0 once the tile is written */
    const unsigned char *data; /**< the compressed tile */
} BitonalTileRecord;

/** A tile (MFW_Tile). */
typedef struct TileRecord {
    int reserved;         /**< not read */
    int compression_type; /**< 0..6 or 8, as for BitonalTileRecord */
    int row_padding;      /**< row padding indicator */
    int precision;        /**< cell colour precision in bits, 0 for the file's colour precision or colour index
                               precision, as MFW_EL_COLRMODE selects */
    SdrMember *parameters; /**< one member: the compression parameters (categories are written) */
    int byte_count;       /**< bytes at `data` (binary only: clear text refuses data) */
    const unsigned char *data; /**< the compressed tile */
} TileRecord;

/**
 * @brief A raster image: a grid of cells of colours placed by three corner points (MFW_EL_CELLARRAY).
 *
 * @param cells the corners, dimensions, precision and data
 * @return 0, or 1 with MFW_ERR_COUNT, MFW_ERR_LAYOUT, MFW_ERR_CELL_PRECISION
 *         (clear text: a precision other than 0, 1, 8, 16, 24, 32) or an
 *         element-call code.
 *
 * @code
 * static const unsigned char cells[4] = { 1, 2, 3, 4 };   // 2 x 2 colour indices
 * CellArrayRecord r = { 0, { {0}, {10} }, { {20}, {0} }, { {20}, {10} }, 2, 2, 8, 1, 4, cells, 0 };
 * MFW_CellArray(&r);
 * @endcode
 * Binary `41 38 00 00 00 0A 00 14 00 00 00 14 00 0A 00 02 00 02 00 08 00 01 01 02 03 04`;
 * clear text `CELLARRAY 0 10 20 0 20 10 2 2 255 1 2 3 4;`
 */
MFW_API int MFW_CALL MFW_CellArray(const CellArrayRecord *cells);

/**
 * @brief Defines a fill pattern of the pattern table as a grid of colours (MFW_EL_PATTABLE).
 *
 * @param pattern index, dimensions, precision and data
 * @return 0, or 1 with MFW_ERR_COUNT, MFW_ERR_LAYOUT, MFW_ERR_CELL_PRECISION
 *         or an element-call code.
 *
 * @code
 * static const unsigned char pattern[4] = { 1, 2, 3, 4 };
 * PatternTableRecord r = { 0, 1, 2, 2, 8, 4, pattern };
 * MFW_PatternTable(&r);
 * @endcode
 * Binary `54 0C 00 01 00 02 00 02 00 08 01 02 03 04`; clear text `PATTABLE 1 2 2 255 1 2 3 4;`
 */
MFW_API int MFW_CALL MFW_PatternTable(const PatternTableRecord *pattern);

/**
 * @brief MFW_EL_BEGTILEARRAY; close the array with MFW_Term(MFW_EL_ENDTILEARRAY).
 *
 * @param array the tile array's layout
 * @return 0, or 1 with MFW_ERR_COUNT (NULL), MFW_ERR_RANGE (cell path outside
 *         0..3, line progression outside 0..1) or an element-call code.
 *
 * @code
 * BeginTileArrayRecord r = { 0.0, { {0}, {0} }, 0, 1, 2, 1, 64, 64, 1.0, 1.0, 0, 0, 128, 64 };
 * MFW_BeginTileArray(&r);
 * @endcode
 * Binary `02 7F 00 20 00 00 00 00 00 00 00 01 00 02 00 01 00 40 00 40 00 01 00 00 00 01 00 00
 * 00 00 00 00 00 80 00 40`; clear text `BEGTILEARRAY 0 0 0 270 2 1 64 64 1.0 1.0 0 0 128 64;`
 */
MFW_API int MFW_CALL MFW_BeginTileArray(const BeginTileArrayRecord *array);

/**
 * @brief One tile of a tile array whose cells are of two colours (MFW_EL_BITONALTILE).
 *
 * Writes the record's byte_count (0 for compression types 0 and 1) and the
 * parameter members' categories. While a binary defaults replacement is
 * being collected the call is refused with MFW_ERR_STAGING_FULL before
 * anything is written.
 *
 * @param tile the tile
 * @return 0, or 1 with MFW_ERR_COUNT, MFW_ERR_RANGE (compression type not
 *         0..6 or 8), MFW_ERR_CELL_PRECISION (clear text:
 *         tile data), MFW_ERR_STAGING_FULL or an element-call code.
 *
 * @code
 * SdrMember none = { 6, 0, 0, NULL };   // no compression parameters
 * BitonalTileRecord r = { 0, 0, 1, { 0, 0, 0, 0 }, { 0, 1, 0, 0 }, &none, 0, NULL };
 * MFW_BitonalTile(&r);
 * @endcode
 * Binary `43 8B 00 00 00 01 00 01 04 00 06 00 00 00`; clear text `BITONALTILE 0 1 0 1 " 6 0";`
 */
MFW_API int MFW_CALL MFW_BitonalTile(BitonalTileRecord *tile);

/**
 * @brief One tile of a tile array, its cells of the colour precision given (MFW_EL_TILE).
 *
 * While a binary defaults replacement is being collected the call is refused
 * with MFW_ERR_STAGING_FULL before anything is written.
 *
 * @param tile the tile (its parameter members' categories are written)
 * @return 0, or 1 with MFW_ERR_COUNT, MFW_ERR_RANGE (compression type not
 *         0..6 or 8), MFW_ERR_CELL_PRECISION (clear text:
 *         precision 1 or not 0, 8, 16, 24, 32, or tile data),
 *         MFW_ERR_STAGING_FULL or an element-call code.
 *
 * @code
 * SdrMember none = { 6, 0, 0, NULL };
 * TileRecord r = { 0, 2, 1, 8, &none, 0, NULL };
 * MFW_Tile(&r);
 * @endcode
 * Binary `43 AB 00 02 00 01 00 08 04 00 06 00 00 00`; clear text `TILE 2 1 255 " 6 0";`
 */
MFW_API int MFW_CALL MFW_Tile(TileRecord *tile);

/* ------------------------------------------------------------------------
 * Application structures, escapes and messages
 * ---------------------------------------------------------------------- */

/** The start of an application structure (MFW_BeginStructure). */
typedef struct BeginStructureRecord {
    CgmString identifier; /**< the structure's identifier */
    CgmString type;       /**< the structure's type, e.g. "grobject" */
    int inheritance;      /**< 0 STLIST, 1 APS (the clear-text keywords of ISO/IEC 8632-4) */
} BeginStructureRecord;

/** A structure attribute (MFW_StructureAttribute). */
typedef struct StructureAttributeRecord {
    CgmString attribute_type; /**< the attribute's name, e.g. "region" */
    int member_count;         /**< members at `members`, 0 or more */
    SdrMember *members;       /**< the structured data record; categories are written */
} StructureAttributeRecord;

/** An escape or application data element (MFW_EscAppl). */
typedef struct EscApplRecord {
    int identifier; /**< escape or application data identifier */
    CgmString data; /**< the data record, as a string */
} EscApplRecord;

/** A message (MFW_Message). */
typedef struct MessageRecord {
    int action;     /**< 0 no action, 1 action */
    CgmString text; /**< the message */
} MessageRecord;

/**
 * @brief Opens an application structure of an identifier and a type (MFW_EL_BEGAPS).
 *
 * Continue with MFW_Term(MFW_EL_BEGAPSBODY), close with MFW_Term(MFW_EL_ENDAPS).
 * The inheritance flag is written STLIST (0) or APS (1) in clear text, the
 * keywords of ISO/IEC 8632-4 (releases before 6.1 wrote PIC for 1, which
 * strict readers refuse; cgmreader reads it with a warning).
 *
 * @param structure identifier, type, inheritance
 * @return 0, or 1 with MFW_ERR_COUNT, MFW_ERR_RANGE (inheritance outside 0..1)
 *         or an element-call code.
 *
 * @code
 * BeginStructureRecord s = { { 8, "hotspot1" }, { 8, "grobject" }, 0 };
 * MFW_BeginStructure(&s);
 * @endcode
 * Binary `02 B4 08 68 6F 74 73 70 6F 74 31 08 67 72 6F 62 6A 65 63 74 00 00`;
 * clear text `BEGAPS "hotspot1" "grobject" STLIST;`
 */
MFW_API int MFW_CALL MFW_BeginStructure(BeginStructureRecord *structure);

/**
 * @brief MFW_EL_APSATTR: an attribute type and one structured data record.
 *
 * The attribute type and one structured data record of the members, side by
 * side (nesting goes through members of data type 1). Writes the category of
 * each member whose data type has one. A member_count of 0 writes an empty
 * record.
 * Refused before anything is written: a first member whose data type is not
 * 1..6 or 8..22 (MFW_ERR_SDR_TYPE); a negative count, a missing member array,
 * data or string text anywhere in the record (MFW_ERR_COUNT); a binary record
 * of more than 32704 bytes, nesting included (MFW_ERR_LAYOUT); a clear-text
 * record that cannot fit the 32767-byte staging buffer, and any record while
 * a binary defaults replacement is being collected (MFW_ERR_STAGING_FULL:
 * records are not nested in a replacement; the bytes collected for it stay
 * as they were). A clear-text record is staged as text, whose length only
 * the writing tells: it is written once to nowhere before the element
 * begins, and one whose text turns out longer than the staging buffer is
 * refused then (MFW_ERR_STAGING_FULL), nothing written.
 *
 * @param attribute the attribute type and members
 * @return 0, or 1 with the codes above or an element-call code.
 *
 * @code
 * int values[2] = { 5, 7 };
 * SdrMember m[1] = { { 6, 2, 0, values } };   // two integers
 * StructureAttributeRecord a = { { 6, "region" }, 1, m };
 * MFW_StructureAttribute(&a);
 * @endcode
 * Binary `90 30 06 72 65 67 69 6F 6E 08 00 06 00 02 00 05 00 07`;
 * clear text `APSATTR "region" " 6 2 5 7";`
 */
MFW_API int MFW_CALL MFW_StructureAttribute(StructureAttributeRecord *attribute);

/**
 * @brief MFW_EL_ESCAPE or MFW_EL_APPLDATA: an identifier and a data string.
 *
 * @param element MFW_EL_ESCAPE or MFW_EL_APPLDATA (any index outside the
 *                element table, or naming an element set, is refused with
 *                MFW_ERR_RANGE before anything is written)
 * @param record  identifier and data (binary: cut to 32704 bytes in place)
 * @return 0, or 1 with MFW_ERR_COUNT, MFW_ERR_RANGE or an element-call code.
 *
 * @code
 * EscApplRecord r = { 5, { 2, "AB" } };
 * MFW_EscAppl(MFW_EL_ESCAPE, &r);
 * @endcode
 * Binary `60 25 00 05 02 41 42 00`; clear text `ESCAPE 5 "AB";`
 */
MFW_API int MFW_CALL MFW_EscAppl(int element, EscApplRecord *record);

/**
 * @brief A message for the reader of the metafile, with or without an action asked of it (MFW_EL_MESSAGE).
 *
 * @param message action flag and text (binary: cut to 32704 bytes in place)
 * @return 0, or 1 with MFW_ERR_COUNT, MFW_ERR_RANGE (action outside 0..1) or
 *         an element-call code.
 *
 * @code
 * MessageRecord m = { 1, { 2, "Hi" } };
 * MFW_Message(&m);
 * @endcode
 * Binary `70 25 00 01 02 48 69 00`; clear text `MESSAGE ACTION "Hi";`
 */
MFW_API int MFW_CALL MFW_Message(MessageRecord *message);

#ifdef __cplusplus
}
#endif

#endif /* CGMWRITER_H */
