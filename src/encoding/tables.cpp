// Element indices are part of the public interface (MFW_EL_ in cgmwriter.h);
// the rows are in index order. Keywords are those of ISO/IEC 8632-4, classes
// and ids those of ISO/IEC 8632-3.
#include "encoding/tables.h"

#include "frame/frame.h"

namespace mfw {

const ElementRow ElementTable[kElementCount] = {
    {"LINE", 4, 4, 1}, /* 0 */
    {"POLYGON", 7, 4, 7}, /* 1 */
    {"TEXT", 4, 4, 4}, /* 2 */
    {"RESTRTEXT", 9, 4, 5}, /* 3 */
    {"ELLIPSE", 7, 4, 17}, /* 4 */
    {"ELLIPARC", 8, 4, 18}, /* 5 */
    {"LINETYPE", 8, 5, 2}, /* 6 */
    {"LINEWIDTH", 9, 5, 3}, /* 7 */
    {"LINECOLR", 8, 5, 4}, /* 8 */
    {"INTSTYLE", 8, 5, 22}, /* 9 */
    {"FILLCOLR", 8, 5, 23}, /* 10 */
    {"EDGECOLR", 8, 5, 29}, /* 11 */
    {"BEGMF", 5, 0, 1}, /* 12 */
    {"ENDMF", 5, 0, 2}, /* 13 */
    {"BEGPIC", 6, 0, 3}, /* 14 */
    {"BEGPICBODY", 10, 0, 4}, /* 15 */
    {"ENDPIC", 6, 0, 5}, /* 16 */
    {"MFVERSION", 9, 1, 1}, /* 17 */
    {"MFDESC", 6, 1, 2}, /* 18 */
    {"VDCTYPE", 7, 1, 3}, /* 19 */
    {"INTEGERPREC", 11, 1, 4}, /* 20 */
    {"REALPREC", 8, 1, 5}, /* 21 */
    {"INDEXPREC", 9, 1, 6}, /* 22 */
    {"COLRPREC", 8, 1, 7}, /* 23 */
    {"COLRINDEXPREC", 13, 1, 8}, /* 24 */
    {"MAXCOLRINDEX", 12, 1, 9}, /* 25 */
    {"COLRVALUEEXT", 12, 1, 10}, /* 26 */
    {"MFELEMLIST", 10, 1, 11}, /* 27 */
    {"BEGMFDEFAULTS", 13, 1, 12}, /* 28 */
    {"ENDMFDEFAULTS", 13, 1, 0}, /* 29 */
    {"FONTLIST", 8, 1, 13}, /* 30 */
    {"CHARSETLIST", 11, 1, 14}, /* 31 */
    {"CHARCODING", 10, 1, 15}, /* 32 */
    {"SCALEMODE", 9, 2, 1}, /* 33 */
    {"COLRMODE", 8, 2, 2}, /* 34 */
    {"LINEWIDTHMODE", 13, 2, 3}, /* 35 */
    {"MARKERSIZEMODE", 14, 2, 4}, /* 36 */
    {"EDGEWIDTHMODE", 13, 2, 5}, /* 37 */
    {"VDCEXT", 6, 2, 6}, /* 38 */
    {"BACKCOLR", 8, 2, 7}, /* 39 */
    {"VDCINTEGERPREC", 14, 3, 1}, /* 40 */
    {"VDCREALPREC", 11, 3, 2}, /* 41 */
    {"AUXCOLR", 7, 3, 3}, /* 42 */
    {"TRANSPARENCY", 12, 3, 4}, /* 43 */
    {"CLIPRECT", 8, 3, 5}, /* 44 */
    {"CLIP", 4, 3, 6}, /* 45 */
    {"INCRLINE", 8, 4, 0}, /* 46 */
    {"DISJTLINE", 9, 4, 2}, /* 47 */
    {"INCRDISJTLINE", 13, 4, 0}, /* 48 */
    {"MARKER", 6, 4, 3}, /* 49 */
    {"INCRMARKER", 10, 4, 0}, /* 50 */
    {"APNDTEXT", 8, 4, 6}, /* 51 */
    {"INCRPOLYGON", 11, 4, 0}, /* 52 */
    {"POLYGONSET", 10, 4, 8}, /* 53 */
    {"INCRPOLYGONSET", 14, 4, 0}, /* 54 */
    {"CELLARRAY", 9, 4, 9}, /* 55 */
    {"GDP", 3, 4, 10}, /* 56 */
    {"RECT", 4, 4, 11}, /* 57 */
    {"CIRCLE", 6, 4, 12}, /* 58 */
    {"ARC3PT", 6, 4, 13}, /* 59 */
    {"ARC3PTCLOSE", 11, 4, 14}, /* 60 */
    {"ARCCTR", 6, 4, 15}, /* 61 */
    {"ARCCTRCLOSE", 11, 4, 16}, /* 62 */
    {"ELLIPARCCLOSE", 13, 4, 19}, /* 63 */
    {"LINEINDEX", 9, 5, 1}, /* 64 */
    {"MARKERINDEX", 11, 5, 5}, /* 65 */
    {"MARKERTYPE", 10, 5, 6}, /* 66 */
    {"MARKERSIZE", 10, 5, 7}, /* 67 */
    {"MARKERCOLR", 10, 5, 8}, /* 68 */
    {"TEXTINDEX", 9, 5, 9}, /* 69 */
    {"TEXTFONTINDEX", 13, 5, 10}, /* 70 */
    {"TEXTPREC", 8, 5, 11}, /* 71 */
    {"CHAREXPAN", 9, 5, 12}, /* 72 */
    {"CHARSPACE", 9, 5, 13}, /* 73 */
    {"TEXTCOLR", 8, 5, 14}, /* 74 */
    {"CHARHEIGHT", 10, 5, 15}, /* 75 */
    {"CHARORI", 7, 5, 16}, /* 76 */
    {"TEXTPATH", 8, 5, 17}, /* 77 */
    {"TEXTALIGN", 9, 5, 18}, /* 78 */
    {"CHARSETINDEX", 12, 5, 19}, /* 79 */
    {"ALTCHARSETINDEX", 15, 5, 20}, /* 80 */
    {"FILLINDEX", 9, 5, 21}, /* 81 */
    {"HATCHINDEX", 10, 5, 24}, /* 82 */
    {"PATINDEX", 8, 5, 25}, /* 83 */
    {"EDGEINDEX", 9, 5, 26}, /* 84 */
    {"EDGETYPE", 8, 5, 27}, /* 85 */
    {"EDGEWIDTH", 9, 5, 28}, /* 86 */
    {"EDGEVIS", 7, 5, 30}, /* 87 */
    {"FILLREFPT", 9, 5, 31}, /* 88 */
    {"PATTABLE", 8, 5, 32}, /* 89 */
    {"PATSIZE", 7, 5, 33}, /* 90 */
    {"COLRTABLE", 9, 5, 34}, /* 91 */
    {"ASF", 3, 5, 35}, /* 92 */
    {"ESCAPE", 6, 6, 1}, /* 93 */
    {"MESSAGE", 7, 7, 1}, /* 94 */
    {"APPLDATA", 8, 7, 2}, /* 95 */
    {"DRAWINGSET", 10, -1, 0}, /* 96 */
    {"DRAWINGPLUS", 11, -1, 1}, /* 97 */
    {"NOOP", 4, 0, 0}, /* 98 */
    {"BEGAPS", 6, 0, 21}, /* 99 */
    {"BEGAPSBODY", 10, 0, 22}, /* 100 */
    {"ENDAPS", 6, 0, 23}, /* 101 */
    {"APSATTR", 7, 9, 1}, /* 102 */
    {"BEGTILEARRAY", 12, 0, 19}, /* 103 */
    {"ENDTILEARRAY", 12, 0, 20}, /* 104 */
    {"BITONALTILE", 11, 4, 28}, /* 105 */
    {"TILE", 4, 4, 29}, /* 106 */
    {"TRANSPCELLCOLR", 14, 3, 20}, /* 107 */
    {"ARCCTRREV", 9, 4, 20}, /* 108 */
    {"CONNEDGE", 8, 4, 21}, /* 109 */
    {"HYPERBARC", 9, 4, 22}, /* 110 */
    {"PARABARC", 8, 4, 23}, /* 111 */
    {"NUB", 3, 4, 24}, /* 112 */
    {"NURB", 4, 4, 25}, /* 113 */
    {"POLYBEZIER", 10, 4, 26}, /* 114 */
    {"SYMBOL", 6, 4, 27}, /* 115 */
    {"INCRSYMBOL", 10, 4, 0}, /* 116 */
    {"BEGSEG", 6, 0, 6}, /* 117 */
    {"ENDSEG", 6, 0, 7}, /* 118 */
    {"BEGFIGURE", 9, 0, 8}, /* 119 */
    {"ENDFIGURE", 9, 0, 9}, /* 120 */
    {"BEGPROTREGION", 13, 0, 13}, /* 121 */
    {"ENDPROTREGION", 13, 0, 14}, /* 122 */
    {"BEGCOMPOLINE", 12, 0, 15}, /* 123 */
    {"ENDCOMPOLINE", 12, 0, 16}, /* 124 */
    {"BEGCOMPOTEXTPATH", 16, 0, 17}, /* 125 */
    {"ENDCOMPOTEXTPATH", 16, 0, 18}, /* 126 */
    {"NAMEPREC", 8, 1, 16}, /* 127 */
    {"MAXVDCEXT", 9, 1, 17}, /* 128 */
    {"SEGPRIEXT", 9, 1, 18}, /* 129 */
    {"COLRMODEL", 9, 1, 19}, /* 130 */
    {"COLRCALIB", 9, 1, 20}, /* 131 */
    {"FONTPROP", 8, 1, 21}, /* 132 */
    {"GLYPHMAP", 8, 1, 22}, /* 133 */
    {"SYMBOLLIBLIST", 13, 1, 23}, /* 134 */
    {"DEVVP", 5, 2, 8}, /* 135 */
    {"DEVVPMODE", 9, 2, 9}, /* 136 */
    {"DEVVPMAP", 8, 2, 10}, /* 137 */
    {"LINEREP", 7, 2, 11}, /* 138 */
    {"MARKERREP", 9, 2, 12}, /* 139 */
    {"TEXTREP", 7, 2, 13}, /* 140 */
    {"FILLREP", 7, 2, 14}, /* 141 */
    {"EDGEREP", 7, 2, 15}, /* 142 */
    {"INTSTYLEMODE", 12, 2, 16}, /* 143 */
    {"LINEEDGETYPEDEF", 15, 2, 17}, /* 144 */
    {"HATCHSTYLEDEF", 13, 2, 18}, /* 145 */
    {"GEOPATDEF", 9, 2, 19}, /* 146 */
    {"LINECLIPMODE", 12, 3, 7}, /* 147 */
    {"MARKERCLIPMODE", 14, 3, 8}, /* 148 */
    {"EDGECLIPMODE", 12, 3, 9}, /* 149 */
    {"NEWREGION", 9, 3, 10}, /* 150 */
    {"SAVEPRIMCONT", 12, 3, 11}, /* 151 */
    {"RESPRIMCONT", 11, 3, 12}, /* 152 */
    {"PROTREGION", 10, 3, 17}, /* 153 */
    {"GENTEXTPATHMODE", 15, 3, 18}, /* 154 */
    {"MITRELIMIT", 10, 3, 19}, /* 155 */
    {"PICKID", 6, 5, 36}, /* 156 */
    {"LINECAP", 7, 5, 37}, /* 157 */
    {"LINEJOIN", 8, 5, 38}, /* 158 */
    {"LINETYPECONT", 12, 5, 39}, /* 159 */
    {"LINETYPEINITOFFSET", 18, 5, 40}, /* 160 */
    {"TEXTSCORETYPE", 13, 5, 41}, /* 161 */
    {"RESTRTEXTTYPE", 13, 5, 42}, /* 162 */
    {"INTERPINT", 9, 5, 43}, /* 163 */
    {"EDGECAP", 7, 5, 44}, /* 164 */
    {"EDGEJOIN", 8, 5, 45}, /* 165 */
    {"EDGETYPECONT", 12, 5, 46}, /* 166 */
    {"EDGETYPEINITOFFSET", 18, 5, 47}, /* 167 */
    {"SYMBOLLIBINDEX", 14, 5, 48}, /* 168 */
    {"SYMBOLCOLR", 10, 5, 49}, /* 169 */
    {"SYMBOLSIZE", 10, 5, 50}, /* 170 */
    {"SYMBOLORI", 9, 5, 51}, /* 171 */
    {"COPYSEG", 7, 8, 1}, /* 172 */
    {"INHFILTER", 9, 8, 2}, /* 173 */
    {"CLIPINH", 7, 8, 3}, /* 174 */
    {"SEGTRAN", 7, 8, 4}, /* 175 */
    {"SEGHIGHL", 8, 8, 5}, /* 176 */
    {"SEGDISPPRI", 10, 8, 6}, /* 177 */
    {"SEGPICKPRI", 10, 8, 7}, /* 178 */
    {"PICDIR", 6, 1, 24}, /* 179 */
    {"APSDIR", 6, 2, 20}, /* 180 */
    {"VERSION2", 8, -1, 2}, /* 181 */
    {"EXTDPRIM", 8, -1, 3}, /* 182 */
    {"VERSION2GKSM", 12, -1, 4}, /* 183 */
    {"VERSION3", 8, -1, 5}, /* 184 */
    {"VERSION4", 8, -1, 6}, /* 185 */
    {"SYMBOLLIST", 10, 1, 25}, /* 186 */
    {"SYMBOLINDEX", 11, 5, 52}, /* 187 */
    {"OBSAPSATTR", 10, 7, 3}, /* 188 */
};

const EnumKeywordRow EnumKeywordTable[kEnumKeywordCount] = {
    {"INTEGER", 7}, /* 0 */
    {"REAL", 4}, /* 1 */
    {"BASIC7BIT", 9}, /* 2 */
    {"BASIC8BIT", 9}, /* 3 */
    {"EXTD7BIT", 8}, /* 4 */
    {"EXTD8BIT", 8}, /* 5 */
    {"ABSTRACT", 8}, /* 6 */
    {"METRIC", 6}, /* 7 */
    {"INDEXED", 7}, /* 8 */
    {"DIRECT", 6}, /* 9 */
    {"ABS", 3}, /* 10 */
    {"SCALED", 6}, /* 11 */
    {"OFF", 3}, /* 12 */
    {"ON", 2}, /* 13 */
    {"INVIS", 5}, /* 14 */
    {"VIS", 3}, /* 15 */
    {"CLOSEINVIS", 10}, /* 16 */
    {"CLOSEVIS", 8}, /* 17 */
    {"STRING", 6}, /* 18 */
    {"CHAR", 4}, /* 19 */
    {"STROKE", 6}, /* 20 */
    {"RIGHT", 5}, /* 21 */
    {"LEFT", 4}, /* 22 */
    {"UP", 2}, /* 23 */
    {"DOWN", 4}, /* 24 */
    {"NORMHORIZ", 9}, /* 25 */
    {"CTR", 3}, /* 26 */
    {"CONTHORIZ", 9}, /* 27 */
    {"NORMVERT", 8}, /* 28 */
    {"TOP", 3}, /* 29 */
    {"CAP", 3}, /* 30 */
    {"HALF", 4}, /* 31 */
    {"BASE", 4}, /* 32 */
    {"BOTTOM", 6}, /* 33 */
    {"CONTVERT", 8}, /* 34 */
    {"HOLLOW", 6}, /* 35 */
    {"SOLID", 5}, /* 36 */
    {"PAT", 3}, /* 37 */
    {"HATCH", 5}, /* 38 */
    {"EMPTY", 5}, /* 39 */
    {"INDIV", 5}, /* 40 */
    {"BUNDLED", 7}, /* 41 */
    {"ASFNAME", 7}, /* 42 */
    {"PSEUDOASF", 9}, /* 43 */
    {"ALL", 3}, /* 44 */
    {"ALLLINE", 7}, /* 45 */
    {"ALLMARKER", 9}, /* 46 */
    {"ALLTEXT", 7}, /* 47 */
    {"ALLFILL", 7}, /* 48 */
    {"ALLEDGE", 7}, /* 49 */
    {"ACTION", 6}, /* 50 */
    {"NOACTION", 8}, /* 51 */
    {"FINAL", 5}, /* 52 */
    {"NOTFINAL", 8}, /* 53 */
    {"PIE", 3}, /* 54 */
    {"CHORD", 5}, /* 55 */
    {"STD94", 5}, /* 56 */
    {"STD96", 5}, /* 57 */
    {"STD94MULTIBYTE", 14}, /* 58 */
    {"STD96MULTIBYTE", 14}, /* 59 */
    {"COMPLETECODE", 12}, /* 60 */
    {"INDEX", 5}, /* 61 */
    {"STLIST", 6}, /* 62 */
    {"PIC", 3}, /* 63 */
    {"0", 1}, /* 64 */
    {"90", 2}, /* 65 */
    {"180", 3}, /* 66 */
    {"270", 3}, /* 67 */
    {"HEIGHT", 6}, /* 68 */
    {"WIDTH", 5}, /* 69 */
    {"BOTH", 4}, /* 70 */
};

int CheckElementIndex(int32_t element) {
    if (element < 0 || element >= kElementCount || ElementTable[element].element_class < 0)
        return Fail(MFW_ERR_RANGE);
    return 0;
}

}  // namespace mfw
