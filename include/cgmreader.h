/**
 * @file cgmreader.h
 * @brief The whole interface of cgmreader: a strict reader of Computer
 * Graphics Metafiles (ISO/IEC 8632), binary (ISO/IEC 8632-3) and clear-text
 * (ISO/IEC 8632-4) encodings, versions 1 to 4.
 *
 * The reader streams: it holds one input buffer (1 MiB) and the element being
 * decoded, whatever the file's size. Every element is decoded under the
 * precisions, VDC type, colour selection mode and the width and size modes in
 * force; every fault is reported with its kind and place (byte offset in
 * binary; line and column in clear text). Input is treated as hostile: no
 * declared length or count makes the reader allocate more than the bytes
 * really there, nesting is bounded, and the caller caps memory and time.
 *
 * Gzip-compressed metafiles (.cgz, which WebCGM 2.1 allows) are read too:
 * input that begins with the gzip magic octets 1F 8B, from a file or from
 * memory, is decompressed with zlib as it is read, member after member as
 * gzip does (octets of zero after the last member are ignored, anything else
 * there is a warning). Everything then refers to the decompressed metafile:
 * element and fault offsets count decompressed octets, and only the faults
 * of the compression itself (MFR_FAULT_COMPRESSED) give the offset of the
 * compressed octet where it went wrong. A compressed input is bounded as any
 * input is, not by its ratio: it streams through the same 1 MiB window (and
 * zlib's 32 KiB window) whatever it decompresses to, an element's values are
 * capped by max_memory, and max_seconds stops a read that a decompression
 * bomb would make endless. A reader built without zlib reports such input as
 * one MFR_FAULT_COMPRESSED error and reads nothing of it.
 *
 * Typical use:
 *
 *     MFR_Reader *r = MFR_Open("drawing.cgm", NULL);
 *     MFR_Element e;
 *     while (MFR_Next(r, &e) == 1)
 *         printf("%s at %llu\n", e.keyword, (unsigned long long)e.offset);
 *     MFR_Close(r);
 *
 * Nothing here keeps process-wide state: readers may be used from several
 * threads at once, one reader per thread.
 *
 * The header is valid C89, C99 and C++.
 */
#ifndef CGMREADER_H
#define CGMREADER_H

#include <stddef.h>

/** @name Version
 * The release this header belongs to; the shared library's soname carries
 * MAJOR (libcgmreader.so.6), as cgmwriter's does.
 * @{ */
#define CGMR_VERSION_MAJOR 6         /**< incompatible changes */
#define CGMR_VERSION_MINOR 1         /**< compatible additions */
#define CGMR_VERSION_PATCH 0         /**< fixes */
#define CGMR_VERSION_STRING "6.1.0"  /**< "MAJOR.MINOR.PATCH" */
/** @} */

/** @def MFR_API
 * Marks the exported functions (dllexport while building the library,
 * dllimport for its callers on Windows; default visibility elsewhere). */
/** @def MFR_CALL
 * The calling convention of the exported functions (__cdecl on Windows). */
