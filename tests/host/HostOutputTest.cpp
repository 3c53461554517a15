// telmur-import's output files: written whole or not at all, failures with status 5 and a
// message naming the file, a broken pipe ending quietly, and no temporary file left behind,
// also when the program is stopped by a signal.
#include "HostRun.h"
#include "support/Chains.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace {

using telmur_test::examplePath;
using telmur_test::Ran;
using telmur_test::readFile;
using telmur_test::runShell;
using telmur_test::runTool;
using telmur_test::TempDir;

const std::string kArm = examplePath("gripper-arm.xml");

TEST(HostOutput, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    const TempDir dir;
    const std::string old = dir / "old.json";
    telmur_test::writeFile(old, "old\n");
    const struct {
        const char* name;
        std::string arguments;
        std::string message;
    } cases[] = {
        {"missing folder", "-o " + (dir / "missing/out.json"),
         "cannot write '" + (dir / "missing/out.json") + "': No such file or directory"},
        {"full disk", "-o /dev/full", "cannot write '/dev/full': No space left on device"},
        {"tree to a full disk", "--tree -o /dev/full",
         "cannot write '/dev/full': No space left on device"},
        // The graph cannot be written, so the JSON is not put in place either.
        {"graph to a full disk", "--dot /dev/full -o " + old,
         "cannot write '/dev/full': No space left on device"},
        {"graph into a missing folder", "-o " + old + " --dot " + (dir / "missing/g.dot"),
         "cannot write '" + (dir / "missing/g.dot") + "': No such file or directory"},
        {"closed standard output", "--dot " + old + " >&-",
         "cannot write standard output: Bad file descriptor"},
        {"a folder as the graph", "--dot " + dir.path(),
         "cannot write '" + dir.path() + "': Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ran run = runTool(kArm + " " + c.arguments);
        EXPECT_EQ(run.status, 5);
        EXPECT_EQ(run.err, "telmur-import: " + c.message + "\n");
        EXPECT_EQ(readFile(old), "old\n");
        EXPECT_EQ(dir.names(), std::set<std::string>{"old.json"});
    }
}

// A failure anywhere leaves every output of the run as it was: the ones written before it too,
// and no temporary file or new folder.
TEST(HostOutput, AllOrNothing) {
    const TempDir dir;
    const std::set<std::string> before = {"j.json", "g.dot", "m.sdf", "u"};
    const std::string outputs = " -o " + (dir / "j.json") + " --dot " + (dir / "g.dot") +
                                " --sdf " + (dir / "m.sdf") + " --urdf " + (dir / "u");
    const struct {
        const char* name;
        std::string command;
        std::string message;
    } cases[] = {
        {"the last export into a missing folder", " --mjcf " + (dir / "missing/m.xml"),
         "cannot write '" + (dir / "missing/m.xml") + "': No such file or directory"},
        {"the URDF folder below a file", " --mjcf " + (dir / "j.json/m.xml"),
         "cannot write '" + (dir / "j.json/m.xml") + "': Not a directory"},
        // The JSON takes 41 KB, the graph and the exports 6 KB.
        {"an export past the limit", " --max-output 45K",
         kArm + ": the output would pass its limit of 45 KiB; nothing was written (--max-output "
                "SIZE sets the limit, 0 lifts it)"},
        {"a full disk for the last export", " --svg /dev/full",
         "cannot write '/dev/full': No space left on device"},
        // The file size limit of the process: SIGXFSZ would end it half way.
        {"past ulimit -f", " ; ulimit -f 8",
         "cannot write '" + (dir / "j.json") + "': File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        telmur_test::writeFile(dir / "j.json", "old\n");
        telmur_test::writeFile(dir / "g.dot", "old\n");
        telmur_test::writeFile(dir / "m.sdf", "old\n");
        std::filesystem::create_directory(dir / "u");
        telmur_test::writeFile(dir / "u/Pedestal.urdf", "old\n");
        // A limit on the file size goes before the command; anything else after it.
        const bool limit = c.command.rfind(" ; ", 0) == 0;
        const Ran run =
            runShell((limit ? c.command.substr(3) + "; " : std::string()) + TELMUR_BIN_DIR +
                     "/telmur-import -q " + kArm + outputs + (limit ? std::string() : c.command));
        EXPECT_EQ(run.status, 5);
        EXPECT_EQ(run.err, "telmur-import: " + c.message + "\n");
        for (const char* name : {"j.json", "g.dot", "m.sdf", "u/Pedestal.urdf"})
            EXPECT_EQ(readFile(dir / name), "old\n") << name;
        EXPECT_EQ(dir.names(), before);
        EXPECT_EQ(TempDir::namesIn(dir / "u"), std::set<std::string>{"Pedestal.urdf"});
    }
    // The same outputs, all written.
    const Ran run = runTool("-q " + kArm + outputs);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"j.json", "g.dot", "m.sdf", "u/Pedestal.urdf"})
        EXPECT_NE(readFile(dir / name), "old\n") << name;
    EXPECT_EQ(dir.names(), before);
}

