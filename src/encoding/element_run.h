// The run engine: how one element's description of its parameters is run,
// in which modes and in which order, so that whatever could refuse the call
// is settled before its first byte.
//
// An element states its parameters once, as a generic function of its
// context (`[&](auto &ctx) { ... }`) over the writers of writers.h. The
// engine runs it in these modes:
//
//   Measure   binary, first: adds up the declared length and refuses every
//             value a binary writer could not write. Writes nothing.
//   Direct    binary, a short element the buffer holds whole with the flush
//             margin to spare: header and values stored straight into the
//             buffer, no accounting per value. Cannot fail.
//   Screen    clear text, first: refuses the values no token can carry and
//             finds the copy block and the probe the element needs.
//   probe     the general run on a copy of the record that keeps nothing
//             (ProbeElement): for a binary element longer than a partition
//             (whether every cut falls between values) and a clear-text
//             element with a structured data record (its staged text).
//   general   ElementContext: the writers with partitions, staging, the
//             80-column lines and every buffer edge.
//
// In every mode the metafile's state is read-only (a `const FileRecord *`):
// state that follows from an element (a precision, a mode) is set by the
// export on its own record once WritesTo(ctx, file) says the run is the
// real one, never through a run's context.
#pragma once

#include <cstdint>
#include <limits>

#include "encoding/element_context.h"
#include "encoding/framing.h"
#include "encoding/text_tokens.h"
#include "encoding/writers.h"
#include "frame/frame.h"

