// Structured data records (ISO/IEC 8632-1 SDR), written as one string
// parameter of their element: staged first, then framed.
#pragma once

#include <cstdint>

#include "encoding/writers.h"

namespace mfw {

// The nesting state one outermost record and all its nested records share.
// Element writers set `depth` 0 and `length` S, the rest zero: SdrCursor{0, S}.
struct SdrCursor {
    int32_t depth;   // 0 before the outermost record opens
    int32_t length;  // binary: byte length of the nested record about to open
    // Saved by the outermost BeginSdr and put back when the record closes or
    // fails, so that the record is accounted once, as the string it becomes.
    uint8_t *record_start;
    int32_t saved_accounted;
    int32_t saved_partition_left;
    int32_t saved_more_partitions;
    int32_t saved_pad;
    int32_t saved_column;
};

// Binary length of one member exactly as WriteSdrMember writes it; writes the
// member's category (and those of nested members) for data types that have
// one. Returns -1 with 3016 for a malformed member (negative count, null
// data or string text), or -1 with 3009 for one longer than any record can be
// (which also bounds the walk over cyclic or absurdly deep member graphs).
int64_t SdrMemberLength(const FileRecord &file, SdrMember &member);

// The outermost BeginSdr refuses with 3014, changing nothing, while the
// staging buffer is in use (a binary defaults replacement being collected).
int BeginSdr(ElementContext &ctx, SdrCursor &cursor);
// A failure inside a top-level member (depth 1) ends the whole record as
// AbortSdr does.
int WriteSdrMember(ElementContext &ctx, SdrCursor &cursor, SdrMember &member);
// At depth 1: puts the element's accounting back, clears `staging`, writes
// the staged bytes as one string and empties the staging buffer.
int EndSdr(ElementContext &ctx, SdrCursor &cursor);
// Drops an open record: `staging`, the staging buffer and the element's
// accounting as they were before it began. Nothing happens at depth 0.
void AbortSdr(ElementContext &ctx, SdrCursor &cursor);

// --- What the element writers use -----------------------------------------

// Checks a record of `count` members before anything is written: null
// pointers and negative counts (3016, nested members included), a real the
// encoding has no form for (3012: not finite, or in binary outside a
// fixed-point form), a binary record longer than one string can carry
// (3009), a clear-text record that
// cannot fit the staging buffer (3014), and a record asked for while a binary
// defaults replacement is being staged (3014). The walk is bounded by what a
// record can hold, so cyclic or absurdly deep member graphs are refused (3009
// or 3014) rather than followed. On success members_bytes is S, the binary
// length of the members (0 in clear text).
int PrepareSdrRecord(FileRecord &file, SdrMember *members, int32_t count, int64_t &members_bytes);

// Writes the record, which PrepareSdrRecord has checked, as one parameter of
// the element in progress. On failure
// the metafile is left as it was before the record began: staging cleared,
// the record's staged bytes dropped.
int WriteSdrRecord(ElementContext &ctx, SdrMember *members, int32_t count, int64_t members_bytes);
// The record is one string parameter of S bytes.
// It stages its members, so its element is written the general way: the
// direct form is never run.
inline int WriteSdrRecord(Measure &m, SdrMember *, int32_t, int64_t members_bytes) {
    m.bytes += params::StringBytes(members_bytes);
    m.general = 1;
    return 0;
}
inline int WriteSdrRecord(Direct &, SdrMember *, int32_t, int64_t) { return Fail(MFW_ERR_LAYOUT); }
// Only a run of the writers tells how long a clear-text record's staged
// text is, and which quotes it holds: the element is probed first.
inline int WriteSdrRecord(Screen &s, SdrMember *, int32_t, int64_t) {
    s.probe = 1;
    return 0;
}

}  // namespace mfw
