// Fault injection. One scenario opens three metafiles (binary, clear text,
// binary), writes every kind of element to them in turn, and closes them.
// It runs once cleanly, then once per fault: an allocation failing at each
// call, a stream refusing bytes around every buffer and element boundary, a
// failing flush and close, a full device and a file size limit. After each
// fault: the right code, no leak, the output a prefix of the clean output
// (no byte lost in the middle, none repeated), and the library still works.
// The metafiles take every step after a failure too: a call refused for
// want of memory writes nothing and the metafile goes on unharmed; a write
// failure that cut an element short breaks the metafile, and every later
// call and the close say so (MFW_ERR_BROKEN).
#include <utility>
#include <algorithm>
#include <signal.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "check/checker.h"
#include "check/exports_registry.h"
#include "support/support.h"
#include "support/temp_path.h"

using namespace cgmtest;

namespace {

// ---------------------------------------------------------------------------
// The scenario.

// The caller records of one metafile's elements. Rebuilt for every run, since
// a few calls write into their records.
struct Picture {
    explicit Picture(int encoding) : encoding(encoding) {
        for (int i = 0; i < 9000; ++i) {
            line[i].x.integer = i % 1000;
            line[i].y.integer = -(i % 777);
        }
        long_text.assign(40000, 'x');
        for (size_t i = 0; i < long_text.size(); i += 97) long_text[i] = '\'';
        for (int i = 0; i < 100; ++i) element_list[i] = i % 96;
        for (int i = 0; i < 4096; ++i) cells[i] = static_cast<unsigned char>(i * 7);
    }

    int encoding;
    VdcPoint line[9000] = {};
    std::string long_text;
    int element_list[100] = {};
    unsigned char cells[4096] = {};

