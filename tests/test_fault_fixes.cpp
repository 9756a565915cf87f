// Faults found by checks from outside the project, each pinned by the
// output it must give: a retried defaults replacement, what a caller can rely
// on after a write failure, colour precisions given as their largest value,
// calls refused before their first byte, refused calls and caller records, deep structured data records in clear
// text, and the default local colour precision of indexed cells.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame/frame.h"
#include "check/checker.h"
#include "support/sdr_text.h"
#include "support/support.h"
#include "support/temp_path.h"

using namespace cgmtest;

namespace {

constexpr int kBin = MFW_ENCODING_BINARY;
constexpr int kText = MFW_ENCODING_CLEARTEXT;

mfw::FileRecord &Record(int handle) { return *mfw::g_state.handle_table[handle]; }

bool IsPrefixOf(const std::string &part, const std::string &whole) {
    return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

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
    CGMW_NEEDS_WRITE_HOOKS();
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

// While a replacement that failed part-way waits for its retry, the output
// ends inside its element: every other call, and the close, fail with
// MFW_ERR_BROKEN and write nothing. The retry completes it, and the
// metafile goes on.
TEST_F(DefaultsRetryTest, OtherCallsWaitForTheRetry) {
    CGMW_NEEDS_WRITE_HOOKS();
    const size_t fill = mfw::kBufferUsed - 100;  // the replacement runs past the buffer
    const std::string clean = Clean(fill);
    for (bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "retried" : "closed without the retry");
        LimitedStream sink(0, LimitedStream::kShort);
        int h = MFW_CreateRemoteCgmFile(sink.file(), kBin);
        ASSERT_EQ(MFW_SetActiveHandle(h), 0);
        ASSERT_EQ(Fill(h, fill), 0);
        ASSERT_EQ(Collect(), 0);
        ASSERT_EQ(MFW_EndMFDefaults(), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
        sink.recover(1 << 20);
        const uint8_t *buffered = Record(h).buffer_pos;
        ColourValue c{0, 3, 0, 0};
        for (auto call : std::vector<std::function<int()>>{[] { return MFW_Term(MFW_EL_ENDMF); },
                                                           [&] { return MFW_Color(MFW_EL_LINECOLR, &c); },
                                                           [] { return MFW_BeginMFDefaults(); }}) {
            EXPECT_EQ(call(), 1);
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BROKEN);
            EXPECT_EQ(Record(h).buffer_pos, buffered);
        }
        if (!retry) {
            EXPECT_EQ(MFW_CloseCgmFile(h), 1);
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BROKEN);
            EXPECT_TRUE(IsPrefixOf(sink.accepted(), clean));
            continue;
        }
        EXPECT_EQ(MFW_EndMFDefaults(), 0);
        EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 0);
        EXPECT_EQ(MFW_CloseCgmFile(h), 0);
        EXPECT_TRUE(sink.accepted() == clean);
    }
}

