/*
 * cgmwriter.hpp: a header-only C++17 wrapper over the C API of cgmwriter.h.
 *
 *     cgm::Metafile mf("drawing.cgm", cgm::Encoding::Binary);
 *     mf.begin_metafile("drawing");
 *     mf.integer(cgm::Element::MFVERSION, 1);
 *     ...
 *     mf.line({cgm::point(0, 0), cgm::point(100, 100)});
 *     ...
 *     mf.end_metafile();
 *     // the destructor closes the file; close() does so and reports a failure
 *
 * - A Metafile owns one handle of the library: it opens a file by name or on
 *   a caller's FILE* and closes it in its destructor. It is movable, not
 *   copyable.
 * - Every method makes its metafile the active one first, so any number of
 *   Metafile objects can be written interleaved.
 * - A failing call throws cgm::Error, which carries the MFW_ERR_ code and a
 *   message naming it. Arguments the C API would refuse are passed on to it
 *   unchanged, so the codes are the library's own.
 * - Values made with vdc(), point() and vertex() know which member of their
 *   VdcValue cells they filled (int: integer, double: real), and each
 *   Metafile follows its VDC TYPE and width modes as set through it: a
 *   value of the member the library will not read (vdc(4) as a width in the
 *   scaled mode, which reads a real factor; a double point with integer
 *   VDCs) throws Error with MFW_ERR_VALUE_KIND before anything is written.
 *   width(element, 1.5) is a factor for the scaled mode, width(element,
 *   vdc(4)) a VDC for the absolute one. Cells built by hand (VdcValue,
 *   VdcPoint, PolySetVertex) are passed on unchecked, as the C API takes
 *   them.
 * - The library is initialised (with the C heap) by the first Metafile when
 *   nobody has done so; it is never terminated by the wrapper, so a program
 *   that installed its own hooks with MFW_Initialize keeps them.
 * - A CallGate set with set_gate() sees every element call before it is
 *   made and may refuse it by throwing (cgmwriter_webcgm.hpp holds one that
 *   applies a profile's rules).
 * - Like the library, the wrapper is for one thread at a time.
 */
#ifndef CGMWRITER_HPP
#define CGMWRITER_HPP

#include <climits>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "cgmwriter.h"

