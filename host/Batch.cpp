// A batch: one child process per file, started with posix_spawn from this program's own
// executable and the same command line plus the hidden options that pick its file. Each child's
// standard error is collected through a pipe and printed whole, in the order of the files, so
// that the lines of files running side by side never mix.
#include "Batch.h"

#include "Diagnostics.h"
#include "ExitStatus.h"
#include "OutputNames.h"
#include "Report.h"
#include "Signals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace telmur_import {

namespace {

// The descriptor at which a child finds the write end of its counts pipe.
constexpr int kChildCountsFd = 3;

struct Job {
    std::string file;
    pid_t pid = -1;
    int errFd = -1;    // read end of the child's standard error
    int countsFd = -1; // read end of its counts pipe
    std::string err;
    std::string counts;
    bool started = false;
    bool done = false;
    ExitStatus status = ExitStatus::Imported;
    int errors = 0, warnings = 0, notes = 0;
};

std::string clock(double seconds) {
    const long total = static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

// Writes all of text to standard error (a failure there has nowhere to be reported).
void toStderr(const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        done += static_cast<std::size_t>(wrote);
    }
}

// Reads what is there; false at the end of the pipe (or on an error), after closing it.
bool drain(int& fd, std::string& into) {
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return true;
        ::close(fd);
        fd = -1;
        return false;
    }
}

class Batch {
public:
    Batch(const Options& options, int argc, char** argv)
        : m_options(options), m_argv(argv), m_jobs(options.files.size()),
          m_progress(stderrIsTerminal()), m_start(std::chrono::steady_clock::now()) {
        for (std::size_t i = 0; i < m_jobs.size(); ++i)
            m_jobs[i].file = options.files[i];
        // The command line without the files, once: what every child gets besides its file.
        const std::vector<int>& files = options.argumentsOfFiles;
        for (int i = 1, next = 0; i < argc; ++i) {
            if (next < static_cast<int>(files.size()) && files[next] == i) {
                ++next;
                continue;
            }
            m_optionWords.push_back(argv[i]);
        }
    }

    ExitStatus run() {
        if (namesConflict())
            return ExitStatus::Usage;
        if (!prepareFolder())
            return ExitStatus::NotWritten;
        char self[PATH_MAX];
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0) {
            toStderr("telmur-import: cannot find its own program: " +
                     std::string(std::strerror(errno)) + "\n");
            return ExitStatus::Abnormal;
        }
        m_self.assign(self, static_cast<std::size_t>(length));

        const std::size_t total = m_jobs.size();
        std::size_t next = 0;
        while (m_printed < total) {
            while (m_running < static_cast<std::size_t>(m_options.jobs) && next < total)
                start(next++);
            // Drawn before waiting, so that the line shows from the start even when every
            // file is done by the first wake-up.
            drawProgress();
            waitForChildren();
            printFinished();
        }
        if (m_progress)
            toStderr("\r\x1b[K");
        if (!m_options.quiet)
            toStderr(summary());
        ExitStatus worst = ExitStatus::Imported;
        for (const Job& job : m_jobs)
            worst = worse(worst, job.status);
        return worst;
    }

