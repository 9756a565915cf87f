#include "check/driver.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CGMFUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CGMFUZZ_ASAN 1
#endif
#ifdef CGMFUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "cgmwriter.h"
#include "frame/frame.h"
#include "check/checker.h"
#include "check/exports_registry.h"

namespace cgmfuzz {

namespace {

// ---------------------------------------------------------------------------
// Reading the input. Past its end every read gives zeros, so any input is a
// complete program.

const int32_t kInts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22, 23,
                         24, 29, 30, 31, 32, 40, 41, -1, -2, 64, 127, 128, 187, 188, 189, 254, 255, 256,
                         300, 32704, 32705, 32767, 32768, 65535, 65536, 16777215, INT_MAX, INT_MIN};
// Compression types of the tiles: the valid ones first, then the refused.
const int32_t kCompression[] = {2, 0, 1, 3, 4, 5, 6, 8, 7, 9, -1};
// Counts and string lengths: mostly a few, now and then one around a short
// form or a clear-text line, rarely one that crosses partitions and buffer
// flushes. A large list costs a thousand times what a short one does, so
// each input has kLargeBudget units for large choices; past that they fall
// back to middle ones. In clear text, where a value takes several bytes and
// there are no partitions, large counts are an eighth as large.
const int32_t kMiddleCounts[] = {30, 31, 127, 128, 254, 255, 256, 300};
const int32_t kLargeCounts[] = {1000, 8176, 8191, 8192, 16351, 16352, 16383, 16384, 32703, 32704, 32705, 32767, 32768, 40000};
const int32_t kMiddleLengths[] = {78, 79, 80, 81, 254, 255, 256, 300};
const int32_t kLargeLengths[] = {1000, 32703, 32704, 32705, 40000};
constexpr int32_t kLargeBudget = 80000;
int32_t g_large_left = 0;        // of kLargeBudget, for the input in progress
int32_t g_large_divisor = 1;     // 8 while a clear-text metafile is active

bool TakeLarge(int32_t n) {
    if (n > g_large_left) return false;
    g_large_left -= n;
    return true;
}

class Input {
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return size_ == 0; }
    uint8_t Byte() {
        if (!size_) return 0;
        --size_;
        return *data_++;
    }
    uint32_t Raw32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return v;
    }
    int Below(int n) { return Byte() % n; }
    // The next `n` bytes (fewer at the end) as an input of their own.
    Input Take(size_t n) {
        if (n > size_) n = size_;
        Input part(data_, n);
        data_ += n;
        size_ -= n;
        return part;
    }
    int32_t Int() {
        uint8_t b = Byte();
        if (b < 216) return kInts[b % (sizeof kInts / sizeof kInts[0])];
        return static_cast<int32_t>(Raw32());
    }
    // A small enumerated value most of the time, any value now and then.
    int32_t Enum(int range) {
        uint8_t b = Byte();
        if (b < 232) return b % (range + 1);  // range itself is one past the last valid value
        return b & 1 ? -1 : Int();
    }
    double Real() {
        uint8_t b = Byte();
        switch (b & 3) {
            case 0: return static_cast<double>(b >> 2) - 20.0;
            case 1: return (static_cast<double>(b >> 2) - 32.0) / 8.0;
            case 2: {
                uint64_t bits = static_cast<uint64_t>(Raw32()) << 32 | Raw32();
                double d;
                std::memcpy(&d, &bits, sizeof d);
                return d;
            }
            default: {
                static const double kReals[] = {0.0, -0.0, 0.1, -1.25, 2.5, 65535.99999, 32768.0, -32769.0,
                                                4294967296.0, -2147483649.5, 1e300, -1e300, 1e-310, DBL_MAX,
                                                HUGE_VAL, -HUGE_VAL, NAN, 1e15};
                return kReals[(b >> 2) % (sizeof kReals / sizeof kReals[0])];
            }
        }
    }
    // A count for a list of at most `most` entries; sometimes negative.
    int32_t Count(int32_t most) {
        uint8_t b = Byte();
        int32_t n;
        if (b < 224) {
            n = (b + 1) % 7;
        } else if (b < 252) {
            n = kMiddleCounts[b % (sizeof kMiddleCounts / sizeof kMiddleCounts[0])];
            if (b >= 240) {
                int32_t large = kLargeCounts[Byte() % (sizeof kLargeCounts / sizeof kLargeCounts[0])] / g_large_divisor;
                if (TakeLarge(large < most ? large : most)) n = large;
            }
        } else {
            return b & 1 ? -1 : INT_MIN;
        }
        return n < most ? n : most;
    }

private:
    const uint8_t *data_;
    size_t size_;
};

// ---------------------------------------------------------------------------
// Caller data: fixed pools for long runs, and a per-call arena for records.

constexpr size_t kBytePool = 1 << 17;
constexpr size_t kPointPool = 20000;

const unsigned char *BytePool() {
    static unsigned char pool[kBytePool];
    static bool filled = false;
    if (!filled) {
        // Mostly letters, with quotes, line feeds, ";" and other bytes mixed
        // in, so that clear-text quoting and line breaking get exercised.
        uint32_t x = 2463534242u;
        for (size_t i = 0; i < kBytePool; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            uint32_t r = x % 100;
            pool[i] = r < 60 ? static_cast<unsigned char>('a' + x / 100 % 26)
                      : r < 68 ? '\''
                      : r < 76 ? '"'
                      : r < 80 ? '\n'
                      : r < 84 ? ';'
                      : r < 88 ? ' '
                               : static_cast<unsigned char>(x >> 8);
        }
        filled = true;
    }
    return pool;
}

const VdcPoint *PointPool() {
    static VdcPoint pool[kPointPool];
    static bool filled = false;
    if (!filled) {
        for (size_t i = 0; i < kPointPool; ++i) {
            int v = static_cast<int>(i % 2000) - 1000;
            if (i % 2) {
                pool[i].x.real = v * 0.5;
                pool[i].y.real = -v * 0.25;
            } else {
                pool[i].x = VdcValue{};
                pool[i].y = VdcValue{};
                pool[i].x.integer = v;
                pool[i].y.integer = v * 31;
            }
        }
        filled = true;
    }
    return pool;
}

void Poison(const void *at, size_t n) {
#ifdef CGMFUZZ_ASAN
    __asan_poison_memory_region(at, n);
#else
    (void)at, (void)n;
#endif
}

void Unpoison(const void *at, size_t n) {
#ifdef CGMFUZZ_ASAN
    __asan_unpoison_memory_region(at, n);
#else
    (void)at, (void)n;
#endif
}

// The caller records of one step, zeroed, carved from one block that every
// step reuses, so that building them costs no heap traffic. Under
// AddressSanitizer the block is poisoned except for the records in use, so
// a read past the end of a caller's array is caught as it would be on the
// heap. A record too large for what is left gets a heap block of its own.
class Arena {
public:
    Arena() {
        static bool poisoned = false;
        if (!poisoned) Poison(block_, kSize);
        poisoned = true;
    }
    ~Arena() { Clear(); }
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;

    template <class T>
    T *New(size_t n) {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= kAlign);
        size_t bytes = (n ? n : 1) * sizeof(T);
        size_t at = (used_ + kAlign - 1) / kAlign * kAlign;
        void *data;
        if (bytes <= kSize - kFence && at <= kSize - kFence - bytes) {
            data = block_ + at;
            Unpoison(data, bytes);
            used_ = at + bytes + kFence;
        } else {
            data = std::malloc(bytes);
            if (!data) std::abort();
            spilled_.push_back(data);
        }
        std::memset(data, 0, bytes);
        return static_cast<T *>(data);
    }
    void Clear() {
        Poison(block_, used_);
        used_ = 0;
        for (void *p : spilled_) std::free(p);
        spilled_.clear();
    }

