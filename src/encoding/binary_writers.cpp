// Binary encoding (ISO/IEC 8632-3) of the typed parameter writers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "encoding/writers.h"

namespace mfw {

namespace {

inline void PutBigEndian(uint8_t *out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

// Fixed point of `half` bits whole part and `half` bits fraction, for a value
// the form holds (RealFits: every real is checked before its element
// begins): the whole part is floor(x) in two's complement, so the fraction,
// x - floor(x) scaled by 2^half, is never negative. Both are exact.
inline uint64_t FixedPoint(double x, int half) {
    const double whole = std::floor(x);
    const uint64_t mask = (uint64_t{1} << half) - 1;
    const uint64_t w = static_cast<uint64_t>(static_cast<int64_t>(whole)) & mask;
    const uint64_t f = static_cast<uint64_t>(std::ldexp(x - whole, half)) & mask;
    return w << half | f;
}

// Takes n bytes off the current partition, opening the next one first when
// the current one is used up. A value is never split across partitions.
inline int ReserveValue(ElementContext &ctx, int32_t n) {
    // EnsurePartitionRoom has nothing to do while the partition has room.
    if (ctx.partition_left == 0 && EnsurePartitionRoom(ctx)) return 1;
    if (n > ctx.partition_left) return Fail(MFW_ERR_LAYOUT);
    ctx.partition_left -= n;
    ctx.accounted += n;
    return 0;
}

// Raw bytes that may be cut at partition boundaries: at most `max_cuts`
// boundaries are crossed, beyond that the rest fails with 3009.
int WriteRun(ElementContext &ctx, const uint8_t *bytes, uint32_t count, int max_cuts) {
    for (int cuts = 0;; ++cuts) {
        if (EnsurePartitionRoom(ctx)) return 1;
        uint32_t room = ctx.partition_left > 0 ? static_cast<uint32_t>(ctx.partition_left) : 0;
        if (room == 0) return Fail(MFW_ERR_LAYOUT);
        if (cuts == max_cuts && count > room) return Fail(MFW_ERR_LAYOUT);
        uint32_t k = count < room ? count : room;
        ctx.partition_left -= static_cast<int32_t>(k);
        ctx.accounted += static_cast<int32_t>(k);
        if (WriteBytes(*ctx.file, bytes, k)) return 1;
        bytes += k;
        count -= k;
        if (count == 0) return 0;
    }
}

}  // namespace

namespace binary {

int WriteInt(ElementContext &ctx, int32_t kind, int32_t value) {
    int32_t n = IntSize(*ctx.file, kind);
    if (n == 0) return 1;
    if (ReserveValue(ctx, n)) return 1;
    return WriteValue(*ctx.file, uint64_t{static_cast<uint32_t>(value)} << (64 - 8 * n), static_cast<size_t>(n));
}

int WriteIntegerPoints(ElementContext &ctx, const VdcPoint *points, int32_t count) {
    const int32_t n = IntSize(*ctx.file, kVdcIntegerKind);
    if (n == 0) return 1;
    int32_t i = 0;
    while (i < count) {
        FileRecord &file = *ctx.file;
        // Whole points that fit the partition, and the buffer with the
        // margin of the 8-byte stores.
        int64_t fit = 0;
        if (file.discard) {
            // A probe run only accounts.
            fit = std::min<int64_t>(ctx.partition_left / (2 * n), int64_t{count} - i);
            if (fit > 0) {
                i += static_cast<int32_t>(fit);
                ctx.partition_left -= static_cast<int32_t>(fit) * 2 * n;
                ctx.accounted += static_cast<int32_t>(fit) * 2 * n;
                continue;
            }
        } else if (!file.staging) {
            int64_t room = file.buffer_end - file.buffer_pos;
            fit = room >= kFlushMargin ? (room - 8) / (2 * n) : 0;
            fit = std::min<int64_t>({fit, ctx.partition_left / (2 * n), int64_t{count} - i});
        }
        if (fit == 0) {
            // At a partition or buffer boundary: one point the general way.
            if (binary::WriteInt(ctx, kVdcIntegerKind, points[i].x.integer) ||
                binary::WriteInt(ctx, kVdcIntegerKind, points[i].y.integer))
                return 1;
            ++i;
            continue;
        }
        file.buffer_pos = StoreIntegerPoints(file.buffer_pos, points + i, fit, n);
        i += static_cast<int32_t>(fit);
        const int32_t bytes = static_cast<int32_t>(fit) * 2 * n;
        ctx.partition_left -= bytes;
        ctx.accounted += bytes;
    }
    return 0;
}

uint64_t RealBits(int32_t code, double value) {
    switch (code) {
        case 0: return FixedPoint(value, 16);
        case 1: return FixedPoint(value, 32);
        case 2: {
            float single = static_cast<float>(value);
            uint32_t bits;
            std::memcpy(&bits, &single, sizeof bits);
            return bits;
        }
        default: {
            uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            return bits;
        }
    }
}

int WriteReal(ElementContext &ctx, int32_t kind, double value) {
    int32_t code = RealCode(*ctx.file, kind);
    if (code < 0 || code > 3) return Fail(MFW_ERR_REAL_FORM);
    // A fixed-point form has no bytes for a value outside its range: the
    // whole part would wrap.
    if (!RealFits(code, value)) return Fail(MFW_ERR_FORMAT_REAL);
    int32_t n = code == 0 || code == 2 ? 4 : 8;
    if (ReserveValue(ctx, n)) return 1;
    uint8_t bytes[8];
    PutBigEndian(bytes, RealBits(code, value), n);
    return WriteBytes(*ctx.file, bytes, static_cast<size_t>(n));
}

int WriteString(ElementContext &ctx, CgmString &string) {
    int32_t n = string.length;
    // A negative length, or text missing behind a length, would put a
    // length prefix in the file that no text follows.
    if (n < 0 || (n > 0 && !string.text)) return Fail(MFW_ERR_COUNT);
    if (n < 255) {
        if (binary::WriteInt(ctx, kU8, n)) return 1;
    } else {
        if (binary::WriteInt(ctx, kU8, 255)) return 1;
        if (n > kMaxStringBytes) {
            // The long form's continuation flag is never used: the rest of
            // the text is dropped and the caller sees the length written,
            // once the element is really being written (a probe changes no
            // caller record).
            if (!ctx.file->discard) string.length = kMaxStringBytes;
            n = kMaxStringBytes;
        }
        if (binary::WriteInt(ctx, kU16, n)) return 1;
    }
    if (n == 0) return 0;
    return WriteRun(ctx, reinterpret_cast<const uint8_t *>(string.text), static_cast<uint32_t>(n), 1);
}

int WriteCellData(ElementContext &ctx, const uint8_t *data, uint32_t byte_count) {
    if (byte_count == 0) return 0;
    if (!data) return Fail(MFW_ERR_COUNT);
    return WriteRun(ctx, data, byte_count, -1);
}

}  // namespace binary
}  // namespace mfw
