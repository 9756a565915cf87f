// The parameters of every element, as data: one row per MFW_EL_ index, in the
// notation of ISO/IEC 8632-1 (the kind of each parameter, repeats, groups),
// and the facts of each parameter kind in the two encodings (its size under
// the precisions in force, the string prefixes and their limits, colours by
// selection mode, viewport coordinates by device viewport mode). The reader
// decodes by it; the writer can state its elements by the same rows.
//
// Notation of a row (one text per encoding; the clear text's is "=" when it is
// the binary's):
//   I integer   IX index   N name   CI colour index   CD direct colour
//   CO colour (index or direct, by COLOUR SELECTION MODE)   R real
//   RF real in floating point of the real precision's width (SCALE MODE)
//   S string   SF fixed string   VDC   P point (2 VDC)   VC viewport
//   coordinate   VP viewport point (2 VC)   SZ:line|marker|edge|interior a
//   size by its width or size mode (a real when scaled, fractional or in
//   millimetres, a VDC when absolute)   E:list enumerated (the lists are
//   kEnumLists below)   SDR structured data record   CLIST cell colour list
//   (of the cell array or pattern table it ends)   BS bit stream (the rest of
//   a tile)   D data not decoded (the rest of the element)   NAMES the
//   clear-text element list   ASF the clear-text ASF type keyword   ELEMENTS
//   the binary metafile defaults replacement (a run of elements)
// A kind may be followed by @x (its integer value is kept as the count x),
// by {x} or {x+y} (exactly that many), or by * (as many as the element holds,
// zero or more). ( ... ) groups kinds for a count or a repeat.
#pragma once

#include <cstdint>

#include "encoding/tables.h"

