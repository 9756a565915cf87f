// Framing of one element: binary command headers, partitions and pad byte;
// clear-text keyword and terminator.
#pragma once

#include <cstdint>

#include "encoding/element_context.h"
#include "encoding/params.h"
#include "encoding/tables.h"
#include "frame/frame.h"

namespace mfw {

// The header rules of the binary encoding are in the table of the kinds
// (params.h: NextPartition); the header writer below is the one every
// binary header is formed by, the direct run's included.
using params::NextPartition;
using params::Partition;

// BinaryElementBytes of an element that fits one partition (0..32767).
inline int32_t ShortElementBytes(int32_t declared) {
    const Partition p = NextPartition(declared, true);
    return p.header_bytes + p.length + (p.length & 1);
}

// Bytes a binary element of `declared` (0..2^31-1) parameter bytes occupies
// in the output: command header, partition headers, parameters and pad byte.
inline int64_t BinaryElementBytes(int64_t declared) {
    int64_t bytes = 0;
    for (bool first = true;; first = false) {
        Partition p = NextPartition(declared, first);
        bytes += p.header_bytes + p.length;
        declared -= p.length;
        if (!p.more) return bytes + (p.length & 1);
    }
}

// The command word of `element`: its class and id, the length bits clear.
MFW_INLINE uint32_t CommandWord(int32_t element) { return ElementTable[element].command_word; }

// The header writer: the bytes of the header in front of partition `p` of
// the element whose command word is `word`, the command header when `First`
// (the length in its own word up to 30, else 31 there and the length in a
// second word), else a partition header; 2 or 4 bytes, returned. The top bit
// of a length word says that another partition follows. It stores
// kHeaderStore bytes from `out` in one go: the bytes past the header are
// overwritten by what follows it. `First` is a template argument because
// the direct run always writes a first header and should test nothing for it.
inline constexpr int kHeaderStore = 8;
template <bool First>
MFW_INLINE int PutHeader(uint8_t *out, uint32_t word, const Partition &p) {
    const uint64_t length_word = static_cast<uint64_t>(p.length) | static_cast<uint64_t>(p.more) << 15;
    uint64_t words = length_word << 48;
    if constexpr (First)
        words = p.header_bytes == 2 ? static_cast<uint64_t>(word | length_word) << 48
                                    : static_cast<uint64_t>(word | params::kLongFormMark) << 48 | length_word << 32;
    StoreBigEndian64(out, words);
    return p.header_bytes;
}

// The header in front of the next partition of the element (2 or 4 bytes,
// returned), and the element's accounting for that partition.
int BuildHeader(ElementContext &ctx, uint8_t out[kHeaderStore]);

int BeginElement(ElementContext &ctx);
int EndElement(ElementContext &ctx);
int EnsurePartitionRoom(ElementContext &ctx);

}  // namespace mfw
