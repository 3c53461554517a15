// telmur-import on several files: one output per file in the folder given by -o, each file in
// a process of its own, N at a time; standard error in the order of the files, a summary, the
// worst status, and the command lines a batch refuses.
#include "HostRun.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace {

using telmur_test::examplePath;
using telmur_test::Ran;
using telmur_test::readFile;
using telmur_test::runShell;
using telmur_test::runTool;
using telmur_test::TempDir;

TEST(HostBatch, OneOutputPerFileAndTheWorstStatus) {
    const TempDir in;
    const TempDir out;
    const std::string good = examplePath("gripper-arm.xml");
    const std::string chain = examplePath("free-chain.xml");
    const std::string broken = in / "broken.xml";
    const std::string notXml = in / "notxml.xml";
    const std::string missing = in / "missing.xml";
    telmur_test::writeFile(broken, telmur_test::document(R"(
  <ConstraintInstance id="ci" instancedRef="#nowhere"/>)"));
    telmur_test::writeFile(notXml, "<Document");
    const std::string list = good + " " + broken + " " + missing + " " + notXml + " " + chain;
    const Ran run = runTool("-j 4 --compact -o " + (out / "json") + " " + list);
    EXPECT_EQ(run.status, 1); // the worst: a file that did not load
    EXPECT_EQ(run.out, "");
    // Each file's lines in the order of the files, whichever finished first.
    EXPECT_EQ(run.err,
              broken + ":4: error: URI '#nowhere' names no element of the document [code 10]\n" +
                  broken + ": 1 error\n" + missing + ": error: Cannot open '" + missing +
                  "': No such file or directory [code 1]\n" + missing + ": 1 error\n" + notXml +
                  ":1: error: XML error at line 1, column 9: Error parsing start element tag "
                  "[code 3]\n" +
                  notXml + ": 1 error\n" + "5 files: 3 imported, 2 did not load; 3 errors\n");

    const TempDir expected;
    const struct {
        const char* name;
        std::string input;
        int status;
    } outputs[] = {
        {"gripper-arm.json", good, 0}, {"broken.json", broken, 0},    {"missing.json", missing, 1},
        {"notxml.json", notXml, 1},    {"free-chain.json", chain, 0},
    };
    std::set<std::string> names;
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.name);
        names.insert(o.name);
        // The same bytes as a run on the file alone.
        const Ran alone = runTool("-q --compact -o " + (expected / o.name) + " " + o.input);
        EXPECT_EQ(alone.status, o.status);
        EXPECT_EQ(readFile(out / ("json/" + std::string(o.name))), readFile(expected / o.name));
    }
    EXPECT_EQ(TempDir::namesIn(out / "json"), names);

    // --strict: the broken file now fails too, and a clean batch exits 0.
    EXPECT_EQ(runTool("-q --strict -o " + (out / "strict") + " " + good + " " + broken).status, 4);
    const Ran clean = runTool("-j 2 --check " + good + " " + chain);
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.err, "2 files: 2 imported\n");
}

TEST(HostBatch, RefusedCommandLines) {
    const std::string a = examplePath("gripper-arm.xml");
    const std::string b = examplePath("free-chain.xml");
    const TempDir out;
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {a + " " + b, "several files need -o DIR, the folder for their outputs (or --check)"},
        {"-o - " + a + " " + b,
         "several files need -o DIR, the folder for their outputs (or --check)"},
        {"-o " + out.path() + " " + a + " " + a,
         "'" + a + "' and '" + a + "' would both write gripper-arm.json"},
        {"-o " + out.path() + " " + a + " -", "- (standard input) cannot be one of several files"},
        {"-o " + out.path() + " --dot g.dot " + a + " " + b, "--dot and --dump take one file"},
        {"-j 0 --check " + a + " " + b, "--jobs: Value 0 not in range 1 to 256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Ran run = runTool(c.arguments);
        EXPECT_EQ(run.status, 2);
        const std::string first = run.err.substr(0, run.err.find('\n'));
        EXPECT_TRUE(first == "telmur-import: " + c.message || first == c.message) << first;
    }
    EXPECT_TRUE(out.names().empty());
    // A file given where the folder should be.
    const Ran notFolder = runTool("-o " + a + " " + a + " " + b);
    EXPECT_EQ(notFolder.status, 5);
    EXPECT_EQ(notFolder.err, "telmur-import: cannot write into '" + a + "': not a folder\n");
}

TEST(HostBatch, OneFileIntoAFolder) {
    const TempDir out;
    ASSERT_EQ(runTool("-o " + out.path() + " " + examplePath("free-chain.xml")).status, 0);
    ASSERT_EQ(runTool("--tree -o " + out.path() + " " + examplePath("free-chain.xml")).status, 0);
    EXPECT_EQ(out.names(), (std::set<std::string>{"free-chain.json", "free-chain.txt"}));
}

TEST(HostBatch, ProgressLineOnlyOnATerminal) {
    if (runShell("command -v script >/dev/null").status != 0)
        GTEST_SKIP() << "script (util-linux) is not installed";
    const std::string files = examplePath("gripper-arm.xml") + " " + examplePath("free-chain.xml");
    // script gives the program a terminal for its standard streams.
    const Ran run = runShell("script -qec '" + std::string(TELMUR_BIN_DIR) +
                             "/telmur-import --check -j 2 " + files + "' /dev/null");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("/2 files done, 0 errors so far, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\r\x1b[K2 files: 2 imported\r\n"), std::string::npos) << run.out;
}

} // namespace
