// telmur-import on several files: one output per file in the folder given by -o, each file in
// a process of its own, N at a time; standard error in the order of the files, a summary, the
// worst status, and the command lines a batch refuses.
#include "HostRun.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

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
         "'" + a + "' and '" + a +
             "' would both write gripper-arm.json (--relative-to FOLDER keeps the folders of the "
             "files)"},
        {"--relative-to " + out.path() + " -o " + out.path() + " " + a + " " + b,
         "'" + a + "' is not below --relative-to '" + out.path() + "'"},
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
    const Ran notFolder = runTool("-o " + a + "/out " + a + " " + b);
    EXPECT_EQ(notFolder.status, 5);
    EXPECT_EQ(notFolder.err,
              "telmur-import: cannot make the folder '" + a + "/out': Not a directory\n");
}

// An output never replaces an input, nor the output of another input: within a call the
// names are refused before anything runs, across calls (shards) the second input's output is
// not written; --relative-to keeps files of one name in different folders apart.
TEST(HostBatch, OutputsOfOneNameFromDifferentInputs) {
    const TempDir dir;
    std::filesystem::create_directories(dir / "vault/a");
    std::filesystem::create_directories(dir / "vault/b");
    const std::string a = dir / "vault/a/cell.xml";
    const std::string b = dir / "vault/b/cell.xml";
    telmur_test::writeFile(a, readFile(examplePath("gripper-arm.xml")));
    telmur_test::writeFile(b, readFile(examplePath("free-chain.xml")));
    const std::string out = dir / "out";
    const std::string other = examplePath("robot-arm.xml");

    ASSERT_EQ(runTool("-q -o " + out + "/ " + a + " " + other).status, 0);
    const std::string fromA = readFile(out + "/cell.json");
    const Ran second = runTool("-q -o " + out + " " + b + " " + other);
    EXPECT_EQ(second.status, 5);
    EXPECT_EQ(second.err, "telmur-import: '" + out + "/cell.json' holds the output of '" +
                              std::filesystem::canonical(a).string() + "': the output of '" + b +
                              "' is not written over it (--relative-to DIR keeps inputs of "
                              "different folders apart)\n");
    EXPECT_TRUE(readFile(out + "/cell.json") == fromA);
    // The same with one file into the folder; the same input replaces its own output.
    EXPECT_EQ(runTool("-q -o " + out + "/ " + b).status, 5);
    EXPECT_EQ(runTool("-q --compact -o " + out + "/ " + a).status, 0);
    EXPECT_FALSE(readFile(out + "/cell.json") == fromA);
    EXPECT_EQ(TempDir::namesIn(out), (std::set<std::string>{"cell.json", "robot-arm.json"}));

    // --relative-to: both, in the folders of the vault (made as needed).
    const std::string kept = dir / "kept";
    EXPECT_EQ(runTool("-q --relative-to " + (dir / "vault") + " -o " + kept + " " + a).status, 0);
    EXPECT_EQ(
        runTool("-q --relative-to " + (dir / "vault") + " -o " + kept + "/ " + b + " " + a).status,
        0);
    EXPECT_TRUE(readFile(kept + "/a/cell.json") == fromA);
    EXPECT_EQ(telmur_test::parseJson(readFile(kept + "/b/cell.json"))["File"].GetString(), b);

    // A folder that holds an input named like an output.
    telmur_test::writeFile(out + "/arm.json", readFile(other));
    const Ran input = runTool("-q -o " + out + " " + out + "/arm.json " + a);
    EXPECT_EQ(input.status, 2);
    EXPECT_EQ(input.err.substr(0, input.err.find('\n')),
              "telmur-import: the output '" + out + "/arm.json' of '" + out +
                  "/arm.json' is the input '" + out +
                  "/arm.json': an output never replaces an input");
    EXPECT_TRUE(readFile(out + "/arm.json") == readFile(other));
}

// Shards started together on a new output folder all find it made.
TEST(HostBatch, ShardsStartedTogetherOnANewFolder) {
    const TempDir dir;
    std::string script;
    for (int i = 0; i < 12; ++i) {
        const std::string file = dir / ("f" + std::to_string(i) + ".xml");
        telmur_test::writeFile(file, readFile(examplePath("free-chain.xml")));
        script += std::string(TELMUR_BIN_DIR) + "/telmur-import -q -o " + (dir / "new/out/") + " " +
                  file + " & ";
    }
    const Ran run = runShell(script + "fail=0; for job in $(jobs -p); do wait $job || fail=1; "
                                      "done; echo $fail");
    EXPECT_EQ(run.out, "0\n") << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(TempDir::namesIn(dir / "new/out").size(), 12u);
}

