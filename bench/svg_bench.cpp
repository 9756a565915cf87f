// cgm-svg-bench: the speed and memory of the SVG renderer (MFR_RenderSvg, in
// process) on a metafile of N elements of every common kind, and that its
// memory stays flat as N grows.
//
// Usage: cgm-svg-bench [ELEMENTS] [DIR]
//   ELEMENTS defaults to 1000000, DIR to /dev/shm (tmpfs).
// For each encoding it writes the metafile through the library's writer (a
// picture of N elements: attribute changes, 8-point polylines, 6-point
// polygons, rectangles, circles, markers, texts, polygon sets, hatched
// fills, in turn), renders it three times into a sink that counts the bytes
// (the best time counts), and prints the time, the elements a second, the
// SVG's size and the peak resident memory of a render alone (in a child
// process), of N elements and of N / 10: the two are about the same.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cgmreader.h"
#include "cgmwriter.h"
#include "process.h"

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

VdcPoint P(int x, int y) {
    VdcPoint p{};
    p.x.integer = x;
    p.y.integer = y;
    return p;
}

// A picture of `elements` elements, in rounds of 20.
bool WriteFile(const std::string &path, int encoding, long long elements) {
    MFW_Initialize(nullptr, nullptr);
    const int h = MFW_CreateCgmFile(path.c_str(), encoding);
    if (h < 0 || MFW_SetActiveHandle(h)) return false;
    CgmString name{5, "bench"};
    MFW_String(MFW_EL_BEGMF, &name);
    MFW_Integer(MFW_EL_MFVERSION, 3);
    MFW_String(MFW_EL_BEGPIC, &name);
    VdcPoint extent[2] = {P(0, 0), P(32000, 18000)};
    MFW_Rect(MFW_EL_VDCEXT, extent);
    MFW_Term(MFW_EL_BEGPICBODY);
    RgbValue table[8];
    for (int k = 0; k < 8; ++k) table[k] = RgbValue{40 * k, 255 - 30 * k, (90 * k) % 256};
    ColorTableRecord colours{1, 8, table};
    MFW_ColorTable(&colours);
    std::vector<VdcPoint> line(8), polygon(6), markers(4);
    std::vector<PolySetVertex> set(8);
    VdcValue height{};
    height.integer = 120;
    long long written = 3;
    for (long long round = 0; written < elements; ++round) {
        const int x = static_cast<int>((round * 131) % 30000), y = static_cast<int>((round * 173) % 16000);
        for (int k = 0; k < 8; ++k) line[static_cast<size_t>(k)] = P(x + 100 * k, y + (k % 2) * 300);
        for (int k = 0; k < 6; ++k) polygon[static_cast<size_t>(k)] = P(x + (k < 3 ? 100 * k : 500 - 100 * k), y + (k < 3 ? 0 : 400));
        for (int k = 0; k < 4; ++k) markers[static_cast<size_t>(k)] = P(x + 200 * k, y + 600);
        for (int k = 0; k < 8; ++k)
            set[static_cast<size_t>(k)] = PolySetVertex{
                P(x + (k % 4 < 2 ? 0 : 400) + (k >= 4 ? 100 : 0), y + (k % 4 == 1 || k % 4 == 2 ? 400 : 0)),
                k % 4 == 3 ? 3 : 1};
        ColourValue c{0, static_cast<int>(round % 8), 0, 0};
        PointListRecord l{8, 0, line.data()}, g{6, 0, polygon.data()}, m{4, 0, markers.data()};
        PolySetRecord s{8, 0, set.data()};
        VdcPoint rect[2] = {P(x, y), P(x + 300, y + 200)};
        CircleRecord circle{P(x + 150, y + 150), {}};
        circle.radius.integer = 100;
        TextRecord text{P(x, y + 800), 1, {6, "sample"}};
        int failed = 0;
        failed |= MFW_Color(MFW_EL_LINECOLR, &c);
        failed |= MFW_Poly(MFW_EL_LINE, &l);
        failed |= MFW_Color(MFW_EL_FILLCOLR, &c);
        failed |= MFW_InteriorStyle(round % 3 == 2 ? 3 : 1);
        failed |= MFW_Poly(MFW_EL_POLYGON, &g);
        failed |= MFW_Rect(MFW_EL_RECT, rect);
        failed |= MFW_Circle(&circle);
        failed |= MFW_Poly(MFW_EL_MARKER, &m);
        failed |= MFW_Color(MFW_EL_TEXTCOLR, &c);
        failed |= MFW_CharHeight(&height);
        failed |= MFW_Text(&text);
        failed |= MFW_PolySet(MFW_EL_POLYGONSET, &s);
        failed |= MFW_Integer(MFW_EL_LINETYPE, 1 + static_cast<int>(round % 5));
        failed |= MFW_Integer(MFW_EL_HATCHINDEX, 1 + static_cast<int>(round % 6));
        failed |= MFW_Poly(MFW_EL_LINE, &l);
        failed |= MFW_Poly(MFW_EL_POLYGON, &g);
        failed |= MFW_Rect(MFW_EL_RECT, rect);
        failed |= MFW_Circle(&circle);
        failed |= MFW_Poly(MFW_EL_MARKER, &m);
        failed |= MFW_Text(&text);
        if (failed) return false;
        written += 20;
    }
    MFW_Term(MFW_EL_ENDPIC);
    MFW_Term(MFW_EL_ENDMF);
    const int failed = MFW_CloseCgmFile(h);
    MFW_Terminate();
    return failed == 0;
}