private:
    static constexpr size_t kSize = size_t{1} << 22;
    static constexpr size_t kAlign = 16;
    static constexpr size_t kFence = 32;  // poisoned bytes after each record
    alignas(16) static unsigned char block_[kSize];
    size_t used_ = 0;
    std::vector<void *> spilled_;
};
alignas(16) unsigned char Arena::block_[Arena::kSize];

// ---------------------------------------------------------------------------
// Memory and streams the library is given.

struct Hooks {
    long calls = 0;
    long fail_at = 0;  // 0: never
    bool fail_from_then_on = false;
    long live = 0;
    bool released_twice = false;
};
Hooks g_hooks;

// Every metafile takes two buffer blocks. Fresh ones from AddressSanitizer's
// allocator cost more than a typical input does (new pages for as long as
// its quarantine of released blocks fills), so released buffer blocks are
// kept here for the next metafile instead: poisoned meanwhile, so that a use
// after release is still caught, and filled on reuse as the allocator fills
// new blocks. Each was allocated at its exact size, so the allocator's guard
// after its end stays. Other blocks go to the allocator as they are.
class BufferBlocks {
public:
    void *Take() {
        if (!spare_count_) return nullptr;
        void *block = spare_[--spare_count_];
        Unpoison(block, kSize);
        std::memset(block, 0xBE, kFill);
        return block;
    }
    void Track(void *block) {
        for (void *&slot : live_)
            if (!slot) {
                slot = block;
                return;
            }
    }
    // Keeps a released buffer block; false for any other block.
    bool Keep(void *block) {
        for (int i = 0; i < spare_count_; ++i)
            if (spare_[i] == block) return g_hooks.released_twice = true;
        for (void *&slot : live_) {
            if (slot != block) continue;
            slot = nullptr;
            if (spare_count_ == kSlots) return false;
            Poison(block, kSize);
            spare_[spare_count_++] = block;
            return true;
        }
        return false;
    }
    static constexpr size_t kSize = mfw::kBufferBlock;

private:
    static constexpr size_t kFill = 4096;
    static constexpr int kSlots = 2 * MFW_MAX_FILES + 2;
    void *live_[kSlots] = {};
    void *spare_[kSlots] = {};
    int spare_count_ = 0;
};
BufferBlocks g_buffer_blocks;

void *MFW_CALL FuzzAlloc(int byte_count) {
    long call = ++g_hooks.calls;
    if (g_hooks.fail_at && (call == g_hooks.fail_at || (g_hooks.fail_from_then_on && call > g_hooks.fail_at)))
        return nullptr;
    size_t size = byte_count > 0 ? static_cast<size_t>(byte_count) : 1;
    void *block = size == BufferBlocks::kSize ? g_buffer_blocks.Take() : nullptr;
    if (!block) block = std::malloc(size);
    if (block && size == BufferBlocks::kSize) g_buffer_blocks.Track(block);
    if (block) ++g_hooks.live;
    return block;
}

void MFW_CALL FuzzRelease(void *block) {
    if (!block) return;
    --g_hooks.live;
    if (!g_buffer_blocks.Keep(block)) std::free(block);
}

// An unbuffered stream that keeps what it is given in memory and, past its
// limit, takes only what fits and reports exactly that. Its FILE* lives as
// long as the process: opening one per metafile cost more than most inputs.
struct Sink {
    std::string accepted;
    size_t limit = SIZE_MAX;
    FILE *file = nullptr;

    // Ready for a new metafile: empty, no error indicator, taking `limit`
    // bytes in all. False where there is no such stream.
    bool Reset(size_t limit_bytes) {
        if (!file) {
#ifndef _WIN32  // glibc only; elsewhere no metafile opens
            cookie_io_functions_t io = {};
            io.write = &Sink::Write;
            file = fopencookie(this, "wb", io);
#endif
            if (!file) return false;
            std::setvbuf(file, nullptr, _IONBF, 0);
        }
        std::clearerr(file);
        accepted.clear();
        limit = limit_bytes;
        return true;
    }

    static ssize_t Write(void *cookie, const char *bytes, size_t size) {
        auto *self = static_cast<Sink *>(cookie);
        size_t room = self->limit > self->accepted.size() ? self->limit - self->accepted.size() : 0;
        size_t k = size < room ? size : room;
        self->accepted.append(bytes, k);
        return static_cast<ssize_t>(k);
    }
};

