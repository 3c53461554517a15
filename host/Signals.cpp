// Signal handling of telmur-import. The handlers read only what is complete: the lists they
// walk are changed with the stop signals blocked, so that a handler never sees one half done.
#include "Signals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace telmur_import {

namespace {

const int s_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The temporary files and the folders made for them: a path each (owned, from strdup), null for
// a free slot, and the free slots to use first. A run of many URDF files holds one per file
// until all are renamed. A folder's slot is marked by its kind.
struct Removal {
    char* path;
    bool folder;
};
std::vector<Removal> s_removals;
std::vector<int> s_freeRemovals;

std::array<volatile pid_t, 1024> s_children{};

// Files written in place to cut back: the descriptor is set last, when the size is there.
struct CutBack {
    volatile std::sig_atomic_t fd = -1;
    off_t size = 0;
};
std::array<CutBack, 8> s_cutBacks{};

mode_t s_umask = 022;

void onStopSignal(int signal) {
    const int saved = errno;
    for (const Removal& removal : s_removals)
        if (removal.path && !removal.folder)
            ::unlink(removal.path);
    for (auto it = s_removals.rbegin(); it != s_removals.rend(); ++it)
        if (it->path && it->folder)
            ::rmdir(it->path);
    for (const CutBack& cut : s_cutBacks)
        if (cut.fd >= 0) {
            const int done = ::ftruncate(cut.fd, cut.size);
            (void)done; // a handler can do nothing more when it fails
        }
    for (volatile pid_t& child : s_children)
        if (child > 0)
            ::kill(child, signal);
    // End by the signal itself, as without the handler: it is blocked while this runs, so it
    // is delivered with the default action as soon as the handler returns.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
    errno = saved;
}

} // namespace

StopSignalsBlocked::StopSignalsBlocked() {
    sigset_t set;
    ::sigemptyset(&set);
    for (int signal : s_signals)
        ::sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &m_old);
}

StopSignalsBlocked::~StopSignalsBlocked() {
    const int saved = errno;
    ::sigprocmask(SIG_SETMASK, &m_old, nullptr);
    errno = saved;
}

void prepareProcess() {
    // A closed descriptor among 0, 1 and 2 would be given to the next file opened, and the
    // JSON meant for standard output would land in it. /dev/null opened for the other
    // direction holds the number and fails every read or write with EBADF.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    s_umask = ::umask(0);
    ::umask(s_umask);

    struct sigaction action {};
    action.sa_handler = onStopSignal;
    ::sigemptyset(&action.sa_mask);
    for (int signal : s_signals)
        ::sigaddset(&action.sa_mask, signal);
    for (int signal : s_signals) {
        struct sigaction old {};
        // A signal ignored by whoever started us (SIGINT of a background job, SIGPIPE
        // turned off) stays ignored.
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
    // Past the file size limit a write then fails with EFBIG, and the output is given up like
    // any other that cannot be written, instead of the process dying with its files half done.
    ::signal(SIGXFSZ, SIG_IGN);
}

mode_t startingUmask() {
    return s_umask;
}

bool stderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

namespace {

int registerRemoval(const std::string& path, bool folder) {
    char* copy = ::strdup(path.c_str());
    if (!copy)
        return -1;
    const StopSignalsBlocked blocked;
    // A folder goes at the end, after the files and folders made before it, so that the
    // handlers remove the deepest first; a file may take a free slot anywhere.
    if (!folder && !s_freeRemovals.empty()) {
        const int slot = s_freeRemovals.back();
        s_freeRemovals.pop_back();
        s_removals[static_cast<std::size_t>(slot)] = {copy, false};
        return slot;
    }
    s_removals.push_back({copy, folder});
    return static_cast<int>(s_removals.size() - 1);
}

} // namespace

int removeOnSignal(const std::string& path) {
    return registerRemoval(path, false);
}

int removeFolderOnSignal(const std::string& path) {
    return registerRemoval(path, true);
}

void forgetOnSignal(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= s_removals.size())
        return;
    char* path = nullptr;
    {
        const StopSignalsBlocked blocked;
        path = s_removals[static_cast<std::size_t>(slot)].path;
        s_removals[static_cast<std::size_t>(slot)] = {nullptr, false};
        s_freeRemovals.push_back(slot);
    }
    std::free(path);
}

int cutBackOnSignal(int fd, off_t size) {
    for (std::size_t i = 0; i < s_cutBacks.size(); ++i)
        if (s_cutBacks[i].fd < 0) {
            s_cutBacks[i].size = size;
            s_cutBacks[i].fd = fd; // the handlers read the size only after this
            return static_cast<int>(i);
        }
    return -1;
}

void forgetCutBack(int slot) {
    if (slot >= 0 && static_cast<std::size_t>(slot) < s_cutBacks.size())
        s_cutBacks[static_cast<std::size_t>(slot)].fd = -1;
}

void stopOnSignal(pid_t pid) {
    for (volatile pid_t& child : s_children)
        if (child <= 0) {
            child = pid;
            return;
        }
}

void forgetChild(pid_t pid) {
    for (volatile pid_t& child : s_children)
        if (child == pid)
            child = 0;
}

} // namespace telmur_import
