// Attribute elements: colours, widths, text and fill attributes, aspect
// source flags, the transparent cell colour and the no-op element.
#include "elements/element_common.h"

using namespace mfw;

namespace {

// One element whose only parameter is an enumerated value.
int WriteEnumParam(FileRecord &file, int32_t element, const EnumList &list, int32_t value) {
    if (enums::CheckEnum(list, value)) return 1;
    return WriteElement(file, element, [&](auto &ctx) { return WriteEnum(ctx, list, value); });
}

// The whole export of an element of its own whose only parameter is an
// enumerated value.
int EnumExport(int32_t element, const EnumList &list, int32_t value) {
    FileRecord *file = ActiveRecord();
    return file ? WriteEnumParam(*file, element, list, value) : 1;
}

template <class Ctx>
MFW_INLINE int WriteColourValue(Ctx &ctx, const ColourValue &colour, int32_t is_direct) {
    return WriteColour(ctx, is_direct, colour.c0, colour.c0, colour.c1, colour.c2);
}

template <class Ctx>
int WriteRgb(Ctx &ctx, const RgbValue &rgb) {
    return WriteColour(ctx, 1, 0, rgb.red, rgb.green, rgb.blue);
}

// Runs measured in one step, without reading a value: the measuring pass
// costs what a length worked out by hand does, and a count the caller got
// wrong is refused (3009) before any of its entries is read.
template <class Ctx>
int WriteRgbRun(Ctx &ctx, const RgbValue *colours, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (WriteRgb(ctx, colours[i])) return 1;
    return 0;
}
int WriteRgbRun(Measure &m, const RgbValue *, int32_t count) {
    m.bytes += int64_t{count} * ColourSize(*m.file, 1);
    return 0;
}

template <class Ctx>
int WriteZeros(Ctx &ctx, int32_t count) {
    static const uint8_t kZeros[256] = {};
    for (int32_t left = count; left > 0;) {
        int32_t n = left < 256 ? left : 256;
        if (binary::WriteCellData(ctx, kZeros, static_cast<uint32_t>(n))) return 1;
        left -= n;
    }
    return 0;
}
int WriteZeros(Measure &m, int32_t count) {
    m.bytes += count;
    return 0;
}

// Aspect source flag types 0..17 are named in clear text by the keyword of
// the attribute element they govern.
inline constexpr int32_t kAsfSingleTypes = 18;
inline constexpr int32_t kAsfTypes = 24;
inline constexpr int16_t kAsfElement[kAsfSingleTypes] = {
    MFW_EL_LINETYPE,   MFW_EL_LINEWIDTH,  MFW_EL_LINECOLR,      // 0..2 line
    MFW_EL_MARKERTYPE, MFW_EL_MARKERSIZE, MFW_EL_MARKERCOLR,    // 3..5 marker
    MFW_EL_TEXTFONTINDEX, MFW_EL_TEXTPREC, MFW_EL_CHAREXPAN, MFW_EL_CHARSPACE, MFW_EL_TEXTCOLR,  // 6..10 text
    MFW_EL_INTSTYLE,   MFW_EL_FILLCOLR,   MFW_EL_HATCHINDEX, MFW_EL_PATINDEX,  // 11..14 fill
    MFW_EL_EDGETYPE,   MFW_EL_EDGEWIDTH,  MFW_EL_EDGECOLR,      // 15..17 edge
};

// The single types a group type 18..23 stands for in the binary encoding.
struct AsfRange {
    int32_t first;
    int32_t last;
};
inline constexpr AsfRange kAsfGroup[kAsfTypes - kAsfSingleTypes] = {
    {0, 17}, {0, 2}, {3, 5}, {6, 10}, {11, 14}, {15, 17},
};

// Binary: the pairs a caller's type becomes. Clear text keeps every pair.
AsfRange AsfExpansion(const FileRecord &file, int32_t type) {
    if (file.encoding == kBinary && type >= kAsfSingleTypes) return kAsfGroup[type - kAsfSingleTypes];
    return {type, type};
}

template <class Ctx>
int WriteAsfType(Ctx &ctx, int32_t type) {
    if (ctx.file->encoding == kBinary) return binary::WriteInt(ctx, kEnumKind, type);
    if (type >= kAsfSingleTypes) return WriteEnum(ctx, enums::kAsfGroup, type - kAsfSingleTypes);
    const ElementRow &row = ElementTable[kAsfElement[type]];
    return text::WriteKeyword(ctx, row.keyword, row.keyword_length);
}

}  // namespace

