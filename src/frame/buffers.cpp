// The main output buffer and the staging buffer.
#include <algorithm>
#if !defined(_WIN32) && __has_include(<stdio_ext.h>)
#include <stdio_ext.h>
#define MFW_HAVE_FBUFSIZE 1
#endif

#include "frame/frame.h"

namespace mfw {

namespace {

// Whether a stream holds no bytes of its own: unbuffered. Only some C
// libraries tell; where none does, a stream counts as buffered.
bool StreamIsUnbuffered(FILE *stream) {
#if defined(_WIN32) && defined(__MINGW32__) && !defined(_UCRT)
    // msvcrt's FILE is public; setvbuf(_IONBF) sets this flag.
    return (stream->_flag & _IONBF) != 0;
#elif defined(MFW_HAVE_FBUFSIZE)
    // glibc and musl: an unbuffered stream has a buffer of one byte, which
    // its writes pass by. A buffered one has its buffer from its first write
    // on, before any write could fail.
    return __fbufsize(stream) <= 1;
#else
    static_cast<void>(stream);
    return false;
#endif
}

// A write to the stream failed. Where the count can be trusted, what the
// stream did not take stays buffered and the metafile can still be
// completed once the stream is mended. Anywhere else bytes may be missing
// from the file already: the metafile is broken, and the stream is given
// nothing more, so that nothing lands behind the gap.
int WriteFailed(FileRecord &file) {
    if (file.stream_lost || !CountIsExact(file)) {
        file.broken = 1;
        file.stream_lost = 1;
    }
    return Fail(MFW_ERR_WRITE);
}

}  // namespace

bool CountIsExact(const FileRecord &file) { return !file.caller_owns_stream || StreamIsUnbuffered(file.stream); }

int FlushBuffer(FileRecord &file) {
    if (!file.buffer_start || !file.stream) return Fail(MFW_ERR_NOT_OPEN);
    size_t n = static_cast<size_t>(file.buffer_pos - file.buffer_start);
    if (n == 0) return 0;
    // A stream in an error state gets nothing until its owner clears the
    // error (clearerr): stdio's counts are not to be trusted meanwhile.
    if (file.stream_lost || std::ferror(file.stream)) return WriteFailed(file);
    size_t taken = std::fwrite(file.buffer_start, 1, n, file.stream);
    file.flushed += taken;
    if (taken < n) {
        // Keep only what the stream did not take, so that no byte is ever
        // handed to it twice.
        std::memmove(file.buffer_start, file.buffer_start + taken, n - taken);
        file.buffer_pos = file.buffer_start + (n - taken);
        return WriteFailed(file);
    }
    file.buffer_pos = file.buffer_start;
    if (std::ferror(file.stream)) {
        // stdio reported every byte taken yet set its error indicator (glibc
        // does so when the underlying write fails outright): how much went
        // out is unknown, so the stream gets nothing more, ever.
        file.stream_lost = 1;
        return WriteFailed(file);
    }
    return 0;
}

int StageBytes(FileRecord &file, const void *bytes, size_t count) {
    size_t room = static_cast<size_t>(file.staging_end - file.staging_pos);
    if (room < count) return Fail(MFW_ERR_STAGING_FULL);
    if (count) std::memcpy(file.staging_pos, bytes, count);
    file.staging_pos += count;
    return 0;
}

int WriteBytesSlow(FileRecord &file, const uint8_t *bytes, size_t count) {
    size_t copied = 0;
    return WriteBytesCounted(file, bytes, count, copied);
}

int WriteBytesCounted(FileRecord &file, const uint8_t *bytes, size_t count, size_t &copied) {
    copied = 0;
    if (file.staging) {
        if (StageBytes(file, bytes, count)) return 1;
        copied = count;
        return 0;
    }
    if (file.discard) return 0;
    size_t room = static_cast<size_t>(file.buffer_end - file.buffer_pos);
    if (room < kFlushMargin) {
        if (FlushBuffer(file)) return 1;
        room = static_cast<size_t>(file.buffer_end - file.buffer_pos);
    }
    for (;;) {
        size_t k = std::min(room, count);
        if (k) std::memcpy(file.buffer_pos, bytes, k);
        file.buffer_pos += k;
        bytes += k;
        count -= k;
        copied += k;
        if (count == 0) return 0;
        if (FlushBuffer(file)) return 1;
        room = static_cast<size_t>(file.buffer_end - file.buffer_pos);
    }
}

}  // namespace mfw