namespace cgm {

/* The element indices of cgmwriter.h, named by their clear-text keywords. */
enum class Element : int {
    LINE = MFW_EL_LINE,
    POLYGON = MFW_EL_POLYGON,
    TEXT = MFW_EL_TEXT,
    RESTRTEXT = MFW_EL_RESTRTEXT,
    ELLIPSE = MFW_EL_ELLIPSE,
    ELLIPARC = MFW_EL_ELLIPARC,
    LINETYPE = MFW_EL_LINETYPE,
    LINEWIDTH = MFW_EL_LINEWIDTH,
    LINECOLR = MFW_EL_LINECOLR,
    INTSTYLE = MFW_EL_INTSTYLE,
    FILLCOLR = MFW_EL_FILLCOLR,
    EDGECOLR = MFW_EL_EDGECOLR,
    BEGMF = MFW_EL_BEGMF,
    ENDMF = MFW_EL_ENDMF,
    BEGPIC = MFW_EL_BEGPIC,
    BEGPICBODY = MFW_EL_BEGPICBODY,
    ENDPIC = MFW_EL_ENDPIC,
    MFVERSION = MFW_EL_MFVERSION,
    MFDESC = MFW_EL_MFDESC,
    VDCTYPE = MFW_EL_VDCTYPE,
    INTEGERPREC = MFW_EL_INTEGERPREC,
    REALPREC = MFW_EL_REALPREC,
    INDEXPREC = MFW_EL_INDEXPREC,
    COLRPREC = MFW_EL_COLRPREC,
    COLRINDEXPREC = MFW_EL_COLRINDEXPREC,
    MAXCOLRINDEX = MFW_EL_MAXCOLRINDEX,
    COLRVALUEEXT = MFW_EL_COLRVALUEEXT,
    MFELEMLIST = MFW_EL_MFELEMLIST,
    BEGMFDEFAULTS = MFW_EL_BEGMFDEFAULTS,
    ENDMFDEFAULTS = MFW_EL_ENDMFDEFAULTS,
    FONTLIST = MFW_EL_FONTLIST,
    CHARSETLIST = MFW_EL_CHARSETLIST,
    CHARCODING = MFW_EL_CHARCODING,
    SCALEMODE = MFW_EL_SCALEMODE,
    COLRMODE = MFW_EL_COLRMODE,
    LINEWIDTHMODE = MFW_EL_LINEWIDTHMODE,
    MARKERSIZEMODE = MFW_EL_MARKERSIZEMODE,
    EDGEWIDTHMODE = MFW_EL_EDGEWIDTHMODE,
    VDCEXT = MFW_EL_VDCEXT,
    BACKCOLR = MFW_EL_BACKCOLR,
    VDCINTEGERPREC = MFW_EL_VDCINTEGERPREC,
    VDCREALPREC = MFW_EL_VDCREALPREC,
    AUXCOLR = MFW_EL_AUXCOLR,
    TRANSPARENCY = MFW_EL_TRANSPARENCY,
    CLIPRECT = MFW_EL_CLIPRECT,
    CLIP = MFW_EL_CLIP,
    INCRLINE = MFW_EL_INCRLINE,
    DISJTLINE = MFW_EL_DISJTLINE,
    INCRDISJTLINE = MFW_EL_INCRDISJTLINE,
    MARKER = MFW_EL_MARKER,
    INCRMARKER = MFW_EL_INCRMARKER,
    APNDTEXT = MFW_EL_APNDTEXT,
    INCRPOLYGON = MFW_EL_INCRPOLYGON,
    POLYGONSET = MFW_EL_POLYGONSET,
    INCRPOLYGONSET = MFW_EL_INCRPOLYGONSET,
    CELLARRAY = MFW_EL_CELLARRAY,
    GDP = MFW_EL_GDP,
    RECT = MFW_EL_RECT,
    CIRCLE = MFW_EL_CIRCLE,
    ARC3PT = MFW_EL_ARC3PT,
    ARC3PTCLOSE = MFW_EL_ARC3PTCLOSE,
    ARCCTR = MFW_EL_ARCCTR,
    ARCCTRCLOSE = MFW_EL_ARCCTRCLOSE,
    ELLIPARCCLOSE = MFW_EL_ELLIPARCCLOSE,
    LINEINDEX = MFW_EL_LINEINDEX,
    MARKERINDEX = MFW_EL_MARKERINDEX,
    MARKERTYPE = MFW_EL_MARKERTYPE,
    MARKERSIZE = MFW_EL_MARKERSIZE,
    MARKERCOLR = MFW_EL_MARKERCOLR,
    TEXTINDEX = MFW_EL_TEXTINDEX,
    TEXTFONTINDEX = MFW_EL_TEXTFONTINDEX,
    TEXTPREC = MFW_EL_TEXTPREC,
    CHAREXPAN = MFW_EL_CHAREXPAN,
    CHARSPACE = MFW_EL_CHARSPACE,
    TEXTCOLR = MFW_EL_TEXTCOLR,
    CHARHEIGHT = MFW_EL_CHARHEIGHT,
    CHARORI = MFW_EL_CHARORI,
    TEXTPATH = MFW_EL_TEXTPATH,
    TEXTALIGN = MFW_EL_TEXTALIGN,
    CHARSETINDEX = MFW_EL_CHARSETINDEX,
    ALTCHARSETINDEX = MFW_EL_ALTCHARSETINDEX,
    FILLINDEX = MFW_EL_FILLINDEX,
    HATCHINDEX = MFW_EL_HATCHINDEX,
    PATINDEX = MFW_EL_PATINDEX,
    EDGEINDEX = MFW_EL_EDGEINDEX,
    EDGETYPE = MFW_EL_EDGETYPE,
    EDGEWIDTH = MFW_EL_EDGEWIDTH,
    EDGEVIS = MFW_EL_EDGEVIS,
    FILLREFPT = MFW_EL_FILLREFPT,
    PATTABLE = MFW_EL_PATTABLE,
    PATSIZE = MFW_EL_PATSIZE,
    COLRTABLE = MFW_EL_COLRTABLE,
    ASF = MFW_EL_ASF,
    ESCAPE = MFW_EL_ESCAPE,
    MESSAGE = MFW_EL_MESSAGE,
    APPLDATA = MFW_EL_APPLDATA,
    DRAWINGSET = MFW_EL_DRAWINGSET,
    DRAWINGPLUS = MFW_EL_DRAWINGPLUS,
    NOOP = MFW_EL_NOOP,
    BEGAPS = MFW_EL_BEGAPS,
    BEGAPSBODY = MFW_EL_BEGAPSBODY,
    ENDAPS = MFW_EL_ENDAPS,
    APSATTR = MFW_EL_APSATTR,
    BEGTILEARRAY = MFW_EL_BEGTILEARRAY,
    ENDTILEARRAY = MFW_EL_ENDTILEARRAY,
    BITONALTILE = MFW_EL_BITONALTILE,
    TILE = MFW_EL_TILE,
    TRANSPCELLCOLR = MFW_EL_TRANSPCELLCOLR,
    ARCCTRREV = MFW_EL_ARCCTRREV,
    CONNEDGE = MFW_EL_CONNEDGE,
    HYPERBARC = MFW_EL_HYPERBARC,
    PARABARC = MFW_EL_PARABARC,
    NUB = MFW_EL_NUB,
    NURB = MFW_EL_NURB,
    POLYBEZIER = MFW_EL_POLYBEZIER,
    SYMBOL = MFW_EL_SYMBOL,
    INCRSYMBOL = MFW_EL_INCRSYMBOL,
    BEGSEG = MFW_EL_BEGSEG,
    ENDSEG = MFW_EL_ENDSEG,
    BEGFIGURE = MFW_EL_BEGFIGURE,
    ENDFIGURE = MFW_EL_ENDFIGURE,
    BEGPROTREGION = MFW_EL_BEGPROTREGION,
    ENDPROTREGION = MFW_EL_ENDPROTREGION,
    BEGCOMPOLINE = MFW_EL_BEGCOMPOLINE,
    ENDCOMPOLINE = MFW_EL_ENDCOMPOLINE,
    BEGCOMPOTEXTPATH = MFW_EL_BEGCOMPOTEXTPATH,
    ENDCOMPOTEXTPATH = MFW_EL_ENDCOMPOTEXTPATH,
    NAMEPREC = MFW_EL_NAMEPREC,
    MAXVDCEXT = MFW_EL_MAXVDCEXT,
    SEGPRIEXT = MFW_EL_SEGPRIEXT,
    COLRMODEL = MFW_EL_COLRMODEL,
    COLRCALIB = MFW_EL_COLRCALIB,
    FONTPROP = MFW_EL_FONTPROP,
    GLYPHMAP = MFW_EL_GLYPHMAP,
    SYMBOLLIBLIST = MFW_EL_SYMBOLLIBLIST,
    DEVVP = MFW_EL_DEVVP,
    DEVVPMODE = MFW_EL_DEVVPMODE,
    DEVVPMAP = MFW_EL_DEVVPMAP,
    LINEREP = MFW_EL_LINEREP,
    MARKERREP = MFW_EL_MARKERREP,
    TEXTREP = MFW_EL_TEXTREP,
    FILLREP = MFW_EL_FILLREP,
    EDGEREP = MFW_EL_EDGEREP,
    INTSTYLEMODE = MFW_EL_INTSTYLEMODE,
    LINEEDGETYPEDEF = MFW_EL_LINEEDGETYPEDEF,
    HATCHSTYLEDEF = MFW_EL_HATCHSTYLEDEF,
    GEOPATDEF = MFW_EL_GEOPATDEF,
    LINECLIPMODE = MFW_EL_LINECLIPMODE,
    MARKERCLIPMODE = MFW_EL_MARKERCLIPMODE,
    EDGECLIPMODE = MFW_EL_EDGECLIPMODE,
    NEWREGION = MFW_EL_NEWREGION,
    SAVEPRIMCONT = MFW_EL_SAVEPRIMCONT,
    RESPRIMCONT = MFW_EL_RESPRIMCONT,
    PROTREGION = MFW_EL_PROTREGION,
    GENTEXTPATHMODE = MFW_EL_GENTEXTPATHMODE,
    MITRELIMIT = MFW_EL_MITRELIMIT,
    PICKID = MFW_EL_PICKID,
    LINECAP = MFW_EL_LINECAP,
    LINEJOIN = MFW_EL_LINEJOIN,
    LINETYPECONT = MFW_EL_LINETYPECONT,
    LINETYPEINITOFFSET = MFW_EL_LINETYPEINITOFFSET,
    TEXTSCORETYPE = MFW_EL_TEXTSCORETYPE,
    RESTRTEXTTYPE = MFW_EL_RESTRTEXTTYPE,
    INTERPINT = MFW_EL_INTERPINT,
    EDGECAP = MFW_EL_EDGECAP,
    EDGEJOIN = MFW_EL_EDGEJOIN,
    EDGETYPECONT = MFW_EL_EDGETYPECONT,
    EDGETYPEINITOFFSET = MFW_EL_EDGETYPEINITOFFSET,
    SYMBOLLIBINDEX = MFW_EL_SYMBOLLIBINDEX,
    SYMBOLCOLR = MFW_EL_SYMBOLCOLR,
    SYMBOLSIZE = MFW_EL_SYMBOLSIZE,
    SYMBOLORI = MFW_EL_SYMBOLORI,
    COPYSEG = MFW_EL_COPYSEG,
    INHFILTER = MFW_EL_INHFILTER,
    CLIPINH = MFW_EL_CLIPINH,
    SEGTRAN = MFW_EL_SEGTRAN,
    SEGHIGHL = MFW_EL_SEGHIGHL,
    SEGDISPPRI = MFW_EL_SEGDISPPRI,
    SEGPICKPRI = MFW_EL_SEGPICKPRI,
    PICDIR = MFW_EL_PICDIR,
    APSDIR = MFW_EL_APSDIR,
    VERSION2 = MFW_EL_VERSION2,
    EXTDPRIM = MFW_EL_EXTDPRIM,
    VERSION2GKSM = MFW_EL_VERSION2GKSM,
    VERSION3 = MFW_EL_VERSION3,
    VERSION4 = MFW_EL_VERSION4,
    SYMBOLLIST = MFW_EL_SYMBOLLIST,
    SYMBOLINDEX = MFW_EL_SYMBOLINDEX,
    OBSAPSATTR = MFW_EL_OBSAPSATTR,
};

enum class Encoding : int { Binary = MFW_ENCODING_BINARY, ClearText = MFW_ENCODING_CLEARTEXT };

enum class VdcType : int { Integer = 0, Real = 1 };
enum class ColourMode : int { Indexed = 0, Direct = 1 };
enum class WidthMode : int { Absolute = 0, Scaled = 1 };
enum class ScaleMode : int { Abstract = 0, Metric = 1 };
enum class CharCoding : int { Basic7Bit = 0, Basic8Bit = 1, Extended7Bit = 2, Extended8Bit = 3 };
enum class CharSetType : int { Std94 = 0, Std96 = 1, Std94Multibyte = 2, Std96Multibyte = 3, CompleteCode = 4 };
enum class InteriorStyle : int { Hollow = 0, Solid = 1, Pattern = 2, Hatch = 3, Empty = 4 };
enum class TextPath : int { Right = 0, Left = 1, Up = 2, Down = 3 };
enum class TextPrecision : int { String = 0, Character = 1, Stroke = 2 };
enum class HorizontalAlign : int { Normal = 0, Left = 1, Centre = 2, Right = 3, Continuous = 4 };
enum class VerticalAlign : int { Normal = 0, Top = 1, Cap = 2, Half = 3, Base = 4, Bottom = 5, Continuous = 6 };
enum class Continuity : int { Discontinuous = 1, Continuous = 2 };
enum class CloseType : int { Pie = 0, Chord = 1 };
enum class EdgeOut : int { Invisible = 0, Visible = 1, CloseInvisible = 2, CloseVisible = 3 };
// Picture is the name earlier releases gave Aps.
enum class Inheritance : int { StateList = 0, Aps = 1, Picture = Aps };

/* The name of an MFW_ERR_ code ("MFW_ERR_RANGE"), or "MFW_NO_ERROR". */
inline const char *error_name(int code) noexcept {
    static const char *const names[] = {
        "MFW_ERR_DEBUG_LEVEL", "MFW_ERR_NO_MEMORY", "MFW_ERR_NO_STREAM", "MFW_ERR_WRITE",
        "MFW_ERR_ENCODING", "MFW_ERR_NO_HANDLE", "MFW_ERR_BAD_HANDLE", "MFW_ERR_NOT_OPEN",
        "MFW_ERR_VALUE_KIND", "MFW_ERR_LAYOUT", "MFW_ERR_REAL_FORM", "MFW_ERR_FORMAT_INTEGER",
        "MFW_ERR_FORMAT_REAL", "MFW_ERR_RANGE", "MFW_ERR_STAGING_FULL", "MFW_ERR_CLEARTEXT_ONLY",
        "MFW_ERR_COUNT", "MFW_ERR_SDR_TYPE", "MFW_ERR_CELL_PRECISION", "MFW_ERR_BROKEN"};
    if (code >= MFW_ERR_DEBUG_LEVEL && code <= MFW_ERR_BROKEN) return names[code - MFW_ERR_DEBUG_LEVEL];
    return "MFW_NO_ERROR";
}

/* A failed call: the library's last-error code and the call that failed. */
class Error : public std::runtime_error {
public:
    Error(int code, const char *call, const std::string &detail = std::string())
        : std::runtime_error(std::string(call) + " failed: " + error_name(code) +
                             (code >= 0 ? " (" + std::to_string(code) + ")" : std::string()) +
                             (detail.empty() ? std::string() : ": " + detail)),
          code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

/* Which member of a VdcValue cell a value filled. */
enum class VdcKind : int { Integer = 0, Real = 1, Unchecked = 2 };

/* A cell of the C API (VdcValue, VdcPoint, PolySetVertex) and the member of
 * its VDC cells it filled. One made by hand from the C type is passed on
 * unchecked, as the C API takes it. */
template <class Cell>
struct Typed {
    Cell cell{};
    VdcKind kind = VdcKind::Unchecked;
    Typed() noexcept = default;
    Typed(Cell value) noexcept : cell(value) {}
    Typed(Cell value, VdcKind filled) noexcept : cell(value), kind(filled) {}
    operator Cell() const noexcept { return cell; }
};

/* VDC values: vdc(int) for integer VDCs (the default), vdc(double) for real
 * VDCs, as the metafile's VDC TYPE says, and for the factor of a width in
 * the scaled mode. */
using Vdc = Typed<VdcValue>;
inline Vdc vdc(int value) noexcept {
    VdcValue v{};
    v.integer = value;
    return Vdc(v, VdcKind::Integer);
}
inline Vdc vdc(double value) noexcept {
    VdcValue v{};
    v.real = value;
    return Vdc(v, VdcKind::Real);
}
using Point = Typed<VdcPoint>;
inline Point point(int x, int y) noexcept { return Point(VdcPoint{vdc(x), vdc(y)}, VdcKind::Integer); }
inline Point point(double x, double y) noexcept { return Point(VdcPoint{vdc(x), vdc(y)}, VdcKind::Real); }

/* A colour: an index into the colour table or a direct red, green, blue. */
struct Colour {
    ColourValue value;
    static Colour index(int i) noexcept { return Colour{ColourValue{0, i, 0, 0}}; }
    static Colour rgb(int r, int g, int b) noexcept { return Colour{ColourValue{1, r, g, b}}; }
};

/* A read-only view of contiguous values: pointer and count, any container
 * with data() and size() (std::vector, std::array, std::span), or a braced
 * list (which lives until the end of the full expression). */
template <class T>
class View {
public:
    View() noexcept = default;
    View(const T *data, std::size_t size) noexcept : data_(data), size_(size) {}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// The list outlives the call the view is made for, which is all it serves.
#pragma GCC diagnostic ignored "-Winit-list-lifetime"
#endif
    View(std::initializer_list<T> list) noexcept : data_(list.begin()), size_(list.size()) {}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    template <class C, class = std::enable_if_t<std::is_convertible_v<
                           decltype(std::declval<const C &>().data()), const T *>>>
    View(const C &container) noexcept : data_(container.data()), size_(container.size()) {}
    const T *data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    const T *data_ = nullptr;
    std::size_t size_ = 0;
};

/* One vertex of a POLYGON SET. */
using Vertex = Typed<PolySetVertex>;
inline Vertex vertex(Point p, EdgeOut edge) noexcept {
    return Vertex(PolySetVertex{p.cell, static_cast<int>(edge)}, p.kind);
}

/* A read-only view of cells for a list element: of the C API's own cells
 * (VdcPoint, PolySetVertex: passed on without a copy and unchecked), or of
 * the wrapper's typed ones (Point, Vertex: checked against the metafile's
 * VDC type, then copied). Built from what builds a View of either. */
template <class Cell>
class Cells {
public:
    Cells() noexcept = default;
    Cells(const Cell *data, std::size_t size) noexcept : raw_(data, size) {}
    Cells(const Typed<Cell> *data, std::size_t size) noexcept : typed_(data, size) {}
    Cells(std::initializer_list<Cell> list) noexcept : raw_(list) {}
    Cells(std::initializer_list<Typed<Cell>> list) noexcept : typed_(list) {}
    template <class C, class = std::enable_if_t<std::is_constructible_v<View<Cell>, const C &>>>
    Cells(const C &container) noexcept : raw_(container) {}
    template <class C, class = std::enable_if_t<std::is_constructible_v<View<Typed<Cell>>, const C &>>,
              class = void>
    Cells(const C &container) noexcept : typed_(container) {}
    const View<Cell> &raw() const noexcept { return raw_; }
    const View<Typed<Cell>> &typed() const noexcept { return typed_; }
    std::size_t size() const noexcept { return raw_.size() + typed_.size(); }

private:
    View<Cell> raw_;
    View<Typed<Cell>> typed_;
};
using Points = Cells<VdcPoint>;
using Vertices = Cells<PolySetVertex>;

/* A CELL ARRAY: corners P, Q, R, nx by ny cells, and the colour data laid
 * out as the binary encoding has it (see MFW_CellArray). */
struct CellArray {
    ColourMode colour_mode = ColourMode::Indexed;
    Point p{}, q{}, r{};
    int nx = 0;
    int ny = 0;
    std::optional<int> precision;  // local colour precision in bits; absent: the file's
    int representation_mode = 1;   // 0 run length, 1 packed
    View<unsigned char> data;
    int row_alignment = 0;         // rows aligned to 8, 16, 24, 32 bits as 0..3
};

/* One call of the C API as a gate sees it before it is made: the function's
 * name, and argument k in ints[k], reals[k] or pointers[k] as its type is
 * int, double or a pointer (the layout of cgmreader.h's MFR_Call). */
struct Call {
    const char *function = nullptr;
    int ints[4] = {};
    double reals[4] = {};
    const void *pointers[4] = {};
};

/* Sees every element call of the Metafiles it is set on before the call is
 * made. admit() throws to refuse the call, which is then not made (nothing
 * is written); mark() comes before admit(), and rollback() after an admitted
 * call the library refused. */
class CallGate {
public:
    virtual ~CallGate() = default;
    virtual void mark() = 0;
    virtual void admit(const Call &call) = 0;
    virtual void rollback() = 0;
};

namespace detail {
inline void put(Call &c, int k, int v) noexcept { c.ints[k] = v; }
inline void put(Call &c, int k, double v) noexcept { c.reals[k] = v; }
inline void put(Call &c, int k, const void *v) noexcept { c.pointers[k] = v; }
inline int count(std::size_t n) {
    // A count the C API cannot take is refused as it refuses a bad count.
    if (n > static_cast<std::size_t>(INT_MAX)) throw Error(MFW_ERR_COUNT, "cgm");
    return static_cast<int>(n);
}
inline CgmString str(std::string_view s) { return CgmString{count(s.size()), s.data()}; }
inline int e(Element element) noexcept { return static_cast<int>(element); }
}  // namespace detail

class Metafile {
public:
    /* Creates (or truncates) the named file. */
    Metafile(const std::string &path, Encoding encoding = Encoding::Binary)
        : handle_(open([&] { return MFW_CreateCgmFile(path.c_str(), static_cast<int>(encoding)); },
                       "MFW_CreateCgmFile")),
          encoding_(encoding) {}
    /* Writes to the caller's stream (opened for writing, in binary mode),
     * which is flushed at close and never closed. */
    Metafile(std::FILE *stream, Encoding encoding = Encoding::Binary)
        : handle_(open([&] { return MFW_CreateRemoteCgmFile(stream, static_cast<int>(encoding)); },
                       "MFW_CreateRemoteCgmFile")),
          encoding_(encoding) {}

