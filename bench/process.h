// What the whole-process benchmarks of the reader and the renderer measure
// alike: a file's size, and the peak resident memory of some work done alone
// in a child process (POSIX).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace cgmbench {

inline long long FileSize(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    const long long n = std::ftell(f);
    std::fclose(f);
    return n;
}

// The peak resident kilobytes of a child process that runs `work` and exits.
template <class Work> long PeakKilobytes(Work work) {
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    return usage.ru_maxrss;
}

}  // namespace cgmbench
