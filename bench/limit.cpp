// limit BYTES FILE [PIECE [READ SOURCE]]
//
// The least any metafile writer can do for a file of BYTES bytes: copy them
// into a 32767-byte buffer and fwrite it each time it fills, as the library
// buffers its output. With PIECE, the bytes are copied PIECE at a time (one
// memcpy of an element's size, say), else (or with PIECE 0) as much as fits
// at once. Prints the same result line as cgm-bench.
//
// With READ and SOURCE it is the floor: the least a writer that reads its
// caller's data can do. Besides the copying it reads READ bytes, summing
// 8-byte words, from an array of SOURCE bytes (the caller's data, made and
// touched before the clock starts), wrapping around it. The reading is
// spread over the copying in proportion, so that the two interleave as they
// do in a writer; the sum goes into the file, so no compiler can drop it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "workloads.h"

namespace {

volatile uint64_t g_kept;

int Usage() {
    std::fprintf(stderr, "usage: limit BYTES FILE [PIECE [READ SOURCE]]\n");
    return 2;
}

// The sum of `count` words of `source` from word `at` on, wrapping around.
// Four sums, so that the adds do not wait on each other and the reading runs
// as fast as the memory gives the words.
uint64_t SumWords(const std::vector<uint64_t> &source, size_t &at, size_t count) {
    uint64_t a = 0, b = 0, c = 0, d = 0;
    while (count > 0) {
        size_t run = source.size() - at;
        if (run > count) run = count;
        const uint64_t *w = source.data() + at;
        size_t k = 0;
        for (; k + 4 <= run; k += 4) {
            a += w[k];
            b += w[k + 1];
            c += w[k + 2];
            d += w[k + 3];
        }
        for (; k < run; ++k) a += w[k];
        count -= run;
        at += run;
        if (at == source.size()) at = 0;
    }
    return a + b + c + d;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4 && argc != 6) return Usage();
    long total = std::atol(argv[1]);
    const char *path = argv[2];
    long piece = argc >= 4 ? std::atol(argv[3]) : 0;
    long read = argc == 6 ? std::atol(argv[4]) : 0;
    long source_bytes = argc == 6 ? std::atol(argv[5]) : 0;
    if (total < 0 || piece < 0 || read < 0 || source_bytes < 0) return Usage();
    // Bytes to copy from, made before the clock starts; larger than the
    // buffer so that the copies do not all hit the same cache lines. The
    // floor's is smaller, so that it stays in cache while the reading streams
    // through: a writer makes its bytes from the values it has just read, not
    // from memory of its own.
    std::vector<unsigned char> source(read ? 1 << 16 : 1 << 20);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
    static unsigned char buffer[32767];
    // The caller's data the floor reads, in whole words (at least one), every
    // page touched.
    std::vector<uint64_t> data(read ? std::max<size_t>(1, static_cast<size_t>(source_bytes + 7) / 8) : 0);
    for (size_t i = 0; i < data.size(); ++i) data[i] = i * 0x9e3779b97f4a7c15u;
    const size_t read_words = static_cast<size_t>(read + 7) / 8;

    cgmbench::Clock clock;
    FILE *out = std::fopen(path, "wb");
    if (!out) {
        std::fprintf(stderr, "limit: cannot open %s\n", path);
        return 1;
    }
    size_t from = 0;
    size_t used = 0;
    size_t read_at = 0;     // the next word of the data
    size_t words_read = 0;  // so far, kept in proportion to the bytes copied
    uint64_t sum = 0;
    for (long left = total; left > 0;) {
        size_t take = sizeof buffer - used;
        if (piece && static_cast<long>(take) > piece) take = static_cast<size_t>(piece);
        if (static_cast<long>(take) > left) take = static_cast<size_t>(left);
        if (take > source.size() - from) take = source.size() - from;
        std::memcpy(buffer + used, source.data() + from, take);
        used += take;
        left -= static_cast<long>(take);
        from = (from + take) % source.size();
        if (read_words) {
            size_t due = static_cast<size_t>(static_cast<double>(total - left) / static_cast<double>(total) *
                                             static_cast<double>(read_words));
            if (left == 0) due = read_words;
            if (due > words_read) {
                sum += SumWords(data, read_at, due - words_read);
                words_read = due;
            }
        }
        if (used == sizeof buffer) {
            buffer[0] ^= static_cast<unsigned char>(sum);
            if (std::fwrite(buffer, 1, used, out) != used) return 1;
            used = 0;
        }
    }
    if (used) {
        buffer[0] ^= static_cast<unsigned char>(sum);
        if (std::fwrite(buffer, 1, used, out) != used) return 1;
    }
    // Nothing to copy: the reading alone, kept by a store no compiler drops.
    if (words_read < read_words) g_kept = sum + SumWords(data, read_at, read_words - words_read);
    if (std::fclose(out) != 0) return 1;
    double seconds = clock.Seconds();
    if (argc == 6)
        cgmbench::Report("floor", "-", "-", 0, cgmbench::FileBytes(path), seconds,
                         static_cast<double>(data.size() * 8), static_cast<double>(read_words * 8));
    else
        cgmbench::Report("limit", "-", "-", 0, cgmbench::FileBytes(path), seconds, static_cast<double>(source.size()));
    return 0;
}