uint64_t Fnv(const std::string &bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

bool IsResourceCode(int code) {
    return code == MFW_ERR_NO_MEMORY || code == MFW_ERR_WRITE || code == MFW_ERR_STAGING_FULL;
}

// ---------------------------------------------------------------------------
// One run.

// What the driver knows of one open metafile.
struct OpenFile {
    Sink sink;
    int encoding = 0;
    std::string produced;      // every byte the library has produced for it, in order
    size_t accepted_seen = 0;  // bytes of the sink already compared with `produced`
    // Bytes of `produced` that successful calls wrote, each call's own run of
    // elements checked as it returned: all of them, for a metafile that the
    // framing check need not walk again at its close.
    size_t checked = 0;
    bool damaged = false;      // a write failure may have left an element unfinished
    bool broken = false;       // ... and did: element calls and the close say so
    bool in_use = false;
};

// One more than the handles, for the stream of a create that is refused.
// Pooled for the life of the process, with their streams and the capacity
// of their strings.
OpenFile g_files[MFW_MAX_FILES + 1];

OpenFile *AcquireFile(int encoding, size_t limit) {
    for (OpenFile &f : g_files) {
        if (f.in_use) continue;
        if (!f.sink.Reset(limit)) return nullptr;
        f.encoding = encoding;
        f.produced.clear();
        f.accepted_seen = 0;
        f.checked = 0;
        f.damaged = false;
        f.broken = false;
        f.in_use = true;
        return &f;
    }
    return nullptr;
}

void ReleaseFile(OpenFile *&f) {
    if (f) f->in_use = false;
    f = nullptr;
}

// Buffered bytes compared again after every call: where an element that
// stepped back over its predecessor would land. All of the buffer is
// compared before a close, and every byte again as it reaches the stream.
constexpr size_t kRecheck = 64;

class Run {
public:
    Run(const uint8_t *data, size_t size, bool keep_transcript)
        : program_(data, size), in_(nullptr, 0), keep_transcript_(keep_transcript) {}
    ~Run() {
        for (OpenFile *&f : files_) ReleaseFile(f);
    }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;
    std::string Go();
    const std::string &Transcript() const { return transcript_; }

private:
    Input program_;  // one step after another: an operation byte, an argument count, the arguments
    Input in_;       // the arguments of the step in progress
    Arena arena_;
    OpenFile *files_[MFW_MAX_FILES] = {};
    int active_ = -1;
    std::string failure_;
    std::string transcript_;
    bool keep_transcript_;
    int calls_ = 0;

    bool Broken(const std::string &what) {
        if (failure_.empty()) failure_ = "call " + std::to_string(calls_) + ": " + what;
        return false;
    }
    void Note(int op, int result) {
        if (!keep_transcript_) return;
        transcript_ += std::to_string(op) + ":" + std::to_string(result) + "/" +
                       std::to_string(MFW_GetLastError()) + " ";
    }

    // Brings `produced` up to date with the sink and the main buffer, and
    // checks that nothing produced before has changed: no byte lost,
    // repeated or rewritten. Bytes that reached the stream are compared once;
    // those still buffered, the last kRecheck of them or with `whole_buffer`
    // all of them.
    bool Sync(int h, bool whole_buffer = false) {
        OpenFile &f = *files_[h];
        const mfw::FileRecord *record = mfw::g_state.handle_table[h];
        if (!record) return Broken("handle " + std::to_string(h) + " open but its slot is empty");
        const std::string &acc = f.sink.accepted;
        const char *buf = reinterpret_cast<const char *>(record->buffer_start);
        size_t buffered = static_cast<size_t>(record->buffer_pos - record->buffer_start);
        size_t total = acc.size() + buffered;
        std::string &p = f.produced;
        if (total < p.size()) return Broken("output shrank from " + std::to_string(p.size()) + " to " + std::to_string(total));
        size_t upto = acc.size() < p.size() ? acc.size() : p.size();
        if (f.accepted_seen < upto && acc.compare(f.accepted_seen, upto - f.accepted_seen, p, f.accepted_seen, upto - f.accepted_seen) != 0)
            return Broken("stream received bytes other than those produced");
        if (acc.size() < p.size()) {
            size_t seen = p.size() - acc.size();
            size_t from = whole_buffer || seen <= kRecheck ? 0 : seen - kRecheck;
            if (std::memcmp(buf + from, p.data() + acc.size() + from, seen - from) != 0)
                return Broken("buffered bytes changed after they were written");
        }
        if (acc.size() > p.size()) p.append(acc, p.size(), std::string::npos);
        size_t from_buffer = p.size() - acc.size();
        p.append(buf + from_buffer, buffered - from_buffer);
        f.accepted_seen = acc.size();
        return true;
    }

    // The framing of the run of whole elements a successful call wrote.
    bool CheckRun(int encoding, std::string_view bytes, int op) {
        cgmtest::CheckResult r = cgmtest::CheckFraming(bytes, encoding);
        if (!r.ok) return Broken("a successful call, op " + std::to_string(op) + ": " + r.error);
        return true;
    }

    // Closes a metafile of the model through the library's close (or after
    // the library closed it itself) and checks what reached its stream.
    bool Retire(int h, bool close_reported_ok) {
        OpenFile &f = *files_[h];
        const std::string &acc = f.sink.accepted;
        if (acc.size() > f.produced.size() || acc.compare(0, acc.size(), f.produced, 0, acc.size()) != 0)
            Broken("stream holds bytes that were never produced");
        // A stream without a limit never refuses, so nothing may be missing.
        if ((close_reported_ok || f.sink.limit == SIZE_MAX) && acc != f.produced)
            Broken("metafile closed with bytes missing from its stream");
        if (keep_transcript_) {
            transcript_ += '#';
            transcript_ += std::to_string(acc.size()) + ":" + std::to_string(Fnv(acc)) + " ";
        }
        // Each call's bytes passed the framing check, so the whole does.
        if (!f.damaged && acc == f.produced && f.checked != acc.size())
            Broken("closed metafile holds bytes that no call wrote");
        ReleaseFile(files_[h]);
        if (active_ == h) active_ = -1;
        return failure_.empty();
    }

    int ModelLowestFree() const {
        for (int h = 0; h < MFW_MAX_FILES; ++h)
            if (!files_[h]) return h;
        return -1;
    }
    int ModelOpenCount() const {
        int n = 0;
        for (const auto &f : files_) n += f != nullptr;
        return n;
    }

    bool Create(int encoding, size_t limit, bool make_active);
    bool Close(int h);
    bool Reinitialize(bool terminate_first);
    bool Element(int op);
    // The generators of Element, one per export (see kGenerators).
    using Generator = bool (Run::*)(int op);
    static const Generator kGenerators[];
    bool CallTerm(int op);
    bool CallString(int op);
    bool CallStringList(int op);
    bool CallInteger(int op);
    bool CallIntPrec(int op);
    bool CallIndexPrec(int op);
    bool CallRealPrecision(int op);
    bool CallVdcType(int op);
    bool CallMode(int op);
    bool CallScaleMode(int op);
    bool CallCharCodeAnnounce(int op);
    bool CallCharSetList(int op);
    bool CallMFElementList(int op);
    bool CallBeginMFDefaults(int op);
    bool CallEndMFDefaults(int op);
    bool CallPoly(int op);
    bool CallPolySet(int op);
    bool CallPolyBezier(int op);
    bool CallRect(int op);
    bool CallCircle(int op);
    bool CallFixedPoints(int op);
    bool CallArc3PtClose(int op);
    bool CallArcCenter(int op);
    bool CallArcCenterClose(int op);
    bool CallEllipticalArcClose(int op);
    bool CallText(int op);
    bool CallAppendText(int op);
    bool CallRestrictedText(int op);
    bool CallGdp(int op);
    bool CallColor(int op);
    bool CallColorExtent(int op);
    bool CallColorTable(int op);
    bool CallWidth(int op);
    bool CallReal(int op);
    bool CallOffOn(int op);
    bool CallOrient(int op);
    bool CallInteriorStyle(int op);
    bool CallTextAlign(int op);
    bool CallTextPath(int op);
    bool CallTextPrec(int op);
    bool CallCharHeight(int op);
    bool CallFillRefPoint(int op);
    bool CallAsfList(int op);
    bool CallTransparentCellColor(int op);
    bool CallNoOp(int op);
    bool CallCellArray(int op);
    bool CallPatternTable(int op);
    bool CallBeginTileArray(int op);
    bool CallBitonalTile(int op);
    bool CallTile(int op);
    bool CallBeginStructure(int op);
    bool CallStructureAttribute(int op);
    bool CallEscAppl(int op);
    bool CallMessage(int op);
    bool Registered(int op);
    template <class Call>
    bool Observe(int op, Call &&call, bool width_like = false);
    bool Step();

    // Argument builders.
    int32_t Elem(std::initializer_list<int> natural, bool any = false);
    double Real();
    CgmString Str();
    VdcValue Vdc();
    VdcPoint Point();
    const VdcPoint *Points(int32_t count);
    ColourValue Colour();
    const unsigned char *Bytes(int32_t count);
    SdrMember *Members(int32_t count, int depth);
};

// An element index for an export that takes one: mostly one the export is
// meant for (the caller's precondition), sometimes one that every export must
// refuse, or one of the elements that only clear text has. Any in-table index
// goes to MFW_Term, which writes every element with an empty parameter list.
int32_t Run::Elem(std::initializer_list<int> natural, bool any) {
    static const int32_t kRefused[] = {-1, 189, 190, INT_MIN, INT_MAX, 96, 97, 181, 182, 183, 184, 185, 29, 46, 54, 116};
    uint8_t b = in_.Byte();
    if (b >= 208) return kRefused[b % (sizeof kRefused / sizeof kRefused[0])];
    if (!any) return natural.begin()[b % natural.size()];
    return b < 108 ? natural.begin()[b % natural.size()] : in_.Below(189);
}

CgmString Run::Str() {
    uint8_t b = in_.Byte();
    int32_t n;
    if (b < 200) {
        n = b % 9;
    } else if (b < 248) {
        n = kMiddleLengths[b % (sizeof kMiddleLengths / sizeof kMiddleLengths[0])];
        if (b >= 236) {
            int32_t large = kLargeLengths[in_.Byte() % (sizeof kLargeLengths / sizeof kLargeLengths[0])];
            if (TakeLarge(large)) n = large;
        }
    } else {
        n = b & 1 ? -1 : INT_MIN;
    }
    CgmString s{n, nullptr};
    if (n > 0 && in_.Byte() < 252) {
        size_t offset = (static_cast<size_t>(in_.Byte()) << 8 | in_.Byte()) % (kBytePool - static_cast<size_t>(n));
        s.text = reinterpret_cast<const char *>(BytePool() + offset);
    } else if (n <= 0 && in_.Byte() & 1) {
        s.text = reinterpret_cast<const char *>(BytePool());
    }
    return s;
}

double Run::Real() { return in_.Real(); }

VdcValue Run::Vdc() {
    VdcValue v{};
    if (in_.Byte() & 1)
        v.integer = in_.Int();
    else
        v.real = Real();
    return v;
}

VdcPoint Run::Point() { return VdcPoint{Vdc(), Vdc()}; }

const VdcPoint *Run::Points(int32_t count) {
    uint8_t b = in_.Byte();
    if (count > 0 && b >= 250) return nullptr;
    if (count > 0 && count <= 8 && b < 160) {
        VdcPoint *points = arena_.New<VdcPoint>(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) points[i] = Point();
        return points;
    }
    size_t room = kPointPool - static_cast<size_t>(count > 0 ? count : 0);
    return PointPool() + (static_cast<size_t>(b) * 97 % (room + 1));
}

ColourValue Run::Colour() {
    ColourValue c{};
    switch (in_.Byte() & 3) {
        case 0: c.is_direct = 0; break;
        case 1: c.is_direct = 1; break;
        case 2: c.is_direct = -1; break;
        default: c.is_direct = in_.Int(); break;
    }
    c.c0 = in_.Int();
    c.c1 = in_.Int();
    c.c2 = in_.Int();
    return c;
}

const unsigned char *Run::Bytes(int32_t count) {
    uint8_t b = in_.Byte();
    if (count > 0 && b >= 250) return nullptr;
    size_t room = kBytePool - static_cast<size_t>(count > 0 ? count : 0);
    return BytePool() + (static_cast<size_t>(b) * 131 % (room + 1));
}

// The category ISO/IEC 8632-1 gives each structured data type (-1: none of
// its own, the caller's category counts). A viewport coordinate (15) is a
// real while the active metafile's device viewport is given as a fraction
// of the drawing surface, the default.
int CategoryOf(int data_type) {
    static const int kCategory[23] = {-1, 0, 2, 3, 1, 1, 1, -1, 1, 1, 1, 1, 4, 5, 5, 1, 6, 2, 2, 2, 2, 2, 2};
    if (data_type == 15) {
        const mfw::FileRecord *active = mfw::g_state.active_record;
        return !active || active->device_viewport_mode == 0 ? 4 : 1;
    }
    return data_type >= 0 && data_type <= 22 ? kCategory[data_type] : -1;
}

SdrMember *Run::Members(int32_t count, int depth) {
    if (count < 0) return in_.Byte() & 1 ? nullptr : arena_.New<SdrMember>(1);
    if (count > 0 && in_.Byte() >= 253) return nullptr;
    SdrMember *members = arena_.New<SdrMember>(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        SdrMember &m = members[i];
        uint8_t t = in_.Byte();
        m.data_type = t < 240 ? (t + 6) % 24 : in_.Int();
        m.category = in_.Below(9) - 1;
        int category = CategoryOf(m.data_type);
        if (category < 0) category = m.category;
        uint8_t c = in_.Byte();
        int32_t n = c < 200 ? c % 4 : in_.Count(category == 5 ? 64 : 20000);
        if (category == 0 && n > 4) n = 4;
        if (category == 0 && depth >= 5) n = 0;
        m.count = n;
        m.data = nullptr;
        if (n <= 0 || in_.Byte() >= 253) continue;
        size_t k = static_cast<size_t>(n);
        switch (category) {
            case 0: m.data = Members(n, depth + 1); break;
            case 1:
            case 2:
            case 3: {
                size_t values = category == 3 ? 3 * k : k;
                int32_t *ints = arena_.New<int32_t>(values);
                for (size_t j = 0; j < values; ++j) ints[j] = j < 12 ? in_.Int() : static_cast<int32_t>(j * 37);
                m.data = ints;
                break;
            }
            case 4: {
                double *reals = arena_.New<double>(k);
                for (size_t j = 0; j < k; ++j) reals[j] = j < 4 ? Real() : static_cast<double>(j) / 3;
                m.data = reals;
                break;
            }
            case 5: {
                CgmString *strings = arena_.New<CgmString>(k);
                for (size_t j = 0; j < k; ++j) strings[j] = Str();
                m.data = strings;
                break;
            }
            case 6: {
                VdcValue *vdcs = arena_.New<VdcValue>(k);
                for (size_t j = 0; j < k; ++j) vdcs[j] = j < 4 ? Vdc() : PointPool()[j % kPointPool].x;
                m.data = vdcs;
                break;
            }
            default: break;
        }
    }
    return members;
}

// Runs one element call on the active metafile and checks: the last-error
// code matches the result; a success wrote whole elements; a refusal wrote
// and staged nothing, and allocated nothing unless it was refused for want
// of memory; a write failure damaged at most the element in progress, and
// broke the metafile exactly when it cut that element short, after which
// the metafile is replaced by a fresh one.
template <class Call>
bool Run::Observe(int op, Call &&call, bool width_like) {
    int h = active_;
    size_t before = 0, staged_before = 0;
    if (h >= 0) {
        if (!Sync(h)) return false;
        before = files_[h]->produced.size();
        if (before != files_[h]->checked) return Broken("metafile received bytes while no call wrote to it");
        const mfw::FileRecord *record = mfw::g_state.handle_table[h];
        staged_before = static_cast<size_t>(record->staging_pos - record->staging_start);
    }
    long allocs_before = g_hooks.calls;
    int result = call();
    int code = MFW_GetLastError();
    Note(op, result);
    if (result != 0 && result != 1) return Broken("result " + std::to_string(result));
    if (result == 0 && code != -1) return Broken("success with last-error " + std::to_string(code));
    if (result == 1 && (code < 3000 || code > MFW_ERR_BROKEN) && !(width_like && code == -1))
        return Broken("failure without a code, op " + std::to_string(op));
    if (h < 0) {
        if (result == 0) return Broken("element written with no metafile active, op " + std::to_string(op));
        return true;
    }
    if (!Sync(h)) return false;
    OpenFile &f = *files_[h];
    std::string_view segment = std::string_view(f.produced).substr(before);
    const mfw::FileRecord *record = mfw::g_state.handle_table[h];
    size_t staged_after = static_cast<size_t>(record->staging_pos - record->staging_start);
    if (result == 0) {
        f.checked = f.produced.size();
        return CheckRun(f.encoding, segment, op);
    }
    if (code == MFW_ERR_BROKEN) return Broken("metafile broken with no write failure, op " + std::to_string(op));
    if (code != MFW_ERR_WRITE) {
        // Refused, for its arguments or for a resource it asks for before
        // its first byte (memory, staging room): nothing written or staged.
        if (!segment.empty()) return Broken("refused call (" + std::to_string(code) + ") wrote " + std::to_string(segment.size()) + " bytes, op " + std::to_string(op));
        if (staged_after != staged_before) return Broken("refused call staged bytes, op " + std::to_string(op));
        if (!IsResourceCode(code) && g_hooks.calls != allocs_before) return Broken("refused call allocated, op " + std::to_string(op));
        return true;
    }
    // A write failure. One that cut its element short (its bytes in the
    // output make no whole element) has broken the metafile: the next
    // element call fails with MFW_ERR_BROKEN and writes nothing, and so
    // does the close. One that left its element whole or untouched has not.
    f.damaged = true;
    const bool cut = !segment.empty() && !cgmtest::CheckFraming(segment, f.encoding).ok;
    const size_t produced = f.produced.size();
    const int next = MFW_Term(MFW_EL_ENDPIC);
    const int next_code = MFW_GetLastError();
    Note(op, next);
    if (!Sync(h)) return false;
    f.broken = next == 1 && next_code == MFW_ERR_BROKEN;
    if (cut && !f.broken) return Broken("a write failure cut an element, yet the metafile took a call, op " + std::to_string(op));
    if (!cut && f.broken) return Broken("metafile broken by a write failure that cut nothing, op " + std::to_string(op));
    if (f.broken && f.produced.size() != produced) return Broken("a broken metafile took bytes, op " + std::to_string(op));
    // The damaged metafile is closed and a fresh one takes its place.
    int encoding = f.encoding;
    if (!Close(h)) return false;
    return Create(encoding, SIZE_MAX, true);
}

bool Run::Create(int encoding, size_t limit, bool make_active) {
    OpenFile *file = AcquireFile(encoding, limit);
    if (!file) return true;  // no stream of this kind here (see Sink)
    int expected = ModelLowestFree();
    bool valid = encoding == MFW_ENCODING_BINARY || encoding == MFW_ENCODING_CLEARTEXT;
    int h = MFW_CreateRemoteCgmFile(file->sink.file, encoding);
    int code = MFW_GetLastError();
    Note(100, h);
    if (h >= 0) {
        if (code != -1) return Broken("create succeeded with a code");
        if (!valid) return Broken("create accepted encoding " + std::to_string(encoding));
        if (h != expected) return Broken("create returned " + std::to_string(h) + ", lowest free is " + std::to_string(expected));
        files_[h] = file;
        if (make_active) {
            if (MFW_SetActiveHandle(h) != 0) return Broken("cannot make a new metafile active");
            active_ = h;
        }
        return true;
    }
    bool wrote = !file->sink.accepted.empty();
    ReleaseFile(file);
    if (h != -1) return Broken("create returned " + std::to_string(h));
    if (!valid ? code != MFW_ERR_ENCODING
               : expected < 0 ? code != MFW_ERR_NO_HANDLE : code != MFW_ERR_NO_MEMORY)
        return Broken("create failed with " + std::to_string(code));
    if (wrote) return Broken("failed create wrote to the stream");
    return true;
}

bool Run::Close(int h) {
    bool open = h >= 0 && h < MFW_MAX_FILES && files_[h];
    if (open && !Sync(h, true)) return false;
    int r = MFW_CloseCgmFile(h);
    int code = MFW_GetLastError();
    Note(101, r);
    if (!open) {
        int want = h < 0 || h >= MFW_MAX_FILES ? MFW_ERR_BAD_HANDLE : MFW_ERR_NOT_OPEN;
        if (r != 1 || code != want) return Broken("close of " + std::to_string(h) + " gave " + std::to_string(r) + "/" + std::to_string(code));
        if (h == active_) active_ = -1;
        return true;
    }
    const bool broken = files_[h]->broken;
    if (broken ? (r != 1 || code != MFW_ERR_BROKEN) : r == 0 ? code != -1 : (r != 1 || code != MFW_ERR_WRITE))
        return Broken("close gave " + std::to_string(r) + "/" + std::to_string(code));
    if (mfw::g_state.handle_table[h]) return Broken("close left the slot filled");
    return Retire(h, r == 0);
}

bool Run::Reinitialize(bool terminate_first) {
    for (int h = 0; h < MFW_MAX_FILES; ++h)
        if (files_[h] && !Sync(h, true)) return false;
    if (terminate_first) {
        MFW_Terminate();
        Note(102, 0);
    }
    MFW_Initialize(&FuzzAlloc, &FuzzRelease);
    Note(103, 0);
    for (int h = 0; h < MFW_MAX_FILES; ++h) {
        if (!files_[h]) continue;
        if (mfw::g_state.handle_table[h]) return Broken("metafile still open after a new start");
        if (!Retire(h, false)) return false;
    }
    active_ = -1;
    return true;
}

bool Run::Step() {
    arena_.Clear();
    ++calls_;
    // Each step reads its arguments from its own bytes only, so that a
    // change to one step leaves the steps after it as they were.
    uint8_t op = program_.Byte();
    in_ = program_.Take(program_.Byte());
    g_large_divisor = active_ >= 0 && files_[active_]->encoding == MFW_ENCODING_CLEARTEXT ? 8 : 1;
    switch (op % 72) {
        case 0:
        case 1: {
            int encoding = op & 0x80 ? MFW_ENCODING_CLEARTEXT : MFW_ENCODING_BINARY;
            if (in_.Byte() >= 248) encoding = in_.Int();
            size_t limit = SIZE_MAX;
            uint8_t b = in_.Byte();
            if (b >= 224) {
                // A stream that stops taking bytes around a buffer flush.
                static const size_t kLimits[] = {0, 1, 2, 15, 16, 32751, 32752, 32766, 32767, 32768, 65534, 65535};
                limit = kLimits[b % (sizeof kLimits / sizeof kLimits[0])];
                if (b & 1) limit += in_.Byte();
            }
            return Create(encoding, limit, (in_.Byte() & 3) != 0);
        }
        case 2: return Close(in_.Below(12) - 1);
        case 3: {
            int h = in_.Below(12) - 1;
            int r = MFW_SetActiveHandle(h);
            int code = MFW_GetLastError();
            Note(104, r);
            bool open = h >= 0 && h < MFW_MAX_FILES && files_[h];
            if (open ? (r != 0 || code != -1) : (r != 1 || (code != MFW_ERR_BAD_HANDLE && code != MFW_ERR_NOT_OPEN)))
                return Broken("set active " + std::to_string(h) + " gave " + std::to_string(r));
            if (open) active_ = h;
            return true;
        }
        case 4: {
            int level = in_.Below(10) - 1;
            int r = MFW_SetDebug(level);
            Note(105, r);
            if (r != (level >= 0 && level <= 7 ? 0 : 1)) return Broken("set debug");
            char version[4] = {};
            int before = MFW_GetLastError();
            const char expected[4] = {static_cast<char>('0' + CGMW_VERSION_MAJOR), '.',
                                      static_cast<char>('0' + CGMW_VERSION_MINOR), '\0'};
            if (MFW_GetVersion(version) != 0 || std::memcmp(version, expected, 4) != 0) return Broken("version");
            if (MFW_GetVersion(nullptr) != 1 || MFW_GetLastError() != before) return Broken("version of null");
            return true;
        }
        case 5: {
            // Only opens the library refuses before it reaches the file
            // system: a bad encoding, no name, or every handle in use.
            bool named = in_.Byte() & 1;
            int encoding = in_.Byte() & 1 ? MFW_ENCODING_BINARY : in_.Int();
            bool refused_first = (encoding != MFW_ENCODING_BINARY && encoding != MFW_ENCODING_CLEARTEXT) ||
                                 ModelOpenCount() == MFW_MAX_FILES;
            const char *name = named && refused_first ? "/nonexistent-directory/out.cgm" : nullptr;
            int h = MFW_CreateCgmFile(name, encoding);
            int code = MFW_GetLastError();
            Note(106, h);
            if (h != -1 || (code != MFW_ERR_NO_STREAM && code != MFW_ERR_ENCODING && code != MFW_ERR_NO_HANDLE))
                return Broken("create of a file that cannot be opened gave " + std::to_string(h) + "/" + std::to_string(code));
            return true;
        }
        case 6: return op < 128 ? Registered(op) : Reinitialize((op & 1) != 0);
        default: return Element(op % 72 - 7);
    }
}

// An export from the registry every test shares, with its valid or its
// hostile call: a newly registered export is fuzzed from its entry alone.
bool Run::Registered(int op) {
    const cgmtest::ExportEntry &entry = cgmtest::Exports()[in_.Byte() % cgmtest::ExportCount()];
    const int element = entry.elements[in_.Byte() % entry.element_count];
    const bool hostile = entry.hostile && (in_.Byte() & 1);
    return Observe(op, [&] { return hostile ? entry.hostile(element) : entry.valid(element); });
}

// One generator per export: it builds the export's arguments from the
// step's bytes and makes the call through Observe. The table is indexed by
// the step's operation, so that an input keeps its meaning while generators
// are added at its end.
bool Run::CallTerm(int op) {
    int32_t e = Elem({12, 13, 14, 15, 16, 100, 101, 104, 28, 29, 98, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126}, true);
    return Observe(op, [&] { return MFW_Term(e); });
}

bool Run::CallString(int op) {
    int32_t e = Elem({12, 14, 18, 99});
    CgmString s = Str();
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_String(e, null ? nullptr : &s); });
}

