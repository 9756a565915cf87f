// One active metafile on a stream that discards its bytes, for the life of a
// benchmark run.
#pragma once

#include <cstdio>

#include "cgmwriter.h"
#include "frame/frame.h"

namespace cgmbench {

struct Sink {
    explicit Sink(int encoding) {
        MFW_Initialize(nullptr, nullptr);
        stream = std::fopen("/dev/null", "wb");
        handle = MFW_CreateRemoteCgmFile(stream, encoding);
        MFW_SetActiveHandle(handle);
        file = mfw::g_state.handle_table[handle];
    }
    ~Sink() {
        MFW_CloseCgmFile(handle);
        std::fclose(stream);
        MFW_Terminate();
    }
    Sink(const Sink &) = delete;
    Sink &operator=(const Sink &) = delete;
    FILE *stream = nullptr;
    int handle = -1;
    mfw::FileRecord *file = nullptr;
};

}  // namespace cgmbench
