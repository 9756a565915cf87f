// The typed parameter writers. Each dispatches on the metafile's encoding to
// the binary form (binary_writers.cpp) or the clear-text form
// (text_writers.cpp). They return 0, or 1 with the last-error code set.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include "frame/compiler.h"
#if MFW_HAVE_SSE2
#include <emmintrin.h>
#endif

#include "encoding/element_context.h"
#include "encoding/framing.h"
#include "encoding/params.h"
#include "encoding/text_tokens.h"

namespace mfw {

// ValueKind: width of an integer parameter.
//   0..3  unsigned 1..4 bytes      4..7  signed 1..4 bytes
//   8 colour precision   9 colour index precision   10 index precision
//   11 enumerated (2 bytes)   12 integer precision   13 VDC integer precision
//   14 name precision
enum ValueKind : int32_t {
    kU8 = 0, kU16 = 1, kU24 = 2, kU32 = 3,
    kS8 = 4, kS16 = 5, kS24 = 6, kS32 = 7,
    kColourKind = 8, kColourIndexKind = 9, kIndexKind = 10, kEnumKind = 11,
    kIntegerKind = 12, kVdcIntegerKind = 13, kNameKind = 14,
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

// The sizes, storage and refusals of each kind of parameter come from the
// table of the kinds shared with the reader (params.h); here they are read
// off a metafile's record.

// Binary width of an integer of `kind`, 0 for no valid width. Inline, so
// that a kind known where it is written costs one load.
inline int32_t IntWidth(const FileRecord &file, int32_t kind) {
    switch (kind) {
        case kU8: case kS8: return 1;
        case kU16: case kS16: case kEnumKind: return 2;
        case kU24: case kS24: return 3;
        case kU32: case kS32: return 4;
        case kColourKind: return params::BytesOfCode(file.colour_precision);
        case kColourIndexKind: return params::BytesOfCode(file.colour_index_precision);
        case kIndexKind: return params::BytesOfCode(file.index_precision);
        case kIntegerKind: return params::BytesOfCode(file.integer_precision);
        case kVdcIntegerKind: return params::BytesOfCode(file.vdc_integer_precision);
        case kNameKind: return params::BytesOfCode(file.name_precision);
        default: return 0;
    }
}

// The RealPrecisionCode a RealKind stands for; outside 0..3 when invalid.
inline int32_t RealCode(const FileRecord &file, int32_t kind) {
    if (kind >= kFixed32 && kind <= kFloat64) return kind;
    if (kind == kRealKind) return file.real_precision;
    if (kind == kVdcRealKind) return file.vdc_real_precision;
    return -1;
}

// Binary sizes, from the file's current precisions.
inline int32_t IntSize(const FileRecord &file, int32_t kind) {  // 1..4, or 0 with 3008
    int32_t n = IntWidth(file, kind);
    if (n == 0) Fail(MFW_ERR_VALUE_KIND);
    return n;
}
inline int32_t RealSize(const FileRecord &file, int32_t kind) {  // 4 or 8, or 0 with 3010
    const int32_t n = params::RealBytes(RealCode(file, kind));
    if (n == 0) Fail(MFW_ERR_REAL_FORM);
    return n;
}
using params::RealFits;
// 3012 for a real of `kind` that its binary form cannot hold.
inline int CheckReal(const FileRecord &file, int32_t kind, double value) {
    return RealFits(RealCode(file, kind), value) ? 0 : Fail(MFW_ERR_FORMAT_REAL);
}
// Whether the metafile's VDCs are reals of a fixed-point form, whose values
// are checked before an element is written.
inline bool FixedRealVdcs(const FileRecord &file) {
    return file.vdc_type != 0 && (file.vdc_real_precision == kFixed32 || file.vdc_real_precision == kFixed64);
}
// 3012 unless every coordinate of the points fits the metafile's VDCs.
inline int CheckPoints(const FileRecord &file, const VdcPoint *points, int64_t count) {
    if (!FixedRealVdcs(file)) return 0;
    for (int64_t i = 0; i < count; ++i)
        if (CheckReal(file, kVdcRealKind, points[i].x.real) || CheckReal(file, kVdcRealKind, points[i].y.real))
            return 1;
    return 0;
}
inline int CheckVdc(const FileRecord &file, const VdcValue &value) {
    return FixedRealVdcs(file) ? CheckReal(file, kVdcRealKind, value.real) : 0;
}

// 0 (with 3008 or 3010) for a precision code no element sets. The width
// of the kind a VDC is of is read alone (params::VdcBytes, one kind at a
// time): an element of points asks it of each value.
inline int32_t VdcSize(const FileRecord &file) {
    const bool integer = params::VdcIsInteger(file.vdc_type);
    const int32_t n = integer ? IntWidth(file, kVdcIntegerKind) : params::RealBytes(file.vdc_real_precision);
    if (MFW_UNLIKELY(n == 0)) Fail(integer ? MFW_ERR_VALUE_KIND : MFW_ERR_REAL_FORM);
    return n;
}
// The width of the kind a colour is of is read alone: an element of
// colours asks it of each.
inline int32_t ColourSize(const FileRecord &file, int32_t is_direct) {
    const int32_t n = is_direct ? params::DirectColourBytes(3, IntWidth(file, kColourKind))
                                : IntWidth(file, kColourIndexKind);
    if (MFW_UNLIKELY(n == 0)) Fail(MFW_ERR_VALUE_KIND);
    return n;
}
using params::kMaxStringBytes;

// 3016 for a string whose text cannot be read, in either encoding.
inline int CheckString(const CgmString &string) {
    return params::StringRefused(string.text, string.length) ? Fail(MFW_ERR_COUNT) : 0;
}
// The octets of text a binary string keeps (params::StringTextBytes): the
// long form's continuation flag is never used, the rest of a longer text is
// dropped, and the caller sees the length written once `keep` (the element
// is really being written: a probe changes no caller record).
MFW_INLINE int32_t CutString(CgmString &string, bool keep) {
    const int32_t n = static_cast<int32_t>(params::StringTextBytes(string.length));
    if (keep && n != string.length) string.length = n;
    return n;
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
// The refusals of the clear-text writers that the value alone decides,
// shared with the screening run (see Screen).
// The clear text has no token for an infinity or a NaN (3012).
inline int CheckReal(double value) { return std::isfinite(value) ? 0 : Fail(MFW_ERR_FORMAT_REAL); }
// The clear-text refusals of cell data, one rule for the cell exports, the
// screening run and the writer: cell data (any but none) that make no rows,
// since no values fill a row (3018), a value size other than 1 to 4 bytes or
// one bit (3018), a byte count that is not a whole number of values (3009),
// no data (3016).
inline int CheckCellData(const uint8_t *data, uint32_t byte_count, int32_t value_bytes, int32_t values_per_row) {
    if (byte_count == 0) return 0;
    if (values_per_row <= 0) return Fail(MFW_ERR_CELL_PRECISION);
    const bool bits = value_bytes == -1;
    if (!bits && (value_bytes < 1 || value_bytes > 4)) return Fail(MFW_ERR_CELL_PRECISION);
    const uint32_t step = bits ? 1 : static_cast<uint32_t>(value_bytes);
    if (byte_count % step != 0) return Fail(MFW_ERR_LAYOUT);
    return data ? 0 : Fail(MFW_ERR_COUNT);
}
// The length of the copy a string token needs: its text with the chosen
// delimiter doubled when it holds both kinds of quote, else 0 (no copy).
int64_t QuotedCopyLength(const char *text, int32_t length);
// The EnumKeywordTable index of an enumerated value, -1 for none.
inline int32_t EnumKeyword(const EnumList &keywords, int32_t value) {
    if (!keywords.keywords || value < 0 || value >= keywords.count) return -1;
    const int32_t k = keywords.keywords[value];
    return k >= 0 && k < kEnumKeywordCount ? k : -1;
}

// Integers are formed inline, in the element's own code (see TokenRun).
inline int WriteInt(ElementContext &ctx, int32_t value) {
    TokenRun run(ctx);
    return run.Put(value);
}
// The two integers of a point, as one run.
inline int WritePair(ElementContext &ctx, int32_t x, int32_t y) {
    TokenRun run(ctx);
    return run.PutGroup<2>({x, y});
}
// A direct colour's three integers, as one run.
inline int WriteRgb(ElementContext &ctx, int32_t red, int32_t green, int32_t blue) {
    TokenRun run(ctx);
    return run.PutGroup<3>({red, green, blue});
}
int WriteIntegerPoints(ElementContext &ctx, const VdcPoint *points, int32_t count);
int WriteReal(ElementContext &ctx, int32_t kind, double value);
int WriteEnum(ElementContext &ctx, const EnumList &keywords, int32_t value);
int WriteString(ElementContext &ctx, const CgmString &string);
int WriteCellData(ElementContext &ctx, const uint8_t *data, uint32_t byte_count, int32_t value_bytes,
                  int32_t values_per_row, int32_t row_alignment_code);
// A token written unquoted, as enumeration keywords are.
int WriteKeyword(ElementContext &ctx, const char *keyword, int32_t length);
}  // namespace text

// A metafile's encoding is one of the two: it is checked when the file is
// created, so every writer picks one form or the other.
inline int WriteInt(ElementContext &ctx, int32_t kind, int32_t value) {
    if (ctx.file->encoding == kBinary) return binary::WriteInt(ctx, kind, value);
    return text::WriteInt(ctx, value);
}

inline int WriteReal(ElementContext &ctx, int32_t kind, double value) {
    if (ctx.file->encoding == kBinary) return binary::WriteReal(ctx, kind, value);
    return text::WriteReal(ctx, kind, value);
}

template <class Ctx>
MFW_INLINE int WriteVdc(Ctx &ctx, const VdcValue &value) {
    if (ctx.file->vdc_type == 0) return WriteInt(ctx, kVdcIntegerKind, value.integer);
    return WriteReal(ctx, kVdcRealKind, value.real);
}

template <class Ctx>
MFW_INLINE int WritePoint(Ctx &ctx, const VdcPoint &point) {
    if (WriteVdc(ctx, point.x)) return 1;
    return WriteVdc(ctx, point.y);
}

// Clear text writes an integer point as one run.
inline int WritePoint(ElementContext &ctx, const VdcPoint &point) {
    const FileRecord &file = *ctx.file;
    if (file.encoding == kBinary || file.vdc_type != 0) return WritePoint<ElementContext>(ctx, point);
    return text::WritePair(ctx, point.x.integer, point.y.integer);
}

// `count` points in a row, as WritePoint each.
inline int WritePoints(ElementContext &ctx, const VdcPoint *points, int32_t count) {
    const FileRecord &file = *ctx.file;
    if (file.vdc_type == 0) {
        if (file.encoding == kBinary) return binary::WriteIntegerPoints(ctx, points, count);
        return text::WriteIntegerPoints(ctx, points, count);
    }
    for (int32_t i = 0; i < count; ++i)
        if (WritePoint(ctx, points[i])) return 1;
    return 0;
}

template <class Ctx>
MFW_INLINE int WriteColour(Ctx &ctx, int32_t is_direct, int32_t index, int32_t r, int32_t g, int32_t b) {
    if (!is_direct) return WriteInt(ctx, kColourIndexKind, index);
    if (WriteInt(ctx, kColourKind, r)) return 1;
    if (WriteInt(ctx, kColourKind, g)) return 1;
    return WriteInt(ctx, kColourKind, b);
}

inline int WriteColour(ElementContext &ctx, int32_t is_direct, int32_t index, int32_t r, int32_t g, int32_t b) {
    if (ctx.file->encoding == kBinary || !is_direct) return WriteColour<ElementContext>(ctx, is_direct, index, r, g, b);
    return text::WriteRgb(ctx, r, g, b);
}

inline int WriteEnum(ElementContext &ctx, const EnumList &keywords, int32_t value) {
    if (ctx.file->encoding == kBinary) return binary::WriteInt(ctx, kEnumKind, value);
    return text::WriteEnum(ctx, keywords, value);
}

inline int WriteString(ElementContext &ctx, CgmString &string) {
    if (ctx.file->encoding == kBinary) return binary::WriteString(ctx, string);
    return text::WriteString(ctx, string);
}

inline int WriteCellData(ElementContext &ctx, const uint8_t *data, uint32_t byte_count, int32_t value_bytes,
                         int32_t values_per_row, int32_t row_alignment_code) {
    if (ctx.file->encoding == kBinary) return binary::WriteCellData(ctx, data, byte_count);
    return text::WriteCellData(ctx, data, byte_count, value_bytes, values_per_row, row_alignment_code);
}

// ---------------------------------------------------------------------------
// Measuring. An element states its parameters once, as one generic function
// of its context (`[&](auto &ctx) { ... }`) written with the writers above.
// Run with a Measure instead of an ElementContext, the same function adds up
// the binary length the writers will produce: each overload below adds the
// size its writer takes, from the same precisions, and writes nothing. Runs
// of points and data are sized in one step, so measuring costs no more than
// a length worked out by hand. Only binary metafiles are measured.
//
// The measuring run is also where everything a binary writer could refuse
// from the values is refused, before the element's first byte: a real that
// its fixed-point form cannot hold (3012; the runs of points are read only
// when the VDCs are reals of a fixed-point form), a string without its text
// (3016), and a width or form no precision code gives (3008, 3010: only a
// record set by hand has such a code). So the direct run has nothing to
// check. The overloads add their refusals without a branch of their own:
// they are inlined into every export.
struct Measure {
    const FileRecord *file;
    int64_t bytes;
    // Set by a parameter that only the general path writes (a structured
    // data record stages its members): the element takes no Direct run.
    int32_t general = 0;
};

MFW_INLINE int WriteInt(Measure &m, int32_t kind, int32_t) {
    const int32_t n = IntSize(*m.file, kind);
    m.bytes += n;
    return n == 0;
}
MFW_INLINE int WriteReal(Measure &m, int32_t kind, double value) {
    const int refused = CheckReal(*m.file, kind, value);
    const int32_t n = RealSize(*m.file, kind);
    m.bytes += n;
    return refused | (n == 0);
}
MFW_INLINE int WriteVdc(Measure &m, const VdcValue &value) {
    const int refused = CheckVdc(*m.file, value);
    const int32_t n = VdcSize(*m.file);
    m.bytes += n;
    return refused | (n == 0);
}
MFW_INLINE int WritePoint(Measure &m, const VdcPoint &point) {
    const int refused = CheckPoints(*m.file, &point, 1);
    const int32_t n = VdcSize(*m.file);
    m.bytes += 2 * int64_t{n};
    return refused | (n == 0);
}
MFW_INLINE int WritePoints(Measure &m, const VdcPoint *points, int32_t count) {
    const int refused = CheckPoints(*m.file, points, count);
    const int32_t n = VdcSize(*m.file);
    m.bytes += int64_t{2} * n * count;
    return refused | (n == 0);
}
MFW_INLINE int WriteColour(Measure &m, int32_t is_direct, int32_t, int32_t, int32_t, int32_t) {
    const int32_t n = ColourSize(*m.file, is_direct);
    m.bytes += n;
    return n == 0;
}
MFW_INLINE int WriteEnum(Measure &m, const EnumList &, int32_t) {
    m.bytes += 2;
    return 0;
}
MFW_INLINE int WriteString(Measure &m, const CgmString &string) {
    m.bytes += params::StringBytes(string.length);
    return CheckString(string);
}
MFW_INLINE int WriteCellData(Measure &m, const uint8_t *, uint32_t byte_count, int32_t, int32_t, int32_t) {
    m.bytes += byte_count;
    return 0;
}
// Whether a run of an element's description writes to `file` itself: not a
// measuring run, and not a probe run on a copy of the record (see
// WriteElement). State that follows from an element is updated only then.
inline bool WritesTo(const ElementContext &ctx, const FileRecord &file) { return ctx.output == &file; }
inline bool WritesTo(const Measure &, const FileRecord &) { return false; }

namespace binary {
MFW_INLINE int WriteInt(Measure &m, int32_t kind, int32_t value) { return mfw::WriteInt(m, kind, value); }
MFW_INLINE int WriteCellData(Measure &m, const uint8_t *, uint32_t byte_count) {
    m.bytes += byte_count;
    return 0;
}
}  // namespace binary
namespace text {
// Clear text is never measured; the overload lets an element's one
// description name a clear-text token.
MFW_INLINE int WriteKeyword(Measure &, const char *, int32_t) { return 0; }
}  // namespace text

// `count` integer points of `n` (1..4) bytes per coordinate stored from
// `out`, which has room for them and the 8 bytes an unaligned store may
// reach beyond; returns the end. 16-bit coordinates, the default, go four
// bytes to a point in one store.
inline uint8_t *StoreIntegerPoints(uint8_t *out, const VdcPoint *points, int64_t count, int32_t n) {
    if (n == 2) {
        int64_t i = 0;
#if MFW_HAVE_SSE2 && MFW_BYTE_ORDER == 1
        // Four points to a 16-byte store: the low 16 bits of each coordinate
        // (the integer member starts each 8-byte VdcValue), byte-swapped.
        for (; i + 4 <= count; i += 4) {
            const __m128i *from = reinterpret_cast<const __m128i *>(points + i);
            const __m128i p0 = _mm_shuffle_epi32(_mm_loadu_si128(from), _MM_SHUFFLE(3, 1, 2, 0));
            const __m128i p1 = _mm_shuffle_epi32(_mm_loadu_si128(from + 1), _MM_SHUFFLE(3, 1, 2, 0));
            const __m128i p2 = _mm_shuffle_epi32(_mm_loadu_si128(from + 2), _MM_SHUFFLE(3, 1, 2, 0));
            const __m128i p3 = _mm_shuffle_epi32(_mm_loadu_si128(from + 3), _MM_SHUFFLE(3, 1, 2, 0));
            // Sign-extended low halves, so that the saturating pack keeps them.
            const __m128i a = _mm_srai_epi32(_mm_slli_epi32(_mm_unpacklo_epi64(p0, p1), 16), 16);
            const __m128i b = _mm_srai_epi32(_mm_slli_epi32(_mm_unpacklo_epi64(p2, p3), 16), 16);
            const __m128i words = _mm_packs_epi32(a, b);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                             _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8)));
            out += 16;
        }
#endif
        for (; i < count; ++i) {
            const uint32_t x = static_cast<uint32_t>(points[i].x.integer) & 0xFFFF;
            const uint32_t y = static_cast<uint32_t>(points[i].y.integer) & 0xFFFF;
            StoreBigEndian64(out, uint64_t{x << 16 | y} << 32);
            out += 4;
        }
        return out;
    }
    const int shift = 64 - 8 * n;
    for (int64_t i = 0; i < count; ++i) {
        StoreBigEndian64(out, uint64_t{static_cast<uint32_t>(points[i].x.integer)} << shift);
        out += n;
        StoreBigEndian64(out, uint64_t{static_cast<uint32_t>(points[i].y.integer)} << shift);
        out += n;
    }
    return out;
}