    /* Closes the metafile; a failure of the last write cannot be reported
     * here: call close() to see it. */
    ~Metafile() {
        if (handle_ >= 0) MFW_CloseCgmFile(handle_);
    }
    Metafile(const Metafile &) = delete;
    Metafile &operator=(const Metafile &) = delete;
    Metafile(Metafile &&other) noexcept
        : handle_(std::exchange(other.handle_, -1)),
          encoding_(other.encoding_),
          reads_(other.reads_),
          gate_(std::exchange(other.gate_, nullptr)) {}
    Metafile &operator=(Metafile &&other) noexcept {
        if (this != &other) {
            if (handle_ >= 0) MFW_CloseCgmFile(handle_);
            handle_ = std::exchange(other.handle_, -1);
            encoding_ = other.encoding_;
            reads_ = other.reads_;
            gate_ = std::exchange(other.gate_, nullptr);
        }
        return *this;
    }

    /* Every element call from now on passes `gate` first (nullptr: none).
     * The gate is not owned and must outlive its use. */
    void set_gate(CallGate *gate) noexcept { gate_ = gate; }
    CallGate *gate() const noexcept { return gate_; }

    /* Writes out what is buffered and releases the handle; throws when the
     * last write, flush or close failed (the handle is released anyway). */
    void close() {
        if (handle_ < 0) return;
        int h = std::exchange(handle_, -1);
        check(MFW_CloseCgmFile(h), "MFW_CloseCgmFile");
    }
    bool is_open() const noexcept { return handle_ >= 0; }
    int handle() const noexcept { return handle_; }
    Encoding encoding() const noexcept { return encoding_; }