#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(MFR_BUILDING_LIBRARY)
#    define MFR_API __declspec(dllexport)
#  elif defined(MFR_STATIC)
#    define MFR_API
#  else
#    define MFR_API __declspec(dllimport)
#  endif
#  define MFR_CALL __cdecl
#elif defined(__GNUC__) && __GNUC__ >= 4
#  define MFR_API __attribute__((visibility("default")))
#  define MFR_CALL
#else
#  define MFR_API
#  define MFR_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** @name 64-bit integers
 * Offsets, sizes and counts: 64 bits in every language mode (C89 has no
 * `long long` of its own; GCC and clang take it as an extension).
 * @{ */
#if defined(_MSC_VER)
typedef __int64 MFR_Int64;            /**< signed 64-bit */
typedef unsigned __int64 MFR_UInt64;  /**< unsigned 64-bit */
#elif defined(__GNUC__)
__extension__ typedef long long MFR_Int64;            /**< signed 64-bit */
__extension__ typedef unsigned long long MFR_UInt64;  /**< unsigned 64-bit */
#else
typedef long long MFR_Int64;            /**< signed 64-bit */
typedef unsigned long long MFR_UInt64;  /**< unsigned 64-bit */
#endif
/** @} */

/** @name Encodings
 * @{ */
#define MFR_ENCODING_AUTO      0 /**< tell from the first bytes */
#define MFR_ENCODING_BINARY    2 /**< ISO/IEC 8632-3 */
#define MFR_ENCODING_CLEARTEXT 3 /**< ISO/IEC 8632-4 */
/** @} */

/** @name Severities
 * @{ */
#define MFR_ERROR   2 /**< the metafile breaks the standard (or the profile asked for) */
#define MFR_WARNING 1 /**< legal, but a reader may draw it otherwise, or the form is deprecated */
/** @} */

/** @name Fault codes
 * The kind of a fault (MFR_Fault.code). MFR_FaultName() gives each its short
 * name, the one `cgm check --json` prints.
 * @{ */
#define MFR_FAULT_TRUNCATED        1  /**< "truncated": the input ends inside an element */
#define MFR_FAULT_LENGTH           2  /**< "length": a declared length does not match the parameters it holds */
#define MFR_FAULT_PAD_MISSING      3  /**< "pad-missing": no zero pad octet after an odd parameter length */
#define MFR_FAULT_PAD_COUNTED      4  /**< "pad-counted": the length counts the pad octet */
#define MFR_FAULT_PARTITION        5  /**< "partition": partition flags or lengths out of order */
#define MFR_FAULT_UNKNOWN_ELEMENT  6  /**< "unknown-element": a class and id (or keyword) of no element */
#define MFR_FAULT_RANGE            7  /**< "range": a parameter out of its range */
#define MFR_FAULT_STRING           8  /**< "string": a string whose length runs past its element */
#define MFR_FAULT_KEYWORD          9  /**< "keyword": clear text, an unknown keyword where a parameter keyword stands */
#define MFR_FAULT_TERMINATOR       10 /**< "terminator": clear text, an element without its ';' or '/' */
#define MFR_FAULT_UNTERMINATED     11 /**< "unterminated-string": clear text, a string without its closing quote */
#define MFR_FAULT_COUNT            12 /**< "parameter-count": clear text, too few or too many parameters */
#define MFR_FAULT_NUMBER           13 /**< "number": clear text, a malformed number */
#define MFR_FAULT_NESTING          14 /**< "nesting": records, structures or replacements nested too deep */
#define MFR_FAULT_LIMIT            15 /**< "limit": the caller's memory or time cap was reached; reading stops */
#define MFR_FAULT_IO               16 /**< "io": the input could not be read */
#define MFR_FAULT_PLACE            17 /**< "place": an element where the metafile's structure does not allow it */
#define MFR_FAULT_VERSION          18 /**< "version": an element or form the METAFILE VERSION does not have */
#define MFR_FAULT_ELEMENT_LIST     19 /**< "element-list": an element the METAFILE ELEMENT LIST does not name */
#define MFR_FAULT_UNCLOSED         20 /**< "unclosed": a picture, structure or metafile not closed */
#define MFR_FAULT_PROFILE          21 /**< "profile": a rule of the profile asked for (MFR_Fault.rule names it) */
#define MFR_FAULT_DEPRECATED       22 /**< "deprecated": a form the standard keeps for old files (read, with a warning) */
#define MFR_FAULT_COMPRESSED       23 /**< "compressed": a gzip-compressed input is corrupt or truncated (error; its
                                           offset is the compressed octet), has trailing octets that are no gzip
                                           member (warning), or the reader was built without zlib (error) */
/** @} */

/** @name Value kinds
 * What one decoded parameter is (MFR_Value.kind).
 * @{ */
#define MFR_VALUE_INT          1  /**< integer, index or name: i[0] */
#define MFR_VALUE_REAL         2  /**< real: r[0] */
#define MFR_VALUE_ENUM         3  /**< enumerated: i[0] the value, text its clear-text keyword (NULL if none) */
#define MFR_VALUE_STRING       4  /**< string: text, length bytes */
#define MFR_VALUE_VDC          5  /**< a VDC: i[1] is 0 for an integer (i[0]), 1 for a real (r[0]) */
#define MFR_VALUE_POINT        6  /**< a point: i[1] 0 integer (i[0], i[2]) or 1 real (r[0], r[1]) */
#define MFR_VALUE_COLOUR_INDEX 7  /**< a colour index: i[0] */
#define MFR_VALUE_COLOUR       8  /**< a direct colour: count components in i[0..3] */
#define MFR_VALUE_SDR          9  /**< a structured data record: count members follow, at depth + 1 */
#define MFR_VALUE_MEMBER       10 /**< a record member: i[0] data type, i[1] count; its elements follow at depth + 1 */
#define MFR_VALUE_CELLS        11 /**< cell colours: i[0] nx, i[1] ny, i[2] bits per value, i[3] 1 direct;
                                        text: the packed rows of ISO/IEC 8632-3, each row padded to 16 bits,
                                        whatever form the file holds them in; count 1 when the file held
                                        run-length rows (binary cell representation mode 0, expanded here,
                                        within max_memory), else 0 */
#define MFR_VALUE_DATA         12 /**< bytes not decoded further (tile data, undecoded elements): text, length */
#define MFR_VALUE_ELEMENT      13 /**< an entry of the metafile element list: i[0] class, i[1] id, i[2] MFW_EL_ index */
#define MFR_VALUE_VC           14 /**< a viewport coordinate: i[1] 0 integer (i[0]) or 1 real (r[0]) */
/** @} */