// The stream stops at every byte of the element (and just before it), with
// the buffer filling at every place in the element; a retry that fails again
// part-way is retried once more. The file always comes out as the clean one.
TEST_F(DefaultsRetryTest, RetryIsExactAtEveryCutPointOfTheElement) {
    CGMW_NEEDS_WRITE_HOOKS();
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

// ---------------------------------------------------------------------------
// What a caller can rely on after a write failure, on an unbuffered stream
// and on one with stdio's own buffering.

// A caller's stream that takes `limit` bytes in all, each write callback
// taking what fits and reporting that count, optionally with stdio's default
// buffering left in place.
class CallerStream {
public:
    CallerStream(size_t limit, bool stdio_buffered) : limit_(limit) {
#if CGMW_HAVE_WRITE_HOOKS
        cookie_io_functions_t io = {};
        io.write = &CallerStream::Write;
        file_ = fopencookie(this, "wb", io);
        if (!stdio_buffered) std::setvbuf(file_, nullptr, _IONBF, 0);
#else
        (void)stdio_buffered;
#endif
    }
    ~CallerStream() {
        limit_ = 0;  // nothing stdio still holds reaches the record now
        if (file_) std::fclose(file_);
    }
    CallerStream(const CallerStream &) = delete;
    CallerStream &operator=(const CallerStream &) = delete;
    FILE *file() const { return file_; }
    const std::string &accepted() const { return accepted_; }
    void Mend() {
        limit_ = size_t{1} << 30;
        std::clearerr(file_);
    }

private:
    static ssize_t Write(void *cookie, const char *bytes, size_t size) {
        auto *self = static_cast<CallerStream *>(cookie);
        size_t room = self->limit_ > self->accepted_.size() ? self->limit_ - self->accepted_.size() : 0;
        size_t k = size < room ? size : room;
        self->accepted_.append(bytes, k);
        return static_cast<ssize_t>(k);
    }
    FILE *file_ = nullptr;
    size_t limit_;
    std::string accepted_;
};

// A binary metafile of more than two buffers; the last step is ENDMF.
struct Drawing {
    Drawing() {
        for (int i = 0; i < 9000; ++i) line[i] = P(i % 1000, -(i % 777));
        text.assign(40000, 't');
        for (int i = 0; i < 300; ++i) colours[i] = RgbValue{i % 256, 255 - i % 256, 7};
    }
    VdcPoint line[9000];
    std::string text;
    RgbValue colours[300];

    // Runs the steps from `first` until one fails; returns its number, or
    // -1.
    int Write(int first = 0) {
        CgmString name = S("drawing"), desc = S("for the stream tests");
        PointListRecord poly{9000, 0, line};
        TextRecord long_text{P(1, 2), 1, S(text)};
        ColorTableRecord table{0, 300, colours};
        const std::vector<std::function<int()>> steps = {
            [&] { return MFW_String(MFW_EL_BEGMF, &name); },
            [&] { return MFW_String(MFW_EL_MFDESC, &desc); },
            [&] { return MFW_Term(MFW_EL_BEGPIC); },
            [&] { return MFW_Term(MFW_EL_BEGPICBODY); },
            [&] { return MFW_Poly(MFW_EL_LINE, &poly); },
            [&] { return MFW_Text(&long_text); },
            [&] { return MFW_ColorTable(&table); },
            [&] { return MFW_NoOp(5001); },
            [&] { return MFW_Term(MFW_EL_ENDPIC); },
            [&] { return MFW_Term(MFW_EL_ENDMF); },
        };
        for (size_t i = static_cast<size_t>(first); i < steps.size(); ++i)
            if (steps[i]()) return static_cast<int>(i);
        return -1;
    }
    static constexpr int kEndMetafile = 9;
};

class CallerStreamTest : public LibraryTest {
protected:
    std::string Clean() {
        MemStream stream;
        int h = MFW_CreateRemoteCgmFile(stream.file(), kBin);
        EXPECT_EQ(MFW_SetActiveHandle(h), 0);
        Drawing drawing;
        EXPECT_EQ(drawing.Write(), -1);
        EXPECT_EQ(MFW_CloseCgmFile(h), 0);
        return stream.bytes();
    }
    // Cut points: around every buffer boundary, through the middle of every
    // buffer, and in the last one (the flush of ENDMF).
    static std::vector<size_t> Cuts(const std::string &clean) {
        std::vector<size_t> cuts = {0, 1, clean.size() - 2, clean.size() - 1};
        for (size_t b = mfw::kBufferUsed; b < clean.size(); b += mfw::kBufferUsed)
            for (size_t c : {b - 3, b - 1, b, b + 1, b + 3}) cuts.push_back(c);
        for (size_t c = 4093; c < clean.size(); c += 4093) cuts.push_back(c);
        return cuts;
    }
    static bool IsPrefix(const std::string &part, const std::string &whole) {
        return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
    }
};

// The stream stops taking bytes at the cut. The file then holds exactly the
// clean file's first bytes. After the mend the failed call is made again:
// when its element was cut short the metafile is broken (the repeat and the
// close fail with MFW_ERR_BROKEN, having handed over what was buffered);
// ENDMF's element is whole (the close writes it); any other failure came
// before its element began, and the file comes out exactly.
TEST_F(CallerStreamTest, UnbufferedStreamHoldsAnExactPrefixAndResumesExactly) {
    CGMW_NEEDS_WRITE_HOOKS();
    const std::string clean = Clean();
    ASSERT_GT(clean.size(), 2u * mfw::kBufferUsed);
    size_t broken = 0;
    for (size_t cut : Cuts(clean)) {
        SCOPED_TRACE(cut);
        CallerStream stream(cut, false);
        int h = MFW_CreateRemoteCgmFile(stream.file(), kBin);
        ASSERT_EQ(MFW_SetActiveHandle(h), 0);
        Drawing drawing;
        int failed = drawing.Write();
        ASSERT_GE(failed, 0) << "a lost write reported as success";
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
        EXPECT_TRUE(stream.accepted() == clean.substr(0, cut)) << stream.accepted().size();
        stream.Mend();
        if (failed != Drawing::kEndMetafile && drawing.Write(failed) != -1) {
            // The repeat of a call whose element the failure cut.
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BROKEN);
            EXPECT_EQ(MFW_CloseCgmFile(h), 1);
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BROKEN);
            EXPECT_GT(stream.accepted().size(), cut);
            EXPECT_TRUE(IsPrefix(stream.accepted(), clean)) << stream.accepted().size();
            ++broken;
            continue;
        }
        EXPECT_EQ(MFW_CloseCgmFile(h), 0);
        EXPECT_TRUE(stream.accepted() == clean) << stream.accepted().size();
    }
    EXPECT_GT(broken, 0u);
    EXPECT_LT(broken, Cuts(clean).size());
}

