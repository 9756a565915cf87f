// Library frame: process-wide state, metafile records, last-error code and
// the buffered path of every output byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cgmwriter.h"
#include "frame/compiler.h"

namespace mfw {

inline constexpr int kBufferBlock = 32768;  // bytes allocated per buffer
inline constexpr int kBufferUsed = 32767;   // bytes of it in use
inline constexpr int kFlushMargin = 16;     // WriteBytes flushes first below this

enum Encoding : int32_t { kBinary = MFW_ENCODING_BINARY, kClearText = MFW_ENCODING_CLEARTEXT };

// PrecisionCode: 0..3 for 8, 16, 24, 32 bits.
// RealPrecisionCode: 0 fixed 16+16, 1 fixed 32+32, 2 IEEE single, 3 IEEE double.
struct FileRecord {
    int32_t encoding;
    uint8_t *buffer_start;
    uint8_t *buffer_pos;
    uint8_t *buffer_end;
    FILE *stream;
    int32_t vdc_type;
    int32_t colour_selection_mode;
    int32_t line_width_mode;
    int32_t marker_size_mode;
    int32_t edge_width_mode;
    int32_t colour_precision;
    int32_t colour_index_precision;
    int32_t index_precision;
    int32_t integer_precision;
    int32_t vdc_integer_precision;
    int32_t real_precision;
    int32_t real_digits;
    int32_t vdc_real_precision;
    int32_t vdc_real_digits;
    int32_t staging;
    uint8_t *staging_start;
    uint8_t *staging_pos;
    uint8_t *staging_end;
    int32_t caller_owns_stream;
    // Set only in a probe copy of a record (see WriteElement): its output is
    // counted by the element's accounting and then dropped.
    int32_t discard;
    // Set when the stream failed without telling how many bytes it took:
    // nothing more is handed to it, so it holds an exact prefix.
    int32_t stream_lost;
    // Bytes of a binary defaults replacement element already in the output
    // from an MFW_EndMFDefaults that failed part-way; its retry writes only
    // the rest. Until it has, the metafile takes no other element.
    uint32_t defaults_written;
    // Bytes handed to the stream so far: with the bytes buffered, how far
    // the output has come (OutputMark).
    uint64_t flushed;
    // DEVICE VIEWPORT SPECIFICATION MODE: 0 fraction of drawing surface, 1
    // millimetres with scale factor, 2 physical device coordinates. It tells
    // whether a viewport coordinate is a real or an integer.
    int32_t device_viewport_mode;
    // NAME PRECISION, a PrecisionCode: the width of a name.
    int32_t name_precision;
    // Set when the metafile can no longer be completed: a failed write cut
    // an element short, or bytes may have been lost in a stream whose count
    // cannot be trusted (see WriteFailed). Every later element call and the
    // close then fail with 3019.
    int32_t broken;
};

struct LibraryState {
    FileRecord *handle_table[MFW_MAX_FILES];
    int32_t active_handle;
    // handle_table[active_handle] while a metafile is active, else null:
    // the one load an element call needs to find its metafile.
    FileRecord *active_record;
    int32_t open_count;
    int32_t last_error;
    MFW_AllocHook alloc_hook;
    MFW_ReleaseHook release_hook;
    int32_t debug_level;
    bool initialized;
};

extern LibraryState g_state;

// Sets the last-error code and returns the failure result 1.
inline int Fail(int32_t code) {
    g_state.last_error = code;
    return 1;
}
inline void ClearError() { g_state.last_error = MFW_NO_ERROR; }

void *AllocBlock(int32_t byte_count);
void FreeBlock(void *block);

// The active metafile, whatever state it is in. Clears the last-error code;
// returns null with 3007 before MFW_Initialize or with no metafile active.
inline FileRecord *ActiveOpenRecord() {
    ClearError();
    FileRecord *file = g_state.active_record;
    if (!file) Fail(MFW_ERR_NOT_OPEN);
    return file;
}

// Whether the metafile's output ends inside an element: one that a failure
// cut short, or a defaults replacement whose retry is due.
// One test of the two words, on the path of every element call.
inline bool EndsInsideAnElement(const FileRecord &file) {
    return (static_cast<uint32_t>(file.broken) | file.defaults_written) != 0;
}

// The record every element function writes to: as ActiveOpenRecord, and
// null with 3019 while its output ends inside an element. Inline: every
// element call opens with it.
inline FileRecord *ActiveRecord() {
    FileRecord *file = ActiveOpenRecord();
    if (file && EndsInsideAnElement(*file)) {
        Fail(MFW_ERR_BROKEN);
        return nullptr;
    }
    return file;
}

// How far the output has come: bytes handed to the stream and bytes
// buffered. A flush leaves it where it is; only new bytes move it.
inline uint64_t OutputMark(const FileRecord &file) {
    return file.flushed + static_cast<uint64_t>(file.buffer_pos - file.buffer_start);
}

// Makes `handle` (-1 for none) the active metafile.
inline void SetActive(int32_t handle) {
    g_state.active_handle = handle;
    g_state.active_record = handle >= 0 ? g_state.handle_table[handle] : nullptr;
}

int FlushBuffer(FileRecord &file);
// Whether fwrite's count on the metafile's stream is what the file took: an
// unbuffered stream (the library opens its own files so). On a stream with
// a buffer of its own stdio counts bytes it merely holds, and drops them
// when it fails to write them out.
bool CountIsExact(const FileRecord &file);
int StageBytes(FileRecord &file, const void *bytes, size_t count);
int WriteBytesSlow(FileRecord &file, const uint8_t *bytes, size_t count);
// As WriteBytes; `copied` tells how many of the bytes reached the output
// (main buffer or staging buffer), also when the call fails part-way.
int WriteBytesCounted(FileRecord &file, const uint8_t *bytes, size_t count, size_t &copied);

// The in-place rule, the one test every writer that forms bytes straight
// in the buffer makes: bytes go there only where WriteBytes would have
// copied them straight in, so that the buffer is flushed at the same bytes
// either way. That is never while staging (the bytes belong to the staging
// buffer) nor on a probe record (it has no room), and only while the flush
// margin is left. InPlaceLast is the last position from which bytes may be
// formed in place (0 while staging); InPlaceRoom how many may be formed
// from buffer_pos: 0, or the whole room, at least the margin.
inline uintptr_t InPlaceLast(const FileRecord &file) {
    // 0 while staging, without a branch: every element asks it.
    return (reinterpret_cast<uintptr_t>(file.buffer_end) - kFlushMargin) & (uintptr_t{0} - (file.staging == 0));
}
inline size_t InPlaceRoom(const FileRecord &file) {
    return reinterpret_cast<uintptr_t>(file.buffer_pos) <= InPlaceLast(file)
               ? static_cast<size_t>(file.buffer_end - file.buffer_pos)
               : 0;
}

// The in-place rule for bytes formed in place that must leave the flush
// margin after them (a whole element, a text token of three writes):
// room for them with the margin to spare holds the margin itself, so that
// the rule is one comparison besides staging, without a branch.
MFW_INLINE bool InPlaceWithMargin(const FileRecord &file, int64_t count) {
    return (file.staging == 0) & (count + kFlushMargin <= file.buffer_end - file.buffer_pos);
}

// Where `count` bytes are formed in place, or null when they go through
// WriteBytes (see InPlaceRoom). The writer stores them from the pointer
// returned and then commits the end of what it formed: in the manner of
// {fmt}'s to_pointer, one reservation for a whole token or value.
// (A write of no bytes is never reserved: below the margin it flushes, as
// any write there does.) No more than the margin is reserved on the
// position alone, with one comparison: the common token and value.
MFW_INLINE uint8_t *Reserve(FileRecord &file, size_t count) {
    const uintptr_t pos = reinterpret_cast<uintptr_t>(file.buffer_pos);
    if (count != 0 && count <= kFlushMargin) return pos <= InPlaceLast(file) ? file.buffer_pos : nullptr;
    return count - 1 < InPlaceRoom(file) ? file.buffer_pos : nullptr;
}
MFW_INLINE void Commit(FileRecord &file, uint8_t *end) { file.buffer_pos = end; }

// The only way output leaves the encoders. The common case (not staging,
// room to spare) is a plain copy; a probe record has no room, so its bytes
// always take the slow path, which drops them.
inline int WriteBytes(FileRecord &file, const void *bytes, size_t count) {
    if (uint8_t *out = Reserve(file, count)) {
        // Never 0 here: Reserve reserves no write of no bytes.
        std::memcpy(out, bytes, count);
        Commit(file, out + count);
        return 0;
    }
    return WriteBytesSlow(file, static_cast<const uint8_t *>(bytes), count);
}

// Stores the 8 bytes of `value` most significant first.
// Spelled as a byte swap where the machine is little-endian: the portable
// loop is not always merged into one store once inlined.
inline void StoreBigEndian64(uint8_t *out, uint64_t value) {
#if MFW_BYTE_ORDER == 1
    value = ByteSwap64(value);
    std::memcpy(out, &value, 8);
#elif MFW_BYTE_ORDER == 2
    std::memcpy(out, &value, 8);
#else
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
    std::memcpy(out, bytes, 8);
#endif
}

// Stores the 8 bytes of `word` lowest first: characters packed into a word,
// the first in the low byte.
inline void StoreLittleEndian64(uint8_t *out, uint64_t word) {
#if MFW_BYTE_ORDER == 1
    std::memcpy(out, &word, 8);
#else
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(word >> (8 * i));
#endif
}

// One binary value of `count` (1..8) bytes, held most significant byte
// first in the top of `big_endian`. The common case is one unaligned 8-byte
// store; the margin makes the bytes past the value harmless (they lie
// beyond buffer_pos, where nothing has been written yet).
inline int WriteValue(FileRecord &file, uint64_t big_endian, size_t count) {
    if (uint8_t *out = Reserve(file, 8)) {
        StoreBigEndian64(out, big_endian);
        Commit(file, out + count);
        return 0;
    }
    uint8_t bytes[8];
    StoreBigEndian64(bytes, big_endian);
    return WriteBytesSlow(file, bytes, count);
}

}  // namespace mfw
