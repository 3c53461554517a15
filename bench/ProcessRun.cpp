// Runs a program as a whole process and reads its peak as it exits.
#include "ProcessRun.h"

#include "BenchSupport.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace telmur_bench {

// Runs a program in a forked child and measures its wall time, exit status and peak memory. The
// child asks to be traced before it executes the program, and the parent resumes it at each stop
// until it ends, reading the peak at the exit stop. A failure to create the pipe or the child
// returns a run whose ok is false.
ProcessRun runProcess(const std::vector<std::string>& command, const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (output.empty() && pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {};
    if (!output.empty())
        std::remove(output.c_str());
    std::fflush(nullptr);
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
        return run;
    if (child == 0) {
        const int out =
            output.empty() ? pipeEnds[1] : open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The file limits outlast execv, and under PTRACE_TRACEME a successful execv stops the
        // child with SIGTRAP, the first stop the parent waits for.
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || !boundOutput() ||
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr))
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // A pipe is drained as the program fills it, as `| cat > /dev/null` would.
    std::thread drain;
    if (output.empty()) {
        // While this end stayed open here, the drain would never see the end of the pipe and the
        // join would hang.
        close(pipeEnds[1]);
        drain = std::thread([fd = pipeEnds[0]] {
            char buffer[1 << 16];
            while (read(fd, buffer, sizeof buffer) > 0) {
            }
            close(fd);
        });
    }
    int status = 0;
    bool traced = waitpid(child, &status, 0) == child && WIFSTOPPED(status);
    if (traced)
        traced = ptrace(PTRACE_SETOPTIONS, child, nullptr,
                        reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL)) == 0;
    // Resumes the child even when the options could not be set; the peak then stays 0.
    ptrace(PTRACE_CONT, child, nullptr, nullptr);
    while (waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        // At this stop the process still has its memory, so its status file can still give the
        // peak.
        if (traced && status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)))
            run.peakBytes = peakResidentBytes("/proc/" + std::to_string(child) + "/status");
        // Any other stop is a signal for the program: hand it on.
        const int signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
        ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(std::intptr_t(signal)));
    }
    if (drain.joinable())
        drain.join();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // An even count takes the upper middle value: 1, 2, 3, 4 gives 3.
    return values[values.size() / 2];
}

} // namespace telmur_bench
