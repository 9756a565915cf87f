// Descriptor, precision and control elements, and the metafile defaults
// replacement.
#include <cmath>

#include "elements/element_common.h"

using namespace mfw;

namespace {

// PrecisionCode of a width in bits, or -1 for a width the precision
// elements do not select.
int32_t PrecisionCodeOfBits(int32_t bits) { return params::BytesOfBits(bits) - 1; }

// PrecisionCode of a clear-text colour precision, given as the largest
// value: 2^n-1 for n bits (4294967295 arrives as -1), or -1 for any other.
int32_t PrecisionCodeOfLargest(int32_t largest) {
    switch (static_cast<uint32_t>(largest)) {
        case 0xFFu: return 0;
        case 0xFFFFu: return 1;
        case 0xFFFFFFu: return 2;
        case 0xFFFFFFFFu: return 3;
        default: return -1;
    }
}

// Truncation toward zero that saturates instead of overflowing: the caller's
// double may be anything, NaN included.
int32_t TruncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return INT32_MAX;
    if (value <= -2147483649.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}


// Writes one element and reports whether its parameters were all written, so
// that the caller can update the metafile's record after EndElement whatever
// EndElement returned, but not after an earlier failure.
template <class Params>
int WriteTracked(FileRecord &file, int32_t element, bool &parameters_written, Params &&params) {
    parameters_written = false;
    return WriteElement(file, element, [&](auto &ctx) {
        const int result = params(ctx);
        parameters_written |= !result & WritesTo(ctx, file);
        return result;
    });
}

// Shared by MFW_IntPrec and MFW_IndexPrec: binary writes the width in bits
// only, clear text the smallest and largest value.
int WriteIntPrecision(FileRecord &file, int32_t element, int32_t first, int32_t second, int32_t *field) {
    bool written = false;
    int result = WriteTracked(file, element, written, [&](auto &ctx) {
        if (WriteInt(ctx, kIntegerKind, first)) return 1;
        if (file.encoding == kClearText) return WriteInt(ctx, kIntegerKind, second);
        return 0;
    });
    int32_t code = PrecisionCodeOfBits(first);
    if (written && field && code >= 0) *field = code;
    return result;
}

// The clear-text form of a metafile element list of several names: one
// double-quoted run, the quotes attached to the first and last name.
template <class Ctx>
int WriteElementNameRun(Ctx &ctx, const int *elements, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const ElementRow &row = ElementTable[elements[i]];
        char token[2 + 32];
        int32_t n = 0;
        if (i == 0) token[n++] = '"';
        std::memcpy(token + n, row.keyword, static_cast<size_t>(row.keyword_length));
        n += row.keyword_length;
        if (i == count - 1) token[n++] = '"';
        if (text::WriteKeyword(ctx, token, n)) return 1;
    }
    return 0;
}

}  // namespace

extern "C" MFW_API int MFW_CALL MFW_String(int element, CgmString *string) {
    FileRecord *file = ActiveRecordForElement(element, string);
    if (!file || CheckString(*string)) return 1;
    return WriteElement(*file, element, [&](auto &ctx) { return WriteString(ctx, *string); });
}

extern "C" MFW_API int MFW_CALL MFW_StringList(int element, StringListRecord *list) {
    FileRecord *file = ActiveRecordForElement(element, list);
    if (!file || CheckList(list->count, list->strings)) return 1;
    for (int32_t i = 0; i < list->count; ++i)
        if (CheckString(list->strings[i])) return 1;
    return WriteElement(*file, element, [&](auto &ctx) {
        for (int32_t i = 0; i < list->count; ++i)
            if (WriteString(ctx, list->strings[i])) return 1;
        return 0;
    });
}

extern "C" MFW_API int MFW_CALL MFW_Integer(int element, int value) {
    FileRecord *file = ActiveRecordForElement(element);
    if (!file) return 1;
    int32_t kind = kIndexKind;
    if (element == MFW_EL_MFVERSION || element == MFW_EL_COLRPREC || element == MFW_EL_COLRINDEXPREC)
        kind = kIntegerKind;
    else if (element == MFW_EL_MAXCOLRINDEX)
        kind = kColourIndexKind;
    bool written = false;
    int result = WriteTracked(*file, element, written, [&](auto &ctx) { return WriteInt(ctx, kind, value); });
    // Binary gives the colour precisions in bits, clear text as the largest
    // value.
    int32_t code = file->encoding == kBinary ? PrecisionCodeOfBits(value) : PrecisionCodeOfLargest(value);
    if (written && code >= 0) {
        if (element == MFW_EL_COLRPREC) file->colour_precision = code;
        if (element == MFW_EL_COLRINDEXPREC) file->colour_index_precision = code;
    }
    return result;
}

extern "C" MFW_API int MFW_CALL MFW_IntPrec(int element, int first, int second) {
    FileRecord *file = ActiveRecordForElement(element);
    if (!file) return 1;
    int32_t *field = nullptr;
    if (element == MFW_EL_INTEGERPREC) field = &file->integer_precision;
    if (element == MFW_EL_VDCINTEGERPREC) field = &file->vdc_integer_precision;
    if (element == MFW_EL_NAMEPREC) field = &file->name_precision;
    return WriteIntPrecision(*file, element, first, second, field);
}

