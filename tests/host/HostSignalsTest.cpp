// telmur-import stopped by SIGINT, SIGTERM or SIGHUP: it ends by the signal, every old file
// stays as it was, no temporary file is left, a standard output that is a regular file is cut
// back to what it held, and a batch stops its imports. The program is started here directly,
// not by a shell, which would make a background job ignore SIGINT.
#include "HostRun.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using telmur_test::examplePath;
using telmur_test::readFile;
using telmur_test::TempDir;

const std::string kArm = examplePath("gripper-arm.xml");

// telmur-import with the arguments, its standard output the file `out` opened with `flags`
// (O_TRUNC as `>`, O_APPEND as `>>`) or /dev/null, standard error the file `err` or /dev/null;
// bounded to 20 s of processor time. Answers its process id.
pid_t start(const std::vector<std::string>& arguments, const std::string& out, int flags,
            const std::string& err = "/dev/null") {
    const std::string program = std::string(TELMUR_BIN_DIR) + "/telmur-import";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit cpu{20, 20};
        ::setrlimit(RLIMIT_CPU, &cpu);
        const int stdoutFd =
            out.empty() ? ::open("/dev/null", O_WRONLY) : ::open(out.c_str(), O_WRONLY | flags);
        const int stderrFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (stdoutFd < 0 || stderrFd < 0 || ::dup2(stdoutFd, STDOUT_FILENO) < 0 ||
            ::dup2(stderrFd, STDERR_FILENO) < 0)
            ::_exit(126);
        // As a terminal starts it, whatever the test's own handling of signals: none blocked,
        // none ignored (a test run in the background ignores SIGINT).
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            ::signal(signal, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Waits until `ready` holds, for 20 s at most.
bool waitFor(const std::function<bool()>& ready) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The names in a folder that start with a dot: the temporary files of outputs.
int hiddenNames(const std::string& folder) {
    int found = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        found += entry.path().filename().string()[0] == '.';
    return found;
}

std::uintmax_t sizeOf(const std::string& path) {
    std::error_code ignored;
    const std::uintmax_t size = std::filesystem::file_size(path, ignored);
    return ignored ? 0 : size;
}

// How a process ended: "signal N", "status N"; one still running after 20 s is killed and
// "not ended".
std::string reap(pid_t pid) {
    int raw = 0;
    if (!waitFor([&] { return ::waitpid(pid, &raw, WNOHANG) == pid; })) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &raw, 0);
        return "not ended";
    }
    return WIFSIGNALED(raw) ? "signal " + std::to_string(WTERMSIG(raw))
                            : "status " + std::to_string(WEXITSTATUS(raw));
}

// True once the process has ended (gone, or a zombie that nobody reaped yet).
bool ended(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close + 1, 3, " Z ") == 0;
}

// The JSON goes to -o, or to standard output opened as `>` or `>>`; the SDF and the URDF to
// their temporary files; the program then waits for a reader of the FIFO that is its last
// output, and is stopped there.
TEST(HostSignals, AStoppedRunKeepsTheOldFilesAndCutsStandardOutputBack) {
    const struct {
        const char* how;
        int flags; // 0: the JSON to -o
    } targets[] = {{"-o", 0}, {"> out.json", O_TRUNC}, {">> log", O_APPEND}};
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const auto& target : targets) {
            SCOPED_TRACE(std::string(::strsignal(signal)) + ", " + target.how);
            const TempDir dir;
            const std::string json = dir / "j.json";
            const std::string out = dir / (target.flags == O_APPEND ? "log" : "out.json");
            telmur_test::writeFile(json, "old\n");
            telmur_test::writeFile(out, "held before\n");
            ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
            std::vector<std::string> arguments = {kArm,          "--urdf", dir / "u",   "--sdf",
                                                  dir / "m.sdf", "--svg",  dir / "fifo"};
            if (!target.flags) {
                arguments.push_back("-o");
                arguments.push_back(json);
            }
            const std::uintmax_t before = target.flags == O_TRUNC ? 0 : sizeOf(out);
            const pid_t pid = start(arguments, target.flags ? out : std::string(), target.flags);
            ASSERT_GT(pid, 0);
            // Every output but the FIFO written: their temporary files there, the JSON on
            // standard output past what the file held.
            const int temporaries = target.flags ? 2 : 3;
            const bool written = waitFor([&] {
                return hiddenNames(dir.path()) + hiddenNames(dir / "u") == temporaries &&
                       (!target.flags || sizeOf(out) > before + 1000);
            });
            ::kill(pid, signal);
            EXPECT_EQ(reap(pid), "signal " + std::to_string(signal));
            ASSERT_TRUE(written);
            EXPECT_EQ(readFile(json), "old\n");
            EXPECT_EQ(readFile(out), target.flags == O_TRUNC ? "" : "held before\n");
            // No temporary file, and the URDF folder that the run made is gone.
            EXPECT_EQ(dir.names(),
                      (std::set<std::string>{"fifo", "j.json",
                                             target.flags == O_APPEND ? "log" : "out.json"}));
        }
    }
}

