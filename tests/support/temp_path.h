// A file or folder name in the system temporary folder, unique to this
// process, removed (with everything under it) when the object goes out of
// scope, so that a failing assertion leaves nothing behind either.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace cgmtest {

class ScopedTempPath {
public:
    explicit ScopedTempPath(const std::string &name)
        : path_(::testing::TempDir() + "cgmw_" + name + "_" + std::to_string(getpid())) {
        Remove();
    }
    ~ScopedTempPath() { Remove(); }
    ScopedTempPath(const ScopedTempPath &) = delete;
    ScopedTempPath &operator=(const ScopedTempPath &) = delete;
    const std::string &str() const { return path_; }
    const char *c_str() const { return path_.c_str(); }

private:
    void Remove() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string path_;
};

}  // namespace cgmtest