extern "C" MFW_API int MFW_CALL MFW_IndexPrec(int first, int second) {
    FileRecord *file = ActiveRecord();
    if (!file) return 1;
    return WriteIntPrecision(*file, MFW_EL_INDEXPREC, first, second, &file->index_precision);
}

extern "C" MFW_API int MFW_CALL MFW_RealPrecision(int element, double a, double b, int c) {
    FileRecord *file = ActiveRecordForElement(element);
    if (!file) return 1;
    bool binary = file->encoding == kBinary;
    int32_t form = TruncateToInt32(a);
    int32_t width = TruncateToInt32(b);
    bool written = false;
    int result = WriteTracked(*file, element, written, [&](auto &ctx) {
        if (binary) {
            if (WriteInt(ctx, kEnumKind, form) || WriteInt(ctx, kIntegerKind, width)) return 1;
        } else {
            if (WriteReal(ctx, kRealKind, a) || WriteReal(ctx, kRealKind, b)) return 1;
        }
        return WriteInt(ctx, kIntegerKind, c);
    });
    if (!written) return result;
    if (binary) {
        int32_t code = params::RealCodeOfTriple(form, width, c);
        if (code >= 0 && element == MFW_EL_REALPREC) file->real_precision = code;
        if (code >= 0 && element == MFW_EL_VDCREALPREC) file->vdc_real_precision = code;
    } else {
        if (element == MFW_EL_REALPREC) file->real_digits = c;
        if (element == MFW_EL_VDCREALPREC) file->vdc_real_digits = c;
    }
    return result;
}

extern "C" MFW_API int MFW_CALL MFW_VdcType(int type) {
    FileRecord *file = ActiveRecord();
    if (!file || enums::CheckEnum(enums::kVdcType, type)) return 1;
    bool written = false;
    int result =
        WriteTracked(*file, MFW_EL_VDCTYPE, written, [&](auto &ctx) { return WriteEnum(ctx, enums::kVdcType, type); });
    if (written) file->vdc_type = type;
    return result;
}

extern "C" MFW_API int MFW_CALL MFW_Mode(int element, int value) {
    FileRecord *file = ActiveRecordForElement(element);
    if (!file) return 1;
    const EnumList &keywords = element == MFW_EL_COLRMODE ? enums::kColourMode : enums::kWidthMode;
    if (enums::CheckEnum(keywords, value)) return 1;
    bool written = false;
    int result = WriteTracked(*file, element, written, [&](auto &ctx) { return WriteEnum(ctx, keywords, value); });
    if (!written) return result;
    switch (element) {
        case MFW_EL_COLRMODE: file->colour_selection_mode = value; break;
        case MFW_EL_LINEWIDTHMODE: file->line_width_mode = value; break;
        case MFW_EL_MARKERSIZEMODE: file->marker_size_mode = value; break;
        case MFW_EL_EDGEWIDTHMODE: file->edge_width_mode = value; break;
        case MFW_EL_DEVVPMODE: file->device_viewport_mode = value; break;
        default: break;
    }
    return result;
}

extern "C" MFW_API int MFW_CALL MFW_ScaleMode(int mode, double factor) {
    FileRecord *file = ActiveRecord();
    if (!file || enums::CheckEnum(enums::kScaleMode, mode)) return 1;
    // The binary factor is always floating point, as wide as the current
    // real precision.
    bool wide = file->real_precision == kFixed64 || file->real_precision == kFloat64;
    int32_t kind = file->encoding == kBinary ? (wide ? kFloat64 : kFloat32) : kRealKind;
    return WriteElement(*file, MFW_EL_SCALEMODE, [&](auto &ctx) {
        if (WriteEnum(ctx, enums::kScaleMode, mode)) return 1;
        return WriteReal(ctx, kind, factor);
    });
}

extern "C" MFW_API int MFW_CALL MFW_CharCodeAnnounce(int code) {
    FileRecord *file = ActiveRecord();
    if (!file || enums::CheckEnum(enums::kCharCoding, code)) return 1;
    return WriteElement(*file, MFW_EL_CHARCODING, [&](auto &ctx) { return WriteEnum(ctx, enums::kCharCoding, code); });
}

extern "C" MFW_API int MFW_CALL MFW_CharSetList(CharSetListRecord *list) {
    FileRecord *file = ActiveRecordFor(list);
    if (!file || CheckList(list->count, list->types) || CheckList(list->count, list->names)) return 1;
    for (int32_t i = 0; i < list->count; ++i)
        if (enums::CheckEnum(enums::kCharSetType, list->types[i])) return 1;
    for (int32_t i = 0; i < list->count; ++i)
        if (CheckString(list->names[i])) return 1;
    return WriteElement(*file, MFW_EL_CHARSETLIST, [&](auto &ctx) {
        for (int32_t i = 0; i < list->count; ++i) {
            if (WriteEnum(ctx, enums::kCharSetType, list->types[i])) return 1;
            if (WriteString(ctx, list->names[i])) return 1;
        }
        return 0;
    });
}

