// Every stream the suite captures, read back by the reader: the writer and
// the parameter table the reader decodes by must agree on every element.
#pragma once

#include <cstddef>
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
// faults fails the running test, unless the test said it writes malformed
// elements on purpose (WritesMalformed). A whole metafile of up to
// kRoundTripMaxBytes is then, at the end of the test, converted through the
// writer into its own encoding, and into the other one and back, and must
// come back byte for byte (but for the elements of one encoding only).
void ReadBackCaptured(const char *data, size_t size);
inline constexpr size_t kRoundTripMaxBytes = size_t{1} << 20;

// Marks the running test as one that writes malformed streams on purpose
// (fragments of no metafile, elements of the wrong parameter shape, values
// the standard does not have): its captured streams are not read back.
// `reason` says why, where the test is.
void WritesMalformed(const char *reason);

// The round trips of the streams captured so far (run after each test).
void RunPendingRoundTrips();

// Whether streams made now are the round trips' own (not captured).
bool CaptureQuiet();

}  // namespace cgmtest
