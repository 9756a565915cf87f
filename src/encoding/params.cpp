// The parameters of every element of ISO/IEC 8632-1 (versions 1 to 4), one row
// per MFW_EL_ index, written in the notation of params.h and parsed at compile
// time: a row that does not parse, a missing row or a doubled one stops the
// build. Binary forms are those of ISO/IEC 8632-3, clear-text forms those of
// ISO/IEC 8632-4 where they differ.
#include "encoding/params.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cgmwriter.h"  // the MFW_EL_ indices the rows are placed at

namespace mfw::params {

namespace {

[[noreturn]] void StopCompilation(const char *) { std::abort(); }

#define MFW_KEYWORDS(name, ...) constexpr const char *const name##Words[] = {__VA_ARGS__}
MFW_KEYWORDS(kVdcType, "INTEGER", "REAL");
MFW_KEYWORDS(kRealForm, "FLOATING", "FIXED");
MFW_KEYWORDS(kColourMode, "INDEXED", "DIRECT");
MFW_KEYWORDS(kSizeMode, "ABS", "SCALED", "FRACTIONAL", "MM");
MFW_KEYWORDS(kScaleMode, "ABSTRACT", "METRIC");
MFW_KEYWORDS(kCharCoding, "BASIC7BIT", "BASIC8BIT", "EXTD7BIT", "EXTD8BIT");
MFW_KEYWORDS(kCharSet, "STD94", "STD96", "STD94MULTIBYTE", "STD96MULTIBYTE", "COMPLETECODE");
MFW_KEYWORDS(kFinal, "NOTFINAL", "FINAL");
MFW_KEYWORDS(kClose, "PIE", "CHORD");
MFW_KEYWORDS(kEdgeOut, "INVIS", "VIS", "CLOSEINVIS", "CLOSEVIS");
MFW_KEYWORDS(kOffOn, "OFF", "ON");
MFW_KEYWORDS(kIntStyle, "HOLLOW", "SOLID", "PAT", "HATCH", "EMPTY", "GEOPAT", "INTERP");
MFW_KEYWORDS(kHAlign, "NORMHORIZ", "LEFT", "CTR", "RIGHT", "CONTHORIZ");
MFW_KEYWORDS(kVAlign, "NORMVERT", "TOP", "CAP", "HALF", "BASE", "BOTTOM", "CONTVERT");
MFW_KEYWORDS(kTextPath, "RIGHT", "LEFT", "UP", "DOWN");
MFW_KEYWORDS(kTextPrec, "STRING", "CHAR", "STROKE");
MFW_KEYWORDS(kAsfValue, "INDIV", "BUNDLED");
MFW_KEYWORDS(kAsfType, "LINETYPE", "LINEWIDTH", "LINECOLR", "MARKERTYPE", "MARKERSIZE", "MARKERCOLR",
             "TEXTFONTINDEX", "TEXTPREC", "CHAREXPAN", "CHARSPACE", "TEXTCOLR", "INTSTYLE", "FILLCOLR",
             "HATCHINDEX", "PATINDEX", "EDGETYPE", "EDGEWIDTH", "EDGECOLR", "ALL", "ALLLINE", "ALLMARKER",
             "ALLTEXT", "ALLFILL", "ALLEDGE");
// ISO/IEC 8632-3 numbers the group types 506 to 511.
constexpr int32_t kAsfTypeValues[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   9,   10,  11,
                                      12, 13, 14, 15, 16, 17, 506, 507, 508, 509, 510, 511};
MFW_KEYWORDS(kCellPath, "0", "90", "180", "270");
MFW_KEYWORDS(kLineProgression, "90", "270");
// STLIST and APS (ISO/IEC 8632-4); PIC, which earlier releases of this
// library wrote for the second value, is read with a warning.
MFW_KEYWORDS(kInheritance, "STLIST", "APS");
MFW_KEYWORDS(kAction, "NOACTION", "ACTION");
MFW_KEYWORDS(kCellRepresentation, "RUNLENGTH", "PACKED");
MFW_KEYWORDS(kDeviceViewportMode, "FRACTION", "MM", "PHYDEVCOORD");
MFW_KEYWORDS(kForced, "NOTFORCED", "FORCED");
MFW_KEYWORDS(kViewportH, "LEFT", "CTR", "RIGHT");
MFW_KEYWORDS(kViewportV, "BOTTOM", "CTR", "TOP");
MFW_KEYWORDS(kClipMode, "LOCUS", "SHAPE", "LOCUSTHENSHAPE");
MFW_KEYWORDS(kHatchStyle, "PARALLEL", "CROSSHATCH");
MFW_KEYWORDS(kTextPathMode, "OFF", "NONAXIS", "AXIS");
MFW_KEYWORDS(kYesNo, "NO", "YES");
MFW_KEYWORDS(kClipInheritance, "STATELIST", "INTERSECTION");
MFW_KEYWORDS(kHighlighting, "NORMAL", "HIGHL");
#undef MFW_KEYWORDS

#define MFW_LIST(name, words) {name, words##Words, sizeof words##Words / sizeof *words##Words, nullptr, 0}
constexpr EnumList kLists[] = {
    MFW_LIST("vdctype", kVdcType),
    MFW_LIST("realform", kRealForm),
    MFW_LIST("colrmode", kColourMode),
    MFW_LIST("sizemode", kSizeMode),
    MFW_LIST("scalemode", kScaleMode),
    MFW_LIST("charcoding", kCharCoding),
    MFW_LIST("charset", kCharSet),
    MFW_LIST("final", kFinal),
    MFW_LIST("close", kClose),
    MFW_LIST("edgeout", kEdgeOut),
    MFW_LIST("offon", kOffOn),
    MFW_LIST("intstyle", kIntStyle),
    MFW_LIST("halign", kHAlign),
    MFW_LIST("valign", kVAlign),
    MFW_LIST("textpath", kTextPath),
    MFW_LIST("textprec", kTextPrec),
    MFW_LIST("asfvalue", kAsfValue),
    {"asftype", kAsfTypeWords, sizeof kAsfTypeWords / sizeof *kAsfTypeWords, kAsfTypeValues, 0},
    MFW_LIST("cellpath", kCellPath),
    MFW_LIST("lineprog", kLineProgression),
    MFW_LIST("inherit", kInheritance),
    MFW_LIST("action", kAction),
    MFW_LIST("cellrep", kCellRepresentation),
    MFW_LIST("devvpmode", kDeviceViewportMode),
    MFW_LIST("forced", kForced),
    MFW_LIST("vph", kViewportH),
    MFW_LIST("vpv", kViewportV),
    MFW_LIST("clipmode", kClipMode),
    MFW_LIST("hatchstyle", kHatchStyle),
    MFW_LIST("textpathmode", kTextPathMode),
    MFW_LIST("yesno", kYesNo),
    MFW_LIST("clipinh", kClipInheritance),
    MFW_LIST("highl", kHighlighting),
};
#undef MFW_LIST
constexpr int kListCount = sizeof kLists / sizeof *kLists;

constexpr bool Same(const char *a, const char *b, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return b[n] == '\0';
}

constexpr int ListIndex(const char *name, int n) {
    for (int i = 0; i < kListCount; ++i)
        if (Same(name, kLists[i].name, n)) return i;
    StopCompilation("unknown enumeration list");
}

struct KindName {
    const char *name;
    Kind kind;
};
constexpr KindName kKindNames[] = {
    {"I", kInt},       {"IX", kIndex},        {"N", kName},         {"CI", kColourIndex}, {"CD", kDirectColour},
    {"CO", kColour},   {"R", kReal},          {"RF", kFloatReal},   {"S", kString},       {"SF", kFixedString},
    {"VDC", kVdc},     {"P", kPoint},         {"VC", kVc},          {"VP", kViewportPoint}, {"SZ", kSize},
    {"E", kEnum},      {"SDR", kSdr},         {"CLIST", kCells},    {"BS", kBitstream},   {"D", kData},
    {"NAMES", kNames}, {"ASF", kAsfType},     {"ELEMENTS", kElements},
};

constexpr bool IsWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

constexpr uint8_t VarOf(char c) {
    if (c < 'a' || c >= 'a' + kVarCount) StopCompilation("count name out of a..h");
    return static_cast<uint8_t>(c - 'a');
}

// The notation of params.h into a program; "-" is the program of an element
// the encoding does not have (none).
constexpr Program Parse(const char *s) {
    Program p{};
    uint8_t open[kMaxOps] = {};
    int depth = 0;
    if (s[0] == '-' && s[1] == '\0') return p;
    int i = 0;
    while (s[i]) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        if (p.count >= kMaxOps - 1) StopCompilation("notation too long");
        Op op{};
        uint8_t at = p.count;
        if (s[i] == '(') {
            op.kind = kGroupBegin;
            open[depth++] = at;
            ++i;
            p.ops[p.count++] = op;
            continue;
        }
        if (s[i] == ')') {
            if (depth == 0) StopCompilation("unbalanced group");
            op.kind = kGroupEnd;
            op.jump = open[--depth];
            p.ops[op.jump].jump = at;
            ++i;
        } else {
            int start = i;
            while (IsWordChar(s[i])) ++i;
            int n = i - start;
            bool found = false;
            for (const KindName &k : kKindNames)
                if (Same(s + start, k.name, n)) {
                    op.kind = k.kind;
                    found = true;
                }
            if (!found) StopCompilation("unknown parameter kind");
            if (s[i] == ':') {
                int a = ++i;
                while (IsWordChar(s[i])) ++i;
                if (op.kind == kEnum) {
                    op.arg = static_cast<uint8_t>(ListIndex(s + a, i - a));
                } else if (op.kind == kSize) {
                    if (Same(s + a, "line", i - a)) op.arg = kLineWidthMode;
                    else if (Same(s + a, "marker", i - a)) op.arg = kMarkerSizeMode;
                    else if (Same(s + a, "edge", i - a)) op.arg = kEdgeWidthMode;
                    else if (Same(s + a, "interior", i - a)) op.arg = kInteriorStyleMode;
                    else StopCompilation("unknown size mode");
                } else {
                    StopCompilation("an argument for a kind that takes none");
                }
            } else if (op.kind == kEnum || op.kind == kSize) {
                StopCompilation("E and SZ need an argument");
            }
        }
        // Suffixes: @x binds, {x} or {x+y} counts, * repeats to the end.
        if (s[i] == '@') {
            op.bind = VarOf(s[i + 1]);
            i += 2;
        }
        Op &target = op.kind == kGroupEnd ? p.ops[op.jump] : op;
        if (s[i] == '{') {
            target.repeat = kCounted;
            target.count_a = VarOf(s[i + 1]);
            i += 2;
            if (s[i] == '+') {
                target.count_b = VarOf(s[i + 1]);
                i += 2;
            }
            if (s[i] != '}') StopCompilation("unclosed count");
            ++i;
        } else if (s[i] == '*') {
            target.repeat = kRest;
            ++i;
        }
        if (s[i] != ' ' && s[i] != '\0' && s[i] != ')') StopCompilation("no blank between kinds");
        p.ops[p.count++] = op;
    }
    if (depth != 0) StopCompilation("unclosed group");
    return p;
}

using Rows = ElementParams[kElementCount];

constexpr void Row(ElementParams (&t)[kElementCount], int index, const char *binary, const char *text) {
    if (t[index].binary_notation) StopCompilation("two rows for one element index");
    const char *clear = text[0] == '=' && text[1] == '\0' ? binary : text;
    t[index] = ElementParams{binary, clear, Parse(binary), Parse(clear)};
}

struct Table {
    ElementParams rows[kElementCount];
};

#define MFW_PARAMS(name, binary, text) Row(t.rows, MFW_EL_##name, binary, text)
constexpr Table BuildTable() {
    Table t{};
    // Delimiters (class 0).
    MFW_PARAMS(NOOP, "D", "-");
    MFW_PARAMS(BEGMF, "SF", "=");
    MFW_PARAMS(ENDMF, "", "=");
    MFW_PARAMS(BEGPIC, "SF", "=");
    MFW_PARAMS(BEGPICBODY, "", "=");
    MFW_PARAMS(ENDPIC, "", "=");
    MFW_PARAMS(BEGSEG, "N", "=");
    MFW_PARAMS(ENDSEG, "", "=");
    MFW_PARAMS(BEGFIGURE, "", "=");
    MFW_PARAMS(ENDFIGURE, "", "=");
    MFW_PARAMS(BEGPROTREGION, "IX", "=");
    MFW_PARAMS(ENDPROTREGION, "", "=");
    MFW_PARAMS(BEGCOMPOLINE, "", "=");
    MFW_PARAMS(ENDCOMPOLINE, "", "=");
    MFW_PARAMS(BEGCOMPOTEXTPATH, "", "=");
    MFW_PARAMS(ENDCOMPOTEXTPATH, "", "=");
    MFW_PARAMS(BEGTILEARRAY, "P E:cellpath E:lineprog I I I I R R I I I I", "=");
    MFW_PARAMS(ENDTILEARRAY, "", "=");
    MFW_PARAMS(BEGAPS, "SF SF E:inherit", "=");
    MFW_PARAMS(BEGAPSBODY, "", "=");
    MFW_PARAMS(ENDAPS, "", "=");
    // Metafile descriptor (class 1). The precision elements state widths in
    // binary and ranges in clear text.
    MFW_PARAMS(MFVERSION, "I", "=");
    MFW_PARAMS(MFDESC, "SF", "=");
    MFW_PARAMS(VDCTYPE, "E:vdctype", "=");
    MFW_PARAMS(INTEGERPREC, "I", "I I");
    MFW_PARAMS(REALPREC, "E:realform I I", "R R I");
    MFW_PARAMS(INDEXPREC, "I", "I I");
    MFW_PARAMS(COLRPREC, "I", "=");
    MFW_PARAMS(COLRINDEXPREC, "I", "=");
    MFW_PARAMS(MAXCOLRINDEX, "CI", "=");
    MFW_PARAMS(COLRVALUEEXT, "CD CD", "=");
    MFW_PARAMS(MFELEMLIST, "I (IX IX)*", "NAMES");
    MFW_PARAMS(BEGMFDEFAULTS, "ELEMENTS", "");
    MFW_PARAMS(ENDMFDEFAULTS, "-", "");
    MFW_PARAMS(FONTLIST, "SF*", "=");
    MFW_PARAMS(CHARSETLIST, "(E:charset SF)*", "=");
    MFW_PARAMS(CHARCODING, "E:charcoding", "=");
    MFW_PARAMS(NAMEPREC, "I", "I I");
    MFW_PARAMS(MAXVDCEXT, "P P", "=");
    MFW_PARAMS(SEGPRIEXT, "I I", "=");
    MFW_PARAMS(COLRMODEL, "IX", "=");
    MFW_PARAMS(COLRCALIB, "D", "=");
    MFW_PARAMS(FONTPROP, "(IX I SDR)*", "=");
    MFW_PARAMS(GLYPHMAP, "D", "=");
    MFW_PARAMS(SYMBOLLIBLIST, "SF*", "=");
    MFW_PARAMS(PICDIR, "D", "=");
    MFW_PARAMS(SYMBOLLIST, "D", "=");
    // Picture descriptor (class 2).
    MFW_PARAMS(SCALEMODE, "E:scalemode RF", "E:scalemode R");
    MFW_PARAMS(COLRMODE, "E:colrmode", "=");
    MFW_PARAMS(LINEWIDTHMODE, "E:sizemode", "=");
    MFW_PARAMS(MARKERSIZEMODE, "E:sizemode", "=");
    MFW_PARAMS(EDGEWIDTHMODE, "E:sizemode", "=");
    MFW_PARAMS(VDCEXT, "P P", "=");
    MFW_PARAMS(BACKCOLR, "CD", "=");
    MFW_PARAMS(DEVVP, "VP VP", "=");
    MFW_PARAMS(DEVVPMODE, "E:devvpmode R", "=");
    MFW_PARAMS(DEVVPMAP, "E:forced E:vph E:vpv", "=");
    MFW_PARAMS(LINEREP, "IX IX SZ:line CO", "=");
    MFW_PARAMS(MARKERREP, "IX IX SZ:marker CO", "=");
    MFW_PARAMS(TEXTREP, "IX IX E:textprec R R CO", "=");
    MFW_PARAMS(FILLREP, "IX E:intstyle CO IX IX", "=");
    MFW_PARAMS(EDGEREP, "IX IX SZ:edge CO", "=");
    MFW_PARAMS(INTSTYLEMODE, "E:sizemode", "=");
    MFW_PARAMS(LINEEDGETYPEDEF, "IX SZ:line I*", "=");
    MFW_PARAMS(HATCHSTYLEDEF, "IX E:hatchstyle SZ:interior SZ:interior SZ:interior SZ:interior SZ:interior I@a I{a} IX{a}",
               "=");
    MFW_PARAMS(GEOPATDEF, "IX N P P", "=");
    MFW_PARAMS(APSDIR, "D", "=");
    // Control (class 3).
    MFW_PARAMS(VDCINTEGERPREC, "I", "I I");
    MFW_PARAMS(VDCREALPREC, "E:realform I I", "R R I");
    MFW_PARAMS(AUXCOLR, "CO", "=");
    MFW_PARAMS(TRANSPARENCY, "E:offon", "=");
    MFW_PARAMS(CLIPRECT, "P P", "=");
    MFW_PARAMS(CLIP, "E:offon", "=");
    MFW_PARAMS(LINECLIPMODE, "E:clipmode", "=");
    MFW_PARAMS(MARKERCLIPMODE, "E:clipmode", "=");
    MFW_PARAMS(EDGECLIPMODE, "E:clipmode", "=");
    MFW_PARAMS(NEWREGION, "", "=");
    MFW_PARAMS(SAVEPRIMCONT, "N", "=");
    MFW_PARAMS(RESPRIMCONT, "N", "=");
    MFW_PARAMS(PROTREGION, "IX IX", "=");
    MFW_PARAMS(GENTEXTPATHMODE, "E:textpathmode", "=");
    MFW_PARAMS(MITRELIMIT, "R", "=");
    MFW_PARAMS(TRANSPCELLCOLR, "E:offon CO", "=");
    // Graphical primitives (class 4); the incremental forms are clear text's.
    MFW_PARAMS(LINE, "P*", "=");
    MFW_PARAMS(INCRLINE, "-", "P*");
    MFW_PARAMS(DISJTLINE, "P*", "=");
    MFW_PARAMS(INCRDISJTLINE, "-", "P*");
    MFW_PARAMS(MARKER, "P*", "=");
    MFW_PARAMS(INCRMARKER, "-", "P*");
    MFW_PARAMS(TEXT, "P E:final S", "=");
    MFW_PARAMS(RESTRTEXT, "VDC VDC P E:final S", "=");
    MFW_PARAMS(APNDTEXT, "E:final S", "=");
    MFW_PARAMS(POLYGON, "P*", "=");
    MFW_PARAMS(INCRPOLYGON, "-", "P*");
    MFW_PARAMS(POLYGONSET, "(P E:edgeout)*", "=");
    MFW_PARAMS(INCRPOLYGONSET, "-", "(P E:edgeout)*");
    MFW_PARAMS(CELLARRAY, "P P P I I I E:cellrep CLIST", "P P P I I I CLIST");
    MFW_PARAMS(GDP, "I I@a P{a} S", "I P* S");
    MFW_PARAMS(RECT, "P P", "=");
    MFW_PARAMS(CIRCLE, "P VDC", "=");
    MFW_PARAMS(ARC3PT, "P P P", "=");
    MFW_PARAMS(ARC3PTCLOSE, "P P P E:close", "=");
    MFW_PARAMS(ARCCTR, "P VDC VDC VDC VDC VDC", "=");
    MFW_PARAMS(ARCCTRCLOSE, "P VDC VDC VDC VDC VDC E:close", "=");
    MFW_PARAMS(ELLIPSE, "P P P", "=");
    MFW_PARAMS(ELLIPARC, "P P P VDC VDC VDC VDC", "=");
    MFW_PARAMS(ELLIPARCCLOSE, "P P P VDC VDC VDC VDC E:close", "=");
    MFW_PARAMS(ARCCTRREV, "P VDC VDC VDC VDC VDC", "=");
    MFW_PARAMS(CONNEDGE, "", "=");
    MFW_PARAMS(HYPERBARC, "P P P VDC VDC VDC VDC", "=");
    MFW_PARAMS(PARABARC, "P P P", "=");
    MFW_PARAMS(NUB, "I@a I@b P{b} R{a+b} R R", "=");
    MFW_PARAMS(NURB, "I@a I@b P{b} R{a+b} R R R{b}", "=");
    MFW_PARAMS(POLYBEZIER, "IX P*", "=");
    MFW_PARAMS(SYMBOL, "D", "=");
    MFW_PARAMS(INCRSYMBOL, "-", "D");
    MFW_PARAMS(BITONALTILE, "IX I CO CO SDR BS", "=");
    MFW_PARAMS(TILE, "IX I I SDR BS", "=");
    // Attributes (class 5).
    MFW_PARAMS(LINEINDEX, "IX", "=");
    MFW_PARAMS(LINETYPE, "IX", "=");
    MFW_PARAMS(LINEWIDTH, "SZ:line", "=");
    MFW_PARAMS(LINECOLR, "CO", "=");
    MFW_PARAMS(MARKERINDEX, "IX", "=");
    MFW_PARAMS(MARKERTYPE, "IX", "=");
    MFW_PARAMS(MARKERSIZE, "SZ:marker", "=");
    MFW_PARAMS(MARKERCOLR, "CO", "=");
    MFW_PARAMS(TEXTINDEX, "IX", "=");
    MFW_PARAMS(TEXTFONTINDEX, "IX", "=");
    MFW_PARAMS(TEXTPREC, "E:textprec", "=");
    MFW_PARAMS(CHAREXPAN, "R", "=");
    MFW_PARAMS(CHARSPACE, "R", "=");
    MFW_PARAMS(TEXTCOLR, "CO", "=");
    MFW_PARAMS(CHARHEIGHT, "VDC", "=");
    MFW_PARAMS(CHARORI, "VDC VDC VDC VDC", "=");
    MFW_PARAMS(TEXTPATH, "E:textpath", "=");
    MFW_PARAMS(TEXTALIGN, "E:halign E:valign R R", "=");
    MFW_PARAMS(CHARSETINDEX, "IX", "=");
    MFW_PARAMS(ALTCHARSETINDEX, "IX", "=");
    MFW_PARAMS(FILLINDEX, "IX", "=");
    MFW_PARAMS(INTSTYLE, "E:intstyle", "=");
    MFW_PARAMS(FILLCOLR, "CO", "=");
    MFW_PARAMS(HATCHINDEX, "IX", "=");
    MFW_PARAMS(PATINDEX, "IX", "=");
    MFW_PARAMS(EDGEINDEX, "IX", "=");
    MFW_PARAMS(EDGETYPE, "IX", "=");
    MFW_PARAMS(EDGEWIDTH, "SZ:edge", "=");
    MFW_PARAMS(EDGECOLR, "CO", "=");
    MFW_PARAMS(EDGEVIS, "E:offon", "=");
    MFW_PARAMS(FILLREFPT, "P", "=");
    MFW_PARAMS(PATTABLE, "IX I I I CLIST", "=");
    MFW_PARAMS(PATSIZE, "SZ:interior SZ:interior SZ:interior SZ:interior", "=");
    MFW_PARAMS(COLRTABLE, "CI CD*", "=");
    MFW_PARAMS(ASF, "(E:asftype E:asfvalue)*", "(ASF E:asfvalue)*");
    MFW_PARAMS(PICKID, "N", "=");
    MFW_PARAMS(LINECAP, "IX IX", "=");
    MFW_PARAMS(LINEJOIN, "IX", "=");
    MFW_PARAMS(LINETYPECONT, "IX", "=");
    MFW_PARAMS(LINETYPEINITOFFSET, "R", "=");
    MFW_PARAMS(TEXTSCORETYPE, "D", "=");
    MFW_PARAMS(RESTRTEXTTYPE, "IX", "=");
    MFW_PARAMS(INTERPINT, "D", "=");
    MFW_PARAMS(EDGECAP, "IX IX", "=");
    MFW_PARAMS(EDGEJOIN, "IX", "=");
    MFW_PARAMS(EDGETYPECONT, "IX", "=");
    MFW_PARAMS(EDGETYPEINITOFFSET, "R", "=");
    MFW_PARAMS(SYMBOLLIBINDEX, "IX", "=");
    MFW_PARAMS(SYMBOLCOLR, "CO", "=");
    MFW_PARAMS(SYMBOLSIZE, "D", "=");
    MFW_PARAMS(SYMBOLORI, "VDC VDC VDC VDC", "=");
    MFW_PARAMS(SYMBOLINDEX, "IX", "=");
    // Escape, external, segments, application structures (classes 6 to 9).
    MFW_PARAMS(ESCAPE, "I S", "=");
    MFW_PARAMS(MESSAGE, "E:action S", "=");
    MFW_PARAMS(APPLDATA, "I S", "=");
    MFW_PARAMS(OBSAPSATTR, "D", "=");
    MFW_PARAMS(COPYSEG, "N R R R R VDC VDC E:yesno", "=");
    MFW_PARAMS(INHFILTER, "D", "=");
    MFW_PARAMS(CLIPINH, "E:clipinh", "=");
    MFW_PARAMS(SEGTRAN, "N R R R R VDC VDC", "=");
    MFW_PARAMS(SEGHIGHL, "N E:highl", "=");
    MFW_PARAMS(SEGDISPPRI, "N I", "=");
    MFW_PARAMS(SEGPICKPRI, "N I", "=");
    MFW_PARAMS(APSATTR, "SF SDR", "=");
    // Element-set names of the element list: never elements.
    MFW_PARAMS(DRAWINGSET, "-", "-");
    MFW_PARAMS(DRAWINGPLUS, "-", "-");
    MFW_PARAMS(VERSION2, "-", "-");
    MFW_PARAMS(EXTDPRIM, "-", "-");
    MFW_PARAMS(VERSION2GKSM, "-", "-");
    MFW_PARAMS(VERSION3, "-", "-");
    MFW_PARAMS(VERSION4, "-", "-");
    for (const ElementParams &row : t.rows)
        if (!row.binary_notation) StopCompilation("an element index without a parameter row");
    return t;
}
#undef MFW_PARAMS

constexpr Table kTable = BuildTable();

bool EqualFolded(const char *a, int32_t n, const char *b) {
    int32_t i = 0;
    for (; i < n && b[i]; ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != b[i]) return false;
    }
    return i == n && b[i] == '\0';
}

}  // namespace