namespace {
// A clear-text incremental form is a notation of its element (ISO/IEC
// 8632-4): a binary list names that element's class and id, since the pair
// 4, 0 of the table names no binary element.
int32_t AbsoluteForm(int32_t entry) {
    switch (entry) {
        case MFW_EL_INCRLINE: return MFW_EL_LINE;
        case MFW_EL_INCRDISJTLINE: return MFW_EL_DISJTLINE;
        case MFW_EL_INCRMARKER: return MFW_EL_MARKER;
        case MFW_EL_INCRPOLYGON: return MFW_EL_POLYGON;
        case MFW_EL_INCRPOLYGONSET: return MFW_EL_POLYGONSET;
        case MFW_EL_INCRSYMBOL: return MFW_EL_SYMBOL;
        default: return entry;
    }
}
}  // namespace

extern "C" MFW_API int MFW_CALL MFW_MFElementList(ElementListRecord *list) {
    FileRecord *file = ActiveRecordFor(list);
    if (!file || CheckList(list->count, list->elements)) return 1;
    bool binary = file->encoding == kBinary;
    // The last row, OBSAPSATTR, is no entry of the list.
    int64_t m = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        int32_t entry = list->elements[i];
        if (entry < 0 || entry > kElementCount - 2) return Fail(MFW_ERR_RANGE);
        // ENDMFDEFAULTS has no binary form of its own.
        if (!binary || entry != MFW_EL_ENDMFDEFAULTS) ++m;
    }
    if (m < 1) return Fail(MFW_ERR_COUNT);
    return WriteElement(*file, MFW_EL_MFELEMLIST, [&](auto &ctx) {
        if (!binary) {
            if (list->count > 1) return WriteElementNameRun(ctx, list->elements, list->count);
            const ElementRow &row = ElementTable[list->elements[0]];
            CgmString name{row.keyword_length, row.keyword};
            return WriteString(ctx, name);
        }
        if (WriteInt(ctx, kIntegerKind, static_cast<int32_t>(m))) return 1;
        for (int32_t i = 0; i < list->count; ++i) {
            if (list->elements[i] == MFW_EL_ENDMFDEFAULTS) continue;
            const ElementRow &row = ElementTable[AbsoluteForm(list->elements[i])];
            if (WriteInt(ctx, kIndexKind, row.element_class) || WriteInt(ctx, kIndexKind, row.id)) return 1;
        }
        return 0;
    });
}

extern "C" MFW_API int MFW_CALL MFW_BeginMFDefaults(void) {
    FileRecord *file = ActiveRecord();
    if (!file) return 1;
    if (file->encoding != kBinary) {
        file->staging = 0;
        return WriteEmptyElement(*file, MFW_EL_BEGMFDEFAULTS);
    }
    // One replacement at a time: bytes still staged (a replacement open, or
    // one whose EndMFDefaults failed and can be retried) are never mixed with
    // a new one. (While a retry is due, ActiveRecord has refused the call.)
    if (file->staging || file->staging_pos != file->staging_start) return Fail(MFW_ERR_STAGING_FULL);
    file->staging = 1;
    return 0;
}

extern "C" MFW_API int MFW_CALL MFW_EndMFDefaults(void) {
    // The one call that may go on where a failure left off: the retry of a
    // replacement element part of which is out already.
    FileRecord *file = ActiveOpenRecord();
    if (!file) return 1;
    if (file->broken) return Fail(MFW_ERR_BROKEN);
    file->staging = 0;
    if (file->encoding != kBinary)
        return WriteEmptyElement(*file, MFW_EL_ENDMFDEFAULTS);
    // The collected elements become the parameter data of one element 28. The
    // staging buffer holds less than one partition, so no partition header
    // can fall among them; they stay staged until they have been written.
    // What a failed attempt put into the output stays there (it reaches the
    // stream at the next good flush), so a retry writes only the rest and
    // the element goes out exactly once.
    size_t staged = static_cast<size_t>(file->staging_pos - file->staging_start);
    // The staging buffer holds less than one partition, so the element has
    // one header.
    ElementContext ctx = MakeContext(*file, MFW_EL_BEGMFDEFAULTS, static_cast<int64_t>(staged));
    uint8_t header[kHeaderStore];
    const size_t header_length = static_cast<size_t>(BuildHeader(ctx, header));
    static const uint8_t kPad = 0;
    struct Piece {
        const uint8_t *bytes;
        size_t count;
    } pieces[] = {{header, header_length}, {file->staging_start, staged}, {&kPad, staged & 1}};
    size_t skip = file->defaults_written;
    for (const Piece &piece : pieces) {
        if (skip >= piece.count) {  // empty, or out already
            skip -= piece.count;
            continue;
        }
        size_t copied = 0;
        int result = WriteBytesCounted(*file, piece.bytes + skip, piece.count - skip, copied);
        file->defaults_written += static_cast<uint32_t>(copied);
        if (result) return 1;
        skip = 0;
    }
    file->defaults_written = 0;
    file->staging_pos = file->staging_start;
    return 0;
}