bool Run::CallStringList(int op) {
    int32_t e = Elem({30, 134});
    int32_t n = in_.Count(64);
    CgmString *strings = arena_.New<CgmString>(n > 0 ? static_cast<size_t>(n) : 1);
    for (int32_t i = 0; i < n; ++i) strings[i] = Str();
    StringListRecord r{n, in_.Byte() >= 252 ? nullptr : strings};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_StringList(e, null ? nullptr : &r); });
}

bool Run::CallInteger(int op) {
    int32_t e = Elem({17, 23, 24, 25, 64, 65, 69, 70, 79, 80, 81, 82, 83, 84, 14});
    int32_t v = in_.Int();
    return Observe(op, [&] { return MFW_Integer(e, v); });
}

bool Run::CallIntPrec(int op) {
    int32_t e = Elem({20, 40, 127});
    int32_t a = in_.Int(), b = in_.Int();
    return Observe(op, [&] { return MFW_IntPrec(e, a, b); });
}

bool Run::CallIndexPrec(int op) {
    int32_t a = in_.Int(), b = in_.Int();
    return Observe(op, [&] { return MFW_IndexPrec(a, b); });
}

bool Run::CallRealPrecision(int op) {
    int32_t e = Elem({21, 41});
    static const double kTriples[][3] = {{0, 9, 23}, {0, 12, 52}, {1, 16, 16}, {1, 32, 32}};
    double a, b;
    int32_t c;
    if (in_.Byte() < 160) {
        const double *t = kTriples[in_.Below(4)];
        a = t[0], b = t[1], c = static_cast<int32_t>(t[2]);
        if (in_.Byte() & 1) c = in_.Below(12) - 1;  // clear text: digits
    } else {
        a = Real(), b = Real(), c = in_.Int();
    }
    return Observe(op, [&] { return MFW_RealPrecision(e, a, b, c); });
}

