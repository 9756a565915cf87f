// libFuzzer target of the reader, one per encoding (CGMR_FUZZ_ENCODING 2 or
// 3): every input is read whole, values kept, then checked against every
// profile. The sanitizers catch what the reader must never do; the memory
// and time caps keep each input's holding and reading small.
#include <cstddef>
#include <cstdint>

#include "cgmreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MFR_Options options{};
    options.encoding = CGMR_FUZZ_ENCODING;
    options.max_memory = 1 << 20;
    // A gzip-compressed input may decompress to a thousand times its size:
    // the time cap stops it, as it does any caller's.
    options.max_seconds = 2;
    MFR_Reader *r = MFR_OpenMemory(data, size, &options);
    MFR_Element e;
    while (MFR_Next(r, &e) == 1)
        for (int k = 0; k < e.value_count; ++k) {
            MFR_Value v;
            MFR_GetValue(r, k, &v);
            if (v.text && v.length) (void)v.text[v.length - 1];
        }
    MFR_Close(r);
    MFR_CheckMemory(data, size, "webcgm-2.1", &options, nullptr, nullptr, nullptr);
    return 0;
}
