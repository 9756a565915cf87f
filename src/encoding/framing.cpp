#include "encoding/framing.h"

#include "encoding/tables.h"

namespace mfw {

namespace {
inline void PutWord(uint8_t *out, uint32_t word) {
    out[0] = static_cast<uint8_t>(word >> 8);
    out[1] = static_cast<uint8_t>(word);
}
}  // namespace

int BuildHeader(ElementContext &ctx, uint8_t out[4], int &out_length) {
    if (ctx.accounted == 0) {
        const ElementRow &row = ElementTable[ctx.element];
        uint32_t word = ((static_cast<uint32_t>(row.element_class) << 7 | static_cast<uint32_t>(row.id)) << 5) & 0xFFFF;
        uint32_t length = static_cast<uint32_t>(ctx.declared_length);
        if (length <= 30) {
            PutWord(out, word | length);
            out_length = 2;
            ctx.partition_left = static_cast<int32_t>(length);
            ctx.pad = length & 1;
        } else if (length <= kPartitionMax) {
            PutWord(out, word | 31);
            PutWord(out + 2, length);
            out_length = 4;
            ctx.partition_left = static_cast<int32_t>(length);
            ctx.pad = length & 1;
        } else {
            PutWord(out, word | 31);
            PutWord(out + 2, 0x8000 | kPartitionCut);
            out_length = 4;
            ctx.partition_left = kPartitionCut;
            ctx.more_partitions = 1;
        }
        return 0;
    }
    ctx.more_partitions = 0;
    ctx.pad = 0;
    int32_t rest = ctx.declared_length - ctx.accounted;
    if (rest > kPartitionMax) {
        PutWord(out, 0x8000 | kPartitionCut);
        ctx.partition_left = kPartitionCut;
        ctx.more_partitions = 1;
    } else {
        PutWord(out, static_cast<uint32_t>(rest));
        ctx.partition_left = rest;
        ctx.pad = rest & 1;
    }
    out_length = 2;
    return 0;
}

int BeginElement(ElementContext &ctx) {
    FileRecord &file = *ctx.file;
    if (file.encoding == kBinary) {
        uint8_t header[4];
        int length = 0;
        BuildHeader(ctx, header, length);
        return WriteBytes(file, header, static_cast<size_t>(length));
    }
    const ElementRow &row = ElementTable[ctx.element];
    ctx.column = row.keyword_length;
    return WriteBytes(file, row.keyword, static_cast<size_t>(row.keyword_length));
}

int EndElement(ElementContext &ctx) {
    FileRecord &file = *ctx.file;
    if (file.encoding == kBinary) {
        if (!ctx.pad) return 0;
        static const uint8_t kPad = 0;
        return WriteBytes(file, &kPad, 1);
    }
    return WriteBytes(file, ";\n", 2);
}

int EnsurePartitionRoom(ElementContext &ctx) {
    if (ctx.partition_left != 0) return 0;
    if (!ctx.more_partitions) return Fail(MFW_ERR_LAYOUT);
    uint8_t header[4];
    int length = 0;
    BuildHeader(ctx, header, length);
    return WriteBytes(*ctx.file, header, static_cast<size_t>(length));
}

}  // namespace mfw