const ElementParams &ElementParamsOf(int32_t element) { return kTable.rows[element]; }

const EnumList &EnumListOf(int list) { return kLists[list]; }
int EnumListCount() { return kListCount; }

int EnumListIndex(const char *name) {
    for (int i = 0; i < kListCount; ++i)
        if (std::strcmp(kLists[i].name, name) == 0) return i;
    return -1;
}

const char *EnumKeyword(int list, int32_t value) {
    const EnumList &l = kLists[list];
    for (int32_t i = 0; i < l.count; ++i)
        if ((l.values ? l.values[i] : l.first + i) == value) return l.keywords[i];
    return nullptr;
}

bool EnumValue(int list, const char *keyword, int32_t length, int32_t &value) {
    const EnumList &l = kLists[list];
    for (int32_t i = 0; i < l.count; ++i)
        if (EqualFolded(keyword, length, l.keywords[i])) {
            value = l.values ? l.values[i] : l.first + i;
            return true;
        }
    return false;
}

int32_t KindBytes(const State &s, Kind kind, int32_t arg) {
    const int32_t vdc = VdcBytes(s.vdc_type, s.vdc_integer_bytes, s.vdc_real_code);
    const int32_t vc = VcIsReal(s) ? RealBytes(s.real_code) : s.integer_bytes;
    switch (kind) {
        case kInt: return s.integer_bytes;
        case kIndex: return s.index_bytes;
        case kName: return s.name_bytes;
        case kColourIndex: return ColourBytes(false, 0, 0, s.colour_index_bytes);
        case kDirectColour: return ColourBytes(true, DirectComponents(s), s.colour_bytes, 0);
        case kColour: return ColourBytes(s.colour_mode != 0, DirectComponents(s), s.colour_bytes, s.colour_index_bytes);
        case kReal: return RealBytes(s.real_code);
        case kFloatReal: return RealBytes(s.real_code);
        case kVdc: return vdc;
        case kPoint: return 2 * vdc;
        case kVc: return vc;
        case kViewportPoint: return 2 * vc;
        case kSize: return SizeIsVdc(s, arg) ? vdc : RealBytes(s.real_code);
        case kEnum: return 2;
        default: return 0;
    }
}