    std::vector<std::function<int()>> Steps();
};

std::vector<std::function<int()>> Picture::Steps() {
    const bool binary = encoding == MFW_ENCODING_BINARY;
    std::vector<std::function<int()>> s;
    auto add = [&](std::function<int()> f) { s.push_back(std::move(f)); };
    add([] { CgmString n = S("faults"); return MFW_String(MFW_EL_BEGMF, &n); });
    add([] { return MFW_Integer(MFW_EL_MFVERSION, 4); });
    add([] { CgmString d = S("both 'kinds' of \"quote\""); return MFW_String(MFW_EL_MFDESC, &d); });
    add([this] { ElementListRecord r{100, element_list}; return MFW_MFElementList(&r); });
    add([] {
        CgmString fonts[] = {S("Hershey"), S("it's")};
        StringListRecord r{2, fonts};
        return MFW_StringList(MFW_EL_FONTLIST, &r);
    });
    add([] {
        int types[] = {0, 4};
        CgmString names[] = {S("B"), S("")};
        CharSetListRecord r{2, types, names};
        return MFW_CharSetList(&r);
    });
    add([] { return MFW_CharCodeAnnounce(1); });
    add([] { return MFW_IntPrec(MFW_EL_INTEGERPREC, 16, 32767); });
    add([] { return MFW_IndexPrec(16, 32767); });
    add([binary] { return binary ? MFW_RealPrecision(MFW_EL_REALPREC, 1, 16, 16) : MFW_RealPrecision(MFW_EL_REALPREC, -32767, 32767, 4); });
    add([] { return MFW_Integer(MFW_EL_COLRPREC, 8); });
    add([] { return MFW_BeginMFDefaults(); });
    add([] { return MFW_Integer(MFW_EL_MAXCOLRINDEX, 255); });
    add([] { ColourValue c{0, 3, 0, 0}; return MFW_Color(MFW_EL_LINECOLR, &c); });
    add([] { return MFW_EndMFDefaults(); });
    add([] { CgmString n = S("picture"); return MFW_String(MFW_EL_BEGPIC, &n); });
    add([] { return MFW_ScaleMode(1, 0.5); });
    add([] { return MFW_Mode(MFW_EL_COLRMODE, 0); });
    add([] { return MFW_Mode(MFW_EL_LINEWIDTHMODE, 1); });
    add([] { VdcPoint r[2] = {P(0, 0), P(1000, 1000)}; return MFW_Rect(MFW_EL_VDCEXT, r); });
    add([] { ColourValue c{1, 255, 255, 255}; return MFW_Color(MFW_EL_BACKCOLR, &c); });
    add([] { return MFW_Term(MFW_EL_BEGPICBODY); });
    add([this] { PointListRecord r{9000, 0, line}; return MFW_Poly(MFW_EL_LINE, &r); });
    add([] {
        PolySetVertex v[3] = {{P(0, 0), 1}, {P(10, 0), 1}, {P(10, 10), 3}};
        PolySetRecord r{3, 0, v};
        return MFW_PolySet(MFW_EL_POLYGONSET, &r);
    });
    add([] { VdcPoint p[4] = {P(0, 0), P(1, 2), P(3, 4), P(5, 6)}; PolyBezierRecord r{1, 4, p}; return MFW_PolyBezier(&r); });
    add([] { CircleRecord r{P(50, 50), {}}; r.radius.integer = 20; return MFW_Circle(&r); });
    add([] { VdcPoint p[3] = {P(0, 0), P(5, 5), P(10, 0)}; return MFW_Arc3Pt(p); });
    add([] { Arc3PtCloseRecord r{P(0, 0), P(5, 5), P(10, 0), 1}; return MFW_Arc3PtClose(&r); });
    add([] { ArcCenterRecord r{P(0, 0), P(1, 0), P(0, 1), {}}; r.radius.integer = 5; return MFW_ArcCenter(&r); });
    add([] { ArcCenterCloseRecord r{P(0, 0), P(1, 0), P(0, 1), {}, 0}; r.radius.integer = 5; return MFW_ArcCenterClose(&r); });
    add([] { VdcPoint p[3] = {P(0, 0), P(10, 0), P(0, 5)}; return MFW_Ellipse(p); });
    add([] { VdcPoint p[5] = {P(0, 0), P(10, 0), P(0, 5), P(1, 0), P(0, 1)}; return MFW_EllipticalArc(p); });
    add([] { EllipticalArcCloseRecord r{P(0, 0), P(10, 0), P(0, 5), P(1, 0), P(0, 1), 1}; return MFW_EllipticalArcClose(&r); });
    add([] { TextRecord r{P(10, 20), 0, S("it's \"here\"")}; return MFW_Text(&r); });
    add([] { AppendTextRecord r{1, S("AB")}; return MFW_AppendText(&r); });
    add([this] {
        TextRecord r{P(0, 0), 1, CgmString{static_cast<int>(long_text.size()), long_text.data()}};
        return MFW_Text(&r);
    });
    add([] { RestrictedTextRecord r{{}, {}, P(1, 1), 1, S("r")}; r.delta_width.integer = 5; r.delta_height.integer = 6; return MFW_RestrictedText(&r); });
    add([] { VdcPoint p[2] = {P(0, 0), P(10, 10)}; GdpRecord r{1, 2, p, S("")}; return MFW_Gdp(&r); });
    add([] { RgbValue lo{0, 0, 0}, hi{255, 255, 255}; return MFW_ColorExtent(&lo, &hi); });
    add([] { RgbValue c[2] = {{255, 0, 0}, {0, 255, 0}}; ColorTableRecord r{16, 2, c}; return MFW_ColorTable(&r); });
    add([] { WidthRecord r{0, {}}; r.width.real = 2.5; return MFW_Width(MFW_EL_LINEWIDTH, &r); });
    add([] { return MFW_Real(MFW_EL_CHAREXPAN, 1.5); });
    add([] { return MFW_OffOn(MFW_EL_CLIP, 1); });
    add([] { VdcPoint v[2] = {P(0, 1), P(1, 0)}; return MFW_Orient(MFW_EL_CHARORI, v); });
    add([] { return MFW_InteriorStyle(1); });
    add([] { TextAlignRecord r{2, 3, 0.0, 0.0}; return MFW_TextAlign(&r); });
    add([] { return MFW_TextPath(0); });
    add([] { return MFW_TextPrec(2); });
    add([] { VdcValue h = {}; h.integer = 12; return MFW_CharHeight(&h); });
    add([] { VdcPoint p = P(3, 4); return MFW_FillRefPoint(&p); });
    add([] { int t[] = {19, 11}, v[] = {1, 0}; AsfListRecord r{2, t, v}; return MFW_AsfList(&r); });
    add([] { TransparentCellColorRecord r{1, {0, 7, 0, 0}}; return MFW_TransparentCellColor(&r); });
    add([] { return MFW_NoOp(70000); });
    add([this] {
        CellArrayRecord r{};
        r.p = P(0, 0), r.q = P(64, 64), r.r = P(64, 0);
        r.nx = 64, r.ny = 64, r.precision = 8, r.representation_mode = 1;
        r.byte_count = 4096, r.data = cells, r.row_alignment = 0;
        return MFW_CellArray(&r);
    });
    add([this] { PatternTableRecord r{0, 1, 4, 2, 8, 8, cells}; return MFW_PatternTable(&r); });
    add([] {
        BeginTileArrayRecord r{};
        r.position = P(0, 0), r.cell_path = 0, r.line_progression = 1;
        r.tiles_path = r.tiles_line = 1, r.cells_path = r.cells_line = 8;
        r.cell_size_path = r.cell_size_line = 1.0;
        r.image_cells_path = r.image_cells_line = 8;
        return MFW_BeginTileArray(&r);
    });
    add([this, binary] {
        SdrMember parameters{6, 0, 0, nullptr};
        BitonalTileRecord r{0, 5, 0, {0, 0, 0, 0}, {0, 1, 0, 0}, &parameters, binary ? 8 : 0, cells};
        return MFW_BitonalTile(&r);
    });
    add([this, binary] {
        int values[] = {5, 7};
        SdrMember parameters{6, 2, 0, values};
        TileRecord r{0, 2, 0, 8, &parameters, binary ? 64 : 0, cells};
        return MFW_Tile(&r);
    });
    add([] { return MFW_Term(MFW_EL_ENDTILEARRAY); });
    add([] { BeginStructureRecord r{S("A"), S("B"), 0}; return MFW_BeginStructure(&r); });
    add([] {
        int ints[] = {5, 7};
        CgmString strings[] = {S("it's \"a\""), S("b")};
        SdrMember inner{6, 2, 0, ints};
        SdrMember members[] = {{1, 1, 0, &inner}, {13, 2, 0, strings}, {12, 0, 0, nullptr}};
        StructureAttributeRecord r{S("X"), 3, members};
        return MFW_StructureAttribute(&r);
    });
    add([] { return MFW_Term(MFW_EL_BEGAPSBODY); });
    add([] { return MFW_Term(MFW_EL_ENDAPS); });
    add([] { EscApplRecord r{5, S("AB")}; return MFW_EscAppl(MFW_EL_ESCAPE, &r); });
    add([] { MessageRecord r{1, S("Hi")}; return MFW_Message(&r); });
    add([] { return MFW_Term(MFW_EL_ENDPIC); });
    add([] { return MFW_Term(MFW_EL_ENDMF); });
    return s;
}

const int kEncodings[] = {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT, MFW_ENCODING_BINARY};
constexpr int kFiles = 3;

// One step of one metafile: its result and code, and whether it left bytes
// in the output (handed to the stream or buffered).
struct StepRun {
    bool tried = false;
    int result = 0;
    int code = -1;
    bool wrote = false;
};

// What one run left behind, per metafile.
struct FileRun {
    int handle = -1;
    int open_code = -1;
    int failed_step = -1;  // the first step that failed
    int failure_code = -1;
    std::vector<StepRun> steps;
    int repeat_result = -1;  // a failed step made once more (see OnFailure)
    int repeat_code = -1;
    int close_result = 0;
    int close_code = -1;
    std::string bytes;
};

// A stream for each metafile; the run asks for it at open and reads the
// bytes after the close.
struct Streams {
    virtual ~Streams() = default;
    virtual FILE *Open(int file) = 0;
    virtual std::string Bytes(int file) = 0;
    // Bytes the stream has taken so far, where that is cheap to tell (the
    // limited streams), else 0.
    virtual size_t Taken(int) { return 0; }
};

struct MemStreams : Streams {
    MemStream streams[kFiles];
    FILE *Open(int file) override { return streams[file].file(); }
    std::string Bytes(int file) override { return streams[file].bytes(); }
};

// How far a metafile's output has come: what its stream took, and what the
// library holds in its buffer.
size_t Output(Streams &streams, int f, int handle) {
    const mfw::FileRecord *record = mfw::g_state.handle_table[handle];
    return streams.Taken(f) + static_cast<size_t>(record->buffer_pos - record->buffer_start);
}

// After a failed step of metafile f: whether the step is made once more
// (its first result is what the run notes).
using OnFailure = std::function<bool(int f, size_t step)>;

// Writes the scenario: the three metafiles are opened together and written
// in turn, one step each, a different one active for every step. With
// `stop_at_failure` a metafile whose step failed takes no further steps;
// else it takes them all, each noted. Steps in `skipped[f]` are not made.
std::vector<FileRun> RunScenario(Streams &streams, bool stop_at_failure = true,
                                 const std::vector<std::set<int>> *skipped = nullptr,
                                 const OnFailure &on_failure = nullptr) {
    std::vector<FileRun> runs(kFiles);
    std::vector<std::unique_ptr<Picture>> pictures;
    std::vector<std::vector<std::function<int()>>> steps;
    for (int f = 0; f < kFiles; ++f) {
        pictures.push_back(std::make_unique<Picture>(kEncodings[f]));
        steps.push_back(pictures.back()->Steps());
        runs[f].handle = MFW_CreateRemoteCgmFile(streams.Open(f), kEncodings[f]);
        runs[f].open_code = MFW_GetLastError();
        runs[f].steps.resize(steps[f].size());
    }
    for (size_t i = 0; i < steps[0].size(); ++i) {
        for (int f = 0; f < kFiles; ++f) {
            FileRun &run = runs[f];
            if (run.handle < 0 || (stop_at_failure && run.failed_step >= 0)) continue;
            if (skipped && (*skipped)[f].count(static_cast<int>(i))) continue;
            EXPECT_EQ(MFW_SetActiveHandle(run.handle), 0);
            StepRun &step = run.steps[i];
            const size_t before = Output(streams, f, run.handle);
            step.tried = true;
            step.result = steps[f][i]();
            step.code = MFW_GetLastError();
            step.wrote = Output(streams, f, run.handle) != before;
            if (step.result != 0 && run.failed_step < 0) {
                run.failed_step = static_cast<int>(i);
                run.failure_code = step.code;
            }
            if (step.result != 0 && on_failure && on_failure(f, i)) {
                run.repeat_result = steps[f][i]();
                run.repeat_code = MFW_GetLastError();
            }
        }
    }
    for (int f = 0; f < kFiles; ++f) {
        FileRun &run = runs[f];
        if (run.handle < 0) continue;
        run.close_result = MFW_CloseCgmFile(run.handle);
        run.close_code = MFW_GetLastError();
        run.bytes = streams.Bytes(f);
    }
    return runs;
}

// The steps of a run that failed.
std::set<int> FailedSteps(const FileRun &run) {
    std::set<int> failed;
    for (size_t i = 0; i < run.steps.size(); ++i)
        if (run.steps[i].tried && run.steps[i].result != 0) failed.insert(static_cast<int>(i));
    return failed;
}

bool IsPrefix(const std::string &part, const std::string &whole) {
    return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

class FaultTest : public LibraryTest {
protected:
    // The clean run, checked once: every step succeeds and every metafile
    // is well formed.
    const std::vector<FileRun> &Clean() {
        if (clean_.empty()) {
            MemStreams streams;
            clean_ = RunScenario(streams);
            for (int f = 0; f < kFiles; ++f) {
                EXPECT_GE(clean_[f].handle, 0);
                EXPECT_EQ(clean_[f].failed_step, -1) << "file " << f << " code " << clean_[f].failure_code;
                EXPECT_EQ(clean_[f].close_result, 0);
                CheckResult r = CheckMetafile(clean_[f].bytes, kEncodings[f]);
                EXPECT_TRUE(r.ok) << "file " << f << ": " << r.error;
            }
            clean_allocations_ = Hooks().alloc_calls;
        }
        return clean_;
    }

    // A fresh library with the counting hooks, checking that the last one
    // gave every block back.
    void Restart(int fail_at = 0, bool from_then_on = false) {
        MFW_Terminate();
        EXPECT_EQ(Hooks().live_blocks, 0) << "blocks leaked";
        ResetHooks(fail_at, from_then_on);
        MFW_Initialize(&CountingAlloc, &CountingRelease);
    }

    // After a fault the library writes the whole scenario as if nothing had
    // happened.
    void ExpectUsable() {
        Restart();
        MemStreams streams;
        std::vector<FileRun> again = RunScenario(streams);
        for (int f = 0; f < kFiles; ++f) {
            EXPECT_EQ(again[f].bytes, Clean()[f].bytes) << "file " << f;
        }
    }

    void SweepStream(int limited);
    void SweepMended(int limited, size_t limit, const FileRun &unmended);
    int mended_whole_ = 0, mended_cut_ = 0;  // mends that came out exact, and broken ones

    std::vector<FileRun> clean_;
    int clean_allocations_ = 0;
};

// ---------------------------------------------------------------------------
// Memory.

// A call refused for want of memory writes nothing: the metafile takes every
// later step as if that call had not been made, and comes out as the run
// that skips it.
TEST_F(FaultTest, AllocationFailingAtEveryCall) {
    Clean();  // counts the allocations of a run
    // Each open takes three blocks; the clear-text metafile adds the copies
    // of strings that hold both kinds of quote.
    ASSERT_GT(clean_allocations_, 3 * kFiles);
    int points = 0;
    for (bool from_then_on : {false, true}) {
        for (int k = 1; k <= clean_allocations_; ++k) {
            SCOPED_TRACE(testing::Message() << "allocation " << k << (from_then_on ? " and after" : " once"));
            Restart(k, from_then_on);
            MemStreams streams;
            std::vector<FileRun> runs = RunScenario(streams, false);
            EXPECT_GE(Hooks().failed_calls, 1);
            int failures = 0;
            std::vector<std::set<int>> failed(kFiles);
            for (int f = 0; f < kFiles; ++f) {
                const FileRun &run = runs[f];
                if (run.handle < 0) {
                    EXPECT_EQ(run.open_code, MFW_ERR_NO_MEMORY);
                    EXPECT_TRUE(streams.Bytes(f).empty());
                    ++failures;
                    continue;
                }
                EXPECT_EQ(run.close_result, 0) << "file " << f << " code " << run.close_code;
                failed[f] = FailedSteps(run);
                for (int i : failed[f]) {
                    EXPECT_EQ(run.steps[i].code, MFW_ERR_NO_MEMORY) << "file " << f << " step " << i;
                    EXPECT_FALSE(run.steps[i].wrote) << "file " << f << " step " << i << " wrote part of its element";
                    ++failures;
                }
            }
            EXPECT_GE(failures, 1) << "a failed allocation went unreported";
            // The same metafiles without the refused steps, nothing failing.
            Restart();
            MemStreams expected_streams;
            std::vector<FileRun> expected = RunScenario(expected_streams, false, &failed);
            for (int f = 0; f < kFiles; ++f) {
                if (runs[f].handle < 0) continue;
                EXPECT_EQ(expected[f].failed_step, -1);
                EXPECT_TRUE(runs[f].bytes == expected[f].bytes) << "file " << f;
            }
            ++points;
        }
    }
    RecordProperty("allocation_points", points);
    ExpectUsable();
}

// ---------------------------------------------------------------------------
// Streams.

// An unbuffered stream that takes `limit` bytes in all and then takes only
// what fits, reporting exactly what it took (0 once full), so that stdio's
// count is the truth.
class ExactStream {
public:
    explicit ExactStream(size_t limit) : limit_(limit) {
#if CGMW_HAVE_WRITE_HOOKS
        cookie_io_functions_t io = {};
        io.write = &ExactStream::Write;
        file_ = fopencookie(this, "wb", io);
        std::setvbuf(file_, nullptr, _IONBF, 0);
#endif
    }
    ~ExactStream() {
        if (file_) std::fclose(file_);
    }
    FILE *file() const { return file_; }
    const std::string &accepted() const { return accepted_; }
    // The caller mends the cause: the stream takes everything from now on,
    // its error indicator cleared.
    void Mend() {
        limit_ = SIZE_MAX;
        std::clearerr(file_);
    }

private:
    static ssize_t Write(void *cookie, const char *bytes, size_t size) {
        auto *self = static_cast<ExactStream *>(cookie);
        size_t room = self->limit_ - self->accepted_.size();
        size_t k = size < room ? size : room;
        self->accepted_.append(bytes, k);
        return static_cast<ssize_t>(k);
    }
    FILE *file_ = nullptr;
    size_t limit_;
    std::string accepted_;
};

// One metafile on a limited stream, the others in memory.
struct OneLimited : MemStreams {
    OneLimited(int file, size_t limit, bool exact) : limited(file) {
        if (exact)
            exact_stream = std::make_unique<ExactStream>(limit);
        else
            failing_stream = std::make_unique<LimitedStream>(limit, LimitedStream::kFail);
    }
    FILE *Open(int file) override {
        if (file != limited) return MemStreams::Open(file);
        return exact_stream ? exact_stream->file() : failing_stream->file();
    }
    std::string Bytes(int file) override {
        if (file != limited) return MemStreams::Bytes(file);
        return exact_stream ? exact_stream->accepted() : failing_stream->accepted();
    }
    size_t Taken(int file) override {
        if (file != limited) return 0;
        return exact_stream ? exact_stream->accepted().size() : failing_stream->accepted().size();
    }
    int limited;
    std::unique_ptr<ExactStream> exact_stream;
    std::unique_ptr<LimitedStream> failing_stream;
};

// Byte counts around every element boundary of a clean metafile and around
// every multiple of the main buffer's 32767 bytes.
std::set<size_t> WritePoints(const std::string &clean, int encoding) {
    std::set<size_t> points = {0, 1, 2};
    CheckResult r = encoding == MFW_ENCODING_BINARY ? CheckBinary(clean) : CheckClearText(clean);
    std::vector<size_t> boundaries = {clean.size()};
    for (const CheckedElement &e : r.elements) boundaries.push_back(e.offset);
    for (size_t b = mfw::kBufferUsed; b < clean.size() + mfw::kBufferUsed; b += mfw::kBufferUsed)
        boundaries.push_back(b);
    for (size_t b : boundaries)
        for (size_t p : {b - 1, b, b + 1})
            if (b > 0 && p <= clean.size()) points.insert(p);
    return points;
}

// The stream of metafile `limited` takes only so many bytes.
void FaultTest::SweepStream(int limited) {
    CGMW_NEEDS_WRITE_HOOKS();
    const std::vector<FileRun> &clean = Clean();
    int points = 0;
    for (size_t limit : WritePoints(clean[limited].bytes, kEncodings[limited])) {
        for (bool exact : {true, false}) {
            SCOPED_TRACE(testing::Message() << "file " << limited << " limit " << limit
                                            << (exact ? " short writes" : " refused writes"));
            Restart();
            OneLimited streams(limited, limit, exact);
            std::vector<FileRun> runs = RunScenario(streams, false);
            for (int f = 0; f < kFiles; ++f) {
                if (f == limited) continue;
                EXPECT_EQ(runs[f].bytes, clean[f].bytes) << "file " << f;
            }
            const FileRun &run = runs[limited];
            const std::string &want = clean[limited].bytes;
            bool complete = limit >= want.size();
            if (complete) {
                EXPECT_EQ(run.bytes, want);
                EXPECT_EQ(run.failed_step, -1);
                EXPECT_EQ(run.close_result, 0);
                ++points;
                continue;
            }
            EXPECT_GE(run.failed_step, 0) << "lost bytes reported as success";
            EXPECT_EQ(run.failure_code, MFW_ERR_WRITE);
            // The steps after the first failure. Once one has failed with
            // MFW_ERR_BROKEN, all do. With exact counts a failure breaks
            // the metafile exactly when it cut its element short (it left
            // bytes of it in the output), and a step that did not break it
            // either buffered its element whole or failed for the stream,
            // writing nothing.
            bool broken = false;
            for (size_t i = static_cast<size_t>(run.failed_step); i < run.steps.size(); ++i) {
                const StepRun &step = run.steps[i];
                SCOPED_TRACE(testing::Message() << "step " << i);
                if (broken) {
                    EXPECT_EQ(step.result, 1);
                    EXPECT_EQ(step.code, MFW_ERR_BROKEN);
                    EXPECT_FALSE(step.wrote);
                    continue;
                }
                if (step.result == 0) continue;
                if (exact) {
                    EXPECT_EQ(step.code, MFW_ERR_WRITE);
                    // ENDMF fails for its flush, with its element whole.
                    broken = step.wrote && i + 1 != run.steps.size();
                } else {
                    // The failure that makes stdio's count unreliable
                    // breaks the metafile, whether or not it cut the
                    // element: bytes may be missing already.
                    EXPECT_TRUE(step.code == MFW_ERR_WRITE || step.code == MFW_ERR_BROKEN) << step.code;
                    broken = step.code == MFW_ERR_BROKEN;
                }
            }
            EXPECT_EQ(run.close_result, 1) << "close lost its last bytes silently";
            if (exact || broken) {
                EXPECT_EQ(run.close_code, broken ? MFW_ERR_BROKEN : MFW_ERR_WRITE);
            } else {
                EXPECT_TRUE(run.close_code == MFW_ERR_WRITE || run.close_code == MFW_ERR_BROKEN) << run.close_code;
            }
            if (exact) {
                // Every byte the stream took is reported taken: the stream
                // holds exactly the clean output's first `limit` bytes.
                EXPECT_EQ(run.bytes, want.substr(0, limit)) << "got " << run.bytes.size() << " bytes";
            } else {
                // A write callback that answers -1 leaves stdio's count
                // unreliable (glibc may count bytes as written that were
                // refused): the stream holds a prefix of the output.
                EXPECT_LT(run.bytes.size(), want.size());
                EXPECT_TRUE(IsPrefix(run.bytes, want)) << "got " << Hex(run.bytes.substr(0, 32));
            }
            ++points;
            if (exact) SweepMended(limited, limit, run);
        }
    }
    RecordProperty("write_points", points);
    RecordProperty("mended_exactly", mended_whole_);
    RecordProperty("mended_broken", mended_cut_);
    EXPECT_GT(mended_whole_, 0);
    EXPECT_GT(mended_cut_, 0);
    ExpectUsable();
}

// The mend of an unbuffered stream: at its first failure the caller mends
// the cause and clears the stream's error, then makes the call that failed
// once more (after ENDMF it goes on to the close). A failure that left the
// element whole or untouched then costs nothing: the file comes out exactly
// as the clean one. One that cut its element short broke the metafile: the
// repeat and every later call fail with MFW_ERR_BROKEN, the close too, and
// the file holds an exact prefix of the clean one.
void FaultTest::SweepMended(int limited, size_t limit, const FileRun &unmended) {
    const std::string &want = Clean()[limited].bytes;
    Restart();
    OneLimited streams(limited, limit, true);
    const size_t last = unmended.steps.size() - 1;
    bool mended = false;
    std::vector<FileRun> runs = RunScenario(streams, false, nullptr, [&](int f, size_t step) {
        if (f != limited || mended) return false;
        mended = true;
        streams.exact_stream->Mend();
        return step != last;
    });
    const FileRun &run = runs[limited];
    ASSERT_GE(run.failed_step, 0);
    const StepRun &failed = run.steps[static_cast<size_t>(run.failed_step)];
    const bool cut = failed.wrote && static_cast<size_t>(run.failed_step) != last;
    SCOPED_TRACE(testing::Message() << "mended after step " << run.failed_step << (cut ? " (cut)" : ""));
    EXPECT_EQ(unmended.failed_step, run.failed_step);
    EXPECT_EQ(run.failure_code, MFW_ERR_WRITE);
    ++(cut ? mended_cut_ : mended_whole_);
    if (!cut) {
        if (static_cast<size_t>(run.failed_step) != last) {
            EXPECT_EQ(run.repeat_result, 0) << run.repeat_code;
        }
        EXPECT_EQ(FailedSteps(run), std::set<int>{run.failed_step});
        EXPECT_EQ(run.close_result, 0) << run.close_code;
        EXPECT_TRUE(run.bytes == want) << run.bytes.size() << " bytes of " << want.size();
        return;
    }
    EXPECT_EQ(run.repeat_result, 1);
    EXPECT_EQ(run.repeat_code, MFW_ERR_BROKEN);
    for (size_t i = static_cast<size_t>(run.failed_step) + 1; i < run.steps.size(); ++i) {
        EXPECT_EQ(run.steps[i].code, MFW_ERR_BROKEN) << "step " << i;
        EXPECT_FALSE(run.steps[i].wrote) << "step " << i;
    }
    EXPECT_EQ(run.close_result, 1);
    EXPECT_EQ(run.close_code, MFW_ERR_BROKEN);
    // What was buffered went out at the close, the cut element's start too.
    EXPECT_GT(run.bytes.size(), limit);
    EXPECT_TRUE(IsPrefix(run.bytes, want)) << run.bytes.size();
}

TEST_F(FaultTest, StreamOfTheFirstBinaryMetafileRefusingAroundEveryBoundary) {
    SweepStream(0);
}
TEST_F(FaultTest, StreamOfTheClearTextMetafileRefusingAroundEveryBoundary) {
    SweepStream(1);
}
TEST_F(FaultTest, StreamOfTheSecondBinaryMetafileRefusingAroundEveryBoundary) {
    SweepStream(2);
}

// A stream that buffers everything itself and fails when it is flushed: the
// library's writes all succeed, its flush at close does not.
TEST_F(FaultTest, FlushFailingAtClose) {
    CGMW_NEEDS_WRITE_HOOKS();
#if CGMW_HAVE_WRITE_HOOKS
    struct Refusing {
        static ssize_t Write(void *, const char *, size_t) { return -1; }
    };
    cookie_io_functions_t io = {};
    io.write = &Refusing::Write;
    FILE *stream = fopencookie(nullptr, "wb", io);
    std::vector<char> buffer(1 << 20);
    std::setvbuf(stream, buffer.data(), _IOFBF, buffer.size());
    for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
        int h = MFW_CreateRemoteCgmFile(stream, encoding);
        ASSERT_GE(h, 0);
        ASSERT_EQ(MFW_SetActiveHandle(h), 0);
        Picture picture(encoding);
        for (auto &step : picture.Steps()) ASSERT_EQ(step(), 0) << MFW_GetLastError();
        EXPECT_EQ(MFW_CloseCgmFile(h), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
        EXPECT_EQ(Hooks().live_blocks, 0);
        std::clearerr(stream);
    }
    std::fclose(stream);
    ExpectUsable();
#endif
}

// The library closes the streams it opened itself; a close that fails is a
// lost write. The stream is swapped for one whose close fails.
TEST_F(FaultTest, CloseFailingOnTheLibrarysOwnStream) {
    CGMW_NEEDS_WRITE_HOOKS();
    ScopedTempPath scoped("close_fails.cgm");
    const std::string &path = scoped.str();
    int h = MFW_CreateCgmFile(path.c_str(), MFW_ENCODING_BINARY);
    ASSERT_GE(h, 0);
    ASSERT_EQ(MFW_SetActiveHandle(h), 0);
    ASSERT_EQ(MFW_Term(MFW_EL_BEGMF), 0);
    ASSERT_EQ(MFW_Term(MFW_EL_ENDMF), 0);
    mfw::FileRecord *record = mfw::g_state.handle_table[h];
    std::fclose(record->stream);
    LimitedStream failing(1 << 20, LimitedStream::kShort);
    failing.fail_close(true);
    record->stream = failing.file();
    EXPECT_EQ(MFW_CloseCgmFile(h), 1);
    EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
    EXPECT_EQ(Hooks().live_blocks, 0);
    EXPECT_EQ(failing.close(), 0) << "the library did not close its stream";
    std::remove(path.c_str());
    ExpectUsable();
}

[[maybe_unused]] std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A named file on a device that is always full: nothing reaches it, and the
// flush that finds it out comes in the middle of the long line, the first
// element to run past the buffer. That element is cut short: the metafile is
// broken, every later call says so, and the close too.
TEST_F(FaultTest, NamedFileOnAFullDevice) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
        int h = MFW_CreateCgmFile("/dev/full", encoding);
        ASSERT_GE(h, 0);
        ASSERT_EQ(MFW_SetActiveHandle(h), 0);
        Picture picture(encoding);
        int failed = -1;
        std::vector<std::function<int()>> steps = picture.Steps();
        for (size_t i = 0; i < steps.size() && failed < 0; ++i)
            if (steps[i]()) failed = static_cast<int>(i);
        ASSERT_GE(failed, 0) << "a metafile larger than the buffer was written to a full device";
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
        for (size_t i = static_cast<size_t>(failed) + 1; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i](), 1) << "step " << i;
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BROKEN) << "step " << i;
        }
        EXPECT_EQ(MFW_CloseCgmFile(h), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BROKEN);
        EXPECT_EQ(Hooks().live_blocks, 0);
    }
    ExpectUsable();
}

