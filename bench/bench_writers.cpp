// Throughput of the typed parameter writers in both encodings, and of the
// clear-text real formatter against the C runtime's printf.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "encoding/framing.h"
#include "encoding/number_format.h"
#include "encoding/writers.h"
#include "frame/frame.h"
#include "bench_support.h"

namespace {

using cgmbench::Sink;

// Fills only the member that `real` selects, so the caller must read the same one. The fixed seed
// gives both encodings the same points and repeats them from run to run.
std::vector<VdcPoint> Points(size_t n, bool real) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coordinate(-30000, 30000);
    std::vector<VdcPoint> points(n);
    for (VdcPoint &p : points) {
        if (real) {
            // Dividing by 7.0 leaves a fraction in most values, such as 30000 / 7.0 = 4285.714...,
            // so the real writers get digits after the point to handle.
            p.x.real = coordinate(rng) / 7.0;
            p.y.real = coordinate(rng) / 7.0;
        } else {
            p.x.integer = coordinate(rng);
            p.y.integer = coordinate(rng);
        }
    }
    return points;
}

// A polyline (element 0) of `range(0)` points written through the writers.
void Polyline(benchmark::State &state, int encoding, bool real) {
    Sink sink(encoding);
    // Set on the record directly, and before VdcSize and MakeContext are handed it below. It has
    // to agree with the member Points fills.
    sink.file->vdc_type = real ? 1 : 0;
    sink.file->vdc_real_precision = 3;
    const std::vector<VdcPoint> points = Points(static_cast<size_t>(state.range(0)), real);
    // Parameter bytes of the whole element: two coordinates a point, so 4096 points make 8192
    // times the size of one VDC. Only the binary run passes it on; clear text passes 0.
    const int64_t declared = static_cast<int64_t>(points.size()) * 2 * mfw::VdcSize(*sink.file);
    for (auto _ : state) {
        mfw::ElementContext ctx = mfw::MakeContext(*sink.file, 0, encoding == MFW_ENCODING_BINARY ? declared : 0);
        int failed = mfw::BeginElement(ctx);
        // Results are or-ed together and tested once after EndElement, so a failed point does not
        // end the element early.
        for (const VdcPoint &p : points) failed |= mfw::WritePoint(ctx, p);
        failed |= mfw::EndElement(ctx);
        if (failed) state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A run of `range(0)` integer points in the 16-bit coordinates most
// pictures use (-8191..8191), written as one run through WritePoints.
void BM_PointRunClearText(benchmark::State &state) {
    Sink sink(MFW_ENCODING_CLEARTEXT);
    std::vector<VdcPoint> points = Points(static_cast<size_t>(state.range(0)), false);
    for (VdcPoint &p : points) {
        // Multiplying first keeps the precision: 15000 * 8191 / 30000 gives 4095, while dividing
        // first would give 0. The largest product, 30000 * 8191 = 245730000, fits a 32-bit int.
        p.x.integer = p.x.integer * 8191 / 30000;
        p.y.integer = p.y.integer * 8191 / 30000;
    }
    for (auto _ : state) {
        mfw::ElementContext ctx = mfw::MakeContext(*sink.file, 0);
        int failed = mfw::BeginElement(ctx);
        failed |= mfw::WritePoints(ctx, points.data(), static_cast<int32_t>(points.size()));
        failed |= mfw::EndElement(ctx);
        if (failed) state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PointRunClearText)->Arg(4096);

void BM_PolylineBinaryInteger(benchmark::State &s) { Polyline(s, MFW_ENCODING_BINARY, false); }
void BM_PolylineBinaryReal(benchmark::State &s) { Polyline(s, MFW_ENCODING_BINARY, true); }
void BM_PolylineClearTextInteger(benchmark::State &s) { Polyline(s, MFW_ENCODING_CLEARTEXT, false); }
void BM_PolylineClearTextReal(benchmark::State &s) { Polyline(s, MFW_ENCODING_CLEARTEXT, true); }
BENCHMARK(BM_PolylineBinaryInteger)->Arg(4096);
BENCHMARK(BM_PolylineBinaryReal)->Arg(4096);
BENCHMARK(BM_PolylineClearTextInteger)->Arg(4096);
BENCHMARK(BM_PolylineClearTextReal)->Arg(4096);

// Both formatter benchmarks call this, and the fixed seed hands them the same 1024 values, so
// their times compare directly.
std::vector<double> Reals() {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> value(-1e5, 1e5);
    std::vector<double> values(1024);
    for (double &v : values) v = value(rng);
    return values;
}

void BM_FormatReal(benchmark::State &state) {
    const std::vector<double> values = Reals();
    const int digits = static_cast<int>(state.range(0));
    char text[mfw::kRealTextMax];
    // One iteration formats the whole set into the same buffer, hence the item count of iterations
    // times values.
    for (auto _ : state)
        for (double v : values) benchmark::DoNotOptimize(mfw::FormatReal(text, v, digits));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}

void BM_Snprintf(benchmark::State &state) {
    const std::vector<double> values = Reals();
    const int digits = static_cast<int>(state.range(0));
    // Ample for this range: -12345.678901234567, with 12 digits, takes 20 bytes with its
    // terminator.
    char text[512];
    for (auto _ : state)
        for (double v : values) benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.*f", digits, v));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
// The argument here is the number of digits after the point, not a count of items; keep both lists
// equal so that the results pair up.
BENCHMARK(BM_FormatReal)->Arg(4)->Arg(12);
BENCHMARK(BM_Snprintf)->Arg(4)->Arg(12);

}  // namespace
