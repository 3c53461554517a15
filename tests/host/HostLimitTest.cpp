// telmur-import's output limit: --max-output with its suffixes, the default, and a chain whose
// JSON would grow with the square of its length refused quickly and in little memory.
#include "HostRun.h"
#include "support/Chains.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace {

using telmur_test::examplePath;
using telmur_test::Ran;
using telmur_test::runShell;
using telmur_test::runTool;
using telmur_test::TempDir;
using telmur_test::TempFile;

#if defined(__SANITIZE_ADDRESS__)
#define TELMUR_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TELMUR_TEST_ASAN 1
#endif
#endif

// Bounds for a run on a large document: CPU seconds, address space (1 GiB; not under
// AddressSanitizer, which reserves far more at start) and the size of a written file (at most
// 16 MiB, whichever unit the shell counts in), so that a return of unbounded output fails
// instead of filling the machine.
#ifdef TELMUR_TEST_ASAN
const std::string kBounds = "ulimit -t 60; ulimit -f 16384; ";
#else
const std::string kBounds = "ulimit -t 30; ulimit -v 1048576; ulimit -f 16384; ";
#endif

TEST(HostLimit, MaxOutputSizes) {
    const std::string arm = examplePath("robot-arm.xml");
    const std::size_t size = runTool("-q --compact " + arm).out.size();
    ASSERT_GT(size, 2048u);
    ASSERT_LT(size, 1u << 20);
    const struct {
        std::string limit;
        int status;
    } cases[] = {
        {std::to_string(size), 0},
        {std::to_string(size - 1), 5},
        {"1K", 5},
        {"1k", 5},
        {"1M", 0},
        {"1G", 0},
        {"0", 0},
        {"x", 2},
        {"1KB", 2},
        {"-1", 2},
        {"", 2},
        {"99999999999999999999", 2},
        {"17179869184G", 2}, // past 64 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        const Ran run = runTool("-q --compact --max-output '" + c.limit + "' " + arm);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out.size(), c.status == 0 ? size : 0u);
    }
    const Ran over = runTool("--compact --max-output 1K " + arm);
    EXPECT_EQ(over.err, "telmur-import: " + arm +
                            ": the output would pass its limit of 1 KiB; nothing was written "
                            "(--max-output SIZE sets the limit, 0 lifts it)\n");
    // The tree and the graph count too, and nothing of either is written.
    const TempDir dir;
    EXPECT_EQ(runTool("-q --tree -o " + (dir / "t") + " --max-output 1K " + arm).status, 5);
    EXPECT_EQ(runTool("-q -o " + (dir / "j") + " --dot " + (dir / "g") + " --max-output " +
                      std::to_string(size * 3) + " " + arm)
                  .status,
              0);
    EXPECT_EQ(runTool("-q --compact -o " + (dir / "j2") + " --dot " + (dir / "g2") +
                      " --max-output " + std::to_string(size + 1) + " " + arm)
                  .status,
              5);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"g", "j"}));
}

TEST(HostLimit, ALongChainIsWrittenInFull) {
    const TempFile chain(
        telmur_test::document(telmur_test::revoluteChain(300, {.jtAtTheTip = true})));
    const Ran run = runShell(kBounds + TELMUR_BIN_DIR + "/telmur-import -q " + chain.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const rapidjson::Document json = telmur_test::parseJson(run.out);
    EXPECT_EQ(json["Kinematics"].Size(), 1u);
}

TEST(HostLimit, OutputThatGrowsWithTheSquareIsRefusedEarly) {
    // Every link lists the JT part of each link below it: about 2 000 000 paths.
    const TempFile chain(
        telmur_test::document(telmur_test::revoluteChain(2000, {.jtOnEveryLink = true})));
    const TempDir dir;
    for (const char* form : {"", "--compact"}) {
        SCOPED_TRACE(form);
        const Ran run = runShell(kBounds + TELMUR_BIN_DIR + "/telmur-import " + form +
                                 " --max-output 2M -o " + (dir / "out.json") + " " + chain.path());
        EXPECT_EQ(run.status, 5);
        EXPECT_EQ(run.err, "telmur-import: " + chain.path() +
                               ": the output would pass its limit of 2 MiB; nothing was written "
                               "(--max-output SIZE sets the limit, 0 lifts it)\n");
        EXPECT_TRUE(dir.names().empty());
    }
}

TEST(HostLimit, StandardOutputInAFileIsCutBackWhenTheOutputFails) {
    // Standard output that is a regular file is written as the JSON is built (nearly 2 MiB
    // before the limit is reached), then cut back.
    const TempFile chain(
        telmur_test::document(telmur_test::revoluteChain(2000, {.jtOnEveryLink = true})));
    const TempDir dir;
    const std::string out = dir / "out.json";
    telmur_test::writeFile(out, "old\n");
    const std::string run =
        kBounds + TELMUR_BIN_DIR + "/telmur-import -q --max-output 2M " + chain.path();
    EXPECT_EQ(runShell(run + " >> " + out).status, 5);
    EXPECT_EQ(telmur_test::readFile(out), "old\n");
    EXPECT_EQ(runShell(run + " > " + out).status, 5);
    EXPECT_EQ(telmur_test::readFile(out), "");
    // Written whole, it is what a pipe receives.
    const std::string arm = examplePath("robot-arm.xml");
    EXPECT_EQ(
        runShell(TELMUR_BIN_DIR + std::string("/telmur-import -q ") + arm + " >> " + out).status,
        0);
    EXPECT_EQ(telmur_test::readFile(out), runTool("-q " + arm).out);
}

} // namespace