// ---------------------------------------------------------------------------
// The direct run of a short binary element. When the element is no longer
// than one partition and the buffer holds all of it with the flush margin to
// spare (see WriteElement), the room is checked once: the header and every
// value are stored straight into the buffer, with no accounting per value.
// The buffer then flushes at the same bytes as through WriteBytes, since no
// write of the element would have found it short. A failing writer stops
// where the general run would have, so the same prefix is left.
struct Direct {
    // A read-only copy of the metafile's record, read by the writers for
    // its precisions: a store into the buffer could alias the record
    // itself, and every value would load them again.
    const FileRecord *file;
    uint8_t *out;                // next byte of the element in the main buffer
    const FileRecord *target;    // the metafile written to (WritesTo)
};

// The direct writers cannot fail: the measuring run has refused whatever
// they could not write (see Measure). Each returns 0, for the element's one
// description.
MFW_INLINE int WriteInt(Direct &d, int32_t kind, int32_t value) {
    const int32_t n = IntWidth(*d.file, kind);  // 1..4
    StoreBigEndian64(d.out, uint64_t{static_cast<uint32_t>(value)} << (64 - 8 * n));
    d.out += n;
    return 0;
}
MFW_INLINE int WriteReal(Direct &d, int32_t kind, double value) {
    const int32_t code = RealCode(*d.file, kind);  // 0..3
    const int32_t n = params::RealBytes(code);
    StoreBigEndian64(d.out, params::RealBits(code, value) << (64 - 8 * n));
    d.out += n;
    return 0;
}
MFW_INLINE int WritePoint(Direct &d, const VdcPoint &point) {
    WriteVdc(d, point.x);
    return WriteVdc(d, point.y);
}
// Real points of the direct run, out of line: each conversion is a call,
// and inlined they would make every element of points keep its values in
// saved registers. Given the metafile's own record, so that the element's
// read-only copy of it stays in registers.
MFW_NOINLINE uint8_t *StoreRealPoints(const FileRecord &file, uint8_t *out, const VdcPoint *points, int32_t count);
MFW_INLINE int WritePoints(Direct &d, const VdcPoint *points, int32_t count) {
    if (MFW_UNLIKELY(d.file->vdc_type != 0)) {
        d.out = StoreRealPoints(*d.target, d.out, points, count);
        return 0;
    }
    d.out = StoreIntegerPoints(d.out, points, count, IntWidth(*d.file, kVdcIntegerKind));
    return 0;
}
MFW_INLINE int WriteColour(Direct &d, int32_t is_direct, int32_t index, int32_t r, int32_t g, int32_t b) {
    if (!is_direct) return WriteInt(d, kColourIndexKind, index);
    WriteInt(d, kColourKind, r);
    WriteInt(d, kColourKind, g);
    return WriteInt(d, kColourKind, b);
}
MFW_INLINE int WriteEnum(Direct &d, const EnumList &, int32_t value) { return WriteInt(d, kEnumKind, value); }
MFW_INLINE int WriteString(Direct &d, CgmString &string) {
    const int32_t n = CutString(string, true);  // the text is there (see Measure)
    if (params::StringPrefixBytes(n) == 1) {
        *d.out++ = static_cast<uint8_t>(n);
    } else {
        d.out[0] = params::kLongStringMark;
        d.out[1] = static_cast<uint8_t>(n >> 8);
        d.out[2] = static_cast<uint8_t>(n);
        d.out += 3;
    }
    if (n > 0) std::memcpy(d.out, string.text, static_cast<size_t>(n));
    d.out += n;
    return 0;
}
namespace binary {
MFW_INLINE int WriteInt(Direct &d, int32_t kind, int32_t value) { return mfw::WriteInt(d, kind, value); }
// The exports have refused a count without its data.
MFW_INLINE int WriteCellData(Direct &d, const uint8_t *data, uint32_t byte_count) {
    if (byte_count) std::memcpy(d.out, data, byte_count);
    d.out += byte_count;
    return 0;
}
}  // namespace binary
MFW_INLINE int WriteCellData(Direct &d, const uint8_t *data, uint32_t byte_count, int32_t, int32_t, int32_t) {
    return binary::WriteCellData(d, data, byte_count);
}
namespace text {
MFW_INLINE int WriteKeyword(Direct &, const char *, int32_t) { return 0; }
}  // namespace text
inline bool WritesTo(const Direct &d, const FileRecord &file) { return d.target == &file; }

