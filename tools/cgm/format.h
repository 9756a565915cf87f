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
// A JSON string.
std::string Json(const std::string &text);

}  // namespace cgmtool