// A batch stopped by a signal passes it on to its imports: they end, and the batch ends by it.
// With -j 2 both imports that wait run at once, the first file done before them.
TEST(HostSignals, AStoppedBatchStopsItsImports) {
    const TempDir dir;
    std::filesystem::create_directory(dir / "out");
    std::vector<std::string> arguments = {"-q", "-j",        "2",
                                          "-o", dir / "out", examplePath("free-chain.xml")};
    for (const char* name : {"stuck1", "stuck2"}) {
        std::filesystem::copy_file(kArm, dir / (name + std::string(".xml")));
        arguments.push_back(dir / (name + std::string(".xml")));
        // Its output is a FIFO: its import waits there for a reader.
        ASSERT_EQ(::mkfifo((dir / ("out/" + std::string(name) + ".json")).c_str(), 0600), 0);
    }
    const pid_t batch = start(arguments, std::string(), 0);
    ASSERT_GT(batch, 0);
    std::vector<pid_t> children;
    const bool waiting = waitFor([&] {
        std::istringstream found(
            telmur_test::runShell("pgrep -P " + std::to_string(batch) + " -f 'stuck[12].xml'").out);
        children.clear();
        for (pid_t child = 0; found >> child;)
            children.push_back(child);
        return children.size() == 2 && std::filesystem::exists(dir / "out/free-chain.json");
    });
    ::kill(batch, SIGINT);
    EXPECT_EQ(reap(batch), "signal " + std::to_string(SIGINT));
    ASSERT_TRUE(waiting) << children.size() << " imports waiting";
    for (const pid_t child : children) {
        const bool stopped = waitFor([&] { return ended(child); });
        EXPECT_TRUE(stopped);
        if (!stopped) // left waiting on its FIFO for ever
            ::kill(child, SIGKILL);
    }
    EXPECT_EQ(TempDir::namesIn(dir / "out"),
              (std::set<std::string>{"free-chain.json", "stuck1.json", "stuck2.json"}));
}

// An import killed by a signal counts 7, worse than an output that was not written (5), in the
// batch's status and in its summary.
TEST(HostSignals, AKilledImportRanksWorseThanAnOutputNotWritten) {
    const TempDir dir;
    std::filesystem::create_directory(dir / "out");
    const std::string stuck = dir / "stuck.xml";
    std::filesystem::copy_file(kArm, stuck);
    ASSERT_EQ(::mkfifo((dir / "out/stuck.json").c_str(), 0600), 0);
    // The output of unwritable.xml is taken by a folder.
    std::filesystem::copy_file(examplePath("free-chain.xml"), dir / "unwritable.xml");
    std::filesystem::create_directory(dir / "out/unwritable.json");
    const pid_t batch = start({"-j", "2", "-o", dir / "out", dir / "unwritable.xml", stuck},
                              std::string(), 0, dir / "err");
    ASSERT_GT(batch, 0);
    pid_t child = 0;
    const bool waiting = waitFor([&] {
        const std::string found =
            telmur_test::runShell("pgrep -P " + std::to_string(batch) + " -f stuck.xml").out;
        child = found.empty() ? 0 : std::stoi(found);
        return child > 0;
    });
    if (waiting)
        ::kill(child, SIGKILL);
    EXPECT_EQ(reap(batch), "status 7");
    ASSERT_TRUE(waiting);
    const std::string err = readFile(dir / "err");
    EXPECT_EQ(err.substr(err.rfind('\n', err.size() - 2) + 1),
              "2 files: 1 not written, 1 ended abnormally\n")
        << err;
}

} // namespace