// ---------------------------------------------------------------------------
// Screening a clear-text element, before its first byte. Run with a Screen,
// an element's description refuses what no clear-text writer could write,
// from the values alone: a real that is not finite (3012), a text that
// cannot be read (3016), an enumerated value without a keyword (3013), cell
// data that make no rows (3018, 3009, 3016). It finds the longest string
// whose delimiter has to be doubled, for the one copy the element takes
// before it begins, and whether the element holds a structured data record:
// the record's staged text (its length, its quotes) only a run of the
// writers can tell, so such an element is probed first (see
// WriteTextElement).
struct Screen {
    const FileRecord *file;
    int64_t copy_bytes = 0;  // the longest copy a string of the element needs
    int32_t probe = 0;       // the element holds a structured data record
};

inline int WriteInt(Screen &, int32_t, int32_t) { return 0; }
inline int WriteReal(Screen &, int32_t, double value) { return text::CheckReal(value); }
inline int WritePoints(Screen &s, const VdcPoint *points, int32_t count) {
    if (s.file->vdc_type == 0) return 0;
    for (int32_t i = 0; i < count; ++i)
        if (text::CheckReal(points[i].x.real) || text::CheckReal(points[i].y.real)) return 1;
    return 0;
}
inline int WriteVdc(Screen &s, const VdcValue &value) { return s.file->vdc_type == 0 ? 0 : text::CheckReal(value.real); }
inline int WritePoint(Screen &s, const VdcPoint &point) { return WritePoints(s, &point, 1); }
inline int WriteColour(Screen &, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
inline int WriteEnum(Screen &, const EnumList &keywords, int32_t value) {
    return text::EnumKeyword(keywords, value) < 0 ? Fail(MFW_ERR_RANGE) : 0;
}
inline int WriteString(Screen &s, const CgmString &string) {
    if (CheckString(string)) return 1;
    const int64_t copy = text::QuotedCopyLength(string.text, string.length);
    // The hook takes a 32-bit size.
    if (copy > std::numeric_limits<int32_t>::max()) return Fail(MFW_ERR_NO_MEMORY);
    if (copy > s.copy_bytes) s.copy_bytes = copy;
    return 0;
}
inline int WriteCellData(Screen &, const uint8_t *data, uint32_t byte_count, int32_t value_bytes,
                         int32_t values_per_row, int32_t) {
    return text::CheckCellData(data, byte_count, value_bytes, values_per_row);
}
namespace binary {
inline int WriteInt(Screen &, int32_t, int32_t) { return 0; }
inline int WriteCellData(Screen &, const uint8_t *, uint32_t) { return 0; }
}  // namespace binary
namespace text {
inline int WriteKeyword(Screen &, const char *keyword, int32_t length) {
    return params::StringRefused(keyword, length) ? Fail(MFW_ERR_COUNT) : 0;
}
}  // namespace text
inline bool WritesTo(const Screen &, const FileRecord &) { return false; }

}  // namespace mfw