namespace mfw {

// Refuses, before anything is written, a binary element whose length does
// not fit the 32-bit declared length (3009), and one that the staging
// buffer of a binary defaults replacement could not take whole, its pad
// octet included (3014). The measured length is never negative: counts and
// lengths are checked first.
inline int CheckElementFits(const FileRecord &file, int64_t declared) {
    if (declared > std::numeric_limits<int32_t>::max()) return Fail(MFW_ERR_LAYOUT);
    if (file.staging &&
        BinaryElementBytes(declared) > static_cast<int64_t>(file.staging_end - file.staging_pos))
        return Fail(MFW_ERR_STAGING_FULL);
    return 0;
}

// Writes the element to a probe copy of the record that keeps nothing, so
// that a failure the arguments decide is found before any byte of the
// element reaches the metafile. The copy (rather than a flag on the element)
// lets a structured data record stage its bytes as it would for real. A
// clear-text probe also finds the longest string copy the element needs
// (`copy_bytes` grows to it).
template <class Params>
int ProbeElement(const FileRecord &file, int32_t element, int64_t declared, Params &params,
                 int64_t *copy_bytes = nullptr) {
    FileRecord probe = file;
    probe.discard = 1;
    probe.buffer_pos = probe.buffer_end;
    ElementContext trial = MakeContext(probe, element, declared);
    if (BeginElement(trial) || params(trial) || EndElement(trial)) return 1;
    if (file.encoding == kBinary && trial.accounted != trial.declared_length) return Fail(MFW_ERR_LAYOUT);
    if (copy_bytes && trial.quote_copy_size > *copy_bytes) *copy_bytes = trial.quote_copy_size;
    return 0;
}

// The direct run of a short binary element that the buffer holds whole with
// the flush margin to spare (see Direct in writers.h): the command header of
// its one partition (NextPartition, PutHeader), then the parameters by the
// Direct writers, then the pad octet of an odd length.
template <class Params>
MFW_INLINE int WriteDirectElement(FileRecord &file, int32_t element, int32_t declared, Params &params) {
    const Partition partition = NextPartition(declared, true);
    uint8_t *out = file.buffer_pos;
    out += PutHeader<true>(out, CommandWord(element), partition);
    // A read-only copy of the record: a store into the buffer could alias
    // the record itself, and every value would load the precisions again.
    const FileRecord values = file;
    Direct direct{&values, out, &file};
    // The element counts as written only once it is whole.
    if (params(direct)) return 1;
    *direct.out = 0;  // the pad octet, kept by an odd length
    Commit(file, direct.out + (partition.length & 1));
    return 0;
}

// A clear-text element that needs more than its tokens: a structured data
// record, probed first (its staged text must fit the staging buffer), or a
// copy of its strings with both kinds of quote, taken from the allocation
// hook before the first byte, one block for the element as long as the
// longest of them. Out of line: few elements need it.
template <class Params>
MFW_NOINLINE int WriteTextElementWithCopy(FileRecord &file, int32_t element, Params &params, const Screen &screen) {
    int64_t copy_bytes = screen.copy_bytes;
    if (screen.probe && ProbeElement(file, element, 0, params, &copy_bytes)) return 1;
    ElementContext ctx = MakeContext(file, element);
    if (copy_bytes > 0) {
        ctx.quote_copy = static_cast<char *>(AllocBlock(static_cast<int32_t>(copy_bytes)));
        if (!ctx.quote_copy) return 1;
        ctx.quote_copy_size = copy_bytes;
    }
    const int result = text::BeginElement(ctx) || params(ctx) || text::EndElement(ctx);
    // The release keeps the last-error code of a failure.
    if (ctx.quote_copy) FreeBlock(ctx.quote_copy);
    return result;
}

// A clear-text element. Whatever could refuse it is settled before its first
// byte: the screening refuses the values no token can carry, and finds what
// else the element needs first (see WriteTextElementWithCopy). Framed inline.
template <class Params>
int WriteTextElement(FileRecord &file, int32_t element, Params &params) {
    Screen screen{&file};
    if (params(screen)) return 1;
    if (screen.copy_bytes | screen.probe) return WriteTextElementWithCopy(file, element, params, screen);
    ElementContext ctx = MakeContext(file, element);
    if (text::BeginElement(ctx)) return 1;
    if (params(ctx)) return 1;
    return text::EndElement(ctx);
}

// A binary element that does not take the direct run. Out of line, so that
// a clear-text element's frame stays small enough for its writers to be
// inlined in it.
template <class Params>
MFW_NOINLINE int WriteBinaryElement(FileRecord &file, int32_t element, int64_t declared, Params &params) {
    bool probe = declared > params::kPartitionMaxBytes;
    if (CheckElementFits(file, declared)) return 1;
    if (probe && ProbeElement(file, element, declared, params)) return 1;
    ElementContext ctx = MakeContext(file, element, declared);
    if (BeginElement(ctx)) return 1;
    if (params(ctx)) return 1;
    return EndElement(ctx);
}

// The general run of an element (see WriteElement): everything but the
// direct run of a short binary element. Out of line, so that the direct run
// does not carry its frame (a probe copy of the record, the accounting).
//
// Everything the arguments decide is refused before the element's first
// byte; what can still fail is the stream, when the buffer is handed over.
// A failure before the first byte leaves the output as it was. One after it
// has cut the element short, and no later element could follow it: the
// metafile is broken (see FileRecord::broken).
template <class Params>
MFW_NOINLINE int WriteElementGeneral(FileRecord &file, int32_t element, int64_t declared, Params &params) {
    const uint64_t mark = OutputMark(file);
    const int result = file.encoding == kBinary ? WriteBinaryElement(file, element, declared, params)
                                                : WriteTextElement(file, element, params);
    if (result && OutputMark(file) != mark) file.broken = 1;
    return result;
}

// Frames one element around `params`, the element's one description of its
// parameters: a generic function `[&](auto &ctx) { ... }` over the writers
// that returns 0, or 1 with the last-error code set. In binary it is first
// run with a Measure, which gives the declared length (see writers.h).
//
// Two kinds of element are probed first (see ProbeElement). A binary element
// longer than one partition is cut every 32704 bytes, and a value is never
// split across a cut: whether every cut falls between two values depends on
// the whole parameter list, and an element that could only be left
// half-written is refused with 3009. In clear text only an element with a
// structured data record is probed (see WriteTextElement).
//
// A short binary element that the buffer holds whole takes the direct run,
// inline in the export.
template <class Params>
MFW_INLINE int WriteElement(FileRecord &file, int32_t element, Params &&params) {
    int64_t declared = 0;
    if (file.encoding == kBinary) {
        Measure measure{&file, 0};
        if (params(measure)) return 1;
        declared = measure.bytes;
        // The in-place rule leaves room for the element with the flush
        // margin to spare: the longest header (4 bytes), the parameters and
        // a pad octet, which no element longer than one partition has.
        // Tested at once.
        const bool direct = !measure.general & InPlaceWithMargin(file, declared + 5);
        if (direct) return WriteDirectElement(file, element, static_cast<int32_t>(declared), params);
    }
    return WriteElementGeneral(file, element, declared, params);
}

// An element without parameters: one write in either encoding, so that it
// is never cut.
inline int WriteEmptyElement(FileRecord &file, int32_t element) {
    if (file.encoding != kBinary) return text::WriteEmptyElement(file, element);
    return WriteElement(file, element, [](auto &) { return 0; });
}

}  // namespace mfw
