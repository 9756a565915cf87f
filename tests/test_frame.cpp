// Library state, handles, errors, and the output and staging buffers.
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "check/exports_registry.h"
#include "support/support.h"
#include "support/temp_path.h"

using namespace cgmtest;

namespace {

// F_OK asks only whether the path exists, so an empty or unreadable file counts as present too.
bool FileExists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// The handle indexes the table unchecked and the slot is dereferenced at once, so pass only a
// handle that is open.
mfw::FileRecord &Record(int handle) { return *mfw::g_state.handle_table[handle]; }

// The tests count on starting with the library initialised on the counting hooks, nothing open and
// the counters at zero; one of them expects exactly 3 allocations after a single create.
class FrameTest : public LibraryTest {};

// Ten opens take handles 0 to 9, alternating encodings 2 and 3. The named create must then fail on
// the full table before it reaches fopen, which the missing file proves.
TEST_F(FrameTest, EleventhOpenIsRefusedBeforeAnyFileIsCreated) {
    MemStream streams[10];
    for (int i = 0; i < 10; ++i) EXPECT_EQ(MFW_CreateRemoteCgmFile(streams[i].file(), 2 + i % 2), i);
    ScopedTempPath scoped("frame_eleventh.cgm");
    const std::string &path = scoped.str();
    EXPECT_EQ(MFW_CreateCgmFile(path.c_str(), 2), -1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NO_HANDLE);
    EXPECT_FALSE(FileExists(path));
    MemStream extra;
    EXPECT_EQ(MFW_CreateRemoteCgmFile(extra.file(), 2), -1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NO_HANDLE);
    MFW_Terminate();  // while the streams are still open
}

// Closing 3 before 1 tells lowest-first from oldest-closed-first, which would hand out 3. The
// creates must give 1, then 3, then the unused 5, and the count ends at 5 - 2 + 3 = 6. All of
// these metafiles share one stream.
TEST_F(FrameTest, ClosedSlotIsReusedLowestFirst) {
    MemStream s;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(MFW_CreateRemoteCgmFile(s.file(), 2), i);
    EXPECT_EQ(MFW_CloseCgmFile(3), 0);
    EXPECT_EQ(MFW_CloseCgmFile(1), 0);
    EXPECT_EQ(MFW_CreateRemoteCgmFile(s.file(), 3), 1);
    EXPECT_EQ(MFW_CreateRemoteCgmFile(s.file(), 3), 3);
    EXPECT_EQ(MFW_CreateRemoteCgmFile(s.file(), 3), 5);
    EXPECT_EQ(mfw::g_state.open_count, 6);
    MFW_Terminate();  // while the stream is still open
}

TEST_F(FrameTest, CreateChecksEncodingThenStream) {
    // The pair of a null stream and encoding 7 fixes the order of the checks: both are wrong, and
    // the encoding is the one reported.
    struct Case { bool null_stream; int encoding; int code; } cases[] = {
        {true, 2, MFW_ERR_NO_STREAM}, {true, 7, MFW_ERR_ENCODING},
        {false, 1, MFW_ERR_ENCODING}, {false, 4, MFW_ERR_ENCODING}, {false, -1, MFW_ERR_ENCODING},
    };
    MemStream s;
    for (const Case &c : cases) {
        EXPECT_EQ(MFW_CreateRemoteCgmFile(c.null_stream ? nullptr : s.file(), c.encoding), -1);
        EXPECT_EQ(MFW_GetLastError(), c.code) << c.encoding;
    }
    ScopedTempPath scoped("frame_enc1.cgm");
    const std::string &path = scoped.str();
    EXPECT_EQ(MFW_CreateCgmFile(path.c_str(), 1), -1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_ENCODING);
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(MFW_CreateCgmFile(nullptr, 2), -1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NO_STREAM);
    // A path that fopen cannot create gives the same code as a null path, so a caller cannot tell
    // the two apart by the code.
    EXPECT_EQ(MFW_CreateCgmFile("/nonexistent-dir/x.cgm", 2), -1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NO_STREAM);
    EXPECT_EQ(mfw::g_state.open_count, 0);
    // No hook ran in any refused create, so the arguments are checked and the file is opened
    // before the first allocation.
    EXPECT_EQ(Hooks().alloc_calls, 0);
}

// Creating a metafile neither activates it nor displaces the active one, and closing another
// handle leaves the active one alone. Closing the active one resets it to -1 instead of moving on
// to some other open metafile.
TEST_F(FrameTest, OpenIsNotActiveAndCloseOfActiveLeavesNone) {
    MemStream s;
    int a = MFW_CreateRemoteCgmFile(s.file(), 2);
    EXPECT_EQ(mfw::g_state.active_handle, -1);
    EXPECT_EQ(MFW_SetActiveHandle(a), 0);
    int b = MFW_CreateRemoteCgmFile(s.file(), 3);
    EXPECT_EQ(mfw::g_state.active_handle, a);
    EXPECT_EQ(MFW_CloseCgmFile(b), 0);
    EXPECT_EQ(mfw::g_state.active_handle, a);
    EXPECT_EQ(MFW_CloseCgmFile(a), 0);
    EXPECT_EQ(mfw::g_state.active_handle, -1);
    EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NOT_OPEN);
}