    /* Makes this metafile the active one (every method does it first). */
    void activate() const { check(MFW_SetActiveHandle(handle_), "MFW_SetActiveHandle"); }

    // ---- elements without parameters, delimiters
    void term(Element element) { run(MFW_Term, "MFW_Term", detail::e(element)); }
    void begin_metafile(std::string_view name) { string(Element::BEGMF, name); }
    void end_metafile() { term(Element::ENDMF); }
    void begin_picture(std::string_view name) { string(Element::BEGPIC, name); }
    void begin_picture_body() { term(Element::BEGPICBODY); }
    void end_picture() { term(Element::ENDPIC); }

    // ---- descriptor, precision and control elements
    void string(Element element, std::string_view text) {
        CgmString s = detail::str(text);
        run(MFW_String, "MFW_String", detail::e(element), &s);
    }
    void string_list(Element element, View<std::string_view> strings) {
        std::vector<CgmString> list;
        list.reserve(strings.size());
        for (std::size_t i = 0; i < strings.size(); ++i) list.push_back(detail::str(strings.data()[i]));
        StringListRecord r{detail::count(list.size()), list.data()};
        run(MFW_StringList, "MFW_StringList", detail::e(element), &r);
    }
    void font_list(View<std::string_view> fonts) { string_list(Element::FONTLIST, fonts); }
    void integer(Element element, int value) { run(MFW_Integer, "MFW_Integer", detail::e(element), value); }
    /* Binary: `first` is the width in bits; clear text: the smallest and
     * largest value (`second` absent writes 0). */
    void int_prec(Element element, int first, std::optional<int> second = std::nullopt) {
        run(MFW_IntPrec, "MFW_IntPrec", detail::e(element), first, second.value_or(0));
    }
    void index_prec(int first, std::optional<int> second = std::nullopt) {
        run(MFW_IndexPrec, "MFW_IndexPrec", first, second.value_or(0));
    }
    void real_prec(Element element, double a, double b, int c) {
        run(MFW_RealPrecision, "MFW_RealPrecision", detail::e(element), a, b, c);
    }
    void vdc_type(VdcType type) {
        run(MFW_VdcType, "MFW_VdcType", static_cast<int>(type));
        reads_.vdc = type == VdcType::Real ? VdcKind::Real : VdcKind::Integer;
    }
    void colour_mode(ColourMode mode) {
        run(MFW_Mode, "MFW_Mode", MFW_EL_COLRMODE, static_cast<int>(mode));
    }
    /* LINEWIDTHMODE, MARKERSIZEMODE or EDGEWIDTHMODE. */
    void width_mode(Element element, WidthMode mode) {
        run(MFW_Mode, "MFW_Mode", detail::e(element), static_cast<int>(mode));
        // LINEWIDTHMODE, MARKERSIZEMODE and EDGEWIDTHMODE are consecutive.
        int width = detail::e(element) - MFW_EL_LINEWIDTHMODE;
        if (width >= 0 && width < 3) reads_.scaled[width] = mode == WidthMode::Scaled;
    }
    void scale_mode(ScaleMode mode, double factor = 1.0) {
        run(MFW_ScaleMode, "MFW_ScaleMode", static_cast<int>(mode), factor);
    }
    void char_coding(CharCoding coding) {
        run(MFW_CharCodeAnnounce, "MFW_CharCodeAnnounce", static_cast<int>(coding));
    }
    struct CharSet {
        CharSetType type;
        std::string_view designation;
    };
    void char_set_list(View<CharSet> sets) {
        std::vector<int> types;
        std::vector<CgmString> names;
        for (std::size_t i = 0; i < sets.size(); ++i) {
            types.push_back(static_cast<int>(sets.data()[i].type));
            names.push_back(detail::str(sets.data()[i].designation));
        }
        CharSetListRecord r{detail::count(types.size()), types.data(), names.data()};
        run(MFW_CharSetList, "MFW_CharSetList", &r);
    }
    void element_list(View<Element> elements) {
        std::vector<int> list;
        for (std::size_t i = 0; i < elements.size(); ++i) list.push_back(detail::e(elements.data()[i]));
        ElementListRecord r{detail::count(list.size()), list.data()};
        run(MFW_MFElementList, "MFW_MFElementList", &r);
    }
    void begin_defaults() { run(MFW_BeginMFDefaults, "MFW_BeginMFDefaults"); }
    void end_defaults() { run(MFW_EndMFDefaults, "MFW_EndMFDefaults"); }

