#include "support/readback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include <atomic>
#include <mutex>
#include <unordered_set>

#include "cgmreader.h"
#include "cgmwriter.h"
#include "convert.h"
#include "frame/frame.h"
#include "support/support.h"

namespace cgmtest {

namespace {
// The faults, and whether the elements run from BEGIN METAFILE to END METAFILE.
std::vector<std::string> ReadWhole(const std::string &bytes, bool &metafile) {
    std::vector<std::string> out;
    MFR_Options options{};
    options.skip_values = 1;
    metafile = false;
    MFR_Reader *r = MFR_OpenMemory(bytes.data(), bytes.size(), &options);
    if (!r) return {"no reader"};
    MFR_Element e;
    int first = -1, last = -1;
    while (MFR_Next(r, &e) == 1) {
        if (e.number == 0) first = e.element;
        last = e.element;
    }
    metafile = first == MFW_EL_BEGMF && last == MFW_EL_ENDMF;
    MFR_Fault f;
    for (int i = 0; MFR_GetFault(r, i, &f); ++i)
        if (f.severity == MFR_ERROR)
            out.push_back(std::string(MFR_FaultName(f.code)) + " at " +
                          (f.line ? std::to_string(f.line) + ":" + std::to_string(f.column) : std::to_string(f.offset)) +
                          ": " + f.message);
    MFR_Close(r);
    return out;
}
}  // namespace

std::vector<std::string> ReaderFaults(const std::string &bytes) {
    bool metafile;
    return ReadWhole(bytes, metafile);
}

std::vector<std::string> DecodedElements(const std::string &bytes) {
    std::vector<std::string> out;
    MFR_Reader *r = MFR_OpenMemory(bytes.data(), bytes.size(), nullptr);
    if (!r) return out;
    MFR_Element e;
    while (MFR_Next(r, &e) == 1) {
        std::string line = e.keyword;
        for (int k = 0; k < e.value_count; ++k) {
            MFR_Value v;
            MFR_GetValue(r, k, &v);
            char buf[64];
            line += ' ';
            switch (v.kind) {
                case MFR_VALUE_REAL:
                    std::snprintf(buf, sizeof buf, "%.4f", v.r[0]);
                    line += buf;
                    break;
                case MFR_VALUE_VDC: case MFR_VALUE_POINT: case MFR_VALUE_VC:
                    if (v.i[1]) std::snprintf(buf, sizeof buf, "%.4f,%.4f", v.r[0], v.r[1]);
                    else std::snprintf(buf, sizeof buf, "%d,%d", v.i[0], v.kind == MFR_VALUE_POINT ? v.i[2] : 0);
                    line += buf;
                    break;
                case MFR_VALUE_STRING: case MFR_VALUE_DATA: case MFR_VALUE_CELLS:
                    line += '"' + std::string(v.text ? v.text : "", v.length) + '"';
                    if (v.kind == MFR_VALUE_CELLS)
                        line += std::to_string(v.i[0]) + "x" + std::to_string(v.i[1]) + "x" + std::to_string(v.i[2]);
                    break;
                case MFR_VALUE_COLOUR:
                    line += std::to_string(v.i[0]) + "," + std::to_string(v.i[1]) + "," + std::to_string(v.i[2]);
                    break;
                default:
                    line += std::to_string(v.kind) + ":" + std::to_string(v.i[0]) + "," + std::to_string(v.i[1]);
            }
        }
        out.push_back(line);
    }
    MFR_Close(r);
    return out;
}

bool EncodingSpecific(const std::string &decoded) {
    static const char *const kElements[] = {"INTEGERPREC", "REALPREC", "INDEXPREC", "VDCINTEGERPREC", "VDCREALPREC",
                                            "NAMEPREC", "COLRPREC", "COLRINDEXPREC", "MFELEMLIST", "CELLARRAY",
                                            "GDP", "NOOP", "BEGMFDEFAULTS", "TILE", "BITONALTILE", "ASF"};
    const std::string keyword = decoded.substr(0, decoded.find(' '));
    for (const char *k : kElements)
        if (keyword == k) return true;
    return false;
}

namespace {

std::mutex g_mutex;
// The test that said it writes malformed streams on purpose, and why.
std::string g_malformed_test;
// Streams waiting for their round trip at the end of the running test, and
// the hashes of those already round-tripped (the suite writes many metafiles
// many times over).
std::vector<std::string> g_pending;
std::unordered_set<uint64_t> g_round_tripped;
// Set while the round trips run: the converter's own streams are not
// captured streams of the test.
std::atomic<int> g_quiet{0};

std::string RunningTest() {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

uint64_t Fnv1a(const std::string &bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h ^ bytes.size();
}

int EncodingOf(const std::string &bytes) {
    MFR_Reader *r = MFR_OpenMemory(bytes.data(), bytes.size(), nullptr);
    MFR_Next(r, nullptr);
    const int encoding = MFR_Encoding(r) == MFR_ENCODING_BINARY ? MFW_ENCODING_BINARY : MFW_ENCODING_CLEARTEXT;
    MFR_Close(r);
    return encoding;
}

// The first element at which two streams differ, in words.
std::string FirstDifference(const std::string &want, const std::string &got) {
    const std::vector<std::string> a = DecodedElements(want), b = DecodedElements(got);
    for (size_t k = 0; k < a.size() || k < b.size(); ++k) {
        const std::string x = k < a.size() ? a[k] : "(none)", y = k < b.size() ? b[k] : "(none)";
        if (x != y) return "element " + std::to_string(k) + ": " + x.substr(0, 160) + " became " + y.substr(0, 160);
    }
    return "the same elements in other bytes";
}

// Converts `bytes` into `encoding` through the writer; false with `errors`
// when the converter cannot (an element the writer has no call for).
bool ConvertQuietly(const std::string &bytes, int encoding, std::string &out, std::string &errors) {
    MFR_Reader *reader = MFR_OpenMemory(bytes.data(), bytes.size(), nullptr);
    MemStream stream;
    const int status = cgmtool::ConvertElements(reader, stream.file(), encoding, "stream", errors);
    MFR_Close(reader);
    out = stream.bytes();
    return status == 0;
}

// The elements of one encoding only, and the parameters each encoding states
// in its own terms, that do not come back from the other one: a stream
// holding one is round-tripped in its own encoding alone. Binary NOOP is
// dropped in clear text; the clear-text incremental forms become absolute
// points; a clear-text aspect source flag of a group type becomes the single
// types it stands for; a binary cell list of local precision 0 (the file's)
// is stated in clear text by its largest value, binary run-length rows come
// back from clear text as packed rows and cells of 2 or 4 bits as 8-bit
// ones; clear text writes no tile
// data; a clear-text precision is a range, which comes back as the range of
// the smallest width that holds it.
bool OneEncodingOnly(MFR_Reader *r, const MFR_Element &e, bool binary) {
    MFR_Value v{}, w{};
    auto value = [&](int k, MFR_Value &out) { return MFR_GetValue(r, k, &out) == 1; };
    switch (e.element) {
        case MFW_EL_NOOP: case MFW_EL_INCRLINE: case MFW_EL_INCRDISJTLINE: case MFW_EL_INCRMARKER:
        case MFW_EL_INCRPOLYGON: case MFW_EL_INCRPOLYGONSET: case MFW_EL_INCRSYMBOL:
            return true;
        case MFW_EL_ASF:
            for (int k = 0; !binary && value(k, v); k += 2)
                if (v.i[0] >= 506) return true;
            return false;
        case MFW_EL_CELLARRAY: case MFW_EL_PATTABLE:
            if (binary && value(e.value_count - 1, w) && (w.count == 1 || w.i[2] == 2 || w.i[2] == 4)) return true;
            return binary && value(e.element == MFW_EL_CELLARRAY ? 5 : 3, v) && v.i[0] == 0;
        case MFW_EL_TILE: case MFW_EL_BITONALTILE:
            return binary && value(e.value_count - 1, v) && v.length > 0;
        case MFW_EL_INTEGERPREC: case MFW_EL_INDEXPREC: case MFW_EL_VDCINTEGERPREC: case MFW_EL_NAMEPREC: {
            if (binary || !value(0, v) || !value(1, w)) return false;
            const int64_t lo = v.i[0], hi = w.i[0];
            for (int bits = 8; bits <= 32; bits += 8)
                if (lo == -(int64_t{1} << (bits - 1)) && hi == (int64_t{1} << (bits - 1)) - 1) return false;
            return true;
        }
        default:
            return false;
    }
}

void RoundTrip(const std::string &bytes) {
    const int encoding = EncodingOf(bytes);
    const int other = encoding == MFW_ENCODING_BINARY ? MFW_ENCODING_CLEARTEXT : MFW_ENCODING_BINARY;
    const char *name = encoding == MFW_ENCODING_BINARY ? "binary" : "clear text";
    std::string same, errors;
    if (!ConvertQuietly(bytes, encoding, same, errors)) {
        ADD_FAILURE() << "a captured " << name << " metafile does not convert: " << errors.substr(0, 400);
        return;
    }
    if (same != bytes) {
        ADD_FAILURE() << "a captured " << name << " metafile converted into its own encoding comes back otherwise: "
                      << FirstDifference(bytes, same);
        return;
    }
    bool both = true;
    MFR_Reader *r = MFR_OpenMemory(bytes.data(), bytes.size(), nullptr);
    MFR_Element e;
    while (both && MFR_Next(r, &e) == 1) both = !OneEncodingOnly(r, e, encoding == MFW_ENCODING_BINARY);
    MFR_Close(r);
    if (!both) return;
    std::string there, back;
    if (!ConvertQuietly(bytes, other, there, errors) || !ConvertQuietly(there, encoding, back, errors)) {
        ADD_FAILURE() << "a captured " << name << " metafile does not convert through the other encoding: "
                      << errors.substr(0, 400);
        return;
    }
    if (back != bytes)
        ADD_FAILURE() << "a captured " << name << " metafile converted into the other encoding and back differs: "
                      << FirstDifference(bytes, back);
}

// Runs the round trips of the streams the test captured, once it has ended
// (its fixture torn down): on a library state of their own, so that neither
// the test's open metafiles nor its allocation hooks see them.
class RoundTrips : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override { RunPendingRoundTrips(); }
};

// Put ahead of the result printer once the flags have chosen it, so that a
// failure is printed with its test.
class RoundTripsFirst : public ::testing::Environment {
    void SetUp() override {
        ::testing::TestEventListeners &listeners = ::testing::UnitTest::GetInstance()->listeners();
        ::testing::TestEventListener *printer = listeners.Release(listeners.default_result_printer());
        listeners.Append(new RoundTrips);
        if (printer) listeners.Append(printer);
    }
};

const bool kRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new RoundTripsFirst);
    return true;
}();

}  // namespace

