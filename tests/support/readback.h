// Every stream the suite captures, read back by the reader: the writer and
// the parameter table the reader decodes by must agree on every element.
#pragma once

#include <string>
#include <vector>

namespace cgmtest {

// The reader's faults over `bytes`, one line each ("length at 12: ..."),
// empty when it reads them cleanly.
std::vector<std::string> ReaderFaults(const std::string &bytes);

// The decoded elements of `bytes`, one line each: keyword and values in a
// notation common to both encodings (reals to 4 decimals).
std::vector<std::string> DecodedElements(const std::string &bytes);

// Whether a DecodedElements line is of an element the two encodings state
// differently (precisions as widths or ranges, the binary-only parameters of
// CELLARRAY and GDP, the binary form of the element list and replacement).
bool EncodingSpecific(const std::string &decoded);

// Called for each captured stream when it goes away: a stream with reader
// faults fails the running test, unless the test writes malformed elements
// on purpose (its suite name is in the list in readback.cpp).
void ReadBackCaptured(const char *data, size_t size);

}  // namespace cgmtest