uint64_t RealBits(int32_t code, double value) {
    if (code == 0 || code == 1) {
        const int half = code == 0 ? 16 : 32;
        const double whole = std::floor(value);
        const uint64_t mask = (uint64_t{1} << half) - 1;
        const uint64_t w = static_cast<uint64_t>(static_cast<int64_t>(whole)) & mask;
        const uint64_t f = static_cast<uint64_t>(std::ldexp(value - whole, half)) & mask;
        return w << half | f;
    }
    if (code == 2) {
        const float single = static_cast<float>(value);
        uint32_t bits;
        std::memcpy(&bits, &single, sizeof bits);
        return bits;
    }
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double RealOfBits(int32_t code, uint64_t bits) {
    switch (code) {
        case 0: return static_cast<int16_t>(bits >> 16) + static_cast<double>(bits & 0xFFFF) / 65536.0;
        case 1:
            return static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)) +
                   static_cast<double>(bits & 0xFFFFFFFFu) / 4294967296.0;
        case 2: {
            const uint32_t b32 = static_cast<uint32_t>(bits);
            float f;
            std::memcpy(&f, &b32, sizeof f);
            return f;
        }
        default: {
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
    }
}

SdrKind SdrKindOf(int32_t data_type) {
    static constexpr SdrKind kKinds[23] = {
        kSdrNone,   kSdrRecord, kSdrColourIndex, kSdrDirectColour, kSdrName,   kSdrEnum,          kSdrInt,   kSdrNone,
        kSdrInt8,   kSdrInt16,  kSdrInt32,       kSdrIndex,        kSdrReal,   kSdrString,        kSdrString, kSdrVc,
        kSdrVdc,    kSdrColourComponent, kSdrUint8, kSdrUint32,    kSdrUint16, kSdrUint16,        kSdrUint16};
    return data_type >= 0 && data_type <= 22 ? kKinds[data_type] : kSdrNone;
}

