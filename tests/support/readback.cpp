#include "support/readback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cgmreader.h"

namespace cgmtest {

std::vector<std::string> ReaderFaults(const std::string &bytes) {
    std::vector<std::string> out;
    MFR_Options options{};
    options.skip_values = 1;
    MFR_Reader *r = MFR_OpenMemory(bytes.data(), bytes.size(), &options);
    if (!r) return {"no reader"};
    while (MFR_Next(r, nullptr) == 1) {
    }
    MFR_Fault f;
    for (int i = 0; MFR_GetFault(r, i, &f); ++i)
        if (f.severity == MFR_ERROR)
            out.push_back(std::string(MFR_FaultName(f.code)) + " at " +
                          (f.line ? std::to_string(f.line) + ":" + std::to_string(f.column) : std::to_string(f.offset)) +
                          ": " + f.message);
    MFR_Close(r);
    return out;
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
// Suites that write malformed elements on purpose (a partition cut inside a
// value, an element of the wrong parameter shape, streams cut short) or whose
// streams are not metafiles.
bool WritesMalformed(const char *suite, const char *name) {
    static const char *const kSuites[] = {"Faults", "WriteSweep", "FaultFixes", "Frame", "Framing", "BadInput",
                                          "Exports", "Threads", "ElementAllocation", "BinaryWriters",
                                          "TextWriters", "Sdr", "PrecisionInterplay", "HeaderExamples", "CppWrapper",
                                          "Checker", "Metafiles", "Gallery", "Version", "FuzzReplay", "BenchProgram",
                                          // Attribute and cell tests that write a colour by its own flag
                                          // against the colour selection mode, widths after setting the
                                          // record's mode directly, precisions of widths ISO/IEC 8632 does
                                          // not have, and cell data of any length: the reader reports each.
                                          "AttributeTest", "CellsTest", "DescriptorTest", "DefaultCellPrecisionTest",
                                          "PrecisionAsLargestTest", "NumberLocaleTest", "PrimitiveTest",
                                          // Buffer and stream tests: bytes of no metafile, and prefixes.
                                          "BoundaryTest", "BufferPositionTest", "BufferTest", "CallerStreamTest",
                                          "DefaultsRetryTest", "FaultTest", "RefusedBeforeTheFirstByteTest",
                                          // Elements written at buffer edges and precisions set on the
                                          // record alone: fragments of no metafile.
                                          "PathTest"};
    // Single tests of the other suites: a record member of the reserved data
    // type 7; a record refused half-way; records staged past their room.
    static const char *const kTests[] = {"StructureTest.EachExportInBothEncodings",
                                         "StructureTest.ClearTextAttributeOverflowingStagingLeavesLaterElementsIntact"};
    const std::string full = std::string(suite) + "." + name;
    for (const char *t : kTests)
        if (full == t) return true;
    for (const char *s : kSuites)
        if (std::strstr(suite, s)) return true;
    return false;
}
}  // namespace

void ReadBackCaptured(const char *data, size_t size) {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info || size == 0 || WritesMalformed(info->test_suite_name(), info->name())) return;
    std::vector<std::string> faults = ReaderFaults(std::string(data, size));
    if (!faults.empty()) ADD_FAILURE() << "the reader finds " << faults.size() << " faults in a captured stream; the first: " << faults[0];
}

}  // namespace cgmtest
