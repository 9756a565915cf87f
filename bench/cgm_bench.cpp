// cgm-bench WORKLOAD ENCODING N FILE [CELL_SIDE]
//
// Draws one of the benchmark pictures through the library's public interface
// and prints the bytes written and the seconds the library calls took, from
// opening the metafile to closing it, with the size of the caller's data and
// the bytes of it the calls are handed (read_kib). The caller's data is made
// before the clock starts.
//
//   lines   N polylines of 10 points
//   mixed   N steps of: line colour, polyline, rectangle, edge colour, text
//           colour, restricted text
//   points  one polyline of N points
//   cells   N direct-colour cell arrays of 4096 x 4096 8-bit RGB cells
//           (CELL_SIDE x CELL_SIDE when given, for quick checks)
//
// User space 0..30000 is mapped onto the integer VDC extent -8191..8191.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cgmwriter.h"
#include "workloads.h"

using namespace cgmbench;

namespace {

int Vdc(int user) { return -8191 + (user * 16382 + kUserSpace / 2) / kUserSpace; }

VdcPoint Point(int x, int y) {
    VdcPoint p;
    p.x.integer = Vdc(x);
    p.y.integer = Vdc(y);
    return p;
}

ColourValue Rgb8(int red16, int green16, int blue16) {
    ColourValue c = {1, red16 >> 8, green16 >> 8, blue16 >> 8};
    return c;
}

int g_failed = 0;

void Check(int result, const char *what) {
    if (result != 0 && !g_failed) {
        std::fprintf(stderr, "cgm-bench: %s failed with %d\n", what, MFW_GetLastError());
        g_failed = 1;
    }
}

CgmString Str(const char *text) {
    CgmString s = {static_cast<int>(std::strlen(text)), text};
    return s;
}

void BeginPicture(Workload workload) {
    CgmString name = Str("cgm-bench");
    CgmString picture = Str("picture 1");
    int elements[] = {MFW_EL_DRAWINGPLUS};
    ElementListRecord element_list = {1, elements};
    VdcPoint extent[2] = {Point(0, 0), Point(kUserSpace, kUserSpace)};
    ColourValue white = {1, 255, 255, 255};
    ColourValue black = {1, 0, 0, 0};
    Check(MFW_String(MFW_EL_BEGMF, &name), "BEGMF");
    Check(MFW_Integer(MFW_EL_MFVERSION, 2), "MFVERSION");
    Check(MFW_MFElementList(&element_list), "MFELEMLIST");
    Check(MFW_String(MFW_EL_BEGPIC, &picture), "BEGPIC");
    Check(MFW_Mode(MFW_EL_COLRMODE, 1), "COLRMODE");
    Check(MFW_Rect(MFW_EL_VDCEXT, extent), "VDCEXT");
    Check(MFW_Color(MFW_EL_BACKCOLR, &white), "BACKCOLR");
    Check(MFW_Term(MFW_EL_BEGPICBODY), "BEGPICBODY");
    Check(MFW_Color(MFW_EL_LINECOLR, &black), "LINECOLR");
    if (workload == kMixed) {
        VdcValue height;
        height.integer = Vdc(kRectHeight) - Vdc(0);
        Check(MFW_InteriorStyle(0), "INTSTYLE");
        Check(MFW_OffOn(MFW_EL_EDGEVIS, 1), "EDGEVIS");
        Check(MFW_CharHeight(&height), "CHARHEIGHT");
    }
}

void EndPicture() {
    Check(MFW_Term(MFW_EL_ENDPIC), "ENDPIC");
    Check(MFW_Term(MFW_EL_ENDMF), "ENDMF");
}

int Usage() {
    std::fprintf(stderr,
                 "usage: cgm-bench lines|mixed|points|cells binary|text N FILE [CELL_SIDE]\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 5 && argc != 6) return Usage();
    Workload workload = ParseWorkload(argv[1]);
    bool binary = std::strcmp(argv[2], "binary") == 0;
    if (workload == kNoWorkload || (!binary && std::strcmp(argv[2], "text") != 0)) return Usage();
    long n = std::atol(argv[3]);
    const char *path = argv[4];
    int side = argc == 6 ? std::atoi(argv[5]) : kCellSide;
    if (n < 0 || side < 1 || side > kCellSide) return Usage();

    // The caller's data, made before the clock starts.
    std::vector<VdcPoint> lines;       // one period of polylines
    std::vector<ColourValue> colours;  // one period of colours
    std::vector<VdcPoint> rects;       // one period of rectangles, two corners each
    std::vector<VdcPoint> above;       // where each one's text goes
    std::vector<char> texts;           // "S<i>" for every step
    std::vector<int> text_start;
    std::vector<VdcPoint> points;
    std::vector<unsigned char> cells;
    if (workload == kLines || workload == kMixed) {
        lines.resize(static_cast<size_t>(kLinePeriod) * kLinePoints);
        for (int i = 0; i < kLinePeriod; ++i)
            for (int j = 0; j < kLinePoints; ++j)
                lines[static_cast<size_t>(i) * kLinePoints + j] = Point(LineX(i, j), LineY(i, j));
    }
    if (workload == kMixed) {
        colours.resize(kColourPeriod);
        for (int i = 0; i < kColourPeriod; ++i) colours[i] = Rgb8(Red16(i), Green16(i), Blue16(i));
        rects.resize(2 * kRectPeriod);
        above.resize(kRectPeriod);
        for (int i = 0; i < kRectPeriod; ++i) {
            rects[2 * i] = Point(RectX(i), RectY(i));
            rects[2 * i + 1] = Point(RectX(i) + kRectWidth, RectY(i) + kRectHeight);
            above[i] = Point(RectX(i), RectY(i) + kTextAbove);
        }
        text_start.resize(static_cast<size_t>(n) + 1);
        char step[24];
        // Sized exactly first, so that the caller's peak memory is its data.
        size_t total = 0;
        for (long i = 0; i < n; ++i) total += static_cast<size_t>(StepText(i, step));
        texts.reserve(total);
        for (long i = 0; i < n; ++i) {
            text_start[i] = static_cast<int>(texts.size());
            int length = StepText(i, step);
            texts.insert(texts.end(), step, step + length);
        }
        text_start[n] = static_cast<int>(texts.size());
    }
    if (workload == kPoints) {
        points.resize(static_cast<size_t>(n));
        for (long i = 0; i < n; ++i) points[i] = Point(PointX(i), PointY(i));
    }
    if (workload == kCells) {
        cells.resize(static_cast<size_t>(side) * side * 3);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                for (int c = 0; c < 3; ++c)
                    cells[(static_cast<size_t>(y) * side + x) * 3 + c] =
                        CellByte(x * (kCellSide / side), y * (kCellSide / side), c);
    }
    double data_bytes = static_cast<double>(lines.size() * sizeof(VdcPoint) + colours.size() * sizeof(ColourValue) +
                                            rects.size() * sizeof(VdcPoint) + above.size() * sizeof(VdcPoint) +
                                            texts.size() + text_start.size() * sizeof(int) +
                                            points.size() * sizeof(VdcPoint) + cells.size());
    // The caller's data the drawing calls hand the library, summed over the
    // calls: what any writer of these pictures has to read. Counted are the
    // values each call is given (points, colours, cells, text bytes); the
    // records that carry counts and pointers, and the few opening elements,
    // are left out.
    double read_bytes = 0;
    switch (workload) {
        case kLines: read_bytes = static_cast<double>(n) * kLinePoints * sizeof(VdcPoint); break;
        case kMixed:
            // Per step: three colours, the polyline's points, the rectangle's
            // two corners, the text's box and position, and its bytes.
            read_bytes = static_cast<double>(n) * (3 * sizeof(ColourValue) + (kLinePoints + 2) * sizeof(VdcPoint) +
                                                   2 * sizeof(VdcValue) + sizeof(VdcPoint)) +
                         static_cast<double>(texts.size());
            break;
        case kPoints: read_bytes = static_cast<double>(n) * sizeof(VdcPoint); break;
        case kCells: read_bytes = static_cast<double>(n) * static_cast<double>(cells.size()); break;
        case kNoWorkload: break;
    }

    MFW_Initialize(nullptr, nullptr);
    Clock clock;
    int handle = MFW_CreateCgmFile(path, binary ? MFW_ENCODING_BINARY : MFW_ENCODING_CLEARTEXT);
    if (handle < 0 || MFW_SetActiveHandle(handle)) {
        std::fprintf(stderr, "cgm-bench: cannot open %s (%d)\n", path, MFW_GetLastError());
        return 1;
    }
    BeginPicture(workload);
    switch (workload) {
        case kLines:
            for (long i = 0; i < n && !g_failed; ++i) {
                PointListRecord line = {kLinePoints, 0, &lines[static_cast<size_t>(i % kLinePeriod) * kLinePoints]};
                Check(MFW_Poly(MFW_EL_LINE, &line), "LINE");
            }
            break;
        case kMixed:
            for (long i = 0; i < n && !g_failed; ++i) {
                const ColourValue &colour = colours[i % kColourPeriod];
                PointListRecord line = {kLinePoints, 0, &lines[static_cast<size_t>(i % kLinePeriod) * kLinePoints]};
                long r = i % kRectPeriod;
                RestrictedTextRecord text;
                text.delta_width.integer = Vdc(kRectWidth) - Vdc(0);
                text.delta_height.integer = Vdc(kRectHeight) - Vdc(0);
                text.position = above[r];
                text.final_flag = 1;
                text.text.length = text_start[i + 1] - text_start[i];
                text.text.text = &texts[text_start[i]];
                Check(MFW_Color(MFW_EL_LINECOLR, &colour), "LINECOLR");
                Check(MFW_Poly(MFW_EL_LINE, &line), "LINE");
                Check(MFW_Rect(MFW_EL_RECT, &rects[2 * r]), "RECT");
                Check(MFW_Color(MFW_EL_EDGECOLR, &colour), "EDGECOLR");
                Check(MFW_Color(MFW_EL_TEXTCOLR, &colour), "TEXTCOLR");
                Check(MFW_RestrictedText(&text), "RESTRTEXT");
            }
            break;
        case kPoints: {
            PointListRecord line = {static_cast<int>(n), 0, points.data()};
            if (n > 0) Check(MFW_Poly(MFW_EL_LINE, &line), "LINE");
            break;
        }
        case kCells: {
            CellArrayRecord array = {};
            array.colour_mode = 1;
            array.p = Point(0, kUserSpace);
            array.q = Point(kUserSpace, 0);
            array.r = Point(kUserSpace, kUserSpace);
            array.nx = side;
            array.ny = side;
            array.precision = 8;
            array.representation_mode = 1;
            array.byte_count = static_cast<int>(cells.size());
            array.data = cells.data();
            array.row_alignment = 1;  // rows of whole 16-bit words, as the binary encoding lays them out
            for (long i = 0; i < n && !g_failed; ++i) Check(MFW_CellArray(&array), "CELLARRAY");
            break;
        }
        case kNoWorkload:
            break;
    }
    EndPicture();
    Check(MFW_CloseCgmFile(handle), "close");
    double seconds = clock.Seconds();
    MFW_Terminate();
    if (g_failed) return 1;
    Report("cgm-bench", argv[1], argv[2], n, FileBytes(path), seconds, data_bytes, read_bytes);
    return 0;
}