// A child killed by a signal: named, its output not written, status 7; the others go on. Each
// child is given its own file, not the list.
TEST(HostBatch, AChildKilledByASignal) {
    const TempDir dir;
    const std::string stuck = dir / "stuck.xml";
    telmur_test::writeFile(stuck, readFile(examplePath("gripper-arm.xml")));
    std::filesystem::create_directory(dir / "out");
    // The output of stuck.xml is a FIFO: its child waits for a reader until it is killed, by
    // its process id. The other child may end while the loop looks at it: its /proc entry is
    // then gone, which is no failure.
    ASSERT_EQ(::mkfifo((dir / "out/stuck.json").c_str(), 0600), 0);
    const std::string good = examplePath("free-chain.xml");
    const Ran run = runShell(
        std::string(TELMUR_BIN_DIR) + "/telmur-import -j 2 -o " + (dir / "out") + " " + good + " " +
        stuck + " & batch=$!; for i in $(seq 400); do for child in $(pgrep -P $batch); do " +
        "if (tr '\\0' ' ' < /proc/$child/cmdline) 2>/dev/null | grep -q stuck; then " +
        "tr '\\0' '\\n' < " +
        "/proc/$child/cmdline | grep -c '\\.xml$'; kill -KILL $child; break 2; fi; done; " +
        "sleep 0.05; done; wait $batch; echo $?");
    EXPECT_EQ(run.out, "1\n7\n");
    EXPECT_EQ(run.err, "telmur-import: " + stuck +
                           ": its import was killed by signal 9 (Killed); its output was not "
                           "written\n2 files: 1 imported, 1 ended abnormally\n");
    EXPECT_EQ(TempDir::namesIn(dir / "out"),
              (std::set<std::string>{"free-chain.json", "stuck.json"}));
}

// The README's recipes for a vault spread over machines, run as they are written there: the
// list, then GNU parallel and four tasks of an indexed job at the same time into one new
// output folder, on a vault of 300 small documents whose names repeat in 100 folders. Only
// /vault and /shared are replaced, and hosts.txt names the local machine (":") instead of ssh
// logins. Every file has its output, written from it.
TEST(HostBatch, TheReadmeRecipesRunAsWritten) {
    if (runShell("command -v parallel").status != 0)
        GTEST_SKIP() << "GNU parallel is not installed (scripts/setup.sh installs it)";
    const std::string readme = readFile(std::string(TELMUR_SOURCE_DIR) + "/README.md");
    const std::size_t start = readme.find("```sh\n# The list of the files, made once\n");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = readme.find("\n```\n", start);
    std::vector<std::string> blocks; // the list, GNU parallel, the indexed job
    for (std::size_t at = start + 6; at < end;) {
        const std::size_t blank = std::min(readme.find("\n\n", at), end);
        blocks.push_back(readme.substr(at, blank - at) + "\n");
        at = blank + 2;
    }
    ASSERT_EQ(blocks.size(), 3u);

    const TempDir dir;
    const std::string vault = dir / "vault";
    const std::string shared = dir / "shared";
    std::filesystem::create_directories(shared);
    std::vector<std::string> files;
    for (int folder = 0; folder < 100; ++folder)
        for (const char* name : {"cell", "arm", "base"}) {
            const std::string path =
                vault + "/f" + std::to_string(folder) + "/" + std::string(name) + ".xml";
            std::filesystem::create_directories(vault + "/f" + std::to_string(folder));
            // A few lines each, different in every file.
            telmur_test::writeFile(
                path, telmur_test::document("<MechanismRevisionView id=\"v\" name=\"" +
                                            std::string(name) + std::to_string(folder) + "\"/>"));
            files.push_back(path);
        }
    telmur_test::writeFile(dir / "hosts.txt", ":\n");
    auto script = [&](const std::string& block) {
        std::string text = block;
        for (const auto& [from, to] :
             {std::pair{std::string("/vault"), vault}, {"/shared", shared}})
            for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos;
                 at += to.size())
                text.replace(at, from.size(), to);
        const std::string file = dir / ("recipe-" + std::to_string(&block - blocks.data()) + ".sh");
        telmur_test::writeFile(file, text);
        return file;
    };
    const std::string env = "cd " + dir.path() + " && export HOME=" + dir.path() +
                            " PATH=" + TELMUR_BIN_DIR + ":$PATH SHARDS=4; ulimit -t 120; ";
    ASSERT_EQ(runShell(env + "bash " + script(blocks[0])).status, 0);
    // Each recipe says "failed" when it exits with another status than 0.
    std::string both = env + "{ bash " + script(blocks[1]) + " || echo failed; } & ";
    for (int task = 0; task < 4; ++task)
        both += "{ JOB_COMPLETION_INDEX=" + std::to_string(task) + " bash " + script(blocks[2]) +
                " || echo failed; } & ";
    const Ran run = runShell(both + "wait");
    EXPECT_EQ(run.out, "");
    // Only the summaries of the indexed job's tasks (GNU parallel's run is quiet).
    std::string summaries;
    for (int task = 0; task < 4; ++task)
        summaries += "75 files: 75 imported\n";
    EXPECT_EQ(run.err, summaries);
    for (const std::string& file : files) {
        const std::string output =
            shared + "/out" + file.substr(vault.size(), file.size() - vault.size() - 4) + ".json";
        const rapidjson::Document json = telmur_test::parseJson(readFile(output));
        ASSERT_TRUE(json.IsObject()) << output;
        EXPECT_EQ(std::string(json["File"].GetString()), file);
    }
    EXPECT_EQ(TempDir::namesIn(shared + "/out").size(), 100u);
}

} // namespace