bool Run::CallVdcType(int op) {
    int32_t t = in_.Enum(2);
    return Observe(op, [&] { return MFW_VdcType(t); });
}

bool Run::CallMode(int op) {
    int32_t e = Elem({34, 35, 36, 37, 136});
    int32_t v = in_.Enum(2);
    return Observe(op, [&] { return MFW_Mode(e, v); });
}

bool Run::CallScaleMode(int op) {
    int32_t m = in_.Enum(2);
    double f = Real();
    return Observe(op, [&] { return MFW_ScaleMode(m, f); });
}

bool Run::CallCharCodeAnnounce(int op) {
    int32_t c = in_.Enum(4);
    return Observe(op, [&] { return MFW_CharCodeAnnounce(c); });
}

bool Run::CallCharSetList(int op) {
    int32_t n = in_.Count(64);
    size_t k = n > 0 ? static_cast<size_t>(n) : 1;
    int32_t *types = arena_.New<int32_t>(k);
    CgmString *names = arena_.New<CgmString>(k);
    for (int32_t i = 0; i < n; ++i) {
        types[i] = in_.Enum(5);
        names[i] = Str();
    }
    CharSetListRecord r{n, types, names};
    if (in_.Byte() >= 252) r.names = nullptr;
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_CharSetList(null ? nullptr : &r); });
}

