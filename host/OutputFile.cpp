// Output files written through a temporary file in the same folder (mkostemp, so its name
// cannot be guessed) and renamed over the old file only when complete, and the signal
// handling that removes such files when the program is stopped half way.
#include "OutputFile.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telmur_import {

namespace {

// What the signal handlers may touch: fixed arrays, filled before a slot is marked used.
struct RemovalSlot {
    volatile std::sig_atomic_t used;
    char path[PATH_MAX];
};
std::array<RemovalSlot, 16> s_removals{};
std::array<volatile pid_t, 1024> s_children{};

// Standard output's size before this run wrote into it, when it is a regular file that a
// stopped run cuts back to it; -1 otherwise.
volatile std::sig_atomic_t s_stdoutUnset = 1;
off_t s_stdoutRollback = -1;

mode_t s_umask = 022;

const int s_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void onStopSignal(int signal) {
    const int saved = errno;
    for (RemovalSlot& slot : s_removals)
        if (slot.used)
            ::unlink(slot.path);
    if (!s_stdoutUnset && s_stdoutRollback >= 0) {
        const int cut = ::ftruncate(STDOUT_FILENO, s_stdoutRollback);
        (void)cut; // a handler can do nothing more when it fails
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

// The stream functions over a Sink: every byte written or the first error kept, after which
// nothing more is tried.
ssize_t sinkWrite(void* cookie, const char* buffer, std::size_t size) {
    auto& sink = *static_cast<OutputFile::Sink*>(cookie);
    if (sink.firstError) {
        errno = sink.firstError;
        return 0;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(sink.fd, buffer + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            sink.firstError = wrote < 0 ? errno : EIO;
            errno = sink.firstError;
            return 0;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return static_cast<ssize_t>(size);
}

int sinkClose(void* cookie) {
    auto& sink = *static_cast<OutputFile::Sink*>(cookie);
    if (sink.fd <= STDERR_FILENO)
        return 0; // standard output stays open
    const int status = ::close(sink.fd);
    sink.fd = -1;
    return status;
}

std::FILE* openSink(OutputFile::Sink& sink) {
    cookie_io_functions_t functions{};
    functions.write = sinkWrite;
    functions.close = sinkClose;
    std::FILE* stream = ::fopencookie(&sink, "w", functions);
    if (stream)
        std::setvbuf(stream, nullptr, _IOFBF, 64 * 1024);
    return stream;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N names; -1 for
// any other name.
int openDescriptor(const std::string& name) {
    if (name == "/dev/stdout")
        return STDOUT_FILENO;
    if (name == "/dev/stderr")
        return STDERR_FILENO;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t length = std::strlen(prefix);
        if (name.compare(0, length, prefix) != 0 || name.size() == length)
            continue;
        int fd = 0;
        for (std::size_t i = length; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9' || fd > 100000)
                return -1;
            fd = fd * 10 + (name[i] - '0');
        }
        return fd;
    }
    return -1;
}

} // namespace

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
}

bool stderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

int removeOnSignal(const std::string& path) {
    if (path.size() >= PATH_MAX)
        return -1;
    for (std::size_t i = 0; i < s_removals.size(); ++i) {
        RemovalSlot& slot = s_removals[i];
        if (slot.used)
            continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.used = 1;
        return static_cast<int>(i);
    }
    return -1;
}

void forgetOnSignal(int slot) {
    if (slot >= 0 && static_cast<std::size_t>(slot) < s_removals.size())
        s_removals[static_cast<std::size_t>(slot)].used = 0;
}

void stopOnSignal(int pid) {
    for (volatile pid_t& child : s_children)
        if (child <= 0) {
            child = pid;
            return;
        }
}

void forgetChild(int pid) {
    for (volatile pid_t& child : s_children)
        if (child == pid)
            child = 0;
}

OutputFile::OutputFile(std::string name) : m_name(std::move(name)) {
    m_standardOutput = m_name.empty() || m_name == "-";
}

OutputFile::~OutputFile() {
    if (!m_committed)
        discard();
}

bool OutputFile::fail(int error) {
    if (!m_error)
        m_error = error;
    return false;
}

bool OutputFile::open() {
    if (m_standardOutput) {
        m_sink.fd = STDOUT_FILENO;
        struct stat info {};
        if (::fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
            const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
            const off_t at = flags >= 0 && (flags & O_APPEND) ? info.st_size
                                                              : ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
            m_rollback = at;
            s_stdoutRollback = at;
            s_stdoutUnset = 0; // the handlers read the size only after this
        }
    } else {
        m_target = m_name;
        struct stat info {};
        if (::lstat(m_name.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            // Replace the file the link names, not the link.
            if (char* real = ::realpath(m_name.c_str(), nullptr)) {
                m_target = real;
                std::free(real);
            }
        }
        const bool exists = ::stat(m_target.c_str(), &info) == 0;
        if (exists && S_ISDIR(info.st_mode))
            return fail(EISDIR);
        // /dev/stdout, /dev/fd/N and /proc/self/fd/N name a descriptor already open, perhaps
        // for appending: it is written to, never replaced, even when it leads to a file.
        const bool descriptor = m_name.rfind("/dev/", 0) == 0 || m_name.rfind("/proc/", 0) == 0;
        if (exists && (descriptor || !S_ISREG(info.st_mode))) {
            // A device or a pipe cannot be replaced: it is written as it is. A descriptor named
            // by its number is written through a copy of it, keeping its offset and O_APPEND.
            const int open = openDescriptor(m_name);
            m_sink.fd = open >= 0 ? ::fcntl(open, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)
                                  : ::open(m_name.c_str(), O_WRONLY | O_CLOEXEC);
            if (m_sink.fd < 0)
                return fail(errno);
        } else {
            std::string pattern = folderOf(m_target) + "/." + baseOf(m_target) + ".XXXXXX";
            m_sink.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (m_sink.fd < 0)
                return fail(errno);
            m_temporary = pattern;
            m_slot = removeOnSignal(m_temporary);
            // The new file gets the old one's permissions, or those a new file would get.
            const mode_t mode = exists ? (info.st_mode & 07777) : (0666 & ~s_umask);
            if (::fchmod(m_sink.fd, mode) != 0)
                return fail(errno);
        }
    }
    m_stream = openSink(m_sink);
    if (!m_stream)
        return fail(errno);
    return true;
}

bool OutputFile::write(std::string_view text) {
    if (!m_stream || m_sink.firstError)
        return false;
    if (std::fwrite(text.data(), 1, text.size(), m_stream) != text.size())
        return fail(m_sink.firstError ? m_sink.firstError : EIO);
    return true;
}

bool OutputFile::commit() {
    if (!m_stream)
        return fail(EBADF);
    const bool flushed = std::fflush(m_stream) == 0 && !m_sink.firstError;
    if (!flushed)
        return fail(m_sink.firstError ? m_sink.firstError : EIO);
    if (!m_temporary.empty() && ::fsync(m_sink.fd) != 0)
        return fail(errno);
    std::FILE* stream = m_stream;
    m_stream = nullptr;
    if (std::fclose(stream) != 0)
        return fail(errno);
    if (!m_temporary.empty()) {
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
            return fail(errno);
        forgetOnSignal(m_slot);
        m_slot = -1;
        m_temporary.clear();
    }
    if (m_rollback >= 0)
        s_stdoutUnset = 1;
    m_committed = true;
    return true;
}

void OutputFile::discard() {
    if (m_stream) {
        std::FILE* stream = m_stream;
        m_stream = nullptr;
        if (!m_sink.firstError)
            m_sink.firstError = ECANCELED; // what is buffered is not written
        std::fclose(stream);
    } else if (m_sink.fd > STDERR_FILENO) {
        ::close(m_sink.fd);
    }
    m_sink.fd = -1;
    if (m_rollback >= 0) {
        s_stdoutUnset = 1;
        // Standard output is cut back to what it held before; a failure leaves it as it is.
        if (!m_committed && ::ftruncate(STDOUT_FILENO, static_cast<off_t>(m_rollback)) == 0)
            ::lseek(STDOUT_FILENO, static_cast<off_t>(m_rollback), SEEK_SET);
        m_rollback = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        forgetOnSignal(m_slot);
        m_slot = -1;
        m_temporary.clear();
    }
}

std::string OutputFile::displayName() const {
    return m_standardOutput ? std::string("standard output") : "'" + m_name + "'";
}

int OutputFile::error() const {
    if (m_error)
        return m_error;
    return m_sink.firstError;
}

bool OutputFile::brokenPipe() const {
    return error() == EPIPE;
}

std::string OutputFile::failure() const {
    const int reason = error();
    if (!reason)
        return {};
    return "cannot write " + displayName() + ": " + std::strerror(reason);
}

} // namespace telmur_import
