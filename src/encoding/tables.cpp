// Element indices are part of the public interface (MFW_EL_ in cgmwriter.h).
// Each row is placed at the index its MFW_EL_ constant names, so a row cannot
// sit at the wrong index, and a keyword's length is taken from the keyword.
// Keywords are those of ISO/IEC 8632-4, classes and ids those of
// ISO/IEC 8632-3.
#include "encoding/tables.h"

#include <cstdlib>

#include "cgmwriter.h"  // the MFW_EL_ indices the rows are placed at

namespace mfw {

namespace {

using ElementRows = std::array<ElementRow, kElementCount>;

// Not constexpr: called while the tables are built at compile time, it
// stops the compilation (the library is built without exceptions).
[[noreturn]] void StopCompilation(const char *) { std::abort(); }

// Places one row; a second row for the same index, or a class out of range,
// stops the compilation.
constexpr void Row(ElementRows &t, int index, const char *keyword, int32_t element_class, int32_t id) {
    // The table starts zeroed, so a null keyword marks an index as still free. This test must come
    // before the assignment below, or a repeated index would silently replace the earlier row.
    if (t[index].keyword) StopCompilation("two rows for one element index");
    // The class becomes the top four bits of the command word. -1 is let through for the
    // element-set names, which are told apart by their negative class.
    if (element_class < -1 || element_class > 9) StopCompilation("element class out of range");
    // The command word is the class shifted left by 12 and the id by 5: LINE (4, 1) gives 0x4000 +
    // 0x20 = 0x4020. An id must stay within 0 to 127, since 128 would reach the lowest class bit;
    // the largest used here is 52.
    t[index] = ElementRow{keyword, KeywordLength(keyword), element_class, id, CommandWordOf(element_class, id),
                          BinaryForm(element_class, id)};
}

// Class -1 marks the element-set names of the metafile element list. The
// keyword is the MFW_EL_ constant's own name.
#define MFW_ROW(name, element_class, id) Row(t, MFW_EL_##name, #name, element_class, id)
// The rows may stand in any order, because each goes to the index of its constant rather than to
// its position in the list.
constexpr ElementRows BuildElementRows() {
    ElementRows t{};
    MFW_ROW(LINE, 4, 1);
    MFW_ROW(POLYGON, 4, 7);
    MFW_ROW(TEXT, 4, 4);
    MFW_ROW(RESTRTEXT, 4, 5);
    MFW_ROW(ELLIPSE, 4, 17);
    MFW_ROW(ELLIPARC, 4, 18);
    MFW_ROW(LINETYPE, 5, 2);
    MFW_ROW(LINEWIDTH, 5, 3);
    MFW_ROW(LINECOLR, 5, 4);
    MFW_ROW(INTSTYLE, 5, 22);
    MFW_ROW(FILLCOLR, 5, 23);
    MFW_ROW(EDGECOLR, 5, 29);
    MFW_ROW(BEGMF, 0, 1);
    MFW_ROW(ENDMF, 0, 2);
    MFW_ROW(BEGPIC, 0, 3);
    MFW_ROW(BEGPICBODY, 0, 4);
    MFW_ROW(ENDPIC, 0, 5);
    MFW_ROW(MFVERSION, 1, 1);
    MFW_ROW(MFDESC, 1, 2);
    MFW_ROW(VDCTYPE, 1, 3);
    MFW_ROW(INTEGERPREC, 1, 4);
    MFW_ROW(REALPREC, 1, 5);
    MFW_ROW(INDEXPREC, 1, 6);
    MFW_ROW(COLRPREC, 1, 7);
    MFW_ROW(COLRINDEXPREC, 1, 8);
    MFW_ROW(MAXCOLRINDEX, 1, 9);
    MFW_ROW(COLRVALUEEXT, 1, 10);
    MFW_ROW(MFELEMLIST, 1, 11);
    MFW_ROW(BEGMFDEFAULTS, 1, 12);
    // Id 0 in class 1 makes BinaryForm false. The command word is still filled in, as 0x1000, so
    // binary_form has to be consulted before that word means anything.
    MFW_ROW(ENDMFDEFAULTS, 1, 0);
    MFW_ROW(FONTLIST, 1, 13);
    MFW_ROW(CHARSETLIST, 1, 14);
    MFW_ROW(CHARCODING, 1, 15);
    MFW_ROW(SCALEMODE, 2, 1);
    MFW_ROW(COLRMODE, 2, 2);
    MFW_ROW(LINEWIDTHMODE, 2, 3);
    MFW_ROW(MARKERSIZEMODE, 2, 4);
    MFW_ROW(EDGEWIDTHMODE, 2, 5);
    MFW_ROW(VDCEXT, 2, 6);
    MFW_ROW(BACKCOLR, 2, 7);
    MFW_ROW(VDCINTEGERPREC, 3, 1);
    MFW_ROW(VDCREALPREC, 3, 2);
    MFW_ROW(AUXCOLR, 3, 3);
    MFW_ROW(TRANSPARENCY, 3, 4);
    MFW_ROW(CLIPRECT, 3, 5);
    MFW_ROW(CLIP, 3, 6);
    // The six incremental forms share class 4 and id 0, and so the same command word, 0x4000. Row
    // accepts this because it looks for duplicates by index, not by class and id; only the keyword
    // tells these rows apart.
    MFW_ROW(INCRLINE, 4, 0);
    MFW_ROW(DISJTLINE, 4, 2);
    MFW_ROW(INCRDISJTLINE, 4, 0);
    MFW_ROW(MARKER, 4, 3);
    MFW_ROW(INCRMARKER, 4, 0);
    MFW_ROW(APNDTEXT, 4, 6);
    MFW_ROW(INCRPOLYGON, 4, 0);
    MFW_ROW(POLYGONSET, 4, 8);
    MFW_ROW(INCRPOLYGONSET, 4, 0);
    MFW_ROW(CELLARRAY, 4, 9);
    MFW_ROW(GDP, 4, 10);
    MFW_ROW(RECT, 4, 11);
    MFW_ROW(CIRCLE, 4, 12);
    MFW_ROW(ARC3PT, 4, 13);
    MFW_ROW(ARC3PTCLOSE, 4, 14);
    MFW_ROW(ARCCTR, 4, 15);
    MFW_ROW(ARCCTRCLOSE, 4, 16);
    MFW_ROW(ELLIPARCCLOSE, 4, 19);
    MFW_ROW(LINEINDEX, 5, 1);
    MFW_ROW(MARKERINDEX, 5, 5);
    MFW_ROW(MARKERTYPE, 5, 6);
    MFW_ROW(MARKERSIZE, 5, 7);
    MFW_ROW(MARKERCOLR, 5, 8);
    MFW_ROW(TEXTINDEX, 5, 9);
    MFW_ROW(TEXTFONTINDEX, 5, 10);
    MFW_ROW(TEXTPREC, 5, 11);
    MFW_ROW(CHAREXPAN, 5, 12);
    MFW_ROW(CHARSPACE, 5, 13);
    MFW_ROW(TEXTCOLR, 5, 14);
    MFW_ROW(CHARHEIGHT, 5, 15);
    MFW_ROW(CHARORI, 5, 16);
    MFW_ROW(TEXTPATH, 5, 17);
    MFW_ROW(TEXTALIGN, 5, 18);
    MFW_ROW(CHARSETINDEX, 5, 19);
    MFW_ROW(ALTCHARSETINDEX, 5, 20);
    MFW_ROW(FILLINDEX, 5, 21);
    MFW_ROW(HATCHINDEX, 5, 24);
    MFW_ROW(PATINDEX, 5, 25);
    MFW_ROW(EDGEINDEX, 5, 26);
    MFW_ROW(EDGETYPE, 5, 27);
    MFW_ROW(EDGEWIDTH, 5, 28);
    MFW_ROW(EDGEVIS, 5, 30);
    MFW_ROW(FILLREFPT, 5, 31);
    MFW_ROW(PATTABLE, 5, 32);
    MFW_ROW(PATSIZE, 5, 33);
    MFW_ROW(COLRTABLE, 5, 34);
    MFW_ROW(ASF, 5, 35);
    MFW_ROW(ESCAPE, 6, 1);
    MFW_ROW(MESSAGE, 7, 1);
    MFW_ROW(APPLDATA, 7, 2);
    // For the set names the id just numbers the sets, from 0 here to 6 at VERSION4. BinaryForm(-1,
    // 0) is true, so binary_form does not screen them out; BadElementIndex does, by the negative
    // class.
    MFW_ROW(DRAWINGSET, -1, 0);
    MFW_ROW(DRAWINGPLUS, -1, 1);
    // Id 0 is a real binary element in class 0, so binary_form is 1 although the command word is
    // 0. A zero command word therefore can't be used to mean "no binary form".
    MFW_ROW(NOOP, 0, 0);
    MFW_ROW(BEGAPS, 0, 21);
    MFW_ROW(BEGAPSBODY, 0, 22);
    MFW_ROW(ENDAPS, 0, 23);
    MFW_ROW(APSATTR, 9, 1);
    MFW_ROW(BEGTILEARRAY, 0, 19);
    MFW_ROW(ENDTILEARRAY, 0, 20);
    MFW_ROW(BITONALTILE, 4, 28);
    MFW_ROW(TILE, 4, 29);
    MFW_ROW(TRANSPCELLCOLR, 3, 20);
    MFW_ROW(ARCCTRREV, 4, 20);
    MFW_ROW(CONNEDGE, 4, 21);
    MFW_ROW(HYPERBARC, 4, 22);
    MFW_ROW(PARABARC, 4, 23);
    MFW_ROW(NUB, 4, 24);
    MFW_ROW(NURB, 4, 25);
    MFW_ROW(POLYBEZIER, 4, 26);
    MFW_ROW(SYMBOL, 4, 27);
    MFW_ROW(INCRSYMBOL, 4, 0);
    MFW_ROW(BEGSEG, 0, 6);
    MFW_ROW(ENDSEG, 0, 7);
    MFW_ROW(BEGFIGURE, 0, 8);
    MFW_ROW(ENDFIGURE, 0, 9);
    MFW_ROW(BEGPROTREGION, 0, 13);
    MFW_ROW(ENDPROTREGION, 0, 14);
    MFW_ROW(BEGCOMPOLINE, 0, 15);
    MFW_ROW(ENDCOMPOLINE, 0, 16);
    MFW_ROW(BEGCOMPOTEXTPATH, 0, 17);
    MFW_ROW(ENDCOMPOTEXTPATH, 0, 18);
    MFW_ROW(NAMEPREC, 1, 16);
    MFW_ROW(MAXVDCEXT, 1, 17);
    MFW_ROW(SEGPRIEXT, 1, 18);
    MFW_ROW(COLRMODEL, 1, 19);
    MFW_ROW(COLRCALIB, 1, 20);
    MFW_ROW(FONTPROP, 1, 21);
    MFW_ROW(GLYPHMAP, 1, 22);
    MFW_ROW(SYMBOLLIBLIST, 1, 23);
    MFW_ROW(DEVVP, 2, 8);
    MFW_ROW(DEVVPMODE, 2, 9);
    MFW_ROW(DEVVPMAP, 2, 10);
    MFW_ROW(LINEREP, 2, 11);
    MFW_ROW(MARKERREP, 2, 12);
    MFW_ROW(TEXTREP, 2, 13);
    MFW_ROW(FILLREP, 2, 14);
    MFW_ROW(EDGEREP, 2, 15);
    MFW_ROW(INTSTYLEMODE, 2, 16);
    MFW_ROW(LINEEDGETYPEDEF, 2, 17);
    MFW_ROW(HATCHSTYLEDEF, 2, 18);
    MFW_ROW(GEOPATDEF, 2, 19);
    MFW_ROW(LINECLIPMODE, 3, 7);
    MFW_ROW(MARKERCLIPMODE, 3, 8);
    MFW_ROW(EDGECLIPMODE, 3, 9);
    MFW_ROW(NEWREGION, 3, 10);
    MFW_ROW(SAVEPRIMCONT, 3, 11);
    MFW_ROW(RESPRIMCONT, 3, 12);
    MFW_ROW(PROTREGION, 3, 17);
    MFW_ROW(GENTEXTPATHMODE, 3, 18);
    MFW_ROW(MITRELIMIT, 3, 19);
    MFW_ROW(PICKID, 5, 36);
    MFW_ROW(LINECAP, 5, 37);
    MFW_ROW(LINEJOIN, 5, 38);
    MFW_ROW(LINETYPECONT, 5, 39);
    MFW_ROW(LINETYPEINITOFFSET, 5, 40);
    MFW_ROW(TEXTSCORETYPE, 5, 41);
    MFW_ROW(RESTRTEXTTYPE, 5, 42);
    MFW_ROW(INTERPINT, 5, 43);
    MFW_ROW(EDGECAP, 5, 44);
    MFW_ROW(EDGEJOIN, 5, 45);
    MFW_ROW(EDGETYPECONT, 5, 46);
    MFW_ROW(EDGETYPEINITOFFSET, 5, 47);
    MFW_ROW(SYMBOLLIBINDEX, 5, 48);
    MFW_ROW(SYMBOLCOLR, 5, 49);
    MFW_ROW(SYMBOLSIZE, 5, 50);
    MFW_ROW(SYMBOLORI, 5, 51);
    MFW_ROW(COPYSEG, 8, 1);
    MFW_ROW(INHFILTER, 8, 2);
    MFW_ROW(CLIPINH, 8, 3);
    MFW_ROW(SEGTRAN, 8, 4);
    MFW_ROW(SEGHIGHL, 8, 5);
    MFW_ROW(SEGDISPPRI, 8, 6);
    MFW_ROW(SEGPICKPRI, 8, 7);
    MFW_ROW(PICDIR, 1, 24);
    MFW_ROW(APSDIR, 2, 20);
    MFW_ROW(VERSION2, -1, 2);
    MFW_ROW(EXTDPRIM, -1, 3);
    MFW_ROW(VERSION2GKSM, -1, 4);
    MFW_ROW(VERSION3, -1, 5);
    MFW_ROW(VERSION4, -1, 6);
    MFW_ROW(SYMBOLLIST, 1, 25);
    MFW_ROW(SYMBOLINDEX, 5, 52);
    MFW_ROW(OBSAPSATTR, 7, 3);
    // Catches a kElementCount raised without a matching row. With the duplicate test in Row, it
    // ensures that each index from 0 to 188 has exactly one row.
    for (const ElementRow &row : t)
        if (!row.keyword) StopCompilation("an element index without a row");
    return t;
}
#undef MFW_ROW

// The length comes from the text written to the metafile, not from the enumerator: DEG270 has the
// text "270" and so length 3.
constexpr EnumKeywordRow BuildEnumRow(const char *keyword) { return EnumKeywordRow{keyword, KeywordLength(keyword)}; }

}  // namespace

// Being constexpr forces the build to run in the compiler, which is what turns a StopCompilation
// call into an error. A constexpr variable would normally be local to its source file; the extern
// declaration in tables.h, seen first, gives it external linkage.
constexpr ElementRows ElementTable = BuildElementRows();

// In the order of kw::Keyword (tables.h).
constexpr EnumKeywordRow EnumKeywordTable[kEnumKeywordCount] = {
#define MFW_KEYWORD(name, text) BuildEnumRow(text),
    MFW_ENUM_KEYWORDS(MFW_KEYWORD)
#undef MFW_KEYWORD
};

static_assert(ElementTable[MFW_EL_BEGMF].element_class == 0 && ElementTable[MFW_EL_BEGMF].id == 1);
constexpr bool KeywordsFit() {
    for (const ElementRow &row : ElementTable)
        if (row.keyword_length > kLongestKeyword) return false;
    return true;
}
static_assert(KeywordsFit(), "kLongestKeyword is the longest element keyword");
static_assert(EnumKeywordTable[kw::LEFT].keyword_length == 4);

}  // namespace mfw