    // ---- graphical primitives
    // Every VDC value, point and point list made with vdc(), point() or
    // vertex() is checked against the metafile's VDC type (as set through
    // vdc_type()) before anything is written: an integer where a real is
    // read, or a real where an integer is, throws Error with
    // MFW_ERR_VALUE_KIND. VdcValue and VdcPoint cells made by hand are
    // passed on unchecked, as the C API takes them.

    /* LINE, POLYGON, DISJTLINE, MARKER; in clear text the incremental forms. */
    void poly(Element element, Points points) {
        std::vector<VdcPoint> copy;
        PointListRecord r{detail::count(points.size()), 0, cells(points, copy, "MFW_Poly")};
        run(MFW_Poly, "MFW_Poly", detail::e(element), &r);
    }
    void line(Points points) { poly(Element::LINE, points); }
    void polygon(Points points) { poly(Element::POLYGON, points); }
    void disjoint_line(Points points) { poly(Element::DISJTLINE, points); }
    void marker(Points points) { poly(Element::MARKER, points); }
    void poly_set(Element element, Vertices vertices) {
        std::vector<PolySetVertex> copy;
        PolySetRecord r{detail::count(vertices.size()), 0, cells(vertices, copy, "MFW_PolySet")};
        run(MFW_PolySet, "MFW_PolySet", detail::e(element), &r);
    }
    void polygon_set(Vertices vertices) { poly_set(Element::POLYGONSET, vertices); }
    void poly_bezier(Continuity continuity, Points points) {
        std::vector<VdcPoint> copy;
        PolyBezierRecord r{static_cast<int>(continuity), detail::count(points.size()),
                           cells(points, copy, "MFW_PolyBezier")};
        run(MFW_PolyBezier, "MFW_PolyBezier", &r);
    }
    /* RECT, VDCEXT, CLIPRECT, MAXVDCEXT. */
    void rect(Element element, Point first, Point second) {
        VdcPoint corners[2] = {at(first, "MFW_Rect"), at(second, "MFW_Rect")};
        run(MFW_Rect, "MFW_Rect", detail::e(element), corners);
    }
    void rectangle(Point first, Point second) { rect(Element::RECT, first, second); }
    void vdc_extent(Point first, Point second) { rect(Element::VDCEXT, first, second); }
    void clip_rectangle(Point first, Point second) { rect(Element::CLIPRECT, first, second); }
    void circle(Point centre, Vdc radius) {
        CircleRecord r{at(centre, "MFW_Circle"), value(radius, "MFW_Circle")};
        run(MFW_Circle, "MFW_Circle", &r);
    }
    void arc3pt(Point start, Point intermediate, Point end) {
        VdcPoint p[3] = {at(start, "MFW_Arc3Pt"), at(intermediate, "MFW_Arc3Pt"), at(end, "MFW_Arc3Pt")};
        run(MFW_Arc3Pt, "MFW_Arc3Pt", p);
    }
    void arc3pt_close(Point start, Point intermediate, Point end, CloseType close) {
        const char *call = "MFW_Arc3PtClose";
        Arc3PtCloseRecord r{at(start, call), at(intermediate, call), at(end, call), static_cast<int>(close)};
        run(MFW_Arc3PtClose, call, &r);
    }
    void arc_centre(Point centre, Point start_vector, Point end_vector, Vdc radius) {
        const char *call = "MFW_ArcCenter";
        ArcCenterRecord r{at(centre, call), at(start_vector, call), at(end_vector, call), value(radius, call)};
        run(MFW_ArcCenter, call, &r);
    }
    void arc_centre_close(Point centre, Point start_vector, Point end_vector, Vdc radius, CloseType close) {
        const char *call = "MFW_ArcCenterClose";
        ArcCenterCloseRecord r{at(centre, call), at(start_vector, call), at(end_vector, call), value(radius, call),
                               static_cast<int>(close)};
        run(MFW_ArcCenterClose, call, &r);
    }
    void ellipse(Point centre, Point first_cdp, Point second_cdp) {
        const char *call = "MFW_Ellipse";
        VdcPoint p[3] = {at(centre, call), at(first_cdp, call), at(second_cdp, call)};
        run(MFW_Ellipse, call, p);
    }
    void elliptical_arc(Point centre, Point first_cdp, Point second_cdp, Point start_vector, Point end_vector) {
        const char *call = "MFW_EllipticalArc";
        VdcPoint p[5] = {at(centre, call), at(first_cdp, call), at(second_cdp, call), at(start_vector, call),
                         at(end_vector, call)};
        run(MFW_EllipticalArc, call, p);
    }
    void elliptical_arc_close(Point centre, Point first_cdp, Point second_cdp, Point start_vector,
                              Point end_vector, CloseType close) {
        const char *call = "MFW_EllipticalArcClose";
        EllipticalArcCloseRecord r{at(centre, call),       at(first_cdp, call),  at(second_cdp, call),
                                   at(start_vector, call), at(end_vector, call), static_cast<int>(close)};
        run(MFW_EllipticalArcClose, call, &r);
    }
    /* In binary a text longer than 32704 bytes is cut, as in the C API. */
    void text(Point position, std::string_view text, bool final = true) {
        TextRecord r{at(position, "MFW_Text"), final ? 1 : 0, detail::str(text)};
        run(MFW_Text, "MFW_Text", &r);
    }
    void append_text(std::string_view text, bool final = true) {
        AppendTextRecord r{final ? 1 : 0, detail::str(text)};
        run(MFW_AppendText, "MFW_AppendText", &r);
    }
    void restricted_text(Vdc delta_width, Vdc delta_height, Point position, std::string_view text,
                         bool final = true) {
        const char *call = "MFW_RestrictedText";
        RestrictedTextRecord r{value(delta_width, call), value(delta_height, call), at(position, call),
                               final ? 1 : 0, detail::str(text)};
        run(MFW_RestrictedText, call, &r);
    }
    void gdp(int identifier, Points points, std::string_view data) {
        std::vector<VdcPoint> copy;
        GdpRecord r{identifier, detail::count(points.size()), cells(points, copy, "MFW_Gdp"), detail::str(data)};
        run(MFW_Gdp, "MFW_Gdp", &r);
    }

