/*
 * Wraps the parameters of one element in its framing. In binary, BeginElement writes the first
 * header and sets the partition accounting, the parameter writers use it up and call
 * EnsurePartitionRoom for the next header, and EndElement adds the pad byte. Clear text goes to
 * the text functions instead.
 */
#include "encoding/framing.h"

#include "encoding/tables.h"
#include "encoding/text_tokens.h"

namespace mfw {

namespace {
inline void PutWord(uint8_t *out, uint32_t word) {
    out[0] = static_cast<uint8_t>(word >> 8);
    out[1] = static_cast<uint8_t>(word);
}

}  // namespace

// For 40000 declared bytes the first call returns 4 bytes, with length word 0xFFC0 (32704 plus the
// continuation bit). Once those bytes are accounted, the second returns one word for the remaining
// 7296.
int BuildHeader(ElementContext &ctx, uint8_t out[4]) {
    const bool first = ctx.accounted == 0;
    Partition p = NextPartition(int64_t{ctx.declared_length} - ctx.accounted, first);
    ctx.partition_left = p.length;
    ctx.more_partitions = p.more;
    ctx.pad = p.more ? 0 : p.length & 1;
    uint32_t length_word = p.more ? 0x8000u | static_cast<uint32_t>(p.length) : static_cast<uint32_t>(p.length);
    if (!first) {
        PutWord(out, length_word);
        return 2;
    }
    const uint32_t word = CommandWord(ctx.element);
    if (p.header_bytes == 2) {
        PutWord(out, word | length_word);
        return 2;
    }
    // A length field of 31 announces that the real length follows in a second word.
    PutWord(out, word | 31);
    PutWord(out + 2, length_word);
    return 4;
}

int BeginElement(ElementContext &ctx) {
    FileRecord &file = *ctx.file;
    if (file.encoding == kBinary) {
        uint8_t header[4];
        return WriteBytes(file, header, static_cast<size_t>(BuildHeader(ctx, header)));
    }
    return text::BeginElement(ctx);
}

int EndElement(ElementContext &ctx) {
    FileRecord &file = *ctx.file;
    if (file.encoding == kBinary) {
        if (!ctx.pad) return 0;
        static const uint8_t kPad = 0;
        return WriteBytes(file, &kPad, 1);
    }
    return text::EndElement(ctx);
}

int EnsurePartitionRoom(ElementContext &ctx) {
    if (ctx.partition_left != 0) return 0;
    // Reached when writers produce more bytes than were declared.
    if (!ctx.more_partitions) return Fail(MFW_ERR_LAYOUT);
    uint8_t header[4];
    return WriteBytes(*ctx.file, header, static_cast<size_t>(BuildHeader(ctx, header)));
}

}  // namespace mfw
