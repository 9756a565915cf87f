// Test support shared by every test: captured streams, failing streams,
// counting allocation hooks, hex helpers and a fixture for one metafile.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cgmwriter.h"
#include "frame/frame.h"
#include "support/readback.h"

namespace cgmtest {

// Caller cells: an integer VDC point, a real one, and counted strings.
VdcPoint P(int x, int y);
VdcPoint R(double x, double y);
CgmString S(const char *text);
CgmString S(const char *text, int length);
CgmString S(const std::string &text);

// "41 68 00" for the bytes 0x41 0x68 0x00.
std::string Hex(const std::string &bytes);
// The bytes of a hex text; blanks, commas and line breaks are ignored.
std::string Unhex(const std::string &hex);

// A real FILE* whose bytes land in memory (open_memstream); on Windows,
// which has no memory streams, in a temporary file that is read back.
class MemStream {
public:
    MemStream();
    ~MemStream();
    MemStream(const MemStream &) = delete;
    MemStream &operator=(const MemStream &) = delete;
    FILE *file() const { return file_; }
    // Everything the stream has received so far (flushes it first).
    std::string bytes();

private:
    FILE *file_ = nullptr;
    char *data_ = nullptr;
    size_t size_ = 0;
};

// A stream with its own write function (fopencookie) exists only in glibc.
// On Windows a LimitedStream is a stream that refuses every write (limit 0,
// a read-only stream), and no more: a test that needs a stream taking part
// of a write, recovering, counting writes or failing its close starts with
// CGMW_NEEDS_WRITE_HOOKS(), which skips it there with the reason.
#ifdef _WIN32
#define CGMW_HAVE_WRITE_HOOKS 0
#define CGMW_NEEDS_WRITE_HOOKS() \
    GTEST_SKIP() << "needs a stream with its own write function (fopencookie), which Windows' C runtime lacks"
#else
#define CGMW_HAVE_WRITE_HOOKS 1
#define CGMW_NEEDS_WRITE_HOOKS() static_cast<void>(0)
#endif

// A FILE* (fopencookie, unbuffered) that accepts `limit` bytes in all and
// then fails: in kFail mode a write that would pass the limit fails outright
// (-1, as a full disk does; stdio may then claim every byte taken, so the
// library stops writing to the stream) and every later write fails too,
// until recover(); in kShort mode it takes what fits and reports that count,
// 0 included, which the library can retry exactly. fflush and fclose can be
// made to fail as well.
//
// Why kFail stays failed: glibc does not expect a cookie write to return -1
// (fopencookie(3) forbids it): the -1 wraps its count around, and it goes on
// to push the bytes that lie past the caller's data through the stream one
// at a time, as many as the stream takes. A stream that took some of those
// would receive whatever memory follows the library's buffer, different on
// every run.
class LimitedStream {
public:
    enum Mode { kFail, kShort };
    explicit LimitedStream(size_t limit, Mode mode = kShort);
    ~LimitedStream();
    LimitedStream(const LimitedStream &) = delete;
    LimitedStream &operator=(const LimitedStream &) = delete;
    FILE *file() const { return file_; }
    const std::string &accepted() const { return accepted_; }
    size_t write_calls() const { return write_calls_; }
    void set_limit(size_t limit) { limit_ = limit; }
    // Takes `limit` bytes in all from now on and clears the stream's error
    // indicator, as a caller does before it retries.
    void recover(size_t limit) {
        limit_ = limit;
        refused_ = false;
        std::clearerr(file_);
    }
    // Makes the stream's close report failure (the stream is still closed).
    void fail_close(bool fail) { fail_close_ = fail; }
    // Closes the FILE* now, unless it has been closed already.
    int close();

private:
    static ssize_t Write(void *cookie, const char *buffer, size_t size);
    static int Close(void *cookie);
    FILE *file_ = nullptr;
    size_t limit_;
    Mode mode_;
    bool fail_close_ = false;
    bool refused_ = false;  // kFail: a write has failed outright
    std::string accepted_;
    size_t write_calls_ = 0;
};

// Allocation hooks for MFW_Initialize that count calls, track live blocks
// and can fail the k-th call (1-based) once or from then on.
struct HookStats {
    int alloc_calls = 0;
    int release_calls = 0;
    int failed_calls = 0;
    long live_blocks = 0;
    std::vector<int> sizes;
};
void ResetHooks(int fail_at = 0, bool fail_from_then_on = false);
// From the next allocation on, every one fails (`fail` true) or none does;
// the counts go on.
void FailAllocations(bool fail);
const HookStats &Hooks();
void *MFW_CALL CountingAlloc(int byte_count);
void MFW_CALL CountingRelease(void *block);

// Initialises the library with the counting hooks before each test and
// terminates it afterwards; checks that every block went back.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

using FileSetup = void (*)(mfw::FileRecord &);

// One call that writes one element, and the element in each encoding (hex
// bytes, clear-text lines). `setup` adjusts the new metafile first.
struct WrittenCase {
    const char *name;
    int (*call)();
    const char *binary;
    const char *text;
    FileSetup setup = nullptr;
};

// One call refused for its arguments, and its code.
struct RefusedCase {
    const char *name;
    int (*call)();
    int code;
};

// One active metafile on a memory stream. Finish() closes it and returns
// every byte it wrote; Open() may then be called again for a fresh one.
class MetafileTest : public LibraryTest {
protected:
    void Open(int encoding);
    std::string Finish();
    MemStream &stream() { return *stream_; }
    mfw::FileRecord &file() { return *mfw::g_state.handle_table[handle_]; }

