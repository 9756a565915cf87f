// What a caller may do from several threads: the library keeps process-wide
// state (the handle table, the active handle, the last-error code) and takes
// no lock, but has no thread-local state either. So any thread may make any
// call as long as no two calls overlap: a metafile may be opened, written and
// closed by different threads, and threads may share the library under a
// lock of the caller's that covers MFW_SetActiveHandle and the element calls
// after it.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/support.h"

using namespace cgmtest;

namespace {

class ThreadTest : public LibraryTest {};

// One small picture; `step` runs each call (a caller's lock goes there).
template <class Step>
void Picture(int handle, Step &&step) {
    static CgmString name = S("threads");
    static const VdcPoint corners[2] = {P(0, 0), P(160, 90)};
    for (int i = 0; i < 40; ++i) {
        step([&] {
            if (MFW_SetActiveHandle(handle)) return 1;
            switch (i) {
                case 0: return MFW_String(MFW_EL_BEGMF, &name);
                case 1: return MFW_String(MFW_EL_BEGPIC, &name);
                case 2: return MFW_Term(MFW_EL_BEGPICBODY);
                case 38: return MFW_Term(MFW_EL_ENDPIC);
                case 39: return MFW_Term(MFW_EL_ENDMF);
                default: {
                    CircleRecord c = {P(10 + i, 20), {i}};
                    return i % 2 ? MFW_Circle(&c) : MFW_Rect(MFW_EL_RECT, corners);
                }
            }
        });
    }
}

std::string Alone(int encoding) {
    return Capture(encoding, [] { Picture(0, [](auto call) { EXPECT_EQ(call(), 0); }); });
}

TEST_F(ThreadTest, OneMetafileOpenedWrittenAndClosedByThreeThreads) {
    for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
        const std::string want = Alone(encoding);
        MemStream stream;
        int h = -1;
        std::thread([&] { h = MFW_CreateRemoteCgmFile(stream.file(), encoding); }).join();
        ASSERT_EQ(h, 0);
        std::thread([&] { Picture(h, [](auto call) { EXPECT_EQ(call(), 0); }); }).join();
        int closed = -1;
        std::thread([&] { closed = MFW_CloseCgmFile(h); }).join();
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(stream.bytes(), want) << "encoding " << encoding;
    }
}

TEST_F(ThreadTest, ThreadsSharingTheLibraryUnderTheCallersLock) {
    const std::string want[2] = {Alone(MFW_ENCODING_BINARY), Alone(MFW_ENCODING_CLEARTEXT)};
    constexpr int kThreads = 6;
    std::vector<std::unique_ptr<MemStream>> streams;
    std::vector<int> handles;
    for (int t = 0; t < kThreads; ++t) {
        streams.push_back(std::make_unique<MemStream>());
        handles.push_back(MFW_CreateRemoteCgmFile(streams.back()->file(), 2 + t % 2));
        ASSERT_EQ(handles.back(), t);
    }
    std::mutex lock;
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Picture(handles[t], [&](auto call) {
                std::lock_guard<std::mutex> hold(lock);  // covers SetActiveHandle and the element call
                failures[t] += call();
                std::this_thread::yield();
            });
        });
    }
    for (std::thread &thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
        EXPECT_EQ(MFW_CloseCgmFile(handles[t]), 0);
        EXPECT_EQ(streams[t]->bytes(), want[t % 2]) << "thread " << t;
    }
}

}  // namespace