// Element calls find their metafile through the active one alone: once it
// is closed, or the library is initialised or terminated again, they find
// none, also when a new metafile takes the same slot, until it is made
// active itself.
TEST_F(FrameTest, NoActiveMetafileAfterCloseOrRestart) {
    MemStream first, second;
    for (int step = 0; step < 3; ++step) {
        int a = MFW_CreateRemoteCgmFile(first.file(), 3);
        ASSERT_EQ(MFW_SetActiveHandle(a), 0);
        // Step 0 ends the metafile by closing it, step 1 by initialising again and step 2 by
        // terminating.
        const int ended = step == 0 ? MFW_CloseCgmFile(a) : step == 1 ? MFW_Initialize(nullptr, nullptr) : MFW_Terminate();
        EXPECT_EQ(ended, 0) << step;
        // Brings all three steps to the same state, initialised without hooks and with nothing
        // open, before the slot is taken again.
        MFW_Initialize(nullptr, nullptr);
        int b = MFW_CreateRemoteCgmFile(second.file(), 3);
        // The same slot number is essential here: had the old active handle survived, it would now
        // find the new metafile and the next call would wrongly succeed.
        EXPECT_EQ(b, a) << step;
        EXPECT_EQ(MFW_Term(MFW_EL_ENDPIC), 1) << step;
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NOT_OPEN) << step;
        ASSERT_EQ(MFW_SetActiveHandle(b), 0);
        EXPECT_EQ(MFW_Term(MFW_EL_ENDPIC), 0) << step;
        EXPECT_EQ(MFW_CloseCgmFile(b), 0);
    }
    EXPECT_EQ(first.bytes(), "");
    // Each step adds one ENDPIC, from the call made after activation. The calls refused before it
    // left nothing in either stream.
    EXPECT_EQ(second.bytes(), "ENDPIC;\nENDPIC;\nENDPIC;\n");
}

TEST_F(FrameTest, HandleErrors) {
    // Valid handles run from 0 to 9, so these lie just below the range, just above it and further
    // out.
    for (int h : {-1, 10, 12}) {
        EXPECT_EQ(MFW_CloseCgmFile(h), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BAD_HANDLE);
        EXPECT_EQ(MFW_SetActiveHandle(h), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BAD_HANDLE);
    }
    // Handle 4 is in range but its slot is empty, which gives a different code from a handle out
    // of range.
    EXPECT_EQ(MFW_CloseCgmFile(4), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NOT_OPEN);
    EXPECT_EQ(MFW_SetActiveHandle(4), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NOT_OPEN);

    MemStream s;
    int h = MFW_CreateRemoteCgmFile(s.file(), 2);
    ASSERT_EQ(MFW_SetActiveHandle(h), 0);
    EXPECT_EQ(MFW_SetActiveHandle(5), 1);
    EXPECT_EQ(mfw::g_state.active_handle, h) << "a failed call keeps the active metafile";
    MFW_CloseCgmFile(h);
}