// A document that does not load, or holds no mechanism, writes no export: the old files stay.
TEST(HostOutput, NoExportWithoutAMechanism) {
    const TempDir dir;
    telmur_test::writeFile(dir / "cut.xml", readFile(kArm).substr(0, 2000));
    telmur_test::writeFile(dir / "m.sdf", "old\n");
    for (const std::string& input : {dir / "cut.xml", examplePath("product-structure.xml")}) {
        SCOPED_TRACE(input);
        const Ran run = runTool("-q -o /dev/null --sdf " + (dir / "m.sdf") + " " + input);
        EXPECT_EQ(run.err, "telmur-import: " + input +
                               ": no mechanism root to export (--tree says why); nothing written "
                               "to --sdf '" +
                               (dir / "m.sdf") + "'\n");
        EXPECT_EQ(readFile(dir / "m.sdf"), "old\n");
    }
}

// Whether an output is replaced by rename is decided by what its target is, never by its name.
TEST(HostOutput, TargetsAsTheyAre) {
    const TempDir dir;
    const std::string json = runTool("-q --compact " + kArm).out;
    ASSERT_GT(json.size(), 1000u);
    // A regular file under /dev is replaced whole, not written over in place.
    if (std::filesystem::is_directory("/dev/shm")) {
        const std::string shm = "/dev/shm/telmur-test-" + std::to_string(::getpid()) + ".json";
        telmur_test::writeFile(shm, std::string(json.size() * 2, 'x'));
        EXPECT_EQ(runTool("-q --compact -o " + shm + " " + kArm).status, 0);
        EXPECT_EQ(readFile(shm), json);
        std::filesystem::remove(shm);
    }
    // A dangling link: the file is made where it points, and the link stays.
    std::filesystem::create_symlink("made.json", dir / "link.json");
    EXPECT_EQ(runTool("-q --compact -o " + (dir / "link.json") + " " + kArm).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.json"));
    EXPECT_EQ(readFile(dir / "made.json"), json);
    // A name of 250 bytes, whose temporary name would pass the 255 bytes of a name.
    const std::string longName = dir / (std::string(245, 'n') + ".json");
    EXPECT_EQ(runTool("-q --compact -o " + longName + " " + kArm).status, 0);
    EXPECT_EQ(readFile(longName), json);
    // Only the permission bits of the old file are kept, never set-user-ID.
    telmur_test::writeFile(dir / "s.json", "old\n");
    ASSERT_EQ(::chmod((dir / "s.json").c_str(), 04755), 0);
    EXPECT_EQ(runTool("-q -o " + (dir / "s.json") + " " + kArm).status, 0);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "s.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    // Standard output to a file past ulimit -f is cut back to what it held.
    telmur_test::writeFile(dir / "log", "before\n");
    const Ran limited =
        runShell("ulimit -f 8; " + std::string(TELMUR_BIN_DIR) + "/telmur-import -q " + kArm +
                 " --sdf " + (dir / "x.sdf") + " >> " + (dir / "log"));
    EXPECT_EQ(limited.status, 5);
    EXPECT_EQ(readFile(dir / "log"), "before\n");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"link.json", "made.json", "log", "s.json",
                                                  std::string(245, 'n') + ".json"}));
}

