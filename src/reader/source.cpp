// Buffered input: a window of at most 1 MiB over a stream, or the caller's
// bytes in memory.
#include <cstring>

#include "reader/reader.h"

namespace mfr {

void Source::OpenStream(FILE *stream) {
    stream_ = stream;
    memory_ = false;
    buffer_.resize(kWindow);
    begin_ = pos_ = end_ = buffer_.data();
    base_ = 0;
    eof_ = failed_ = false;
}

void Source::OpenMemory(const uint8_t *data, size_t size) {
    stream_ = nullptr;
    memory_ = true;
    begin_ = pos_ = data;
    end_ = data + size;
    base_ = 0;
    eof_ = true;
    failed_ = false;
}

bool Source::Refill(size_t n) {
    if (memory_ || eof_ || n > kWindow) return static_cast<size_t>(end_ - pos_) >= n;
    // Keep the bytes not yet read at the front, then fill behind them.
    const size_t kept = static_cast<size_t>(end_ - pos_);
    uint8_t *front = buffer_.data();
    base_ += static_cast<uint64_t>(pos_ - begin_);
    if (kept) std::memmove(front, pos_, kept);
    begin_ = pos_ = front;
    end_ = front + kept;
    while (static_cast<size_t>(end_ - pos_) < n && !eof_) {
        const size_t got = std::fread(front + (end_ - front), 1, kWindow - static_cast<size_t>(end_ - front), stream_);
        end_ += got;
        if (got == 0) {
            eof_ = true;
            failed_ = std::ferror(stream_) != 0;
        }
    }
    return static_cast<size_t>(end_ - pos_) >= n;
}

bool Source::Skip(uint64_t n) {
    while (n > 0) {
        size_t here = Available();
        if (here == 0) {
            if (!memory_ && !eof_ && stream_ && n > kWindow && pos_ == end_) {
                // A long run not needed at all: past the window, in one seek
                // when the stream can seek.
                base_ += static_cast<uint64_t>(pos_ - begin_);
                begin_ = pos_ = end_ = buffer_.data();
            }
            if (!Ensure(1)) return false;
            here = Available();
        }
        const size_t step = n < here ? static_cast<size_t>(n) : here;
        pos_ += step;
        n -= step;
    }
    return true;
}

}  // namespace mfr