namespace mfw::params {

enum Kind : uint8_t {
    kEnd = 0,
    kInt, kIndex, kName, kColourIndex, kDirectColour, kColour, kReal, kFloatReal, kString, kFixedString, kVdc,
    kPoint, kVc, kViewportPoint, kSize, kEnum, kSdr, kCells, kBitstream, kData, kNames, kAsfType, kElements,
    kGroupBegin, kGroupEnd,
    kKindCount
};

// Which width or size mode decides a size (SZ:...).
enum SizeMode : uint8_t { kLineWidthMode, kMarkerSizeMode, kEdgeWidthMode, kInteriorStyleMode };

// How often an op (or a group, on its kGroupBegin) occurs.
enum Repeat : uint8_t { kOnce, kCounted, kRest };

inline constexpr int kNoVar = 0xFF;
inline constexpr int kVarCount = 8;

struct Op {
    Kind kind = kEnd;
    uint8_t arg = 0;       // enum list (E), size mode (SZ)
    Repeat repeat = kOnce;
    uint8_t bind = kNoVar;  // the integer read is kept in this count
    uint8_t count_a = kNoVar, count_b = kNoVar;  // kCounted: a, or a + b
    uint8_t jump = 0;       // kGroupBegin: index of its kGroupEnd; kGroupEnd: of its begin
};

inline constexpr int kMaxOps = 20;

struct Program {
    Op ops[kMaxOps] = {};
    uint8_t count = 0;
};

struct ElementParams {
    const char *binary_notation;  // as written in the row
    const char *text_notation;
    Program binary;
    Program text;
};

// The row of an element index 0..188.
const ElementParams &ElementParamsOf(int32_t element);

// Enumerated parameters: the keyword of each value, in the order of the
// values the standard gives (`first` is the value of keyword 0; lists with
// gaps give each value its own row in `values`).
struct EnumList {
    const char *name;  // as the notation names it
    const char *const *keywords;
    int32_t count;
    const int32_t *values;  // null: keyword i has value first + i
    int32_t first;
};

const EnumList &EnumListOf(int list);
int EnumListCount();

// The keyword of `value` in list `list`, or null.
const char *EnumKeyword(int list, int32_t value);
// The value of a keyword (any case), or false.
bool EnumValue(int list, const char *keyword, int32_t length, int32_t &value);
// The list's index by its name, -1 for none.
int EnumListIndex(const char *name);

// ---------------------------------------------------------------------------
// The facts of the parameter kinds, in one place: for each kind, its size
// under the precisions in force, how it is stored and when a value of it is
// refused. The writer (its measuring, direct and general runs) and the
// reader both take them from here. They are spelled over plain values (a
// precision code, a byte count, a mode) so that the writer's record and the
// reader's State both pass theirs in.

// Integers of a precision: a PrecisionCode 0..3 stands for 8, 16, 24, 32
// bits; bytes of a code, 0 for any other code (no width: refused).
constexpr int32_t BytesOfCode(int32_t code) { return code >= 0 && code <= 3 ? code + 1 : 0; }
// Bytes of an integer precision of `bits` (8, 16, 24, 32): 1..4, 0 for any
// other width.
constexpr int32_t BytesOfBits(int32_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32 ? bits / 8 : 0; }

// Reals. A RealPrecisionCode: 0 fixed 16+16, 1 fixed 32+32, 2 IEEE single,
// 3 IEEE double. RealCodeOfTriple is the code of the binary REAL PRECISION
// triple (form 0 floating, 1 fixed; exponent or whole-part bits; fraction
// bits), -1 for one the standard does not define.
constexpr int32_t RealCodeOfTriple(int32_t form, int32_t whole, int32_t fraction) {
    if (form == 0 && whole == 9 && fraction == 23) return 2;
    if (form == 0 && whole == 12 && fraction == 52) return 3;
    if (form == 1 && whole == 16 && fraction == 16) return 0;
    if (form == 1 && whole == 32 && fraction == 32) return 1;
    return -1;
}
// Size: bytes of a real of RealPrecisionCode `code`, 0 for any other code.
constexpr int32_t RealBytes(int32_t code) { return code == 0 || code == 2 ? 4 : code == 1 || code == 3 ? 8 : 0; }
// Refusal: whether a real of `code` holds `value`. The IEEE forms hold every
// double, infinities and NaN included; a fixed-point form only a finite
// value whose whole part, floor(value), fits its signed half: -32768 <= value
// < 32768 for 16 + 16, -2^31 <= value < 2^31 for 32 + 32 (NaN fails both
// comparisons). No branch: it is asked of every real the writer writes.
inline bool RealFits(int32_t code, double value) {
    static constexpr double kLow[4] = {-32768.0, -2147483648.0, 0.0, 0.0};
    static constexpr double kHigh[4] = {32768.0, 2147483648.0, 0.0, 0.0};
    const uint32_t c = static_cast<uint32_t>(code) & 3;  // any other code has no size (RealBytes)
    return (c >= 2) | ((value >= kLow[c]) & (value < kHigh[c]));
}
// Storage: the bits of `value` in form `code` (0..3), in the low 4 or 8
// bytes, most significant first when stored big-endian. Fixed point is the
// whole part floor(x) in two's complement and the fraction x - floor(x)
// scaled by 2^half, never negative; both exact for a value RealFits holds.
// Out of line: every real writer calls it, and inlined it would double the
// code of every export of reals and points.
uint64_t RealBits(int32_t code, double value);
// The value of the bits of a real of `code` (0..3), as RealBits stores it.
double RealOfBits(int32_t code, uint64_t bits);

// VDCs: an integer of the VDC integer precision or a real of the VDC real
// precision, by VDC TYPE (0 integer, 1 real).
constexpr bool VdcIsInteger(int32_t vdc_type) { return vdc_type == 0; }
constexpr int32_t VdcBytes(int32_t vdc_type, int32_t integer_bytes, int32_t real_code) {
    return VdcIsInteger(vdc_type) ? integer_bytes : RealBytes(real_code);
}
// Colours: an index of the colour index precision, or a direct colour of
// `components` values of the colour precision.
constexpr int32_t DirectColourBytes(int32_t components, int32_t colour_bytes) { return components * colour_bytes; }
constexpr int32_t ColourBytes(bool direct, int32_t components, int32_t colour_bytes, int32_t index_bytes) {
    return direct ? DirectColourBytes(components, colour_bytes) : index_bytes;
}
// A viewport coordinate is a real of the real precision while DEVICE
// VIEWPORT SPECIFICATION MODE is 0 (fraction of the drawing surface), else
// an integer of the integer precision.
constexpr bool VcIsReal(int32_t device_viewport_mode) { return device_viewport_mode == 0; }

// Strings (binary): a length below 255 is one octet; 255 announces a 16-bit
// length whose top bit continues the string in another piece of at most
// 32767 octets. The writer writes one piece and cuts a longer text at 32704
// octets (kMaxStringBytes), the length of a continued partition, so that a
// string of any length fits a partition.
inline constexpr int32_t kShortStringMax = 254;
inline constexpr int32_t kLongStringMark = 255;
inline constexpr int32_t kStringPieceMax = 32767;
inline constexpr int32_t kMaxStringBytes = 32704;
// Bytes of the prefix of a string of n octets, in one piece.
constexpr int32_t StringPrefixBytes(int64_t n) { return n <= kShortStringMax ? 1 : 3; }
// The octets of text the writer writes of a string of n (0 or more).
constexpr int64_t StringTextBytes(int64_t n) { return n < kMaxStringBytes ? n : kMaxStringBytes; }
// Bytes of a string parameter of n octets as the writer writes it (a
// negative length counts as none: it is refused).
constexpr int64_t StringBytes(int64_t n) { return n < 0 ? 1 : StringPrefixBytes(n) + StringTextBytes(n); }
// Refusal, in both encodings: a negative length, or no text behind a length.
constexpr bool StringRefused(const char *text, int64_t length) { return length < 0 || (length > 0 && !text); }

// Partitions: a parameter list of up to 32767 octets is one; a longer one is
// cut every 32704 octets and continued. The command header carries a length
// up to 30 in its own word, 31 there for the long form, whose second word
// holds the length (15 bits, top bit: another partition follows); a
// partition header is one such word; an odd last partition is padded to a
// word.
inline constexpr int32_t kShortFormMax = 30;
inline constexpr int32_t kLongFormMark = 31;
inline constexpr int32_t kPartitionMaxBytes = 32767;
inline constexpr int32_t kPartitionCut = 32704;
// The next partition of an element with `rest` parameter octets still to
// come; `first`: the command header's partition.
struct Partition {
    int32_t length;        // parameter octets in this partition
    int32_t more;          // another partition follows
    int32_t header_bytes;  // octets of the header in front of it
};
constexpr Partition NextPartition(int64_t rest, bool first) {
    if (rest > kPartitionMaxBytes) return Partition{kPartitionCut, 1, first ? 4 : 2};
    return Partition{static_cast<int32_t>(rest), 0, first && rest > kShortFormMax ? 4 : 2};
}

// The precisions and modes in force while a metafile is read or written.
// Defaults are those of ISO/IEC 8632-1.
struct State {
    int32_t vdc_type = 0;                 // 0 integer, 1 real
    int32_t integer_bytes = 2, index_bytes = 2, colour_bytes = 1, colour_index_bytes = 1;
    int32_t vdc_integer_bytes = 2, name_bytes = 2;
    int32_t real_code = 0, vdc_real_code = 0;  // RealPrecisionCode
    int32_t real_digits = 4, vdc_real_digits = 4;  // clear text, as the library writes reals
    int32_t colour_mode = 0;              // 0 indexed, 1 direct
    int32_t colour_model = 1;             // 1 RGB, 2 CIELAB, 3 CIELUV, 4 CMYK, 5 RGB-related
    int32_t size_mode[4] = {1, 1, 1, 1};  // line, marker, edge, interior: 0 abs, 1 scaled, 2 fractional, 3 mm
    int32_t device_viewport_mode = 0;     // 0 fraction of drawing surface, 1 mm, 2 physical device coordinates
    int32_t version = 1;
};

// Components of a direct colour by colour model: four for CMYK.
constexpr int32_t DirectComponents(const State &s) { return s.colour_model == 4 ? 4 : 3; }
// Binary bytes of each kind of fixed size; 0 for the kinds of no fixed size.
int32_t KindBytes(const State &s, Kind kind, int32_t arg);
// Whether a size (SZ) of mode `mode` is a VDC (absolute), else a real.
constexpr bool SizeIsVdc(const State &s, int32_t mode) { return s.size_mode[mode] == 0; }
constexpr bool VcIsReal(const State &s) { return VcIsReal(s.device_viewport_mode); }

// Structured data record member data types (ISO/IEC 8632-1): the kind each
// data element is read as.
enum SdrKind : uint8_t {
    kSdrNone, kSdrRecord, kSdrColourIndex, kSdrDirectColour, kSdrName, kSdrEnum, kSdrInt, kSdrInt8, kSdrInt16,
    kSdrInt32, kSdrIndex, kSdrReal, kSdrString, kSdrVc, kSdrVdc, kSdrColourComponent, kSdrUint8, kSdrUint32,
    kSdrUint16
};
SdrKind SdrKindOf(int32_t data_type);
// Binary bytes of one data element of a fixed-size kind, 0 otherwise.
int32_t SdrElementBytes(const State &s, SdrKind kind);

}  // namespace mfw::params