/** Options of MFR_Open (all zero: the defaults). */
typedef struct MFR_Options {
    int encoding;              /**< MFR_ENCODING_AUTO (0), _BINARY or _CLEARTEXT */
    int skip_values;           /**< nonzero: decode and check, but keep no values (MFR_Value calls see none) */
    unsigned long max_memory;  /**< bytes the reader may hold for one element's values; 0: 64 MiB */
    double max_seconds;        /**< stop (MFR_FAULT_LIMIT) after this long; 0: no limit */
    int max_nesting;           /**< records, structures, replacements in one another; 0: 32 */
} MFR_Options;

/** One element, as MFR_Next returns it. Pointers stay valid until the next
 * MFR_Next or MFR_Close of the reader. */
typedef struct MFR_Element {
    int element;               /**< the MFW_EL_ index of cgmwriter.h, -1 for an unknown element */
    int element_class;         /**< binary class (-1 in clear text for an unknown keyword) */
    int id;                    /**< binary id */
    const char *keyword;       /**< the clear-text keyword ("LINE"), or "UNKNOWN" */
    MFR_UInt64 offset; /**< byte offset of the element's first byte (in the decompressed metafile) */
    MFR_UInt64 size;   /**< bytes it occupies, headers and pad included */
    int line;                  /**< clear text: the line of its keyword (1-based); binary 0 */
    int column;                /**< clear text: the column of its keyword (1-based); binary 0 */
    int depth;                 /**< 1 for an element inside a metafile defaults replacement, else 0 */
    MFR_Int64 number;          /**< 0 for the first element read, then 1, 2, ... */
    int value_count;           /**< decoded values (0 when skip_values) */
    int faults;                /**< faults found in this element */
} MFR_Element;

/** One decoded value of an element (see the MFR_VALUE_ kinds). */
typedef struct MFR_Value {
    int kind;          /**< an MFR_VALUE_ kind */
    int depth;         /**< 0 for a parameter; members and their elements of a record at 1, 2, ... */
    int count;         /**< components of a colour; members of a record; elements of a member */
    int i[4];          /**< integer parts, by kind */
    double r[2];       /**< real parts, by kind */
    const char *text;  /**< string, keyword or bytes, by kind; NULL when none (not NUL-terminated: use length) */
    unsigned long length; /**< bytes at text */
} MFR_Value;

/** One fault. Pointers stay valid until MFR_Close. */
typedef struct MFR_Fault {
    int code;                  /**< an MFR_FAULT_ code */
    int severity;              /**< MFR_ERROR or MFR_WARNING */
    MFR_UInt64 offset; /**< byte offset where it is (of the decompressed metafile, but for MFR_FAULT_COMPRESSED) */
    int line;                  /**< clear text: line (1-based), else 0 */
    int column;                /**< clear text: column (1-based), else 0 */
    MFR_Int64 element_number;  /**< the element it is in (MFR_Element.number), -1 for the file as a whole */
    int element;               /**< that element's MFW_EL_ index, -1 if none or unknown */
    const char *message;       /**< what is wrong, in words */
    const char *rule;          /**< the profile rule ("M2"), "" for the reader's own faults */
} MFR_Fault;

/** The reader of one metafile. */
typedef struct MFR_Reader MFR_Reader;

/**
 * @brief Opens a metafile file for reading.
 *
 * The file may be gzip-compressed (told by its first two octets, whatever
 * its name): it is decompressed as it is read (see the top of this header).
 * @param path    the file
 * @param options NULL for the defaults
 * @return the reader, or NULL when the file cannot be opened (or no memory).
 * @code
 * MFR_Reader *r = MFR_Open("drawing.cgm", NULL);
 * if (!r) perror("drawing.cgm");
 * @endcode
 */
MFR_API MFR_Reader *MFR_CALL MFR_Open(const char *path, const MFR_Options *options);

/**
 * @brief Opens a reader on bytes in memory, which must stay until MFR_Close.
 *
 * Gzip-compressed bytes are decompressed as they are read, in a window of
 * the reader's own: the whole metafile is never held decompressed.
 * @param bytes   the metafile
 * @param size    its length
 * @param options NULL for the defaults
 * @return the reader, or NULL for no memory (or NULL bytes with a size).
 * @code
 * static const unsigned char endmf[] = { 0x00, 0x40 };
 * MFR_Reader *r = MFR_OpenMemory(endmf, sizeof endmf, NULL);
 * @endcode
 */
MFR_API MFR_Reader *MFR_CALL MFR_OpenMemory(const void *bytes, size_t size, const MFR_Options *options);

/**
 * @brief Reads the next element.
 * @param reader  the reader
 * @param element filled with the element (may be NULL)
 * @return 1 with an element, 0 at the end (the input is exhausted, or a fault
 *         left nothing to read: see MFR_FaultCount).
 * @code
 * MFR_Element e;
 * while (MFR_Next(r, &e) == 1)
 *     if (e.element == 0) puts("a polyline");   // MFW_EL_LINE
 * @endcode
 */
MFR_API int MFR_CALL MFR_Next(MFR_Reader *reader, MFR_Element *element);