bool Run::CallMFElementList(int op) {
    int32_t n = in_.Count(2000);
    int32_t *elements = arena_.New<int32_t>(n > 0 ? static_cast<size_t>(n) : 1);
    for (int32_t i = 0; i < n; ++i) elements[i] = i < 16 ? (in_.Byte() >= 192 ? in_.Below(192) - 1 : Elem({0, 1, 96, 97, 181, 185, 29, 46})) : i % 188;
    ElementListRecord r{n, in_.Byte() >= 252 ? nullptr : elements};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_MFElementList(null ? nullptr : &r); });
}

bool Run::CallBeginMFDefaults(int op) {
    return Observe(op, [&] { return MFW_BeginMFDefaults(); });
}

bool Run::CallEndMFDefaults(int op) {
    return Observe(op, [&] { return MFW_EndMFDefaults(); });
}

bool Run::CallPoly(int op) {
    int32_t e = Elem({0, 1, 47, 49, 46, 48, 50, 52});
    int32_t n = in_.Count(static_cast<int32_t>(kPointPool));
    PointListRecord r{n, 0, Points(n)};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_Poly(e, null ? nullptr : &r); });
}

bool Run::CallPolySet(int op) {
    int32_t e = Elem({53, 54});
    int32_t n = in_.Count(4000);
    PolySetVertex *v = arena_.New<PolySetVertex>(n > 0 ? static_cast<size_t>(n) : 1);
    for (int32_t i = 0; i < n; ++i) {
        v[i].point = i < 6 ? Point() : PointPool()[i % kPointPool];
        v[i].edge_out = i < 6 ? in_.Enum(4) : i % 4;
    }
    PolySetRecord r{n, 0, in_.Byte() >= 252 ? nullptr : v};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_PolySet(e, null ? nullptr : &r); });
}

bool Run::CallPolyBezier(int op) {
    int32_t n = in_.Count(static_cast<int32_t>(kPointPool));
    PolyBezierRecord r{in_.Int(), n, Points(n)};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_PolyBezier(null ? nullptr : &r); });
}

bool Run::CallRect(int op) {
    int32_t e = Elem({57, 38, 44, 128});
    VdcPoint p[2] = {Point(), Point()};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_Rect(e, null ? nullptr : p); });
}

bool Run::CallCircle(int op) {
    CircleRecord r{Point(), Vdc()};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_Circle(null ? nullptr : &r); });
}

bool Run::CallFixedPoints(int op) {
    VdcPoint p[5] = {Point(), Point(), Point(), Point(), Point()};
    bool null = in_.Byte() >= 252;
    const VdcPoint *arg = null ? nullptr : p;
    if (op == 20) return Observe(op, [&] { return MFW_Arc3Pt(arg); });
    if (op == 24) return Observe(op, [&] { return MFW_Ellipse(arg); });
    return Observe(op, [&] { return MFW_EllipticalArc(arg); });
}

