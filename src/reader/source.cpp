// Buffered input: a window of at most 1 MiB over a stream, or the caller's
// bytes in memory; gzip-compressed input decompressed into the window as it
// is read.
#include <cstring>

#include "reader/reader.h"

#ifdef CGMR_HAVE_ZLIB
#include <zlib.h>
#endif

namespace mfr {

// The state of a gzip-compressed input: zlib's stream and the compressed
// octets it reads, from the file in chunks or straight from the caller's
// memory.
struct Inflater {
    static constexpr size_t kChunk = 64 << 10;
#ifdef CGMR_HAVE_ZLIB
    z_stream z{};
    bool live = false;  // inflateInit2 succeeded
#endif
    std::vector<uint8_t> in;         // file input: the chunk being read
    const uint8_t *memory = nullptr;  // memory input: its first octet
    const uint8_t *next = nullptr;  // the first compressed octet not yet handed to zlib
    size_t left = 0;                // octets from `next` on, in the chunk (file) or in memory
    uint64_t before = 0;            // file input: compressed octets before the chunk
    uint64_t out = 0;               // decompressed octets produced
    bool input_end = false;         // no compressed octet left to read
    bool done = false;              // nothing more comes out
    ~Inflater() {
#ifdef CGMR_HAVE_ZLIB
        if (live) inflateEnd(&z);
#endif
    }
};

Source::Source() = default;
Source::~Source() = default;

uint64_t Source::inflated() const { return inflater_ ? inflater_->out : 0; }

bool Source::TakeFault(Fault &out) {
    if (faults_.empty()) return false;
    out = std::move(faults_.front());
    faults_.erase(faults_.begin());
    return true;
}

void Source::OpenStream(FILE *stream) {
    inflater_.reset();
    faults_.clear();
    records_ = false;
    stream_ = stream;
    memory_ = false;
    buffer_.resize(kWindow);
    begin_ = pos_ = end_ = buffer_.data();
    base_ = 0;
    eof_ = failed_ = false;
}

void Source::OpenMemory(const uint8_t *data, size_t size) {
    inflater_.reset();
    faults_.clear();
    records_ = false;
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
        const size_t got = records_ ? ReadRecords(front + (end_ - front), room) : ReadRaw(front + (end_ - front), room);
        end_ += got;
        if (got == 0) eof_ = true;
    }
    return static_cast<size_t>(end_ - pos_) >= n;
}

size_t Source::ReadRaw(uint8_t *to, size_t room) {
    if (inflater_) return Inflate(to, room);
    const size_t got = std::fread(to, 1, room, stream_);
    if (got < room && std::ferror(stream_)) failed_ = true;
    return got;
}

bool Source::StartGzip() {
    if (!Ensure(2) || base_ != 0 || pos_ != begin_ || pos_[0] != 0x1F || pos_[1] != 0x8B) return false;
    inflater_ = std::make_unique<Inflater>();
    Inflater &g = *inflater_;
    if (memory_) {
        // Read from the caller's octets where they are; decompressed into a
        // window of its own.
        g.memory = g.next = pos_;
        g.left = static_cast<size_t>(end_ - pos_);
        g.input_end = true;
        memory_ = false;
        buffer_.resize(kWindow);
    } else {
        // The window holds the file's first octets: they become the first
        // compressed chunk.
        g.in.assign(pos_, end_);
        g.next = g.in.data();
        g.left = g.in.size();
        g.input_end = eof_;
    }
    begin_ = pos_ = end_ = buffer_.data();
    eof_ = false;
#ifdef CGMR_HAVE_ZLIB
    // 16 + 15: a gzip wrapper and the largest window.
    if (inflateInit2(&g.z, 16 + 15) != Z_OK) {
        CompressedFault(MFR_ERROR, "zlib could not be set up to decompress the gzip-compressed metafile");
        g.done = true;
    } else {
        g.live = true;
    }
#else
    CompressedFault(MFR_ERROR, "a gzip-compressed metafile: this reader was built without zlib and cannot decompress it");
    g.done = true;
#endif
    return true;
}

uint64_t Source::CompressedOffset() const {
    const Inflater &g = *inflater_;
    if (g.memory) return static_cast<uint64_t>(g.next - g.memory);
    return g.before + static_cast<uint64_t>(g.next - g.in.data());
}