/**
 * @brief One value of the element MFR_Next returned last.
 * @param reader the reader
 * @param index  0 .. value_count - 1
 * @param value  filled with the value
 * @return 1, or 0 for an index out of range.
 * @code
 * MFR_Value v;
 * if (e.element == 2 && MFR_GetValue(r, 2, &v) && v.kind == MFR_VALUE_STRING)   // TEXT: point, flag, string
 *     printf("%.*s\n", (int)v.length, v.text);
 * @endcode
 */
MFR_API int MFR_CALL MFR_GetValue(const MFR_Reader *reader, int index, MFR_Value *value);

/**
 * @brief Faults found so far (errors and warnings).
 * @param reader the reader
 * @return the number of faults kept (at most 1000)
 * @code
 * while (MFR_Next(r, NULL) == 1) {}
 * printf("%d faults\n", MFR_FaultCount(r));
 * @endcode
 */
MFR_API int MFR_CALL MFR_FaultCount(const MFR_Reader *reader);

/**
 * @brief One fault, 0 .. MFR_FaultCount() - 1 (at most 1000 are kept).
 * @param reader the reader
 * @param index  the fault's number
 * @param fault  filled with the fault
 * @return 1, or 0 for an index out of range.
 * @code
 * MFR_Fault f;
 * if (MFR_GetFault(r, 0, &f)) printf("%s at %llu: %s\n", MFR_FaultName(f.code), f.offset, f.message);
 * @endcode
 */
MFR_API int MFR_CALL MFR_GetFault(const MFR_Reader *reader, int index, MFR_Fault *fault);

/**
 * @brief The metafile's encoding.
 * @param reader the reader
 * @return MFR_ENCODING_BINARY or MFR_ENCODING_CLEARTEXT (0 before the first MFR_Next)
 * @code
 * if (MFR_Encoding(r) == MFR_ENCODING_CLEARTEXT) puts("clear text");
 * @endcode
 */
MFR_API int MFR_CALL MFR_Encoding(const MFR_Reader *reader);

/**
 * @brief Closes the reader (and its file) and releases everything it holds.
 * @param reader the reader, or NULL
 * @return nothing: the reader and its pointers are gone
 * @code
 * MFR_Close(r);   // NULL is allowed
 * @endcode
 */
MFR_API void MFR_CALL MFR_Close(MFR_Reader *reader);

/**
 * @brief The short name of a fault code.
 * @param code an MFR_FAULT_ code
 * @return "length", "pad-missing", ...; "?" for no code
 * @code
 * MFR_FaultName(MFR_FAULT_LENGTH);   // "length"
 * @endcode
 */
MFR_API const char *MFR_CALL MFR_FaultName(int code);

/* ------------------------------------------------------------------------
 * Checking: strict reading, then the consistency rules and a profile's
 * ---------------------------------------------------------------------- */

/** What MFR_Check found. */
typedef struct MFR_Summary {
    int encoding;              /**< MFR_ENCODING_BINARY or _CLEARTEXT; 0 if unreadable */
    MFR_Int64 elements;        /**< elements read */
    int errors;                /**< faults of severity MFR_ERROR */
    int warnings;              /**< faults of severity MFR_WARNING */
    int unreadable;            /**< 1: the file could not be opened or read at all */
    MFR_UInt64 bytes;  /**< bytes read (decompressed, of a gzip-compressed file) */
} MFR_Summary;

/** Called with each fault MFR_Check finds, in the order found. */
typedef void (MFR_CALL *MFR_FaultCallback)(const MFR_Fault *fault, void *user);

/**
 * @brief Reads a whole metafile strictly, then applies the consistency rules
 * (element order, METAFILE VERSION and METAFILE ELEMENT LIST, pictures and
 * structures closed) and the rules of a profile.
 *
 * A gzip-compressed file is checked as the metafile it decompresses to, and
 * its compression is judged by the profile: rule M14 (WebCGM 1.0 and 2.0)
 * and rule L23 (LibreOffice 7.4 does not open it) report it; WebCGM 2.1 and
 * s1000d allow it. A compressed stream that is corrupt or truncated is an
 * error (MFR_FAULT_COMPRESSED, status 1) after the elements read before it;
 * when not one octet decompresses, no rule is held against the contents.
 * @param path     the file
 * @param profile  NULL or "" for the consistency rules alone, else one of
 *                 "version1", "libreoffice", "webcgm-1.0", "webcgm-2.0", "webcgm-2.1", "s1000d"
 * @param options  NULL for the defaults (values are never kept)
 * @param callback NULL, or called with each fault
 * @param user     handed to the callback
 * @param summary  filled (may be NULL)
 * @return 0 clean (warnings allowed), 1 errors found, 2 unreadable or an
 *         unknown profile (summary->unreadable tells which).
 * @code
 * MFR_Summary s;
 * int status = MFR_Check("drawing.cgm", "webcgm-2.1", NULL, NULL, NULL, &s);
 * printf("%d errors, %d warnings\n", s.errors, s.warnings);
 * @endcode
 */