void WritesMalformed(const char *reason) {
    (void)reason;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_malformed_test = RunningTest();
}

bool CaptureQuiet() { return g_quiet.load() > 0; }

void RunPendingRoundTrips() {
    std::vector<std::string> pending;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        pending.swap(g_pending);
    }
    if (pending.empty()) return;
    const mfw::LibraryState saved = mfw::g_state;
    mfw::g_state = mfw::LibraryState{{}, -1, nullptr, 0, 0, nullptr, nullptr, 0, false};
    ++g_quiet;
    MFW_Initialize(nullptr, nullptr);
    for (const std::string &bytes : pending) RoundTrip(bytes);
    MFW_Terminate();
    --g_quiet;
    mfw::g_state = saved;
}

void ReadBackCaptured(const char *data, size_t size) {
    if (CaptureQuiet() || size == 0) return;
    const std::string test = RunningTest();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (test.empty() || test == g_malformed_test) return;
    }
    const std::string bytes(data, size);
    bool metafile;
    std::vector<std::string> faults = ReadWhole(bytes, metafile);
    if (!faults.empty()) {
        ADD_FAILURE() << "the reader finds " << faults.size() << " faults in a captured stream; the first: " << faults[0];
        return;
    }
    // Values: a whole metafile of up to 1 MiB is written again through the
    // converter (larger ones are checked for faults only).
    if (size > kRoundTripMaxBytes || !metafile) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_round_tripped.insert(Fnv1a(bytes)).second) g_pending.push_back(bytes);
}

}  // namespace cgmtest