    // ---- attributes
    /* LINECOLR, MARKERCOLR, TEXTCOLR, FILLCOLR, EDGECOLR, AUXCOLR, SYMBOLCOLR, BACKCOLR. */
    void colour(Element element, Colour colour) {
        run(MFW_Color, "MFW_Color", detail::e(element), &colour.value);
    }
    void colour_extent(RgbValue minimum, RgbValue maximum) {
        run(MFW_ColorExtent, "MFW_ColorExtent", &minimum, &maximum);
    }
    void colour_table(int start_index, View<RgbValue> colours) {
        ColorTableRecord r{start_index, detail::count(colours.size()), colours.data()};
        run(MFW_ColorTable, "MFW_ColorTable", &r);
    }
    /* LINEWIDTH, MARKERSIZE, EDGEWIDTH in the scaled width mode (the
     * default): a factor, width(Element::LINEWIDTH, 1.5). */
    void width(Element element, double factor) { width(element, vdc(factor)); }
    /* In the absolute mode (after width_mode(..., WidthMode::Absolute)): a
     * VDC of the metafile's VDC type, width(Element::LINEWIDTH, vdc(4)) with
     * integer VDCs, vdc(0.5) with real ones. The mode decides what the
     * library reads, so an integer VDC in the scaled mode (which reads a
     * real) or a value of the other VDC type in the absolute mode throws
     * Error with MFW_ERR_VALUE_KIND before anything is written. */
    void width(Element element, Vdc width) {
        int i = Reads::width(element);
        if (i >= 0) expect(width.kind, reads_.scaled[i] ? VdcKind::Real : reads_.vdc, "MFW_Width");
        WidthRecord r{0.0, width.cell};
        run(MFW_Width, "MFW_Width", detail::e(element), &r);
    }
    /* CHAREXPAN, CHARSPACE, MITRELIMIT, LINETYPEINITOFFSET, EDGETYPEINITOFFSET. */
    void real(Element element, double value) { run(MFW_Real, "MFW_Real", detail::e(element), value); }
    /* CLIP, TRANSPARENCY, EDGEVIS. */
    void off_on(Element element, bool on) { run(MFW_OffOn, "MFW_OffOn", detail::e(element), on ? 1 : 0); }
    /* CHARORI or SYMBOLORI. */
    void orientation(Element element, Point up, Point base) {
        VdcPoint v[2] = {at(up, "MFW_Orient"), at(base, "MFW_Orient")};
        run(MFW_Orient, "MFW_Orient", detail::e(element), v);
    }
    void interior_style(InteriorStyle style) {
        run(MFW_InteriorStyle, "MFW_InteriorStyle", static_cast<int>(style));
    }
    void text_align(HorizontalAlign horizontal, VerticalAlign vertical, double continuous_horizontal = 0.0,
                    double continuous_vertical = 0.0) {
        TextAlignRecord r{static_cast<int>(horizontal), static_cast<int>(vertical), continuous_horizontal,
                          continuous_vertical};
        run(MFW_TextAlign, "MFW_TextAlign", &r);
    }
    void text_path(TextPath path) { run(MFW_TextPath, "MFW_TextPath", static_cast<int>(path)); }
    void text_precision(TextPrecision precision) {
        run(MFW_TextPrec, "MFW_TextPrec", static_cast<int>(precision));
    }
    void char_height(Vdc height) {
        VdcValue h = value(height, "MFW_CharHeight");
        run(MFW_CharHeight, "MFW_CharHeight", &h);
    }
    void fill_ref_point(Point point) {
        VdcPoint p = at(point, "MFW_FillRefPoint");
        run(MFW_FillRefPoint, "MFW_FillRefPoint", &p);
    }
    /* ASPECT SOURCE FLAGS: pairs of (type 0..23, value 0 individual, 1 bundled). */
    void asf(View<std::pair<int, int>> flags) {
        std::vector<int> types, values;
        for (std::size_t i = 0; i < flags.size(); ++i) {
            types.push_back(flags.data()[i].first);
            values.push_back(flags.data()[i].second);
        }
        AsfListRecord r{detail::count(types.size()), types.data(), values.data()};
        run(MFW_AsfList, "MFW_AsfList", &r);
    }
    /* TRANSPARENT CELL COLOUR: absent switches it off. */
    void transparent_cell_colour(std::optional<Colour> colour) {
        TransparentCellColorRecord r{colour ? 1 : 0, colour ? colour->value : ColourValue{0, 0, 0, 0}};
        run(MFW_TransparentCellColor, "MFW_TransparentCellColor", &r);
    }
    void no_op(int byte_count) { run(MFW_NoOp, "MFW_NoOp", byte_count); }

