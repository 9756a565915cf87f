// cgm-bench-libplot WORKLOAD ENCODING N FILE
//
// The pictures of cgm-bench drawn through GNU libplot's CGM plotter (its
// public C interface), as a peer to compare with. libplot's binary CGM is
// ENCODING binary, its clear text ENCODING text. It has no cell arrays:
// `cells` is refused. User space 0..30000 is given to libplot as is
// (fspace); libplot maps it onto its own VDC extent. Prints the same result
// line as cgm-bench; the seconds run from creating the plotter to closing the
// file, since libplot keeps the page and writes it out at closepl.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <plot.h>  // needs FILE declared first

#include "../workloads.h"

using namespace cgmbench;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: cgm-bench-libplot lines|mixed|points binary|text N FILE\n");
    return 2;
}

struct XY {
    double x, y;
};

}  // namespace

int main(int argc, char **argv) {
    if (argc != 5) return Usage();
    Workload workload = ParseWorkload(argv[1]);
    bool binary = std::strcmp(argv[2], "binary") == 0;
    if (workload == kNoWorkload || (!binary && std::strcmp(argv[2], "text") != 0)) return Usage();
    if (workload == kCells) {
        std::fprintf(stderr, "cgm-bench-libplot: libplot draws no cell arrays\n");
        return 3;
    }
    long n = std::atol(argv[3]);
    const char *path = argv[4];
    if (n < 0) return Usage();

    // The caller's data, made before the clock starts, as cgm-bench makes it.
    std::vector<XY> lines;
    std::vector<char> texts;  // "S<i>" for every step, each NUL-terminated
    std::vector<int> text_start;
    std::vector<XY> points;
    if (workload == kLines || workload == kMixed) {
        lines.resize(static_cast<size_t>(kLinePeriod) * kLinePoints);
        for (int i = 0; i < kLinePeriod; ++i)
            for (int j = 0; j < kLinePoints; ++j)
                lines[static_cast<size_t>(i) * kLinePoints + j] = {double(LineX(i, j)), double(LineY(i, j))};
    }
    if (workload == kMixed) {
        text_start.resize(static_cast<size_t>(n));
        char step[24];
        // Sized exactly first, so that the caller's peak memory is its data.
        size_t total = 0;
        for (long i = 0; i < n; ++i) total += static_cast<size_t>(StepText(i, step)) + 1;
        texts.reserve(total);
        for (long i = 0; i < n; ++i) {
            text_start[i] = static_cast<int>(texts.size());
            int length = StepText(i, step);
            texts.insert(texts.end(), step, step + length + 1);
        }
    }
    if (workload == kPoints) {
        points.resize(static_cast<size_t>(n));
        for (long i = 0; i < n; ++i) points[i] = {double(PointX(i)), double(PointY(i))};
    }
    double data_bytes = static_cast<double>(lines.size() * sizeof(XY) + texts.size() +
                                            text_start.size() * sizeof(int) + points.size() * sizeof(XY));
    // A polyline longer than MAX_LINE_LENGTH points is cut by libplot; the
    // one long polyline of `points` must stay one element.
    std::string max_line = std::to_string(n > 500 ? n + 1 : 500);

    Clock clock;
    FILE *out = std::fopen(path, "wb");
    if (!out) {
        std::fprintf(stderr, "cgm-bench-libplot: cannot open %s\n", path);
        return 1;
    }
    plPlotterParams *params = pl_newplparams();
    pl_setplparam(params, "CGM_ENCODING", const_cast<char *>(binary ? "binary" : "clear_text"));
    pl_setplparam(params, "MAX_LINE_LENGTH", const_cast<char *>(max_line.c_str()));
    plPlotter *plotter = pl_newpl_r("cgm", nullptr, out, stderr, params);
    if (!plotter || pl_openpl_r(plotter) < 0) {
        std::fprintf(stderr, "cgm-bench-libplot: cannot open the CGM plotter\n");
        return 1;
    }
    pl_fspace_r(plotter, 0, 0, kUserSpace, kUserSpace);
    pl_pencolor_r(plotter, 0, 0, 0);
    switch (workload) {
        case kLines:
            for (long i = 0; i < n; ++i) {
                const XY *p = &lines[static_cast<size_t>(i % kLinePeriod) * kLinePoints];
                pl_fmove_r(plotter, p[0].x, p[0].y);
                for (int j = 1; j < kLinePoints; ++j) pl_fcont_r(plotter, p[j].x, p[j].y);
                pl_endpath_r(plotter);
            }
            break;
        case kMixed:
            pl_filltype_r(plotter, 0);
            pl_ffontsize_r(plotter, kRectHeight);
            for (long i = 0; i < n; ++i) {
                int red = Red16(i), green = Green16(i), blue = Blue16(i);
                const XY *p = &lines[static_cast<size_t>(i % kLinePeriod) * kLinePoints];
                long r = i % kRectPeriod;
                double x = RectX(r), y = RectY(r);
                pl_pencolor_r(plotter, red, green, blue);  // line colour
                pl_fmove_r(plotter, p[0].x, p[0].y);
                for (int j = 1; j < kLinePoints; ++j) pl_fcont_r(plotter, p[j].x, p[j].y);
                pl_endpath_r(plotter);
                pl_fbox_r(plotter, x, y, x + kRectWidth, y + kRectHeight);
                pl_pencolor_r(plotter, red, green, blue);  // edge colour
                pl_pencolor_r(plotter, red, green, blue);  // text colour
                pl_fmove_r(plotter, x, y + kTextAbove);
                pl_alabel_r(plotter, 'l', 'b', &texts[text_start[i]]);
            }
            break;
        case kPoints:
            if (n > 0) {
                pl_fmove_r(plotter, points[0].x, points[0].y);
                for (long i = 1; i < n; ++i) pl_fcont_r(plotter, points[i].x, points[i].y);
                pl_endpath_r(plotter);
            }
            break;
        case kCells:
        case kNoWorkload:
            break;
    }
    int failed = pl_closepl_r(plotter) < 0;
    failed |= pl_deletepl_r(plotter) < 0;
    pl_deleteplparams(params);
    failed |= std::fclose(out) != 0;
    double seconds = clock.Seconds();
    if (failed) {
        std::fprintf(stderr, "cgm-bench-libplot: libplot failed\n");
        return 1;
    }
    Report("cgm-bench-libplot", argv[1], argv[2], n, FileBytes(path), seconds, data_bytes);
    return 0;
}
