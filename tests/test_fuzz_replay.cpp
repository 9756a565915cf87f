// The fuzz driver over its seed inputs and every crash input kept in the
// repository, as an ordinary test: each must run with every invariant held.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "check/driver.h"
#include "support/support.h"

namespace {

std::vector<std::filesystem::path> Inputs(const char *directory) {
    std::vector<std::filesystem::path> paths;
    std::filesystem::path dir = std::filesystem::path(CGMW_SOURCE_DIR) / "fuzz" / directory;
    if (std::filesystem::is_directory(dir))
        for (const auto &entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().filename() != "README") paths.push_back(entry.path());
    return paths;
}

void Replay(const std::vector<std::filesystem::path> &paths) {
    for (const auto &path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(cgmfuzz::RunInput(reinterpret_cast<const uint8_t *>(data.data()), data.size()), "")
            << path.filename();
    }
}

// The driver's streams take part of their writes: glibc only.
TEST(FuzzReplay, SeedInputs) {
    CGMW_NEEDS_WRITE_HOOKS();
    std::vector<std::filesystem::path> seeds = Inputs("corpus");
    ASSERT_FALSE(seeds.empty()) << "no seed inputs under fuzz/corpus";
    Replay(seeds);
}

TEST(FuzzReplay, CrashInputs) {
    CGMW_NEEDS_WRITE_HOOKS();
    Replay(Inputs("crashes"));
}

// Inputs that end early, or say nothing at all, are whole programs too.
TEST(FuzzReplay, EmptyAndShortInputs) {
    CGMW_NEEDS_WRITE_HOOKS();
    const uint8_t bytes[] = {0xC3, 0x01, 0x07, 0x4A, 0x80};
    for (size_t n = 0; n <= sizeof bytes; ++n) EXPECT_EQ(cgmfuzz::RunInput(bytes, n), "") << n;
}

}  // namespace
