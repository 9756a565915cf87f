// cgm-reader-bench: the speed and memory of `cgm check` (MFR_Check, in
// process) on large metafiles of polylines and cell arrays, against the time
// to read the file at all (`cat FILE > /dev/null`, in the same run).
//
// Usage: cgm-reader-bench [DIR] [MEGABYTES]
//   DIR defaults to /dev/shm (tmpfs), MEGABYTES to 1024 for each encoding.
// It writes the files through the library's writer, checks each three times
// (the best time counts), and prints MB/s, the ratio to cat and the peak
// resident memory of the check alone (measured in a child process).
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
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

// A picture of polylines (500 points each) and 64 x 64 indexed cell arrays,
// repeated until the file holds `bytes`.
bool WriteFile(const std::string &path, int encoding, long long bytes) {
    MFW_Initialize(nullptr, nullptr);
    const int h = MFW_CreateCgmFile(path.c_str(), encoding);
    if (h < 0 || MFW_SetActiveHandle(h)) return false;
    CgmString name{5, "bench"};
    MFW_String(MFW_EL_BEGMF, &name);
    MFW_Integer(MFW_EL_MFVERSION, 1);
    MFW_String(MFW_EL_BEGPIC, &name);
    VdcPoint extent[2] = {};
    extent[1].x.integer = 32000;
    extent[1].y.integer = 18000;
    MFW_Rect(MFW_EL_VDCEXT, extent);
    MFW_Term(MFW_EL_BEGPICBODY);
    std::vector<VdcPoint> points(500);
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].x.integer = static_cast<int>(i * 60 % 32000);
        points[i].y.integer = static_cast<int>((i * 7919) % 18000);
    }
    PointListRecord line{static_cast<int>(points.size()), 0, points.data()};
    std::vector<unsigned char> cells(64 * 64);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<unsigned char>(i * 31);
    CellArrayRecord array{};
    array.p.y.integer = 640;
    array.q.x.integer = 640;
    array.r.x.integer = 640;
    array.r.y.integer = 640;
    array.nx = 64;
    array.ny = 64;
    array.precision = 8;
    array.representation_mode = 1;
    array.byte_count = static_cast<int>(cells.size());
    array.data = cells.data();
    array.row_alignment = 1;
    FILE *probe = std::fopen(path.c_str(), "rb");
    long long written = 0;
    for (long long round = 0; written < bytes; ++round) {
        for (int k = 0; k < 20; ++k) MFW_Poly(MFW_EL_LINE, &line);
        MFW_CellArray(&array);
        if (round % 64 == 0 && probe) {
            std::fseek(probe, 0, SEEK_END);
            written = std::ftell(probe);
        }
    }
    if (probe) std::fclose(probe);
    MFW_Term(MFW_EL_ENDPIC);
    MFW_Term(MFW_EL_ENDMF);
    const int failed = MFW_CloseCgmFile(h);
    MFW_Terminate();
    return failed == 0;
}

// Best of three: the check in this process, and cat in a shell.
double TimeCheck(const std::string &path, int &status) {
    double best = 1e30;
    for (int k = 0; k < 3; ++k) {
        MFR_Summary s;
        const double t0 = Now();
        status = MFR_Check(path.c_str(), nullptr, nullptr, nullptr, nullptr, &s);
        const double t = Now() - t0;
        if (t < best) best = t;
    }
    return best;
}

double TimeCat(const std::string &path) {
    double best = 1e30;
    const std::string command = "cat '" + path + "' > /dev/null";
    for (int k = 0; k < 3; ++k) {
        const double t0 = Now();
        if (std::system(command.c_str()) != 0) return 0;
        const double t = Now() - t0;
        if (t < best) best = t;
    }
    return best;
}

// Peak resident memory of a check alone, in a child process.
long PeakKilobytes(const std::string &path) {
    return cgmbench::PeakKilobytes([&] {
        MFR_Summary s;
        MFR_Check(path.c_str(), nullptr, nullptr, nullptr, nullptr, &s);
    });
}

long BaselineKilobytes() {
    return cgmbench::PeakKilobytes([] {});
}

}  // namespace

int main(int argc, char **argv) {
    const std::string dir = argc > 1 ? argv[1] : "/dev/shm";
    const long long megabytes = argc > 2 ? std::atoll(argv[2]) : 1024;
    std::printf("%-10s %10s %9s %9s %9s %12s %14s\n", "encoding", "MB", "check s", "MB/s", "cat s", "check/cat", "peak RSS MiB");
    int failures = 0;
    for (int encoding : {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT}) {
        const std::string path =
            dir + "/cgm-reader-bench-" + std::to_string(getpid()) + (encoding == MFW_ENCODING_BINARY ? ".cgm" : ".txt");
        if (!WriteFile(path, encoding, megabytes << 20)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 2;
        }
        const long long size = cgmbench::FileSize(path);
        int status = 0;
        const double check = TimeCheck(path, status);
        const double cat = TimeCat(path);
        const long peak = PeakKilobytes(path);
        const double mb = static_cast<double>(size) / 1e6;
        std::printf("%-10s %10.1f %9.3f %9.0f %9.3f %12.2f %14.1f\n",
                    encoding == MFW_ENCODING_BINARY ? "binary" : "clear text", mb, check, mb / check, cat,
                    cat > 0 ? check / cat : 0.0, (peak - BaselineKilobytes()) / 1024.0 + BaselineKilobytes() / 1024.0);
        if (status != 0) {
            std::fprintf(stderr, "the check found faults (status %d)\n", status);
            ++failures;
        }
        std::remove(path.c_str());
    }
    return failures ? 1 : 0;
}
