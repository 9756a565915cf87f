// Whole element calls through the public interface: long polylines (which
// take the probe run of elements longer than one partition), bulk cell
// colour data in both encodings, and the memory a long run holds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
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
