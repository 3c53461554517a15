// The outputs of one run of telmur-import, all or nothing: each is written to its temporary
// file (or kept, for a target written in place), every byte counted against one budget, and
// only when every one is complete are they all put in place; a failure anywhere discards them
// all and removes the folders the run made.
#pragma once

#include "OutputFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace telmur_import {

// An output stream into an OutputFile. At the first byte over the budget, or the first failed
// write, it throws OutputStopped out of the writer that is writing into it (through the
// stream's exceptions), so that no writer goes on working for output that cannot be written.
struct OutputStopped {};

class OutputStream : public std::ostream {
public:
    explicit OutputStream(OutputFile& file);
    ~OutputStream() override;

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(OutputFile& file);
        // Writes out what is buffered; throws OutputStopped when that fails.
        void drain();

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize size) override;
        int sync() override;

    private:
        OutputFile& m_file;
        char m_space[16 * 1024];
    };
    Buffer m_buffer;
};

class OutputSet {
public:
    // limit: the most bytes all outputs together may write (0: no limit).
    explicit OutputSet(std::uint64_t limit);
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // A new output of the set, counted against its budget; it stays where it is.
    OutputFile& add(const std::string& name);
    OutputBudget& budget() { return m_budget; }
    const OutputBudget& budget() const { return m_budget; }

    // Opens file (when it is not yet) and runs write on a stream into it; false when opening,
    // a write or the budget failed (the set then knows why).
    bool writeWith(OutputFile& file, const std::function<void(std::ostream&)>& write);
    // Makes folder and the folders above it that are missing (one that appears meanwhile is
    // fine); a failed run removes those it made, when they are still empty. False with a
    // message ("cannot make the folder 'F': REASON") kept.
    bool makeFolder(const std::string& folder);

    // Completes every output, then puts each in place: the outputs claimed for an input first
    // (none is replaced where another input's output is), then those written in place, then
    // the renames. False after a failure, which discards every output not yet in place.
    bool install();
    // Discards every output: no temporary file is left, no target changed, the folders the set
    // made are removed.
    void discard();

    // True once something failed.
    bool failed() const;
    // True when the budget stopped the writing (and nothing else failed first).
    bool overBudget() const;
    // The message for standard error after a failure, without "telmur-import: "; empty for
    // the budget (the caller names the limit) and for a broken pipe.
    std::string failureMessage() const;
    // Records a failure the set did not see itself (for example the JSON stream's own).
    void fail(std::string message);
    // The input's name in messages (the refusal of a claimed output names it).
    void setInputName(std::string name) { m_input = std::move(name); }

private:
    bool noteFailure(const OutputFile& file);
    void refuse(const OutputFile& file, const std::string& other);
    // The made folders stay (installed, or removed): no longer the signal handlers' to remove.
    void forgetFolders();

    OutputBudget m_budget;
    std::vector<std::unique_ptr<OutputFile>> m_files;
    std::vector<std::string> m_madeFolders; // in the order made
    std::vector<int> m_folderSlots;         // their registrations with the signal handlers
    bool m_failed = false;
    bool m_installed = false;
    std::string m_message;
    std::string m_input;
};

} // namespace telmur_import