// stdio keeps bytes of its own and drops them when it cannot write them
// out, so after a failure the file may lack bytes the library was told were
// taken: the metafile is broken. The failure is reported by the call whose
// flush met it or at the latest by the close; every element call after it
// fails with MFW_ERR_BROKEN, even once the stream's error is cleared, and so
// does the close. The file holds a prefix of the clean one.
TEST_F(CallerStreamTest, BufferedStreamReportsTheFailureAndHoldsAPrefixUntilCleared) {
    CGMW_NEEDS_WRITE_HOOKS();
    const std::string clean = Clean();
    size_t by_a_call = 0;
    for (size_t cut : Cuts(clean)) {
        SCOPED_TRACE(cut);
        CallerStream stream(cut, true);
        int h = MFW_CreateRemoteCgmFile(stream.file(), kBin);
        ASSERT_EQ(MFW_SetActiveHandle(h), 0);
        Drawing drawing;
        int failed = drawing.Write();
        if (failed >= 0) {
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
            ++by_a_call;
            stream.Mend();
            EXPECT_EQ(MFW_Term(MFW_EL_ENDPIC), 1);
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BROKEN);
            // Not even the one call that may resume its own element.
            EXPECT_EQ(MFW_EndMFDefaults(), 1);
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BROKEN);
        }
        int closed = MFW_CloseCgmFile(h);
        EXPECT_EQ(closed, 1) << "a lost write reported as success";
        EXPECT_EQ(MFW_GetLastError(), failed >= 0 ? MFW_ERR_BROKEN : MFW_ERR_WRITE);
        EXPECT_TRUE(IsPrefix(stream.accepted(), clean)) << stream.accepted().size();
        if (failed < 0) {
            EXPECT_LE(stream.accepted().size(), cut);
        }
    }
    EXPECT_GT(by_a_call, 0u);
}

// ---------------------------------------------------------------------------
// Colour precisions given in clear text as their largest value.

// The text of one metafile of `encoding` after `body` ran with it active.
template <class Body>
std::string Written(int encoding, Body &&body) {
    return Capture(encoding, std::forward<Body>(body));
}

// One direct cell of three components, each `bytes` wide, with local colour
// precision 0: the precision the file holds decides how the data is read.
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

class PrecisionAsLargestTest : public LibraryTest {};