void Source::CompressedFault(int32_t severity, const std::string &what) {
    Fault f;
    f.code = MFR_FAULT_COMPRESSED;
    f.severity = severity;
    f.offset = CompressedOffset();
    f.message = what + " (compressed octet " + std::to_string(f.offset) + ")";
    faults_.push_back(std::move(f));
}

// More compressed octets behind those zlib has not taken yet; false when
// there are none.
bool Source::FeedCompressed() {
    Inflater &g = *inflater_;
    if (g.memory) return false;  // all of it is in view from the start
    if (g.input_end) return false;
    const size_t kept = g.left;
    g.before += static_cast<uint64_t>(g.next - g.in.data());
    if (kept) std::memmove(g.in.data(), g.next, kept);
    g.in.resize(kept + Inflater::kChunk);
    const size_t got = std::fread(g.in.data() + kept, 1, g.in.size() - kept, stream_);
    if (got < g.in.size() - kept) {
        g.input_end = true;
        if (std::ferror(stream_)) failed_ = true;
    }
    g.in.resize(kept + got);
    g.next = g.in.data();
    g.left = g.in.size();
    return got > 0;
}

#ifdef CGMR_HAVE_ZLIB

size_t Source::Inflate(uint8_t *to, size_t room) {
    Inflater &g = *inflater_;
    size_t got = 0;
    while (got < room && !g.done) {
        if (g.left == 0 && !FeedCompressed()) {
            if (failed_) {
                g.done = true;  // an I/O failure, reported as such
                break;
            }
        }
        // zlib counts in 32 bits: large memory inputs go in slices.
        const uInt in = g.left > (1u << 30) ? (1u << 30) : static_cast<uInt>(g.left);
        const size_t want = room - got;
        g.z.next_in = const_cast<Bytef *>(g.next);
        g.z.avail_in = in;
        g.z.next_out = to + got;
        g.z.avail_out = want > (1u << 30) ? (1u << 30) : static_cast<uInt>(want);
        const uInt out_before = g.z.avail_out;
        const int rc = inflate(&g.z, Z_NO_FLUSH);
        const size_t taken = in - g.z.avail_in, made = out_before - g.z.avail_out;
        g.next += taken;
        g.left -= taken;
        got += made;
        g.out += made;
        if (rc == Z_OK) continue;
        if (rc == Z_STREAM_END) {
            if (!NextMember()) g.done = true;
            continue;
        }
        if (rc == Z_BUF_ERROR && g.left == 0 && !g.input_end) continue;  // wants more input
        if (rc == Z_BUF_ERROR) {
            CompressedFault(MFR_ERROR, "the gzip-compressed input is truncated: it ends inside a compressed member, "
                                       "after " + std::to_string(g.out) + " decompressed octets");
        } else {
            CompressedFault(MFR_ERROR, std::string("the gzip-compressed input is corrupt (") +
                                           (g.z.msg ? g.z.msg : "zlib error " + std::to_string(rc)) + "), after " +
                                           std::to_string(g.out) + " decompressed octets");
        }
        g.done = true;
    }
    return got;
}

// At the end of a gzip member. As gzip does: another member follows (its
// output continues the stream), or zero octets of padding end the input, or
// anything else is trailing garbage, ignored with a warning.
bool Source::NextMember() {
    Inflater &g = *inflater_;
    while (g.left < 2 && FeedCompressed()) {
    }
    if (g.left == 0) return false;
    if (g.left >= 2 && g.next[0] == 0x1F && g.next[1] == 0x8B) {
        inflateReset(&g.z);
        return true;
    }
    for (;;) {
        for (size_t k = 0; k < g.left; ++k)
            if (g.next[k] != 0) {
                g.next += k;
                g.left -= k;
                CompressedFault(MFR_WARNING, "octets after the last gzip member that are no gzip member: ignored");
                return false;
            }
        g.next += g.left;
        g.left = 0;
        if (!FeedCompressed()) return false;
    }
}

#else

size_t Source::Inflate(uint8_t *, size_t) { return 0; }
bool Source::NextMember() { return false; }

#endif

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
        const size_t n = ReadRaw(record_.data(), kRecord);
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
        const size_t more = ReadRaw(record_.data() + part, kRecord - part);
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
            if (!memory_ && !eof_ && n > kWindow && pos_ == end_) {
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