MFR_API int MFR_CALL MFR_Check(const char *path, const char *profile, const MFR_Options *options,
                               MFR_FaultCallback callback, void *user, MFR_Summary *summary);

/**
 * @brief As MFR_Check, on bytes in memory.
 * @param bytes    the metafile
 * @param size     its length
 * @param profile  as for MFR_Check
 * @param options  NULL for the defaults
 * @param callback NULL, or called with each fault
 * @param user     handed to the callback
 * @param summary  filled (may be NULL)
 * @return as MFR_Check
 * @code
 * int status = MFR_CheckMemory(bytes, size, "version1", NULL, NULL, NULL, NULL);
 * @endcode
 */
MFR_API int MFR_CALL MFR_CheckMemory(const void *bytes, size_t size, const char *profile, const MFR_Options *options,
                                     MFR_FaultCallback callback, void *user, MFR_Summary *summary);

/* ------------------------------------------------------------------------
 * The profile rules, as data
 * ---------------------------------------------------------------------- */

/** @name Profiles
 * Bits of MFR_Rule.profiles.
 * @{ */
#define MFR_PROFILE_ANY         1  /**< every file: the consistency rules */
#define MFR_PROFILE_VERSION1    2  /**< "version1" */
#define MFR_PROFILE_LIBREOFFICE 4  /**< "libreoffice": what LibreOffice 7.4 refuses (errors) or draws otherwise (warnings) */
#define MFR_PROFILE_WEBCGM10    8  /**< "webcgm-1.0" */
#define MFR_PROFILE_WEBCGM20    16 /**< "webcgm-2.0" */
#define MFR_PROFILE_WEBCGM21    32 /**< "webcgm-2.1" */
#define MFR_PROFILE_S1000D      64 /**< "s1000d": WebCGM 2.1 and the ICN (MFR_ProfileBit sets both bits) */
/** @} */

/** One rule of the table every check (and any writer-side gate) consults. */
typedef struct MFR_Rule {
    const char *id;        /**< "C1", "V1", "L3", "M2", ... */
    int profiles;          /**< MFR_PROFILE_ bits of the profiles it belongs to */
    int severity;          /**< MFR_ERROR or MFR_WARNING */
    const char *message;   /**< what a fault of it says */
    const char *tests;     /**< what it tests, in words */
} MFR_Rule;

/**
 * @brief The number of rules in the table.
 * @return the count of rules
 * @code
 * for (i = 0; i < MFR_RuleCount(); ++i) puts(MFR_GetRule(i)->id);
 * @endcode
 */
MFR_API int MFR_CALL MFR_RuleCount(void);

/**
 * @brief One rule of the table.
 * @param index 0 .. MFR_RuleCount() - 1
 * @return the rule (static), or NULL for an index out of range
 * @code
 * const MFR_Rule *rule = MFR_GetRule(0);
 * @endcode
 */
MFR_API const MFR_Rule *MFR_CALL MFR_GetRule(int index);

/**
 * @brief The MFR_PROFILE_ bits of a profile name.
 * @param name "version1", "libreoffice", "webcgm-1.0", "webcgm-2.0", "webcgm-2.1" or "s1000d"
 * @return its bit (s1000d: MFR_PROFILE_S1000D | MFR_PROFILE_WEBCGM21), 0 for an unknown name
 * @code
 * MFR_ProfileBit("webcgm-2.1");   // MFR_PROFILE_WEBCGM21
 * @endcode
 */
MFR_API int MFR_CALL MFR_ProfileBit(const char *name);

/** @name Tables of profile values
 * The lists MFR_ProfileValue reads: the names the profile rules take.
 * @{ */
#define MFR_VALUES_PROFILES   1 /**< the profile names of MFR_Check ("version1", ..., "s1000d") */
#define MFR_VALUES_APS_TYPES  2 /**< WebCGM application structure types ("layer", "grobject", ...) */
#define MFR_VALUES_ATTRIBUTES 3 /**< WebCGM structure attributes ("region", "viewcontext", ...) */
#define MFR_VALUES_BEHAVIOURS 4 /**< the named link behaviours ("_blank", ...); a frame name is a letter, then letters, digits, '_' or '-' */
#define MFR_VALUES_FONTS      5 /**< the 13 core fonts, spelt as WebCGM lists them */
#define MFR_VALUES_PHRASES    6 /**< the keys of the METAFILE DESCRIPTION phrases ("ProfileId", ...) */
#define MFR_VALUES_UNICODE    7 /**< CHARACTER SET LIST tails (COMPLETECODE) declaring UTF-8, then UTF-16 */
#define MFR_VALUES_REGIONS    8 /**< region shapes, in the order of their index 1..4 ("rectangle", ...) */
#define MFR_VALUES_EDITIONS   9 /**< the WebCGM edition of each profile of MFR_VALUES_PROFILES ("" for none) */
/** @} */

