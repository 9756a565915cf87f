#include "support/support.h"

#include "check/checker.h"
#include "support/readback.h"
#include "convert.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cstring>
#include <set>

#ifdef _WIN32
#include <windows.h>
#endif

namespace cgmtest {

VdcPoint P(int x, int y) {
    VdcPoint p = {};
    p.x.integer = x;
    p.y.integer = y;
    return p;
}

VdcPoint R(double x, double y) {
    VdcPoint p = {};
    p.x.real = x;
    p.y.real = y;
    return p;
}

CgmString S(const char *text) { return CgmString{static_cast<int>(std::strlen(text)), text}; }
CgmString S(const char *text, int length) { return CgmString{length, text}; }
// Points into the caller's string, which must stay alive and unchanged while the result is in use.
CgmString S(const std::string &text) { return CgmString{static_cast<int>(text.size()), text.data()}; }

std::string Hex(const std::string &bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ' ';
        // The cast keeps bytes from 0x80 up positive; a negative char shifted right would index
        // before the digit table.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Skips whatever is not a hex digit, so blanks may stand anywhere, and drops an odd last digit.
// Leave out 0x prefixes: their 0 counts as a digit, and "0x41" gives the single byte 04.
std::string Unhex(const std::string &hex) {
    std::string out;
    int nibble = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            out += static_cast<char>(nibble << 4 | v);
            nibble = -1;
        }
    }
    return out;
}

namespace {
// With CGMW_TEST_DUMP set, every captured stream is appended to that file
// when it goes away, under the name of the running test: two builds of the
// library can then be compared on every byte the suite makes them write.
void DumpCaptured(const char *kind, const char *data, size_t size) {
    const char *path = std::getenv("CGMW_TEST_DUMP");
    if (!path || !*path || CaptureQuiet()) return;
    FILE *out = std::fopen(path, "ab");
    if (!out) return;
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(out, "== %s.%s %s %zu\n", info ? info->test_suite_name() : "-", info ? info->name() : "-", kind,
                 size);
    if (size) std::fwrite(data, 1, size, out);
    std::fputc('\n', out);
    std::fclose(out);
}
}  // namespace

#ifdef _WIN32
// A binary temporary file in the user's temporary directory ("D": deleted
// when closed). tmpfile() would put it in the root of the current drive,
// which is often not writable on Windows.
MemStream::MemStream() {
    char dir[MAX_PATH], path[MAX_PATH];
    DWORD n = GetTempPathA(sizeof dir, dir);
    if (n == 0 || n >= sizeof dir || GetTempFileNameA(dir, "cgm", 0, path) == 0) return;
    file_ = std::fopen(path, "w+bD");
}

MemStream::~MemStream() {
    if (!file_) return;
    std::string captured = bytes();
    std::fclose(file_);
    DumpCaptured("memory", captured.data(), captured.size());
    ReadBackCaptured(captured.data(), captured.size());
}

std::string MemStream::bytes() {
    std::string out;
    if (!file_) return out;
    std::fflush(file_);
    long end = std::ftell(file_);
    std::rewind(file_);
    out.resize(end > 0 ? static_cast<size_t>(end) : 0);
    out.resize(std::fread(&out[0], 1, out.size(), file_));
    // Puts the position back to the end, so that reading the capture midway does not make later
    // writes overwrite it.
    std::fseek(file_, end, SEEK_SET);
    return out;
}

LimitedStream::LimitedStream(size_t limit, Mode mode) : limit_(limit), mode_(mode) {
    if (limit != 0) ADD_FAILURE() << "a stream taking part of its writes needs CGMW_NEEDS_WRITE_HOOKS()";
    file_ = std::fopen("NUL", "rb");
}

LimitedStream::~LimitedStream() {
    close();
    DumpCaptured("limited", accepted_.data(), accepted_.size());
}

int LimitedStream::close() {
    if (!file_) return 0;
    FILE *file = file_;
    file_ = nullptr;
    return std::fclose(file);
}

ssize_t LimitedStream::Write(void *, const char *, size_t) { return -1; }
int LimitedStream::Close(void *) { return 0; }
#else
MemStream::MemStream() { file_ = open_memstream(&data_, &size_); }

MemStream::~MemStream() {
    if (file_) std::fclose(file_);
    DumpCaptured("memory", data_, data_ ? size_ : 0);
    ReadBackCaptured(data_ ? data_ : "", data_ ? size_ : 0);
    std::free(data_);
}

