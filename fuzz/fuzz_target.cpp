// libFuzzer entry point: every invariant the driver checks is a crash here.
#include <cstdio>
#include <cstdlib>

#include "driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string failure = cgmfuzz::RunInput(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "cgmwriter invariant broken: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
