// The outputs of one run, put in place together or not at all.
#include "OutputSet.h"

#include "OutputNames.h"
#include "Signals.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace telmur_import {

OutputStream::Buffer::Buffer(OutputFile& file) : m_file(file) {
    setp(m_space, m_space + sizeof m_space);
}

// The buffer is marked empty before the write, so a write that fails is not tried again with the
// same bytes by a later drain.
void OutputStream::Buffer::drain() {
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    setp(m_space, m_space + sizeof m_space);
    if (size && !m_file.write(std::string_view(m_space, size)))
        throw OutputStopped{};
}

// Called when the buffer is full, or with eof just to empty it. After the drain there is room for
// c, and not_eof turns an eof argument into a value that means success.
OutputStream::Buffer::int_type OutputStream::Buffer::overflow(int_type c) {
    drain();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

// With 16,000 of the 16,384 bytes used, 500 more do not fit in the 384 left: the buffer is
// drained, then takes them. A text of 20,000 bytes goes to the file directly, but only after the
// drain, which keeps the bytes in order.
std::streamsize OutputStream::Buffer::xsputn(const char* text, std::streamsize size) {
    if (size > epptr() - pptr()) {
        drain();
        // Larger than the buffer: straight to the file.
        if (size > epptr() - pptr()) {
            if (!m_file.write(std::string_view(text, static_cast<std::size_t>(size))))
                throw OutputStopped{};
            return size;
        }
    }
    std::memcpy(pptr(), text, static_cast<std::size_t>(size));
    pbump(static_cast<int>(size));
    return size;
}

// Failure leaves as OutputStopped from drain, so the result is always 0.
int OutputStream::Buffer::sync() {
    drain();
    return 0;
}

// The base is built before m_buffer exists, hence the null buffer, which sets badbit. Attaching
// the real one clears it, and must come before exceptions(), which would otherwise throw at once.
OutputStream::OutputStream(OutputFile& file) : std::ostream(nullptr), m_buffer(file) {
    rdbuf(&m_buffer);
    // What the buffer throws leaves the writer instead of only marking the stream bad.
    exceptions(std::ios::badbit);
}

// Does not flush: bytes still buffered are lost unless the stream was flushed before.
OutputStream::~OutputStream() = default;

OutputSet::OutputSet(std::uint64_t limit) : m_budget(limit) {}

OutputSet::~OutputSet() {
    if (!m_installed)
        discard();
}

// Each file is held by pointer, so the reference returned stays valid as the vector grows.
OutputFile& OutputSet::add(const std::string& name) {
    m_files.push_back(std::make_unique<OutputFile>(name, &m_budget));
    return *m_files.back();
}

// Only the first failure is kept. A passed budget or a broken pipe leaves the message empty; the
// false returned is for callers to pass on.
bool OutputSet::noteFailure(const OutputFile& file) {
    if (!m_failed) {
        m_failed = true;
        if (!file.overBudget() && !file.brokenPipe())
            m_message = file.failure();
    }
    return false;
}

void OutputSet::refuse(const OutputFile& file, const std::string& other) {
    fail(file.displayName() + " holds the output of '" + other + "': the output of '" + m_input +
         "' is not written over it (--relative-to DIR keeps inputs of different folders apart)");
}

// An empty message still marks the set as failed; writeOutputs uses that for a broken pipe.
void OutputSet::fail(std::string message) {
    if (!m_failed) {
        m_failed = true;
        m_message = std::move(message);
    }
}

bool OutputSet::writeWith(OutputFile& file, const std::function<void(std::ostream&)>& write) {
    if (m_failed)
        return false;
    if (!file.open())
        return noteFailure(file);
    try {
        OutputStream out(file);
        write(out);
        // Inside the try, because the last bytes may fail too and the destructor would drop them.
        out.flush();
    } catch (const OutputStopped&) {
        return noteFailure(file);
    }
    return true;
}

bool OutputSet::makeFolder(const std::string& folder) {
    if (m_failed)
        return false;
    std::string reason;
    {
        const StopSignalsBlocked blocked; // the folders are made and registered together
        // Only folders added by this call are registered, including those made before makeFolders
        // failed.
        const std::size_t before = m_madeFolders.size();
        reason = makeFolders(folder, &m_madeFolders);
        for (std::size_t i = before; i < m_madeFolders.size(); ++i)
            m_folderSlots.push_back(removeFolderOnSignal(m_madeFolders[i]));
    }
    if (reason.empty())
        return true;
    fail("cannot make the folder '" + folder + "': " + reason);
    return false;
}

bool OutputSet::install() {
    if (m_failed) {
        discard();
        return false;
    }
    // Every file is on its way to the disk before the first sync waits.
    for (const auto& file : m_files)
        file->startWriteOut();
    // Nothing is in place yet, so a failure here leaves the targets as they were.
    for (const auto& file : m_files)
        if (!file->complete()) {
            noteFailure(*file);
            discard();
            return false;
        }
    // A claimed output that would replace another input's is refused before anything moves.
    std::string other;
    for (const auto& file : m_files)
        if (!file->mayReplace(other)) {
            refuse(*file, other);
            discard();
            return false;
        }
    auto installWhere = [&](auto&& which) {
        for (const auto& file : m_files) {
            if (!which(*file))
                continue;
            // Cleared each time, so a name found after a failed install belongs to this file and
            // tells a refusal from a write error.
            other.clear();
            if (file->install(other))
                continue;
            if (!other.empty())
                refuse(*file, other);
            else
                noteFailure(*file);
            return false;
        }
        return true;
    };
    // Each file matches exactly one of the three conditions, and the first failure stops the rest.
    // Outputs written in place go first, so if one fails, no other target has been replaced yet.
    const bool done =
        installWhere([](const OutputFile& f) { return f.writesInPlace(); }) &&
        installWhere([](const OutputFile& f) { return !f.writesInPlace() && f.isClaimed(); }) &&
        installWhere([](const OutputFile& f) { return !f.writesInPlace() && !f.isClaimed(); });
    if (!done) {
        discard();
        return false;
    }
    m_installed = true;
    forgetFolders();
    return true;
}

void OutputSet::forgetFolders() {
    for (int slot : m_folderSlots)
        forgetOnSignal(slot);
    m_folderSlots.clear();
    m_madeFolders.clear();
}

// Files go before folders, and folders in reverse order, since rmdir needs them empty: "a/b"
// before "a". After a failed install the destructor calls this again, when the folder lists are
// already empty.
void OutputSet::discard() {
    for (const auto& file : m_files)
        file->discard();
    for (auto it = m_madeFolders.rbegin(); it != m_madeFolders.rend(); ++it)
        ::rmdir(it->c_str()); // only when empty: what others put there stays
    forgetFolders();
}

// The budget is asked as well, because writeOutputs can mark it exceeded without noting a failure
// in the set.
bool OutputSet::failed() const {
    return m_failed || m_budget.exceeded();
}

bool OutputSet::overBudget() const {
    return m_budget.exceeded() && m_message.empty();
}

std::string OutputSet::failureMessage() const {
    return m_message;
}

} // namespace telmur_import