private:
    // Refuses an output that is one of the inputs (a folder holding an input named like an
    // output), before anything runs.
    bool namesConflict() const {
        if (m_options.check)
            return false;
        std::vector<RunName> names;
        names.reserve(2 * m_jobs.size());
        for (std::size_t i = 0; i < m_jobs.size(); ++i)
            names.push_back({RunName::Input, m_jobs[i].file, "the input '" + m_jobs[i].file + "'"});
        for (std::size_t i = 0; i < m_jobs.size(); ++i) {
            const std::string output = outputOf(i);
            names.push_back({RunName::Output, output,
                             "the output '" + output + "' of '" + m_jobs[i].file + "'"});
        }
        const std::string conflict = conflictOf(names);
        if (!conflict.empty())
            toStderr("telmur-import: " + conflict + "\n");
        return !conflict.empty();
    }

    // Makes the output folder, and those above it, when missing: shards started together on a
    // new folder all find it made, by whichever came first.
    bool prepareFolder() {
        if (m_options.check)
            return true;
        const std::string reason = makeFolders(m_options.output);
        if (reason.empty())
            return true;
        toStderr("telmur-import: cannot make the folder '" + m_options.output + "': " + reason +
                 "\n");
        return false;
    }

    std::string outputOf(std::size_t index) const {
        if (m_options.check)
            return {};
        std::string folder = m_options.output;
        if (folder.back() != '/')
            folder += '/';
        return folder + outputNameFor(m_options.files[index], m_options.tree ? ".txt" : ".json",
                                      m_options.relativeTo);
    }

    void start(std::size_t index) {
        Job& job = m_jobs[index];
        job.started = true;
        int errPipe[2], countsPipe[2];
        if (::pipe2(errPipe, O_CLOEXEC) != 0)
            return fail(job, "cannot start its import");
        if (::pipe2(countsPipe, O_CLOEXEC) != 0) {
            ::close(errPipe[0]);
            ::close(errPipe[1]);
            return fail(job, "cannot start its import");
        }
        // The child gets the options and its own file, not the others: the hidden options
        // first, then the command line without the files, then "--" and the file, so that no
        // word of the command line can make an option of it.
        const std::string output = outputOf(index);
        const std::string countsText = std::to_string(kChildCountsFd);
        std::vector<char*> args;
        args.reserve(m_optionWords.size() + 8);
        args.push_back(m_argv[0]);
        for (const char* word :
             {"--batch-output", output.c_str(), "--counts-fd", countsText.c_str()})
            args.push_back(const_cast<char*>(word));
        args.insert(args.end(), m_optionWords.begin(), m_optionWords.end());
        args.push_back(const_cast<char*>("--"));
        args.push_back(const_cast<char*>(job.file.c_str()));
        args.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
        posix_spawn_file_actions_adddup2(&actions, countsPipe[1], kChildCountsFd);
        pid_t pid = -1;
        const int spawned =
            ::posix_spawn(&pid, m_self.c_str(), &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(errPipe[1]);
        ::close(countsPipe[1]);
        if (spawned != 0) {
            ::close(errPipe[0]);
            ::close(countsPipe[0]);
            errno = spawned;
            return fail(job, "cannot start its import");
        }
        stopOnSignal(pid);
        job.pid = pid;
        job.errFd = errPipe[0];
        job.countsFd = countsPipe[0];
        ::fcntl(job.errFd, F_SETFL, O_NONBLOCK);
        ::fcntl(job.countsFd, F_SETFL, O_NONBLOCK);
        ++m_running;
        m_runningJobs.push_back(index);
    }

    void fail(Job& job, const char* what) {
        job.err += "telmur-import: " + job.file + ": " + what + ": " + std::strerror(errno) + "\n";
        job.status = ExitStatus::Abnormal;
        job.done = true;
    }

    // Waits until a child has output or has ended (at most a second, for the progress line),
    // and collects every child whose pipes have closed. Only the running jobs are looked at,
    // so that a batch of many files costs the same per file as one of few.
    void waitForChildren() {
        std::vector<pollfd> fds;
        std::vector<Job*> owners;
        for (std::size_t index : m_runningJobs) {
            Job& job = m_jobs[index];
            for (int fd : {job.errFd, job.countsFd})
                if (fd >= 0) {
                    fds.push_back({fd, POLLIN, 0});
                    owners.push_back(&job);
                }
        }
        if (fds.empty())
            return;
        if (::poll(fds.data(), fds.size(), m_progress ? 1000 : -1) <= 0)
            return;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            Job& job = *owners[i];
            if (fds[i].fd == job.errFd)
                drain(job.errFd, job.err);
            else
                drain(job.countsFd, job.counts);
        }
        for (std::size_t i = 0; i < m_runningJobs.size();) {
            Job& job = m_jobs[m_runningJobs[i]];
            if (job.errFd >= 0 || job.countsFd >= 0) {
                ++i;
                continue;
            }
            finish(job);
            m_runningJobs[i] = m_runningJobs.back();
            m_runningJobs.pop_back();
        }
    }

    void finish(Job& job) {
        int raw = 0;
        while (::waitpid(job.pid, &raw, 0) < 0 && errno == EINTR) {
        }
        forgetChild(job.pid);
        --m_running;
        job.done = true;
        if (WIFEXITED(raw)) {
            job.status = statusOfCode(WEXITSTATUS(raw));
        } else {
            const int signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
            job.status = ExitStatus::Abnormal;
            job.err += "telmur-import: " + job.file + ": its import was killed by signal " +
                       std::to_string(signal) + " (" + ::strsignal(signal) +
                       "); its output was not written\n";
        }
        std::istringstream counts(job.counts);
        counts >> job.errors >> job.warnings >> job.notes;
        m_errors += job.errors;
        ++m_finished;
    }

    // Prints the standard error of every finished file whose predecessors are all printed.
    void printFinished() {
        while (m_printed < m_jobs.size() && m_jobs[m_printed].done) {
            Job& job = m_jobs[m_printed++];
            if (job.err.empty())
                continue;
            if (m_progress)
                toStderr("\r\x1b[K");
            toStderr(job.err);
            std::string().swap(job.err);
        }
    }

    // Draws the progress line at the start, when a file has finished, and once a second.
    void drawProgress() {
        if (!m_progress || m_printed == m_jobs.size())
            return;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        if (m_finished == m_drawnFinished && elapsed < m_drawnAt + 1.0)
            return;
        m_drawnFinished = m_finished;
        m_drawnAt = elapsed;
        std::string line = "\r\x1b[K" + std::to_string(m_finished) + "/" +
                           std::to_string(m_jobs.size()) + " files done, " +
                           std::to_string(m_errors) + (m_errors == 1 ? " error" : " errors") +
                           " so far, " + clock(elapsed) + " elapsed";
        if (m_finished > 0)
            line +=
                ", about " + clock(elapsed / m_finished * (m_jobs.size() - m_finished)) + " left";
        toStderr(line);
    }

    std::string summary() const {
        int errors = 0, warnings = 0, notes = 0;
        for (const Job& job : m_jobs) {
            errors += job.errors;
            warnings += job.warnings;
            notes += job.notes;
        }
        std::string text = std::to_string(m_jobs.size()) + " files:";
        const char* separator = " ";
        // The outcomes that occur, best first, as the statuses rank.
        std::vector<std::pair<int, ExitStatus>> seen;
        for (const Job& job : m_jobs) {
            bool found = false;
            for (auto& [count, status] : seen)
                if (status == job.status) {
                    ++count;
                    found = true;
                }
            if (!found)
                seen.push_back({1, job.status});
        }
        std::sort(seen.begin(), seen.end(),
                  [](const auto& a, const auto& b) { return rank(a.second) < rank(b.second); });
        for (const auto& [count, status] : seen) {
            text += separator + std::to_string(count) + " " + outcomeOf(status);
            separator = ", ";
        }
        const std::string counts = countsText(errors, warnings, notes);
        if (!counts.empty())
            text += "; " + counts;
        return text + "\n";
    }

    const Options& m_options;
    char** m_argv;
    std::string m_self;
    std::vector<char*> m_optionWords;       // the command line without the files (and argv[0])
    std::vector<Job> m_jobs;                // one per file, in the order of the files
    std::vector<std::size_t> m_runningJobs; // the jobs started and not finished
    bool m_progress;                        // a progress line on standard error
    std::chrono::steady_clock::time_point m_start;
    std::size_t m_running = 0;
    std::size_t m_finished = 0;
    std::size_t m_printed = 0; // files whose standard error has been printed, from the first
    int m_errors = 0;
    std::size_t m_drawnFinished = SIZE_MAX; // what the progress line showed, and when
    double m_drawnAt = 0;
};

} // namespace

ExitStatus runBatch(const Options& options, int argc, char** argv) {
    return Batch(options, argc, argv).run();
}

} // namespace telmur_import
