#include "encoding/framing.h"

#include "encoding/tables.h"
#include "encoding/text_tokens.h"

namespace mfw {

int BuildHeader(ElementContext &ctx, uint8_t out[kHeaderStore]) {
    const bool first = ctx.accounted == 0;
    const Partition p = NextPartition(int64_t{ctx.declared_length} - ctx.accounted, first);
    ctx.partition_left = p.length;
    ctx.more_partitions = p.more;
    ctx.pad = p.more ? 0 : p.length & 1;
    return first ? PutHeader<true>(out, CommandWord(ctx.element), p) : PutHeader<false>(out, CommandWord(ctx.element), p);
}

int BeginElement(ElementContext &ctx) {
    FileRecord &file = *ctx.output;
    if (file.encoding == kBinary) {
        uint8_t header[kHeaderStore];
        return WriteBytes(file, header, static_cast<size_t>(BuildHeader(ctx, header)));
    }
    return text::BeginElement(ctx);
}

int EndElement(ElementContext &ctx) {
    FileRecord &file = *ctx.output;
    if (file.encoding == kBinary) {
        if (!ctx.pad) return 0;
        static const uint8_t kPad = 0;
        return WriteBytes(file, &kPad, 1);
    }
    return text::EndElement(ctx);
}

int EnsurePartitionRoom(ElementContext &ctx) {
    if (ctx.partition_left != 0) return 0;
    if (!ctx.more_partitions) return Fail(MFW_ERR_LAYOUT);
    uint8_t header[kHeaderStore];
    return WriteBytes(*ctx.output, header, static_cast<size_t>(BuildHeader(ctx, header)));
}

}  // namespace mfw
