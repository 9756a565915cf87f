// The pictures every whole-process benchmark program draws, in the caller's
// user space 0..30000, shared by cgm-bench, its libplot peer and the tests.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace cgmbench {

constexpr int kUserSpace = 30000;
constexpr int kLinePoints = 10;
// The point formulas of lines and points repeat after this many steps, so a
// table of one period is the caller's whole data whatever N.
constexpr int kLinePeriod = 30001;
constexpr int kColourPeriod = 65536;
constexpr int kRectPeriod = 29000;
constexpr int kRectWidth = 400;
constexpr int kRectHeight = 200;
constexpr int kTextAbove = 300;
constexpr int kCellSide = 4096;

enum Workload { kLines, kMixed, kPoints, kCells, kNoWorkload };

inline Workload ParseWorkload(const char *name) {
    const char *names[] = {"lines", "mixed", "points", "cells"};
    for (int w = 0; w < kNoWorkload; ++w)
        if (std::strcmp(name, names[w]) == 0) return static_cast<Workload>(w);
    return kNoWorkload;
}

// Point j of polyline i.
inline int LineX(long i, int j) { return static_cast<int>((97 * i + 3001L * j) % 30001); }
inline int LineY(long i, int j) { return static_cast<int>((89 * i + 1999L * j + 7L * j * j) % 30001); }
// Point i of the one long polyline.
inline int PointX(long i) { return static_cast<int>((7 * i) % 30001); }
inline int PointY(long i) { return static_cast<int>((13 * i) % 30001); }
// The 16-bit colour of mixed step i.
inline int Red16(long i) { return static_cast<int>((4099 * i) & 0xffff); }
inline int Green16(long i) { return static_cast<int>((7919 * i) & 0xffff); }
inline int Blue16(long i) { return static_cast<int>((104729 * i) & 0xffff); }
// The lower left corner of mixed step i's rectangle.
inline int RectX(long i) { return static_cast<int>((131 * i) % 29000); }
inline int RectY(long i) { return static_cast<int>((173 * i) % 29000); }
// Cell (x, y) of the 8-bit RGB cell array: a gradient a viewer shows plainly.
inline unsigned char CellByte(int x, int y, int component) {
    switch (component) {
        case 0: return static_cast<unsigned char>(x * 256 / kCellSide);
        case 1: return static_cast<unsigned char>(y * 256 / kCellSide);
        default: return static_cast<unsigned char>((x + y) * 128 / kCellSide);
    }
}

// The text of mixed step i, "S<i>", into `out`; returns its length.
inline int StepText(long i, char *out) { return std::snprintf(out, 24, "S%ld", i); }

struct Clock {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

inline long PeakRssKib() {
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline long FileBytes(const char *path) {
    FILE *f = std::fopen(path, "rb");
    if (!f) return -1;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// The one result line every program prints; compare.sh reads it. The
// fields keep their order; read_kib (the caller's data the drawing calls are
// handed, summed over the calls) comes last, and only when given.
inline void Report(const char *program, const char *workload, const char *encoding, long n, long bytes,
                   double seconds, double data_bytes, double read_bytes = -1) {
    std::printf("%s %s %s n=%ld bytes=%ld seconds=%.6f maxrss_kib=%ld data_kib=%.0f", program, workload,
                encoding, n, bytes, seconds, PeakRssKib(), data_bytes / 1024.0);
    if (read_bytes >= 0) std::printf(" read_kib=%.0f", read_bytes / 1024.0);
    std::printf("\n");
}

}  // namespace cgmbench
