// The main output buffer and the staging buffer.
#include <algorithm>

#include "frame/frame.h"

namespace mfw {

int FlushBuffer(FileRecord &file) {
    if (!file.buffer_start || !file.stream) return Fail(MFW_ERR_NOT_OPEN);
    size_t n = static_cast<size_t>(file.buffer_pos - file.buffer_start);
    if (n == 0) return 0;
    // A stream in an error state gets nothing until its owner clears the
    // error (clearerr): stdio's counts are not to be trusted meanwhile.
    if (file.stream_lost || std::ferror(file.stream)) return Fail(MFW_ERR_WRITE);
    size_t taken = std::fwrite(file.buffer_start, 1, n, file.stream);
    if (taken < n) {
        // Keep only what the stream did not take, so that no byte is ever
        // handed to it twice.
        std::memmove(file.buffer_start, file.buffer_start + taken, n - taken);
        file.buffer_pos = file.buffer_start + (n - taken);
        return Fail(MFW_ERR_WRITE);
    }
    file.buffer_pos = file.buffer_start;
    if (std::ferror(file.stream)) {
        // stdio reported every byte taken yet set its error indicator (glibc
        // does so when the underlying write fails outright): how much went
        // out is unknown, so the stream gets nothing more, ever.
        file.stream_lost = 1;
        return Fail(MFW_ERR_WRITE);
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