std::string MemStream::bytes() {
    std::fflush(file_);
    return std::string(data_ ? data_ : "", size_);
}

LimitedStream::LimitedStream(size_t limit, Mode mode) : limit_(limit), mode_(mode) {
    cookie_io_functions_t io = {};
    io.write = &LimitedStream::Write;
    io.close = &LimitedStream::Close;
    file_ = fopencookie(this, "wb", io);
    // Without a buffer a write reaches the callback at once, so a refusal shows at the call that
    // caused it and not at a later flush.
    std::setvbuf(file_, nullptr, _IONBF, 0);
}

LimitedStream::~LimitedStream() {
    close();
    DumpCaptured("limited", accepted_.data(), accepted_.size());
}

// Close clears file_ during fclose, so a second call, or one after the library closed the stream,
// finds null and returns 0.
int LimitedStream::close() {
    if (!file_) return 0;
    return std::fclose(file_);
}

// With a limit of 10 and 8 bytes accepted, a write of 4 finds room for 2. In kFail mode none of it
// is taken and refused_ makes later writes fail too, even ones that would fit; otherwise 2 bytes
// are taken and 2 is returned.
ssize_t LimitedStream::Write(void *cookie, const char *buffer, size_t size) {
    auto *self = static_cast<LimitedStream *>(cookie);
    ++self->write_calls_;
    size_t room = self->limit_ > self->accepted_.size() ? self->limit_ - self->accepted_.size() : 0;
    if (size <= room && !self->refused_) {
        self->accepted_.append(buffer, size);
        return static_cast<ssize_t>(size);
    }
    if (self->mode_ == kFail) {
        self->refused_ = true;
        return -1;
    }
    self->accepted_.append(buffer, room);
    return static_cast<ssize_t>(room);
}

int LimitedStream::Close(void *cookie) {
    auto *self = static_cast<LimitedStream *>(cookie);
    self->file_ = nullptr;  // whoever closed it, the FILE* is gone
    return self->fail_close_ ? -1 : 0;
}
#endif

namespace {
HookStats g_stats;
int g_fail_at = 0;
bool g_fail_from = false;
std::set<void *> g_live;
}  // namespace

// Leaves g_live alone but restarts live_blocks at 0. Reset while no blocks are out, or releasing
// them later takes the count below zero and TearDown reports it.
void ResetHooks(int fail_at, bool fail_from_then_on) {
    g_stats = HookStats{};
    g_fail_at = fail_at;
    g_fail_from = fail_from_then_on;
}

void FailAllocations(bool fail) {
    g_fail_at = fail ? g_stats.alloc_calls + 1 : 0;
    g_fail_from = fail;
}

const HookStats &Hooks() { return g_stats; }

// Calls are numbered from 1 since the last reset, and sizes include refused requests. A fail_at of
// 3 refuses the third call, or the third and all later ones with the flag set; 0 refuses none.
void *MFW_CALL CountingAlloc(int byte_count) {
    int call = ++g_stats.alloc_calls;
    g_stats.sizes.push_back(byte_count);
    if (g_fail_at > 0 && (call == g_fail_at || (g_fail_from && call > g_fail_at))) {
        ++g_stats.failed_calls;
        return nullptr;
    }
    void *block = std::malloc(static_cast<size_t>(byte_count));
    g_live.insert(block);
    ++g_stats.live_blocks;
    return block;
}

void MFW_CALL CountingRelease(void *block) {
    ++g_stats.release_calls;
    EXPECT_EQ(g_live.erase(block), 1u) << "block released that the hook did not hand out";
    --g_stats.live_blocks;
    std::free(block);
}

std::vector<size_t> RoomsAround(size_t element) {
    std::vector<size_t> rooms;
    for (size_t room = 0; room <= 24; ++room) rooms.push_back(room);
    for (size_t room = element > 8 ? element - 8 : 25; room <= element + 24; ++room) rooms.push_back(room);
    return rooms;
}

void LibraryTest::SetUp() {
    ResetHooks();
    g_live.clear();
    MFW_Initialize(&CountingAlloc, &CountingRelease);
}

void LibraryTest::TearDown() {
    MFW_Terminate();
    EXPECT_EQ(Hooks().live_blocks, 0) << "blocks leaked";
    // The set catches what the count can miss: one leaked block and one release of an unknown
    // block cancel out in live_blocks.
    EXPECT_TRUE(g_live.empty());
}