TEST_F(FrameTest, LastErrorVersionAndDebug) {
    EXPECT_EQ(MFW_SetDebug(7), 0);
    EXPECT_EQ(MFW_GetLastError(), -1);
    EXPECT_EQ(MFW_SetActiveHandle(12), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BAD_HANDLE);
    EXPECT_EQ(MFW_GetVersion(nullptr), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BAD_HANDLE) << "GetVersion leaves the code alone";
    unsigned char cell[4] = {1, 1, 1, 1};
    EXPECT_EQ(MFW_GetVersion(cell), 0);
    // "MAJOR.MINOR" and a terminating zero, one digit each ("6.1": 36 2E 31 00).
    const unsigned char major = '0' + CGMW_VERSION_MAJOR, minor = '0' + CGMW_VERSION_MINOR;
    EXPECT_EQ(cell[0], major);
    EXPECT_EQ(cell[1], '.');
    EXPECT_EQ(cell[2], minor);
    EXPECT_EQ(cell[3], 0);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BAD_HANDLE);
    for (int level : {8, -1}) {
        EXPECT_EQ(MFW_SetDebug(level), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_DEBUG_LEVEL);
    }
    EXPECT_EQ(mfw::g_state.debug_level, 7);
}

// The sizes are recorded in call order: the two buffers first, the record last. The allocation
// failure test relies on the same three steps, so a further allocation per metafile changes the
// counts in both tests.
TEST_F(FrameTest, HooksSeeTwoBuffersAndTheRecordPerMetafile) {
    MemStream s;
    int h = MFW_CreateRemoteCgmFile(s.file(), 2);
    ASSERT_EQ(Hooks().alloc_calls, 3);
    EXPECT_EQ(Hooks().sizes, (std::vector<int>{32768, 32768, static_cast<int>(sizeof(mfw::FileRecord))}));
    EXPECT_EQ(MFW_CloseCgmFile(h), 0);
    EXPECT_EQ(Hooks().release_calls, 3);
    EXPECT_EQ(Hooks().live_blocks, 0);
}

TEST_F(FrameTest, AllocationFailureAtEachStepLeavesNothingBehind) {
    for (int k = 1; k <= 3; ++k) {
        // Makes the k-th allocation fail. The k - 1 blocks obtained before it must be released:
        // with k = 3 both buffers go back and the record was never obtained.
        ResetHooks(k);
        ScopedTempPath scoped("frame_allocfail.cgm");
        const std::string &path = scoped.str();
        EXPECT_EQ(MFW_CreateCgmFile(path.c_str(), 3), -1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NO_MEMORY);
        EXPECT_EQ(Hooks().release_calls, k - 1);
        EXPECT_EQ(Hooks().live_blocks, 0);
        EXPECT_EQ(mfw::g_state.open_count, 0);
        // The file is opened before the first allocation, so a create that fails for lack of
        // memory still leaves an empty file on disk, and the test removes it before the next
        // round.
        EXPECT_TRUE(FileExists(path)) << "the file fopen created stays, empty";
        std::remove(path.c_str());
    }
    ResetHooks();
    MemStream s;
    EXPECT_EQ(MFW_CreateRemoteCgmFile(s.file(), 2), 0) << "the slot stayed free";
    EXPECT_EQ(MFW_CloseCgmFile(0), 0);  // before its stream goes
}

TEST_F(FrameTest, TerminateClosesEverythingAndFallsBackToTheHeap) {
    MemStream s;
    MFW_CreateRemoteCgmFile(s.file(), 2);
    MFW_CreateRemoteCgmFile(s.file(), 3);
    MFW_SetActiveHandle(1);
    EXPECT_EQ(MFW_Terminate(), 0);
    // Two metafiles of three blocks each, all given back through the hooks that were in force when
    // they were allocated.
    EXPECT_EQ(Hooks().release_calls, 6);
    EXPECT_EQ(mfw::g_state.open_count, 0);
    EXPECT_EQ(mfw::g_state.active_handle, -1);
    EXPECT_EQ(MFW_Terminate(), 0);
    int h = MFW_CreateRemoteCgmFile(s.file(), 2);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(Hooks().alloc_calls, 6) << "after terminate the C heap serves";
    EXPECT_EQ(MFW_CloseCgmFile(h), 0);
}

