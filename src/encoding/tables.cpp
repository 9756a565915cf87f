// Element indices are part of the public interface (MFW_EL_ in cgmwriter.h).
// Each row is placed at the index its MFW_EL_ constant names, so a row cannot
// sit at the wrong index, and a keyword's length is taken from the keyword.
// Keywords are those of ISO/IEC 8632-4, classes and ids those of
// ISO/IEC 8632-3.
#include "encoding/tables.h"

#include "frame/frame.h"

namespace mfw {

namespace {

using ElementRows = std::array<ElementRow, kElementCount>;

// Places one row; a second row for the same index, or a class out of range,
// stops the compilation.
constexpr void Row(ElementRows &t, int index, const char *keyword, int32_t element_class, int32_t id) {
    if (t[index].keyword) throw "two rows for one element index";
    if (element_class < -1 || element_class > 9) throw "element class out of range";
    t[index] = ElementRow{keyword, KeywordLength(keyword), element_class, id};
}

// Class -1 marks the element-set names of the metafile element list.
constexpr ElementRows BuildElementRows() {
    ElementRows t{};
    Row(t, MFW_EL_LINE, "LINE", 4, 1);
    Row(t, MFW_EL_POLYGON, "POLYGON", 4, 7);
    Row(t, MFW_EL_TEXT, "TEXT", 4, 4);
    Row(t, MFW_EL_RESTRTEXT, "RESTRTEXT", 4, 5);
    Row(t, MFW_EL_ELLIPSE, "ELLIPSE", 4, 17);
    Row(t, MFW_EL_ELLIPARC, "ELLIPARC", 4, 18);
    Row(t, MFW_EL_LINETYPE, "LINETYPE", 5, 2);
    Row(t, MFW_EL_LINEWIDTH, "LINEWIDTH", 5, 3);
    Row(t, MFW_EL_LINECOLR, "LINECOLR", 5, 4);
    Row(t, MFW_EL_INTSTYLE, "INTSTYLE", 5, 22);
    Row(t, MFW_EL_FILLCOLR, "FILLCOLR", 5, 23);
    Row(t, MFW_EL_EDGECOLR, "EDGECOLR", 5, 29);
    Row(t, MFW_EL_BEGMF, "BEGMF", 0, 1);
    Row(t, MFW_EL_ENDMF, "ENDMF", 0, 2);
    Row(t, MFW_EL_BEGPIC, "BEGPIC", 0, 3);
    Row(t, MFW_EL_BEGPICBODY, "BEGPICBODY", 0, 4);
    Row(t, MFW_EL_ENDPIC, "ENDPIC", 0, 5);
    Row(t, MFW_EL_MFVERSION, "MFVERSION", 1, 1);
    Row(t, MFW_EL_MFDESC, "MFDESC", 1, 2);
    Row(t, MFW_EL_VDCTYPE, "VDCTYPE", 1, 3);
    Row(t, MFW_EL_INTEGERPREC, "INTEGERPREC", 1, 4);
    Row(t, MFW_EL_REALPREC, "REALPREC", 1, 5);
    Row(t, MFW_EL_INDEXPREC, "INDEXPREC", 1, 6);
    Row(t, MFW_EL_COLRPREC, "COLRPREC", 1, 7);
    Row(t, MFW_EL_COLRINDEXPREC, "COLRINDEXPREC", 1, 8);
    Row(t, MFW_EL_MAXCOLRINDEX, "MAXCOLRINDEX", 1, 9);
    Row(t, MFW_EL_COLRVALUEEXT, "COLRVALUEEXT", 1, 10);
    Row(t, MFW_EL_MFELEMLIST, "MFELEMLIST", 1, 11);
    Row(t, MFW_EL_BEGMFDEFAULTS, "BEGMFDEFAULTS", 1, 12);
    Row(t, MFW_EL_ENDMFDEFAULTS, "ENDMFDEFAULTS", 1, 0);
    Row(t, MFW_EL_FONTLIST, "FONTLIST", 1, 13);
    Row(t, MFW_EL_CHARSETLIST, "CHARSETLIST", 1, 14);
    Row(t, MFW_EL_CHARCODING, "CHARCODING", 1, 15);
    Row(t, MFW_EL_SCALEMODE, "SCALEMODE", 2, 1);
    Row(t, MFW_EL_COLRMODE, "COLRMODE", 2, 2);
    Row(t, MFW_EL_LINEWIDTHMODE, "LINEWIDTHMODE", 2, 3);
    Row(t, MFW_EL_MARKERSIZEMODE, "MARKERSIZEMODE", 2, 4);
    Row(t, MFW_EL_EDGEWIDTHMODE, "EDGEWIDTHMODE", 2, 5);
    Row(t, MFW_EL_VDCEXT, "VDCEXT", 2, 6);
    Row(t, MFW_EL_BACKCOLR, "BACKCOLR", 2, 7);
    Row(t, MFW_EL_VDCINTEGERPREC, "VDCINTEGERPREC", 3, 1);
    Row(t, MFW_EL_VDCREALPREC, "VDCREALPREC", 3, 2);
    Row(t, MFW_EL_AUXCOLR, "AUXCOLR", 3, 3);
    Row(t, MFW_EL_TRANSPARENCY, "TRANSPARENCY", 3, 4);
    Row(t, MFW_EL_CLIPRECT, "CLIPRECT", 3, 5);
    Row(t, MFW_EL_CLIP, "CLIP", 3, 6);
    Row(t, MFW_EL_INCRLINE, "INCRLINE", 4, 0);
    Row(t, MFW_EL_DISJTLINE, "DISJTLINE", 4, 2);
    Row(t, MFW_EL_INCRDISJTLINE, "INCRDISJTLINE", 4, 0);
    Row(t, MFW_EL_MARKER, "MARKER", 4, 3);
    Row(t, MFW_EL_INCRMARKER, "INCRMARKER", 4, 0);
    Row(t, MFW_EL_APNDTEXT, "APNDTEXT", 4, 6);
    Row(t, MFW_EL_INCRPOLYGON, "INCRPOLYGON", 4, 0);
    Row(t, MFW_EL_POLYGONSET, "POLYGONSET", 4, 8);
    Row(t, MFW_EL_INCRPOLYGONSET, "INCRPOLYGONSET", 4, 0);
    Row(t, MFW_EL_CELLARRAY, "CELLARRAY", 4, 9);
    Row(t, MFW_EL_GDP, "GDP", 4, 10);
    Row(t, MFW_EL_RECT, "RECT", 4, 11);
    Row(t, MFW_EL_CIRCLE, "CIRCLE", 4, 12);
    Row(t, MFW_EL_ARC3PT, "ARC3PT", 4, 13);
    Row(t, MFW_EL_ARC3PTCLOSE, "ARC3PTCLOSE", 4, 14);
    Row(t, MFW_EL_ARCCTR, "ARCCTR", 4, 15);
    Row(t, MFW_EL_ARCCTRCLOSE, "ARCCTRCLOSE", 4, 16);
    Row(t, MFW_EL_ELLIPARCCLOSE, "ELLIPARCCLOSE", 4, 19);
    Row(t, MFW_EL_LINEINDEX, "LINEINDEX", 5, 1);
    Row(t, MFW_EL_MARKERINDEX, "MARKERINDEX", 5, 5);
    Row(t, MFW_EL_MARKERTYPE, "MARKERTYPE", 5, 6);
    Row(t, MFW_EL_MARKERSIZE, "MARKERSIZE", 5, 7);
    Row(t, MFW_EL_MARKERCOLR, "MARKERCOLR", 5, 8);
    Row(t, MFW_EL_TEXTINDEX, "TEXTINDEX", 5, 9);
    Row(t, MFW_EL_TEXTFONTINDEX, "TEXTFONTINDEX", 5, 10);
    Row(t, MFW_EL_TEXTPREC, "TEXTPREC", 5, 11);
    Row(t, MFW_EL_CHAREXPAN, "CHAREXPAN", 5, 12);
    Row(t, MFW_EL_CHARSPACE, "CHARSPACE", 5, 13);
    Row(t, MFW_EL_TEXTCOLR, "TEXTCOLR", 5, 14);
    Row(t, MFW_EL_CHARHEIGHT, "CHARHEIGHT", 5, 15);
    Row(t, MFW_EL_CHARORI, "CHARORI", 5, 16);
    Row(t, MFW_EL_TEXTPATH, "TEXTPATH", 5, 17);
    Row(t, MFW_EL_TEXTALIGN, "TEXTALIGN", 5, 18);
    Row(t, MFW_EL_CHARSETINDEX, "CHARSETINDEX", 5, 19);
    Row(t, MFW_EL_ALTCHARSETINDEX, "ALTCHARSETINDEX", 5, 20);
    Row(t, MFW_EL_FILLINDEX, "FILLINDEX", 5, 21);
    Row(t, MFW_EL_HATCHINDEX, "HATCHINDEX", 5, 24);
    Row(t, MFW_EL_PATINDEX, "PATINDEX", 5, 25);
    Row(t, MFW_EL_EDGEINDEX, "EDGEINDEX", 5, 26);
    Row(t, MFW_EL_EDGETYPE, "EDGETYPE", 5, 27);
    Row(t, MFW_EL_EDGEWIDTH, "EDGEWIDTH", 5, 28);
    Row(t, MFW_EL_EDGEVIS, "EDGEVIS", 5, 30);
    Row(t, MFW_EL_FILLREFPT, "FILLREFPT", 5, 31);
    Row(t, MFW_EL_PATTABLE, "PATTABLE", 5, 32);
    Row(t, MFW_EL_PATSIZE, "PATSIZE", 5, 33);
    Row(t, MFW_EL_COLRTABLE, "COLRTABLE", 5, 34);
    Row(t, MFW_EL_ASF, "ASF", 5, 35);
    Row(t, MFW_EL_ESCAPE, "ESCAPE", 6, 1);
    Row(t, MFW_EL_MESSAGE, "MESSAGE", 7, 1);
    Row(t, MFW_EL_APPLDATA, "APPLDATA", 7, 2);
    Row(t, MFW_EL_DRAWINGSET, "DRAWINGSET", -1, 0);
    Row(t, MFW_EL_DRAWINGPLUS, "DRAWINGPLUS", -1, 1);
    Row(t, MFW_EL_NOOP, "NOOP", 0, 0);
    Row(t, MFW_EL_BEGAPS, "BEGAPS", 0, 21);
    Row(t, MFW_EL_BEGAPSBODY, "BEGAPSBODY", 0, 22);
    Row(t, MFW_EL_ENDAPS, "ENDAPS", 0, 23);
    Row(t, MFW_EL_APSATTR, "APSATTR", 9, 1);
    Row(t, MFW_EL_BEGTILEARRAY, "BEGTILEARRAY", 0, 19);
    Row(t, MFW_EL_ENDTILEARRAY, "ENDTILEARRAY", 0, 20);
    Row(t, MFW_EL_BITONALTILE, "BITONALTILE", 4, 28);
    Row(t, MFW_EL_TILE, "TILE", 4, 29);
    Row(t, MFW_EL_TRANSPCELLCOLR, "TRANSPCELLCOLR", 3, 20);
    Row(t, MFW_EL_ARCCTRREV, "ARCCTRREV", 4, 20);
    Row(t, MFW_EL_CONNEDGE, "CONNEDGE", 4, 21);
    Row(t, MFW_EL_HYPERBARC, "HYPERBARC", 4, 22);
    Row(t, MFW_EL_PARABARC, "PARABARC", 4, 23);
    Row(t, MFW_EL_NUB, "NUB", 4, 24);
    Row(t, MFW_EL_NURB, "NURB", 4, 25);
    Row(t, MFW_EL_POLYBEZIER, "POLYBEZIER", 4, 26);
    Row(t, MFW_EL_SYMBOL, "SYMBOL", 4, 27);
    Row(t, MFW_EL_INCRSYMBOL, "INCRSYMBOL", 4, 0);
    Row(t, MFW_EL_BEGSEG, "BEGSEG", 0, 6);
    Row(t, MFW_EL_ENDSEG, "ENDSEG", 0, 7);
    Row(t, MFW_EL_BEGFIGURE, "BEGFIGURE", 0, 8);
    Row(t, MFW_EL_ENDFIGURE, "ENDFIGURE", 0, 9);
    Row(t, MFW_EL_BEGPROTREGION, "BEGPROTREGION", 0, 13);
    Row(t, MFW_EL_ENDPROTREGION, "ENDPROTREGION", 0, 14);
    Row(t, MFW_EL_BEGCOMPOLINE, "BEGCOMPOLINE", 0, 15);
    Row(t, MFW_EL_ENDCOMPOLINE, "ENDCOMPOLINE", 0, 16);
    Row(t, MFW_EL_BEGCOMPOTEXTPATH, "BEGCOMPOTEXTPATH", 0, 17);
    Row(t, MFW_EL_ENDCOMPOTEXTPATH, "ENDCOMPOTEXTPATH", 0, 18);
    Row(t, MFW_EL_NAMEPREC, "NAMEPREC", 1, 16);
    Row(t, MFW_EL_MAXVDCEXT, "MAXVDCEXT", 1, 17);
    Row(t, MFW_EL_SEGPRIEXT, "SEGPRIEXT", 1, 18);
    Row(t, MFW_EL_COLRMODEL, "COLRMODEL", 1, 19);
    Row(t, MFW_EL_COLRCALIB, "COLRCALIB", 1, 20);
    Row(t, MFW_EL_FONTPROP, "FONTPROP", 1, 21);
    Row(t, MFW_EL_GLYPHMAP, "GLYPHMAP", 1, 22);
    Row(t, MFW_EL_SYMBOLLIBLIST, "SYMBOLLIBLIST", 1, 23);
    Row(t, MFW_EL_DEVVP, "DEVVP", 2, 8);
    Row(t, MFW_EL_DEVVPMODE, "DEVVPMODE", 2, 9);
    Row(t, MFW_EL_DEVVPMAP, "DEVVPMAP", 2, 10);
    Row(t, MFW_EL_LINEREP, "LINEREP", 2, 11);
    Row(t, MFW_EL_MARKERREP, "MARKERREP", 2, 12);
    Row(t, MFW_EL_TEXTREP, "TEXTREP", 2, 13);
    Row(t, MFW_EL_FILLREP, "FILLREP", 2, 14);
    Row(t, MFW_EL_EDGEREP, "EDGEREP", 2, 15);
    Row(t, MFW_EL_INTSTYLEMODE, "INTSTYLEMODE", 2, 16);
    Row(t, MFW_EL_LINEEDGETYPEDEF, "LINEEDGETYPEDEF", 2, 17);
    Row(t, MFW_EL_HATCHSTYLEDEF, "HATCHSTYLEDEF", 2, 18);
    Row(t, MFW_EL_GEOPATDEF, "GEOPATDEF", 2, 19);
    Row(t, MFW_EL_LINECLIPMODE, "LINECLIPMODE", 3, 7);
    Row(t, MFW_EL_MARKERCLIPMODE, "MARKERCLIPMODE", 3, 8);
    Row(t, MFW_EL_EDGECLIPMODE, "EDGECLIPMODE", 3, 9);
    Row(t, MFW_EL_NEWREGION, "NEWREGION", 3, 10);
    Row(t, MFW_EL_SAVEPRIMCONT, "SAVEPRIMCONT", 3, 11);
    Row(t, MFW_EL_RESPRIMCONT, "RESPRIMCONT", 3, 12);
    Row(t, MFW_EL_PROTREGION, "PROTREGION", 3, 17);
    Row(t, MFW_EL_GENTEXTPATHMODE, "GENTEXTPATHMODE", 3, 18);
    Row(t, MFW_EL_MITRELIMIT, "MITRELIMIT", 3, 19);
    Row(t, MFW_EL_PICKID, "PICKID", 5, 36);
    Row(t, MFW_EL_LINECAP, "LINECAP", 5, 37);
    Row(t, MFW_EL_LINEJOIN, "LINEJOIN", 5, 38);
    Row(t, MFW_EL_LINETYPECONT, "LINETYPECONT", 5, 39);
    Row(t, MFW_EL_LINETYPEINITOFFSET, "LINETYPEINITOFFSET", 5, 40);
    Row(t, MFW_EL_TEXTSCORETYPE, "TEXTSCORETYPE", 5, 41);
    Row(t, MFW_EL_RESTRTEXTTYPE, "RESTRTEXTTYPE", 5, 42);
    Row(t, MFW_EL_INTERPINT, "INTERPINT", 5, 43);
    Row(t, MFW_EL_EDGECAP, "EDGECAP", 5, 44);
    Row(t, MFW_EL_EDGEJOIN, "EDGEJOIN", 5, 45);
    Row(t, MFW_EL_EDGETYPECONT, "EDGETYPECONT", 5, 46);
    Row(t, MFW_EL_EDGETYPEINITOFFSET, "EDGETYPEINITOFFSET", 5, 47);
    Row(t, MFW_EL_SYMBOLLIBINDEX, "SYMBOLLIBINDEX", 5, 48);
    Row(t, MFW_EL_SYMBOLCOLR, "SYMBOLCOLR", 5, 49);
    Row(t, MFW_EL_SYMBOLSIZE, "SYMBOLSIZE", 5, 50);
    Row(t, MFW_EL_SYMBOLORI, "SYMBOLORI", 5, 51);
    Row(t, MFW_EL_COPYSEG, "COPYSEG", 8, 1);
    Row(t, MFW_EL_INHFILTER, "INHFILTER", 8, 2);
    Row(t, MFW_EL_CLIPINH, "CLIPINH", 8, 3);
    Row(t, MFW_EL_SEGTRAN, "SEGTRAN", 8, 4);
    Row(t, MFW_EL_SEGHIGHL, "SEGHIGHL", 8, 5);
    Row(t, MFW_EL_SEGDISPPRI, "SEGDISPPRI", 8, 6);
    Row(t, MFW_EL_SEGPICKPRI, "SEGPICKPRI", 8, 7);
    Row(t, MFW_EL_PICDIR, "PICDIR", 1, 24);
    Row(t, MFW_EL_APSDIR, "APSDIR", 2, 20);
    Row(t, MFW_EL_VERSION2, "VERSION2", -1, 2);
    Row(t, MFW_EL_EXTDPRIM, "EXTDPRIM", -1, 3);
    Row(t, MFW_EL_VERSION2GKSM, "VERSION2GKSM", -1, 4);
    Row(t, MFW_EL_VERSION3, "VERSION3", -1, 5);
    Row(t, MFW_EL_VERSION4, "VERSION4", -1, 6);
    Row(t, MFW_EL_SYMBOLLIST, "SYMBOLLIST", 1, 25);
    Row(t, MFW_EL_SYMBOLINDEX, "SYMBOLINDEX", 5, 52);
    Row(t, MFW_EL_OBSAPSATTR, "OBSAPSATTR", 7, 3);
    for (const ElementRow &row : t)
        if (!row.keyword) throw "an element index without a row";
    return t;
}

constexpr EnumKeywordRow BuildEnumRow(const char *keyword) { return EnumKeywordRow{keyword, KeywordLength(keyword)}; }

}  // namespace

constexpr ElementRows ElementTable = BuildElementRows();

// In the order of kw::Keyword (tables.h).
constexpr EnumKeywordRow EnumKeywordTable[kEnumKeywordCount] = {
#define MFW_KEYWORD(name, text) BuildEnumRow(text),
    MFW_ENUM_KEYWORDS(MFW_KEYWORD)
#undef MFW_KEYWORD
};

static_assert(ElementTable[MFW_EL_BEGMF].element_class == 0 && ElementTable[MFW_EL_BEGMF].id == 1);
static_assert(EnumKeywordTable[kw::LEFT].keyword_length == 4);

int CheckElementIndex(int32_t element) {
    if (element < 0 || element >= kElementCount || ElementTable[element].element_class < 0)
        return Fail(MFW_ERR_RANGE);
    return 0;
}

}  // namespace mfw
