// Faults found by checks from outside the project, each pinned by the
// output it must give: a retried defaults replacement, what a caller can rely
// on after a write failure, colour precisions given as their largest value,
// refused calls and caller records, deep structured data records in clear
// text, and the default local colour precision of indexed cells.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "support/checker.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

constexpr int kBin = MFW_ENCODING_BINARY;
constexpr int kText = MFW_ENCODING_CLEARTEXT;

mfw::FileRecord &Record(int handle) { return *mfw::g_state.handle_table[handle]; }

// ---------------------------------------------------------------------------
// A binary defaults replacement whose MFW_EndMFDefaults fails part-way and is
// retried once the stream is mended.

class DefaultsRetryTest : public LibraryTest {
protected:
    // The metafile: `fill` bytes already buffered (as if earlier elements had
    // put them there), a replacement holding a 1000-entry colour table, ENDMF.
    static int Fill(int handle, size_t fill) {
        std::string bytes(fill, 'f');
        return mfw::WriteBytes(Record(handle), bytes.data(), bytes.size());
    }
    static int Collect() {
        static RgbValue colours[1000];
        for (int i = 0; i < 1000; ++i) colours[i] = RgbValue{i % 256, (i * 7) % 256, (i * 13) % 256};
        ColorTableRecord table{1, 1000, colours};
        if (MFW_BeginMFDefaults()) return 1;
        return MFW_ColorTable(&table);
    }
    std::string Clean(size_t fill) {
        MemStream stream;
        int h = MFW_CreateRemoteCgmFile(stream.file(), kBin);
        EXPECT_EQ(MFW_SetActiveHandle(h), 0);
        EXPECT_EQ(Fill(h, fill), 0);
        EXPECT_EQ(Collect(), 0);
        EXPECT_EQ(MFW_EndMFDefaults(), 0);
        EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 0);
        EXPECT_EQ(MFW_CloseCgmFile(h), 0);
        return stream.bytes();
    }

    // The stream takes `cut` bytes and refuses the rest. When that makes
    // MFW_EndMFDefaults fail, the caller mends the stream (it then takes up
    // to `second_cut` bytes in all) and retries until the call succeeds.
    // Returns whether the first MFW_EndMFDefaults failed.
    bool Run(size_t fill, size_t cut, size_t second_cut, std::string &out) {
        LimitedStream sink(cut, LimitedStream::kShort);
        int h = MFW_CreateRemoteCgmFile(sink.file(), kBin);
        EXPECT_EQ(MFW_SetActiveHandle(h), 0);
        EXPECT_EQ(Fill(h, fill), 0);
        EXPECT_EQ(Collect(), 0);
        bool failed = MFW_EndMFDefaults() != 0;
        if (failed) {
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
            sink.recover(second_cut);
            if (MFW_EndMFDefaults() != 0) {
                EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
                sink.recover(1 << 20);
                EXPECT_EQ(MFW_EndMFDefaults(), 0) << MFW_GetLastError();
            }
        }
        sink.recover(1 << 20);
        EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 0);
        EXPECT_EQ(MFW_CloseCgmFile(h), 0);
        out = sink.accepted();
        return failed;
    }
};

// BEGMF, a no-op of 32600 bytes and the replacement, on a stream that
// refuses everything once the no-op is out: the retry completes the file.
TEST_F(DefaultsRetryTest, RetryAfterTheBufferFilledInsideTheReplacement) {
    auto write = [](LimitedStream *sink, MemStream *memory) {
        int h = MFW_CreateRemoteCgmFile(sink ? sink->file() : memory->file(), kBin);
        EXPECT_EQ(MFW_SetActiveHandle(h), 0);
        CgmString name = S("retry");
        EXPECT_EQ(MFW_String(MFW_EL_BEGMF, &name), 0);
        EXPECT_EQ(MFW_NoOp(32600), 0);
        EXPECT_EQ(Collect(), 0);
        if (sink) {
            EXPECT_EQ(MFW_EndMFDefaults(), 1);
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
            sink->recover(1 << 20);
        }
        EXPECT_EQ(MFW_EndMFDefaults(), 0);
        EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 0);
        EXPECT_EQ(MFW_CloseCgmFile(h), 0);
    };
    MemStream memory;
    write(nullptr, &memory);
    const std::string clean = memory.bytes();
    LimitedStream sink(2 + 4 + 2 + 4 + 32600, LimitedStream::kShort);
    write(&sink, nullptr);
    EXPECT_EQ(sink.accepted().size(), clean.size());
    EXPECT_TRUE(sink.accepted() == clean);
    CheckResult checked = CheckBinary(sink.accepted());
    EXPECT_TRUE(checked.ok) << checked.error;
}

// The stream stops at every byte of the element (and just before it), with
// the buffer filling at every place in the element; a retry that fails again
// part-way is retried once more. The file always comes out as the clean one.
TEST_F(DefaultsRetryTest, RetryIsExactAtEveryCutPointOfTheElement) {
    const size_t element = Clean(0).size() - 2;  // all but ENDMF
    ASSERT_EQ(element, 4u + 4u + 1u + 3000u + 1u);
    size_t runs = 0, failures = 0;
    // Where the element begins, from "the buffer is full before its header"
    // to "only its last byte misses the first flush".
    const size_t first = mfw::kBufferUsed - element, last = mfw::kBufferUsed;
    for (size_t start = first; start <= last; start += start - first < 40 || last - start < 40 ? 1 : 7) {
        const std::string clean = Clean(start);
        // One placement is tried at every cut; the others where the header,
        // the first staged byte and the end of the first flush fall.
        const bool every = start == first + 1;
        std::vector<size_t> cuts;
        for (size_t cut = start - 1; cut < last; ++cut)
            if (every || cut == start - 1 || cut == start + 1 || cut == start + 4 || cut == last - 1)
                cuts.push_back(cut);
        for (size_t cut : cuts) {
            for (size_t second : {size_t{1} << 20, cut + 2}) {
                if (!every && second != (size_t{1} << 20)) continue;
                SCOPED_TRACE(testing::Message() << "element at " << start << ", cut at " << cut << ", then " << second);
                std::string out;
                failures += Run(start, cut, second, out);
                ++runs;
                ASSERT_EQ(out.size(), clean.size());
                ASSERT_TRUE(out == clean) << "first difference at "
                                          << std::mismatch(out.begin(), out.end(), clean.begin()).first - out.begin();
            }
        }
    }
    EXPECT_GT(failures, runs / 2);
}

}  // namespace