// A failed ASSERT leaves this function but not the test that called it.
void MetafileTest::Open(int encoding) {
    stream_ = std::make_unique<MemStream>();
    handle_ = MFW_CreateRemoteCgmFile(stream_->file(), encoding);
    ASSERT_GE(handle_, 0);
    ASSERT_EQ(MFW_SetActiveHandle(handle_), 0);
}

// The handle is closed before the bytes are read, so they include what the library writes on
// closing.
std::string MetafileTest::Finish() {
    EXPECT_EQ(MFW_CloseCgmFile(handle_), 0);
    handle_ = -1;
    return stream_->bytes();
}

void MetafileTest::ExpectWritten(const WrittenCase &c) {
    std::string binary = Run(MFW_ENCODING_BINARY, [&] {
        EXPECT_EQ(c.call(), 0) << c.name << ": error " << MFW_GetLastError();
        EXPECT_EQ(MFW_GetLastError(), -1) << c.name;
    }, c.setup);
    EXPECT_EQ(Hex(binary), c.binary) << c.name;
    CheckResult checked = CheckBinary(binary);
    EXPECT_TRUE(checked.ok) << c.name << ": " << checked.error;
    std::string text = Run(MFW_ENCODING_CLEARTEXT, [&] {
        EXPECT_EQ(c.call(), 0) << c.name << ": error " << MFW_GetLastError();
    }, c.setup);
    EXPECT_EQ(text, c.text) << c.name;
    checked = CheckClearText(text);
    EXPECT_TRUE(checked.ok) << c.name << ": " << checked.error;
    // The reader decodes both with the values the call wrote: the same in
    // either encoding, for the elements both state alike.
    if (!c.setup) {
        std::vector<std::string> from_binary = DecodedElements(binary), from_text = DecodedElements(text);
        bool alike = from_binary.size() == from_text.size();
        if (alike) {
            for (size_t i = 0; i < from_binary.size(); ++i) {
                if (EncodingSpecific(from_binary[i])) {
                    alike = false;
                } else {
                    EXPECT_EQ(from_binary[i], from_text[i]) << c.name;
                }
            }
        }
        // `cgm convert` of each encoding gives the other's bytes, for the cases
        // that are metafiles by the standard's rules (not a colour by its own
        // flag against the colour selection mode, say).
        if (alike && ReaderFaults(binary).empty() && ReaderFaults(text).empty()) {
            EXPECT_EQ(Converted(binary, MFW_ENCODING_CLEARTEXT), text) << c.name;
            EXPECT_EQ(Hex(Converted(text, MFW_ENCODING_BINARY)), c.binary) << c.name;
        }
    }
}

std::string Converted(const std::string &bytes, int encoding) {
    MFR_Reader *reader = MFR_OpenMemory(bytes.data(), bytes.size(), nullptr);
    MemStream out;
    std::string errors;
    EXPECT_EQ(cgmtool::ConvertElements(reader, out.file(), encoding, "case", errors), 0) << errors;
    MFR_Close(reader);
    return out.bytes();
}

// A refused call must return 1, set its code and leave no bytes behind, in both encodings.
void MetafileTest::ExpectRefused(const RefusedCase &c) {
    for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
        std::string out = Run(encoding, [&] {
            EXPECT_EQ(c.call(), 1) << c.name;
            EXPECT_EQ(MFW_GetLastError(), c.code) << c.name;
        });
        EXPECT_EQ(out, "") << c.name << " in encoding " << encoding;
    }
}

std::string ProjectFile(const std::string &relative) {
    std::ifstream in(std::string(CGMW_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::pair<int, std::string>> HeaderErrorCodes() {
    const std::string text = ProjectFile("include/cgmwriter.h");
    const std::string prefix = "#define MFW_ERR_";
    std::vector<std::pair<int, std::string>> codes;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        const size_t name_end = text.find_first_of(" \t", at + 8);
        const std::string name = text.substr(at + 8, name_end - at - 8);
        codes.emplace_back(std::stoi(text.substr(text.find_first_not_of(" \t", name_end))), name);
    }
    return codes;
}

CellArrayRecord DirectCell(const std::string &data) {
    CellArrayRecord r{};
    r.colour_mode = 1;
    r.p = P(0, 0), r.q = P(1, 1), r.r = P(1, 0);
    r.nx = 1, r.ny = 1, r.precision = 0, r.representation_mode = 1;
    r.byte_count = static_cast<int>(data.size());
    r.data = reinterpret_cast<const unsigned char *>(data.data());
    r.row_alignment = 0;
    return r;
}

}  // namespace cgmtest
