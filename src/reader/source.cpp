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
        const size_t room = kWindow - static_cast<size_t>(end_ - front);
        const size_t got = records_ ? ReadRecords(front + (end_ - front), room)
                                    : std::fread(front + (end_ - front), 1, room, stream_);
        end_ += got;
        if (got == 0) {
            eof_ = true;
            failed_ = std::ferror(stream_) != 0;
        }
    }
    return static_cast<size_t>(end_ - pos_) >= n;
}

namespace {
constexpr size_t kRecord = 1440;
bool RecordHeader(const uint8_t *p) {
    const uint32_t count = static_cast<uint32_t>(p[0]) << 8 | p[1];
    return count <= kRecord - 4 && (p[2] & 0xF0) == 0x30 && p[3] == 0;
}
}  // namespace

size_t Source::ReadRecords(uint8_t *to, size_t room) {
    size_t got = 0;
    record_.resize(kRecord);
    while (room - got >= kRecord) {
        const size_t n = std::fread(record_.data(), 1, kRecord, stream_);
        if (n < 4) break;
        size_t count = static_cast<size_t>(record_[0]) << 8 | record_[1];
        if (count > n - 4) count = n - 4;
        std::memcpy(to + got, record_.data() + 4, count);
        got += count;
        if (n < kRecord) break;
    }
    return got;
}

bool Source::UnwrapRecords() {
    if (!Ensure(6) || base_ != 0 || pos_ != begin_) return false;
    const uint8_t *p = pos_;
    // The first record holds BEGIN METAFILE (class 0, id 1).
    if (!RecordHeader(p) || ((static_cast<uint32_t>(p[4]) << 8 | p[5]) >> 5) != 1) return false;
    if (memory_) {
        unwrapped_.clear();
        for (const uint8_t *r = pos_; r + 4 <= end_; r += kRecord) {
            size_t count = static_cast<size_t>(r[0]) << 8 | r[1];
            const size_t have = static_cast<size_t>(end_ - r) - 4;
            if (count > have) count = have;
            unwrapped_.insert(unwrapped_.end(), r + 4, r + 4 + count);
            if (static_cast<size_t>(end_ - r) < kRecord) break;
        }
        begin_ = pos_ = unwrapped_.data();
        end_ = begin_ + unwrapped_.size();
        return true;
    }
    // The window holds the file's first bytes: take them out of their
    // records, then read record by record.
    std::vector<uint8_t> head(pos_, end_);
    size_t kept = 0;
    size_t at = 0;
    while (at + kRecord <= head.size()) {
        size_t count = static_cast<size_t>(head[at]) << 8 | head[at + 1];
        if (count > kRecord - 4) count = kRecord - 4;
        std::memcpy(buffer_.data() + kept, head.data() + at + 4, count);
        kept += count;
        at += kRecord;
    }
    // A partial record left in the window: read the rest of it.
    if (at < head.size()) {
        const size_t part = head.size() - at;
        record_.assign(head.begin() + static_cast<long>(at), head.end());
        record_.resize(kRecord);
        const size_t more = std::fread(record_.data() + part, 1, kRecord - part, stream_);
        const size_t n = part + more;
        if (n >= 4) {
            size_t count = static_cast<size_t>(record_[0]) << 8 | record_[1];
            if (count > n - 4) count = n - 4;
            std::memcpy(buffer_.data() + kept, record_.data() + 4, count);
            kept += count;
        }
        if (n < kRecord) eof_ = true;
    }
    begin_ = pos_ = buffer_.data();
    end_ = begin_ + kept;
    records_ = true;
    return true;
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