TEST(HostOutput, ReplacesAFileWholeKeepingItsPermissions) {
    const TempDir dir;
    const std::string json = dir / "out.json";
    const std::string dot = dir / "graph.dot";
    telmur_test::writeFile(json, "old\n");
    ASSERT_EQ(::chmod(json.c_str(), 0640), 0);
    const Ran run = runTool(kArm + " --compact -o " + json + " --dot " + dot);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(json).substr(0, 9), "{\"File\":\"");
    EXPECT_EQ(readFile(dot).substr(0, 18), "digraph mechanism ");
    struct stat info {};
    ASSERT_EQ(::stat(json.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"graph.dot", "out.json"}));

    // Through a link: the file it names is replaced and the link stays.
    const std::string link = dir / "link.json";
    std::filesystem::create_symlink(json, link);
    ASSERT_EQ(runTool(kArm + " -o " + link).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(json).substr(0, 10), "{\n  \"File\"");

    // A descriptor named as a file is written through, never replaced: appending stays
    // appending.
    const std::string log = dir / "log";
    telmur_test::writeFile(log, "first\n");
    ASSERT_EQ(runTool(kArm + " -q --compact -o /dev/stdout >> " + log).status, 0);
    ASSERT_EQ(runTool(kArm + " -q --compact -o /dev/fd/3 3>> " + log).status, 0);
    const std::string logged = readFile(log);
    EXPECT_EQ(logged.substr(0, 15), "first\n{\"File\":\"");
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 3);

    // "-" is standard output, for the JSON or for the graph.
    const Ran graph = runTool(kArm + " --compact -o /dev/null --dot -");
    EXPECT_EQ(graph.out.substr(0, 18), "digraph mechanism ");
    // A character device takes several outputs.
    EXPECT_EQ(runTool(kArm + " -o /dev/null --dot /dev/null --sdf /dev/null").status, 0);
}

