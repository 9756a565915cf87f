// The typed parameter writers. Each dispatches on the metafile's encoding to
// the binary form (binary_writers.cpp) or the clear-text form
// (text_writers.cpp). They return 0, or 1 with the last-error code set.
#pragma once

#include <cstdint>

#include "encoding/framing.h"

namespace mfw {

// ValueKind: width of an integer parameter.
//   0..3  unsigned 1..4 bytes      4..7  signed 1..4 bytes
//   8 colour precision   9 colour index precision   10 index precision
//   11 enumerated (2 bytes)   12 integer precision   13 VDC integer precision
enum ValueKind : int32_t {
    kU8 = 0, kU16 = 1, kU24 = 2, kU32 = 3,
    kS8 = 4, kS16 = 5, kS24 = 6, kS32 = 7,
    kColourKind = 8, kColourIndexKind = 9, kIndexKind = 10, kEnumKind = 11,
    kIntegerKind = 12, kVdcIntegerKind = 13,
};

// RealKind: 0..3 a RealPrecisionCode given directly, 4 the file's real
// precision, 5 the file's VDC real precision (clear text: 5 takes the VDC real
// digits, every other kind the real digits).
enum RealKind : int32_t { kFixed32 = 0, kFixed64 = 1, kFloat32 = 2, kFloat64 = 3, kRealKind = 4, kVdcRealKind = 5 };

// A list of EnumKeywordTable indices, one per enumerated value in order.
struct EnumList {
    const int8_t *keywords;
    int32_t count;
};

// Binary sizes, from the file's current precisions.
int32_t IntSize(const FileRecord &file, int32_t kind);   // 1..4, or 0 with 3008
int32_t RealSize(const FileRecord &file, int32_t kind);  // 4 or 8, or 0 with 3010
inline int32_t VdcSize(const FileRecord &file) {
    return file.vdc_type == 0 ? IntSize(file, kVdcIntegerKind) : RealSize(file, kVdcRealKind);
}
inline int32_t ColourSize(const FileRecord &file, int32_t is_direct) {
    return is_direct ? 3 * IntSize(file, kColourKind) : IntSize(file, kColourIndexKind);
}
inline constexpr int32_t kMaxStringBytes = 32704;  // longest binary string text
inline int64_t StringSize(int64_t n) {
    if (n < 0) n = 0;
    return n < 255 ? 1 + n : 3 + (n < kMaxStringBytes ? n : kMaxStringBytes);
}

namespace binary {
int WriteInt(ElementContext &ctx, int32_t kind, int32_t value);
// A run of integer VDC points, encoded straight into the output buffer while
// the buffer and the partition have room for whole points.
int WriteIntegerPoints(ElementContext &ctx, const VdcPoint *points, int32_t count);
int WriteReal(ElementContext &ctx, int32_t kind, double value);
int WriteString(ElementContext &ctx, CgmString &string);
int WriteCellData(ElementContext &ctx, const uint8_t *data, uint32_t byte_count);
}  // namespace binary

namespace text {
int WriteInt(ElementContext &ctx, int32_t value);
int WriteReal(ElementContext &ctx, int32_t kind, double value);
int WriteEnum(ElementContext &ctx, const EnumList &keywords, int32_t value);
int WriteString(ElementContext &ctx, const CgmString &string);
int WriteCellData(ElementContext &ctx, const uint8_t *data, uint32_t byte_count, int32_t value_bytes,
                  int32_t values_per_row, int32_t row_alignment_code);
// A token written unquoted, as enumeration keywords are.
int WriteKeyword(ElementContext &ctx, const char *keyword, int32_t length);
}  // namespace text

inline int WriteInt(ElementContext &ctx, int32_t kind, int32_t value) {
    switch (ctx.file->encoding) {
        case kBinary: return binary::WriteInt(ctx, kind, value);
        case kClearText: return text::WriteInt(ctx, value);
        default: return 0;
    }
}

inline int WriteReal(ElementContext &ctx, int32_t kind, double value) {
    switch (ctx.file->encoding) {
        case kBinary: return binary::WriteReal(ctx, kind, value);
        case kClearText: return text::WriteReal(ctx, kind, value);
        default: return 0;
    }
}

inline int WriteVdc(ElementContext &ctx, const VdcValue &value) {
    if (ctx.file->vdc_type == 0) return WriteInt(ctx, kVdcIntegerKind, value.integer);
    return WriteReal(ctx, kVdcRealKind, value.real);
}

inline int WritePoint(ElementContext &ctx, const VdcPoint &point) {
    if (WriteVdc(ctx, point.x)) return 1;
    return WriteVdc(ctx, point.y);
}

// `count` points in a row, as WritePoint each.
inline int WritePoints(ElementContext &ctx, const VdcPoint *points, int32_t count) {
    const FileRecord &file = *ctx.file;
    if (file.vdc_type == 0) {
        if (file.encoding == kBinary) return binary::WriteIntegerPoints(ctx, points, count);
        // Integer tokens cannot fail: a clear-text probe has nothing to check.
        if (file.encoding == kClearText && file.discard) return 0;
    }
    for (int32_t i = 0; i < count; ++i)
        if (WritePoint(ctx, points[i])) return 1;
    return 0;
}

inline int WriteColour(ElementContext &ctx, int32_t is_direct, int32_t index, int32_t r, int32_t g, int32_t b) {
    if (!is_direct) return WriteInt(ctx, kColourIndexKind, index);
    if (WriteInt(ctx, kColourKind, r)) return 1;
    if (WriteInt(ctx, kColourKind, g)) return 1;
    return WriteInt(ctx, kColourKind, b);
}

inline int WriteEnum(ElementContext &ctx, const EnumList &keywords, int32_t value) {
    switch (ctx.file->encoding) {
        case kBinary: return binary::WriteInt(ctx, kEnumKind, value);
        case kClearText: return text::WriteEnum(ctx, keywords, value);
        default: return 0;
    }
}

inline int WriteString(ElementContext &ctx, CgmString &string) {
    switch (ctx.file->encoding) {
        case kBinary: return binary::WriteString(ctx, string);
        case kClearText: return text::WriteString(ctx, string);
        default: return 0;
    }
}

inline int WriteCellData(ElementContext &ctx, const uint8_t *data, uint32_t byte_count, int32_t value_bytes,
                         int32_t values_per_row, int32_t row_alignment_code) {
    switch (ctx.file->encoding) {
        case kBinary: return binary::WriteCellData(ctx, data, byte_count);
        case kClearText:
            return text::WriteCellData(ctx, data, byte_count, value_bytes, values_per_row, row_alignment_code);
        default: return 0;
    }
}

}  // namespace mfw
