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
        if (WriteBytes(*ctx.output, bytes, k)) return 1;
        bytes += k;
        count -= k;
        if (count == 0) return 0;
    }
}

}  // namespace

uint8_t *StoreRealPoints(const FileRecord &file, uint8_t *out, const VdcPoint *points, int32_t count) {
    Direct direct{&file, out, nullptr};
    for (int32_t i = 0; i < count; ++i) WritePoint(direct, points[i]);
    return direct.out;
}

namespace binary {

int WriteInt(ElementContext &ctx, int32_t kind, int32_t value) {
    int32_t n = IntSize(*ctx.output, kind);
    if (n == 0) return 1;
    if (ReserveValue(ctx, n)) return 1;
    return WriteValue(*ctx.output, uint64_t{static_cast<uint32_t>(value)} << (64 - 8 * n), static_cast<size_t>(n));
}

int WriteIntegerPoints(ElementContext &ctx, const VdcPoint *points, int32_t count) {
    const int32_t n = IntSize(*ctx.output, kVdcIntegerKind);
    if (n == 0) return 1;
    int32_t i = 0;
    while (i < count) {
        FileRecord &file = *ctx.output;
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
        } else if (const int64_t room = static_cast<int64_t>(InPlaceRoom(file))) {
            fit = std::min<int64_t>({(room - 8) / (2 * n), ctx.partition_left / (2 * n), int64_t{count} - i});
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

int WriteReal(ElementContext &ctx, int32_t kind, double value) {
    const int32_t code = RealCode(*ctx.file, kind);
    const int32_t n = params::RealBytes(code);
    if (n == 0) return Fail(MFW_ERR_REAL_FORM);
    // A fixed-point form has no bytes for a value outside its range: the
    // whole part would wrap.
    if (!RealFits(code, value)) return Fail(MFW_ERR_FORMAT_REAL);
    if (ReserveValue(ctx, n)) return 1;
    uint8_t bytes[8];
    PutBigEndian(bytes, params::RealBits(code, value), n);
    return WriteBytes(*ctx.output, bytes, static_cast<size_t>(n));
}

int WriteString(ElementContext &ctx, CgmString &string) {
    // A negative length, or text missing behind a length, would put a
    // length prefix in the file that no text follows.
    if (CheckString(string)) return 1;
    // A probe changes no caller record.
    const int32_t n = CutString(string, !ctx.output->discard);
    // The two words of the long prefix are two values: a partition may be
    // cut between them, as between any two values.
    if (params::StringPrefixBytes(n) == 1) {
        if (binary::WriteInt(ctx, kU8, n)) return 1;
    } else {
        if (binary::WriteInt(ctx, kU8, params::kLongStringMark)) return 1;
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
