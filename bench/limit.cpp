// limit BYTES FILE [PIECE]
//
// The least any metafile writer can do for a file of BYTES bytes: copy them
// into a 32767-byte buffer and fwrite it each time it fills, as the library
// buffers its output. With PIECE, the bytes are copied PIECE at a time (one
// memcpy of an element's size, say), else as much as fits at once. Prints
// the same result line as cgm-bench.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "workloads.h"

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: limit BYTES FILE [PIECE]\n");
        return 2;
    }
    long total = std::atol(argv[1]);
    const char *path = argv[2];
    long piece = argc == 4 ? std::atol(argv[3]) : 0;
    if (total < 0 || piece < 0) {
        std::fprintf(stderr, "usage: limit BYTES FILE [PIECE]\n");
        return 2;
    }
    // Bytes to copy from, made before the clock starts; larger than the
    // buffer so that the copies do not all hit the same cache lines.
    std::vector<unsigned char> source(1 << 20);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
    static unsigned char buffer[32767];

    cgmbench::Clock clock;
    FILE *out = std::fopen(path, "wb");
    if (!out) {
        std::fprintf(stderr, "limit: cannot open %s\n", path);
        return 1;
    }
    size_t from = 0;
    size_t used = 0;
    for (long left = total; left > 0;) {
        size_t take = sizeof buffer - used;
        if (piece && static_cast<long>(take) > piece) take = static_cast<size_t>(piece);
        if (static_cast<long>(take) > left) take = static_cast<size_t>(left);
        if (take > source.size() - from) take = source.size() - from;
        std::memcpy(buffer + used, source.data() + from, take);
        used += take;
        left -= static_cast<long>(take);
        from = (from + take) % source.size();
        if (used == sizeof buffer) {
            if (std::fwrite(buffer, 1, used, out) != used) return 1;
            used = 0;
        }
    }
    if (used && std::fwrite(buffer, 1, used, out) != used) return 1;
    if (std::fclose(out) != 0) return 1;
    double seconds = clock.Seconds();
    cgmbench::Report("limit", "-", "-", 0, cgmbench::FileBytes(path), seconds, static_cast<double>(source.size()));
    return 0;
}
