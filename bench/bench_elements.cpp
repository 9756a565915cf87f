// Whole element calls through the public interface: long polylines (which
// take the probe run of elements longer than one partition), bulk cell
// colour data in both encodings, the short elements of a mixed picture, and
// the memory a long run holds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_support.h"

namespace {

using cgmbench::Sink;

std::vector<VdcPoint> Points(int n) {
    std::vector<VdcPoint> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        points[static_cast<size_t>(i)].x.integer = i % 30000;
        points[static_cast<size_t>(i)].y.integer = (i * 7) % 30000;
    }
    return points;
}

// MFW_Poly of range(0) integer points: 1000 points fit one partition, 20000
// points take four and the probe run.
void BM_PolylineExport(benchmark::State &state, int encoding) {
    Sink out(encoding);
    std::vector<VdcPoint> points = Points(static_cast<int>(state.range(0)));
    PointListRecord line = {static_cast<int>(points.size()), 0, points.data()};
    for (auto _ : state)
        if (MFW_Poly(MFW_EL_LINE, &line)) state.SkipWithError("MFW_Poly failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(BM_PolylineExport, binary, MFW_ENCODING_BINARY)->Arg(1000)->Arg(20000);
BENCHMARK_CAPTURE(BM_PolylineExport, cleartext, MFW_ENCODING_CLEARTEXT)->Arg(1000)->Arg(20000);

// A direct-colour cell array of range(0) bytes of colour data.
void BM_CellArray(benchmark::State &state, int encoding) {
    Sink out(encoding);
    const int nx = 1024;
    const int row = 3 * nx;
    const int ny = static_cast<int>(state.range(0)) / row;
    std::vector<unsigned char> data(static_cast<size_t>(row) * static_cast<size_t>(ny));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 31);
    CellArrayRecord cells = {};
    cells.colour_mode = 1;
    cells.q.x.integer = 1000;
    cells.q.y.integer = 1000;
    cells.r.x.integer = 1000;
    cells.nx = nx;
    cells.ny = ny;
    cells.precision = 8;
    cells.representation_mode = 1;
    cells.byte_count = static_cast<int>(data.size());
    cells.data = data.data();
    cells.row_alignment = 1;
    for (auto _ : state)
        if (MFW_CellArray(&cells)) state.SkipWithError("MFW_CellArray failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK_CAPTURE(BM_CellArray, binary, MFW_ENCODING_BINARY)->Arg(3 << 20);
BENCHMARK_CAPTURE(BM_CellArray, cleartext, MFW_ENCODING_CLEARTEXT)->Arg(3 << 18);

// One step of cgm-bench's mixed picture per iteration: line colour, a
// polyline of 10 points, a rectangle, edge and text colour, a restricted
// text. Short elements, where the cost per call shows.
void BM_MixedStep(benchmark::State &state, int encoding) {
    Sink out(encoding);
    MFW_Mode(MFW_EL_COLRMODE, 1);
    const int period = 4096;
    std::vector<VdcPoint> lines(static_cast<size_t>(period) * 10);
    for (int i = 0; i < period; ++i)
        for (int j = 0; j < 10; ++j) {
            lines[static_cast<size_t>(i) * 10 + j].x.integer = -8191 + (97 * i + 3001 * j) % 16383;
            lines[static_cast<size_t>(i) * 10 + j].y.integer = -8191 + (89 * i + 1999 * j + 7 * j * j) % 16383;
        }
    char texts[period][8];
    for (int i = 0; i < period; ++i) std::snprintf(texts[i], sizeof texts[i], "S%d", i);
    long i = 0;
    for (auto _ : state) {
        int k = static_cast<int>(i % period);
        ColourValue colour = {1, static_cast<int>((4099 * i) & 0xff), static_cast<int>((7919 * i) & 0xff),
                              static_cast<int>((104729 * i) & 0xff)};
        PointListRecord line = {10, 0, &lines[static_cast<size_t>(k) * 10]};
        VdcPoint rect[2];
        rect[0].x.integer = -8191 + (131 * k) % 15800;
        rect[0].y.integer = -8191 + (173 * k) % 15800;
        rect[1].x.integer = rect[0].x.integer + 218;
        rect[1].y.integer = rect[0].y.integer + 109;
        RestrictedTextRecord text = {};
        text.delta_width.integer = 218;
        text.delta_height.integer = 109;
        text.position.x.integer = rect[0].x.integer;
        text.position.y.integer = rect[0].y.integer + 164;
        text.final_flag = 1;
        text.text.length = static_cast<int>(std::strlen(texts[k]));
        text.text.text = texts[k];
        if (MFW_Color(MFW_EL_LINECOLR, &colour) || MFW_Poly(MFW_EL_LINE, &line) || MFW_Rect(MFW_EL_RECT, rect) ||
            MFW_Color(MFW_EL_EDGECOLR, &colour) || MFW_Color(MFW_EL_TEXTCOLR, &colour) || MFW_RestrictedText(&text))
            state.SkipWithError("a mixed step failed");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_MixedStep, binary, MFW_ENCODING_BINARY);
BENCHMARK_CAPTURE(BM_MixedStep, cleartext, MFW_ENCODING_CLEARTEXT);

// Writes range(0) MiB of polylines and reports the peak resident set size:
// it stays flat whatever the amount written.
void BM_LongRunMemory(benchmark::State &state) {
    std::vector<VdcPoint> points = Points(4096);
    PointListRecord line = {4096, 0, points.data()};
    const int64_t calls = state.range(0) * (1 << 20) / (4096 * 4);
    for (auto _ : state) {
        Sink out(MFW_ENCODING_BINARY);
        for (int64_t i = 0; i < calls; ++i)
            if (MFW_Poly(MFW_EL_LINE, &line)) state.SkipWithError("MFW_Poly failed");
    }
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
    state.SetBytesProcessed(state.iterations() * state.range(0) * (1 << 20));
}
BENCHMARK(BM_LongRunMemory)->Arg(64)->Arg(512)->Iterations(1);

}  // namespace