bool Run::CallArc3PtClose(int op) {
    Arc3PtCloseRecord r{Point(), Point(), Point(), in_.Enum(2)};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_Arc3PtClose(null ? nullptr : &r); });
}

bool Run::CallArcCenter(int op) {
    ArcCenterRecord r{Point(), Point(), Point(), Vdc()};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_ArcCenter(null ? nullptr : &r); });
}

bool Run::CallArcCenterClose(int op) {
    ArcCenterCloseRecord r{Point(), Point(), Point(), Vdc(), in_.Enum(2)};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_ArcCenterClose(null ? nullptr : &r); });
}

bool Run::CallEllipticalArcClose(int op) {
    EllipticalArcCloseRecord r{Point(), Point(), Point(), Point(), Point(), in_.Enum(2)};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_EllipticalArcClose(null ? nullptr : &r); });
}

bool Run::CallText(int op) {
    TextRecord r{Point(), in_.Enum(2), Str()};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_Text(null ? nullptr : &r); });
}

bool Run::CallAppendText(int op) {
    AppendTextRecord r{in_.Enum(2), Str()};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_AppendText(null ? nullptr : &r); });
}

bool Run::CallRestrictedText(int op) {
    RestrictedTextRecord r{Vdc(), Vdc(), Point(), in_.Enum(2), Str()};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_RestrictedText(null ? nullptr : &r); });
}

bool Run::CallGdp(int op) {
    int32_t id = in_.Int();
    int32_t n = in_.Count(static_cast<int32_t>(kPointPool));
    GdpRecord r{id, n, Points(n), Str()};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_Gdp(null ? nullptr : &r); });
}

bool Run::CallColor(int op) {
    int32_t e = Elem({8, 68, 74, 10, 11, 42, 169, 39});
    ColourValue c = Colour();
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_Color(e, null ? nullptr : &c); });
}

bool Run::CallColorExtent(int op) {
    RgbValue lo{in_.Int(), in_.Int(), in_.Int()}, hi{in_.Int(), in_.Int(), in_.Int()};
    uint8_t null = in_.Byte();
    return Observe(op, [&] { return MFW_ColorExtent(null == 254 ? nullptr : &lo, null == 255 ? nullptr : &hi); });
}

bool Run::CallColorTable(int op) {
    int32_t start = in_.Int();
    int32_t n = in_.Count(12000);
    RgbValue *colours = arena_.New<RgbValue>(n > 0 ? static_cast<size_t>(n) : 1);
    for (int32_t i = 0; i < n; ++i)
        colours[i] = i < 4 ? RgbValue{in_.Int(), in_.Int(), in_.Int()} : RgbValue{i, i * 3, i * 7};
    ColorTableRecord r{start, n, in_.Byte() >= 252 ? nullptr : colours};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_ColorTable(null ? nullptr : &r); });
}

bool Run::CallWidth(int op) {
    int32_t e = Elem({7, 67, 86});
    WidthRecord r{0.0, Vdc()};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_Width(e, null ? nullptr : &r); }, true);
}

bool Run::CallReal(int op) {
    int32_t e = Elem({72, 73, 155, 160, 167});
    double v = Real();
    return Observe(op, [&] { return MFW_Real(e, v); });
}

bool Run::CallOffOn(int op) {
    int32_t e = Elem({45, 43, 87});
    int32_t v = in_.Enum(2);
    return Observe(op, [&] { return MFW_OffOn(e, v); });
}

bool Run::CallOrient(int op) {
    int32_t e = Elem({76, 171});
    VdcPoint p[2] = {Point(), Point()};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_Orient(e, null ? nullptr : p); });
}

bool Run::CallInteriorStyle(int op) {
    int32_t s = in_.Enum(5);
    return Observe(op, [&] { return MFW_InteriorStyle(s); });
}

bool Run::CallTextAlign(int op) {
    TextAlignRecord r{in_.Enum(5), in_.Enum(7), Real(), Real()};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_TextAlign(null ? nullptr : &r); });
}

bool Run::CallTextPath(int op) {
    int32_t p = in_.Enum(4);
    return Observe(op, [&] { return MFW_TextPath(p); });
}

bool Run::CallTextPrec(int op) {
    int32_t p = in_.Enum(3);
    return Observe(op, [&] { return MFW_TextPrec(p); });
}

bool Run::CallCharHeight(int op) {
    VdcValue v = Vdc();
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_CharHeight(null ? nullptr : &v); });
}

bool Run::CallFillRefPoint(int op) {
    VdcPoint p = Point();
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_FillRefPoint(null ? nullptr : &p); });
}

bool Run::CallAsfList(int op) {
    int32_t n = in_.Count(4000);
    size_t k = n > 0 ? static_cast<size_t>(n) : 1;
    int32_t *types = arena_.New<int32_t>(k);
    int32_t *values = arena_.New<int32_t>(k);
    for (int32_t i = 0; i < n; ++i) {
        types[i] = i < 8 ? in_.Enum(24) : i % 24;
        values[i] = i < 8 ? in_.Enum(2) : i % 2;
    }
    AsfListRecord r{n, types, values};
    uint8_t b = in_.Byte();
    if (b == 253) r.types = nullptr;
    if (b == 254) r.values = nullptr;
    return Observe(op, [&] { return MFW_AsfList(b == 255 ? nullptr : &r); });
}

bool Run::CallTransparentCellColor(int op) {
    TransparentCellColorRecord r{in_.Enum(2), Colour()};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_TransparentCellColor(null ? nullptr : &r); });
}

bool Run::CallNoOp(int op) {
    int32_t n = in_.Count(100000);
    return Observe(op, [&] { return MFW_NoOp(n); });
}

bool Run::CallCellArray(int op) {
    static const int32_t kPrecisions[] = {0, 1, 8, 16, 24, 32, 12, -1, 2, 64};
    CellArrayRecord r{};
    r.colour_mode = in_.Below(3);
    r.p = Point();
    r.q = Point();
    r.r = Point();
    r.nx = in_.Int();
    r.ny = in_.Int();
    r.precision = in_.Byte() < 240 ? kPrecisions[in_.Below(10)] : in_.Int();
    r.representation_mode = in_.Below(3);
    r.byte_count = in_.Count(static_cast<int32_t>(kBytePool));
    r.data = Bytes(r.byte_count);
    r.row_alignment = in_.Below(6) - 1;
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_CellArray(null ? nullptr : &r); });
}

bool Run::CallPatternTable(int op) {
    static const int32_t kPrecisions[] = {0, 1, 8, 16, 24, 32, 12, -1};
    PatternTableRecord r{};
    r.colour_mode = in_.Below(3);
    r.index = in_.Int();
    r.nx = in_.Int();
    r.ny = in_.Int();
    r.precision = kPrecisions[in_.Below(8)];
    r.byte_count = in_.Count(static_cast<int32_t>(kBytePool));
    r.data = Bytes(r.byte_count);
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_PatternTable(null ? nullptr : &r); });
}

bool Run::CallBeginTileArray(int op) {
    BeginTileArrayRecord r{};
    r.position = Point();
    r.cell_path = in_.Enum(4);
    r.line_progression = in_.Enum(2);
    r.tiles_path = in_.Int();
    r.tiles_line = in_.Int();
    r.cells_path = in_.Int();
    r.cells_line = in_.Int();
    r.cell_size_path = Real();
    r.cell_size_line = Real();
    r.image_offset_path = in_.Int();
    r.image_offset_line = in_.Int();
    r.image_cells_path = in_.Int();
    r.image_cells_line = in_.Int();
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_BeginTileArray(null ? nullptr : &r); });
}