// Under a small file size limit, in a child process so that the limit binds
// nothing else: the file holds exactly the first `limit` bytes of the clean
// output, and the loss is reported.
TEST_F(FaultTest, NamedFileUnderAFileSizeLimit) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file size limit (setrlimit) nor fork";
#else
    const std::vector<FileRun> &clean = Clean();
    const std::string &want = clean[0].bytes;
    ScopedTempPath scoped("fsize.cgm");
    const std::string &path = scoped.str();
    for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{32766}, rlim_t{32767}, rlim_t{32768}, rlim_t{65534},
                         rlim_t{100000}}) {
        SCOPED_TRACE(limit);
        std::fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Exit codes: 0 as expected, 1 the loss went unreported, 2 set-up.
            signal(SIGXFSZ, SIG_IGN);
            rlimit rl{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(2);
            MFW_Initialize(nullptr, nullptr);
            int h = MFW_CreateCgmFile(path.c_str(), MFW_ENCODING_BINARY);
            if (h < 0 || MFW_SetActiveHandle(h)) _exit(2);
            Picture picture(MFW_ENCODING_BINARY);
            bool reported = false;
            for (auto &step : picture.Steps()) {
                if (step()) {
                    reported = MFW_GetLastError() == MFW_ERR_WRITE;
                    break;
                }
            }
            int closed = MFW_CloseCgmFile(h);
            reported = reported || (closed == 1 && MFW_GetLastError() == MFW_ERR_WRITE);
            MFW_Terminate();
            _exit(reported ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "child died";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::string got = ReadFile(path);
        EXPECT_EQ(got, want.substr(0, limit));
    }
    std::remove(path.c_str());
    ExpectUsable();
#endif
}

// Every registered export, on a stream that takes fewer bytes than its
// metafile (BEGMF, the export's valid call, ENDMF) holds, at every count: the
// stream holds exactly the first bytes of the fault-free metafile, and the
// loss is reported by a call or by the close. The metafile is buffered whole
// until ENDMF hands it over, so the failure leaves it whole: mended (the
// stream cleared before the close), it comes out exactly.
TEST_F(FaultTest, EveryRegisteredExportOnAStreamTakingFewerBytes) {
    WritesMalformed("a stream cut short, or bytes written around a failing write: prefixes of a metafile");
    CGMW_NEEDS_WRITE_HOOKS();
    auto write = [](FILE *stream, int encoding, const ExportEntry &entry, int &failures,
                    LimitedStream *mend = nullptr) {
        failures = 0;
        int h = MFW_CreateRemoteCgmFile(stream, encoding);
        EXPECT_GE(h, 0);
        EXPECT_EQ(MFW_SetActiveHandle(h), 0);
        failures += MFW_Term(MFW_EL_BEGMF) != 0;
        failures += entry.valid(entry.elements[0]) != 0;
        failures += MFW_Term(MFW_EL_ENDMF) != 0;
        if (failures && mend) {
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
            mend->recover(size_t{1} << 20);
        }
        const int closed = MFW_CloseCgmFile(h);
        if (mend) {
            EXPECT_EQ(closed, 0) << MFW_GetLastError();
        }
        failures += closed != 0;
        if (failures && !mend) {
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_WRITE);
        }
    };
    for (size_t i = 0; i < ExportCount(); ++i) {
        const ExportEntry &entry = Exports()[i];
        for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
            SCOPED_TRACE(testing::Message() << entry.name << (encoding == MFW_ENCODING_BINARY ? " binary" : " clear text"));
            MemStream clean_stream;
            int failures = 0;
            write(clean_stream.file(), encoding, entry, failures);
            ASSERT_EQ(failures, 0);
            const std::string clean = clean_stream.bytes();
            for (size_t limit = 0; limit < clean.size(); ++limit) {
                LimitedStream stream(limit, LimitedStream::kShort);
                write(stream.file(), encoding, entry, failures);
                EXPECT_EQ(stream.accepted(), clean.substr(0, limit)) << "limit " << limit;
                EXPECT_GE(failures, 1) << "limit " << limit << ": bytes lost without a failure";
                LimitedStream mended(limit, LimitedStream::kShort);
                write(mended.file(), encoding, entry, failures, &mended);
                EXPECT_EQ(failures, 1) << "limit " << limit;
                EXPECT_TRUE(mended.accepted() == clean) << "limit " << limit;
            }
        }
    }
    ExpectUsable();
}