// Names that would write over an input, over each other or into one stream are refused before
// anything is read: status 2, one message, nothing changed.
TEST(HostOutput, RefusedBeforeAnythingIsRead) {
    const TempDir dir;
    const std::string in = dir / "in.xml";
    const std::string original = readFile(kArm);
    telmur_test::writeFile(in, original);
    std::filesystem::create_symlink(in, dir / "soft.xml");
    std::filesystem::create_hard_link(in, dir / "hard.xml");
    std::filesystem::create_directory(dir / "d");
    const std::string d = dir / "d";
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"-o " + in + " " + in,
         "-o '" + in + "' is the input '" + in + "': an output never replaces an input"},
        {"--sdf " + in + " " + in,
         "--sdf '" + in + "' is the input '" + in + "': an output never replaces an input"},
        {"--tree -o " + (dir / "soft.xml") + " " + in, "-o '" + (dir / "soft.xml") +
                                                           "' is the input '" + in +
                                                           "': an output never replaces an input"},
        {"-o " + (dir / "hard.xml") + " " + in, "-o '" + (dir / "hard.xml") + "' is the input '" +
                                                    in + "': an output never replaces an input"},
        {"-o " + (dir / "x") + " --dot " + (dir / "x") + " " + in,
         "-o '" + (dir / "x") + "' and --dot '" + (dir / "x") + "' name the same file"},
        {"-o /dev/null --sdf " + (dir / "y") + " --mjcf " + (dir / "./y") + " " + in,
         "--sdf '" + (dir / "y") + "' and --mjcf '" + (dir / "./y") + "' name the same file"},
        {"-o " + d + "/Base.urdf --urdf " + d + " " + in,
         "-o '" + d + "/Base.urdf' is in --urdf '" + d +
             "', whose files are named by the document's hierarchies"},
        {"-o /dev/null --urdf " + (dir / "new") + " --svg " + (dir / "new/A.URDF") + " " + in,
         "--svg '" + (dir / "new/A.URDF") + "' is in --urdf '" + (dir / "new") +
             "', whose files are named by the document's hierarchies"},
        {"--dot - " + in, "the JSON on standard output and --dot '-' both write to standard "
                          "output: give one of them a file"},
        {"--tree --dot - " + in,
         "--tree on standard output and --dot '-' both write to standard output: give one of "
         "them a file"},
        {"-o - --sdf /dev/stdout " + in, "-o - and --sdf '/dev/stdout' both write to standard "
                                         "output: give one of them a file"},
        {"--urdf '' " + in, "--urdf needs a name, not an empty one"},
        {"-o '' " + in, "--output needs a name, not an empty one"},
        {"--urdf - " + in, "--urdf takes a folder for its files, not standard output"},
        {"--check --sdf " + (dir / "s.sdf") + " " + in,
         "--check writes no output: leave out -o, --dot, --tree, --dump, --urdf, --sdf, --mjcf, "
         "--svg, --html and --mobility"},
        {"--check --dump " + in,
         "--check writes no output: leave out -o, --dot, --tree, --dump, --urdf, --sdf, --mjcf, "
         "--svg, --html and --mobility"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Ran run = runTool(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "telmur-import: " + c.message);
        EXPECT_EQ(readFile(in), original);
    }
    EXPECT_EQ(dir.names(), (std::set<std::string>{"d", "hard.xml", "in.xml", "soft.xml"}));
    EXPECT_TRUE(TempDir::namesIn(d).empty());
}

TEST(HostOutput, ABrokenPipeEndsQuietly) {
    const TempDir dir;
    const telmur_test::TempFile chain(telmur_test::document(telmur_test::revoluteChain(300)));
    // The reader stops after one byte; the writer learns it at its next write.
    const Ran run = runShell("ulimit -t 20; (" + std::string(TELMUR_BIN_DIR) + "/telmur-import " +
                             chain.path() + " 2>" + (dir / "err") + "; echo $? >" +
                             (dir / "status") + ") | head -c 1 >/dev/null");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(dir / "err"), "");
    // Ended by SIGPIPE, or status 5 where the signal was ignored.
    const std::string status = readFile(dir / "status");
    EXPECT_TRUE(status == "141\n" || status == "5\n") << status;
}