    // Everything one metafile of `encoding` receives while `body` runs.
    template <class Body>
    std::string Run(int encoding, Body &&body, FileSetup setup = nullptr) {
        Open(encoding);
        if (setup) setup(file());
        body();
        return Finish();
    }

    // Each case succeeds in both encodings, writes exactly its element, and
    // the output passes the independent checker.
    template <size_t N>
    void ExpectWritten(const WrittenCase (&cases)[N]) {
        for (const WrittenCase &c : cases) ExpectWritten(c);
    }
    void ExpectWritten(const WrittenCase &c);

    // Each case fails in both encodings with its code and writes nothing.
    template <size_t N>
    void ExpectRefused(const RefusedCase (&cases)[N]) {
        for (const RefusedCase &c : cases) ExpectRefused(c);
    }
    void ExpectRefused(const RefusedCase &c);

    int handle_ = -1;
    std::unique_ptr<MemStream> stream_;
};

// The record of an open metafile, by handle.
inline mfw::FileRecord &RecordOf(int handle) { return *mfw::g_state.handle_table[handle]; }

// One direct cell of three components with local colour precision 0: the
// precision the file holds decides how `data` is read.
CellArrayRecord DirectCell(const std::string &data);

// The error codes the public header defines (`#define MFW_ERR_x code`), by
// code, and a text file of the project (README.md) whole.
std::vector<std::pair<int, std::string>> HeaderErrorCodes();
std::string ProjectFile(const std::string &relative);

// `cgm convert` of a metafile's bytes into `encoding`, through the
// library's writer (on a metafile of its own, the active one afterwards).
std::string Converted(const std::string &bytes, int encoding);

// The rooms a test leaves in the buffer before an element of `element`
// bytes: none to a little, where the flush margin decides, and around the
// element's own length.
std::vector<size_t> RoomsAround(size_t element);

// Whole-output helpers for element tests: the bytes of one metafile of the
// given encoding after `body` ran with it active.
template <class Body>
std::string Capture(int encoding, Body &&body) {
    MemStream stream;
    int h = MFW_CreateRemoteCgmFile(stream.file(), encoding);
    EXPECT_GE(h, 0);
    EXPECT_EQ(MFW_SetActiveHandle(h), 0);
    body();
    EXPECT_EQ(MFW_CloseCgmFile(h), 0);
    return stream.bytes();
}

}  // namespace cgmtest
