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
    // The whole chain, from its free end c299 down to c0, each link with the one below it.
    ASSERT_EQ(json["Kinematics"].Size(), 1u);
    const rapidjson::Value* link = &json["Kinematics"][0];
    for (int depth = 0; depth < 300; ++depth) {
        SCOPED_TRACE(depth);
        ASSERT_TRUE(link->HasMember("Occurrence"));
        EXPECT_EQ(telmur_test::str((*link)["Occurrence"]), "c" + std::to_string(299 - depth));
        if (depth == 299) {
            EXPECT_FALSE(link->HasMember("Children"));
            break;
        }
        ASSERT_TRUE(link->HasMember("Children"));
        ASSERT_EQ((*link)["Children"].Size(), 1u);
        link = &(*link)["Children"][0];
    }
    // The document with every occurrence and joint, and the tip's JT file.
    const rapidjson::Value& view = json["Document"]["AttribOwners"]["view"];
    EXPECT_EQ(view["Occurrences"].MemberCount(), 300u);
    EXPECT_EQ(view["GDEInstances"].Size(), 299u);
    EXPECT_EQ(json["JtReferencePaths"].Size(), 1u);
    // Written to a file through its temporary file, it is the same text.
    const TempDir dir;
    ASSERT_EQ(runShell(kBounds + TELMUR_BIN_DIR + "/telmur-import -q -o " + (dir / "out.json") +
                       " " + chain.path())
                  .status,
              0);
    EXPECT_EQ(telmur_test::readFile(dir / "out.json"), run.out);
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

// The exports stream through the same budget as the JSON and stop at the first byte over it:
// the small JSON and the URDF (2.8 MB) of this chain fit the limit, its SDF (3.7 MB) does not,
// and nothing is written.
TEST(HostLimit, ExportsStreamThroughTheSameLimit) {
    const TempFile chain(telmur_test::document(telmur_test::revoluteChain(20000)));
    const TempDir dir;
    const std::string run = kBounds + TELMUR_BIN_DIR +
                            "/telmur-import -q --compact --no-document --no-mechanism -o " +
                            (dir / "j.json") + " --urdf " + (dir / "u") + " --sdf " +
                            (dir / "m.sdf") + " " + chain.path();
    const Ran over = runShell(run + " --max-output 5M");
    EXPECT_EQ(over.status, 5);
    EXPECT_EQ(over.err, "telmur-import: " + chain.path() +
                            ": the output would pass its limit of 5 MiB; nothing was written "
                            "(--max-output SIZE sets the limit, 0 lifts it)\n");
    EXPECT_TRUE(dir.names().empty());
    EXPECT_EQ(runShell(run + " --max-output 7M").status, 0);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"j.json", "m.sdf", "u"}));
}

// Running out of memory anywhere ends cleanly: at every limit of the address space from the
// smallest a run starts with up to one that suffices, the status is 0, 1 (the load itself
// failed), or 6 with its message; no abort, no partial file.
TEST(HostLimit, RunningOutOfMemoryEndsWithItsOwnStatus) {
#ifdef TELMUR_TEST_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limits tried";
#else
    const TempFile chain(
        telmur_test::document(telmur_test::revoluteChain(1000, {.jtOnEveryLink = true})));
    const TempDir dir;
    const std::string tool = std::string(TELMUR_BIN_DIR) + "/telmur-import";
    // Below some limit the process cannot even load its libraries (and aborts).
    int kib = 16 << 10;
    while (kib < (1 << 20) && runShell("(ulimit -v " + std::to_string(kib) + "; " + tool +
                                       " --version >/dev/null 2>&1; echo $?) 2>/dev/null")
                                      .out != "0\n")
        kib += 4 << 10;
    int outOfMemory = 0;
    for (int tries = 0; tries < 30; ++tries, kib += kib / 4) {
        SCOPED_TRACE(kib);
        // The JSON of this chain grows with the square of its length: to /dev/null it is built
        // whole first.
        const Ran run =
            runShell("ulimit -v " + std::to_string(kib) + "; " + tool +
                     " --max-output 0 -o /dev/null --dot " + (dir / "g.dot") + " " + chain.path());
        EXPECT_TRUE(dir.names().empty() || run.status == 0);
        if (run.status == 0)
            break;
        if (run.status == 6) {
            EXPECT_EQ(run.err,
                      "telmur-import: " + chain.path() + ": out of memory; nothing was written\n");
            ++outOfMemory;
        } else {
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.err.find("allocate memory"), std::string::npos) << run.err;
        }
    }
    EXPECT_GT(outOfMemory, 0);
#endif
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