    // ---- cell arrays, pattern tables and tiles
    void cell_array(const CellArray &cells) {
        CellArrayRecord r{cells.colour_mode == ColourMode::Direct ? 1 : 0,
                          at(cells.p, "MFW_CellArray"),
                          at(cells.q, "MFW_CellArray"),
                          at(cells.r, "MFW_CellArray"),
                          cells.nx,
                          cells.ny,
                          cells.precision.value_or(0),
                          cells.representation_mode,
                          detail::count(cells.data.size()),
                          cells.data.data(),
                          cells.row_alignment};
        run(MFW_CellArray, "MFW_CellArray", &r);
    }
    /* The records of these three are the C API's own; the wrapper writes
     * from a copy, so the caller's record is never changed. */
    void pattern_table(const PatternTableRecord &pattern) { run(MFW_PatternTable, "MFW_PatternTable", &pattern); }
    void begin_tile_array(const BeginTileArrayRecord &array) {
        run(MFW_BeginTileArray, "MFW_BeginTileArray", &array);
    }
    void end_tile_array() { term(Element::ENDTILEARRAY); }
    void bitonal_tile(BitonalTileRecord tile) { run(MFW_BitonalTile, "MFW_BitonalTile", &tile); }
    void tile(TileRecord tile) { run(MFW_Tile, "MFW_Tile", &tile); }

