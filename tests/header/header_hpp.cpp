// The C++ wrapper compiles as C++17 with every warning and links from the
// shared library alone.
#include "cgmwriter.hpp"
#include "cgmwriter_webcgm.hpp"  // C++17 too (not used here: it needs cgmreader to link)

#include <cstdio>

int main() {
    std::FILE *f = std::tmpfile();
    if (!f) return 1;
    try {
        cgm::Metafile mf(f, cgm::Encoding::Binary);
        mf.begin_metafile("x");
        mf.line({cgm::point(0, 0), cgm::point(1, 1)});
        mf.end_metafile();
        mf.close();
    } catch (const cgm::Error &) {
        return 2;
    }
    long size = std::ftell(f);
    std::fclose(f);
    return size == 16 ? 0 : 3;
}
