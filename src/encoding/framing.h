// Framing of one element: binary command headers, partitions and pad byte;
// clear-text keyword and terminator.
#pragma once

#include <cstdint>

#include "encoding/tables.h"
#include "frame/frame.h"

namespace mfw {

inline constexpr int32_t kPartitionMax = 32767;  // one partition holds up to this
inline constexpr int32_t kPartitionCut = 32704;  // length of a continued partition

// The element in progress. `file` is the metafile it is written to; the other
// fields are the element's accounting.
struct ElementContext {
    int32_t element;
    int32_t declared_length;  // binary: all parameter bytes; clear text: 0
    int32_t accounted;        // binary: parameter bytes written so far
    int32_t partition_left;   // binary: bytes left in the current partition
    int32_t more_partitions;  // binary: another partition follows this one
    int32_t pad;              // binary: last partition is odd, EndElement pads
    int32_t column;           // clear text: characters on the current line
    FileRecord *file;
    // Clear text: the block a string with both kinds of quote is copied into
    // with its delimiter doubled, taken before the element's first byte
    // (see WriteTextElement), and its size. A probe run holds no block and
    // records here the longest copy the element needs.
    char *quote_copy;
    int64_t quote_copy_size;
};

inline ElementContext MakeContext(FileRecord &file, int32_t element, int64_t declared_length = 0) {
    return ElementContext{element, static_cast<int32_t>(declared_length), 0, 0, 0, 0, 0, &file, nullptr, 0};
}

// The header rules of the binary encoding, stated once. `rest` parameter
// bytes are still to come; `first` is the command header's partition. A
// partition takes up to 32767 bytes, a longer rest is cut at 32704 and
// continued; a command header carries lengths up to 30 in its own word, longer
// ones in a second word; a partition header is one word; an odd last
// partition is padded to a word.
struct Partition {
    int32_t length;        // parameter bytes in this partition
    int32_t more;          // another partition follows
    int32_t header_bytes;  // bytes of the header in front of it
};
inline Partition NextPartition(int64_t rest, bool first) {
    if (rest > kPartitionMax) return Partition{kPartitionCut, 1, first ? 4 : 2};
    return Partition{static_cast<int32_t>(rest), 0, first && rest > 30 ? 4 : 2};
}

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

// The header in front of the next partition of the element (2 or 4 bytes,
// returned), and the element's accounting for that partition.
int BuildHeader(ElementContext &ctx, uint8_t out[4]);

int BeginElement(ElementContext &ctx);
int EndElement(ElementContext &ctx);
int EnsurePartitionRoom(ElementContext &ctx);

}  // namespace mfw