TEST_F(PrecisionAsLargestTest, LargestValuesSetTheColourPrecisions) {
    struct Case {
        int largest;      // as the caller passes it
        int32_t code;     // precision code it stands for, -1: unchanged
        const char *data; // three components at that precision
        const char *line; // the cell array that follows in clear text
    } cases[] = {
        {255, 0, "01 02 03", "CELLARRAY 0 0 1 1 1 0 1 1 255 1 2 3;\n"},
        {65535, 1, "01 02 03 04 05 06", "CELLARRAY 0 0 1 1 1 0 1 1 65535 258 772 1286;\n"},
        {16777215, 2, "01 02 03 04 05 06 07 08 09", "CELLARRAY 0 0 1 1 1 0 1 1 16777215 66051 263430 460809;\n"},
        {-1, 3, "00 00 00 01 00 00 00 02 FF FF FF FF", "CELLARRAY 0 0 1 1 1 0 1 1 -1 1 2 -1;\n"},
        // Not a largest value of a width: written, the precision stays 8 bits.
        {16, -1, "01 02 03", "CELLARRAY 0 0 1 1 1 0 1 1 255 1 2 3;\n"},
        {4095, -1, "01 02 03", "CELLARRAY 0 0 1 1 1 0 1 1 255 1 2 3;\n"},
        {65534, -1, "01 02 03", "CELLARRAY 0 0 1 1 1 0 1 1 255 1 2 3;\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.largest);
        const std::string data = Unhex(c.data);
        const int32_t expected = c.code < 0 ? 0 : c.code;
        std::string text = Written(kText, [&] {
            EXPECT_EQ(MFW_Integer(MFW_EL_COLRPREC, c.largest), 0);
            EXPECT_EQ(MFW_Integer(MFW_EL_COLRINDEXPREC, c.largest), 0);
            mfw::FileRecord &f = Record(mfw::g_state.active_handle);
            EXPECT_EQ(f.colour_precision, expected);
            EXPECT_EQ(f.colour_index_precision, expected);
            CellArrayRecord cell = DirectCell(data);
            EXPECT_EQ(MFW_CellArray(&cell), 0) << MFW_GetLastError();
        });
        const std::string token = std::to_string(c.largest);
        EXPECT_EQ(text, "COLRPREC " + token + ";\nCOLRINDEXPREC " + token + ";\n" + c.line);
        // Binary takes bits: there a largest value is only written, and 16
        // means 16 bits.
        std::string binary = Written(kBin, [&] {
            EXPECT_EQ(MFW_Integer(MFW_EL_COLRPREC, c.largest), 0);
            EXPECT_EQ(Record(mfw::g_state.active_handle).colour_precision, c.largest == 16 ? 1 : 0);
        });
        EXPECT_EQ(binary.size(), 4u);
    }
}

// ---------------------------------------------------------------------------
// Local colour precision 0 takes the precision of what the cells hold.

class DefaultCellPrecisionTest : public LibraryTest {};

TEST_F(DefaultCellPrecisionTest, IndexedCellsTakeTheColourIndexPrecision) {
    SdrMember none{6, 0, 0, nullptr};
    struct Case {
        int colour_largest, index_largest;  // clear text
        int colour_bits, index_bits;        // binary
        int direct;                         // cell colour mode and COLRMODE
        const char *data;                   // one row: two indexes or one colour
        const char *text;                   // the four elements after the precisions
    } cases[] = {
        {65535, 255, 16, 8, 0, "01 02",
         "COLRMODE INDEXED;\n"
         "CELLARRAY 0 0 1 1 1 0 2 1 255 1 2;\n"
         "PATTABLE 1 2 1 255 1 2;\n"
         "TILE 0 0 255 \" 6 0\";\n"},
        {65535, 255, 16, 8, 1, "01 02 03 04 05 06 00 00",
         "COLRMODE DIRECT;\n"
         "CELLARRAY 0 0 1 1 1 0 1 1 65535 258 772 1286;\n"
         "PATTABLE 1 1 1 65535 258 772 1286;\n"
         "TILE 0 0 65535 \" 6 0\";\n"},
        {255, 16777215, 8, 24, 0, "01 02 03 04 05 06",
         "COLRMODE INDEXED;\n"
         "CELLARRAY 0 0 1 1 1 0 2 1 16777215 66051 263430;\n"
         "PATTABLE 1 2 1 16777215 66051 263430;\n"
         "TILE 0 0 16777215 \" 6 0\";\n"},
        {255, 16777215, 8, 24, 1, "01 02 03 00",
         "COLRMODE DIRECT;\n"
         "CELLARRAY 0 0 1 1 1 0 1 1 255 1 2 3;\n"
         "PATTABLE 1 1 1 255 1 2 3;\n"
         "TILE 0 0 255 \" 6 0\";\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.colour_largest << " " << c.index_largest << " direct " << c.direct);
        const std::string data = Unhex(c.data);
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(data.data());
        const int nx = c.direct ? 1 : 2;
        for (int encoding : {kText, kBin}) {
            const bool text = encoding == kText;
            std::string out = Written(encoding, [&] {
                EXPECT_EQ(MFW_Integer(MFW_EL_COLRPREC, text ? c.colour_largest : c.colour_bits), 0);
                EXPECT_EQ(MFW_Integer(MFW_EL_COLRINDEXPREC, text ? c.index_largest : c.index_bits), 0);
                EXPECT_EQ(MFW_Mode(MFW_EL_COLRMODE, c.direct), 0);
                CellArrayRecord cells = DirectCell(data);
                cells.colour_mode = c.direct;
                cells.nx = nx;
                // Rows aligned to 32 bits: the fill after a direct 8-bit
                // colour is the data's last byte.
                cells.row_alignment = 3;
                EXPECT_EQ(MFW_CellArray(&cells), 0) << MFW_GetLastError();
                PatternTableRecord pattern{c.direct, 1, nx, 1, 0, static_cast<int>(data.size()), bytes};
                EXPECT_EQ(MFW_PatternTable(&pattern), 0) << MFW_GetLastError();
                TileRecord tile{0, 0, 0, 0, &none, 0, nullptr};
                EXPECT_EQ(MFW_Tile(&tile), 0) << MFW_GetLastError();
            });
            if (text) {
                const std::string head = "COLRPREC " + std::to_string(c.colour_largest) + ";\nCOLRINDEXPREC " +
                                         std::to_string(c.index_largest) + ";\n";
                EXPECT_EQ(out, head + c.text);
            } else {
                // Binary writes the 0 itself and copies the data unchanged.
                CheckResult checked = CheckBinary(out);
                ASSERT_TRUE(checked.ok) << checked.error;
                EXPECT_NE(Hex(out).find("00 00 00 01 " + Hex(data)), std::string::npos) << Hex(out);
            }
        }
    }
}

// Whether fwrite's count on a stream can be trusted decides what a failure
// costs: the library's own files and a caller's unbuffered stream, yes; a
// caller's stream with stdio's buffer, no. Plain files, so that Windows'
// C runtime is asked too.
TEST_F(CallerStreamTest, UnbufferedStreamsAreToldFromBufferedOnes) {
    ScopedTempPath own_path("own.cgm"), caller_path("caller.cgm");
    int own = MFW_CreateCgmFile(own_path.str().c_str(), kBin);
    ASSERT_GE(own, 0);
    EXPECT_TRUE(mfw::CountIsExact(Record(own)));
    EXPECT_EQ(MFW_CloseCgmFile(own), 0);
    for (bool unbuffered : {false, true}) {
        SCOPED_TRACE(unbuffered ? "unbuffered" : "buffered");
        FILE *stream = std::fopen(caller_path.str().c_str(), "wb");
        ASSERT_NE(stream, nullptr);
        if (unbuffered) std::setvbuf(stream, nullptr, _IONBF, 0);
        std::fputc('x', stream);  // stdio sets its buffer up at the first write
        int h = MFW_CreateRemoteCgmFile(stream, kBin);
        ASSERT_GE(h, 0);
        EXPECT_EQ(mfw::CountIsExact(Record(h)), unbuffered);
        EXPECT_EQ(MFW_CloseCgmFile(h), 0);
        std::fclose(stream);
    }
    std::remove(own_path.str().c_str());
    std::remove(caller_path.str().c_str());
}

// ---------------------------------------------------------------------------
// A call refused for want of a resource it needs (the copy of a string that
// holds both kinds of quote, room to stage a structured data record) finds
// out before its first byte: it writes nothing, wherever the buffer stands,
// and the metafile goes on as if the call had not been made.

class RefusedBeforeTheFirstByteTest : public LibraryTest {};

TEST_F(RefusedBeforeTheFirstByteTest, ClearTextCallsRefusedForMemoryOrStagingRoomWriteNothing) {
    static const char kBothQuotes[] = "it's \"here\"";
    static int values[4000];
    for (int &v : values) v = -1000000;
    struct Case {
        const char *name;
        int code;
        std::function<int()> call;
    } cases[] = {
        {"TEXT", MFW_ERR_NO_MEMORY, [] { TextRecord r{P(10, 20), 1, S(kBothQuotes)}; return MFW_Text(&r); }},
        {"MESSAGE", MFW_ERR_NO_MEMORY, [] { MessageRecord r{1, S(kBothQuotes)}; return MFW_Message(&r); }},
        {"FONTLIST, second string", MFW_ERR_NO_MEMORY, [] {
             CgmString fonts[2] = {S("plain"), S(kBothQuotes)};
             StringListRecord r{2, fonts};
             return MFW_StringList(MFW_EL_FONTLIST, &r);
         }},
        // The record's staged text holds both kinds: its copy is the one.
        {"APSATTR, the record's copy", MFW_ERR_NO_MEMORY, [] {
             CgmString strings[1] = {S(kBothQuotes)};
             SdrMember m{13, 1, 0, strings};
             StructureAttributeRecord r{S("X"), 1, &m};
             return MFW_StructureAttribute(&r);
         }},
        // 4000 tokens of 9 characters: more than the staging buffer holds.
        {"APSATTR, staged text too long", MFW_ERR_STAGING_FULL, [] {
             SdrMember m{6, 4000, 0, values};
             StructureAttributeRecord r{S("X"), 1, &m};
             return MFW_StructureAttribute(&r);
         }},
        {"TILE, staged text too long", MFW_ERR_STAGING_FULL, [] {
             SdrMember m{6, 4000, 0, values};
             TileRecord r{0, 2, 0, 8, &m, 0, nullptr};
             return MFW_Tile(&r);
         }},
    };
    for (const Case &c : cases) {
        // At the start of the buffer, and where the element would run past
        // its end and make it flush.
        for (size_t fill : {size_t{0}, size_t{mfw::kBufferUsed} - 40}) {
            SCOPED_TRACE(testing::Message() << c.name << " after " << fill << " bytes");
            MemStream stream;
            int h = MFW_CreateRemoteCgmFile(stream.file(), kText);
            ASSERT_EQ(MFW_SetActiveHandle(h), 0);
            ASSERT_EQ(MFW_Term(MFW_EL_BEGMF), 0);
            const std::string filler(fill, 'f');
            ASSERT_EQ(mfw::WriteBytes(Record(h), filler.data(), filler.size()), 0);
            const uint8_t *buffered = Record(h).buffer_pos;
            FailAllocations(true);
            EXPECT_EQ(c.call(), 1);
            EXPECT_EQ(MFW_GetLastError(), c.code);
            FailAllocations(false);
            EXPECT_EQ(Record(h).buffer_pos, buffered) << "the refused call wrote";
            EXPECT_EQ(Record(h).staging, 0);
            EXPECT_EQ(Record(h).staging_pos, Record(h).staging_start);
            EXPECT_EQ(MFW_Term(MFW_EL_ENDMF), 0);
            EXPECT_EQ(MFW_CloseCgmFile(h), 0);
            EXPECT_TRUE(stream.bytes() == "BEGMF;\n" + filler + "ENDMF;\n");
        }
    }
}

// ---------------------------------------------------------------------------
// A refused call leaves every caller record as it was.

class RefusedCallTest : public LibraryTest {};

// The probe of a binary list longer than one partition must not shorten
// strings: only the strings the element really reaches are shortened.
TEST_F(RefusedCallTest, ProbeOfALongStringListShortensNothing) {
    struct Case {
        const char *name;
        std::vector<int> lengths;
        bool failing_stream;
        int code;
        std::vector<int> after;
    } cases[] = {
        // The stream fails while the second string goes out: the third one
        // is never reached.
        {"failing stream", {40000, 40000, 40000}, true, MFW_ERR_WRITE, {32704, 32704, 40000}},
        // The second string's length would straddle the first cut.
        {"refused for its layout", {32699, 40000, 40000}, false, MFW_ERR_LAYOUT, {32699, 40000, 40000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        for (size_t i = 0; i < c.lengths.size(); ++i) texts.emplace_back(c.lengths[i], static_cast<char>('a' + i));
        std::vector<CgmString> strings;
        for (const std::string &t : texts) strings.push_back(S(t));
        StringListRecord list{static_cast<int>(strings.size()), strings.data()};
        LimitedStream failing(0, LimitedStream::kShort);
        MemStream memory;
        int h = MFW_CreateRemoteCgmFile(c.failing_stream ? failing.file() : memory.file(), kBin);
        ASSERT_EQ(MFW_SetActiveHandle(h), 0);
        EXPECT_EQ(MFW_StringList(MFW_EL_FONTLIST, &list), 1);
        EXPECT_EQ(MFW_GetLastError(), c.code);
        for (size_t i = 0; i < strings.size(); ++i) EXPECT_EQ(strings[i].length, c.after[i]) << "string " << i;
        MFW_CloseCgmFile(h);
        if (!c.failing_stream) {
            EXPECT_EQ(memory.bytes(), "");
        }
    }
}

TEST_F(RefusedCallTest, RefusedRecordsKeepTheirCategories) {
    static int small[] = {1, 2};
    static std::vector<int> many(20000, 7);
    struct Case {
        const char *name;
        int encoding;
        int code;
        std::function<int(SdrMember *members)> call;
    } cases[] = {
        // Clear text: the size walk finds the record too long for staging.
        {"clear-text record too long", kText, MFW_ERR_STAGING_FULL,
         [](SdrMember *members) {
             StructureAttributeRecord r{S("A"), 3, members};
             return MFW_StructureAttribute(&r);
         }},
        // Binary: more than one string can carry.
        {"binary record too long", kBin, MFW_ERR_LAYOUT,
         [](SdrMember *members) {
             StructureAttributeRecord r{S("A"), 3, members};
             return MFW_StructureAttribute(&r);
         }},
        {"tile parameters too long", kBin, MFW_ERR_LAYOUT,
         [](SdrMember *members) {
             TileRecord r{0, 2, 0, 8, &members[2], 0, nullptr};
             return MFW_Tile(&r);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SdrMember inner{6, 2, -7, small};
        SdrMember nested{1, 1, -7, &inner};
        SdrMember long_member{6, 20000, -7, many.data()};
        SdrMember holder{1, 1, -7, &long_member};
        SdrMember members[3] = {{6, 2, -7, small}, nested, holder};
        members[1].data = &inner;
        std::string out = Capture(c.encoding, [&] {
            EXPECT_EQ(c.call(members), 1);
            EXPECT_EQ(MFW_GetLastError(), c.code);
        });
        EXPECT_EQ(out, "");
        for (const SdrMember *m : {&members[0], &members[1], &members[2], &inner, &long_member})
            EXPECT_EQ(m->category, -7);
    }
}

TEST_F(RefusedCallTest, BitonalTileCountIsZeroedOnlyWhenTheTileIsWritten) {
    SdrMember bad{6, -1, 0, nullptr}, good{6, 0, 0, nullptr};
    unsigned char data[100] = {};
    for (int encoding : {kBin, kText}) {
        BitonalTileRecord refused{0, 1, 0, {0, 0, 0, 0}, {0, 1, 0, 0}, &bad, 100, data};
        BitonalTileRecord written{0, 1, 0, {0, 0, 0, 0}, {0, 1, 0, 0}, &good, 100, data};
        std::string out = Capture(encoding, [&] {
            EXPECT_EQ(MFW_BitonalTile(&refused), 1);
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_COUNT);
            EXPECT_EQ(refused.byte_count, 100);
            EXPECT_EQ(MFW_BitonalTile(&written), 0) << MFW_GetLastError();
            EXPECT_EQ(written.byte_count, 0);
        });
        EXPECT_EQ(encoding == kBin ? Hex(out) : out,
                  encoding == kBin ? "43 8B 00 01 00 00 00 01 04 00 06 00 00 00" : "BITONALTILE 1 0 0 1 \" 6 0\";\n");
    }
}

// ---------------------------------------------------------------------------
// Structured data records nested deep, read back from clear text.

class NestedRecordTextTest : public LibraryTest {};

// A chain of `depth` records, the innermost holding `leaf`: level k is a
// data type 1 member whose one element is level k + 1.
struct Chain {
    Chain(int depth, const SdrMember &leaf) : levels(static_cast<size_t>(depth)) {
        levels.back() = leaf;
        for (int k = depth - 2; k >= 0; --k) levels[static_cast<size_t>(k)] = SdrMember{1, 1, 0, &levels[k + 1]};
    }
    std::vector<SdrMember> levels;
};

std::string AttributeLine(SdrMember *members, int count) {
    return Capture(kText, [&] {
        StructureAttributeRecord r{S("x"), count, members};
        EXPECT_EQ(MFW_StructureAttribute(&r), 0) << MFW_GetLastError();
    });
}

TEST_F(NestedRecordTextTest, RecordsNestedOneToEightDeepParseBack) {
    static int numbers[] = {5, -7};
    static CgmString texts[] = {S("it's \"both\""), S("''\"\""), S("")};
    const SdrMember leaves[] = {{6, 2, 0, numbers}, {13, 3, 0, texts}};
    for (const SdrMember &leaf : leaves) {
        for (int depth = 1; depth <= 8; ++depth) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << ", leaf type " << leaf.data_type);
            Chain chain(depth, leaf);
            // A second member beside the chain, as the outermost record may
            // hold several.
            SdrMember members[2] = {chain.levels[0], {6, 1, 0, numbers}};
            const std::string expected = DescribeMembers(members, 2);
            const std::string line = AttributeLine(members, 2);
            std::string type, parsed, error;
            ASSERT_TRUE(ParseStructureAttribute(line, type, parsed, error)) << error << "\n" << line;
            EXPECT_EQ(type, "x");
            EXPECT_EQ(parsed, expected) << line;
        }
    }
}

// Up to three levels of numbers the bytes are what they always were; from
// the fourth level on, a delimiter inside a nested string is doubled.
TEST_F(NestedRecordTextTest, BytesOfShallowRecordsAndTheFourthLevel) {
    static int values[] = {5};
    struct Case {
        int depth;
        const char *line;
    } cases[] = {
        {1, "APSATTR \"x\" \" 6 1 5\";\n"},
        {2, "APSATTR \"x\" ' 1 1 \" 6 1 5\"';\n"},
        {3, "APSATTR \"x\" ' 1 1 \" 1 1 '' 6 1 5''\"';\n"},
        {4, "APSATTR \"x\" ' 1 1 \" 1 1 '' 1 1 \"\" 6 1 5\"\"''\"';\n"},
    };
    for (const Case &c : cases) {
        Chain chain(c.depth, SdrMember{6, 1, 0, values});
        EXPECT_EQ(AttributeLine(chain.levels.data(), 1), c.line) << c.depth;
    }
}

}  // namespace
