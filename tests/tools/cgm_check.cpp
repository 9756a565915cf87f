// cgm_check: runs the independent metafile checker over files, for scripts
// and the Python tests. Usage: cgm_check FILE...; a file whose first byte is
// a letter is taken as clear text (a binary one begins with a command header
// whose first byte is below 0x10), any other as binary.
// Prints one line per file; exits 1 when any file is not a whole metafile.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "check/checker.h"

int main(int argc, char **argv) {
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::printf("%s: cannot be read\n", argv[i]);
            ++failures;
            continue;
        }
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bool text = !bytes.empty() && std::isalpha(static_cast<unsigned char>(bytes[0]));
        cgmtest::CheckResult r = cgmtest::CheckMetafile(bytes, text ? 3 : 2);
        if (r.ok) {
            std::printf("%s: whole %s metafile, %zu elements\n", argv[i], text ? "clear-text" : "binary",
                        r.elements.size());
        } else {
            std::printf("%s: %s\n", argv[i], r.error.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
