// The one list of the library's element exports, for the tests and the fuzz
// driver: a new export is covered by the bad-input table, the fault sweep and
// the fuzzer by adding its entry here. No test framework, so that the fuzz
// target can use it too.
#pragma once

#include <cstddef>

#include "cgmwriter.h"

namespace cgmtest {

// Valid caller records, for the registry's calls and for tests that spoil
// one field of them.
struct ValidRecords {
    VdcPoint points[5];
    PolySetVertex vertices[3];
    CgmString strings[2];
    int types[2];
    int elements[2];
    int asf_types[2];
    int asf_values[2];
    RgbValue colours[2];
    unsigned char data[8];
    int ints[2];
    SdrMember member;

    ValidRecords();
    CellArrayRecord Cells() const;
    BeginTileArrayRecord Tiles() const;
};

struct ExportEntry {
    const char *name;
    // The element indices the export is meant for; the first is the one the
    // tests use. Exports that write one element of their own list it alone.
    const int *elements;
    int element_count;
    // A call with valid records, accepted in both encodings right after BEGMF.
    int (*valid)(int element);
    // A call refused for its arguments (a null record, a value out of range,
    // an index that names no element), or null when every argument the
    // export takes is acceptable.
    int (*hostile)(int element);
    int hostile_code;
    // 0 when the hostile call is refused in both encodings, else the one
    // encoding that refuses it.
    int hostile_encoding;
};

const ExportEntry *Exports();
size_t ExportCount();

}  // namespace cgmtest
