// Framing of one element: binary command headers, partitions and pad byte;
// clear-text keyword and terminator.
#pragma once

#include <cstdint>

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
};

inline ElementContext MakeContext(FileRecord &file, int32_t element, int64_t declared_length = 0) {
    return ElementContext{element, static_cast<int32_t>(declared_length), 0, 0, 0, 0, 0, &file};
}

int BuildHeader(ElementContext &ctx, uint8_t out[4], int &out_length);
int BeginElement(ElementContext &ctx);
int EndElement(ElementContext &ctx);
int EnsurePartitionRoom(ElementContext &ctx);

}  // namespace mfw