    // ---- application structures, escapes and messages
    void begin_structure(std::string_view identifier, std::string_view type, Inheritance inheritance) {
        BeginStructureRecord r{detail::str(identifier), detail::str(type), static_cast<int>(inheritance)};
        run(MFW_BeginStructure, "MFW_BeginStructure", &r);
    }
    /* The members' category words are filled in by the library (see
     * SdrMember), so they must be writable. */
    void structure_attribute(std::string_view attribute_type, SdrMember *members, int member_count) {
        StructureAttributeRecord r{detail::str(attribute_type), member_count, members};
        run(MFW_StructureAttribute, "MFW_StructureAttribute", &r);
    }
    /* ESCAPE or APPLDATA. */
    void escape(Element element, int identifier, std::string_view data) {
        EscApplRecord r{identifier, detail::str(data)};
        run(MFW_EscAppl, "MFW_EscAppl", detail::e(element), &r);
    }
    void message(bool action, std::string_view text) {
        MessageRecord r{action ? 1 : 0, detail::str(text)};
        run(MFW_Message, "MFW_Message", &r);
    }

private:
    static void check(int result, const char *call) {
        if (result != 0) throw Error(MFW_GetLastError(), call);
    }
    template <class Create>
    static int open(Create create, const char *call) {
        int h = create();
        if (h < 0 && MFW_GetLastError() == MFW_ERR_NOT_OPEN) {
            // Nobody has initialised the library yet.
            MFW_Initialize(nullptr, nullptr);
            h = create();
        }
        if (h < 0) throw Error(MFW_GetLastError(), call);
        return h;
    }
    template <class F, class... Args>
    void run(F function, const char *call, Args... args) {
        activate();
        if (!gate_) {
            check(function(args...), call);
            return;
        }
        Call c;
        c.function = call;
        int k = 0;
        (detail::put(c, k++, args), ...);
        (void)k;
        gate_->mark();
        gate_->admit(c);
        if (function(args...) != 0) {
            const int code = MFW_GetLastError();
            gate_->rollback();
            throw Error(code, call);
        }
    }

    // What the library reads a VDC cell as: the VDC type, and whether each
    // width (LINEWIDTH, MARKERSIZE, EDGEWIDTH) is in the scaled mode, as set
    // through this object.
    struct Reads {
        VdcKind vdc = VdcKind::Integer;
        bool scaled[3] = {true, true, true};
        static int width(Element element) noexcept {
            switch (element) {
                case Element::LINEWIDTH: return 0;
                case Element::MARKERSIZE: return 1;
                case Element::EDGEWIDTH: return 2;
                default: return -1;
            }
        }
    };
    // Refuses a value whose filled member is not the one the library reads.
    static void expect(VdcKind filled, VdcKind read, const char *call) {
        if (filled == VdcKind::Unchecked || filled == read) return;
        throw Error(MFW_ERR_VALUE_KIND, call,
                    read == VdcKind::Real
                        ? "an integer value where a real is read (real VDCs, or a width in the scaled mode)"
                        : "a real value where an integer VDC is read");
    }
    VdcValue value(const Vdc &v, const char *call) const {
        expect(v.kind, reads_.vdc, call);
        return v.cell;
    }
    VdcPoint at(const Point &p, const char *call) const {
        expect(p.kind, reads_.vdc, call);
        return p.cell;
    }
    // The cells of a list: the caller's own, or a checked copy of typed ones.
    template <class Cell>
    const Cell *cells(const Cells<Cell> &list, std::vector<Cell> &copy, const char *call) const {
        if (!list.typed().data()) return list.raw().data();
        copy.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            expect(list.typed().data()[i].kind, reads_.vdc, call);
            copy.push_back(list.typed().data()[i].cell);
        }
        return copy.data();
    }

    int handle_ = -1;
    Encoding encoding_ = Encoding::Binary;
    Reads reads_;
    CallGate *gate_ = nullptr;
};

/* The loaded library's version text, "MAJOR.MINOR" (MFW_GetVersion). */
inline std::string version() {
    char v[4] = {};
    MFW_GetVersion(v);
    return std::string(v);
}

}  // namespace cgm

#endif /* CGMWRITER_HPP */