int MFR_CALL Count(const char *, size_t n, void *user) {
    *static_cast<unsigned long long *>(user) += n;
    return 1;
}

int Render(const std::string &path, unsigned long long &bytes) {
    MFR_Reader *r = MFR_Open(path.c_str(), nullptr);
    if (!r) return -1;
    bytes = 0;
    const int status = MFR_RenderSvg(r, nullptr, Count, nullptr, &bytes);
    MFR_Close(r);
    return status;
}

// Peak resident memory of a render alone, in a child process.
long PeakKilobytes(const std::string &path) {
    return cgmbench::PeakKilobytes([&] {
        unsigned long long bytes = 0;
        Render(path, bytes);
    });
}

}  // namespace

int main(int argc, char **argv) {
    const long long elements = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const std::string dir = argc > 2 ? argv[2] : "/dev/shm";
    std::printf("%-10s %10s %9s %9s %12s %9s %16s %16s\n", "encoding", "elements", "file MB", "render s",
                "elements/s", "SVG MB", "peak RSS MiB", "at N/10 MiB");
    int failures = 0;
    for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
        const std::string base = dir + "/cgm-svg-bench-" + std::to_string(getpid());
        const std::string path = base + (encoding == MFW_ENCODING_BINARY ? ".cgm" : ".txt");
        const std::string small = base + "-small" + (encoding == MFW_ENCODING_BINARY ? ".cgm" : ".txt");
        if (!WriteFile(path, encoding, elements) || !WriteFile(small, encoding, elements / 10)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 2;
        }
        double best = 1e30;
        unsigned long long bytes = 0;
        int status = 0;
        for (int k = 0; k < 3; ++k) {
            const double t0 = Now();
            status = Render(path, bytes);
            const double t = Now() - t0;
            if (t < best) best = t;
        }
        const long peak = PeakKilobytes(path), peak_small = PeakKilobytes(small);
        std::printf("%-10s %10lld %9.1f %9.3f %12.0f %9.1f %16.1f %16.1f\n",
                    encoding == MFW_ENCODING_BINARY ? "binary" : "clear text", elements, cgmbench::FileSize(path) / 1e6, best,
                    static_cast<double>(elements) / best, static_cast<double>(bytes) / 1e6, peak / 1024.0,
                    peak_small / 1024.0);
        if (status != MFR_SVG_OK) {
            std::fprintf(stderr, "the render returned %d\n", status);
            ++failures;
        }
        std::remove(path.c_str());
        std::remove(small.c_str());
    }
    return failures ? 1 : 0;
}