bool Run::CallBitonalTile(int op) {
    BitonalTileRecord r{};
    r.colour_flag = in_.Below(3);
    r.compression_type = in_.Byte() < 232 ? kCompression[in_.Below(11)] : in_.Int();
    r.row_padding = in_.Int();
    r.background = Colour();
    r.foreground = Colour();
    r.parameters = Members(in_.Byte() >= 248 ? 0 : 1, 1);
    r.byte_count = in_.Count(static_cast<int32_t>(kBytePool));
    r.data = Bytes(r.byte_count);
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_BitonalTile(null ? nullptr : &r); });
}

bool Run::CallTile(int op) {
    static const int32_t kPrecisions[] = {0, 1, 8, 16, 24, 32, 12, -1};
    TileRecord r{};
    r.compression_type = in_.Byte() < 232 ? kCompression[in_.Below(11)] : in_.Int();
    r.row_padding = in_.Int();
    r.precision = kPrecisions[in_.Below(8)];
    r.parameters = Members(in_.Byte() >= 248 ? 0 : 1, 1);
    r.byte_count = in_.Count(static_cast<int32_t>(kBytePool));
    r.data = Bytes(r.byte_count);
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_Tile(null ? nullptr : &r); });
}

bool Run::CallBeginStructure(int op) {
    BeginStructureRecord r{Str(), Str(), in_.Enum(2)};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_BeginStructure(null ? nullptr : &r); });
}

bool Run::CallStructureAttribute(int op) {
    StructureAttributeRecord r{};
    r.attribute_type = Str();
    r.member_count = in_.Byte() >= 240 ? in_.Int() % 3 : 1 + in_.Below(4);
    r.members = Members(r.member_count, 1);
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_StructureAttribute(null ? nullptr : &r); });
}

bool Run::CallEscAppl(int op) {
    int32_t e = Elem({93, 95});
    EscApplRecord r{in_.Int(), Str()};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_EscAppl(e, null ? nullptr : &r); });
}

bool Run::CallMessage(int op) {
    MessageRecord r{in_.Enum(2), Str()};
    bool null = in_.Byte() >= 252;
    return Observe(op, [&] { return MFW_Message(null ? nullptr : &r); });
}

const Run::Generator Run::kGenerators[] = {
    &Run::CallTerm,  // 0
    &Run::CallString,  // 1
    &Run::CallStringList,  // 2
    &Run::CallInteger,  // 3
    &Run::CallIntPrec,  // 4
    &Run::CallIndexPrec,  // 5
    &Run::CallRealPrecision,  // 6
    &Run::CallVdcType,  // 7
    &Run::CallMode,  // 8
    &Run::CallScaleMode,  // 9
    &Run::CallCharCodeAnnounce,  // 10
    &Run::CallCharSetList,  // 11
    &Run::CallMFElementList,  // 12
    &Run::CallBeginMFDefaults,  // 13
    &Run::CallEndMFDefaults,  // 14
    &Run::CallPoly,  // 15
    &Run::CallPolySet,  // 16
    &Run::CallPolyBezier,  // 17
    &Run::CallRect,  // 18
    &Run::CallCircle,  // 19
    &Run::CallFixedPoints,  // 20
    &Run::CallArc3PtClose,  // 21
    &Run::CallArcCenter,  // 22
    &Run::CallArcCenterClose,  // 23
    &Run::CallFixedPoints,  // 24
    &Run::CallFixedPoints,  // 25
    &Run::CallEllipticalArcClose,  // 26
    &Run::CallText,  // 27
    &Run::CallAppendText,  // 28
    &Run::CallRestrictedText,  // 29
    &Run::CallGdp,  // 30
    &Run::CallColor,  // 31
    &Run::CallColorExtent,  // 32
    &Run::CallColorTable,  // 33
    &Run::CallWidth,  // 34
    &Run::CallReal,  // 35
    &Run::CallOffOn,  // 36
    &Run::CallOrient,  // 37
    &Run::CallInteriorStyle,  // 38
    &Run::CallTextAlign,  // 39
    &Run::CallTextPath,  // 40
    &Run::CallTextPrec,  // 41
    &Run::CallCharHeight,  // 42
    &Run::CallFillRefPoint,  // 43
    &Run::CallAsfList,  // 44
    &Run::CallTransparentCellColor,  // 45
    &Run::CallNoOp,  // 46
    &Run::CallCellArray,  // 47
    &Run::CallPatternTable,  // 48
    &Run::CallBeginTileArray,  // 49
    &Run::CallBitonalTile,  // 50
    &Run::CallTile,  // 51
    &Run::CallBeginStructure,  // 52
    &Run::CallStructureAttribute,  // 53
    &Run::CallEscAppl,  // 54
    &Run::CallMessage,  // 55
};

bool Run::Element(int op) {
    if (op < static_cast<int>(sizeof kGenerators / sizeof kGenerators[0])) return (this->*kGenerators[op])(op);
    // The common elements once more, so that whole pictures form.
    static const int kFrame[] = {12, 14, 15, 16, 13};
    int32_t e = kFrame[op % 5];
    return Observe(op, [&] { return MFW_Term(e); });
}

std::string Run::Go() {
    // Allocation failure at call k, once or from then on.
    uint8_t b = program_.Byte();
    g_hooks = Hooks{};
    g_large_left = kLargeBudget;
    if (b >= 192) {
        g_hooks.fail_at = 1 + program_.Byte();
        g_hooks.fail_from_then_on = b & 1;
    }
    MFW_Initialize(&FuzzAlloc, &FuzzRelease);
    // One metafile of each encoding to start with; the first is active.
    if (!Create(MFW_ENCODING_BINARY, SIZE_MAX, true) || !Create(MFW_ENCODING_CLEARTEXT, SIZE_MAX, false))
        return failure_;
    if (b & 2 && files_[1]) {
        MFW_SetActiveHandle(1);
        active_ = 1;
    }
    for (int step = 0; step < 256 && !program_.empty(); ++step)
        if (!Step()) break;
    if (failure_.empty()) {
        for (int h = 0; h < MFW_MAX_FILES && failure_.empty(); ++h)
            if (files_[h]) Close(h);
    }
    MFW_Terminate();
    for (OpenFile *&f : files_) ReleaseFile(f);
    arena_.Clear();
    if (failure_.empty() && g_hooks.released_twice) Broken("a buffer block released twice");
    if (failure_.empty() && g_hooks.live != 0) Broken(std::to_string(g_hooks.live) + " blocks never released");
    return failure_.empty() ? std::string() : failure_;
}

}  // namespace

std::string RunOnce(const uint8_t *data, size_t size) { return Run(data, size, false).Go(); }

std::string RunInput(const uint8_t *data, size_t size) {
    std::string transcripts[2];
    for (std::string &transcript : transcripts) {
        Run run(data, size, true);
        std::string failure = run.Go();
        if (!failure.empty()) return failure;
        transcript = run.Transcript();
    }
    if (transcripts[0] != transcripts[1]) return "the same input wrote different bytes on a second run";
    // With CGMW_TEST_DUMP set (see tests/support), the transcript of every
    // call and the hash of every metafile go to that file for comparison.
    if (const char *path = std::getenv("CGMW_TEST_DUMP"); path && *path) {
        if (FILE *out = std::fopen(path, "ab")) {
            std::fprintf(out, "== fuzz input %zu transcript %zu\n%s\n", size, transcripts[0].size(),
                         transcripts[0].c_str());
            std::fclose(out);
        }
    }
    return {};
}

}  // namespace cgmfuzz
