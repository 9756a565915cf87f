// Values in clear-text notation, for `cgm dump` and `cgm info`.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cgmreader.h"

namespace cgmtool {

// A real as the shortest text that reads back to the same double.
std::string RealText(double value);
// A string between double quotes, each double quote doubled.
std::string Quoted(const char *text, unsigned long length);
// The values of an element, each token after a blank, as ISO/IEC 8632-4
// writes them (records as nested quoted strings, cells as their integers).
std::string ValuesText(const std::vector<MFR_Value> &values);
// The members of a record (the values after its MFR_VALUE_SDR), each as its
// data type's name in ISO/IEC 8632-1 and its elements: `SF "Manual"`,
// `E 1; VDC 150 430 550 580`; nested records in brackets.
std::string MembersText(const std::vector<MFR_Value> &record);
// The same as JSON: [{"type":"SF","values":["Manual"]}, ...].
std::string MembersJson(const std::vector<MFR_Value> &record);
// The value of `bits` bits (up to 32) at bit `bit` of a packed cell row,
// most significant bit first.
inline unsigned long long CellField(const unsigned char *row, unsigned long long bit, int bits) {
    unsigned long long value = 0;
    for (unsigned long long at = bit; at < bit + static_cast<unsigned long long>(bits); ++at)
        value = value << 1 | ((row[at / 8] >> (7 - at % 8)) & 1);
    return value;
}
// A JSON string.
std::string Json(const std::string &text);

}  // namespace cgmtool