// The new call passes no hooks, yet the open metafile's three blocks must go back through the old
// ones. Initialize therefore has to close what is open before it replaces the hooks.
TEST_F(FrameTest, SecondInitializeClosesOpenMetafilesThroughTheirHooks) {
    MemStream s;
    int h = MFW_CreateRemoteCgmFile(s.file(), 2);
    MFW_SetActiveHandle(h);
    ASSERT_EQ(MFW_Term(MFW_EL_BEGPICBODY), 0);
    EXPECT_EQ(MFW_Initialize(nullptr, nullptr), 0);
    EXPECT_EQ(Hooks().release_calls, 3);
    EXPECT_EQ(Hex(s.bytes()), "00 80") << "buffered bytes were written out";
    EXPECT_EQ(mfw::g_state.open_count, 0);
    EXPECT_EQ(mfw::g_state.active_handle, -1);
    // Puts the counting hooks back after the call above replaced them with none.
    MFW_Initialize(&CountingAlloc, &CountingRelease);
}

TEST_F(FrameTest, ElementCallsBeforeInitializeWriteNothing) {
    MFW_Terminate();
    // Terminate alone is not enough for this test, since a create still succeeds after it; the
    // flag is cleared by hand to stand for a library that was never initialised.
    mfw::g_state.initialized = false;
    EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NOT_OPEN);
    MemStream s;
    EXPECT_EQ(MFW_CreateRemoteCgmFile(s.file(), 2), -1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_NOT_OPEN);
    // g_state is global and outlives this test, so the library is initialised again and not left
    // with the flag cleared.
    MFW_Initialize(&CountingAlloc, &CountingRelease);
}

TEST_F(FrameTest, CallersStreamIsFlushedAndLeftOpen) {
    WritesMalformed("raw bytes through the buffer: no metafile");
    MemStream s;
    int h = MFW_CreateRemoteCgmFile(s.file(), 3);
    MFW_SetActiveHandle(h);
    ASSERT_EQ(MFW_Term(MFW_EL_ENDPIC), 0);
    EXPECT_EQ(MFW_CloseCgmFile(h), 0);
    EXPECT_EQ(s.bytes(), "ENDPIC;\n");
    EXPECT_GE(std::fputs("more", s.file()), 0) << "the stream is still open";
    EXPECT_EQ(s.bytes(), "ENDPIC;\nmore");
}

TEST_F(FrameTest, NamedFileHoldsEveryByteAfterClose) {
    ScopedTempPath scoped("frame_named.cgm");
    const std::string &path = scoped.str();
    int h = MFW_CreateCgmFile(path.c_str(), 2);
    ASSERT_GE(h, 0);
    MFW_SetActiveHandle(h);
    MFW_Term(MFW_EL_BEGPICBODY);
    MFW_Term(MFW_EL_ENDMF);
    // The file is read only after the close, because until then bytes may still sit in the
    // library's buffer or in stdio's.
    EXPECT_EQ(MFW_CloseCgmFile(h), 0);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Hex(bytes), "00 80 00 40");
    std::remove(path.c_str());
}

TEST_F(FrameTest, CloseOnAFullDeviceReportsTheLostWrite) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no always-full device like /dev/full";
#endif
    int h = MFW_CreateCgmFile("/dev/full", 2);
    ASSERT_GE(h, 0);
    MFW_SetActiveHandle(h);
    // The element succeeds because its two bytes only go into the buffer. The device refuses them
    // when they are written out, so the close is the first call that can report the loss, and it
    // must still free the slot and the memory.
    EXPECT_EQ(MFW_Term(MFW_EL_BEGPICBODY), 0);
    EXPECT_EQ(MFW_CloseCgmFile(h), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
    EXPECT_EQ(mfw::g_state.open_count, 0);
    EXPECT_EQ(Hooks().live_blocks, 0);
}