// The JSON for a pipe is held in a temporary file of TMPDIR once it passes a few megabytes:
// the pipe gets the bytes a file gets, and no file is left. A temporary file that cannot be
// made or written (here, past the size limit of the process's files) is an output that
// cannot be written: nothing reaches the pipe.
TEST(HostOutput, LargeJsonForAPipeIsHeldInAnUnnamedTemporaryFile) {
    const TempDir dir;
    const telmur_test::TempFile chain(telmur_test::document(telmur_test::revoluteChain(3500)));
    std::filesystem::create_directory(dir / "tmp");
    const std::string tool = "ulimit -t 60; TMPDIR=" + (dir / "tmp") + " " + TELMUR_BIN_DIR +
                             "/telmur-import -q --compact " + chain.path();
    ASSERT_EQ(runShell(tool + " >" + (dir / "file.json")).status, 0);
    ASSERT_GT(std::filesystem::file_size(dir / "file.json"), std::uintmax_t{9} << 19);
    const Ran piped = runShell(tool + " | cmp - " + (dir / "file.json") + " && echo same");
    EXPECT_EQ(piped.out, "same\n") << piped.err;
    EXPECT_TRUE(TempDir::namesIn(dir / "tmp").empty());
    const struct {
        const char* limits;
        const char* folder;
        const char* reason;
    } cases[] = {
        {"", "missing", "No such file or directory"},
        {"trap '' XFSZ; ulimit -f 2048; ", "tmp", "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const Ran run = runShell("(" + std::string(c.limits) + "TMPDIR=" + (dir / c.folder) + " " +
                                 TELMUR_BIN_DIR + "/telmur-import --compact " + chain.path() +
                                 "; echo $? >" + (dir / "status") + ") | wc -c");
        EXPECT_EQ(readFile(dir / "status"), "5\n");
        EXPECT_EQ(run.out.substr(run.out.find_first_not_of(' ')), "0\n");
        EXPECT_EQ(run.err, "telmur-import: " + chain.path() +
                               ": cannot hold the JSON for standard output in a temporary file "
                               "in '" +
                               (dir / c.folder) + "': " + c.reason + "; nothing was written\n");
        EXPECT_TRUE(TempDir::namesIn(dir / "tmp").empty());
    }
}

TEST(HostOutput, AStoppedRunLeavesNoTemporaryFile) {
    // The JSON, the URDF and the SDF are written to their temporary files, then the program
    // waits for a reader of the FIFO that is its last output, and is stopped there. (SIGINT is
    // ignored by a background job of a shell, and so by the program.)
    for (const auto& [signal, status] : {std::pair{"TERM", "143"}, {"HUP", "129"}}) {
        SCOPED_TRACE(signal);
        const TempDir dir;
        const std::string json = dir / "j.json";
        telmur_test::writeFile(json, "old\n");
        const Ran run = runShell(
            "mkfifo " + (dir / "fifo") + "; " + TELMUR_BIN_DIR + "/telmur-import " + kArm + " -o " +
            json + " --urdf " + (dir / "u") + " --sdf " + (dir / "m.sdf") + " --svg " +
            (dir / "fifo") + " & pid=$!; for i in $(seq 400); do ls -a " + dir.path() +
            " | grep -q '^\\.m\\.sdf\\.' && break; sleep 0.05; done; ls -a " + dir.path() + " " +
            (dir / "u") + " | grep -c '^\\.'[jmP]; kill -" + signal + " $pid; wait $pid; echo $?");
        // The three temporary files were there; the run ended by the signal.
        EXPECT_EQ(run.out, "3\n" + std::string(status) + "\n");
        EXPECT_EQ(readFile(json), "old\n");
        // The URDF folder that the run made is gone too.
        EXPECT_EQ(dir.names(), (std::set<std::string>{"fifo", "j.json"}));
    }
}

} // namespace

// The JSON held as text for a pipe and written out at the end is the JSON streamed to a file,
// byte for byte, indented and compact, on every example and every fuzz seed (their warnings
// and failures included).
TEST(HostOutput, APipeGetsTheBytesAFileGets) {
    TempDir dir;
    std::vector<std::string> inputs;
    for (const char* folder : {"/examples", "/fuzz/corpus"})
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(TELMUR_SOURCE_DIR) + folder))
            if (entry.path().extension() == ".xml")
                inputs.push_back(entry.path().string());
    ASSERT_GT(inputs.size(), 10u);
    for (const std::string& input : inputs) {
        for (const char* form : {"", "--compact "}) {
            SCOPED_TRACE(form + input);
            const Ran toFile =
                runTool(std::string(form) + "-q -o " + dir / "out.json" + " " + input);
            const Ran toPipe = runShell(std::string(TELMUR_BIN_DIR) + "/telmur-import " + form +
                                        "-q " + input + " | cat");
            ASSERT_TRUE(std::filesystem::exists(dir / "out.json")) << toFile.err;
            EXPECT_EQ(toPipe.out, readFile(dir / "out.json"));
        }
    }
}