/**
 * @brief One name of a table of profile values.
 * @param table an MFR_VALUES_ table
 * @param index 0, 1, ... (NULL past the last)
 * @return the name (static), or NULL
 * @code
 * for (i = 0; MFR_ProfileValue(MFR_VALUES_FONTS, i); ++i) puts(MFR_ProfileValue(MFR_VALUES_FONTS, i));
 * @endcode
 */
MFR_API const char *MFR_CALL MFR_ProfileValue(int table, int index);

/**
 * @brief The five phrases of a WebCGM METAFILE DESCRIPTION, each quoted,
 * separated by commas: `"ProfileId:WebCGM","ProfileEd:2.1","ColourClass:colour","Source:...","Date:YYYYMMDD"`.
 * @param profile      a profile with a WebCGM edition ("webcgm-2.1", "s1000d", ...)
 * @param source       the Source phrase's value (the program that wrote the file); NULL or "" for "cgmwriter"
 * @param date         the Date phrase's value, YYYYMMDD
 * @param monochrome   nonzero for ColourClass:monochrome, else colour
 * @param out          receives the text, NUL-terminated
 * @param size         bytes at out
 * @return the length of the text, or 0 for a profile without a WebCGM edition, a date not of 8 digits, a
 *         value holding a double quote, or an `out` too small
 * @code
 * char d[256];
 * MFR_ProfileDescription("webcgm-2.1", "pump.c", "20240131", 0, d, sizeof d);
 * @endcode
 */
MFR_API size_t MFR_CALL MFR_ProfileDescription(const char *profile, const char *source, const char *date, int monochrome,
                                               char *out, size_t size);

/* ------------------------------------------------------------------------
 * The gate: the profile's rules applied to a writer's calls before they are made
 * ---------------------------------------------------------------------- */

/** One call of a cgmwriter.h function, as the gate sees it before it is made.
 * Argument k of the function is in ints[k], reals[k] or pointers[k], as its
 * type is int, double or a pointer (records are read, never changed). */
typedef struct MFR_Call {
    const char *function;    /**< the function's name: "MFW_Text" */
    int ints[4];             /**< the int arguments, at their places */
    double reals[4];         /**< the double arguments, at their places */
    const void *pointers[4]; /**< the pointer arguments (records of cgmwriter.h), at their places */
} MFR_Call;

/** The gate of one metafile being written. */
typedef struct MFR_Gate MFR_Gate;

/**
 * @brief A gate for a metafile to be written under a profile.
 *
 * Every call for the metafile goes to MFR_GateCall before it is made. The
 * gate runs the checker of MFR_Check on the element the call would write,
 * against what the calls admitted so far wrote, and refuses the call when
 * the element breaks a rule of the profile (or one of the consistency rules
 * every metafile is held to): errors always, warnings unless MFR_GateAllow
 * let that rule through. The rules are the table's (MFR_GetRule).
 * @param profile  a profile name of MFR_Check; NULL or "" for the consistency rules alone
 * @param encoding MFR_ENCODING_BINARY or MFR_ENCODING_CLEARTEXT (the metafile's)
 * @return the gate, or NULL for an unknown profile or encoding (or no memory)
 * @code
 * MFR_Gate *gate = MFR_GateOpen("webcgm-2.1", MFR_ENCODING_BINARY);
 * @endcode
 */
MFR_API MFR_Gate *MFR_CALL MFR_GateOpen(const char *profile, int encoding);

/**
 * @brief Lets the faults of one warning rule through the gate.
 * @param gate the gate
 * @param rule a rule id ("L15")
 * @return 1, or 0 when the rule is no warning of the gate's profile (errors cannot be let through)
 * @code
 * MFR_GateAllow(gate, "L15");   // text alignment: placed for the viewer by hand
 * @endcode
 */
MFR_API int MFR_CALL MFR_GateAllow(MFR_Gate *gate, const char *rule);

/**
 * @brief Judges one call before it is made.
 * @param gate    the gate
 * @param call    the function and its arguments
 * @param refusal filled when the call is refused: the rule (MFR_Fault.rule) and what is wrong; its texts last
 *                until the next call on the gate (may be NULL)
 * @return 0 admitted (make the call now; if the library then refuses it, MFR_GateRollback),
 *         1 refused (make no call), -1 a function the gate does not know (admitted unjudged)
 * @code
 * MFR_Call c = { "MFW_Term", { MFW_EL_BEGSEG } };
 * MFR_Fault why;
 * if (MFR_GateCall(gate, &c, &why) == 1) printf("%s: %s\n", why.rule, why.message);   // M10: ...
 * @endcode
 */
MFR_API int MFR_CALL MFR_GateCall(MFR_Gate *gate, const MFR_Call *call, MFR_Fault *refusal);

/**
 * @brief Remembers where the admitted calls have brought the metafile, for MFR_GateRollback.
 * @param gate the gate
 * @return nothing
 * @code
 * MFR_GateMark(gate);
 * if (MFR_GateCall(gate, &c, NULL) == 0 && MFW_Term(c.ints[0]) != 0) MFR_GateRollback(gate);
 * @endcode
 */
MFR_API void MFR_CALL MFR_GateMark(MFR_Gate *gate);