constexpr int kBin = MFW_ENCODING_BINARY;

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
        return mfw::WriteBytes(RecordOf(handle), bytes.data(), bytes.size());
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
    WritesMalformed("a stream cut short, or bytes written around a failing write: prefixes of a metafile");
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
        const uint8_t *buffered = RecordOf(h).buffer_pos;
        ColourValue c{0, 3, 0, 0};
        for (auto call : std::vector<std::function<int()>>{[] { return MFW_Term(MFW_EL_ENDMF); },
                                                           [&] { return MFW_Color(MFW_EL_LINECOLR, &c); },
                                                           [] { return MFW_BeginMFDefaults(); }}) {
            EXPECT_EQ(call(), 1);
            EXPECT_EQ(MFW_GetLastError(), MFW_ERR_BROKEN);
            EXPECT_EQ(RecordOf(h).buffer_pos, buffered);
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
    WritesMalformed("a stream cut short, or bytes written around a failing write: prefixes of a metafile");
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
    WritesMalformed("a stream cut short, or bytes written around a failing write: prefixes of a metafile");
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
    WritesMalformed("a stream cut short, or bytes written around a failing write: prefixes of a metafile");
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


TEST_F(CallerStreamTest, UnbufferedStreamsAreToldFromBufferedOnes) {
    ScopedTempPath own_path("own.cgm"), caller_path("caller.cgm");
    int own = MFW_CreateCgmFile(own_path.str().c_str(), kBin);
    ASSERT_GE(own, 0);
    EXPECT_TRUE(mfw::CountIsExact(RecordOf(own)));
    EXPECT_EQ(MFW_CloseCgmFile(own), 0);
    for (bool unbuffered : {false, true}) {
        SCOPED_TRACE(unbuffered ? "unbuffered" : "buffered");
        FILE *stream = std::fopen(caller_path.str().c_str(), "wb");
        ASSERT_NE(stream, nullptr);
        if (unbuffered) std::setvbuf(stream, nullptr, _IONBF, 0);
        std::fputc('x', stream);  // stdio sets its buffer up at the first write
        int h = MFW_CreateRemoteCgmFile(stream, kBin);
        ASSERT_GE(h, 0);
        EXPECT_EQ(mfw::CountIsExact(RecordOf(h)), unbuffered);
        EXPECT_EQ(MFW_CloseCgmFile(h), 0);
        std::fclose(stream);
    }
    std::remove(own_path.str().c_str());
    std::remove(caller_path.str().c_str());
}

}  // namespace
