// telmur-import's default output limit: 20 times the input's size, but never below 256 MiB,
// and the message that names it when an import would pass it. The outputs go to a pipe that
// counts them, so nothing reaches the disk.
#include "HostRun.h"
#include "support/Chains.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using telmur_test::Ran;
using telmur_test::runShell;
using telmur_test::TempFile;

#if defined(__SANITIZE_ADDRESS__)
const std::string kBounds = "ulimit -t 120; ulimit -f 1024; ";
#else
const std::string kBounds = "ulimit -t 60; ulimit -v 2097152; ulimit -f 1024; ";
#endif

// A chain whose every link lists the JT part of each link below it: indented JSON of about
// 107 MB for 1 000 links (from 0.45 MB of input), 420 MB for 2 000 (from 0.9 MB).
std::string chainOf(int links) {
    return telmur_test::document(telmur_test::revoluteChain(links, {.jtOnEveryLink = true}));
}

TEST(HostDefaultLimit, AtLeast256MiBWhateverTheInput) {
    const std::string tool = kBounds + TELMUR_BIN_DIR + "/telmur-import ";
    const TempFile small(chainOf(1000));
    // Far more than 20 times the input, within 256 MiB: written whole.
    EXPECT_EQ(runShell(tool + "-q -o /dev/null " + small.path()).status, 0);
    // Counted through a pipe on a shorter chain: a pipe's JSON past a few megabytes goes
    // through a temporary file, which the bound on file sizes here would stop.
    const TempFile shorter(chainOf(150));
    const auto written = std::stoull(runShell(tool + "-q " + shorter.path() + " | wc -c").out);
    EXPECT_GT(written, 20 * std::filesystem::file_size(shorter.path()));
    EXPECT_LT(written, 256ull << 20);

    // Past 256 MiB: refused, with nothing written and the limit named.
    const TempFile large(chainOf(2000));
    ASSERT_LT(20 * std::filesystem::file_size(large.path()), 256ull << 20);
    EXPECT_EQ(runShell(tool + "-q " + large.path() + " | wc -c").out, "0\n");
    const Ran over = runShell(tool + "-o /dev/null " + large.path());
    EXPECT_EQ(over.status, 5);
    EXPECT_EQ(over.err, "telmur-import: " + large.path() +
                            ": the output would pass its limit of 256 MiB (20 times the input's "
                            "size, at least 256 MiB); nothing was written (--max-output SIZE "
                            "sets the limit, 0 lifts it)\n");
    // The same output with the limit lifted is written.
    EXPECT_EQ(runShell(tool + "-q --max-output 0 -o /dev/null " + large.path()).status, 0);
}

} // namespace