/**
 * @brief Forgets the calls admitted since MFR_GateMark: they were not written
 * (the library refused one), or were only tried (to judge a group of calls
 * before any is made).
 * @param gate the gate
 * @return nothing
 * @code
 * MFR_GateRollback(gate);
 * @endcode
 */
MFR_API void MFR_CALL MFR_GateRollback(MFR_Gate *gate);

/**
 * @brief The rules that judge a whole file, at its end (END METAFILE written, pictures closed, ...).
 * @param gate    the gate
 * @param gzip    nonzero when the file is to be gzip-compressed (M14 and L23 judge it)
 * @param refusal filled with the first fault (may be NULL)
 * @return 0 clean, 1 a rule is broken
 * @code
 * if (MFR_GateFinish(gate, 0, &why)) printf("%s: %s\n", why.rule, why.message);
 * @endcode
 */
MFR_API int MFR_CALL MFR_GateFinish(MFR_Gate *gate, int gzip, MFR_Fault *refusal);

/**
 * @brief Releases the gate.
 * @param gate the gate, or NULL
 * @return nothing
 * @code
 * MFR_GateClose(gate);
 * @endcode
 */
MFR_API void MFR_CALL MFR_GateClose(MFR_Gate *gate);

/**
 * @brief The MFW_EL_ index of a binary class and id.
 * @param element_class 0..15 (-1: the element sets of the element list)
 * @param id            the element id
 * @return the index, -1 for no element
 * @code
 * MFR_ElementIndex(4, 1);    // 0, MFW_EL_LINE
 * MFR_ElementIndex(-1, 6);   // 185, MFW_EL_VERSION4
 * @endcode
 */
MFR_API int MFR_CALL MFR_ElementIndex(int element_class, int id);

/**
 * @brief The clear-text keyword of an element.
 * @param element an MFW_EL_ index
 * @return "LINE", ...; NULL outside 0..188
 * @code
 * MFR_ElementKeyword(58);   // "CIRCLE"
 * @endcode
 */
MFR_API const char *MFR_CALL MFR_ElementKeyword(int element);

/* ------------------------------------------------------------------------
 * Drawing: a picture as SVG, or as a self-contained HTML page
 * ---------------------------------------------------------------------- */

/** Options of MFR_RenderSvg (all zero: the defaults). */
typedef struct MFR_SvgOptions {
    int html;      /**< nonzero: one self-contained HTML page holding the SVG, with hover highlight, tips,
                        links and layer switches; 0: an SVG 1.1 document */
    int picture;   /**< the picture to draw: 1 the first (0 also the first) */
    double width;  /**< CSS pixels of the longer side of an abstract picture (SCALE MODE abstract); 0: 800.
                        A metric picture is sized in millimetres from its scale factor */
} MFR_SvgOptions;

/** Receives the output of MFR_RenderSvg, piece by piece: returns nonzero to go
 * on, 0 when it could not take the bytes (the rendering stops). */
typedef int (MFR_CALL *MFR_WriteFunction)(const char *bytes, size_t size, void *user);
/** Receives each warning of MFR_RenderSvg: something drawn otherwise than the
 * metafile says (what SVG cannot say, what is left out), once per kind. */
typedef void (MFR_CALL *MFR_WarningFunction)(const char *message, void *user);

/** @name Results of MFR_RenderSvg
 * @{ */
#define MFR_SVG_OK           0 /**< drawn */
#define MFR_SVG_FAULTS       1 /**< drawn, but the metafile has errors (MFR_GetFault tells them) */
#define MFR_SVG_NO_PICTURE   2 /**< nothing written: the metafile holds no such picture */
#define MFR_SVG_WRITE_FAILED 3 /**< the write function refused bytes: the output is incomplete */
#define MFR_SVG_BAD_ARGUMENT 4 /**< no reader or no write function, or no memory: nothing written */
/** @} */

