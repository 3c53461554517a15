// Output files of telmur-import that are never left half written: each is written to a
// temporary file in its own folder and renamed over its name only when complete.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace telmur_import {

// Exit status of a run whose output could not be written.
constexpr int kWriteFailed = 5;

// Prepares the process for writing: standard input, output and error that are closed are held
// by a descriptor that fails every use (so that no file opened later takes their number), and
// SIGINT, SIGTERM, SIGHUP and SIGPIPE (those not ignored) remove every unfinished temporary file
// and stop child processes before the program ends by the signal as it would have. Call once,
// first thing in main.
void prepareProcess();

// True when standard error is a terminal.
bool stderrIsTerminal();

// Registers a path that the signal handlers remove (a temporary file); answers its slot, or
// -1 when all are taken. forgetOnSignal(slot) hands it back without removing the file.
int removeOnSignal(const std::string& path);
void forgetOnSignal(int slot);

// Registers a child process that the signal handlers pass the signal on to; forgetChild
// takes it off again.
void stopOnSignal(int pid);
void forgetChild(int pid);

// One output: a file, or standard output for "-" or no name. A regular file (or a name that
// does not exist yet) is written through a temporary file beside it; a device or a pipe given
// by name is written in place. The first failed write ends the writing: later writes do
// nothing, and commit() fails with the reason of that first failure. A broken pipe ends the
// program quietly (by SIGPIPE, or as a failure without message when SIGPIPE is ignored).
class OutputFile {
public:
    explicit OutputFile(std::string name);
    // Removes the temporary file when the output was not committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the temporary file, or the device; false with the reason kept.
    bool open();
    // The stream to write to (null before open() or after a failure to open).
    std::FILE* stream() const { return m_stream; }
    bool write(std::string_view text);
    // Flushes, syncs and renames the temporary file into place; false with the reason kept.
    bool commit();
    // Closes and removes the temporary file, writing out nothing still buffered; the old file
    // stays as it was. Standard output that is a regular file is cut back to where it was.
    void discard();

    bool toStandardOutput() const { return m_standardOutput; }
    // True once open when what was written can be taken back: the output goes to a temporary
    // file, or standard output is a regular file, cut back by discard() to its size at open().
    bool canTakeBack() const { return !m_temporary.empty() || m_rollback >= 0; }
    // The output as messages name it: the file name, or "standard output".
    std::string displayName() const;
    // "cannot write 'NAME': REASON", empty when nothing failed (also inside the stream).
    std::string failure() const;
    // True when the failure was a broken pipe, which is not reported.
    bool brokenPipe() const;

    // What the stream's writes have done; used by the stream's own functions.
    struct Sink {
        int fd = -1;
        int firstError = 0; // errno of the first failed write, 0 while none failed
    };

private:
    bool fail(int error);
    // The errno of the first failure, of the stream's writes or of the file's operations.
    int error() const;

    std::string m_name;        // as given
    std::string m_target;      // the file finally written (a link resolved)
    std::string m_temporary;   // empty when written in place
    int m_slot = -1;           // signal-handler registration of the temporary file
    long long m_rollback = -1; // standard output's size at open() when it is a regular file
    bool m_standardOutput = false;
    bool m_committed = false;
    Sink m_sink;
    std::FILE* m_stream = nullptr; // owned, over m_sink
    int m_error = 0;               // errno of the first failure
};

} // namespace telmur_import