int32_t SdrElementBytes(const State &s, SdrKind kind) {
    switch (kind) {
        case kSdrColourIndex: return s.colour_index_bytes;
        case kSdrDirectColour: return DirectComponents(s) * s.colour_bytes;
        case kSdrName: return s.name_bytes;
        case kSdrEnum: return 2;
        case kSdrInt: return s.integer_bytes;
        case kSdrInt8: case kSdrUint8: return 1;
        case kSdrInt16: case kSdrUint16: return 2;
        case kSdrInt32: case kSdrUint32: return 4;
        case kSdrIndex: return s.index_bytes;
        case kSdrReal: return RealBytes(s.real_code);
        case kSdrVc: return KindBytes(s, kVc, 0);
        case kSdrVdc: return KindBytes(s, kVdc, 0);
        case kSdrColourComponent: return s.colour_bytes;
        default: return 0;
    }
}

static_assert(kTable.rows[MFW_EL_LINE].binary.count == 1 && kTable.rows[MFW_EL_LINE].binary.ops[0].repeat == kRest);
static_assert(kTable.rows[MFW_EL_POLYGONSET].binary.ops[0].kind == kGroupBegin &&
              kTable.rows[MFW_EL_POLYGONSET].binary.ops[0].repeat == kRest);

}  // namespace mfw::params