TEST_F(FrameTest, CloseReportsFailedFlushOrCloseOfTheStream) {
    {   // the caller's stream refuses the last buffer
        LimitedStream s(0);
        int h = MFW_CreateRemoteCgmFile(s.file(), 2);
        MFW_SetActiveHandle(h);
        MFW_Term(MFW_EL_ENDPIC);
        EXPECT_EQ(MFW_CloseCgmFile(h), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
    }
    // The block above stands before this check because it needs only a stream that refuses writes;
    // the one below also needs a stream whose close fails.
    CGMW_NEEDS_WRITE_HOOKS();
    {   // the library's own stream fails to close
        // Created by name so that the library owns the stream and closes it; a caller's stream is
        // left open, and its failing close would never be reached.
        int h = MFW_CreateCgmFile("/dev/null", 2);
        ASSERT_GE(h, 0);
        FILE *real = Record(h).stream;
        LimitedStream s(1000);
        s.fail_close(true);
        // The library now closes the substitute in place of the stream it opened, so the test
        // keeps the real one and closes it itself.
        Record(h).stream = s.file();
        EXPECT_EQ(MFW_CloseCgmFile(h), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
        std::fclose(real);
    }
}

// Unlike a close, which returns 1 with MFW_ERR_WRITE for the same loss, Terminate returns 0 and
// leaves no error code. A caller who must know whether the last bytes arrived has to close each
// metafile first.
TEST_F(FrameTest, TerminateReturnsZeroEvenWhenAFinalWriteFails) {
    LimitedStream s(0);
    int h = MFW_CreateRemoteCgmFile(s.file(), 2);
    MFW_SetActiveHandle(h);
    MFW_Term(MFW_EL_ENDPIC);
    EXPECT_EQ(MFW_Terminate(), 0);
    EXPECT_EQ(MFW_GetLastError(), -1);
}

TEST_F(FrameTest, NamedFileUnderAFileSizeLimitFailsCleanly) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file size limit (setrlimit) nor fork";
#else
    // In a child, so the limit and its signal stay there; the parent removes
    // the file, whatever becomes of the child.
    ScopedTempPath scoped("frame_fsize.cgm");
    const std::string &path = scoped.str();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Without this the signal sent for a write past the limit would kill the child; ignored,
        // it lets the write fail with an error the library can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {100, 100};
        setrlimit(RLIMIT_FSIZE, &lim);
        MFW_Initialize(nullptr, nullptr);
        int h = MFW_CreateCgmFile(path.c_str(), 2);
        MFW_SetActiveHandle(h);
        int failed = 0;
        // Each ENDPIC takes 2 bytes, so 40000 of them are 80000 bytes, more than twice what the
        // buffer holds. A flush, and with it the failure, must come well before the loop ends.
        for (int i = 0; i < 40000 && !failed; ++i) failed = MFW_Term(MFW_EL_ENDPIC);
        int ok = failed && MFW_GetLastError() == MFW_ERR_WRITE && MFW_CloseCgmFile(h) == 1 &&
                 MFW_GetLastError() == MFW_ERR_WRITE;
        std::remove(path.c_str());
        // _exit skips destructors, exit handlers and the flushing of stdio buffers copied from the
        // parent, so the child neither repeats the parent's output nor carries on as a second test
        // run.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal fails here as well, not only one that returned 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#endif
}

// Buffer boundaries, through WriteBytes on a real stream.
class BufferTest : public LibraryTest {
protected:
    // The base set-up has to come first, as the create needs an initialised library.
    void SetUp() override {
        LibraryTest::SetUp();
        handle_ = MFW_CreateRemoteCgmFile(stream_.file(), 2);
        MFW_SetActiveHandle(handle_);
    }
    mfw::FileRecord &file() { return Record(handle_); }
    // Bytes accepted but not yet handed to the stream; the staging buffer is not counted.
    size_t Buffered() { return static_cast<size_t>(file().buffer_pos - file().buffer_start); }
    // Goes through WriteBytes, so the bytes land in the staging buffer while staging is on. A
    // failed ASSERT leaves only this helper, and the test carries on.
    void Fill(size_t n, char c = 'a') {
        std::string bytes(n, c);
        ASSERT_EQ(mfw::WriteBytes(file(), bytes.data(), n), 0);
    }
    int handle_ = -1;
    // The tests never close handle_, so its stream is a member: it stays valid past the test body
    // and through TearDown.
    MemStream stream_;
};

TEST_F(BufferTest, FifteenFreeFlushesBeforeAOneByteWrite) {
    WritesMalformed("raw bytes through the buffer: no metafile");
    Fill(32767 - 15);
    Fill(1, 'b');
    EXPECT_EQ(stream_.bytes().size(), 32752u);
    EXPECT_EQ(Buffered(), 1u);
    EXPECT_EQ(file().buffer_start[0], 'b');
}

TEST_F(BufferTest, SixteenFreeFillsExactlyThenEvenAnEmptyWriteFlushes) {
    WritesMalformed("raw bytes through the buffer: no metafile");
    Fill(32767 - 16);
    Fill(16);
    EXPECT_EQ(stream_.bytes().size(), 0u);
    EXPECT_EQ(Buffered(), 32767u);
    ASSERT_EQ(mfw::WriteBytes(file(), "", 0), 0);
    EXPECT_EQ(stream_.bytes().size(), 32767u);
    EXPECT_EQ(Buffered(), 0u);
}

TEST_F(BufferTest, TwentyFreeSplitsAThirtyByteWrite) {
    WritesMalformed("raw bytes through the buffer: no metafile");
    Fill(32767 - 20);
    Fill(30, 'z');
    std::string out = stream_.bytes();
    ASSERT_EQ(out.size(), 32767u);
    EXPECT_EQ(out.substr(32747), std::string(20, 'z'));
    EXPECT_EQ(Buffered(), 10u);
}

TEST_F(BufferTest, LargeWriteFlushesOnceAndKeepsTheRest) {
    WritesMalformed("raw bytes through the buffer: no metafile");
    Fill(40000);
    EXPECT_EQ(stream_.bytes().size(), 32767u);
    EXPECT_EQ(Buffered(), 7233u);
}

TEST_F(BufferTest, EmptyFlushMakesNoWriteCall) {
    CGMW_NEEDS_WRITE_HOOKS();
    LimitedStream s(100);
    int h = MFW_CreateRemoteCgmFile(s.file(), 2);
    EXPECT_EQ(mfw::FlushBuffer(Record(h)), 0);
    EXPECT_EQ(s.write_calls(), 0u);
    EXPECT_EQ(MFW_CloseCgmFile(h), 0);
    EXPECT_EQ(s.write_calls(), 0u);
}

TEST_F(BufferTest, StagingTakes32767BytesThenRefusesWithoutTouchingTheBuffer) {
    WritesMalformed("raw bytes through the buffer: no metafile");
    Fill(5);
    file().staging = 1;
    Fill(32767);
    ASSERT_EQ(mfw::WriteBytes(file(), "x", 1), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_STAGING_FULL);
    EXPECT_EQ(file().staging_pos - file().staging_start, 32767);
    EXPECT_EQ(Buffered(), 5u);
    EXPECT_EQ(stream_.bytes().size(), 0u);
    file().staging = 0;
}

TEST_F(BufferTest, ShortWriteThenGoodFlushDeliversEveryByteOnce) {
    CGMW_NEEDS_WRITE_HOOKS();
    LimitedStream s(1000, LimitedStream::kShort);
    int h = MFW_CreateRemoteCgmFile(s.file(), 2);
    mfw::FileRecord &f = Record(h);
    std::string data;
    // The pattern repeats only every 256 bytes, and 1000 is not a multiple of that, so sending the
    // first 1000 bytes again or dropping them would show in the comparison.
    for (int i = 0; i < 40000; ++i) data += static_cast<char>(i * 7);
    EXPECT_EQ(mfw::WriteBytes(f, data.data(), data.size()), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
    EXPECT_EQ(s.accepted(), data.substr(0, 1000));
    EXPECT_EQ(f.buffer_pos - f.buffer_start, 32767 - 1000) << "only the refused bytes stay";
    // This raises the limit but leaves the stream's error set, unlike recover below, which clears
    // the error as well.
    s.set_limit(1 << 20);
    EXPECT_EQ(mfw::FlushBuffer(f), 1) << "nothing goes out while the stream's error is set";
    EXPECT_EQ(s.accepted().size(), 1000u);
    s.recover(1 << 20);
    EXPECT_EQ(mfw::FlushBuffer(f), 0);
    // Only 32767 of the 40000 bytes can arrive: the write gave up at the failed flush, before the
    // last 7233 entered the buffer.
    EXPECT_EQ(s.accepted(), data.substr(0, 32767));
    EXPECT_EQ(MFW_CloseCgmFile(h), 0);
}

TEST_F(BufferTest, StreamThatFailedOutrightGetsNothingMore) {
    CGMW_NEEDS_WRITE_HOOKS();
    // A write that fails outright leaves stdio's count unreliable (glibc
    // reports every byte taken), so the stream is given nothing further, even
    // once its error is cleared and it would accept bytes again: it holds an
    // exact prefix. Bytes may be missing behind it, so the metafile is
    // broken: element calls and the close say so.
    LimitedStream s(0, LimitedStream::kFail);
    int h = MFW_CreateRemoteCgmFile(s.file(), 2);
    ASSERT_EQ(MFW_SetActiveHandle(h), 0);
    mfw::FileRecord &f = Record(h);
    std::string data(40000, 'd');
    EXPECT_EQ(mfw::WriteBytes(f, data.data(), data.size()), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
    EXPECT_EQ(f.broken, 1);
    s.recover(1 << 20);
    EXPECT_EQ(mfw::WriteBytes(f, data.data(), data.size()), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
    EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BROKEN);
    EXPECT_EQ(MFW_CloseCgmFile(h), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BROKEN);
    EXPECT_EQ(s.accepted(), "");
}

// Every export writes the same bytes wherever the buffer stands before it:
// a short binary element is stored directly only when the buffer holds it
// with the flush margin to spare, clear-text numbers are formed in place only
// when they go in whole; otherwise the general path takes over, and the
// buffer flushes at the same bytes either way.
class BufferPositionTest : public MetafileTest {};

TEST_F(BufferPositionTest, EveryExportWritesTheSameBytesWhereverTheBufferStands) {
    WritesMalformed("precisions and record fields set on the metafile's record alone, or of widths the standard does not have");
    for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
        for (size_t i = 0; i < ExportCount(); ++i) {
            const ExportEntry &entry = Exports()[i];
            size_t begin = 0;
            auto begin_metafile = [&] {
                CgmString name = {1, "m"};
                ASSERT_EQ(MFW_String(MFW_EL_BEGMF, &name), 0);
                begin = static_cast<size_t>(file().buffer_pos - file().buffer_start);
            };
            const std::string reference = Run(encoding, [&] {
                begin_metafile();
                EXPECT_EQ(entry.valid(entry.elements[0]), 0) << entry.name;
            });
            const size_t element = reference.size() - begin;
            for (size_t room : RoomsAround(element)) {
                std::string filler;
                std::string out = Run(encoding, [&] {
                    begin_metafile();
                    filler.assign(mfw::kBufferUsed - begin - room, '\xA5');
                    ASSERT_EQ(mfw::WriteBytes(file(), filler.data(), filler.size()), 0);
                    EXPECT_EQ(entry.valid(entry.elements[0]), 0) << entry.name;
                });
                EXPECT_TRUE(out == reference.substr(0, begin) + filler + reference.substr(begin))
                    << entry.name << (encoding == MFW_ENCODING_BINARY ? " binary" : " clear text") << ", room " << room;
            }
        }
    }
}

}  // namespace