/**
 * @brief Draws one picture of a metafile as SVG 1.1 (or an HTML page holding
 * it), as ISO/IEC 8632-1 defines the picture, streaming: the renderer keeps
 * the state, one text run and one closed figure, whatever the number of
 * elements, and writes as it reads.
 *
 * The reader is read from where it is (open it, then call this) to the end of
 * the picture and one element further. The picture:
 * - The VDC extent is the SVG's viewBox, y upwards as in VDC (either axis
 *   turned when the extent runs backwards); SCALE MODE metric sizes the SVG in
 *   millimetres, abstract in pixels (options->width, 800 by default, for the
 *   longer side). BACKGROUND COLOUR fills the viewBox (white by default).
 * - Colours, indexed through the colour table or direct through COLOUR VALUE
 *   EXTENT (RGB; CMYK converted). An index the table lacks: 0 the background,
 *   1 black, 2 to 7 red, green, blue, yellow, cyan, magenta, above black (with
 *   a warning).
 * - Lines and edges with their type (dash lengths in units of the width, at
 *   least 1/500 of the extent's longer side), width in each width
 *   mode, cap, join and mitre limit; markers as their five
 *   shapes (the dot always the smallest); polygons filled by the even-odd rule;
 *   polygon sets with their edge flags; rectangles, circles, ellipses,
 *   circular and elliptical arcs with pie and chord closes (cubic Bezier
 *   pieces), polybeziers, parabolic arcs; hyperbolic arcs and B-splines (NUB,
 *   NURB) as polylines; closed figures filled whole.
 * - Interior styles: hollow (the boundary in the fill colour), solid, pattern
 *   (the pattern table's cells over PATTERN SIZE at the FILL REFERENCE POINT),
 *   hatch (the six standard hatches and defined ones, as SVG patterns, over the
 *   auxiliary colour when TRANSPARENCY is off), empty; geometric patterns and
 *   interpolated interiors are filled solid (with a warning).
 * - Text with its font (FONT LIST names matched to Helvetica, Times or Courier
 *   and their bold and italic faces), CHARACTER HEIGHT as the height of the
 *   capitals (the baseline to the cap line), expansion, spacing, orientation
 *   (up and base vectors, their length ratio widening the characters), path
 *   (right, left, up, down) and alignment (normal, left, centre, right,
 *   continuous; top, cap, half, base, bottom, continuous) placed from the
 *   faces' metrics (the text extent's top and bottom lines are the faces'
 *   ascender and descender lines in Adobe's metrics of Helvetica, Times and
 *   Courier, as are the cap heights; the advances are the Liberation
 *   fonts', which share them); restricted text fitted to its box; APPEND TEXT pieces with
 *   their own attributes. Strings in ISO 8859-1 by default, UTF-8 or UTF-16
 *   when CHARACTER SET LIST declares them; control characters shown as their
 *   pictures (U+2400...).
 * - Cell arrays and tiles (bitmaps, JPEG, PNG) as images, one pixel a cell,
 *   TRANSPARENT CELL COLOUR transparent; CLIP RECTANGLE as a clip path;
 *   segments as groups, COPY SEGMENT as a transformed use of them.
 * - Application structures as groups with their id (`cgm:type` and the
 *   attributes in the namespace urn:x-cgm:aps); `linkuri` as an `a` with its
 *   target (_blank, _parent, _top or a frame name; _replace and _self the page
 *   itself), kept only for http, https, mailto, relative links and fragments;
 *   `screentip` (else the link's title) as the group's `title`; layers as
 *   groups of class cgm-layer with their `layername`; `region` as an invisible
 *   hit area, in which alone the object is then picked; `visibility` and
 *   `interactivity` off as hidden and inert. An id beginning "cgmsvg-" (the
 *   renderer's own) is written "aps-cgmsvg-...".
 *
 * What the standard leaves to the device, chosen as fractions of the longer
 * side of the VDC extent: the nominal line and edge width 1/1000, the nominal
 * marker size 1/100, the hatch spacing 1/100, the default character height
 * 1/100, the default pattern box 1/50. Line cap and join 1 (unspecified) are
 * SVG's butt and miter.
 *
 * HTML: a page that needs nothing else, loads nothing, and runs no script
 * but its own (a Content-Security-Policy with the hash of that script): it
 * highlights the object under the pointer, shows its tip, follows its link on
 * a click, and lists the layers with a switch each. Every string of the
 * metafile is escaped for SVG and HTML.
 *
 * @param reader  an open reader, at the start of the metafile
 * @param options NULL for the defaults
 * @param write   receives the output (an SVG document, or an HTML page)
 * @param warn    NULL, or receives each warning after the output, once per
 *                kind with its count ("... (12 times)")
 * @param user    handed to write and warn
 * @return MFR_SVG_OK, MFR_SVG_FAULTS, MFR_SVG_NO_PICTURE, MFR_SVG_WRITE_FAILED
 *         or MFR_SVG_BAD_ARGUMENT
 * @code
 * static int MFR_CALL to_file(const char *bytes, size_t n, void *user) {
 *     return fwrite(bytes, 1, n, (FILE *)user) == n;
 * }
 * MFR_Reader *r = MFR_Open("drawing.cgm", NULL);
 * FILE *svg = fopen("drawing.svg", "wb");
 * int status = MFR_RenderSvg(r, NULL, to_file, NULL, svg);   // MFR_SVG_OK
 * fclose(svg);
 * MFR_Close(r);
 * @endcode
 */
MFR_API int MFR_CALL MFR_RenderSvg(MFR_Reader *reader, const MFR_SvgOptions *options, MFR_WriteFunction write,
                                   MFR_WarningFunction warn, void *user);

/**
 * @brief The library's version.
 * @return "MAJOR.MINOR.PATCH" of the library loaded: CGMR_VERSION_STRING of
 *         the header it was built with
 * @code
 * puts(MFR_Version());
 * @endcode
 */
MFR_API const char *MFR_CALL MFR_Version(void);

#ifdef __cplusplus
}
#endif

#endif /* CGMREADER_H */
