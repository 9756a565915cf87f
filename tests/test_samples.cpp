// The example program writes a whole metafile in each encoding; both pass
// the independent checker and hold the same elements.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/checker.h"
#include "support/support.h"

namespace {

// A file that cannot be opened comes back as an empty string, not as an error.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Samples, ExampleProgramWritesWellFormedMetafiles) {
    // The process id keeps runs that share one temporary directory apart.
    std::string dir = ::testing::TempDir() + "cgmw_samples_" + std::to_string(getpid());
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    std::string command = std::string("'") + CGMW_SAMPLES_PROGRAM + "' '" + dir + "' > /dev/null";
    int status = std::system(command.c_str());
    // WEXITSTATUS means something only after a normal exit, hence WIFEXITED comes first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

    cgmtest::CheckResult binary = cgmtest::CheckMetafile(ReadFile(dir + "/sample-binary.cgm"), MFW_ENCODING_BINARY);
    ASSERT_TRUE(binary.ok) << binary.error;
    cgmtest::CheckResult text = cgmtest::CheckMetafile(ReadFile(dir + "/sample-cleartext.cgm"), MFW_ENCODING_CLEARTEXT);
    ASSERT_TRUE(text.ok) << text.error;
    EXPECT_EQ(binary.elements.size(), text.elements.size());
    // Two nearly empty files would also agree on their counts, so a minimum is required as well.
    EXPECT_GT(binary.elements.size(), 20u);
    // A failed ASSERT returns before this line and leaves the directory in place.
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
