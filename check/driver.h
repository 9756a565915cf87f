// The fuzz driver: turns an input into a sequence of library calls over every
// export, both encodings and several handles, and checks the library's
// promises after each call. Shared by the libFuzzer target and the replay
// test, so it uses no test framework.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cgmfuzz {

// Runs the calls that `data` encodes twice, from a fresh library each time,
// and checks every invariant, including that both runs wrote the same bytes.
// Returns an empty string when everything held, else what broke first.
std::string RunInput(const uint8_t *data, size_t size);

// One run with every invariant checked after every call, the framing of
// every output included, but without the second run and the transcript it
// is compared by: what the fuzz target runs, many thousand times a second.
std::string RunOnce(const uint8_t *data, size_t size);

}  // namespace cgmfuzz
