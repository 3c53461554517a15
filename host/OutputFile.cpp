// Output files written through a temporary file in the target's folder (mkostemp, so its name
// cannot be guessed) and renamed over the old file only when complete, or written in place
// where the target cannot be replaced; how is decided by what the opened target is.
#include "OutputFile.h"

#include "Signals.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace telmur_import {

namespace {

// The extended attribute that names the input an output in a folder was written from.
constexpr const char* kInputAttribute = "user.telmur-import.input";
// Links followed before a name is taken for a loop, as the kernel does.
constexpr int kMaxLinks = 40;
// The longest part of the target's name in the temporary name, which adds 8 bytes: within the
// 255 bytes of a file name.
constexpr std::size_t kMaxTemporaryStem = 240;
// How much of a file that will be synced is written before the disk is asked to start writing
// it out: the sync at the end then waits for the last few megabytes only, not for all of them.
constexpr long long kWriteBehind = 4LL << 20;

// Asks the system to start writing out what the sink wrote since it last asked, once that is
// kWriteBehind or more. Only a start: nothing waits for it, the data stays as durable as the
// sync at the end makes it, and a failure here is one the sync reports.
void writeBehind(OutputFile::Sink& sink) {
    const long long pending = sink.written - sink.handedOver;
    if (pending < kWriteBehind)
        return;
    ::sync_file_range(sink.fd, sink.handedOver, pending, SYNC_FILE_RANGE_WRITE);
    sink.handedOver = sink.written;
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
    if (sink.writeBehind) {
        sink.written += static_cast<long long>(size);
        writeBehind(sink);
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

// True for this process's folder of descriptors, as realpath gives it: /proc/PID/fd or
// /proc/PID/task/TID/fd (where /dev/fd, /proc/self/fd and /proc/thread-self/fd lead).
bool isOwnDescriptorFolder(const std::string& folder) {
    const std::string own = "/proc/" + std::to_string(::getpid());
    if (folder.compare(0, own.size(), own) != 0)
        return false;
    const std::string rest = folder.substr(own.size());
    if (rest == "/fd")
        return true;
    if (rest.rfind("/task/", 0) != 0 || rest.size() < 10 || rest.substr(rest.size() - 3) != "/fd")
        return false;
    const std::string tid = rest.substr(6, rest.size() - 9);
    return !tid.empty() && tid.find_first_not_of("0123456789") == std::string::npos;
}

// The descriptor number a name in the folder of descriptors stands for; -1 for another name.
int descriptorNumber(const std::string& base) {
    if (base.empty() || base.size() > 9 ||
        base.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(base.c_str());
}

// The xattr of path naming its input; empty when there is none.
std::string claimOf(const std::string& path) {
    char value[PATH_MAX];
    const ssize_t size = ::getxattr(path.c_str(), kInputAttribute, value, sizeof value);
    return size > 0 ? std::string(value, static_cast<std::size_t>(size)) : std::string();
}

} // namespace

bool OutputBudget::take(std::uint64_t bytes) {
    if (m_exceeded)
        return false;
    if (m_limit && bytes > m_limit - m_used) {
        m_exceeded = true;
        return false;
    }
    m_used += bytes;
    return true;
}

std::uint64_t OutputBudget::remaining() const {
    if (!m_limit)
        return UINT64_MAX;
    return m_exceeded ? 0 : m_limit - m_used;
}

OutputTarget resolveOutputName(const std::string& name) {
    std::string path = name;
    for (int links = 0; links <= kMaxLinks; ++links) {
        const std::string base = baseOf(path);
        char* real = ::realpath(folderOf(path).c_str(), nullptr);
        if (!real || base.empty() || base == "." || base == "..") {
            std::free(real);
            return {-1, path, 0}; // opening it says what is wrong
        }
        const std::string folder = real;
        std::free(real);
        if (isOwnDescriptorFolder(folder) && descriptorNumber(base) >= 0)
            return {descriptorNumber(base), {}, 0};
        const std::string full = (folder == "/" ? "" : folder) + "/" + base;
        struct stat info {};
        if (::lstat(full.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return {-1, full, 0};
        // A link, dangling or not: where it points, read relative to its own folder.
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(full.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            return {-1, full, 0};
        target.resize(static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : folder + "/" + target;
    }
    return {-1, {}, ELOOP};
}

OutputFile::OutputFile(std::string name, OutputBudget* budget)
    : m_name(std::move(name)), m_budget(budget) {
    m_standardOutput = m_name.empty() || m_name == "-";
}

OutputFile::~OutputFile() {
    if (!m_installed)
        discard();
}

bool OutputFile::fail(int error) {
    if (!m_error)
        m_error = error;
    return false;
}

bool OutputFile::openStream() {
    cookie_io_functions_t functions{};
    functions.write = sinkWrite;
    functions.close = sinkClose;
    m_stream = ::fopencookie(&m_sink, "w", functions);
    if (!m_stream)
        return fail(errno);
    std::setvbuf(m_stream, nullptr, _IOFBF, 64 * 1024);
    m_open = true;
    return true;
}

// Writes through a descriptor already open: a copy of it (standard output is used as it is),
// so that its offset and O_APPEND are kept; a regular file is cut back on failure.
bool OutputFile::openDescriptor(int descriptor) {
    m_sink.fd = descriptor == STDOUT_FILENO
                    ? STDOUT_FILENO
                    : ::fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (m_sink.fd < 0)
        return fail(errno);
    struct stat info {};
    if (::fstat(m_sink.fd, &info) != 0)
        return fail(errno);
    m_mode = Mode::Held;
    if (S_ISREG(info.st_mode)) {
        const int flags = ::fcntl(m_sink.fd, F_GETFL);
        const off_t at =
            flags >= 0 && (flags & O_APPEND) ? info.st_size : ::lseek(m_sink.fd, 0, SEEK_CUR);
        if (at >= 0) {
            m_mode = Mode::TakeBack;
            m_takeBackAt = at;
            m_cutSlot = cutBackOnSignal(m_sink.fd, at);
        }
    }
    return openStream();
}

bool OutputFile::open() {
    if (m_open)
        return true;
    if (m_standardOutput)
        return openDescriptor(STDOUT_FILENO);
    const OutputTarget target = resolveOutputName(m_name);
    if (target.error)
        return fail(target.error);
    if (target.descriptor >= 0)
        return openDescriptor(target.descriptor);
    m_target = target.path;
    // What the target is, from the object opened (O_PATH opens anything without reading it or
    // blocking on it), never from its name.
    struct stat info {};
    const int probe = ::open(m_target.c_str(), O_PATH | O_CLOEXEC);
    const bool exists = probe >= 0;
    if (!exists && errno != ENOENT)
        return fail(errno);
    if (exists && ::fstat(probe, &info) != 0) {
        const int reason = errno;
        ::close(probe);
        return fail(reason);
    }
    if (exists && S_ISDIR(info.st_mode)) {
        ::close(probe);
        return fail(EISDIR);
    }
    if (exists && !S_ISREG(info.st_mode)) {
        // A device, a pipe or a socket cannot be replaced: it is written as it is, reopened
        // through the descriptor that was probed, so that it is the object looked at.
        const std::string self = "/proc/self/fd/" + std::to_string(probe);
        m_sink.fd = ::open(self.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (m_sink.fd < 0 && errno == ENOENT) // no /proc
            m_sink.fd = ::open(m_target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        const int reason = errno;
        ::close(probe);
        if (m_sink.fd < 0)
            return fail(reason);
        m_mode = Mode::Held;
        return openStream();
    }
    if (exists)
        ::close(probe);
    const std::string base = baseOf(m_target);
    std::string pattern = folderOf(m_target) + "/." + base.substr(0, kMaxTemporaryStem) + ".XXXXXX";
    {
        const StopSignalsBlocked blocked; // the file is made and registered together
        m_sink.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_sink.fd >= 0) {
            m_temporary = pattern;
            m_slot = removeOnSignal(m_temporary);
        }
    }
    if (m_sink.fd < 0)
        return fail(errno);
    m_mode = Mode::Replaced;
    m_sink.writeBehind = true; // complete() syncs it
    // The new file gets the old one's permission bits (never set-user-ID, set-group-ID or
    // sticky: it is data), or those a new file would get.
    const mode_t mode = exists ? (info.st_mode & 0777) : (0666 & ~startingUmask());
    if (::fchmod(m_sink.fd, mode) != 0)
        return fail(errno);
    return openStream();
}

bool OutputFile::write(std::string_view text) {
    if (!m_open || m_error || m_sink.firstError || m_overBudget)
        return false;
    if (m_budget && !m_budget->take(text.size())) {
        m_overBudget = true;
        return false;
    }
    if (m_mode == Mode::Held) {
        m_held.append(text);
        return true;
    }
    if (std::fwrite(text.data(), 1, text.size(), m_stream) != text.size())
        return fail(m_sink.firstError ? m_sink.firstError : EIO);
    return true;
}

void OutputFile::startWriteOut() {
    if (!m_open || m_mode != Mode::Replaced || !m_stream || m_error || m_overBudget)
        return;
    if (std::fflush(m_stream) != 0 || m_sink.firstError)
        return;
    ::sync_file_range(m_sink.fd, m_sink.handedOver, 0, SYNC_FILE_RANGE_WRITE); // 0: to the end
    m_sink.handedOver = m_sink.written;
}

bool OutputFile::complete() {
    if (!m_open)
        return fail(EBADF);
    if (m_error || m_overBudget)
        return false;
    if (m_mode == Mode::Held)
        return true;
    if (std::fflush(m_stream) != 0 || m_sink.firstError)
        return fail(m_sink.firstError ? m_sink.firstError : EIO);
    if (m_mode == Mode::Replaced) {
        if (::fsync(m_sink.fd) != 0)
            return fail(errno);
        if (!m_claim.empty() &&
            ::fsetxattr(m_sink.fd, kInputAttribute, m_claim.data(), m_claim.size(), 0) != 0 &&
            errno != ENOTSUP)
            return fail(errno);
        // Closed now: a run of many files keeps no descriptor open for each.
        std::FILE* stream = m_stream;
        m_stream = nullptr;
        if (std::fclose(stream) != 0)
            return fail(errno);
    }
    return true;
}

bool OutputFile::mayReplace(std::string& other) const {
    if (m_claim.empty() || m_mode != Mode::Replaced)
        return true;
    other = claimOf(m_target);
    return other.empty() || other == m_claim;
}

bool OutputFile::install(std::string& other) {
    if (m_installed)
        return true;
    if (!m_open || m_error || m_overBudget)
        return fail(m_error ? m_error : EBADF);
    if (m_mode == Mode::Held) {
        // Everything else is complete: now what was kept goes out.
        if (!m_held.empty() &&
            std::fwrite(m_held.data(), 1, m_held.size(), m_stream) != m_held.size())
            return fail(m_sink.firstError ? m_sink.firstError : EIO);
        std::string().swap(m_held);
        if (m_late && !m_late(m_stream))
            return fail(m_sink.firstError ? m_sink.firstError : EIO);
        std::FILE* stream = m_stream;
        m_stream = nullptr;
        const bool flushed = std::fflush(stream) == 0 && !m_sink.firstError;
        std::fclose(stream);
        if (!flushed)
            return fail(m_sink.firstError ? m_sink.firstError : EIO);
    } else if (m_mode == Mode::TakeBack) {
        std::FILE* stream = m_stream;
        m_stream = nullptr;
        std::fclose(stream); // flushed by complete()
        forgetCutBack(m_cutSlot);
        m_cutSlot = -1;
        m_takeBackAt = -1;
    } else {
        if (!m_claim.empty()) {
            // Never over the output of another input: a new file is made only when none is
            // there (atomically, where the file system can), an existing one replaced only
            // when it is this input's own.
            if (::renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, m_target.c_str(),
                            RENAME_NOREPLACE) == 0) {
                forgetOnSignal(m_slot);
                m_slot = -1;
                m_temporary.clear();
                m_installed = true;
                return true;
            }
            if (errno != EEXIST && errno != EINVAL && errno != ENOSYS)
                return fail(errno);
            if (!mayReplace(other))
                return false;
        }
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
            return fail(errno);
        forgetOnSignal(m_slot);
        m_slot = -1;
        m_temporary.clear();
    }
    m_installed = true;
    return true;
}

void OutputFile::discard() {
    if (!m_sink.firstError)
        m_sink.firstError = ECANCELED; // what is buffered is not written
    if (m_takeBackAt >= 0) {
        // Cut back to what it held before; a failure leaves it as it is.
        if (m_sink.fd >= 0 && ::ftruncate(m_sink.fd, static_cast<off_t>(m_takeBackAt)) == 0)
            ::lseek(m_sink.fd, static_cast<off_t>(m_takeBackAt), SEEK_SET);
        forgetCutBack(m_cutSlot);
        m_cutSlot = -1;
        m_takeBackAt = -1;
    }
    if (m_stream) {
        std::FILE* stream = m_stream;
        m_stream = nullptr;
        std::fclose(stream);
    } else if (m_sink.fd > STDERR_FILENO) {
        ::close(m_sink.fd);
    }
    m_sink.fd = -1;
    std::string().swap(m_held);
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
    return m_sink.firstError == ECANCELED ? 0 : m_sink.firstError;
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