extern "C" MFW_API int MFW_CALL MFW_Color(int element, const ColourValue *colour) {
    FileRecord *file = ActiveRecordForElement(element, colour);
    if (!file) return 1;
    // The background colour has no indexed form.
    int32_t is_direct = element == MFW_EL_BACKCOLR || colour->is_direct != 0;
    return WriteElement(*file, element, [colour, is_direct](auto &ctx) { return WriteColourValue(ctx, *colour, is_direct); });
}

extern "C" MFW_API int MFW_CALL MFW_ColorExtent(const RgbValue *minimum, const RgbValue *maximum) {
    FileRecord *file = ActiveRecordFor(minimum);
    if (!file || CheckRecord(maximum)) return 1;
    return WriteElement(*file, MFW_EL_COLRVALUEEXT, [&](auto &ctx) {
        return WriteRgb(ctx, *minimum) || WriteRgb(ctx, *maximum);
    });
}

extern "C" MFW_API int MFW_CALL MFW_ColorTable(const ColorTableRecord *table) {
    FileRecord *file = ActiveRecordFor(table);
    if (!file || CheckArray(table->count, table->colours)) return 1;
    return WriteElement(*file, MFW_EL_COLRTABLE, [&](auto &ctx) {
        if (WriteInt(ctx, kColourIndexKind, table->start_index)) return 1;
        return WriteRgbRun(ctx, table->colours, table->count);
    });
}

extern "C" MFW_API int MFW_CALL MFW_Width(int element, const WidthRecord *width) {
    FileRecord *file = ActiveRecord();
    if (!file) return 1;
    int32_t mode;
    switch (element) {
        case MFW_EL_LINEWIDTH: mode = file->line_width_mode; break;
        case MFW_EL_MARKERSIZE: mode = file->marker_size_mode; break;
        case MFW_EL_EDGEWIDTH: mode = file->edge_width_mode; break;
        default: return Fail(MFW_ERR_RANGE);  // not a width: say so, as every refusal does
    }
    if (CheckRecord(width)) return 1;
    // Scaled widths are plain reals; absolute ones are VDCs.
    if (mode == 1)
        return WriteElement(*file, element, [&](auto &ctx) { return WriteReal(ctx, kRealKind, width->width.real); });
    return WriteElement(*file, element, [&](auto &ctx) { return WriteVdc(ctx, width->width); });
}

extern "C" MFW_API int MFW_CALL MFW_Real(int element, double value) {
    FileRecord *file = ActiveRecordForElement(element);
    if (!file) return 1;
    return WriteElement(*file, element, [&](auto &ctx) { return WriteReal(ctx, kRealKind, value); });
}

extern "C" MFW_API int MFW_CALL MFW_OffOn(int element, int value) {
    FileRecord *file = ActiveRecordForElement(element);
    if (!file) return 1;
    return WriteEnumParam(*file, element, enums::kOffOn, value);
}

extern "C" MFW_API int MFW_CALL MFW_Orient(int element, const VdcPoint *vectors) {
    FileRecord *file = ActiveRecordForElement(element, vectors);
    if (!file) return 1;
    return WriteElement(*file, element, [&](auto &ctx) {
        return WritePoint(ctx, vectors[0]) || WritePoint(ctx, vectors[1]);
    });
}

extern "C" MFW_API int MFW_CALL MFW_InteriorStyle(int style) {
    return EnumExport(MFW_EL_INTSTYLE, enums::kInteriorStyle, style);
}

