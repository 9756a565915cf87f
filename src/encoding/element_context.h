// The element in progress, as the general run of its description writes it:
// where its bytes go, the metafile's state it is written under, and its
// accounting. Its own header, so that the token writers below the framing
// can take it without including the framing.
#pragma once

#include <cstdint>

#include "frame/frame.h"

namespace mfw {

struct ElementContext {
    int32_t element;
    int32_t declared_length;  // binary: all parameter bytes; clear text: 0
    int32_t accounted;        // binary: parameter bytes written so far
    int32_t partition_left;   // binary: bytes left in the current partition
    int32_t more_partitions;  // binary: another partition follows this one
    int32_t pad;              // binary: last partition is odd, EndElement pads
    int32_t column;           // clear text: characters on the current line
    // The record the writers put the element's bytes into: the metafile's
    // own, or a probe copy of it (see ProbeElement in element_run.h).
    FileRecord *output;
    // The same record, read-only: the precisions and modes an element's
    // description reads. State that follows from an element is set by the
    // export on its own record (see WritesTo), never through a run.
    const FileRecord *file;
    // Clear text: the block a string with both kinds of quote is copied into
    // with its delimiter doubled, taken before the element's first byte
    // (see WriteTextElement), and its size. A probe run holds no block and
    // records here the longest copy the element needs.
    char *quote_copy;
    int64_t quote_copy_size;
};

inline ElementContext MakeContext(FileRecord &file, int32_t element, int64_t declared_length = 0) {
    return ElementContext{element, static_cast<int32_t>(declared_length), 0, 0, 0, 0, 0, &file, &file, nullptr, 0};
}

}  // namespace mfw
