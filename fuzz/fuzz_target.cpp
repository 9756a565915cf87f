// libFuzzer entry point: every invariant the driver checks is a crash here.
// Each input runs once; the replay test (tests/test_fuzz_replay.cpp) runs
// every kept input twice and compares the transcripts as well.
#include <cstdio>
#include <cstdlib>

#include "check/driver.h"

// A smaller quarantine of released blocks than AddressSanitizer's 256 MB: a
// use after release within an input is still caught, and a worker neither
// touches fresh pages for every block nor grows to half a gigabyte.
extern "C" const char *__asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string failure = cgmfuzz::RunOnce(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "cgmwriter invariant broken: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