extern "C" MFW_API int MFW_CALL MFW_TextAlign(const TextAlignRecord *align) {
    FileRecord *file = ActiveRecordFor(align);
    if (!file || enums::CheckEnum(enums::kHorizontalAlign, align->horizontal) ||
        enums::CheckEnum(enums::kVerticalAlign, align->vertical))
        return 1;
    // The continuous values are reals of the real precision, whatever the VDC type.
    return WriteElement(*file, MFW_EL_TEXTALIGN, [&](auto &ctx) {
        return WriteEnum(ctx, enums::kHorizontalAlign, align->horizontal) ||
               WriteEnum(ctx, enums::kVerticalAlign, align->vertical) ||
               WriteReal(ctx, kRealKind, align->continuous_horizontal) ||
               WriteReal(ctx, kRealKind, align->continuous_vertical);
    });
}

extern "C" MFW_API int MFW_CALL MFW_TextPath(int path) {
    return EnumExport(MFW_EL_TEXTPATH, enums::kTextPath, path);
}

extern "C" MFW_API int MFW_CALL MFW_TextPrec(int precision) {
    return EnumExport(MFW_EL_TEXTPREC, enums::kTextPrecision, precision);
}

extern "C" MFW_API int MFW_CALL MFW_CharHeight(const VdcValue *height) {
    FileRecord *file = ActiveRecordFor(height);
    if (!file) return 1;
    return WriteElement(*file, MFW_EL_CHARHEIGHT, [&](auto &ctx) { return WriteVdc(ctx, *height); });
}

extern "C" MFW_API int MFW_CALL MFW_FillRefPoint(const VdcPoint *point) {
    FileRecord *file = ActiveRecordFor(point);
    if (!file) return 1;
    return WriteElement(*file, MFW_EL_FILLREFPT, [&](auto &ctx) { return WritePoint(ctx, *point); });
}

extern "C" MFW_API int MFW_CALL MFW_AsfList(const AsfListRecord *list) {
    FileRecord *file = ActiveRecordFor(list);
    if (!file || CheckList(list->count, list->types) || CheckList(list->count, list->values)) return 1;
    // Group types are expanded while writing, so the list needs no working
    // copy and may have any length.
    for (int32_t i = 0; i < list->count; ++i) {
        int32_t type = list->types[i];
        if (type < 0 || type >= kAsfTypes || enums::CheckEnum(enums::kAsfValue, list->values[i]))
            return Fail(MFW_ERR_RANGE);
    }
    return WriteElement(*file, MFW_EL_ASF, [&](auto &ctx) {
        for (int32_t i = 0; i < list->count; ++i) {
            AsfRange range = AsfExpansion(*file, list->types[i]);
            for (int32_t type = range.first; type <= range.last; ++type)
                if (WriteAsfType(ctx, type) || WriteEnum(ctx, enums::kAsfValue, list->values[i])) return 1;
        }
        return 0;
    });
}

extern "C" MFW_API int MFW_CALL MFW_TransparentCellColor(const TransparentCellColorRecord *colour) {
    FileRecord *file = ActiveRecordFor(colour);
    if (!file || enums::CheckEnum(enums::kOffOn, colour->indicator)) return 1;
    int32_t is_direct = colour->colour.is_direct != 0;
    return WriteElement(*file, MFW_EL_TRANSPCELLCOLR, [&](auto &ctx) {
        return WriteEnum(ctx, enums::kOffOn, colour->indicator) || WriteColourValue(ctx, colour->colour, is_direct);
    });
}

extern "C" MFW_API int MFW_CALL MFW_NoOp(int byte_count) {
    FileRecord *file = ActiveRecord();
    if (!file) return 1;
    // The clear-text encoding has no no-op element.
    if (file->encoding != kBinary) return 0;
    if (CheckCount(byte_count)) return 1;
    return WriteElement(*file, MFW_EL_NOOP, [&](auto &ctx) { return WriteZeros(ctx, byte_count); });
}
